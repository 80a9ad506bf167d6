// The sound-and-vibration service on the headless substitute: ids from one counter, enable
// flags, volume words on the devices, a tone reaching the mix with its length and amplitude,
// finished voices kept until the next update, pause and resume, the vibration's priorities and
// count-down, and failures of the system calls.
#include "platform/wince/WinCESoundService.h"
#include "platform/wince/WaveVoice.h"

#include "core/streams/MemoryInputStream.h"
#include "core/resources/Resource.h"
#include "platform/ceapi/ceGx.h"
#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/ceapi/ceWave.h"
#include "tools/writer/ByteWriter.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A blob of 16-bit samples, loaded through the engine's own stream as a sound resource would be.
std::unique_ptr<DataBlob> pcmBlob(const std::vector<int16_t>& samples)
{
    ByteWriter writer(false);
    for (int16_t s : samples) {
        // The cast keeps the bit pattern of a negative sample, so -1 is written as 0xFFFF.
        writer.u16(static_cast<uint16_t>(s));
    }
    std::unique_ptr<DataBlob> blob(new DataBlob());
    MemoryInputStream stream;
    stream.setBuffer(writer.data().data(), writer.size());
    // ASSERT_TRUE needs a function returning void, so a failed load is only recorded here and the
    // blob is returned all the same.
    EXPECT_TRUE(blob->load(stream, 0));
    return blob;
}

// A sine tone at 8000 samples per second.
std::vector<int16_t> tone(int32_t count, double frequency, int32_t amplitude)
{
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // The rounded value must fit int16_t, so amplitude may not exceed 32767.
        samples[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * i / 8000.0)));
    }
    return samples;
}

// Relies on the service putting a new voice at the front of its list; the test of stop checks that
// order by id.
WaveVoice* newestVoice(const WinCESoundService& sound) { return static_cast<WaveVoice*>(sound.voices().first()); }

// Gives each test its own platform, root and service. Time moves only when a test advances the
// headless clock, so lengths can be checked to the sample: at 8000 samples per second, one
// millisecond is 8 samples.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops any platform state that an earlier test in the same process left behind.
        ceShutdown();
        ASSERT_TRUE(ceInitialize(CeConfig()));
        myRoot.reset(new TestRoot());
        mySound.reset(new WinCESoundService());
        myShort = pcmBlob(std::vector<int16_t>(80, 1000));  // 10 ms
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the service closes its voices and ends its vibration while the
        // root and the platform still exist.
        mySound.reset();
        myRoot.reset();
        ceShutdown();
    }

    // Lets the clock run and waits until the done callbacks owed so far have arrived.
    void play(uint32_t milliseconds)
    {
        // The clock must move first, since that is what makes buffers finish; the sync then waits
        // for their callbacks. Without it isPlaying could still see a voice whose buffer has run
        // out.
        ceHeadlessAdvance(milliseconds);
        ceHeadlessWaveSync();
    }

    std::unique_ptr<TestRoot> myRoot;
    std::unique_ptr<WinCESoundService> mySound;
    // Outlives the service although declared after it, because TearDown resets mySound before the
    // members are destroyed.
    std::unique_ptr<DataBlob> myShort;
};

TEST_F(SoundTest, RegistersUnderItsServiceIdAndStartsWithTheDefaults)
{
    EXPECT_EQ(findService(ServiceId_Sound), mySound.get());
    EXPECT_TRUE(mySound->isSoundEnabled());
    EXPECT_TRUE(mySound->isVibrationEnabled());
    EXPECT_EQ(mySound->volume(), 10);
    EXPECT_FALSE(mySound->isPlaying(0));
    EXPECT_FALSE(mySound->isVibrating(0));
    // Destroying the service also takes it out of the registry. The reset in TearDown then finds
    // an empty pointer and does nothing.
    mySound.reset();
    EXPECT_EQ(findService(ServiceId_Sound), nullptr);
}

