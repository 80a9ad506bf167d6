/*
 * Wraps each kind of payload in a resource class and maps data types to the class that loads them.
 * registerResourceTypes hands the creation functions to the object factory. The load methods share
 * one order: set the id, drop the old payload, make a new one, stop with ResourceLoad_Made when
 * there is no stream, else decode and report loaded or failed. Bitmaps, surfaces, palettes and
 * span routine sets are decoded through the hooks in gHooks, so these must be set before such data
 * is loaded.
 */
#include "core/resources/ResourceTypes.h"

#include "core/streams/DataInput.h"
#include "core/runtime/ObjectFactory.h"
#include "core/resources/ResourcePack.h"
#include "core/resources/SoundResource.h"
#include "core/text/String.h"

#include <new>

namespace {

// Zero-initialised, so the hooks are null until set; the load methods test a hook before they call
// it.
ResourcePayloadHooks gHooks = {};

// Each instantiation is a plain function that fits ObjectCreateFn. It returns null when memory
// runs out instead of throwing.
template <typename T>
Object* createResource()
{
    return new (std::nothrow) T();
}

struct TypeRow {
    uint32_t myDataType;
    ObjectCreateFn myCreate;
};

// A row picks only the class; load receives the data type again for the decoding. A surface type
// listed here also needs a row in kSurfaceRows, or the object is made and its load then fails.
const TypeRow kTypeRows[] = {
    {DataType_BitmapComposite, createResource<BitmapResource>},
    {DataType_Bitmap, createResource<BitmapResource>},
    {TypeId_String, createResource<TextResource>},
    {TextEncoding_Utf8, createResource<TextResource>},
    {TypeId_SpanRoutineSet, createResource<SpanRoutineResource>},
    {0x59EFBC42u, createResource<SurfaceResource>},
    {0x59F4BC42u, createResource<SurfaceResource>},
    {0x59F4BC59u, createResource<SurfaceResource>},
    {0x9F4BC472u, createResource<SurfaceResource>},
    {0xE179EFBEu, createResource<SurfaceResource>},
    {0xE179F4BEu, createResource<SurfaceResource>},
    {0x40546F85u, createResource<PaletteResource>},
    {DataType_PaletteLoadable, createResource<PaletteResource>},
    {TypeId_Palette, createResource<PaletteResource>},
    {TypeId_SoundData, createResource<SoundResource>},
    {0x2FD9AA54u, createResource<SoundResource>},
    {0x2FD9B34Au, createResource<SoundResource>},
    {0x32FD8642u, createResource<SoundResource>},
    {DataType_OggVorbis, createResource<SoundResource>},
    {0xFD878582u, createResource<SoundResource>},
    {0xFD8A7754u, createResource<SoundResource>},
    {DataType_Pcm16, createResource<SoundResource>},
    {TypeId_DataBlob, createResource<BlobResource>},
    {DataType_SpanRoutine, createResource<BlobResource>},
    {DataType_IntList, createResource<IntListResource>},
    {TypeId_ResourcePack, createResource<PackResource>},
    {DataType_Pack, createResource<PackResource>},
};

struct SurfaceRow {
    uint32_t myDataType;
    int32_t myBackend;
    int32_t myVariant;
};

const SurfaceRow kSurfaceRows[] = {
    {0x59EFBC42u, RenderBackend_Software, 1}, {0x59F4BC42u, RenderBackend_Native, 1},
    {0x59F4BC59u, RenderBackend_Native, 2},   {0x9F4BC472u, RenderBackend_Native, 3},
    {0xE179EFBEu, RenderBackend_Software, 0}, {0xE179F4BEu, RenderBackend_Native, 0},
};

}  // namespace

void setResourcePayloadHooks(const ResourcePayloadHooks* hooks)
{
    // The struct is copied, so the caller may drop its own afterwards. Null clears the hooks,
    // after which loads that need one fail.
    gHooks = hooks != nullptr ? *hooks : ResourcePayloadHooks{};
}

const ResourcePayloadHooks& resourcePayloadHooks() { return gHooks; }

