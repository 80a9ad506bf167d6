// The nine resource classes, the data types that make them and the core payloads.
#include "core/streams/MemoryInputStream.h"
#include "core/runtime/ObjectFactory.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourcePack.h"
#include "core/resources/SoundResource.h"
#include "core/text/String.h"
#include "tests/core/resources/archive_fixture.h"
#include "tools/writer/ByteWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks how resource objects come into being and what they hold. A data type picks the class
// through the object factory; load() then reads a stream into a payload, makes a fresh payload
// when the stream is null, or fails and leaves none. Surfaces, span routines, palettes and bitmaps
// go through a table of hooks shared by the whole process, so the test that installs it also
// removes it. StreamOver feeds the byte cases: it keeps its own copy of the bytes beside the
// stream that reads them, so a temporary can be passed in.
struct StreamOver {
    explicit StreamOver(const Bytes& bytes) : myBytes(bytes)
    {
        myStream.setBuffer(myBytes.data(), static_cast<uint32_t>(myBytes.size()));
    }
    Bytes myBytes;
    MemoryInputStream myStream;
};

TEST(ResourceTypes, FactoryMapsEachDataTypeToItsClass)
{
    ResourceTypesRegistered registered;
    ASSERT_TRUE(registered.myRegistered);
    const struct {
        uint32_t myClass;
        std::vector<uint32_t> myDataTypes;
    } rows[] = {
        {TypeId_BitmapResource, {0x107DD145u, 0xB717945Fu}},
        {TypeId_TextResource, {0x43735EB4u, 0xF686AADCu}},
        {TypeId_SpanRoutineResource, {0xD65E722Eu}},
        {TypeId_SurfaceResource, {0x59EFBC42u, 0x59F4BC42u, 0x59F4BC59u, 0x9F4BC472u, 0xE179EFBEu, 0xE179F4BEu}},
        {TypeId_PaletteResource, {0x40546F85u, 0x40547DA2u, 0xA6EFB9A2u}},
        {TypeId_SoundResource,
         {0x027B32F1u, 0x2FD9AA54u, 0x2FD9B34Au, 0x32FD8642u, 0x32FD99E1u, 0xFD878582u, 0xFD8A7754u, 0xFD94B3C1u}},
        {TypeId_BlobResource, {0x374F8659u, 0xF4E02223u}},
        {TypeId_IntListResource, {0x69E5D35Cu}},
        {TypeId_PackResource, {0x521B2402u, 0x69E4C505u}},
    };
    int count = 0;
    for (const auto& row : rows) {
        for (uint32_t dataType : row.myDataTypes) {
            SCOPED_TRACE(testing::Message() << std::hex << dataType);
            std::unique_ptr<Object> object(createObjectByType(dataType));
            ASSERT_NE(nullptr, object);
            EXPECT_EQ(row.myClass, object->typeId());
            ++count;
        }
    }
    // 2 + 2 + 1 + 6 + 3 + 8 + 2 + 1 + 2 = 27, so a data type dropped from a row above fails here
    // instead of going unnoticed.
    EXPECT_EQ(27, count);
    EXPECT_EQ(nullptr, createObjectByType(0x7CD69754u));
    EXPECT_EQ(nullptr, createObjectByType(0));
}

TEST(ResourceTypes, BlobsHoldTheirBytesAndDataType)
{
    BlobResource empty;
    StreamOver none{Bytes()};
    // A stream with no bytes is a failure, unlike the null stream further down, which asks for a
    // payload without data.
    EXPECT_EQ(ResourceLoad_Failed, empty.load(0x03000001u, &none.myStream, TypeId_DataBlob));
    EXPECT_EQ(nullptr, empty.payload());
    EXPECT_FALSE(empty.isLoaded());

    BlobResource blob;
    StreamOver five{Bytes{1, 2, 3, 4, 5}};
    EXPECT_EQ(ResourceLoad_Loaded, blob.load(0x03000001u, &five.myStream, DataType_SpanRoutine));
    ASSERT_NE(nullptr, blob.blob());
    EXPECT_EQ(5u, blob.blob()->size());
    EXPECT_EQ(DataType_SpanRoutine, blob.blob()->dataType());
    EXPECT_EQ(0x03000001u, blob.id());
    EXPECT_TRUE(blob.isLoaded());

    BlobResource made;
    EXPECT_EQ(ResourceLoad_Made, made.load(7, nullptr, TypeId_DataBlob));
    EXPECT_NE(nullptr, made.payload());
}

