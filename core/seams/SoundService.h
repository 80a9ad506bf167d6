// SoundService: the engine's sound-and-vibration service (ServiceId_Sound).
//
// Sounds are raw 8 kHz mono 16-bit PCM blobs played once each, identified by small positive
// voice ids; one vibration at a time runs for a duration measured by update calls, and a more
// important (smaller priority) or equal request takes a running one over. Voices and vibrations
// draw their ids from one counter, starting at 1; 0 means "nothing" (play, vibrate) or
// "any / all" (queries, stop). The platform implements it and supplies createSoundService.
#pragma once

#include "core/runtime/Service.h"

#include <cstdint>

class DataBlob;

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

// The platform's factory behind the game root's sound getter; null when memory runs out.
SoundService* createSoundService();
