// WinCESoundService: the sound service of Windows CE.
//
// It plays each sound on a WaveVoice with a wave-out device of its own and drives the handset's
// vibration through the shell's Vibrate call. Everything runs on the main thread except the
// devices' done callbacks, which only mark a voice; finished voices are deleted by the next
// update. Destroying the service stops every voice and the vibration.
#pragma once

#include "core/containers/LinkedList.h"
#include "core/seams/SoundService.h"

#include <cstdint>

class WaveVoice;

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
