// The sound-and-vibration service and its Windows CE implementation.
//
// SoundService is the engine's interface (ServiceId_Sound): sounds are raw 8 kHz mono 16-bit
// PCM blobs played once each, identified by small positive voice ids; one vibration at a time
// runs for a duration measured by update calls, and a more important (smaller priority) or
// equal request takes a running one over. Voices and vibrations draw their ids from one
// counter, starting at 1; 0 means "nothing" (play, vibrate) or "any / all" (queries, stop).
//
// WinCESoundService plays each sound on a WaveVoice with a wave-out device of its own and drives
// the handset's vibration through the shell's Vibrate call. Everything runs on the main thread
// except the devices' done callbacks, which only mark a voice; finished voices are deleted by
// the next update. Destroying the service stops every voice and the vibration.
#pragma once

#include "core/LinkedList.h"
#include "core/Service.h"

#include <cstdint>

class DataBlob;
class WaveVoice;

class SoundService : public Service {
public:
    SoundService();
    ~SoundService() override;

    virtual void setSoundEnabled(bool on) = 0;
    virtual void setVibrationEnabled(bool on) = 0;
    // 0 (silent) to 10 (full); larger values count as 10.
    virtual void setVolume(uint8_t volume) = 0;
    virtual bool isSoundEnabled() const = 0;
    virtual bool isVibrationEnabled() const = 0;
    virtual uint8_t volume() const = 0;
    virtual bool isPlaying(uint32_t voiceId) const = 0;
    virtual bool isVibrating(uint32_t vibrationId) const = 0;
    // The voice id, 0 when nothing plays. The second argument is unused; the loop flag has no
    // effect (every voice plays once).
    virtual uint32_t play(const DataBlob* data, uint32_t unused, uint8_t loop) = 0;
    virtual void stop(uint32_t voiceId) = 0;
    // The vibration id, 0 when refused. Smaller priorities are more important.
    virtual uint32_t vibrate(uint32_t durationMs, uint8_t priority) = 0;
    virtual void stopVibration(uint32_t vibrationId) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Frees finished voices and counts the vibration down.
    virtual void update(int32_t elapsedMs) = 0;
};

class WinCESoundService : public SoundService {
public:
    WinCESoundService();
    ~WinCESoundService() override;

    void setSoundEnabled(bool on) override;
    void setVibrationEnabled(bool on) override;
    void setVolume(uint8_t volume) override;
    bool isSoundEnabled() const override { return mySoundOn; }
    bool isVibrationEnabled() const override { return myVibrationOn; }
    uint8_t volume() const override { return myVolume; }
    bool isPlaying(uint32_t voiceId) const override;
    bool isVibrating(uint32_t vibrationId) const override;
    uint32_t play(const DataBlob* data, uint32_t unused, uint8_t loop) override;
    void stop(uint32_t voiceId) override;
    uint32_t vibrate(uint32_t durationMs, uint8_t priority) override;
    void stopVibration(uint32_t vibrationId) override;
    void pause() override;
    void resume() override;
    void update(int32_t elapsedMs) override;

    // The device volume for a volume of 0 to 10: v * 0xFFFF / 10 in both 16-bit halves.
    static uint32_t volumeWord(uint8_t volume);

    // The voices not yet deleted, newest first (for tests and diagnostics).
    const LinkedList& voices() const { return myVoices; }
    int32_t vibrationTimeLeft() const { return myVibrationTimeLeft; }
    uint8_t vibrationPriority() const { return myVibrationPriority; }

private:
    bool mySoundOn;
    bool myVibrationOn;
    uint8_t myVolume;
    uint32_t myLastId;
    LinkedList myVoices;
    uint32_t myVibrationId;
    uint8_t myVibrationPriority;
    int32_t myVibrationTimeLeft;
    bool myVibrationStarted;
};

// The platform's factory behind the game root's sound getter; null when memory runs out.
SoundService* createSoundService();
