/*
 * Keeps the clear values, starts and stops the software renderer, and routes frame calls to it or
 * to a native device. initRenderer makes the raster context, publishes name and limits and then
 * feeds the span-routine sets from the source; shutdownRenderer undoes this and also serves as the
 * failure path. Loading and releasing both ask source(), so the source must not change between
 * start and shutdown. The delegating display stores a clear value in itself before passing it on,
 * because it clears software-drawn targets from its own copy.
 */
#include "renderer/DisplayDevice.h"

#include "core/streams/MemoryInputStream.h"
#include "renderer/RasterContext.h"
#include "renderer/SpanRoutineSet.h"
#include "surface/BlitterRegistry.h"

#include <cstring>

namespace {

constexpr int32_t VertexCapacity = 100;

struct SpanSetLoad {
    uint32_t set;
    uint32_t blobs[2];
};

// Sets and blobs are loaded in table order. Shutdown uses only the set ids, since each blob is
// given back as soon as its set has read it.
const SpanSetLoad kSpanSets[3] = {{SpanSetId_First, {0x3000196u, 0x30001DEu}},
                                  {SpanSetId_Second, {0x300036Du, 0x30002C4u}},
                                  {SpanSetId_Third, {0x300016Au, 0x3000317u}}};

void clearInfo(DisplayInfo& info)
{
    info.backend = 0;
    info.name = nullptr;
    for (uint32_t& limit : info.limits) {
        limit = 0;
    }
}

}  // namespace

DisplaySurface::~DisplaySurface() = default;

// Both casts are unchecked, so the payload must come from a span-routine resource.
SpanRoutineSet* spanRoutineSetOf(Object* payload)
{
    // Span-routine resources hold sets made by the renderer's creation hook.
    return static_cast<SpanRoutineSet*>(static_cast<SpanRoutineSetBase*>(payload));
}
SpanRoutineSource::~SpanRoutineSource() = default;
GraphicsDevice::~GraphicsDevice() = default;

// ---- GraphicsDeviceBase

GraphicsDeviceBase::GraphicsDeviceBase() : myFlags{0, 0, 0, 0}, myPixelFormat(0), myWords{0, 0}, myRenderTarget(nullptr)
{}

GraphicsDeviceBase::~GraphicsDeviceBase() = default;

void GraphicsDeviceBase::setPixelFormat(uint32_t format) { myPixelFormat = format; }

uint32_t GraphicsDeviceBase::pixelFormat() const { return myPixelFormat; }

// ---- DisplayDevice

DisplayDevice::DisplayDevice() : GraphicsDeviceBase(), Service(ServiceId_Display) {}

// The Service part unregisters itself and clears the root's cached display.
DisplayDevice::~DisplayDevice() = default;

// Goes through the virtual renderTarget, so a delegating display gives the renderer its native
// device's target.
RasterTarget* DisplayDevice::rasterTarget() { return renderTarget(); }

// ---- SoftwareDisplay

SoftwareDisplay::SoftwareDisplay()
    : myClearColorWord(0), myClearColor{0, 0, 0, 0}, myClearDepth(0), myClearStencil(0), myInfo(), myName(),
      myReserved(0), myRasterContext(nullptr), myOwnContext(nullptr), myMap(), myListeners(), mySource(nullptr)
{
    // Set in the body because the field belongs to the base class, whose constructor left it 0.
    myPixelFormat = TeskFormat_X8R8G8B8;
    clearInfo(myInfo);
}

// The platform's shutdown stops the renderer; destruction does not.
SoftwareDisplay::~SoftwareDisplay() = default;

DisplaySurface* SoftwareDisplay::renderTarget() { return myRenderTarget; }

void SoftwareDisplay::beginFrame() {}

void SoftwareDisplay::endFrame() {}

void SoftwareDisplay::clear(uint32_t mask)
{
    if (myRenderTarget != nullptr) {
        myRenderTarget->clearBuffers(mask, myClearColor, myClearDepth, myClearStencil);
    }
}

