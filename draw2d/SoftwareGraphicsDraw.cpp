// The frames and the three drawing operations of SoftwareGraphicsContext: the direct path of
// images, lines and rectangles through the blitter registry, and the pixel-doubling copy.
#include "draw2d/SoftwareGraphicsContext.h"

#include "core/base/Memory.h"
#include "draw2d/GraphicsDisplay.h"
#include "renderer/RasterContext.h"
#include "surface/Clipping.h"
#include "surface/PixelBuffer.h"
#include "surface/ProcessorFeatures.h"
#include "surface/Surface.h"

#include <cstring>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if QV_HAS_AVX2_BODIES
#include <immintrin.h>
#endif

namespace {

// The render target locked for one draw.
struct LockedTarget {
    Surface* surface;
    uint8_t* data;
    int32_t pitch;
    uint32_t width;
    uint32_t height;
    TeskFormat format;

    uint8_t* pixel(int32_t x, int32_t y) const
    {
        return data + static_cast<intptr_t>(x) * static_cast<intptr_t>(teskBytesPerPixel(format)) +
               static_cast<intptr_t>(y) * pitch;
    }
};

// Common start of every draw: the target, locked for its first pixel; false (nothing locked)
// when there is no target or it gives no address. withSize: also its width and height (the
// direct image path needs them only for the bottom-left origin).
bool lockTarget(LockedTarget& t, bool withSize = true)
{
    GraphicsDisplay* display = graphicsDisplay();
    t.surface = display != nullptr ? display->renderTarget() : nullptr;
    if (t.surface == nullptr) {
        return false;
    }
    void* data = nullptr;
    t.pitch = 0;
    t.surface->lock(&data, &t.pitch, 0, nullptr);
    if (data == nullptr) {
        return false;
    }
    t.data = static_cast<uint8_t*>(data);
    t.width = 0;
    t.height = 0;
    if (withSize) {
        t.surface->size(&t.width, &t.height);
    }
    t.format = t.surface->pixelFormat();
    return true;
}

// lockTarget through the context's cache: a kept target still the current one with the same planes
// is used without locking it, sparing a lock, a size and a format call per draw; otherwise it is
// locked as lockTarget does and, when a plain SoftwareSurface, kept. The stamp check sees planes
// remade or released since, so a draw never writes into memory that is gone.
bool lockTargetCached(LockedTarget& t, FrameTarget& kept)
{
    GraphicsDisplay* display = graphicsDisplay();
    Surface* target = display != nullptr ? display->renderTarget() : nullptr;
    const bool plain = target != nullptr && typeid(*target) == typeid(SoftwareSurface);
    if (plain && target == kept.surface && static_cast<SoftwareSurface*>(target)->planeStamp() == kept.planeStamp) {
        t.surface = target;
        t.data = kept.data;
        t.pitch = kept.pitch;
        t.width = kept.width;
        t.height = kept.height;
        t.format = kept.format;
        return true;
    }
    kept.surface = nullptr;
    if (!lockTarget(t)) {
        return false;
    }
    const SoftwareSurface* soft = plain ? static_cast<SoftwareSurface*>(target) : nullptr;
    // A stand-in's address is its source's, whose planes this stamp does not follow.
    if (soft != nullptr && (soft->flags() & SurfaceFlag_StandsFor) == 0) {
        kept = FrameTarget{target, soft->planeStamp(), t.data, t.pitch, t.width, t.height, t.format};
    }
    return true;
}

// The source pixels at r's corner and their pitch (null when r is not inside), as a lock with
// r hands them out. A plain SoftwareSurface with its own colour plane gives them straight from
// the plane (*fromPlane true), sparing the virtual lock and its virtual size check; any other
// surface is locked.
void* lockSource(Surface* image, const Rect16& r, int32_t* pitch, bool* fromPlane)
{
    void* src = nullptr;
    const SoftwareSurface* soft =
        typeid(*image) == typeid(SoftwareSurface) ? static_cast<const SoftwareSurface*>(image) : nullptr;
    const PixelBuffer* p = soft != nullptr && (soft->flags() & SurfaceFlag_StandsFor) == 0 ? soft->plane(0) : nullptr;
    *fromPlane = p != nullptr;
    if (p == nullptr) {
        image->lock(&src, pitch, 1, &r);
        return src;
    }
    *pitch = 0;
    if (r.x < 0 || r.y < 0 || r.x + r.w < 0 || r.y + r.h < 0 || r.x + r.w > static_cast<int16_t>(p->width()) ||
        r.y + r.h > static_cast<int16_t>(p->height())) {
        return nullptr;
    }
    *pitch = p->pitch();
    return static_cast<uint8_t*>(p->data(0)) + static_cast<intptr_t>(r.y) * p->pitch() +
           static_cast<intptr_t>(r.x) * teskBytesPerPixel(p->pixelFormat());
}

// clipBlitRect, with its answer for a rectangle wholly inside the clip given without the call:
// there no side is cut, nothing changes and the result is plain Visible. Most sprites and glyphs
// of a frame lie wholly inside, so this saves a call per draw.
uint32_t clipBlitRectFast(int32_t& x, int32_t& y, const Rect16& clip, Rect16& r, uint8_t flipX, uint8_t flipY)
{
    if (x >= clip.x && x + r.w <= static_cast<int32_t>(clip.x) + clip.w && y >= clip.y &&
        y + r.h <= static_cast<int32_t>(clip.y) + clip.h) {
        return ClipResult_Visible;
    }
    return clipBlitRect(x, y, clip.x, clip.y, clip.w, clip.h, r.x, r.y, r.w, r.h, flipX, flipY);
}

inline bool unlikely(bool condition) { return __builtin_expect(condition, false); }

// typeid(s) == typeid(SoftwareSurface), with the usual answer from one compare: the same
// type_info object; only another object (a second copy of the type's record) needs the full test.
inline bool isSoftwareSurface(const Surface& s)
{
    const std::type_info& type = typeid(s);
    return &type == &typeid(SoftwareSurface) || type == typeid(SoftwareSurface);
}

const uint32_t* paletteOf(Surface* image, TeskFormat format)
{
    if (!teskIsPalettised(format)) {
        return nullptr;
    }
    // A plain software surface, the usual image, is told by one type compare.
    const SurfaceBase* base = isSoftwareSurface(*image) ? static_cast<const SoftwareSurface*>(image)
                                                        : dynamic_cast<const SurfaceBase*>(image);
    return base != nullptr ? base->palette() : nullptr;
}

// Vertex element type and fraction shift of a VertexType_* code; type 0: no usable array.
void vertexLayout(uint32_t vertexType, uint8_t* elementType, int32_t* shift)
{
    switch (vertexType) {
    case VertexType_Byte:
        *elementType = 1;
        *shift = 16;
        break;
    case VertexType_Short:
        *elementType = 2;
        *shift = 16;
        break;
    case VertexType_Fixed:
        *elementType = 4;
        *shift = 0;
        break;
    default:
        *elementType = 0;
        *shift = 0;
        break;
    }
}

// Component c of element i as a 16.16 word (signed element types only).
int32_t vertexComponent(const uint8_t* data, int32_t stride, int32_t i, int32_t c, uint8_t elementType, int32_t shift)
{
    const uint8_t* p = data + static_cast<intptr_t>(i) * stride + c * (elementType & 7);
    int32_t v = 0;
    if (elementType == 1) {
        v = static_cast<int8_t>(*p);
    } else if (elementType == 2) {
        int16_t s;
        std::memcpy(&s, p, 2);
        v = s;
    } else {
        std::memcpy(&v, p, 4);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v) << shift);
}

}  // namespace

