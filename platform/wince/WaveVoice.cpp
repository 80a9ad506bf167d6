/*
 * Plays one block of PCM: open prepares a header over the data, start queues it, and the device's
 * callback raises the done flag when the block has been played. open must succeed before start;
 * the other controls do nothing without a device. The header points straight into the caller's
 * bytes, so these must stay alive until close.
 */
#include "platform/wince/WaveVoice.h"

#include "core/resources/Resource.h"

#include <cstring>

WaveVoice::WaveVoice() : myId(0), myDevice(nullptr), myPrepared(false), myDone(false)
{
    std::memset(&myHeader, 0, sizeof(myHeader));
}

WaveVoice::~WaveVoice() { close(); }

uint32_t WaveVoice::open(const DataBlob* data, uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample)
{
    if (myDevice != nullptr) {
        close();
        // close has just raised the done flag; left up, it would make isPlaying answer false for
        // the sound being opened.
        myDone.store(false, std::memory_order_release);
    }
    if (data == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    WAVEFORMATEX format;
    std::memset(&format, 0, sizeof(format));
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = samplesPerSecond;
    // Bytes per frame: 16 bits and 2 channels give 16 / 8 * 2 = 4, so 22050 frames a second make
    // 88200 bytes a second below.
    format.nBlockAlign = static_cast<WORD>(bitsPerSample / 8 * channels);
    format.nAvgBytesPerSec = static_cast<DWORD>(format.nBlockAlign) * samplesPerSecond;
    format.wBitsPerSample = bitsPerSample;
    format.cbSize = 0;

    HWAVEOUT device = nullptr;
    // The callback receives this voice's address, so the object must stay where it is while the
    // device is open.
    MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&waveOutCallback),
                                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        return result;
    }
    myDevice = device;
    std::memset(&myHeader, 0, sizeof(myHeader));
    // The device only reads the data; the header type wants a mutable pointer.
    myHeader.lpData = reinterpret_cast<char*>(const_cast<uint8_t*>(data->bytes()));
    myHeader.dwBufferLength = data->size();
    result = waveOutPrepareHeader(myDevice, &myHeader, sizeof(myHeader));
    if (result != MMSYSERR_NOERROR) {
        // Nothing was queued, so the close succeeds and no callback follows it.
        waveOutClose(myDevice);
        myDevice = nullptr;
        return result;
    }
    myPrepared = true;
    return MMSYSERR_NOERROR;
}

void WaveVoice::start()
{
    if (myDevice != nullptr && myPrepared) {
        waveOutWrite(myDevice, &myHeader, sizeof(myHeader));
    }
}

void WaveVoice::close()
{
    // Comes before the device check, so a voice without a device also stops counting as playing.
    markDone();
    if (myDevice == nullptr) {
        return;
    }
    // The reset takes back a header still in the queue; without it the unpreparing would fail with
    // WAVERR_STILLPLAYING.
    waveOutReset(myDevice);
    if (myPrepared) {
        waveOutUnprepareHeader(myDevice, &myHeader, sizeof(myHeader));
        myPrepared = false;
    }
    // A header still queued would keep the device (and its callbacks to this voice) alive.
    if (waveOutClose(myDevice) == WAVERR_STILLPLAYING) {
        waveOutReset(myDevice);
        waveOutClose(myDevice);
    }
    myDevice = nullptr;
}

void WaveVoice::pause()
{
    if (myDevice != nullptr) {
        waveOutPause(myDevice);
    }
}

void WaveVoice::restart()
{
    if (myDevice != nullptr) {
        waveOutRestart(myDevice);
    }
}

void WaveVoice::setVolume(uint32_t volumeWord)
{
    if (myDevice != nullptr) {
        waveOutSetVolume(myDevice, volumeWord);
    }
}

void waveOutCallback(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2)
{
    (void)device;
    (void)param1;
    (void)param2;
    // Wave-out functions called from inside this callback can deadlock, so the device is not
    // closed here. The open and close messages are ignored.
    if (message == WOM_DONE && instance != 0) {
        reinterpret_cast<WaveVoice*>(instance)->markDone();
    }
}
