// The simulation step of a level: the entrance and the release, the nuke, the level clock, the
// end of the level, and the updates of creatures, traps, projectiles and particles in that order.
#include "level/LevelWorld.h"

#include "level/LevelArrays.h"
#include "level/LevelHost.h"

namespace {

constexpr uint8_t EntranceWaitSteps = 11;
constexpr uint8_t ReleaseTimerLimit = 60;
constexpr int32_t ClockStepsPerUnit = 14;
constexpr int16_t EndCountdownSteps = 30;
constexpr int32_t ReleaseSequence = 5;

}  // namespace

// The caller gets the result of the last step run, so in fast forward the second step's result
// replaces the first's.
int32_t LevelWorld::runTickSteps()
{
    int32_t result = step(0);
    // A step that ended the level is the tick's last: a second one would count the ending on.
    if (myFastForward && result != FlowState_LevelResults)
        result = step(0);
    return result;
}

int32_t LevelWorld::step(int32_t)
{
    // An open panel stops the clock, creatures and traps alike, though tick() still moves the
    // cursor and camera afterwards.
    if (myPanelOpen)
        return myPlayState;
    if (myTutorialLevel) {
        checkTutorialTrigger();
        if (myTutorialShowing)
            return myPlayState;
    }

    // The entrance first waits, then advances one frame a step, and creatures are released only
    // once it stands at its last frame. Without an animation, releases start at once. The clock
    // below runs in both cases.
    if (myEntranceAnimation && myEntranceAnimation->frame() != myEntranceAnimation->frameCount() - 1) {
        if (myEntranceWait < EntranceWaitSteps)
            ++myEntranceWait;
        else
            myEntranceAnimation->nextFrame();
    } else {
        // Any value other than myPlayState means the nuke has ended the level, so nothing more may
        // be updated in this step.
        const int32_t released = releaseCreatures();
        if (released != myPlayState)
            return released;
    }

    myClockTicks += 1;
    // The fourteenth step takes one unit off the time and restarts the count. At zero the time
    // stays there, which holds the end condition below true.
    if (myClockTicks > ClockStepsPerUnit - 1 && myTimeLeft > 0) {
        myTimeLeft = static_cast<int16_t>(myTimeLeft - 1);
        myClockTicks = 0;
    }

    // From zero the level ends on the thirtieth such step. If the nuke has also cleared a fully
    // released level, releaseCreatures() counts in the same step and the end comes after fifteen.
    if (myCreaturesGone >= myCreatureCount || myTimeLeft == 0) {
        myEndCountdown = static_cast<int16_t>(myEndCountdown + 1);
        // At or past the mark: the nuke's countdown may have moved it on in the same step.
        if (myEndCountdown >= EndCountdownSteps) {
            if (myHost)
                myHost->levelEnded();
            return FlowState_LevelResults;
        }
    }

    if (myCreaturesReleased > 0) {
        // During the updates the value alternates between 1 and 2 from step to step; the reset
        // comes after the loop so that all creatures of one step see the same value.
        myTickParity = static_cast<uint8_t>(myTickParity + 1);
        for (int32_t i = 0; i < myCreaturesReleased; ++i)
            updateCreature(i);
        if (myTickParity >= 2)
            myTickParity = 0;
    }

    // Traps run after the creatures, so they test the positions reached in this step.
    updateTraps();
    updateProjectiles();
    updateParticles();
    return myPlayState;
}

// Returns myPlayState unless the nuke's countdown has run out. The nuke stops further releases for
// good, even if creatures are still waiting.
int32_t LevelWorld::releaseCreatures()
{
    if (myReleaseCount < myCreatureCount && !myNuke) {
        // Sixty steps fill the timer and the next one releases, so creatures come 61 steps apart.
        // If the checks below fail, the timer stays full and the release is tried again on the
        // next step.
        if (myReleaseTimer < ReleaseTimerLimit) {
            ++myReleaseTimer;
        } else {
            // Entrances take turns; myLastEntrance is itself a valid turn, so the wrap comes only
            // after it.
            if (myNextEntrance > myLastEntrance)
                myNextEntrance = 0;
            const int32_t n = myCreaturesReleased;
            const int32_t e = myNextEntrance < myEntranceX.length() ? myNextEntrance : 0;
            // The loader refuses levels without entrances, and sizes every array to the count.
            if (e < myEntranceX.length() && e < myEntranceY.length() && n < myCreatureState.length() &&
                n < myCreatureAnims.length() && n < myFuseTicks.length() && n < myCreatureBomb.length()) {
                // Centres the 12-wide creature box under the entrance: at X 100 with a width of
                // 40, the creature starts at 100 + 20 - 6 = 114.
                const int32_t half = myEntranceAnimation ? myEntranceAnimation->boundsWidth() >> 1 : 0;
                *myCreatureX.at(n) = *myEntranceX.at(e) + half - 6;
                *myCreatureY.at(n) = *myEntranceY.at(e) + 17;
                *myCreatureState.at(n) = CreatureState_Fall;
                *myCreatureDir.at(n) = CreatureDir_Right;
                Animation*& animation = *myCreatureAnims.at(n);
                // The slot owns its animation, so an old one must be deleted before the pointer is
                // overwritten.
                deleteAndNull(animation);
                animation = newAnimation(AnimationId_Creature, stateAnimation(CreatureState_Walk).mySheet,
                                         stateAnimation(CreatureState_Walk).myList);
                if (animation)
                    animation->setSequence(ReleaseSequence, -1);
                myReleaseTimer = 0;
                *myCreatureCounter.at(n) = 0;
                *myCreatureFloater.at(n) = 0;
                *myCreatureClimber.at(n) = 0;
                *myCreatureBomb.at(n) = 0;
                *myFuseTicks.at(n) = 0;
                // The count rises only after the slot is filled, because the update loops treat
                // every index below it as a live creature.
                myCreaturesReleased = static_cast<uint8_t>(myCreaturesReleased + 1);
                myReleaseCount = static_cast<uint8_t>(myReleaseCount + 1);
                myNextEntrance = static_cast<uint8_t>(myNextEntrance + 1);
            }
        }
    }

    if (myNuke) {
        // One creature is armed per step, in release order, so ten creatures take ten steps. Those
        // gone or leaving are passed over but still use up their step.
        if (myNukeIndex < myCreaturesReleased) {
            const int32_t k = myNukeIndex;
            const int32_t state = *myCreatureState.at(k);
            if (state != CreatureState_Gone && state != CreatureState_Exit) {
                *myCreatureBomb.at(k) = 1;
                *myFuseTicks.at(k) = 0;
                *myFuseSeconds.at(k) = 0;
            }
            myNukeIndex = static_cast<int16_t>(myNukeIndex + 1);
        } else if (myCreaturesReleased == myCreaturesGone) {
            myEndCountdown = static_cast<int16_t>(myEndCountdown + 1);
            if (myEndCountdown > EndCountdownSteps - 1) {
                if (myHost)
                    myHost->levelEnded();
                return FlowState_LevelResults;
            }
        }
    }
    return myPlayState;
}