void SoftwareDisplay::setClearColorComponents(int32_t a, int32_t r, int32_t g, int32_t b)
{
    myClearColor.set(a, r, g, b);
    // Packed from the stored colour rather than the arguments, so the word and the colour agree.
    myClearColorWord =
        packArgb32(myClearColor.alphaByte(), myClearColor.redByte(), myClearColor.greenByte(), myClearColor.blueByte());
}

void SoftwareDisplay::setClearColor(const Color& color)
{
    std::memcpy(&myClearColor, &color, sizeof myClearColor);
    myClearColorWord =
        packArgb32(myClearColor.alphaByte(), myClearColor.redByte(), myClearColor.greenByte(), myClearColor.blueByte());
}

void SoftwareDisplay::setClearColorArgb32(uint32_t word)
{
    // The reverse of the other two setters: the word is kept exactly and the colour is derived
    // from it.
    myClearColorWord = word;
    myClearColor.fromPixel(TeskFormat_A8R8G8B8, &word);
}

void SoftwareDisplay::setClearDepth(int32_t value) { myClearDepth = value; }

void SoftwareDisplay::setClearStencil(int32_t value) { myClearStencil = value; }

const DisplayInfo* SoftwareDisplay::info(int32_t backend)
{
    return backend == DisplayBackend_Software ? &myInfo : nullptr;
}

const ByteString* SoftwareDisplay::name(int32_t backend)
{
    return backend == DisplayBackend_Software ? &myName : nullptr;
}

SpanRoutineSource& SoftwareDisplay::source() { return mySource != nullptr ? *mySource : resourceSpanSource(); }

void SoftwareDisplay::setRasterContext(RasterContext* context) { myRasterContext = context; }

void SoftwareDisplay::forgetRasterContext(RasterContext* context)
{
    // Destroying an older context must not unhook a newer one that has registered since.
    if (myRasterContext == context) {
        myRasterContext = nullptr;
    }
}

// Returns the ready flag, which does not tell whether the span routines loaded. Shut a running
// renderer down before starting again, because the pointer to the old context is overwritten.
int32_t SoftwareDisplay::initRenderer()
{
    myOwnContext = RasterContext::create();
    if (myOwnContext == nullptr) {
        myFlags[1] = 0;
        return 0;
    }
    // The init stores the context here when this display is the one the renderer finds.
    myOwnContext->init(VertexCapacity);
    // Set whether or not init registered it here, since the renderer may have found another
    // display, such as a test one.
    myRasterContext = myOwnContext;
    myName.assign("Ovra 1.0");
    myInfo.backend = DisplayBackend_Software;
    myInfo.name = &myName;
    const uint32_t limits[8] = {2048, 2048, 256, 256, 2048, 2048, 256, 256};
    std::memcpy(myInfo.limits, limits, sizeof limits);
    loadSpanRoutines();
    // Raised before the map is set up, so that a failing map can run the whole shutdown, which
    // lowers it again; the return below then reads 0.
    myFlags[1] = 1;
    if (!myMap.init(100, 50, true)) {
        shutdownRenderer();
    }
    return myFlags[1];
}

void SoftwareDisplay::shutdownRenderer()
{
    myName.assign("");
    clearInfo(myInfo);
    // The own context also marks that the sets were loaded, so a repeated shutdown does not
    // release them twice.
    if (myOwnContext != nullptr) {
        releaseSpanRoutines();
        RasterContext::destroy(myOwnContext);
        myOwnContext = nullptr;
    }
    myRasterContext = nullptr;
    myFlags[1] = 0;
}

void SoftwareDisplay::loadSpanRoutines()
{
    registerBlitters();
    SpanRoutineSource& from = source();
    for (const SpanSetLoad& load : kSpanSets) {
        SpanRoutineSet* set = from.loadSet(load.set);
        for (uint32_t blobId : load.blobs) {
            const uint8_t* bytes = nullptr;
            uint32_t size = 0, dataType = 0;
            // A blob that fails is skipped without a release, and the set keeps what its other
            // blob gave it.
            if (!from.loadBlob(blobId, bytes, size, dataType)) {
                continue;
            }
            MemoryInputStream stream;
            // With a null set the blob is still fetched and given back, which keeps loadBlob and
            // releaseBlob paired.
            if (set != nullptr && stream.setBuffer(bytes, size)) {
                set->load(stream, dataType);
            }
            from.releaseBlob(blobId);
        }
    }
}

