// The front end: title logo, menu header and banner strip, popup frame, scroll arrows, level-list
// icons, soft-key strip, selection marker and the splash screens.
#include "tools/content/Art.h"
#include "tools/content/SpriteSheet.h"

#include <cmath>

namespace {

// A little creature standing, for the splash screens and the logo (feet at the bottom row).
void drawMascot(const ArtContext& art, Canvas& c, int32_t x, int32_t y, int32_t scale, bool wave)
{
    auto S = [scale](int32_t v) { return v * scale; };
    const uint32_t skin = art.c("creature_skin"), hair = art.c("creature_hair"), tunic = art.c("creature_tunic");
    c.thickLine(x + S(3), y - S(6), x + S(1), y, S(1) + 1, art.c("creature_legs_dark"));
    c.thickLine(x + S(5), y - S(6), x + S(7), y, S(1) + 1, art.c("creature_legs"));
    c.fill(x + S(2), y - S(12), S(5), S(7), tunic);
    c.thickLine(x + S(6), y - S(11), wave ? x + S(9) : x + S(8), wave ? y - S(15) : y - S(7), S(1), skin);
    c.thickLine(x + S(2), y - S(11), x, y - S(7), S(1), skin);
    c.disc(x + S(4), y - S(15), S(3), skin);
    c.fill(x + S(1), y - S(18), S(7), S(2), hair);
    c.fill(x + S(5), y - S(15), std::max(1, S(1) / 2 + 1), std::max(1, S(1) / 2 + 1), art.c("creature_eye"));
}

Canvas popupTop(const ArtContext& art)
{
    Canvas c(226, 85);
    const uint32_t fill = art.c("popup_fill"), edge = art.c("popup_edge"), light = art.c("popup_light");
    c.fill(0, 8, 226, 77, fill);
    // A rounded top edge with a narrow rim. The box's title is drawn where its rows put it, which
    // depends on the box's height, so the piece has no title band of its own.
    for (int32_t y = 0; y < 8; ++y) {
        const int32_t inset = 8 - static_cast<int32_t>(std::sqrt(64.0 - (8 - y) * (8 - y)));
        c.fill(inset, y, 226 - 2 * inset, 1, y < 2 ? edge : light);
    }
    c.verticalGradient(3, 4, 220, 6, light, art.c("popup_title"));
    c.fill(3, 10, 220, 2, edge);
    c.fill(0, 8, 3, 77, edge);
    c.fill(223, 8, 3, 77, edge);
    c.fill(3, 12, 1, 73, light);
    return c;
}

Canvas popupMiddle(const ArtContext& art)
{
    Canvas c(226, 1, art.c("popup_fill"));
    c.fill(0, 0, 3, 1, art.c("popup_edge"));
    c.fill(223, 0, 3, 1, art.c("popup_edge"));
    c.set(3, 0, art.c("popup_light"));
    return c;
}

// As tall as the top piece: a box of at most 170 rows shows both pieces back to back, centred on
// its rows, and a taller one has its last 85 rows in this piece, so the rows end inside the frame.
Canvas popupBottom(const ArtContext& art)
{
    Canvas c(226, 85);
    const uint32_t fill = art.c("popup_fill"), edge = art.c("popup_edge");
    c.fill(0, 0, 226, 77, fill);
    c.fill(0, 0, 3, 77, edge);
    c.fill(223, 0, 3, 77, edge);
    c.fill(3, 0, 1, 77, art.c("popup_light"));
    for (int32_t y = 77; y < 85; ++y) {
        const int32_t inset = 8 - static_cast<int32_t>(std::sqrt(64.0 - (y - 76) * (y - 76)));
        c.fill(inset, y, 226 - 2 * inset, 1, y > 81 ? edge : fill);
    }
    c.fill(8, 82, 210, 1, shadeColour(edge, 70));
    return c;
}

// A scroll arrow 7 rows high with its outline: the popup's menu rows on 320-wide screens are
// drawn below the arrow and tapped 27 rows below the box top, which is 15 + 7 + 5.
Canvas arrow(const ArtContext& art, bool up)
{
    Canvas c(15, 7);
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t y = up ? 5 - i : 1 + i;
        const int32_t inset = i * 3 / 2;
        c.fill(1 + inset, y, 13 - 2 * inset, 1, i < 2 ? art.c("icon_mid") : art.c("icon_light"));
    }
    c.outline(art.c("outline"));
    return c;
}