bool SoftwareGraphicsContext::targetSize(uint32_t* width, uint32_t* height) const
{
    GraphicsDisplay* display = graphicsDisplay();
    Surface* target = display != nullptr ? display->renderTarget() : nullptr;
    return target != nullptr && target->size(width, height);
}

void SoftwareGraphicsContext::beginFrame()
{
    forgetKeptDraw();
    GraphicsDisplay* display = graphicsDisplay();
    Surface* target = display != nullptr ? display->renderTarget() : nullptr;
    if (target == nullptr) {
        return;
    }
    // No address asked: a platform surface locks its pixels for the frame, a software one only
    // reports its pitch. endFrame's unlock balances it.
    int32_t pitch = 0;
    target->lock(nullptr, &pitch, 0, nullptr);
    uint32_t width = 0;
    uint32_t height = 0;
    target->size(&width, &height);
    myClip = Rect16(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    setTargetClip(myClip);
    myFrameTarget.surface = nullptr;
    myInFrame = 1;
}

void SoftwareGraphicsContext::endFrame()
{
    forgetKeptDraw();
    GraphicsDisplay* display = graphicsDisplay();
    Surface* target = display != nullptr ? display->renderTarget() : nullptr;
    if (target != nullptr) {
        target->unlock(0);
    }
    myFrameTarget.surface = nullptr;
    myInFrame = 0;
}

// Inlined: it is the whole of most draws, and its call would be a quarter of its cost. The render
// target is asked first, so that only the arguments live across that call; every test after it is
// laid out as the unlikely way out.
__attribute__((always_inline)) inline bool SoftwareGraphicsContext::drawImageKept(Surface* image, int32_t flip,
                                                                                  const Rect16* source)
{
    // A kept draw implies a raster context, no span-set override, the top-left origin and the
    // kept target as the draw was resolved for (surface and format): it is kept only
    // then, and every call that changes one of them forgets it.
    GraphicsDisplay* display = graphicsDisplay();
    if (unlikely(myKeptDraw.routine == nullptr || source == nullptr || image == nullptr || display == nullptr)) {
        return false;
    }
    Surface* target = display->renderTarget();
    KeptImageDraw& k = myKeptDraw;
    const FrameTarget& kept = myFrameTarget;
    // The same kept target (never null while a draw is kept), its planes as they were
    // (lockTargetCached's test).
    if (unlikely(target != kept.surface || !isSoftwareSurface(*target) ||
                 static_cast<SoftwareSurface*>(target)->planeStamp() != kept.planeStamp)) {
        return false;
    }
    const Affine2D& m = myRaster->myMatrices2D.top();
    if (unlikely(!isPureTranslation(m))) {
        return false;
    }
    // A plain software image of the kept format, the source rectangle inside it and, placed, inside
    // the clip: then no clipping and no lock change anything, as on the general path.
    if (unlikely(!isSoftwareSurface(*image))) {
        return false;
    }
    SoftwareSurface* soft = static_cast<SoftwareSurface*>(image);
    if (unlikely((soft->flags() & SurfaceFlag_StandsFor) != 0)) {
        return false;
    }
    if (unlikely(image != k.image || soft->planeStamp() != k.imageStamp)) {
        const PixelBuffer* plane = soft->plane(0);
        if (plane == nullptr || plane->pixelFormat() != k.imageFormat) {
            return false;
        }
        k.image = image;
        k.imageStamp = soft->planeStamp();
        k.imageData = static_cast<uint8_t*>(plane->data(0));
        k.imagePitch = plane->pitch();
        k.imageWidth = plane->width();
        k.imageHeight = plane->height();
    }
    const int32_t rx = source->x;
    const int32_t ry = source->y;
    const int32_t rw = source->w;
    const int32_t rh = source->h;
    const int32_t x = m.tx >> 16;
    const int32_t y = m.ty >> 16;
    // Inside the image in unsigned compares: a negative corner or an empty size wraps to a value
    // above any plane's size and fails.
    if (unlikely(static_cast<uint32_t>(rx) >= k.imageWidth || static_cast<uint32_t>(rw - 1) >= k.imageWidth - rx ||
                 static_cast<uint32_t>(ry) >= k.imageHeight || static_cast<uint32_t>(rh - 1) >= k.imageHeight - ry)) {
        return false;
    }
    SoftwareSurface* targetSurface = static_cast<SoftwareSurface*>(target);
    const ClipEdges& c = myClipEdges;
    if (unlikely(x < c.x0 || y < c.y0 || x + rw > c.x1 || y + rh > c.y1)) {
        // Cut by the clip: the general path cuts it. Wholly outside (a sprite out of view): the
        // clip leaves nothing, so nothing is drawn, and the target's locked bits end cleared as
        // that path's unlock leaves them.
        if (x < c.x1 && y < c.y1 && x + rw > c.x0 && y + rh > c.y0) {
            return false;
        }
        if (unlikely((targetSurface->flags() & SurfaceFlag_Locked) != 0)) {
            targetSurface->SoftwareSurface::unlock(0);
        }
        return true;
    }
    BlitParams p;
    p.srcPitch = static_cast<int16_t>(k.imagePitch);
    p.src = k.imageData + static_cast<intptr_t>(ry) * k.imagePitch + static_cast<intptr_t>(rx) * k.imageBytes;
    p.palette = k.imagePalettised ? soft->palette() : nullptr;
    p.dstPitch = static_cast<int16_t>(kept.pitch);
    p.dst = kept.data + static_cast<intptr_t>(x) * k.targetBytes + static_cast<intptr_t>(y) * kept.pitch;
    p.width = rw;
    p.height = rh;
    // Codes 1 and 3 flip x, 2 and 3 flip y (bits 0 and 1); any other code flips nothing.
    const uint32_t flips =
        static_cast<uint32_t>(flip) <= static_cast<uint32_t>(DrawFlip_Both) ? static_cast<uint32_t>(flip) : 0u;
    p.flipX = static_cast<uint8_t>(flips & 1u);
    p.flipY = static_cast<uint8_t>(flips >> 1);
    p.alpha = k.alpha;
    k.routine(&p);
    // The locked bits end cleared, as on the general path; for these plain surfaces clearing them
    // is all an unlock does, so it is called only when they are set.
    if (unlikely((soft->flags() & SurfaceFlag_Locked) != 0)) {
        soft->SoftwareSurface::unlock(0);
    }
    if (unlikely((targetSurface->flags() & SurfaceFlag_Locked) != 0)) {
        targetSurface->SoftwareSurface::unlock(0);
    }
    return true;
}

void SoftwareGraphicsContext::drawImage(Surface* image, int32_t flip, const Rect16* source)
{
    if (!drawImageKept(image, flip, source)) {
        drawImageResolving(image, flip, source);
    }
}

void SoftwareGraphicsContext::drawImageResolving(Surface* image, int32_t flip, const Rect16* source)
{
    if (myRaster == nullptr || image == nullptr) {
        return;
    }
    const Affine2D& m = myRaster->myMatrices2D.top();
    const bool direct = myUseSpanSetOverride == 0 && isPureTranslation(m);
    // The sizes are asked for only where they are used: the span path, a whole image, and the
    // bottom-left origin.
    const bool needSizes = !direct || source == nullptr || myOriginTopLeft == 0;
    LockedTarget t;
    const bool locked = lockTargetCached(t, myFrameTarget);
    // A kept draw holds only for the frame's kept target it was resolved for.
    if (myKeptDraw.target != myFrameTarget.surface || myKeptDraw.targetFormat != myFrameTarget.format) {
        forgetKeptDraw();
    }
    if (!locked) {
        return;
    }
    const int32_t tx = m.tx >> 16;
    const int32_t ty = m.ty >> 16;
    uint32_t w = 0;
    uint32_t h = 0;
    if (needSizes) {
        image->size(&w, &h);
    }
    const TeskFormat imageFormat = image->pixelFormat();
    uint8_t colorKey;
    uint8_t alphaTest;
    uint8_t blend;
    int32_t mode;
    if (resolveDrawState(t.format, TeskFormat_A8R8G8B8, &colorKey, &alphaTest, &blend, &mode, nullptr)) {
        if (direct) {
            Rect16 r = source != nullptr ? *source : Rect16(0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h));
            int32_t x = tx;
            int32_t y = ty;
            if (myOriginTopLeft == 0) {
                y = static_cast<int32_t>(t.height) - (y + r.h);
                r.y = static_cast<int16_t>(static_cast<int32_t>(h) - (r.y + r.h));
            }
            const uint8_t flipX = (flip == DrawFlip_X || flip == DrawFlip_Both) ? 1 : 0;
            const uint8_t flipY = (flip == DrawFlip_Y || flip == DrawFlip_Both) ? 1 : 0;
            const uint32_t clip = clipBlitRectFast(x, y, myTargetClip, r, flipX, flipY);
            if ((clip & ClipResult_Visible) != 0) {
                int32_t srcPitch = 0;
                bool fromPlane = false;
                void* src = lockSource(image, r, &srcPitch, &fromPlane);
                if (src != nullptr) {
                    BlitRoutine routine =
                        cachedRoutine(imageFormat, t.format, colorKey != 0 ? BlitKeyMode_ColorKey : BlitKeyMode_Opaque,
                                      alphaTest != 0 ? 1u : 0u, blitBlendFor(blend, mode), BlitKind_Copy);
                    if (routine != nullptr) {
                        BlitParams p;
                        p.srcPitch = static_cast<int16_t>(srcPitch);
                        p.src = src;
                        p.palette = paletteOf(image, imageFormat);
                        p.dstPitch = static_cast<int16_t>(t.pitch);
                        p.dst = t.pixel(x, y);
                        p.width = r.w;
                        p.height = r.h;
                        p.flipX = flipX;
                        p.flipY = flipY;
                        p.alpha = fixedChannelByte(currentColor().channels[0]);
                        routine(&p);
                        if (fromPlane && myOriginTopLeft != 0 && myFrameTarget.surface == t.surface) {
                            myKeptDraw = KeptImageDraw{routine,
                                                       t.surface,
                                                       t.format,
                                                       imageFormat,
                                                       teskBytesPerPixel(t.format),
                                                       teskBytesPerPixel(imageFormat),
                                                       p.alpha,
                                                       teskIsPalettised(imageFormat),
                                                       nullptr,
                                                       0,
                                                       nullptr,
                                                       0,
                                                       0,
                                                       0};
                        }
                    }
                    if (!fromPlane) {
                        image->unlock(0);
                    }
                }
                // The locked bits end cleared, as the lock and unlock would leave them; called
                // directly, since the surface's kind is known.
                if (fromPlane) {
                    static_cast<SoftwareSurface*>(image)->SoftwareSurface::unlock(0);
                }
            }
        } else {
            drawImageSpans(image, flip, source, static_cast<int32_t>(w), static_cast<int32_t>(h),
                           static_cast<int32_t>(t.width), static_cast<int32_t>(t.height), t.format,
                           spanRoutineSetId(colorKey, alphaTest, blend, mode));
        }
    }
    t.surface->unlock(0);
}

