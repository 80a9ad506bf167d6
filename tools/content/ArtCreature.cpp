// The creature: a small round-headed figure in a tunic and a bright scarf, drawn from a pose
// (joint positions) so that its limbs move from frame to frame, and every state animation built
// from such poses. Nose, tied-back hair and the scarf's flying ends make its facing plain.
#include "tools/content/Art.h"
#include "tools/content/SpriteSheet.h"

#include <cmath>
#include <functional>

namespace {

constexpr double Pi = 3.14159265358979323846;
// A creature cell: 16 x 20 with the feet on the bottom row; the 12 x 17 creature box sits at
// cell x 2, so frames are placed at (-2, -20) from the creature's bottom-left corner.
constexpr int32_t CellW = 16, CellH = 20;

struct Point {
    int32_t x, y;
};

struct Pose {
    Point head{8, 5};
    Point neck{8, 9};
    Point hip{8, 13};
    Point backHand{6, 12}, frontHand{10, 12};
    Point backFoot{7, 19}, frontFoot{9, 19};
    Point backKnee{7, 16}, frontKnee{9, 16};
    bool blink = false;
    int32_t headRadius = 3;
};

struct Colours {
    uint32_t skin, hair, tunic, tunicDark, legs, legsDark, eye, outline, prop, propDark, metal, scarf;
};

Colours coloursOf(const ArtContext& art)
{
    return Colours{art.c("creature_skin"),       art.c("creature_hair"), art.c("creature_tunic"),
                   art.c("creature_tunic_dark"), art.c("creature_legs"), art.c("creature_legs_dark"),
                   art.c("creature_eye"),        art.c("outline"),       art.c("wood"),
                   art.c("wood_dark"),           art.c("metal"),         art.c("fire_bright")};
}

void drawPose(Canvas& c, const Pose& p, const Colours& k, int32_t dx = 0, int32_t dy = 0)
{
    auto L = [&](Point a, Point b, uint32_t col, int32_t t) {
        c.thickLine(a.x + dx, a.y + dy, b.x + dx, b.y + dy, t, col);
    };
    // Back limbs first, in the darker shades.
    L(p.neck, p.backHand, k.tunicDark, 1);
    L(p.hip, p.backKnee, k.legsDark, 2);
    L(p.backKnee, p.backFoot, k.legsDark, 1);
    c.set(p.backFoot.x + dx + 1, p.backFoot.y + dy, k.legsDark);
    // Body: a tunic widening towards the hip.
    L(p.neck, p.hip, k.tunic, 2);
    c.set(p.hip.x + dx - 1, p.hip.y + dy, k.tunic);
    c.set(p.hip.x + dx + 2, p.hip.y + dy, k.tunicDark);
    L(p.hip, p.frontKnee, k.legs, 2);
    L(p.frontKnee, p.frontFoot, k.legs, 1);
    c.set(p.frontFoot.x + dx + 1, p.frontFoot.y + dy, k.legs);
    // A bright scarf knotted at the neck, its ends flying out behind, and a head with a nose
    // and an eye at the front and the hair tied back: at 1x the figure shows which way it faces.
    c.fill(p.neck.x + dx - 1, p.neck.y + dy, 3, 1, k.scarf);
    c.thickLine(p.neck.x + dx - 1, p.neck.y + dy, p.neck.x + dx - 4, p.neck.y + dy + 1, 1, k.scarf);
    c.set(p.neck.x + dx - 5, p.neck.y + dy + 2, k.scarf);
    c.disc(p.head.x + dx, p.head.y + dy, p.headRadius, k.skin);
    c.fill(p.head.x + dx - p.headRadius, p.head.y + dy - p.headRadius, 2 * p.headRadius + 1, 2, k.hair);
    c.fill(p.head.x + dx - p.headRadius - 1, p.head.y + dy - 2, 1, 3, k.hair);
    c.set(p.head.x + dx - p.headRadius - 2, p.head.y + dy, k.hair);
    c.set(p.head.x + dx + 1, p.head.y + dy - p.headRadius - 1, k.hair);
    c.set(p.head.x + dx + p.headRadius + 1, p.head.y + dy + 1, k.skin);
    if (!p.blink)
        c.set(p.head.x + dx + 2, p.head.y + dy, k.eye);
    L(p.neck, p.frontHand, k.skin, 1);
    c.set(p.frontHand.x + dx, p.frontHand.y + dy, k.skin);
}

Canvas cell(int32_t w = CellW, int32_t h = CellH) { return Canvas(w, h); }

Canvas posed(const Pose& p, const Colours& k, int32_t w = CellW, int32_t h = CellH, int32_t dx = 0, int32_t dy = 0)
{
    Canvas c = cell(w, h);
    drawPose(c, p, k, dx, dy);
    c.outline(k.outline);
    return c;
}

int32_t r(double v) { return static_cast<int32_t>(std::lround(v)); }

// One step of the walk cycle (f of n): legs swing opposite, arms against the legs, a small bob.
Pose walkPose(int32_t f, int32_t n)
{
    Pose p;
    const double t = 2.0 * Pi * f / n;
    const double s = std::sin(t);
    const int32_t bob = (f % (n / 2) == n / 4) ? -1 : 0;
    p.head.y += bob;
    p.neck.y += bob;
    p.hip.y += bob;
    p.frontFoot = {8 + r(3.0 * s), 19 - (s > 0.3 ? 1 : 0)};
    p.backFoot = {8 - r(3.0 * s), 19 - (s < -0.3 ? 1 : 0)};
    p.frontKnee = {8 + r(2.0 * s) + 1, 16 + bob};
    p.backKnee = {8 - r(2.0 * s) + 1, 16 + bob};
    p.frontHand = {8 - r(2.5 * s) + 1, 12 + bob};
    p.backHand = {8 + r(2.5 * s) - 1, 12 + bob};
    p.blink = f == n - 1;
    return p;
}

// Adds n frames made by make(i) facing right, and the same mirrored; returns both lists.
void facingPair(SpriteSheet& s, int32_t n, const std::function<Canvas(int32_t)>& make, int32_t ox, int32_t oy,
                std::vector<int32_t>* right, std::vector<int32_t>* left)
{
    std::vector<Canvas> pictures;
    for (int32_t i = 0; i < n; ++i)
        pictures.push_back(make(i));
    for (int32_t i = 0; i < n; ++i)
        right->push_back(s.addFrame(pictures[i], ox, oy));
    for (int32_t i = 0; i < n; ++i)
        left->push_back(s.addFrame(pictures[i], ox, oy, true));
}

std::vector<int32_t> plain(SpriteSheet& s, int32_t n, const std::function<Canvas(int32_t)>& make, int32_t ox,
                           int32_t oy)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i)
        out.push_back(s.addFrame(make(i), ox, oy));
    return out;
}

