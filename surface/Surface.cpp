/*
 * Builds surfaces, sets of up to three planes (colour, depth, stencil), from attribute lists or
 * from stored resource data. SurfaceBase::load turns stored ids into pointers and hands the list
 * to create, which either makes planes through createPlanes or, through createWithType, lets the
 * surface stand for the colour of another one. Both ways start from release, so old planes,
 * palette and state flags are gone before new ones are set. The flags in myFlags tie the classes
 * together: they say who frees the palette, whether calls are forwarded to mySource, and what
 * describe reports. When create fails it calls release again, so no half-built surface is left.
 */
#include "surface/Surface.h"

#include "core/streams/DataInput.h"
#include "core/resources/EntryInputStream.h"
#include "core/runtime/GameRootBase.h"
#include "core/runtime/ListenerList.h"
#include "core/base/Memory.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "surface/BlitterRegistry.h"
#include "surface/ImageDecoding.h"
#include "surface/ImageSource.h"
#include "surface/PixelBuffer.h"
#include "surface/SurfaceDisplay.h"

#include <atomic>
#include <new>

// Gate for load: data of any other type is refused before a byte is read.
bool isSurfaceDataType(uint32_t dataType)
{
    switch (dataType) {
    case DataType_SurfaceSoftware1:
    case DataType_SurfaceNative1:
    case DataType_SurfaceNative2:
    case DataType_SurfaceNative3:
    case DataType_SurfaceSoftware0:
    case DataType_SurfaceNative0: return true;
    default: return false;
    }
}

// Valid selectors are already the plane indices, so only the range is checked; -1 stands for no
// plane.
int32_t surfacePlaneIndex(int32_t selector) { return selector >= 0 && selector <= 2 ? selector : -1; }

RenderObject::RenderObject(uint32_t typeId) : Object(typeId) {}
RenderObject::~RenderObject() = default;

Surface::Surface() : RenderObject(TypeId_Surface) {}
Surface::~Surface() = default;

// Without a display this does nothing, so surfaces also work where none is set up.
void Surface::attachToDisplay()
{
    if (SurfaceDisplay* display = surfaceDisplay()) {
        display->attachSurface(this);
    }
}

void Surface::detachFromDisplay()
{
    if (SurfaceDisplay* display = surfaceDisplay()) {
        display->detachSurface(this);
    }
}

// --- SurfaceBase ------------------------------------------------------------------------------

SurfaceBase::SurfaceBase() : myFlags(0), myPlaneStamp(0), myPalette(nullptr), myPlanes{}, mySource(nullptr) {}

