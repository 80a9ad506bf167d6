// The whole game played headless on the generated archive: the fixture shared by the cases.
//
// A script drives each run: a step waits until the flow reaches its state, then presses keys
// (one every 60 ms, so each lands in a tick of its own) or runs a check; a hook may act on every
// tick of play (stylus taps on creatures).
#pragma once

#include "core/base/Clock.h"
#include "core/files/SaveFile.h"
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
#include "tests/game/root/script_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace {

struct GameScript : ScriptSteps {
    std::function<void(GameController&, LevelWorld&)> myPlayHook;
    std::map<int32_t, int32_t> myTicksIn;
    std::vector<int32_t> myStates;  // each state once, in the order entered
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
        script->advance(*this, state, systemTickCount());
        return result;
    }
};

class ScriptedRoot : public GameRoot {
protected:
    GameController* createController() override { return new (std::nothrow) ScriptedController(); }
};

// A tap on the logical screen point; held over two ticks so that the press reaches the level.
inline void tapAt(int32_t x, int32_t y)
{
    const DWORD now = systemTickCount();
    ceHeadlessStylus(now + 5, CeStylus_Down, 2 * x, 2 * y);
    ceHeadlessStylus(now + 45, CeStylus_Up, 2 * x, 2 * y);
}

// How many steps before its assignment a creature is brought into view, and how close to the
// play area's edges it may stand before the view moves.
constexpr int32_t ScrollAhead = 30;
constexpr int32_t ViewMargin = 24;

// As a player scrolls the level to the creature to be tapped: when the creature stands near or
// beyond the edges of the play area above the skill panel, the view is centred on it, as the
// camera centres a followed creature.
inline void keepInView(LevelWorld& w, int32_t creature)
{
    const int32_t sw = w.host()->screenWidth();
    const int32_t p = w.host()->screenHeight() - w.myPanelHeight;
    const int32_t x = *w.myCreatureX.at(creature) + CreatureWidth / 2 - w.myViewX;
    const int32_t y = *w.myCreatureY.at(creature) - CreatureHeight / 2 - w.myViewY;
    if (x >= ViewMargin && x < sw - ViewMargin && y >= ViewMargin && y < p - ViewMargin)
        return;
    if (w.myLevelWidth > sw)
        w.myViewX = std::clamp(*w.myCreatureX.at(creature) - sw / 2, 0, w.myLevelWidth - sw);
    if (w.myLevelHeight > p)
        w.myViewY = std::clamp(*w.myCreatureY.at(creature) - p / 2 - 18, 0, w.myLevelHeight - p);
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
        myScript.mySteps.push_back(ScriptStep{state, std::move(keys), std::move(action)});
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