TEST_F(SoundTest, VoicesAndVibrationsShareOneIdCounterAndFailuresUseAnIdUp)
{
    EXPECT_EQ(mySound->play(myShort.get(), 0, 0), 1u);
    EXPECT_EQ(mySound->vibrate(100, 5), 2u);
    // The failed open uses up id 3 and the failed header preparation id 4, so the next voice gets
    // 5.
    ceInjectFault(CeCall_WaveOutOpen, 0, 1);
    EXPECT_EQ(mySound->play(myShort.get(), 0, 0), 0u);
    ceInjectFault(CeCall_WaveOutPrepareHeader, 0, 1);
    EXPECT_EQ(mySound->play(myShort.get(), 0, 0), 0u);
    EXPECT_EQ(mySound->play(myShort.get(), 7, 1), 5u);
    // Voices 1 and 5: a failed play leaves no voice in the list, and the vibration is not kept
    // there.
    EXPECT_EQ(mySound->voices().count(), 2);
    // Refusals before the counter leave it alone.
    EXPECT_EQ(mySound->play(nullptr, 0, 0), 0u);
    // A vibration of no length is refused before an id is drawn, as is a null blob, so the next
    // voice gets 6.
    EXPECT_EQ(mySound->vibrate(0, 1), 0u);
    EXPECT_EQ(mySound->play(myShort.get(), 0, 0), 6u);
}

TEST_F(SoundTest, VolumeIsClampedAndEveryDeviceGetsItsWord)
{
    // The expected word holds level * 0xFFFF / 10, rounded down, in both halves: level 1 gives
    // 6553, which is 0x1999, and level 5 gives 32767, which is 0x7FFF. Levels above 10 are stored
    // as 10.
    struct Case {
        uint8_t myAsked;
        uint8_t myStored;
        uint32_t myWord;
    };
    const Case cases[] = {
        {0, 0, 0u},
        {1, 1, 0x19991999u},
        {5, 5, 0x7FFF7FFFu},
        {10, 10, 0xFFFFFFFFu},
        {11, 10, 0xFFFFFFFFu},
        {200, 10, 0xFFFFFFFFu},
    };
    // Two voices, so that a volume change reaching only the newest device would be noticed.
    mySound->play(myShort.get(), 0, 0);
    mySound->play(myShort.get(), 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.myAsked));
        EXPECT_EQ(WinCESoundService::volumeWord(c.myStored), c.myWord);
        mySound->setVolume(c.myAsked);
        EXPECT_EQ(mySound->volume(), c.myStored);
        for (LinkedListNode* node = mySound->voices().first(); node != nullptr; node = node->next()) {
            // No case expects 1, so a call that left the word untouched would fail the comparison.
            DWORD word = 1;
            ASSERT_EQ(waveOutGetVolume(static_cast<WaveVoice*>(node)->device(), &word), MMSYSERR_NOERROR);
            EXPECT_EQ(word, c.myWord);
        }
    }
    // A new voice starts at the current volume.
    mySound->setVolume(5);
    mySound->play(myShort.get(), 0, 0);
    DWORD word = 0;
    ASSERT_EQ(waveOutGetVolume(newestVoice(*mySound)->device(), &word), MMSYSERR_NOERROR);
    EXPECT_EQ(word, 0x7FFF7FFFu);
}

