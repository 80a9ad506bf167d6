// Every skill doing its job with the generated art: for each skill a small scene, written with
// the level builder and added to the generated archive, in which creature 0 is given the skill
// where it is needed. With the skill the scene's creatures are saved; without it they are not,
// so the obstacle really asks for the skill.
#include "tests/tools/content_level_fixture.h"

#include "core/resources/ResourceArchive.h"
#include "tools/writer/LevelBuilder.h"

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int32_t SceneWidth = 480, SceneHeight = 320;
// The ground row of most scenes.
constexpr int32_t Ground = 240;
constexpr int32_t SceneSteps = 6000;

void solid(LevelArt& art, int32_t x, int32_t y, int32_t w, int32_t h, char c = '#')
{
    for (int32_t j = std::max(y, 0); j < y + h && j < static_cast<int32_t>(art.size()); ++j)
        for (int32_t i = std::max(x, 0); i < x + w && i < static_cast<int32_t>(art[0].size()); ++i)
            art[static_cast<size_t>(j)][static_cast<size_t>(i)] = c;
}

[[maybe_unused]] void clear(LevelArt& art, int32_t x, int32_t y, int32_t w, int32_t h) { solid(art, x, y, w, h, '.'); }

// A scene's level: terrain, its one entrance and its exit, and the objects it adds.
struct SceneLevel {
    LevelArt myArt = LevelArt(SceneHeight, std::string(SceneWidth, '.'));
    int32_t myEntranceX = 20, myEntranceGround = Ground;  // creatures drop onto this row
    int32_t myExitX = 400, myExitGround = Ground;         // the exit box's left column and ground
    std::vector<std::pair<int32_t, int32_t>> mySteel;     // 32 x 32 steel blocks (block zones)
    int32_t myTime = 300;                                 // seconds
};

struct Scene {
    const char* myName;
    int8_t mySkill;
    int8_t myCount;
    // Creature 0 is given the skill in the first step in which it is out and its X has reached
    // this column (it walks right); refused tries are made again in the next steps.
    int32_t myAssignX;
    std::function<void(SceneLevel&)> myBuild;
    // With the skill at least this many are saved; without it fewer.
    int32_t mySaved;
    // A further check of the run with the skill: empty when it holds, else what went wrong.
    std::function<std::string(const struct SceneRun&)> myCheck;
};

struct SceneRun {
    int32_t mySaved = 0;
    int32_t myTakenStep = 0;  // 0: never taken
    // Creature 0 after the skill was taken: the highest and lowest foot rows, the states seen.
    int32_t myTopY = SceneHeight, myBottomY = 0;
    uint32_t myStates = 0;
    int32_t myFinalX = 0, myFinalY = 0, myFinalState = -1;
    int32_t myTurns = 0;  // changes of direction of creature 0 after the skill
    LevelArt mySolidAfter;
};

LevelBuilder sceneBuilder(const Scene& scene, const SceneLevel& level)
{
    LevelBuilder b;
    b.saveTarget(1).bonusTarget(1).time(static_cast<int16_t>(level.myTime)).theme(0).creatures(scene.myCount);
    b.skill(scene.mySkill, 10);
    b.terrain(level.myArt);
    // The generated entrance is 40 wide: creatures come out at its x + 14, 17 rows below its y.
    b.entrance(static_cast<int16_t>(level.myEntranceX - 14), static_cast<int16_t>(level.myEntranceGround - 17 - 24));
    // The theme's exit box is (23, 35, 12, 21) from the exit's position: its bottom 6 rows into the ground.
    b.exit(static_cast<int16_t>(level.myExitX - 23), static_cast<int16_t>(level.myExitGround + 6 - 56));
    for (const auto& s : level.mySteel)
        b.object(6, static_cast<int16_t>(s.first), static_cast<int16_t>(s.second));
    return b;
}

std::vector<Scene> scenes();

class SkillSceneTest : public ContentLevelTest {
protected:
    // Every scene's level added to the generated archive's entries, under keys it leaves free.
    Bytes archiveBytes(const Bytes& generated) override
    {
        MemoryFileSystem files;
        files.put(u"generated.big", generated);
        ResourceArchive archive;
        if (!archive.open(u"generated.big", &files))
            return generated;
        ArchiveWriter writer;
        std::vector<uint16_t> freeKeys;
        for (uint32_t key = 0; key <= ArchiveKeyMask; ++key) {
            if (archive.indexOf(key) < 0) {
                freeKeys.push_back(static_cast<uint16_t>(key));
                continue;
            }
            Bytes entry(archive.entrySize(key));
            if (!entry.empty() && !archive.readEntry(key, entry.data(), static_cast<uint32_t>(entry.size())))
                return generated;
            writer.addRawEntry(static_cast<uint16_t>(key), archive.entryType(key), entry);
        }
        size_t next = freeKeys.size();
        for (const Scene& scene : scenes()) {
            SceneLevel level;
            scene.myBuild(level);
            uint16_t keys[3];
            for (uint16_t& k : keys)
                k = next > 1 ? freeKeys[--next] : 0;
            sceneBuilder(scene, level).addTo(writer, keys[0], keys[1], keys[2]);
            myHost.myLevels.push_back({static_cast<int32_t>(0x03000000u | keys[0]),
                                       static_cast<int32_t>(0x03000000u | keys[1]),
                                       static_cast<int32_t>(0x03000000u | keys[2])});
        }
        return writer.build();
    }

