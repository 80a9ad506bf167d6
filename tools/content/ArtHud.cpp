// The level's heads-up display: counter plate, skill slots and icons, markers, cursor, and the
// terrain working images (steel block, carve shapes and their stencils).
#include "tools/content/Art.h"
#include "tools/content/SpriteSheet.h"
#include "tools/writer/LevelBuilder.h"

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Draws skill icon n into the square (x0, y0, size) with coordinates given on a 16-unit grid.
void drawSkillIcon(const ArtContext& art, Canvas& c, int32_t skill, int32_t x0, int32_t y0, int32_t size)
{
    auto X = [&](double u) { return x0 + static_cast<int32_t>(std::lround(u * (size - 1) / 15.0)); };
    auto Y = [&](double u) { return y0 + static_cast<int32_t>(std::lround(u * (size - 1) / 15.0)); };
    const int32_t t = size >= 22 ? 2 : 1;  // stroke thickness
    auto L = [&](double a, double b, double cc, double d, uint32_t col, int32_t th) {
        c.thickLine(X(a), Y(b), X(cc), Y(d), th, col);
    };
    auto R = [&](double a, double b, double w, double h, uint32_t col) {
        c.fill(X(a), Y(b), X(a + w) - X(a) + 1, Y(b + h) - Y(b) + 1, col);
    };
    auto D = [&](double a, double b, double rad, uint32_t col) {
        c.disc(X(a), Y(b), std::max(1, static_cast<int32_t>(std::lround(rad * size / 16.0))), col);
    };
    const uint32_t white = art.c("icon_light"), mid = art.c("icon_mid"), dark = art.c("icon_dark");
    const uint32_t wood = art.c("wood"), metal = art.c("metal"), red = art.c("fire"), yellow = art.c("fire_bright");
    const uint32_t skin = art.c("creature_skin"), tunic = art.c("creature_tunic");
    switch (skill) {
    case 0:  // climb: a wall with a hand gripping it and an arrow up
        R(10, 0, 5, 15, art.c("rock"));
        R(11, 3, 4, 1, art.c("rock_dark"));
        R(10, 8, 4, 1, art.c("rock_dark"));
        D(8, 6, 2.2, skin);
        L(4, 15, 4, 3, white, t);
        L(1, 6, 4, 2, white, t);
        L(7, 6, 4, 2, white, t);
        break;
    case 1:  // float: an umbrella
        for (int i = 0; i <= 14; ++i) {
            const double u = i - 7;
            L(1 + i, 6 - std::sqrt(std::max(0.0, 49 - u * u)) * 0.7, 1 + i, 6,
              i / 3 % 2 ? art.c("umbrella") : art.c("umbrella_light"), 1);
        }
        L(8, 6, 8, 14, wood, t);
        L(8, 14, 6, 15, wood, t);
        break;
    case 2:  // bomb with a burning fuse
        D(7, 9, 5.5, dark);
        D(5, 7, 1.5, mid);
        R(9, 2, 3, 2, metal);
        L(11, 2, 13, 0, wood, 1);
        D(14, 1, 1.2, yellow);
        c.set(X(15), Y(0), red);
        break;
    case 3:  // block: a figure with arms spread, a stop bar
        D(8, 3, 2.5, skin);
        L(8, 5, 8, 11, tunic, t + 1);
        L(1, 7, 15, 7, skin, t);
        L(8, 11, 5, 15, dark, t);
        L(8, 11, 11, 15, dark, t);
        break;
    case 4:  // build: a staircase of bricks
        for (int i = 0; i < 4; ++i) {
            R(1 + 3.5 * i, 12 - 3.5 * i, 4, 3, art.c("brick"));
            L(1 + 3.5 * i, 12 - 3.5 * i, 5 + 3.5 * i, 12 - 3.5 * i, art.c("brick_light"), 1);
        }
        break;
    case 5:  // clear ahead: a fist striking a wall
        R(12, 1, 3, 14, art.c("rock"));
        D(7, 8, 3.5, skin);
        L(1, 8, 5, 8, tunic, t + 1);
        L(11, 4, 11, 12, yellow, 1);
        break;
    case 6:  // diagonal carve: a pick
        L(2, 14, 12, 4, wood, t + 1);
        L(7, 1, 15, 9, metal, t + 1);
        break;
    case 7:  // clear down: a shovel pointing down
        L(8, 0, 8, 9, wood, t);
        L(5, 1, 11, 1, wood, t);
        R(5, 9, 6, 4, metal);
        L(8, 13, 8, 15, metal, t);
        break;
    case 8:  // zone crawl: a creature crawling under a bar
        R(0, 2, 16, 2, metal);
        D(12, 9, 2.2, skin);
        L(3, 10, 10, 10, tunic, t + 1);
        L(10, 11, 11, 15, skin, t);
        L(4, 11, 3, 15, dark, t);
        break;
    case 9:  // throw: a stone on an arc
        for (int i = 0; i < 6; ++i)
            c.set(X(2 + i * 2), Y(13 - std::sin(i / 5.0 * Pi) * 10), mid);
        D(13, 12, 2.5, art.c("stone"));
        D(3, 13, 2, skin);
        break;
    case 10:  // long jump: a long flat arc with an arrow
        for (int i = 0; i <= 12; ++i)
            c.set(X(1 + i), Y(12 - std::sin(i / 12.0 * Pi) * 6), white);
        L(13, 12, 11, 9, white, t);
        L(13, 12, 15, 9, white, t);
        R(0, 14, 16, 1.5, art.c("grass"));
        break;
    case 11:  // carve ahead: a drill into a wall
        R(12, 1, 3, 14, art.c("rock"));
        R(2, 6, 6, 4, metal);
        L(8, 8, 12, 8, white, t);
        c.set(X(13), Y(6), yellow);
        c.set(X(13), Y(10), yellow);
        break;
    case 12:  // ceiling jump: an arrow up against a bar
        R(0, 0, 16, 2, metal);
        L(8, 15, 8, 4, white, t + 1);
        L(8, 3, 4, 8, white, t);
        L(8, 3, 12, 8, white, t);
        break;
    default:  // high jump: a spring and an arrow up
        for (int i = 0; i < 4; ++i)
            L(4, 14 - i * 2, 12, 13 - i * 2, metal, 1);
        L(8, 7, 8, 0, white, t);
        L(8, 0, 5, 3, white, t);
        L(8, 0, 11, 3, white, t);
        break;
    }
}

