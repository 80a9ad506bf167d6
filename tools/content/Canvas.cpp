/*
 * Draws simple shapes into one row-major array of 0xRRGGBB values and hands the result to the BMP
 * writer. Shapes write either through set, which drops pixels outside the picture, or through
 * fill, which clips its rectangle once and then writes the array directly, so they may hang over
 * the edges. Reads outside the picture give Canvas_Key, so the surroundings count as transparent.
 * Later calls draw over earlier ones, so their order decides what shows.
 */
#include "tools/content/Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace {

uint32_t channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFFu; }

// R5G6B5 of the key is 0xF81F: red and blue at 0xF8 and above, green below 4.
bool quantisesToKey(uint32_t rgb) { return channel(rgb, 16) >= 0xF8 && channel(rgb, 8) < 4 && channel(rgb, 0) >= 0xF8; }

}  // namespace

// Adding 127 before dividing by 255 rounds to the nearest value, and weights 0 and 255 give back
// the channels of a and b exactly. Mixing 0 with 255 at weight 128 gives (32640 + 127) / 255 =
// 128.
uint32_t mixColour(uint32_t a, uint32_t b, int32_t weightOfB)
{
    const int32_t w = std::clamp(weightOfB, 0, 255);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t ca = static_cast<int32_t>(channel(a, shift));
        const int32_t cb = static_cast<int32_t>(channel(b, shift));
        out |= static_cast<uint32_t>((ca * (255 - w) + cb * w + 127) / 255) << shift;
    }
    return out;
}

uint32_t shadeColour(uint32_t rgb, int32_t percent)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Above 100 percent a channel can pass 255: 200 at 150 percent is 300. The clamp keeps it
        // from spilling into the next channel.
        const int32_t c = static_cast<int32_t>(channel(rgb, shift)) * percent / 100;
        out |= static_cast<uint32_t>(std::clamp(c, 0, 255)) << shift;
    }
    return out;
}

uint32_t noiseAt(int32_t x, int32_t y, uint32_t seed)
{
    // Unsigned arithmetic wraps, so negative coordinates are as good as positive ones.
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// The array is sized from the clamped members, which are declared before it; a negative size gives
// an empty picture instead of a huge size_t.
Canvas::Canvas(int32_t width, int32_t height, uint32_t fill)
    : myWidth(std::max(width, 0)), myHeight(std::max(height, 0)),
      myPixels(static_cast<size_t>(myWidth) * static_cast<size_t>(myHeight), fill)
{}

uint32_t Canvas::at(int32_t x, int32_t y) const
{
    return inside(x, y) ? myPixels[static_cast<size_t>(y) * myWidth + x] : Canvas_Key;
}

void Canvas::set(int32_t x, int32_t y, uint32_t rgb)
{
    if (inside(x, y))
        myPixels[static_cast<size_t>(y) * myWidth + x] = rgb;
}

void Canvas::blend(int32_t x, int32_t y, uint32_t rgb, int32_t alpha)
{
    if (!inside(x, y))
        return;
    // Mixing with the key would leave a magenta tint, so a key pixel becomes rgb whatever alpha
    // is, even 0.
    const uint32_t old = at(x, y);
    set(x, y, old == Canvas_Key ? rgb : mixColour(old, rgb, alpha));
}

void Canvas::fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb)
{
    // Clips to the picture: x = -2, w = 5 leaves columns 0 to 2. A zero or negative size leaves
    // nothing to draw.
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + w, myWidth), y1 = std::min(y + h, myHeight);
    for (int32_t j = y0; j < y1; ++j)
        for (int32_t i = x0; i < x1; ++i)
            myPixels[static_cast<size_t>(j) * myWidth + i] = rgb;
}

void Canvas::frame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb)
{
    fill(x, y, w, 1, rgb);
    fill(x, y + h - 1, w, 1, rgb);
    fill(x, y, 1, h, rgb);
    fill(x + w - 1, y, 1, h, rgb);
}

void Canvas::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb)
{
    const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bresenham's error term, with dy kept negative so one loop serves all directions. From (0, 0)
    // to (3, 1) it starts at 2 and draws (0, 0), (1, 0), (2, 1), (3, 1); both ends are drawn.
    int32_t err = dx + dy;
    for (;;) {
        set(x0, y0, rgb);
        if (x0 == x1 && y0 == y1)
            break;
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::thickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t thickness, uint32_t rgb)
{
    if (thickness <= 1) {
        line(x0, y0, x1, y1, rgb);
        return;
    }
    const int32_t steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int32_t s = 0; s <= steps; ++s) {
        const int32_t x = steps == 0 ? x0 : x0 + (x1 - x0) * s / steps;
        const int32_t y = steps == 0 ? y0 : y0 + (y1 - y0) * s / steps;
        // A disc of radius 1 is already 3 pixels wide, so thickness 2 needs a block, with the
        // point at its top left.
        if (thickness == 2) {
            fill(x, y, 2, 2, rgb);
        } else {
            disc(x, y, thickness / 2, rgb);
        }
    }
}

