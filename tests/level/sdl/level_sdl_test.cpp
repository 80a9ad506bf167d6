// The program `quorvel` in a real (virtual) X window plays the first level of the first level
// set. A headless run of the same path (with the level library's world) keeps the sound
// question's, the main menu's and the level's frame just after its intro popup closed, before
// any creature is out. The window is then driven the same way with real keys until its picture
// shows the level's skill panel and the play field about its first ground as the headless frame,
// except for the creatures walking there; that picture is kept as first_level_window.png.
#include "tests/game/sdl/sdl_program.h"

#include "level/ControllerLevelWorld.h"

#include <algorithm>

namespace {

constexpr UINT VkEnter = 0x0D;
constexpr UINT VkDown = 0x28;
constexpr UINT VkSoftLeft = 0x70;

struct LevelDriver {
    int32_t myState = -1;
    DWORD myEnteredAt = 0;
    bool myActed = false;
    DWORD myIntroClosedAt = 0;
    bool myKept = false;
    int32_t myReleased = -1;
    int32_t myPanelTop = 0;      // in frame rows
    int32_t myGroundTop = 0;     // the ground under the entrance, in frame rows
    int32_t myCreatureRows = 0;  // a creature's height, in frame rows
    BootFrame mySets;            // the level-set menu as it shows
    BootFrame myList;            // the first set's level list
    BootFrame myIntro;           // the level under its intro popup
    BootFrame myLevel;
};

class LevelSdlTest : public SdlProgramTest {
protected:
    void SetUp() override
    {
        SdlProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        myPreviousFactory = ControllerLevelWorld::install();
        myInstalled = true;
    }
    void TearDown() override
    {
        SdlProgramTest::TearDown();
        if (myInstalled)
            setLevelWorldFactory(myPreviousFactory);
    }

    // The headless run: each screen is acted on 200 ms after it shows, once it is drawn.
    int runHeadlessLevel()
    {
        for (DWORD time = 20; time < 60000; time += 20)
            at(time, [this](GameRoot& root) { poll(root); });
        return runProgram(60000);
    }

    LevelDriver myLevelDriver;

private:
    static void press(DWORD at, UINT key)
    {
        ceHeadlessKey(at, key, true);
        ceHeadlessKey(at + 5, key, false);
    }
    static void keep(BootFrame& frame) { ceHeadlessScreen(frame.myPixels, frame.myWidth, frame.myHeight); }

    void poll(GameRoot& root)
    {
        GameController* controller = root.gameController();
        GameFlow* flow = controller != nullptr ? controller->gameFlow() : nullptr;
        LevelDriver& d = myLevelDriver;
        if (flow == nullptr || d.myKept)
            return;
        const DWORD now = systemTickCount();
        if (flow->myState != d.myState) {
            d.myState = flow->myState;
            d.myEnteredAt = now;
            d.myActed = false;
        }
        if (d.myActed || now - d.myEnteredAt < 200)
            return;
        switch (d.myState) {
        case GameFlowState_Confirm:
            keep(myDriver.myQuestion);
            myDriver.myAnswered = true;
            press(now + 10, VkEnter);
            d.myActed = true;
            break;
        case GameFlowState_MainMenu:
            keep(myDriver.myMenu);
            myDriver.myCaptured = true;
            press(now + 10, VkEnter);
            d.myActed = true;
            break;
        case GameFlowState_LevelSetMenu:
            keep(d.mySets);
            press(now + 10, VkDown);
            press(now + 70, VkEnter);
            d.myActed = true;
            break;
        case GameFlowState_LevelList:
            keep(d.myList);
            press(now + 10, VkEnter);
            d.myActed = true;
            break;
        case GameFlowState_Playing: {
            auto* level = static_cast<ControllerLevelWorld*>(controller->levelWorld());
            LevelWorld& w = level->world();
            if (w.myIntroShowing) {
                if (d.myIntroClosedAt == 0) {
                    d.myIntroClosedAt = now;
                    keep(d.myIntro);
                    press(now + 10, VkSoftLeft);
                }
                return;
            }
            if (now - d.myIntroClosedAt < 300)
                return;
            keep(d.myLevel);
            d.myKept = true;
            d.myReleased = w.myCreaturesReleased;
            const int32_t h = controller->screenHeight();
            d.myPanelTop = h > 0 ? (h - w.myPanelHeight) * d.myLevel.myHeight / h : 0;
            // The ground the first creature lands on: the first solid row below the entrance.
            if (w.myEntranceX.length() > 0 && h > 0) {
                const int32_t x = *w.myEntranceX.at(0) + 16;
                int32_t y = *w.myEntranceY.at(0) + 17;
                while (y < w.myLevelHeight && !w.isSolid(x, y))
                    ++y;
                d.myGroundTop = (y - w.myViewY) * d.myLevel.myHeight / h;
            }
            d.myCreatureRows = h > 0 ? CreatureHeight * d.myLevel.myHeight / h : 0;
            ceHeadlessClose(now + 10);
            break;
        }
        default: break;
        }
    }

