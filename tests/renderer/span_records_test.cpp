// The committed span-routine records: they pass the checker and draw what their native
// counterparts draw.
#include "renderer/SpanCheck.h"
#include "renderer/SpanInterpreter.h"
#include "renderer/SpanRoutine.h"
#include "tests/renderer/span_fixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace spanfix;

TEST(SpanRecords, CommittedRecordsPassTheChecker)
{
    const std::vector<std::string> names = allCommittedRecords();
    EXPECT_GE(names.size(), committedRecords().size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        SpanRoutine record;
        ASSERT_TRUE(readRecord(spanDir() + "/" + name + ".span", record));
        SpanCheckResult check = checkSpanRoutine(record);
        EXPECT_EQ(check.issue, SpanCheck_Ok) << spanCheckIssueName(check.issue) << " at code word " << check.index;
        EXPECT_EQ(record.myWords[0], 0u);
        EXPECT_GE(record.rasterKind(), 1);
        EXPECT_LE(record.rasterKind(), 4);
    }
}

TEST(SpanRecords, FlatFillMatchesTheNativeLoop)
{
    SpanRoutine record;
    ASSERT_TRUE(readRecord(spanDir() + "/flat_fill_r5g6b5.span", record));
    EXPECT_EQ(record.param(SpanRoutine::Param_DestinationFormat), 0x21302);

    struct Row {
        int32_t xLeft, xRight, clipX0, clipX1;
    };
    // Column rounding edges, clip edges, empty and reversed spans, odd and even starts.
    std::vector<Row> rows = {
        {0x000A8000, 0x00148000, 0, 64},   // 10.5 .. 20.5 draws 10 to 20
        {0x000A8001, 0x00148000, 0, 64},   // starts at 11
        {0x00000000, 0x00400000, 0, 64},   // the whole row
        {0x00000000, 0x00400000, 3, 61},   // clipped both sides
        {0x00500000, 0x00600000, 0, 64},   // wholly right of the clip
        {0x00200000, 0x00100000, 0, 64},   // reversed: nothing
        {0x00010000, 0x00020000, 0, 64},   // one pixel at an odd column
        {0x00020000, 0x00030000, 0, 64},   // one pixel at an even column
        {-0x00100000, 0x00118000, 0, 64},  // negative start
        {0x00010000, 0x00128000, 0, 64},   // odd start, 18 pixels
    };
    std::mt19937 random(1234);
    for (int i = 0; i < 300; ++i) {
        int32_t a = static_cast<int32_t>(random() % (80u << 16)) - (8 << 16);
        int32_t b = static_cast<int32_t>(random() % (80u << 16)) - (8 << 16);
        int32_t c0 = static_cast<int32_t>(random() % 20);
        rows.push_back({a < b ? a : b, a < b ? b : a, c0, 64 - static_cast<int32_t>(random() % 20)});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.xLeft << " .. " << row.xRight << " clip " << row.clipX0 << " .. "
                                        << row.clipX1);
        Scene scene(64);
        Scene reference(64);
        for (Scene* s : {&scene, &reference}) {
            s->setWord(kClipX0, static_cast<uint32_t>(row.clipX0));
            s->setWord(kClipX1, static_cast<uint32_t>(row.clipX1));
        }
        uint32_t r = random() & 0xFF, g = random() & 0xFF, b = random() & 0xFF;
        scene.setColor(r, g, b);
        SpanResult result = scene.run(record, static_cast<uint32_t>(row.xLeft), static_cast<uint32_t>(row.xRight));
        ASSERT_EQ(result.status, SpanStatus_Done);
        flatFillNative(reference.plane(), row.clipX0, row.clipX1, row.xLeft, row.xRight, r, g, b);
        EXPECT_EQ(scene.pixels, reference.pixels);
        EXPECT_TRUE(scene.guardsIntact());
    }
}

TEST(SpanRecords, FlatFillWithAClipPastThePlaneIsStoppedAtThePlaneEdge)
{
    // A context whose clip end lies past the bound plane: the routine would write past it.
    SpanRoutine record;
    ASSERT_TRUE(readRecord(spanDir() + "/flat_fill_r5g6b5.span", record));
    Scene scene(64);
    scene.setWord(kClipX1, 64 + 16);
    scene.setColor(255, 255, 255);
    SpanResult result = scene.run(record, 0, 80u << 16);
    EXPECT_EQ(result.status, SpanStatus_BadAccess);
    EXPECT_TRUE(scene.guardsIntact());
}
