// The wave-out mixer, its callback thread and its two outputs (SDL audio, the test clock).
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ceapi/ceInternal.h"
#include "platform/ceapi/ceWave.h"

namespace {

// Plays queued 16-bit mono buffers from several devices into one stream and reports finished
// buffers to their owners. waveOutWrite puts a header on its device's queue; mixLocked, driven by
// SDL's audio thread, the silent pacer or the headless clock, uses up samples and marks headers
// done. Client functions are not called from there: owe queues a message, and the callback thread
// delivers it without the mixer lock. gMixer's one mutex guards queues, flags, callbacks and
// capture, and its condition variable serves the waits. The first waveOutOpen starts the threads,
// and stopMixer ends them.
constexpr int32_t kRate = 8000;
constexpr size_t kCaptureLimit = 8u << 20;  // samples kept for a test, about 17 minutes

class WaveDevice : public ceapi::KernelObject {
public:
    HWAVEOUT myHandle = nullptr;
    WAVEOUTPROC myCallback = nullptr;
    DWORD_PTR myInstance = 0;
    // Full volume at the start; the mixer uses just the low 16 bits.
    DWORD myVolume = 0xFFFFFFFFu;
    bool myPaused = false;
    bool myClosed = false;
    // Holds the caller's own headers, not copies, so header and data must stay valid until
    // WHDR_DONE is set.
    std::deque<WAVEHDR*> myQueue;
    size_t myPosition = 0;  // samples of the front header already played
    // Raised by owe and lowered after the client function has returned; waveOutClose and
    // ceHeadlessWaveSync wait for it to reach 0.
    int32_t myOwed = 0;     // callbacks queued and not yet returned
};

struct Callback {
    // Carries a reference, taken in owe and dropped by the callback thread.
    WaveDevice* myDevice;
    UINT myMessage;
    DWORD_PTR myParam;
};

struct Mixer {
    std::mutex myMutex;
    std::condition_variable myChanged;
    std::vector<WaveDevice*> myDevices;  // open devices, one reference each
    std::deque<Callback> myCallbacks;
    std::thread myCallbackThread;
    std::thread::id myCallbackThreadId;
    bool myStopping = false;
    bool myStarted = false;
    std::vector<int16_t> myCapture;
    // SDL output, or a pacing thread when no audio device opens.
    SDL_AudioDeviceID myAudio = 0;
    std::thread myPacer;
};

Mixer gMixer;

void mixLocked(int16_t* out, size_t count);

// One thread takes the messages in the order they were queued, so client functions do not overlap,
// whichever device they belong to.
void callbackMain()
{
    std::unique_lock<std::mutex> lock(gMixer.myMutex);
    for (;;) {
        gMixer.myChanged.wait(lock, [] { return gMixer.myStopping || !gMixer.myCallbacks.empty(); });
        // Leaves only with an empty queue, so messages still waiting when the mixer stops are
        // delivered first.
        if (gMixer.myCallbacks.empty())
            return;
        const Callback c = gMixer.myCallbacks.front();
        gMixer.myCallbacks.pop_front();
        WaveDevice* device = c.myDevice;
        // The client function may call back into the waveOut functions, which take this same lock;
        // holding it here would deadlock.
        lock.unlock();
        // A CALLBACK_NULL device still has its messages queued and counted; they are just not
        // passed on.
        if (device->myCallback != nullptr) {
            device->myCallback(device->myHandle, c.myMessage, device->myInstance, c.myParam, 0);
        }
        lock.lock();
        // Lowered only now, so that a count of 0 means no client function is running or pending
        // for this device.
        --device->myOwed;
        gMixer.myChanged.notify_all();
        lock.unlock();
        device->release();
        lock.lock();
    }
}

// Call with the mixer lock held. The reference taken here keeps the device alive until its message
// is handled, even if its handle is closed before then.
void owe(WaveDevice* device, UINT message, DWORD_PTR param)
{
    device->retain();
    ++device->myOwed;
    gMixer.myCallbacks.push_back(Callback{device, message, param});
    gMixer.myChanged.notify_all();
}

void sdlAudioCallback(void* user, Uint8* stream, int length)
{
    (void)user;
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    // The length is in bytes, and a sample takes two.
    mixLocked(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 2);
}

void pacerMain()
{
    auto last = std::chrono::steady_clock::now();
    int64_t owedSamples = 0;
    std::unique_lock<std::mutex> lock(gMixer.myMutex);
    while (!gMixer.myStopping) {
        gMixer.myChanged.wait_for(lock, std::chrono::milliseconds(10));
        const auto now = std::chrono::steady_clock::now();
        // Based on the time passed and not on the number of wakes, because notifications for other
        // waiters wake this thread early. 10000 us give 80 samples.
        owedSamples += std::chrono::duration_cast<std::chrono::microseconds>(now - last).count() * kRate / 1000000;
        last = now;
        if (owedSamples > 0) {
            // Without a target the mixer still uses up the queues, so buffers finish and their
            // messages arrive as they would with sound.
            mixLocked(nullptr, static_cast<size_t>(owedSamples));
            owedSamples = 0;
        }
    }
}

// While one lives, ALSA's error messages go nowhere. ALSA is reached through the library SDL
// loads itself (the same one, as dlopen shares it); without it there is nothing to quiet.
extern "C" void alsaSilent(const char*, int, const char*, int, const char*, ...) {}

class AlsaQuiet {
public:
    AlsaQuiet()
    {
        if (void* library = alsaLibrary())
            mySetHandler = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
        if (mySetHandler != nullptr)
            mySetHandler(alsaSilent);
    }
    ~AlsaQuiet()
    {
        if (mySetHandler != nullptr)
            mySetHandler(nullptr);  // ALSA's own handler again
    }
    // No copies: the destructor of one would bring ALSA's handler back while the other still wants
    // quiet.
    AlsaQuiet(const AlsaQuiet&) = delete;
    AlsaQuiet& operator=(const AlsaQuiet&) = delete;

private:
    typedef void (*Handler)(const char*, int, const char*, int, const char*, ...);
    typedef int (*SetHandler)(Handler);
    static void* alsaLibrary()
    {
        // Opened once and kept open, since the handler pointers come from it; a failed attempt is
        // remembered too.
        static void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        return library;
    }
    SetHandler mySetHandler = nullptr;
};

// Starts the callback thread and the output; with the mixer lock held.
bool startLocked()
{
    if (gMixer.myStarted)
        return true;
    gMixer.myStopping = false;
    gMixer.myCallbackThread = std::thread(callbackMain);
    gMixer.myCallbackThreadId = gMixer.myCallbackThread.get_id();
    gMixer.myStarted = true;
    if (!ceapi::isHeadless()) {
        bool opened = false;
        // Without a sound device ALSA writes a page of errors while SDL looks for one; SDL's
        // answer is enough, so ALSA is quiet while SDL looks.
        AlsaQuiet quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want;
            std::memset(&want, 0, sizeof(want));
            want.freq = kRate;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples =
                static_cast<Uint16>(std::min<int32_t>(std::max<int32_t>(ceConfig().myAudioBufferSamples, 64), 32768));
            want.callback = sdlAudioCallback;
            SDL_AudioSpec have;
            // Allowing no changes makes SDL convert to the device's real format, so the callback
            // keeps seeing 8000 Hz mono. The device opens paused; waveOutOpen starts it after
            // giving up the mixer lock.
            gMixer.myAudio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            opened = gMixer.myAudio != 0;
        }
        if (!opened) {
            std::fprintf(stderr, "quorvel: no sound device can be opened (%s); running silent\n", SDL_GetError());
            gMixer.myPacer = std::thread(pacerMain);
        }
    }
    return true;
}

