// Skills and creature state changes: handing out the selected skill, changing a state with its
// animation and set-up, the blockers' zones and solid boxes, and taking a creature out of play.
#include "level/LevelWorld.h"

#include "draw2d/Image.h"
#include "level/LevelArrays.h"

#include <new>

namespace {

// Decides whether a creature may take a skill and carries out state changes with their animation,
// counter and zones. assignSkill checks the refusal masks, spends the skill, then sets a flag or
// calls setCreatureState, which resets the counter, picks a sequence and gives the new state its
// starting values. The counter changes meaning with the state: a speed for jumps, a place in the
// block-zone list for blockers. A blocker's zone and mask must therefore be removed before its
// state or position changes. Masks hold one bit per state, so a state must be 0 to 31 before it is
// shifted.
constexpr uint32_t bit(int32_t state) { return 1u << state; }

// Joins the bits at compile time, so the tables below cost nothing at run time.
template <typename... States>
constexpr uint32_t states(States... s)
{
    return (0u | ... | bit(s));
}

// The dying states, in which most skills are refused.
constexpr uint32_t Dying =
    states(CreatureState_Splat, CreatureState_Drown, CreatureState_Explode, CreatureState_TrapDeath);
// The skills' own moves (crawling, throwing, the jumps, carving ahead), in which the tunnel and the
// two digs are refused.
constexpr uint32_t AtWork = states(CreatureState_ZoneCrawl, CreatureState_Throw, CreatureState_LongJump,
                                   CreatureState_CarveAhead, CreatureState_CeilingJump, CreatureState_HighJump);

// States (besides leaving through an exit and gone) in which each skill is refused; skills 14 to
// 18 are always refused.
constexpr uint32_t AlwaysRefused = 0xFFFFFFFFu;
// Indexed by skill id, so the order of the rows must follow the ids. The bomb's 0 lets it be given
// in any state but exit and gone.
constexpr uint32_t SkillRefusals[20] = {
    /* climb */ Dying,
    /* float */ Dying,
    /* bomb */ 0,
    /* block */
    Dying | states(CreatureState_Climb, CreatureState_Float, CreatureState_Block, CreatureState_ZoneCrawl,
                   CreatureState_Throw, CreatureState_LongJump, CreatureState_CeilingJump, CreatureState_HighJump,
                   CreatureState_Fall),
    /* build */
    Dying | states(CreatureState_Float, CreatureState_Block, CreatureState_Build, CreatureState_ZoneCrawl,
                   CreatureState_Fall),
    /* clear ahead */
    Dying | AtWork | states(CreatureState_Float, CreatureState_Block, CreatureState_ClearAhead, CreatureState_Fall),
    /* carve diagonally */
    Dying | AtWork |
        states(CreatureState_Climb, CreatureState_Float, CreatureState_Block, CreatureState_CarveDiagonal,
               CreatureState_Fall),
    /* clear down */
    Dying | AtWork |
        states(CreatureState_Climb, CreatureState_Float, CreatureState_Block, CreatureState_ClearDown,
               CreatureState_Fall),
    /* zone crawl */ Dying | states(CreatureState_Block, CreatureState_ZoneCrawl, CreatureState_Throw),
    /* throw */
    Dying | states(CreatureState_Float, CreatureState_Block, CreatureState_ZoneCrawl, CreatureState_Throw,
                   CreatureState_Fall),
    /* long jump */
    states(CreatureState_Block, CreatureState_ZoneCrawl, CreatureState_LongJump, CreatureState_Splat),
    /* carve ahead */ states(CreatureState_Float, CreatureState_Block, CreatureState_CarveAhead, CreatureState_Splat),
    /* ceiling jump */
    states(CreatureState_Float, CreatureState_Block, CreatureState_CeilingJump, CreatureState_Fall, CreatureState_Splat,
           CreatureState_Drown),
    /* high jump */ states(CreatureState_Block, CreatureState_HighJump, CreatureState_Splat),
    AlwaysRefused,
    AlwaysRefused,
    AlwaysRefused,
    AlwaysRefused,
    AlwaysRefused,
    /* drown */ states(CreatureState_Drown),
};

// The states from which a change to each state leaves its animation and set-up alone.
uint32_t alreadyStates(int32_t state)
{
    switch (state) {
    // A falling or floating creature that is set to carve diagonally takes the new state number
    // but keeps its present animation.
    case CreatureState_CarveDiagonal:
        return states(CreatureState_CarveDiagonal, CreatureState_Fall, CreatureState_Float);
    case CreatureState_Climb:
    case CreatureState_Float:
    case CreatureState_FuseOut:
    case CreatureState_Block:
    case CreatureState_Throw:
    case CreatureState_LongJump:
    case CreatureState_Splat:
    case CreatureState_Exit:
    case CreatureState_BuildDone:
    case CreatureState_Drown:
    case CreatureState_TrapDeath: return bit(state);
    // With no bits set, a change to the same state runs the animation and set-up again.
    default: return 0;
    }
}

// Sequence and loop count of a state's animation; false for the states that keep theirs.
bool stateSequence(int32_t state, int32_t dir, int32_t* sequence, int32_t* loops)
{
    // Anything but right counts as left, including the crawl's wall directions.
    const int32_t facing = dir == CreatureDir_Right ? 0 : 1;
    *loops = -1;
    switch (state) {
    case CreatureState_Climb: *sequence = dir == CreatureDir_Right ? 9 : 8; return true;
    // Float and FuseOut get a loop count of 1, where the other states get -1.
    case CreatureState_Float:
        *sequence = 0;
        *loops = 1;
        return true;
    case CreatureState_FuseOut:
        *sequence = 3;
        *loops = 1;
        return true;
    case CreatureState_Block:
    case CreatureState_ClearDown: *sequence = 0; return true;
    case CreatureState_Fall:
    case CreatureState_Flung:
    case CreatureState_FlungFall: *sequence = 5; return true;
    case CreatureState_Splat: *sequence = 7; return true;
    case CreatureState_Exit: *sequence = 2; return true;
    case CreatureState_BuildDone: *sequence = 2; return true;
    case CreatureState_Drown: *sequence = 4; return true;
    case CreatureState_TrapDeath: *sequence = 6; return true;
    case CreatureState_Build:
    case CreatureState_ClearAhead:
    case CreatureState_CarveDiagonal:
    case CreatureState_ZoneCrawl:
    case CreatureState_Throw:
    case CreatureState_LongJump:
    case CreatureState_CarveAhead:
    case CreatureState_CeilingJump:
    case CreatureState_HighJump:
    case CreatureState_Walk: *sequence = facing; return true;
    // The caller then leaves the animation object and its sequence untouched.
    default: return false;
    }
}

// The animation a state plays: its own, or the default one.
StateAnimation animationOfState(int32_t state)
{
    // A resource of 0 marks a state without its own animation; the sequence numbers above then
    // select within the walk's.
    const StateAnimation own = stateAnimation(state);
    return own.myResource != 0 ? own : stateAnimation(CreatureState_Walk);
}

}  // namespace