TEST_F(SoundTest, ToneAppearsInTheMixWithItsLengthAndScaledAmplitude)
{
    const std::vector<int16_t> samples = tone(400, 440.0, 12000);  // 50 ms
    std::unique_ptr<DataBlob> blob = pcmBlob(samples);
    for (uint8_t volume : {uint8_t(10), uint8_t(5)}) {
        SCOPED_TRACE(static_cast<int>(volume));
        // Discards what was mixed before, so that index 0 of the next mix is the first sample of
        // the tone.
        ceHeadlessTakeAudio();
        mySound->setVolume(volume);
        const uint32_t id = mySound->play(blob.get(), 0, 0);
        ASSERT_NE(id, 0u);
        // 30 ms is 240 of the 400 samples, so the voice must still be playing; the next 40 ms
        // carry it past its end.
        play(30);
        EXPECT_TRUE(mySound->isPlaying(id));
        play(40);
        const std::vector<int16_t> mix = ceHeadlessTakeAudio();
        // 70 ms at 8 samples each: 400 of tone, then 160 of silence.
        ASSERT_EQ(mix.size(), 560u);
        const int64_t scale = WinCESoundService::volumeWord(volume) & 0xFFFF;
        for (size_t i = 0; i < mix.size(); ++i) {
            // The division truncates toward zero, as the mix must: at volume 5 a sample of 12000
            // becomes 12000 * 32767 / 65535 = 5999, and -12000 becomes -5999.
            const int64_t expected = i < samples.size() ? samples[i] * scale / 0xFFFF : 0;
            ASSERT_EQ(mix[i], expected) << "sample " << i;
        }
        // Finished: not playing, but kept until the next update.
        EXPECT_FALSE(mySound->isPlaying(id));
        EXPECT_FALSE(mySound->isPlaying(0));
        EXPECT_EQ(mySound->voices().count(), 1);
        mySound->update(20);
        EXPECT_EQ(mySound->voices().count(), 0);
    }
}

TEST_F(SoundTest, MainThreadPollingSeesTheCallbackThreadsDoneMark)
{
    // No sync with the callback thread here: the done flag is the only shared datum.
    const uint32_t id = mySound->play(myShort.get(), 0, 0);
    // Advances the clock directly, because the fixture's play would also wait for the callback. 20
    // ms is enough for the 10 ms blob.
    ceHeadlessAdvance(20);
    // Bounded by time, not by a count of polls: a loaded machine may not run the callback
    // thread for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool finished = !mySound->isPlaying(id);
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        finished = !mySound->isPlaying(id);
    }
    EXPECT_TRUE(finished);
    // Must come after the done mark was seen, as an update removes only finished voices.
    mySound->update(20);
    EXPECT_EQ(mySound->voices().count(), 0);
}

TEST_F(SoundTest, StopAndSwitchingSoundOffDeleteVoicesAtOnce)
{
    // One second of sound, and the clock stands still until the voices are gone, so none of them
    // can end by itself.
    std::unique_ptr<DataBlob> longSound = pcmBlob(std::vector<int16_t>(8000, 500));
    const uint32_t a = mySound->play(longSound.get(), 0, 0);
    const uint32_t b = mySound->play(longSound.get(), 0, 0);
    const uint32_t c = mySound->play(longSound.get(), 0, 0);
    EXPECT_TRUE(mySound->isPlaying(a));
    EXPECT_EQ(newestVoice(*mySound)->id(), c);
    // The middle one of three voices, so its neighbours must stay linked.
    mySound->stop(b);
    EXPECT_FALSE(mySound->isPlaying(b));
    EXPECT_TRUE(mySound->isPlaying(a));
    EXPECT_EQ(mySound->voices().count(), 2);
    // An id that no voice has is ignored.
    mySound->stop(99);
    EXPECT_EQ(mySound->voices().count(), 2);

    mySound->setSoundEnabled(false);
    EXPECT_EQ(mySound->voices().count(), 0);
    EXPECT_FALSE(mySound->isPlaying(0));
    EXPECT_EQ(mySound->play(longSound.get(), 0, 0), 0u);
    ceHeadlessTakeAudio();
    play(20);
    for (int16_t s : ceHeadlessTakeAudio()) {
        ASSERT_EQ(s, 0);
    }
    mySound->setSoundEnabled(true);
    EXPECT_NE(mySound->play(longSound.get(), 0, 0), 0u);
    // No voice ever has id 0, the result of a failed play; here it stops the voice without naming
    // it.
    mySound->stop(0);
    EXPECT_EQ(mySound->voices().count(), 0);
}

