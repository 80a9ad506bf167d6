/*
 * Keeps the drawing state of the software renderer's graphics context and turns it into the values
 * that choose a pixel routine. Setters write the tops of the state stacks and forget the kept
 * image draw. Matrix calls go straight to the raster context's 2D stack instead. At draw time
 * resolveDrawState reduces the stored flags and mode to the ones in effect, and these then feed
 * blitBlendFor and cachedRoutine for a direct blit or spanRoutineSetId for spans. init must
 * succeed first: until then state calls do nothing because the stacks are not ready, and matrix
 * calls do nothing because there is no raster context.
 */
#include "draw2d/SoftwareGraphicsContext.h"

#include "core/base/Memory.h"
#include "draw2d/GraphicsDisplay.h"
#include "renderer/RasterContext.h"

#include <cstring>

namespace {

constexpr int32_t StateDepth = 3;

// ColorState holds the colour as raw channel storage, so it is copied out bytewise. Color must
// therefore stay trivially copyable and no larger than the channels array.
Color colorOf(const ColorState& state)
{
    Color c;
    std::memcpy(&c, state.channels, sizeof(c));
    return c;
}

// Writes both forms of the colour together. A change to one alone would leave packed and channels
// describing different colours.
void storeColor(ColorState& state, const Color& c)
{
    std::memcpy(state.channels, &c, sizeof(c));
    state.packed = packArgb32(c.alphaByte(), c.redByte(), c.greenByte(), c.blueByte());
}

}  // namespace

// The mode counts only while the blend flag is set. A mode other than the two tested here gives
// the same word as no blending.
uint32_t blitBlendFor(uint8_t blend, int32_t mode)
{
    if (blend == 0) {
        return BlitBlend_None;
    }
    if (mode == BlendMode_ConstantAlpha) {
        return BlitBlend_ConstantAlpha;
    }
    if (mode == BlendMode_SourceAlpha) {
        return BlitBlend_ColorAlpha;
    }
    return BlitBlend_None;
}

SoftwareGraphicsContext::SoftwareGraphicsContext()
    : myOriginTopLeft(0), myUseSpanSetOverride(0),
      mySpanSetOverride(nullptr), myMatrixOut{0, 0, 0, 0}, myTranslationOut{0, 0}, myVertexArray{0, 0, 0, nullptr},
      myRaster(nullptr),
      mySpanRoutine(nullptr), myBlitCache{0, 0, 0, 0, 0, 0, nullptr}, myFrameTarget{nullptr, 0, nullptr, 0, 0, 0, 0},
      myClipEdges{0, 0, 0, 0}, myKeptDraw{nullptr, nullptr, 0, 0, 0, 0, 0, false, nullptr, 0, nullptr, 0, 0, 0},
      myStacksReady(false), myVertexScratch(nullptr), myVertexScratchBytes(0)
{}

// The vertex scratch block outlives shutdown and a later init, since onShutdown does not touch it,
// so it is freed here.
SoftwareGraphicsContext::~SoftwareGraphicsContext() { memFreeBlock(myVertexScratch); }

bool SoftwareGraphicsContext::init()
{
    // A second init first tears down the running state, so the stacks are not created over
    // existing ones.
    if (myInitialised != 0) {
        shutdown();
    }
    myInitialised = onInit() ? 1 : 0;
    return myInitialised != 0;
}

void SoftwareGraphicsContext::shutdown()
{
    onShutdown();
    myInitialised = 0;
}

int32_t SoftwareGraphicsContext::backend() const { return RenderBackend_Software; }

