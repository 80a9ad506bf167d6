// Terrain masks, carving, rectangles and zones of the level world, on levels stated as pictures.
#include "tests/level/level_fixture.h"

#include <gtest/gtest.h>

namespace {

// Levels, stencils and expected results are drawn as rows of '#' and '.'; packLevelMask and this
// helper turn a drawing into a bit mask, which goes straight into the world's public fields or
// into a carve. After the call under test the masks are unpacked into drawings again, so a failed
// comparison prints two pictures. Terrain tests call setTerrain first, because unpacking relies on
// the level size it stores. The zone and slot tests skip it and fill just the fields they use.
ByteArray toByteArray(const Bytes& bytes)
{
    ByteArray a(static_cast<int32_t>(bytes.size()));
    for (int32_t i = 0; i < a.length(); ++i)
        *a.at(i) = bytes[static_cast<size_t>(i)];
    return a;
}

// Pixels are numbered x + y * width, lowest bit of a byte first, with no padding at the end of a
// row. In a level 5 wide, (2, 1) is pixel 7, the top bit of byte 0, and (3, 1) is pixel 8, the
// lowest bit of byte 1. The mask must hold width * height bits.
LevelArt maskArt(const LevelWorld& w, const ByteArray& mask)
{
    LevelArt art;
    for (int32_t y = 0; y < w.myLevelHeight; ++y) {
        std::string row;
        for (int32_t x = 0; x < w.myLevelWidth; ++x) {
            const int32_t p = x + y * w.myLevelWidth;
            row += ((*mask.at(p / 8) >> (p % 8)) & 1) ? '#' : '.';
        }
        art.push_back(row);
    }
    return art;
}

// A level world without an archive: the masks come straight from pictures.
class TerrainTest : public ::testing::Test {
protected:
    // The picture needs at least one row and rows of equal length, as the width is read from the
    // first. An omitted steel picture means no steel. The three masks are replaced, so a test can
    // call this again for a fresh start, but zones added earlier stay.
    void setTerrain(const LevelArt& solid, const LevelArt& steel = LevelArt())
    {
        myWorld.myLevelWidth = static_cast<int32_t>(solid[0].size());
        myWorld.myLevelHeight = static_cast<int32_t>(solid.size());
        myWorld.mySolidMask = toByteArray(packLevelMask(solid));
        LevelArt empty(solid.size(), std::string(solid[0].size(), '.'));
        myWorld.mySteelMask = toByteArray(packLevelMask(steel.empty() ? empty : steel));
        myWorld.myChangedMask = toByteArray(packLevelMask(empty));
    }
    LevelArt solid() const { return solidArt(myWorld); }
    LevelArt changed() const { return maskArt(myWorld, myWorld.myChangedMask); }

    // Declared before the world, which is given its address: the host is built first and destroyed
    // last.
    TestLevelHost myHost;
    LevelWorld myWorld{&myHost};
};

}  // namespace

TEST_F(TerrainTest, IsSolidHasACeilingAboveAndOpenSpaceAtTheSidesAndBottom)
{
    setTerrain({"##...", "#...#", "....#"});
    const LevelArt steel = {".....", "..#..", "....."};
    myWorld.mySteelMask = toByteArray(packLevelMask(steel));
    // The ceiling takes precedence over the sides: (-1, -1) is solid although (-1, 0) is open.
    // Without a bounds check (2, 3) would be pixel 17, past the two bytes of the mask.
    struct Case {
        int32_t x, y;
        bool solid;
    } cases[] = {
        {5, -1, true},  {0, -1, true},  {-1, -1, true}, {2, -100, true},                // above: ceiling
        {-1, 0, false}, {-1, 5, false}, {5, 1, false},  {2, 3, false},                  // sides and bottom
        {5, 5, false},  {1, 0, true},   {2, 0, false},  {4, 2, true},    {2, 1, true},  // steel only
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.solid, myWorld.isSolid(c.x, c.y)) << c.x << ", " << c.y;
    // The last pixel of a level whose size is not a multiple of 8 has its bit.
    EXPECT_EQ(2, myWorld.mySolidMask.length());
    // Pixel 4 + 2 * 5 = 14 is bit 6 of the second byte.
    EXPECT_TRUE(myWorld.isSolid(4, 2));
}

TEST_F(TerrainTest, CarvingClearsSolidAndMarksChangedButSparesSteelAndBlockZones)
{
    setTerrain({"########", "########", "########", "########"}, {"........", "..#.....", "........", "........"});
    myWorld.addBlockZone(4, 2, 1, 5);  // columns 4 and 5 from row 2, edges included
    const ByteArray stencil = toByteArray(packLevelMask({"#####", "#####", "#####"}));
    // The carve covers columns 1 to 5 of rows 1 to 3. In row 1 column 2 is steel and stays '#'; in
    // rows 2 and 3 the zone keeps columns 4 and 5, so columns 1 to 3 open.
    myWorld.carveStencil(stencil, 1, 1, 5, 3);
    EXPECT_EQ(LevelArt({"########", "#.#...##", "#...####", "#...####"}), solid());
    // The steel pixel carries a changed bit; the zone's pixels do not.
    EXPECT_EQ(LevelArt({"........", ".#####..", ".###....", ".###...."}), changed());
}

