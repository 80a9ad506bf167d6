// Times the copy and fill routines against references on the same pixels, at the frame, half
// frame, sprite and glyph sizes the game uses, and prints each routine's ratio to its reference
// as the median of paired rounds (bench/PairedRounds.h): opaque copy against a memcpy per row and
// pixman_blt, fill against a memset per row and pixman_fill, the blend fill against pixman's
// unmasked OVER of a solid colour, the constant-alpha copies against pixman's unmasked OVER of an
// a8r8g8b8 image whose every pixel carries that alpha, and the keyed and palettised copies against
// pixman's closest composite. The frame size runs with destination rows at a 32-byte boundary
// ("a0") and at 16 bytes past one ("a16"); the others at a 32-byte boundary.
// Without arguments only the ratios are printed; any --benchmark_* argument runs Google
// Benchmark's table of the single routines as well.
#include "bench/PairedRounds.h"
#include "surface/Blitters.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// For every size, one set of pixels is made and each routine and reference is registered on it
// under a name built from the routine, the size and the offset. A registered body goes both into a
// map for the paired rounds and into Google Benchmark's list, while a separate list says which
// names to compare. Main walks that list and fetches both bodies from the map, so a compared name
// must have been added for the same size. The bodies hold bare pointers to the pixels, which are
// therefore deleted only after the last measurement.
struct Size {
    int w, h;
    int offset;  // bytes past a 32-byte boundary of the destination's (and sources') first row
};
// Widths must be multiples of 4: the 8-bit pixman images use the width as their stride in bytes,
// and pixman wants strides in whole 32-bit words.
const Size kSizes[] = {{240, 320, 0}, {240, 320, 16}, {120, 160, 0}, {16, 16, 0}, {8, 12, 0}};

// n elements of T starting offset bytes past a 32-byte boundary, inside store.
template <class T>
T* placed(std::vector<uint8_t>& store, size_t n, int offset)
{
    // The 64 spare bytes cover up to 31 lost to alignment plus the offset, so an offset may be at
    // most 33. It must also be a multiple of T's alignment.
    store.assign(n * sizeof(T) + 64, 0);
    uintptr_t at = reinterpret_cast<uintptr_t>(store.data());
    // Rounds up to the next multiple of 32: address 1005 becomes 1024, and offset 16 then gives
    // 1040. The result points into store, which must not be resized afterwards.
    at = (at + 31) & ~uintptr_t{31};
    return reinterpret_cast<T*>(at + static_cast<uintptr_t>(offset));
}

