// TestLevelHost: a LevelHost standing in for the game controller in level tests and the level
// fuzz target. It records what the level world asks of the controller's members, and the tests
// set what the members answer (screen, level lists, the sound table and loading thread).
#pragma once

#include "core/math/Random.h"
#include "level/LevelHost.h"

// Answers calls from plain public fields and notes requests in others, so a test arranges the
// answers before it plays a level and reads the records afterwards. The sound thread and the popup
// flag feed back: starting, closing, showing or hiding changes the same field that a later query
// or test reads. Nothing here clears a record, so lists and counters build up across level resets
// for as long as the host lives.
class Image;

#include <map>
#include <new>
#include <string>
#include <vector>

class TestLevelHost : public LevelHost {
public:
    struct LevelIds {
        int32_t myDescription, myObjects, myMask;
    };

    int32_t screenWidth() override { return myScreenWidth; }
    int32_t screenHeight() override { return myScreenHeight; }
    // The level index is a position in myLevels. An index outside the list returns false and
    // leaves the three outputs unwritten.
    bool levelResourceIds(int32_t levelIndex, int32_t* d, int32_t* o, int32_t* m) override
    {
        if (levelIndex < 0 || levelIndex >= static_cast<int32_t>(myLevels.size()))
            return false;
        const LevelIds& ids = myLevels[static_cast<size_t>(levelIndex)];
        *d = ids.myDescription;
        *o = ids.myObjects;
        *m = ids.myMask;
        return true;
    }
    // The group is only recorded: whichever one is asked for, the answer is mySetupRow. An empty
    // row resizes the output to 0 and returns false.
    bool copyDataGroupRow(int32_t group, IntArray* out) override
    {
        myGroupsCopied.push_back(group);
        out->resize(static_cast<int32_t>(mySetupRow.size()));
        for (int32_t i = 0; i < out->length(); ++i)
            *out->at(i) = mySetupRow[static_cast<size_t>(i)];
        return out->length() > 0;
    }
    IntArray* dataTableList(int32_t) override { return nullptr; }
    void unloadDataGroup(int32_t group) override { myGroupsUnloaded.push_back(group); }
    // Presence of the key decides, not the mapped bool, so an entry set to false still counts as a
    // sound.
    bool hasSound(int32_t index) override { return mySounds.count(index) != 0; }
    SoundThreadState soundThreadState() override { return myThread; }
    bool startSoundThread(int32_t index) override
    {
        // Recorded before the failure check, so a start that fails is listed too, while myThread
        // keeps its state.
        myThreadStarts.push_back(index);
        if (myThreadCreationFails)
            return false;
        myThread = SoundThread_Running;
        return true;
    }
    void closeSoundThread() override
    {
        ++myThreadCloses;
        myThread = SoundThread_None;
    }
    // Makes a new object on each call, or null when allocation fails. The host keeps no pointer to
    // it, so nothing here deletes it.
    Random* randomService() override { return new (std::nothrow) Random(); }
    void setPopupPlainFrame(bool plain) override { myPlainFrame = plain; }
    void setPopupShown(bool shown) override { myPopupShown = shown; }
    // Messages accumulate, but only the latest pair of layouts is kept.
    void showPlainMessage(const ValueString& message, const PopupPlacement& layout,
                          const PopupPlacement& resizeLayout) override
    {
        myMessages.push_back(message);
        myLayout = layout;
        myResizeLayout = resizeLayout;
    }
    void setSoftKeyLabels(int32_t labels) override { myLabels.push_back(labels); }
    void setGameFlowState(int32_t state) override { myStates.push_back(state); }
    void vibrate(int32_t durationMs) override { myVibrations.push_back(durationMs); }
    void levelEnded() override { ++myLevelEnds; }
    // Each bit of the mask must be set: with myPressed 0x3, mask 0x1 gives true and 0x5 false. A
    // mask of 0 gives true.
    bool keysPressed(uint32_t mask) override { return (myPressed & mask) == mask; }
    bool keysHeld(uint32_t mask) override { return (myHeld & mask) == mask; }
    void pointerPress(int32_t* x, int32_t* y) override
    {
        *x = myPressX;
        *y = myPressY;
    }
    void pointerHeld(int32_t* x, int32_t* y) override
    {
        *x = myHeldX;
        *y = myHeldY;
    }
    int32_t softKeyBarHeight() override { return myBarHeight; }
    void hidePopup() override
    {
        myPopupShown = false;
        // Tells this call apart from setPopupShown(false), which clears the same flag without
        // counting.
        ++myPopupHides;
    }
    const Image* scrollArrowImage() override { return myArrow; }
    SoftKeyPositions softKeyPositions() override { return mySoftKeys; }
    void pushFlowState(int32_t state) override { myPushedStates.push_back(state); }
    void leavePlay() override { ++myPlayLeaves; }
    bool copyDataGroupRowAt(int32_t group, int32_t row, IntArray* out) override
    {
        // Recorded even when the lookup below fails.
        myGroupsCopied.push_back(group);
        // Looking up with find keeps an unknown group from being inserted into the map.
        const auto rows = myDataRows.find(group);
        if (rows == myDataRows.end() || row < 0 || row >= static_cast<int32_t>(rows->second.size()))
            return false;
        const std::vector<int32_t>& values = rows->second[static_cast<size_t>(row)];
        out->resize(static_cast<int32_t>(values.size()));
        for (int32_t i = 0; i < out->length(); ++i)
            *out->at(i) = values[static_cast<size_t>(i)];
        // A row that exists but is empty still succeeds with length 0, unlike in copyDataGroupRow.
        return true;
    }
    bool tutorialIntroText(ValueString* out) override
    {
        if (myTutorialIntro.empty())
            return false;
        out->assignWide(myTutorialIntro.c_str());
        return true;
    }
    PopupPlacement popupPlacement() override { return myPopupPlacement; }

