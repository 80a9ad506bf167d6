/*
 * Turns a filled writer into an open archive that a root's resource manager reads from memory.
 * open() works in stages and may stop at any of them, and the two pointers record how far it got,
 * so close() and discard() undo only what exists. The root must already have a registry.
 */
#include "tests/support/WrittenArchive.h"

#include "core/runtime/GameRootBase.h"
#include "core/resources/ResourceTypes.h"
#include "surface/Surface.h"
#include "surface/SurfaceTypes.h"

#include <new>

void WrittenArchive::addSurface(ArchiveWriter& writer, uint16_t key, uint32_t width, uint32_t height)
{
    writer.addSurface(
        key, {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, width}, {SurfaceAttr_Height, height}});
}

bool WrittenArchive::open(GameRootBase& root, ArchiveWriter& writer)
{
    registerResourceTypes();
    registerSurfaceTypes();
    writer.addDirectory(DirectoryWriter());
    myFiles.put(u"test.big", writer.build());
    if (!myArchive.open(u"test.big", &myFiles))
        return false;
    myManager = new (std::nothrow) ResourceManager();
    myArchiveEntry = new (std::nothrow) ListenerEntry(RegistryId_Archive, &myArchive, TypeId_ResourceArchive, 0);
    if (myManager == nullptr || myArchiveEntry == nullptr) {
        // Either allocation may have succeeded alone; the root knows neither yet, so both are
        // freed here.
        delete myManager;
        delete myArchiveEntry;
        myManager = nullptr;
        myArchiveEntry = nullptr;
        return false;
    }
    root.setResourceManager(myManager);
    root.registry()->insert(myArchiveEntry);
    return myManager->open(&myArchive, 500, 33, true);
}

void WrittenArchive::close(GameRootBase& root)
{
    if (myManager != nullptr)
        myManager->close();
    if (myArchiveEntry != nullptr) {
        root.registry()->remove(myArchiveEntry);
        delete myArchiveEntry;
        // Cleared so that a second close(), such as the one inside discard(), leaves the registry
        // alone.
        myArchiveEntry = nullptr;
    }
}

void WrittenArchive::discard(GameRootBase& root)
{
    close(root);
    if (myManager != nullptr) {
        // The root lets go of the manager before it is deleted, so it holds no dangling pointer.
        root.setResourceManager(nullptr);
        delete myManager;
        myManager = nullptr;
    }
}

int32_t WrittenArchive::uses(uint32_t id) const
{
    // Needs the manager, so call it only between a successful open() and discard().
    Resource* r = myManager->mapped(id);
    return r != nullptr && r->isLoaded() ? r->useCount() : 0;
}
