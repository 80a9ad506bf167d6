// DisplayTarget: what the renderer needs of the display service and its render target.
//
// The raster context binds the planes of the display's current render target and registers
// itself with the display. The display service implements DisplayTarget; its render target
// implements RasterTarget. The renderer finds the display in the service map under
// ServiceId_Display (a service that is also a DisplayTarget); a test may put a display of its
// own in front of that lookup.
#pragma once

#include <cstdint>

class RasterContext;

// Surface flags the renderer reads.
constexpr uint32_t RasterTargetFlag_SoftwareDrawn = 0x100;
constexpr uint32_t RasterTargetFlag_Addressable = 0x800;
constexpr uint32_t RasterTargetFlag_HasColor = 0x10000;
constexpr uint32_t RasterTargetFlag_HasDepth = 0x20000;
constexpr uint32_t RasterTargetFlag_HasStencil = 0x80000;

constexpr int32_t TargetPlane_Color = 0;
constexpr int32_t TargetPlane_Depth = 1;
constexpr int32_t TargetPlane_Stencil = 2;

// One plane of a render target: level-0 data, the signed 16-bit pitch widened, the TeskFormat.
struct TargetPlane {
    void* data;
    int32_t pitch;
    uint32_t format;
};

class RasterTarget {
public:
    virtual ~RasterTarget();
    virtual uint32_t surfaceFlags() const = 0;
    // False when the target has no plane of that index.
    virtual bool plane(int32_t index, TargetPlane& out) const = 0;
};

class DisplayTarget {
public:
    virtual ~DisplayTarget();
    // The current render target; null when there is none.
    virtual RasterTarget* rasterTarget() = 0;
    // Keeps the context as the display's raster context (the context's init calls it).
    virtual void setRasterContext(RasterContext* context) = 0;
    // A context being destroyed: a display holding it lets it go.
    virtual void forgetRasterContext(RasterContext* context);
};

// The display the renderer works for: the test display when one is set, else the display service.
DisplayTarget* findDisplayTarget();
// Puts a display in front of the service lookup; null removes it.
void setTestDisplayTarget(DisplayTarget* display);
