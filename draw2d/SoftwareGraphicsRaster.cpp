// The raster-context path of SoftwareGraphicsContext: images under a matrix that is not a pure
// translation (a textured quad run by a span routine of a span-routine set), transformed lines
// and rectangles, and polygons (the renderer's flat span).
//
// The raster context can address only low-arena memory, so the vertices reach it through the
// context's staged copy (stageVertices) and the image through its own pixel memory.
#include "draw2d/SoftwareGraphicsContext.h"

#include "core/resources/Resource.h"
#include "core/resources/ResourceManager.h"
#include "renderer/Pipeline.h"
#include "renderer/RasterContext.h"
#include "draw2d/SpanSetSelect.h"
#include "renderer/Spans.h"
#include "surface/Surface.h"

#include <cstring>
#include <utility>

namespace {

constexpr int32_t TextureUnit_DirectImage = 0x7FFFFFFF;

void setClipBounds(RasterContext& rc, const Rect16& clip, int32_t targetHeight)
{
    rc.bindTargetBuffers();
    rc.myTargetHeight = targetHeight;
    rc.myClipLeft = clip.x * 65536;
    rc.myClipRight = (clip.x + clip.w) * 65536;
    rc.myClipBottom = clip.y * 65536;
    rc.myClipTop = (clip.y + clip.h) * 65536;
}

void setColorBytes(RasterContext& rc, const ColorState& state)
{
    Color c;
    std::memcpy(&c, state.channels, sizeof(c));
    rc.myColorA = c.alphaByte();
    rc.myColorR = c.redByte();
    rc.myColorG = c.greenByte();
    rc.myColorB = c.blueByte();
}

SpanRoutineSet* spanSetById(uint32_t id)
{
    ResourceManager* manager = findResourceManager();
    Resource* resource = nullptr;
    if (manager == nullptr || !manager->get(id, &resource) || resource == nullptr) {
        return nullptr;
    }
    return spanRoutineSetFromObject(static_cast<Object*>(resource->payload()));
}

}  // namespace

bool SoftwareGraphicsContext::setPositions(const void* data, int32_t components, uint8_t elementType, int32_t shift,
                                           int32_t stride)
{
    Addr32 address;
    if (!Addr32::tryFromPointer(data, address) || address.isNull()) {
        return false;
    }
    myRaster->myPositions.set(data, components, elementType, shift, 0, stride);
    return true;
}

void SoftwareGraphicsContext::rasterLines(int32_t first, int32_t count, BlitRoutine lineRoutine, int32_t targetHeight)
{
    RasterContext& rc = *myRaster;
    rc.myVertexCount = 0;
    setClipBounds(rc, myTargetClip, targetHeight);
    setColorBytes(rc, currentColor());
    drawLines(rc, first, count, lineRoutine, myOriginTopLeft == 0 ? 1 : 0);
}

void SoftwareGraphicsContext::rasterFilled(int32_t first, int32_t count, bool polygon, int32_t targetHeight)
{
    RasterContext& rc = *myRaster;
    rc.myVertexCount = 0;
    rc.setNativeSpan(flatSpan);
    setClipBounds(rc, myTargetClip, targetHeight);
    setColorBytes(rc, currentColor());
    rc.myRasterKind = 4;
    if (polygon) {
        drawPolygon(rc, first, count, myOriginTopLeft == 0 ? 1 : 0);
    } else {
        drawRects(rc, first, count, myOriginTopLeft == 0 ? 1 : 0);
    }
}

