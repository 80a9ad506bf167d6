// Span routines run by interpretSpanRoutine on a raster context in the low arena.
#include "core/streams/MemoryInputStream.h"
#include "renderer/RasterContext.h"
#include "renderer/Rasterizer.h"
#include "renderer/SpanInterpreter.h"
#include "renderer/SpanRoutineSet.h"
#include "tests/renderer/interp_encoder.h"
#include "tests/renderer/raster/raster_fixture.h"
#include "tests/renderer/span_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace armenc;

namespace {

// Runs small ARM routines through the interpreter on a 64 by 4 target and checks the returned
// status, the pixels and the context fields they leave behind. The fixture builds the target and
// points the context at its row 1; a test then loads a record with install(), which puts the
// routine's address in the context, and starts it with row(). Programs are either the flat-fill
// record read from disk or a few encoded instructions wrapped by crafted(). A stopped routine is
// removed from the context, so a test that runs several programs installs a new record for each.
// Two further checks tie the assembly include to the context's layout and draw a whole triangle
// through rasterisePlanes.
constexpr uint32_t kR5G6B5 = 0x21302;
constexpr int32_t kWidth = 64;
constexpr int32_t kRows = 4;

class SpanDrawTest : public RasterTest {
protected:
    void SetUp() override
    {
        RasterTest::SetUp();
        myTarget = new TestTarget(kWidth, kRows, kR5G6B5, kWidth * 2, 0x800 | 0x10000);
        myDisplay.myTarget = myTarget;
        myContext->bindTargetBuffers();
        myContext->myTargetHeight = kRows;
        myContext->myClipX0 = 0;
        myContext->myClipX1 = kWidth;
        // Row 1 has one row before it and two after, so a stray write on either side lands in the
        // block that onlyRowOneTouched() scans. Row and clip are set by hand because row() calls
        // the interpreter with no rasteriser in front of it.
        myContext->myColorRow = Addr32::fromPointer(myTarget->colorRow(1));
        myContext->myColorR = 255;
        myContext->myColorG = 128;
        myContext->myColorB = 0;
    }
    void TearDown() override
    {
        // The target and the records were made after the base fixture was set up, so they go
        // before it is torn down.
        mySet.unload();
        delete myTarget;
        RasterTest::TearDown();
    }

    // Loads a record blob into the set and installs it in the context.
    bool install(const SpanRoutine& blob)
    {
        MemoryInputStream stream;
        stream.setBuffer(blob.myWords, SpanRoutine::ByteSize);
        if (!mySet.load(stream, DataType_SpanRoutine)) {
            return false;
        }
        // load() appends, so the record just read is the last one. A refused blob returns above
        // and leaves the context's routine as it was.
        myContext->setSpanRoutine(mySet.routine(mySet.count() - 1));
        return true;
    }

    // The columns are 16.16 fixed point: 0x000A8000 is 10.5. The routine gets the context's
    // address in r0, which the crafted programs rely on, and install() must have set mySpanCode
    // first.
    SpanStatus row(int32_t xLeft, int32_t xRight)
    {
        return interpretSpanRoutine(myContext, myContext->mySpanCode, Addr32::fromPointer(myContext).value(),
                                    static_cast<uint32_t>(xLeft), static_cast<uint32_t>(xRight));
    }

    // Every byte of the colour block except row 1 still holds the fill pattern.
    bool onlyRowOneTouched() const
    {
        const uint8_t* block = myTarget->colorBlock();
        const uint8_t* row1 = myTarget->colorRow(1);
        for (size_t i = 0; i < myTarget->colorBlockBytes(); ++i) {
            // Row 1 is a half-open range of 128 bytes and is not judged here; tests that draw
            // compare it themselves. Nothing refills the block, so in a loop a stray write of one
            // pass also fails the passes after it.
            bool inRow = block + i >= row1 && block + i < row1 + kWidth * 2;
            if (!inRow && block[i] != 0xA5) {
                return false;
            }
        }
        return true;
    }

    // Wraps code words in a record that load() accepts. A Param_Key31 of 0 or more would make
    // load() check the perspective attribute against an attribute count that is not set here; -1
    // avoids that.
    SpanRoutine crafted(std::vector<uint32_t> code)
    {
        SpanRoutine r;
        for (size_t i = 0; i < code.size(); ++i) {
            r.code()[i] = code[i];
        }
        r.setParam(SpanRoutine::Param_DestinationFormat, static_cast<int32_t>(kR5G6B5));
        r.setParam(SpanRoutine::Param_Key31, -1);
        r.setParam(SpanRoutine::Param_RasterKind, 4);
        r.setParam(100, 0x600DF00D);
        return r;
    }

