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

void solid(LevelArt& art, int32_t x, int32_t y, int32_t w, int32_t h)
{
    for (int32_t j = std::max(y, 0); j < y + h && j < static_cast<int32_t>(art.size()); ++j)
        for (int32_t i = std::max(x, 0); i < x + w && i < static_cast<int32_t>(art[0].size()); ++i)
            art[static_cast<size_t>(j)][static_cast<size_t>(i)] = '#';
}

// A scene's level: terrain, its one entrance and its exit, and the objects it adds.
struct SceneLevel {
    LevelArt myArt = LevelArt(SceneHeight, std::string(SceneWidth, '.'));
    int32_t myEntranceX = 20, myEntranceGround = Ground;  // creatures drop onto this row
    int32_t mySecondEntranceX = -1;                // a second entrance on the same ground (creature 1 comes out of it)
    int32_t myExitX = 400, myExitGround = Ground;  // the exit box's left column and ground
    std::vector<std::pair<int32_t, int32_t>> mySteel;  // 32 x 32 steel blocks (block zones)
    int32_t myTime = 300;                              // seconds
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
    // Creature 0 after the skill was taken: its highest foot row, the states seen, where it ended.
    int32_t myTopY = SceneHeight;
    uint32_t myStates = 0;
    int32_t myFinalX = 0, myFinalY = 0, myFinalState = -1;
};