bool SoftwareGraphicsContext::onInit()
{
    // Each failure below leaves the context without a raster context and with the stacks not
    // ready, so a failed init needs no shutdown.
    forgetKeptDraw();
    if (!attachRenderer()) {
        return false;
    }
    myDrawState.create(StateDepth);
    // Must be set before the setters further down, which return early while it is false and would
    // leave the defaults unset.
    myStacksReady = myDrawState.myFlag0.myElements != nullptr && myDrawState.myFlag1.myElements != nullptr &&
                    myDrawState.myMode.myElements != nullptr && myDrawState.myColor.myElements != nullptr &&
                    myDrawState.myFlag3.myElements != nullptr;
    if (!myStacksReady) {
        myDrawState.destroy();
        detachRenderer();
        return false;
    }
    // A defined colour before the first colour call: opaque black.
    myDrawState.myColor.top() = ColorState{0, {0, 0, 0, 0}};
    setColorArgb32(0xFF000000u);
    setBackend(RenderBackend_Software);
    setOriginTopLeft(1);
    disable(DrawFlag_ColorKey);
    disable(DrawFlag_AlphaTest);
    disable(DrawFlag_Blend);
    setMode(BlendMode_SourceAlpha);
    // targetSize leaves its outputs alone when there is no render target, so the zeros here then
    // give an empty clip.
    uint32_t width = 0;
    uint32_t height = 0;
    targetSize(&width, &height);
    setClip(0, 0, static_cast<int16_t>(static_cast<uint16_t>(width)),
            static_cast<int16_t>(static_cast<uint16_t>(height)));
    return true;
}

void SoftwareGraphicsContext::onShutdown()
{
    forgetKeptDraw();
    myUseSpanSetOverride = 0;
    mySpanSetOverride = nullptr;
    myDrawState.destroy();
    myStacksReady = false;
    myInFrame = 0;
    myClip.clear();
    mySpanRoutine = nullptr;
    detachRenderer();
}

// The raster context is borrowed from the display, and detachRenderer only drops the pointer. The
// blit cache and the 2D matrix stack are reset, so nothing carries over from an earlier
// attachment.
bool SoftwareGraphicsContext::attachRenderer()
{
    forgetKeptDraw();
    GraphicsDisplay* display = graphicsDisplay();
    myRaster = display != nullptr ? display->rasterContext() : nullptr;
    myBlitCache = BlitterKey{0, 0, 0, 0, 0, 0, nullptr};
    if (myRaster == nullptr) {
        // A renderer that did not come up: the context stays uninitialised and draws nothing.
        return false;
    }
    myRaster->myMatrices2D.reset();
    return true;
}

void SoftwareGraphicsContext::detachRenderer()
{
    forgetKeptDraw();
    myVertexArray = ContextVertexArray{0, 0, 0, nullptr};
    myRaster = nullptr;
}

void SoftwareGraphicsContext::setOriginTopLeft(int32_t topLeft)
{
    // The kept draw applies only under a top-left origin, so a change of origin has to make the
    // next image draw resolve again.
    forgetKeptDraw();
    myOriginTopLeft = topLeft;
}

void SoftwareGraphicsContext::useSpanRoutineSet(int32_t use)
{
    forgetKeptDraw();
    myUseSpanSetOverride = use;
}

void SoftwareGraphicsContext::setSpanRoutineSet(SpanRoutineSet* set)
{
    forgetKeptDraw();
    mySpanSetOverride = set;
}

// The packed word is stored exactly as given, and the channels are decoded from the same four
// bytes, read in memory order as one A8R8G8B8 pixel.
void SoftwareGraphicsContext::setColorArgb32(uint32_t argb)
{
    forgetKeptDraw();
    if (!myStacksReady) {
        return;
    }
    ColorState& top = myDrawState.myColor.top();
    top.packed = argb;
    uint8_t bytes[4];
    std::memcpy(bytes, &argb, sizeof(bytes));
    Color c = colorOf(top);
    c.fromPixel(TeskFormat_A8R8G8B8, bytes);
    std::memcpy(top.channels, &c, sizeof(c));
}

void SoftwareGraphicsContext::setColor(const Color& color)
{
    forgetKeptDraw();
    if (myStacksReady) {
        storeColor(myDrawState.myColor.top(), color);
    }
}