void SoftwareGraphicsContext::drawImageSpans(Surface* image, int32_t flip, const Rect16* source, int32_t w, int32_t h,
                                             int32_t targetWidth, int32_t targetHeight, TeskFormat targetFormat,
                                             uint32_t setId)
{
    RasterContext& rc = *myRaster;
    rc.myClipX0 = 0;
    rc.myClipX1 = targetWidth;
    rc.myClipY0 = 0;
    rc.myClipY1 = targetHeight;
    rc.myPerspective = 0;
    rc.myDepthTest = 0;
    rc.myDepthWrite = 0;
    rc.myVertexCount = 0;
    void* data = nullptr;
    int32_t pitch = 0;
    image->lock(&data, &pitch, 1, nullptr);
    if (data == nullptr) {
        return;
    }
    const uint8_t* lowest = static_cast<const uint8_t*>(data);
    if (pitch < 0) {
        lowest += static_cast<intptr_t>(h - 1) * pitch;
    }
    const SurfaceBase* base = dynamic_cast<const SurfaceBase*>(image);
    Addr32 levelAddress;
    Addr32 paletteAddress;
    if (!Addr32::tryFromPointer(lowest, levelAddress) ||
        !Addr32::tryFromPointer(base != nullptr ? base->palette() : nullptr, paletteAddress)) {
        image->unlock(0);  // pixels the stored routines cannot address
        return;
    }
    setClipBounds(rc, myTargetClip, targetHeight);

    const TeskFormat format = image->pixelFormat();
    TextureUnit& unit = rc.myTextureUnits[0];
    unit.slot.myFormat = format;
    unit.slot.myTag = 0;
    unit.slot.myWidth = w;
    unit.slot.myHeight = h;
    unit.slot.myPalette = paletteAddress;
    unit.slot.myLayout = 0;
    unit.slot.myLevelCount = 0;
    unit.slot.myLevels[0] = levelAddress;
    // Bound directly, not through a store slot; a bound unit's pixels are the draw's memory.
    unit.boundSlot = TextureUnit_DirectImage;
    unit.log2Width = 0;
    unit.log2Height = 0;
    unit.bytesPerTexel = static_cast<int32_t>(format & 0x1F);
    unit.channelCode = static_cast<int32_t>((format & 0x700) >> 8);
    unit.filterMode = TextureFilter_Nearest;
    unit.wrapMode = TextureWrap_Clamp;

    // Texture rows run from the lowest row address; with a negative pitch that is the image's
    // last row, so image row y is texture row h - 1 - y and rows y .. y + n - 1 span the texture
    // coordinates h - (y + n) to h - y. (Bounds of h - 1 there would lose a row to the nearest
    // sampling; the whole image is the rectangle (0, 0, w, h).)
    const Rect16 whole(0, 0, w, h);
    const Rect16& r = source != nullptr ? *source : whole;
    const int32_t quadW = r.w;
    const int32_t quadH = r.h;
    int32_t uA = r.x * 65536;
    int32_t uB = (r.x + r.w) * 65536;
    int32_t vA;
    int32_t vB;
    if (pitch >= 0) {
        vA = (r.y + r.h) * 65536;
        vB = r.y * 65536;
    } else {
        vA = (h - (r.y + r.h)) * 65536;
        vB = (h - r.y) * 65536;
    }
    if (flip == DrawFlip_X || flip == DrawFlip_Both) {
        std::swap(uA, uB);
    }
    if (flip == DrawFlip_Y || flip == DrawFlip_Both) {
        std::swap(vA, vB);
    }
    if (myOriginTopLeft == 1) {
        std::swap(vA, vB);
    }
    rc.myParams[96] = currentColor().channels[0];

    SpanRoutineSet* set = myUseSpanSetOverride != 0 ? mySpanSetOverride : spanSetById(setId);
    mySpanRoutine = nullptr;
    if (set != nullptr) {
        mySpanRoutine = selectImageSpanRoutine(set, targetFormat, format);
        if (mySpanRoutine != nullptr) {
            rc.setSpanRoutine(mySpanRoutine);
            if (rc.mySpanCode != 0) {
                const int32_t u[4] = {uA, uA, uB, uB};
                const int32_t v[4] = {vA, vB, vB, vA};
                drawImageQuad(rc, quadW * 65536, quadH * 65536, u, v, myOriginTopLeft == 0 ? 1 : 0);
            }
        }
    }
    image->unlock(0);
}
