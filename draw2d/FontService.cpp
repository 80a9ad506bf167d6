/*
 * Builds each face on its first request and keeps it in a slot until it is released. The face is
 * stored even when its resources fail to load, so later requests return that same face and do not
 * try the load again until releaseFont empties the slot. A flag per slot pairs the image use taken
 * in font with the one given back in releaseFont.
 */
#include "draw2d/FontService.h"

#include "core/resources/Resource.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "draw2d/FontFace.h"

#include <new>

const FontResourceIds FontTable[FontCount] = {
    {0x0300035Bu, 609},
    {0x030001C4u, 285},
};

FontService::FontService() : Service(ServiceId_Fonts), mySlots{nullptr, nullptr}, myImageHeld{false, false} {}

FontService::~FontService()
{
    for (int32_t id = 0; id < FontCount; ++id)
        releaseFont(id);
}

FontFace* FontService::font(int32_t id)
{
    if (id < 0 || id >= FontCount)
        return nullptr;
    if (mySlots[id])
        return mySlots[id];
    BitmapFont* face = new (std::nothrow) BitmapFont();
    if (!face)
        return nullptr;
    ResourceManager* manager = findResourceManager();
    const FontResourceIds& ids = FontTable[id];
    if (manager) {
        Resource* image = nullptr;
        if (manager->load(ids.myImageId, &image) != ResourceLoad_Failed && image) {
            // Only a surface payload serves as a glyph image; the use is held either way.
            myImageHeld[id] = true;
            if (image->typeId() == TypeId_SurfaceResource)
                face->setImage(static_cast<Object*>(image->payload()));
        }
        Resource* data = nullptr;
        if (manager->load(ids.myDataId, &data) != ResourceLoad_Failed && data) {
            const DataBlob* blob = resourceBlob(data);
            if (blob)
                face->load(blob->bytes(), static_cast<int32_t>(blob->size()));
            // The face keeps none of the blob's bytes, so the data use can end here, also when the
            // resource gave no blob.
            manager->releaseById(ids.myDataId);
        }
    }
    mySlots[id] = face;
    return face;
}

void FontService::releaseFont(int32_t id)
{
    if (id < 0 || id >= FontCount || !mySlots[id])
        return;
    // The flag decides, not the face's image: a resource whose payload is not a surface is held
    // too, although the face was never given an image.
    if (myImageHeld[id]) {
        if (ResourceManager* manager = findResourceManager())
            manager->releaseById(FontTable[id].myImageId);
        myImageHeld[id] = false;
    }
    delete mySlots[id];
    mySlots[id] = nullptr;
}

// Told by the type id: only FontService is constructed with ServiceId_Fonts.
FontService* findFontService()
{
    Service* service = findService(ServiceId_Fonts);
    return service != nullptr && service->typeId() == ServiceId_Fonts ? static_cast<FontService*>(service) : nullptr;
}
