// Loading every entry of a generated archive of about 10 MB (half of the entries deflated)
// through the resource manager, against the reference: one read of the whole file plus zlib's
// one-call uncompress of the same deflated payloads. Prints the ratio of the two.
#include "core/FileSystem.h"
#include "core/ResourceArchive.h"
#include "core/ResourceManager.h"
#include "tools/writer/ArchiveWriter.h"
#include "tests/support/MemoryFileSystem.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

// Builds one archive in memory and times two ways of getting its contents out: entry by entry
// through the manager, and as a single file read followed by bare zlib calls. Both benchmarks
// share the fixture, which is built on first use outside the timed loops. RatioReporter notes each
// mean time while the console table is printed, and main divides the two once the run is over. The
// entries unpack to 80 x 131072 = 10485760 bytes.
constexpr uint16_t EntryCount = 80;
constexpr uint32_t EntrySize = 128 * 1024;

// The archive is given a pointer to myFiles and the manager a pointer to the archive, so the
// members stand in order of dependency. Destruction runs backwards, and the destructor closes the
// manager first, while everything it refers to still exists.
struct Fixture {
    MemoryFileSystem myFiles;
    ResourceArchive myArchive;
    ResourceManager myManager;
    Bytes myFile;
    std::vector<uint32_t> myDeflatedOffsets;   // where each deflated entry's packed size word is

    Fixture()
    {
        registerResourceTypes();
        std::mt19937 rng(7);
        ArchiveWriter w;
        w.addDirectory(DirectoryWriter());
        for (uint16_t i = 0; i < EntryCount; ++i) {
            // Text-like bytes: compress about 3 to 1.
            Bytes payload(EntrySize);
            // Gives letters 'a' to 'h', except that indices 0, 64, 128 and so on are raised by 20
            // into 'u' to '|'. The fixed seed makes the payloads the same in every run.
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
            // Key 0x400 + i has an even distance from 0x400 exactly when entry i was deflated
            // above, so this picks the same 40 entries.
            if (key >= 0x400 && (key - 0x400) % 2 == 0)
                myDeflatedOffsets.push_back(layout.myEntryOffsets[i] + 4);
        }
        myFiles.put(u"bench.big", myFile);
        if (!myArchive.open(u"bench.big", &myFiles) || !myManager.open(&myArchive, 500, 33, true))
            std::fprintf(stderr, "archive did not open\n");
    }
    ~Fixture() { myManager.close(); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

uint32_t readU32(const Bytes& b, uint32_t at)
{
    // Little-endian: bytes 00 00 02 00 give 2 << 16 = 131072. The top byte is made unsigned before
    // its shift, because 0x80 or more shifted by 24 does not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void loadEveryEntry(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        uint64_t total = 0;
        for (uint16_t i = 0; i < EntryCount; ++i) {
            Resource* r = nullptr;
            if (f.myManager.load(0x03000400u + i, &r) == ResourceLoad_Failed) {
                state.SkipWithError("load failed");
                return;
            }
            total += resourceBlob(r)->size();
            f.myManager.release(&r);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * EntryCount * EntrySize);
}

void readFileAndUncompress(benchmark::State& state)
{
    Fixture& f = fixture();
    Bytes file(f.myFile.size());
    Bytes out(EntrySize);
    for (auto _ : state) {
        FileStream* stream = f.myFiles.open(u"bench.big", FileMode_Read);
        stream->read(file.data(), static_cast<uint32_t>(file.size()));
        f.myFiles.close(stream);
        for (uint32_t at : f.myDeflatedOffsets) {
            // uncompress reads the buffer's capacity from size and writes the unpacked length
            // back, so it is set again for each entry.
            uLongf size = EntrySize;
            // Counted from the entry's start, the packed length is read at byte 8 and the zlib
            // data begins at byte 12, since the stored offset is already 4 past the start.
            const uint32_t packed = readU32(file, at + 4);
            uncompress(out.data(), &size, file.data() + at + 8, packed);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * EntryCount * EntrySize);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Takes measured runs only, not the mean or median rows that repetitions add. The
            // result is seconds per iteration whatever unit the table shows; a repeated name keeps
            // its last run.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                myTimes[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> myTimes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("LoadEveryEntry", loadEveryEntry)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadFileAndUncompress", readFileAndUncompress)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto load = reporter.myTimes.find("LoadEveryEntry");
    const auto reference = reporter.myTimes.find("ReadFileAndUncompress");
    // A command-line filter can leave either benchmark out, and then no ratio is printed.
    if (load != reporter.myTimes.end() && reference != reporter.myTimes.end() && reference->second > 0)
        std::printf("ratio LoadEveryEntry / ReadFileAndUncompress: %.3f (goal: at most 1.2)\n",
                    load->second / reference->second);
    return 0;
}
