/*
 * Sets up, empties and frees the state of a level in play. Construction installs the object as the
 * animation host, and preparePlay makes the images, the cursor animation and the number texts that
 * play needs before a level runs. Teardown is layered: discardLevelData drops what one level
 * built, releaseLevel adds the drawing, the tutorial and most of what preparePlay made, and reset
 * also tells the host. The destructor runs releaseLevel first and then frees what outlives a
 * reset, such as the fonts, the piece and stencil images and the backdrops.
 */
#include "level/LevelWorld.h"

#include "core/math/Random.h"
#include "core/base/ValueLatch.h"
#include "draw2d/Font.h"
#include "draw2d/Image.h"
#include "level/LevelArrays.h"
#include "level/LevelHost.h"

#include <new>

// Both tables are indexed by the same skill id, so their order must match: id 4 gives 524 here and
// 845 in the large table.
const int32_t SkillIconSmall[SkillIdCount] = {496, 719, 623, 459, 524, 516, 605, 595, 308, 891, 332, 760, 836, 413};
const int32_t SkillIconLarge[SkillIdCount] = {711, 869, 672, 812, 845, 551, 291, 684, 387, 756, 789, 658, 566, 880};

namespace {

// Room for the longest 32-bit number in decimal, "-2147483648": 11 characters and the terminator.
constexpr int32_t FormatBufferUnits = 12;
constexpr int32_t NumberStringCount = 21;
constexpr int32_t CursorSheetImage = 878;

// Answers null instead of throwing when memory runs out, so the members filled from it may be
// null.
Image* newImage(uint32_t id) { return new (std::nothrow) Image(id); }

}  // namespace

LevelHost::~LevelHost() {}

// Hands out the member itself, not a copy, so entries added through the host are the ones
// deleteAnimationCache later deletes.
PtrArray* LevelAnimationHost::animationList() { return myWorld->animationCache(); }

void LevelAnimationHost::unloadDataGroup(int32_t group) { myWorld->host()->unloadDataGroup(group); }

// Members are initialised in the order the class declares them, not the order written here.
// myRandom comes before myHost, so it must be made from the host parameter. myAnimationHost is
// built before setAnimationHost installs it, and the host that call returns is kept for the
// destructor.
LevelWorld::LevelWorld(LevelHost* host)
    : mySaveTarget(0), myTimeLeft(0), myTheme(0), myBonusTarget(0), myCreatureCount(0), myLevelWidth(0),
      myLevelHeight(0), myExitBox{0, 0, 0, 0}, myLevelIndex(0), myCarveImageA(nullptr), myCarveImageB(nullptr),
      myCarveImageC(nullptr), mySteelImage(nullptr), myBackdropImage(nullptr),
      myBackdropImage320(nullptr), myDirtyRect{0, 0, 0, 0}, myLastEntrance(255), myNextEntrance(0),
      myEntranceAnimation(nullptr), myEntranceWait(0), myExitImage(nullptr), myTrapImage(nullptr),
      myTrapImage2(nullptr), myTheme2ObjectY(0), myCreatureHotX(6), myCreatureHotY(8), myCreaturesReleased(0),
      myReleaseCount(0), myCreaturesGone(0), myCreaturesSaved(0), myCreaturesHome(0), myReleaseTimer(0),
      myClockTicks(0), myEndCountdown(0), myNukeIndex(0), myTickParity(0), myViewX(0), myViewY(0), myCursorX(-20),
      myCursorY(-20), myCursorSpeedX(0), myCursorSpeedY(0), myCursorHotX(0), myCursorHotY(0), myCursorOverCreature(0),
      myCursorAnimating(0), myCursorAnimation(nullptr), myControlMode(0), myLockedCreature(0), myCreatureLocked(0),
      mySelectedSlot(0), mySkillSlotCount(0), myPlayState(-1), myPauseRequest(0), myIntroShowing(0), myFastForward(0),
      myNuke(0), myPanelOpen(0), myTutorialLevel(0), myLoadStage(0), myMusicMissing(0), myHudFont(nullptr),
      myTextFont(nullptr), myCounterImage(nullptr), myPanelOpenImage(nullptr), myFastForwardImage(nullptr),
      mySlotImage(nullptr), mySlotSelectedImage(nullptr), mySlotEmptyImage(nullptr), myPanelHeight(0),
      myFormatBuffer(new (std::nothrow) char16_t[FormatBufferUnits]()), myProjectileCount(0),
      myRandom(host ? host->randomService() : nullptr), myHost(host), myAnimationHost(this),
      myPreviousAnimationHost(setAnimationHost(&myAnimationHost)), myLoadResult(LevelLoad_InProgress),
      myMusicThreadStarted(false)
{}