Canvas levelIcon(const ArtContext& art, int32_t kind)  // 0 locked, 1 mastered, 2 completed
{
    Canvas c(13, 13);
    if (kind == 0) {
        c.fill(3, 6, 7, 6, art.c("metal"));
        c.ring(6, 5, 3, art.c("steel_light"));
        c.fill(3, 6, 7, 6, art.c("metal"));
        c.set(6, 8, art.c("outline"));
        c.set(6, 9, art.c("outline"));
    } else if (kind == 1) {
        // A star.
        for (int32_t y = 0; y < 13; ++y)
            for (int32_t x = 0; x < 13; ++x) {
                const double dx = x - 6.0, dy = y - 6.5;
                const double a = std::atan2(dy, dx), d = std::sqrt(dx * dx + dy * dy);
                const double edge = 3.0 + 3.2 * std::pow(std::fabs(std::cos(2.5 * a + 0.31)), 3.0);
                if (d <= edge)
                    c.set(x, y, d < 2.5 ? art.c("fire_bright") : art.c("gold"));
            }
    } else {
        // A tick.
        c.thickLine(2, 6, 5, 10, 2, art.c("grass_light"));
        c.thickLine(5, 10, 11, 2, 2, art.c("grass_light"));
    }
    c.outline(art.c("outline"));
    return c;
}

Canvas softKeys(const ArtContext& art)
{
    // Five 20 x 16 cells: select, back, right key in play (skills), left key in play (menu), panel open.
    Canvas c(100, 16);
    const uint32_t light = art.c("icon_light"), bar = art.c("softkey");
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t x = i * 20;
        c.bevel(x, 0, 20, 16, bar, shadeColour(bar, 150), shadeColour(bar, 55));
        switch (i) {
        case 0:  // a tick
            c.thickLine(x + 5, 8, x + 8, 11, 2, light);
            c.thickLine(x + 8, 11, x + 14, 4, 2, light);
            break;
        case 1:  // a back arrow
            c.thickLine(x + 5, 8, x + 14, 8, 2, light);
            c.thickLine(x + 5, 8, x + 9, 4, 2, light);
            c.thickLine(x + 5, 8, x + 9, 12, 2, light);
            break;
        case 2:  // skills: three slots
            for (int32_t k = 0; k < 3; ++k)
                c.frame(x + 3 + k * 5, 4, 4, 8, light);
            break;
        case 3:  // menu: three bars
            for (int32_t k = 0; k < 3; ++k)
                c.fill(x + 5, 4 + k * 3, 10, 2, light);
            break;
        default:  // close the panel: a triangle down
            for (int32_t k = 0; k < 5; ++k)
                c.fill(x + 5 + k, 5 + k, 10 - 2 * k, 1, light);
            break;
        }
    }
    return c;
}

Canvas splash(const ArtContext& art, int32_t w, int32_t h, const Canvas& title, bool studio)
{
    Canvas c(w, h);
    c.verticalGradient(0, 0, w, h, art.c("splash_top"), art.c("splash_bottom"));
    for (int32_t i = 0; i < 60; ++i) {
        const uint32_t n = noiseAt(i, 3, studio ? 11 : 12);
        c.set(static_cast<int32_t>(n % static_cast<uint32_t>(w)),
              static_cast<int32_t>((n >> 12) % static_cast<uint32_t>(h * 2 / 3)),
              i % 4 == 0 ? art.c("icon_light") : art.c("icon_mid"));
    }
    // Rolling hills and a row of creatures walking home.
    for (int32_t x = 0; x < w; ++x) {
        const int32_t top = h - 60 + static_cast<int32_t>(10.0 * std::sin(x / 31.0) + 6.0 * std::sin(x / 13.0 + 1.0));
        c.fill(x, top, 1, h - top, art.c("grass_dark"));
        c.fill(x, top, 1, 3, art.c("grass_light"));
    }
    if (studio) {
        drawMascot(art, c, w / 2 - 14, h / 2 + 20, 3, true);
        c.paste(title, (w - title.width()) / 2, h / 2 + 40);
    } else {
        c.paste(title, (w - title.width()) / 2, h / 3 - title.height() / 2);
        for (int32_t i = 0; i < 5; ++i)
            drawMascot(art, c, 20 + i * (w - 40) / 5, h - 30 - (i % 2), 2, i == 2);
    }
    return c;
}

}  // namespace