TEST_F(TerrainTest, CarvingIndexesTheStencilByTheCarveWidthAndSkipsPixelsOutsideTheLevel)
{
    setTerrain({"####", "####"});
    // Bits 1 and 3 of a stencil stored 4 wide: carved 3 wide they are (1, 0) and (0, 1).
    const ByteArray stencil = toByteArray(packLevelMask({".#.#"}));
    myWorld.carveStencil(stencil, 0, 0, 3, 2);
    EXPECT_EQ(LevelArt({"#.##", ".###"}), solid());

    // Left of the level: stencil column 0 falls outside, column 1 lands on x = 0.
    setTerrain({"####", "####"});
    // The skipped pixel (-1, 1) would have number -1 + 1 * 4 = 3, which is (3, 0): without the
    // check on x the carve would wrap round and open the end of the row above.
    myWorld.carveStencil(toByteArray(packLevelMask({".#..", "##.."})), -1, 0, 4, 2);
    EXPECT_EQ(LevelArt({".###", ".###"}), solid());
}

TEST_F(TerrainTest, CarvingReadsNoBitBeyondAShortStencil)
{
    setTerrain({"########", "########"});
    const ByteArray stencil = toByteArray({0xFF});  // 8 bits for a 8 x 2 carve
    // Row 1 would need stencil bits 8 to 15, which the single byte lacks; they count as unset, so
    // that row stays solid.
    myWorld.carveStencil(stencil, 0, 0, 8, 2);
    EXPECT_EQ(LevelArt({"........", "########"}), solid());
}