// What the three array draws share, filled by beginArrayDraw.
struct ArrayDraw {
    LockedTarget t;
    uint8_t elementType;  // 0: no usable vertex array
    int32_t shift;
    int32_t stride;
    const uint8_t* data;
    bool drawable;  // resolveDrawState's answer; the four values below are its outputs
    uint8_t colorKey;
    uint8_t alphaTest;
    uint8_t blend;
    int32_t mode;
};

bool SoftwareGraphicsContext::beginArrayDraw(int32_t marker, ArrayDraw& d)
{
    if (myRaster == nullptr || !lockTarget(d.t)) {
        return false;
    }
    RasterContext& rc = *myRaster;
    rc.myClipX0 = 0;
    rc.myClipX1 = static_cast<int32_t>(d.t.width);
    rc.myClipY0 = 0;
    rc.myClipY1 = static_cast<int32_t>(d.t.height);
    rc.myPerspective = 0;
    rc.myDepthTest = 0;
    rc.myDepthWrite = 0;
    vertexLayout(myVertexArray.type, &d.elementType, &d.shift);
    d.stride = myVertexArray.stride != 0 ? myVertexArray.stride : (d.elementType & 7) * myVertexArray.components;
    d.data = static_cast<const uint8_t*>(myVertexArray.data);
    d.drawable =
        resolveDrawState(d.t.format, TeskFormat_A8R8G8B8, &d.colorKey, &d.alphaTest, &d.blend, &d.mode, &marker);
    return true;
}