    LevelWorldFactory myPreviousFactory = nullptr;
    bool myInstalled = false;
};

TEST_F(LevelSdlTest, TheWindowShowsTheFirstLevelsPlayFieldCreaturesAndHud)
{
    ASSERT_EQ(runHeadlessLevel(), 0);
    const LevelDriver& level = myLevelDriver;
    ASSERT_TRUE(myDriver.myCaptured);
    ASSERT_FALSE(level.mySets.myPixels.empty());
    ASSERT_FALSE(level.myList.myPixels.empty());
    ASSERT_FALSE(level.myIntro.myPixels.empty());
    ASSERT_TRUE(level.myKept);
    ASSERT_EQ(level.myReleased, 0);
    ASSERT_GT(level.myPanelTop, 0);
    ceShutdown();

    ASSERT_TRUE(startProgram());
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    int32_t answers = 0;
    ASSERT_GE(waitForMenu(rgb, width, height, answers), 0.97) << programOutput();
    // Play, the first set (below the tutorial), level 0; the left soft key closes the intro. Each
    // screen's keys go when the window shows it as headless, again 3 s later if it still does.
    struct Screen {
        const BootFrame* myFrame;
        const char* myKeys;
        const char* myAgain;  // the keys once more (the level-set menu: its selection has moved)
        std::chrono::steady_clock::time_point mySentAt;
        bool mySent;
    };
    Screen screens[] = {{&myDriver.myMenu, "Return", "Return", {}, false},
                        {&level.mySets, "Down Return", "Return", {}, false},
                        {&level.myList, "Return", "Return", {}, false},
                        {&level.myIntro, "F1", "F1", {}, false}};
    // The play field from a creature's height above the ground under the entrance (below the
    // clouds, which drift, and the entrance, which opens) down to the panel. Creatures walking
    // there differ from the headless frame, which has none out; one creature covers some 2000
    // window pixels.
    const int32_t bandTop = std::max(0, std::min(level.myGroundTop, level.myPanelTop) - level.myCreatureRows);
    const double bandPixels = static_cast<double>(width) * (level.myPanelTop - bandTop) * kScale;
    double panelShare = 0.0, bandShare = 0.0;
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        std::vector<uint8_t> now;
        uint32_t w = 0, h = 0;
        if (readWindowPixels("quorvel", now, w, h)) {
            rgb.swap(now);
            width = w;
            height = h;
            // The menus share their background: the screen shown is the one matched best.
            Screen* best = nullptr;
            double bestShare = 0.97;
            for (Screen& screen : screens) {
                const double share = matchShare(*screen.myFrame, rgb, width, height);
                if (share >= bestShare) {
                    bestShare = share;
                    best = &screen;
                }
            }
            const auto at = std::chrono::steady_clock::now();
            if (best != nullptr && (!best->mySent || at - best->mySentAt > std::chrono::seconds(3))) {
                sendKeys(best->mySent ? best->myAgain : best->myKeys);
                best->mySent = true;
                best->mySentAt = at;
            }
            panelShare = matchShare(level.myLevel, rgb, width, height, level.myPanelTop, level.myLevel.myHeight);
            bandShare = matchShare(level.myLevel, rgb, width, height, bandTop, level.myPanelTop);
            shown = panelShare >= 0.97 && bandShare >= 0.9 && (1.0 - bandShare) * bandPixels >= 1000.0;
        }
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_FALSE(rgb.empty()) << programOutput();
    EXPECT_TRUE(writeRgbPng(QV_LEVEL_SHOT_PNG, rgb, width, height));
    // The skill panel as headless (no skill given yet), the terrain as headless, creatures on it.
    EXPECT_GE(panelShare, 0.97) << "see " << QV_LEVEL_SHOT_PNG;
    EXPECT_GE(bandShare, 0.9) << "see " << QV_LEVEL_SHOT_PNG;
    EXPECT_GE((1.0 - bandShare) * bandPixels, 1000.0) << "no creature in the play field; see " << QV_LEVEL_SHOT_PNG;
}

}  // namespace
