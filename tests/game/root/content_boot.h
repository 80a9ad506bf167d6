// The real game on the generated archive ("quorvel.big" of the build, QV_CONTENT_ARCHIVE) run
// headless through the root fixture: a driver looks at the flow every 20 ms of test-clock time,
// keeps the sound question's frame and answers it "no", then keeps the main menu's frame and
// closes the window. The SDL window test compares its screenshots with these frames.
#pragma once

#include "tests/game/root/loader_hold.h"

#include "root_fixture.h"

#include "draw2d/Font.h"
#include "draw2d/Image.h"
#include "game/GameFlow.h"
#include "platform/ceapi/ceDDraw.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

struct BootFrame {
    std::vector<uint16_t> myPixels;  // RGB565, as the headless screen holds it
    int32_t myWidth = 0;
    int32_t myHeight = 0;
};

struct BootDriver {
    DWORD myQuestionAt = 0;
    bool myAnswered = false;
    DWORD myMenuAt = 0;
    bool myCaptured = false;
    int32_t myPopupKind = -1;
    bool myPopupShown = false;
    int32_t myPopupX = 0, myPopupY = 0, myPopupW = 0, myPopupH = 0;
    int32_t myHeaderW = 0, myHeaderH = 0;
    int32_t myLogicalW = 0;
    // The widest of the question's title and subtitle, which are drawn as single lines.
    int32_t myQuestionTitleWidth = -1;
    BootFrame myQuestion;
    BootFrame myMenu;
    bool mySaved = false;
};

class ContentBootTest : public RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        ASSERT_TRUE(copyArchive(appDir()));
    }

    static bool copyArchive(const std::filesystem::path& dir)
    {
        const char* archive = std::getenv("QV_CONTENT_ARCHIVE");
        std::error_code error;
        return archive != nullptr &&
               std::filesystem::copy_file(archive, dir / "quorvel.big",
                                          std::filesystem::copy_options::overwrite_existing, error) &&
               !error;
    }

    // Boots to the main menu within 20 s of test-clock time; the menu's frame is written as a PNG
    // at pngPath (empty: none).
    int runBoot(const std::string& pngPath)
    {
        myPngPath = pngPath;
        for (DWORD time = 20; time < 20000; time += 20)
            poll(time);
        return runProgram(20000);
    }

    // Frames are drawn at half size and doubled: the screen pixel of logical (x, y).
    uint16_t logical(int32_t x, int32_t y) const
    {
        return myDriver.myMenu.myPixels[static_cast<size_t>(2 * y) * static_cast<size_t>(myDriver.myMenu.myWidth) +
                                        static_cast<size_t>(2 * x)];
    }

    BootDriver myDriver;

private:
    void poll(DWORD time)
    {
        at(time, [this](GameRoot& root) {
            GameController* controller = root.gameController();
            holdWhileSoundLoads(controller);
            GameFlow* flow = controller != nullptr ? controller->gameFlow() : nullptr;
            if (flow == nullptr || myDriver.myCaptured)
                return;
            const DWORD now = systemTickCount();
            // Each screen is kept a few frames after it appears, once it has been laid out and drawn.
            if (flow->myState == GameFlowState_Confirm && !myDriver.myAnswered) {
                if (myDriver.myQuestionAt == 0) {
                    myDriver.myQuestionAt = now;
                } else if (now - myDriver.myQuestionAt >= 200) {
                    myDriver.myAnswered = true;
                    keep(myDriver.myQuestion);
                    const PopupBox* popup = controller->popupBox();
                    if (popup->myFont != nullptr)
                        myDriver.myQuestionTitleWidth = std::max(popup->myFont->stringWidth(popup->myTitle),
                                                                 popup->myFont->stringWidth(popup->mySubtitle));
                    ceHeadlessKey(now + 10, 0x0D, true);
                    ceHeadlessKey(now + 15, 0x0D, false);
                }
            }
            if (flow->myState != GameFlowState_MainMenu)
                return;
            if (myDriver.myMenuAt == 0) {
                myDriver.myMenuAt = now;
                return;
            }
            if (now - myDriver.myMenuAt < 200)
                return;
            myDriver.myCaptured = true;
            PopupBox* popup = controller->popupBox();
            myDriver.myPopupKind = popup->myKind;
            myDriver.myPopupShown = popup->myShown;
            myDriver.myPopupX = popup->myX;
            myDriver.myPopupY = popup->myY;
            myDriver.myPopupW = popup->myWidth;
            myDriver.myPopupH = popup->myHeight;
            if (flow->myHeaderImage != nullptr) {
                myDriver.myHeaderW = flow->myHeaderImage->width();
                myDriver.myHeaderH = flow->myHeaderImage->height();
            }
            myDriver.myLogicalW = controller->screenWidth();
            keep(myDriver.myMenu);
            if (!myPngPath.empty())
                myDriver.mySaved = ceHeadlessSavePng(myPngPath);
            ceHeadlessClose(now + 10);
        });
    }

    static void keep(BootFrame& frame) { ceHeadlessScreen(frame.myPixels, frame.myWidth, frame.myHeight); }

    std::string myPngPath;
};