void SoftwareGraphicsContext::setColorComponents(int32_t a, int32_t r, int32_t g, int32_t b)
{
    forgetKeptDraw();
    if (!myStacksReady) {
        return;
    }
    Color c;
    c.set(a, r, g, b);
    storeColor(myDrawState.myColor.top(), c);
}

// An unknown flag changes no stack, but it still forgets the kept draw.
void SoftwareGraphicsContext::enable(int32_t flag)
{
    forgetKeptDraw();
    if (!myStacksReady) {
        return;
    }
    switch (flag) {
    case DrawFlag_AlphaTest: myDrawState.myFlag0.top() = 1; break;
    case DrawFlag_Blend: myDrawState.myFlag1.top() = 1; break;
    case DrawFlag_ColorKey: myDrawState.myFlag3.top() = 1; break;
    default: break;
    }
}

void SoftwareGraphicsContext::disable(int32_t flag)
{
    forgetKeptDraw();
    if (!myStacksReady) {
        return;
    }
    switch (flag) {
    case DrawFlag_AlphaTest: myDrawState.myFlag0.top() = 0; break;
    case DrawFlag_Blend: myDrawState.myFlag1.top() = 0; break;
    case DrawFlag_ColorKey: myDrawState.myFlag3.top() = 0; break;
    default: break;
    }
}

void SoftwareGraphicsContext::pushState(int32_t group)
{
    if (myStacksReady) {
        myDrawState.push(group);
    }
}

void SoftwareGraphicsContext::popState(int32_t group)
{
    // The values uncovered by the pop may differ from those the kept draw was resolved with.
    forgetKeptDraw();
    if (myStacksReady) {
        myDrawState.pop(group);
    }
}

void SoftwareGraphicsContext::setMode(int32_t mode)
{
    forgetKeptDraw();
    if (myStacksReady) {
        myDrawState.myMode.top() = mode;
    }
}

// The reference is to the live top of the stack, so later colour calls show through it. Before
// init it refers to a shared zero colour.
const ColorState& SoftwareGraphicsContext::currentColor() const
{
    static const ColorState none{0, {0, 0, 0, 0}};
    if (!myStacksReady) {
        return none;
    }
    return const_cast<StateStacks&>(myDrawState).myColor.top();
}

uint8_t SoftwareGraphicsContext::flag(int32_t flag) const
{
    if (!myStacksReady) {
        return 0;
    }
    // The cast is needed only to reach top() from a const method; nothing is written through it.
    StateStacks& s = const_cast<StateStacks&>(myDrawState);
    switch (flag) {
    case DrawFlag_AlphaTest: return s.myFlag0.top();
    case DrawFlag_Blend: return s.myFlag1.top();
    case DrawFlag_ColorKey: return s.myFlag3.top();
    default: return 0;
    }
}

int32_t SoftwareGraphicsContext::mode() const
{
    return myStacksReady ? const_cast<StateStacks&>(myDrawState).myMode.top() : 0;
}

// Matrix calls leave the kept draw alone: the record holds no matrix, and the kept path requires a
// pure translation when it draws.
void SoftwareGraphicsContext::loadIdentity()
{
    if (myRaster != nullptr) {
        myRaster->myMatrices2D.top().setIdentity();
    }
}

// Replaces only the top matrix; those saved below it by pushMatrix stay as they are.
void SoftwareGraphicsContext::loadMatrix(const int32_t m[4], const int32_t t[2])
{
    if (myRaster == nullptr) {
        return;
    }
    Affine2D& top = myRaster->myMatrices2D.top();
    top.m00 = m[0];
    top.m10 = m[1];
    top.m01 = m[2];
    top.m11 = m[3];
    top.tx = t[0];
    top.ty = t[1];
}

void SoftwareGraphicsContext::multMatrix(const int32_t m[4], const int32_t t[2])
{
    if (myRaster != nullptr) {
        myRaster->myMatrices2D.top().concat(m, Vector2(t[0], t[1]));
    }
}

