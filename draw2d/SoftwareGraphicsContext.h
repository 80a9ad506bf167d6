// SoftwareGraphicsContext: the graphics context over the software renderer.
//
// It draws into the display's current render target (GraphicsDisplay.h) and keeps its drawing
// state in five small stacks; the 2D matrix is the top of the raster context's 2D matrix stack.
// Under a pure translation images, lines and rectangles are clipped here and drawn by one
// blitter-registry routine each (a one-entry cache spares the registry's search while
// consecutive draws share a key); any other matrix, and every polygon, goes through the raster
// context with a span routine (images) or the flat span (filled shapes). With no display, no
// render target, no raster context or a target that gives no pixel address, a draw draws nothing.
#pragma once

#include "draw2d/GraphicsContext.h"
#include "renderer/StateStacks.h"
#include "surface/BlitterRegistry.h"

#include <cstdint>

class RasterContext;
class Surface;
struct ArrayDraw;
struct SpanRoutine;

// The render target's pixels as drawImage found them, kept from one draw to the next until a
// frame starts or ends (draws after a frame's end, as those after the level's terrain pass, keep
// them anew). Only a plain SoftwareSurface is kept (its lock just hands out the plane's address,
// inside a frame or out of one); surface null: nothing kept.
struct FrameTarget {
    Surface* surface;
    uint32_t planeStamp;
    uint8_t* data;
    int32_t pitch;
    uint32_t width;
    uint32_t height;
    TeskFormat format;
};

// The last direct image draw as it was resolved: routine, formats and alpha. A later
// draw into the same kept target, from an image of the same format, with no state call between
// them, uses these instead of resolving the state and looking the routine up again. Any state
// call, init, shutdown and each frame's start and end forget it; routine null: nothing kept.
// The image of the last draw is kept with its plane (as the frame's target is, by its plane
// stamp); another image of the same format is read through its own plane.
struct KeptImageDraw {
    BlitRoutine routine;
    Surface* target;
    TeskFormat targetFormat;
    TeskFormat imageFormat;
    uint32_t targetBytes;  // bytes per pixel of the target and of the image
    uint32_t imageBytes;
    uint8_t alpha;
    bool imagePalettised;
    const Surface* image;  // the last image drawn, its plane stamp and its colour plane
    uint32_t imageStamp;
    uint8_t* imageData;
    int32_t imagePitch;
    uint32_t imageWidth;
    uint32_t imageHeight;
};

// The clip in force as 32-bit edges, for the tests of the kept image draw: x0 <= x < x1,
// y0 <= y < y1. Set with the clip in force, always together.
struct ClipEdges {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

// The record of a context's vertex array, as vertexArray stores it.
struct ContextVertexArray {
    int32_t components;
    uint32_t type;
    int32_t stride;
    const void* data;
};

// The blend word of a blitter key for the blend flag and mode.
uint32_t blitBlendFor(uint8_t blend, int32_t mode);
// Writes count pixels of n bytes each as 2x2 blocks: pixels 2i and 2i+1 of dst and of the row
// pitch bytes further. Specialised for n = 2 and 4; other sizes go byte by byte.
void copyRowDoubled(const uint8_t* src, uint8_t* dst, int32_t count, int32_t n, intptr_t pitch);

class SoftwareGraphicsContext : public GraphicsContext {
public:
    SoftwareGraphicsContext();
    ~SoftwareGraphicsContext() override;

    bool init() override;
    void shutdown() override;
    int32_t backend() const override;
    void beginFrame() override;
    void endFrame() override;
    void setOriginTopLeft(int32_t topLeft) override;
    void useSpanRoutineSet(int32_t use) override;
    void setSpanRoutineSet(SpanRoutineSet* set) override;
    void setColorArgb32(uint32_t argb) override;
    void setColor(const Color& color) override;
    void setColorComponents(int32_t a, int32_t r, int32_t g, int32_t b) override;
    void enable(int32_t flag) override;
    void disable(int32_t flag) override;
    void pushState(int32_t group) override;
    void popState(int32_t group) override;
    void setMode(int32_t mode) override;
    void loadIdentity() override;
    void loadMatrix(const int32_t m[4], const int32_t t[2]) override;
    void multMatrix(const int32_t m[4], const int32_t t[2]) override;
    void translate(int32_t x, int32_t y) override;
    void rotate(int32_t degrees) override;
    void scale(int32_t sx, int32_t sy) override;
    void pushMatrix() override;
    void popMatrix() override;
    void getMatrix(const int32_t** m, const int32_t** t) override;
    void vertexArray(int32_t components, uint32_t vertexType, int32_t stride, const void* data) override;
    void setClipRect(const Rect16& rect) override;
    void setClip(int16_t x, int16_t y, int16_t w, int16_t h) override;
    const Rect16* clipRect() const override { return &myClip; }
    void drawArrays(int32_t mode, int32_t first, int32_t count) override;
    void drawImage(Surface* image, int32_t flip, const Rect16* source) override;
    void blitDoubled(Surface* source) override;

