// Canvas: a pixel area inside a larger block of random guard bytes, for blitter tests.
//
// Rows may start two bytes past a multiple of 4 (misalign), the pitch may be any byte count and
// negative (row 0 at the block's high end). Tests draw into the area and compare the whole block,
// guard bytes included, with what a reference computed on a copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

class Canvas {
public:
    static constexpr int DefaultGuard = 64;

    // With guard 0 the block ends right after the area's last pixel, so a sanitizer build sees
    // any read past it.
    Canvas(int width, int height, int bytesPerPixel, int pitch, int misalign, uint32_t seed, int guard = DefaultGuard)
        : myWidth(width), myHeight(height), myBpp(bytesPerPixel), myPitch(pitch)
    {
        const int magnitude = pitch < 0 ? -pitch : pitch;
        const int rows = height > 0 ? height : 1;
        const int span = magnitude * (rows - 1) + bytesPerPixel * (width > 0 ? width : 1);
        myBytes.resize(static_cast<size_t>(2 * guard + misalign + span));
        std::mt19937 rng(seed);
        for (uint8_t& b : myBytes) {
            b = static_cast<uint8_t>(rng());
        }
        myOrigin =
            static_cast<size_t>(guard + misalign) + (pitch < 0 ? static_cast<size_t>(magnitude) * (rows - 1) : 0);
    }

    uint8_t* at(int x, int y)
    {
        return myBytes.data() + myOrigin + static_cast<intptr_t>(y) * myPitch + static_cast<intptr_t>(x) * myBpp;
    }
    const uint8_t* at(int x, int y) const { return const_cast<Canvas*>(this)->at(x, y); }

    uint32_t get(int x, int y) const
    {
        uint32_t v = 0;
        std::memcpy(&v, at(x, y), static_cast<size_t>(myBpp));
        return v;
    }
    void set(int x, int y, uint32_t v) { std::memcpy(at(x, y), &v, static_cast<size_t>(myBpp)); }

    int width() const { return myWidth; }
    int height() const { return myHeight; }
    int16_t pitch() const { return static_cast<int16_t>(myPitch); }
    const std::vector<uint8_t>& bytes() const { return myBytes; }

    // Index of the first byte that differs from other (same layout), or -1.
    long firstDifference(const Canvas& other) const
    {
        for (size_t i = 0; i < myBytes.size(); ++i) {
            if (myBytes[i] != other.myBytes[i]) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }

private:
    int myWidth;
    int myHeight;
    int myBpp;
    int myPitch;
    size_t myOrigin;
    std::vector<uint8_t> myBytes;
};
