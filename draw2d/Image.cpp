/*
 * Ties an image handle to the surface of a loaded resource and draws regions of it through the
 * graphics context. A handle keeps the resource id, the surface found through it and a source
 * rectangle within that surface; copies and sub-images load the id again to hold a use of their
 * own. The draw methods all end in drawRegionTransformed, which places the region by anchor and
 * transform, checks it against the surface and draws it under a pushed matrix.
 */
#include "draw2d/Image.h"

#include <cstdint>

#include "core/resources/Resource.h"
#include "core/resources/ResourceManager.h"
#include "draw2d/GraphicsContext.h"
#include "surface/Surface.h"

namespace {

void releaseUse(uint32_t id)
{
    // Id 0 marks a handle with no resource, so there is no use to give back.
    if (id == 0) {
        return;
    }
    if (ResourceManager* manager = findResourceManager()) {
        manager->releaseById(id);
    }
}

int32_t saturate32(int64_t value)
{
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    return value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// Whole pixels to 16.16. A position past what 16.16 holds (32768 or more in magnitude) lies far
// off any screen: it is held at the nearest value the format takes rather than wrapped round.
int32_t pixelsToFixed(int32_t pixels)
{
    // For example, 40000 is held at 32767. Both limits fit after the multiplication: -32768 *
    // 65536 is exactly INT32_MIN.
    const int32_t held = pixels > 32767 ? 32767 : (pixels < -32768 ? -32768 : pixels);
    return static_cast<int32_t>(static_cast<int64_t>(held) * 65536);
}

}  // namespace

// Splits a transform into a flip, done by drawImage, and a turn in degrees, done by the matrix.
// Half turns need no matrix: a mirror followed by 180 degrees equals a vertical flip, and 180
// degrees alone equals both flips. An unknown value draws the image unchanged.
void imageTransformParts(int32_t transform, int32_t* flip, int32_t* rotation)
{
    switch (transform) {
    case ImageTransform_MirrorRot180:
        *flip = DrawFlip_Y;
        *rotation = 0;
        break;
    case ImageTransform_Mirror:
        *flip = DrawFlip_X;
        *rotation = 0;
        break;
    case ImageTransform_Rot180:
        *flip = DrawFlip_Both;
        *rotation = 0;
        break;
    case ImageTransform_MirrorRot270:
        *flip = DrawFlip_X;
        *rotation = 270;
        break;
    case ImageTransform_Rot90:
        *flip = DrawFlip_None;
        *rotation = 90;
        break;
    case ImageTransform_Rot270:
        *flip = DrawFlip_None;
        *rotation = 270;
        break;
    case ImageTransform_MirrorRot90:
        *flip = DrawFlip_X;
        *rotation = 90;
        break;
    default:
        *flip = DrawFlip_None;
        *rotation = 0;
        break;
    }
}

void imageDrawPosition(int32_t x, int32_t y, int32_t w, int32_t h, int32_t anchor, int32_t transform, int32_t* outX,
                       int32_t* outY)
{
    // 64-bit sums: a corner near the ends of the 32-bit range is held there, not wrapped.
    int64_t px = x;
    int64_t py = y;
    // The anchor bits are tested one by one, so a vertical and a horizontal one can be combined.
    // Halves round down: HCenter with x 100 and w 15 gives 93.
    if ((anchor & Anchor_VCenter) != 0) {
        py -= h >> 1;
    }
    if ((anchor & Anchor_Bottom) != 0) {
        py -= h;
    }
    if ((anchor & Anchor_HCenter) != 0) {
        px -= w >> 1;
    }
    if ((anchor & Anchor_Right) != 0) {
        px -= w;
    }
    int32_t flip;
    int32_t rotation;
    imageTransformParts(transform, &flip, &rotation);
    // The turn is made about the drawing origin and would swing the region off its place: at 90
    // degrees it would lie left of the origin, at 270 above it. The shift brings it back, so a 20
    // x 10 region for (100, 50) at 90 degrees is drawn from (110, 50).
    if (rotation == 90) {
        px += h;
    } else if (rotation == 270) {
        py += w;
    }
    *outX = saturate32(px);
    *outY = saturate32(py);
}

Image::Image()
    : myWidth(0), myHeight(0), myDefaultTransform(0), mySourceX(0), mySourceY(0), mySurface(nullptr), myResourceId(0)
{}

Image::Image(uint32_t resourceId) : Image()
{
    myResourceId = resourceId;
    bind();
}

Image::Image(uint32_t resourceId, int32_t transform) : Image(resourceId) { myDefaultTransform = transform; }

Image::~Image() { releaseUse(myResourceId); }

// Forgets the resource id without releasing its use, so the caller must save the id first and
// release it itself.
void Image::clear()
{
    myWidth = 0;
    myHeight = 0;
    myDefaultTransform = 0;
    mySourceX = 0;
    mySourceY = 0;
    mySurface = nullptr;
    myResourceId = 0;
}

// Each early return leaves the surface and size as they were. copy and subImage call clear first,
// so after a failed load their surface is null and they draw nothing.
void Image::bind()
{
    ResourceManager* manager = findResourceManager();
    if (myResourceId == 0 || manager == nullptr) {
        return;
    }
    Resource* resource = nullptr;
    manager->load(myResourceId, &resource);
    if (resource == nullptr) {
        return;
    }
    Surface* surface = surfaceFromObject(static_cast<Object*>(resource->payload()));
    if (surface == nullptr) {
        return;
    }
    mySurface = surface;
    uint32_t w = 0;
    uint32_t h = 0;
    if (surface->size(&w, &h)) {
        myWidth = static_cast<int32_t>(w);
        myHeight = static_cast<int32_t>(h);
    }
}

void Image::rebind(uint32_t resourceId, int32_t transform)
{
    const uint32_t previous = myResourceId;
    myResourceId = resourceId;
    bind();
    myDefaultTransform = transform;
    releaseUse(previous);
}

void Image::copy(const Image* source)
{
    if (source == nullptr) {
        subImage(nullptr, 0, 0, 0, 0);
        return;
    }
    // Through locals: the source may be this handle.
    const int32_t x = source->mySourceX;
    const int32_t y = source->mySourceY;
    const int32_t w = source->myWidth;
    const int32_t h = source->myHeight;
    const uint32_t id = source->myResourceId;
    const uint32_t previous = myResourceId;
    // This also resets the default transform, so a plain copy does not take over the source's.
    clear();
    myResourceId = id;
    bind();
    // bind has set the size of the whole surface; the source's own rectangle replaces it.
    mySourceX = x;
    mySourceY = y;
    myWidth = w;
    myHeight = h;
    // The old use ends only after the new load, so copying from the same resource does not drop
    // its last use in between.
    releaseUse(previous);
}

void Image::copyWithTransform(const Image* source, int32_t transform)
{
    copy(source);
    // For a null source, copy has emptied the handle, and its transform stays 0.
    if (source != nullptr) {
        myDefaultTransform = transform;
    }
}

void Image::subImage(const Image* source, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const uint32_t previous = myResourceId;
    if (source == nullptr) {
        clear();
        releaseUse(previous);
        return;
    }
    // Through locals: the source may be this handle.
    const int32_t sx = source->mySourceX + x;
    // Offsets add up through nested sub-images: (8, 4) within a source at (32, 16) gives (40, 20)
    // on the surface. The rectangle is not checked here but when it is drawn.
    const int32_t sy = source->mySourceY + y;
    const uint32_t id = source->myResourceId;
    clear();
    myResourceId = id;
    bind();
    mySourceX = sx;
    mySourceY = sy;
    myWidth = w;
    myHeight = h;
    releaseUse(previous);
}

void Image::draw(const Graphics* g, int32_t x, int32_t y) const
{
    drawRegionTransformed(g, 0, 0, myWidth, myHeight, x, y, Anchor_TopLeft, myDefaultTransform);
}

void Image::drawAnchored(const Graphics* g, int32_t x, int32_t y, int32_t anchor) const
{
    drawRegionTransformed(g, 0, 0, myWidth, myHeight, x, y, anchor, myDefaultTransform);
}

void Image::drawTransformed(const Graphics* g, int32_t x, int32_t y, int32_t transform) const
{
    drawRegionTransformed(g, 0, 0, myWidth, myHeight, x, y, Anchor_TopLeft, transform);
}

void Image::drawRegion(const Graphics* g, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y) const
{
    drawRegionTransformed(g, sx, sy, w, h, x, y, Anchor_TopLeft, myDefaultTransform);
}

void Image::drawRegionAnchored(const Graphics* g, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                               int32_t anchor) const
{
    drawRegionTransformed(g, sx, sy, w, h, x, y, anchor, myDefaultTransform);
}

// The Graphics record is not read: the clip and colour in force are those of the context.
void Image::drawRegionTransformed(const Graphics*, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                                  int32_t anchor, int32_t transform) const
{
    GraphicsContext* gc = findGraphicsContext();
    if (mySurface == nullptr || gc == nullptr) {
        return;
    }
    int32_t px;
    int32_t py;
    imageDrawPosition(x, y, w, h, anchor, transform, &px, &py);
    int32_t flip;
    int32_t rotation;
    imageTransformParts(transform, &flip, &rotation);
    // A region that leaves the surface (an animation's rectangle past its sheet) draws nothing.
    uint32_t surfaceW = 0;
    uint32_t surfaceH = 0;
    mySurface->size(&surfaceW, &surfaceH);
    // The sums are 64-bit so that large offsets cannot wrap round and pass the check. On a surface
    // 64 wide, left 60 with w 4 is drawn, and with w 5 it is not.
    const int64_t left = static_cast<int64_t>(mySourceX) + sx;
    const int64_t top = static_cast<int64_t>(mySourceY) + sy;
    if (left < 0 || top < 0 || w < 0 || h < 0 || left + w > surfaceW || top + h > surfaceH) {
        return;
    }
    const Rect16 source(mySourceX + sx, mySourceY + sy, w, h);
    gc->pushMatrix();
    // The translation comes before the rotation, so the region turns about its placed corner and
    // not about the caller's origin.
    gc->translate(pixelsToFixed(px), pixelsToFixed(py));
    if (rotation != 0) {
        gc->rotate(rotation * 65536);
    }
    gc->drawImage(mySurface, flip, &source);
    gc->popMatrix();
}
