#include "tools/content/ArtIcons.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Drawing on a 16-unit grid over the icon's square.
class IconPen {
public:
    IconPen(Canvas& c, int32_t x0, int32_t y0, int32_t size) : myCanvas(c), myX0(x0), myY0(y0), mySize(size) {}

    int32_t x(double u) const { return myX0 + static_cast<int32_t>(std::lround(u * (mySize - 1) / 15.0)); }
    int32_t y(double u) const { return myY0 + static_cast<int32_t>(std::lround(u * (mySize - 1) / 15.0)); }
    // The stroke: one pixel on the small icon, two on the large one, plus extra.
    int32_t stroke(int32_t extra = 0) const { return (mySize >= 22 ? 2 : 1) + extra; }
    void line(double a, double b, double c, double d, uint32_t col, int32_t extra = 0)
    {
        myCanvas.thickLine(x(a), y(b), x(c), y(d), stroke(extra), col);
    }
    void rect(double a, double b, double w, double h, uint32_t col)
    {
        myCanvas.fill(x(a), y(b), x(a + w) - x(a) + 1, y(b + h) - y(b) + 1, col);
    }
    void disc(double a, double b, double r, uint32_t col)
    {
        myCanvas.disc(x(a), y(b), std::max(1, static_cast<int32_t>(std::lround(r * mySize / 16.0))), col);
    }
    void thin(double a, double b, double c, double d, uint32_t col) { myCanvas.line(x(a), y(b), x(c), y(d), col); }
    void dot(double a, double b, uint32_t col) { myCanvas.set(x(a), y(b), col); }
    // An arrow head at (a, b) pointing along (dx, dy).
    void head(double a, double b, double dx, double dy, uint32_t col)
    {
        const double n = std::sqrt(dx * dx + dy * dy);
        const double ux = dx / n, uy = dy / n;
        line(a, b, a - 3 * ux + 2.2 * uy, b - 3 * uy - 2.2 * ux, col);
        line(a, b, a - 3 * ux - 2.2 * uy, b - 3 * uy + 2.2 * ux, col);
    }

private:
    Canvas& myCanvas;
    int32_t myX0, myY0, mySize;
};

}  // namespace

