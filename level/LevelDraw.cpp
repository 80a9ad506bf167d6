// The play field, drawn every frame: backdrop, entrances and exits, the terrain (rebuilt on its
// own surface when it changed or the view moved), steel and traps, creatures, particles and
// projectiles, the HUD, the markers and last the cursor. Level points are drawn at their
// position minus the view.
#include "level/LevelWorld.h"

#include "core/runtime/Service.h"
#include "draw2d/Font.h"
#include "draw2d/Graphics.h"
#include "draw2d/GraphicsContext.h"
#include "draw2d/GraphicsDisplay.h"
#include "draw2d/Image.h"
#include "level/LevelArrays.h"
#include "level/LevelHost.h"
#include "level/TrapTypes.h"
#include "renderer/DisplayDevice.h"
#include "surface/Blitters.h"
#include "surface/Surface.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t ColorKey_Transparent = 0xFFFF00FF;
constexpr uint32_t Colour_Brick = 0xFFFFFF;
constexpr uint32_t Colour_Projectile = 0xF3F27C;
constexpr uint32_t Colour_White = 0xFFFFFFFF;
constexpr int32_t TerrainImage320 = 892;
constexpr int32_t TerrainImage = 394;
constexpr int32_t TallScreenHeight = 458;
constexpr int32_t FuseSecondsShown = 5;
constexpr int32_t CursorFrame_Free = 0;
constexpr int32_t CursorFrame_OverCreature = 6;

bool drawnBehind(int32_t type)
{
    return type == TrapType_Grabber || type == TrapType_Snapper || type == TrapType_Crusher;
}

void drawImage(const Image* image, Graphics& graphics, int32_t x, int32_t y)
{
    if (image)
        image->draw(&graphics, x, y);
}

void drawAnimation(const Animation* animation, Graphics& graphics, int32_t x, int32_t y)
{
    if (animation)
        animation->draw(graphics, x, y);
}

template <typename T>
const T* entry(const Array<T>& array, int32_t i)
{
    return i >= 0 && i < array.length() ? array.at(i) : nullptr;
}

bool changedBit(const ByteArray& mask, int64_t p)
{
    const int64_t byte = p >> 3;
    if (p < 0 || byte >= mask.length())
        return false;
    return ((*mask.at(static_cast<int32_t>(byte)) >> (p & 7)) & 1) != 0;
}

// The mask byte holding pixels p to p + 7 (p a multiple of 8), 0 outside the mask.
uint8_t changedByte(const ByteArray& mask, int64_t p)
{
    const int64_t byte = p >> 3;
    if (p < 0 || byte >= mask.length())
        return 0;
    return *mask.at(static_cast<int32_t>(byte));
}

// Whether an R5G6B5 surface holds a pixel of the colour key; other formats count as keyed.
bool holdsKeyPixel(Surface& surface)
{
    if (surface.pixelFormat() != TeskFormat_R5G6B5)
        return true;
    uint32_t w = 0, h = 0;
    void* data = nullptr;
    int32_t pitch = 0;
    if (!surface.size(&w, &h))
        return true;
    surface.lock(&data, &pitch, 0, nullptr);
    bool found = data == nullptr;
    for (uint32_t y = 0; y < h && !found; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(data) + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        for (uint32_t x = 0; x < w && !found; ++x) {
            uint16_t v;
            std::memcpy(&v, row + 2 * static_cast<size_t>(x), 2);
            found = v == KeyR5G6B5;
        }
    }
    surface.unlock(0);
    return found;
}

// One frame of the graphics context (and of the display, when there is one) on the target.
template <typename F>
void drawOnTarget(Surface* target, DisplayDevice* display, GraphicsContext* gc, F draw)
{
    target->makeCurrent();
    if (display)
        display->beginFrame();
    gc->beginFrame();
    draw();
    gc->endFrame();
    if (display)
        display->endFrame();
}

// The render target's rectangle in the coordinates the level draws in, while the context's
// matrix only translates: a sprite whose box lies wholly outside it draws nothing, so it is
// passed over. Not active under any other matrix, or without a context or target.
struct TargetCull {
    bool myActive = false;
    int64_t myRect[4] = {0, 0, 0, 0};

    bool outside(const int64_t box[4], int32_t x, int32_t y) const
    {
        return box[2] + x <= myRect[0] || box[3] + y <= myRect[1] || box[0] + x >= myRect[2] || box[1] + y >= myRect[3];
    }
};

