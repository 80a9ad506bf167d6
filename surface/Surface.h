// Surface: what the engine draws into and draws from (the screen, the off-screen frame, every
// image): up to three planes of pixels (colour, depth, stencil), or a stand-in that forwards to
// another surface.
//
// Surfaces are made from an attribute list of {key, value} pairs ending at key 0 (create), or
// loaded from an archive resource that holds such pairs (load), whose image entry is decoded into
// the colour plane while the surface is created. In memory a value is pointer-wide, so the
// pointer-valued keys (palette, source surface, image stream) hold real pointers; the archive
// form stores 32-bit words, resource and entry ids in place of the pointers.
// A surface owns its planes and, with SurfaceFlag_OwnsPalette, its palette; a surface stood for
// and a palette passed in belong to their owners, and a palette passed in holds 256 entries.
// lock hands out the colour plane's pixels (success shows as a non-null address) and sets the
// locked bits; there is no lock count. Nothing here reaches the display directly: makeCurrent and
// release go through the installed SurfaceDisplay (surface/SurfaceDisplay.h).
#pragma once

#include "core/base/Object.h"
#include "core/base/Rect16.h"
#include "surface/PixelFormat.h"

#include <cstdint>

class DataInput;
class PixelBuffer;
struct ImageSource;

constexpr uint32_t TypeId_Surface = 0xC9403F77u;

constexpr int32_t SurfaceBackend_Native = 1;
constexpr int32_t SurfaceBackend_Software = 2;

constexpr uint32_t SurfaceFlag_SystemMemory = 0x1;
constexpr uint32_t SurfaceFlag_DeviceMemory = 0x2;
constexpr uint32_t SurfaceFlag_Primary = 0x4;
// The layout bits: a family, the device's (which the DirectDraw surface sets) or the family whose
// screens are repainted after every frame, each in one of two forms. describe turns them into
// the descriptor's layout code (SurfaceLayout_* below).
constexpr uint32_t SurfaceFlag_LayoutDevice = 0x8;
constexpr uint32_t SurfaceFlag_LayoutRepainted = 0x10;
constexpr uint32_t SurfaceFlag_LayoutFormA = 0x20;
constexpr uint32_t SurfaceFlag_LayoutFormB = 0x40;
constexpr uint32_t SurfaceFlag_SoftwareDrawn = 0x100;
constexpr uint32_t SurfaceFlag_NativeDrawn = 0x200;
constexpr uint32_t SurfaceFlag_BackBuffer = 0x400;
constexpr uint32_t SurfaceFlag_SoftwareBindable = 0x800;
constexpr uint32_t SurfaceFlag_NativeBindable = 0x1000;
constexpr uint32_t SurfaceFlag_Pow2Planes = 0x4000;
constexpr uint32_t SurfaceFlag_MipLevels = 0x8000;
constexpr uint32_t SurfaceFlag_ColorPlane = 0x10000;
constexpr uint32_t SurfaceFlag_DepthPlane = 0x20000;
constexpr uint32_t SurfaceFlag_StencilPlane = 0x80000;
constexpr uint32_t SurfaceFlag_StandsFor = 0x400000;
constexpr uint32_t SurfaceFlag_OwnsPalette = 0x800000;
constexpr uint32_t SurfaceFlag_Locked = 0x7000000;
constexpr uint32_t SurfaceFlag_Created = 0x80000000u;
// What release keeps: the kind of the surface.
constexpr uint32_t SurfaceFlag_KindMask = 0x1B7B;

// The layout codes of a surface descriptor, from the layout bits: none, the device family's two
// forms, the repainted family's two forms. A screen of the repainted family asks the game to
// repaint once more after each frame.
constexpr uint32_t SurfaceLayout_None = 0;
constexpr uint32_t SurfaceLayout_DeviceA = 1;
constexpr uint32_t SurfaceLayout_DeviceB = 2;
constexpr uint32_t SurfaceLayout_RepaintedA = 3;
constexpr uint32_t SurfaceLayout_RepaintedB = 4;
inline bool surfaceLayoutRepainted(uint32_t layout)
{
    return layout == SurfaceLayout_RepaintedA || layout == SurfaceLayout_RepaintedB;
}

