// Test helpers for archive and resource tests: an archive written by ArchiveWriter, held in a
// memory file system and opened, with a resource manager on it.
#pragma once

#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourceManager.h"
#include "tools/writer/ArchiveWriter.h"
#include "tests/support/MemoryFileSystem.h"

#include <memory>
#include <string>

struct OpenArchive {
    MemoryFileSystem myFiles;
    ResourceArchive myArchive;

    bool open(const Bytes& bytes)
    {
        myFiles.put(u"test.big", bytes);
        return myArchive.open(u"test.big", &myFiles);
    }
};

// The resource classes in the object factory for one test; other tests expect a bare table.
struct ResourceTypesRegistered {
    ResourceTypesRegistered() { myRegistered = registerResourceTypes(); }
    ~ResourceTypesRegistered() { unregisterResourceTypes(); }
    bool myRegistered;
};

// An archive with a manager opened on it (the game's sizes: 500 buckets, 33 per block).
struct OpenManager : ResourceTypesRegistered, OpenArchive {
    ResourceManager myManager;

    bool open(const Bytes& bytes) { return OpenArchive::open(bytes) && myManager.open(&myArchive, 500, 33, true); }
    ~OpenManager() { myManager.close(); }
};

inline Bytes fixtureBytes(const std::string& name) { return readFileBytes(std::string(QV_FIXTURE_DIR) + "/" + name); }

inline int64_t fixtureSampleCount()
{
    const Bytes text = fixtureBytes("tone8k.samples");
    return text.empty() ? -1 : std::stoll(std::string(text.begin(), text.end()));
}