// True when the context's matrix only translates (no turn, no scale); *t its translation, 16.16.
bool onlyTranslates(GraphicsContext* gc, const int32_t** t)
{
    const int32_t* m = nullptr;
    *t = nullptr;
    gc->getMatrix(&m, t);
    return m && *t && m[0] == 0x10000 && m[1] == 0 && m[2] == 0 && m[3] == 0x10000;
}

TargetCull targetCull(GraphicsContext* gc)
{
    TargetCull c;
    GraphicsDisplay* seam = graphicsDisplay();
    Surface* target = seam ? seam->renderTarget() : nullptr;
    const int32_t* t = nullptr;
    uint32_t w = 0, h = 0;
    if (!gc || !target || !target->size(&w, &h) || !onlyTranslates(gc, &t))
        return c;
    // An image placed at x under the translation lands at x + (tx >> 16).
    const int64_t tx = t[0] >> 16, ty = t[1] >> 16;
    c.myActive = true;
    c.myRect[0] = -tx;
    c.myRect[1] = -ty;
    c.myRect[2] = static_cast<int64_t>(w) - tx;
    c.myRect[3] = static_cast<int64_t>(h) - ty;
    return c;
}

}  // namespace

void LevelWorld::adjustView()
{
    if (!myHost)
        return;
    const int32_t w = myHost->screenWidth();
    const int32_t h = myHost->screenHeight();
    if (h == TallScreenHeight)
        myViewY = myLevelHeight - (h - myPanelHeight);
    if (myViewX < 0)
        myViewX = 0;
    if ((w == 320 || w == 440 || w == 400) && myLevelWidth < w)
        myViewX = (myLevelWidth - w) / 2;
}

void LevelWorld::draw(Graphics& graphics)
{
    adjustView();
    if (myPlayState != PlayState_Running)
        return;
    drawPlayField(graphics);
    if (myTutorialLevel || !myIntroShowing)
        drawCursor(graphics);
}

void LevelWorld::drawPlayField(Graphics& graphics)
{
    drawBackdrop(graphics);
    for (int32_t i = 0; i < myEntranceX.length() && i < myEntranceY.length(); ++i)
        drawAnimation(myEntranceAnimation, graphics, *myEntranceX.at(i) - myViewX, *myEntranceY.at(i) - myViewY);
    for (int32_t i = 0; i < myExitX.length() && i < myExitY.length(); ++i)
        drawImage(myExitImage, graphics, *myExitX.at(i) - myViewX, *myExitY.at(i) - myViewY);
    drawTerrain(graphics);
    for (int32_t i = 0; i < mySteelX.length() && i < mySteelY.length(); ++i)
        drawImage(mySteelImage, graphics, *mySteelX.at(i) - myViewX, *mySteelY.at(i) - myViewY);
    for (int32_t i = 0; i < myTrapMarkX.length() && i < myTrapMarkY.length(); ++i)
        drawImage(myTrapImage2, graphics, *myTrapMarkX.at(i) - myViewX, *myTrapMarkY.at(i) - myViewY);
    drawTrapsBack(graphics);
    drawTrapOverlays(graphics);
    drawCreatures(graphics);
    drawParticles(graphics);
    drawProjectiles(graphics);
    drawTrapsFront(graphics);
    drawHud(graphics);
    drawScrollMarkers(graphics);
    if (myPanelOpen)
        drawPanelMarker(graphics);
    else if (myFastForward)
        drawFastForwardMarker(graphics);
    if (myTutorialLevel)
        drawTutorialArrow(graphics);
}

void LevelWorld::drawBackdrop(Graphics& graphics)
{
    const bool narrow = myHost && myHost->screenWidth() == 320;
    const Image* backdrop = narrow ? myBackdropImage320 : myBackdropImage;
    if (!backdrop)
        return;
    Surface* surface = backdrop->surface();
    if (surface != myBackdropChecked) {
        myBackdropChecked = surface;
        myBackdropOpaque = surface && !holdsKeyPixel(*surface);
    }
    GraphicsContext* gc = myBackdropOpaque ? findGraphicsContext() : nullptr;
    if (!gc) {
        drawImage(backdrop, graphics, 0, 0);
        return;
    }
    // No pixel of the backdrop is the key: the plain copy draws the same pixels as the keyed one.
    gc->pushState(DrawFlag_ColorKey);
    gc->disable(DrawFlag_ColorKey);
    drawImage(backdrop, graphics, 0, 0);
    gc->popState(DrawFlag_ColorKey);
}