LevelBuilder sceneBuilder(const Scene& scene, const SceneLevel& level)
{
    LevelBuilder b;
    b.saveTarget(1).bonusTarget(1).time(static_cast<int16_t>(level.myTime)).theme(0).creatures(scene.myCount);
    b.skill(scene.mySkill, 10);
    b.terrain(level.myArt);
    // The generated entrance is 40 wide: creatures come out at its x + 14, 17 rows below its y.
    b.entrance(static_cast<int16_t>(level.myEntranceX - 14), static_cast<int16_t>(level.myEntranceGround - 17 - 24));
    if (level.mySecondEntranceX >= 0)
        b.entrance(static_cast<int16_t>(level.mySecondEntranceX - 14),
                   static_cast<int16_t>(level.myEntranceGround - 17 - 24));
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

    SceneRun play(const Scene& scene, bool withSkill)
    {
        LevelWorld& w = myWorld;
        SceneRun run;
        const char* trace = std::getenv("QV_SCENE_TRACE");  // 1: state changes, 2: also creature 0 each step
        std::vector<int32_t> lastStates;
        const auto assign = [&](int32_t step) {
            if (withSkill && run.myTakenStep == 0 && w.myCreaturesReleased > 0 &&
                *w.myCreatureX.at(0) >= scene.myAssignX) {
                w.mySelectedSlot = static_cast<uint8_t>(w.mySkillSlotCount - 1);
                if (w.assignSkill(0))
                    run.myTakenStep = step;
            }
        };
        const auto observe = [&](int32_t step) {
            for (int32_t c = 0; trace != nullptr && c < w.myCreaturesReleased; ++c) {
                const int32_t s = *w.myCreatureState.at(c);
                if (c >= static_cast<int32_t>(lastStates.size()))
                    lastStates.push_back(-1);
                if (s != lastStates[static_cast<size_t>(c)])
                    std::cout << scene.myName << (withSkill ? " with" : " without") << " step " << step << " creature "
                              << c << " x " << *w.myCreatureX.at(c) << " y " << *w.myCreatureY.at(c) << " state " << s
                              << "\n";
                lastStates[static_cast<size_t>(c)] = s;
            }
            if (run.myTakenStep == 0 || w.myCreaturesReleased == 0)
                return;
            const int32_t x = *w.myCreatureX.at(0), y = *w.myCreatureY.at(0), s = *w.myCreatureState.at(0);
            if (s != CreatureState_Gone) {
                run.myTopY = std::min(run.myTopY, y);
                run.myFinalX = x;
                run.myFinalY = y;
            }
            run.myFinalState = s;
            if (s >= 0 && s < 32)
                run.myStates |= 1u << s;
            if (trace != nullptr && trace[0] == '2' && withSkill) {
                const Animation* a = *w.myCreatureAnims.at(0);
                std::cout << scene.myName << " step " << step << " x " << x << " y " << y << " state " << s << " dir "
                          << *w.myCreatureDir.at(0) << " frame " << (a ? a->frame() : -1) << "\n";
            }
        };
        run.mySaved = playLevel(w, {}, SceneSteps, assign, observe).mySaved;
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
    // Climb: a wall 60 high across the way. The climber goes up its face, over its top and drops
    // the 60 rows on the far side alive; a walker turns at it and walks out of the level.
    list.push_back({"climb", 0, 1, 20,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, Ground, SceneWidth, SceneHeight - Ground);
                        solid(l.myArt, 200, Ground - 60, 16, 60);
                    },
                    1, nullptr});
    // Float: a ledge 200 rows above the ground; the floater sinks the whole way and lands alive.
    list.push_back({"float", 1, 1, 30,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, 60, 200, 6);
                        solid(l.myArt, 0, 260, SceneWidth, SceneHeight - 260);
                        l.myEntranceGround = 60;
                        l.myExitGround = 260;
                    },
                    1,
                    [](const SceneRun& r) -> std::string {
                        return (r.myStates & (1u << CreatureState_Float)) != 0 ? "" : "the creature never floated";
                    }});
    // Bomb: a low wall, 4 wide and 16 high, stands in the way. The bomb is given so that the fuse
    // runs out at the wall's face; the crater opens it and the second creature walks through.
    list.push_back({"bomb", 2, 2, 240 - 87,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, Ground, SceneWidth, SceneHeight - Ground);
                        solid(l.myArt, 0, Ground - 60, 6, 60);
                        solid(l.myArt, 240, Ground - 16, 4, 16);
                    },
                    1, nullptr});
    // Block: the exit lies behind the entrance and a cliff ahead. The blocker stands before the
    // cliff's edge and turns the others back to the exit.
    list.push_back({"block", 3, 3, 320,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, Ground, 360, SceneHeight - Ground);
                        l.myEntranceX = 200;
                        l.myExitX = 60;
                    },
                    2, nullptr});
    // Build: a 60 px gap with no bottom. The builder comes out of an entrance near the gap and
    // bridges it; the second creature, out of an entrance far back, reaches the bridge when it is
    // done and walks over it behind the builder.
    list.push_back({"build", 4, 2, 200 - 13,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, Ground, 200, SceneHeight - Ground);
                        solid(l.myArt, 260, Ground, SceneWidth - 260, SceneHeight - Ground);
                        l.myEntranceX = 150;
                        l.mySecondEntranceX = 20;
                    },
                    2, nullptr});
    // Clear ahead: a wall 40 wide and 80 high; the clearer punches through it and the other
    // creature, turned by the wall at the far side of the level, follows.
    list.push_back({"clear ahead", 5, 2, 200 - 14,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, Ground, SceneWidth, SceneHeight - Ground);
                        solid(l.myArt, 0, Ground - 60, 6, 60);
                        solid(l.myArt, 200, Ground - 80, 40, 80);
                    },
                    2, nullptr});
    // Clear down: the creatures walk on a floor 16 thick between two walls; the exit is in the
    // room below it. The digger opens the floor and both fall to the room, 60 rows at most.
    list.push_back({"clear down", 7, 2, 200,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, 150, SceneWidth, 16);
                        solid(l.myArt, 0, 210, SceneWidth, SceneHeight - 210);
                        solid(l.myArt, 0, 0, 6, SceneHeight);
                        solid(l.myArt, SceneWidth - 6, 0, 6, SceneHeight);
                        l.myEntranceGround = 150;
                        l.myExitX = 300;
                        l.myExitGround = 210;
                    },
                    2, nullptr});
    // Zone crawl: the walk ends on a steel pillar 128 rows above the ground. The crawler goes
    // down the pillar's face to the ground and walks on; a walker falls to its death.
    list.push_back({"zone crawl", 8, 1, 204,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, 112, 200, 8);
                        solid(l.myArt, 0, Ground, SceneWidth, SceneHeight - Ground);
                        for (int32_t y = 112; y < Ground; y += 32)
                            l.mySteel.push_back({200, y});
                        l.myEntranceGround = 112;
                    },
                    1, nullptr});
    // Throw: a wall 2 wide and 60 high stands far ahead; the stone thrown from 266 columns before
    // it meets it on its way down, 10 rows above the ground, and blows a hole there over a stub
    // low enough to step onto, through which the creatures walk.
    list.push_back({"throw", 9, 2, 100,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, Ground, SceneWidth, SceneHeight - Ground);
                        solid(l.myArt, 0, Ground - 60, 6, 60);
                        solid(l.myArt, 366, Ground - 60, 2, 60);
                    },
                    1, nullptr});
    // Long jump: a 100 px gap with no bottom; the jumper clears it.
    list.push_back({"long jump", 10, 1, 180,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, Ground, 200, SceneHeight - Ground);
                        solid(l.myArt, 300, Ground, SceneWidth - 300, SceneHeight - Ground);
                    },
                    1, nullptr});
    // Ceiling jump: a bottomless pit 80 wide under a ceiling 30 rows above the creatures' heads.
    // The jumper hangs under it, moves along it over the pit and drops where it ends.
    list.push_back({"ceiling jump", 12, 1, 170,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, Ground, 200, SceneHeight - Ground);
                        solid(l.myArt, 280, Ground, SceneWidth - 280, SceneHeight - Ground);
                        solid(l.myArt, 150, 180, 170, 13);
                    },
                    1, nullptr});
    // High jump: a cliff 100 high; the jumper lands on top of it, where the exit is.
    list.push_back({"high jump", 13, 1, 190,
                    [](SceneLevel& l) {
                        solid(l.myArt, 0, Ground, SceneWidth, SceneHeight - Ground);
                        solid(l.myArt, 260, 140, SceneWidth - 260, Ground - 140);
                        l.myExitGround = 140;
                    },
                    1, nullptr});
    return list;
}

TEST_F(SkillSceneTest, EverySkillDoesItsJob)
{
    const std::vector<Scene> all = scenes();
    for (int32_t n = 0; n < static_cast<int32_t>(all.size()); ++n) {
        const Scene& scene = all[static_cast<size_t>(n)];
        SCOPED_TRACE(scene.myName);
        ASSERT_EQ("", load(nullptr, n));
        const SceneRun with = play(scene, true);
        EXPECT_GT(with.myTakenStep, 0) << "the skill was never taken";
        EXPECT_GE(with.mySaved, scene.mySaved) << "with the skill; creature 0 ends at " << with.myFinalX << ", "
                                               << with.myFinalY << " in state " << with.myFinalState;
        if (scene.myCheck) {
            EXPECT_EQ("", scene.myCheck(with));
        }
        ASSERT_EQ("", load(nullptr, n));
        const SceneRun without = play(scene, false);
        EXPECT_LT(without.mySaved, scene.mySaved) << "without the skill";
    }
}

}  // namespace