BlitRoutine SoftwareGraphicsContext::arrayRoutine(const ArrayDraw& d, uint32_t kind)
{
    return cachedRoutine(TeskFormat_A8R8G8B8, d.t.format, d.colorKey != 0 ? BlitKeyMode_ColorKey : BlitKeyMode_Opaque,
                         d.alphaTest != 0 ? 1u : 0u, blitBlendFor(d.blend, d.mode), kind);
}

void SoftwareGraphicsContext::drawArrays(int32_t mode, int32_t first, int32_t count)
{
    switch (mode) {
    case DrawMode_Lines: drawLinesArray(first, count); break;
    case DrawMode_Polygon: drawPolygonArray(first, count); break;
    case DrawMode_Rects: drawRectsArray(first, count); break;
    default: break;
    }
}

void SoftwareGraphicsContext::drawLinesArray(int32_t first, int32_t count)
{
    ArrayDraw d;
    if (!beginArrayDraw(DrawMode_Lines, d)) {
        return;
    }
    const LockedTarget& t = d.t;
    const Affine2D& m = myRaster->myMatrices2D.top();
    const int32_t tx = m.tx >> 16;
    const int32_t ty = m.ty >> 16;
    const uint8_t elementType = d.elementType;
    const int32_t shift = d.shift;
    const int32_t stride = d.stride;
    const uint8_t* data = d.data;
    if (d.drawable) {
        BlitRoutine routine = arrayRoutine(d, BlitKind_Line);
        if (routine != nullptr && elementType != 0 && data != nullptr) {
            if (isPureTranslation(m)) {
                const int32_t height = static_cast<int32_t>(t.height);
                // Pairs only: the last vertex of an odd count has no partner.
                for (int32_t k = first; k + 1 < first + count; k += 2) {
                    int32_t x0 = (vertexComponent(data, stride, k, 0, elementType, shift) >> 16) + tx;
                    int32_t y0 = (vertexComponent(data, stride, k, 1, elementType, shift) >> 16) + ty;
                    const int16_t x1 =
                        static_cast<int16_t>((vertexComponent(data, stride, k + 1, 0, elementType, shift) >> 16) + tx);
                    const int16_t y1 =
                        static_cast<int16_t>((vertexComponent(data, stride, k + 1, 1, elementType, shift) >> 16) + ty);
                    int16_t dx = static_cast<int16_t>(x1 - x0);
                    int16_t dy = static_cast<int16_t>(y1 - y0);
                    if (myOriginTopLeft != 1) {
                        y0 = (height - 1) - y0;
                        dy = static_cast<int16_t>(-dy);
                    }
                    const uint32_t clip =
                        clipLine(x0, y0, myTargetClip.x, myTargetClip.y, myTargetClip.w, myTargetClip.h, dx, dy);
                    if ((clip & ClipResult_Visible) != 0) {
                        LineParams p;
                        p.dstPitch = static_cast<int16_t>(t.pitch);
                        p.dst = t.pixel(x0, y0);
                        p.colorFormat = TeskFormat_A8R8G8B8;
                        p.color = &currentColor().packed;
                        p.dx = dx;
                        p.dy = dy;
                        routine(&p);
                    }
                }
            } else if (stageVertices(first + count, elementType, shift, stride)) {
                rasterLines(first, count, routine, static_cast<int32_t>(t.height));
            }
        }
    }
    t.surface->unlock(0);
}

