// WaveVoice: one playing sound on a wave-out device of its own.
//
// The voice plays a caller-owned block of raw PCM once; it never owns the data. The device's
// callback (waveOutCallback) runs on another thread and only sets the atomic done flag; the main
// thread reads it and deletes the voice. close (also run by the destructor) resets, unprepares
// and closes the device, after which no callback for it arrives. close on a voice whose open
// failed, or that is closed already, touches no device.
#pragma once

#include "core/containers/LinkedList.h"
#include "platform/ceapi/ceWave.h"

#include <atomic>
#include <cstdint>

class DataBlob;

class WaveVoice : public LinkedListNode {
public:
    WaveVoice();
    ~WaveVoice() override;

    void setId(uint32_t id) { myId = id; }
    uint32_t id() const { return myId; }

    // Opens a device through the wave mapper for the format and prepares the header over the
    // data's bytes. 0 on success, else the error of the open or of the preparation (the device
    // is closed again then).
    uint32_t open(const DataBlob* data, uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);
    // Writes the prepared header: playback starts.
    void start();
    void close();
    void pause();
    void restart();
    void setVolume(uint32_t volumeWord);

    bool isPlaying() const { return !myDone.load(std::memory_order_acquire); }
    void markDone() { myDone.store(true, std::memory_order_release); }

    HWAVEOUT device() const { return myDevice; }

private:
    uint32_t myId;
    HWAVEOUT myDevice;
    WAVEHDR myHeader;
    bool myPrepared;
    std::atomic<bool> myDone;
};

// The callback of every voice's device: WOM_DONE marks the voice given as instance done.
void waveOutCallback(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
