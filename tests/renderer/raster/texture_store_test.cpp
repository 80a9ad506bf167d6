// The texture store: slots, size checks, texel codecs, lines, fills, copies and mip chains.
#include "tests/renderer/raster/raster_fixture.h"

#include "core/base/Memory.h"

#include <cstring>
#include <vector>

namespace {

// The low byte agrees with the texel size the tests count on: 0x21302 gives 2 bytes, so a 4x4
// level takes 32, and 0x1E4410 gives 16, the four 32-bit words of ARGB_fixed.
constexpr uint32_t R4G4B4 = 0x11302;
constexpr uint32_t R5G6B5 = 0x21302;
constexpr uint32_t A1R5G5B5 = 0x45402;
constexpr uint32_t A4R4G4B4 = 0x65402;
constexpr uint32_t X14R6G6B6 = 0x81304;
constexpr uint32_t R8G8B8 = 0x90303;
constexpr uint32_t X8R8G8B8 = 0xB0304;
constexpr uint32_t A8R8G8B8 = 0xC4404;
constexpr uint32_t ARGB_fixed = 0x1E4410;
constexpr uint32_t L8 = 0x280101;
constexpr uint32_t A8 = 0x296101;
constexpr uint32_t I8 = 0x2A4101;
constexpr uint32_t A8L8 = 0x2B4202;
constexpr uint32_t Z32 = 0x520104;

// A new store for each test, so slot numbers start at 0 and tests may rely on exact indices. Slots
// left in use are given up with the store in TearDown.
class TextureStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        myStore = TextureStore::create();
        ASSERT_NE(myStore, nullptr);
    }
    void TearDown() override { TextureStore::destroy(myStore); }

    struct Argb {
        uint8_t a, r, g, b;
    };
    // The colour starts as 1, 2, 3, 4 so that a getPixel that writes nothing can be told from one
    // that reads zeros.
    Argb get(int32_t n, int32_t x, int32_t y) const
    {
        Argb c{1, 2, 3, 4};
        myStore->getPixel(n, x, y, c.a, c.r, c.g, c.b);
        return c;
    }
    // Points straight into the slot's buffer. Building or dropping a chain, changing the row
    // layout or resizing can replace that buffer, so fetch the pointer again after such a call.
    uint8_t* level(int32_t n, int32_t i) const { return myStore->slotLevel(n, i).as<uint8_t>(); }

    TextureStore* myStore = nullptr;
};