void add(const ArtContext& art, uint32_t animationId, uint32_t sheetId, const SpriteSheet& s)
{
    art.myArchive.addImage(sheetId, s.sheet());
    art.myArchive.addAnimation(animationId, s.animation(), s.sequenceLengths());
}

constexpr int16_t Tick = 60;  // creature frames advance by the level's step, the time is nominal
// The fuse-out frame at which the creature explodes: five before the sequence's end.
constexpr int32_t FuseBangFrame = 5;
// Walking frames of the carve-ahead animation: two pixels each, at most the dig width in all.
constexpr int32_t CarveAheadWalkFrames = DigWidth / 2;

void addDefaultCreature(const ArtContext& art, const Colours& k)
{
    SpriteSheet s;
    std::vector<int32_t> walkR, walkL;
    facingPair(
        s, 8, [&](int32_t f) { return posed(walkPose(f, 8), k); }, -2, -20, &walkR, &walkL);
    // Exit: a cheer with both arms, then the figure sinks into the doorway.
    std::vector<int32_t> exitFrames = plain(
        s, 8,
        [&](int32_t f) {
            Pose p;
            const int32_t up = f % 2 == 0 ? 6 : 7;
            p.frontHand = {12, up};
            p.backHand = {4, up};
            Canvas c = posed(p, k, CellW, CellH, 0, f >= 3 ? (f - 2) * 3 : 0);
            for (int32_t y = 20 - (f >= 3 ? (f - 2) * 3 : 0); y < CellH; ++y)
                c.fill(0, y, CellW, 1, Canvas_Key);
            return c;
        },
        -2, -20);
    // Fuse out: hands to the head, shaking harder, the head swelling before the bang. The
    // creature explodes when the sequence is five frames from its end, at FuseBangFrame, so the
    // swelling and the flash come before it; the frames after it are never seen.
    std::vector<int32_t> fuse = plain(
        s, FuseBangFrame + 5,
        [&](int32_t f) {
            Pose p;
            p.frontHand = {11, 4};
            p.backHand = {5, 4};
            p.headRadius = f >= FuseBangFrame - 2 ? 4 : 3;
            const int32_t shake = (f % 2 == 0 ? -1 : 1) * (f >= 2 ? 1 : 0);
            Canvas c = posed(p, k, CellW, CellH, shake, 0);
            if (f >= FuseBangFrame - 1)
                c.disc(8, 4, f - FuseBangFrame + 3, art.c("fire_bright"));
            return c;
        },
        -2, -20);
    // Drown: sinking with the arms waving, the water rising over the body.
    std::vector<int32_t> drown = plain(
        s, 10,
        [&](int32_t f) {
            Pose p;
            p.frontHand = {12, f % 2 == 0 ? 5 : 8};
            p.backHand = {4, f % 2 == 0 ? 8 : 5};
            Canvas c = posed(p, k, CellW, CellH, 0, f * 2);
            const int32_t water = 16 - f / 2;
            for (int32_t y = water; y < CellH; ++y)
                for (int32_t x = 0; x < CellW; ++x)
                    if (c.at(x, y) != Canvas_Key || (y == water && (x + f) % 3 != 0))
                        c.set(x, y, y == water ? art.c("water_light") : art.c("water"));
            return c;
        },
        -2, -20);
    // Fall: arms up, flailing.
    std::vector<int32_t> fall = plain(
        s, 4,
        [&](int32_t f) {
            Pose p;
            p.frontHand = {12, f % 2 == 0 ? 3 : 5};
            p.backHand = {4, f % 2 == 0 ? 5 : 3};
            p.frontFoot = {10, f < 2 ? 18 : 19};
            p.backFoot = {6, f < 2 ? 19 : 18};
            return posed(p, k);
        },
        -2, -20);
    // Trap death: a puff of smoke that grows and thins.
    std::vector<int32_t> trapped = plain(
        s, 8,
        [&](int32_t f) {
            Canvas c = cell();
            if (f < 2) {
                Pose p;
                p.frontHand = {13, 7};
                p.backHand = {3, 7};
                drawPose(c, p, k);
            }
            const int32_t radius = 2 + f;
            for (int32_t i = 0; i < 10; ++i) {
                const double a = 2.0 * Pi * i / 10.0 + f * 0.4;
                const int32_t px = 8 + r(std::cos(a) * radius * 0.8), py = 12 + r(std::sin(a) * radius * 0.7);
                if (f < 6 || i % 2 == 0)
                    c.disc(px, py, f < 4 ? 2 : 1, i % 3 == 0 ? art.c("smoke_dark") : art.c("smoke"));
            }
            return c;
        },
        -2, -20);
    // Splat: squashed flatter each frame into a puddle.
    std::vector<int32_t> splat = plain(
        s, 8,
        [&](int32_t f) {
            Canvas c = cell();
            const int32_t height = std::max(2, 12 - 2 * f), width = std::min(16, 8 + f);
            c.fill(8 - width / 2, CellH - height, width, height, k.tunic);
            c.fill(8 - width / 2, CellH - height, width, std::max(1, height / 3), k.skin);
            c.fill(8 - width / 2 - 1, CellH - 1, width + 2, 1, k.tunicDark);
            c.outline(k.outline);
            return c;
        },
        -2, -20);
    // Climb, facing the wall on the right: hands reach up in turn, knees pull up.
    std::vector<int32_t> climbR, climbL;
    facingPair(
        s, 8,
        [&](int32_t f) {
            Pose p;
            const int32_t phase = f % 4;
            p.head = {9, 5};
            p.neck = {9, 9};
            p.hip = {8, 13};
            p.frontHand = {12, phase < 2 ? 3 : 6};
            p.backHand = {12, phase < 2 ? 7 : 3};
            p.frontKnee = {11, phase < 2 ? 14 : 16};
            p.frontFoot = {12, phase < 2 ? 17 : 19};
            p.backKnee = {10, phase < 2 ? 16 : 14};
            p.backFoot = {12, phase < 2 ? 19 : 17};
            return posed(p, k, CellW, CellH, 0, f < 4 ? 0 : -1);
        },
        -2, -20, &climbR, &climbL);
    // Sequence 8 has the wall on the left (mirrored), 9 on the right.
    s.addSequence(walkR, Tick);
    s.addSequence(walkL, Tick);
    s.addSequence(exitFrames, Tick);
    s.addSequence(fuse, Tick);
    s.addSequence(drown, Tick);
    s.addSequence(fall, Tick);
    s.addSequence(trapped, Tick);
    s.addSequence(splat, Tick);
    s.addSequence(climbL, Tick);
    s.addSequence(climbR, Tick);
    add(art, 0x03000391, 373, s);
}