// Called whenever a plane pointer changes, so that a stamp remembered earlier no longer matches.
// The + 1 keeps the first stamp different from the 0 the constructor sets. Relaxed order is enough
// because only the uniqueness of the number matters, not its order against other memory.
void SurfaceBase::stampPlanes()
{
    // One counter for all surfaces: a surface made where a deleted one lay never repeats its stamp.
    static std::atomic<uint32_t> next{0};
    myPlaneStamp = next.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The qualified name shows which body runs: the derived parts are already gone here. A
// SoftwareSurface has called the same function once before, and its planes and palette are null by
// then.
SurfaceBase::~SurfaceBase() { SurfaceBase::release(); }

PixelBuffer* SurfaceBase::plane(int32_t index) const { return index >= 0 && index <= 2 ? myPlanes[index] : nullptr; }

// Leaves the first display link, then the palette and the planes, so the display is told while
// they still exist. The palette is freed only if this surface owns it; a borrowed one is just
// forgotten. The final mask drops the per-creation flags and keeps those that describe the kind of
// surface, which create relies on.
void SurfaceBase::release()
{
    detachFromDisplay();
    if ((myFlags & SurfaceFlag_OwnsPalette) != 0) {
        memFreeBlock(myPalette);
    }
    myPalette = nullptr;
    releasePlanes();
    myFlags &= SurfaceFlag_KindMask;
}

// Nulling each slot after the delete lets this run again without a double free.
void SurfaceBase::releasePlanes()
{
    for (PixelBuffer*& p : myPlanes) {
        delete p;
        p = nullptr;
    }
    // A surface stood for belongs to somebody else.
    mySource = nullptr;
    stampPlanes();
}

void SurfaceBase::makeCurrent() { attachToDisplay(); }

namespace {

// Room for the 12 pairs read, the two that load appends and the terminating pair.
constexpr uint32_t kMaxStoredPairs = 12;
constexpr uint32_t kListPairs = 15;

// Every missing link (no root, no registry, no entry) gives null. The cast has no type check, so
// whatever is registered under RegistryId_Archive must be a ResourceArchive.
ResourceArchive* registryArchive()
{
    GameRootBase* root = gameRootBaseInstance();
    ListenerList* registry = root != nullptr ? root->registry() : nullptr;
    ListenerEntry* entry = nullptr;
    if (registry == nullptr || !registry->find(0, RegistryId_Archive, &entry) || entry == nullptr) {
        return nullptr;
    }
    return static_cast<ResourceArchive*>(entry->target());
}

// The loaded resource of the id when it is of the wanted class, else null; adds no use.
Resource* loadedResource(uint32_t id, uint32_t resourceType)
{
    ResourceManager* manager = findResourceManager();
    Resource* resource = nullptr;
    // The type test is what makes the callers' casts of the payload valid.
    if (manager == nullptr || !manager->get(id, &resource) || resource == nullptr ||
        resource->typeId() != resourceType) {
        return nullptr;
    }
    return resource;
}

}  // namespace

// Reads key and value pairs of 4 bytes each, replaces resource ids by pointers, appends the pairs
// that can only be known from the resources, and calls create. Empty data and unknown data types
// fail at once.
bool SurfaceBase::load(DataInput* stream, uint32_t dataType)
{
    const uint32_t n = stream != nullptr ? stream->available() : 0;
    if (n == 0 || !isSurfaceDataType(dataType)) {
        return false;
    }
    // A tail shorter than a pair is ignored: 20 bytes give 2 pairs.
    const uint32_t count = n / 8;
    if (count > kMaxStoredPairs) {
        return false;
    }
    // Zeroed in full, so the pair after the last one written has key 0, which ends the loop in
    // create.
    SurfaceAttribute list[kListPairs] = {};
    // The list carries a pointer to this local stream, so create must have finished with the image
    // when it returns.
    EntryInputStream entryStream;
    uint32_t* paletteCopy = nullptr;
    bool result = true;
    bool keepPalettised = false;
    uint32_t imageType = 0;
    uint32_t sourceType = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = stream->readU32();
        const uint32_t value = stream->readU32();
        list[i].key = key;
        list[i].value = value;
        // Stored 0 and 0xFFFFFFFF both reach create as format 0, which lets the display format
        // decide. Only the stored 0 also asks for palette images to stay palettised.
        if (key == SurfaceAttr_ColorFormat) {
            if (value == 0) {
                keepPalettised = true;
            } else if (value == 0xFFFFFFFFu) {
                list[i].value = 0;
            }
        } else if (key == SurfaceAttr_ImageEntry) {
            // The id is cleared first, so it can never be taken for a pointer. An image that
            // cannot be opened fails the load.
            list[i].value = 0;
            result = false;
            ResourceArchive* archive = registryArchive();
            if (archive != nullptr && entryStream.openArchiveEntry(archive, value, true)) {
                // The cast to DataInput comes before the one to an integer because create turns
                // the value back into a DataInput pointer; the address of the derived object need
                // not be the same.
                list[i].value = reinterpret_cast<uintptr_t>(static_cast<DataInput*>(&entryStream));
                imageType = archive->entryType(value);
                result = true;
            }
        } else if (key == SurfaceAttr_Palette) {
            // Unlike a missing image, a missing palette is not an error here: the value stays 0
            // and create sees no palette.
            list[i].value = 0;
            Resource* resource = loadedResource(value, TypeId_PaletteResource);
            const Palette* palette = resource != nullptr ? static_cast<const Palette*>(resource->payload()) : nullptr;
            if (palette != nullptr && palette->myEntries != nullptr) {
                // The surface reads its palette by any index byte: it gets its own full copy.
                memFreeBlock(paletteCopy);
                const size_t bytes = ImagePaletteEntries * sizeof(uint32_t);
                paletteCopy = static_cast<uint32_t*>(memAllocBytes(bytes));
                if (paletteCopy == nullptr) {
                    return false;
                }
                // The entries beyond the resource's count stay zero: a palette of 16 entries fills
                // the first 16 and leaves the rest 0. A longer one is cut off at the copy's size.
                memFill(paletteCopy, 0, bytes);
                const uint32_t entries =
                    palette->myCount < ImagePaletteEntries ? palette->myCount : ImagePaletteEntries;
                memCopy(paletteCopy, palette->myEntries, entries * sizeof(uint32_t));
                list[i].value = reinterpret_cast<uintptr_t>(paletteCopy);
            }
        } else if (key == SurfaceAttr_SourceSurface) {
            // The type id is taken from the loaded object itself and passed on as a pair of its
            // own, because createWithType checks it before it casts the pointer.
            list[i].value = 0;
            Resource* resource = loadedResource(value, TypeId_SurfaceResource);
            auto* payload = resource != nullptr ? static_cast<Object*>(resource->payload()) : nullptr;
            if (payload != nullptr) {
                list[i].value = reinterpret_cast<uintptr_t>(payload);
                sourceType = payload->typeId();
            }
        }
    }
    if (stream->hasError()) {
        result = false;
    }
    // With 12 stored pairs, at most indices 12 and 13 are filled here, so index 14 is still the
    // terminator.
    uint32_t end = count;
    if (keepPalettised) {
        list[end++] = {SurfaceAttr_KeepPalettised, 1};
    }
    // A surface takes its colour from an image or from another surface, not from both.
    if (imageType != 0 && sourceType != 0) {
        result = false;
    } else if (imageType != 0) {
        list[end++] = {SurfaceAttr_ImageType, imageType};
    } else if (sourceType != 0) {
        list[end++] = {SurfaceAttr_SourceType, sourceType};
    }
    if (result) {
        result = create(list);
    }
    // create treats a palette it is given as borrowed. Once it has succeeded and kept this copy,
    // setting the flag hands the copy to release. In every other case nobody else will free it, so
    // it is freed here.
    if (paletteCopy != nullptr) {
        if (result && myPalette == paletteCopy) {
            myFlags |= SurfaceFlag_OwnsPalette;
        } else {
            memFreeBlock(paletteCopy);
        }
    }
    return result;
}

