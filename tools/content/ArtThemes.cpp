// The three themes: backdrops, terrain tiles, exits, entrances and traps.
//   theme 0, meadows: earth and grass under a blue sky;
//   theme 1, caverns: purple rock, crystals and timber in the dark;
//   theme 2, glacier: ice, snow and steel under a night sky.
#include "tools/content/Art.h"
#include "tools/content/SpriteSheet.h"

#include <cmath>
#include <functional>

namespace {

// Paints the scenery of the three themes with canvas calls and hands the pictures to the archive
// in the art context. addThemeArt drives it: for each theme it draws a backdrop in two sizes and a
// strip of 32-pixel tiles, then adds the exits, two entrances and the traps. A tile's shape comes
// from a predicate, inShape or waterRect, and its colours from the theme's Material plus
// position-seeded noise, so there is no random state. tileSolid later reads the finished strip
// back to tell ground from open space, so changing a tile's painted pixels can also change its
// solidity. Animated pieces collect their frames in a SpriteSheet, group them into sequences and
// are stored last.
constexpr double Pi = 3.14159265358979323846;

// The colour roles that shared drawing code uses in place of theme names. materialOf fills them by
// position and they all have the same type, so reordering the fields would swap colours without an
// error from the compiler.
struct Material {
    uint32_t body, bodyDark, bodyLight, top, topLight, under, accent, accentLight;
};

// Themes 1 and 2 are tested for; any other number gets the meadow colours.
Material materialOf(const ArtContext& art, int32_t theme)
{
    if (theme == 1)
        return {art.c("cave_rock"), art.c("cave_rock_dark"), art.c("cave_rock_light"),
                art.c("crystal"),   art.c("crystal_light"),  art.c("cave_under"),
                art.c("wood"),      art.c("wood_light")};
    if (theme == 2)
        return {art.c("ice"),        art.c("ice_dark"),  art.c("ice_light"), art.c("snow"),
                art.c("snow_light"), art.c("ice_under"), art.c("steel"),     art.c("steel_light")};
    return {art.c("earth"),       art.c("earth_dark"),  art.c("earth_light"), art.c("grass"),
            art.c("grass_light"), art.c("earth_under"), art.c("rock"),        art.c("rock_light")};
}

// The solid shape of tile t, a predicate over every integer position so that edge shading can look
// one pixel past the tile: a tile that continues upwards is solid above its top row too.
bool inShape(int32_t t, int32_t x, int32_t y)
{
    // Only the two post shapes, 12 and 23, use this. The other cases leave out the sides on which
    // the tile is meant to run on into its neighbour.
    const bool inX = x >= 0 && x < 32;
    switch (t) {
    case 0:
    case 16:
    case 18:
    case 14: return true;
    case 1:
    case 17: return y >= 0;
    // A rounded top left corner: within the first 8 columns and rows a pixel must lie in the
    // circle of radius 8 around (8, 8). Pixel (2, 2) gives 36 + 36 = 72, more than 64, and is
    // open; (3, 3) gives 50 and is solid. There is no limit on the right, so that edge is not
    // shaded as a side.
    case 2: return y >= 0 && (x >= 8 || (x - 8) * (x - 8) + (y - 8) * (y - 8) <= 64 || y >= 8) && x >= 0;
    case 3: return y >= 0 && (x < 24 || (x - 23) * (x - 23) + (y - 8) * (y - 8) <= 64 || y >= 8) && x < 32;
    // A ragged underside made from two overlapping patterns. Column 1 loses 2 rows to the first
    // and 1 to the second, so it is solid down to row 28. Rows above the tile count as solid, so
    // no cap appears.
    case 4: return y < 32 - ((x * 7 + 3) % 5 == 0 ? 2 : 0) - (x % 11 < 3 ? 1 : 0);
    case 5: return x >= 4 + (y % 9 < 3 ? 1 : 0);
    case 6: return x < 28 - (y % 7 < 2 ? 1 : 0);
    case 7: return y >= 0 && y < 12 - (x % 13 < 4 ? 1 : 0);
    case 8: return y >= 0 && y < 12 && x >= 2 && ((x - 8) * (x - 8) + (y - 4) * (y - 4) <= 70 || x >= 8);
    case 9: return y >= 0 && y < 12 && x < 30 && ((x - 23) * (x - 23) + (y - 4) * (y - 4) <= 70 || x < 23);
    // The notches follow from y alone, so the edge is the same in each copy of the tile.
    case 10: return y >= 31 - x;
    case 11: return y >= x;
    case 12: return x >= 8 && x < 24 && inX;
    // A disc of radius 14 (196 is 14 squared) centred at (16, 18). Its lowest point is row 32,
    // just past the tile, so the pixel at column 16 in row 31 still has solid below it and is not
    // shaded as an underside.
    case 13: return (x - 16) * (x - 16) + (y - 18) * (y - 18) <= 196;
    case 15:
        // Flat ground level at row 20 with a peak in the middle: column 13 is 3 away from the
        // centre, so it starts at row 20 - 3 = 17, and column 16 starts at row 14.
        return y >= 20 - std::abs(x - 16) / 2 * 0 - (std::abs(x - 16) < 6 ? 6 - std::abs(x - 16) : 0) && x >= 6 &&
               x < 26;
    // A rounded bottom left corner, the counterpart of tile 2. Nothing limits y from above, so the
    // tile joins the one over it without a cap.
    case 19: return x >= 0 && y < 32 && (x >= 8 || y < 24 || (x - 8) * (x - 8) + (y - 23) * (y - 23) <= 64);
    case 20: return x < 32 && y < 32 && (x < 24 || y < 24 || (x - 23) * (x - 23) + (y - 23) * (y - 23) <= 64);
    case 21: return y >= 16;
    case 22: return y < 16;
    case 23: return x >= 10 && x < 22 && inX;
    default: return true;  // water banks and block tiles are drawn by their own code
    }
}

// The water of tiles 24-26: the rectangle of its water zone (dx, dy, w, h) in the tile.
void waterRect(int32_t t, int32_t* x, int32_t* y, int32_t* w, int32_t* h)
{
    // Each zone starts at row 10 and is 22 high, so it reaches the tile's last row. Tile 24 leaves
    // a bank in columns 24 to 31, tile 25 one in columns 0 to 9, and tile 26 is water across its
    // full width.
    static const int32_t zones[3][4] = {{0, 10, 24, 22}, {10, 10, 22, 22}, {0, 10, 32, 22}};
    // The table has no bounds check, so t must be 24, 25 or 26.
    const int32_t* z = zones[t - 24];
    *x = z[0];
    *y = z[1];
    *w = z[2];
    *h = z[3];
}

// Paints tile t with its left edge at ox. Each pixel gets a base colour first, and the later tests
// overwrite it, so their order is the order of precedence: material, top cap, underside, side
// edge.
void drawShapedTile(const ArtContext& art, Canvas& c, int32_t theme, int32_t t, int32_t ox)
{
    const Material m = materialOf(art, theme);
    // Tile numbers stay below 100, so each pair of theme and tile has its own seed, and a rebuild
    // gives the same speckles.
    const uint32_t seed = static_cast<uint32_t>(theme * 100 + t);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            // Pixels outside the shape are left untouched. tileSolid depends on this, as it takes
            // Canvas_Key to mean open.
            if (!inShape(t, x, y))
                continue;
            // Distance to open air above (up to 4) and below, for the top cap and the underside.
            int32_t above = 0;
            // Stops at 4, so a value of 4 means at least four solid rows overhead and no cap. For
            // tile 1, rows 0 to 3 give 0 to 3, while in row 4 the search ends before it leaves the
            // tile.
            while (above < 4 && inShape(t, x, y - above - 1))
                ++above;
            const bool airBelow = !inShape(t, x, y + 1);
            const bool airSide = !inShape(t, x - 1, y) || !inShape(t, x + 1, y);
            const uint32_t n = noiseAt(x + ox, y, seed);
            uint32_t col = m.body;
            // The dark test comes first, so a noise value such as 77, which both 7 and 11 divide,
            // gives a dark speckle.
            if (n % 7 == 0)
                col = m.bodyDark;
            else if (n % 11 == 0)
                col = m.bodyLight;
            if (t == 16 && (x / 4 + y / 4) % 3 == 0)
                col = m.bodyDark;
            // The light edge is tested first and so wins the two shared corners, (31, 0) and (0,
            // 31).
            if (t == 18)
                col = (x == 0 || y == 0) ? m.bodyLight : (x == 31 || y == 31) ? m.bodyDark : m.body;
            if (t == 14) {
                // Bricks are 16 by 8 with the mortar included, and every second course is shifted
                // by half a brick: joints fall at columns 15 and 31 in the first course, at 7 and
                // 23 in the second. Both sizes, and the pair of courses, divide 32, so the wall
                // continues across tile borders.
                const bool mortar = y % 8 == 7 || (x + (y / 8 % 2) * 8) % 16 == 15;
                col = mortar ? art.c("mortar") : (n % 5 == 0 ? art.c("brick_light") : art.c("brick"));
            }
            if (t == 13)
                col = n % 5 == 0 ? m.accentLight : m.accent;
            // The first three columns of the post are lit, counted from its own left edge: 8 for
            // tile 12 and 10 for tile 23. These offsets must match the ones in inShape.
            if (t == 12 || t == 23)
                col = (x - (t == 12 ? 8 : 10)) < 3 ? m.accentLight : (n % 6 == 0 ? m.bodyDark : m.accent);
            if (above < 4 && t != 14 && t != 18)
                col = above < 2 ? m.topLight : m.top;
            // Breaks up the bright first two rows of the meadow's cap with the darker grass
            // colour.
            if (above < 4 && theme == 0 && t != 14 && t != 18 && n % 9 == 0)
                col = m.top;
            if (airBelow && t != 14)
                col = m.under;
            // The depth test keeps the cap colour at the ends of a ledge. As this runs after the
            // underside, a lower corner pixel with air on both sides takes the side colour.
            if (airSide && above >= 4 && t != 14 && t != 18)
                col = m.bodyDark;
            c.set(ox + x, y, col);
        }
    // Theme touches on the top tiles: flowers, crystals, icicles.
    if (t == 17) {
        for (int32_t i = 0; i < 4; ++i) {
            // The 7-pixel spacing plus a shift of 0 to 2 puts the centres between 4 and 27, so the
            // petals one pixel to either side stay within the tile. They sit in rows 1 and 2,
            // which are solid here, so the outline of the ground does not change.
            const int32_t fx = 4 + i * 7 + static_cast<int32_t>(noiseAt(i, t, theme) % 3);
            const uint32_t petal = theme == 0   ? (i % 2 ? art.c("flower_a") : art.c("flower_b"))
                                   : theme == 1 ? m.topLight
                                                : m.topLight;
            c.set(ox + fx, 1, petal);
            c.set(ox + fx - 1, 2, petal);
            c.set(ox + fx + 1, 2, petal);
            c.set(ox + fx, 2, art.c("fire_bright"));
        }
    }
    if (t == 15) {
        // A bush, a crystal cluster or an ice spike standing on the ground.
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                if (c.at(ox + x, y) != Canvas_Key)
                    c.set(ox + x, y, (x + y) % 5 == 0 ? m.topLight : (x < 16 ? m.top : shadeColour(m.top, 80)));
    }
}

