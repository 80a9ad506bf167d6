// Wave-out through the wave mapper: every open device is one voice of a mixer that plays 8 kHz
// mono 16-bit PCM (the only format accepted), each at its own volume (the low 16 bits of the
// volume word, 0xFFFF full). Headers play once, in the order written. Callbacks
// (CALLBACK_FUNCTION) run on one thread of the substitute, never on the caller's or the audio
// driver's thread: WOM_OPEN after the open, WOM_DONE for each finished or reset header, and
// WOM_CLOSE last; waveOutClose returns only after every callback of its device has returned, so
// none arrives later. A callback must not call waveOutClose on its own device.
// SDL: the mix goes to SDL audio (or, without an audio device, is paced by a thread and
// dropped). Headless: the mix advances with the test clock into a buffer the test reads
// (ceHeadlessTakeAudio), and ceHeadlessWaveSync waits for the callbacks owed so far.
#pragma once

#include <vector>

#include "platform/ceapi/ceTypes.h"

struct HWAVEOUT__;
typedef HWAVEOUT__* HWAVEOUT;
typedef UINT MMRESULT;
typedef uintptr_t DWORD_PTR;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

typedef void (*WAVEOUTPROC)(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

enum : UINT {
    WAVE_MAPPER = 0xFFFFFFFFu,
    WAVE_FORMAT_PCM = 1,
    MMSYSERR_NOERROR = 0,
    MMSYSERR_ERROR = 1,
    MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_INVALHANDLE = 5,
    MMSYSERR_NODRIVER = 6,
    MMSYSERR_NOMEM = 7,
    MMSYSERR_INVALFLAG = 10,
    MMSYSERR_INVALPARAM = 11,
    WAVERR_BADFORMAT = 32,
    WAVERR_STILLPLAYING = 33,
    WAVERR_UNPREPARED = 34,
    WOM_OPEN = 0x3BB,
    WOM_CLOSE = 0x3BC,
    WOM_DONE = 0x3BD,
};

enum : DWORD {
    CALLBACK_NULL = 0x00000,
    CALLBACK_FUNCTION = 0x30000,
    WHDR_DONE = 0x01,
    WHDR_PREPARED = 0x02,
    WHDR_BEGINLOOP = 0x04,
    WHDR_ENDLOOP = 0x08,
    WHDR_INQUEUE = 0x10,
};

MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// Stops playback; every queued header is marked done and gets its WOM_DONE.
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);
MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD* volume);
// WAVERR_STILLPLAYING while headers are queued.
MMRESULT waveOutClose(HWAVEOUT device);

// Headless: the samples mixed since the last take (8 per millisecond of test clock).
std::vector<int16_t> ceHeadlessTakeAudio();
// Waits until every callback owed so far has returned.
void ceHeadlessWaveSync();
