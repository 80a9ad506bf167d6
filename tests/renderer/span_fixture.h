// Test-side fixture for running span routines: a raster-context block, an R5G6B5 plane and
// the committed routine records, laid out at fixed guest addresses.
#pragma once

#include "renderer/SpanInterpreter.h"
#include "renderer/SpanRoutine.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace spanfix {

// Field offsets of the context block, as renderer/spans/context.inc gives them.
constexpr uint32_t kClipX0 = 1024;
constexpr uint32_t kClipX1 = 1032;
constexpr uint32_t kColorRow = 1108;
constexpr uint32_t kColorR = 3696;
constexpr uint32_t kColorG = 3700;
constexpr uint32_t kColorB = 3704;
constexpr uint32_t kSpanCode = 4120;
constexpr uint32_t kStack = 7540;
constexpr uint32_t kStackSize = 1544;
constexpr uint32_t kContextSize = 9216;

constexpr uint32_t kContextGuest = 0x10000000u;
constexpr uint32_t kPlaneGuest = 0x20000000u;
constexpr uint32_t kRecordGuest = 0x30000000u;

inline std::string spanDir()
{
#ifdef QV_SPAN_DIR
    return QV_SPAN_DIR;
#else
    return "renderer/spans";
#endif
}

// Reads a committed record file; false when it is missing or not one record long.
inline bool readRecord(const std::string& path, SpanRoutine& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    size_t n = std::fread(out.myWords, 1, SpanRoutine::ByteSize, f);
    int extra = std::fgetc(f);
    std::fclose(f);
    return n == SpanRoutine::ByteSize && extra == EOF;
}

// Records whose routines draw from the context and a plane alone (no texture).
inline std::vector<std::string> committedRecords() { return {"flat_fill_r5g6b5"}; }

// Every committed record, by name without the extension.
inline std::vector<std::string> allCommittedRecords()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(spanDir(), error)) {
        if (entry.path().extension() == ".span") {
            names.push_back(entry.path().stem().string());
        }
    }
    return names;
}

// A context block and a plane of rows of `width` R5G6B5 pixels, with a guard area on
// each side of the plane that the regions do not cover.
struct Scene {
    static constexpr uint32_t kGuardPixels = 32;

    explicit Scene(uint32_t width_, uint32_t rows_ = 1)
        : width(width_), rows(rows_), context(kContextSize, 0), pixels(width_ * rows_ + 2 * kGuardPixels, 0xBEEF)
    {
        setWord(kClipX0, 0);
        setWord(kClipX1, width);
        setWord(kColorRow, kPlaneGuest);
    }

    void setWord(uint32_t offset, uint32_t value) { std::memcpy(&context[offset], &value, 4); }
    uint32_t word(uint32_t offset) const
    {
        uint32_t v;
        std::memcpy(&v, &context[offset], 4);
        return v;
    }
    uint16_t* plane() { return pixels.data() + kGuardPixels; }

    void setColor(uint32_t r, uint32_t g, uint32_t b)
    {
        setWord(kColorR, r);
        setWord(kColorG, g);
        setWord(kColorB, b);
    }

    // The draw's memory: context, plane and the record, read-only.
    void permit(SpanMemory& memory, SpanRoutine& record)
    {
        memory.clear();
        memory.add(context.data(), kContextGuest, kContextSize, true);
        memory.add(plane(), kPlaneGuest, width * rows * 2, true);
        memory.add(&record, kRecordGuest, SpanRoutine::ByteSize, false);
        setWord(kSpanCode, kRecordGuest + 4);
    }

    SpanResult run(SpanRoutine& record, uint32_t a1, uint32_t a2)
    {
        SpanMemory memory;
        permit(memory, record);
        return runSpanRoutine(record, memory, kContextGuest, a1, a2, kContextGuest + kStack + kStackSize);
    }

    bool guardsIntact() const
    {
        for (uint32_t i = 0; i < kGuardPixels; ++i) {
            if (pixels[i] != 0xBEEF || pixels[pixels.size() - 1 - i] != 0xBEEF) {
                return false;
            }
        }
        return true;
    }

    uint32_t width;
    uint32_t rows;
    std::vector<uint8_t> context;
    std::vector<uint16_t> pixels;
};

// The native loop the flat-fill routine must match.
inline void flatFillNative(uint16_t* row, int32_t clipX0, int32_t clipX1, int32_t xLeft, int32_t xRight, uint32_t r,
                           uint32_t g, uint32_t b)
{
    int32_t c0 = static_cast<int32_t>(static_cast<uint32_t>(xLeft) + 0x7FFFu) >> 16;
    int32_t c1 = static_cast<int32_t>(static_cast<uint32_t>(xRight) + 0x8000u) >> 16;
    if (c0 < clipX0) {
        c0 = clipX0;
    }
    if (c1 > clipX1) {
        c1 = clipX1;
    }
    uint16_t pixel = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    for (int32_t x = c0; x < c1; ++x) {
        row[x] = pixel;
    }
}

}  // namespace spanfix