void SoftwareGraphicsContext::drawRectsArray(int32_t first, int32_t count)
{
    ArrayDraw d;
    if (!beginArrayDraw(DrawMode_Rects, d)) {
        return;
    }
    const LockedTarget& t = d.t;
    const Affine2D& m = myRaster->myMatrices2D.top();
    const int32_t tx = m.tx >> 16;
    const int32_t ty = m.ty >> 16;
    const uint8_t elementType = d.elementType;
    const int32_t shift = d.shift;
    const int32_t stride = d.stride;
    const uint8_t* data = d.data;
    if (elementType != 0 && data != nullptr && d.drawable) {
        if (isPureTranslation(m)) {
            BlitRoutine routine = arrayRoutine(d, BlitKind_Fill);
            if (routine != nullptr) {
                const int32_t height = static_cast<int32_t>(t.height);
                for (int32_t k = first; k + 1 < first + count; k += 2) {
                    const int32_t ax = vertexComponent(data, stride, k, 0, elementType, shift) >> 16;
                    const int32_t ay = vertexComponent(data, stride, k, 1, elementType, shift) >> 16;
                    const int32_t bx = vertexComponent(data, stride, k + 1, 0, elementType, shift) >> 16;
                    const int32_t by = vertexComponent(data, stride, k + 1, 1, elementType, shift) >> 16;
                    int16_t w = static_cast<int16_t>(bx - ax);
                    int16_t h = static_cast<int16_t>(by - ay);
                    int32_t x = ax + tx;
                    int32_t y = ay + ty;
                    if (myOriginTopLeft != 1) {
                        y = height - (y + h);
                    }
                    int16_t sx = 0;
                    int16_t sy = 0;
                    const uint32_t clip = clipBlitRect(x, y, myTargetClip.x, myTargetClip.y, myTargetClip.w,
                                                       myTargetClip.h, sx, sy, w, h, 0, 0);
                    if ((clip & ClipResult_Visible) != 0) {
                        FillParams p;
                        p.dstPitch = static_cast<int16_t>(t.pitch);
                        p.dst = t.pixel(x, y);
                        p.colorFormat = TeskFormat_A8R8G8B8;
                        p.color = &currentColor().packed;
                        p.width = w;
                        p.height = h;
                        routine(&p);
                    }
                }
            }
        } else if (stageVertices(first + count, elementType, shift, stride)) {
            rasterFilled(first, count, false, static_cast<int32_t>(t.height));
        }
    }
    t.surface->unlock(0);
}