constexpr uint32_t SurfaceAttr_Width = 1;
constexpr uint32_t SurfaceAttr_Height = 2;
constexpr uint32_t SurfaceAttr_Primary = 3;
constexpr uint32_t SurfaceAttr_BackBuffer = 4;
constexpr uint32_t SurfaceAttr_MipLevels = 5;
constexpr uint32_t SurfaceAttr_ColorFormat = 6;
constexpr uint32_t SurfaceAttr_DepthFormat = 7;
constexpr uint32_t SurfaceAttr_StencilFormat = 8;
constexpr uint32_t SurfaceAttr_KeyColor = 9;
constexpr uint32_t SurfaceAttr_KeepPalettised = 10;
constexpr uint32_t SurfaceAttr_Palette = 11;
constexpr uint32_t SurfaceAttr_SourceSurface = 12;
constexpr uint32_t SurfaceAttr_SourceType = 13;
constexpr uint32_t SurfaceAttr_ImageEntry = 14;
constexpr uint32_t SurfaceAttr_ImageType = 15;
constexpr uint32_t SurfaceAttr_Orientation = 16;

constexpr uint32_t ClearFlag_Color = 0x10000;
constexpr uint32_t ClearFlag_Depth = 0x20000;
constexpr uint32_t ClearFlag_Stencil = 0x40000;

// The six data types of surface resources.
constexpr uint32_t DataType_SurfaceSoftware1 = 0x59EFBC42u;
constexpr uint32_t DataType_SurfaceNative1 = 0x59F4BC42u;
constexpr uint32_t DataType_SurfaceNative2 = 0x59F4BC59u;
constexpr uint32_t DataType_SurfaceNative3 = 0x9F4BC472u;
constexpr uint32_t DataType_SurfaceSoftware0 = 0xE179EFBEu;
constexpr uint32_t DataType_SurfaceNative0 = 0xE179F4BEu;
bool isSurfaceDataType(uint32_t dataType);

// One attribute pair in memory; the list ends at the first key 0.
struct SurfaceAttribute {
    uint32_t key;
    uintptr_t value;
};

struct SurfaceDesc {
    uint32_t backend;
    uint32_t memory;
    uint32_t bindable;
    uint32_t layout;
    uint16_t width;
    uint16_t height;
    uint8_t primary;
    uint8_t backBuffer;
    uint8_t locked;
    uint8_t mipLevels;
    uint8_t hasColor;
    uint8_t hasDepth;
    uint8_t hasStencil;
    uint8_t ownsPalette;
    TeskFormat colorFormat;
    TeskFormat depthFormat;
    TeskFormat stencilFormat;
    uint32_t* palette;
    class Surface* source;
};

// 0, 1 and 2 (colour, depth, stencil) map to their plane slot, anything else to -1.
int32_t surfacePlaneIndex(int32_t selector);

class RenderObject : public Object {
public:
    explicit RenderObject(uint32_t typeId);
    ~RenderObject() override;
    virtual int32_t backend() const = 0;
};

class Surface : public RenderObject {
public:
    Surface();
    ~Surface() override;

    virtual bool load(DataInput* stream, uint32_t dataType) = 0;
    virtual int32_t zero() const { return 0; }
    virtual bool create(const SurfaceAttribute* attributes) = 0;
    virtual void release() = 0;
    virtual void makeCurrent() = 0;
    virtual void lock(void** outData, int32_t* outPitch, uint32_t lockFlags, const Rect16* rect) = 0;
    virtual void unlock(uint32_t unlockFlags) = 0;
    virtual bool isLocked() const = 0;
    virtual TeskFormat pixelFormat() const = 0;
    virtual bool size(uint32_t* outWidth, uint32_t* outHeight) const = 0;
    virtual bool describe(SurfaceDesc* outDesc) const = 0;