// Paints one of tiles 24 to 26. Nothing is drawn above row 10, where the water zone starts, and
// only the columns beside the zone become ground.
void drawWaterTile(const ArtContext& art, Canvas& c, int32_t theme, int32_t t, int32_t ox)
{
    const Material m = materialOf(art, theme);
    int32_t wx, wy, ww, wh;
    waterRect(t, &wx, &wy, &ww, &wh);
    // Banks beside the water and a bed under it are earth; the water itself is not ground.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const bool water = x >= wx && x < wx + ww && y >= wy && y < wy + wh;
            if (water) {
                // The wave is -1, 0 or 1, which puts the surface line at row 10, 11 or 12. Taking
                // the phase from x + ox, the position in the strip, lets the wave run on from one
                // tile to the next in it.
                const int32_t wave = static_cast<int32_t>(std::lround(std::sin((x + ox) / 3.0) * 1.2));
                // Leaves the pixels over the wave open, so that the backdrop can show above the
                // surface.
                if (y < wy + 1 + wave)
                    continue;
                // The mixing weight grows by 20 a row and would pass 255 at 13 rows down (260),
                // hence the limit.
                uint32_t col = mixColour(art.c("water_light"), art.c("water"), std::min(255, (y - wy) * 20));
                if (y == wy + 1 + wave)
                    col = art.c("water_light");
                if ((x * 3 + y * 5) % 17 == 0)
                    col = art.c("water_light");
                c.set(ox + x, y, col);
            } else if (y >= wy) {
                const uint32_t n = noiseAt(x + ox, y, 55);
                // The bank's first three rows take the cap colours, so its top lines up with the
                // upper edge of the water zone.
                c.set(ox + x, y, y < wy + 3 ? m.top : (n % 7 == 0 ? m.bodyDark : m.body));
            }
        }
}