// Guards the methods that take an index. A creature that is gone still passes, because its slot
// remains, so its animation pointer can be null and has to be tested separately.
bool LevelWorld::isCreature(int32_t i) const
{
    return i >= 0 && i < myCreaturesReleased && i < myCreatureState.length() && i < myCreatureAnims.length() &&
           i < myFuseSeconds.length() && i < myCreatureBomb.length();
}

// Returns true only when the skill was given and its count reduced; a refusal changes nothing.
bool LevelWorld::assignSkill(int32_t i)
{
    if (!isCreature(i))
        return false;
    const int32_t state = *myCreatureState.at(i);
    if (state == CreatureState_Gone || state == CreatureState_Exit)
        return false;
    const int32_t s = selectedSkillIndex();
    if (s < 0)
        return false;
    const int32_t skill = *mySkillIds.at(s);
    if (skill < 0 || skill > SkillId_Drown)
        return false;
    const uint32_t refused = SkillRefusals[skill];
    // The fully refused rows are tested by value, since a state outside 0 to 31 skips the mask
    // test.
    if (refused == AlwaysRefused || (state >= 0 && state < 32 && (refused & bit(state)) != 0))
        return false;
    const int32_t x = *myCreatureX.at(i);
    const int32_t y = *myCreatureY.at(i);
    // These three are flags that stay set, so giving one again would spend a skill for no effect.
    if ((skill == SkillId_Climb && *myCreatureClimber.at(i)) || (skill == SkillId_Float && *myCreatureFloater.at(i)) ||
        (skill == SkillId_Bomb && *myCreatureBomb.at(i)))
        return false;
    // Both feet need a block zone in the row below, as stepZoneCrawl goes back to walking once
    // neither has one.
    if (skill == SkillId_ZoneCrawl && !(pointInBlockZone(x, y + 1) && pointInBlockZone(x + CreatureWidth, y + 1)))
        return false;

    *mySkillCounts.at(s) -= 1;
    // Climb, float and bomb leave the state as it is. The default case passes the skill id on as a
    // state number, so those ids must equal their states.
    switch (skill) {
    case SkillId_Climb: *myCreatureClimber.at(i) = 1; break;
    case SkillId_Float: *myCreatureFloater.at(i) = 1; break;
    case SkillId_Bomb:
        *myCreatureBomb.at(i) = 1;
        *myFuseTicks.at(i) = 0;
        *myFuseSeconds.at(i) = 0;
        break;
    case SkillId_Block:
        // Rows y - 23 to y, columns x to x + 11.
        setSolidRect(x, y + 1, CreatureWidth, 24, 0, false, true, 0);
        // Adds the zone and stores its place in the counter. removeBlockerZone and
        // clearCreatureMask are the counterparts that undo the zone and the solid box.
        setCreatureState(CreatureState_Block, i);
        break;
    default: setCreatureState(skill, i); break;
    }
    return true;
}