Surface* LevelWorld::terrainSurface()
{
    const uint32_t id = myHost && myHost->screenWidth() == 320 ? TerrainImage320 : TerrainImage;
    // One handle, so one use of the resource, for the whole level; a new screen width binds the
    // other image in its place.
    if (myTerrainImage && myTerrainImage->resourceId() != id)
        deleteAndNull(myTerrainImage);
    if (!myTerrainImage) {
        myTerrainImage = new (std::nothrow) Image(id);
        myTerrainDrawnValid = false;
    }
    return myTerrainImage ? myTerrainImage->surface() : nullptr;
}

bool LevelWorld::TerrainDrawn::sameGround(const TerrainDrawn& o) const
{
    return mySurface == o.mySurface && myViewX == o.myViewX && myViewY == o.myViewY && myWidth == o.myWidth &&
           myHeight == o.myHeight && myDirtyRect[0] == o.myDirtyRect[0] && myDirtyRect[2] == o.myDirtyRect[2] &&
           myPieces == o.myPieces && myBricks == o.myBricks && myVersion == o.myVersion;
}

void LevelWorld::drawTerrain(Graphics& graphics)
{
    GraphicsDisplay* seam = graphicsDisplay();
    Surface* previous = seam ? seam->renderTarget() : nullptr;
    Surface* terrain = terrainSurface();
    GraphicsContext* gc = findGraphicsContext();
    // Without a surface to rebuild the terrain on, carved pixels could not be erased: the
    // terrain is left out rather than drawn whole.
    if (!previous || !terrain || !gc || !myHost)
        return;
    // Found, never made: the drawing does not start a display.
    DisplayDevice* display = dynamic_cast<DisplayDevice*>(findService(ServiceId_Display));
    const int32_t w = myHost->screenWidth();
    const int32_t h = myHost->screenHeight();

    adjustView();
    TerrainDrawn now;
    now.mySurface = terrain;
    now.myViewX = myViewX;
    now.myViewY = myViewY;
    now.myWidth = w;
    now.myHeight = h;
    for (int32_t k = 0; k < 4; ++k)
        now.myDirtyRect[k] = myDirtyRect[k];
    now.myPieces = myPieceType.length();
    now.myBricks = myBrickX.length();
    now.myVersion = myTerrainVersion;

    const TerrainDrawn& was = myTerrainDrawn;
    // Rows the rectangle gained above or below, and rows carved since: their runs are erased
    // anew. Carving only adds carved bits, so each row's runs only grow over what the surface
    // shows, unless a run is still open at the rectangle's right edge (not drawn): then, and for
    // every other change, the surface is rebuilt whole.
    const bool sameGround = myTerrainDrawnValid && now.sameGround(was) && now.myDirtyRect[1] <= was.myDirtyRect[1] &&
                            now.myDirtyRect[3] >= was.myDirtyRect[3];
    int32_t first = myTerrainCarved[0];
    int32_t last = myTerrainCarved[1];
    if (sameGround && was.myDirtyRect[1] <= was.myDirtyRect[3]) {
        if (now.myDirtyRect[1] < was.myDirtyRect[1]) {
            first = first <= last ? std::min(first, now.myDirtyRect[1]) : now.myDirtyRect[1];
            last = std::max(last, was.myDirtyRect[1] - 1);
        }
        if (now.myDirtyRect[3] > was.myDirtyRect[3]) {
            first = first <= last ? std::min(first, was.myDirtyRect[3] + 1) : was.myDirtyRect[3] + 1;
            last = std::max(last, now.myDirtyRect[3]);
        }
    } else if (sameGround) {
        // The rectangle was empty: every row of it is new.
        first = now.myDirtyRect[1];
        last = now.myDirtyRect[3];
    }
    // The surface as it stands serves this frame when nothing needs erasing, or when the new
    // runs could be erased on it.
    bool kept = sameGround && first > last;
    if (sameGround && !kept)
        drawOnTarget(terrain, display, gc, [&] { kept = eraseCarvedRuns(first, last, true); });
    if (kept) {
        // The drawing state is left as a rebuild leaves it.
        if (myBrickX.length() > 0)
            graphics.setColor(Colour_Brick);
        gc->setColorArgb32(myTerrainLastColour);
    } else {
        drawOnTarget(terrain, display, gc, [&] { rebuildTerrain(graphics, terrain, w, h); });
    }
    myTerrainDrawn = now;
    myTerrainDrawnValid = true;
    myTerrainCarved[0] = 1;
    myTerrainCarved[1] = 0;

    drawOnTarget(previous, display, gc, [&] { copyTerrain(gc, terrain); });
}