// Paints tiles 27 to 31 as full squares. No pixel is left out, so the whole tile counts as ground.
void drawBlockTile(const ArtContext& art, Canvas& c, int32_t theme, int32_t t, int32_t ox)
{
    const Material m = materialOf(art, theme);
    const uint32_t body = t == 27   ? art.c("steel")
                          : t == 28 ? m.accent
                          : t == 29 ? m.bodyLight
                          : t == 30 ? m.body
                                    : m.bodyDark;
    c.bevel(ox, 0, 32, 32, body, shadeColour(body, 140), shadeColour(body, 60));
    if (t == 27)
        for (int32_t i = 4; i < 32; i += 6)
            c.fill(ox + 2, i, 28, 2, art.c("steel_dark"));
    if (t == 30) {
        c.line(ox + 6, 2, ox + 14, 14, shadeColour(body, 50));
        c.line(ox + 14, 14, ox + 10, 28, shadeColour(body, 50));
    }
    if (t == 28 || t == 31) {
        c.frame(ox + 4, 4, 24, 24, shadeColour(body, 70));
        c.frame(ox + 5, 5, 22, 22, shadeColour(body, 130));
    }
}

// Theme 1 stops before the water and block tiles. themeTiles sizes its strip from this, and
// addThemeArt relies on 32 tiles making two sheets of 16.
int32_t tileCount(int32_t theme) { return theme == 1 ? 24 : 32; }

