// The service getters: get-or-create services are made once and made again after deletion; the
// cached platform services clear their slot when deleted, so the getter makes a new one; nothing
// is made without a root. And the power notifications the host reads for the game.
#include "root_fixture.h"

#include "core/files/FileSystem.h"
#include "core/seams/PowerNotifications.h"
#include "core/math/Random.h"
#include "game/RenderFlags.h"
#include "platform/ceapi/ceMsgQueue.h"

namespace {

// Checks the service getters by pointer identity and by what the root still holds after a service
// is deleted. The getters take no root argument, so a test that needs services first builds a
// MapRoot, which installs a root as the global base instance and gives it a service map. The power
// test instead runs the whole program and samples the queue from a scheduled callback.
class ServicesTest : public RootTest {
protected:
    struct MapRoot {
        MapRoot()
        {
            // Members are built before the constructor body runs, so the root published here is
            // already complete.
            setGameRootBaseInstance(&myRoot);
            myRoot.createServiceMap(20, 20, true);
        }
        GameRoot myRoot;
    };
};

TEST_F(ServicesTest, GetOrCreateServicesAreMadeOnceAndAgainAfterDeletion)
{
    MapRoot map;
    RenderFlags* flags = renderFlags();
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(renderFlags(), flags);
    EXPECT_EQ(findService(ServiceId_RenderFlags), flags);
    delete flags;
    EXPECT_EQ(findService(ServiceId_RenderFlags), nullptr);
    RenderFlags* again = renderFlags();
    // The new object may reuse the freed address, so its state is checked rather than a difference
    // from the old pointer.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->skipDraw(), 0);
    EXPECT_EQ(randomService(), randomService());
}

TEST_F(ServicesTest, CachedServicesClearTheirSlotWhenDeleted)
{
    MapRoot map;
    FileSystem* files = fileSystemService();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(map.myRoot.cachedFileSystem(), files);
    EXPECT_EQ(fileSystemService(), files);
    delete files;
    // Read through the root's accessor, because calling fileSystemService() here would fill the
    // slot again.
    EXPECT_EQ(map.myRoot.cachedFileSystem(), nullptr);
    FileSystem* fresh = fileSystemService();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(map.myRoot.cachedFileSystem(), fresh);

    SoundService* sound = soundService();
    ASSERT_NE(sound, nullptr);
    delete sound;
    EXPECT_EQ(map.myRoot.cachedSound(), nullptr);
    EXPECT_NE(soundService(), nullptr);
}

TEST_F(ServicesTest, WithoutARootTheCachedGettersMakeNothing)
{
    // A root left installed by an earlier test would make the null checks below meaningless.
    ASSERT_EQ(gameRootBaseInstance(), nullptr);
    EXPECT_EQ(fileSystemService(), nullptr);
    EXPECT_EQ(displayService(), nullptr);
    EXPECT_EQ(gameController(), nullptr);
    EXPECT_EQ(gameRoot(), nullptr);
}

TEST_F(ServicesTest, ThePowerQueueReachesTheGameOnlyWhileTheHostRuns)
{
    writeSmallArchive();
    ceHeadlessPower(30, PowerFlag_Pause | 0x1u);
    uint32_t flags = 0;
    // Both start opposite to the expected results, so a callback that never runs fails the test.
    bool read = false;
    bool second = true;
    // Time 35 falls after the notification at 30 and before the run ends at 50.
    at(35, [&](GameRoot&) {
        read = readPowerNotification(&flags);
        second = readPowerNotification(nullptr);
    });
    EXPECT_EQ(runProgram(50), 0);
    EXPECT_TRUE(read);
    EXPECT_EQ(flags, PowerFlag_Pause | 0x1u);
    EXPECT_FALSE(second);
    EXPECT_FALSE(readPowerNotification(&flags));
}

}  // namespace
