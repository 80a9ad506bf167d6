// The program as "quorvel" runs it (the game's root, the level library's world, the host) on the
// headless substitute and the generated archive, under ThreadSanitizer: a boot, the first level
// of the first set with its music, and the End key, several times over. The test clock is never
// held for the sound-loading thread, so the boot and the loading screen go on drawing (and
// loading texts) while the thread decodes, as on a handset.
#include "core/base/Clock.h"
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/GameRoot.h"
#include "game/SoundController.h"
#include "level/ControllerLevelWorld.h"
#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/wince/WinCEHost.h"
#include "platform/wince/WinMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr UINT VkEnter = 0x0D;
constexpr UINT VkUp = 0x26;
constexpr UINT VkDown = 0x28;
constexpr UINT VkSoftLeft = 0x70;
constexpr UINT VkEnd = 0x73;  // F4, the End key of the substitute

constexpr int32_t Runs = 10;
constexpr DWORD PollMs = 20;
constexpr DWORD RunLimitMs = 600000;  // test-clock time; a run that gets nowhere closes here

// What one run went through, and the driver that acts on each screen 200 ms after it shows.
struct ProgramRun {
    int32_t myState = -1;
    DWORD myEnteredAt = 0;
    bool myActed = false;
    bool myLoadingWhileThreadRan = false;  // the loading screen was up with the thread running
    bool myMusicPlayed = false;            // the level's music played once the intro closed
    bool myQuitSent = false;
    DWORD myIntroClosedAt = 0;
};

ProgramRun* gRun = nullptr;

void press(DWORD at, UINT key)
{
    ceHeadlessKey(at, key, true);
    ceHeadlessKey(at + 5, key, false);
}

void poll(void*)
{
    GameRoot* root = dynamic_cast<GameRoot*>(hostGameRoot());
    GameController* controller = root != nullptr ? root->gameController() : nullptr;
    GameFlow* flow = controller != nullptr ? controller->gameFlow() : nullptr;
    SoundController* sound = controller != nullptr ? controller->soundController() : nullptr;
    ProgramRun& run = *gRun;
    if (flow == nullptr || sound == nullptr || run.myQuitSent) {
        return;
    }
    const DWORD now = systemTickCount();
    if (flow->myState != run.myState) {
        run.myState = flow->myState;
        run.myEnteredAt = now;
        run.myActed = false;
    }
    if (run.myState == GameFlowState_LoadLevel && sound->loaderRunning()) {
        run.myLoadingWhileThreadRan = true;
    }
    if (run.myActed || now - run.myEnteredAt < 200) {
        return;
    }
    switch (run.myState) {
    case GameFlowState_Confirm:  // the sound question, which opens on "no": yes
        press(now + 10, VkUp);
        press(now + 70, VkEnter);
        run.myActed = true;
        break;
    case GameFlowState_MainMenu:
    case GameFlowState_LevelList:
        press(now + 10, VkEnter);
        run.myActed = true;
        break;
    case GameFlowState_LevelSetMenu:  // the first set, below the tutorial
        press(now + 10, VkDown);
        press(now + 70, VkEnter);
        run.myActed = true;
        break;
    case GameFlowState_Playing: {
        LevelWorld& world = static_cast<ControllerLevelWorld*>(controller->levelWorld())->world();
        if (world.myIntroShowing) {
            if (run.myIntroClosedAt == 0) {
                run.myIntroClosedAt = now;
                press(now + 10, VkSoftLeft);
            }
            return;
        }
        if (now - run.myIntroClosedAt < 500) {
            return;
        }
        run.myMusicPlayed = sound->isPlaying();
        press(now + 10, VkEnd);
        run.myQuitSent = true;
        break;
    }
    default: break;
    }
}

class ProgramTsanTest : public ::testing::Test {
protected:
    static std::filesystem::path appDir()
    {
        const char* dir = std::getenv("QUORVEL_APP_DIR");
        return std::filesystem::path(dir != nullptr ? dir : "");
    }

    void SetUp() override
    {
        const char* archive = std::getenv("QV_CONTENT_ARCHIVE");
        ASSERT_NE(archive, nullptr);
        ASSERT_FALSE(appDir().empty());
        myArchive = archive;
        // As the program's main sets them up.
        setGameRootFactory([]() -> GameRootBase* { return createGameRoot(); });
        myPreviousFactory = ControllerLevelWorld::install();
        setKeyRemapSource([](const GameRootBase* base, KeyRemap& out) {
            const GameRoot* root = dynamic_cast<const GameRoot*>(base);
            if (root != nullptr && root->keyRemapTable() != nullptr) {
                out.myPairs = root->keyRemapTable();
                out.myCount = root->keyRemapCount();
            }
            if (root != nullptr) {
                out.myNumpadDisabled = root->numpadDisabled();
            }
        });
    }
    void TearDown() override
    {
        ceShutdown();
        setLevelWorldFactory(myPreviousFactory);
        setGameRootFactory(nullptr);
        setKeyRemapSource(nullptr);
        gRun = nullptr;
    }

    // A first start in a fresh application directory, driven until the End key.
    int runOnce(ProgramRun& run)
    {
        std::filesystem::remove_all(appDir());
        std::filesystem::create_directories(appDir());
        std::filesystem::copy_file(myArchive, appDir() / "quorvel.big");
        ceShutdown();
        if (!ceInitialize(CeConfig())) {
            return -1;
        }
        gRun = &run;
        for (DWORD time = PollMs; time < RunLimitMs; time += PollMs) {
            ceHeadlessCall(time, poll, nullptr);
        }
        ceHeadlessClose(RunLimitMs);
        WCHAR commandLine[] = u"";
        return WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), nullptr, commandLine, SW_SHOW);
    }

    std::filesystem::path myArchive;
    LevelWorldFactory myPreviousFactory = nullptr;
};

TEST_F(ProgramTsanTest, BootALevelWithItsMusicAndQuitRaceNothing)
{
    int32_t overlapped = 0;
    for (int32_t i = 0; i < Runs; ++i) {
        SCOPED_TRACE(i);
        ProgramRun run;
        ASSERT_EQ(runOnce(run), 0);
        EXPECT_TRUE(run.myQuitSent) << "the level was never reached; last state " << run.myState;
        EXPECT_TRUE(run.myMusicPlayed);
        overlapped += run.myLoadingWhileThreadRan ? 1 : 0;
    }
    // The race needs the loading screen up while the thread decodes: most runs have it.
    EXPECT_GT(overlapped, Runs / 2);
}

}  // namespace