// The sums are made in 32 bits, so 16-bit coordinates cannot wrap. The right and bottom edges are
// exclusive: on a surface 640 wide, x 600 with w 40 fits and w 41 does not.
bool SurfaceBase::containsRect(const Rect16* rect) const
{
    const int32_t x = rect->x, y = rect->y, w = rect->w, h = rect->h;
    if (x < 0 || x + w < 0 || y < 0 || y + h < 0) {
        return false;
    }
    uint32_t width = 0, height = 0;
    if (!size(&width, &height)) {
        return false;
    }
    return x + w <= static_cast<int16_t>(width) && y + h <= static_cast<int16_t>(height);
}

// The address is the plane start plus y pitches plus x pixels: in an R5G6B5 plane of pitch 1280, a
// rectangle at x 10, y 3 gives 3 * 1280 + 10 * 2 = 3860 bytes. outData may be null, outPitch may
// not, as it is written on success and failure alike. A surface that stands for another has no
// plane 0 of its own, so index 0 fails there.
bool SurfaceBase::planeAddress(int32_t index, void** outData, int32_t* outPitch, const Rect16* rect) const
{
    const PixelBuffer* p = plane(index);
    if (p == nullptr || (rect != nullptr && !containsRect(rect))) {
        if (outData != nullptr)
            *outData = nullptr;
        *outPitch = 0;
        return false;
    }
    *outPitch = p->pitch();
    if (outData != nullptr) {
        const intptr_t x = rect != nullptr ? rect->x : 0;
        const intptr_t y = rect != nullptr ? rect->y : 0;
        *outData = static_cast<uint8_t*>(p->data(0)) + y * p->pitch() +
                   x * static_cast<intptr_t>(teskBytesPerPixel(p->pixelFormat()));
    }
    return true;
}

