// A 240x320 image drawn as a quad turned by 30 degrees into a 480x480 R5G6B5 target: textured
// through the native textured span (nearest), filled through the native flat span and through the
// stored flat-fill routine run by the interpreter, and the same image turned by pixman's
// nearest-filter transform over the quad's bounding box. Ratios of interest: textured native /
// pixman, interpreted flat / native flat, interpreted flat / pixman.
#include "core/MemoryInputStream.h"
#include "renderer/DisplayTarget.h"
#include "renderer/LowArena.h"
#include "renderer/Pipeline.h"
#include "renderer/RasterContext.h"
#include "renderer/SpanRoutineSet.h"
#include "renderer/Spans.h"
#include "surface/PixelFormat.h"
#include "tests/renderer/arena/arena_region.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef QV_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kImageW = 240, kImageH = 320, kTarget = 480;
const double kAngle = 30.0 * 3.14159265358979323846 / 180.0;

class BenchTarget : public RasterTarget, public DisplayTarget {
public:
    explicit BenchTarget(uint16_t* pixels) : myPixels(pixels) {}
    uint32_t surfaceFlags() const override { return RasterTargetFlag_Addressable | RasterTargetFlag_HasColor; }
    bool plane(int32_t index, TargetPlane& out) const override
    {
        if (index != TargetPlane_Color) return false;
        out = TargetPlane{myPixels, kTarget * 2, TeskFormat_R5G6B5};
        return true;
    }
    RasterTarget* rasterTarget() override { return this; }
    void setRasterContext(RasterContext*) override {}
    uint16_t* myPixels;
};

uint16_t imagePixel(int32_t x, int32_t y)
{
    return static_cast<uint16_t>(((x * 7) & 31) << 11 | ((y * 5) & 63) << 5 | ((x + y) & 31));
}

// Everything a draw needs, made once.
struct Scene {
    LowArena arena;
    uint16_t* target = nullptr;
    BenchTarget* display = nullptr;
    RasterContext* context = nullptr;
    int32_t slot = -1;
    SpanRoutineSet* set = nullptr;
    bool ok = false;