// Draws from back to front, each layer covering the one before. Positions are derived from the
// canvas size, so the two sizes of a theme share their elements but are laid out separately, not
// scaled.
void drawBackdrop(const ArtContext& art, Canvas& c, int32_t theme)
{
    const int32_t w = c.width(), h = c.height();
    if (theme == 0) {
        c.verticalGradient(0, 0, w, h, art.c("sky_top"), art.c("sky_bottom"));
        c.disc(w - 50, 46, 16, art.c("sun"));
        c.disc(w - 50, 46, 12, art.c("fire_bright"));
        for (int32_t i = 0; i < 5; ++i) {
            const int32_t cx = static_cast<int32_t>(noiseAt(i, 1, 3) % static_cast<uint32_t>(w)), cy = 30 + i * 22;
            // Four overlapping discs make a cloud, 9 pixels apart with radii 8, 7, 6 and 8, and
            // every second one is raised by 4.
            for (int32_t k = 0; k < 4; ++k)
                c.disc(cx + k * 9 - 12, cy - (k % 2) * 4, 8 - (k % 3), art.c("cloud"));
        }
        for (int32_t x = 0; x < w; ++x) {
            const int32_t far = h * 3 / 5 + static_cast<int32_t>(18.0 * std::sin(x / 40.0) + 8.0 * std::sin(x / 17.0));
            c.fill(x, far, 1, h - far, art.c("hill_far"));
            // The near ridge is painted after the far one and down to the bottom, so it hides the
            // foot of the far hills.
            const int32_t near = h * 3 / 4 + static_cast<int32_t>(14.0 * std::sin(x / 29.0 + 2.0));
            c.fill(x, near, 1, h - near, art.c("hill_near"));
        }
        for (int32_t i = 0; i < 7; ++i) {
            // Repeats the formula of the near ridge at the tree's column so that the trunk stands
            // on it. The two must be changed together.
            const int32_t tx = 15 + i * w / 7, ty = h * 3 / 4 + static_cast<int32_t>(14.0 * std::sin(tx / 29.0 + 2.0));
            c.fill(tx - 1, ty - 10, 3, 10, art.c("wood_dark"));
            c.disc(tx, ty - 14, 6, art.c("grass_dark"));
        }
    } else if (theme == 1) {
        c.verticalGradient(0, 0, w, h, art.c("cave_top"), art.c("cave_bottom"));
        for (int32_t layer = 0; layer < 2; ++layer)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t top =
                    20 + layer * 30 +
                    static_cast<int32_t>(12.0 * std::sin(x / (13.0 + layer * 9)) + 6.0 * std::sin(x / 5.0));
                c.fill(x, 0, 1, std::max(0, top), layer == 0 ? art.c("cave_far") : art.c("cave_near"));
                const int32_t bottom =
                    h - 30 - layer * 20 + static_cast<int32_t>(10.0 * std::sin(x / (17.0 + layer * 5)));
                c.fill(x, bottom, 1, h - bottom, layer == 0 ? art.c("cave_far") : art.c("cave_near"));
            }
        for (int32_t i = 0; i < 12; ++i) {
            const int32_t sx = static_cast<int32_t>(noiseAt(i, 2, 9) % static_cast<uint32_t>(w));
            const int32_t len = 10 + static_cast<int32_t>(noiseAt(i, 3, 9) % 30);
            // A spike that narrows downwards: with len 24 it is 2 * 3 + 1 = 7 pixels wide at the
            // top and 1 wide over its last 7 rows.
            for (int32_t k = 0; k < len; ++k)
                c.fill(sx - (len - k) / 8, 40 + k, 2 * ((len - k) / 8) + 1, 1, art.c("cave_near"));
        }
        // Crystal clusters glowing in the rock: a halo, then a few bright shards.
        for (int32_t i = 0; i < 14; ++i) {
            const int32_t gx = static_cast<int32_t>(noiseAt(i, 4, 9) % static_cast<uint32_t>(w));
            const int32_t gy = h / 4 + static_cast<int32_t>(noiseAt(i, 5, 9) % static_cast<uint32_t>(h / 2));
            // Goes from the largest disc to the smallest, as the reverse order would cover the
            // inner ones. The weight rises from 20 at radius 9 to 100 at radius 1, so the glow
            // strengthens towards the centre.
            for (int32_t r = 9; r > 0; --r)
                c.disc(gx, gy, r, mixColour(art.c("cave_near"), art.c("crystal"), 110 - r * 10));
            for (int32_t k = -1; k <= 1; ++k) {
                c.thickLine(gx + k * 3, gy + 3, gx + k * 4, gy - 4 - (k == 0 ? 3 : 0), 2, art.c("crystal"));
                c.set(gx + k * 4, gy - 4 - (k == 0 ? 3 : 0), art.c("crystal_light"));
            }
        }
        // A lantern-lit timber frame in the middle distance.
        for (int32_t x = w / 5; x < w; x += w / 2) {
            c.fill(x, h / 2, 4, h / 3, art.c("wood_dark"));
            c.fill(x + 40, h / 2, 4, h / 3, art.c("wood_dark"));
            c.fill(x - 2, h / 2, 48, 4, art.c("wood"));
            c.disc(x + 22, h / 2 + 10, 4, art.c("fire_bright"));
        }
    } else {
        c.verticalGradient(0, 0, w, h, art.c("night_top"), art.c("night_bottom"));
        for (int32_t i = 0; i < 90; ++i) {
            // One noise value serves both coordinates; the shift by 10 takes the row from higher
            // bits so that it does not simply follow the column. Stars stay in the upper half.
            const uint32_t n = noiseAt(i, 6, 21);
            c.set(static_cast<int32_t>(n % static_cast<uint32_t>(w)),
                  static_cast<int32_t>((n >> 10) % static_cast<uint32_t>(h / 2)),
                  i % 5 == 0 ? art.c("snow_light") : art.c("ice_light"));
        }
        for (int32_t x = 0; x < w; ++x) {
            const int32_t band = 40 + static_cast<int32_t>(14.0 * std::sin(x / 23.0));
            // The strength falls from 120 to 18 over the 18 rows. From 20 rows on it would no
            // longer be positive.
            for (int32_t k = 0; k < 18; ++k)
                c.blend(x, band + k, art.c("aurora"), 120 - k * 6);
        }
        // Dusk mountains and a far ice field, dark and cool so that they stay behind the
        // bright ice and snow of the terrain: the peaks carry only a dim moonlit rim, no snow.
        const uint32_t peak = mixColour(art.c("mountain"), art.c("night_top"), 110);
        const uint32_t rim = mixColour(peak, art.c("ice_light"), 60);
        const uint32_t field = mixColour(art.c("ice_under"), art.c("night_top"), 140);
        for (int32_t x = 0; x < w; ++x) {
            // A triangle wave between 0 and 1 that repeats every 90 columns. At x = 0 it is 1 and
            // the slope lies at h / 2 + 50; at x = 45 it is 0 and the summit is at h / 2 - 10.
            const double peaks = std::fabs(std::fmod(x / 45.0, 2.0) - 1.0);
            const int32_t top = h / 2 + static_cast<int32_t>(peaks * 60.0) - 10;
            c.fill(x, top, 1, h - top, peak);
            c.fill(x, top, 1, 2, rim);
            const int32_t near = h * 4 / 5 + static_cast<int32_t>(8.0 * std::sin(x / 19.0));
            c.fill(x, near, 1, h - near, field);
        }
    }
}