// Handles each requested plane on its own: a plane that is absent, has no value, no address or no
// fill routine is passed over and the others are still cleared.
void SurfaceBase::clearBuffers(uint32_t mask, const Color* color, uint32_t depth, uint32_t stencil)
{
    const uint32_t clearBits[3] = {ClearFlag_Color, ClearFlag_Depth, ClearFlag_Stencil};
    // The formats describe the values as they lie in memory: a Color is an ARGB_fixed pixel, and
    // depth and stencil are single 32-bit words. The fill routine is looked up by this format and
    // the plane's own.
    const TeskFormat valueFormats[3] = {TeskFormat_ARGB_fixed, TeskFormat_Z32, TeskFormat_S32};
    const void* values[3] = {color, &depth, &stencil};
    for (int32_t slot = 0; slot < 3; ++slot) {
        if ((mask & clearBits[slot]) == 0 || myPlanes[slot] == nullptr || values[slot] == nullptr) {
            continue;
        }
        void* address = nullptr;
        int32_t pitch = 0;
        if (slot == 0) {
            lock(&address, &pitch, 0, nullptr);
            unlock(0);
        } else {
            address = myPlanes[slot]->data(0);
            pitch = myPlanes[slot]->pitch();
        }
        if (address == nullptr) {
            continue;
        }
        BlitterKey key{valueFormats[slot], myPlanes[slot]->pixelFormat(), 0, 0, 0, BlitKind_Fill, nullptr};
        uint32_t width = 0, height = 0;
        // A successful find supplies key.routine, which is null until then, so the call below
        // depends on this test.
        if (!BlitterRegistry::find(key) || !size(&width, &height)) {
            continue;
        }
        FillParams params{static_cast<int16_t>(pitch), address,
                          valueFormats[slot],          values[slot],
                          static_cast<int32_t>(width), static_cast<int32_t>(height)};
        key.routine(&params);
    }
}

// Creates the colour plane, from an image, from given memory or blank, and then the depth and
// stencil planes. Slot 0 is overwritten without a delete, so the surface must have been released
// first. The result speaks for the colour plane only.
bool SurfaceBase::createPlanes(const TeskFormat* formats, uint16_t width, uint16_t height, uint32_t* palette,
                               ImageSource* imageSource, int32_t pitchMode, int16_t pitch, void* data,
                               bool placeholders)
{
    // An image brings its own pixels, so it excludes memory and a pitch given by the caller.
    if (imageSource != nullptr && (data != nullptr || pitch != 0)) {
        return false;
    }
    uint32_t* paletteArgument = palette;
    uint32_t** paletteOut;
    // A given palette stays the caller's, and colour->create works on a local pointer, so it
    // cannot replace myPalette. Without one, whatever palette create stores goes into myPalette,
    // and the flag is set beforehand so that release frees it even if create fails halfway.
    if (palette != nullptr) {
        myPalette = palette;
        myFlags &= ~SurfaceFlag_OwnsPalette;
        paletteOut = &paletteArgument;
    } else {
        paletteOut = &myPalette;
        myFlags |= SurfaceFlag_OwnsPalette;
    }
    PixelBuffer* colour =
        (myFlags & SurfaceFlag_MipLevels) != 0 ? new (std::nothrow) MipPixelBuffer() : new (std::nothrow) PixelBuffer();
    if (colour == nullptr) {
        return false;
    }
    // Stored before it is filled, so that after a failure the caller's release deletes it.
    myPlanes[0] = colour;
    stampPlanes();
    const bool ok = colour->create(formats[0], width, height, (myFlags & SurfaceFlag_Pow2Planes) != 0, paletteOut,
                                   imageSource, pitchMode, pitch, data);
    if (ok) {
        createDepthStencilPlanes(formats, width, height, placeholders);
    }
    return ok;
}

