// Terrain masks, zones and the rectangle tests of the level world.
#include "level/LevelWorld.h"

#include "draw2d/Image.h"
#include "level/LevelArrays.h"

#include <algorithm>
#include <cstring>

namespace {

// Bits are packed lowest first: p = 13 is bit 5 of byte 1. The position is not checked here, so
// callers must clip to the level first.
inline bool bitAt(const ByteArray& mask, int64_t p)
{
    return ((*mask.at(static_cast<int32_t>(p >> 3)) >> (p & 7)) & 1) != 0;
}

inline void setBit(ByteArray& mask, int64_t p)
{
    uint8_t* byte = mask.at(static_cast<int32_t>(p >> 3));
    *byte = static_cast<uint8_t>(*byte | (1u << (p & 7)));
}

inline void clearBit(ByteArray& mask, int64_t p)
{
    uint8_t* byte = mask.at(static_cast<int32_t>(p >> 3));
    *byte = static_cast<uint8_t>(*byte & ~(1u << (p & 7)));
}

// Bits p to p + count - 1 of the mask set (value) or cleared, whole bytes at a time between the
// first and the last partial byte.
void setBits(ByteArray& mask, int64_t p, int64_t count, bool value)
{
    // With p = 5 and count = 20, bits 5 to 7 go singly, two whole bytes cover 8 to 23, and bit 24
    // is left for the last loop.
    int64_t end = p + count;
    while (p < end && (p & 7) != 0) {
        value ? setBit(mask, p) : clearBit(mask, p);
        ++p;
    }
    if (end - p >= 8) {
        const int64_t bytes = (end - p) >> 3;
        std::memset(mask.at(static_cast<int32_t>(p >> 3)), value ? 0xFF : 0, static_cast<size_t>(bytes));
        p += bytes * 8;
    }
    for (; p < end; ++p)
        value ? setBit(mask, p) : clearBit(mask, p);
}

// A zone is four consecutive values: x, y, width and height. An incomplete group at the end of the
// list is ignored.
bool pointInZones(const IntArray& zones, int32_t x, int32_t y)
{
    for (int32_t z = 0; z + 3 < zones.length(); z += 4) {
        const int32_t* r = zones.at(z);
        if (LevelWorld::pointInRect(x, y, r[0], r[1], r[2], r[3]))
            return true;
    }
    return false;
}

bool appendZone(IntArray& zones, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The longer list is built in full before the old one is replaced, so a failed allocation,
    // seen as a wrong length, leaves the existing zones intact.
    IntArray grown(zones.length() + 4);
    if (grown.length() != zones.length() + 4)
        return false;
    for (int32_t i = 0; i < zones.length(); ++i)
        *grown.at(i) = *zones.at(i);
    int32_t* r = grown.at(zones.length());
    r[0] = x;
    r[1] = y;
    r[2] = width;
    r[3] = height;
    zones.assign(grown);
    return true;
}

}  // namespace

// Either mask makes a pixel solid. Steel has its own mask so that carving, which clears only
// mySolidMask, cannot remove it. The height test decides outside the level, so (-5, -1) is solid
// and (-5, 0) is open.
bool LevelWorld::isSolid(int32_t x, int32_t y) const
{
    // Above the level is a ceiling; beyond the sides and below the bottom is open space.
    if (x < 0 || y < 0 || x >= myLevelWidth || y >= myLevelHeight)
        return y < 0;
    const int64_t p = static_cast<int64_t>(x) + static_cast<int64_t>(y) * myLevelWidth;
    return bitAt(mySolidMask, p) || bitAt(mySteelMask, p);
}

// Widens the one pending range of carved rows, both ends inclusive, after clipping to the level.
// Rows 10 to 12 and then 40 to 42 give 10 to 42, including the untouched rows between.
void LevelWorld::terrainCarved(int64_t firstRow, int64_t lastRow)
{
    if (firstRow < 0)
        firstRow = 0;
    if (lastRow >= myLevelHeight)
        lastRow = myLevelHeight - 1;
    if (firstRow > lastRow)
        return;
    // A first row greater than the last means that nothing is pending, so the new range must
    // replace it; a minimum and maximum would mix in the empty marker.
    if (myTerrainCarved[0] > myTerrainCarved[1]) {
        myTerrainCarved[0] = static_cast<int32_t>(firstRow);
        myTerrainCarved[1] = static_cast<int32_t>(lastRow);
        return;
    }
    myTerrainCarved[0] = std::min(myTerrainCarved[0], static_cast<int32_t>(firstRow));
    myTerrainCarved[1] = std::max(myTerrainCarved[1], static_cast<int32_t>(lastRow));
}

