// A 240x320 R5G6B5 image drawn as a quad turned by 30 degrees into a 480x480 R5G6B5 target, as
// the graphics context draws a turned image (unit 0 bound to the image, nearest texel, clamped):
// through the stored image-copy routine run by the interpreter, through the engine's native
// textured span, and by pixman's nearest-filter transform clipped to the rows the quad covers
// (one rectangle a row, taken from the quad's own coverage), so every side writes the same
// pixels. After the Google Benchmark rows the program prints interpreted / pixman and
// native / pixman as the median of paired rounds. --once draws each side once, untimed and without
// the table (for callgrind's instruction counts).
#include "bench/PairedRounds.h"
#include "bench/renderer/bench_raster_scene.h"
#include "renderer/Pipeline.h"
#include "renderer/Spans.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <pixman.h>

namespace {

// Builds one static scene and one static pixman counterpart on first use, then times three ways of
// drawing the same turned image. The three draws that go through the scene share one raster
// context, so each sets its own span state before drawing. The pixman side takes its clip from a
// flat draw on that context, so it can be built only after the scene reports ok. In main the
// benchmark table runs first and the paired ratios follow on the same objects.
constexpr int32_t kOne = 0x10000;
constexpr int32_t kImageW = 240, kImageH = 320, kTarget = 480;
// 30 degrees in radians; both the scene's matrix and pixman's transform are derived from it, so
// the two turns stay equal.
const double kAngle = 30.0 * 3.14159265358979323846 / 180.0;

// Both sides fill their image from this function, so they sample equal texels. At x = 10, y = 20
// red is 70 & 31 = 6, green 100 & 63 = 36 and blue 30, which packs to 0x349E.
uint16_t imagePixel(int32_t x, int32_t y)
{
    return static_cast<uint16_t>(((x * 7) & 31) << 11 | ((y * 5) & 63) << 5 | ((x + y) & 31));
}

// Everything a draw needs, made once.
struct Scene : ArenaRaster {
    int32_t slot = -1;
    SpanRoutineSet* set = nullptr;
    // Set only by the constructor's last step, so any early return leaves it false; callers test
    // it before they draw.
    bool ok = false;

    Scene()
    {
        // 16 << 20 is 16 MiB, of which the target plane takes 480 * 480 * 2 = 460800 bytes.
        if (!init(16 << 20, kTarget, kTarget))
            return;
        // The clip is stored twice, in whole pixels and in 16.16 fixed point, and both forms must
        // describe the same 480x480 square.
        context->myClipX0 = context->myClipY0 = 0;
        context->myClipX1 = context->myClipY1 = kTarget;
        context->myClipLeft = context->myClipBottom = 0;
        context->myClipRight = context->myClipTop = kTarget * kOne;
        context->myTargetHeight = kTarget;
        context->myCullEnabled = 0;
        TextureStore* store = context->textures();
        slot = store->add(kImageW, kImageH, TeskFormat_R5G6B5, 0);
        if (slot < 0)
            return;
        auto* texels = store->slotLevel(slot, 0).as<uint16_t>();
        for (int32_t y = 0; y < kImageH; ++y)
            for (int32_t x = 0; x < kImageW; ++x)
                texels[y * kImageW + x] = imagePixel(x, y);
        context->bindTexture(0, slot);
        context->myTextureUnits[0].filterMode = TextureFilter_Nearest;
        context->myTextureUnits[0].wrapMode = TextureWrap_Clamp;

        Affine2D& m = context->myMatrices2D.top();
        const double c = std::cos(kAngle), s = std::sin(kAngle);
        // 16.16 entries: cos 30 gives 56756 and sin 30 gives 32768. Rounding matters, since a sine
        // a hair below 0.5 would truncate to 32767.
        m.m00 = static_cast<int32_t>(std::lround(c * kOne));
        m.m01 = static_cast<int32_t>(std::lround(-s * kOne));
        m.m10 = static_cast<int32_t>(std::lround(s * kOne));
        m.m11 = static_cast<int32_t>(std::lround(c * kOne));
        const double cx = kImageW / 2.0, cy = kImageH / 2.0, C = kTarget / 2.0;
        // The offset carries the image centre (120, 160) to the target centre (240, 240): x is 240
        // - (103.9 - 80) = 216.1 and y is 240 - (60 + 138.6) = 41.4. The turned image spans about
        // 368 x 397 pixels, so no corner is clipped.
        m.tx = static_cast<int32_t>(std::lround((C - (c * cx - s * cy)) * kOne));
        m.ty = static_cast<int32_t>(std::lround((C - (s * cx + c * cy)) * kOne));

        set = loadSpanRoutineSet("image_copy_r5g6b5");
        ok = set != nullptr && set->count() == 1;
    }

