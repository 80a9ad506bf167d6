// LevelHost: what the level world needs of the game controller and its members, and nothing more.
//
// The level world sits above the game shell but is owned by it, so it reaches the controller's
// members (logical screen, level lists, data tables, sound controller, game flow, popup box,
// random-number service) only through this seam; the controller implements it, and level tests
// implement it without a whole game root. Every call is made on the main thread.
#pragma once

#include "core/containers/Array.h"
#include "core/resources/ValueString.h"
#include "game/KeyState.h"

#include <cstdint>

class Image;
class Random;

// The game flow's sound-loading thread, as the level loader sees it.
enum SoundThreadState : int32_t {
    SoundThread_None = 0,     // no handle is held
    SoundThread_Running = 1,  // a thread is held and has not ended
    SoundThread_Ended = 2,    // a thread is held and has ended (its handle is still open)
};

// A popup box layout: position, size and alignment flags.
struct PopupPlacement {
    int32_t myX;
    int32_t myY;
    int32_t myWidth;
    int32_t myHeight;
    int32_t myFlags;
};

class LevelHost {
public:
    virtual ~LevelHost();

    // The logical screen (half the display's size).
    virtual int32_t screenWidth() = 0;
    virtual int32_t screenHeight() = 0;

    // The resource ids of a level of the chosen level set; false when the index is outside its
    // lists.
    virtual bool levelResourceIds(int32_t levelIndex, int32_t* descriptionId, int32_t* objectId, int32_t* maskId) = 0;

    // Loads the data-table group, copies its first row into out and unloads the group; false when
    // there is no such row.
    virtual bool copyDataGroupRow(int32_t group, IntArray* out) = 0;
    // A data-table list by its number (the image-id list an animation is made with), or null.
    virtual IntArray* dataTableList(int32_t list) = 0;
    // Unloads a data-table group (numbers that name no group do nothing).
    virtual void unloadDataGroup(int32_t group) = 0;

    // True when the sound controller's table entry holds a sound.
    virtual bool hasSound(int32_t index) = 0;
    virtual SoundThreadState soundThreadState() = 0;
    // Starts the sound-loading thread with the sound index and keeps its handle in the game
    // flow; false when the thread cannot be created (no handle is kept then).
    virtual bool startSoundThread(int32_t index) = 0;
    // Closes the handle of a thread that has ended and clears it.
    virtual void closeSoundThread() = 0;

    // The random-number service from its getter; the level world deletes it when it is destroyed.
    virtual Random* randomService() = 0;

    // The popup box's plain-frame flag (cleared when a level is reset).
    virtual void setPopupPlainFrame(bool plain) = 0;
    // The popup box's shown flag.
    virtual void setPopupShown(bool shown) = 0;
    // Shows the popup box as a message with an empty title and subtitle, laid out at layout
    // (resizeLayout after a screen-size change), with the plain frame and drawing enabled.
    virtual void showPlainMessage(const ValueString& message, const PopupPlacement& layout,
                                  const PopupPlacement& resizeLayout) = 0;

    // The soft-key bar's labels.
    virtual void setSoftKeyLabels(int32_t labels) = 0;
    // Enters a game-flow state (the play states 100 and above call back into enterPlayState).
    virtual void setGameFlowState(int32_t state) = 0;

    // The sound controller's vibration, for the given milliseconds.
    virtual void vibrate(int32_t durationMs) = 0;
    // The level has ended: the game flow loads its menu images and the popup box gets the game
    // flow's default font and loses its plain frame, ready for the results.
    virtual void levelEnded() = 0;

    // Play control and drawing. Each has a neutral answer (no keys, no stylus, no bar, no
    // arrow) for hosts that do not play levels.
    // KeyState::wasPressed and KeyState::isHeld of this tick: every bit of the mask set.
    virtual bool keysPressed(uint32_t) { return false; }
    virtual bool keysHeld(uint32_t) { return false; }
    // The stylus press position not yet consumed, and the held position; -1, -1 for none.
    virtual void pointerPress(int32_t* x, int32_t* y)
    {
        *x = -1;
        *y = -1;
    }
    virtual void pointerHeld(int32_t* x, int32_t* y)
    {
        *x = -1;
        *y = -1;
    }
    // The height of the soft-key icon strip at the bottom of the screen.
    virtual int32_t softKeyBarHeight() { return 0; }
    // Hides the popup box: its drawing and shown flags cleared.
    virtual void hidePopup() { setPopupShown(false); }
    // The tutorial. Row `row` of a data-table group, loading the group (it stays loaded); false
    // when the group has no such row.
    virtual bool copyDataGroupRowAt(int32_t, int32_t, IntArray*) { return false; }
    // The text "device.conf" gives for the tutorial's level-2 intro; false when it gives none.
    virtual bool tutorialIntroText(ValueString*) { return false; }
    // The popup box's position and size as it is laid out now (flags 0).
    virtual PopupPlacement popupPlacement() { return PopupPlacement{0, 0, 0, 0, 0}; }
    // The game flow's up-arrow image, turned for the four scroll markers; null when not loaded.
    virtual const Image* scrollArrowImage() { return nullptr; }

    // The tick's soft keys and its way to the pause menu. The soft-key positions of
    // "softkey.conf" (-1 where it gave none); pushFlowState pushes the given state onto the game
    // flow's back stack as if it were current, and keeps the current state; leavePlay gives the
    // popup box the game flow's default font and drops its plain frame.
    virtual SoftKeyPositions softKeyPositions() { return SoftKeyPositions{-1, -1, -1, -1}; }
    virtual void pushFlowState(int32_t) {}
    virtual void leavePlay() {}
};
