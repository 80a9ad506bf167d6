// The level where every skill is taken and acts, among the traps of theme 0, and the script
// that plays it: shared by its golden replay and its golden frames.
#pragma once

#include "tests/level/replay_fixture.h"
#include "tests/level/worker_fixture.h"

#include <vector>

// Theme 0's grabber (its main and second animation) and snapper, with their images.
inline void addAllSkillsTrapArt(ArchiveWriter& writer)
{
    for (uint16_t sheet : {850, 477, 655, 409})
        addBlankSurface(writer, sheet, 8, 8);
    writer.addBlob(0x30A, sequenceAnimation({12, 6}, 32, 16));
    writer.addBlob(0x1DA, sequenceAnimation({8}, 16, 16));
}

// A floor over the whole level, walls at both ends, a low wall at 360 and a higher one at 460
// across the way, a zone piece on the floor at 100 (a block zone to crawl on), theme 0's grabber
// and snapper beyond the walls, the exit at the far end; every skill in its own slot.
inline LevelBuilder allSkillsLevel()
{
    LevelArt art = emptyArt(800, 240);
    fill(art, 0, 200, 800, 40);
    fill(art, 0, 0, 4, 200);
    fill(art, 796, 0, 4, 200);
    fill(art, 360, 160, 10, 40);
    fill(art, 460, 150, 10, 50);
    LevelBuilder b;
    b.creatures(20).time(100).terrain(art).entrance(20, 160).exit(740, 160).piece(27, 100, 190);
    b.object(3, 600, 170).object(5, 650, 195);
    for (int8_t s = 0; s < SkillIdCount; ++s)
        b.skill(s, 2);
    return b;
}

// Slot k holds skill k. A climber over the low wall into the snapper; a floater from the
// entrance; a bomb on the floor; the jumps, the zone crawl on the zone, a carve diagonally, a
// bridge and a throw on the way to the low wall; the low wall cleared through and the higher one
// carved through by the same creature, who walks on into the snapper; late on a blocker in front
// of the walls, a digger down through the floor near the entrance, and the blocker bombed.
inline const std::vector<Assignment> AllSkillsScript = {
    {100, SkillId_Climb, 0},     {137, SkillId_Float, 1},        {252, SkillId_Bomb, 2},
    {363, SkillId_LongJump, 3},  {399, SkillId_ZoneCrawl, 4},    {527, SkillId_CarveDiagonal, 7},
    {535, SkillId_Build, 5},     {688, SkillId_Throw, 8},        {762, SkillId_ClearAhead, 6},
    {780, SkillId_HighJump, 10}, {881, SkillId_CeilingJump, 11}, {912, SkillId_CarveAhead, 6},
    {1153, SkillId_Block, 13},   {1269, SkillId_ClearDown, 19},  {1320, SkillId_Bomb, 13},
};
