// Image: the game's handle of one image resource, or of a rectangular region of one.
//
// A handle binds a resource id to the Surface the resource manager loaded for it and holds
// exactly one use of that resource while its id is non-zero: every binding constructor and
// rebinding adds a use, and the destructor gives one back. Copying binds again (copy,
// copyWithTransform, subImage); the C++ copy operations are not available, so no use is ever
// shared or lost. A handle draws its region anchored at a point, mirrored or turned by quarter
// turns, through the graphics context; a handle without a surface draws nothing, and neither does
// a region that does not lie wholly inside its surface.
#pragma once

#include <cstdint>

struct Graphics;
class Surface;

constexpr int32_t Anchor_Left = 1;
constexpr int32_t Anchor_HCenter = 2;
constexpr int32_t Anchor_Right = 4;
constexpr int32_t Anchor_Top = 0x10;
constexpr int32_t Anchor_VCenter = 0x20;
constexpr int32_t Anchor_Bottom = 0x40;
constexpr int32_t Anchor_TopLeft = 0x11;

constexpr int32_t ImageTransform_None = 0;
constexpr int32_t ImageTransform_MirrorRot180 = 1;
constexpr int32_t ImageTransform_Mirror = 2;
constexpr int32_t ImageTransform_Rot180 = 3;
constexpr int32_t ImageTransform_MirrorRot270 = 4;
constexpr int32_t ImageTransform_Rot90 = 5;
constexpr int32_t ImageTransform_Rot270 = 6;
constexpr int32_t ImageTransform_MirrorRot90 = 7;

// Flip code and rotation (0, 90 or 270 degrees) of a transform; other codes draw as stored.
void imageTransformParts(int32_t transform, int32_t* flip, int32_t* rotation);
// The drawing position of a w x h region drawn at (x, y) with the anchor and transform: the
// anchor bits apply one by one (0x20, 0x40, 2, 4) with the unturned size, then a quarter turn
// moves the position so the turned region covers the same corner.
void imageDrawPosition(int32_t x, int32_t y, int32_t w, int32_t h, int32_t anchor, int32_t transform, int32_t* outX,
                       int32_t* outY);

class Image {
public:
    Image();
    explicit Image(uint32_t resourceId);
    Image(uint32_t resourceId, int32_t transform);
    ~Image();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Each makes this handle a new binding of the source's resource; a use this handle held is
    // given back after the new one is taken. A null source gives an empty handle.
    void copy(const Image* source);
    void copyWithTransform(const Image* source, int32_t transform);
    void subImage(const Image* source, int32_t x, int32_t y, int32_t w, int32_t h);

    // All fields 0; no use is given back: only for a handle whose use belongs elsewhere.
    void clear();
    // Loads the bound id (one use): with a resource, its surface and the surface's size.
    void bind();
    // Binds another id, keeping the source offsets; the previous use is given back after the
    // new one is taken.
    void rebind(uint32_t resourceId, int32_t transform);

    int32_t width() const { return myWidth; }
    int32_t height() const { return myHeight; }
    int32_t sourceX() const { return mySourceX; }
    int32_t sourceY() const { return mySourceY; }
    int32_t defaultTransform() const { return myDefaultTransform; }
    Surface* surface() const { return mySurface; }
    uint32_t resourceId() const { return myResourceId; }
    void setTransform(int32_t transform) { myDefaultTransform = transform; }

    void draw(const Graphics* g, int32_t x, int32_t y) const;
    void drawAnchored(const Graphics* g, int32_t x, int32_t y, int32_t anchor) const;
    void drawTransformed(const Graphics* g, int32_t x, int32_t y, int32_t transform) const;
    void drawRegion(const Graphics* g, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y) const;
    void drawRegionAnchored(const Graphics* g, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                            int32_t anchor) const;
    void drawRegionTransformed(const Graphics* g, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y,
                               int32_t anchor, int32_t transform) const;

private:
    int32_t myWidth;
    int32_t myHeight;
    int32_t myDefaultTransform;
    int32_t mySourceX;
    int32_t mySourceY;
    Surface* mySurface;
    uint32_t myResourceId;
};
