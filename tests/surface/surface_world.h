// Helpers of the surface tests: a display of a chosen pixel format that records attach and
// detach, and an archive written by ArchiveWriter, opened in memory, held in the root registry
// under RegistryId_Archive, with a resource manager on the root.
#pragma once

#include "core/runtime/GameRootBase.h"
#include "core/runtime/ListenerList.h"
#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourceManager.h"
#include "surface/BlitterRegistry.h"
#include "surface/Surface.h"
#include "surface/SurfaceDisplay.h"
#include "surface/SurfaceTypes.h"
#include "tools/writer/ArchiveWriter.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TestRoot.h"

#include <new>
#include <vector>

class TestDisplay : public SurfaceDisplay {
public:
    explicit TestDisplay(TeskFormat format = TeskFormat_R5G6B5) : myFormat(format)
    {
        myPrevious = setSurfaceDisplay(this);
    }
    ~TestDisplay() override { setSurfaceDisplay(myPrevious); }

    TeskFormat displayPixelFormat() override { return myFormat; }
    void attachSurface(Surface* s) override
    {
        myCurrent = s;
        ++myAttaches;
    }
    void detachSurface(Surface* s) override
    {
        if (myCurrent == s)
            myCurrent = nullptr;
    }

    TeskFormat myFormat;
    Surface* myCurrent = nullptr;
    int myAttaches = 0;

private:
    SurfaceDisplay* myPrevious;
};

// A root with the blitters registered, an R5G6B5 display and (after open) an archive and manager.
struct SurfaceWorld {
    TestRoot myRoot;
    TestDisplay myDisplay;
    MemoryFileSystem myFiles;
    ResourceArchive myArchive;
    ResourceManager* myManager = nullptr;
    ListenerEntry* myArchiveEntry = nullptr;

    SurfaceWorld() { registerBlitters(); }

    bool open(ArchiveWriter& writer)
    {
        registerResourceTypes();
        registerSurfaceTypes();
        writer.addDirectory(DirectoryWriter());
        myFiles.put(u"test.big", writer.build());
        if (!myArchive.open(u"test.big", &myFiles))
            return false;
        myManager = new (std::nothrow) ResourceManager();
        myRoot.setResourceManager(myManager);
        myArchiveEntry = new (std::nothrow) ListenerEntry(RegistryId_Archive, &myArchive, TypeId_ResourceArchive, 0);
        myRoot.registry()->insert(myArchiveEntry);
        return myManager->open(&myArchive, 500, 33, true);
    }

    ~SurfaceWorld()
    {
        if (myManager != nullptr)
            myManager->close();
        if (myArchiveEntry != nullptr) {
            myRoot.registry()->remove(myArchiveEntry);
            delete myArchiveEntry;
        }
        setResourcePayloadHooks(nullptr);
    }
};

inline std::vector<SurfaceAttribute> attrs(std::initializer_list<std::pair<uint32_t, uintptr_t>> pairs)
{
    std::vector<SurfaceAttribute> out;
    for (const auto& p : pairs)
        out.push_back({p.first, p.second});
    out.push_back({0, 0});
    return out;
}

inline uint32_t resourceIdOf(uint16_t key) { return 0x03000000u | key; }