void drawSkillIcon(const ArtContext& art, Canvas& c, int32_t skill, int32_t x0, int32_t y0, int32_t size)
{
    IconPen p(c, x0, y0, size);
    const uint32_t white = art.c("icon_light"), mid = art.c("icon_mid"), dark = art.c("icon_dark");
    const uint32_t wood = art.c("wood"), metal = art.c("metal"), red = art.c("fire"), yellow = art.c("fire_bright");
    const uint32_t skin = art.c("creature_skin"), tunic = art.c("creature_tunic"), rock = art.c("rock");
    const uint32_t rockDark = art.c("rock_dark"), earth = art.c("earth"), grass = art.c("grass");
    switch (skill) {
    case 0:  // climb: a figure flat against a tall wall, hands above its head
        p.rect(11, 0, 4, 15, rock);
        p.rect(11, 4, 4, 1, rockDark);
        p.rect(11, 10, 4, 1, rockDark);
        p.disc(8, 4, 2, skin);
        p.line(8, 6, 8, 11, tunic, 1);
        p.line(8, 7, 10, 2, skin);
        p.line(8, 11, 10, 15, dark);
        p.line(8, 11, 6, 15, dark);
        break;
    case 1:  // float: an open umbrella
        for (int i = 0; i <= 14; ++i) {
            const double u = i - 7;
            p.thin(1 + i, 6 - std::sqrt(std::max(0.0, 49 - u * u)) * 0.7, 1 + i, 6,
                   i / 3 % 2 ? art.c("umbrella") : art.c("umbrella_light"));
        }
        p.line(8, 6, 8, 14, wood);
        p.line(8, 14, 6, 15, wood);
        break;
    case 2:  // bomb: a round bomb with a burning fuse
        p.disc(7, 9, 5.5, dark);
        p.disc(5, 7, 1.5, mid);
        p.rect(9, 2, 3, 2, metal);
        p.thin(11, 2, 13, 0, wood);
        p.disc(14, 1, 1.2, yellow);
        p.dot(15, 0, red);
        break;
    case 3:  // block: a figure with its arms spread wide, a T
        p.disc(8, 3, 2.5, skin);
        p.line(8, 5, 8, 11, tunic, 1);
        p.line(1, 7, 15, 7, skin);
        p.line(8, 11, 5, 15, dark);
        p.line(8, 11, 11, 15, dark);
        break;
    case 4:  // build: a stair of bricks rising to the right
        for (int i = 0; i < 4; ++i) {
            p.rect(1 + 3.5 * i, 12 - 3.5 * i, 4, 3, art.c("brick"));
            p.thin(1 + 3.5 * i, 12 - 3.5 * i, 5 + 3.5 * i, 12 - 3.5 * i, art.c("brick_light"));
        }
        break;
    case 5:  // tunnel: a wall with a round hole, a flat arrow going through it
        p.rect(6, 0, 6, 15, rock);
        p.disc(9, 8, 3.5, dark);
        p.line(0, 8, 14, 8, white);
        p.head(15, 8, 1, 0, white);
        break;
    case 6:  // mine: a pick held slanting down
        p.line(2, 14, 12, 4, wood, 1);
        p.line(7, 1, 15, 9, metal, 1);
        break;
    case 7:  // dig: a shovel pointing straight down into a hole
        p.line(8, 0, 8, 8, wood);
        p.line(5, 1, 11, 1, wood);
        p.rect(5, 8, 6, 4, metal);
        p.line(8, 12, 8, 14, metal);
        p.rect(2, 14, 4, 1.5, earth);
        p.rect(10, 14, 4, 1.5, earth);
        break;
    case 8:  // crawl: a square block with an arrow curving round it
        p.rect(5, 6, 6, 6, art.c("steel"));
        p.rect(5, 6, 6, 1, art.c("steel_light"));
        for (int i = 0; i <= 16; ++i) {
            const double a = Pi * (1.0 - i / 16.0);
            p.dot(8 + 6.5 * std::cos(a), 9 - 7 * std::sin(a), white);
            p.dot(8 + 6.5 * std::cos(a), 9.5 - 7 * std::sin(a), white);
        }
        p.head(14.5, 10, 0, 1, white);
        break;
    case 9:  // throw: a stone flying right with two streaks trailing behind it
        p.disc(12, 8, 3, art.c("stone"));
        p.thin(1, 5, 7, 5, mid);
        p.thin(1, 11, 7, 11, mid);
        break;
    case 10:  // long jump: a long low arc over a gap between two banks
        p.rect(0, 13, 4, 2.5, grass);
        p.rect(12, 13, 4, 2.5, grass);
        for (int i = 0; i <= 24; ++i)
            p.dot(1 + i * 0.5, 12 - std::sin(i / 24.0 * Pi) * 8, white);
        p.head(13, 12, 0.6, 1, white);
        break;
    case 11:  // drill: a pointed drill bit boring to the right
        for (int i = 0; i <= 8; ++i) {
            const double half = 4.0 * (8 - i) / 8.0;
            p.thin(6 + i, 8 - half, 6 + i, 8 + half, i % 3 == 0 ? art.c("steel_dark") : metal);
        }
        p.rect(0, 6, 5, 4, wood);
        p.dot(15, 8, yellow);
        break;
    case 12:  // ceiling jump: a figure hanging by its arms under a ceiling bar
        p.rect(0, 0, 16, 2, rockDark);
        p.line(6, 2, 7, 6, skin);
        p.line(10, 2, 9, 6, skin);
        p.disc(8, 7, 2, skin);
        p.line(8, 9, 8, 12, tunic, 1);
        p.line(8, 12, 6, 15, dark);
        p.line(8, 12, 10, 15, dark);
        break;
    default:  // high jump: a bold arrow shooting up from a spring plate
        p.rect(3, 14, 10, 1.5, metal);
        p.thin(4, 13, 12, 11, metal);
        p.thin(12, 11, 4, 9, metal);
        p.line(8, 9, 8, 2, white, 1);
        p.head(8, 0, 0, -1, white);
        break;
    }
}