void SoftwareGraphicsContext::drawPolygonArray(int32_t first, int32_t count)
{
    ArrayDraw d;
    if (!beginArrayDraw(DrawMode_Polygon, d)) {
        return;
    }
    if (d.elementType != 0 && d.data != nullptr && d.drawable &&
        stageVertices(first + count, d.elementType, d.shift, d.stride)) {
        rasterFilled(first, count, true, static_cast<int32_t>(d.t.height));
    }
    d.t.surface->unlock(0);
}

bool SoftwareGraphicsContext::stageVertices(int32_t end, uint8_t elementType, int32_t shift, int32_t stride)
{
    if (end <= 0 || stride <= 0 || stride > 255) {
        return false;
    }
    const uint64_t bytes = static_cast<uint64_t>(end) * static_cast<uint64_t>(stride);
    if (bytes > 0x100000u) {
        return false;
    }
    if (bytes > myVertexScratchBytes) {
        void* block = memAllocBytes(static_cast<size_t>(bytes));
        if (block == nullptr) {
            return false;
        }
        memFreeBlock(myVertexScratch);
        myVertexScratch = block;
        myVertexScratchBytes = static_cast<uint32_t>(bytes);
    }
    std::memcpy(myVertexScratch, myVertexArray.data, static_cast<size_t>(bytes));
    return setPositions(myVertexScratch, myVertexArray.components, elementType, shift, stride);
}