// slotCount is a high-water mark, not the number of slots in use: freeing 0 and 1 leaves it at 2.
// The search for a free slot takes the highest one below the mark, so 1 comes back before 0, and
// only then does the mark rise to 3.
TEST_F(TextureStoreTest, AddTakesTheLastFreeSlotBelowTheHighWaterMark)
{
    EXPECT_EQ(myStore->debugFontSmall(), -1);
    EXPECT_EQ(myStore->debugFontLarge(), -1);
    // The tag is kept in 16 bits, so 0x1FFFF reads back as 0xFFFF.
    const int32_t a = myStore->add(4, 4, R5G6B5, 0x1FFFF);
    const int32_t b = myStore->add(4, 4, R5G6B5, 2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(myStore->slotTag(a), 0xFFFFu);
    EXPECT_EQ(myStore->slotLayout(a), TextureLayout_Plain);
    EXPECT_EQ(myStore->slotLevelCount(a), 0);
    myStore->freeSlot(a);
    myStore->freeSlot(b);
    // A slot number of -1, which add returns on failure, may be passed to freeSlot and frees
    // nothing.
    myStore->freeSlot(-1);
    EXPECT_EQ(myStore->add(2, 2, L8, 0), 1);
    EXPECT_EQ(myStore->slotCount(), 2);
    EXPECT_EQ(myStore->add(2, 2, L8, 0), 0);
    EXPECT_EQ(myStore->add(2, 2, L8, 0), 2);
    EXPECT_EQ(myStore->slotCount(), 3);
}

// With the table full, add reports -1 instead of reusing a slot. After 100 and 7 are freed the
// higher one is taken, whatever the order of freeing.
TEST_F(TextureStoreTest, FullTableAndRefusedSizesTakeNoSlot)
{
    for (int32_t i = 0; i < TextureStore_SlotCapacity; ++i) {
        ASSERT_EQ(myStore->add(1, 1, L8, 0), i);
    }
    EXPECT_EQ(myStore->add(1, 1, L8, 0), -1);
    myStore->freeSlot(100);
    myStore->freeSlot(7);
    EXPECT_EQ(myStore->add(1, 1, L8, 0), 100);

    TextureStore* other = TextureStore::create();
    ASSERT_NE(other, nullptr);
    struct Case {
        int32_t w, h;
        uint32_t format;
    };
    const Case refused[] = {
        {65536, 1, L8},                                             // wider than the 16-bit field
        {1, 65536, L8},   {-1, 4, L8}, {65535, 65535, ARGB_fixed},  // 68 GB: beyond 32 bits
        {0, 4, L8},                                                 // nothing to allocate
        {4, 4, 0x328300},                                           // a format of no whole bytes per texel
    };
    for (const Case& k : refused) {
        EXPECT_EQ(other->add(k.w, k.h, k.format, 0), -1) << k.w << "x" << k.h;
    }
    // A refused add must leave the high-water mark where it was, or each failure would use up a
    // slot number.
    EXPECT_EQ(other->slotCount(), 0);
    {
        MemFailGuard guard(0);
        // The size is valid here, so this reaches the allocation; its failure must be reported in
        // the same way as a refused size.
        EXPECT_EQ(other->add(4, 4, L8, 0), -1);
    }
    EXPECT_EQ(other->slotCount(), 0);
    TextureStore::destroy(other);
}

// Writes one texel and reads it back. Narrow channels keep their high bits and fill the rest with
// zeros: 0xFF in five bits returns 0xF8, and 0x86 in six bits returns 0x84. Formats without alpha
// read as 255, a one-bit alpha is the top bit of the input (0x80 gives 255, 0x7F gives 0), and the
// single-channel colour formats store red.
TEST_F(TextureStoreTest, TexelCodecsRoundTrip)
{
    struct Case {
        uint32_t format;
        Argb put;
        Argb want;
    };
    const Case cases[] = {
        {R4G4B4, {0x12, 0xAB, 0xCD, 0xEF}, {255, 0xA0, 0xC0, 0xE0}},
        {R5G6B5, {0x12, 0xFF, 0x86, 0x0F}, {255, 0xF8, 0x84, 0x08}},
        {A1R5G5B5, {0x80, 0x0F, 0xFF, 0x10}, {255, 0x08, 0xF8, 0x10}},
        {A1R5G5B5, {0x7F, 0, 0, 0}, {0, 0, 0, 0}},
        {A4R4G4B4, {0x9A, 0x10, 0x2F, 0xF0}, {0x90, 0x10, 0x20, 0xF0}},
        {X14R6G6B6, {0x00, 0xFF, 0x80, 0x04}, {255, 0xFC, 0x80, 0x04}},
        {R8G8B8, {0x00, 1, 2, 3}, {255, 1, 2, 3}},
        {A8R8G8B8, {9, 1, 2, 3}, {9, 1, 2, 3}},
        {ARGB_fixed, {0xFF, 0x80, 0x01, 0}, {0xFF, 0x80, 0x01, 0}},
        {L8, {0x10, 0x77, 0x22, 0x33}, {255, 0x77, 0x77, 0x77}},
        {A8, {0x66, 0x77, 0x22, 0x33}, {0x66, 0, 0, 0}},
        {I8, {0x10, 0x77, 0x22, 0x33}, {0x77, 0x77, 0x77, 0x77}},
        {A8L8, {0x80, 0x40, 0x11, 0x22}, {0x80, 0x40, 0x40, 0x40}},
        {Z32, {0, 0x5A, 0, 0}, {255, 0x5A, 0x5A, 0x5A}},
    };
    for (const Case& k : cases) {
        const int32_t n = myStore->add(3, 2, k.format, 0);
        ASSERT_GE(n, 0);
        // The last texel of a 3x2 image, so both the row pitch and the texel size enter the
        // address.
        myStore->putPixel(n, 2, 1, k.put.a, k.put.r, k.put.g, k.put.b);
        const Argb got = get(n, 2, 1);
        EXPECT_EQ(got.a, k.want.a) << std::hex << k.format;
        EXPECT_EQ(got.r, k.want.r) << std::hex << k.format;
        EXPECT_EQ(got.g, k.want.g) << std::hex << k.format;
        EXPECT_EQ(got.b, k.want.b) << std::hex << k.format;
        myStore->freeSlot(n);
    }
    // Memory order of the multi-byte layouts.
    const int32_t rgb = myStore->add(1, 1, R8G8B8, 0);
    myStore->putPixel(rgb, 0, 0, 0, 0x11, 0x22, 0x33);
    EXPECT_EQ(level(rgb, 0)[0], 0x11);  // red first
    const int32_t fixed = myStore->add(1, 1, ARGB_fixed, 0);
    myStore->putPixel(fixed, 0, 0, 0x12, 0x34, 0x56, 0x78);
    int32_t words[4];
    std::memcpy(words, level(fixed, 0), 16);
    EXPECT_EQ(words[0], 0x1200);  // byte << 8, not byte * 257
    EXPECT_EQ(words[3], 0x7800);
    // Values are clamped before encoding.
    const int32_t argb = myStore->add(1, 1, A8R8G8B8, 0);
    // 300 must become 255 and -5 must become 0. Masking to eight bits would turn 300 into 44
    // instead.
    myStore->putPixel(argb, 0, 0, 300, -5, 255, 256);
    uint32_t word;
    std::memcpy(&word, level(argb, 0), 4);
    EXPECT_EQ(word, 0xFF00FFFFu);
}

// add accepts this format because its texel size is known, but there is no codec for it. Reads
// must leave the outputs alone and writes must leave the 16 bytes alone, including those made
// through fills and lines.
TEST_F(TextureStoreTest, FormatsOutsideTheTableAreLeftAlone)
{
    const int32_t n = myStore->add(2, 2, X8R8G8B8, 0);
    std::memset(level(n, 0), 0x5C, 16);
    const Argb got = get(n, 1, 1);
    EXPECT_EQ(got.a, 1);
    EXPECT_EQ(got.b, 4);
    myStore->putPixel(n, 0, 0, 1, 2, 3, 4);
    myStore->fillRect(n, 0, 0, 2, 2, 1, 2, 3, 4);
    myStore->drawLine(n, 0, 0, 1, 1, 1, 2, 3, 4);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(level(n, 0)[i], 0x5C);
    }
}

