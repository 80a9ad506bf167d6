// The creature jumps (long, high and up to a ceiling) and the zone crawl, in which a creature
// walks around the outline of block zones, up their sides and along their undersides.
//
// The jumps keep their vertical speed in the counter as 16.16 pixels per step, negative upwards
// (the ceiling jump's is positive upwards and -1 marks hanging under a ceiling). None of these
// states changes the terrain.
#include "level/LevelWorld.h"

namespace {

constexpr int32_t Gravity = 12500;  // per step, for the long and high jumps
constexpr int32_t CeilingJumpSlowdown = 50000;
constexpr int32_t Hanging = -1;
constexpr int32_t LongJumpSpeedX = 6;
constexpr int32_t HighJumpSpeedX = 2;
constexpr int32_t LongJumpBackOff = 7;
constexpr int32_t CeilingReach = 10;  // rows above the head a hanging creature keeps to

// Zone-crawl animation sequence of each direction 2 to 9.
constexpr int32_t CrawlSequence[10] = {0, 0, 1, 0, 6, 7, 2, 3, 5, 4};

// One step of a long or high jump: dx sideways, the speed down, gravity on the speed. False when
// the creature is both out, so the step makes no terrain tests.
bool moveJumper(LevelWorld& w, int32_t i, int32_t dx)
{
    *w.myCreatureX.at(i) += dx;
    int32_t& counter = *w.myCreatureCounter.at(i);
    *w.myCreatureY.at(i) += counter >> 16;
    counter += Gravity;
    return !w.jumperBothOut(i);
}

}  // namespace

bool LevelWorld::stepJumper(int32_t i)
{
    if (!isCreature(i))
        return false;
    switch (*myCreatureState.at(i)) {
    case CreatureState_LongJump: stepLongJump(i); return false;
    case CreatureState_HighJump: stepHighJump(i); return false;
    case CreatureState_CeilingJump: return stepCeilingJump(i);
    case CreatureState_ZoneCrawl: return stepZoneCrawl(i);
    default: return false;
    }
}

bool LevelWorld::jumperBothOut(int32_t i) const
{
    const int32_t x = *myCreatureX.at(i);
    const int32_t top = *myCreatureY.at(i) - CreatureHeight;
    return creatureOutOfLevel(x, top, CreatureWidth, CreatureHeight) &&
           creatureOutOfLevel(x + CreatureWidth, top, CreatureWidth, CreatureHeight);
}

void LevelWorld::liftCreature(int32_t i, int32_t dx, int32_t dy)
{
    const int32_t x = *myCreatureX.at(i);
    int32_t& y = *myCreatureY.at(i);
    // Above the level every point is solid, so a column solid to the top would never end the
    // lift: it stops once the tested point has reached the row above the top edge.
    do {
        y -= 1;
    } while (y + dy >= 0 && isSolid(x + dx, y + dy));
}

void LevelWorld::stepLongJump(int32_t i)
{
    int32_t& x = *myCreatureX.at(i);
    int32_t& y = *myCreatureY.at(i);
    int32_t& counter = *myCreatureCounter.at(i);
    if (Animation* a = *myCreatureAnims.at(i)) {
        if (a->frame() > 0) {
            if (counter < 0)
                a->setFrame(1);
            else if (a->frame() != 2)
                a->setFrame(3);
        }
    }
    const int32_t dir = *myCreatureDir.at(i);
    if (dir != CreatureDir_Left && dir != CreatureDir_Right)
        return;
    const bool right = dir == CreatureDir_Right;
    if (!moveJumper(*this, i, right ? LongJumpSpeedX : -LongJumpSpeedX))
        return;
    if (isSolid(right ? x + CreatureWidth : x, y - CreatureHeight)) {
        // The head meets terrain: it falls, backing off the ground it stands in.
        setCreatureState(CreatureState_Fall, i);
        for (int32_t k = 0; k < LongJumpBackOff && isSolid(x, y); ++k)
            x += right ? -1 : 1;
    } else if (isSolid(x, y)) {
        setCreatureState(CreatureState_Walk, i);
        liftCreature(i, right ? 0 : CreatureWidth, 0);
    }
}