// SDL's close of an audio device first sleeps two of the device's buffers so that they drain;
// with the large buffers of some sound servers that is well over a second. The mixer is silent by
// then, so the close runs on a thread of its own and the shutdown waits for it only briefly.
struct AudioCloser {
    std::mutex myMutex;
    std::condition_variable myChanged;
    bool myRunning = false;
};
AudioCloser gCloser;
constexpr int32_t kCloseWaitMs = 100;

void closeAudio(SDL_AudioDeviceID audio)
{
    // Waits without limit for an earlier close, so that two closers do not share the one myRunning
    // flag.
    ceapi::audioClosed(-1);
    {
        std::lock_guard<std::mutex> lock(gCloser.myMutex);
        // Set before the thread starts; otherwise the wait below could find it false and return at
        // once.
        gCloser.myRunning = true;
    }
    std::thread closer([audio] {
        SDL_CloseAudioDevice(audio);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::lock_guard<std::mutex> lock(gCloser.myMutex);
        gCloser.myRunning = false;
        gCloser.myChanged.notify_all();
    });
    closer.detach();
    ceapi::audioClosed(kCloseWaitMs);
}

// The order matters: raise the stop flag, close the output, join the threads, then drop the
// devices. The joins run without the mixer lock, which both threads need in order to finish.
void stopMixer()
{
    SDL_AudioDeviceID audio;
    {
        std::lock_guard<std::mutex> lock(gMixer.myMutex);
        if (!gMixer.myStarted)
            return;
        gMixer.myStopping = true;
        gMixer.myChanged.notify_all();
        audio = gMixer.myAudio;
        // Taken out under the lock, so that the device is closed once.
        gMixer.myAudio = 0;
    }
    // SDL's audio thread takes the mixer lock: silence and close it without holding that lock.
    if (audio != 0) {
        SDL_PauseAudioDevice(audio, 1);
        closeAudio(audio);
    }
    if (gMixer.myPacer.joinable())
        gMixer.myPacer.join();
    if (gMixer.myCallbackThread.joinable())
        gMixer.myCallbackThread.join();
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    // Drops the mixer's references; those of handles and of running calls are separate.
    for (WaveDevice* device : gMixer.myDevices)
        device->release();
    gMixer.myDevices.clear();
    gMixer.myCapture.clear();
    gMixer.myStarted = false;
}
ceapi::ShutdownHook gHook(stopMixer);

