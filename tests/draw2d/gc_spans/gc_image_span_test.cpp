// The six image span routines (opaque, colour key, constant alpha with colour key; R5G6B5 and
// 8-bit palettised sources into R5G6B5) on random spans: through the interpreter against a
// native loop of the same operation (the registry's channel arithmetic), and against Unicorn.
#include "renderer/SpanCheck.h"
#include "renderer/SpanInterpreter.h"
#include "renderer/SpanRoutine.h"
#include "surface/PixelChannels.h"
#include "surface/PixelFormat.h"
#include "tests/renderer/span_fixture.h"

#include <gtest/gtest.h>

#ifdef QV_HAVE_UNICORN
#include <unicorn/unicorn.h>
#endif

#include <random>
#include <string>
#include <vector>

using namespace spanfix;

namespace {

// Runs stored span routines on random one-row draws and compares the whole target row with a
// second way of computing it. A draw comes from randomDraw, goes into a Scene through setup, and
// reaches the interpreter with its texture and palette through drawMemory. One test compares with
// nativeImageSpan, another with Unicorn running the same code words, and a third checks the
// records' parameters. The other side must take its copy of the row first, because the interpreter
// draws into the scene itself. Seeds are fixed, so an added or moved random() call changes all
// later draws.
constexpr uint32_t kTextureGuest = 0x40000000u;
constexpr uint32_t kPaletteGuest = 0x50000000u;
// Goes into the link register for Unicorn. Nothing is mapped here; reaching this address is what
// ends a span.
constexpr uint32_t kReturn = 0x60000000u;
constexpr uint32_t kAttrRowS = 2372, kAttrRowT = 2376, kAttrDxS = 2532, kAttrDxT = 2536;
constexpr uint32_t kUnitWidth = 1156, kUnitHeight = 1160, kUnitPalette = 1164, kUnitLevel0 = 1176;
// Word 96 of a block that starts at byte 512, so byte 896.
constexpr uint32_t kParamAlpha = 512 + 96 * 4;

// Copy writes every covered pixel. Keyed leaves the target alone where the texel is the key
// colour, and AlphaKeyed does the same but blends the other texels with the old pixel.
enum class Op { Copy, Keyed, AlphaKeyed };

struct Routine {
    const char* name;
    Op op;
    bool palettised;
};

const Routine kRoutines[] = {
    {"image_copy_r5g6b5", Op::Copy, false},
    {"image_copy_p256", Op::Copy, true},
    {"image_keyed_r5g6b5", Op::Keyed, false},
    {"image_keyed_p256", Op::Keyed, true},
    {"image_alpha_keyed_r5g6b5", Op::AlphaKeyed, false},
    {"image_alpha_keyed_p256", Op::AlphaKeyed, true},
};

// One random draw: a row of the target, a texture, a palette and the span's attributes.
struct Draw {
    uint32_t width = 200;
    int32_t texW, texH;
    std::vector<uint8_t> texture;  // texW * texH texels, 1 or 2 bytes each
    std::vector<uint32_t> palette;
    // The s, t and x edge values are 16.16 fixed point, while the clip limits are whole pixels,
    // clipX0 included and clipX1 not.
    int32_t rowS, rowT, dxS, dxT, clipX0, clipX1, alpha;
    int32_t xLeft, xRight;
};

// The texture is at most 40 by 30 texels of 2 bytes, 2400 bytes. The Unicorn test maps room for
// that size once per routine, so a larger limit here needs a larger mapping there.
Draw randomDraw(std::mt19937& random, bool palettised)
{
    Draw d;
    d.texW = 1 + static_cast<int32_t>(random() % 40);
    d.texH = 1 + static_cast<int32_t>(random() % 30);
    d.texture.resize(static_cast<size_t>(d.texW * d.texH) * (palettised ? 1 : 2));
    for (size_t i = 0; i < d.texture.size(); ++i)
        d.texture[i] = static_cast<uint8_t>(random());
    if (!palettised) {
        // A share of key texels.
        for (size_t i = 0; i + 1 < d.texture.size(); i += 2)
            if (random() % 5 == 0) {
                // Low byte first, so the texel reads back as 0xF81F, the key value in
                // nativeImageSpan. Random bytes alone would hit it about once in 65536 texels.
                d.texture[i] = 0x1F;
                d.texture[i + 1] = 0xF8;
            }
    }
    d.palette.resize(256);
    // The key colour gets a random top byte, which shows that this byte plays no part in the key
    // test.
    for (uint32_t& e : d.palette)
        e = random() % 6 == 0 ? (random() & 0xFF000000u) | 0xFF00FFu : static_cast<uint32_t>(random());
    // Steps across and past the texture in both directions, and nearly still ones.
    const int32_t steps[] = {
        0x10000, -0x10000, 0x8000, 0x28000, -0x1800, 0, static_cast<int32_t>(random() % 0x30000) - 0x18000};
    // One texel per pixel is 0x10000, so 0x28000 moves 2.5 texels. The last entry is drawn anew on
    // each call, from -1.5 to just under 1.5.
    d.dxS = steps[random() % 7];
    d.dxT = steps[random() % 7];
    // From 10 texels before the texture to just under 50, past its largest width, so clamping is
    // needed at both ends.
    d.rowS = static_cast<int32_t>(random() % (60u << 16)) - (10 << 16);
    d.rowT = static_cast<int32_t>(random() % (50u << 16)) - (10 << 16);
    d.clipX0 = static_cast<int32_t>(random() % 30);
    d.clipX1 = static_cast<int32_t>(d.width - random() % 30);
    // The list includes values outside 0 to 0x10000, so the routine's own limiting of alpha has to
    // agree with fixedChannelByte.
    const int32_t alphas[] = {0, 0x80 * 257, 0xFFFF, 0x10000, 0x20000, -5, static_cast<int32_t>(random() % 0x10000)};
    d.alpha = alphas[random() % 7];
    // Edges run from -20 to just under 220 on a row of 200 pixels, so a span can hang over an end
    // or miss the clip range altogether. They are sorted below because a span runs from left to
    // right.
    int32_t a = static_cast<int32_t>(random() % ((d.width + 40) << 16)) - (20 << 16);
    int32_t b = static_cast<int32_t>(random() % ((d.width + 40) << 16)) - (20 << 16);
    d.xLeft = a < b ? a : b;
    d.xRight = a < b ? b : a;
    return d;
}

void setup(Scene& scene, const Draw& d)
{
    scene.setWord(kClipX0, static_cast<uint32_t>(d.clipX0));
    scene.setWord(kClipX1, static_cast<uint32_t>(d.clipX1));
    scene.setWord(kAttrRowS, static_cast<uint32_t>(d.rowS));
    scene.setWord(kAttrRowT, static_cast<uint32_t>(d.rowT));
    scene.setWord(kAttrDxS, static_cast<uint32_t>(d.dxS));
    scene.setWord(kAttrDxT, static_cast<uint32_t>(d.dxT));
    scene.setWord(kUnitWidth, static_cast<uint32_t>(d.texW));
    scene.setWord(kUnitHeight, static_cast<uint32_t>(d.texH));
    scene.setWord(kUnitPalette, kPaletteGuest);
    scene.setWord(kUnitLevel0, kTextureGuest);
    scene.setWord(kParamAlpha, static_cast<uint32_t>(d.alpha));
}

int32_t clampTo(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// The native loop: nearest texel with clamping, then the routine's operation.
void nativeImageSpan(const Routine& r, const Draw& d, uint16_t* row)
{
    // A pixel is covered when its centre lies between the edges, and a centre exactly on either
    // edge counts. With both edges at 2.5 (0x28000), c0 is 0x2FFFF >> 16 = 2 and c1 is 0x30000 >>
    // 16 = 3, so pixel 2 is drawn. The different rounding constants make this happen.
    int32_t c0 = static_cast<int32_t>(static_cast<uint32_t>(d.xLeft) + 0x7FFFu) >> 16;
    int32_t c1 = static_cast<int32_t>(static_cast<uint32_t>(d.xRight) + 0x8000u) >> 16;
    c0 = c0 < d.clipX0 ? d.clipX0 : c0;
    c1 = c1 > d.clipX1 ? d.clipX1 : c1;
    const uint32_t alpha = fixedChannelByte(d.alpha);
    if (r.op == Op::AlphaKeyed && alpha == 0)
        return;
    for (int32_t x = c0; x < c1; ++x) {
        // rowS is the value at pixel 0, not at the first drawn pixel, so clipping does not shift
        // the picture. With rowS and dxS both 0x8000, pixel 3 gives 0x20000, texel 2. Unsigned
        // arithmetic wraps at 32 bits without undefined behaviour.
        const int32_t s = static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(d.dxS) +
                                               static_cast<uint32_t>(d.rowS));
        const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(d.dxT) +
                                               static_cast<uint32_t>(d.rowT));
        // The shift rounds down, so -0.5 becomes -1 and is then clamped to 0. Texel rows follow
        // each other without padding.
        const size_t i = static_cast<size_t>(clampTo(t >> 16, d.texH - 1) * d.texW + clampTo(s >> 16, d.texW - 1));
        uint32_t red, green, blue;
        uint32_t stored = 0;  // an R5G6B5 texel copies as it is
        bool key;
        if (r.palettised) {
            const uint32_t e = d.palette[d.texture[i]];
            red = redOf8888(e);
            green = greenOf8888(e);
            blue = blueOf8888(e);
            key = (e & 0xFFFFFF) == 0xFF00FFu;
        } else {
            const uint32_t px = static_cast<uint32_t>(d.texture[2 * i] | d.texture[2 * i + 1] << 8);
            red = redOf565(px);
            green = greenOf565(px);
            blue = blueOf565(px);
            stored = px;
            key = px == 0xF81F;
        }
        if (r.op != Op::Copy && key)
            continue;
        // The old pixel is needed only for a blend, and key texels have already been skipped.
        if (r.op == Op::AlphaKeyed) {
            const uint32_t old = row[x];
            red = blendChannel(red, redOf565(old), alpha);
            green = blendChannel(green, greenOf565(old), alpha);
            blue = blendChannel(blue, blueOf565(old), alpha);
        }
        // Unblended R5G6B5 texels are stored untouched, so the result does not depend on widening
        // and repacking their channels.
        row[x] = (!r.palettised && r.op != Op::AlphaKeyed) ? static_cast<uint16_t>(stored) : pack565(red, green, blue);
    }
}

