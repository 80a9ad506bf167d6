// Span-routine sets: loading records and the entry, selection, save and unload.
#include "renderer/SpanRoutineSet.h"

#include "core/base/Memory.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceTypes.h"
#include "core/streams/MemoryInputStream.h"
#include "core/streams/MemoryOutputStream.h"
#include "tests/renderer/span_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A record with the given selection parameters and a code word that tells it apart.
SpanRoutine makeRecord(int32_t destination, int32_t source, uint32_t marker, int32_t key115 = 2, int32_t key2 = 0,
                       int32_t key31 = -1, int32_t key5 = 0)
{
    SpanRoutine r;
    r.code()[0] = 0xE12FFF1Eu;
    // Selection does not look at this word, so records with equal keys can still be told apart
    // through selected()->code()[1].
    r.code()[1] = marker;
    r.setParam(SpanRoutine::Param_DestinationFormat, destination);
    r.setParam(SpanRoutine::Param_SourceFormat, source);
    r.setParam(SpanRoutine::Param_Key115, key115);
    r.setParam(SpanRoutine::Param_Key2, key2);
    r.setParam(SpanRoutine::Param_Key31, key31);
    r.setParam(SpanRoutine::Param_Key5, key5);
    r.setParam(SpanRoutine::Param_RasterKind, 4);
    // With key31 at 0 or above, load() wants the perspective attribute below the attribute count.
    // One attribute makes attribute 0 valid; a count of 0 would have the record refused.
    r.setParam(SpanRoutine::Param_AttributeCount, key31 >= 0 ? 1 : 0);
    r.setParam(SpanRoutine::Param_PerspectiveAttribute, 128);  // attribute 0 when key31 >= 0
    return r;
}

std::vector<uint8_t> bytesOf(const SpanRoutine& r, uint32_t length = SpanRoutine::ByteSize)
{
    // A length below ByteSize cuts the record short, and a longer one leaves 0x5A after it:
    // ByteSize + 1 gives a single stray byte.
    std::vector<uint8_t> bytes(length, 0x5A);
    std::memcpy(bytes.data(), r.myWords, length < SpanRoutine::ByteSize ? length : SpanRoutine::ByteSize);
    return bytes;
}

bool feed(SpanRoutineSet& set, const std::vector<uint8_t>& bytes, uint32_t dataType = DataType_SpanRoutine)
{
    // Both kinds of load pass through here: DataType_SpanRoutine adds one record, while
    // TypeId_SpanRoutineSet replaces the set's own entry.
    MemoryInputStream stream;
    stream.setBuffer(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
    return set.load(stream, dataType);
}

constexpr int32_t kR5G6B5 = 0x21302;
constexpr int32_t kA8R8G8B8 = 0xC4404;

}  // namespace

TEST(SpanSet, SelectTakesTheFirstExactMatch)
{
    SpanRoutineSet set;
    EXPECT_FALSE(set.select(kR5G6B5, 0, 2, 0, -1, 0));  // empty set
    EXPECT_EQ(set.selected(), nullptr);

    ASSERT_TRUE(feed(set, bytesOf(makeRecord(kR5G6B5, kA8R8G8B8, 1))));
    ASSERT_TRUE(feed(set, bytesOf(makeRecord(kR5G6B5, kR5G6B5, 2))));
    ASSERT_TRUE(feed(set, bytesOf(makeRecord(kR5G6B5, kR5G6B5, 3))));  // same keys as 2
    // Differs from markers 2 and 3 in key31 alone, which is 0 here and -1 there.
    ASSERT_TRUE(feed(set, bytesOf(makeRecord(kR5G6B5, kR5G6B5, 4, 2, 0, 0, 0))));
    EXPECT_EQ(set.count(), 4);

    struct Row {
        // The keys stand in the order in which select() takes them.
        int32_t destination, source, key115, key2, key31, key5;
        uint32_t marker;  // 0: no match
    };
    const Row rows[] = {
        {kR5G6B5, kA8R8G8B8, 2, 0, -1, 0, 1}, {kR5G6B5, kR5G6B5, 2, 0, -1, 0, 2},  // ties go to the record loaded first
        {kR5G6B5, kR5G6B5, 2, 0, 0, 0, 4},                                         // key31 0 matches only 0
        {kR5G6B5, kR5G6B5, 2, 0, -1, -1, 0},                                       // -1 is no wildcard
        {kR5G6B5, kR5G6B5, 0, 0, -1, 0, 0},   {kA8R8G8B8, kR5G6B5, 2, 0, -1, 0, 0}, {kR5G6B5, kR5G6B5, 2, 1, -1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.marker);
        // Each select starts from a successful one, so a failing select must clear it.
        ASSERT_TRUE(set.select(kR5G6B5, kA8R8G8B8, 2, 0, -1, 0));
        // Every key must be equal. The last three rows each change one key of a record that
        // exists, or ask for a pair of formats that was not loaded, and must find nothing.
        bool found = set.select(row.destination, row.source, row.key115, row.key2, row.key31, row.key5);
        EXPECT_EQ(found, row.marker != 0);
        if (row.marker != 0) {
            ASSERT_NE(set.selected(), nullptr);
            EXPECT_EQ(set.selected()->code()[1], row.marker);
        } else {
            EXPECT_EQ(set.selected(), nullptr);
        }
    }
}