void LevelWorld::copyTerrain(GraphicsContext* gc, Surface* terrain)
{
    uint32_t sw = 0, sh = 0;
    terrain->size(&sw, &sh);
    const int32_t* b = myTerrainBounds;
    const int32_t* t = nullptr;
    // Under a translation only, the drawn part lands where it lies in the whole surface's copy;
    // any other matrix, or a part that is the whole surface, copies the whole.
    const bool translation = onlyTranslates(gc, &t);
    const bool whole = b[0] <= 0 && b[1] <= 0 && b[2] >= static_cast<int32_t>(sw) && b[3] >= static_cast<int32_t>(sh);
    if (!translation || whole) {
        gc->drawImage(terrain, DrawFlip_None, nullptr);
        return;
    }
    if (b[0] >= b[2] || b[1] >= b[3])
        return;
    const Rect16 part(b[0], b[1], b[2] - b[0], b[3] - b[1]);
    gc->pushMatrix();
    gc->translate(b[0] * 0x10000, b[1] * 0x10000);
    gc->drawImage(terrain, DrawFlip_None, &part);
    gc->popMatrix();
}

void LevelWorld::addTerrainBounds(int32_t x, int32_t y, int32_t w, int32_t h)
{
    int32_t* b = myTerrainBounds;
    const int32_t x1 = std::min(x + w, myTerrainSurfaceWidth), y1 = std::min(y + h, myTerrainSurfaceHeight);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x >= x1 || y >= y1)
        return;
    if (b[0] >= b[2] || b[1] >= b[3]) {
        b[0] = x, b[1] = y, b[2] = x1, b[3] = y1;
        return;
    }
    b[0] = std::min(b[0], x), b[1] = std::min(b[1], y), b[2] = std::max(b[2], x1), b[3] = std::max(b[3], y1);
}

void LevelWorld::rebuildTerrain(Graphics& graphics, Surface* terrain, int32_t w, int32_t h)
{
    fillRectCorners(0, 0, w, h, ColorKey_Transparent);
    myTerrainLastColour = ColorKey_Transparent;
    // What the fill leaves of the surface (a surface larger than the screen) is not known to be
    // the key: then the whole surface counts as drawn.
    uint32_t sw = 0, sh = 0;
    terrain->size(&sw, &sh);
    myTerrainSurfaceWidth = static_cast<int32_t>(sw);
    myTerrainSurfaceHeight = static_cast<int32_t>(sh);
    int32_t* b = myTerrainBounds;
    b[0] = b[1] = b[2] = b[3] = 0;
    if (myTerrainSurfaceWidth > w || myTerrainSurfaceHeight > h)
        addTerrainBounds(0, 0, myTerrainSurfaceWidth, myTerrainSurfaceHeight);
    for (int32_t k = 0; k < myPieceType.length() && k < myPieceX.length() && k < myPieceY.length(); ++k) {
        const Image* const* piece = entry(myPieceImages, *myPieceType.at(k));
        if (!piece || !*piece)
            continue;
        const int32_t x = *myPieceX.at(k) - myViewX;
        const int32_t y = *myPieceY.at(k) - myViewY;
        drawImage(*piece, graphics, x, y);
        // A piece drawn turned may reach past its upright rectangle: then the whole surface.
        int32_t flip, rotation;
        imageTransformParts((*piece)->defaultTransform(), &flip, &rotation);
        if (rotation == 0)
            addTerrainBounds(x, y, (*piece)->width(), (*piece)->height());
        else
            addTerrainBounds(0, 0, myTerrainSurfaceWidth, myTerrainSurfaceHeight);
    }
    if (myBrickX.length() > 0) {
        graphics.setColor(Colour_Brick);
        for (int32_t i = 0; i < myBrickX.length() && i < myBrickY.length(); ++i) {
            if (*myBrickX.at(i) != -1) {
                const int32_t x = *myBrickX.at(i) - myViewX;
                const int32_t y = *myBrickY.at(i) - 1 - myViewY;
                graphics.fillRect(x, y, 12, 2);
                addTerrainBounds(x, y, 12, 2);
                myTerrainLastColour = Colour_Brick;
            }
        }
    }
    eraseCarvedRuns(myDirtyRect[1], myDirtyRect[3], false);
}

