// GraphicsContext: the game's one 2D drawing interface, a service under ServiceId_GraphicsContext.
//
// The interface holds the drawing state operations (colour, flags and their stacks, the 2D
// matrix, the clip), frames, and three drawing operations: images, vertex arrays (lines, one
// polygon, rectangles) and the pixel-doubling copy of the off-screen frame. SoftwareGraphicsContext
// implements it over the software renderer. Service is the second base, so the instance registers
// itself when constructed and unregisters (clearing the root's cached pointer) when destroyed;
// code that holds a Service finds the context with graphicsContextFromService, a checked cast.
// Nothing is reported: a draw that cannot be made draws nothing. Callers keep pushes and pops
// balanced (at most two outstanding pushes per state group, nineteen matrix pushes).
#pragma once

#include "core/base/Rect16.h"
#include "core/resources/ResourceTypes.h"
#include "core/runtime/Service.h"
#include "surface/PixelFormat.h"

#include <cstdint>

class Surface;
class SpanRoutineSet;

constexpr int32_t DrawFlag_AlphaTest = 0;
constexpr int32_t DrawFlag_Blend = 1;
constexpr int32_t StateGroup_Color = 2;
constexpr int32_t DrawFlag_ColorKey = 3;

constexpr int32_t BlendMode_ConstantAlpha = 0;
constexpr int32_t BlendMode_SourceAlpha = 1;

// RenderBackend_Software (2) is the engine's, beside the resource types.

constexpr int32_t DrawMode_Lines = 1;
constexpr int32_t DrawMode_Polygon = 2;
constexpr int32_t DrawMode_Rects = 3;

constexpr uint32_t VertexType_Byte = 0x0002F978u;
constexpr uint32_t VertexType_Short = 0x003F9726u;
constexpr uint32_t VertexType_Fixed = 0x0030EE34u;

constexpr int32_t DrawFlip_None = 0;
constexpr int32_t DrawFlip_X = 1;
constexpr int32_t DrawFlip_Y = 2;
constexpr int32_t DrawFlip_Both = 3;

// The interface part: the operations in slot order.
class GraphicsContextInterface {
public:
    virtual ~GraphicsContextInterface();

    virtual bool init() = 0;
    virtual void shutdown() = 0;
    virtual void setBackend(int32_t backend) = 0;
    virtual int32_t backend() const = 0;
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;
    virtual void setOriginTopLeft(int32_t topLeft) = 0;
    virtual void useSpanRoutineSet(int32_t use) = 0;
    virtual void setSpanRoutineSet(SpanRoutineSet* set) = 0;
    virtual void setColorArgb32(uint32_t argb) = 0;
    virtual void setColor(const Color& color) = 0;
    virtual void setColorComponents(int32_t a, int32_t r, int32_t g, int32_t b) = 0;
    virtual void enable(int32_t flag) = 0;
    virtual void disable(int32_t flag) = 0;
    virtual void pushState(int32_t group) = 0;
    virtual void popState(int32_t group) = 0;
    virtual void setMode(int32_t mode) = 0;
    virtual void loadIdentity() = 0;
    // m is read column by column: {m00, m10, m01, m11}; t = {tx, ty}; 16.16.
    virtual void loadMatrix(const int32_t m[4], const int32_t t[2]) = 0;
    virtual void multMatrix(const int32_t m[4], const int32_t t[2]) = 0;
    virtual void translate(int32_t x, int32_t y) = 0;
    // 16.16 degrees.
    virtual void rotate(int32_t degrees) = 0;
    virtual void scale(int32_t sx, int32_t sy) = 0;
    virtual void pushMatrix() = 0;
    virtual void popMatrix() = 0;
    // m receives {m00, m01, m10, m11} (row by row), t {tx, ty}; either may be null.
    virtual void getMatrix(const int32_t** m, const int32_t** t) = 0;
    virtual void vertexArray(int32_t components, uint32_t vertexType, int32_t stride, const void* data) = 0;
    virtual void setClipRect(const Rect16& rect) = 0;
    virtual void setClip(int16_t x, int16_t y, int16_t w, int16_t h) = 0;
    virtual const Rect16* clipRect() const = 0;
    virtual void drawArrays(int32_t mode, int32_t first, int32_t count) = 0;
    // flip: DrawFlip_*; source null draws the whole image.
    virtual void drawImage(Surface* image, int32_t flip, const Rect16* source) = 0;
    virtual void blitDoubled(Surface* source) = 0;
};

class GraphicsContext : public GraphicsContextInterface, public Service {
public:
    GraphicsContext();
    ~GraphicsContext() override;

    void setBackend(int32_t backend) override;
    int32_t backend() const override;

    bool initialised() const { return myInitialised != 0; }
    bool inFrame() const { return myInFrame != 0; }

protected:
    uint8_t myInitialised;
    uint8_t myInFrame;
};

// The context behind a service pointer, told by its type id (a service's type id is the id it was
// constructed with, and only GraphicsContext is constructed with ServiceId_GraphicsContext); null
// for any other service.
GraphicsContext* graphicsContextFromService(Service* service);
// The context registered under ServiceId_GraphicsContext, or null.
GraphicsContext* findGraphicsContext();

// The platform's factory behind the game's graphics-context getter: a new context, not yet
// initialised; null when memory runs out.
GraphicsContext* createGraphicsContext();