TEST(SpanSet, RecordLoadRefusesWhatDoesNotFit)
{
    SpanRoutine tooManyAttributes = makeRecord(kR5G6B5, 0, 1);
    // One past the limit of 20 attributes.
    tooManyAttributes.setParam(SpanRoutine::Param_AttributeCount, 21);
    SpanRoutine tooManyExtras = makeRecord(kR5G6B5, 0, 1);
    // Each count would pass alone; it is the sum, 12 + 9 = 21, that is too large.
    tooManyExtras.setParam(SpanRoutine::Param_AttributeCount, 12);
    tooManyExtras.setParam(SpanRoutine::Param_ExtraCount, 9);
    SpanRoutine negativeCount = makeRecord(kR5G6B5, 0, 1);
    // The sum would be -1 and so pass a test against the upper limit, which is why negative counts
    // need a case of their own.
    negativeCount.setParam(SpanRoutine::Param_ExtraCount, -1);
    SpanRoutine edgeWalkerOverfull = makeRecord(kR5G6B5, 0, 1);
    edgeWalkerOverfull.setParam(SpanRoutine::Param_RasterKind, 2);
    // Far below the general limit of 20, so this refusal comes from a tighter one that applies to
    // kind 2.
    edgeWalkerOverfull.setParam(SpanRoutine::Param_AttributeCount, 7);
    // Kinds 0 and 5 lie outside the 1 to 4 that the committed records keep to, yet load() takes
    // them: it does not judge the kind's range.
    SpanRoutine kindZero = makeRecord(kR5G6B5, 0, 1);
    kindZero.setParam(SpanRoutine::Param_RasterKind, 0);
    SpanRoutine kindFive = makeRecord(kR5G6B5, 0, 1);
    kindFive.setParam(SpanRoutine::Param_RasterKind, 5);
    // Perspective attribute 19 of a record without attributes: the vertex stage would write
    // word 33 of 14-word records.
    SpanRoutine perspectivePastCount = makeRecord(kR5G6B5, 0, 1, 2, 0, 0);
    perspectivePastCount.setParam(SpanRoutine::Param_AttributeCount, 0);
    perspectivePastCount.setParam(SpanRoutine::Param_PerspectiveAttribute, 128 + 19);
    // The boundary case: three attributes are numbered 0 to 2, so attribute 3 is the first one
    // missing. As in the other perspective cases key31 is 0, since with -1 a record without
    // attributes loads.
    SpanRoutine perspectiveAtCount = makeRecord(kR5G6B5, 0, 1, 2, 0, 0);
    perspectiveAtCount.setParam(SpanRoutine::Param_AttributeCount, 3);
    perspectiveAtCount.setParam(SpanRoutine::Param_PerspectiveAttribute, 128 + 3);
    SpanRoutine badPerspective = makeRecord(kR5G6B5, 0, 1, 2, 0, 0);
    badPerspective.setParam(SpanRoutine::Param_PerspectiveAttribute, 128 + 20);
    // The parameter holds 128 plus the attribute number, so 0 means attribute -128.
    SpanRoutine negativePerspective = makeRecord(kR5G6B5, 0, 1, 2, 0, 0);
    negativePerspective.setParam(SpanRoutine::Param_PerspectiveAttribute, 0);
    // Every limit is met exactly: 12 + 8 = 20 values, and attribute 11 is the last of the 12.
    SpanRoutine fullRow = makeRecord(kR5G6B5, 0, 1, 2, 0, 0);
    fullRow.setParam(SpanRoutine::Param_AttributeCount, 12);
    fullRow.setParam(SpanRoutine::Param_ExtraCount, 8);
    fullRow.setParam(SpanRoutine::Param_PerspectiveAttribute, 128 + 11);

    struct Row {
        const char* name;
        std::vector<uint8_t> blob;
        bool accepted;
    };
    const Row rows[] = {
        {"empty blob", {}, false},
        {"longer than a record", bytesOf(makeRecord(kR5G6B5, 0, 1), SpanRoutine::ByteSize + 1), false},
        {"more than 20 attributes", bytesOf(tooManyAttributes), false},
        {"attributes and extras past 20", bytesOf(tooManyExtras), false},
        {"negative extra count", bytesOf(negativeCount), false},
        {"edge walker with 7 attributes", bytesOf(edgeWalkerOverfull), false},
        {"rasteriser kind 0", bytesOf(kindZero), true},
        {"rasteriser kind 5", bytesOf(kindFive), true},
        {"perspective attribute past an empty attribute list", bytesOf(perspectivePastCount), false},
        {"perspective attribute equal to the count", bytesOf(perspectiveAtCount), false},
        {"perspective attribute 20", bytesOf(badPerspective), false},
        {"perspective attribute -128", bytesOf(negativePerspective), false},
        {"exactly full work area", bytesOf(fullRow), true},
        {"exactly one record", bytesOf(makeRecord(kR5G6B5, 0, 1)), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new set for each row, so the count after it can only be 0 or 1.
        SpanRoutineSet set;
        EXPECT_EQ(feed(set, row.blob), row.accepted);
        EXPECT_EQ(set.count(), row.accepted ? 1 : 0);
        // Records never move the state, whether accepted or refused; loading the set's own entry
        // does.
        EXPECT_EQ(set.state(), 0);
    }
}

TEST(SpanSet, ShortBlobFillsAZeroedRecord)
{
    // Only the code and parameters up to the rasteriser kind: the rest must read as zeros.
    SpanRoutine full = makeRecord(kR5G6B5, 0, 7);
    full.setParam(SpanRoutine::Param_SourceFormat, 0);
    // The comparison below covers the whole record, so values past the cut have to be zero in the
    // source as well. makeRecord() sets this one to 2 by default.
    full.setParam(SpanRoutine::Param_Key115, 0);
    // The + 1 keeps the rasteriser kind itself inside the blob; the factor 4 turns words into
    // bytes.
    uint32_t length = (SpanRoutine::ParamWord + SpanRoutine::Param_RasterKind + 1) * 4;
    SpanRoutineSet set;
    ASSERT_TRUE(feed(set, bytesOf(full, length)));
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(std::memcmp(set.routine(0)->myWords, full.myWords, SpanRoutine::ByteSize), 0);
}

TEST(SpanSet, ThirtyFirstRecordIsRefused)
{
    SpanRoutineSet set;
    // All of these have the same keys: duplicates are accepted and each takes a place of its own.
    for (uint32_t i = 0; i < SpanRoutineSet::MaxRoutines; ++i) {
        ASSERT_TRUE(feed(set, bytesOf(makeRecord(kR5G6B5, 0, i))));
    }
    EXPECT_FALSE(feed(set, bytesOf(makeRecord(kR5G6B5, 1, 99))));
    EXPECT_EQ(set.count(), SpanRoutineSet::MaxRoutines);
    // Source 1 occurs only in the refused record, so finding nothing shows that it was not stored
    // in place of another.
    EXPECT_FALSE(set.select(kR5G6B5, 1, 2, 0, -1, 0));
}

TEST(SpanSet, RecordAndEntryRoundTripByteForByte)
{
    SpanRoutine flat;
    ASSERT_TRUE(spanfix::readRecord(spanfix::spanDir() + "/flat_fill_r5g6b5.span", flat));
    std::vector<uint8_t> blob = bytesOf(flat);
    std::vector<uint8_t> entry = {7, 8, 9};
    for (int i = 0; i < 1000; ++i) {
        // The cast keeps the low byte, so i = 7 gives 259 - 256 = 3. As 37 is odd the values
        // repeat only after 256 bytes, and data that is shifted or cut would show.
        entry.push_back(static_cast<uint8_t>(i * 37));
    }

    SpanRoutineSet set;
    ASSERT_TRUE(feed(set, entry, TypeId_SpanRoutineSet));
    EXPECT_EQ(set.state(), 2);
    ASSERT_TRUE(feed(set, blob));
    // A record save writes the selected record, so a selection has to be made before it.
    ASSERT_TRUE(set.select(kR5G6B5, 0, 2, 0, -1, 0));

    std::vector<uint8_t> out(4000, 0);
    MemoryOutputStream stream;
    ASSERT_TRUE(stream.setBuffer(out.data(), static_cast<uint32_t>(out.size())));
    ASSERT_TRUE(set.save(stream, DataType_SpanRoutine));
    ASSERT_EQ(stream.count(), SpanRoutine::ByteSize);
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), out.begin()));

    // Setting the buffer again starts the count from zero, so the size below is that of the entry
    // alone.
    ASSERT_TRUE(stream.setBuffer(out.data(), static_cast<uint32_t>(out.size())));
    ASSERT_TRUE(set.save(stream, TypeId_SpanRoutineSet));
    ASSERT_EQ(stream.count(), entry.size());
    EXPECT_TRUE(std::equal(entry.begin(), entry.end(), out.begin()));

    // A record save without a selection writes nothing.
    set.select(0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(stream.setBuffer(out.data(), static_cast<uint32_t>(out.size())));
    EXPECT_FALSE(set.save(stream, DataType_SpanRoutine));
    EXPECT_EQ(stream.count(), 0u);
}

