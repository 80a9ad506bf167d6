// The level's heads-up display: counter plate, skill slots and icons, markers, cursor, and the
// terrain working images (steel block, carve shapes and their stencils).
#include "tools/content/Art.h"
#include "tools/content/ArtIcons.h"
#include "tools/content/SpriteSheet.h"
#include "tools/writer/LevelBuilder.h"

#include <cmath>

namespace {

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
