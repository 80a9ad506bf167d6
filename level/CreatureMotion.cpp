// The tests and moves that the creature states share: landing, the probe of the terrain ahead, the
// climber's wall measure, moving and turning, the start of a fall, the exit and out-of-level
// tests and the contact with traps. Every probe tests at most 14 points of the masks.
#include "level/LevelWorld.h"

#include "core/math/Fixed.h"
#include "draw2d/Image.h"
#include "level/TrapTypes.h"

#include <cstdint>

namespace {

// Measures how a creature's box sits against the solid points of the level and turns the answer
// into moves and state changes. The two searches, run and first, serve probeSurface and
// measureWallGap, which only report an offset that the caller applies to x or y. Landing, falling,
// exits and traps pass their outcome to setCreatureState; that clears the counter, so a counter
// still needed must be read before it. A creature's position is its left column and its feet row,
// with the body above. Methods taking a creature index do nothing when isCreature refuses it.
constexpr int32_t ProbeReach = 7;  // the searches test c = 0 .. 6

// How many consecutive c from 0 have a solid point.
template <typename Point>
int32_t run(const LevelWorld& w, Point point)
{
    int32_t c = 0;
    // The count ends at the first free point, so 7 means seven or more solid points in a row,
    // which callers treat as a wall and not a step.
    while (c < ProbeReach) {
        int32_t x, y;
        point(c, &x, &y);
        if (!w.isSolid(x, y))
            break;
        ++c;
    }
    return c;
}

// The smallest c with a solid point, or 7.
template <typename Solid>
int32_t first(Solid solid)
{
    // Since c ends at 6, the result 7 can only mean that nothing solid was found in reach.
    for (int32_t c = 0; c < ProbeReach; ++c) {
        if (solid(c))
            return c;
    }
    return ProbeReach;
}

}  // namespace

int32_t LevelWorld::distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Widened before subtracting and capped before the root, so a far pair gives 46340 at most.
    // Offsets of 3 and 4 give 5.
    const int64_t dx = static_cast<int64_t>(x1) - x2;
    const int64_t dy = static_cast<int64_t>(y1) - y2;
    const int64_t squared = dx * dx + dy * dy;
    return isqrt(squared > INT32_MAX ? INT32_MAX : static_cast<int32_t>(squared));
}

// Puts the feet in the top solid row, then picks the state that follows the fall. Nothing happens
// while both foot columns are free at y.
void LevelWorld::landCreature(int32_t limit, int32_t i)
{
    if (!isCreature(i))
        return;
    const int32_t x = *myCreatureX.at(i);
    int32_t& y = *myCreatureY.at(i);
    if (!isSolid(x, y) && !isSolid(x + CreatureWidth, y))
        return;
    // Climbs to the first row free under both feet, then steps back one. With y = 100 and rows 97
    // to 100 solid, k stops at 4 and y becomes 97. If no free row lies within limit, y stays, but
    // the state below still changes.
    for (int32_t k = 0; k < limit; ++k) {
        if (!isSolid(x, y - k) && !isSolid(x + CreatureWidth, y - k)) {
            y = y - k + 1;
            break;
        }
    }
    // A counter of 66 or more splats, even over water, as this test comes first. The water test
    // uses the corrected y, and a creature in FuseOut keeps its state.
    if (*myCreatureCounter.at(i) > 65)
        setCreatureState(CreatureState_Splat, i);
    else if (pointInWaterZone(x, y))
        setCreatureState(CreatureState_Drown, i);
    else if (*myCreatureState.at(i) != CreatureState_FuseOut)
        setCreatureState(CreatureState_Walk, i);
}