// A two-facing state animation: n frames facing right as sequence 0, mirrored as sequence 1,
// and any extra sequences after.
void addFacing(const ArtContext& art, uint32_t id, uint32_t sheet, int32_t n,
               const std::function<Canvas(int32_t)>& make, int32_t w = CellW, int32_t h = CellH)
{
    SpriteSheet s;
    std::vector<int32_t> right, left;
    facingPair(s, n, make, -(w - 12) / 2, -h, &right, &left);
    s.addSequence(right, Tick);
    s.addSequence(left, Tick);
    add(art, id, sheet, s);
}

void addStates(const ArtContext& art, const Colours& k)
{
    // Float: an open umbrella, swaying.
    {
        SpriteSheet s;
        s.addSequence(plain(
                          s, 6,
                          [&](int32_t f) {
                              Canvas c(CellW, 28);
                              const int32_t sway = f < 3 ? f - 1 : 4 - f;
                              Pose p;
                              p.frontHand = {9, 10};
                              p.backHand = {7, 10};
                              drawPose(c, p, k, 0, 8);
                              c.line(8 + sway, 2, 8, 17, k.propDark);
                              for (int32_t i = -7; i <= 7; ++i) {
                                  const int32_t top = 2 + (i * i) / 12;
                                  c.fill(8 + sway + i, top, 1, 3 - (i * i) / 25,
                                         (i + 7) / 3 % 2 == 0 ? art.c("umbrella") : art.c("umbrella_light"));
                              }
                              c.outline(k.outline);
                              return c;
                          },
                          -2, -28),
                      Tick);
        add(art, 0x03000308, 802, s);
    }
    // Block: arms spread wide, tapping a foot.
    {
        SpriteSheet s;
        s.addSequence(plain(
                          s, 4,
                          [&](int32_t f) {
                              Pose p;
                              p.frontHand = {14, f % 2 == 0 ? 9 : 10};
                              p.backHand = {2, f % 2 == 0 ? 9 : 10};
                              p.frontFoot = {11, f == 1 ? 18 : 19};
                              p.backFoot = {5, 19};
                              p.frontKnee = {10, 16};
                              p.backKnee = {6, 16};
                              return posed(p, k);
                          },
                          -2, -20),
                      Tick);
        add(art, 0x03000121, 585, s);
    }
    // Clear down: digging with a shovel. The ground is cleared at the last frame, so the blade
    // is pushed down at frames 6 and 7 and the earth flies at frame 7.
    {
        SpriteSheet s;
        s.addSequence(plain(
                          s, 8,
                          [&](int32_t f) {
                              Pose p;
                              const int32_t d = f >= 6 ? 2 : 0;
                              p.head.y += d;
                              p.neck.y += d;
                              p.frontHand = {10, 13 + d};
                              p.backHand = {9, 10 + d};
                              p.frontKnee = {10, 16};
                              p.backKnee = {6, 16};
                              Canvas c = cell();
                              drawPose(c, p, k);
                              c.line(10, 8 + d, 10, 18 + d / 2, k.propDark);
                              c.fill(9, 17 + d / 2, 3, 3 - d / 2, k.metal);
                              if (f == 7) {
                                  c.set(3, 15, art.c("earth"));
                                  c.set(13, 14, art.c("earth"));
                              }
                              c.outline(k.outline);
                              return c;
                          },
                          -2, -20),
                      Tick);
        add(art, 0x03000142, 321, s);
    }
    // Build: kneel with a brick, lay it, stand and step up; sequence 2 is the shrug when out of
    // bricks. The brick is laid three frames before the sequence's end (frame 5 of 8), the step
    // up onto it is the last frame, so the hands hold the brick down to frame 5 and are empty
    // after it.
    {
        SpriteSheet s;
        auto build = [&](int32_t f) {
            Pose p;
            constexpr int32_t kneels[8] = {0, 1, 1, 2, 3, 3, 2, 0};
            const int32_t kneel = kneels[f];
            const int32_t down = kneel > 1 ? 2 : kneel;
            p.head.y += down;
            p.neck.y += down;
            p.hip.y += down;
            p.frontHand = {10 + kneel, 12 + down};
            p.backHand = {8 + kneel, 13 + down};
            Canvas c = cell();
            drawPose(c, p, k);
            if (f <= 5)
                c.fill(p.frontHand.x, p.frontHand.y - 1, 4, 2, art.c("brick"));
            c.outline(k.outline);
            return c;
        };
        std::vector<int32_t> right, left;
        facingPair(s, 8, build, -2, -20, &right, &left);
        std::vector<int32_t> shrug = plain(
            s, 4,
            [&](int32_t f) {
                Pose p;
                p.frontHand = {12, f % 2 == 0 ? 8 : 7};
                p.backHand = {4, f % 2 == 0 ? 8 : 7};
                p.head.y += f % 2;
                return posed(p, k);
            },
            -2, -20);
        s.addSequence(right, Tick);
        s.addSequence(left, Tick);
        s.addSequence(shrug, Tick);
        add(art, 0x03000313, 771, s);
    }
    // Clear ahead: punching forward with both fists in turn. The terrain ahead is cleared at the
    // last frame, so the front fist strikes at frames 6 and 7 with its spark at frame 7; the back
    // fist swings in between.
    addFacing(art, 0x030001C5, 619, 8, [&](int32_t f) {
        Pose p;
        const bool front = f >= 6, back = f == 2 || f == 3;
        p.frontHand = {front ? 15 : 11, 10};
        p.backHand = {back ? 15 : 11, 11};
        p.frontFoot = {11, 19};
        p.backFoot = {5, 19};
        p.frontKnee = {10, 16};
        p.backKnee = {6, 16};
        Canvas c = posed(p, k);
        if (f == 7)
            c.set(15, 8, art.c("spark"));
        return c;
    });
    // Diagonal carve: a pick swung overhead and down to the front.
    addFacing(art, 0x030002FC, 759, 8, [&](int32_t f) {
        Pose p;
        const double a = (f < 4 ? f : 8 - f) * Pi / 6.0;  // 0 overhead .. down in front
        const Point hand{8 + r(std::sin(a) * 5.0), 9 - r(std::cos(a) * 5.0)};
        p.frontHand = hand;
        p.backHand = {hand.x - 1, hand.y + 1};
        Canvas c = cell();
        drawPose(c, p, k);
        const Point tip{hand.x + r(std::sin(a + 0.6) * 5.0), hand.y - r(std::cos(a + 0.6) * 5.0)};
        c.line(hand.x, hand.y, tip.x, tip.y, k.propDark);
        c.line(tip.x - 2, tip.y, tip.x + 2, tip.y + 1, k.metal);
        c.outline(k.outline);
        return c;
    });
    // Zone crawl: on hands and knees; the same crawl turned onto walls and under ceilings.
    {
        SpriteSheet s;
        auto crawl = [&](int32_t f) {
            Canvas c = cell();
            const int32_t step = f % 2;
            Pose p;
            p.head = {12, 13};
            p.neck = {10, 15};
            p.hip = {5, 15};
            p.frontHand = {12 + step, 19};
            p.backHand = {10 - step, 19};
            p.frontKnee = {6 - step, 19};
            p.backKnee = {4 + step, 19};
            p.frontFoot = {2, 18};
            p.backFoot = {2, 19};
            drawPose(c, p, k);
            c.outline(k.outline);
            return c;
        };
        const int32_t quarterOf[8] = {0, 0, 1, 3, 2, 2, 3, 1};
        const bool mirrorOf[8] = {false, true, false, true, true, false, true, false};
        for (int32_t seq = 0; seq < 8; ++seq) {
            std::vector<int32_t> frames;
            for (int32_t f = 0; f < 4; ++f)
                frames.push_back(s.addFrame(rotated(crawl(f), quarterOf[seq]), -2, -20, mirrorOf[seq]));
            s.addSequence(frames, Tick);
        }
        add(art, 0x030001A0, 742, s);
    }
    // Throw: wind up, throw a stone at frame 5, follow through.
    addFacing(art, 0x03000149, 442, 8, [&](int32_t f) {
        Pose p;
        const Point hands[8] = {{10, 12}, {7, 10}, {4, 7}, {5, 4}, {9, 3}, {14, 6}, {13, 10}, {11, 12}};
        p.frontHand = hands[f];
        p.backHand = {7, 12};
        p.frontFoot = {11, 19};
        p.backFoot = {5, 19};
        Canvas c = cell();
        drawPose(c, p, k);
        if (f < 5)
            c.disc(hands[f].x, hands[f].y, 1, art.c("stone"));
        c.outline(k.outline);
        return c;
    });
    // Long jump: frame 0 the crouch at take-off; the jump then holds frame 1 while rising and,
    // from frame 2 on, frame 3 while falling, so 1 stretches out forward, 2 is the top of the
    // arc and 3 reaches the legs down for the landing. Frames 4 and 5 are only passed through.
    addFacing(art, 0x03000194, 331, 6, [&](int32_t f) {
        Pose p;
        if (f == 0) {
            p.head.y += 3;
            p.neck.y += 3;
            p.hip.y += 2;
            p.frontHand = {11, 15};
            p.backHand = {5, 15};
        } else if (f < 3) {
            p.head = {10, 6};
            p.neck = {9, 9};
            p.hip = {7, 12};
            p.frontHand = {14, f == 1 ? 5 : 7};
            p.backHand = {12, f == 1 ? 7 : 9};
            p.frontKnee = {10, 14};
            p.frontFoot = {12, 16};
            p.backKnee = {4, 14};
            p.backFoot = {1, 15};
        } else {
            p.head = {9, 6};
            p.neck = {9, 10};
            p.hip = {8, 13};
            p.frontHand = {12, 5};
            p.backHand = {4, 6};
            p.frontKnee = {11, 16};
            p.frontFoot = {12, 19};
            p.backKnee = {7, 16};
            p.backFoot = {8, 19};
        }
        return posed(p, k);
    });
    // Carve ahead: frames 0-7 drive a drill into the wall, 8-13 walk on. The carving frames cut
    // the dig shape twice, from one column into the body to 23 columns ahead; every walking frame
    // lasts two steps of a pixel, so six of them carry the front foot 12 columns, no further than
    // the cut reaches, and the next carve starts where the feet stand.
    addFacing(art, 0x0300011B, 641, 8 + CarveAheadWalkFrames, [&](int32_t f) {
        if (f >= 8)
            return posed(walkPose(f - 8, CarveAheadWalkFrames), k);
        Pose p;
        p.frontHand = {12, 11};
        p.backHand = {11, 12};
        p.frontFoot = {11, 19};
        p.backFoot = {5, 19};
        Canvas c = cell();
        drawPose(c, p, k, f % 2 == 0 ? 0 : -1, 0);
        c.fill(11, 10, 3, 3, k.metal);
        c.line(14, 11, 15, 11, f % 2 == 0 ? art.c("spark") : k.metal);
        c.outline(k.outline);
        return c;
    });
    // Ceiling jump: both arms straight up, the legs kicking. The sequence loops through the whole
    // rise and the hang under the ceiling, so none of its frames crouches.
    addFacing(art, 0x03000190, 486, 6, [&](int32_t f) {
        Pose p;
        p.frontHand = {10, 1};
        p.backHand = {7, 1};
        p.frontFoot = {f % 2 == 0 ? 9 : 10, 18};
        p.backFoot = {f % 2 == 0 ? 7 : 6, 19};
        return posed(p, k);
    });
    // High jump: a spring under the feet compresses and throws the creature up.
    addFacing(
        art, 0x0300013B, 503, 6,
        [&](int32_t f) {
            Canvas c = cell(CellW, 24);
            const int32_t squeeze = f < 3 ? f : 5 - f;
            Pose p;
            p.frontHand = {12, 6};
            p.backHand = {4, 6};
            drawPose(c, p, k, 0, squeeze - 2);
            for (int32_t i = 0; i < 3; ++i)
                c.line(5, 19 + i * 2 - squeeze / 2, 11, 20 + i * 2 - squeeze / 2, k.metal);
            c.outline(k.outline);
            return c;
        },
        CellW, 24);
}

}  // namespace

void addCreatureArt(const ArtContext& art)
{
    const Colours k = coloursOf(art);
    addDefaultCreature(art, k);
    addStates(art, k);
}