TEST_F(TextureStoreTest, LinesClipPerPointAndFillsClamp)
{
    const int32_t n = myStore->add(8, 8, L8, 0);
    std::memset(level(n, 0), 0, 64);
    // Both end points belong to the line, and the points at y = -3 to -1 are skipped one by one,
    // so rows 0 to 3 are drawn.
    myStore->drawLine(n, 5, -3, 5, 3, 255, 9, 0, 0);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(level(n, 0)[y * 8 + x], (x == 5 && y <= 3) ? 9 : 0) << x << "," << y;
        }
    }
    std::memset(level(n, 0), 0, 64);
    // Seven columns by three rows makes x the stepping axis. Drawing with the value 1 lets the
    // sums count texels: eight in total, one of them in column 0 at the end point (0, 4).
    myStore->drawLine(n, 7, 7, 0, 4, 255, 1, 0, 0);  // shallow, towards x = 0
    EXPECT_EQ(level(n, 0)[7 * 8 + 7], 1);
    int32_t column0 = 0;
    int32_t total = 0;
    for (int32_t y = 0; y < 8; ++y) {
        column0 += level(n, 0)[y * 8];
        for (int32_t x = 0; x < 8; ++x) {
            total += level(n, 0)[y * 8 + x];
        }
    }
    EXPECT_EQ(column0, 1);
    EXPECT_EQ(level(n, 0)[4 * 8], 1);
    EXPECT_EQ(total, 8);  // one texel per column

    const int32_t big = myStore->add(12, 12, L8, 0);
    std::memset(level(big, 0), 0, 144);
    // The corners are given in reverse and must be put in order. The far edges are excluded, so
    // columns and rows 2 to 9 are filled.
    myStore->fillRect(big, 10, 10, 2, 2, 0, 7, 0, 0);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 2 && y < 10;
            EXPECT_EQ(level(big, 0)[y * 12 + x], inside ? 7 : 0) << x << "," << y;
        }
    }
    myStore->fillRect(big, 11, 0, 40, 1, 0, 3, 0, 0);  // past the width: stops at the last column
    EXPECT_EQ(level(big, 0)[11], 3);
    // Byte 12 is the first texel of row 1, the place a fill that ran past the width would hit.
    EXPECT_EQ(level(big, 0)[12], 0);
    // Equal x edges enclose no columns, so the texel at (5, 5) keeps the 7 of the earlier fill.
    myStore->fillRect(big, 5, 5, 5, 9, 0, 99, 0, 0);  // empty
    EXPECT_EQ(level(big, 0)[5 * 12 + 5], 7);
}

