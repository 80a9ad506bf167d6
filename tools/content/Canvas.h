// Canvas: a picture of 0xRRGGBB pixels that the content generator draws its images into, with the
// few primitives the art needs (rectangles, lines, discs, gradients, dithering) and a BMP of it.
//
// Canvas_Key (magenta) is the transparent colour of every image the game draws. Colours that would
// quantise to the key in R5G6B5 are moved off it when the BMP is written, so only pixels drawn
// with Canvas_Key itself are transparent.
#pragma once

#include "tools/writer/ImageWriter.h"

#include <cstdint>
#include <vector>

constexpr uint32_t Canvas_Key = 0xFF00FFu;

class Canvas {
public:
    Canvas() = default;
    Canvas(int32_t width, int32_t height, uint32_t fill = Canvas_Key);

    int32_t width() const { return myWidth; }
    int32_t height() const { return myHeight; }
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < myWidth && y < myHeight; }
    uint32_t at(int32_t x, int32_t y) const;
    // Pixels outside the canvas are ignored.
    void set(int32_t x, int32_t y, uint32_t rgb);
    // Mixes rgb over the pixel with weight alpha of 255 (a key pixel takes rgb whole).
    void blend(int32_t x, int32_t y, uint32_t rgb, int32_t alpha);

    void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb);
    void frame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb);
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb);
    // A line of the given thickness (a disc at every step).
    void thickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t thickness, uint32_t rgb);
    void disc(int32_t cx, int32_t cy, int32_t r, uint32_t rgb);
    void ring(int32_t cx, int32_t cy, int32_t r, uint32_t rgb);
    // Top-to-bottom blend from top to bottom colour over the rectangle.
    void verticalGradient(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t top, uint32_t bottom);
    // A bevelled panel: body colour, light top-left edge, dark bottom-right edge.
    void bevel(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t body, uint32_t light, uint32_t dark);
    // Replaces pixels of colour from by a noisy mix of a and b (deterministic by position and seed).
    void speckle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t a, uint32_t b, int32_t percent, uint32_t seed);
    // Copies the non-key pixels of source with its top-left corner at (x, y); mirrored when flip.
    void paste(const Canvas& source, int32_t x, int32_t y, bool flip = false);
    // An outline of colour around every non-key region (pixels next to a drawn one become it).
    void outline(uint32_t rgb);

    // A 24-bit bottom-up BMP of the picture.
    std::vector<uint8_t> bmp() const;

private:
    int32_t myWidth = 0;
    int32_t myHeight = 0;
    std::vector<uint32_t> myPixels;
};

// Channel arithmetic on 0xRRGGBB.
uint32_t mixColour(uint32_t a, uint32_t b, int32_t weightOfB);  // weight 0..255
uint32_t shadeColour(uint32_t rgb, int32_t percent);            // 100 = as is
// A small deterministic hash of position and seed, for noise.
uint32_t noiseAt(int32_t x, int32_t y, uint32_t seed);
