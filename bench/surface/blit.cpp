// Times the copy and fill routines against references on the same pixels, at the frame, half
// frame, sprite and glyph sizes the game uses, and prints each routine's ratio to its reference:
// opaque copy against a memcpy per row and pixman_blt, fill against a memset per row and
// pixman_fill, and the keyed, blended and palettised copies against pixman's closest composite.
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

struct Size {
    int w, h;
};
const Size kSizes[] = {{240, 320}, {120, 160}, {16, 16}, {8, 12}};

// Source and destination pixels of one size, in every form the routines and pixman read.
struct Pixels {
    explicit Pixels(Size s) : size(s)
    {
        std::mt19937 rng(static_cast<uint32_t>(s.w * 1000 + s.h));
        const size_t n = static_cast<size_t>(s.w) * s.h;
        src565.resize(n);
        dst565.resize(n);
        src8888.resize(n);
        srcIndex.resize(n);
        palette.resize(256);
        for (uint32_t& e : palette) {
            e = rng() | 0xFF000000u;
        }
        palette[0] = 0xFFFF00FFu;   // the key entry
        for (size_t i = 0; i < n; ++i) {
            const bool key = rng() % 4 == 0;
            src565[i] = key ? 0xF81F : static_cast<uint16_t>(rng() % 0xF81F);
            dst565[i] = static_cast<uint16_t>(rng());
            // The keyed source as pixman sees it: key pixels transparent, the rest opaque.
            const uint32_t v = src565[i];
            const uint32_t r = ((v >> 11) << 3) | (v >> 13), g = (((v >> 5) & 63) << 2) | ((v >> 9) & 3),
                           b = ((v & 31) << 3) | ((v >> 2) & 7);
            src8888[i] = key ? 0u : 0xFF000000u | r << 16 | g << 8 | b;
            srcIndex[i] = key ? 0 : static_cast<uint8_t>(1 + rng() % 255);
        }
        for (int i = 0; i < 256; ++i) {
            indexedOpaque.rgba[i] = palette[i];
            indexedKeyed.rgba[i] = i == 0 ? 0u : palette[i];
        }
        const int stride16 = s.w * 2;
        imgSrc565 = pixman_image_create_bits(PIXMAN_r5g6b5, s.w, s.h, reinterpret_cast<uint32_t*>(src565.data()), stride16);
        imgDst565 = pixman_image_create_bits(PIXMAN_r5g6b5, s.w, s.h, reinterpret_cast<uint32_t*>(dst565.data()), stride16);
        imgSrc8888 = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.w, s.h, src8888.data(), s.w * 4);
        imgIndexOpaque = pixman_image_create_bits(PIXMAN_c8, s.w, s.h, reinterpret_cast<uint32_t*>(srcIndex.data()), s.w);
        pixman_image_set_indexed(imgIndexOpaque, &indexedOpaque);
        imgIndexKeyed = pixman_image_create_bits(PIXMAN_c8, s.w, s.h, reinterpret_cast<uint32_t*>(srcIndex.data()), s.w);
        pixman_image_set_indexed(imgIndexKeyed, &indexedKeyed);
        const pixman_color_t half = {0, 0, 0, 0x8080};
        solidHalf = pixman_image_create_solid_fill(&half);
    }
    ~Pixels()
    {
        for (pixman_image_t* img : {imgSrc565, imgDst565, imgSrc8888, imgIndexOpaque, imgIndexKeyed, solidHalf}) {
            pixman_image_unref(img);
        }
    }

    BlitParams copyParams(const void* src, int srcBytes, uint8_t alpha)
    {
        BlitParams p{};
        p.srcPitch = static_cast<int16_t>(size.w * srcBytes);
        p.src = src;
        p.palette = palette.data();
        p.dstPitch = static_cast<int16_t>(size.w * 2);
        p.dst = dst565.data();
        p.width = size.w;
        p.height = size.h;
        p.alpha = alpha;
        return p;
    }

    Size size;
    std::vector<uint16_t> src565, dst565;
    std::vector<uint32_t> src8888, palette;
    std::vector<uint8_t> srcIndex;
    pixman_indexed_t indexedOpaque{}, indexedKeyed{};
    pixman_image_t *imgSrc565, *imgDst565, *imgSrc8888, *imgIndexOpaque, *imgIndexKeyed, *solidHalf;
};