void LevelWorld::stepHighJump(int32_t i)
{
    int32_t& x = *myCreatureX.at(i);
    int32_t& y = *myCreatureY.at(i);
    const int32_t dir = *myCreatureDir.at(i);
    if (dir != CreatureDir_Left && dir != CreatureDir_Right)
        return;
    const bool right = dir == CreatureDir_Right;
    if (!moveJumper(*this, i, right ? HighJumpSpeedX : -HighJumpSpeedX))
        return;
    if (isSolid(right ? x + CreatureWidth : x, y - CreatureHeight)) {
        setCreatureState(CreatureState_Fall, i);
        // Backs off at least one pixel, while the foot it backs away from stands in terrain; y is
        // inside the level here, so the sides of the level end the loop.
        const int32_t foot = right ? CreatureWidth : 0;
        do {
            x += right ? -1 : 1;
        } while (y >= 0 && isSolid(x + foot, y));
    } else if (isSolid(x, y)) {
        setCreatureState(CreatureState_Walk, i);
        liftCreature(i, right ? 0 : CreatureWidth, -CreatureHeight);
    }
}

bool LevelWorld::stepCeilingJump(int32_t i)
{
    int32_t& x = *myCreatureX.at(i);
    int32_t& y = *myCreatureY.at(i);
    int32_t& dir = *myCreatureDir.at(i);
    int32_t& counter = *myCreatureCounter.at(i);
    const auto ceilingAt = [&](int32_t k) {
        return isSolid(x, y - CreatureHeight - k) || isSolid(x + CreatureWidth, y - CreatureHeight - k);
    };
    if (counter == Hanging) {
        if (dir == CreatureDir_Right && isSolid(x + 13, y)) {
            dir = CreatureDir_Left;
            setCreatureState(CreatureState_Fall, i);
            return true;
        }
        if (dir == CreatureDir_Left && isSolid(x - 1, y)) {
            dir = CreatureDir_Right;
            setCreatureState(CreatureState_Fall, i);
            return true;
        }
        moveCreatureX(i, 1);
        int32_t gap = 0;
        for (int32_t k = 0; k < CeilingReach && !ceilingAt(k); ++k)
            gap = k;
        if (gap >= CeilingReach - 1)
            setCreatureState(CreatureState_Fall, i);
        return false;
    }
    if (counter <= 0) {
        setCreatureState(CreatureState_Fall, i);
        return false;
    }
    const int32_t rise = counter >> 16;
    for (int32_t k = 0; k < rise; ++k) {
        if (ceilingAt(k)) {
            counter = Hanging;
            break;
        }
    }
    if (counter != Hanging) {
        y -= rise;
        counter -= CeilingJumpSlowdown;
    }
    return false;
}

void LevelWorld::setCrawlDirection(int32_t i, int32_t dir)
{
    *myCreatureDir.at(i) = dir;
    if (Animation* a = *myCreatureAnims.at(i))
        a->setSequence(CrawlSequence[dir], -1);
}

void LevelWorld::crawlerFalls(int32_t i, int32_t dir)
{
    // The fall's own animation replaces the crawl's, so the direction needs no sequence.
    *myCreatureDir.at(i) = dir;
    setCreatureState(CreatureState_Fall, i);
}

