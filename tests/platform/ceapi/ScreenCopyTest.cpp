// The window's converting copy against a plain per-pixel reference: every layout, scales 1 to 3,
// widths around the vector bodies' steps, odd pitches, and guard bytes around the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/ceapi/ceScreenCopy.h"

namespace {

uint32_t widen(uint16_t p, bool swap)
{
    const uint32_t r5 = p >> 11, g6 = (p >> 5) & 0x3F, b5 = p & 0x1F;
    const uint32_t r = r5 * 255 / 31, g = g6 * 255 / 63, b = b5 * 255 / 31;
    // Repeating the top bits is the rounded widening for every value but a few; the copy must
    // match the bit pattern SDL's own conversion makes.
    const uint32_t rr = r5 << 3 | r5 >> 2, gg = g6 << 2 | g6 >> 4, bb = b5 << 3 | b5 >> 2;
    EXPECT_LE(rr > r ? rr - r : r - rr, 1u);
    EXPECT_LE(gg > g ? gg - g : g - gg, 1u);
    EXPECT_LE(bb > b ? bb - b : b - bb, 1u);
    return 0xFF000000u | (swap ? bb << 16 | gg << 8 | rr : rr << 16 | gg << 8 | bb);
}

TEST(ScreenCopy, EveryLayoutScaleAndWidthMatchesThePixelByPixelCopy)
{
    std::mt19937 random(7);
    const int32_t widths[] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 33};
    for (ceapi::ScreenLayout layout :
         {ceapi::ScreenLayout_R5G6B5, ceapi::ScreenLayout_X8R8G8B8, ceapi::ScreenLayout_X8B8G8R8}) {
        const int32_t bytes = layout == ceapi::ScreenLayout_R5G6B5 ? 2 : 4;
        for (int32_t scale = 1; scale <= 3; ++scale) {
            for (int32_t width : widths) {
                SCOPED_TRACE(testing::Message() << "layout " << layout << " scale " << scale << " width " << width);
                const int32_t height = 5;
                const int32_t sourcePitch = 2 * width + 6;  // rows apart, at an odd pixel
                const int32_t targetPitch = bytes * width * scale + 12;
                std::vector<uint8_t> source(static_cast<size_t>(sourcePitch) * height + 2);
                for (uint8_t& b : source)
                    b = static_cast<uint8_t>(random());
                const size_t guard = 64;
                const size_t targetSize = static_cast<size_t>(targetPitch) * height * scale;
                std::vector<uint8_t> target(targetSize + 2 * guard, 0xA5);
                std::vector<uint8_t> expected = target;
                // The source starts one byte in, so its rows are not aligned either.
                const uint8_t* from = source.data() + 1;
                for (int32_t y = 0; y < height * scale; ++y) {
                    for (int32_t x = 0; x < width * scale; ++x) {
                        uint16_t p;
                        std::memcpy(&p, from + static_cast<size_t>(y / scale) * sourcePitch + 2 * (x / scale), 2);
                        uint8_t* at = expected.data() + guard + static_cast<size_t>(y) * targetPitch + bytes * x;
                        if (bytes == 2) {
                            std::memcpy(at, &p, 2);
                        } else {
                            const uint32_t v = widen(p, layout == ceapi::ScreenLayout_X8B8G8R8);
                            std::memcpy(at, &v, 4);
                        }
                    }
                }
                ceapi::copyScreen(from, sourcePitch, width, height, scale, target.data() + guard, targetPitch, layout);
                EXPECT_EQ(target, expected);
            }
        }
    }
}

// Rows packed on both sides at scale 1 go as one block; the result is the same.
TEST(ScreenCopy, PackedRowsAtScaleOneAreCopiedWhole)
{
    std::vector<uint16_t> source(480 * 3);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    std::vector<uint16_t> target(source.size() + 1, 0x5A5A);
    ceapi::copyScreen(reinterpret_cast<const uint8_t*>(source.data()), 960, 480, 3, 1,
                      reinterpret_cast<uint8_t*>(target.data()), 960, ceapi::ScreenLayout_R5G6B5);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), target.begin()));
    EXPECT_EQ(target.back(), 0x5A5A);
}

}  // namespace
