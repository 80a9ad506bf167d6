// Decoding a 512x512 8-bit BMP into an R5G6B5 plane, from memory and from a deflated entry (an
// inflating stream over the packed bytes, as an archive entry is read), against memcpy of the
// same bytes and against zlib's uncompress of the same packed bytes alone. Prints the ratios.
#include "core/streams/InflateInputStream.h"
#include "core/base/Memory.h"
#include "core/streams/MemoryInputStream.h"
#include "surface/BlitterRegistry.h"
#include "surface/ImageSource.h"
#include "surface/PixelBuffer.h"
#include "surface/Surface.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/ImageWriter.h"
#include "tests/support/TestRoot.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// One generated BMP and its deflated form are built on first use and shared by all four
// benchmarks, which report throughput in unpacked bytes so that their rates compare directly.
// While the benchmarks run, the reporter keeps each one's time per iteration under its name. After
// the run main looks those names up to print the ratios, so the strings there must match the
// registered function names.
constexpr int Side = 512;

struct Data {
    std::vector<uint8_t> bmp;
    std::vector<uint8_t> packed;
    Data()
    {
        BmpImage img;
        img.width = Side;
        img.height = Side;
        img.bitsPerPixel = 8;
        // Entry 2 is 0x02060A. The mask keeps 24 bits, which matters for the last two entries: 255
        // gives 0x10201FB and is stored as 0x0201FB.
        for (uint32_t k = 0; k < 256; ++k)
            img.palette.push_back((k * 0x010305u) & 0xFFFFFF);
        img.pixels.resize(size_t(Side) * Side);
        // With x the column and y the row this is (7x + 13y) & 255, because 7 * 512 is a multiple
        // of 256. The row term keeps the rows from being identical; pixel (1, 1) is 20.
        for (size_t i = 0; i < img.pixels.size(); ++i)
            img.pixels[i] = uint32_t((i * 7 + i / Side * 13) & 0xFF);
        bmp = writeBmp(img);
        packed = deflateBytes(bmp);
    }
};

const Data& data()
{
    static Data d;
    return d;
}

void decodeFrom(DataInput* stream, benchmark::State& state)
{
    // The source and the plane are local, so making and destroying them counts into each decode's
    // time.
    ImageSource source;
    source.stream = stream;
    source.dataType = DataType_Bmp;
    fillImageFormatTable(&source, TeskFormat_R5G6B5, false, false);
    PixelBuffer plane;
    if (!plane.create(0, 0, 0, false, nullptr, &source, PitchMode_Natural, 0, nullptr)) {
        state.SkipWithError("decode failed");
    }
    benchmark::DoNotOptimize(plane.pixels());
}

void DecodeBmpFromMemory(benchmark::State& state)
{
    TestRoot root;
    registerBlitters();
    const Data& d = data();
    for (auto _ : state) {
        // Decoding consumes the stream, so every iteration starts with a new one.
        MemoryInputStream stream;
        stream.setBuffer(d.bmp.data(), static_cast<uint32_t>(d.bmp.size()));
        decodeFrom(&stream, state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(d.bmp.size()));
}

void DecodeBmpFromDeflatedEntry(benchmark::State& state)
{
    TestRoot root;
    registerBlitters();
    const Data& d = data();
    for (auto _ : state) {
        // Declared before the inflating stream that reads from it, so it is destroyed after it.
        MemoryInputStream packed;
        packed.setBuffer(d.packed.data(), static_cast<uint32_t>(d.packed.size()));
        InflateInputStream stream;
        stream.open(&packed, static_cast<uint32_t>(d.packed.size()), static_cast<uint32_t>(d.bmp.size()));
        decodeFrom(&stream, state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(d.bmp.size()));
}

void MemcpyBmpBytes(benchmark::State& state)
{
    const Data& d = data();
    // Allocated and zeroed before the loop, which keeps the allocation out of the copy's time.
    std::vector<uint8_t> out(d.bmp.size());
    for (auto _ : state) {
        std::memcpy(out.data(), d.bmp.data(), d.bmp.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(d.bmp.size()));
}

void UncompressBmpBytes(benchmark::State& state)
{
    const Data& d = data();
    std::vector<uint8_t> out(d.bmp.size());
    for (auto _ : state) {
        // uncompress reads the buffer's capacity from this variable and writes the unpacked size
        // back, so it is set anew each time.
        uLongf length = static_cast<uLongf>(out.size());
        uncompress(out.data(), &length, d.packed.data(), static_cast<uLong>(d.packed.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(d.bmp.size()));
}

BENCHMARK(DecodeBmpFromMemory);
BENCHMARK(DecodeBmpFromDeflatedEntry);
BENCHMARK(MemcpyBmpBytes);
BENCHMARK(UncompressBmpBytes);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Aggregate rows such as means are left out, and the iteration test avoids a division
            // by zero. The value is in seconds; a repeated run overwrites the earlier one.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                myTimes[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> myTimes;
};

void printRatio(const RatioReporter& reporter, const char* a, const char* b)
{
    const auto x = reporter.myTimes.find(a);
    const auto y = reporter.myTimes.find(b);
    // A benchmark excluded by a filter has no entry, and its ratio is then silently left out.
    if (x != reporter.myTimes.end() && y != reporter.myTimes.end() && y->second > 0)
        std::printf("ratio %s / %s: %.2f\n", a, b, x->second / y->second);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The first two ratios set each decode against merely copying or inflating the bytes; the
    // third shows what inflating adds to a decode.
    printRatio(reporter, "DecodeBmpFromMemory", "MemcpyBmpBytes");
    printRatio(reporter, "DecodeBmpFromDeflatedEntry", "UncompressBmpBytes");
    printRatio(reporter, "DecodeBmpFromDeflatedEntry", "DecodeBmpFromMemory");
    return 0;
}