// Gone is final, and an exiting creature can only become gone, so late calls from traps or
// landings cannot bring one back.
void LevelWorld::setCreatureState(int32_t state, int32_t i)
{
    if (!isCreature(i))
        return;
    const int32_t current = *myCreatureState.at(i);
    if (current == CreatureState_Gone || (current == CreatureState_Exit && state != CreatureState_Gone))
        return;
    int32_t& counter = *myCreatureCounter.at(i);
    int32_t& mark = *myCreatureSubState.at(i);
    // Cleared even when the state stays the same: a blocker set to Block again would lose the
    // place of its zone, and a long jumper its speed.
    counter = 0;
    // The BuildDone mark outlives later state changes; other marks are dropped.
    if (mark != CreatureState_BuildDone)
        mark = 0;
    // The range checks keep the shifts defined for state numbers outside the masks.
    const bool already =
        state >= 0 && state < 32 && current >= 0 && current < 32 && (alreadyStates(state) & bit(current)) != 0;
    if (!already) {
        int32_t sequence = 0;
        int32_t loops = -1;
        if (stateSequence(state, *myCreatureDir.at(i), &sequence, &loops)) {
            setCreatureAnimation(i, state);
            // Read after setCreatureAnimation, which may have deleted the old object and put
            // another in the slot.
            if (Animation* a = *myCreatureAnims.at(i))
                a->setSequence(sequence, loops);
        }
        switch (state) {
        case CreatureState_Block: {
            const int32_t before = myBlockZones.length();
            // A zone takes four entries, and the counter keeps the index of the last. With 8
            // entries before, the new zone fills 8 to 11 and the counter is 11.
            addBlockZone(*myCreatureX.at(i) + 2, *myCreatureY.at(i) - 7, 10, 6);
            // A zone that could not be added leaves the blocker with none to remove.
            counter = myBlockZones.length() > before ? myBlockZones.length() - 1 : -1;
            break;
        }
        // Speeds in 16.16, negative upwards. The shift rounds down, so the first step rises 3
        // rows; with gravity of 12500 per step the speed turns positive after 15 steps.
        case CreatureState_LongJump: counter = -184500; break;
        // Positive is upwards here. The first step rises 7 rows, and the loss of 50000 per step
        // brings the counter to 0 after 10 steps, 37 rows up if no ceiling is met.
        case CreatureState_CeilingJump: counter = 500000; break;
        case CreatureState_HighJump: counter = -425000; break;
        case CreatureState_FlungFall: counter = -200000; break;
        case CreatureState_BuildDone: mark = CreatureState_BuildDone; break;
        // Counted once per creature, because a second change to gone returns at the top.
        case CreatureState_Gone: myCreaturesGone = static_cast<uint8_t>(myCreaturesGone + 1); break;
        default: break;
        }
    }
    *myCreatureState.at(i) = state;
}