// Texels go through decode and encode, not a byte copy, as the two formats differ in size. Source
// (3, 1) lands at (1 + 3, 3 + 1). Its colours, 0xF8, 24 and 8, fit 5-6-5 without loss, so the test
// can expect exact values.
TEST_F(TextureStoreTest, CopyRectConvertsFormats)
{
    const int32_t from = myStore->add(4, 2, A8R8G8B8, 0);
    const int32_t to = myStore->add(6, 6, R5G6B5, 0);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            myStore->putPixel(from, x, y, 255, 0xF8, 8 * x, 0x08 * y);
        }
    }
    myStore->copyRect(to, from, 0, 0, -1, -1, 1, 3);  // negative size: the whole source
    const Argb c = get(to, 1 + 3, 3 + 1);
    EXPECT_EQ(c.r, 0xF8);
    EXPECT_EQ(c.g, 24);
    EXPECT_EQ(c.b, 8);
}

TEST_F(TextureStoreTest, SquareChainLevelsAndAverages)
{
    const int32_t n = myStore->add(4, 4, R5G6B5, 0);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            // Steps of 8, 4 and 8 match the five, six and five stored bits, so level 0 holds these
            // values exactly.
            myStore->putPixel(n, x, y, 255, 8 * (x + 4 * y), 4 * (3 * x + y), 0xF8 - 8 * x);
        }
    }
    // Taken before the build, so the comparison does not depend on the buffer the chain lives in.
    std::vector<Argb> level0;
    for (int32_t i = 0; i < 16; ++i) {
        level0.push_back(get(n, i % 4, i / 4));
    }
    myStore->buildMipChain(n);
    EXPECT_EQ(myStore->slotLayout(n), TextureLayout_MipChain);
    // The count leaves out level 0: 4x4 is followed by 2x2 and 1x1.
    EXPECT_EQ(myStore->slotLevelCount(n), 2);
    EXPECT_EQ(level(n, 1) - level(n, 0), 32);  // level 0 is 32 bytes, level 1 follows
    // Level 0 is kept texel for texel.
    for (int32_t i = 0; i < 16; ++i) {
        const Argb c = get(n, i % 4, i / 4);
        EXPECT_EQ(c.r, level0[i].r);
        EXPECT_EQ(c.g, level0[i].g);
    }
    // Level 1 texel (0, 0): the truncated average of the 2x2 block.
    uint8_t texel[4];
    decodeTexel(level(n, 1), R5G6B5, texel);
    // Texels 0, 1, 4 and 5 form the top left 2x2 block of a four-wide image. For red, 0 + 8 + 32 +
    // 40 = 80, a quarter of which is 20, and the five stored bits keep 16.
    const int sumR = level0[0].r + level0[1].r + level0[4].r + level0[5].r;
    const int sumG = level0[0].g + level0[1].g + level0[4].g + level0[5].g;
    const int sumB = level0[0].b + level0[1].b + level0[4].b + level0[5].b;
    EXPECT_EQ(texel[1], (sumR >> 2) & 0xF8);
    EXPECT_EQ(texel[2], (sumG >> 2) & 0xFC);
    EXPECT_EQ(texel[3], (sumB >> 2) & 0xF8);
    // Level 2 (one texel, 4 bytes) follows level 1's 8 bytes and averages level 1.
    uint8_t l1[4][4];
    // Level 2 is built from the texels as stored in level 1, already truncated, so the expected
    // value has to start from these decoded texels and not from level 0.
    for (int i = 0; i < 4; ++i) {
        decodeTexel(level(n, 1) + 2 * i, R5G6B5, l1[i]);
    }
    decodeTexel(level(n, 1) + 8, R5G6B5, texel);
    EXPECT_EQ(texel[1], ((l1[0][1] + l1[1][1] + l1[2][1] + l1[3][1]) >> 2) & 0xF8);
    // Building again changes nothing.
    const Addr32 before = myStore->slotLevel(n, 0);
    myStore->buildMipChain(n);
    EXPECT_EQ(myStore->slotLevel(n, 0), before);
}