TEST_F(SoundTest, PauseHoldsVoicesAndEndsTheVibrationResumeRestartsOnlyVoices)
{
    std::unique_ptr<DataBlob> blob = pcmBlob(std::vector<int16_t>(160, 2000));  // 20 ms
    const uint32_t id = mySound->play(blob.get(), 0, 0);
    // Only updates count a vibration down and this test makes none, so its end can come only from
    // the pause.
    mySound->vibrate(1000, 1);
    ceHeadlessTakeAudio();
    play(10);
    mySound->pause();
    EXPECT_FALSE(mySound->isVibrating(0));
    EXPECT_FALSE(ceGxState().myVibrating);
    play(50);
    // A paused voice still counts as playing, because its buffer has not finished.
    EXPECT_TRUE(mySound->isPlaying(id));
    mySound->resume();
    EXPECT_FALSE(mySound->isVibrating(0));
    play(30);
    EXPECT_FALSE(mySound->isPlaying(id));
    const std::vector<int16_t> mix = ceHeadlessTakeAudio();
    // 10 + 50 + 30 ms make 720 samples: 80 heard, 400 silent during the pause (indices 80 to 479),
    // the other 80 heard, then 160 silent.
    ASSERT_EQ(mix.size(), 720u);
    int32_t heard = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        heard += mix[i] != 0;
        if (i >= 80 && i < 480) {
            ASSERT_EQ(mix[i], 0) << "paused at " << i;
        }
    }
    // Exactly the blob's length, so the pause neither lost nor repeated a sample.
    EXPECT_EQ(heard, 160);
}

// A lower number is more important. An equal or lower one takes over with a new id, and the longer
// of the remaining and the requested time is kept.
TEST_F(SoundTest, VibrationPrioritiesTakeOverKeepTheLongerTimeAndRetireTheOldId)
{
    const uint32_t first = mySound->vibrate(500, 3);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(ceGxState().myVibrating);
    EXPECT_EQ(ceGxState().myVibrations, 1);
    EXPECT_EQ(mySound->vibrate(800, 5), 0u);  // less important: refused
    EXPECT_TRUE(mySound->isVibrating(first));

    const uint32_t second = mySound->vibrate(800, 3);
    // The refused request in between used no id.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(mySound->vibrationTimeLeft(), 800);
    EXPECT_EQ(ceGxState().myVibrations, 1);  // the handset keeps vibrating
    EXPECT_FALSE(mySound->isVibrating(first));
    EXPECT_TRUE(mySound->isVibrating(second));
    // The retired id must not end the vibration that replaced it.
    mySound->stopVibration(first);
    EXPECT_TRUE(mySound->isVibrating(second));

    EXPECT_EQ(mySound->vibrate(100, 1), second + 1);  // more important, shorter
    EXPECT_EQ(mySound->vibrationTimeLeft(), 800);
    EXPECT_EQ(mySound->vibrationPriority(), 1);

    mySound->stopVibration(0);
    EXPECT_FALSE(mySound->isVibrating(0));
    EXPECT_FALSE(ceGxState().myVibrating);
    // 255 is the idle priority, so even a request of priority 200 is accepted next.
    EXPECT_EQ(mySound->vibrationPriority(), 255);
    EXPECT_EQ(mySound->vibrate(50, 200), second + 2);
}

