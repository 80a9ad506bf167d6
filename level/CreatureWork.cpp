// The terrain-working creature states: building a bridge and the shrug after it, clearing ahead,
// carving diagonally downwards, clearing downwards, throwing and carving a tunnel ahead.
//
// Their actions are timed on animation frames, and animations advance on every second update
// only, so an action tied to a frame after the first happens in the two updates that the frame
// lasts. Terrain changes go through the terrain operations: solid rectangles, stencils and the
// dirty rectangle.
#include "level/LevelWorld.h"

#include "draw2d/Image.h"

#include <algorithm>

namespace {

constexpr int32_t BridgeBricks = 24;  // the counter counts two a brick: twelve bricks
constexpr int32_t BrickWidth = 12;
constexpr int32_t BrickHeight = 2;
constexpr int32_t ResumeMoved = -1;
constexpr int32_t ClearAheadColumns = 7;
constexpr int32_t ClearAheadRows = 16;
constexpr int32_t ClearAheadWidth = 18;
constexpr int32_t ClearDownWidth = 17;
constexpr int32_t ClearDownHeight = 20;
constexpr int32_t ThrowFrame = 5;
constexpr int32_t CarveDiagonalFrame = 4;
constexpr int32_t CarveAheadLastFrame = 7;  // frames 0 to 7 carve, the later ones walk
constexpr int32_t DirtyKind_Stencil1 = 1;
constexpr int32_t DirtyKind_ClearDown = 3;
constexpr int32_t DirtyKind_ClearAhead = 4;

int32_t flipped(int32_t dir) { return dir == CreatureDir_Right ? CreatureDir_Left : CreatureDir_Right; }

}  // namespace

int32_t LevelWorld::creatureFrame(int32_t i) const
{
    const Animation* a = *myCreatureAnims.at(i);
    return a ? a->frame() : 0;
}

int32_t LevelWorld::creatureFrameCount(int32_t i) const
{
    const Animation* a = *myCreatureAnims.at(i);
    return a && a->frameCount() > 0 ? a->frameCount() : 1;
}

bool LevelWorld::creatureAtLastFrame(int32_t i) const { return creatureFrame(i) == creatureFrameCount(i) - 1; }

bool LevelWorld::creatureAtFrame(int32_t i, int32_t frame) const
{
    const int32_t last = creatureFrameCount(i) - 1;
    return creatureFrame(i) == (frame < last ? frame : last);
}

bool LevelWorld::stepTerrainWorker(int32_t i)
{
    if (!isCreature(i))
        return false;
    switch (*myCreatureState.at(i)) {
    case CreatureState_Build: stepBuild(i); return false;
    case CreatureState_BuildDone:
        if (creatureAtLastFrame(i))
            setCreatureState(CreatureState_Walk, i);
        return false;
    case CreatureState_ClearAhead: return stepClearAhead(i);
    case CreatureState_CarveDiagonal: stepCarveDiagonal(i); return false;
    case CreatureState_ClearDown: return stepClearDown(i);
    case CreatureState_Throw: stepThrow(i); return false;
    case CreatureState_CarveAhead: stepCarveAhead(i); return false;
    default: return false;
    }
}