// Clears the solid bit under each set stencil bit, except inside block zones, and marks it in
// myChangedMask. The mark is set even where the pixel was already open.
void LevelWorld::carveStencil(const ByteArray& stencil, int32_t left, int32_t top, int32_t width, int32_t height)
{
    terrainCarved(top, static_cast<int64_t>(top) + height - 1);
    // Bits beyond the stencil's bytes count as clear (the loader refuses such stencils anyway).
    const int64_t stencilBits = static_cast<int64_t>(stencil.length()) * 8;
    // Only the block zones that reach the stencil's box can hold one of its pixels.
    const BlockZonesNear zones(*this, left, top, width - 1, height - 1);
    for (int32_t j = 0; j < height; ++j) {
        const int64_t ly = static_cast<int64_t>(top) + j;
        if (ly < 0 || ly >= myLevelHeight)
            continue;
        for (int32_t i = 0; i < width; ++i) {
            const int64_t lx = static_cast<int64_t>(left) + i;
            if (lx < 0 || lx >= myLevelWidth)
                continue;
            // Stencil rows follow each other without padding to whole bytes: in a stencil 10 wide,
            // column 3 of row 1 is bit 13.
            const int64_t k = static_cast<int64_t>(i) + static_cast<int64_t>(j) * width;
            if (k >= stencilBits || !bitAt(stencil, k))
                continue;
            if (zones.contains(static_cast<int32_t>(lx), static_cast<int32_t>(ly)))
                continue;
            const int64_t p = lx + ly * myLevelWidth;
            clearBit(mySolidMask, p);
            setBit(myChangedMask, p);
        }
    }
}

// Sets or clears a band of height rows next to row y. With y = 50 and height 3, downward covers
// rows 51 to 53 and upward covers 47 to 49. Block zones are not consulted here, unlike in
// carveStencil().
void LevelWorld::setSolidRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t, bool downward, bool set,
                              int32_t)
{
    // Setting solid clears carved bits, which only a rebuild can show; clearing adds them.
    if (set)
        terrainChanged();
    else if (downward)
        terrainCarved(static_cast<int64_t>(y) + 1, static_cast<int64_t>(y) + height);
    else
        terrainCarved(static_cast<int64_t>(y) - height, static_cast<int64_t>(y) - 1);
    // The columns inside the level, the same on every row.
    const int64_t first = std::max<int64_t>(x, 0);
    // Clipping in 64 bits keeps x + width from overflowing. With x = -4 and width 10, columns 0 to
    // 5 remain.
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(x) + width, myLevelWidth);
    if (first >= end)
        return;
    // The row y itself is never part of the rectangle.
    for (int32_t r = 1; r <= height; ++r) {
        const int64_t row = downward ? static_cast<int64_t>(y) + r : static_cast<int64_t>(y) - r;
        if (row < 0 || row >= myLevelHeight)
            continue;
        const int64_t p = first + row * myLevelWidth;
        setBits(mySolidMask, p, end - first, set);
        // The changed mask gets the opposite value, so ground filled again no longer counts as
        // carved.
        setBits(myChangedMask, p, end - first, !set);
    }
}

// The whole rectangle of the steel image becomes steel, whatever its pixels hold. Without an image
// the position is still listed but no mask bit is set.
void LevelWorld::addSteelPiece(int32_t x, int32_t y)
{
    appendValue(mySteelX, static_cast<int16_t>(x));
    appendValue(mySteelY, static_cast<int16_t>(y));
    const int32_t w = mySteelImage ? mySteelImage->width() : 0;
    const int32_t h = mySteelImage ? mySteelImage->height() : 0;
    for (int32_t j = 0; j < h; ++j) {
        const int64_t row = static_cast<int64_t>(y) + j;
        if (row < 0 || row >= myLevelHeight)
            continue;
        for (int32_t i = 0; i < w; ++i) {
            const int64_t column = static_cast<int64_t>(x) + i;
            if (column >= 0 && column < myLevelWidth)
                setBit(mySteelMask, column + row * myLevelWidth);
        }
    }
}

// Only lists the brick and asks for a rebuild; no bit of the solid mask changes here.
void LevelWorld::addBrick(int32_t x, int32_t y)
{
    terrainChanged();
    appendValue(myBrickX, static_cast<int16_t>(x));
    appendValue(myBrickY, static_cast<int16_t>(y));
}

void LevelWorld::addBlockZone(int32_t x, int32_t y, int32_t width, int32_t height)
{
    appendZone(myBlockZones, x, y, width, height);
}

// Each kind has a row of four values in the table: offsets in x and y, then width and height. Kind
// 2 reads entries 8 to 11.
void LevelWorld::addWaterZone(int32_t x, int32_t y, int32_t kind)
{
    // A water-zone table shorter than the kind's row adds nothing.
    if (kind < 0 || 4 * kind + 3 >= myWaterZoneOffsets.length())
        return;
    const int32_t* o = myWaterZoneOffsets.at(4 * kind);
    appendZone(myWaterZones, x + o[0], y + o[1], o[2], o[3]);
}

