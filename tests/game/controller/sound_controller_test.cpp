// The sound controller against the headless sound service: the nine-sound table, the pending
// track and the play, stop and restart rules, the switches, and the loading thread decoding a
// real Ogg Vorbis sound from an archive while the main thread goes on.
#include "tests/game/controller/sound_fixture.h"

#include "core/runtime/EventMessage.h"
#include "game/GameController.h"
#include "tests/game/controller/fake_level_world.h"

#include <climits>

namespace {

using SoundControllerTest = SoundWorld;

TEST_F(SoundControllerTest, TheNineSoundsAndTheirIds)
{
    const uint32_t expected[SoundCount] = {0x090002F3u, 0x090001B4u, 0x090002CEu, 0x0900023Cu, 0x09000393u,
                                           0x09000143u, 0x0900016Fu, 0x09000361u, 0x09000374u};
    for (int32_t n = 0; n < SoundCount; ++n) {
        EXPECT_EQ(soundTrackIds[n], expected[n]) << "sound " << n;
        EXPECT_FALSE(mySounds->isLoaded(n));
    }
    EXPECT_FALSE(mySound->isSoundEnabled());  // load switches the service off
}

TEST_F(SoundControllerTest, PlayKeepsThePendingTrackAndStopsWhatPlays)
{
    mySounds->setSoundEnabled(true);
    ASSERT_TRUE(mySounds->soundOn());

    mySounds->play(2);  // 2 not loaded: 1 plays, 2 stays pending
    EXPECT_TRUE(mySounds->isLoaded(1));
    EXPECT_FALSE(mySounds->isLoaded(2));
    EXPECT_TRUE(mySounds->isPlaying());
    EXPECT_EQ(myFlow.myPendingTrack, 2);

    mySounds->play(3);  // over a playing sound: the pending track ends at -1
    EXPECT_TRUE(mySounds->isLoaded(3));
    EXPECT_TRUE(mySounds->isPlaying());
    EXPECT_EQ(myFlow.myPendingTrack, -1);
    EXPECT_EQ(mySound->voices().count(), 1);

    mySounds->stopMusic();
    EXPECT_FALSE(mySounds->isPlaying());
    mySounds->play(0);  // the short sound is never pending
    EXPECT_EQ(myFlow.myPendingTrack, -1);
    EXPECT_TRUE(mySounds->isPlaying());

    mySounds->stop(false);  // only a forced stop stops
    EXPECT_TRUE(mySounds->isPlaying());
    myFlow.myPendingTrack = 5;
    mySounds->stop(true);
    EXPECT_FALSE(mySounds->isPlaying());
    EXPECT_EQ(myFlow.myPendingTrack, -1);
    mySounds->stop(true);  // nothing plays: the track stays as it is
    EXPECT_EQ(myFlow.myPendingTrack, -1);

    // Each sound holds one use until unload gives every id back.
    EXPECT_EQ(uses(1), 1);
    EXPECT_EQ(uses(3), 1);
    mySounds->unload();
    for (int32_t n = 0; n < SoundCount; ++n) {
        EXPECT_EQ(manager().mapped(soundTrackIds[n]), nullptr) << "sound " << n;
    }
}

TEST_F(SoundControllerTest, StopBeforeTheFirstPlayDoesNothing)
{
    mySound->setSoundEnabled(true);
    std::unique_ptr<DataBlob> blob(new DataBlob());
    const Bytes bytes(160, 1);
    MemoryInputStream stream;
    stream.setBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(blob->load(stream, 0));
    ASSERT_NE(mySound->play(blob.get(), 0, 0), 0u);
    myFlow.myPendingTrack = 4;
    EXPECT_FALSE(mySounds->stopAllowed());
    mySounds->stop(true);
    EXPECT_TRUE(mySounds->isPlaying());
    EXPECT_EQ(myFlow.myPendingTrack, 4);
    mySound->stop(0);
}

TEST_F(SoundControllerTest, SilentPausedAndRefusedPlays)
{
    // Sound off: the track and the stop permission change, nothing plays or loads.
    mySounds->play(3);
    EXPECT_EQ(myFlow.myPendingTrack, 3);
    EXPECT_TRUE(mySounds->stopAllowed());
    EXPECT_FALSE(mySounds->isPlaying());
    EXPECT_FALSE(mySounds->isLoaded(3));

    mySounds->setSoundEnabled(true);
    myPaused = true;
    mySounds->play(5);
    EXPECT_EQ(myFlow.myPendingTrack, 5);
    EXPECT_FALSE(mySounds->isPlaying());
    myPaused = false;

    // Numbers outside the table, negative ones included, are refused before anything changes.
    for (int32_t n : {9, 10, -1, INT_MIN, INT_MAX}) {
        mySounds->play(n);
        EXPECT_EQ(myFlow.myPendingTrack, 5) << "sound " << n;
        EXPECT_FALSE(mySounds->isPlaying());
        EXPECT_FALSE(mySounds->isLoaded(n));
    }

    // A sound that cannot be loaded stops what plays and plays nothing; a later play tries again
    // without piling up uses.
    mySounds->play(1);
    ASSERT_TRUE(mySounds->isPlaying());
    for (int32_t n : {4, 7, 8, 4, 8}) {
        mySounds->play(n);
        EXPECT_FALSE(mySounds->isPlaying()) << "sound " << n;
        EXPECT_FALSE(mySounds->isLoaded(n));
        EXPECT_EQ(uses(n), 0);
    }

    mySounds->setSoundEnabled(false);
    EXPECT_FALSE(mySounds->soundOn());
    EXPECT_FALSE(mySound->isSoundEnabled());

    // Switching on while the service is on already still turns the controller's switch on.
    mySound->setSoundEnabled(true);
    mySounds->setSoundEnabled(true);
    EXPECT_TRUE(mySounds->soundOn());
    mySounds->play(1);
    EXPECT_TRUE(mySounds->isPlaying());
}

TEST_F(SoundControllerTest, VibrationFollowsTheRequestUnlessTheDeviceDisablesIt)
{
    mySounds->setVibrationEnabled(false);
    EXPECT_FALSE(mySounds->isVibrationEnabled());
    EXPECT_TRUE(mySounds->vibrationOn());  // the player's flag is the caller's to set
    mySounds->setVibrationEnabled(true);
    EXPECT_TRUE(mySounds->isVibrationEnabled());
    mySounds->setVibrationDisabled(true);
    mySounds->setVibrationEnabled(true);
    EXPECT_FALSE(mySounds->isVibrationEnabled());
}

TEST_F(SoundControllerTest, TheThreadDecodesASoundTheMainThreadThenSees)
{
    ASSERT_TRUE(mySounds->startLoader(1));
    EXPECT_TRUE(mySounds->loaderRunning());
    EXPECT_FALSE(mySounds->startLoader(3));  // one thread at a time
    ASSERT_TRUE(loaderEnds(*mySounds));
    EXPECT_FALSE(mySounds->loaderRunning());  // its handle is closed
    ASSERT_TRUE(mySounds->isLoaded(1));
    EXPECT_EQ(mySounds->sound(1)->size(), static_cast<uint32_t>(fixtureSampleCount() * 2));
    EXPECT_EQ(uses(1), 1);

    // Already loaded: the thread adds no second use.
    ASSERT_TRUE(mySounds->startLoader(1));
    ASSERT_TRUE(mySounds->waitForLoader(20000));
    EXPECT_EQ(uses(1), 1);

    mySounds->setSoundEnabled(true);
    mySounds->play(1);
    EXPECT_TRUE(mySounds->isPlaying());
}

TEST_F(SoundControllerTest, AFailedDecodeEndsTheThreadAndTheGameGoesOnWithoutIt)
{
    for (int32_t n : {7, 4}) {  // does not decode; not in the archive
        ASSERT_TRUE(mySounds->startLoader(n));
        ASSERT_TRUE(loaderEnds(*mySounds)) << "sound " << n;
        EXPECT_FALSE(mySounds->isLoaded(n));
        EXPECT_EQ(uses(n), 0);
    }
    // The loader refuses what it cannot do, and a thread that cannot be made leaves no handle.
    EXPECT_FALSE(mySounds->startLoader(9));
    EXPECT_FALSE(mySounds->startLoader(-1));
    ceInjectFault(CeCall_CreateThread, 8, 1);
    EXPECT_FALSE(mySounds->startLoader(3));
    EXPECT_FALSE(mySounds->loaderRunning());
    EXPECT_EQ(mySounds->pollLoader(), SoundLoader_Idle);
    mySounds->unload();
    EXPECT_FALSE(mySounds->startLoader(3));  // no table
}

TEST_F(SoundControllerTest, AnUnreadableExitCodeStillJoinsBeforeTheEntryIsRead)
{
    ASSERT_TRUE(mySounds->startLoader(5));
    ceInjectFault(CeCall_GetExitCodeThread, 6, -1);
    EXPECT_EQ(mySounds->pollLoader(), SoundLoader_Idle);
    ceClearFaults();
    EXPECT_FALSE(mySounds->loaderRunning());
    EXPECT_TRUE(mySounds->isLoaded(5));
}

TEST_F(SoundControllerTest, TheControllerWaitsForTheLoaderOnShutdownAndBeforeItsMembersGo)
{
    const LevelWorldFactory previous = setLevelWorldFactory(FakeLevelWorld::make);
    for (bool shutdownEvent : {true, false}) {
        std::unique_ptr<GameController> controller(new GameController());
        SoundController* sounds = controller->soundController();
        ASSERT_TRUE(sounds->load());
        ASSERT_TRUE(sounds->startLoader(3));
        if (shutdownEvent) {
            controller->onShutdown();
            EXPECT_FALSE(sounds->loaderRunning());
            EXPECT_TRUE(sounds->isLoaded(3));
            ASSERT_TRUE(sounds->startLoader(5));  // a loader started after it is joined at deletion
        }
        FakeLevelWorld::theSounds = sounds;
        FakeLevelWorld::theLoaderRanAtDeletion = true;
        controller.reset();
        FakeLevelWorld::theSounds = nullptr;
        EXPECT_FALSE(FakeLevelWorld::theLoaderRanAtDeletion) << "shutdown event " << shutdownEvent;
        EXPECT_EQ(manager().mapped(soundTrackIds[3]), nullptr);
        EXPECT_EQ(manager().mapped(soundTrackIds[5]), nullptr);
    }
    setLevelWorldFactory(previous);
}

}  // namespace