bool LevelWorld::eraseCarvedRuns(int32_t first, int32_t last, bool openRunFails)
{
    // Runs of carved pixels, row by row over the dirty rectangle (both ends included); a run
    // still open at the rectangle's right edge is not drawn.
    const int32_t top = std::max(first, myDirtyRect[1]);
    const int32_t bottom = std::min(last, myDirtyRect[3]);
    for (int32_t m = top; m <= bottom; ++m) {
        if (openRunFails &&
            changedBit(myChangedMask, static_cast<int64_t>(myDirtyRect[2]) + static_cast<int64_t>(m) * myLevelWidth))
            return false;
        bool inRun = false;
        int32_t start = 0;
        for (int32_t n = myDirtyRect[0]; n <= myDirtyRect[2]; ++n) {
            const int64_t p = static_cast<int64_t>(n) + static_cast<int64_t>(m) * myLevelWidth;
            // Eight pixels that all keep the run as it is change nothing: skip the byte.
            if ((p & 7) == 0 && n + 7 <= myDirtyRect[2]) {
                const uint8_t bits = changedByte(myChangedMask, p);
                if (bits == (inRun ? 0xFF : 0)) {
                    n += 7;
                    continue;
                }
            }
            const bool carved = changedBit(myChangedMask, p);
            if (carved && !inRun) {
                inRun = true;
                start = n;
            } else if (!carved && inRun) {
                inRun = false;
                drawLineColored(start - myViewX, m - myViewY, n - myViewX, m - myViewY, ColorKey_Transparent);
                myTerrainLastColour = ColorKey_Transparent;
            }
        }
    }
    return true;
}

void LevelWorld::drawTrapsBack(Graphics& graphics)
{
    for (int32_t i = 0; i < myTrapType.length() && i < myTrapX.length() && i < myTrapY.length(); ++i) {
        Animation* const* main = entry(myTrapAnimations, i);
        if (drawnBehind(*myTrapType.at(i)) && main)
            drawAnimation(*main, graphics, *myTrapX.at(i) - myViewX, *myTrapY.at(i) - myViewY);
    }
}

void LevelWorld::drawTrapOverlays(Graphics& graphics)
{
    for (int32_t i = 0; i < myTrapType.length() && i < myTrapX.length() && i < myTrapY.length(); ++i) {
        Animation* const* main = entry(myTrapAnimations, i);
        Animation* const* second = entry(myTrapAnimations2, i);
        if (!main || !*main || !second)
            continue;
        const int32_t type = *myTrapType.at(i);
        const int32_t frame = (*main)->frame();
        if ((type == TrapType_Grabber && frame >= 4 && frame <= 12) ||
            (type == TrapType_Contact && frame >= 2 && frame <= 6))
            drawAnimation(*second, graphics, *myTrapX.at(i) - myViewX, *myTrapY.at(i) - myViewY);
    }
}

void LevelWorld::drawCreatures(Graphics& graphics)
{
    // Most creatures of a wide level are out of view: their animations are not walked down to
    // the context only to be clipped away.
    const TargetCull cull = targetCull(findGraphicsContext());
    for (int32_t i = 0; i < myCreaturesReleased; ++i) {
        if (!isCreature(i))
            break;
        const int32_t state = *myCreatureState.at(i);
        // A creature that has left play shows nothing, not even a bomb counter it still carries.
        if (state == CreatureState_Gone || state == CreatureState_Carried)
            continue;
        const int32_t x = *myCreatureX.at(i) - myViewX;
        const int32_t y = *myCreatureY.at(i) - myViewY;
        if (state == CreatureState_Explode) {
            if (myCarveImageA)
                drawImage(myCarveImageA, graphics, x + 6 - (myCarveImageA->width() >> 1),
                          y - ((myCarveImageA->height() >> 1) + 8));
        } else {
            Animation* const* anim = entry(myCreatureAnims, i);
            int64_t box[4];
            const bool unseen = anim && *anim && cull.myActive && (!(*anim)->drawBox(box) || cull.outside(box, x, y));
            if (anim && !unseen)
                drawAnimation(*anim, graphics, x, y);
        }
        const uint8_t* bomb = entry(myCreatureBomb, i);
        const int16_t* seconds = entry(myFuseSeconds, i);
        const int32_t left = seconds ? FuseSecondsShown - *seconds : 0;
        if (bomb && *bomb && left > 0 && myTextFont) {
            graphics.setColor(Colour_White);
            myTextFont->drawString(graphics, formatNumber(left), x + 6 - (myTextFont->charWidth(u'X') >> 1),
                                   y - 17 - myTextFont->lineHeight());
        }
    }
}