    // Through the installed SurfaceDisplay; nothing happens without one.
    void attachToDisplay();
    void detachFromDisplay();

    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

// The surface behind an object (a surface resource's payload, say), told by its type id: every
// surface class keeps the id its Surface base gives; null for any other object.
inline Surface* surfaceFromObject(Object* object)
{
    return object != nullptr && object->typeId() == TypeId_Surface ? static_cast<Surface*>(object) : nullptr;
}

// The fields and the operations every surface kind shares.
class SurfaceBase : public Surface {
public:
    SurfaceBase();
    ~SurfaceBase() override;

    // Reads the archive form of the attribute pairs (the stream's byte order, at most 12 pairs)
    // and creates the surface from them. False for an empty stream, a data type that is not a
    // surface's, more pairs than are kept, an image entry that cannot be opened, an image and a
    // source surface together, and whatever create refuses.
    bool load(DataInput* stream, uint32_t dataType) override;
    void release() override;
    void makeCurrent() override;
    bool isLocked() const override { return (myFlags & SurfaceFlag_Locked) != 0; }

    // Fills the planes the mask names with the colour, depth and stencil values through the
    // registered fill routines; a plane without a fill routine is left as it is.
    void clearBuffers(uint32_t mask, const Color* color, uint32_t depth, uint32_t stencil);
    // Address of the rect's corner (0, 0 without rect) in the plane and its pitch; false (outputs
    // 0) when the rect is not inside the surface or the plane does not exist.
    bool planeAddress(int32_t index, void** outData, int32_t* outPitch, const Rect16* rect) const;
    bool containsRect(const Rect16* rect) const;

    // formats: {colour, depth, stencil}.
    bool createPlanes(const TeskFormat* formats, uint16_t width, uint16_t height, uint32_t* palette,
                      ImageSource* imageSource, int32_t pitchMode, int16_t pitch, void* data, bool placeholders);
    void createDepthStencilPlanes(const TeskFormat* formats, uint16_t width, uint16_t height, bool placeholders);
    bool createWithType(const TeskFormat* formats, Object* source, uint32_t sourceType, uint32_t* palette,
                        bool placeholders);
    void releasePlanes();

    uint32_t flags() const { return myFlags; }
    uint32_t* palette() const { return myPalette; }
    // The plane in slot 0 to 2 (null when absent; slot 0 of a stand-in is null).
    PixelBuffer* plane(int32_t index) const;
    Surface* source() const { return mySource; }
    // Changes whenever the planes are made, remade or released, to a value no surface had
    // before (0 before the first change), so a cached plane address can be checked per use.
    uint32_t planeStamp() const { return myPlaneStamp; }

protected:
    void stampPlanes();

    uint32_t myFlags;
    uint32_t myPlaneStamp;
    uint32_t* myPalette;
    PixelBuffer* myPlanes[3];
    Surface* mySource;  // with SurfaceFlag_StandsFor: the surface stood for, in place of plane 0
};

// A surface drawn by the software renderer.
class RasterSurface : public SurfaceBase {
public:
    RasterSurface();
    ~RasterSurface() override;

    int32_t backend() const override { return SurfaceBackend_Software; }
    TeskFormat pixelFormat() const override;
    bool size(uint32_t* outWidth, uint32_t* outHeight) const override;
    bool describe(SurfaceDesc* outDesc) const override;
};

// A surface whose planes live in ordinary memory.
class SoftwareSurface : public RasterSurface {
public:
    SoftwareSurface();
    ~SoftwareSurface() override;

    bool create(const SurfaceAttribute* attributes) override;
    void release() override;
    void lock(void** outData, int32_t* outPitch, uint32_t lockFlags, const Rect16* rect) override;
    void unlock(uint32_t unlockFlags) override;
};

// The plane formats an image gets on a display of the given format, into the source's table;
// false for a display format other than R5G6B5, X14R6G6B6, X8R8G8B8 and A8R8G8B8.
bool fillImageFormatTable(ImageSource* source, TeskFormat displayFormat, bool keepPalettised, bool keyed);

// The surface factory the resource layer uses: the installed display's platform factory when it
// makes one, else a SoftwareSurface for the software backend when not for the display; null
// otherwise or when memory runs out.
Object* createSurfaceObject(int32_t backend, bool forDisplay, int32_t variant);