// Gives null for a backend other than software as well as for a missing hook. The caller owns the
// set: SpanRoutineResource deletes it in unload.
Object* createSpanRoutineSet(int32_t backend)
{
    if (backend != RenderBackend_Software || gHooks.myCreateSpanRoutineSet == nullptr)
        return nullptr;
    return gHooks.myCreateSpanRoutineSet();
}

bool registerResourceTypes()
{
    bool ok = true;
    // The register call stands left of && so that it runs even after a failure: if the second row
    // fails, the third is still registered and the result is false.
    for (const TypeRow& row : kTypeRows)
        ok = registerObjectType(row.myDataType, row.myCreate) && ok;
    return ok;
}

void unregisterResourceTypes()
{
    for (const TypeRow& row : kTypeRows)
        unregisterObjectType(row.myDataType);
}

// --- BitmapResource ------------------------------------------------------------------------------

BitmapResource::BitmapResource() : myReader(nullptr)
{
    setTypeId(TypeId_BitmapResource);
    reset();
}

BitmapResource::~BitmapResource() { unload(); }

// The pointer must become null because load can fail before it has a new reader, and the
// destructor would then delete the old one again. The other classes' unload methods follow the
// same rule.
void BitmapResource::unload()
{
    delete myReader;
    myReader = nullptr;
}

uint32_t BitmapResource::payloadSize() const { return 0; }

int32_t BitmapResource::load(uint32_t id, DataInput* stream, uint32_t /*dataType*/)
{
    setId(id);
    unload();
    // The reader the hook returns belongs to this object from here on. The hook is tested before
    // the call, and on either failure myReader stays null.
    if (gHooks.myCreateBmpReader == nullptr || (myReader = gHooks.myCreateBmpReader()) == nullptr)
        return finishLoad(ResourceLoad_Failed);
    if (stream == nullptr)
        return finishLoad(ResourceLoad_Made);
    // A failed decode keeps the reader until the next load, unload or destruction, so a non-null
    // payload alone does not prove that the load succeeded.
    const bool ok = gHooks.myLoadBmpReader != nullptr && gHooks.myLoadBmpReader(myReader, *stream);
    return finishLoad(ok ? ResourceLoad_Loaded : ResourceLoad_Failed);
}

// --- TextResource --------------------------------------------------------------------------------

TextResource::TextResource() : myText(nullptr)
{
    setTypeId(TypeId_TextResource);
    reset();
}

TextResource::~TextResource() { unload(); }

void TextResource::unload()
{
    delete myText;
    myText = nullptr;
}

uint32_t TextResource::payloadSize() const
{
    // Two bytes per character unit plus one more unit: length 5 gives 12, an empty string 2, and
    // no string at all 0.
    return myText != nullptr ? static_cast<uint32_t>(myText->length() + 1) * 2 : 0;
}

int32_t TextResource::load(uint32_t id, DataInput* stream, uint32_t dataType)
{
    setId(id);
    unload();
    myText = new (std::nothrow) String();
    if (myText == nullptr)
        return finishLoad(ResourceLoad_Failed);
    if (stream == nullptr)
        return finishLoad(ResourceLoad_Made);
    return finishLoad(myText->readFrom(*stream, dataType) ? ResourceLoad_Loaded : ResourceLoad_Failed);
}

// --- SpanRoutineResource -------------------------------------------------------------------------

SpanRoutineResource::SpanRoutineResource() : mySet(nullptr)
{
    setTypeId(TypeId_SpanRoutineResource);
    reset();
}

SpanRoutineResource::~SpanRoutineResource() { unload(); }

void SpanRoutineResource::unload()
{
    delete mySet;
    mySet = nullptr;
}

int32_t SpanRoutineResource::load(uint32_t id, DataInput* stream, uint32_t dataType)
{
    setId(id);
    unload();
    // The set is made before the stream is looked at, so even a load without data fails when the
    // create hook is not set.
    mySet = createSpanRoutineSet(RenderBackend_Software);
    if (mySet == nullptr)
        return finishLoad(ResourceLoad_Failed);
    if (stream == nullptr)
        return finishLoad(ResourceLoad_Made);
    const bool ok = gHooks.myLoadSpanRoutineSet != nullptr && gHooks.myLoadSpanRoutineSet(mySet, *stream, dataType);
    return finishLoad(ok ? ResourceLoad_Loaded : ResourceLoad_Failed);
}

