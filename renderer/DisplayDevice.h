// DisplayDevice: the device interface and the display service that owns the software renderer.
//
// GraphicsDevice is the interface both the display service and the platform's native device
// implement. DisplayDevice is the display service (ServiceId_Display), found through the service
// map; it is also the DisplayTarget the raster context draws for. SoftwareDisplay keeps the
// clear values and starts and stops the renderer "Ovra 1.0": the RasterContext, the blitter
// registrations and the three span-routine sets of the archive. DelegatingDisplay lets a native
// device do the frame bracketing and clears for surfaces the software renderer does not draw
// (those without RasterTargetFlag_SoftwareDrawn). Init, shutdown and present are the platform's.
//
// The span-routine sets are read through a SpanRoutineSource: by default the game root's
// resource manager (resourceSpanSource), whose span-routine resources hold sets made by the
// renderer's payload hooks (spanRoutineSetCreateHook); a test may hand in a source of its own.
// Nothing is thrown; the start reports only through its ready flag.
#pragma once

#include "core/text/ByteString.h"
#include "core/containers/IntHashMap.h"
#include "core/runtime/ListenerList.h"
#include "core/runtime/Service.h"
#include "renderer/DisplayTarget.h"
#include "surface/PixelFormat.h"
#include "surface/Surface.h"  // ClearFlag_*: one set of clear bits for devices and surfaces

#include <cstdint>

class RasterContext;
class SpanRoutineSet;

constexpr int32_t DisplayBackend_Native = 1;
constexpr int32_t DisplayBackend_Software = 2;

// Span-routine set resources and their member blobs, in load order.
constexpr uint32_t SpanSetId_First = 0x3000242u;
constexpr uint32_t SpanSetId_Second = 0x30001A9u;
constexpr uint32_t SpanSetId_Third = 0x300038Bu;

// A render target the display can clear: planes for the renderer plus the clear itself.
class DisplaySurface : public RasterTarget {
public:
    ~DisplaySurface() override;
    // Clears the planes the mask names to the colour, depth and stencil values.
    virtual void clearBuffers(uint32_t mask, const Color& color, int32_t depth, int32_t stencil) = 0;
};

struct DisplayInfo {
    uint32_t backend;
    const ByteString* name;
    uint32_t limits[8];
};

// Where the start-up takes its span-routine sets and their blobs from.
class SpanRoutineSource {
public:
    virtual ~SpanRoutineSource();
    // The set of a span-routine resource, kept loaded until releaseSet; null when it fails.
    virtual SpanRoutineSet* loadSet(uint32_t id) = 0;
    // A data blob's bytes and data type, valid until releaseBlob; false when it does not load.
    virtual bool loadBlob(uint32_t id, const uint8_t*& bytes, uint32_t& size, uint32_t& dataType) = 0;
    virtual void releaseBlob(uint32_t id) = 0;
    virtual void releaseSet(uint32_t id) = 0;
};

class GraphicsDevice {
public:
    virtual ~GraphicsDevice();
    virtual int32_t init() = 0;
    virtual void shutdown() = 0;
    virtual DisplaySurface* renderTarget() = 0;
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;
    virtual void clear(uint32_t mask) = 0;
    virtual void present() = 0;
    virtual void setPixelFormat(uint32_t format) = 0;
    virtual uint32_t pixelFormat() const = 0;
    virtual void setClearColorArgb32(uint32_t word) = 0;
    virtual void setClearColor(const Color& color) = 0;
    virtual void setClearColorComponents(int32_t a, int32_t r, int32_t g, int32_t b) = 0;
    virtual void setClearDepth(int32_t value) = 0;
    virtual void setClearStencil(int32_t value) = 0;
    virtual const DisplayInfo* info(int32_t backend) = 0;
    virtual const ByteString* name(int32_t backend) = 0;
};

class GraphicsDeviceBase : public GraphicsDevice {
public:
    GraphicsDeviceBase();
    ~GraphicsDeviceBase() override;
    void setPixelFormat(uint32_t format) override;
    uint32_t pixelFormat() const override;

