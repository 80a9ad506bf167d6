/*
 * Plugs surface-layer functions into the resource layer's hook table, which passes payloads around
 * as plain Object pointers. The load functions cast back unchecked, so each must get an object of
 * the kind its matching create hook makes.
 */
#include "surface/SurfaceTypes.h"

#include "core/streams/DataInput.h"
#include "core/resources/ResourceTypes.h"
#include "surface/BmpReader.h"
#include "surface/PaletteLoader.h"
#include "surface/Surface.h"

#include <new>

namespace {

Object* createBmpReader() { return new (std::nothrow) BmpReader(); }

bool loadBmpReader(Object* reader, DataInput& stream) { return static_cast<BmpReader*>(reader)->load(&stream); }

bool loadSurface(Object* surface, DataInput& stream, uint32_t dataType)
{
    return static_cast<Surface*>(surface)->load(&stream, dataType);
}

}  // namespace

void registerSurfaceTypes()
{
    // Starts from the current table because the whole table is written back.
    ResourcePayloadHooks hooks = resourcePayloadHooks();
    hooks.myCreateBmpReader = createBmpReader;
    hooks.myLoadBmpReader = loadBmpReader;
    hooks.myCreateSurface = createSurfaceObject;
    hooks.myLoadSurface = loadSurface;
    hooks.myLoadPalette = loadPalette;
    setResourcePayloadHooks(&hooks);
}
