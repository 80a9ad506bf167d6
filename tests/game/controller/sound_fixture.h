// The sound controller's world on the headless substitute: the platform's sound service and
// thread calls, and a resource manager on an archive of Ogg Vorbis sounds written for the test.
#pragma once

#include "game/GameFlowValues.h"
#include "game/SoundController.h"

#include "core/resources/ResourceTypes.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/wince/WinCEPlatformServices.h"
#include "platform/wince/WinCESoundService.h"
#include "tests/core/resources/archive_fixture.h"
#include "core/streams/MemoryInputStream.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

// The archive key of sound number n.
inline uint16_t soundKey(int32_t number) { return static_cast<uint16_t>(soundTrackIds[number] & 0x7FFF); }

// Waits, bounded by time, until the loader has ended and its handle is closed.
inline bool loaderEnds(SoundController& sounds, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (sounds.pollLoader() == SoundLoader_Running) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class SoundWorld : public ::testing::Test {
protected:
    // Sounds 0, 1, 2, 3 and 5 are real; 4 is missing, 7 does not decode, 8 is no sound at all.
    static Bytes soundArchive()
    {
        const Bytes ogg = fixtureBytes("tone8k.ogg");
        ArchiveWriter writer;
        writer.addDirectory(DirectoryWriter());
        for (int32_t n : {0, 1, 2, 3, 5}) {
            writer.addSound(soundKey(n), ogg);
        }
        writer.addSound(soundKey(7), Bytes(200, 0x55));
        writer.addBlob(soundKey(8), Bytes(64, 1));
        return writer.build();
    }

    void SetUp() override
    {
        ceShutdown();
        ASSERT_TRUE(ceInitialize(CeConfig()));
        // Made before the root, so that nothing of it lands in the root's service map.
        myManager.reset(new OpenManager());
        ASSERT_TRUE(myManager->open(soundArchive()));
        myRoot.reset(new TestRoot());
        myRoot->setResourceManager(&myManager->myManager);
        myPlatform.reset(new WinCEPlatformServices());
        setPlatformServices(myPlatform.get());
        mySound = new WinCESoundService();  // the root's service map deletes it
        mySounds.reset(new SoundController(&myFlow, &myPaused));
        ASSERT_TRUE(mySounds->load());
    }

    void TearDown() override
    {
        mySounds.reset();
        myRoot->setResourceManager(nullptr);  // the root would delete it
        myRoot.reset();
        myManager.reset();
        setPlatformServices(nullptr);
        myPlatform.reset();
        ceClearFaults();
        ceShutdown();
    }

    ResourceManager& manager() { return myManager->myManager; }
    int32_t uses(int32_t number) const
    {
        Resource* resource = myManager->myManager.mapped(soundTrackIds[number]);
        return resource != nullptr ? resource->useCount() : 0;
    }

    GameFlowValues myFlow;
    bool myPaused = false;
    std::unique_ptr<TestRoot> myRoot;
    std::unique_ptr<OpenManager> myManager;
    std::unique_ptr<WinCEPlatformServices> myPlatform;
    WinCESoundService* mySound = nullptr;
    std::unique_ptr<SoundController> mySounds;
};
