// WrittenArchive: a resource archive written in memory and opened the way the game's start-up
// opens its data file, for tests that load images and other resources by id.
//
// open() registers the resource and surface types, ends the writer with its directory, opens the
// archive as "test.big" on a memory file system, hands a new resource manager to the root (the
// root deletes it) and enters the archive in the root registry. close() closes the manager and
// takes the archive out of the registry again, however far open() came; discard() also takes
// the manager back from the root and deletes it, for a caller that opens one archive a run.
#pragma once

#include "core/runtime/ListenerList.h"
#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourceManager.h"
#include "tests/support/MemoryFileSystem.h"
#include "tools/writer/ArchiveWriter.h"

#include <cstddef>
#include <cstdint>

class GameRootBase;

// An R5G6B5 image of the archive whose every pixel a test fills with one value.
struct FilledImageSpec {
    uint16_t myId;
    uint32_t myWidth, myHeight;
    uint16_t myValue;
};

class WrittenArchive {
public:
    // An R5G6B5 surface resource of the size under the key.
    static void addSurface(ArchiveWriter& writer, uint16_t key, uint32_t width, uint32_t height);
    // A surface resource for each image of the table.
    template <size_t N>
    static void addSurfaces(ArchiveWriter& writer, const FilledImageSpec (&images)[N])
    {
        for (const FilledImageSpec& s : images)
            addSurface(writer, s.myId, s.myWidth, s.myHeight);
    }
    // The value of the table's image with the id; 0 when the table has none.
    template <size_t N>
    static uint16_t valueOf(const FilledImageSpec (&images)[N], uint16_t id)
    {
        for (const FilledImageSpec& s : images)
            if (s.myId == id)
                return s.myValue;
        return 0;
    }

    bool open(GameRootBase& root, ArchiveWriter& writer);
    void close(GameRootBase& root);
    void discard(GameRootBase& root);

    // Uses of the loaded resource with the id; 0 when it is not loaded.
    int32_t uses(uint32_t id) const;

    MemoryFileSystem myFiles;
    ResourceArchive myArchive;
    ResourceManager* myManager = nullptr;
    ListenerEntry* myArchiveEntry = nullptr;
};
