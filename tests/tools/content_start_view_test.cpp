// Every generated level starts with its entrance and the ground its creatures land on in view, in
// the play field above the skill panel, on the portrait and the landscape screen (480 x 640 and
// 640 x 480 displays, half that in logical pixels), as the first frame draws it.
#include "tests/tools/content_level_fixture.h"

#include <string>

namespace {

class StartViewTest : public ContentLevelTest {};

TEST_F(StartViewTest, EveryLevelStartsWithItsEntranceAndFirstGroundAboveThePanel)
{
    struct Screen {
        int32_t myWidth, myHeight;
    };
    for (const Screen screen : {Screen{240, 320}, Screen{320, 240}}) {
        myHost.myScreenWidth = screen.myWidth;
        myHost.myScreenHeight = screen.myHeight;
        for (const LevelSetRule& set : levelSetRules())
            for (int32_t i = 0; i < set.myCount; ++i) {
                const std::string name = std::string(set.myName) + " level " + std::to_string(i + 1) + " at " +
                                         std::to_string(screen.myWidth) + "x" + std::to_string(screen.myHeight);
                ASSERT_EQ("", load(set, i)) << name;
                ASSERT_NE(nullptr, myWorld.myEntranceAnimation) << name;
                myWorld.adjustView();  // as the first frame's drawing does
                const int32_t fieldHeight = screen.myHeight - myWorld.myPanelHeight;
                const Animation& entrance = *myWorld.myEntranceAnimation;
                const int32_t x = *myWorld.myEntranceX.at(0) - myWorld.myViewX;
                const int32_t y = *myWorld.myEntranceY.at(0) - myWorld.myViewY;
                EXPECT_GE(x, 0) << name;
                EXPECT_GE(y, 0) << name;
                EXPECT_LE(x + entrance.boundsWidth(), screen.myWidth) << name;
                EXPECT_LE(y + entrance.boundsHeight(), fieldHeight) << name;
                // The ground under the middle of a released creature, and a row of it below.
                const int32_t column = *myWorld.myEntranceX.at(0) + entrance.boundsWidth() / 2;
                int32_t ground = *myWorld.myEntranceY.at(0) + 17;
                while (ground < myWorld.myLevelHeight && !myWorld.isSolid(column, ground))
                    ++ground;
                EXPECT_LT(ground - myWorld.myViewY + 1, fieldHeight) << name << ": the first ground is under the panel";
            }
    }
}

}  // namespace
