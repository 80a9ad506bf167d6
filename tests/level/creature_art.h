// Creature art for tests and benchmarks: the creature and entrance animations with chosen
// sequence lengths, so a test knows on which step a timed state ends, and level pictures.
//
// The creature animation's sequences: 0 and 1 walking, 2 exit, 3 fuse out, 4 drown, 5 fall,
// 6 trap death, 7 splat, 8 and 9 climbing. The entrance plays 3 frames and is 32 wide, so a
// creature comes out 10 right of and 17 below its entrance's position.
#pragma once

#include "level/LevelWorld.h"
#include "surface/Surface.h"
#include "surface/SurfaceTypes.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/LevelBuilder.h"

#include <string>
#include <vector>

// A blank R5G6B5 surface of w x h under the key, as the level tests' images are.
inline void addBlankSurface(ArchiveWriter& writer, uint16_t key, uint32_t w, uint32_t h)
{
    writer.addSurface(key,
                      {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, w}, {SurfaceAttr_Height, h}});
}

constexpr int32_t SeqExitFrames = 6;
constexpr int32_t SeqFuseOutFrames = 12;
constexpr int32_t SeqDrownFrames = 10;
constexpr int32_t SeqTrapDeathFrames = 5;
constexpr int32_t SeqSplatFrames = 9;
constexpr int32_t EntranceFrames = 3;
constexpr int32_t EntranceWidth = 32;
constexpr int32_t ReleaseDX = EntranceWidth / 2 - 6;
constexpr int32_t ReleaseDY = 17;
// A 32 x 16 animation of six frames on the entrance's sheet, for traps in tests.
constexpr int32_t TrapTestAnimation = 0x30003A0;

// One frame of one w x h part, played by sequences of the given lengths.
inline Bytes sequenceAnimation(const std::vector<int32_t>& lengths, int16_t w, int16_t h)
{
    AnimationWriter a;
    a.rect(0, 0, w, h).part(0, 0).frame({AnimationWriter::Entry{0, 0, 0}});
    for (int32_t n : lengths)
        a.sequence(std::vector<std::pair<uint8_t, int16_t>>(static_cast<size_t>(n), {0, 100}));
    return a.build();
}

// An art of the given size, empty but for the rows and columns a test fills.
inline LevelArt emptyArt(int32_t width, int32_t height)
{
    return LevelArt(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
}

inline void fill(LevelArt& art, int32_t x, int32_t y, int32_t w, int32_t h)
{
    for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i)
            art[static_cast<size_t>(j)][static_cast<size_t>(i)] = '#';
}

inline void addCreatureAnimations(ArchiveWriter& writer)
{
    addBlankSurface(writer, 373, 16, 20);
    addBlankSurface(writer, 842, 40, 20);
    writer.addBlob(AnimationId_Creature & 0x7FFF,
                   sequenceAnimation({8, 8, SeqExitFrames, SeqFuseOutFrames, SeqDrownFrames, 4, SeqTrapDeathFrames,
                                      SeqSplatFrames, 8, 8},
                                     12, 17));
    writer.addBlob(0x31D, sequenceAnimation({EntranceFrames}, EntranceWidth, 16));
    writer.addBlob(TrapTestAnimation & 0x7FFF, sequenceAnimation({6}, 32, 16));
}

constexpr int32_t BuildFrames = 8;  // the brick at frame 5, the climb at frame 7
constexpr int32_t ShrugFrames = 6;
constexpr int32_t ClearAheadFrames = 6;
constexpr int32_t CarveDiagonalFrames = 8;
constexpr int32_t ClearDownFrames = 5;
constexpr int32_t ThrowFrames = 8;
constexpr int32_t CarveAheadFrames = 12;  // 0 to 7 carve, 8 to 11 walk
constexpr int32_t CrawlFrames = 4;
constexpr int32_t JumpFrames = 4;

// The animations of the terrain-working states, the jumps and the zone crawl, each frame one
// 12 x 17 part of a 16 x 20 sheet.
inline void addWorkerAnimations(ArchiveWriter& writer)
{
    struct Own {
        int32_t myResource;
        int32_t mySheet;
        std::vector<int32_t> myLengths;
    };
    const Own own[] = {
        {0x3000313, 771, {BuildFrames, BuildFrames, ShrugFrames}},
        {0x30001C5, 619, {ClearAheadFrames, ClearAheadFrames}},
        {0x30002FC, 759, {CarveDiagonalFrames, CarveDiagonalFrames}},
        {0x3000142, 321, {ClearDownFrames}},
        {0x30001A0, 742, std::vector<int32_t>(8, CrawlFrames)},
        {0x3000149, 442, {ThrowFrames, ThrowFrames}},
        {0x3000194, 331, {JumpFrames, JumpFrames}},
        {0x300011B, 641, {CarveAheadFrames, CarveAheadFrames}},
        {0x3000190, 486, {JumpFrames, JumpFrames}},
        {0x300013B, 503, {JumpFrames, JumpFrames}},
    };
    for (const Own& o : own) {
        addBlankSurface(writer, static_cast<uint16_t>(o.mySheet), 16, 20);
        writer.addBlob(static_cast<uint16_t>(o.myResource & 0x7FFF), sequenceAnimation(o.myLengths, 12, 17));
    }
}