// The longer side decides the number of levels: 64x4 gives 6 and 2x1024 gives 10. A shorter side
// reaches 1 and stays there. With 6x64 only the longer side is a power of two and that is enough;
// with 3x5 it is not, and no chain is built.
TEST_F(TextureStoreTest, NonSquareChainsNeverHaveAnEmptyLevel)
{
    struct Case {
        int32_t w, h, levels;
    };
    const Case cases[] = {{64, 4, 6}, {1, 8, 3}, {8, 2, 3}, {2, 1024, 10}, {6, 64, 6}, {3, 5, 0}};
    for (const Case& k : cases) {
        const int32_t n = myStore->add(k.w, k.h, L8, 0);
        ASSERT_GE(n, 0);
        for (int32_t y = 0; y < k.h; ++y) {
            for (int32_t x = 0; x < k.w; ++x) {
                myStore->putPixel(n, x, y, 255, (x * 37 + y * 11) & 0xFF, 0, 0);
            }
        }
        myStore->buildMipChain(n);
        ASSERT_EQ(myStore->slotLevelCount(n), k.levels) << k.w << "x" << k.h;
        // Each recorded level follows the previous one at max(w >> j, 1) x max(h >> j, 1), at
        // least 4 bytes; the arena poisons what lies past the buffer, so a wrong size shows.
        for (int32_t j = 1; j < k.levels; ++j) {
            // The sides of the level before j. For 64x4, level 2 is 16x1 and takes 16 bytes, while
            // level 5 is 2x1 and would take 2, so it is raised to 4. L8 has one byte per texel,
            // which makes texel counts byte counts.
            const int32_t pw = std::max(k.w >> (j - 1), 1);
            const int32_t ph = std::max(k.h >> (j - 1), 1);
            EXPECT_EQ(level(n, j) - level(n, j - 1), std::max(pw * ph, 4)) << j;
        }
        myStore->freeSlot(n);
    }
}

// Once one side is down to 1 there is no 2x2 block to average, so the build must switch to pairs
// along the other side. Reading a second row or column there would take texels of the next level.
TEST_F(TextureStoreTest, OneDimensionalChainsAveragePairs)
{
    const int32_t wide = myStore->add(64, 4, L8, 0);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            // The largest value is 63 * 4 + 3 = 255, so nothing is clamped on the way in.
            myStore->putPixel(wide, x, y, 255, x * 4 + y, 0, 0);
        }
    }
    myStore->buildMipChain(wide);
    // Levels 2 to 6 are one texel high; level 3 averages horizontal pairs of level 2.
    for (int32_t k = 0; k < 8; ++k) {
        const int want = (level(wide, 2)[2 * k] + level(wide, 2)[2 * k + 1]) >> 1;
        EXPECT_EQ(level(wide, 3)[k], want) << k;
    }

    const int32_t tall = myStore->add(1, 8, L8, 0);
    for (int32_t y = 0; y < 8; ++y) {
        // Rows 0 to 3 hold 0, 11, 20 and 31. The pair sums 11 and 51 are odd, so the results 5 and
        // 25 also show that halves are dropped.
        myStore->putPixel(tall, 0, y, 255, 10 * y + (y & 1), 0, 0);
    }
    myStore->buildMipChain(tall);
    EXPECT_EQ(level(tall, 1)[0], (0 + 11) >> 1);   // rows 0 and 1
    EXPECT_EQ(level(tall, 1)[1], (20 + 31) >> 1);  // rows 2 and 3
}