void Canvas::disc(int32_t cx, int32_t cy, int32_t r, uint32_t rgb)
{
    // The extra r / 2 rounds the shape out: at r = 2 the limit is 5, which takes in (2, 1) but not
    // (2, 2).
    for (int32_t j = -r; j <= r; ++j)
        for (int32_t i = -r; i <= r; ++i)
            if (i * i + j * j <= r * r + r / 2)
                set(cx + i, cy + j, rgb);
}

void Canvas::ring(int32_t cx, int32_t cy, int32_t r, uint32_t rgb)
{
    for (int32_t j = -r; j <= r; ++j)
        for (int32_t i = -r; i <= r; ++i) {
            const int32_t d = i * i + j * j;
            // The inner bound is the limit of the disc of radius r - 1, so the ring shares that
            // disc's outermost pixels where they lie exactly on it.
            if (d <= r * r + r / 2 && d >= (r - 1) * (r - 1) + (r - 1) / 2)
                set(cx + i, cy + j, rgb);
        }
}

void Canvas::verticalGradient(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t top, uint32_t bottom)
{
    // Weights run from 0 in the first row to 255 in the last: 0, 63, 127, 191, 255 for h = 5. A
    // single row takes the top colour, which also avoids dividing by zero.
    for (int32_t j = 0; j < h; ++j)
        fill(x, y + j, w, 1, mixColour(top, bottom, h > 1 ? j * 255 / (h - 1) : 0));
}

void Canvas::bevel(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t body, uint32_t light, uint32_t dark)
{
    fill(x, y, w, h, body);
    fill(x, y, w, 1, light);
    fill(x, y, 1, h, light);
    // Drawn after the light edges, so the dark colour owns the bottom-left and top-right corners.
    fill(x, y + h - 1, w, 1, dark);
    fill(x + w - 1, y, 1, h, dark);
}

void Canvas::speckle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t a, uint32_t b, int32_t percent, uint32_t seed)
{
    for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i) {
            if (!inside(i, j) || at(i, j) == Canvas_Key)
                continue;
            // One number decides both whether and how: at 30 percent, 0 to 29 are replaced, odd
            // ones by a and even ones by b.
            const uint32_t n = noiseAt(i, j, seed) % 100;
            if (static_cast<int32_t>(n) < percent)
                set(i, j, (n & 1) != 0 ? a : b);
        }
}

void Canvas::paste(const Canvas& source, int32_t x, int32_t y, bool flip)
{
    for (int32_t j = 0; j < source.height(); ++j)
        for (int32_t i = 0; i < source.width(); ++i) {
            const uint32_t p = source.at(flip ? source.width() - 1 - i : i, j);
            if (p != Canvas_Key)
                set(x + i, y + j, p);
        }
}

void Canvas::outline(uint32_t rgb)
{
    // Tests read myPixels while results go to the copy, so a new outline pixel can't set off its
    // neighbours. Neighbours already of colour rgb don't count either, and diagonal ones aren't
    // looked at.
    std::vector<uint32_t> out = myPixels;
    for (int32_t y = 0; y < myHeight; ++y)
        for (int32_t x = 0; x < myWidth; ++x) {
            if (at(x, y) != Canvas_Key)
                continue;
            const bool touches = (at(x - 1, y) != Canvas_Key && at(x - 1, y) != rgb) ||
                                 (at(x + 1, y) != Canvas_Key && at(x + 1, y) != rgb) ||
                                 (at(x, y - 1) != Canvas_Key && at(x, y - 1) != rgb) ||
                                 (at(x, y + 1) != Canvas_Key && at(x, y + 1) != rgb);
            if (touches)
                out[static_cast<size_t>(y) * myWidth + x] = rgb;
        }
    myPixels.swap(out);
}

std::vector<uint8_t> Canvas::bmp() const
{
    BmpImage image;
    image.width = myWidth;
    image.height = myHeight;
    image.bitsPerPixel = 24;
    image.pixels = myPixels;
    for (uint32_t& p : image.pixels) {
        // Green becomes 8, which is 2 in the six-bit channel, so 0xFF02FF is written as 0xFF08FF.
        // This changes the image's copy, not the canvas.
        if (p != Canvas_Key && quantisesToKey(p))
            p = (p & 0xFF00FFu) | 0x000800u;
    }
    return writeBmp(image);
}
