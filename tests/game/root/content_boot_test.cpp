// The real game on the generated archive: the boot runs through the sound question (answered
// "no", its texts within the screen's width) and the splash screens to the main menu, whose frame is written as a PNG into the build
// folder and shows the menu header at the top and the popup's frame around the whole menu.
#include "content_boot.h"

namespace {

class ContentBootFrameTest : public ContentBootTest {
public:
    int32_t distinctColours(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
    {
        std::vector<uint16_t> seen;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                if (std::find(seen.begin(), seen.end(), logical(x, y)) == seen.end())
                    seen.push_back(logical(x, y));
        return static_cast<int32_t>(seen.size());
    }
};

TEST_F(ContentBootFrameTest, TheBootReachesTheMainMenuAndItsFrameShowsTheHeaderAndThePopup)
{
    std::filesystem::remove(QV_MENU_FRAME_PNG);
    EXPECT_EQ(runBoot(QV_MENU_FRAME_PNG), 0);
    ASSERT_TRUE(myDriver.myAnswered) << "the sound question was never asked";
    // The question's title and subtitle are drawn on one line each: they fit the logical screen.
    EXPECT_GT(myDriver.myQuestionTitleWidth, 0);
    EXPECT_LE(myDriver.myQuestionTitleWidth, 240);
    ASSERT_TRUE(myDriver.myCaptured) << "the boot did not reach the main menu";
    EXPECT_EQ(myDriver.myPopupKind, PopupKind_Menu);
    EXPECT_TRUE(myDriver.myPopupShown);
    ASSERT_EQ(myDriver.myMenu.myWidth, 480);
    ASSERT_EQ(myDriver.myMenu.myHeight, 640);
    EXPECT_TRUE(myDriver.mySaved);
    EXPECT_TRUE(std::filesystem::exists(QV_MENU_FRAME_PNG));

    // The header is drawn centred at the top: a picture (many colours), not a flat band.
    ASSERT_GT(myDriver.myHeaderW, 0);
    ASSERT_GT(myDriver.myHeaderH, 4);
    const int32_t headerX = myDriver.myLogicalW / 2 - myDriver.myHeaderW / 2;
    EXPECT_GE(distinctColours(headerX, 0, headerX + myDriver.myHeaderW, myDriver.myHeaderH), 8);

    // The popup lies below the header and inside the screen, and the frame is drawn around all
    // of its rows: down the box's height, the frame's left and right edges show one colour, not
    // the box's inside.
    const int32_t x = myDriver.myPopupX, y = myDriver.myPopupY, w = myDriver.myPopupW, h = myDriver.myPopupH;
    ASSERT_GT(w, 40);
    ASSERT_GT(h, 40);
    EXPECT_GE(y, myDriver.myHeaderH);
    EXPECT_GE(x, 0);
    EXPECT_LE(x + w, 240);
    EXPECT_LE(y + h, 320);
    const int32_t left = 120 - 113, right = 120 + 113 - 1;
    const uint16_t edge = logical(left, y + h / 2);
    EXPECT_NE(logical(120, y + h / 2), edge);
    int32_t firstOpenRow = -1;
    for (int32_t row = y; row < y + h && firstOpenRow < 0; ++row)
        if (logical(left, row) != edge || logical(right, row) != edge)
            firstOpenRow = row;
    EXPECT_EQ(firstOpenRow, -1) << "the frame ends above the box's row at " << firstOpenRow;
    // The rows' texts inside the box.
    EXPECT_GE(distinctColours(x + 4, y + 4, x + w - 4, y + h - 4), 3);
}

}  // namespace
