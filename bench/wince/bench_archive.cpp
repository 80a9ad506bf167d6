// Loading every entry of a generated archive of about 10 MB (half of the entries deflated)
// through the resource manager, against a reference doing the same work without the engine:
// - on a real file through the platform file system, against fopen + one fread of the file +
//   zlib's one-call uncompress of every deflated payload;
// - through the in-memory file system, against one read of the file + the same uncompress calls.
// Prints each ratio as the median of paired rounds (bench/PairedRounds.h); the goal is at most 1.2.
// A round is one load a side, and there are many of them, so a burst of other work on a loaded
// machine disturbs few pairs and the median stays put.
// The real file is written beside the program as "bench_archive.big" and removed at the end.
// With --once each side runs once and nothing is timed (for callgrind's instruction counts).
#include "bench/PairedRounds.h"
#include "core/files/FileSystem.h"
#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "platform/wince/WinCEFileSystem.h"
#include "tools/writer/ArchiveWriter.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TestRoot.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr uint16_t EntryCount = 80;
constexpr uint32_t EntrySize = 128 * 1024;

uint32_t readU32(const Bytes& b, uint32_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The archive's bytes and where its deflated payloads are.
struct ArchiveBytes {
    Bytes myFile;
    std::vector<uint32_t> myDeflatedOffsets;  // where each deflated entry's size words are

    ArchiveBytes()
    {
        std::mt19937 rng(7);
        ArchiveWriter w;
        w.addDirectory(DirectoryWriter());
        for (uint16_t i = 0; i < EntryCount; ++i) {
            // Text-like bytes: compress about 3 to 1.
            Bytes payload(EntrySize);
            for (uint32_t j = 0; j < EntrySize; ++j)
                payload[j] = static_cast<uint8_t>('a' + rng() % 8 + (j % 64 == 0 ? 20 : 0));
            EntryOptions options;
            options.myDeflate = i % 2 == 0;
            w.addBlob(static_cast<uint16_t>(0x400 + i), payload, options);
        }
        myFile = w.build();
        const ArchiveLayout layout = w.layout();
        for (size_t i = 0; i < layout.myKeys.size(); ++i) {
            const uint16_t key = layout.myKeys[i];
            if (key >= 0x400 && (key - 0x400) % 2 == 0)
                myDeflatedOffsets.push_back(layout.myEntryOffsets[i] + 4);
        }
    }

    // Every deflated payload of file, inflated in one call each.
    void uncompressAll(const Bytes& file, Bytes& out) const
    {
        for (uint32_t at : myDeflatedOffsets) {
            uLongf size = EntrySize;
            const uint32_t packed = readU32(file, at + 4);
            if (uncompress(out.data(), &size, file.data() + at + 8, packed) != Z_OK || size != EntrySize)
                std::fprintf(stderr, "reference: entry at %u did not inflate\n", at);
            benchmark::DoNotOptimize(out.data());
        }
    }
};

// Loads every entry through the manager; false when one fails.
bool loadEveryEntry(ResourceManager& manager)
{
    uint64_t total = 0;
    for (uint16_t i = 0; i < EntryCount; ++i) {
        Resource* r = nullptr;
        if (manager.load(0x03000400u + i, &r) == ResourceLoad_Failed)
            return false;
        total += resourceBlob(r)->size();
        manager.release(&r);
    }
    benchmark::DoNotOptimize(total);
    return total == uint64_t{EntryCount} * EntrySize;
}

// The host path of a UTF-16 path of the platform (ASCII only, either separator).
std::string hostPath(const std::u16string& path)
{
    std::string out;
    for (char16_t c : path)
        out += c == u'\\' ? '/' : static_cast<char>(c);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const bool once = argc > 1 && std::string(argv[1]) == "--once";
    TestRoot root;
    registerResourceTypes();
    const ArchiveBytes bytes;
    Bytes file(bytes.myFile.size());
    Bytes out(EntrySize);
    printRatioHeader();

    // A real file, beside the program, through the platform file system.
    {
        std::unique_ptr<FileSystem> system(createFileSystem());
        if (system == nullptr) {
            std::fprintf(stderr, "no file system\n");
            return 1;
        }
        const std::u16string path = std::u16string(system->appDirectory()) + u"\\bench_archive.big";
        const std::string host = hostPath(path);
        FILE* f = std::fopen(host.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.myFile.data(), 1, bytes.myFile.size(), f) != bytes.myFile.size()) {
            std::fprintf(stderr, "cannot write %s\n", host.c_str());
            return 1;
        }
        std::fclose(f);
        ResourceArchive archive;
        ResourceManager manager;
        if (!archive.open(path.c_str(), system.get()) || !manager.open(&archive, 500, 33, true) ||
            !loadEveryEntry(manager)) {
            std::fprintf(stderr, "the archive did not load\n");
            return 1;
        }
        const PairedResult r = pairedRatio(
            once, [&manager] { loadEveryEntry(manager); },
            [&] {
                FILE* in = std::fopen(host.c_str(), "rb");
                if (in == nullptr)
                    return;
                const size_t got = std::fread(file.data(), 1, file.size(), in);
                std::fclose(in);
                benchmark::DoNotOptimize(got);
                bytes.uncompressAll(file, out);
            },
            41, 0.03);
        if (!once)
            printRatio("LoadEveryEntry/real file", "fopen+fread+uncompress", r, "<= 1.2", 1.2);
        manager.close();
        archive.close();
        std::remove(host.c_str());
    }

    // The same through the in-memory file system.
    {
        MemoryFileSystem files;
        files.put(u"bench.big", bytes.myFile);
        ResourceArchive archive;
        ResourceManager manager;
        if (!archive.open(u"bench.big", &files) || !manager.open(&archive, 500, 33, true) || !loadEveryEntry(manager)) {
            std::fprintf(stderr, "the archive did not load\n");
            return 1;
        }
        const PairedResult r = pairedRatio(
            once, [&manager] { loadEveryEntry(manager); },
            [&] {
                FileStream* stream = files.open(u"bench.big", FileMode_Read);
                stream->read(file.data(), static_cast<uint32_t>(file.size()));
                files.close(stream);
                bytes.uncompressAll(file, out);
            },
            41, 0.03);
        if (!once)
            printRatio("LoadEveryEntry/memory file system", "one read+uncompress", r, "<= 1.2", 1.2);
        manager.close();
        archive.close();
    }
    return 0;
}