std::vector<Pixels*>& allPixels()
{
    static std::vector<Pixels*> pixels;
    return pixels;
}

std::string sizeName(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// Each row of the report: a routine and the reference it is measured against.
struct Comparison {
    std::string routine, reference;
};
std::vector<Comparison>& comparisons()
{
    static std::vector<Comparison> list;
    return list;
}

void add(const std::string& name, Pixels* px, std::function<void(Pixels&)> body)
{
    benchmark::RegisterBenchmark((name + "/" + sizeName(px->size)).c_str(), [px, body](benchmark::State& state) {
        for (auto _ : state) {
            body(*px);
            benchmark::DoNotOptimize(px->dst565.data());
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * px->size.w * px->size.h);
    });
}

void compare(const std::string& routine, const std::string& reference, Size s)
{
    comparisons().push_back({routine + "/" + sizeName(s), reference + "/" + sizeName(s)});
}

void registerAll()
{
    for (Size s : kSizes) {
        auto* px = new Pixels(s);
        allPixels().push_back(px);
        const uint32_t argb = 0xFF3366CC, argbHalf = 0x803366CC;

        add("blitR5G6B5", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.src565.data(), 2, 255);
            blitR5G6B5(&b);
        });
        add("memcpy_rows", px, [](Pixels& p) {
            for (int y = 0; y < p.size.h; ++y) {
                std::memcpy(p.dst565.data() + y * p.size.w, p.src565.data() + y * p.size.w, static_cast<size_t>(p.size.w) * 2);
            }
        });
        add("pixman_blt", px, [](Pixels& p) {
            pixman_blt(reinterpret_cast<uint32_t*>(p.src565.data()), reinterpret_cast<uint32_t*>(p.dst565.data()),
                       p.size.w / 2, p.size.w / 2, 16, 16, 0, 0, 0, 0, p.size.w, p.size.h);
        });
        compare("blitR5G6B5", "memcpy_rows", s);
        compare("blitR5G6B5", "pixman_blt", s);

        add("blitR5G6B5_flipX", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.src565.data(), 2, 255);
            b.flipX = 1;
            blitR5G6B5(&b);
        });
        add("pixman_src_0565_mirrored", px, [](Pixels& p) {
            pixman_transform_t t;
            pixman_transform_init_identity(&t);
            t.matrix[0][0] = pixman_int_to_fixed(-1);
            t.matrix[0][2] = pixman_int_to_fixed(p.size.w);
            pixman_image_set_transform(p.imgSrc565, &t);
            pixman_image_set_filter(p.imgSrc565, PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixman_image_composite32(PIXMAN_OP_SRC, p.imgSrc565, nullptr, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w, p.size.h);
            pixman_image_set_transform(p.imgSrc565, nullptr);
        });
        compare("blitR5G6B5_flipX", "pixman_src_0565_mirrored", s);

        add("fillRectR5G6B5", px, [argb](Pixels& p) {
            FillParams f{static_cast<int16_t>(p.size.w * 2), p.dst565.data(), TeskFormat_A8R8G8B8, &argb, p.size.w, p.size.h};
            fillRectR5G6B5(&f);
        });
        add("memset_rows", px, [](Pixels& p) {
            for (int y = 0; y < p.size.h; ++y) {
                std::memset(p.dst565.data() + y * p.size.w, 0x5A, static_cast<size_t>(p.size.w) * 2);
            }
        });
        add("pixman_fill", px, [](Pixels& p) {
            pixman_fill(reinterpret_cast<uint32_t*>(p.dst565.data()), p.size.w / 2, 16, 0, 0, p.size.w, p.size.h, 0x3339);
        });
        compare("fillRectR5G6B5", "memset_rows", s);
        compare("fillRectR5G6B5", "pixman_fill", s);

        add("fillRectR5G6B5Blend", px, [argbHalf](Pixels& p) {
            FillParams f{static_cast<int16_t>(p.size.w * 2), p.dst565.data(), TeskFormat_A8R8G8B8, &argbHalf, p.size.w, p.size.h};
            fillRectR5G6B5Blend(&f);
        });
        add("pixman_over_n_0565", px, [](Pixels& p) {
            const pixman_color_t c = {0x1A1A, 0x3333, 0x6666, 0x8080};
            const pixman_rectangle16_t r = {0, 0, static_cast<uint16_t>(p.size.w), static_cast<uint16_t>(p.size.h)};
            pixman_image_fill_rectangles(PIXMAN_OP_OVER, p.imgDst565, &c, 1, &r);
        });
        compare("fillRectR5G6B5Blend", "pixman_over_n_0565", s);

        add("blitR5G6B5Keyed", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.src565.data(), 2, 255);
            blitR5G6B5Keyed(&b);
        });
        add("pixman_over_8888_0565", px, [](Pixels& p) {
            pixman_image_composite32(PIXMAN_OP_OVER, p.imgSrc8888, nullptr, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w, p.size.h);
        });
        compare("blitR5G6B5Keyed", "pixman_over_8888_0565", s);

        add("blitR5G6B5KeyedAlpha", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.src565.data(), 2, 128);
            blitR5G6B5KeyedAlpha(&b);
        });
        add("pixman_over_8888_n_0565", px, [](Pixels& p) {
            pixman_image_composite32(PIXMAN_OP_OVER, p.imgSrc8888, p.solidHalf, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w, p.size.h);
        });
        compare("blitR5G6B5KeyedAlpha", "pixman_over_8888_n_0565", s);

        add("blitP256ToR5G6B5", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.srcIndex.data(), 1, 255);
            blitP256ToR5G6B5(&b);
        });
        add("pixman_src_c8_0565", px, [](Pixels& p) {
            pixman_image_composite32(PIXMAN_OP_SRC, p.imgIndexOpaque, nullptr, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w, p.size.h);
        });
        compare("blitP256ToR5G6B5", "pixman_src_c8_0565", s);

        add("blitP256ToR5G6B5Keyed", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.srcIndex.data(), 1, 255);
            blitP256ToR5G6B5Keyed(&b);
        });
        add("pixman_over_c8_0565", px, [](Pixels& p) {
            pixman_image_composite32(PIXMAN_OP_OVER, p.imgIndexKeyed, nullptr, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w, p.size.h);
        });
        compare("blitP256ToR5G6B5Keyed", "pixman_over_c8_0565", s);

        add("blitP256ToR5G6B5KeyedAlpha", px, [](Pixels& p) {
            BlitParams b = p.copyParams(p.srcIndex.data(), 1, 128);
            blitP256ToR5G6B5KeyedAlpha(&b);
        });
        add("pixman_over_c8_n_0565", px, [](Pixels& p) {
            pixman_image_composite32(PIXMAN_OP_OVER, p.imgIndexKeyed, p.solidHalf, p.imgDst565, 0, 0, 0, 0, 0, 0, p.size.w, p.size.h);
        });
        compare("blitP256ToR5G6B5KeyedAlpha", "pixman_over_c8_n_0565", s);
    }
}

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The least disturbed repetition of each: other work on the machine only adds time.
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string name = run.run_name.str();
            const double t = run.GetAdjustedRealTime();
            auto it = myTimes.find(name);
            if (it == myTimes.end() || t < it->second) {
                myTimes[name] = t;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\nfastest repetition of each, routine time / reference time\n");
        std::printf("%-40s %-44s %8s\n", "routine", "reference", "ratio");
        for (const Comparison& c : comparisons()) {
            const auto a = myTimes.find(c.routine), b = myTimes.find(c.reference);
            if (a != myTimes.end() && b != myTimes.end() && b->second > 0) {
                std::printf("%-40s %-44s %8.2f\n", c.routine.c_str(), c.reference.c_str(), a->second / b->second);
            }
        }
    }

private:
    std::map<std::string, double> myTimes;
};

}  // namespace

int main(int argc, char** argv)
{
    // Five repetitions unless asked otherwise; the ratios use the fastest of each.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    bool given = false;
    for (int i = 1; i < argc; ++i) {
        given = given || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    }
    if (!given) {
        args.push_back(repetitions.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    for (Pixels* p : allPixels()) {
        delete p;
    }
    benchmark::Shutdown();
    return 0;
}