// Stores the picture sheet and the animation that goes with it. Call it only after all frames and
// sequences are in s, since it takes the sheet, the animation and the sequence lengths as they are
// at that moment.
void addAnimated(const ArtContext& art, uint32_t id, uint32_t sheet, const SpriteSheet& s)
{
    art.myArchive.addImage(sheet, s.sheet());
    art.myArchive.addAnimation(id, s.animation(), s.sequenceLengths());
}

void addEntrance(const ArtContext& art, uint32_t id, uint32_t sheet, int32_t theme)
{
    // A hatch 40 x 18 whose two doors swing open; creatures drop out of its bottom at y + 17.
    const Material m = materialOf(art, theme);
    SpriteSheet s;
    std::vector<int32_t> frames;
    for (int32_t f = 0; f < 8; ++f) {
        Canvas c(40, 18);
        c.bevel(0, 0, 40, 8, theme == 1 ? art.c("wood") : art.c("steel"),
                theme == 1 ? art.c("wood_light") : art.c("steel_light"),
                theme == 1 ? art.c("wood_dark") : art.c("steel_dark"));
        c.fill(4, 8, 32, 3, m.accent);
        c.fill(6, 11, 28, 1, art.c("outline"));
        const int32_t open = f * 2;  // each door turns down a little more
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t hinge = side == 0 ? 6 : 33;
            // The angle runs from 0 in frame 0 to a quarter turn in frame 7, where open is 14.
            // Closed, the doors reach from 6 to 19 and from 33 to 20, so they meet in the middle.
            const double a = open / 14.0 * Pi / 2.0;
            const int32_t ex = hinge + static_cast<int32_t>(std::lround((side == 0 ? 1 : -1) * 13.0 * std::cos(a)));
            // The factor 0.45 flattens the swing: a 13-pixel door drops only about 6 rows, which
            // suits the shallow hatch.
            const int32_t ey = 12 + static_cast<int32_t>(std::lround(13.0 * std::sin(a) * 0.45));
            c.thickLine(hinge, 12, ex, ey, 2, m.accentLight);
        }
        if (f >= 6)
            c.fill(12, 12, 16, 1, shadeColour(m.accent, 50));
        frames.push_back(s.addFrame(c, 0, 0));
    }
    s.addSequence(frames, 80);
    addAnimated(art, id, sheet, s);
}