    TestTarget* myTarget = nullptr;
    SpanRoutineSet mySet;
};

}  // namespace

TEST_F(SpanDrawTest, FlatFillDrawsTheRowAsTheNativeLoop)
{
    SpanRoutine flat;
    ASSERT_TRUE(spanfix::readRecord(spanfix::spanDir() + "/flat_fill_r5g6b5.span", flat));
    ASSERT_TRUE(install(flat));
    // The left edge rounds as (0x000A8000 + 0x7FFF) >> 16 = 10 and the right as (0x00148000 +
    // 0x8000) >> 16 = 21, which is exclusive. In the next span 0x00308001 + 0x7FFF just reaches
    // 0x00310000, so it starts at 49.
    ASSERT_EQ(row(0x000A8000, 0x00148000), SpanStatus_Done);  // columns 10 to 20
    ASSERT_EQ(row(0x00308001, 0x00500000), SpanStatus_Done);  // 49 to the clip end
    // Starting from the target's fill pattern makes the comparison cover the untouched columns 0
    // to 9 and 21 to 48 as well.
    std::vector<uint16_t> expected(kWidth, 0xA5A5);
    spanfix::flatFillNative(expected.data(), 0, kWidth, 0x000A8000, 0x00148000, 255, 128, 0);
    spanfix::flatFillNative(expected.data(), 0, kWidth, 0x00308001, 0x00500000, 255, 128, 0);
    EXPECT_EQ(std::memcmp(expected.data(), myTarget->colorRow(1), kWidth * 2), 0);
    // A value worked out by hand, so that both loops cannot agree on a wrong pixel: 255 >> 3 = 31
    // and 128 >> 2 = 32 give 0xF800 | 0x0400.
    EXPECT_EQ(expected[10], 0xFC00);
    EXPECT_TRUE(onlyRowOneTouched());
}

TEST_F(SpanDrawTest, RoutinesReadTheirParametersThroughTheContext)
{
    // ldr r3, [r0, #mySpanCode]; ldr r3, [r3, #param 100 - 4]; str r3, [r0, #myScratch]
    const int32_t param100 = static_cast<int32_t>((SpanRoutine::ParamWord + 100 - SpanRoutine::CodeWord) * 4);
    // mySpanCode lies past the reach of a 12-bit offset: step r4 to it first.
    ASSERT_TRUE(install(crafted({dp(ADD, false, 4, 0, imm(0x1000)),
                                 ldr(3, 4, static_cast<int32_t>(offsetof(RasterContext, mySpanCode)) - 0x1000),
                                 dp(ADD, false, 3, 3, imm(static_cast<uint32_t>(param100) & 0xF00)),
                                 ldr(3, 3, param100 & 0xFF), str(3, 0, 0), bx(14)})));
    // mySpanCode addresses the first code word, not the record's start, so the parameter's
    // distance is counted from CodeWord. It is split in two: a distance of 0x7A4 would be added as
    // 0x700 and loaded at 0xA4.
    ASSERT_EQ(row(0, 0), SpanStatus_Done);
    EXPECT_EQ(static_cast<uint32_t>(myContext->myScratch[0]), 0x600DF00Du);
}