// Source and destination pixels of one size, in every form the routines and pixman read.
struct Pixels {
    explicit Pixels(Size s) : size(s)
    {
        // The seed comes from the width and height alone, 240320 for the frame. Runs are thus
        // repeatable, and the two frame entries hold the same pixels and differ only in alignment.
        std::mt19937 rng(static_cast<uint32_t>(s.w * 1000 + s.h));
        const size_t n = static_cast<size_t>(s.w) * s.h;
        src565 = placed<uint16_t>(src565Store, n, s.offset);
        dst565 = placed<uint16_t>(dst565Store, n, s.offset);
        src8888 = placed<uint32_t>(src8888Store, n, s.offset);
        srcHalf8888 = placed<uint32_t>(srcHalf8888Store, n, s.offset);
        srcIndex = placed<uint8_t>(srcIndexStore, n, s.offset);
        palette.resize(256);
        for (uint32_t& e : palette) {
            e = rng() | 0xFF000000u;
        }
        // Opaque magenta, which is 0xF81F in R5G6B5, the same key colour the 16-bit source uses.
        palette[0] = 0xFFFF00FFu;  // the key entry
        for (size_t i = 0; i < n; ++i) {
            // About a quarter of the pixels are key pixels, at the same places in every source
            // form.
            const bool key = rng() % 4 == 0;
            // The remainder is at most 0xF81E, so an ordinary pixel never turns into the key by
            // chance.
            src565[i] = key ? 0xF81F : static_cast<uint16_t>(rng() % 0xF81F);
            dst565[i] = static_cast<uint16_t>(rng());
            // The keyed source as pixman sees it: key pixels transparent, the rest opaque.
            const uint32_t v = src565[i];
            // Each channel widens to 8 bits by repeating its top bits at the bottom, so full scale
            // stays full: red 31 becomes 248 | 7 = 255, and red 16 becomes 128 | 4 = 132.
            const uint32_t r = ((v >> 11) << 3) | (v >> 13), g = (((v >> 5) & 63) << 2) | ((v >> 9) & 3),
                           b = ((v & 31) << 3) | ((v >> 2) & 7);
            src8888[i] = key ? 0u : 0xFF000000u | r << 16 | g << 8 | b;
            // The same at constant alpha 128, premultiplied as pixman takes it.
            srcHalf8888[i] = key ? 0u : 0x80000000u | (r * 128 / 255) << 16 | (g * 128 / 255) << 8 | (b * 128 / 255);
            // Index 0 is kept for key pixels; the others get 1 to 255.
            srcIndex[i] = key ? 0 : static_cast<uint8_t>(1 + rng() % 255);
        }
        for (int i = 0; i < 256; ++i) {
            indexedOpaque.rgba[i] = palette[i];
            // A transparent entry 0 makes OVER leave the destination alone there, which is how
            // pixman imitates the key.
            indexedKeyed.rgba[i] = i == 0 ? 0u : palette[i];
        }
        const int stride16 = s.w * 2;
        // pixman takes strides in bytes and only points at the pixels, so the stores must outlive
        // the images.
        imgSrc565 = pixman_image_create_bits(PIXMAN_r5g6b5, s.w, s.h, reinterpret_cast<uint32_t*>(src565), stride16);
        imgDst565 = pixman_image_create_bits(PIXMAN_r5g6b5, s.w, s.h, reinterpret_cast<uint32_t*>(dst565), stride16);
        imgSrc8888 = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h, src8888, s.w * 4);
        imgSrcHalf8888 = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h, srcHalf8888, s.w * 4);
        imgIndexOpaque = pixman_image_create_bits(PIXMAN_c8, s.w, s.h, reinterpret_cast<uint32_t*>(srcIndex), s.w);
        // pixman keeps the pointer to the table and does not copy it. A Pixels object must
        // therefore stay at one address, and it is handled by pointer throughout.
        pixman_image_set_indexed(imgIndexOpaque, &indexedOpaque);
        imgIndexKeyed = pixman_image_create_bits(PIXMAN_c8, s.w, s.h, reinterpret_cast<uint32_t*>(srcIndex), s.w);
        pixman_image_set_indexed(imgIndexKeyed, &indexedKeyed);
        // 0x8080 of 0xFFFF equals 128 / 255, the alpha the constant-alpha copies are given. Used
        // as a mask, only this alpha counts.
        const pixman_color_t half = {0, 0, 0, 0x8080};
        solidHalf = pixman_image_create_solid_fill(&half);
        // 0x803366CC premultiplied, as the blend fill's colour.
        const pixman_color_t fillHalf = {0x1A1A, 0x3333, 0x6666, 0x8080};
        // Red 0x33 is 51, and 51 * 128 / 255 = 25.6 rounds to 26 = 0x1A, repeated in both bytes
        // because these channels have 16 bits.
        solidFillHalf = pixman_image_create_solid_fill(&fillHalf);
    }
    ~Pixels()
    {
        // The images are released here, before the members that hold their pixels and tables are
        // destroyed.
        for (pixman_image_t* img : {imgSrc565, imgDst565, imgSrc8888, imgSrcHalf8888, imgIndexOpaque, imgIndexKeyed,
                                    solidHalf, solidFillHalf}) {
            pixman_image_unref(img);
        }
    }

    // Describes a copy of the whole image into dst565; srcBytes is the size of one source pixel.
    // Fields not named here, such as flipX, start at zero, so a caller changes them on the result.
    BlitParams copyParams(const void* src, int srcBytes, uint8_t alpha)
    {
        BlitParams p{};
        // Pitches are 16-bit; the widest here is 240 * 2 = 480 bytes.
        p.srcPitch = static_cast<int16_t>(size.w * srcBytes);
        p.src = src;
        p.palette = palette.data();
        p.dstPitch = static_cast<int16_t>(size.w * 2);
        p.dst = dst565;
        p.width = size.w;
        p.height = size.h;
        p.alpha = alpha;
        return p;
    }

    Size size;
    // These own the memory; the typed pointers below are the aligned starts inside them.
    std::vector<uint8_t> src565Store, dst565Store, src8888Store, srcHalf8888Store, srcIndexStore;
    uint16_t *src565, *dst565;
    uint32_t *src8888, *srcHalf8888;
    uint8_t* srcIndex;
    std::vector<uint32_t> palette;
    pixman_indexed_t indexedOpaque{}, indexedKeyed{};
    pixman_image_t *imgSrc565, *imgDst565, *imgSrc8888, *imgSrcHalf8888, *imgIndexOpaque, *imgIndexKeyed, *solidHalf,
        *solidFillHalf;
};