TEST(SpanSet, EntryFailuresEmptyTheSetAndKeepTheState)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> entry;
        bool accepted;
    };
    // The limit applies to the data after the three header bytes: 65535 is the largest length
    // accepted, which makes a blob of 65538 bytes.
    const Row rows[] = {
        {"header only", {1, 2, 3}, true},
        {"shorter than the header", {1, 2}, false},
        {"data of 65535 bytes", std::vector<uint8_t>(3 + 65535, 1), true},
        {"data of 65536 bytes", std::vector<uint8_t>(3 + 65536, 1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpanRoutineSet set;
        ASSERT_TRUE(feed(set, bytesOf(makeRecord(kR5G6B5, 0, 1))));
        // The set starts with one record and an entry of one data byte, so an accepted load has
        // something to replace and a failed one something to clear.
        ASSERT_TRUE(feed(set, {4, 5, 6, 7}, TypeId_SpanRoutineSet));
        EXPECT_EQ(feed(set, row.entry, TypeId_SpanRoutineSet), row.accepted);
        // The state is already 2 from the entry above, and a failing load does not take it back.
        EXPECT_EQ(set.state(), 2);
        if (row.accepted) {
            // Replacing the entry keeps the records, whereas a failed one drops them too.
            EXPECT_EQ(set.count(), 1);
            EXPECT_EQ(set.entryLength(), row.entry.size() - 3);
            EXPECT_EQ(set.entryHeader()[0], row.entry[0]);
        } else {
            EXPECT_EQ(set.count(), 0);
            EXPECT_EQ(set.entryData(), nullptr);
            EXPECT_EQ(set.entryLength(), 0);
            // The OR of the three bytes is zero only when each of them is.
            EXPECT_EQ(set.entryHeader()[0] | set.entryHeader()[1] | set.entryHeader()[2], 0);
        }
    }
    SpanRoutineSet set;
    EXPECT_FALSE(feed(set, {}, TypeId_SpanRoutineSet));  // an empty stream changes nothing
    EXPECT_EQ(set.state(), 0);
}

TEST(SpanSet, UnloadClearsEverythingButTheState)
{
    SpanRoutineSet set;
    ASSERT_TRUE(feed(set, {1, 2, 3, 4, 5}, TypeId_SpanRoutineSet));
    ASSERT_TRUE(feed(set, bytesOf(makeRecord(kR5G6B5, 0, 1))));
    // Selecting first gives unload() a selection to clear; left alone it would point at a record
    // that is gone.
    ASSERT_TRUE(set.select(kR5G6B5, 0, 2, 0, -1, 0));
    set.unload();
    EXPECT_EQ(set.state(), 2);
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.selected(), nullptr);
    EXPECT_EQ(set.entryData(), nullptr);
    EXPECT_EQ(set.entryLength(), 0);
    // Records can still be added afterwards.
    EXPECT_TRUE(feed(set, bytesOf(makeRecord(kR5G6B5, 0, 1))));
    EXPECT_EQ(set.count(), 1);
}