TEST_F(SpanDrawTest, RuleBreakersAreStoppedAndDisabled)
{
    // At 1108 this field is within a 12-bit offset of r0, while mySpanCode at 4120 is reached as
    // r4 + 24.
    const int32_t colorRow = static_cast<int32_t>(offsetof(RasterContext, myColorRow));
    // mySpanCode lies past the reach of a 12-bit offset: r4 = context + 0x1000.
    const int32_t spanCode = static_cast<int32_t>(offsetof(RasterContext, mySpanCode)) - 0x1000;
    const uint32_t r4High = dp(ADD, false, 4, 0, imm(0x1000));
    const int32_t colorBase = static_cast<int32_t>(offsetof(RasterContext, myColorBase));
    struct Row {
        const char* name;
        std::vector<uint32_t> code;
        SpanStatus status;
    };
    // The plane is 64 * 2 * 4 = 512 bytes, so base - 4 and base + 512 are the nearest words
    // outside it. The stack case moves r13 down by 0x600 + 8 = 1544 bytes, the whole stack area,
    // before it pushes four registers. b(-2) counts from two instructions ahead and so branches to
    // itself.
    const Row rows[] = {
        {"store just before the plane", {ldr(3, 0, colorBase), str(3, 3, -4), bx(14)}, SpanStatus_BadAccess},
        {"store past the last row",
         {ldr(3, 0, colorBase), dp(ADD, false, 3, 3, imm(kWidth * 2 * kRows)), str(3, 3, 0), bx(14)},
         SpanStatus_BadAccess},
        {"overwrite its own span code",
         {r4High, mov(3, imm(0x1000)), str(3, 4, spanCode), bx(14)},
         SpanStatus_BadAccess},
        {"redirect the colour row", {mov(3, imm(0x1000)), str(3, 0, colorRow), bx(14)}, SpanStatus_BadAccess},
        {"write its own record", {r4High, ldr(3, 4, spanCode), str(3, 3, 0), bx(14)}, SpanStatus_BadAccess},
        {"stack overflow below the stack area",
         {dp(SUB, false, 13, 13, imm(0x600)), dp(SUB, false, 13, 13, imm(8)), block(false, DB, 13, 0x000F, true),
          bx(14)},
         SpanStatus_BadAccess},
        {"loop forever", {b(-2)}, SpanStatus_Budget},
        {"no BX at all", {}, SpanStatus_OffCode},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Emptying the set makes the new record number 0, which the second installation below asks
        // for.
        mySet.unload();
        ASSERT_TRUE(install(crafted(r.code)));
        // Saved before the run, because a stopped routine has its address cleared from the
        // context.
        const uint32_t code = myContext->mySpanCode;
        const Addr32 rowBefore = myContext->myColorRow;
        EXPECT_EQ(row(0, kWidth << 16), r.status);
        EXPECT_TRUE(onlyRowOneTouched());
        EXPECT_EQ(myContext->myColorRow, rowBefore);
        EXPECT_EQ(myContext->mySpanCode, 0u);
        // Installed again, the disabled record does nothing.
        myContext->setSpanRoutine(mySet.routine(0));
        // The address is back and is the same as before, so the refusal that follows belongs to
        // the record and not to an empty mySpanCode.
        EXPECT_EQ(myContext->mySpanCode, code);
        EXPECT_EQ(row(0, kWidth << 16), SpanStatus_NoCode);
    }
}

TEST_F(SpanDrawTest, OnlyLiveRecordsRun)
{
    SpanRoutine flat;
    ASSERT_TRUE(spanfix::readRecord(spanfix::spanDir() + "/flat_fill_r5g6b5.span", flat));
    ASSERT_TRUE(install(flat));
    const uint32_t code = myContext->mySpanCode;
    // One word past the entry is still inside a live record, but a routine can be entered only at
    // its first code word.
    EXPECT_EQ(interpretSpanRoutine(myContext, code + 4, 0, 0, 0), SpanStatus_NoCode);
    EXPECT_EQ(interpretSpanRoutine(myContext, 0, 0, 0, 0), SpanStatus_NoCode);
    EXPECT_EQ(interpretSpanRoutine(nullptr, code, 0, 0, 0), SpanStatus_NoCode);
    mySet.unload();  // the record is gone: its old address is no routine any more
    EXPECT_EQ(interpretSpanRoutine(myContext, code, 0, 0, 0), SpanStatus_NoCode);
    EXPECT_TRUE(onlyRowOneTouched());
}