// The texture range is exactly as long as this draw's data, so a read past the last texel falls
// outside it, where Unicorn's whole pages would let it pass. Pointers into d are handed over, so d
// should outlive the result.
SpanMemory drawMemory(Scene& scene, SpanRoutine& record, Draw& d)
{
    SpanMemory memory;
    scene.permit(memory, record);
    memory.add(d.texture.data(), kTextureGuest, static_cast<uint32_t>(d.texture.size()), false);
    memory.add(d.palette.data(), kPaletteGuest, 256 * 4, false);
    return memory;
}

TEST(ImageSpans, RecordsPassTheCheckerAndSelectByFormat)
{
    for (const Routine& r : kRoutines) {
        SCOPED_TRACE(r.name);
        SpanRoutine record;
        ASSERT_TRUE(readRecord(spanDir() + "/" + r.name + ".span", record));
        const SpanCheckResult check = checkSpanRoutine(record);
        EXPECT_EQ(check.issue, SpanCheck_Ok) << spanCheckIssueName(check.issue) << " at code word " << check.index;
        EXPECT_EQ(record.param(SpanRoutine::Param_DestinationFormat), static_cast<int32_t>(TeskFormat_R5G6B5));
        EXPECT_EQ(record.param(SpanRoutine::Param_SourceFormat),
                  static_cast<int32_t>(r.palettised ? TeskFormat_P256X8R8G8B8 : TeskFormat_R5G6B5));
        EXPECT_EQ(record.param(SpanRoutine::Param_Key115), 2);
        EXPECT_EQ(record.param(SpanRoutine::Param_Key31), -1);
        EXPECT_EQ(record.attributeCount(), 3);
        EXPECT_EQ(record.rasterKind(), 4);
    }
}