// The previous animation host is put back only while this object's own is still installed, so one
// set later is not displaced.
LevelWorld::~LevelWorld()
{
    releaseLevel();
    if (animationHost() == &myAnimationHost)
        setAnimationHost(myPreviousAnimationHost);
    delete[] myFormatBuffer;
    deleteAndNull(myHudFont);
    deleteAndNull(myTextFont);
    deleteEach(myPieceImages);
    deleteEach(myStencilImages);
    deleteAndNull(myBackdropImage);
    deleteAndNull(myBackdropImage320);
    // The random service obtained from the host in the constructor is owned here.
    delete myRandom;
}

// May run once per level: what stays the same is made only when absent, and the rest is deleted
// before it is made again, so repeated calls leak nothing.
void LevelWorld::preparePlay()
{
    if (!myTextFont)
        myTextFont = new (std::nothrow) Font(1);
    if (myNumberStrings.length() == 0) {
        myNumberStrings.resize(NumberStringCount);
        for (int32_t i = 0; i < myNumberStrings.length(); ++i) {
            ValueString text;
            // Pads to two digits: 7 becomes "07", while 12 stays "12".
            if (i < 10)
                text.assignInt(0);
            text.appendInt(i);
            myNumberStrings.at(i)->assign(text);
        }
        // These texts are appended to, so they must stay inside the run-once guard; a second pass
        // would turn "99" into "9999".
        myText99.appendNarrow("99");
        myText999.appendNarrow("999");
        myTextSlash.appendNarrow("/");
    }
    deleteAndNull(myHudFont);
    myHudFont = new (std::nothrow) Font(1);
    deleteAndNull(mySlotEmptyImage);
    mySlotEmptyImage = newImage(465);
    // Other control modes keep the cursor where it was.
    if (myControlMode == 0 && myHost) {
        // Halving is a floor shift, as everywhere in the level's arithmetic.
        myCursorX = myHost->screenWidth() >> 1;
        myCursorY = myHost->screenHeight() >> 1;
    }
    if (myWaterZoneOffsets.length() == 0 && myHost)
        myHost->copyDataGroupRow(DataGroup_LevelSetup, &myWaterZoneOffsets);
    deleteAndNull(myPanelOpenImage);
    deleteAndNull(myCarveImageA);
    deleteAndNull(myFastForwardImage);
    deleteAndNull(myCounterImage);
    myPanelOpenImage = newImage(722);
    myCarveImageA = newImage(670);
    myFastForwardImage = newImage(530);
    myCounterImage = newImage(902);
    IntArray* particles[] = {&myParticleVX, &myParticleVY, &myParticleX, &myParticleY, &myParticleColor};
    for (IntArray* a : particles)
        a->resize(ParticleSlots);
    // A horizontal speed of -1 marks a free slot; a slot left at 0 would count as taken.
    for (int32_t i = 0; i < myParticleVX.length(); ++i)
        *myParticleVX.at(i) = -1;
    deleteAndNull(myCursorAnimation);
    myCursorAnimation = newAnimation(AnimationId_Cursor, CursorSheetImage, -1);
}

// A negative list, an absent host or a null answer from the host all fall back to myEmptyList, so
// the animation is never given a null id list.
Animation* LevelWorld::newAnimation(int32_t resourceId, int32_t sheetImageId, int32_t list, int32_t group)
{
    IntArray* ids = list >= 0 && myHost ? myHost->dataTableList(list) : nullptr;
    return new (std::nothrow) Animation(resourceId, sheetImageId, group, ids ? ids : &myEmptyList);
}

void LevelWorld::deleteAnimationCache()
{
    // The cast gives delete the real type, so that Animation's destructor runs.
    for (int32_t i = 0; i < myAnimationCache.size(); ++i)
        delete static_cast<Animation*>(myAnimationCache.at(i));
    myAnimationCache.clear();
}