// --- SurfaceResource -----------------------------------------------------------------------------

SurfaceResource::SurfaceResource() : mySurface(nullptr)
{
    setTypeId(TypeId_SurfaceResource);
    reset();
}

SurfaceResource::~SurfaceResource() { unload(); }

void SurfaceResource::unload()
{
    delete mySurface;
    mySurface = nullptr;
}

// On false the two outputs are left as they were, so the result must be tested before they are
// used. For example, 0x59F4BC59 gives the native backend and variant 2.
bool SurfaceResource::surfaceKind(uint32_t dataType, int32_t* backend, int32_t* variant)
{
    for (const SurfaceRow& row : kSurfaceRows) {
        if (row.myDataType == dataType) {
            *backend = row.myBackend;
            *variant = row.myVariant;
            return true;
        }
    }
    return false;
}

int32_t SurfaceResource::load(uint32_t id, DataInput* stream, uint32_t dataType)
{
    setId(id);
    unload();
    int32_t backend = 0;
    int32_t variant = 0;
    // The order of these tests matters: surfaceKind fills backend and variant before the create
    // hook receives them. An unknown data type fails here even without a stream.
    if (!surfaceKind(dataType, &backend, &variant) || gHooks.myCreateSurface == nullptr ||
        (mySurface = gHooks.myCreateSurface(backend, false, variant)) == nullptr)
        return finishLoad(ResourceLoad_Failed);
    if (stream == nullptr)
        return finishLoad(ResourceLoad_Made);
    const bool ok = gHooks.myLoadSurface != nullptr && gHooks.myLoadSurface(mySurface, *stream, dataType);
    return finishLoad(ok ? ResourceLoad_Loaded : ResourceLoad_Failed);
}

// --- PaletteResource -----------------------------------------------------------------------------

PaletteResource::PaletteResource() : myPalette(nullptr)
{
    setTypeId(TypeId_PaletteResource);
    reset();
}

PaletteResource::~PaletteResource() { unload(); }

void PaletteResource::unload()
{
    delete myPalette;
    myPalette = nullptr;
}

// Four bytes per palette entry: 256 entries give 1024.
uint32_t PaletteResource::payloadSize() const { return myPalette != nullptr ? myPalette->myCount * 4 : 0; }

int32_t PaletteResource::load(uint32_t id, DataInput* stream, uint32_t dataType)
{
    setId(id);
    unload();
    myPalette = new (std::nothrow) Palette();
    if (myPalette == nullptr)
        return finishLoad(ResourceLoad_Failed);
    if (stream == nullptr)
        return finishLoad(ResourceLoad_Made);
    // Only the decoding needs a hook. The palette itself is made above without one, so a load
    // without data can succeed while no hooks are set.
    const bool ok = gHooks.myLoadPalette != nullptr && gHooks.myLoadPalette(*myPalette, *stream, dataType);
    return finishLoad(ok ? ResourceLoad_Loaded : ResourceLoad_Failed);
}

// --- SoundResource -------------------------------------------------------------------------------

SoundResource::SoundResource() : mySound(nullptr)
{
    setTypeId(TypeId_SoundResource);
    reset();
}

SoundResource::~SoundResource() { unload(); }

void SoundResource::unload()
{
    delete mySound;
    mySound = nullptr;
}

uint32_t SoundResource::payloadSize() const { return mySound != nullptr ? mySound->size() : 0; }

// The cast to DataBlob comes before the pointer loses its type, so a caller that casts the void
// pointer back to DataBlob gets the right address even if that base does not sit at the start of
// SoundData.
void* SoundResource::payload() const { return static_cast<DataBlob*>(mySound); }

int32_t SoundResource::load(uint32_t id, DataInput* stream, uint32_t dataType)
{
    setId(id);
    unload();
    mySound = new (std::nothrow) SoundData();
    if (mySound == nullptr)
        return finishLoad(ResourceLoad_Failed);
    if (stream == nullptr)
        return finishLoad(ResourceLoad_Made);
    return finishLoad(mySound->load(*stream, dataType) ? ResourceLoad_Loaded : ResourceLoad_Failed);
}