TEST(ImageSpans, InterpreterMatchesTheNativeLoop)
{
    std::mt19937 random(2024);
    for (const Routine& r : kRoutines) {
        SCOPED_TRACE(r.name);
        SpanRoutine record;
        ASSERT_TRUE(readRecord(spanDir() + "/" + r.name + ".span", record));
        for (int n = 0; n < 400; ++n) {
            Draw d = randomDraw(random, r.palettised);
            Scene scene(d.width);
            setup(scene, d);
            for (uint32_t x = 0; x < d.width; ++x)
                scene.plane()[x] = static_cast<uint16_t>(random());
            // Taken after the random fill and before the run. Clipped and key pixels must keep
            // their random values, so a stray write anywhere in the row shows up.
            std::vector<uint16_t> expected(scene.plane(), scene.plane() + d.width);
            nativeImageSpan(r, d, expected.data());
            SpanMemory memory = drawMemory(scene, record, d);
            // The last argument is the end of the stack area inside the context, since the stack
            // grows down from there.
            const SpanResult result =
                runSpanRoutine(record, memory, kContextGuest, static_cast<uint32_t>(d.xLeft),
                               static_cast<uint32_t>(d.xRight), kContextGuest + kStack + kStackSize);
            ASSERT_EQ(result.status, SpanStatus_Done) << "span " << n << " fault at word " << result.faultIndex;
            ASSERT_EQ(std::vector<uint16_t>(scene.plane(), scene.plane() + d.width), expected) << "span " << n;
            ASSERT_TRUE(scene.guardsIntact());
        }
    }
}