// Runs inside ceHeadlessAdvance, on the caller's thread, and plays exactly the time the test
// moved: 20 ms are 160 samples. Finished buffers are marked on return, but their messages may
// still be on the way; ceHeadlessWaveSync waits for them.
void headlessClock(uint32_t milliseconds)
{
    if (!ceapi::isHeadless())
        return;
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    if (!gMixer.myStarted)
        return;
    const size_t count = static_cast<size_t>(milliseconds) * (kRate / 1000);
    std::vector<int16_t> samples(count);
    mixLocked(samples.data(), count);
    // Once the limit is reached, new samples are dropped from the capture, while the buffers go on
    // playing. The inner min keeps the unsigned subtraction from wrapping.
    const size_t room = kCaptureLimit - std::min(kCaptureLimit, gMixer.myCapture.size());
    gMixer.myCapture.insert(gMixer.myCapture.end(), samples.begin(),
                            samples.begin() + static_cast<std::ptrdiff_t>(std::min(room, count)));
}
struct ClockHookSetter {
    // Works whatever order static objects are built in, because gClockHook's null is a constant
    // initialization and so comes before this constructor runs.
    ClockHookSetter() { ceapi::gClockHook = headlessClock; }
} gClockHookSetter;

// Call with the mixer lock held. Takes up to count samples from each playing device; a null out
// uses them up without mixing. Devices that are paused or run dry add silence, since the sums
// start at 0.
void mixLocked(int16_t* out, size_t count)
{
    // 32-bit sums leave room for several loud devices; clipping comes once, at the end.
    std::vector<int32_t> sum(out != nullptr ? count : 0, 0);
    for (WaveDevice* device : gMixer.myDevices) {
        if (device->myPaused || device->myClosed)
            continue;
        const int32_t volume = static_cast<int32_t>(device->myVolume & 0xFFFF);
        size_t i = 0;
        while (i < count && !device->myQueue.empty()) {
            WAVEHDR* header = device->myQueue.front();
            const size_t total = header->dwBufferLength / 2;
            // Stops at whichever ends first, the request or the header. A 160-sample header asked
            // for 100 gives 100 and leaves myPosition at 100; the next call takes 60 and goes on
            // with the following header.
            const size_t take = std::min(count - i, total - device->myPosition);
            if (out != nullptr) {
                const char* bytes = header->lpData + device->myPosition * 2;
                for (size_t k = 0; k < take; ++k) {
                    int16_t sample;
                    std::memcpy(&sample, bytes + k * 2, 2);
                    // 0xFFFF is full volume and leaves the sample as it is; 0x8000 turns 1000 into
                    // 500.
                    sum[i + k] += static_cast<int32_t>(static_cast<int64_t>(sample) * volume / 0xFFFF);
                }
            }
            i += take;
            device->myPosition += take;
            // A header shorter than one sample has a total of 0 and finishes here at once, so the
            // loop still moves on.
            if (device->myPosition >= total) {
                device->myQueue.pop_front();
                device->myPosition = 0;
                // The flags change before the message is queued, so the client function finds the
                // header done and may write it again.
                header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
                owe(device, WOM_DONE, reinterpret_cast<DWORD_PTR>(header));
            }
        }
    }
    if (out == nullptr)
        return;
    for (size_t k = 0; k < count; ++k) {
        const int32_t v = sum[k];
        out[k] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
}

// A non-null result carries a reference that the caller must release; most callers hand it to a
// Ref. A closed device counts as no device, even while its handle is still in the table.
WaveDevice* lookup(HWAVEOUT handle)
{
    WaveDevice* device = ceapi::lookupHandleAs<WaveDevice>(reinterpret_cast<HANDLE>(handle));
    if (device != nullptr && device->myClosed) {
        device->release();
        return nullptr;
    }
    return device;
}

bool validHeader(const WAVEHDR* header, UINT size)
{
    return header != nullptr && size >= sizeof(WAVEHDR) && header->lpData != nullptr;
}

}  // namespace