TEST_F(TerrainTest, SetSolidRectCoversTheRowsPastYButNotRowY)
{
    const LevelArt full = {"######", "######", "######", "######", "######"};
    const LevelArt empty = {"......", "......", "......", "......", "......"};
    // Downward covers rows y + 1 to y + h, upward rows y - h to y - 1: y = 1, h = 2 clears rows 2
    // and 3, while y = 3, h = 2 upward clears rows 1 and 2. Parts outside the level are clipped,
    // as when x = -2, w = 3 leaves just column 0.
    struct Case {
        const char* name;
        LevelArt start;
        int32_t x, y, w, h;
        bool downward, set;
        LevelArt solid;
    } cases[] = {
        {"down clear", full, 1, 1, 3, 2, true, false, {"######", "######", "#...##", "#...##", "######"}},
        {"up clear", full, 1, 3, 3, 2, false, false, {"######", "#...##", "#...##", "######", "######"}},
        {"down set", empty, 4, 2, 5, 9, true, true, {"......", "......", "......", "....##", "....##"}},
        {"up set off the left", empty, -2, 1, 3, 4, false, true, {"#.....", "......", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        setTerrain(c.start);
        myWorld.setSolidRect(c.x, c.y, c.w, c.h, 0x123456, c.downward, c.set, 1);
        EXPECT_EQ(c.solid, solid()) << c.name;
        // Changed bits go with clearing and never stand beside a solid bit.
        const LevelArt marks = changed();
        // The clearing cases start full, so an open pixel must have been opened by this call and
        // carry a mark. The setting cases start without marks and must end without them.
        for (int32_t y = 0; y < myWorld.myLevelHeight; ++y)
            for (int32_t x = 0; x < myWorld.myLevelWidth; ++x)
                EXPECT_EQ(c.set ? false : !myWorld.isSolid(x, y), marks[y][x] == '#') << c.name;
    }
    // Setting clears a changed bit left by a carve.
    setTerrain(full);
    // Row y itself is left out, so y = -1 is what reaches row 0.
    myWorld.setSolidRect(0, -1, 6, 1, 0, true, false, 0);
    myWorld.setSolidRect(0, -1, 2, 1, 0, true, true, 0);
    EXPECT_EQ("..####", changed()[0]);
}

TEST_F(TerrainTest, RectangleTestsIncludeEveryEdge)
{
    // The far edges x + w = 15 and y + h = 27 count as inside, so a width of 5 spans six columns,
    // 10 to 15.
    struct PointCase {
        int32_t px, py;
        bool inside;
    } points[] = {{10, 20, true}, {15, 20, true},  {10, 27, true},  {15, 27, true}, {12, 23, true},
                  {9, 23, false}, {16, 23, false}, {12, 19, false}, {12, 28, false}};
    for (const PointCase& c : points)
        EXPECT_EQ(c.inside, LevelWorld::pointInRect(c.px, c.py, 10, 20, 5, 7)) << c.px << ", " << c.py;
    // Touching is overlapping: a rectangle at x = 6 with width 4 ends at 10 and meets the left
    // edge, one at x = 5 ends at 9 and misses.
    struct RectCase {
        int32_t x, y, w, h;
        bool overlap;
    } rects[] = {{15, 20, 4, 4, true},  {6, 20, 4, 4, true},  {10, 27, 2, 2, true},  {10, 16, 2, 4, true},
                 {16, 20, 4, 4, false}, {5, 20, 4, 4, false}, {10, 28, 2, 2, false}, {11, 21, 1, 1, true}};
    for (const RectCase& c : rects)
        EXPECT_EQ(c.overlap, LevelWorld::rectsOverlap(10, 20, 5, 7, c.x, c.y, c.w, c.h)) << c.x << ", " << c.y;
}

TEST_F(TerrainTest, ZoneRecordsDependOnTheTheme)
{
    myWorld.myWaterZoneOffsets.resize(12);
    // Four numbers per kind of water: x and y offset from the piece, then width and height. Types
    // 24, 25 and 26 use rows 0, 1 and 2, so type 25 at (100, 50) gives (110, 60, 22, 22).
    const int32_t offsets[12] = {0, 10, 24, 22, 10, 10, 22, 22, 0, 10, 32, 22};
    for (int32_t i = 0; i < 12; ++i)
        *myWorld.myWaterZoneOffsets.at(i) = offsets[i];
    struct Case {
        int32_t theme, type;
        std::vector<int32_t> block, water;
    } cases[] = {
        {0, 24, {100, 50, 32, 32}, {100, 60, 24, 22}},
        {0, 25, {100, 50, 32, 32}, {110, 60, 22, 22}},
        {2, 26, {100, 50, 32, 32}, {100, 60, 32, 22}},
        {0, 27, {100, 50, 32, 32}, {}},
        {2, 31, {100, 50, 32, 32}, {}},
        {0, 23, {}, {}},
        {0, 32, {}, {}},
        {1, 24, {}, {}},
        {1, 27, {}, {}},
    };
    for (const Case& c : cases) {
        // Emptied so that the comparison sees this case's records alone.
        myWorld.myBlockZones.resize(0);
        myWorld.myWaterZones.resize(0);
        myWorld.myTheme = static_cast<uint8_t>(c.theme);
        myWorld.placeZone(c.type, 100, 50);
        std::vector<int32_t> block(myWorld.myBlockZones.data(),
                                   myWorld.myBlockZones.data() + myWorld.myBlockZones.length());
        std::vector<int32_t> water(myWorld.myWaterZones.data(),
                                   myWorld.myWaterZones.data() + myWorld.myWaterZones.length());
        EXPECT_EQ(c.block, block) << "theme " << c.theme << " type " << c.type;
        EXPECT_EQ(c.water, water) << "theme " << c.theme << " type " << c.type;
    }
    // The tests of one placed record, edges included.
    myWorld.myTheme = 0;
    myWorld.placeZone(25, 100, 50);
    // The water spans x 110 to 132 and y 60 to 82, so this is its far corner. Column 109 is
    // outside the water though still within the block zone, which starts at 100.
    EXPECT_TRUE(myWorld.pointInWaterZone(132, 82));
    EXPECT_FALSE(myWorld.pointInWaterZone(109, 82));
    EXPECT_TRUE(myWorld.pointInBlockZone(100, 50));
    EXPECT_TRUE(myWorld.rectInBlockZone(132, 82, 5, 5));
    EXPECT_FALSE(myWorld.rectInBlockZone(133, 82, 5, 5));
}

TEST_F(TerrainTest, WaterZonesNeedTheirRowOfTheTable)
{
    // Kind 2 would read entries 8 to 11, past the end, and kind -1 entries before the start;
    // neither may add a record. Kind 1 fits exactly and adds one record of four numbers.
    myWorld.myWaterZoneOffsets.resize(8);  // kinds 0 and 1 only
    myWorld.addWaterZone(0, 0, 2);
    myWorld.addWaterZone(0, 0, -1);
    EXPECT_EQ(0, myWorld.myWaterZones.length());
    myWorld.addWaterZone(0, 0, 1);
    EXPECT_EQ(4, myWorld.myWaterZones.length());
}

TEST_F(TerrainTest, NoSkillSlotsSelectsNoSlot)
{
    EXPECT_EQ(-1, myWorld.selectedSkillIndex());
    myWorld.mySkillSlotCount = 3;
    myWorld.mySkillIds.resize(3);
    myWorld.mySkillCounts.resize(3);
    // Slots count backwards from the skill order: index = count - 1 - slot, so slot 0 of 3 is
    // skill index 2. Slot 3 would give -1, the same answer as having no slots.
    myWorld.mySelectedSlot = 0;
    EXPECT_EQ(2, myWorld.selectedSkillIndex());
    myWorld.mySelectedSlot = 2;
    EXPECT_EQ(0, myWorld.selectedSkillIndex());
    myWorld.mySelectedSlot = 3;
    EXPECT_EQ(-1, myWorld.selectedSkillIndex());
}