Canvas slotFrame(const ArtContext& art, int32_t state)  // 0 plain, 1 selected, 2 empty
{
    Canvas c(25, 40);
    const uint32_t body = state == 1 ? art.c("slot_selected") : state == 2 ? art.c("slot_empty") : art.c("slot");
    c.bevel(0, 0, 25, 40, body, shadeColour(body, 150), shadeColour(body, 50));
    c.frame(1, 1, 23, 38, state == 1 ? art.c("fire_bright") : shadeColour(body, 80));
    c.fill(2, 17, 21, 1, shadeColour(body, 70));
    return c;
}

// The carved shape of the matching carve image: an ellipse filling the box, or (flatFloor) an
// arch whose lower half is the full width, so that a dig leaves a level floor that the digger's
// feet can walk on.
Bytes stencil(int32_t w, int32_t h, bool flatFloor)
{
    LevelArt picture(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            if (dx * dx + dy * dy <= 1.0 || (flatFloor && dy >= 0.0))
                picture[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
        }
    return stencilPayload(picture);
}

Canvas burst(const ArtContext& art, int32_t w, int32_t h)
{
    Canvas c(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            const double d = std::sqrt(dx * dx + dy * dy) + (noiseAt(x, y, 7) % 100) / 600.0;
            if (d <= 1.0)
                c.set(x, y, d < 0.4 ? art.c("fire_bright") : d < 0.7 ? art.c("fire") : art.c("smoke_dark"));
        }
    return c;
}

}  // namespace