    int32_t myScreenWidth = 240;
    int32_t myScreenHeight = 320;
    std::vector<LevelIds> myLevels;
    std::vector<int32_t> mySetupRow = {0, 10, 24, 22, 10, 10, 22, 22, 0, 10, 32, 22};
    std::vector<int32_t> myGroupsCopied;
    std::vector<int32_t> myGroupsUnloaded;
    // Keyed by sound index; the trap tests enter 2 * theme + 3, so theme 2 needs key 7.
    std::map<int32_t, bool> mySounds;
    SoundThreadState myThread = SoundThread_None;
    bool myThreadCreationFails = false;
    std::vector<int32_t> myThreadStarts;
    int32_t myThreadCloses = 0;
    bool myPlainFrame = true;
    bool myPopupShown = true;
    std::vector<ValueString> myMessages;
    PopupPlacement myLayout = {};
    PopupPlacement myResizeLayout = {};
    std::vector<int32_t> myLabels;
    std::vector<int32_t> myStates;
    std::vector<int32_t> myVibrations;
    int32_t myLevelEnds = 0;
    // Keys of this tick and keys down, the stylus (-1: none), the soft-key bar, the arrow.
    uint32_t myPressed = 0;
    uint32_t myHeld = 0;
    int32_t myPressX = -1;
    int32_t myPressY = -1;
    int32_t myHeldX = -1;
    int32_t myHeldY = -1;
    int32_t myBarHeight = 0;
    int32_t myPopupHides = 0;
    // Borrowed: the host never deletes it.
    const Image* myArrow = nullptr;
    SoftKeyPositions mySoftKeys = {-1, -1, -1, -1};
    // Kept apart from myStates, so the order between pushed and set states is not recorded.
    std::vector<int32_t> myPushedStates;
    int32_t myPlayLeaves = 0;
    // Data-table groups by id, row by row; the configured tutorial text ("" for none); the popup
    // box's placement.
    std::map<int32_t, std::vector<std::vector<int32_t>>> myDataRows;
    std::u16string myTutorialIntro;
    // What the host answers, whereas myLayout holds what the level passed in.
    PopupPlacement myPopupPlacement = {};
};