bool LevelWorld::stepZoneCrawl(int32_t i)
{
    int32_t& x = *myCreatureX.at(i);
    int32_t& y = *myCreatureY.at(i);
    const int32_t dir = *myCreatureDir.at(i);
    switch (dir) {
    case CreatureDir_Left:
    case CreatureDir_Right: {
        // On top of a zone: a walker that stays on block zones.
        const bool right = dir == CreatureDir_Right;
        if (creatureAtExit(i))
            return false;
        checkTrapContact(i);
        if (*myCreatureState.at(i) == CreatureState_Gone)
            return true;
        moveCreatureX(i, 1);
        const int32_t v = probeSurface(i);
        if (v >= 1 && v <= 6) {
            y -= v;
        } else if (v == 7) {
            setCrawlDirection(i, right ? CreatureDir_UpWallRight : CreatureDir_UpWallLeft);
        } else if (v == -7) {
            y += 1;
            x += right ? -1 : 1;
            setCrawlDirection(i, right ? CreatureDir_DownWallLeft : CreatureDir_DownWallRight);
        } else {
            y += -v;
        }
        if (!pointInBlockZone(x, y + 1) && !pointInBlockZone(x + CreatureWidth, y + 1))
            setCreatureState(CreatureState_Walk, i);
        return false;
    }
    case CreatureDir_UpWallLeft:
    case CreatureDir_UpWallRight: {
        y -= 1;
        const int32_t v = probeSurface(i);
        if (v == 7) {
            setCrawlDirection(i, dir == CreatureDir_UpWallRight ? CreatureDir_Right : CreatureDir_UnderRight);
            return false;
        }
        if (v == -7) {
            if (dir == CreatureDir_UpWallRight)
                setCrawlDirection(i, CreatureDir_UnderLeft);
            else if (!isSolid(x, y - CreatureHeight))
                setCrawlDirection(i, CreatureDir_Left);
            return false;
        }
        if (v >= 1 && v <= 6) {
            if (!isSolid(x + CreatureWidth, y - CreatureHeight))
                x += v;
        } else {
            x += v;
        }
        if (dir == CreatureDir_UpWallRight) {
            if (!pointInBlockZone(x + 13, y) && !pointInBlockZone(x + 13, y - CreatureHeight))
                crawlerFalls(i, CreatureDir_Left);
        } else if (!pointInBlockZone(x, y) && !pointInBlockZone(x, y - CreatureHeight)) {
            crawlerFalls(i, CreatureDir_Right);
        }
        return false;
    }
    case CreatureDir_DownWallRight:
    case CreatureDir_DownWallLeft: {
        y += 1;
        const int32_t v = probeSurface(i);
        if (v == 7) {
            if (dir == CreatureDir_DownWallLeft)
                setCrawlDirection(i, CreatureDir_Right);
            else if (!isSolid(x + CreatureWidth, y - 16))
                setCrawlDirection(i, CreatureDir_UnderRight);
            return false;
        }
        if (v == -7) {
            if (dir == CreatureDir_DownWallRight) {
                setCrawlDirection(i, CreatureDir_Left);
            } else if (!isSolid(x - 7, y - 16)) {
                x -= 12;
                setCrawlDirection(i, CreatureDir_UnderLeft);
            }
            return false;
        }
        x += v;
        if (dir == CreatureDir_DownWallRight) {
            if (!pointInBlockZone(x + 13, y) && !pointInBlockZone(x + 13, y - CreatureHeight))
                crawlerFalls(i, CreatureDir_Left);
        } else if (!pointInBlockZone(x, y) && !pointInBlockZone(x, y - CreatureHeight)) {
            crawlerFalls(i, CreatureDir_Right);
        }
        return false;
    }
    case CreatureDir_UnderLeft:
    case CreatureDir_UnderRight: {
        moveCreatureX(i, 1);
        const int32_t v = probeSurface(i);
        if (v == 7) {
            setCrawlDirection(i, dir == CreatureDir_UnderRight ? CreatureDir_DownWallRight : CreatureDir_DownWallLeft);
            return false;
        }
        if (v == -7) {
            if (dir == CreatureDir_UnderLeft) {
                y -= CreatureHeight;
                setCrawlDirection(i, CreatureDir_UpWallRight);
            } else if (!isSolid(x + CreatureWidth, y - CreatureHeight)) {
                setCrawlDirection(i, CreatureDir_UpWallLeft);
            }
            return false;
        }
        y += v;
        if (!pointInBlockZone(x, y - CreatureHeight) && !pointInBlockZone(x + CreatureWidth, y - CreatureHeight))
            crawlerFalls(i, dir == CreatureDir_UnderRight ? CreatureDir_Right : CreatureDir_Left);
        return false;
    }
    default: return false;
    }
}