// Types 24 to 31 block carving over their tile, and 24 to 26 also add water of kind 0 to 2. Theme
// 1 has no such tiles.
void LevelWorld::placeZone(int32_t type, int32_t x, int32_t y)
{
    if (myTheme == 1 || type < 24 || type > 31)
        return;
    addBlockZone(x, y, 32, 32);
    if (type <= 26)
        addWaterZone(x, y, type - 24);
}

bool LevelWorld::pointInBlockZone(int32_t x, int32_t y) const { return pointInZones(myBlockZones, x, y); }

// Collects the block zones that touch a box, so that testing many pixels need not walk the whole
// list. The test includes both edges, so callers pass width - 1: 16 pixels from 10 end at 25. The
// zones are copied, and ones added later may go unseen.
BlockZonesNear::BlockZonesNear(const LevelWorld& world, int32_t x, int32_t y, int32_t width, int32_t height)
    : myWorld(world)
{
    const IntArray& all = world.myBlockZones;
    for (int32_t z = 0; z + 3 < all.length() && !myMany; z += 4) {
        const int32_t* r = all.at(z);
        if (!LevelWorld::rectsOverlap(x, y, width, height, r[0], r[1], r[2], r[3]))
            continue;
        // One zone more than the array can keep switches contains() to the full list, so the
        // answer stays right and only the speed is lost.
        if (myCount == Kept) {
            myMany = true;
            break;
        }
        for (int32_t k = 0; k < 4; ++k)
            myZones[myCount][k] = r[k];
        ++myCount;
    }
}

// Valid only for points inside the box given to the constructor, since zones away from it were
// left out.
bool BlockZonesNear::contains(int32_t px, int32_t py) const
{
    if (myMany)
        return myWorld.pointInBlockZone(px, py);
    for (int32_t z = 0; z < myCount; ++z) {
        if (LevelWorld::pointInRect(px, py, myZones[z][0], myZones[z][1], myZones[z][2], myZones[z][3]))
            return true;
    }
    return false;
}

// Edges count, so a rectangle that merely touches a zone is reported as inside it.
bool LevelWorld::rectInBlockZone(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    for (int32_t z = 0; z + 3 < myBlockZones.length(); z += 4) {
        const int32_t* r = myBlockZones.at(z);
        if (rectsOverlap(x, y, width, height, r[0], r[1], r[2], r[3]))
            return true;
    }
    return false;
}

bool LevelWorld::pointInWaterZone(int32_t x, int32_t y) const { return pointInZones(myWaterZones, x, y); }

// Grows the dirty rectangle to hold an item drawn at x, y. Kinds 3 and 4 have fixed sizes, tested
// before the stencil images; a kind with no image counts as a single point.
void LevelWorld::addDirtyRect(int32_t x, int32_t y, int32_t kind)
{
    int32_t w = 0;
    int32_t h = 0;
    if (kind == 3) {
        w = 17;
        h = 20;
    } else if (kind == 4) {
        w = 18;
        h = 17;
    } else if (kind >= 0 && kind < myStencilImages.length() && *myStencilImages.at(kind)) {
        w = (*myStencilImages.at(kind))->width();
        h = (*myStencilImages.at(kind))->height();
    }
    // The edges of the level never move the rectangle: the drawing scans both ends inclusive.
    if (x < myDirtyRect[0] && x > 0)
        myDirtyRect[0] = x;
    if (y < myDirtyRect[1] && y > 0)
        myDirtyRect[1] = y;
    // Each edge is tested by itself, so an item partly outside the level can still move the edges
    // that lie inside.
    if (x + w > myDirtyRect[2] && x + w < myLevelWidth)
        myDirtyRect[2] = x + w;
    if (y + h > myDirtyRect[3] && y + h < myLevelHeight)
        myDirtyRect[3] = y + h;
}

// Both edges are inside: a width of 32 from x = 0 accepts 0 to 32, which is 33 columns. Zones and
// trap boxes share this rule.
bool LevelWorld::pointInRect(int32_t px, int32_t py, int32_t x, int32_t y, int32_t width, int32_t height)
{
    return x <= px && px <= x + width && y <= py && py <= y + height;
}

// Rectangles that share only an edge or a corner overlap: one from 0 with width 10 meets another
// starting at 10, but not one at 11.
bool LevelWorld::rectsOverlap(int32_t ax, int32_t ay, int32_t aw, int32_t ah, int32_t bx, int32_t by, int32_t bw,
                              int32_t bh)
{
    return ax <= bx + bw && bx <= ax + aw && ay <= by + bh && by <= ay + ah;
}