    std::string loadScene(int32_t n)
    {
        myHost.mySet = nullptr;
        myWorld.reset();
        myWorld.preparePlay();
        myWorld.myLoadStage = 0;
        LevelLoadResult result = LevelLoad_InProgress;
        for (int32_t step = 0; step < 20 && result == LevelLoad_InProgress; ++step)
            result = myWorld.loadStep(n);
        return result == LevelLoad_Done ? std::string() : "load result " + std::to_string(result);
    }

    SceneRun play(const Scene& scene, bool withSkill)
    {
        LevelWorld& w = myWorld;
        if (w.myRandom)
            w.myRandom->seed(1);
        w.enterPlayState(PlayState_Tutorial);
        SceneRun run;
        const bool trace = std::getenv("QV_SCENE_TRACE") != nullptr;
        int32_t lastDir = -1;
        int32_t result = PlayState_Running;
        for (int32_t step = 1; result != FlowState_LevelResults && step <= SceneSteps; ++step) {
            if (w.myTutorialShowing)
                w.closePopups();
            if (withSkill && run.myTakenStep == 0 && w.myCreaturesReleased > 0 &&
                *w.myCreatureX.at(0) >= scene.myAssignX) {
                w.mySelectedSlot = static_cast<uint8_t>(w.mySkillSlotCount - 1);
                if (w.assignSkill(0))
                    run.myTakenStep = step;
            }
            result = w.step();
            if (run.myTakenStep > 0 && w.myCreaturesReleased > 0) {
                const int32_t x = *w.myCreatureX.at(0), y = *w.myCreatureY.at(0), s = *w.myCreatureState.at(0);
                const int32_t dir = *w.myCreatureDir.at(0);
                if (s != CreatureState_Gone) {
                    run.myTopY = std::min(run.myTopY, y);
                    run.myBottomY = std::max(run.myBottomY, y);
                    run.myFinalX = x;
                    run.myFinalY = y;
                    if (lastDir >= 0 && dir != lastDir)
                        ++run.myTurns;
                    lastDir = dir;
                }
                run.myFinalState = s;
                if (s >= 0 && s < 32)
                    run.myStates |= 1u << s;
                if (trace && withSkill) {
                    const Animation* a = *w.myCreatureAnims.at(0);
                    std::cout << scene.myName << " step " << step << " x " << x << " y " << y << " state " << s
                              << " dir " << dir << " frame " << (a ? a->frame() : -1) << "\n";
                }
            }
        }
        run.mySaved = w.myCreaturesSaved;
        return run;
    }
};

// The scenes. Most stand on flat ground at row Ground with the entrance at the left and the exit
// at the right; the skill's obstacle stands between them.
std::vector<Scene> scenes()
{
    std::vector<Scene> list;
    // Carve ahead: a 40 px wall, 80 high, between the creatures and the exit. The carver tunnels
    // through it, its feet staying on the tunnel's floor, and walks on beyond; the others follow.
    list.push_back({"carve ahead", 11, 3, 200 - 12 - 4,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, Ground, SceneWidth, SceneHeight - Ground);
                        solid(l.myArt, 200, Ground - 80, 40, 80);
                    },
                    3,
                    [](const SceneRun& r) -> std::string {
                        if (r.myTopY < Ground - 10)
                            return "the carver rose to row " + std::to_string(r.myTopY) + " in its tunnel";
                        return "";
                    }});
    // Carve diagonal: the creatures walk on a 160 px deep block of earth that ends 100 rows above
    // the ground beyond it. The carver digs down and out of the block's face low enough that its
    // fall is short; the others, turned by its working face, come back and follow it down.
    list.push_back({"carve diagonal", 6, 3, 220,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, 160, 300, SceneHeight - 160);
                        solid(l.myArt, 0, 80, 6, 80);  // the followers turn here while the carver digs
                        solid(l.myArt, 300, 260, SceneWidth - 300, SceneHeight - 260);
                        l.myEntranceGround = 160;
                        l.myExitGround = 260;
                    },
                    3, nullptr});
    return list;
}

TEST_F(SkillSceneTest, EverySkillDoesItsJob)
{
    const std::vector<Scene> all = scenes();
    for (int32_t n = 0; n < static_cast<int32_t>(all.size()); ++n) {
        const Scene& scene = all[static_cast<size_t>(n)];
        SCOPED_TRACE(scene.myName);
        ASSERT_EQ("", loadScene(n));
        const SceneRun with = play(scene, true);
        EXPECT_GT(with.myTakenStep, 0) << "the skill was never taken";
        EXPECT_GE(with.mySaved, scene.mySaved) << "with the skill; creature 0 ends at " << with.myFinalX << ", "
                                               << with.myFinalY << " in state " << with.myFinalState;
        if (scene.myCheck) {
            EXPECT_EQ("", scene.myCheck(with));
        }
        ASSERT_EQ("", loadScene(n));
        const SceneRun without = play(scene, false);
        EXPECT_LT(without.mySaved, scene.mySaved) << "without the skill";
    }
}

}  // namespace