// The additions are done unsigned so that overflow wraps instead of being undefined.
void SoftwareGraphicsContext::translate(int32_t x, int32_t y)
{
    if (myRaster == nullptr) {
        return;
    }
    Affine2D& top = myRaster->myMatrices2D.top();
    if (isPureTranslation(top)) {
        // Exactly what the general product gives under an identity 2x2, without the products.
        top.tx = static_cast<int32_t>(static_cast<uint32_t>(top.tx) + static_cast<uint32_t>(x));
        // Two separate 32-bit adds (the empty asm keeps the compiler from joining them into one
        // vector add): fewer instructions, and the draw that follows reads each word alone, which a
        // store of that word in a general register hands on quickest.
        asm volatile("" ::: "memory");
        top.ty = static_cast<int32_t>(static_cast<uint32_t>(top.ty) + static_cast<uint32_t>(y));
        return;
    }
    myRaster->myMatrices2D.translate(x, y);
}

// Takes 16.16 degrees: 90 degrees is 5898240, and 5898240 / 23040 = 256, a quarter of 1024. Angles
// smaller than 23040 either way, about 0.35 degrees, become 0 and do not turn the matrix.
void SoftwareGraphicsContext::rotate(int32_t degrees)
{
    if (myRaster == nullptr) {
        return;
    }
    // 23040 = 360 * 65536 / 1024: 16.16 degrees to 1024ths of a turn, truncating toward zero.
    const int32_t angle = degrees / 23040;
    int32_t c = 0;
    int32_t s = 0;
    myRaster->sinCos(angle, c, s);
    const int32_t g[4] = {c, -s, s, c};
    myRaster->myMatrices2D.multiply(g);
}

void SoftwareGraphicsContext::scale(int32_t sx, int32_t sy)
{
    if (myRaster != nullptr) {
        myRaster->myMatrices2D.scale(sx, sy);
    }
}

void SoftwareGraphicsContext::pushMatrix()
{
    if (myRaster != nullptr) {
        myRaster->myMatrices2D.push();
    }
}

void SoftwareGraphicsContext::popMatrix()
{
    if (myRaster != nullptr) {
        myRaster->myMatrices2D.pop();
    }
}

// The pointers handed back lead to this context's own arrays, which the next call overwrites, so a
// caller that needs the values longer must copy them. Either argument may be null, and without a
// raster context both pointers are left unset.
void SoftwareGraphicsContext::getMatrix(const int32_t** m, const int32_t** t)
{
    if (myRaster == nullptr) {
        return;
    }
    const Affine2D& top = myRaster->myMatrices2D.top();
    if (m != nullptr) {
        myMatrixOut[0] = top.m00;
        myMatrixOut[1] = top.m01;
        myMatrixOut[2] = top.m10;
        myMatrixOut[3] = top.m11;
        *m = myMatrixOut;
    }
    if (t != nullptr) {
        myTranslationOut[0] = top.tx;
        myTranslationOut[1] = top.ty;
        *t = myTranslationOut;
    }
}

// Only the pointer is stored, so the vertex data must stay valid for as long as draws use it.
void SoftwareGraphicsContext::vertexArray(int32_t components, uint32_t vertexType, int32_t stride, const void* data)
{
    myVertexArray = ContextVertexArray{components, vertexType, stride, data};
}

// myClip keeps the rectangle as requested, even where it reaches past the target; the cut version
// goes to myTargetClip. Outside a frame only the request is stored. The kept draw need not be
// forgotten, because its record holds no clip and the edges it is tested against change with the
// target clip.
void SoftwareGraphicsContext::setClipRect(const Rect16& rect)
{
    myClip = rect;
    if (myInFrame != 0) {
        clipToTarget();
    }
}

void SoftwareGraphicsContext::setClip(int16_t x, int16_t y, int16_t w, int16_t h) { setClipRect(Rect16(x, y, w, h)); }

// Starts from the whole target and cuts it by the requested clip. Without a target the previous
// target clip stays in force.
void SoftwareGraphicsContext::clipToTarget()
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!targetSize(&width, &height)) {
        return;
    }
    Rect16 clip(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    clip.clipTo(myClip);
    setTargetClip(clip);
}

