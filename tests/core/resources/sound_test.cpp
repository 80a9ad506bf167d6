// Sound resources: Ogg Vorbis decoded with Tremor, compared with vorbis-tools' decoder.
#include "core/streams/MemoryInputStream.h"
#include "core/streams/MemoryOutputStream.h"
#include "core/resources/SoundResource.h"
#include "core/resources/ResourceTypes.h"
#include "tests/core/resources/archive_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the path from an Ogg Vorbis file to playable samples. Callbacks over an OggMemorySource
// give file-like access to bytes in memory; decodeOggToPcm() hands back a new buffer that the
// caller frees with delete[], with or without a wave header in front; SoundData::load() turns
// Vorbis into 16-bit PCM and keeps the other types tried here as they came. The damage cases fix
// the rule for failure: no payload, a null pointer and size zero. A forged sample total must not
// inflate the output either.
TEST(Sound, FixtureDecodesToTheReferenceSampleCount)
{
    const Bytes ogg = fixtureBytes("tone8k.ogg");
    const int64_t samples = fixtureSampleCount();
    ASSERT_FALSE(ogg.empty());
    ASSERT_GT(samples, 0);

    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(decodeOggToPcm(ogg.data(), static_cast<uint32_t>(ogg.size()), &data, &size, true));
    EXPECT_EQ(static_cast<uint32_t>(samples * 2), size);
    // A tone, not silence.
    int32_t peak = 0;
    for (uint32_t i = 0; i + 1 < size; i += 2) {
        int16_t s;
        std::memcpy(&s, data + i, 2);
        // Both branches are int32_t, as std::max needs one type, and 32768, the magnitude of the
        // lowest sample, fits.
        peak = std::max(peak, s < 0 ? -int32_t(s) : int32_t(s));
    }
    EXPECT_GT(peak, 4000);
    delete[] data;

    ASSERT_TRUE(decodeOggToPcm(ogg.data(), static_cast<uint32_t>(ogg.size()), &data, &size, false));
    ASSERT_EQ(WaveHeaderSize + samples * 2, size);
    EXPECT_EQ(0, std::memcmp(data, "RIFF", 4));
    uint32_t dataSize = 0;
    std::memcpy(&dataSize, data + 40, 4);
    EXPECT_EQ(static_cast<uint32_t>(samples * 2), dataSize);
    uint32_t rate = 0;
    std::memcpy(&rate, data + 24, 4);
    EXPECT_EQ(8000u, rate);
    delete[] data;
}

TEST(Sound, SoundDataDecodesVorbisAndKeepsOtherTypesAsStored)
{
    const Bytes ogg = fixtureBytes("tone8k.ogg");
    MemoryInputStream in;
    in.setBuffer(ogg.data(), static_cast<uint32_t>(ogg.size()));
    SoundData vorbis;
    ASSERT_TRUE(vorbis.load(in, DataType_OggVorbis));
    // Decoding also changes the type the sound reports: Vorbis goes in, 16-bit PCM comes out.
    EXPECT_EQ(DataType_Pcm16, vorbis.dataType());
    EXPECT_EQ(static_cast<uint32_t>(fixtureSampleCount() * 2), vorbis.size());

    const Bytes pcm = {1, 0, 2, 0};
    const uint32_t kept[] = {DataType_Pcm16, 0x2FD9AA54u};
    for (uint32_t type : kept) {
        MemoryInputStream raw;
        raw.setBuffer(pcm.data(), 4);
        SoundData stored;
        ASSERT_TRUE(stored.load(raw, type));
        EXPECT_EQ(type, stored.dataType());
        EXPECT_EQ(pcm, Bytes(stored.bytes(), stored.bytes() + stored.size()));
    }
}

TEST(Sound, DamagedVorbisFailsAndLeavesTheBlobEmpty)
{
    const Bytes ogg = fixtureBytes("tone8k.ogg");
    Bytes truncated(ogg.begin(), ogg.begin() + static_cast<long>(ogg.size() * 2 / 3));
    Bytes headerOnly(ogg.begin(), ogg.begin() + 60);
    // 0x4F is the letter O, so the data start like the OggS page mark but never complete it.
    Bytes garbage(500, 0x4F);
    Bytes flipped = ogg;
    for (size_t i = 100; i < flipped.size(); i += 97)
        flipped[i] ^= 0xFF;
    const Bytes* cases[] = {&truncated, &headerOnly, &garbage, &flipped};
    for (const Bytes* c : cases) {
        MemoryInputStream in;
        in.setBuffer(c->data(), static_cast<uint32_t>(c->size()));
        SoundResource sound;
        const int32_t result = sound.load(1, &in, DataType_OggVorbis);
        if (c == &flipped && result != ResourceLoad_Failed)
            continue;  // damage inside audio packets may still decode to the announced length
        EXPECT_EQ(ResourceLoad_Failed, result);
        EXPECT_EQ(nullptr, sound.payload());
    }
    // Both start at values that a failure must overwrite, so an early return that leaves them
    // alone would be caught.
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 9;
    EXPECT_FALSE(decodeOggToPcm(truncated.data(), static_cast<uint32_t>(truncated.size()), &data, &size, true));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, size);
}