Canvas exitPicture(const ArtContext& art, int32_t theme)
{
    const Material m = materialOf(art, theme);
    if (theme == 0) {
        // A thatched hut; the door (the exit box) at x 23-34, y 35-55.
        Canvas c(58, 56);
        c.fill(10, 26, 38, 30, art.c("wood_light"));
        for (int32_t y = 26; y < 56; y += 5)
            c.fill(10, y, 38, 1, art.c("wood"));
        // The roof gains a pixel on each side per row. It is drawn after the walls because its
        // last two rows overlap them.
        for (int32_t y = 0; y < 28; ++y)
            c.fill(29 - y - 2, y, 2 * y + 5, 1, y % 4 == 0 ? art.c("thatch_dark") : art.c("thatch"));
        c.fill(22, 34, 14, 22, art.c("wood_dark"));
        c.fill(23, 35, 12, 21, art.c("door_dark"));
        c.fill(40, 8, 3, 10, art.c("rock"));
        c.disc(28, 44, 1, art.c("fire_bright"));
        c.fill(12, 32, 6, 6, art.c("window"));
        c.frame(12, 32, 6, 6, art.c("wood_dark"));
        c.outline(art.c("outline"));
        return c;
    }
    if (theme == 1) {
        // A timbered mine mouth with a lantern; the door at x 27-35, y 13-32.
        Canvas c(63, 33);
        c.fill(0, 4, 63, 29, m.bodyDark);
        // The mouth is built from the outside in: timber, then its lit edges, then the dark
        // opening, then the door. Each fill leaves only a border of the one before.
        c.fill(20, 6, 23, 27, m.accent);
        c.fill(20, 6, 23, 3, m.accentLight);
        c.fill(22, 9, 3, 24, m.accentLight);
        c.fill(38, 9, 3, 24, m.accentLight);
        c.fill(25, 10, 13, 23, art.c("outline"));
        c.fill(27, 13, 9, 20, art.c("door_dark"));
        c.fill(45, 8, 1, 5, art.c("metal"));
        c.disc(45, 15, 3, art.c("fire_bright"));
        c.disc(45, 15, 1, art.c("icon_light"));
        c.outline(art.c("outline"));
        return c;
    }
    // An ice tower; the door at x 24-31, y 50-67.
    Canvas c(56, 68);
    for (int32_t y = 8; y < 68; ++y) {
        // The tower widens towards its foot: half is 11 at row 8 and 18 at row 67.
        const int32_t half = 10 + y / 8;
        c.fill(28 - half, y, 2 * half, 1, (y / 6) % 2 == 0 ? m.body : m.bodyLight);
    }
    for (int32_t y = 0; y < 10; ++y)
        c.fill(28 - y, y, 2 * y, 1, m.top);
    c.fill(22, 48, 12, 20, m.under);
    c.fill(24, 50, 8, 18, art.c("door_dark"));
    c.fill(26, 20, 4, 6, art.c("window"));
    // The outline gets nothing but a colour, so it has to come after everything that belongs to
    // the silhouette.
    c.outline(art.c("outline"));
    return c;
}