    void drawTextured()
    {
        // An interpreted draw leaves its routine set on the context, so it is cleared here before
        // the native span is chosen.
        context->setSpanRoutine(nullptr);
        context->setNativeSpan(texturedSpan);
        context->myRasterKind = 4;
        context->mySpanAttrCount = 3;
        context->myVertexCount = 0;
        // One s and one t for each corner, in 16.16 texels: (0, 0), (0, 320), (240, 320), (240,
        // 0).
        const int32_t s[4] = {0, 0, kImageW * kOne, kImageW * kOne};
        const int32_t t[4] = {0, kImageH * kOne, kImageH * kOne, 0};
        drawImageQuad(*context, kImageW * kOne, kImageH * kOne, s, t, 0);
    }

    void drawInterpreted()
    {
        // Set again on each draw, because the native draws and quadRows clear the routine.
        context->setSpanRoutine(set->routine(0));
        context->myVertexCount = 0;
        const int32_t s[4] = {0, 0, kImageW * kOne, kImageW * kOne};
        const int32_t t[4] = {0, kImageH * kOne, kImageH * kOne, 0};
        drawImageQuad(*context, kImageW * kOne, kImageH * kOne, s, t, 0);
    }

    // The quad's rows: the columns a native flat fill of it covers, one box a row.
    std::vector<pixman_box32_t> quadRows()
    {
        // Coverage is read back as non-zero pixels, so whatever earlier draws left must go first.
        // The image itself could not serve as the marker, since its texel (0, 0) is 0.
        std::memset(plane, 0, kTarget * kTarget * 2);
        context->setSpanRoutine(nullptr);
        context->setNativeSpan(flatSpan);
        context->myRasterKind = 4;
        context->myColorR = context->myColorG = context->myColorB = 255;
        context->myVertexCount = 0;
        const int32_t st[4] = {0, 0, 0, 0};
        drawImageQuad(*context, kImageW * kOne, kImageH * kOne, st, st, 0);
        std::vector<pixman_box32_t> rows;
        for (int32_t y = 0; y < kTarget; ++y) {
            // -1 marks a row in which no covered pixel has been found yet.
            int32_t x0 = -1, x1 = -1;
            for (int32_t x = 0; x < kTarget; ++x) {
                if (plane[y * kTarget + x] != 0) {
                    if (x0 < 0)
                        x0 = x;
                    // The right edge is exclusive, as pixman boxes expect: columns 100 to 199 give
                    // x0 = 100 and x1 = 200. The quad is convex, so the first and last covered
                    // columns bound one unbroken run.
                    x1 = x + 1;
                }
            }
            if (x0 >= 0)
                rows.push_back(pixman_box32_t{x0, y, x1, y + 1});
        }
        return rows;
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

// A turn keeps the area, so 240 * 320 = 76800 is the nominal pixel count of each draw; the covered
// count can differ slightly along the edges.
int64_t quadPixels() { return int64_t(kImageW) * kImageH; }

// pixman's side: the same image turned about the centres, clipped to the quad's rows.
struct PixmanQuad {
    // The pixman images point into these vectors and do not own the pixels, so neither vector may
    // be resized while the images live.
    std::vector<uint16_t> source, destination;
    pixman_image_t* src = nullptr;
    pixman_image_t* dst = nullptr;
    pixman_region32_t clip;

    explicit PixmanQuad(const std::vector<pixman_box32_t>& rows)
        : source(kImageW * kImageH), destination(kTarget * kTarget)
    {
        for (int32_t y = 0; y < kImageH; ++y)
            for (int32_t x = 0; x < kImageW; ++x)
                source[y * kImageW + x] = imagePixel(x, y);
        src = pixman_image_create_bits(PIXMAN_r5g6b5, kImageW, kImageH, reinterpret_cast<uint32_t*>(source.data()),
                                       kImageW * 2);
        dst = pixman_image_create_bits(PIXMAN_r5g6b5, kTarget, kTarget, reinterpret_cast<uint32_t*>(destination.data()),
                                       kTarget * 2);
        // Destination to source: the inverse turn about the centres.
        const double c = std::cos(kAngle), s = std::sin(kAngle);
        const double cx = kImageW / 2.0, cy = kImageH / 2.0, C = kTarget / 2.0;
        pixman_transform_t transform;
        pixman_transform_init_identity(&transform);
        // The inverse of a turn is its transpose, so the sines carry the opposite signs to those
        // in the scene's matrix. Target (240, 240) comes back to image (120, 160).
        transform.matrix[0][0] = pixman_double_to_fixed(c);
        transform.matrix[0][1] = pixman_double_to_fixed(s);
        transform.matrix[0][2] = pixman_double_to_fixed(cx - (c * C + s * C));
        transform.matrix[1][0] = pixman_double_to_fixed(-s);
        transform.matrix[1][1] = pixman_double_to_fixed(c);
        transform.matrix[1][2] = pixman_double_to_fixed(cy - (-s * C + c * C));
        pixman_image_set_transform(src, &transform);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_region32_init_rects(&clip, rows.data(), static_cast<int>(rows.size()));
        pixman_image_set_clip_region32(dst, &clip);
    }
    ~PixmanQuad()
    {
        pixman_region32_fini(&clip);
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    void draw()
    {
        // The composite names the whole target, and the clip limits it to the quad's rows. Without
        // the clip, SRC would also write zeros wherever the transform lands outside the image.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kTarget, kTarget);
        benchmark::ClobberMemory();
    }
};

PixmanQuad& pixmanQuad()
{
    // The first call draws a flat quad into the scene's plane, so it belongs outside timed code.
    static PixmanQuad p(scene().quadRows());
    return p;
}

void quadImageInterpreted(benchmark::State& state)
{
    Scene& sc = scene();
    if (!sc.ok)
        return state.SkipWithError("scene not built");
    for (auto _ : state) {
        sc.drawInterpreted();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * quadPixels());
}

void quadImageNativeTexturedSpan(benchmark::State& state)
{
    Scene& sc = scene();
    if (!sc.ok)
        return state.SkipWithError("scene not built");
    for (auto _ : state) {
        sc.drawTextured();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * quadPixels());
}

void quadPixmanNearestQuadRows(benchmark::State& state)
{
    if (!scene().ok)
        return state.SkipWithError("scene not built");
    PixmanQuad& p = pixmanQuad();
    for (auto _ : state) {
        p.draw();
    }
    state.SetItemsProcessed(state.iterations() * quadPixels());
}

BENCHMARK(quadImageInterpreted);
BENCHMARK(quadImageNativeTexturedSpan);
BENCHMARK(quadPixmanNearestQuadRows);

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--once") {
        Scene& sc = scene();
        if (!sc.ok) {
            return 1;
        }
        // Building this also performs the one flat native fill that finds the rows, so a --once
        // run includes that draw.
        PixmanQuad& p = pixmanQuad();
        sc.drawInterpreted();
        sc.drawTextured();
        p.draw();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Scene& sc = scene();
    if (!sc.ok) {
        return 1;
    }
    PixmanQuad& p = pixmanQuad();
    printRatioHeader();
    printRatio("turned 240x320 image, interpreted copy", "pixman nearest on the quad's rows",
               pairedRatio([&] { sc.drawInterpreted(); }, [&] { p.draw(); }, 31), "<= 2", 2);
    printRatio("turned 240x320 image, native textured", "pixman nearest on the quad's rows",
               pairedRatio([&] { sc.drawTextured(); }, [&] { p.draw(); }, 31));
    return 0;
}