#if QV_HAS_AVX2_BODIES
namespace {

// Sixteen 16-bit pixels at a time, each widened to a 32-bit lane and paired with itself; the
// pixels taken.
__attribute__((target("avx2"))) int32_t copyRowDoubled16Avx2(const uint8_t* src, uint8_t* dst, uint8_t* below,
                                                             int32_t count)
{
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i a = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i)));
        const __m256i b = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16)));
        const __m256i lo = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
        const __m256i hi = _mm256_or_si256(b, _mm256_slli_epi32(b, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i + 32), hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(below + 4 * i), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(below + 4 * i + 32), hi);
    }
    return i;
}

}  // namespace
#endif

void copyRowDoubled(const uint8_t* src, uint8_t* dst, int32_t count, int32_t n, intptr_t pitch)
{
    uint8_t* below = dst + pitch;
    if (n == 2) {
        int32_t i = 0;
#if QV_HAS_AVX2_BODIES
        if (processorHasAvx2()) {
            i = copyRowDoubled16Avx2(src, dst, below, count);
        }
#endif
#if defined(__SSE2__)
        // Eight pixels at a time: each 16-bit lane is paired with itself.
        for (; i + 8 <= count; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
            const __m128i lo = _mm_unpacklo_epi16(v, v);
            const __m128i hi = _mm_unpackhi_epi16(v, v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i + 16), hi);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(below + 4 * i), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(below + 4 * i + 16), hi);
        }
