// The tutorial's arrow: a line from the popup box's centre to the aim of the step in force, at a
// level point moved by the view or at a screen point moved for the screen's size.
#include "tests/level/draw/draw_fixture.h"

#include <gtest/gtest.h>

namespace {

class TutorialArrowTest : public LevelDrawTest {
protected:
    // A one-step script aiming at (x, y); the box's centre at (10, 20).
    void aim(int32_t x, int32_t y, uint8_t inLevel)
    {
        LevelWorld& w = *myWorld;
        for (IntArray* list :
             {&w.myTutorialTextIds, &w.myTutorialBoxX, &w.myTutorialBoxY, &w.myTutorialTriggers, &w.myTutorialRectX,
              &w.myTutorialRectY, &w.myTutorialRectW, &w.myTutorialRectH, &w.myTutorialArrowX, &w.myTutorialArrowY})
            list->resize(1);
        *w.myTutorialArrowX.at(0) = x;
        *w.myTutorialArrowY.at(0) = y;
        w.myTutorialArrowInLevel.resize(1);
        *w.myTutorialArrowInLevel.at(0) = inLevel;
        w.myTutorialStep = 1;
        w.myTutorialShowing = 1;
        myHost.myPopupPlacement = PopupPlacement{0, 10, 20, 20, 0};
    }

    void drawArrow()
    {
        inFrame([this] { myWorld->drawTutorialArrow(myG); });
    }

    const uint16_t myArrow = rgb565(0x71D93B);
};

TEST_F(TutorialArrowTest, ALevelAimFollowsTheViewAndAScreenAimStaysOnA240WideScreen)
{
    aim(70, 20, 1);
    myWorld->myViewX = 10;
    drawArrow();
    EXPECT_EQ(myArrow, target(30, 20));
    EXPECT_EQ(myArrow, target(58, 20));
    EXPECT_EQ(0u, target(65, 20));
    EXPECT_EQ(0u, target(30, 21));

    screen(240, 100);
    aim(70, 20, 0);
    drawArrow();
    EXPECT_EQ(myArrow, target(68, 20));
    EXPECT_EQ(0u, target(75, 20));
}

TEST_F(TutorialArrowTest, AScreenAimMovesForTheScreenSize)
{
    struct Case {
        int32_t myWidth, myHeight, myAimX, myAimY, myEndX, myEndY;
    };
    // The box's centre is (10, 20): each aim is chosen to end on row 20 at myEndX.
    const Case cases[] = {
        {320, 100, 20, 100, 100, 20}, {440, 100, 20, 100, 220, 20}, {400, 100, 20, 100, 180, 20},
        {240, 378, 90, -38, 90, 20},  {240, 458, 90, -118, 90, 20},
    };
    for (const Case& c : cases) {
        screen(c.myWidth, c.myHeight);
        aim(c.myAimX, c.myAimY, 0);
        drawArrow();
        EXPECT_EQ(myArrow, target(c.myEndX - 2, c.myEndY)) << c.myWidth << " x " << c.myHeight;
        EXPECT_EQ(0u, target(c.myEndX + 3, c.myEndY)) << c.myWidth << " x " << c.myHeight;
    }
}

TEST_F(TutorialArrowTest, NoArrowWithoutAnAimOrWithTheBoxClosed)
{
    aim(-1, 20, 0);
    drawArrow();
    EXPECT_EQ(0u, target(5, 20));
    aim(70, 20, 0);
    myWorld->myTutorialShowing = 0;
    drawArrow();
    EXPECT_EQ(0u, target(30, 20));
    // Before the first box there is no step in force.
    myWorld->myTutorialShowing = 1;
    myWorld->myTutorialStep = 0;
    drawArrow();
    EXPECT_EQ(0u, target(30, 20));
}

TEST_F(TutorialArrowTest, ThePlayFieldDrawsTheArrowLastOnTutorialLevelsOnly)
{
    aim(70, 20, 0);
    frame();
    EXPECT_EQ(0u, target(30, 20));
    myWorld->myTutorialLevel = 1;
    frame();
    EXPECT_EQ(myArrow, target(30, 20));
}

}  // namespace