TEST_F(TextureStoreTest, LayoutChangesKeepTexels)
{
    const int32_t n = myStore->add(4, 2, A8R8G8B8, 0);
    for (int32_t i = 0; i < 8; ++i) {
        myStore->putPixel(n, i % 4, i / 4, i, 10 + i, 20 + i, 30 + i);
    }
    myStore->buildMipChain(n);
    // Dropping a chain goes back to a plain buffer with level 0 only; the green values prove that
    // its texels came along.
    myStore->dropMipChain(n);
    EXPECT_EQ(myStore->slotLayout(n), TextureLayout_Plain);
    EXPECT_EQ(myStore->slotLevelCount(n), 0);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(get(n, i % 4, i / 4).g, 20 + i);
    }
    myStore->dropMipChain(n);  // plain stays plain
    EXPECT_EQ(myStore->slotLayout(n), TextureLayout_Plain);

    // A double-pitch slot of height 2: its rows lie twice the pitch apart in a buffer of
    // 2h - 1 rows, which the caller provides (here a 3-row slot whose height is then lowered).
    const int32_t d = myStore->add(4, 3, L8, 0);
    uint8_t* rows = level(d, 0);
    std::memset(rows, 0, 12);
    rows[0] = 1;
    rows[8 + 3] = 2;  // row 1 of the doubled layout
    // slot gives a const reference, so the cast is needed to lower the height. With height 2 the
    // layout spans 2 * 2 - 1 = 3 rows of 4 bytes, exactly the 12 bytes this slot was created with.
    TextureSlot& slot = const_cast<TextureSlot&>(myStore->slot(d));
    slot.myHeight = 2;
    myStore->markDoublePitch(d);
    EXPECT_EQ(myStore->slotLayout(d), TextureLayout_DoublePitch);
    myStore->compactRows(d);
    EXPECT_EQ(myStore->slotLayout(d), TextureLayout_Plain);
    EXPECT_EQ(level(d, 0)[0], 1);
    // Compacting moved row 1 from offset 8 to offset 4, so the byte written at 11 is now at 7.
    EXPECT_EQ(level(d, 0)[4 + 3], 2);

    // A chain marked double-pitch is dropped first.
    myStore->buildMipChain(n);
    myStore->markDoublePitch(n);
    EXPECT_EQ(myStore->slotLayout(n), TextureLayout_DoublePitch);
    EXPECT_EQ(myStore->slotLevelCount(n), 0);
}

// A buffer the store made holds its rows at the plain pitch: marking it double-pitch grows it to
// the 2h - 1 rows that layout spans (its bytes kept in place, the rest zero), so compacting and
// sampling read inside it.
TEST_F(TextureStoreTest, DoublePitchGrowsAStoreBufferToTheRowsItSpans)
{
    const int32_t n = myStore->add(3, 4, L8, 0);
    for (int32_t i = 0; i < 12; ++i) {
        myStore->putPixel(n, i % 3, i / 3, 255, 10 + i, 0, 0);
    }
    const Addr32 plain = myStore->slotLevel(n, 0);
    {
        // Growing the buffer needs an allocation. If it fails, the slot must not be marked, or
        // later reads would step at twice the pitch through a buffer that is too short.
        MemFailGuard guard(0);
        myStore->markDoublePitch(n);
    }
    EXPECT_EQ(myStore->slotLayout(n), TextureLayout_Plain);  // growth failed: nothing changed
    EXPECT_EQ(myStore->slotLevel(n, 0), plain);

    myStore->markDoublePitch(n);
    EXPECT_EQ(myStore->slotLayout(n), TextureLayout_DoublePitch);
    // Height 4 spans rows 0 to 6, so 7 rows of 3 bytes; a full 8 rows are not needed because
    // nothing follows the last used row.
    EXPECT_EQ(myStore->slotBytes(n), 3u * 7u);
    myStore->compactRows(n);  // reads rows 0, 2, 4 and 6 of the doubled buffer
    EXPECT_EQ(myStore->slotLayout(n), TextureLayout_Plain);
    EXPECT_EQ(myStore->slotBytes(n), 12u);
    // Old row 2, texels 16 to 18, becomes row 1. Old rows 1 and 3 fall between the rows read and
    // are lost, and rows 4 and 6 come from the zeroed part.
    const uint8_t expected[12] = {10, 11, 12, 16, 17, 18, 0, 0, 0, 0, 0, 0};  // rows 0, 2, 4, 6
    EXPECT_EQ(std::memcmp(level(n, 0), expected, 12), 0);

    // A resize of a marked slot gives it a plain-sized buffer again: compacting reads only
    // the rows that buffer holds.
    myStore->markDoublePitch(n);
    ASSERT_NE(myStore->resize(n, 2, 2), nullptr);
    std::memset(level(n, 0), 7, 4);
    myStore->compactRows(n);
    // The resized buffer holds 4 bytes. Row 0 lies inside it, but row 1 at twice the pitch would
    // start at offset 4, just past the end, so it must come out as zeros.
    const uint8_t shrunk[4] = {7, 7, 0, 0};
    EXPECT_EQ(std::memcmp(level(n, 0), shrunk, 4), 0);
}