TEST(ResourceTypes, IntListsReadCountThenValues)
{
    ByteWriter w;
    w.u16(2).u32(10).u32(11);
    StreamOver in{w.data()};
    IntListResource r;
    ASSERT_EQ(ResourceLoad_Loaded, r.load(1, &in.myStream, DataType_IntList));
    EXPECT_EQ(2u, r.list()->count());
    EXPECT_EQ(10u, r.list()->at(0));
    EXPECT_EQ(11u, r.list()->at(1));
    EXPECT_EQ(0u, r.list()->at(2));

    ByteWriter huge;  // a count the bytes cannot hold
    // 60000 values would need 240000 bytes and only 4 follow. The same object loaded well above,
    // so the null payload also shows that a failed load drops the earlier list.
    huge.u16(60000).u32(1);
    StreamOver bad{huge.data()};
    EXPECT_EQ(ResourceLoad_Failed, r.load(1, &bad.myStream, DataType_IntList));
    EXPECT_EQ(nullptr, r.payload());
}

TEST(ResourceTypes, TextsReadUtf16OrUtf8)
{
    StreamOver wide{utf16Payload(u"Ab\u00e9")};
    TextResource a;
    ASSERT_EQ(ResourceLoad_Loaded, a.load(1, &wide.myStream, TypeId_String));
    EXPECT_EQ(std::u16string(u"Ab\u00e9"), std::u16string(a.text()->chars()));
    // The data type given to load() selects the decoding. The euro sign is one UTF-16 unit but
    // three UTF-8 bytes, which exercises the longer sequences.
    StreamOver narrow{utf8Payload(u"Ab\u00e9\u20ac")};
    TextResource b;
    ASSERT_EQ(ResourceLoad_Loaded, b.load(1, &narrow.myStream, TextEncoding_Utf8));
    EXPECT_EQ(std::u16string(u"Ab\u00e9\u20ac"), std::u16string(b.text()->chars()));
    StreamOver other{Bytes{1, 2}};
    TextResource c;
    EXPECT_EQ(ResourceLoad_Failed, c.load(1, &other.myStream, TypeId_DataBlob));
}

// Higher-layer payloads stand in as plain objects; the hooks record what they were asked.
int32_t gLastBackend = 0;
int32_t gLastVariant = -1;
// Records the request before deciding, so the test can read the backend even when no surface comes
// back.
Object* createTestSurface(int32_t backend, bool forDisplay, int32_t variant)
{
    gLastBackend = backend;
    gLastVariant = variant;
    if (backend != RenderBackend_Software || forDisplay)
        return nullptr;  // native surfaces exist only for the display
    return new Object(0x5u);
}
// One byte decides the outcome: 1 loads, 2 fails. Surfaces and span routines share it, so each
// case needs only a one-byte stream.
bool loadTestPayload(Object*, DataInput& stream, uint32_t) { return stream.readU8() == 1; }
Object* createTestSet() { return new Object(TypeId_SpanRoutineSet); }
bool loadTestPalette(Palette& palette, DataInput& stream, uint32_t dataType)
{
    if (dataType != DataType_PaletteLoadable)
        return false;
    // Four bytes make one entry: the 8 bytes used below give a count of 2.
    palette.myCount = stream.available() / 4;
    return true;
}

