/*
 * Checks wave output by opening devices, queueing sample buffers, advancing the headless clock and
 * comparing the mixed samples it yields. Callbacks arrive on another thread, so onWave records
 * them in a list guarded by a mutex, and the tests read the list from there. A buffer goes through
 * prepare, write, completion and unprepare in that order, and the tests also try steps out of
 * order. The 8000 Hz mono format makes one millisecond 8 samples, which explains the sizes and
 * indexes throughout.
 */
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceWave.h"
#include "tests/platform/ceapi/CeTestEnv.h"

namespace {

// One recorded callback. For WOM_DONE the header field holds the address of the WAVEHDR that
// finished; the thread id lets a test prove that the call came from elsewhere.
struct Heard {
    UINT message;
    DWORD_PTR instance;
    DWORD_PTR header;
    std::thread::id thread;
};
// Guards gHeard, which callbacks fill while the test thread may be reading.
std::mutex gHeardMutex;
std::vector<Heard> gHeard;

void onWave(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    (void)device;
    std::lock_guard<std::mutex> lock(gHeardMutex);
    gHeard.push_back(Heard{message, instance, param1, std::this_thread::get_id()});
}

class WaveTest : public CeTest {
protected:
    void SetUp() override
    {
        CeTest::SetUp();
        // The list outlives a test, so leftovers would upset the exact event counts checked later.
        std::lock_guard<std::mutex> lock(gHeardMutex);
        gHeard.clear();
    }
    HWAVEOUT open(DWORD_PTR instance)
    {
        // The rates must agree: 16-bit mono is 2 bytes a sample, and 8000 samples a second make
        // 16000 bytes.
        const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
        HWAVEOUT device = nullptr;
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(onWave), instance,
                              CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        return device;
    }
    std::vector<Heard> heard()
    {
        // The sync comes before the lock is taken because onWave needs the same mutex; waiting for
        // callbacks while holding it could block both threads.
        ceHeadlessWaveSync();
        std::lock_guard<std::mutex> lock(gHeardMutex);
        return gHeard;
    }
};

TEST_F(WaveTest, VoicesMixWithTheirVolumesAsTheClockRuns)
{
    std::vector<int16_t> a(80, 1000);   // 10 ms
    std::vector<int16_t> b(160, -400);  // 20 ms
    // Buffer lengths are in bytes: 80 samples of 2 bytes are 160.
    WAVEHDR ha = {reinterpret_cast<char*>(a.data()), 160, 0, 0, 0, 0, nullptr, 0};
    WAVEHDR hb = {reinterpret_cast<char*>(b.data()), 320, 0, 0, 0, 0, nullptr, 0};
    HWAVEOUT va = open(1);
    HWAVEOUT vb = open(2);
    ASSERT_EQ(waveOutPrepareHeader(va, &ha, sizeof(ha)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutPrepareHeader(vb, &hb, sizeof(hb)), MMSYSERR_NOERROR);
    // The low and high words are the left and right volumes, both set to 0x7FFF out of 0xFFFF.
    EXPECT_EQ(waveOutSetVolume(vb, 0x7FFF7FFF), MMSYSERR_NOERROR);  // half
    ASSERT_EQ(waveOutWrite(va, &ha, sizeof(ha)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(vb, &hb, sizeof(hb)), MMSYSERR_NOERROR);
    EXPECT_TRUE(ha.dwFlags & WHDR_INQUEUE);
    ceHeadlessAdvance(5);
    std::vector<int16_t> mix = ceHeadlessTakeAudio();
    ASSERT_EQ(mix.size(), 40u);
    EXPECT_EQ(mix[0], 1000 - 199);  // -400 * 0x7FFF / 0xFFFF truncates towards zero
    EXPECT_EQ(ha.dwFlags & WHDR_DONE, 0u);
    ceHeadlessAdvance(25);
    mix = ceHeadlessTakeAudio();
    // 25 ms are 200 samples. The first voice has 40 left, ending at index 39; the second has 120
    // left, ending at index 119; silence follows.
    ASSERT_EQ(mix.size(), 200u);
    EXPECT_EQ(mix[39], 1000 - 199);  // last sample of the first voice
    EXPECT_EQ(mix[40], -199);
    EXPECT_EQ(mix[119], -199);
    EXPECT_EQ(mix[120], 0);
    const std::vector<Heard> events = heard();
    // Two opens and two completions. The 10 ms buffer finishes before the 20 ms one, which fixes
    // the order of the last two.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].message, static_cast<UINT>(WOM_OPEN));
    EXPECT_EQ(events[1].message, static_cast<UINT>(WOM_OPEN));
    EXPECT_EQ(events[2].message, static_cast<UINT>(WOM_DONE));
    EXPECT_EQ(events[2].instance, 1u);
    EXPECT_EQ(events[2].header, reinterpret_cast<DWORD_PTR>(&ha));
    EXPECT_EQ(events[3].instance, 2u);
    for (const Heard& h : events)
        EXPECT_NE(h.thread, std::this_thread::get_id());
    EXPECT_TRUE(ha.dwFlags & WHDR_DONE);
    EXPECT_FALSE(ha.dwFlags & WHDR_INQUEUE);
    for (HWAVEOUT v : {va, vb}) {
        WAVEHDR* h = v == va ? &ha : &hb;
        EXPECT_EQ(waveOutUnprepareHeader(v, h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutClose(v), MMSYSERR_NOERROR);
    }
}

TEST_F(WaveTest, PauseHoldsThePlaceAndSumsClamp)
{
    std::vector<int16_t> loud(80, 30000);
    WAVEHDR h1 = {reinterpret_cast<char*>(loud.data()), 160, 0, 0, 0, 0, nullptr, 0};
    // Copied before either is prepared, so the two headers have flags of their own while sharing
    // the same samples.
    WAVEHDR h2 = h1;
    HWAVEOUT v1 = open(1);
    HWAVEOUT v2 = open(2);
    waveOutPrepareHeader(v1, &h1, sizeof(h1));
    waveOutPrepareHeader(v2, &h2, sizeof(h2));
    waveOutWrite(v1, &h1, sizeof(h1));
    waveOutWrite(v2, &h2, sizeof(h2));
    ceHeadlessAdvance(1);
    std::vector<int16_t> mix = ceHeadlessTakeAudio();
    // 30000 + 30000 is 60000, which is held at the 16-bit maximum instead of wrapping to a
    // negative value.
    EXPECT_EQ(mix[0], 32767);
    EXPECT_EQ(waveOutPause(v1), MMSYSERR_NOERROR);
    ceHeadlessAdvance(20);
    mix = ceHeadlessTakeAudio();
    ASSERT_EQ(mix.size(), 160u);
    // Only the second voice sounds now. It has 72 of its 80 samples left, so index 80 is already
    // silent.
    EXPECT_EQ(mix[0], 30000);
    EXPECT_EQ(mix[80], 0);
    EXPECT_FALSE(h1.dwFlags & WHDR_DONE);
    EXPECT_TRUE(h2.dwFlags & WHDR_DONE);
    EXPECT_EQ(waveOutRestart(v1), MMSYSERR_NOERROR);
    ceHeadlessAdvance(10);
    mix = ceHeadlessTakeAudio();
    ASSERT_EQ(mix.size(), 80u);
    EXPECT_EQ(mix[71], 30000);  // the remaining 9 ms of the first voice
    EXPECT_EQ(mix[72], 0);
    EXPECT_TRUE(h1.dwFlags & WHDR_DONE);
    waveOutClose(v1);
    waveOutClose(v2);
}

TEST_F(WaveTest, ResetReturnsQueuedHeadersAndCloseWaitsForItsCallbacks)
{
    // 8000 samples last a full second and the clock is not advanced before the reset, so the
    // buffer is certainly still queued.
    std::vector<int16_t> data(8000, 5);
    WAVEHDR h = {reinterpret_cast<char*>(data.data()), 16000, 0, 0, 0, 0, nullptr, 0};
    HWAVEOUT v = open(9);
    // Writing an unprepared header is refused.
    EXPECT_EQ(waveOutWrite(v, &h, sizeof(h)), WAVERR_UNPREPARED);
    waveOutPrepareHeader(v, &h, sizeof(h));
    waveOutWrite(v, &h, sizeof(h));
    EXPECT_EQ(waveOutUnprepareHeader(v, &h, sizeof(h)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(v), WAVERR_STILLPLAYING);
    // The reset hands the queued buffer back as done, which is what allows the unprepare and close
    // refused just above.
    EXPECT_EQ(waveOutReset(v), MMSYSERR_NOERROR);
    EXPECT_TRUE(h.dwFlags & WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(v, &h, sizeof(h)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(v), MMSYSERR_NOERROR);
    // Every callback has returned by now, WOM_CLOSE last; none follows.
    std::vector<Heard> events;
    {
        // The list is read without heard() and its sync, so the test relies on waveOutClose alone
        // having waited for the callbacks.
        std::lock_guard<std::mutex> lock(gHeardMutex);
        events = gHeard;
    }
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].message, static_cast<UINT>(WOM_DONE));
    EXPECT_EQ(events[2].message, static_cast<UINT>(WOM_CLOSE));
    ceHeadlessAdvance(100);
    EXPECT_EQ(heard().size(), 3u);
    EXPECT_EQ(waveOutWrite(v, &h, sizeof(h)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(v), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveTest, OpenRefusesOtherFormatsAndInjectedFaults)
{
    // Each row departs from the accepted format in one respect: two channels, 22050 Hz, 8 bits, or
    // a tag other than PCM. The derived byte rates and block sizes are consistent, so they are not
    // the cause of the refusal.
    const WAVEFORMATEX formats[] = {
        {WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0},
        {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0},
        {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0},
        {3, 1, 8000, 16000, 2, 16, 0},
    };
    HWAVEOUT device = nullptr;
    for (const WAVEFORMATEX& f : formats) {
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    }
    const WAVEFORMATEX good = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    // The fault lasts for one call, so the same good format is refused once and then accepted.
    ceInjectFault(CeCall_WaveOutOpen, 0, 1);
    EXPECT_NE(waveOutOpen(&device, WAVE_MAPPER, &good, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &good, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    DWORD volume = 0;
    EXPECT_EQ(waveOutGetVolume(device, &volume), MMSYSERR_NOERROR);
    // A newly opened device starts at full volume, 0xFFFF in both channel words.
    EXPECT_EQ(volume, 0xFFFFFFFFu);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

}  // namespace