// --- BlobResource --------------------------------------------------------------------------------

BlobResource::BlobResource() : myBlob(nullptr)
{
    // resourceBlob casts to BlobResource on the strength of this id alone, so no other class may
    // set it.
    setTypeId(TypeId_BlobResource);
    reset();
}

BlobResource::~BlobResource() { unload(); }

void BlobResource::unload()
{
    delete myBlob;
    myBlob = nullptr;
}

uint32_t BlobResource::payloadSize() const { return myBlob != nullptr ? myBlob->size() : 0; }

int32_t BlobResource::load(uint32_t id, DataInput* stream, uint32_t dataType)
{
    setId(id);
    unload();
    myBlob = new (std::nothrow) DataBlob();
    if (myBlob == nullptr)
        return finishLoad(ResourceLoad_Failed);
    if (stream == nullptr)
        return finishLoad(ResourceLoad_Made);
    return finishLoad(myBlob->load(*stream, dataType) ? ResourceLoad_Loaded : ResourceLoad_Failed);
}

// --- IntListResource -----------------------------------------------------------------------------

IntListResource::IntListResource() : myList(nullptr)
{
    setTypeId(TypeId_IntListResource);
    reset();
}

IntListResource::~IntListResource() { unload(); }

void IntListResource::unload()
{
    delete myList;
    myList = nullptr;
}

// Four bytes per value: 3 values give 12.
uint32_t IntListResource::payloadSize() const { return myList != nullptr ? myList->count() * 4 : 0; }

// The data type can stay unused because this class has a single row in the type table.
int32_t IntListResource::load(uint32_t id, DataInput* stream, uint32_t /*dataType*/)
{
    setId(id);
    unload();
    myList = new (std::nothrow) U32List();
    if (myList == nullptr)
        return finishLoad(ResourceLoad_Failed);
    if (stream == nullptr)
        return finishLoad(ResourceLoad_Made);
    return finishLoad(myList->load(*stream) ? ResourceLoad_Loaded : ResourceLoad_Failed);
}

// --- PackResource --------------------------------------------------------------------------------

PackResource::PackResource() : myPack(nullptr)
{
    setTypeId(TypeId_PackResource);
    reset();
}

PackResource::~PackResource() { unload(); }

void PackResource::unload()
{
    delete myPack;
    myPack = nullptr;
}

// Counts the whole payload, tables included. After a failed load it is 0, as the pack then drops
// its bytes.
uint32_t PackResource::payloadSize() const { return myPack != nullptr ? myPack->byteCount() : 0; }

int32_t PackResource::load(uint32_t id, DataInput* stream, uint32_t dataType)
{
    setId(id);
    unload();
    myPack = new (std::nothrow) ResourcePack();
    if (myPack == nullptr)
        return finishLoad(ResourceLoad_Failed);
    if (stream == nullptr)
        return finishLoad(ResourceLoad_Made);
    // On failure the pack object stays in place but is empty, so lookups in it find nothing.
    return finishLoad(myPack->load(*stream, dataType) ? ResourceLoad_Loaded : ResourceLoad_Failed);
}

// The blob stays owned by the resource, so a caller must not delete it or keep it past the
// resource's next load or unload.
DataBlob* resourceBlob(Resource* resource)
{
    if (resource == nullptr)
        return nullptr;
    if (resource->typeId() == TypeId_BlobResource)
        return static_cast<BlobResource*>(resource)->blob();
    // SoundData derives from DataBlob, so the sound converts to its base on return.
    if (resource->typeId() == TypeId_SoundResource)
        return static_cast<SoundResource*>(resource)->sound();
    return nullptr;
}

// The type id is tested first because static_cast would not notice a resource of another class.
// The pack stays owned by the resource.
ResourcePack* resourcePack(Resource* resource)
{
    if (resource == nullptr || resource->typeId() != TypeId_PackResource)
        return nullptr;
    return static_cast<PackResource*>(resource)->pack();
}
