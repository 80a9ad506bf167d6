// The creature state machine: one step of a creature, with the bomb fuse, the animation and the
// states of walking, falling, floating, climbing, blocking, the bomb, the exit, the deaths and
// the fling after a trap.
#include "level/LevelWorld.h"

#include "draw2d/Image.h"
#include "level/LevelHost.h"

namespace {

// Moves one creature one step: the bomb fuse runs first, then the animation, then the code for its
// current state. Position, direction, counter and state live in parallel arrays indexed by
// creature, and the helpers called here write to the same arrays, so the state is read again after
// calls that may change it. Building, digging and jumping states are handed to stepTerrainWorker
// and stepJumper. A last check removes a creature that has left the level, unless its state has
// already settled the step.
constexpr int32_t FuseTicksPerSecond = 15;
constexpr int32_t FuseSeconds = 5;
constexpr int32_t FallSpeed = 5;
constexpr int32_t FloatSpeed = 2;
constexpr int32_t SplatFallRows = 65;
constexpr int32_t FlingSteps = 6;
constexpr int32_t FlungFallSpeedX = 4;
// Added to a 16.16 speed each step, so about 0.19 rows a step. Counting from 0, the first six
// steps do not move the creature down; the seventh sees 75000 >> 16 = 1.
constexpr int32_t FlungFallGravity = 12500;
constexpr int32_t ExplosionVibrationMs = 200;

// An index outside the table gives 0, so a fling step without an entry moves nothing.
int32_t tableValue(const IntArray& table, int32_t k) { return k >= 0 && k < table.length() ? *table.at(k) : 0; }

}  // namespace

// True from fromEnd frames before the last one. With 14 frames and fromEnd 4 the mark is frame 9.
// A missing or empty animation counts as ended, so a state that waits on it cannot hang.
bool LevelWorld::creatureAnimationNearEnd(int32_t i, int32_t fromEnd) const
{
    const Animation* a = *myCreatureAnims.at(i);
    if (!a || a->frameCount() == 0)
        return true;
    // The position only ever moves one frame at a time, so reaching the mark is being at it.
    return a->frame() >= a->frameCount() - 1 - fromEnd;
}