// Building and dropping a chain both need a new buffer. When it cannot be had, the address, layout
// and level count must stay as they were, so the slot remains usable: the texel at (3, 3) still
// reads 0xF8 after both failures.
TEST_F(TextureStoreTest, FailedAllocationsLeaveTheSlotAsItWas)
{
    const int32_t n = myStore->add(8, 8, R5G6B5, 0);
    myStore->putPixel(n, 3, 3, 255, 0xF8, 0, 0);
    const Addr32 before = myStore->slotLevel(n, 0);
    {
        MemFailGuard guard(0);
        myStore->buildMipChain(n);
    }
    EXPECT_EQ(myStore->slotLayout(n), TextureLayout_Plain);
    EXPECT_EQ(myStore->slotLevelCount(n), 0);
    EXPECT_EQ(myStore->slotLevel(n, 0), before);
    // With memory available again the same call succeeds, so the failed attempt left nothing
    // behind that blocks it.
    myStore->buildMipChain(n);
    const Addr32 chain = myStore->slotLevel(n, 0);
    {
        MemFailGuard guard(0);
        myStore->dropMipChain(n);
    }
    EXPECT_EQ(myStore->slotLayout(n), TextureLayout_MipChain);
    EXPECT_EQ(myStore->slotLevelCount(n), 3);
    EXPECT_EQ(myStore->slotLevel(n, 0), chain);
    EXPECT_EQ(get(n, 3, 3).r, 0xF8);
}

// Powers of two up to 1024 give their exponent. Larger powers and other numbers give 0, the same
// answer as for 1, so a caller cannot tell a side of 1 from an unsupported one by this result
// alone.
TEST(TextureStoreHelpers, Log2ExactAndDebugTextHeight)
{
    EXPECT_EQ(log2Exact(1), 0);
    EXPECT_EQ(log2Exact(2), 1);
    EXPECT_EQ(log2Exact(1024), 10);
    EXPECT_EQ(log2Exact(2048), 0);
    EXPECT_EQ(log2Exact(6), 0);
    TextureStore* store = TextureStore::create();
    EXPECT_EQ(store->debugTextHeight(1), 10);
    EXPECT_EQ(store->debugTextHeight(0), 5);
    // Only 1 selects the taller font; an unknown font number falls back to the height 5.
    EXPECT_EQ(store->debugTextHeight(7), 5);
    TextureStore::destroy(store);
}

}  // namespace

namespace {

// A small font image of two colour bands 10 rows apart: glyph columns 4 to 6 hold the band
// number plus one,
// the top-left pixel (the spacer column) holds 9.
struct DebugFontFixture {
    // Entry 0 belongs to the space character. The remaining glyphs share one picture, three texels
    // wide from column 4, so the tests depend on widths and positions and not on which letter is
    // drawn.
    DebugGlyph glyphs[DebugFont_GlyphCount];
    int32_t image;
    int32_t target;