TEST(ResourceTypes, HigherLayerPayloadsGoThroughTheHooks)
{
    // Entries are positional. The two leading nulls leave bitmaps without hooks; a create hook
    // comes before its load hook.
    const ResourcePayloadHooks hooks = {nullptr,       nullptr,         createTestSurface, loadTestPayload,
                                        createTestSet, loadTestPayload, loadTestPalette};
    setResourcePayloadHooks(&hooks);

    SurfaceResource native;
    // With no stream the surface has to be made. This data type asks for the native backend, the
    // hook returns null, and the load reports failure.
    EXPECT_EQ(ResourceLoad_Failed, native.load(1, nullptr, 0x59F4BC42u));
    EXPECT_EQ(RenderBackend_Native, gLastBackend);
    SurfaceResource soft;
    EXPECT_EQ(ResourceLoad_Made, soft.load(1, nullptr, DataType_SoftwareTarget));
    EXPECT_EQ(1, gLastVariant);
    StreamOver one{Bytes{1}};
    SurfaceResource loaded;
    EXPECT_EQ(ResourceLoad_Loaded, loaded.load(1, &one.myStream, 0xE179EFBEu));
    EXPECT_EQ(0, gLastVariant);
    SurfaceResource other;
    EXPECT_EQ(ResourceLoad_Failed, other.load(1, nullptr, TypeId_DataBlob));

    SpanRoutineResource spans;
    StreamOver two{Bytes{2}};
    // The set was made, but the byte 2 makes its loader refuse, and the half-built payload is not
    // kept.
    EXPECT_EQ(ResourceLoad_Failed, spans.load(1, &two.myStream, TypeId_SpanRoutineSet));
    EXPECT_EQ(nullptr, spans.payload());
    EXPECT_EQ(ResourceLoad_Made, spans.load(1, nullptr, 0));
    EXPECT_EQ(nullptr, createSpanRoutineSet(RenderBackend_Native));

    PaletteResource palette;
    StreamOver eight{Bytes(8, 0)};
    EXPECT_EQ(ResourceLoad_Failed, palette.load(1, &eight.myStream, TypeId_Palette));
    StreamOver eightAgain{Bytes(8, 0)};
    EXPECT_EQ(ResourceLoad_Loaded, palette.load(1, &eightAgain.myStream, DataType_PaletteLoadable));
    EXPECT_EQ(2u, palette.palette()->myCount);

    BitmapResource bitmap;  // no bitmap hook: nothing to make
    EXPECT_EQ(ResourceLoad_Failed, bitmap.load(1, nullptr, DataType_Bitmap));
    // The table is a local of this test, so it is taken out before returning. The last load
    // repeats one that returned ResourceLoad_Made and now fails, as nothing can create the set.
    setResourcePayloadHooks(nullptr);
    EXPECT_EQ(ResourceLoad_Failed, spans.load(1, nullptr, 0));
}

TEST(ResourceTypes, PayloadAccessRefusesOtherClasses)
{
    TextResource text;
    text.load(1, nullptr, TypeId_String);
    EXPECT_EQ(nullptr, resourceBlob(&text));
    EXPECT_EQ(nullptr, resourcePack(&text));
    SoundResource sound;
    sound.load(1, nullptr, DataType_Pcm16);
    // Sound data derive from DataBlob, so resourceBlob() accepts a sound as well; the cast
    // compares both as the same base pointer.
    EXPECT_EQ(static_cast<DataBlob*>(sound.sound()), resourceBlob(&sound));
    PackResource pack;
    pack.load(1, nullptr, TypeId_ResourcePack);
    EXPECT_EQ(pack.pack(), resourcePack(&pack));
}

TEST(ResourceTypes, ShellAccessors)
{
    BlobResource r;
    EXPECT_EQ(DefaultPriority, r.priority());
    // With no use held, dropUse() leaves the count at zero and does not go negative.
    r.dropUse();
    EXPECT_EQ(0, r.useCount());
    r.addUse();
    r.addUse();
    r.dropUse();
    EXPECT_EQ(1, r.useCount());
    r.setPriority(4);
    r.reset();
    EXPECT_EQ(0, r.useCount());
    EXPECT_EQ(DefaultPriority, r.priority());
    BlobResource low;
    low.setPriority(1);
    EXPECT_TRUE(priorityLess(low, r));
    EXPECT_FALSE(priorityLess(r, low));
}

}  // namespace