void LevelWorld::stepBuild(int32_t i)
{
    int32_t& x = *myCreatureX.at(i);
    int32_t& y = *myCreatureY.at(i);
    int32_t& dir = *myCreatureDir.at(i);
    int32_t& mark = *myCreatureSubState.at(i);

    // A creature that finished a bridge before starts the next one from the end of the last.
    if (mark == CreatureState_BuildDone) {
        mark = ResumeMoved;
        moveCreatureX(i, 12);
    }
    // The head at the top of the level: it turns and walks, and the rest of the step still runs.
    if (y - CreatureHeight <= 1) {
        dir = flipped(dir);
        setCreatureState(CreatureState_Walk, i);
    }
    const bool right = dir == CreatureDir_Right;
    if (creatureAtFrame(i, 0)) {
        // A wall at the brick's height ends the bridge.
        if (right ? isSolid(x + 18, y - 1) : isSolid(x - 6, y - 1)) {
            dir = right ? CreatureDir_Left : CreatureDir_Right;
            setCreatureState(CreatureState_Walk, i);
            return;
        }
    }
    int32_t& counter = *myCreatureCounter.at(i);
    if (creatureAtFrame(i, std::max(0, creatureFrameCount(i) - 3))) {
        int32_t bx;
        if (right)
            bx = counter == 0 ? x + 1 : counter == 2 ? x + 7 : x + 13;
        else
            bx = counter == 0 ? x - 1 : counter == 2 ? x - 6 : x - 13;
        addBrick(bx, y);
        setSolidRect(bx, y, BrickWidth, BrickHeight, 0, false, true, 0);
    }
    if (creatureAtLastFrame(i)) {
        if (counter > 2)
            moveCreatureX(i, 3);
        const int32_t v = probeSurface(i);
        if (v == 1 || v == 2)
            y -= v;
        counter += 1;
        if (counter >= BridgeBricks)
            setCreatureState(CreatureState_BuildDone, i);
    }
}

bool LevelWorld::stepClearAhead(int32_t i)
{
    if (!creatureAtLastFrame(i))
        return false;
    if (probeSurface(i) <= -7)
        startFall(i);
    int32_t& x = *myCreatureX.at(i);
    const int32_t y = *myCreatureY.at(i);
    const bool right = *myCreatureDir.at(i) == CreatureDir_Right;
    x += right ? 1 : -1;
    if (pointInBlockZone(right ? x + 18 : x - 6, y - 8)) {
        turnCreature(i);
        setCreatureState(CreatureState_Walk, i);
        return true;
    }
    // Seven columns from the front, each scanned upwards until a block zone or solid terrain.
    // A block zone anywhere in them stops the clearing: the creature turns once and walks, and
    // nothing is cleared, so no pixel of the zone is cut away.
    const int32_t front = right ? x + CreatureWidth : x;
    const BlockZonesNear zones(*this, right ? front : front - (ClearAheadColumns - 1), y - ClearAheadRows,
                               ClearAheadColumns - 1, ClearAheadRows - 1);
    bool found = false;
    bool blocked = false;
    for (int32_t d = 0; d < ClearAheadColumns; ++d) {
        const int32_t column = right ? front + d : front - d;
        for (int32_t e = 1; e <= ClearAheadRows; ++e) {
            if (zones.contains(column, y - e)) {
                if (!blocked) {
                    turnCreature(i);
                    setCreatureState(CreatureState_Walk, i);
                }
                blocked = true;
                break;
            }
            if (isSolid(column, y - e)) {
                found = true;
                break;
            }
        }
    }
    if (blocked)
        return false;
    if (found) {
        // Both ways the rectangle starts at the creature's own left column.
        setSolidRect(x, y, ClearAheadWidth, CreatureHeight, 0, false, false, 0);
        addDirtyRect(x, y - 18, DirtyKind_ClearAhead);
    } else {
        setCreatureState(CreatureState_Walk, i);
    }
    return false;
}

void LevelWorld::stepCarveDiagonal(int32_t i)
{
    if (!creatureAtFrame(i, CarveDiagonalFrame))
        return;
    // Without its carve image there is nothing to carve with: the creature stops and walks.
    if (!myCarveImageB) {
        setCreatureState(CreatureState_Walk, i);
        return;
    }
    int32_t& x = *myCreatureX.at(i);
    int32_t& y = *myCreatureY.at(i);
    const int32_t v = probeSurface(i);
    if (v <= -7)
        startFall(i);
    else if (v < 0)
        y += -v;
    if (*myCreatureDir.at(i) == CreatureDir_Right) {
        if (pointInBlockZone(x + 14, y + 2)) {
            setCreatureState(CreatureState_Walk, i);
        } else {
            x += 2;
            y += 2;
        }
    } else {
        if (pointInBlockZone(x - 2, y + 2)) {
            setCreatureState(CreatureState_Walk, i);
        } else {
            x -= 2;
            y += 2;
        }
    }
    // The carve follows also a change to walking or falling in this step.
    const int32_t w = myCarveImageB->width();
    const int32_t h = myCarveImageB->height();
    addDirtyRect(x, y - h, DirtyKind_Stencil1);
    carveStencil(myStencilMaskB, x, y - h, w, h);
}

