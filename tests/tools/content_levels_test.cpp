// The 47 generated levels loaded by the level world from the generated archive, as a level starts
// in the game: every one loads, and its geometry works for the creatures (they drop from the
// entrance without splatting, the exit box holds walkable ground, the tutorial scripts' strips
// lie on ground the creatures reach).
#include "tests/tools/content_level_fixture.h"

#include <fstream>
#include <string>

namespace {

// Creatures fall at most this far without splatting.
constexpr int32_t SafeFall = 66;

// A walkable ground row at (x, y): solid with air above.
bool surfaceAt(const LevelWorld& w, int32_t x, int32_t y) { return w.isSolid(x, y) && !w.isSolid(x, y - 1); }

bool surfaceInRect(const LevelWorld& w, int32_t x0, int32_t y0, int32_t width, int32_t height)
{
    for (int32_t y = y0; y <= y0 + height; ++y)
        for (int32_t x = x0; x < x0 + width; ++x)
            if (surfaceAt(w, x, y))
                return true;
    return false;
}

// Walks a creature right from (x, y) as the terrain probe lets it: steps of up to six rows up or
// down, a rise of seven a wall, a deeper drop a fall. True when it stands in the exit box.
bool walksToExit(const LevelWorld& w, int32_t x, int32_t y, int32_t exitX, int32_t exitY)
{
    const int32_t* box = w.myExitBox;
    for (; x < w.myLevelWidth; ++x) {
        if (x >= exitX + box[0] && x < exitX + box[0] + box[2] && y >= exitY + box[1] && y <= exitY + box[1] + box[3])
            return true;
        int32_t rise = 0;
        while (rise < 7 && w.isSolid(x + 1, y - 1 - rise))
            ++rise;
        if (rise == 7)
            return false;
        y -= rise;
        int32_t drop = 0;
        while (y + drop < w.myLevelHeight && !w.isSolid(x + 1, y + drop))
            ++drop;
        if (y + drop >= w.myLevelHeight || drop >= SafeFall)
            return false;
        y += drop;
    }
    return false;
}

// The level's committed solution holds an assignment (an unreadable one counts as none).
bool solutionAssignsSkill(const LevelSetRule& set, int32_t i)
{
    const int32_t s = static_cast<int32_t>(&set - levelSetRules().data());
    const std::vector<std::string> names = levelSourceNames(levelSetFolder(s));
    if (i < 0 || i >= static_cast<int32_t>(names.size()))
        return false;
    std::ifstream in(solutionPath(levelSetFolder(s), names[static_cast<size_t>(i)]));
    std::vector<Assignment> script;
    std::string error;
    return parseSolution(in, &script, &error) && !script.empty();
}

TEST_F(ContentLevelTest, EveryLevelLoadsAndItsCreaturesReachGroundAndExit)
{
    for (const LevelSetRule& set : levelSetRules())
        for (int32_t i = 0; i < set.myCount; ++i) {
            const std::string name = std::string(set.myName) + " level " + std::to_string(i + 1);
            const std::string refused = load(set, i);
            ASSERT_EQ("", refused) << name;
            if (set.myTheme >= 0) {
                EXPECT_EQ(set.myTheme, myWorld.myTheme) << name;
            }
            ASSERT_NE(nullptr, myWorld.myEntranceAnimation) << name;
            const int32_t bounds = myWorld.myEntranceAnimation->boundsWidth();
            for (int32_t e = 0; e < myWorld.myEntranceX.length(); ++e) {
                // The spawn point, then the first ground under the creature's middle.
                const int32_t x = *myWorld.myEntranceX.at(e) + bounds / 2 - 6 + 6, y = *myWorld.myEntranceY.at(e) + 17;
                int32_t ground = y;
                while (ground < myWorld.myLevelHeight && !myWorld.isSolid(x, ground))
                    ++ground;
                EXPECT_LT(ground, myWorld.myLevelHeight) << name << ": entrance " << e << " drops into the void";
                EXPECT_LT(ground - y, SafeFall) << name << ": entrance " << e << " drops creatures to their death";
                // Walking alone wins every level but those that teach or need a skill on the way:
                // the tutorial's first two and those whose committed solution assigns a skill.
                const bool needsSkill = (set.myTheme < 0 && i < 2) || solutionAssignsSkill(set, i);
                if (e == 0 && !needsSkill) {
                    EXPECT_TRUE(walksToExit(myWorld, x, ground, *myWorld.myExitX.at(0), *myWorld.myExitY.at(0)))
                        << name << ": walking does not reach the exit";
                }
            }
            ASSERT_GT(myWorld.myExitX.length(), 0) << name << ": no exit";
            for (int32_t k = 0; k < myWorld.myExitX.length(); ++k) {
                const int32_t* box = myWorld.myExitBox;
                EXPECT_TRUE(surfaceInRect(myWorld, *myWorld.myExitX.at(k) + box[0], *myWorld.myExitY.at(k) + box[1],
                                          box[2], box[3]))
                    << name << ": exit " << k << " has no ground in its box";
            }
        }
}

TEST_F(ContentLevelTest, TutorialStripsLieOnGround)
{
    // The script rectangles (x, y, w, h) of the tutorial steps that wait for a creature in them.
    struct Strip {
        int32_t myLevel, myX, myY, myW, myH;
    };
    const Strip strips[] = {
        {0, 120, 128, 95, 4}, {0, 95, 220, 130, 4}, {0, 0, 235, 100, 4}, {1, 294, 233, 130, 4}, {2, 190, 95, 130, 4}};
    const LevelSetRule& tutorial = levelSetRules()[0];
    for (const Strip& s : strips) {
        ASSERT_EQ("", load(tutorial, s.myLevel));
        EXPECT_TRUE(surfaceInRect(myWorld, s.myX, s.myY, s.myW, s.myH))
            << "tutorial " << s.myLevel + 1 << ": no ground in the strip at " << s.myX << ", " << s.myY;
    }
}

}  // namespace
