// The whole game played headless on the generated archive: the real program entry, root, host
// and controller, with the level library's world installed as the controller's level world.
// From the boot through the menus into the first tutorial level and the first level of the
// first level set, each played until it ends (the second paused and resumed on the way); a nuke
// from the pause menu loses a level; the
// progress and settings files are read back by a second start.
//
// A script drives each run: a step waits until the flow reaches its state, then presses keys
// (one every 60 ms, so each lands in a tick of its own) or runs a check; a hook may act on every
// tick of play (stylus taps on creatures).
#include "core/Clock.h"
#include "core/SaveFile.h"
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/GameRoot.h"
#include "game/GameServices.h"
#include "game/KeyState.h"
#include "game/PopupBox.h"
#include "level/ControllerLevelWorld.h"
#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/wince/WinCEHost.h"
#include "platform/wince/WinMain.h"
#include "tests/game/root/loader_hold.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr UINT VkEnter = 0x0D;
constexpr UINT VkEscape = 0x1B;
constexpr UINT VkDown = 0x28;
constexpr UINT VkUp = 0x26;
constexpr UINT VkSoftLeft = 0x70;
constexpr UINT VkSoftRight = 0x71;

struct GameStep {
    int32_t myState;
    std::vector<UINT> myKeys;
    std::function<void(GameController&)> myAction;
};

struct GameScript {
    std::deque<GameStep> mySteps;
    std::function<void(GameController&, LevelWorld&)> myPlayHook;
    std::map<int32_t, int32_t> myTicksIn;
    std::vector<int32_t> myStates;  // each state once, in the order entered
    bool myArmed = true;
    int32_t myActedIn = -1;
    DWORD myActedAt = 0;
};

GameScript*& gameScript()
{
    static GameScript* script = nullptr;
    return script;
}

class ScriptedController : public GameController {
public:
    bool tick(int32_t elapsedMs) override
    {
        holdWhileSoundLoads(this);
        const bool result = GameController::tick(elapsedMs);
        GameScript* script = gameScript();
        GameFlow* flow = gameFlow();
        if (script == nullptr || flow == nullptr)
            return result;
        const int32_t state = flow->myState;
        ++script->myTicksIn[state];
        if (script->myStates.empty() || script->myStates.back() != state)
            script->myStates.push_back(state);
        auto* level = static_cast<ControllerLevelWorld*>(levelWorld());
        if (state == GameFlowState_Playing && level != nullptr && script->myPlayHook)
            script->myPlayHook(*this, level->world());
        const DWORD now = systemTickCount();
        // The next step waits for a new state, or 300 ms in the same one.
        if (!script->myArmed && (state != script->myActedIn || now - script->myActedAt >= 300))
            script->myArmed = true;
        if (script->myArmed && !script->mySteps.empty() && script->mySteps.front().myState == state) {
            GameStep step = script->mySteps.front();
            script->mySteps.pop_front();
            if (step.myAction)
                step.myAction(*this);
            for (size_t i = 0; i < step.myKeys.size(); ++i) {
                const DWORD at = now + 10 + static_cast<DWORD>(60 * i);
                ceHeadlessKey(at, step.myKeys[i], true);
                ceHeadlessKey(at + 5, step.myKeys[i], false);
            }
            script->myArmed = false;
            script->myActedIn = state;
            script->myActedAt = now;
        }
        return result;
    }
};

class ScriptedRoot : public GameRoot {
protected:
    GameController* createController() override { return new (std::nothrow) ScriptedController(); }
};

// A tap on the logical screen point; held over two ticks so that the press reaches the level.
void tapAt(int32_t x, int32_t y)
{
    const DWORD now = systemTickCount();
    ceHeadlessStylus(now + 5, CeStylus_Down, 2 * x, 2 * y);
    ceHeadlessStylus(now + 45, CeStylus_Up, 2 * x, 2 * y);
}

void remapFromRoot(const GameRootBase* base, KeyRemap& out)
{
    const GameRoot* root = dynamic_cast<const GameRoot*>(base);
    if (root != nullptr && root->keyRemapTable() != nullptr) {
        out.myPairs = root->keyRemapTable();
        out.myCount = root->keyRemapCount();
    }
    if (root != nullptr)
        out.myNumpadDisabled = root->numpadDisabled();
}