void LevelWorld::updateCreature(int32_t i)
{
    if (!isCreature(i) || *myCreatureState.at(i) == CreatureState_Gone)
        return;
    // References into the arrays: moves made by helpers on this creature show up here at once.
    int32_t& x = *myCreatureX.at(i);
    int32_t& y = *myCreatureY.at(i);
    const auto state = [this, i]() { return *myCreatureState.at(i); };
    const auto gone = [&state]() { return state() == CreatureState_Gone; };

    // The bomb fuse: 75 steps from the skill, standing still while drowning, dying in a trap or
    // being carried.
    if (*myCreatureBomb.at(i) && state() != CreatureState_Drown && state() != CreatureState_TrapDeath &&
        state() != CreatureState_Carried) {
        int16_t& ticks = *myFuseTicks.at(i);
        int16_t& seconds = *myFuseSeconds.at(i);
        ticks = static_cast<int16_t>(ticks + 1);
        if (ticks >= FuseTicksPerSecond) {
            ticks = 0;
            seconds = static_cast<int16_t>(seconds + 1);
        }
        if (seconds >= FuseSeconds) {
            // The zone must go while the state still says the creature blocks; after the change
            // nothing below would remove it.
            if (state() == CreatureState_Block)
                removeBlockerZone(i);
            setCreatureState(CreatureState_FuseOut, i);
            ticks = 0;
            seconds = 0;
            *myCreatureBomb.at(i) = 0;
        }
    }

    // Creature animations advance on every second step.
    if (myTickParity >= 2) {
        if (Animation* a = *myCreatureAnims.at(i))
            a->nextFrame();
    }

    // Set when a state has settled the step itself; it skips the out-of-level check at the end.
    bool ended = false;
    switch (state()) {
    case CreatureState_Walk: {
        if (creatureAtExit(i))
            break;
        if (pointInWaterZone(x, y)) {
            setCreatureState(CreatureState_Drown, i);
            ended = true;
            break;
        }
        checkTrapContact(i);
        if (gone()) {
            ended = true;
            break;
        }
        // Positive results are rows to step up, negative ones rows to step down: from y = 100, 3
        // gives 97 and -2 gives 102. 7 is a wall too high to step on, -7 a drop that starts a
        // fall.
        const int32_t v = probeSurface(i);
        if (v >= 1 && v <= 6) {
            y -= v;
        } else if (v == 7) {
            if (*myCreatureClimber.at(i)) {
                bool blocked = false;
                // A climber does not climb where its body overlaps another creature that is
                // blocking; it turns back instead.
                for (int32_t j = 0; j < myCreaturesReleased && !blocked; ++j) {
                    blocked = j != i && *myCreatureState.at(j) == CreatureState_Block &&
                              rectsOverlap(x, y - CreatureHeight, CreatureWidth, CreatureHeight, *myCreatureX.at(j),
                                           *myCreatureY.at(j) - CreatureHeight, CreatureWidth, CreatureHeight);
                }
                if (blocked)
                    turnCreature(i);
                else
                    setCreatureState(CreatureState_Climb, i);
                ended = true;
                break;
            }
            // Unlike the climber, this one still reaches the move below in the same step.
            turnCreature(i);
        } else if (v == -7) {
            startFall(i);
            ended = true;
            break;
        } else {
            y += -v;
        }
        moveCreatureX(i, 1);
        break;
    }
    case CreatureState_Fall:
        y += FallSpeed;
        *myCreatureCounter.at(i) += FallSpeed;
        landCreature(FallSpeed, i);
        checkTrapContact(i);
        if (gone()) {
            ended = true;
            break;
        }
        if (*myCreatureFloater.at(i) == 1)
            setCreatureState(CreatureState_Float, i);
        break;
    case CreatureState_Float:
        // Floating adds nothing to the fall counter here, unlike falling.
        y += FloatSpeed;
        landCreature(FloatSpeed, i);
        break;
    case CreatureState_Climb: {
        int32_t& dir = *myCreatureDir.at(i);
        y -= 1;
        if ((dir == CreatureDir_Left && isSolid(x + 7, y - CreatureHeight)) ||
            (dir == CreatureDir_Right && isSolid(x + 5, y - CreatureHeight))) {
            // Worked out before startFall and stored after it, so the result depends only on the
            // side being climbed.
            const int32_t away = dir == CreatureDir_Left ? CreatureDir_Right : CreatureDir_Left;
            startFall(i);
            dir = away;
            ended = true;
            break;
        }
        // Small gaps are closed by shifting x, which keeps the climber against an uneven wall. At
        // the top, a right climber with 7 moves from x = 100 to 107 and walks.
        const int32_t a = measureWallGap(i);
        if (a >= -6 && a <= 6) {
            x += a;
        } else if ((a == 7) == (dir == CreatureDir_Right)) {
            // No wall within reach on the climber's side: the top is reached.
            x += a;
            setCreatureState(CreatureState_Walk, i);
            ended = true;
        } else {
            // The wall reaches 7 pixels into the body.
            dir = dir == CreatureDir_Left ? CreatureDir_Right : CreatureDir_Left;
            startFall(i);
            ended = true;
        }
        break;
    }
    case CreatureState_Block:
        // Ground under either side is enough to keep blocking.
        if (!isSolid(x, y + 1) && !isSolid(x + CreatureWidth, y + 1)) {
            removeBlockerZone(i);
            setCreatureState(CreatureState_Walk, i);
            clearCreatureMask(i);
        }
        break;
    case CreatureState_FuseOut:
        if (!isSolid(x, y) && !isSolid(x + CreatureWidth, y)) {
            y += FallSpeed;
            landCreature(FallSpeed, i);
            checkTrapContact(i);
            if (gone()) {
                ended = true;
                break;
            }
        }
        // A creature that splatted on landing in this step must not explode as well.
        if (state() != CreatureState_Splat && creatureAnimationNearEnd(i, 4))
            setCreatureState(CreatureState_Explode, i);
        break;
    case CreatureState_Explode: {
        const int32_t w = myCarveImageA ? myCarveImageA->width() : 0;
        const int32_t h = myCarveImageA ? myCarveImageA->height() : 0;
        // Centred on (x + 6, y - 8); halves round down.
        const int32_t cx = x - (w >> 1) + 6;
        const int32_t cy = y - (h >> 1) - 8;
        addDirtyRect(cx, cy, 0);
        carveStencil(myStencilMaskA, cx, cy, w, h);
        setCreatureState(CreatureState_Gone, i);
        burstCreatureDebris(x, y);
        creatureGone(i);
        if (myHost)
            myHost->vibrate(ExplosionVibrationMs);
        break;
    }
    case CreatureState_Splat:
    case CreatureState_Drown:
    case CreatureState_TrapDeath:
        if (creatureAnimationNearEnd(i, 0)) {
            setCreatureState(CreatureState_Gone, i);
            creatureGone(i);
        }
        break;
    case CreatureState_Exit:
        if (creatureAnimationNearEnd(i, 0)) {
            setCreatureState(CreatureState_Gone, i);
            // Counted only once the exit animation has ended, and before creatureGone, so the new
            // total is in place when that runs.
            myCreaturesHome = static_cast<uint8_t>(myCreaturesHome + 1);
            creatureGone(i);
        }
        break;
    case CreatureState_Flung: {
        int32_t& counter = *myCreatureCounter.at(i);
        // Counter values 0 to 5 each take one table entry; the step that finds 6 only changes the
        // state.
        if (counter >= FlingSteps) {
            setCreatureState(CreatureState_FlungFall, i);
        } else {
            x += tableValue(myTheme2Table1, counter);
            y -= tableValue(myTheme2Table2, counter);
            counter += 1;
        }
        break;
    }
    case CreatureState_FlungFall: {
        int32_t& counter = *myCreatureCounter.at(i);
        x += FlungFallSpeedX;
        y += counter >> 16;
        counter += FlungFallGravity;
        // The flung creature moves only to the right, so just its right side is tested.
        if (isSolid(x + CreatureWidth, y)) {
            // The drop is measured from the trap object's row, not from the top of the fling: 64
            // rows below it walks, 65 splats.
            setCreatureState(y - myTheme2ObjectY < SplatFallRows ? CreatureState_Walk : CreatureState_Splat, i);
            // Lifts the creature out of the ground to the first free row, at most 9 up.
            for (int32_t w = 0; w < 10; ++w) {
                if (!isSolid(x + CreatureWidth, y - w)) {
                    y -= w;
                    break;
                }
            }
            // After a successful lift this stops at b = 0 and changes nothing. Only when all ten
            // rows were solid does it try up to 3 pixels back, turning the creature left.
            for (int32_t b = 0; b < 4; ++b) {
                if (!isSolid(x + CreatureWidth - b, y)) {
                    if (b > 0) {
                        *myCreatureDir.at(i) = CreatureDir_Left;
                        x -= b;
                    }
                    break;
                }
            }
        }
        break;
    }
    case CreatureState_Build:
    case CreatureState_ClearAhead:
    case CreatureState_CarveDiagonal:
    case CreatureState_ClearDown:
    case CreatureState_Throw:
    case CreatureState_CarveAhead:
    // True comes back, for example, when stepClearDown has already removed the creature or started
    // its fall.
    case CreatureState_BuildDone: ended = stepTerrainWorker(i); break;
    case CreatureState_ZoneCrawl:
    case CreatureState_LongJump:
    case CreatureState_CeilingJump:
    case CreatureState_HighJump: ended = stepJumper(i); break;
    default:
        // 22 (carried) and 24 to 29 do nothing of their own.
        break;
    }

    // The explosion, death and exit cases leave ended false, so the gone test is what keeps
    // creatureGone from running twice for one creature.
    if (!ended && !gone() && creatureOutOfLevel(x, y, CreatureWidth, CreatureHeight)) {
        setCreatureState(CreatureState_Gone, i);
        creatureGone(i);
    }
}