#endif
        // Four pixels a b c d at a time become a a b b and c c d d, in 64-bit words.
        for (; i + 4 <= count; i += 4) {
            uint64_t q;
            std::memcpy(&q, src + 2 * i, 8);
            const uint64_t lo = q & 0xFFFFFFFFu;
            const uint64_t hi = q >> 32;
            // x y -> x x y y: spread the two 16-bit halves to 32-bit lanes, then copy each up.
            const uint64_t spreadLo = (lo & 0xFFFFu) | ((lo & 0xFFFF0000u) << 16);
            const uint64_t spreadHi = (hi & 0xFFFFu) | ((hi & 0xFFFF0000u) << 16);
            const uint64_t first = spreadLo | (spreadLo << 16);
            const uint64_t second = spreadHi | (spreadHi << 16);
            std::memcpy(dst + 4 * i, &first, 8);
            std::memcpy(dst + 4 * i + 8, &second, 8);
            std::memcpy(below + 4 * i, &first, 8);
            std::memcpy(below + 4 * i + 8, &second, 8);
        }
        for (; i < count; ++i) {
            uint16_t p;
            std::memcpy(&p, src + 2 * i, 2);
            const uint32_t pair = static_cast<uint32_t>(p) * 0x10001u;
            std::memcpy(dst + 4 * i, &pair, 4);
            std::memcpy(below + 4 * i, &pair, 4);
        }
        return;
    }
    if (n == 4) {
        for (int32_t i = 0; i < count; ++i) {
            uint32_t p;
            std::memcpy(&p, src + 4 * i, 4);
            const uint64_t pair = static_cast<uint64_t>(p) * 0x100000001ull;
            std::memcpy(dst + 8 * i, &pair, 8);
            std::memcpy(below + 8 * i, &pair, 8);
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t b = 0; b < n; ++b) {
            const uint8_t v = src[i * n + b];
            dst[(2 * i) * n + b] = v;
            dst[(2 * i + 1) * n + b] = v;
            below[(2 * i) * n + b] = v;
            below[(2 * i + 1) * n + b] = v;
        }
    }
}

void SoftwareGraphicsContext::blitDoubled(Surface* source)
{
    LockedTarget t;
    if (!lockTarget(t)) {
        return;
    }
    if (source != nullptr) {
        uint32_t w = 0;
        uint32_t h = 0;
        source->size(&w, &h);
        void* data = nullptr;
        int32_t srcPitch = 0;
        source->lock(&data, &srcPitch, 0, nullptr);
        if (data != nullptr) {
            const int32_t n = static_cast<int32_t>(teskBytesPerPixel(t.format));
            // Only what fits, and only from a source of the target's pixel size.
            if (n > 0 && static_cast<int32_t>(teskBytesPerPixel(source->pixelFormat())) == n) {
                const uint32_t cw = w < t.width / 2 ? w : t.width / 2;
                const uint32_t ch = h < t.height / 2 ? h : t.height / 2;
                const uint8_t* row = static_cast<const uint8_t*>(data);
                uint8_t* out = t.data;
                for (uint32_t r = 0; r < ch; ++r) {
                    copyRowDoubled(row, out, static_cast<int32_t>(cw), n, t.pitch);
                    row += srcPitch;
                    out += 2 * static_cast<intptr_t>(t.pitch);
                }
            }
            source->unlock(0);
        }
    }
    t.surface->unlock(0);
}