bool LevelWorld::stepClearDown(int32_t i)
{
    if (!creatureAtLastFrame(i))
        return false;
    const int32_t x = *myCreatureX.at(i);
    int32_t& y = *myCreatureY.at(i);
    if (y + 3 >= myLevelHeight) {
        setCreatureState(CreatureState_Gone, i);
        creatureGone(i);
        return true;
    }
    if (rectInBlockZone(x, y, ClearDownWidth, 3)) {
        setCreatureState(CreatureState_Walk, i);
        return false;
    }
    // Rows y - 16 to y + 3.
    setSolidRect(x, y - CreatureHeight, ClearDownWidth, ClearDownHeight, 0, true, false, 0);
    addDirtyRect(x, y - CreatureHeight, DirtyKind_ClearDown);
    const int32_t v = probeSurface(i);
    if (v <= -7) {
        startFall(i);
        return true;
    }
    if (v < 0)
        y += -v;
    return false;
}

void LevelWorld::stepThrow(int32_t i)
{
    if (creatureAtFrame(i, ThrowFrame)) {
        // Leaving the frame at once makes it one throw per cycle, not one per update. A list too
        // short to have the throwing frame throws at its last frame and ends there, before the
        // advance wraps it round to throw again.
        const bool last = creatureAtLastFrame(i);
        if (Animation* a = *myCreatureAnims.at(i))
            a->nextFrame();
        const int32_t x = *myCreatureX.at(i);
        const int32_t y = *myCreatureY.at(i);
        if (*myCreatureDir.at(i) == CreatureDir_Right)
            addProjectile(x + 16, y - CreatureHeight, ProjectileKind_Right);
        else
            addProjectile(x, y - CreatureHeight, ProjectileKind_Left);
        if (last) {
            setCreatureState(CreatureState_Walk, i);
            return;
        }
    }
    if (creatureAtLastFrame(i))
        setCreatureState(CreatureState_Walk, i);
}

void LevelWorld::stepCarveAhead(int32_t i)
{
    int32_t& x = *myCreatureX.at(i);
    int32_t& y = *myCreatureY.at(i);
    if (creatureFrame(i) > CarveAheadLastFrame) {
        const int32_t v = probeSurface(i);
        if (v > 0) {
            // Also a wall of 7: the carving frames have cut the tunnel into it.
            y -= v;
            moveCreatureX(i, 1);
        } else if (v <= -7) {
            startFall(i);
        } else {
            moveCreatureX(i, 1);
        }
        return;
    }
    // Without its carve image there is nothing to carve with: the creature stops and walks.
    if (!myCarveImageB) {
        setCreatureState(CreatureState_Walk, i);
        return;
    }
    const int32_t w = myCarveImageB->width();
    const int32_t h = myCarveImageB->height();
    const bool right = *myCreatureDir.at(i) == CreatureDir_Right;
    bool found = false;
    // Points x + 12 to x + 12 + w (right) or x - w to x (left) on row y - 8.
    const BlockZonesNear zones(*this, right ? x + 12 : x - w, y - 8, w, 0);
    for (int32_t k = 0; k <= w; ++k) {
        if (zones.contains(right ? x + 12 + k : x - k, y - 8)) {
            turnCreature(i);
            setCreatureState(CreatureState_Walk, i);
            return;
        }
    }
    for (int32_t k = 0; k <= w && !found; ++k)
        found = isSolid(right ? x + 12 + k : x - k, y - 8);
    if (!found) {
        setCreatureState(CreatureState_Walk, i);
        return;
    }
    const int32_t top = y - h - 1;
    const int32_t first = right ? x + 1 : x - 1;
    const int32_t second = right ? x + 12 : x - w;
    addDirtyRect(first, top, DirtyKind_Stencil1);
    carveStencil(myStencilMaskB, first, top, w, h);
    addDirtyRect(second, top, DirtyKind_Stencil1);
    carveStencil(myStencilMaskB, second, top, w, h);
}