void SoftwareDisplay::releaseSpanRoutines()
{
    SpanRoutineSource& from = source();
    for (const SpanSetLoad& load : kSpanSets) {
        // Released by id even when loadSet returned null, so a source must accept that.
        from.releaseSet(load.set);
    }
}

// ---- DelegatingDisplay

DelegatingDisplay::DelegatingDisplay() : myNativeDevice(nullptr) {}

DelegatingDisplay::~DelegatingDisplay() = default;

DisplaySurface* DelegatingDisplay::renderTarget()
{
    return myNativeDevice != nullptr ? myNativeDevice->renderTarget() : nullptr;
}

// Callers need both results. False with a null target means there is nothing to do; false with a
// target means the software path. Flags 0x10100, for example, contain 0x100, so the answer is
// false with the target set.
bool DelegatingDisplay::nativeDraws(DisplaySurface*& target)
{
    target = renderTarget();
    return target != nullptr && (target->surfaceFlags() & RasterTargetFlag_SoftwareDrawn) == 0;
}

void DelegatingDisplay::beginFrame()
{
    DisplaySurface* target = nullptr;
    if (nativeDraws(target)) {
        myNativeDevice->beginFrame();
    } else if (target != nullptr) {
        SoftwareDisplay::beginFrame();
    }
}

void DelegatingDisplay::endFrame()
{
    DisplaySurface* target = nullptr;
    if (nativeDraws(target)) {
        myNativeDevice->endFrame();
    } else if (target != nullptr) {
        SoftwareDisplay::endFrame();
    }
}

void DelegatingDisplay::clear(uint32_t mask)
{
    // SoftwareDisplay::clear would not do for the software-drawn case: it clears this object's
    // myRenderTarget, while the target here belongs to the native device.
    DisplaySurface* target = nullptr;
    if (nativeDraws(target)) {
        myNativeDevice->clear(mask);
    } else if (target != nullptr) {
        // The software-drawn native target: cleared as the software display clears its own.
        target->clearBuffers(mask, myClearColor, myClearDepth, myClearStencil);
    }
}

void DelegatingDisplay::setClearColorArgb32(uint32_t word)
{
    // The own copy is set even without a native device. setNativeDevice passes nothing on, so a
    // device attached later learns only the values set after that.
    SoftwareDisplay::setClearColorArgb32(word);
    if (myNativeDevice != nullptr)
        myNativeDevice->setClearColorArgb32(word);
}

void DelegatingDisplay::setClearColor(const Color& color)
{
    SoftwareDisplay::setClearColor(color);
    if (myNativeDevice != nullptr)
        myNativeDevice->setClearColor(color);
}

void DelegatingDisplay::setClearColorComponents(int32_t a, int32_t r, int32_t g, int32_t b)
{
    SoftwareDisplay::setClearColorComponents(a, r, g, b);
    if (myNativeDevice != nullptr)
        myNativeDevice->setClearColorComponents(a, r, g, b);
}

void DelegatingDisplay::setClearDepth(int32_t value)
{
    SoftwareDisplay::setClearDepth(value);
    if (myNativeDevice != nullptr)
        myNativeDevice->setClearDepth(value);
}

void DelegatingDisplay::setClearStencil(int32_t value)
{
    SoftwareDisplay::setClearStencil(value);
    if (myNativeDevice != nullptr)
        myNativeDevice->setClearStencil(value);
}

const DisplayInfo* DelegatingDisplay::info(int32_t backend)
{
    if (backend == DisplayBackend_Software) {
        return SoftwareDisplay::info(backend);
    }
    // The native backend has an answer only while a native device is attached.
    if (backend == DisplayBackend_Native && myNativeDevice != nullptr) {
        return myNativeDevice->info(backend);
    }
    return nullptr;
}

const ByteString* DelegatingDisplay::name(int32_t backend)
{
    if (backend == DisplayBackend_Software) {
        return SoftwareDisplay::name(backend);
    }
    if (backend == DisplayBackend_Native && myNativeDevice != nullptr) {
        return myNativeDevice->name(backend);
    }
    return nullptr;
}