// Each block builds one trap in its own SpriteSheet. The order of the addSequence calls sets the
// sequence numbers, so a trap's base motion is added before its overlay.
void addTraps(const ArtContext& art)
{
    const uint32_t outline = art.c("outline");
    // Type 3 (themes 0 and 2): a crusher. Its cap (655) sits on the post; the weight slams down at
    // frame 4 and winds back up; sequence 1 is the dust cloud drawn over it.
    {
        Canvas cap(6, 5);
        cap.bevel(0, 0, 6, 5, art.c("steel"), art.c("steel_light"), art.c("steel_dark"));
        art.myArchive.addImage(655, cap);
        SpriteSheet s;
        const int32_t drop[14] = {0, 2, 4, 8, 20, 20, 18, 15, 12, 9, 6, 4, 2, 0};
        std::vector<int32_t> slam, dust;
        for (int32_t f = 0; f < 14; ++f) {
            Canvas c(36, 40);
            c.fill(4, 0, 3, 40, art.c("steel_dark"));
            c.fill(29, 0, 3, 40, art.c("steel_dark"));
            c.fill(7, 0, 22, 3, art.c("steel"));
            // The rod ends where the weight begins: with a drop of 20 it fills rows 3 to 24 and
            // the weight starts at row 25.
            c.fill(17, 3, 2, drop[f] + 2, art.c("metal"));
            c.bevel(8, 5 + drop[f], 20, 12, art.c("steel"), art.c("steel_light"), art.c("steel_dark"));
            c.fill(10, 14 + drop[f], 16, 2, art.c("fire"));
            c.outline(outline);
            slam.push_back(s.addFrame(c, 0, 0));
        }
        for (int32_t f = 0; f < 8; ++f) {
            Canvas c(36, 40);
            for (int32_t i = 0; i < 6; ++i) {
                const int32_t spread = 4 + f * 2;
                // As f grows the puffs move apart, rise by up to 2 rows and shrink from radius 3
                // to 1.
                c.disc(18 + (i - 3) * spread / 2, 36 - (i % 2) * 3 - f / 3, std::max(1, 3 - f / 3),
                       i % 2 ? art.c("smoke") : art.c("smoke_dark"));
            }
            dust.push_back(s.addFrame(c, 0, 0));
        }
        s.addSequence(slam, 70);
        s.addSequence(dust, 70);
        addAnimated(art, 0x0300030A, 850, s);
    }
    // Theme 0 type 5: a snapping plant, and its mark.
    {
        Canvas mark(8, 8);
        mark.fill(3, 3, 2, 5, art.c("wood_dark"));
        mark.fill(1, 0, 6, 4, art.c("flower_a"));
        mark.outline(outline);
        art.myArchive.addImage(409, mark);
        SpriteSheet s;
        std::vector<int32_t> frames;
        const int32_t jaw[8] = {6, 7, 8, 4, 0, 0, 3, 5};
        for (int32_t f = 0; f < 8; ++f) {
            Canvas c(24, 24);
            c.thickLine(12, 23, 12, 14, 2, art.c("grass_dark"));
            c.disc(7, 20, 3, art.c("grass"));
            c.disc(17, 21, 3, art.c("grass"));
            c.disc(12, 12 - jaw[f] / 2, 6, art.c("plant"));
            c.disc(12, 12 + jaw[f] / 2, 6, art.c("plant"));
            // The gap lies between the two jaw discs: at 8 they sit at rows 8 and 16 and the mouth
            // fills rows 10 to 13. When shut the height is still at least 1, so that row takes the
            // plant's own colour.
            c.fill(6, 12 - jaw[f] / 4, 13, std::max(1, jaw[f] / 2), jaw[f] > 0 ? art.c("plant_mouth") : art.c("plant"));
            for (int32_t t = 0; t < 4; ++t)
                c.set(8 + t * 3, 12 - jaw[f] / 4, art.c("icon_light"));
            c.outline(outline);
            frames.push_back(s.addFrame(c, 0, 0));
        }
        s.addSequence(frames, 70);
        addAnimated(art, 0x030001DA, 477, s);
    }
    // Theme 1 type 2: a grate with a fire vent at each end (the two 62-wide kill boxes); the
    // flames flare from frame 2, drawn by the overlay sequence.
    {
        SpriteSheet s;
        std::vector<int32_t> grate, flames;
        for (int32_t f = 0; f < 10; ++f) {
            Canvas c(128, 24);
            c.bevel(0, 16, 128, 8, art.c("steel_dark"), art.c("steel"), art.c("outline"));
            for (int32_t x = 4; x < 124; x += 6)
                c.fill(x, 18, 3, 4, art.c("outline"));
            for (int32_t side = 0; side < 2; ++side) {
                const int32_t cx = side == 0 ? 31 : 96;
                c.fill(cx - 8, 14, 16, 2, f >= 2 && f <= 6 ? art.c("fire_bright") : art.c("fire"));
            }
            grate.push_back(s.addFrame(c, 0, 0));
        }
        for (int32_t f = 0; f < 6; ++f) {
            Canvas c(128, 24);
            for (int32_t side = 0; side < 2; ++side) {
                // These centres and the canvas size must match those of the grate frames above, or
                // the flames would not rise from the vents.
                const int32_t cx = side == 0 ? 31 : 96;
                for (int32_t i = 0; i < 7; ++i) {
                    // Heights run from 6 to 15, so the tallest tongue just reaches row 0 from its
                    // base at row 15. As i stays below 7, i + f * 7 gives each tongue a separate
                    // noise position in every frame.
                    const int32_t height = 6 + static_cast<int32_t>(noiseAt(i + f * 7, side, 31) % 10);
                    c.thickLine(cx - 9 + i * 3, 15, cx - 9 + i * 3 + (f % 2), 15 - height, 2,
                                i % 2 ? art.c("fire") : art.c("fire_bright"));
                }
            }
            flames.push_back(s.addFrame(c, 0, 0));
        }
        s.addSequence(grate, 80);
        s.addSequence(flames, 80);
        addAnimated(art, 0x0300018C, 560, s);
    }
    // Theme 1 type 6: a crane whose claw idles (sequence 0), then drops, grabs and lifts (1).
    {
        SpriteSheet s;
        // Draws one crane frame: reach is the cable length, closed moves both claw tips inwards,
        // and sway shifts the claw sideways while the cable's upper end stays put.
        auto crane = [&](int32_t reach, int32_t closed, int32_t sway) {
            Canvas c(32, 48);
            c.fill(0, 0, 32, 4, art.c("wood"));
            c.fill(0, 0, 32, 1, art.c("wood_light"));
            c.fill(14, 4, 4, 4, art.c("metal"));
            c.line(16, 8, 16 + sway, 8 + reach, art.c("steel_light"));
            const int32_t y = 8 + reach, x = 16 + sway;
            c.fill(x - 4, y, 9, 3, art.c("steel"));
            c.thickLine(x - 4, y + 2, x - 6 + closed, y + 8, 2, art.c("steel_dark"));
            c.thickLine(x + 4, y + 2, x + 6 - closed, y + 8, 2, art.c("steel_dark"));
            c.outline(outline);
            return c;
        };
        std::vector<int32_t> idle, lift;
        for (int32_t f = 0; f < 4; ++f)
            idle.push_back(s.addFrame(crane(6, 0, f == 1 ? 1 : f == 3 ? -1 : 0), 0, 0));
        const int32_t reach[16] = {6, 10, 14, 18, 22, 26, 30, 32, 32, 32, 32, 28, 22, 16, 10, 6};
        // The claw is at full reach from frame 7, closes in frame 8 and starts to rise in frame
        // 11, so it grips before it lifts. The last frame is back at reach 6, the length used
        // while idle.
        for (int32_t f = 0; f < 16; ++f)
            lift.push_back(s.addFrame(crane(reach[f], f >= 8 ? 4 : 0, 0), 0, 0));
        s.addSequence(idle, 120);
        s.addSequence(lift, 70);
        addAnimated(art, 0x03000342, 587, s);
    }
    // Theme 2 type 5: a spring board, launched for the first three frames, then cocked again.
    {
        SpriteSheet s;
        std::vector<int32_t> frames;
        const int32_t lift[8] = {14, 10, 6, 2, 1, 0, 0, 0};
        for (int32_t f = 0; f < 8; ++f) {
            Canvas c(32, 24);
            c.bevel(0, 20, 32, 4, art.c("steel_dark"), art.c("steel"), art.c("outline"));
            const int32_t top = 18 - lift[f];
            // The four coils share the space under the board. With a lift of 14 they start at rows
            // 19, 16, 12 and 8; with no lift the integer division puts all of them at row 19, a
            // flat spring.
            for (int32_t i = 0; i < 4; ++i)
                c.line(10, 19 - i * (19 - top) / 4, 22, 19 - i * (19 - top) / 4 - 1, art.c("metal"));
            c.thickLine(2, top, 30, top - lift[f] / 3, 2, art.c("fire"));
            c.outline(outline);
            frames.push_back(s.addFrame(c, 0, 0));
        }
        s.addSequence(frames, 60);
        addAnimated(art, 0x03000320, 709, s);
    }
    // Theme 2 type 11: an icicle that shakes, falls (striking at frame 4) and grows back.
    {
        SpriteSheet s;
        std::vector<int32_t> frames;
        const int32_t fallAt[8] = {0, 0, 0, 6, 14, 14, 0, 0};
        for (int32_t f = 0; f < 8; ++f) {
            Canvas c(16, 32);
            c.fill(0, 0, 16, 3, art.c("snow"));
            // Frame 5 keeps a 4-row stump, and frames 6 and 7 grow to 8 and 12 rows. The last
            // frame therefore equals the first and the loop has no jump.
            const int32_t len = f >= 5 ? 4 + (f - 5) * 4 : 12;
            // The shake is a single pixel down in frame 1 and back in frame 2. In frame 4 the full
            // icicle covers rows 17 to 28, so its tip ends just above the snow splash at row 29.
            const int32_t y = fallAt[f] + (f == 1 || f == 2 ? (f % 2) : 0);
            for (int32_t k = 0; k < len; ++k)
                c.fill(8 - (len - k) / 4, 3 + y + k, 2 * ((len - k) / 4) + 1, 1,
                       k < 2 ? art.c("ice_light") : art.c("ice"));
            if (f == 4 || f == 5)
                c.fill(2, 29, 12, 2, art.c("snow_light"));
            c.outline(outline);
            frames.push_back(s.addFrame(c, 0, 0));
        }
        s.addSequence(frames, 70);
        addAnimated(art, 0x0300023B, 554, s);
    }
}

}  // namespace

