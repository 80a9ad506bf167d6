// One failed allocation anywhere in the start: the program entry, the root's init and the boot's
// frames on the generated archive, through the sound question and the splash screen to the main
// menu. Each failure either starts the game, which then runs its frames and ends with exit code 0
// when the window closes, or refuses the start with exit code 1; either way the root is gone
// afterwards (the sanitizer build checks that nothing is freed twice, used after it is freed, or
// leaked).
#include "content_boot.h"

#include "core/base/Memory.h"

namespace {

// Acts on each boot screen from two frames after it shows, again every 100 ms while it stays (a
// screen may take keys only after a while), and closes the window once the main menu is up. The
// test clock waits while the sound loads, so every run takes the same frames.
struct StartDriver {
    int32_t myState = -1;
    DWORD myActAt = 0;
    bool myAsked = false;  // the sound question showed

    static void poll(void* user) { static_cast<StartDriver*>(user)->step(dynamic_cast<GameRoot*>(hostGameRoot())); }
    void step(GameRoot* root)
    {
        GameController* controller = root != nullptr ? root->gameController() : nullptr;
        holdWhileSoundLoads(controller);
        GameFlow* flow = controller != nullptr ? controller->gameFlow() : nullptr;
        const DWORD now = systemTickCount();
        const int32_t state = flow != nullptr ? flow->myState : -1;
        myAsked = myAsked || state == GameFlowState_Confirm;
        if (state != myState) {
            myState = state;
            myActAt = now + 40;
        }
        if (now < myActAt) {
            return;
        }
        myActAt = now + 100;
        if (state == GameFlowState_Confirm || state == GameFlowState_LogoHold || state == GameFlowState_LogoWipe) {
            press(now, 0x0D);  // Enter: "no" to the sound question, and on past the logo
        } else if (state == GameFlowState_SplashScreen) {
            press(now, 0x70);  // the left soft key
        } else if (state == GameFlowState_MainMenu) {
            ceHeadlessClose(now + 10);
        }
    }
    static void press(DWORD now, UINT key)
    {
        ceHeadlessKey(now + 10, key, true);
        ceHeadlessKey(now + 15, key, false);
    }
};

TEST_F(ContentBootTest, EveryFailedAllocationOfTheStartStartsOrIsRefused)
{
    // A run that stays short of the main menu closes here.
    constexpr DWORD CloseAt = 8000;
    int32_t started = 0;
    int32_t refused = 0;
    for (int32_t n = 0;; ++n) {
        SCOPED_TRACE(n);
        ceShutdown();
        ASSERT_TRUE(ceInitialize(CeConfig()));
        StartDriver driver;
        for (DWORD time = 20; time < CloseAt; time += 20) {
            ceHeadlessCall(time, StartDriver::poll, &driver);
        }
        int exitCode = -1;
        bool fired = false;
        {
            MemFailGuard guard(n);
            exitCode = runProgram(CloseAt);
            fired = guard.fired();
        }
        EXPECT_EQ(gameRootBaseInstance(), nullptr);
        if (!fired) {
            EXPECT_EQ(exitCode, 0);
            EXPECT_EQ(driver.myState, GameFlowState_MainMenu);
            break;
        }
        if (exitCode == 1) {
            ++refused;
        } else {
            ASSERT_EQ(exitCode, 0);
            // A start that goes on runs its boot at least as far as the first question.
            EXPECT_TRUE(driver.myAsked) << "the boot stopped in state " << driver.myState;
            ++started;
        }
    }
    // Both happen: the start refuses what it cannot do without and goes on without the rest.
    EXPECT_GT(refused, 0);
    EXPECT_GT(started, 0);
}

}  // namespace