TEST(SpanDrawLayout, AssemblyOffsetsMatchTheContext)
{
    // A CTX_ name added to the include needs a line here too, since the number of names is
    // compared as well as their values.
    const std::map<std::string, size_t> fields = {
        {"CTX_SCRATCH", offsetof(RasterContext, myScratch)},
        {"CTX_PARAMS", offsetof(RasterContext, myParams)},
        {"CTX_CLIP_X0", offsetof(RasterContext, myClipX0)},
        {"CTX_CLIP_Y0", offsetof(RasterContext, myClipY0)},
        {"CTX_CLIP_X1", offsetof(RasterContext, myClipX1)},
        {"CTX_CLIP_Y1", offsetof(RasterContext, myClipY1)},
        {"CTX_COLOR_ROW", offsetof(RasterContext, myColorRow)},
        {"CTX_DEPTH_ROW", offsetof(RasterContext, myDepthRow)},
        {"CTX_DEPTH_WRITE", offsetof(RasterContext, myDepthWrite)},
        {"CTX_DEPTH_TEST", offsetof(RasterContext, myDepthTest)},
        {"CTX_COLOR_A", offsetof(RasterContext, myColorA)},
        {"CTX_COLOR_R", offsetof(RasterContext, myColorR)},
        {"CTX_COLOR_G", offsetof(RasterContext, myColorG)},
        {"CTX_COLOR_B", offsetof(RasterContext, myColorB)},
        {"CTX_SPAN_CODE", offsetof(RasterContext, mySpanCode)},
        {"CTX_STACK", offsetof(RasterContext, myInterpreterStack)},
        {"CTX_STACK_SIZE", sizeof(RasterContext::myInterpreterStack)},
    };
    FILE* f = std::fopen((spanfix::spanDir() + "/context.inc").c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::map<std::string, size_t> found;
    char line[256];
    while (std::fgets(line, sizeof(line), f) != nullptr) {
        char name[64];
        unsigned long value;
        // Both conversions must succeed, so comments, blank lines and other directives drop out.
        // The 63-character limit leaves room for the terminator in name.
        if (std::sscanf(line, " .equ %63[A-Z0-9_], %lu", name, &value) == 2 && std::strncmp(name, "CTX_", 4) == 0) {
            found[name] = value;
        }
    }
    std::fclose(f);
    // Must come before the loop: operator[] inserts 0 for a name the include lacks, which changes
    // the size and would equal a field at offset 0.
    EXPECT_EQ(found.size(), fields.size());
    for (const auto& field : fields) {
        EXPECT_EQ(found[field.first], field.second) << field.first;
    }
    // The test fixture's copy of the offsets, too.
    EXPECT_EQ(spanfix::kColorRow, offsetof(RasterContext, myColorRow));
    EXPECT_EQ(spanfix::kColorR, offsetof(RasterContext, myColorR));
    EXPECT_EQ(spanfix::kSpanCode, offsetof(RasterContext, mySpanCode));
    EXPECT_EQ(spanfix::kStack, offsetof(RasterContext, myInterpreterStack));
}

TEST_F(SpanDrawTest, FreedTextureSlotsAreNotTheRoutinesToRead)
{
    // ldr r3, [r0, #unit 0 level 0]; ldrh r3, [r3]; str r3, [r0, #myScratch]
    const int32_t level0 = static_cast<int32_t>(offsetof(RasterContext, myTextureUnits) + offsetof(TextureUnit, slot) +
                                                offsetof(TextureSlot, myLevels));
    // The routine follows the level address held in the texture unit, so the access is judged by
    // where that address leads and not by the context field it came from.
    ASSERT_TRUE(install(crafted({ldr(3, 0, level0), half(true, 3, 3, 0), str(3, 0, 0), bx(14)})));
    TextureStore* store = myContext->textures();
    const int32_t slot = store->add(4, 4, kR5G6B5, 0);
    ASSERT_GE(slot, 0);
    store->slotLevel(slot, 0).as<uint16_t>()[0] = 0x1234;
    myContext->bindTexture(0, slot);
    // This run shows that the read works while the slot is live, so the later failure can only
    // come from freeing it.
    ASSERT_EQ(row(0, 0), SpanStatus_Done);
    EXPECT_EQ(myContext->myScratch[0], 0x1234);

    store->freeSlot(slot);  // unit 0 still holds the freed block's address
    // Clears the 0x1234 of the first run; a zero afterwards shows that the routine stopped before
    // its store.
    myContext->myScratch[0] = 0;
    EXPECT_EQ(row(0, 0), SpanStatus_BadAccess);
    EXPECT_EQ(myContext->myScratch[0], 0);
}

TEST_F(SpanDrawTest, RoutinesWriteValueFieldsButNotAddressesOrBounds)
{
    struct Row {
        const char* name;
        size_t offset;
        bool writable;
    };
    // Each offset is the first byte of its field, and only that byte is tried.
    const Row rows[] = {
        {"scratch", offsetof(RasterContext, myScratch), true},
        {"current colour", offsetof(RasterContext, myColorR), true},
        {"depth write flag", offsetof(RasterContext, myDepthWrite), true},
        {"cull flag", offsetof(RasterContext, myCullEnabled), true},
        {"perspective flag", offsetof(RasterContext, myPerspective), true},
        {"texel addresses", offsetof(RasterContext, myTexelAddresses), true},
        {"clear depth", offsetof(RasterContext, myClearDepth), true},
        {"attribute steps", offsetof(RasterContext, myAttrDy), true},
        {"clip end column", offsetof(RasterContext, myClipX1), false},
        {"target height", offsetof(RasterContext, myTargetHeight), false},
        {"colour pitch", offsetof(RasterContext, myColorPitch), false},
        {"texture unit width",
         offsetof(RasterContext, myTextureUnits) + offsetof(TextureUnit, slot) + offsetof(TextureSlot, myWidth), false},
        {"vertex buffer size", offsetof(RasterContext, myVertexBufferWords), false},
        {"span attribute count", offsetof(RasterContext, mySpanAttrCount), false},
        {"span native flag", offsetof(RasterContext, mySpanNative), false},
        {"raster stage", offsetof(RasterContext, myRasterStage), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A refused store disables its record, so every row gets a fresh one.
        mySet.unload();
        // r4 := context + the offset above its low byte; strb r3, [r4, #low byte]
        const uint32_t offset = static_cast<uint32_t>(r.offset);
        // An offset such as 3696 = 0xE70 is reached as 0x0000, then 0xE00, then 0x70 in the store.
        // Each part fits an ARM immediate, and the split holds for offsets below 0x10000.
        ASSERT_TRUE(install(crafted({mov(3, imm(0x5A)), dp(ADD, false, 4, 0, imm(offset & 0xF000)),
                                     dp(ADD, false, 4, 4, imm(offset & 0x0F00)),
                                     single(false, true, 3, 4, static_cast<int32_t>(offset & 0xFF)), bx(14)})));
        const uint8_t before = reinterpret_cast<const uint8_t*>(myContext)[offset];
        EXPECT_EQ(row(0, 0), r.writable ? SpanStatus_Done : SpanStatus_BadAccess);
        // A refused store must also leave the byte unchanged, not just report the status.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(myContext)[offset], r.writable ? 0x5A : before);
    }
}

TEST_F(SpanDrawTest, OneDrawHasABudgetOfItsOwn)
{
    // Counts its calls in myScratch[0], then loops 2 x 0x1F0000 instructions: just under the
    // budget of one call, so only the draw's budget can stop it.
    ASSERT_TRUE(install(crafted({ldr(4, 0, 0), dp(ADD, false, 4, 4, imm(1)), str(4, 0, 0), mov(3, imm(0x1F0000)),
                                 dp(SUB, true, 3, 3, imm(1)), b(-3, GT), bx(14)})));
    // The 8 covers the instructions outside the loop: four before it and the final BX. Without
    // this margin a single call could hit its own limit and the test would prove nothing about the
    // draw.
    ASSERT_LT(2u * 0x1F0000u + 8u, kSpanInstructionBudget);
    // A triangle over 58 rows, every one inside the clip rows.
    myContext->myClipY0 = 0;
    // The clip reaches far below the 4 rows of the target, which is harmless for the plane because
    // this routine stores only to the scratch word.
    myContext->myClipY1 = 64;
    int32_t* v = myContext->myVertexBuffer.as<int32_t>();
    const int32_t corners[3][2] = {{0, 0}, {10, 0}, {0, 58}};
    PolygonList list{};
    list.count = 3;
    for (int32_t i = 0; i < 3; ++i) {
        // The corners lie 20 words apart in the vertex buffer, with x in word 9 and y in word 10,
        // both in 16.16.
        v[i * 20 + 9] = corners[i][0] << 16;
        v[i * 20 + 10] = corners[i][1] << 16;
        list.vertices[i] = Addr32::fromPointer(v + i * 20);
    }
    rasterisePlanes(myContext, &list);
    const int32_t calls = myContext->myScratch[0];
    // The counter is stored before the loop starts, so a call cut short is counted too: a budget
    // worth three and a half calls would leave 4, hence the + 1.
    EXPECT_LE(static_cast<uint32_t>(calls), kSpanDrawBudget / (2u * 0x1F0000u) + 1);
    EXPECT_GT(calls, 1);                   // the spans of one draw share the budget, not one span
    EXPECT_EQ(myContext->mySpanCode, 0u);  // stopped and no longer installed
    EXPECT_TRUE(onlyRowOneTouched());
}