std::vector<Pixels*>& allPixels()
{
    // The pointers are owning, and main deletes them.
    static std::vector<Pixels*> pixels;
    return pixels;
}

std::string sizeName(Size s)
{
    return std::to_string(s.w) + "x" + std::to_string(s.h) + "/a" + std::to_string(s.offset);
}

// Each row of the report: a routine and the reference it is measured against, with the goal
// when there is one (ratio at most goalMax, or below it when strict).
struct Comparison {
    std::string routine, reference;
    // 0 means there is no goal.
    double goalMax;
    bool strict;
};
std::map<std::string, std::function<void()>>& bodies()
{
    static std::map<std::string, std::function<void()>> map;
    return map;
}
std::vector<Comparison>& comparisons()
{
    static std::vector<Comparison> list;
    return list;
}

void add(const std::string& name, Pixels* px, std::function<void(Pixels&)> body)
{
    const std::string full = name + "/" + sizeName(px->size);
    // This form runs the body once per call and leaves the timing to the paired rounds. Clobbering
    // memory after the body keeps the compiler from dropping writes that nothing reads.
    bodies()[full] = [px, body] {
        body(*px);
        benchmark::DoNotOptimize(px->dst565);
        benchmark::ClobberMemory();
    };
    // The same body, looped by Google Benchmark. It is registered on every run but executed only
    // if main asks for the table.
    benchmark::RegisterBenchmark(full.c_str(), [px, body](benchmark::State& state) {
        for (auto _ : state) {
            body(*px);
            benchmark::DoNotOptimize(px->dst565);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * px->size.w * px->size.h);
    });
}

void compare(const std::string& routine, const std::string& reference, Size s, double goalMax = 0, bool strict = false)
{
    // Both names get the same suffix, for example "blitR5G6B5/240x320/a0", so a routine is
    // compared only with a reference on the same pixels.
    comparisons().push_back({routine + "/" + sizeName(s), reference + "/" + sizeName(s), goalMax, strict});
}