    explicit DebugFontFixture(TextureStore& store)
    {
        for (DebugGlyph& g : glyphs) {
            g = DebugGlyph{4, 0, 3};
        }
        glyphs[0] = DebugGlyph{1, 0, 1};  // space
        image = store.add(8, 20, 0x280101, 0);
        store.fillRect(image, 0, 0, 8, 20, 255, 0, 0, 0);
        store.fillRect(image, 4, 0, 7, 5, 255, 1, 0, 0);
        store.fillRect(image, 4, 10, 7, 15, 255, 2, 0, 0);
        store.fillRect(image, 0, 0, 1, 5, 255, 9, 0, 0);
        target = store.add(12, 5, 0x280101, 0);
        // 0xEE does not occur in the font image, so a column still holding it was not drawn.
        store.fillRect(target, 0, 0, 12, 5, 255, 0xEE, 0, 0);
    }
};

// Treats a byte as a texel, so it suits one-byte formats only.
std::vector<int> row0(const TextureStore& store, int32_t slot)
{
    const uint8_t* p = store.slotLevel(slot, 0).as<uint8_t>();
    return std::vector<int>(p, p + store.slotWidth(slot));
}

TEST(TextureStoreDebugText, DrawsGlyphsSpacersBandsAndClips)
{
    TextureStore* store = TextureStore::create();
    ASSERT_NE(store, nullptr);
    DebugFontFixture f(*store);
    // Drawing before a font is set must do nothing; the target keeps its background.
    store->drawDebugText(f.target, DebugFont_Small, "AA", 1, 0, 0, -1);  // no font yet
    EXPECT_EQ(row0(*store, f.target)[1], 0xEE);

    store->setDebugFont(DebugFont_Small, f.image, f.glyphs);
    EXPECT_EQ(store->debugFontSmall(), f.image);
    store->drawDebugText(f.target, DebugFont_Small, "A\nA", 1, 0, 0, -1);
    // The newline takes no space and starts no new row: the second glyph follows the first
    // directly. A glyph is three texels plus one spacer column, here 9, so the two cover columns 1
    // to 8.
    EXPECT_EQ(row0(*store, f.target), (std::vector<int>{0xEE, 1, 1, 1, 9, 1, 1, 1, 9, 0xEE, 0xEE, 0xEE}));
    const uint8_t* last = store->slotLevel(f.target, 0).as<uint8_t>() + 4 * 12;
    // Row 4, column 2, inside the first glyph.
    EXPECT_EQ(last[2], 1);  // all five rows

    store->fillRect(f.target, 0, 0, 12, 5, 255, 0xEE, 0, 0);
    // A percent sign and a digit choose the colour band and draw nothing themselves. Band 1 holds
    // the value 2. The image has no band 9, and the second glyph still comes from band 1.
    store->drawDebugText(f.target, DebugFont_Small, "%1A%9A", 0, 0, 0, -1);
    EXPECT_EQ(row0(*store, f.target), (std::vector<int>{2, 2, 2, 9, 2, 2, 2, 9, 0xEE, 0xEE, 0xEE, 0xEE}));

    // Cut on the left: drawn from the first visible column; cut on the right: no spacer.
    store->fillRect(f.target, 0, 0, 12, 5, 255, 0xEE, 0, 0);
    // The glyph starts at column 1 and the left limit is 2, so its first column is lost while the
    // rest stay in place and are not shifted.
    store->drawDebugText(f.target, DebugFont_Small, "A", 1, 0, 2, -1);
    EXPECT_EQ(row0(*store, f.target),
              (std::vector<int>{0xEE, 0xEE, 1, 1, 9, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    store->fillRect(f.target, 0, 0, 12, 5, 255, 0xEE, 0, 0);
    // The right limit 6 is exclusive. The second glyph starts at column 5 and gets that one column
    // only.
    store->drawDebugText(f.target, DebugFont_Small, "AA", 1, 0, 0, 6);
    EXPECT_EQ(row0(*store, f.target), (std::vector<int>{0xEE, 1, 1, 1, 9, 1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    TextureStore::destroy(store);
}

TEST(TextureStoreDebugText, WidthFoldsLowercaseAndSkipsEscapes)
{
    TextureStore* store = TextureStore::create();
    ASSERT_NE(store, nullptr);
    DebugFontFixture f(*store);
    EXPECT_EQ(store->debugTextWidth(DebugFont_Small, "A"), 0);  // no font
    store->setDebugFont(DebugFont_Small, f.image, f.glyphs);
    // A glyph counts its width plus one for the spacer: 4 for a letter and 2 for the space. The
    // lowercase letter measures the same as the capital.
    EXPECT_EQ(store->debugTextWidth(DebugFont_Small, "A a"), 4 + 2 + 4);
    // The escape adds no width, and neither does a percent sign at the very end, which has no
    // digit after it.
    EXPECT_EQ(store->debugTextWidth(DebugFont_Small, "%1A%"), 4);
    EXPECT_EQ(store->debugTextWidth(DebugFont_Small, "\x7f~\x80"), 8);  // 127 and 126 fold; 128 does not count
    // The fonts are set separately, so the large one still measures 0.
    EXPECT_EQ(store->debugTextWidth(DebugFont_Large, "A"), 0);
    TextureStore::destroy(store);
}

}  // namespace