    virtual bool onInit();
    virtual void onShutdown();
    virtual bool attachRenderer();
    virtual void detachRenderer();

    void clipToTarget();

    // True when a draw can be made; hands back the values it is to use. marker: non-null for
    // the primitive draws. The stored state is not changed.
    bool resolveDrawState(TeskFormat destination, TeskFormat tested, uint8_t* colorKey, uint8_t* alphaTest,
                          uint8_t* blend, int32_t* mode, const int32_t* marker) const;
    static uint32_t spanRoutineSetId(uint8_t colorKey, uint8_t alphaTest, uint8_t blend, int32_t mode);

    // Queries of the state, for the drawing code and its tests.
    const Rect16& targetClip() const { return myTargetClip; }
    int32_t originTopLeft() const { return myOriginTopLeft; }
    const ColorState& currentColor() const;
    uint8_t flag(int32_t flag) const;
    int32_t mode() const;
    RasterContext* raster() const { return myRaster; }
    const SpanRoutine* lastSpanRoutine() const { return mySpanRoutine; }
    const BlitterKey& blitCache() const { return myBlitCache; }
    const KeptImageDraw& keptImageDraw() const { return myKeptDraw; }

private:
    void forgetKeptDraw() { myKeptDraw.routine = nullptr; }
    // A draw through the kept resolution: true when it applied (and the image was drawn), false
    // when the general path must draw. Applies only to a source rectangle wholly inside both the
    // image and the clip, under a pure translation and a top-left origin.
    bool drawImageKept(Surface* image, int32_t flip, const Rect16* source);
    // The general image draw: resolves the state, finds the routine, and keeps both when it can.
    void drawImageResolving(Surface* image, int32_t flip, const Rect16* source);
    // myTargetClip := clip, and its edges with it.
    void setTargetClip(const Rect16& clip);
    // Width and height of the current render target; false (outputs untouched) without one.
    bool targetSize(uint32_t* width, uint32_t* height) const;
    // Copies vertices 0 .. end-1 of the vertex array into memory the raster context can
    // address and points myPositions at it; false when that memory cannot be had.
    bool stageVertices(int32_t end, uint8_t elementType, int32_t shift, int32_t stride);
    // The routine for the key through the one-entry cache; null when the registry has none.
    BlitRoutine cachedRoutine(TeskFormat src, TeskFormat dst, uint32_t keyMode, uint32_t alphaTest, uint32_t blend,
                              uint32_t kind);
    void drawImageSpans(Surface* image, int32_t flip, const Rect16* source, int32_t width, int32_t height,
                        int32_t targetWidth, int32_t targetHeight, TeskFormat targetFormat, uint32_t setId);
    // The raster-context path (SoftwareGraphicsRaster.cpp).
    bool setPositions(const void* data, int32_t components, uint8_t elementType, int32_t shift, int32_t stride);
    void rasterLines(int32_t first, int32_t count, BlitRoutine lineRoutine, int32_t targetHeight);
    void rasterFilled(int32_t first, int32_t count, bool polygon, int32_t targetHeight);
    // The start the three array draws share: the target locked (false, nothing locked, without
    // one), the raster context's clip and 2D flags set to it, the vertex layout, and the state
    // resolved for the mode. The caller unlocks the target.
    bool beginArrayDraw(int32_t marker, ArrayDraw& d);
    // The registry routine of the kind for the resolved state, through the one-entry cache.
    BlitRoutine arrayRoutine(const ArrayDraw& d, uint32_t kind);
    void drawLinesArray(int32_t first, int32_t count);
    void drawRectsArray(int32_t first, int32_t count);
    void drawPolygonArray(int32_t first, int32_t count);

    int32_t myOriginTopLeft;
    int32_t myUseSpanSetOverride;
    SpanRoutineSet* mySpanSetOverride;
    StateStacks myDrawState;
    int32_t myMatrixOut[4];
    int32_t myTranslationOut[2];
    ContextVertexArray myVertexArray;
    Rect16 myClip;
    Rect16 myTargetClip;
    RasterContext* myRaster;
    const SpanRoutine* mySpanRoutine;
    BlitterKey myBlitCache;
    FrameTarget myFrameTarget;
    ClipEdges myClipEdges;
    KeptImageDraw myKeptDraw;
    bool myStacksReady;
    void* myVertexScratch;  // low-arena copy of the vertices for the raster path
    uint32_t myVertexScratchBytes;
};