void addHudArt(const ArtContext& art)
{
    ContentArchive& a = art.myArchive;
    // Counter plate: creatures out at +26, home at +79, time at +148, each after its small picture.
    {
        Canvas c(180, 18);
        c.bevel(0, 0, 180, 18, art.c("plate"), art.c("plate_light"), art.c("plate_dark"));
        for (int32_t x : {62, 130})
            c.fill(x, 3, 1, 12, art.c("plate_dark"));
        // out: a small creature head
        c.disc(14, 8, 4, art.c("creature_skin"));
        c.fill(10, 4, 9, 2, art.c("creature_hair"));
        c.set(15, 8, art.c("creature_eye"));
        // home: a door
        c.fill(66, 3, 9, 12, art.c("wood_dark"));
        c.fill(67, 4, 7, 11, art.c("wood"));
        c.set(72, 10, art.c("fire_bright"));
        // time: a clock face
        c.disc(139, 9, 6, art.c("icon_light"));
        c.ring(139, 9, 6, art.c("plate_dark"));
        c.line(139, 9, 139, 5, art.c("icon_dark"));
        c.line(139, 9, 142, 9, art.c("icon_dark"));
        a.addImage(902, c);
    }
    a.addImage(544, slotFrame(art, 0));
    a.addImage(783, slotFrame(art, 1));
    a.addImage(465, slotFrame(art, 2));
    for (int32_t skill = 0; skill < 14; ++skill) {
        Canvas small(20, 18);
        drawSkillIcon(art, small, skill, 1, 0, 18);
        small.outline(art.c("outline"));
        a.addImage(SmallSkillIcons[skill], small);
        Canvas large(24, 30);
        large.bevel(0, 0, 24, 30, art.c("slot_selected"), art.c("plate_light"), art.c("plate_dark"));
        Canvas symbol(24, 24);
        drawSkillIcon(art, symbol, skill, 1, 1, 22);
        symbol.outline(art.c("outline"));
        large.paste(symbol, 0, 3);
        a.addImage(LargeSkillIcons[skill], large);
    }
    // Panel-open marker (a triangle pointing down) and fast-forward marker (two triangles).
    {
        Canvas open(14, 10);
        for (int32_t y = 0; y < 7; ++y)
            open.fill(1 + y, 1 + y, 12 - 2 * y, 1, art.c("icon_light"));
        open.outline(art.c("outline"));
        a.addImage(722, open);
        Canvas fast(18, 12);
        for (int32_t x = 0; x < 6; ++x) {
            fast.fill(1 + x, 1 + x, 1, 10 - 2 * x, art.c("fire_bright"));
            fast.fill(8 + x, 1 + x, 1, 10 - 2 * x, art.c("fire_bright"));
        }
        fast.outline(art.c("outline"));
        a.addImage(530, fast);
    }
    // Cursor: four corner brackets closing in; frame 6 (over a creature) tight and lit.
    {
        SpriteSheet s;
        std::vector<int32_t> frames;
        for (int32_t f = 0; f < 7; ++f) {
            Canvas c(18, 18);
            const int32_t gap = f == 6 ? 3 : 1 + (f % 3);
            const uint32_t col = f == 6 ? art.c("fire_bright") : art.c("icon_light");
            for (int32_t corner = 0; corner < 4; ++corner) {
                const int32_t x = corner % 2 == 0 ? gap : 17 - gap, y = corner < 2 ? gap : 17 - gap;
                const int32_t sx = corner % 2 == 0 ? 1 : -1, sy = corner < 2 ? 1 : -1;
                c.line(x, y, x + 4 * sx, y, col);
                c.line(x, y, x, y + 4 * sy, col);
            }
            c.set(8, 8, col);
            c.set(9, 9, col);
            c.outline(art.c("outline"));
            frames.push_back(s.addFrame(c, 0, 0));
        }
        s.addSequence(frames, 40);
        a.addImage(878, s.sheet());
        a.addAnimation(0x03000294, s.animation(), s.sequenceLengths());
    }
    a.addBlankSurface(394, Screen_Width, Screen_Height);
    // Steel block: riveted plate.
    {
        Canvas c(32, 32);
        c.bevel(0, 0, 32, 32, art.c("steel"), art.c("steel_light"), art.c("steel_dark"));
        c.fill(2, 15, 28, 2, art.c("steel_dark"));
        for (int32_t y : {4, 27})
            for (int32_t x : {4, 27}) {
                c.disc(x, y, 1, art.c("steel_light"));
                c.set(x + 1, y + 1, art.c("steel_dark"));
            }
        a.addImage(333, c);
    }
    // Carve shapes: the explosion and the crater are drawn; the dig size only measures.
    struct Carve {
        uint32_t myImage, myRect, myStencil;
        int32_t myW, myH;
        bool myFlatFloor;
    };
    const Carve carves[3] = {{670, 773, 0x030002E0, 24, 22, false},
                             {473, 464, 0x030002F0, DigWidth, DigHeight, true},
                             {451, 724, 0x0300018E, 10, 8, false}};
    for (const Carve& k : carves) {
        a.addImage(k.myImage, burst(art, k.myW, k.myH));
        a.addImageLike(k.myRect, k.myImage);
        a.addBlob(k.myStencil, stencil(k.myW, k.myH, k.myFlatFloor), true);
    }
}