// A format of 0 means the plane is not wanted, and its slot is left as it is. Otherwise the old
// plane is deleted first. An allocation failure leaves the slot null without being reported;
// describe then fails if the flags promise that plane.
void SurfaceBase::createDepthStencilPlanes(const TeskFormat* formats, uint16_t width, uint16_t height,
                                           bool placeholders)
{
    for (int32_t slot = 1; slot <= 2; ++slot) {
        if (formats[slot] == 0) {
            continue;
        }
        delete myPlanes[slot];
        myPlanes[slot] = new (std::nothrow) PixelBuffer();
        stampPlanes();
        if (myPlanes[slot] == nullptr) {
            continue;
        }
        if (placeholders) {
            // A platform surface puts the real address in when it locks.
            myPlanes[slot]->create(formats[slot], width, height, false, nullptr, nullptr, PitchMode_Given, 1,
                                   reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
        } else {
            myPlanes[slot]->create(formats[slot], width, height, false, nullptr, nullptr, PitchMode_Natural, 0,
                                   nullptr);
        }
    }
}

// Makes this surface stand for the colour of an existing one: no colour plane is created, and
// calls go to mySource. Only depth and stencil planes are made, in the size of the source. The
// source is borrowed and must live as long as this surface refers to it.
bool SurfaceBase::createWithType(const TeskFormat* formats, Object* source, uint32_t sourceType, uint32_t* palette,
                                 bool placeholders)
{
    release();
    // Both tests guard the cast below.
    if (sourceType != TypeId_Surface || source == nullptr) {
        return false;
    }
    auto* surface = static_cast<Surface*>(source);
    SurfaceDesc desc{};
    if (!surface->describe(&desc)) {
        return false;
    }
    // The pixels are shared, not converted, so a requested colour format must be 0 or exactly the
    // source's.
    if (formats[0] != 0 && formats[0] != desc.colorFormat) {
        return false;
    }
    if (palette != nullptr && !teskIsPalettised(desc.colorFormat)) {
        return false;
    }
    // Uses the codes describe gives out: 1 for software, 2 for native, 3 for both. A surface that
    // is itself bindable one way needs a source that is too.
    if ((myFlags & SurfaceFlag_SoftwareBindable) != 0 && desc.bindable != 1 && desc.bindable != 3) {
        return false;
    }
    if ((myFlags & SurfaceFlag_NativeBindable) != 0 && desc.bindable != 2 && desc.bindable != 3) {
        return false;
    }
    myPalette = palette;
    mySource = surface;
    myFlags |= SurfaceFlag_StandsFor;
    stampPlanes();
    createDepthStencilPlanes(formats, desc.width, desc.height, placeholders);
    return true;
}

// --- RasterSurface ----------------------------------------------------------------------------

RasterSurface::RasterSurface() { myFlags |= SurfaceFlag_SoftwareDrawn | SurfaceFlag_SoftwareBindable; }
RasterSurface::~RasterSurface() = default;

// Gives 0, no format, when there is neither a colour plane nor a source.
TeskFormat RasterSurface::pixelFormat() const
{
    if ((myFlags & SurfaceFlag_StandsFor) != 0) {
        return mySource != nullptr ? mySource->pixelFormat() : 0;
    }
    return myPlanes[0] != nullptr ? myPlanes[0]->pixelFormat() : 0;
}

bool RasterSurface::size(uint32_t* outWidth, uint32_t* outHeight) const
{
    if ((myFlags & SurfaceFlag_StandsFor) != 0) {
        return mySource != nullptr && mySource->size(outWidth, outHeight);
    }
    // The first plane present gives the size, so a surface with only a depth plane has one too. On
    // false the outputs are not written.
    for (const PixelBuffer* p : myPlanes) {
        if (p != nullptr) {
            *outWidth = p->width();
            *outHeight = p->height();
            return true;
        }
    }
    return false;
}

// Translates the flags into a SurfaceDesc. It can fail after writing some fields, so d may be used
// only when the result is true.
bool RasterSurface::describe(SurfaceDesc* d) const
{
    const uint32_t f = myFlags;
    if ((f & SurfaceFlag_SoftwareDrawn) != 0) {
        d->backend = SurfaceBackend_Software;
    } else if ((f & SurfaceFlag_NativeDrawn) != 0) {
        d->backend = SurfaceBackend_Native;
    } else {
        return false;
    }
    if ((f & SurfaceFlag_SystemMemory) != 0) {
        d->memory = 0;
    } else if ((f & SurfaceFlag_DeviceMemory) != 0) {
        d->memory = 1;
    } else {
        return false;
    }
    const bool soft = (f & SurfaceFlag_SoftwareBindable) != 0, native = (f & SurfaceFlag_NativeBindable) != 0;
    // Both flags give 3, software alone 1, native alone 2, neither 0; createWithType tests these
    // numbers.
    d->bindable = soft && native ? 3 : soft ? 1 : native ? 2 : 0;
    // When a layout kind is set without form A or B, d->layout keeps what the caller had in it, so
    // the descriptor should start zeroed, as in createWithType.
    if ((f & SurfaceFlag_LayoutDevice) != 0) {
        if ((f & SurfaceFlag_LayoutFormA) != 0)
            d->layout = SurfaceLayout_DeviceA;
        else if ((f & SurfaceFlag_LayoutFormB) != 0)
            d->layout = SurfaceLayout_DeviceB;
    } else if ((f & SurfaceFlag_LayoutRepainted) == 0) {
        d->layout = SurfaceLayout_None;
    } else {
        if ((f & SurfaceFlag_LayoutFormA) != 0)
            d->layout = SurfaceLayout_RepaintedA;
        else if ((f & SurfaceFlag_LayoutFormB) != 0)
            d->layout = SurfaceLayout_RepaintedB;
    }
    uint32_t width = 0, height = 0;
    if (!size(&width, &height)) {
        return false;
    }
    d->width = static_cast<uint16_t>(width);
    d->height = static_cast<uint16_t>(height);
    d->primary = (f & SurfaceFlag_Primary) != 0;
    d->backBuffer = (f & SurfaceFlag_BackBuffer) != 0;
    d->locked = isLocked();
    d->mipLevels = (f & SurfaceFlag_MipLevels) != 0;
    d->hasColor = (f & SurfaceFlag_ColorPlane) != 0;
    d->hasDepth = (f & SurfaceFlag_DepthPlane) != 0;
    d->hasStencil = (f & SurfaceFlag_StencilPlane) != 0;
    d->colorFormat = pixelFormat();
    d->depthFormat = 0;
    // The flag says a plane was asked for, the pointer whether it exists; a mismatch makes the
    // whole description fail.
    if (d->hasDepth) {
        if (myPlanes[1] == nullptr)
            return false;
        d->depthFormat = myPlanes[1]->pixelFormat();
    }
    d->stencilFormat = 0;
    if (d->hasStencil) {
        if (myPlanes[2] == nullptr)
            return false;
        d->stencilFormat = myPlanes[2]->pixelFormat();
    }
    d->palette = myPalette;
    d->source = (f & SurfaceFlag_StandsFor) != 0 ? mySource : nullptr;
    d->ownsPalette = (f & SurfaceFlag_OwnsPalette) != 0;
    return true;
}

// --- SoftwareSurface --------------------------------------------------------------------------

SoftwareSurface::SoftwareSurface() { myFlags |= SurfaceFlag_SystemMemory; }

// Names the class so that exactly this release runs, before the base destructor repeats the base
// part.
SoftwareSurface::~SoftwareSurface() { SoftwareSurface::release(); }

void SoftwareSurface::release() { SurfaceBase::release(); }

// Fills the table that says which plane format each image format is decoded to. For an R5G6B5
// display every source goes to R5G6B5, or with a key colour to A1R5G5B5, because keyed pixels need
// an alpha bit. A display format outside the switch returns false and leaves the table untouched.
bool fillImageFormatTable(ImageSource* source, TeskFormat displayFormat, bool keepPalettised, bool keyed)
{
    TeskFormat plain;
    TeskFormat keyedPlane;
    switch (displayFormat) {
    case TeskFormat_R5G6B5:
        plain = TeskFormat_R5G6B5;
        keyedPlane = TeskFormat_A1R5G5B5;
        break;
    case TeskFormat_X14R6G6B6:
        plain = TeskFormat_X14R6G6B6;
        keyedPlane = TeskFormat_A1R5G5B5;
        break;
    case TeskFormat_X8R8G8B8:
    case TeskFormat_A8R8G8B8:
        plain = TeskFormat_X8R8G8B8;
        keyedPlane = TeskFormat_A8R8G8B8;
        break;
    default: return false;
    }
    const TeskFormat sources[6] = {TeskFormat_R5G6B5,      TeskFormat_R8G8B8,       TeskFormat_P16X8R8G8B8,
                                   TeskFormat_P16A8R8G8B8, TeskFormat_P256X8R8G8B8, TeskFormat_P256A8R8G8B8};
    for (int32_t i = 0; i < 6; ++i) {
        const TeskFormat s = sources[i];
        TeskFormat plane = keyed ? keyedPlane : plain;
        // Kept palette images stay in their own format, except that a key colour needs entries
        // with alpha: P256X8R8G8B8 then becomes P256A8R8G8B8.
        if (teskIsPalettised(s) && keepPalettised) {
            const bool small = s == TeskFormat_P16X8R8G8B8 || s == TeskFormat_P16A8R8G8B8;
            plane = !keyed ? s : small ? TeskFormat_P16A8R8G8B8 : TeskFormat_P256A8R8G8B8;
        }
        source->formatTable[i] = {s, plane};
    }
    // The unused rest of the table is set to format 0, which is no format.
    for (int32_t i = 6; i < 10; ++i) {
        source->formatTable[i] = {0, 0};
    }
    return true;
}

// Reads the list up to key 0 or the first refused pair, then takes one of two ways: a source
// surface goes to createWithType, anything else to createPlanes. When both a source and an image
// stream are given, the source is used. The conflict checks see only the pairs already read, so
// the order of the list matters.
bool SoftwareSurface::create(const SurfaceAttribute* attributes)
{
    release();
    uint32_t width = 0, height = 0;
    TeskFormat formats[3] = {0, 0, 0};
    uint32_t* palette = nullptr;
    Object* source = nullptr;
    uint32_t sourceType = 0;
    DataInput* imageStream = nullptr;
    uint32_t imageType = 0;
    uint32_t keyColor = 0xFFFF00FFu;
    bool keyed = false;
    bool keepPalettised = false;
    uint8_t transpose = 0, flipX = 0, flipY = 0;
    bool refused = false;

    // Orientation codes 0 to 6: {transpose, flipX, flipY}.
    static const uint8_t kOrientations[7][3] = {{0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 0},
                                                {1, 1, 0}, {1, 0, 1}, {1, 1, 1}};
    for (const SurfaceAttribute* a = attributes; a != nullptr && a->key != 0 && !refused; ++a) {
        const uintptr_t v = a->value;
        // Switch-like attributes count only their low 8 bits, so 0x100 is off.
        const bool lowByte = (v & 0xFF) != 0;
        switch (a->key) {
        case SurfaceAttr_Width: width = v & 0xFFFF; break;
        case SurfaceAttr_Height: height = v & 0xFFFF; break;
        // A software surface cannot be the primary one, so asking for it refuses the whole list.
        case SurfaceAttr_Primary: refused = lowByte; break;
        case SurfaceAttr_BackBuffer:
            if (lowByte)
                myFlags |= SurfaceFlag_BackBuffer;
            break;
        case SurfaceAttr_MipLevels:
            if (lowByte)
                myFlags |= SurfaceFlag_MipLevels;
            break;
        case SurfaceAttr_ColorFormat:
            formats[0] = static_cast<TeskFormat>(v);
            myFlags |= SurfaceFlag_ColorPlane;
            break;
        case SurfaceAttr_DepthFormat:
            formats[1] = static_cast<TeskFormat>(v);
            myFlags |= SurfaceFlag_DepthPlane;
            break;
        case SurfaceAttr_StencilFormat:
            formats[2] = static_cast<TeskFormat>(v);
            myFlags |= SurfaceFlag_StencilPlane;
            break;
        case SurfaceAttr_KeyColor:
            // A key colour is applied while an image is decoded, so it makes no sense once a
            // source surface has been named.
            if (source != nullptr || sourceType != 0) {
                refused = true;
            } else {
                keyColor = static_cast<uint32_t>(v);
                keyed = true;
            }
            break;
        case SurfaceAttr_KeepPalettised: keepPalettised = lowByte; break;
        case SurfaceAttr_Palette: palette = reinterpret_cast<uint32_t*>(v); break;
        case SurfaceAttr_SourceSurface: source = reinterpret_cast<Object*>(v); break;
        case SurfaceAttr_SourceType:
            if (sourceType != 0 || imageStream != nullptr || imageType != 0) {
                refused = true;
            } else {
                sourceType = static_cast<uint32_t>(v);
            }
            break;
        case SurfaceAttr_ImageEntry: imageStream = reinterpret_cast<DataInput*>(v); break;
        case SurfaceAttr_ImageType:
            if (imageType != 0 || source != nullptr || sourceType != 0) {
                refused = true;
            } else {
                imageType = static_cast<uint32_t>(v);
            }
            break;
        case SurfaceAttr_Orientation:
            // The value is unsigned, so this one test keeps the index inside the table. Code 0 is
            // a horizontal flip, not the plain orientation; that results from leaving the
            // attribute out.
            if (v > 6) {
                refused = true;
            } else {
                transpose = kOrientations[v][0];
                flipX = kOrientations[v][1];
                flipY = kOrientations[v][2];
            }
            break;
        // Unknown keys are ignored and do not refuse the list.
        default: break;
        }
    }
    if (refused) {
        // Some flags may already be set from earlier pairs; release takes them back.
        release();
        return false;
    }
    if (source != nullptr) {
        if (!createWithType(formats, source, sourceType, palette, false)) {
            release();
            return false;
        }
        myFlags |= SurfaceFlag_Created;
        return true;
    }

    ImageSource image;
    SurfaceDisplay* display = surfaceDisplay();
    // Without a display the format is 0. fillImageFormatTable then refuses an image that has no
    // explicit colour format.
    const TeskFormat displayFormat = display != nullptr ? display->displayPixelFormat() : 0;
    if (imageStream != nullptr) {
        image.hasKeyColor = keyed ? 1 : 0;
        image.keyColor = keyColor;
        image.transpose = transpose;
        image.flipX = flipX;
        image.flipY = flipY;
        image.stream = imageStream;
        image.dataType = imageType;
        // The table is needed only when the plane format is left open; an explicit format is used
        // as given.
        if (formats[0] == 0 && !fillImageFormatTable(&image, displayFormat, keepPalettised, keyed)) {
            release();
            return false;
        }
    } else if (formats[0] == 0) {
        formats[0] = displayFormat;
    }
    if (!createPlanes(formats, static_cast<uint16_t>(width), static_cast<uint16_t>(height), palette,
                      imageStream != nullptr ? &image : nullptr, PitchMode_Natural, 0, nullptr, false)) {
        release();
        return false;
    }
    // Set last, once the planes are there, as on the source surface path above.
    myFlags |= SurfaceFlag_Created;
    return true;
}

// A surface that stands for another forwards the whole call to it, rectangle included. Otherwise
// the address in plane 0 is given out and the surface marked as locked. Every failure, such as a
// missing plane or a rectangle outside the surface, gives a null address and pitch 0, so callers
// test the address.
void SoftwareSurface::lock(void** outData, int32_t* outPitch, uint32_t lockFlags, const Rect16* rect)
{
    if ((myFlags & SurfaceFlag_StandsFor) != 0) {
        if (mySource != nullptr) {
            mySource->lock(outData, outPitch, lockFlags, rect);
            return;
        }
    } else if (myPlanes[0] != nullptr) {
        *outPitch = myPlanes[0]->pitch();
        if (outData != nullptr) {
            myFlags |= SurfaceFlag_Locked;
            uint8_t* data = static_cast<uint8_t*>(myPlanes[0]->data(0));
            if (rect == nullptr) {
                *outData = data;
                return;
            }
            if (containsRect(rect)) {
                *outData = data + static_cast<intptr_t>(rect->y) * myPlanes[0]->pitch() +
                           static_cast<intptr_t>(rect->x) * teskBytesPerPixel(myPlanes[0]->pixelFormat());
                return;
            }
            // The mark was set before the rectangle was tested, so it is taken back when no
            // address is handed out.
            myFlags &= ~SurfaceFlag_Locked;
        }
    }
    if (outData != nullptr) {
        *outData = nullptr;
    }
    *outPitch = 0;
}

// Goes to the same surface that lock went to. Locks are not counted: one unlock clears the mark
// however often lock was called.
void SoftwareSurface::unlock(uint32_t unlockFlags)
{
    if ((myFlags & SurfaceFlag_StandsFor) != 0 && mySource != nullptr) {
        mySource->unlock(unlockFlags);
        return;
    }
    myFlags &= ~SurfaceFlag_Locked;
}

// The display is asked first, whatever the backend. Only when it makes nothing, and only for an
// off-screen software surface, is a SoftwareSurface made here; every other request gives null, as
// does a failed allocation. The fallback object has no planes yet: the caller has to run create or
// load on it and delete it in the end.
Object* createSurfaceObject(int32_t backend, bool forDisplay, int32_t variant)
{
    if (SurfaceDisplay* display = surfaceDisplay()) {
        if (Object* made = display->createPlatformSurface(backend, forDisplay, variant)) {
            return made;
        }
    }
    if (backend != SurfaceBackend_Software || forDisplay) {
        return nullptr;
    }
    return new (std::nothrow) SoftwareSurface();
}