TEST(SpanSet, AllocationFailuresLeaveTheSetUnchanged)
{
    std::vector<uint8_t> blob = bytesOf(makeRecord(kR5G6B5, 0, 1));
    // Makes allocation n fail, with n growing by one each pass, until a pass ends without the
    // guard firing. That last pass is the only way out and must succeed in full.
    for (int32_t n = 0;; ++n) {
        SpanRoutineSet set;
        bool ok;
        {
            MemFailGuard guard(n);
            // The entry is tried only when the record went in, so one pass can fail in either
            // load.
            ok = feed(set, blob) && feed(set, {1, 2, 3, 4}, TypeId_SpanRoutineSet);
            if (!guard.fired()) {
                EXPECT_TRUE(ok);
                break;
            }
        }
        EXPECT_FALSE(ok);
        // Zero when the record's load failed; a failure in the entry's load may come after the
        // record was added.
        EXPECT_LE(set.count(), 1);
        EXPECT_EQ(set.entryData(), nullptr);
    }
}

TEST(SpanSet, TheSpanRoutineResourceMakesAndLoadsSetsThroughTheHooks)
{
    ResourcePayloadHooks hooks{};
    hooks.myCreateSpanRoutineSet = spanRoutineSetCreateHook;
    hooks.myLoadSpanRoutineSet = spanRoutineSetLoadHook;
    setResourcePayloadHooks(&hooks);

    // The caller owns the object that comes back and deletes it below. The software backend gets a
    // set; the native one gets none.
    Object* made = createSpanRoutineSet(RenderBackend_Software);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->typeId(), TypeId_SpanRoutineSet);
    SpanRoutineSet* set = static_cast<SpanRoutineSet*>(made);
    EXPECT_EQ(set->backend(), RenderBackend_Software);
    EXPECT_EQ(set->self(), set);
    EXPECT_EQ(set->zero(), 0);
    EXPECT_EQ(set->state(), 0);
    delete made;
    EXPECT_EQ(createSpanRoutineSet(RenderBackend_Native), nullptr);

    // The resource with the set's own entry, then without a stream: an empty set, state 0.
    std::vector<uint8_t> entry = {1, 2, 3, 4, 5};
    MemoryInputStream stream;
    stream.setBuffer(entry.data(), static_cast<uint32_t>(entry.size()));
    SpanRoutineResource resource;
    EXPECT_EQ(resource.load(0x3000242, &stream, TypeId_SpanRoutineSet), ResourceLoad_Loaded);
    // The payload is handed over as an Object, so the cast goes through Object before it reaches
    // the set.
    auto* loaded = static_cast<SpanRoutineSet*>(static_cast<Object*>(resource.payload()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->state(), 2);
    // Five bytes less the three of the header.
    EXPECT_EQ(loaded->entryLength(), 2);
    EXPECT_EQ(resource.load(0x3000242, nullptr, TypeId_SpanRoutineSet), ResourceLoad_Made);
    // Loading again replaces the payload, so the pointer must be fetched anew. State 0 shows that
    // this set never saw the earlier entry.
    loaded = static_cast<SpanRoutineSet*>(static_cast<Object*>(resource.payload()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->state(), 0);
    EXPECT_TRUE(feed(*loaded, bytesOf(makeRecord(kR5G6B5, 0, 1))));  // records can still be added

    Object other;
    // A plain Object is not a span-routine set, and the hook must refuse it even though the data
    // type is one that sets accept.
    EXPECT_FALSE(spanRoutineSetLoadHook(&other, stream, DataType_SpanRoutine));
    // The hooks outlast a single test, so they are taken out again before the local table goes out
    // of scope.
    setResourcePayloadHooks(nullptr);
}