// Returns all tiles of a theme side by side, tile t starting at column 32 * t. tileSolid expects
// this whole strip, not the split sheets that go into the archive.
Canvas themeTiles(const ArtContext& art, int32_t theme)
{
    const int32_t count = tileCount(theme);
    Canvas c(32 * count, 32);
    for (int32_t t = 0; t < count; ++t) {
        if (t >= 24 && t <= 26 && theme != 1)
            drawWaterTile(art, c, theme, t, 32 * t);
        else if (t >= 27 && theme != 1)
            drawBlockTile(art, c, theme, t, 32 * t);
        else
            drawShapedTile(art, c, theme, t, 32 * t);
    }
    return c;
}

// Tells whether pixel (x, y) of tile t is ground. A pixel painted in exactly Canvas_Key would
// count as open.
bool tileSolid(const Canvas& tiles, int32_t theme, int32_t t, int32_t x, int32_t y)
{
    if (tiles.at(32 * t + x, y) == Canvas_Key)
        return false;
    // Water is painted, so the colour test alone would call it ground. In tile 24 at row 20,
    // column 23 is water and not solid, while column 24 belongs to the bank and is.
    if (t >= 24 && t <= 26 && theme != 1) {
        int32_t wx, wy, ww, wh;
        waterRect(t, &wx, &wy, &ww, &wh);
        return !(x >= wx && x < wx + ww && y >= wy && y < wy + wh);
    }
    return true;
}

void addThemeArt(const ArtContext& art)
{
    ContentArchive& a = art.myArchive;
    const uint32_t backdrops[3][2] = {{313, 644}, {295, 299}, {900, 385}};
    for (int32_t theme = 0; theme < 3; ++theme) {
        Canvas tall(Screen_Width, Screen_Height), wide(Screen_WideWidth, Screen_WideHeight);
        drawBackdrop(art, tall, theme);
        drawBackdrop(art, wide, theme);
        a.addImage(backdrops[theme][0], tall);
        a.addImage(backdrops[theme][1], wide);
        const Canvas tiles = themeTiles(art, theme);
        if (theme == 1) {
            a.addImage(640, tiles);
        } else {
            // Two sheets of 16 tiles each.
            Canvas first(512, 32), second(512, 32);
            first.paste(tiles, 0, 0);
            // The offset of -512 brings tile 16 to column 0. Both pastes depend on the part
            // outside the 512-pixel sheet being cut off.
            second.paste(tiles, -512, 0);
            a.addImage(theme == 0 ? 751 : 883, first);
            a.addImage(theme == 0 ? 494 : 408, second);
        }
    }
    a.addImage(808, exitPicture(art, 0));
    a.addImage(871, exitPicture(art, 1));
    a.addImage(284, exitPicture(art, 2));
    addEntrance(art, 0x0300031D, 842, 0);
    addEntrance(art, 0x030002DE, 729, 1);
    addTraps(art);
}