TEST(Sound, ForgedSampleTotalsNeverSizeMoreThanTheDataHold)
{
    const Bytes ogg = fixtureBytes("tone8k.ogg");
    const int64_t samples = fixtureSampleCount();
    // The tone's last page can end no later than its last block: a total beyond that is forged.
    const int64_t mostTheDataHold = samples + 4096;
    // From absurd to nearly true: 2^40 samples, one more than SoundMaxSamples, 4096 per file byte
    // plus 1000, and the real count plus 1000.
    const int64_t forged[] = {int64_t(1) << 40, SoundMaxSamples + 1, static_cast<int64_t>(ogg.size()) * 4096 + 1000,
                              samples + 1000};
    for (int64_t total : forged) {
        SCOPED_TRACE(total);
        Bytes bad = ogg;
        ASSERT_TRUE(setLastOggGranule(bad, total));
        uint8_t* data = reinterpret_cast<uint8_t*>(1);
        uint32_t size = 7;
        // Either answer is accepted, refusal or a decode; what counts is that a success stays
        // within 2 * (samples + 4096) bytes.
        if (decodeOggToPcm(bad.data(), static_cast<uint32_t>(bad.size()), &data, &size, true)) {
            EXPECT_LE(size, static_cast<uint32_t>(2 * mostTheDataHold));
            delete[] data;
        } else {
            EXPECT_EQ(nullptr, data);
            EXPECT_EQ(0u, size);
        }
    }
    // A smaller total is honoured: the samples behind it are dropped.
    Bytes shorter = ogg;
    ASSERT_TRUE(setLastOggGranule(shorter, samples - 1000));
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(decodeOggToPcm(shorter.data(), static_cast<uint32_t>(shorter.size()), &data, &size, true));
    EXPECT_EQ(static_cast<uint32_t>(2 * (samples - 1000)), size);
    delete[] data;
}

TEST(Sound, MemoryCallbacksStayInsideTheData)
{
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    OggMemorySource source = {bytes, 10, 0};
    uint8_t out[16] = {};
    // The result counts bytes, not items as fread() does: two items of two bytes give 4.
    EXPECT_EQ(4u, oggMemRead(out, 2, 2, &source));
    EXPECT_EQ(4, oggMemTell(&source));
    EXPECT_EQ(6u, oggMemRead(out, 1, 16, &source));
    EXPECT_EQ(9, out[5]);
    EXPECT_EQ(0u, oggMemRead(out, 1, 1, &source));  // at the end
    // Origins are 0 for the start, 1 for the position and 2 for the end: 10 - 3 = 7, then 7 + 2 =
    // 9.
    EXPECT_EQ(0, oggMemSeek(&source, -3, 2));
    EXPECT_EQ(7, oggMemTell(&source));
    EXPECT_EQ(0, oggMemSeek(&source, 2, 1));
    EXPECT_EQ(9, oggMemTell(&source));
    // Each is tried from position 9 of 10: 9 + 2 = 11 and 10 + 1 = 11 lie beyond the end, 9 - 10 =
    // -1 and 10 - 11 = -1 before the start. INT64_MAX from the end would overflow a plain
    // addition, so the bounds must hold without one.
    const struct {
        int64_t myOffset;
        int myOrigin;
    } outside[] = {{11, 0}, {-1, 0}, {2, 1}, {-10, 1}, {1, 2}, {-11, 2}, {INT64_MIN, 1}, {INT64_MAX, 2}};
    for (const auto& c : outside) {
        EXPECT_EQ(-1, oggMemSeek(&source, c.myOffset, c.myOrigin));
        EXPECT_EQ(9, oggMemTell(&source));
    }
    EXPECT_EQ(0, oggMemSeek(&source, 0, 0));
    EXPECT_EQ(0, oggMemClose(&source));
}

TEST(Sound, WaveHeaderIsTheCanonicalOne)
{
    uint8_t header[WaveHeaderSize] = {};
    MemoryOutputStream out;
    out.setBuffer(header, WaveHeaderSize);
    writeWaveHeader(out, 2, 16, 22050, 1000);
    EXPECT_FALSE(out.hasError());
    // Derived fields: 1036 = 36 + 1000, 88200 = 22050 * 2 channels * 2 bytes, and 4 = 2 channels *
    // 2 bytes per frame.
    const struct {
        uint32_t myOffset;
        uint32_t myValue;
        uint32_t myWidth;
    } fields[] = {{4, 1036, 4},   {16, 16, 4}, {20, 1, 2},  {22, 2, 2},   {24, 22050, 4},
                  {28, 88200, 4}, {32, 4, 2},  {34, 16, 2}, {40, 1000, 4}};
    for (const auto& f : fields) {
        // Cleared for each field, as a two-byte field fills only half of v.
        uint32_t v = 0;
        std::memcpy(&v, header + f.myOffset, f.myWidth);
        EXPECT_EQ(f.myValue, v) << "offset " << f.myOffset;
    }
    EXPECT_EQ(0, std::memcmp(header + 8, "WAVEfmt ", 8));
    EXPECT_EQ(0, std::memcmp(header + 36, "data", 4));
}

}  // namespace