// Returns the signed shift that keeps a crawler or walker against its surface: along y for
// directions 2, 3, 8 and 9, along x for the wall directions 4 to 7. Magnitudes 1 to 6 are steps to
// follow; 7 and -7 mean a corner, where stepZoneCrawl changes direction.
int32_t LevelWorld::probeSurface(int32_t i) const
{
    if (!isCreature(i))
        return 0;
    const int32_t x = *myCreatureX.at(i);
    const int32_t y = *myCreatureY.at(i);
    auto solid = [this](int32_t px, int32_t py) { return isSolid(px, py); };
    int32_t a = 0;
    switch (*myCreatureDir.at(i)) {
    // Moving left, terrain ahead wins over the ground below. Three solid rows above the feet at x
    // give 3, a step up; with none, and the first ground at y + 2, the result is -2, a step down.
    case 2:
        a = run(*this, [=](int32_t c, int32_t* px, int32_t* py) {
            *px = x;
            *py = y - 1 - c;
        });
        if (a > 0)
            return a;
        return -first([&](int32_t c) { return solid(x + 12, y + c) || solid(x, y + c); });
    case 3:
        a = run(*this, [=](int32_t c, int32_t* px, int32_t* py) {
            *px = x + 12;
            *py = y - 1 - c;
        });
        if (a > 0)
            return a;
        return -first([&](int32_t c) { return solid(x, y + c) || solid(x + 12, y + c); });
    // Going up a wall on the left: terrain in the way at head height pushes right (positive),
    // otherwise the distance to the wall pulls left (negative).
    case 4:
        a = run(*this, [=](int32_t c, int32_t* px, int32_t* py) {
            *px = x + 1 + c;
            *py = y - 17;
        });
        if (a > 0)
            return a;
        return -first([&](int32_t c) { return solid(x - c, y); });
    // The same climb with the wall on the right, so both signs are reversed.
    case 5:
        a = run(*this, [=](int32_t c, int32_t* px, int32_t* py) {
            *px = x + 11 - c;
            *py = y - 18;
        });
        if (a > 0)
            return -a;
        return first([&](int32_t c) { return solid(x + 12 + c, y); });
    // Going down a wall on the right, the wall is looked for first. Only when it touches at x + 12
    // is the terrain under the body counted, so a lost wall outranks the floor.
    case 6:
        a = first([&](int32_t c) { return solid(x + 12 + c, y); });
        if (a > 0)
            return a;
        return -run(*this, [=](int32_t c, int32_t* px, int32_t* py) {
            *px = x + 11 - c;
            *py = y;
        });
    case 7:
        a = first([&](int32_t c) { return solid(x - c, y); });
        if (a > 0)
            return -a;
        return run(*this, [=](int32_t c, int32_t* px, int32_t* py) {
            *px = x + 1 + c;
            *py = y;
        });
    // Hanging under a surface and moving left: solid rows from y - 16 downwards at the leading
    // column push down, otherwise the trailing column measures how far up the underside lies.
    case 8:
        a = run(*this, [=](int32_t c, int32_t* px, int32_t* py) {
            *px = x;
            *py = y - 16 + c;
        });
        if (a > 0)
            return a;
        return -first([&](int32_t c) { return solid(x + 12, y - 17 - c); });
    case 9:
        a = run(*this, [=](int32_t c, int32_t* px, int32_t* py) {
            *px = x + 12;
            *py = y - 16 + c;
        });
        if (a > 0)
            return a;
        return -first([&](int32_t c) { return solid(x + 1, y - 17 - c); });
    default: return 0;
    }
}

// The result is a shift for x towards contact with the wall. Facing right, solid points at x + 11
// and x + 10 give -2; with x + 11 free and the first solid point at x + 16, it gives 3. Other
// directions are measured to the left with the signs reversed.
int32_t LevelWorld::measureWallGap(int32_t i) const
{
    if (!isCreature(i))
        return 0;
    const int32_t x = *myCreatureX.at(i);
    const int32_t y = *myCreatureY.at(i);
    if (*myCreatureDir.at(i) == CreatureDir_Right) {
        const int32_t a = run(*this, [=](int32_t c, int32_t* px, int32_t* py) {
            *px = x + 11 - c;
            *py = y;
        });
        if (a > 0)
            return -a;
        return first([&](int32_t c) { return isSolid(x + 13 + c, y); });
    }
    const int32_t a = run(*this, [=](int32_t c, int32_t* px, int32_t* py) {
        *px = x + 1 + c;
        *py = y;
    });
    if (a > 0)
        return a;
    return -first([&](int32_t c) { return isSolid(x - 1 - c, y); });
}

// Moves n columns the way the creature heads. The wall directions 4 to 7 leave x alone, as the
// crawl moves y there.
void LevelWorld::moveCreatureX(int32_t i, int32_t n)
{
    if (!isCreature(i))
        return;
    const int32_t dir = *myCreatureDir.at(i);
    if (dir == 3 || dir == 9)
        *myCreatureX.at(i) += n;
    else if (dir == 2 || dir == 8)
        *myCreatureX.at(i) -= n;
}

// Any direction other than right turns to right, so a creature in a wall or underside direction
// ends up facing right.
void LevelWorld::turnCreature(int32_t i)
{
    if (!isCreature(i))
        return;
    int32_t& dir = *myCreatureDir.at(i);
    const bool toLeft = dir == CreatureDir_Right;
    dir = toLeft ? CreatureDir_Left : CreatureDir_Right;
    if (Animation* a = *myCreatureAnims.at(i))
        a->setSequence(toLeft ? 1 : 0, -1);
}

// The float skill is a lasting flag, so it takes effect at each fall begun here.
void LevelWorld::startFall(int32_t i)
{
    if (!isCreature(i))
        return;
    setCreatureState(*myCreatureFloater.at(i) ? CreatureState_Float : CreatureState_Fall, i);
}