TEST_F(SoundTest, VibrationCountsDownByUpdates)
{
    struct Case {
        std::vector<int32_t> myUpdates;
        bool myStillVibrating;
    };
    // Each vibration lasts 10: an update of 9 leaves 1 and it goes on, while reaching 0 exactly or
    // overshooting with 16 ends it.
    const Case cases[] = {
        {{16}, false}, {{9}, true}, {{9, 1}, false}, {{10}, false}, {{5, 4}, true},
    };
    for (const Case& c : cases) {
        const uint32_t id = mySound->vibrate(10, 0);
        ASSERT_NE(id, 0u);
        for (int32_t elapsed : c.myUpdates) {
            mySound->update(elapsed);
        }
        EXPECT_EQ(mySound->isVibrating(id), c.myStillVibrating) << c.myUpdates.size();
        EXPECT_EQ(ceGxState().myVibrating, c.myStillVibrating);
        // Ends what is left over, so the next case starts idle.
        mySound->stopVibration(0);
    }
}

TEST_F(SoundTest, VibrationRefusals)
{
    ceInjectFault(CeCall_Vibrate, 0, 1);
    EXPECT_EQ(mySound->vibrate(100, 1), 0u);
    EXPECT_FALSE(mySound->isVibrating(0));
    mySound->setVibrationEnabled(false);
    EXPECT_EQ(mySound->vibrate(100, 1), 0u);
    mySound->setVibrationEnabled(true);
    // Still the first id: unlike a failed play, a vibration refused by the system call or by the
    // switch uses none up.
    EXPECT_EQ(mySound->vibrate(100, 1), 1u);
    mySound->setVibrationEnabled(false);
    EXPECT_FALSE(mySound->isVibrating(0));
    EXPECT_FALSE(ceGxState().myVibrating);
}

TEST_F(SoundTest, DestroyingTheServiceStopsEverything)
{
    std::unique_ptr<DataBlob> longSound = pcmBlob(std::vector<int16_t>(8000, 500));
    mySound->play(longSound.get(), 0, 0);
    mySound->vibrate(1000, 1);
    // The sound has a second to run and the vibration is never counted down, so silence afterwards
    // is the destructor's work.
    mySound.reset();
    EXPECT_FALSE(ceGxState().myVibrating);
    ceHeadlessTakeAudio();
    play(20);
    for (int16_t s : ceHeadlessTakeAudio()) {
        ASSERT_EQ(s, 0);
    }
}

TEST_F(SoundTest, VoiceCloseIsHarmlessAfterAFailedOpenAndWhenRepeated)
{
    WaveVoice unopened;
    unopened.close();
    EXPECT_FALSE(unopened.isPlaying());

    ceInjectFault(CeCall_WaveOutOpen, 0, 1);
    WaveVoice failed;
    // open returns 0 for success and an error code otherwise; after a failure there is no device
    // to close.
    EXPECT_NE(failed.open(myShort.get(), 1, 8000, 16), 0u);
    EXPECT_EQ(failed.device(), nullptr);
    failed.close();
    failed.close();

    WaveVoice voice;
    EXPECT_NE(voice.open(myShort.get(), 2, 8000, 16), 0u);  // the mixer plays mono only
    // The same object opens after a refusal, so a failed open leaves nothing behind that blocks a
    // retry.
    ASSERT_EQ(voice.open(myShort.get(), 1, 8000, 16), 0u);
    voice.start();
    EXPECT_TRUE(voice.isPlaying());
    voice.close();
    voice.close();
    EXPECT_FALSE(voice.isPlaying());
    EXPECT_EQ(voice.device(), nullptr);
}

TEST_F(SoundTest, CallbackMarksOnlyOnFinishedBuffers)
{
    WaveVoice voice;
    // The voice travels as an integer in the third argument. It was never opened and the device is
    // null, so the callback has to manage with that pointer alone.
    waveOutCallback(nullptr, WOM_OPEN, reinterpret_cast<DWORD_PTR>(&voice), 0, 0);
    waveOutCallback(nullptr, WOM_CLOSE, reinterpret_cast<DWORD_PTR>(&voice), 0, 0);
    EXPECT_TRUE(voice.isPlaying());
    waveOutCallback(nullptr, WOM_DONE, reinterpret_cast<DWORD_PTR>(&voice), 0, 0);
    EXPECT_FALSE(voice.isPlaying());
}

}  // namespace