namespace ceapi {
void (*gClockHook)(uint32_t milliseconds) = nullptr;

// A negative wait has no limit. The result tells whether no close is running, which also holds if
// none was ever begun.
bool audioClosed(int32_t waitMs)
{
    std::unique_lock<std::mutex> lock(gCloser.myMutex);
    if (waitMs < 0) {
        gCloser.myChanged.wait(lock, [] { return !gCloser.myRunning; });
    } else {
        gCloser.myChanged.wait_for(lock, std::chrono::milliseconds(waitMs), [] { return !gCloser.myRunning; });
    }
    return !gCloser.myRunning;
}
}  // namespace ceapi

MMRESULT waveOutOpen(HWAVEOUT* out, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags)
{
    if (out == nullptr || format == nullptr)
        return MMSYSERR_INVALPARAM;
    if (deviceId != WAVE_MAPPER && deviceId != 0)
        return MMSYSERR_BADDEVICEID;
    if (flags != CALLBACK_FUNCTION && flags != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    // The mixer does not convert, so just the one format it mixes is accepted, and the derived
    // fields must agree with it: 2 bytes a block, 16000 bytes a second.
    if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels != 1 ||
        format->nSamplesPerSec != static_cast<DWORD>(kRate) || format->wBitsPerSample != 16 ||
        format->nBlockAlign != 2 || format->nAvgBytesPerSec != static_cast<DWORD>(kRate * 2)) {
        return WAVERR_BADFORMAT;
    }
    if (ceapi::faultHit(CeCall_WaveOutOpen))
        return MMSYSERR_NODRIVER;
    WaveDevice* device = new (std::nothrow) WaveDevice();
    if (device == nullptr)
        return MMSYSERR_NOMEM;
    device->myCallback = flags == CALLBACK_FUNCTION ? reinterpret_cast<WAVEOUTPROC>(callback) : nullptr;
    device->myInstance = instance;
    // The reference from creation goes with the handle.
    device->retain();  // the mixer's reference
    HANDLE handle = ceapi::addHandle(device);
    if (handle == nullptr) {
        device->release();
        return MMSYSERR_NOMEM;
    }
    device->myHandle = reinterpret_cast<HWAVEOUT>(handle);
    SDL_AudioDeviceID unpause = 0;
    {
        std::lock_guard<std::mutex> lock(gMixer.myMutex);
        const bool first = !gMixer.myStarted;
        startLocked();
        if (first)
            unpause = gMixer.myAudio;
        gMixer.myDevices.push_back(device);
        // The callback thread needs the lock to take this message, so *out already holds the
        // handle when WOM_OPEN arrives.
        owe(device, WOM_OPEN, 0);
        *out = device->myHandle;
    }
    // SDL's audio thread holds its device lock while it waits for the mixer's: start it only
    // without holding the mixer lock.
    if (unpause != 0)
        SDL_PauseAudioDevice(unpause, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size)
{
    ceapi::Ref<WaveDevice> device(lookup(handle));
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!validHeader(header, size))
        return MMSYSERR_INVALPARAM;
    if (ceapi::faultHit(CeCall_WaveOutPrepareHeader))
        return MMSYSERR_NOMEM;
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size)
{
    ceapi::Ref<WaveDevice> device(lookup(handle));
    if (!device)
        return MMSYSERR_INVALHANDLE;
    // Unlike the prepare call, this one does not ask for a data pointer, so a caller may have
    // cleared lpData first.
    if (header == nullptr || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (ceapi::faultHit(CeCall_WaveOutUnprepareHeader))
        return MMSYSERR_ERROR;
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    // The mixer still holds a pointer to a queued header; the caller has to wait for it or call
    // waveOutReset.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT size)
{
    ceapi::Ref<WaveDevice> device(lookup(handle));
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!validHeader(header, size))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    // The same header twice in a queue would be marked done while its second turn was still to
    // come.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    if (ceapi::faultHit(CeCall_WaveOutWrite))
        return MMSYSERR_NOMEM;
    // Clearing WHDR_DONE lets a prepared header be written again without preparing it anew.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    device->myQueue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT handle)
{
    ceapi::Ref<WaveDevice> device(lookup(handle));
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (ceapi::faultHit(CeCall_WaveOutPause))
        return MMSYSERR_ERROR;
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    // The mixer passes over a paused device, but queue and position stay, so a restart goes on in
    // the middle of a header. Writes are still accepted.
    device->myPaused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT handle)
{
    ceapi::Ref<WaveDevice> device(lookup(handle));
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (ceapi::faultHit(CeCall_WaveOutRestart))
        return MMSYSERR_ERROR;
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    device->myPaused = false;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle)
{
    ceapi::Ref<WaveDevice> device(lookup(handle));
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (ceapi::faultHit(CeCall_WaveOutReset))
        return MMSYSERR_ERROR;
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    // Unplayed headers go back to the caller in queue order, with the same flags and message as
    // played ones. The messages come later, on the callback thread.
    while (!device->myQueue.empty()) {
        WAVEHDR* header = device->myQueue.front();
        device->myQueue.pop_front();
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        owe(device.get(), WOM_DONE, reinterpret_cast<DWORD_PTR>(header));
    }
    // The position belonged to a front header that is gone; left as it was, it would skip the
    // start of the next one.
    device->myPosition = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT handle, DWORD volume)
{
    ceapi::Ref<WaveDevice> device(lookup(handle));
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (ceapi::faultHit(CeCall_WaveOutSetVolume))
        return MMSYSERR_ERROR;
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    // Kept whole, so that waveOutGetVolume returns the same value; a change takes effect with the
    // next block mixed.
    device->myVolume = volume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT handle, DWORD* volume)
{
    ceapi::Ref<WaveDevice> device(lookup(handle));
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (volume == nullptr)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    *volume = device->myVolume;
    return MMSYSERR_NOERROR;
}

// Refuses while buffers are queued, so callers use waveOutReset first. On success it returns after
// the last client function has ended, WOM_CLOSE included, unless it is itself called on the
// callback thread or the mixer is stopping.
MMRESULT waveOutClose(HWAVEOUT handle)
{
    WaveDevice* device = lookup(handle);
    if (device == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (ceapi::faultHit(CeCall_WaveOutClose)) {
        device->release();
        return MMSYSERR_ERROR;
    }
    {
        std::unique_lock<std::mutex> lock(gMixer.myMutex);
        if (!device->myQueue.empty()) {
            lock.unlock();
            device->release();
            return WAVERR_STILLPLAYING;
        }
        // From here on lookup refuses the handle, so later calls get MMSYSERR_INVALHANDLE.
        device->myClosed = true;
        owe(device, WOM_CLOSE, 0);
        std::vector<WaveDevice*>& devices = gMixer.myDevices;
        for (size_t i = 0; i < devices.size(); ++i) {
            if (devices[i] == device) {
                devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(i));
                device->release();  // the mixer's reference; ours keeps it alive here
                break;
            }
        }
        // On the callback thread the wait would not end, as that same thread has to deliver the
        // messages it waits for.
        if (std::this_thread::get_id() != gMixer.myCallbackThreadId) {
            gMixer.myChanged.wait(lock, [device] { return device->myOwed == 0 || gMixer.myStopping; });
        }
    }
    ceapi::closeHandle(reinterpret_cast<HANDLE>(handle));
    device->release();
    return MMSYSERR_NOERROR;
}

std::vector<int16_t> ceHeadlessTakeAudio()
{
    std::lock_guard<std::mutex> lock(gMixer.myMutex);
    std::vector<int16_t> out;
    // The swap also empties the capture, so successive calls return successive stretches of sound
    // and the limit counts from zero again.
    out.swap(gMixer.myCapture);
    return out;
}

// Not for use inside a client function: its own message is still counted, so the wait would not
// end. Returns at once if no device was opened.
void ceHeadlessWaveSync()
{
    std::unique_lock<std::mutex> lock(gMixer.myMutex);
    gMixer.myChanged.wait(lock, [] { return gMixer.myCallbacks.empty() || gMixer.myStopping; });
    // The last callback taken may still be running: wait for every device's debt.
    gMixer.myChanged.wait(lock, [] {
        for (WaveDevice* device : gMixer.myDevices) {
            if (device->myOwed > 0)
                return false;
        }
        return true;
    });
}
