// The sound-loading thread while the main thread goes on: with a decode slowed down, the main
// thread's resource work (a play that must load, leaving a level load, quitting during boot)
// waits for the thread instead of racing it, the loading screen loads and releases resources
// through the manager while the thread decodes, every handle is closed, and nothing leaks.
#include "core/runtime/ObjectFactory.h"
#include "core/resources/ResourceTypes.h"
#include "game/GameFlowValues.h"
#include "game/SoundController.h"

#include "platform/ceapi/ceSystem.h"
#include "platform/wince/WinCESoundService.h"
#include "platform/wince/WinCEThreads.h"
#include "tests/core/resources/archive_fixture.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

namespace {

// The platform's threads, with sound allowed; quitting is not part of these tests.
class ThreadsOnly : public WinCEThreads {
public:
    ThreadsOnly() { mySoundAllowed = true; }
    void quit(int32_t) override {}
};

// A sound whose decode takes a while, as a long piece of music does on a handset.
std::atomic<int32_t> gDecodes{0};

class SlowSound : public SoundResource {
public:
    int32_t load(uint32_t id, DataInput* stream, uint32_t dataType) override
    {
        if (stream != nullptr) {
            gDecodes.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        return SoundResource::load(id, stream, dataType);
    }
};

Object* makeSlowSound() { return new (std::nothrow) SlowSound(); }

constexpr uint16_t TextKey = 0x0123;

uint16_t soundKey(int32_t number) { return static_cast<uint16_t>(soundTrackIds[number] & 0x7FFF); }

class LoaderRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ceShutdown();
        ASSERT_TRUE(ceInitialize(CeConfig()));
        const Bytes ogg = fixtureBytes("tone8k.ogg");
        ArchiveWriter writer;
        writer.addDirectory(DirectoryWriter());
        for (int32_t n : {1, 3, 5}) {
            writer.addSound(soundKey(n), ogg);
        }
        writer.addSound(soundKey(7), Bytes(100, 0x21));  // does not decode
        writer.addBlob(TextKey, Bytes(40, 0x33));
        ASSERT_TRUE(myArchive.open(writer.build()));
        ASSERT_TRUE(registerObjectType(DataType_OggVorbis, makeSlowSound));
        gDecodes.store(0);
        ASSERT_TRUE(myManager.open(&myArchive.myArchive, 500, 33, true));
        myRoot.reset(new TestRoot());
        myRoot->setResourceManager(&myManager);
        setPlatformServices(&myThreads);
        new WinCESoundService();  // the root's service map deletes it
        mySounds.reset(new SoundController(&myFlow, &myPaused));
        ASSERT_TRUE(mySounds->load());
        mySounds->setSoundEnabled(true);
    }
    void TearDown() override
    {
        mySounds.reset();
        myRoot->setResourceManager(nullptr);
        myRoot.reset();
        myManager.close();
        setPlatformServices(nullptr);
        ceShutdown();
    }

    ResourceTypesRegistered myTypes;
    OpenArchive myArchive;
    ResourceManager myManager;
    ThreadsOnly myThreads;
    GameFlowValues myFlow;
    bool myPaused = false;
    std::unique_ptr<TestRoot> myRoot;
    std::unique_ptr<SoundController> mySounds;
};

TEST_F(LoaderRace, APlayThatMustLoadWaitsForTheThread)
{
    ASSERT_TRUE(mySounds->startLoader(3));
    mySounds->play(1);  // loads on the main thread: only after the thread is done
    EXPECT_FALSE(mySounds->loaderRunning());
    EXPECT_TRUE(mySounds->isLoaded(3));
    EXPECT_TRUE(mySounds->isLoaded(1));
    EXPECT_TRUE(mySounds->isPlaying());
    EXPECT_EQ(gDecodes.load(), 2);
}

TEST_F(LoaderRace, LeavingALevelLoadJoinsBeforeTheLevelsResourcesGo)
{
    // The level loader started the theme music; the player presses Back at once.
    ASSERT_TRUE(mySounds->startLoader(5));
    EXPECT_EQ(mySounds->pollLoader(), SoundLoader_Running);
    EXPECT_FALSE(mySounds->isLoaded(5));  // still decoding: not read
    ASSERT_TRUE(mySounds->waitForLoader(30000));
    // Now the main thread may release and load as the level's reset does.
    Resource* resource = nullptr;
    EXPECT_EQ(myManager.load(soundTrackIds[3], &resource), ResourceLoad_Loaded);
    myManager.release(&resource);
    EXPECT_TRUE(mySounds->isLoaded(5));

    // A theme whose music fails to decode: the thread ends, the level goes on without it.
    ASSERT_TRUE(mySounds->startLoader(7));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (mySounds->pollLoader() == SoundLoader_Running && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(mySounds->loaderRunning());
    EXPECT_FALSE(mySounds->isLoaded(7));
}

TEST_F(LoaderRace, TheLoadingScreenUsesTheManagerWhileTheThreadDecodes)
{
    // Each frame of the loading screen loads a text, draws it and gives it back; it never waits
    // for the thread, which must not touch the manager or the archive meanwhile.
    ASSERT_TRUE(mySounds->startLoader(5));
    int32_t frames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (mySounds->pollLoader() == SoundLoader_Running && std::chrono::steady_clock::now() < deadline) {
        Resource* text = nullptr;
        ASSERT_EQ(myManager.load(TextKey, &text), ResourceLoad_Loaded);
        ASSERT_TRUE(myManager.release(&text));
        ++frames;
    }
    EXPECT_FALSE(mySounds->loaderRunning());
    EXPECT_GT(frames, 0);
    ASSERT_TRUE(mySounds->isLoaded(5));
    // Mapped once by the main thread, with the table's one use.
    Resource* music = myManager.mapped(soundTrackIds[5]);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->useCount(), 1);
    EXPECT_EQ(gDecodes.load(), 1);
}

TEST_F(LoaderRace, QuittingDuringBootWaitsForTheDecodeBeforeFreeing)
{
    ASSERT_TRUE(mySounds->startLoader(1));
    // Quit: the controller goes (its unload gives the ids back) while the thread still decodes;
    // then the root closes the manager.
    mySounds.reset();
    EXPECT_EQ(myManager.mapped(soundTrackIds[1]), nullptr);
    EXPECT_EQ(gDecodes.load(), 1);
}

}  // namespace