// Each case runs as a test of its own with its own application directory (QUORVEL_APP_DIR, which
// the host reads too), so that the cases can run side by side.
class WholeGameTest : public ::testing::Test {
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
        std::filesystem::remove_all(appDir());
        std::filesystem::create_directories(appDir());
        std::filesystem::copy_file(archive, appDir() / "quorvel.big");
        ceShutdown();
        ASSERT_TRUE(ceInitialize(CeConfig()));
        setGameRootFactory([]() -> GameRootBase* { return new (std::nothrow) ScriptedRoot(); });
        setKeyRemapSource(remapFromRoot);
        myPreviousFactory = ControllerLevelWorld::install();
        gameScript() = &myScript;
    }
    void TearDown() override
    {
        gameScript() = nullptr;
        setLevelWorldFactory(myPreviousFactory);
        ceShutdown();
        setGameRootFactory(nullptr);
        setKeyRemapSource(nullptr);
    }

    // Runs the program entry; the window is closed at closeAt.
    static int runProgram(DWORD closeAt)
    {
        ceHeadlessClose(closeAt);
        WCHAR commandLine[] = u"";
        return WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), nullptr, commandLine, SW_SHOW);
    }

    void step(int32_t state, std::vector<UINT> keys, std::function<void(GameController&)> action = nullptr)
    {
        myScript.mySteps.push_back(GameStep{state, std::move(keys), std::move(action)});
    }
    // Past the boot into the main menu: "no" to the sound question, a key for the logo and the
    // wipe, the left soft key on the splash screen.
    void bootToMenu()
    {
        step(GameFlowState_Confirm, {VkEnter});
        step(GameFlowState_LogoHold, {VkEnter});
        step(GameFlowState_LogoWipe, {VkEnter});
        step(GameFlowState_SplashScreen, {VkSoftLeft});
    }
    // From the main menu into level 0 of the tutorial (row 0 of the level-set menu) or of the
    // first level set (row 1).
    void enterFirstLevel(bool tutorial)
    {
        step(GameFlowState_MainMenu, {VkEnter});
        step(GameFlowState_LevelSetMenu, tutorial ? std::vector<UINT>{VkEnter} : std::vector<UINT>{VkDown, VkEnter});
        step(GameFlowState_LevelList, {VkEnter});
    }
    // A new start of the program with a fresh script (the files in the application directory stay).
    void restart()
    {
        myScript = GameScript();
        ceShutdown();
        ASSERT_TRUE(ceInitialize(CeConfig()));
    }
    bool entered(int32_t state) const { return myScript.myTicksIn.count(state) != 0; }

    GameScript myScript;
    LevelWorldFactory myPreviousFactory = nullptr;
};

}  // namespace

TEST_F(WholeGameTest, TheFirstTutorialLevelIsDugThroughAndEndsInItsResults)
{
    bootToMenu();
    enterFirstLevel(true);
    // The tutorial's first level teaches digging: creatures land in a walled box on a shelf and
    // walk it until one digs through. Its hint boxes halt the level until the left soft key
    // closes them. The first creature is tapped once it walks, and digs down to the floor and the
    // exit; most of the others then drop through its shaft from the shelf, too far.
    int32_t taps = 0;
    int32_t boxes = 0;
    DWORD closedAt = 0;
    myScript.myPlayHook = [&](GameController&, LevelWorld& w) {
        const DWORD now = systemTickCount();
        if (w.myTutorialShowing && now - closedAt > 200) {
            ++boxes;
            closedAt = now;
            ceHeadlessKey(now + 5, VkSoftLeft, true);
            ceHeadlessKey(now + 10, VkSoftLeft, false);
            return;
        }
        if (!w.myTutorialShowing && taps == 0 && w.myCreaturesReleased > 0 &&
            *w.myCreatureState.at(0) == CreatureState_Walk && *w.myCreatureY.at(0) == 130) {
            tapAt(*w.myCreatureX.at(0) + 6 - w.myViewX, *w.myCreatureY.at(0) - 8 - w.myViewY);
            ++taps;
        }
    };
    bool playing = false;
    // A tutorial level shows its first hint box instead of the intro popup.
    step(GameFlowState_Playing, {}, [&](GameController& controller) {
        playing = true;
        LevelWorld& w = static_cast<ControllerLevelWorld*>(controller.levelWorld())->world();
        EXPECT_EQ(w.myTutorialLevel, 1);
        EXPECT_EQ(w.myTutorialShowing, 1);
        EXPECT_TRUE(controller.popupBox()->myShown);
        EXPECT_EQ(w.myCreatureCount, 10);
    });
    LevelOutcome outcome;
    int32_t usesLeft = -1;
    step(GameFlowState_LevelResults, {VkEnter}, [&](GameController& controller) {
        outcome = controller.levelWorld()->outcome();
        EXPECT_EQ(controller.popupBox()->myKind, PopupKind_Message);
        LevelWorld& w = static_cast<ControllerLevelWorld*>(controller.levelWorld())->world();
        usesLeft = w.mySkillCounts.length() == 1 ? *w.mySkillCounts.at(0) : -1;
    });
    bool listed = false;
    step(GameFlowState_LevelList, {}, [&](GameController& controller) {
        listed = true;
        // The results left the level: it was reset. A tutorial level's results write the settings.
        EXPECT_EQ(controller.levelWorld()->creatureCount(), 0);
        EXPECT_TRUE(saveSlotExists(0));
    });
    EXPECT_EQ(runProgram(240000), 0);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(listed);
    EXPECT_GE(boxes, 1);
    EXPECT_EQ(taps, 1);
    // The tap spent one use of the dig; the digger came home (and one more that dropped into
    // its shaft while it was shallow), too few for the level's target.
    EXPECT_EQ(usesLeft, 4);
    EXPECT_GE(outcome.myCreaturesSaved, 1);
    EXPECT_LT(outcome.myCreaturesSaved, outcome.mySaveTarget);
    EXPECT_EQ(outcome.myCreatureCount, 10);
}

