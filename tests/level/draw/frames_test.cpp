// Golden frames: the level where every skill acts, played by its script and drawn after every
// step as the game root draws a frame, every image patterned, with the view following the
// creature at work in jumps and resting between them, so that the terrain is drawn both while it
// stands and while it moves, and the markers come and go. The CRC-32 of each doubled screen is
// compared with tests/level/golden/replay_all_skills_frames.txt: a change meant to draw the same
// pixels must keep it; one meant to change them records it again (QV_WRITE_GOLDEN=1, see
// tests/level/replay_fixture.h).
#include "tests/level/all_skills_level.h"
#include "tests/level/play_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t FrameWidth = 240;
constexpr int32_t FrameHeight = 320;
constexpr uint16_t ArrowImage = 0x1F00;

class AllSkillsFramesTest : public WorkerTest {
protected:
    AllSkillsFramesTest()
    {
        addAllSkillsTrapArt(myWriter);
        auto surface = [this](uint16_t key, uint32_t w, uint32_t h) {
            addBlankSurface(myWriter, key, w, h);
            myPatterned.push_back(key);
        };
        surface(313, FrameWidth, FrameHeight);  // the backdrop
        addBlankSurface(myWriter, 394, FrameWidth, FrameHeight);
        surface(902, 60, 12);  // the counter plate
        surface(783, 20, SlotImageHeight);
        surface(ArrowImage, 9, 6);
        for (int32_t s = 0; s < SkillIdCount; ++s) {
            if (s != 3 && s != 6)
                surface(static_cast<uint16_t>(SkillIconSmall[s]), 8, 8);
            surface(static_cast<uint16_t>(SkillIconLarge[s]), 12, 12);
        }
        // What the fixture archive has already.
        for (uint16_t key : {751, 494, 544, 333, 670, 473, 451, 773, 464, 724, 808, 373, 842, 771,
                             619, 759, 321, 742, 442, 331, 641, 486, 503, 850, 477, 655, 409})
            myPatterned.push_back(key);
        myPatterned.push_back(static_cast<uint16_t>(SkillIconSmall[3]));
        myPatterned.push_back(static_cast<uint16_t>(SkillIconSmall[6]));
    }
    ~AllSkillsFramesTest() override { delete myHost.myArrow; }

    std::vector<uint16_t> myPatterned;
};

// The level with a row of pieces of every sheet tile along its floor, so the terrain shows.
LevelBuilder framesLevel()
{
    LevelBuilder b = allSkillsLevel();
    for (int16_t k = 0; k < 25; ++k)
        b.piece(static_cast<int16_t>(k % 24), static_cast<int16_t>(32 * k), 200);
    return b;
}

}  // namespace

TEST_F(AllSkillsFramesTest, EveryFrameOfTheAllSkillsReplayDrawsItsRecordedPixels)
{
    myHost.myScreenWidth = FrameWidth;
    myHost.myScreenHeight = FrameHeight;
    start(framesLevel());
    PatternedImages images;
    // The backdrop is a whole picture, as the game's are: no key pixel.
    for (uint16_t key : myPatterned)
        ASSERT_TRUE(images.add(key, key == 313)) << key;
    myHost.myArrow = new Image(ArrowImage);
    FrameDrawer drawer;
    ASSERT_TRUE(drawer.open(FrameWidth, FrameHeight));

    LevelWorld& w = *myWorld;
    // Two holes deep in the floor at both ends: the dirty rectangle spans the level from the
    // start, so that the carving later on falls inside it as well as widening it.
    for (int32_t x : {6, 780}) {
        w.carveStencil(w.myStencilMaskA, x, 228, 6, 4);
        w.addDirtyRect(x, 228, 0);
    }
    const int32_t sweep = w.myLevelWidth - FrameWidth;
    std::vector<std::string> trace;
    const ReplayRun run = runReplay(w, 7, AllSkillsScript, 5000, [&](int32_t step) {
        // Every twenty steps the view centres on the creature last given a skill, and rests
        // there while it works.
        if (step % 20 == 1) {
            int32_t worker = 0;
            for (const Assignment& a : AllSkillsScript)
                if (a.step <= step)
                    worker = a.creature;
            const int32_t x = worker < w.myCreaturesReleased ? *w.myCreatureX.at(worker) : 0;
            w.myViewX = std::max(0, std::min(sweep, x - FrameWidth / 2));
        }
        drawer.draw(w);
        std::ostringstream line;
        line << step << " view " << w.myViewX << " screen " << std::hex << drawer.screenCrc();
        trace.push_back(line.str());
    });
    EXPECT_EQ(std::vector<bool>(AllSkillsScript.size(), true), run.myTaken);
    expectGoldenTrace(trace, "replay_all_skills_frames.txt");
}
