// The real game on the generated archive ("quorvel.big" of the build): the boot runs through the
// sound question (answered "no") and the splash screens to the main menu, whose frame is written
// as a PNG into the build folder (the SDL window test compares its screenshot with it) and shows
// the menu header at the top and the popup's frame around the menu.
#include "root_fixture.h"

#include "draw2d/Image.h"
#include "game/GameFlow.h"
#include "platform/ceapi/ceDDraw.h"

#include <cstdlib>

namespace {

constexpr UINT VkEnter = 0x0D;

// The boot's driver: every 20 ms of test-clock time it looks at the flow and answers the sound
// question once; from the main menu on it waits a few frames, then keeps the screen and the
// popup's rectangle and closes the window.
struct BootDriver {
    bool myAnswered = false;
    DWORD myMenuAt = 0;
    bool myCaptured = false;
    int32_t myPopupKind = -1;
    bool myPopupShown = false;
    int32_t myPopupX = 0, myPopupY = 0, myPopupW = 0, myPopupH = 0;
    int32_t myHeaderW = 0, myHeaderH = 0;
    int32_t myLogicalW = 0;
    std::vector<uint16_t> myScreen;
    int32_t myWidth = 0, myHeight = 0;
    bool mySaved = false;
};

class ContentBootTest : public RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        const char* archive = std::getenv("QV_CONTENT_ARCHIVE");
        ASSERT_NE(archive, nullptr);
        std::error_code error;
        std::filesystem::copy_file(archive, appDir() / "quorvel.big", error);
        ASSERT_FALSE(error) << archive;
    }

    void poll(DWORD time)
    {
        at(time, [this](GameRoot& root) {
            GameController* controller = root.gameController();
            GameFlow* flow = controller != nullptr ? controller->gameFlow() : nullptr;
            if (flow == nullptr || myDriver.myCaptured)
                return;
            const DWORD now = systemTickCount();
            if (flow->myState == GameFlowState_Confirm && !myDriver.myAnswered) {
                myDriver.myAnswered = true;
                ceHeadlessKey(now + 10, VkEnter, true);
                ceHeadlessKey(now + 15, VkEnter, false);
            }
            if (flow->myState != GameFlowState_MainMenu)
                return;
            if (myDriver.myMenuAt == 0) {
                myDriver.myMenuAt = now;
                return;
            }
            // A few frames into the menu: the popup has laid itself out and been drawn.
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
            ceHeadlessScreen(myDriver.myScreen, myDriver.myWidth, myDriver.myHeight);
            myDriver.mySaved = ceHeadlessSavePng(QV_MENU_FRAME_PNG);
            ceHeadlessClose(now + 10);
        });
    }

    // The screen pixel of logical (x, y): the frame is drawn at half size and doubled.
    uint16_t logical(int32_t x, int32_t y) const
    {
        return myDriver.myScreen[static_cast<size_t>(2 * y) * static_cast<size_t>(myDriver.myWidth) +
                                 static_cast<size_t>(2 * x)];
    }
    int32_t distinctColours(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
    {
        std::vector<uint16_t> seen;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                if (std::find(seen.begin(), seen.end(), logical(x, y)) == seen.end())
                    seen.push_back(logical(x, y));
        return static_cast<int32_t>(seen.size());
    }

    BootDriver myDriver;
};

TEST_F(ContentBootTest, TheBootReachesTheMainMenuAndItsFrameShowsTheHeaderAndThePopup)
{
    std::filesystem::remove(QV_MENU_FRAME_PNG);
    // The boot without keys past the question takes about six seconds of test-clock time.
    for (DWORD time = 20; time < 20000; time += 20)
        poll(time);
    EXPECT_EQ(runProgram(20000), 0);
    ASSERT_TRUE(myDriver.myAnswered) << "the sound question was never asked";
    ASSERT_TRUE(myDriver.myCaptured) << "the boot did not reach the main menu";
    EXPECT_EQ(myDriver.myPopupKind, PopupKind_Menu);
    EXPECT_TRUE(myDriver.myPopupShown);
    ASSERT_EQ(myDriver.myWidth, 480);
    ASSERT_EQ(myDriver.myHeight, 640);
    EXPECT_TRUE(myDriver.mySaved);
    EXPECT_TRUE(std::filesystem::exists(QV_MENU_FRAME_PNG));

    // The header is drawn centred at the top: a picture (many colours), not a flat band.
    ASSERT_GT(myDriver.myHeaderW, 0);
    ASSERT_GT(myDriver.myHeaderH, 4);
    const int32_t headerX = myDriver.myLogicalW / 2 - myDriver.myHeaderW / 2;
    EXPECT_GE(distinctColours(headerX, 0, headerX + myDriver.myHeaderW, myDriver.myHeaderH), 8);

    // The popup lies below the header, inside the screen, and its frame is drawn: the left and
    // right edges each have one colour down the middle rows, different from the box's inside.
    const int32_t x = myDriver.myPopupX, y = myDriver.myPopupY, w = myDriver.myPopupW, h = myDriver.myPopupH;
    ASSERT_GT(w, 40);
    ASSERT_GT(h, 40);
    EXPECT_GE(y, myDriver.myHeaderH);
    EXPECT_GE(x, 0);
    EXPECT_LE(x + w, 240);
    EXPECT_LE(y + h, 320);
    const uint16_t edge = logical(x + 1, y + h / 2);
    EXPECT_EQ(logical(x + w - 2, y + h / 2), edge);
    EXPECT_NE(logical(x + w / 2, y + h / 2), edge);
    for (int32_t row = y + h / 3; row < y + 2 * h / 3; ++row) {
        EXPECT_EQ(logical(x + 1, row), edge) << row;
        EXPECT_EQ(logical(x + w - 2, row), edge) << row;
    }
    // Outside the box and below the header, the menu's background; inside it, the menu's texts.
    EXPECT_GE(distinctColours(x + 4, y + 4, x + w - 4, y + h - 4), 3);
}

}  // namespace