void registerAll()
{
    for (Size s : kSizes) {
        auto* px = new Pixels(s);
        allPixels().push_back(px);
        // The fill colours, opaque and at alpha 128. The lambdas capture them by value, so the
        // address they pass on stays valid after this loop iteration ends.
        const uint32_t argb = 0xFF3366CC, argbHalf = 0x803366CC;

        add("blitR5G6B5", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.src565, 2, 255);
            blitR5G6B5(&b);
        });
        add("memcpy_rows", px, [](Pixels& p) {
            for (int y = 0; y < p.size.h; ++y) {
                std::memcpy(p.dst565 + y * p.size.w, p.src565 + y * p.size.w, static_cast<size_t>(p.size.w) * 2);
            }
        });
        add("pixman_blt", px, [](Pixels& p) {
            // pixman_blt counts strides in 32-bit words, so a row of 240 two-byte pixels is 240 /
            // 2 = 120.
            pixman_blt(reinterpret_cast<uint32_t*>(p.src565), reinterpret_cast<uint32_t*>(p.dst565), p.size.w / 2,
                       p.size.w / 2, 16, 16, 0, 0, 0, 0, p.size.w, p.size.h);
        });
        compare("blitR5G6B5", "memcpy_rows", s);
        compare("blitR5G6B5", "pixman_blt", s);

        add("blitR5G6B5_flipX", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.src565, 2, 255);
            b.flipX = 1;
            blitR5G6B5(&b);
        });
        add("pixman_src_0565_mirrored", px, [](Pixels& p) {
            pixman_transform_t t;
            pixman_transform_init_identity(&t);
            // Source x is width - x. Sampling at pixel centres, target column 0 reads 240 - 0.5 =
            // 239.5, which is column 239, the last one.
            t.matrix[0][0] = pixman_int_to_fixed(-1);
            t.matrix[0][2] = pixman_int_to_fixed(p.size.w);
            pixman_image_set_transform(p.imgSrc565, &t);
            pixman_image_set_filter(p.imgSrc565, PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixman_image_composite32(PIXMAN_OP_SRC, p.imgSrc565, nullptr, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w,
                                     p.size.h);
            // Takes the mirror off again so that the shared image is left as it was made. Setting
            // and removing it is part of the measured time.
            pixman_image_set_transform(p.imgSrc565, nullptr);
        });
        compare("blitR5G6B5_flipX", "pixman_src_0565_mirrored", s);

        add("fillRectR5G6B5", px, [argb](Pixels& p) {
            FillParams f{static_cast<int16_t>(p.size.w * 2), p.dst565, TeskFormat_A8R8G8B8, &argb, p.size.w, p.size.h};
            fillRectR5G6B5(&f);
        });
        add("memset_rows", px, [](Pixels& p) {
            for (int y = 0; y < p.size.h; ++y) {
                // memset repeats a single byte, so it writes pixels of 0x5A5A and not the fill
                // colour; only the amount written matches.
                std::memset(p.dst565 + y * p.size.w, 0x5A, static_cast<size_t>(p.size.w) * 2);
            }
        });
        add("pixman_fill", px, [](Pixels& p) {
            // 0x3339 is 0xFF3366CC in R5G6B5: 0x33 >> 3 = 6, 0x66 >> 2 = 25 and 0xCC >> 3 = 25.
            // The stride is again in 32-bit words.
            pixman_fill(reinterpret_cast<uint32_t*>(p.dst565), p.size.w / 2, 16, 0, 0, p.size.w, p.size.h, 0x3339);
        });
        // Only the frame size carries goals, and it does so at both alignments, since the offset
        // is not tested.
        const bool frame = s.w == 240 && s.h == 320;
        compare("fillRectR5G6B5", "memset_rows", s, frame ? 1.2 : 0);
        compare("fillRectR5G6B5", "pixman_fill", s);

        add("fillRectR5G6B5Blend", px, [argbHalf](Pixels& p) {
            FillParams f{
                static_cast<int16_t>(p.size.w * 2), p.dst565, TeskFormat_A8R8G8B8, &argbHalf, p.size.w, p.size.h};
            fillRectR5G6B5Blend(&f);
        });
        add("pixman_over_n_0565", px, [](Pixels& p) {
            // Blends read the destination, so each call works on what the previous call left
            // there.
            pixman_image_composite32(PIXMAN_OP_OVER, p.solidFillHalf, nullptr, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w,
                                     p.size.h);
        });
        compare("fillRectR5G6B5Blend", "pixman_over_n_0565", s, frame ? 1.0 : 0, true);

        add("blitR5G6B5Keyed", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.src565, 2, 255);
            blitR5G6B5Keyed(&b);
        });
        add("pixman_over_8888_0565", px, [](Pixels& p) {
            // Key pixels are fully transparent in this image and the rest opaque, so OVER picks
            // the same pixels as the keyed copy.
            pixman_image_composite32(PIXMAN_OP_OVER, p.imgSrc8888, nullptr, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w,
                                     p.size.h);
        });
        compare("blitR5G6B5Keyed", "pixman_over_8888_0565", s);

        add("blitR5G6B5KeyedAlpha", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.src565, 2, 128);
            blitR5G6B5KeyedAlpha(&b);
        });
        // The alpha comes from a solid mask here, while the next reference has it already
        // multiplied into the source. The goal is set against that unmasked one.
        add("pixman_over_8888_n_0565", px, [](Pixels& p) {
            pixman_image_composite32(PIXMAN_OP_OVER, p.imgSrc8888, p.solidHalf, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w,
                                     p.size.h);
        });
        add("pixman_over_8888_0565_half", px, [](Pixels& p) {
            pixman_image_composite32(PIXMAN_OP_OVER, p.imgSrcHalf8888, nullptr, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w,
                                     p.size.h);
        });
        compare("blitR5G6B5KeyedAlpha", "pixman_over_8888_0565_half", s, frame ? 1.0 : 0, true);
        compare("blitR5G6B5KeyedAlpha", "pixman_over_8888_n_0565", s);

        add("blitP256ToR5G6B5", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.srcIndex, 1, 255);
            blitP256ToR5G6B5(&b);
        });
        add("pixman_src_c8_0565", px, [](Pixels& p) {
            pixman_image_composite32(PIXMAN_OP_SRC, p.imgIndexOpaque, nullptr, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w,
                                     p.size.h);
        });
        compare("blitP256ToR5G6B5", "pixman_src_c8_0565", s);

        add("blitP256ToR5G6B5Keyed", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.srcIndex, 1, 255);
            blitP256ToR5G6B5Keyed(&b);
        });
        add("pixman_over_c8_0565", px, [](Pixels& p) {
            // Reads the same indices as the opaque version, through the table whose entry 0 is
            // transparent.
            pixman_image_composite32(PIXMAN_OP_OVER, p.imgIndexKeyed, nullptr, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w,
                                     p.size.h);
        });
        compare("blitP256ToR5G6B5Keyed", "pixman_over_c8_0565", s);

        add("blitP256ToR5G6B5KeyedAlpha", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.srcIndex, 1, 128);
            blitP256ToR5G6B5KeyedAlpha(&b);
        });
        add("pixman_over_c8_n_0565", px, [](Pixels& p) {
            pixman_image_composite32(PIXMAN_OP_OVER, p.imgIndexKeyed, p.solidHalf, p.imgDst565, 0, 0, 0, 0, 0, 0,
                                     p.size.w, p.size.h);
        });
        // This reference reads ready 32-bit pixels and no palette. Its colours differ from the
        // indexed source's, but its transparent pixels lie in the same places.
        compare("blitP256ToR5G6B5KeyedAlpha", "pixman_over_8888_0565_half", s, frame ? 1.0 : 0, true);
        compare("blitP256ToR5G6B5KeyedAlpha", "pixman_over_c8_n_0565", s);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool table = false;
    for (int i = 1; i < argc; ++i) {
        // Tested before Initialize, which removes the flags it recognises from argv. The prefix is
        // 12 characters long.
        table = table || std::strncmp(argv[i], "--benchmark_", 12) == 0;
    }
    benchmark::Initialize(&argc, argv);
    registerAll();
    if (table) {
        benchmark::RunSpecifiedBenchmarks();
    }
    std::printf("routine time / reference time, median of paired rounds\n");
    printRatioHeader();
    for (const Comparison& c : comparisons()) {
        // Looking up a name that was never added would insert an empty function, and calling that
        // throws.
        const PairedResult r = pairedRatio(bodies()[c.routine], bodies()[c.reference], 31, 0.002);
        char goal[16] = "";
        if (c.goalMax > 0) {
            // Gives for example "<= 1.2" or "< 1.0"; without a goal the text stays empty.
            std::snprintf(goal, sizeof(goal), "%s %.1f", c.strict ? "<" : "<=", c.goalMax);
        }
        printRatio(c.routine.c_str(), c.reference.c_str(), r, goal, c.goalMax, c.strict);
    }
    for (Pixels* p : allPixels()) {
        delete p;
    }
    benchmark::Shutdown();
    return 0;
}