// Tests the exits in order and starts the leaving on the first hit. The saved count rises on each
// hit, even if setCreatureState refuses the change, so ask only for creatures not yet leaving.
bool LevelWorld::creatureAtExit(int32_t i)
{
    if (!isCreature(i))
        return false;
    // The back foot.
    const int32_t px = *myCreatureX.at(i) + (*myCreatureDir.at(i) == CreatureDir_Right ? 0 : CreatureWidth);
    const int32_t py = *myCreatureY.at(i);
    // The shorter list sets the limit, so an x without its y is not read.
    const int32_t exits = myExitX.length() < myExitY.length() ? myExitX.length() : myExitY.length();
    for (int32_t e = 0; e < exits; ++e) {
        if (pointInRect(px, py, *myExitX.at(e) + myExitBox[0], *myExitY.at(e) + myExitBox[1], myExitBox[2],
                        myExitBox[3])) {
            setCreatureState(CreatureState_Exit, i);
            myCreaturesSaved = static_cast<uint8_t>(myCreaturesSaved + 1);
            return true;
        }
    }
    return false;
}

// Row 0 and above already count as out. At the bottom, a level 160 high and a height of 17 keep y
// = 176 inside and put 177 outside.
bool LevelWorld::creatureOutOfLevel(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    return x > myLevelWidth || static_cast<int64_t>(x) + width < 0 || y < 1 ||
           static_cast<int64_t>(y) - height > static_cast<int64_t>(myLevelHeight) - 1;
}

// Tests the creature against the traps in list order, setting a trap's state to 1 on contact. The
// creature may be gone afterwards, with its animation deleted, so callers must check the state
// before going on, as stepZoneCrawl does.
void LevelWorld::checkTrapContact(int32_t i)
{
    if (!isCreature(i))
        return;
    const int32_t x = *myCreatureX.at(i);
    const int32_t y = *myCreatureY.at(i);
    const int32_t bx = x;
    const int32_t by = y - CreatureHeight;
    int32_t traps = myTrapAnimations.length();
    const int32_t lists[] = {myTrapX.length(), myTrapY.length(), myTrapType.length(), myTrapStates.length()};
    for (int32_t n : lists)
        traps = n < traps ? n : traps;
    for (int32_t t = 0; t < traps; ++t) {
        const int32_t tx = *myTrapX.at(t);
        const int32_t ty = *myTrapY.at(t);
        const int32_t type = *myTrapType.at(t);
        const Animation* animation = *myTrapAnimations.at(t);
        uint8_t& trapState = *myTrapStates.at(t);
        // In theme 2 a falling creature meets only snappers, through a wider box than the one a
        // walker has to touch.
        if (*myCreatureState.at(i) == CreatureState_Fall && myTheme == 2) {
            // A trap whose animation has not been made yet cannot tell its frame: it flings nothing.
            if (type != TrapType_Snapper || !animation)
                continue;
            if (rectsOverlap(bx, by, CreatureWidth, CreatureHeight, tx, ty + 5, 30, 5)) {
                // From frame 3 on the snapper no longer flings, and the search ends here for this
                // call.
                if (animation->frame() >= 3)
                    return;
                trapState = 1;
                setCreatureState(CreatureState_Flung, i);
                return;
            }
            continue;
        }
        switch (type) {
        case TrapType_Snapper:
            if (rectsOverlap(bx, by, CreatureWidth, CreatureHeight, tx + 4, ty + 1, 3, 3)) {
                trapState = 1;
                return;
            }
            break;
        case TrapType_Grabber: {
            // The image width narrows the box from both sides: a width of 5 starts it at tx + 6
            // and leaves 27 - 15 = 12 columns. Without an image it is 27 wide from tx + 1.
            const int32_t w = myTrapImage ? myTrapImage->width() : 0;
            if (rectsOverlap(bx, by, CreatureWidth, CreatureHeight, tx + w + 1, ty + 56, 27 - 3 * w, 10)) {
                trapState = 1;
                return;
            }
            break;
        }
        case TrapType_Crusher:
            // This box reaches 17 rows below the feet.
            if (rectsOverlap(x, y, CreatureWidth, CreatureHeight, tx + 20, ty + 80, 2, 5)) {
                trapState = 1;
                return;
            }
            break;
        case TrapType_Contact: {
            if (!animation)
                break;
            const int32_t w = animation->boundsWidth();
            const int32_t h = animation->boundsHeight();
            if (rectsOverlap(tx, ty, w, 2, bx, by, CreatureWidth, CreatureHeight))
                trapState = 1;
            // Touching the top strip only arms the trap. The creature is taken at frame 2, when
            // the point just above its feet lies in one of the 62-wide boxes at either end, which
            // may happen in the same call as the arming.
            if (trapState && animation->frame() == 2 &&
                (pointInRect(x, y - 1, tx, ty - h, 62, h) || pointInRect(x, y - 1, tx + w - 62, ty - h, 62, h))) {
                // The state goes first, since it counts the creature as gone; creatureGone then
                // frees the animation and moves the lock.
                setCreatureState(CreatureState_Gone, i);
                creatureGone(i);
            }
            break;
        }
        case TrapType_Carrier:
            if (carrierContact(t, i))
                return;
            break;
        default: break;
        }
    }
}