// The lists are grouped by element type because each loop needs one pointer type.
// myWaterZoneOffsets is deliberately not among them: preparePlay reads it only while it is empty,
// and it serves every level.
void LevelWorld::clearLevelLists()
{
    Array<int16_t>* shorts[] = {&myPieceX, &myPieceY,    &myPieceType, &myBrickX,    &myBrickY,     &mySteelX,
                                &mySteelY, &myTrapMarkX, &myTrapMarkY, &myFuseTicks, &myFuseSeconds};
    for (Array<int16_t>* a : shorts)
        a->resize(0);
    IntArray* ints[] = {&myEntranceX,       &myEntranceY,       &myExitX,     &myExitY,         &myBlockZones,
                        &myWaterZones,      &myTrapX,           &myTrapY,     &myTrapType,      &myTheme2Table1,
                        &myTheme2Table2,    &myCreatureX,       &myCreatureY, &myCreatureState, &myCreatureDir,
                        &myCreatureCounter, &myCreatureSubState};
    for (IntArray* a : ints)
        a->resize(0);
    ByteArray* bytes[] = {&myStencilMaskA,    &myStencilMaskB,    &myStencilMaskC, &myTrapStates,
                          &myCreatureFloater, &myCreatureClimber, &myCreatureBomb};
    for (ByteArray* a : bytes)
        a->resize(0);
}

void LevelWorld::discardLevelData()
{
    clearLevelLists();
    // Animations that share frames go before the cache that holds their sources.
    deleteEach(myCreatureAnims);
    deleteEach(myTrapAnimations);
    deleteEach(myTrapAnimations2);
    deleteAndNull(myEntranceAnimation);
    deleteAnimationCache();
    deleteAndNull(mySteelImage);
    deleteAndNull(myExitImage);
    deleteEach(mySkillIcons);
    deleteEach(mySkillIconsLarge);
    deleteAndNull(myCarveImageB);
    deleteAndNull(myCarveImageC);
    deleteAndNull(myTrapImage);
    deleteAndNull(myTrapImage2);
    deleteEach(myCarriers);
    myLastEntrance = 255;
    myNextEntrance = 0;
    myTheme2ObjectY = 0;
    zeroPlayCounters();
}

// The cursor's position and the control mode are not touched; only its speeds return to 0.
void LevelWorld::zeroPlayCounters()
{
    // Zeroed together with the emptying of the per-creature arrays, whose length this count
    // describes.
    myCreatureCount = 0;
    myCreaturesReleased = 0;
    myReleaseCount = 0;
    myCreaturesGone = 0;
    myCreaturesSaved = 0;
    myCreaturesHome = 0;
    myEndCountdown = 0;
    myEntranceWait = 0;
    myReleaseTimer = 0;
    myClockTicks = 0;
    myTickParity = 0;
    myViewX = 0;
    myViewY = 0;
    myCursorSpeedX = 0;
    myCursorSpeedY = 0;
    mySelectedSlot = 0;
    myLockedCreature = 0;
    myCreatureLocked = 0;
    myProjectileCount = 0;
    myPauseRequest = 0;
    myFastForward = 0;
    myNuke = 0;
    myPanelOpen = 0;
}

// Can run again after a reset, as the destructor does, because freed pointers are nulled.
// preparePlay must run before the next level, since its images and cursor animation are gone.
void LevelWorld::releaseLevel()
{
    discardLevelData();
    releaseDrawing();
    releaseTutorial();
    // The cursor animation shares no frames with the cache; the rest are preparePlay's.
    deleteAndNull(myCursorAnimation);
    deleteAndNull(mySlotImage);
    deleteAndNull(mySlotSelectedImage);
    deleteAndNull(mySlotEmptyImage);
    deleteAndNull(myCarveImageA);
    deleteAndNull(myCounterImage);
    deleteAndNull(myPanelOpenImage);
    deleteAndNull(myFastForwardImage);
}

void LevelWorld::reset()
{
    releaseLevel();
    // Done here and not in releaseLevel, so the destructor does not make this call on the host.
    if (myHost)
        myHost->setPopupPlainFrame(false);
}

// Slots count from the opposite end to the skill arrays: with 8 slots, slot 0 gives index 7 and
// slot 7 gives index 0. With no slots the result is negative and becomes -1. Checking both array
// lengths lets a caller use any other answer on the ids and the counts alike.
int32_t LevelWorld::selectedSkillIndex() const
{
    const int32_t index = static_cast<int32_t>(mySkillSlotCount) - 1 - static_cast<int32_t>(mySelectedSlot);
    if (index < 0 || index >= mySkillIds.length() || index >= mySkillCounts.length())
        return -1;
    return index;
}
