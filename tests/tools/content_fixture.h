// The generated "quorvel.big" opened as the game opens it: the engine's archive and resource
// manager on the bytes of the file the build wrote (QV_CONTENT_ARCHIVE), with the surface,
// span-set and resource loaders registered and an R5G6B5 display.
#pragma once

#include "core/runtime/ListenerList.h"
#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "renderer/SpanRoutineSet.h"
#include "surface/BlitterRegistry.h"
#include "surface/SurfaceDisplay.h"
#include "surface/SurfaceTypes.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TestRoot.h"
#include "tools/writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Installs itself as the surface display while it lives and puts the previous one back when
// destroyed, so nested displays have to go in reverse order of creation.
class R5G6B5Display : public SurfaceDisplay {
public:
    R5G6B5Display() { myPrevious = setSurfaceDisplay(this); }
    ~R5G6B5Display() override { setSurfaceDisplay(myPrevious); }
    TeskFormat displayPixelFormat() override { return TeskFormat_R5G6B5; }
    void attachSurface(Surface*) override {}
    void detachSurface(Surface*) override {}

private:
    SurfaceDisplay* myPrevious;
};

class ContentTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body but not TearDown, which relies on myManager and
    // myArchiveEntry staying null until they are created.
    void SetUp() override
    {
        const char* path = std::getenv("QV_CONTENT_ARCHIVE");
        ASSERT_NE(nullptr, path) << "QV_CONTENT_ARCHIVE names the generated archive";
        const Bytes bytes = readFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << path << " is missing: the build writes it";
        registerBlitters();
        registerResourceTypes();
        registerSurfaceTypes();
        // The current hooks are read and only two fields replaced, so the others stay as they
        // were.
        ResourcePayloadHooks hooks = resourcePayloadHooks();
        hooks.myCreateSpanRoutineSet = spanRoutineSetCreateHook;
        hooks.myLoadSpanRoutineSet = spanRoutineSetLoadHook;
        setResourcePayloadHooks(&hooks);
        myFiles.put(u"quorvel.big", archiveBytes(bytes));
        ASSERT_TRUE(myArchive.open(u"quorvel.big", &myFiles));
        myManager = new (std::nothrow) ResourceManager();
        ASSERT_NE(nullptr, myManager);
        myRoot.setResourceManager(myManager);
        myArchiveEntry = new (std::nothrow) ListenerEntry(RegistryId_Archive, &myArchive, TypeId_ResourceArchive, 0);
        myRoot.registry()->insert(myArchiveEntry);
        ASSERT_TRUE(myManager->open(&myArchive, 500, 33, true));
    }

    // The archive the test opens: the generated one as it stands, unless a test adds to it.
    virtual Bytes archiveBytes(const Bytes& generated) { return generated; }

    // Runs after a SetUp that stopped halfway too, hence the null checks. The manager is closed,
    // taken off the root and only then deleted, so the root is not left pointing at freed memory.
    void TearDown() override
    {
        if (myManager != nullptr) {
            myManager->close();
            myRoot.setResourceManager(nullptr);
            delete myManager;
        }
        if (myArchiveEntry != nullptr) {
            // Taken out of the registry before the delete, so the list does not keep a pointer to
            // a freed entry.
            myRoot.registry()->remove(myArchiveEntry);
            delete myArchiveEntry;
        }
        unregisterResourceTypes();
        setResourcePayloadHooks(nullptr);
    }

    // Members are destroyed in reverse order, after TearDown: the archive goes before the files it
    // was opened from, and the root goes last.
    TestRoot myRoot;
    R5G6B5Display myDisplay;
    MemoryFileSystem myFiles;
    ResourceArchive myArchive;
    ResourceManager* myManager = nullptr;
    ListenerEntry* myArchiveEntry = nullptr;
};