    // The surfaces set and clear the render target as they attach and detach.
    void setRenderTarget(DisplaySurface* target) { myRenderTarget = target; }
    uint8_t readyFlag() const { return myFlags[1]; }

protected:
    uint8_t myFlags[4];  // byte 1: the ready flag
    uint32_t myPixelFormat;
    uint32_t myWords[2];  // the platform display keeps its display surface in the second
    DisplaySurface* myRenderTarget;
};

class DisplayDevice : public GraphicsDeviceBase, public Service, public DisplayTarget {
public:
    DisplayDevice();
    ~DisplayDevice() override;

    RasterTarget* rasterTarget() override;
    // The screen surface the frames are presented on, whatever surface is current; null while
    // the display has none (not started, or its start failed).
    virtual Surface* displaySurface() const { return nullptr; }
};

class SoftwareDisplay : public DisplayDevice {
public:
    SoftwareDisplay();
    ~SoftwareDisplay() override;

    DisplaySurface* renderTarget() override;
    void beginFrame() override;
    void endFrame() override;
    void clear(uint32_t mask) override;
    void setClearColorArgb32(uint32_t word) override;
    void setClearColor(const Color& color) override;
    void setClearColorComponents(int32_t a, int32_t r, int32_t g, int32_t b) override;
    void setClearDepth(int32_t value) override;
    void setClearStencil(int32_t value) override;
    const DisplayInfo* info(int32_t backend) override;
    const ByteString* name(int32_t backend) override;

    void setRasterContext(RasterContext* context) override;
    void forgetRasterContext(RasterContext* context) override;

    // Starts the renderer; the ready flag (1 when running).
    virtual int32_t initRenderer();
    virtual void shutdownRenderer();

    // Where the start takes its span-routine sets from; null: the resource manager.
    void setSpanRoutineSource(SpanRoutineSource* source) { mySource = source; }
    RasterContext* rasterContext() const { return myRasterContext; }
    uint32_t clearColorWord() const { return myClearColorWord; }
    const Color& clearColor() const { return myClearColor; }
    int32_t clearDepth() const { return myClearDepth; }
    int32_t clearStencil() const { return myClearStencil; }

protected:
    void loadSpanRoutines();
    void releaseSpanRoutines();
    SpanRoutineSource& source();

    uint32_t myClearColorWord;
    Color myClearColor;
    int32_t myClearDepth;
    int32_t myClearStencil;
    DisplayInfo myInfo;
    ByteString myName;
    int32_t myReserved;
    RasterContext* myRasterContext;  // the raster context whose init ran last, or null
    RasterContext* myOwnContext;     // the one initRenderer made, freed by shutdownRenderer
    IntHashMap myMap;
    ListenerList myListeners;
    SpanRoutineSource* mySource;
};

class DelegatingDisplay : public SoftwareDisplay {
public:
    DelegatingDisplay();
    ~DelegatingDisplay() override;

    DisplaySurface* renderTarget() override;
    void beginFrame() override;
    void endFrame() override;
    void clear(uint32_t mask) override;
    void setClearColorArgb32(uint32_t word) override;
    void setClearColor(const Color& color) override;
    void setClearColorComponents(int32_t a, int32_t r, int32_t g, int32_t b) override;
    void setClearDepth(int32_t value) override;
    void setClearStencil(int32_t value) override;
    const DisplayInfo* info(int32_t backend) override;
    const ByteString* name(int32_t backend) override;

    // Set and owned by the platform subclass.
    void setNativeDevice(GraphicsDevice* device) { myNativeDevice = device; }
    GraphicsDevice* nativeDevice() const { return myNativeDevice; }

protected:
    // The native render target when it is drawn by the native device (not software-drawn).
    bool nativeDraws(DisplaySurface*& target);

    GraphicsDevice* myNativeDevice;
};

// The span-routine source over the game root's resource manager.
SpanRoutineSource& resourceSpanSource();
// The set behind a span-routine resource's payload object (null for null).
SpanRoutineSet* spanRoutineSetOf(Object* payload);

// The platform's factory behind the game's display getter: a new display service, not yet
// initialised; null when memory runs out.
DisplayDevice* createPlatformDisplay();