    Scene()
    {
        if (!arena.init(lowTestRegions(), 16 << 20)) return;
        installLowArena(&arena);
        target = static_cast<uint16_t*>(arena.alloc(kTarget * kTarget * 2));
        display = new BenchTarget(target);
        setTestDisplayTarget(display);
        context = RasterContext::create();
        if (target == nullptr || context == nullptr || !context->init(100)) return;
        context->bindTargetBuffers();
        context->myClipX0 = context->myClipY0 = 0;
        context->myClipX1 = context->myClipY1 = kTarget;
        context->myClipLeft = context->myClipBottom = 0;
        context->myClipRight = context->myClipTop = kTarget * kOne;
        context->myTargetHeight = kTarget;
        context->myCullEnabled = 0;
        TextureStore* store = context->textures();
        slot = store->add(kImageW, kImageH, TeskFormat_R5G6B5, 0);
        if (slot < 0) return;
        auto* texels = store->slotLevel(slot, 0).as<uint16_t>();
        for (int32_t y = 0; y < kImageH; ++y)
            for (int32_t x = 0; x < kImageW; ++x) texels[y * kImageW + x] = imagePixel(x, y);
        context->bindTexture(0, slot);
        context->myTextureUnits[0].filterMode = TextureFilter_Nearest;
        context->myTextureUnits[0].wrapMode = TextureWrap_Clamp;

        Affine2D& m = context->myMatrices2D.top();
        const double c = std::cos(kAngle), s = std::sin(kAngle);
        m.m00 = static_cast<int32_t>(std::lround(c * kOne));
        m.m01 = static_cast<int32_t>(std::lround(-s * kOne));
        m.m10 = static_cast<int32_t>(std::lround(s * kOne));
        m.m11 = static_cast<int32_t>(std::lround(c * kOne));
        const double cx = kImageW / 2.0, cy = kImageH / 2.0, C = kTarget / 2.0;
        m.tx = static_cast<int32_t>(std::lround((C - (c * cx - s * cy)) * kOne));
        m.ty = static_cast<int32_t>(std::lround((C - (s * cx + c * cy)) * kOne));

        const std::string path = std::string(QV_SPAN_DIR) + "/flat_fill_r5g6b5.span";
        std::vector<uint8_t> bytes(SpanRoutine::ByteSize);
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
            std::fclose(f);
        }
        set = newSpanRoutineSet();
        MemoryInputStream stream;
        ok = set != nullptr && stream.setBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())) &&
             set->load(stream, DataType_SpanRoutine) && set->count() == 1;
    }

    void drawTextured()
    {
        context->setSpanRoutine(nullptr);
        context->setNativeSpan(texturedSpan);
        context->myRasterKind = 4;
        context->mySpanAttrCount = 3;
        context->myVertexCount = 0;
        const int32_t s[4] = {0, 0, kImageW * kOne, kImageW * kOne};
        const int32_t t[4] = {0, kImageH * kOne, kImageH * kOne, 0};
        drawImageQuad(*context, kImageW * kOne, kImageH * kOne, s, t, 0);
    }

    void drawFlat(bool interpreted)
    {
        if (interpreted) {
            context->setSpanRoutine(set->routine(0));
        } else {
            context->setSpanRoutine(nullptr);
            context->setNativeSpan(flatSpan);
        }
        context->myRasterKind = 4;
        context->myColorR = 200;
        context->myColorG = 100;
        context->myColorB = 50;
        context->myVertexCount = 0;
        const int32_t st[4] = {0, 0, 0, 0};
        drawImageQuad(*context, kImageW * kOne, kImageH * kOne, st, st, 0);
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

int64_t quadPixels()
{
    return int64_t(kImageW) * kImageH;
}

void quadTexturedNative(benchmark::State& state)
{
    Scene& sc = scene();
    if (!sc.ok) return state.SkipWithError("scene not built");
    for (auto _ : state) {
        sc.drawTextured();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * quadPixels());
}

void quadFlatNative(benchmark::State& state)
{
    Scene& sc = scene();
    if (!sc.ok) return state.SkipWithError("scene not built");
    for (auto _ : state) {
        sc.drawFlat(false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * quadPixels());
}

void quadFlatInterpreted(benchmark::State& state)
{
    Scene& sc = scene();
    if (!sc.ok) return state.SkipWithError("scene not built");
    for (auto _ : state) {
        sc.drawFlat(true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * quadPixels());
}

BENCHMARK(quadTexturedNative);
BENCHMARK(quadFlatNative);
BENCHMARK(quadFlatInterpreted);

#ifdef QV_HAVE_PIXMAN
void quadPixmanNearest(benchmark::State& state)
{
    std::vector<uint16_t> source(kImageW * kImageH), destination(kTarget * kTarget);
    for (int32_t y = 0; y < kImageH; ++y)
        for (int32_t x = 0; x < kImageW; ++x) source[y * kImageW + x] = imagePixel(x, y);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, kImageW, kImageH,
                                                   reinterpret_cast<uint32_t*>(source.data()), kImageW * 2);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, kTarget, kTarget,
                                                   reinterpret_cast<uint32_t*>(destination.data()), kTarget * 2);
    // Destination to source: the inverse turn about the centres.
    const double c = std::cos(kAngle), s = std::sin(kAngle);
    const double cx = kImageW / 2.0, cy = kImageH / 2.0, C = kTarget / 2.0;
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = pixman_double_to_fixed(c);
    transform.matrix[0][1] = pixman_double_to_fixed(s);
    transform.matrix[0][2] = pixman_double_to_fixed(cx - (c * C + s * C));
    transform.matrix[1][0] = pixman_double_to_fixed(-s);
    transform.matrix[1][1] = pixman_double_to_fixed(c);
    transform.matrix[1][2] = pixman_double_to_fixed(cy - (-s * C + c * C));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    // The quad's bounding box in the target.
    const double halfW = (std::fabs(c) * kImageW + std::fabs(s) * kImageH) / 2;
    const double halfH = (std::fabs(s) * kImageW + std::fabs(c) * kImageH) / 2;
    const int32_t x0 = static_cast<int32_t>(C - halfW), y0 = static_cast<int32_t>(C - halfH);
    const int32_t w = static_cast<int32_t>(2 * halfW) + 1, h = static_cast<int32_t>(2 * halfH) + 1;
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, x0, y0, 0, 0, x0, y0, w, h);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * quadPixels());
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(quadPixmanNearest);
#endif

}  // namespace

BENCHMARK_MAIN();
