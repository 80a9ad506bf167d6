// Opens an archive from arbitrary bytes and loads every entry: each key of its id table through
// the resource classes, each entry of every pack among them, then, when it has a directory,
// everything again through the resource manager with each of its languages. The surface and
// renderer payload hooks are installed as at start-up, and the archive and manager sit in a game
// root, so bitmaps, surfaces (with their image entries, palettes and sources), palettes and
// span-routine sets are loaded for real.
#include "core/resources/EntryInputStream.h"
#include "core/runtime/ObjectFactory.h"
#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourcePack.h"
#include "core/resources/ResourceTypes.h"
#include "renderer/SpanRoutineSet.h"
#include "surface/BlitterRegistry.h"
#include "surface/SurfaceDisplay.h"
#include "surface/SurfaceTypes.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TestRoot.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t MaxKeys = 2048;

std::vector<uint32_t> archiveKeys(const ResourceArchive& archive)
{
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < archive.idCount() && keys.size() < MaxKeys; ++i) {
        if (archive.hasRanges()) {
            const ArchiveIdRange& r = archive.ranges()[i];
            for (uint32_t j = 0; j < r.myCount && keys.size() < MaxKeys; ++j)
                keys.push_back((static_cast<uint32_t>(r.myFirstKey) + j) & 0x7FFF);
        } else {
            keys.push_back(static_cast<uint32_t>(archive.keys()[i]) & 0x7FFF);
        }
    }
    return keys;
}

void loadPackEntries(const ResourcePack& pack)
{
    for (uint32_t key = 0; key < 64; ++key) {
        if (!pack.contains(key))
            continue;
        Object* object = createObjectByType(pack.extraValue(key));
        Resource* resource = dynamic_cast<Resource*>(object);
        if (resource != nullptr) {
            EntryInputStream entry;
            entry.openPackEntry(&pack, key, true);
            resource->load(ResourceId_InPack | key, &entry, pack.extraValue(key));
        }
        delete object;
    }
}

void loadEveryEntry(ResourceArchive& archive, const std::vector<uint32_t>& keys)
{
    for (uint32_t key : keys) {
        const uint32_t type = archive.entryType(key);
        Object* object = createObjectByType(type);
        Resource* resource = dynamic_cast<Resource*>(object);
        if (resource != nullptr) {
            EntryInputStream entry;
            entry.openArchiveEntry(&archive, key, true);
            if (resource->load(key, &entry, type) != ResourceLoad_Failed) {
                const ResourcePack* pack = resourcePack(resource);
                if (pack != nullptr)
                    loadPackEntries(*pack);
            }
        }
        delete object;
    }
}

void loadThroughManager(TestRoot& root, ResourceArchive& archive, const std::vector<uint32_t>& keys)
{
    ResourceManager manager;
    if (!manager.open(&archive, 50, 8, true))
        return;
    root.setResourceManager(&manager);
    for (uint32_t language = 0; language <= manager.languageCount() && language < 4; ++language) {
        manager.selectLanguage(language);
        manager.setLocalisationTest(language == 1);
        for (uint32_t key = 0; key < 16; ++key) {
            Resource* r = nullptr;
            if (manager.load(0x21FF0000u | key, &r) != ResourceLoad_Failed)
                manager.release(&r);
        }
    }
    for (uint32_t key : keys) {
        Resource* r = nullptr;
        manager.load(0x03000000u | key, &r);
        manager.load(0x06010000u | key, &r);
    }
    for (uint32_t i = 0; i < manager.packCount() && i < 8; ++i) {
        const uint32_t sub = manager.packIds()[i] & 0xFF;
        for (uint32_t key = 0; key < 16; ++key) {
            Resource* r = nullptr;
            manager.load(ResourceId_InPack | (sub << 16) | key, &r);
        }
    }
    manager.close();
    root.setResourceManager(nullptr);
}

// The display the surfaces take their pixel format from (an R5G6B5 screen).
class FuzzDisplay : public SurfaceDisplay {
public:
    TeskFormat displayPixelFormat() override { return TeskFormat_R5G6B5; }
    void attachSurface(Surface*) override {}
    void detachSurface(Surface*) override {}
};

bool registerEverything()
{
    static FuzzDisplay display;
    setSurfaceDisplay(&display);
    registerResourceTypes();
    registerSurfaceTypes();
    ResourcePayloadHooks hooks = resourcePayloadHooks();
    hooks.myCreateSpanRoutineSet = spanRoutineSetCreateHook;
    hooks.myLoadSpanRoutineSet = spanRoutineSetLoadHook;
    setResourcePayloadHooks(&hooks);
    registerBlitters();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TestRoot* root = new TestRoot();  // lives for the whole run; holds the blitter registry
    static const bool registered = registerEverything();
    (void)registered;
    MemoryFileSystem files;
    files.put(u"fuzz.big", std::vector<uint8_t>(data, data + size));
    ResourceArchive archive;
    if (!archive.open(u"fuzz.big", &files))
        return 0;
    addArchiveToRegistry(root->registry(), &archive);
    const std::vector<uint32_t> keys = archiveKeys(archive);
    loadEveryEntry(archive, keys);
    loadThroughManager(*root, archive, keys);
    removeArchiveFromRegistry(root->registry());
    return 0;
}