void SoftwareGraphicsContext::setTargetClip(const Rect16& clip)
{
    myTargetClip = clip;
    // The far edges are exclusive: x 10 and w 100 give x1 = 110, so 109 is the last column drawn.
    // The sums are made in 32 bits, so x 30000 with w 10000 gives 40000, which 16 bits could not
    // hold.
    myClipEdges = ClipEdges{clip.x, clip.y, clip.x + clip.w, clip.y + clip.h};
}

// Works on copies of the stack tops, so the adjustments last for one draw. For example, an image
// draw with blend on, SourceAlpha and a tested format lacking bit 0x4000 comes out with blend 0
// and alphaTest 1, and spanRoutineSetId then picks the alpha-test set. The outputs are written
// even when the result is false.
bool SoftwareGraphicsContext::resolveDrawState(TeskFormat, TeskFormat tested, uint8_t* colorKey, uint8_t* alphaTest,
                                               uint8_t* blend, int32_t* mode, const int32_t* marker) const
{
    if (!myStacksReady) {
        *colorKey = *alphaTest = *blend = 0;
        *mode = 0;
        return false;
    }
    StateStacks& s = const_cast<StateStacks&>(myDrawState);
    *colorKey = s.myFlag3.top();
    *alphaTest = s.myFlag0.top();
    *blend = s.myFlag1.top();
    *mode = s.myMode.top();
    // Judged on the stored values, before the changes below. Colour key with alpha test is
    // refused, and so is colour key with SourceAlpha blending.
    const bool drawable =
        !(*colorKey != 0 && *alphaTest != 0) && !(*blend != 0 && *colorKey != 0 && *mode == BlendMode_SourceAlpha);
    if (drawable && *blend != 0) {
        // Primitive draws turn ConstantAlpha into SourceAlpha and never drop blending because of
        // the format.
        if (marker != nullptr) {
            if (*mode == BlendMode_ConstantAlpha) {
                *mode = BlendMode_SourceAlpha;
            }
        } else if (*mode == BlendMode_SourceAlpha && (tested & 0x4000u) == 0) {
            *blend = 0;
        }
        // The mode decides the alpha test here, overriding the stored flag, even when blend was
        // just cleared above. Other modes keep the stored flag.
        if (*mode == BlendMode_SourceAlpha) {
            *alphaTest = 1;
        } else if (*mode == BlendMode_ConstantAlpha) {
            *alphaTest = 0;
        }
    }
    return drawable;
}

// Expects the resolved values, not the stored ones. Blending is looked at first, so alphaTest
// matters only without it, and colorKey is ignored under SourceAlpha.
uint32_t SoftwareGraphicsContext::spanRoutineSetId(uint8_t colorKey, uint8_t alphaTest, uint8_t blend, int32_t mode)
{
    if (blend != 0) {
        if (mode == BlendMode_SourceAlpha) {
            return 0x30002BBu;
        }
        if (mode == BlendMode_ConstantAlpha) {
            return colorKey != 0 ? 0x300038Bu : 0x30001D8u;
        }
        return 0x3000242u;
    }
    if (alphaTest != 0) {
        return 0x300032Eu;
    }
    return colorKey != 0 ? 0x30001A9u : 0x3000242u;
}

BlitRoutine SoftwareGraphicsContext::cachedRoutine(TeskFormat src, TeskFormat dst, uint32_t keyMode, uint32_t alphaTest,
                                                   uint32_t blend, uint32_t kind)
{
    BlitterKey& k = myBlitCache;
    // The test covers the whole key but not the routine, so a search that found nothing is
    // remembered too and a repeated key returns null without searching again.
    if (k.srcFormat != src || k.dstFormat != dst || k.keyMode != keyMode || k.alphaTest != alphaTest ||
        k.blend != blend || k.kind != kind) {
        k = BlitterKey{src, dst, keyMode, alphaTest, blend, kind, nullptr};
        BlitterRegistry::find(k);
    }
    return k.routine;
}