void addFrontEndArt(const ArtContext& art, const Canvas& title, const Canvas& smallTitle)
{
    ContentArchive& a = art.myArchive;
    // Logo: the title over a glowing band, a creature peeking out at the right.
    {
        const int32_t w = std::max(120, title.width() + 24), h = title.height() + 14;
        Canvas c(w, h);
        for (int32_t y = 4; y < h - 2; ++y) {
            const int32_t d = std::abs(y - h / 2);
            c.fill(10 + d / 2, y, w - 20 - d, 1, mixColour(art.c("logo_glow"), art.c("splash_top"), d * 255 / (h / 2)));
        }
        c.paste(title, (w - title.width()) / 2, 7);
        drawMascot(art, c, w - 16, h - 2, 1, true);
        a.addImage(629, c);
    }
    // Menu header: the small title on a plate with end caps.
    {
        Canvas c(Screen_Width, smallTitle.height() + 8);
        const int32_t plateW = smallTitle.width() + 40, x0 = (Screen_Width - plateW) / 2;
        c.bevel(x0, 1, plateW, c.height() - 2, art.c("plate"), art.c("plate_light"), art.c("plate_dark"));
        for (int32_t end : {x0, x0 + plateW - 1}) {
            c.disc(end, c.height() / 2, c.height() / 2 - 1, art.c("plate"));
            c.ring(end, c.height() / 2, c.height() / 2 - 1, art.c("plate_dark"));
            c.disc(end, c.height() / 2, 2, art.c("gold"));
        }
        c.paste(smallTitle, (Screen_Width - smallTitle.width()) / 2, 4);
        a.addImage(811, c);
    }
    // Banner strip under the banner: grass edge.
    {
        Canvas c(Screen_WideWidth, 6);
        for (int32_t x = 0; x < Screen_WideWidth; ++x) {
            const int32_t blade = 2 + static_cast<int32_t>(noiseAt(x, 0, 5) % 4);
            c.fill(x, 6 - blade, 1, blade, x % 3 == 0 ? art.c("grass_light") : art.c("grass"));
        }
        a.addImage(364, c);
    }
    a.addImage(330, popupTop(art));
    a.addImage(353, popupMiddle(art));
    a.addImage(732, popupBottom(art));
    a.addImage(445, arrow(art, true));
    a.addImage(303, arrow(art, false));
    a.addImage(324, levelIcon(art, 0));
    a.addImage(352, levelIcon(art, 1));
    a.addImage(894, levelIcon(art, 2));
    a.addImage(310, softKeys(art));
    a.addImage(892, splash(art, Screen_WideWidth, Screen_WideHeight, title, false));
    a.addImage(SplashImageA, splash(art, Screen_Width, Screen_Height, smallTitle, true));
    a.addImage(SplashImageB, splash(art, Screen_Width, Screen_Height, title, false));
    a.addIntList(SplashListId, {SplashImageA, SplashImageB});
    // Selection marker: a gem that pulses. The menu draws the same frames on both sides of the
    // selected row, so the shape is symmetric.
    {
        SpriteSheet s;
        std::vector<int32_t> frames;
        for (int32_t f = 0; f < 6; ++f) {
            Canvas c(14, 12);
            const int32_t push = f < 3 ? f : 6 - f;
            const uint32_t col = mixColour(art.c("gold"), art.c("fire_bright"), push * 80);
            const int32_t radius = 3 + push;
            for (int32_t dy = -radius; dy <= radius; ++dy) {
                const int32_t half = radius - std::abs(dy);
                c.fill(7 - half, 6 + dy - (dy > 0 ? 1 : 0), 2 * half, 1, col);
            }
            c.set(6, 6 - radius + 2, art.c("icon_light"));
            c.outline(art.c("outline"));
            frames.push_back(s.addFrame(c, 0, 0));
        }
        s.addSequence(frames, 90);
        a.addImage(570, s.sheet());
        a.addAnimation(0x03000169, s.animation(), s.sequenceLengths());
    }
}