#ifdef QV_HAVE_UNICORN
// The index is the ARM register number, so regs[13] is the stack pointer and regs[14] the link
// register. The program counter is absent because uc_emu_start sets it.
constexpr int kRegisterIds[15] = {
    UC_ARM_REG_R0,  UC_ARM_REG_R1,  UC_ARM_REG_R2,  UC_ARM_REG_R3, UC_ARM_REG_R4,
    UC_ARM_REG_R5,  UC_ARM_REG_R6,  UC_ARM_REG_R7,  UC_ARM_REG_R8, UC_ARM_REG_R9,
    UC_ARM_REG_R10, UC_ARM_REG_R11, UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR,
};

TEST(ImageSpans, UnicornAgreesWithTheInterpreter)
{
    std::mt19937 random(77);
    for (const Routine& r : kRoutines) {
        SCOPED_TRACE(r.name);
        SpanRoutine record;
        ASSERT_TRUE(readRecord(spanDir() + "/" + r.name + ".span", record));
        uc_engine* uc = nullptr;
        ASSERT_EQ(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc), UC_ERR_OK);
        uc_ctl_set_cpu_model(uc, UC_CPU_ARM_926);
        const uint32_t planeBytes = 200 * 2;
        for (auto [guest, size] : {std::pair<uint32_t, uint32_t>{kContextGuest, kContextSize},
                                   {kPlaneGuest, planeBytes},
                                   {kRecordGuest, SpanRoutine::ByteSize},
                                   {kTextureGuest, 40 * 30 * 2},
                                   {kPaletteGuest, 1024}}) {
            // Unicorn maps whole 4 KB pages only, so the 400 bytes of the row become 0x1000.
            ASSERT_EQ(uc_mem_map(uc, guest, (size + 0xFFF) & ~0xFFFu, UC_PROT_ALL), UC_ERR_OK);
        }
        uc_mem_write(uc, kRecordGuest, record.myWords, SpanRoutine::ByteSize);
        for (int n = 0; n < 150; ++n) {
            Draw d = randomDraw(random, r.palettised);
            Scene scene(d.width);
            setup(scene, d);
            for (uint32_t x = 0; x < d.width; ++x)
                scene.plane()[x] = static_cast<uint16_t>(random());
            // The context is written afresh for each span because it holds the stack, which the
            // previous run may have changed.
            uc_mem_write(uc, kContextGuest, scene.context.data(), kContextSize);
            uc_mem_write(uc, kPlaneGuest, scene.plane(), planeBytes);
            uc_mem_write(uc, kTextureGuest, d.texture.data(), d.texture.size());
            uc_mem_write(uc, kPaletteGuest, d.palette.data(), 1024);
            uint32_t regs[15] = {};
            regs[0] = kContextGuest;
            regs[1] = static_cast<uint32_t>(d.xLeft);
            regs[2] = static_cast<uint32_t>(d.xRight);
            regs[13] = kContextGuest + kStack + kStackSize;
            regs[14] = kReturn;
            for (int i = 0; i < 15; ++i)
                uc_reg_write(uc, kRegisterIds[i], &regs[i]);
            // Execution starts at the record's second word. There is no time limit, but a count of
            // 1000000 instructions stops a span that never returns.
            ASSERT_EQ(uc_emu_start(uc, kRecordGuest + 4, kReturn, 0, 1000000), UC_ERR_OK) << "span " << n;
            std::vector<uint16_t> emulated(d.width);
            uc_mem_read(uc, kPlaneGuest, emulated.data(), planeBytes);

            // The interpreter runs second, on the scene whose starting state Unicorn has already
            // copied.
            SpanMemory memory = drawMemory(scene, record, d);
            const SpanResult result = runSpanRoutine(record, memory, kContextGuest, regs[1], regs[2], regs[13]);
            ASSERT_EQ(result.status, SpanStatus_Done);
            ASSERT_EQ(std::vector<uint16_t>(scene.plane(), scene.plane() + d.width), emulated) << "span " << n;
        }
        uc_close(uc);
    }
}
#endif

}  // namespace