TEST_F(WholeGameTest, TheFirstLevelOfTheFirstSetIsWonAndItsProgressIsReadBackOnTheNextStart)
{
    bootToMenu();
    enterFirstLevel(false);
    bool intro = false;
    // The level's intro popup is up: the level waits until the left soft key closes it.
    step(GameFlowState_Playing, {VkSoftLeft}, [&](GameController& controller) {
        LevelWorld& w = static_cast<ControllerLevelWorld*>(controller.levelWorld())->world();
        intro = w.myIntroShowing == 1 && controller.popupBox()->myShown;
        EXPECT_EQ(w.myTutorialLevel, 0);
    });
    // The right soft key pauses; Back from the pause menu returns to play, which goes on.
    step(GameFlowState_Playing, {VkSoftRight});
    int32_t releasedAtPause = -1;
    step(GameFlowState_PauseMenu, {VkEscape}, [&](GameController& controller) {
        LevelWorld& w = static_cast<ControllerLevelWorld*>(controller.levelWorld())->world();
        releasedAtPause = w.myCreaturesReleased;
        EXPECT_EQ(w.myPauseRequest, 1);
        EXPECT_EQ(controller.popupBox()->myKind, PopupKind_Menu);
    });
    step(GameFlowState_Playing, {},
         [&](GameController& controller) { EXPECT_FALSE(controller.levelWorld()->pauseRequested()); });
    LevelOutcome outcome;
    int32_t completed = -1;
    step(GameFlowState_LevelResults, {VkEnter}, [&](GameController& controller) {
        outcome = controller.levelWorld()->outcome();
        completed = *controller.gameFlow()->myLevelCompleted.at(0);
    });
    step(GameFlowState_LevelList, {});
    EXPECT_EQ(runProgram(240000), 0);
    EXPECT_TRUE(intro);
    EXPECT_GE(releasedAtPause, 0);
    ASSERT_TRUE(entered(GameFlowState_LevelResults));
    EXPECT_GE(outcome.myCreaturesSaved, outcome.mySaveTarget);
    EXPECT_EQ(outcome.myCreatureCount, 10);
    EXPECT_EQ(completed, 1);

    // The next start reads the progress back: level 0 is completed and the next ones are open.
    restart();
    bootToMenu();
    step(GameFlowState_MainMenu, {VkEnter});
    step(GameFlowState_LevelSetMenu, {VkDown, VkEnter});
    bool listed = false;
    step(GameFlowState_LevelList, {}, [&](GameController& controller) {
        listed = true;
        PopupHost* host = controller.popupBox()->host();
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(host->levelState(0).myCompleted);
        EXPECT_TRUE(host->levelState(1).myUnlocked);
    });
    EXPECT_EQ(runProgram(20000), 0);
    EXPECT_TRUE(listed);
}

TEST_F(WholeGameTest, ANukeFromThePauseMenuLosesTheLevelAndTheFailureResultsOfferARetry)
{
    bootToMenu();
    enterFirstLevel(false);
    step(GameFlowState_Playing, {VkSoftLeft});
    // Once three creatures are out, the right soft key leaves for the pause menu.
    DWORD pressedAt = 0;
    myScript.myPlayHook = [&](GameController&, LevelWorld& w) {
        if (w.myReleaseCount >= 3 && w.myNuke == 0 && systemTickCount() - pressedAt > 500) {
            pressedAt = systemTickCount();
            ceHeadlessKey(pressedAt + 5, VkSoftRight, true);
            ceHeadlessKey(pressedAt + 10, VkSoftRight, false);
        }
    };
    bool paused = false;
    // Resume, fast forward, nuke: the nuke asks first; "yes" is above the selected "no".
    step(GameFlowState_PauseMenu, {VkDown, VkDown, VkEnter}, [&](GameController& controller) {
        paused = true;
        EXPECT_TRUE(controller.levelWorld()->pauseRequested());
    });
    step(GameFlowState_Confirm, {VkUp, VkEnter});
    LevelOutcome outcome;
    step(GameFlowState_LevelResults, {VkEnter},
         [&](GameController& controller) { outcome = controller.levelWorld()->outcome(); });
    // The retry question: "no" leads back to the level list.
    step(GameFlowState_Confirm, {VkEnter});
    bool listed = false;
    step(GameFlowState_LevelList, {}, [&](GameController& controller) {
        listed = true;
        EXPECT_EQ(*controller.gameFlow()->myLevelCompleted.at(0), 0);
    });
    EXPECT_EQ(runProgram(240000), 0);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(listed);
    EXPECT_EQ(outcome.myCreaturesSaved, 0);
    EXPECT_LT(outcome.myCreaturesSaved, outcome.mySaveTarget);
}