void LevelWorld::drawParticles(Graphics& graphics)
{
    for (int32_t i = 0; i < myParticleVX.length(); ++i) {
        if (*myParticleVX.at(i) == -1)
            continue;
        const int32_t* x = entry(myParticleX, i);
        const int32_t* y = entry(myParticleY, i);
        const int32_t* colour = entry(myParticleColor, i);
        if (!x || !y || !colour)
            continue;
        graphics.setColor(static_cast<uint32_t>(*colour));
        graphics.fillRect((*x >> 16) - myViewX, (*y >> 16) - myViewY, 1, 1);
    }
}

void LevelWorld::drawProjectiles(Graphics& graphics)
{
    graphics.setColor(Colour_Projectile);
    for (int32_t i = 0; i < myProjectileCount; ++i) {
        const int32_t* x = entry(myProjectileX, i);
        const int32_t* y = entry(myProjectileY, i);
        const int32_t* kind = entry(myProjectileKind, i);
        if (!x || !y || !kind)
            break;
        const int32_t px = (*x >> 16) - myViewX;
        const int32_t py = (*y >> 16) - myViewY;
        if (*kind == ProjectileKind_Exploded) {
            if (myCarveImageC)
                drawImage(myCarveImageC, graphics, px - (myCarveImageC->width() >> 1),
                          py - (myCarveImageC->height() >> 1));
        } else {
            graphics.fillRect(px, py, 2, 2);
        }
    }
}

void LevelWorld::drawTrapsFront(Graphics& graphics)
{
    for (int32_t i = 0; i < myTrapType.length() && i < myTrapX.length() && i < myTrapY.length(); ++i) {
        const int32_t type = *myTrapType.at(i);
        const int32_t x = *myTrapX.at(i) - myViewX;
        const int32_t y = *myTrapY.at(i) - myViewY;
        if (type == TrapType_Grabber) {
            drawImage(myTrapImage, graphics, x + 15, y + 8);
        } else if (!drawnBehind(type)) {
            Animation* const* main = entry(myTrapAnimations, i);
            if (main)
                drawAnimation(*main, graphics, x, y);
        }
    }
}

void LevelWorld::drawScrollMarkers(Graphics& graphics)
{
    const Image* arrow = myHost ? myHost->scrollArrowImage() : nullptr;
    if (!arrow)
        return;
    const int32_t w = myHost->screenWidth();
    const int32_t h = myHost->screenHeight();
    const int32_t p = h - myPanelHeight;
    const int32_t a = arrow->height();
    if (myViewY > 0)
        arrow->drawTransformed(&graphics, w >> 1, 1, ImageTransform_None);
    if (myViewY + p < myLevelHeight)
        arrow->drawTransformed(&graphics, w >> 1, h - a - 1, ImageTransform_Rot180);
    if (myViewX > 0)
        arrow->drawTransformed(&graphics, 1, p >> 1, ImageTransform_Rot270);
    if (myViewX + w < myLevelWidth)
        arrow->drawTransformed(&graphics, w - a - 1, p >> 1, ImageTransform_Rot90);
}

void LevelWorld::drawPanelMarker(Graphics& graphics)
{
    drawImage(myPanelOpenImage, graphics, 0, (myCounterImage ? myCounterImage->height() : 0) + 11);
}

void LevelWorld::drawFastForwardMarker(Graphics& graphics)
{
    drawImage(myFastForwardImage, graphics, 0, (myCounterImage ? myCounterImage->height() : 0) + 11);
}

void LevelWorld::drawCursor(Graphics& graphics)
{
    if (!myCursorAnimation)
        return;
    const bool freeLook = myControlMode == 0 || myPanelOpen;
    if (freeLook) {
        if ((myCursorOverCreature && !myCursorAnimating) || myCreatureLocked)
            myCursorAnimation->setFrame(CursorFrame_OverCreature);
        else if (!myCursorOverCreature && !myCursorAnimating)
            myCursorAnimation->setFrame(CursorFrame_Free);
    } else if (myCreaturesReleased > 0 && !myCursorAnimating) {
        myCursorAnimation->setFrame(CursorFrame_OverCreature);
    }
    myCursorAnimation->draw(graphics, myCursorX, myCursorY);
}

void LevelWorld::releaseDrawing()
{
    deleteAndNull(myTerrainImage);
    myTerrainDrawnValid = false;
    myBackdropChecked = nullptr;
    myTutorialShowing = 0;
}