void LevelWorld::setCreatureAnimation(int32_t i, int32_t state)
{
    if (!isCreature(i))
        return;
    // A reference to the slot itself, so the delete and the new animation below both land in the
    // array.
    Animation*& current = *myCreatureAnims.at(i);
    if (current)
        current->setFrame(0);
    // Made on first use and kept for later carvers. When memory runs out it stays null, and the
    // next change to this state tries again.
    if (state == CreatureState_CarveAhead && !myCarveImageB)
        myCarveImageB = new (std::nothrow) Image(473u);
    const StateAnimation a = animationOfState(state);
    // States that share a resource keep the same object, rewound to frame 0 above; the caller then
    // picks the sequence.
    if (current && current->resourceId() == a.myResource)
        return;
    deleteAndNull(current);
    // Shares the frames of the animation the load left in the cache.
    current = newAnimation(a.myResource, a.mySheet, a.myList);
}

// Needs the counter that Block left behind, so call it before setCreatureState clears it, and only
// once: the counter of i is not changed here, and afterwards it may point into another zone.
void LevelWorld::removeBlockerZone(int32_t i)
{
    if (!isCreature(i))
        return;
    const int32_t p = *myCreatureCounter.at(i);
    const int32_t n = myBlockZones.length();
    // Also turns away the -1 of a blocker whose zone could not be added.
    if (p < 3 || p >= n)
        return;
    IntArray left(n - 4);
    // If the copy could not be allocated, the zone list stays as it was.
    if (left.length() != n - 4)
        return;
    for (int32_t k = 0, out = 0; k < n; ++k) {
        // Leaves out entries p - 3 to p. With 12 entries and p = 7, entries 4 to 7 go, and a
        // blocker that held 11 must now hold 7.
        if (k < p - 3 || k > p)
            *left.at(out++) = *myBlockZones.at(k);
    }
    myBlockZones.assign(left);
    // The blockers whose entries moved down keep naming their own.
    for (int32_t j = 0; j < myCreaturesReleased && j < myCreatureState.length(); ++j) {
        // Only blockers are adjusted, since in other states the counter is not a place in this
        // list.
        if (j != i && *myCreatureState.at(j) == CreatureState_Block && *myCreatureCounter.at(j) > p)
            *myCreatureCounter.at(j) -= 4;
    }
}

// Works from the creature's present position, so it must run before a blocker is moved.
void LevelWorld::clearCreatureMask(int32_t i)
{
    if (!isCreature(i))
        return;
    // Rows y - 22 to y: one row fewer than the skill set.
    setSolidRect(*myCreatureX.at(i), *myCreatureY.at(i) + 1, CreatureWidth, 23, 0, false, false, 0);
}

// Neither sets the state nor counts the creature; the caller does that through setCreatureState.
// Here the bomb flag, the lock and the animation are let go.
void LevelWorld::creatureGone(int32_t i)
{
    if (!isCreature(i))
        return;
    *myCreatureBomb.at(i) = 0;
    if (i == myLockedCreature) {
        myCreatureLocked = 0;
        // Outside control mode 0 the nearest creature still in play becomes the chosen one, though
        // it is not locked.
        if (myControlMode != 0) {
            const int32_t fromX = *myCreatureX.at(i) - 6;
            const int32_t fromY = *myCreatureY.at(i) - 8;
            // Above the 46340 that distance can return at most, so the first candidate is
            // accepted. If there is none, index 0 is chosen.
            int32_t best = 100000;
            int32_t chosen = 0;
            for (int32_t j = 0; j < myCreaturesReleased && j < myCreatureState.length(); ++j) {
                if (j == i || *myCreatureState.at(j) == CreatureState_Gone)
                    continue;
                const int32_t d = distance(*myCreatureX.at(j), *myCreatureY.at(j), fromX, fromY);
                // On equal distances the lower index stays chosen.
                if (d < best) {
                    best = d;
                    chosen = j;
                }
            }
            myLockedCreature = static_cast<uint8_t>(chosen);
        }
    }
    // The slot becomes null, which is why animation users test the pointer first.
    deleteAndNull(*myCreatureAnims.at(i));
}
