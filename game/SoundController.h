// SoundController: the game's sounds and vibration over the platform's sound service.
//
// Keeps the player's two switches (sound on, vibration on) and a table of the nine sounds,
// each the decoded payload of a sound resource that stays loaded until unload. play updates the
// game flow's pending track before it looks at the sound switch or the pause, so music started
// while silent is restarted later; stop does nothing before the first play.
//
// The sound-loading thread decodes one sound while the main thread goes on drawing. The rule that
// keeps it safe: the thread touches only its DetachedLoad. The main thread reads the sound's
// bytes from the archive and makes its resource object before it starts the thread, and maps the
// decoded resource and fills the table entry when it finds the thread ended (pollLoader,
// waitForLoader, and so unload and shutdown), so the resource manager, the archive and the table
// stay the main thread's alone while the loading screen draws. The main thread holds the only
// handle, closed exactly once, when the thread is found ended. A failed decode leaves the entry
// null: the thread still ends, and the game goes on without that sound.
#pragma once

#include "core/resources/ResourceManager.h"
#include "core/seams/PlatformServices.h"

#include <cstdint>

class DataBlob;
class SoundService;
struct GameFlowValues;

constexpr int32_t SoundCount = 9;
extern const uint32_t soundTrackIds[SoundCount];

enum SoundLoaderState : int32_t {
    SoundLoader_Idle = 0,  // no thread held
    SoundLoader_Running = 1,
};

class SoundController {
public:
    // flow: where the pending track lives; soundPaused: the controller's flag. Neither is owned;
    // both may be null (no pending track kept, never paused).
    SoundController(GameFlowValues* flow, const bool* soundPaused);
    ~SoundController();

    SoundController(const SoundController&) = delete;
    SoundController& operator=(const SoundController&) = delete;

    // Makes the nine-entry table (all null) and switches the service's sound off.
    bool load();
    // Joins the loader, releases the nine ids and frees the table.
    void unload();

    void play(int32_t number);
    void stop(bool force);
    void stopMusic() { stop(true); }
    bool isPlaying() const;
    void setSoundEnabled(bool on);
    void setVibrationEnabled(bool on);
    bool isVibrationEnabled() const;
    // Has no effect (the game keeps vibration to the options' switch).
    void vibrate(int32_t durationMs);

    // Starts the loading thread for the number; false (nothing started) when a thread is held,
    // the table is missing, the number is not a sound or the thread cannot be made.
    bool startLoader(int32_t number);
    // Checks on the thread without waiting; once it has ended, closes its handle.
    SoundLoaderState pollLoader();
    // Waits for the thread to end and closes its handle; nothing when none is held. Bounded by
    // ms; false when the thread is still running after it (the handle is kept).
    bool waitForLoader(uint32_t ms = ThreadWait_Infinite);
    bool loaderRunning() const { return myLoaderThread != nullptr; }
    // A thread is held and has ended (its handle is kept until pollLoader or waitForLoader).
    bool loaderEnded() const;
    int32_t loaderNumber() const { return myLoaderNumber; }

    // The decoded sound, null when not loaded; polls the loader first when it works on number.
    // A loader that failed ends with the entry still null: who waits for a sound waits while
    // pollLoader reports it running, then goes on with or without it.
    const DataBlob* sound(int32_t number);
    bool isLoaded(int32_t number) { return sound(number) != nullptr; }

    bool soundOn() const { return mySoundOn; }
    bool vibrationOn() const { return myVibrationOn; }
    void setVibrationOn(bool on) { myVibrationOn = on; }
    bool stopAllowed() const { return myStopAllowed; }
    // "DISABLE_VIBRATION" of "device.conf".
    void setVibrationDisabled(bool disabled) { myVibrationDisabled = disabled; }

    // The thread's body: decodes the sound startLoader read. Exit code 0.
    uint32_t loadSoundTrack();

private:
    static bool validNumber(int32_t number) { return static_cast<uint32_t>(number) < SoundCount; }
    static SoundService* service();
    // Loads through the resource manager; the payload, or null.
    static const DataBlob* loadSound(int32_t number);
    // The payload of a loaded sound resource; anything else is given back and gives null.
    static const DataBlob* soundPayload(ResourceManager* manager, Resource* resource);
    // After the join: maps what the thread decoded and fills its table entry.
    void finishLoader(int32_t number);
    void setPendingTrack(int32_t track);

    bool mySoundOn;
    bool myVibrationOn;
    const DataBlob** mySounds;
    bool myStopAllowed;
    bool myVibrationDisabled;
    GameFlowValues* myFlow;
    const bool* mySoundPaused;
    ThreadHandle myLoaderThread;
    int32_t myLoaderNumber;
    DetachedLoad myLoaderJob;  // the thread's alone while it runs
};

// The thread procedure: argument is the SoundController.
uint32_t loadSoundTrackThread(void* controller);
