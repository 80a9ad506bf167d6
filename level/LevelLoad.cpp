// Staged loading of a level: the description, stencils, solid mask, object list, creature arrays
// and the theme's music, one stage a call.
#include "level/LevelWorld.h"

#include "core/base/Debug.h"
#include "core/resources/ResourceReader.h"
#include "draw2d/Image.h"
#include "level/LevelArrays.h"
#include "level/LevelHost.h"
#include "level/TrapTypes.h"

#include <new>

namespace {

// Side in pixels of a steel block and of a terrain piece. Piece sheets are cut into columns this
// wide, so a first sheet 320 wide gives the piece types 0 to 9.
constexpr int32_t PieceSize = 32;
constexpr int32_t CreatureSheetImage = 373;
constexpr int32_t SteelImageId = 333;
constexpr int32_t StencilImageIds[3] = {773, 464, 724};
constexpr int32_t StencilIds[3] = {StencilIdA, StencilIdB, StencilIdC};

struct ThemeSetUp {
    int32_t myExitBox[4];
    int32_t mySheet1;
    int32_t mySheet2;  // 0: none
    int32_t myBackdrop;
    int32_t myBackdrop320;
    int32_t myExitImage;
    int32_t myEntranceAnimation;
    int32_t myEntranceSheet;
};

// Indexed by the description's theme byte, which readDescription limits to 0 to 2 first. A further
// theme would also touch that limit, the sound number in stepMusic, and the steel and trap tests
// in readObjects.
constexpr ThemeSetUp Themes[3] = {
    {{23, 35, 12, 21}, 751, 494, 313, 644, 808, 0x300031D, 842},
    {{27, 13, 9, 20}, 640, 0, 295, 299, 871, 0x30002DE, 729},
    {{24, 50, 8, 18}, 883, 408, 900, 385, 284, 0x300031D, 842},
};

}  // namespace

// The zero resource of the default entry tells preloadStateAnimation that a state has nothing to
// load. States 4 and 18 share one animation.
StateAnimation stateAnimation(int32_t state)
{
    switch (state) {
    case 1: return {0x3000308, 802, 5};
    case 3: return {0x3000121, 585, 35};
    case 4:
    case 18: return {0x3000313, 771, 63};
    case 5: return {0x30001C5, 619, 32};
    case 6: return {0x30002FC, 759, 36};
    case 7: return {0x3000142, 321, 67};
    case 8: return {0x30001A0, 742, 60};
    case 9: return {0x3000149, 442, 38};
    case 10: return {0x3000194, 331, 44};
    case 11: return {0x300011B, 641, 82};
    case 12: return {0x3000190, 486, 9};
    case 13: return {0x300013B, 503, 55};
    case 14: return {AnimationId_Creature, CreatureSheetImage, 13};
    default: return {0, 0, 0};
    }
}

namespace {

// Gives null when memory runs out. That alone does not refuse a level, so code that uses these
// images has to test the pointer, as the panel height in readDescription does.
Image* newImage(int32_t id) { return new (std::nothrow) Image(static_cast<uint32_t>(id)); }

Image* newSubImage(const Image* sheet, int32_t x)
{
    // Regions are not checked when drawn: a sheet lower than a piece gives lower pieces.
    Image* image = new (std::nothrow) Image();
    if (image && sheet)
        image->subImage(sheet, x, 0, PieceSize, sheet->height() < PieceSize ? sheet->height() : PieceSize);
    return image;
}

// Reader over a resource that gives its use back on every path.
struct ScopedReader {
    explicit ScopedReader(int32_t id) : myReader(id) {}
    ~ScopedReader() { myReader.release(); }
    ResourceReader myReader;
};

// 100 x 3 pixels are 300 bits: (300 + 7) / 8 gives 38 bytes, where plain division would give 37
// and lose the last 4 bits.
int32_t maskBytes(int32_t width, int32_t height)
{
    // Rounded up, so the last pixels of a level whose size is not a multiple of 8 have bits.
    return static_cast<int32_t>((static_cast<int64_t>(width) * height + 7) / 8);
}

}  // namespace

const char* levelLoadResultName(LevelLoadResult result)
{
    switch (result) {
    case LevelLoad_InProgress: return "in progress";
    case LevelLoad_Done: return "done";
    case LevelLoad_NoSuchLevel: return "no such level";
    case LevelLoad_BadTheme: return "bad theme";
    case LevelLoad_BadSlotCount: return "bad skill slot count";
    case LevelLoad_BadSkillId: return "bad skill id";
    case LevelLoad_NoCreatures: return "no creatures";
    case LevelLoad_BadSize: return "bad size";
    case LevelLoad_BadPieceType: return "bad piece type";
    case LevelLoad_BadStencil: return "bad stencil";
    case LevelLoad_NoEntrance: return "no entrance";
    case LevelLoad_OutOfMemory: return "out of memory";
    case LevelLoad_BadPieceList: return "partial piece record";
    case LevelLoad_BadObjectList: return "partial object record";
    case LevelLoad_BadTime: return "no time on the clock";
    }
    return "unknown";
}

// Records the reason and always returns false, so a reader can refuse and leave in one statement.
// It frees nothing: loadStep logs the reason and clears the level afterwards.
bool LevelWorld::refuse(LevelLoadResult result)
{
    myLoadResult = result;
    return false;
}

// Call it with the same levelIndex until the result is no longer in progress; each call does at
// most one stage and looks the ids up anew. The order matters: the description sizes the masks,
// counts the creatures and loads carve images that the stencils are checked against, the solid
// mask fills what was sized, and the objects add their blocks to it. Once done or refused, further
// calls only repeat the stored result.
LevelLoadResult LevelWorld::loadStep(int32_t levelIndex)
{
    if (myLoadStage == LoadStage_Refused || myLoadStage == LoadStage_Done)
        return myLoadResult;
    if (myLoadStage == LoadStage_Description) {
        // A load starts from an empty level, also when no reset ran since the last one.
        discardLevelData();
        myLoadResult = LevelLoad_InProgress;
        myMusicThreadStarted = false;
        myMusicMissing = 0;
    }
    int32_t ids[3] = {0, 0, 0};
    // Asked at each stage, so an index outside the lists or a lost host refuses the level at
    // whichever call finds it. It also lets stepMusic use myHost without a test.
    if (!myHost || !myHost->levelResourceIds(levelIndex, &ids[0], &ids[1], &ids[2]))
        refuse(LevelLoad_NoSuchLevel);
    bool ok = myLoadResult == LevelLoad_InProgress;
    if (ok) {
        switch (myLoadStage) {
        case LoadStage_Description:
            ok = readLevelData(ids[0], true);
            myLoadStage = LoadStage_Stencils;
            break;
        case LoadStage_Stencils:
            // The array holds owned pointers, so the old images are deleted before it is resized
            // and loadStencils fills it again.
            deleteEach(myStencilImages);
            myStencilImages.resize(3);
            ok = loadStencils();
            myLoadStage = LoadStage_SolidMask;
            break;
        case LoadStage_SolidMask:
            ok = loadSolidMask(ids[2]);
            myLoadStage = LoadStage_Objects;
            break;
        // Has to follow the solid mask: loadSolidMask overwrites every byte of mySolidMask and
        // would wipe out the solid blocks that readObjects sets.
        case LoadStage_Objects:
            ok = readLevelData(ids[1], false);
            myLoadStage = LoadStage_Creatures;
            break;
        case LoadStage_Creatures:
            sizeCreatureArrays();
            // sizeCreatureArrays returns nothing, so a refusal is read back from the stored
            // result.
            ok = myLoadResult == LevelLoad_InProgress;
            myLoadStage = LoadStage_Spare;
            break;
        // Loads nothing and takes up one call.
        case LoadStage_Spare: myLoadStage = LoadStage_Music; break;
        case LoadStage_Music: stepMusic(); break;
        default: break;
        }
    }
    if (!ok || (myLoadResult != LevelLoad_InProgress && myLoadResult != LevelLoad_Done)) {
        // The level's data came from outside: say why it is not played. Nothing of it stays.
        debugLog("level %d refused: %s", static_cast<int>(levelIndex), levelLoadResultName(myLoadResult));
        reset();
        // Set after the reset, so that whatever stage the reset leaves, the next call returns the
        // refusal instead of loading again.
        myLoadStage = LoadStage_Refused;
    }
    return myLoadResult;
}

// Themes 0, 1 and 2 ask for sounds 3, 5 and 7. Each call looks once and returns; while the music
// is awaited the stage stays the same, so the caller's next loadStep comes back here.
void LevelWorld::stepMusic()
{
    // No stage goes on while a loading thread runs: it uses the resource manager, and its handle
    // is closed exactly once, after it has ended.
    const int32_t sound = 2 * myTheme + 3;
    const SoundThreadState thread = myHost->soundThreadState();
    if (thread == SoundThread_Running)
        return;
    // The local copy still says ended after the handle is closed, and the branches below rely on
    // that. If the ended thread was not started here and the sound is still missing, no branch
    // applies; a later call that finds no handle starts the right thread.
    if (thread == SoundThread_Ended)
        myHost->closeSoundThread();
    // Tested before a thread is started, so music that is already loaded needs none.
    if (myHost->hasSound(sound)) {
        myLoadStage = LoadStage_Done;
        myLoadResult = LevelLoad_Done;
    } else if (thread == SoundThread_Ended && myMusicThreadStarted) {
        // Our thread ended without the music: the level goes on without it.
        myMusicMissing = 1;
        myLoadStage = LoadStage_Done;
        myLoadResult = LevelLoad_Done;
    } else if (thread == SoundThread_None) {
        // A thread that cannot be created is tried again at the next call.
        myMusicThreadStarted = myHost->startSoundThread(sound);
    }
}

// Gives each creature one entry in every parallel array, with the creature's number as the shared
// index.
void LevelWorld::sizeCreatureArrays()
{
    const int32_t n = myCreatureCount;
    IntArray* ints[] = {&myCreatureX,   &myCreatureY,       &myCreatureState,
                        &myCreatureDir, &myCreatureCounter, &myCreatureSubState};
    for (IntArray* a : ints)
        a->resize(n);
    ByteArray* bytes[] = {&myCreatureFloater, &myCreatureClimber, &myCreatureBomb};
    for (ByteArray* a : bytes)
        a->resize(n);
    myFuseTicks.resize(n);
    myFuseSeconds.resize(n);
    deleteEach(myCreatureAnims);
    myCreatureAnims.resize(n);
    // A resize that falls short shows in the length, so all twelve arrays are compared before an
    // entry is used.
    bool sized = myCreatureAnims.length() == n && myFuseTicks.length() == n && myFuseSeconds.length() == n;
    for (IntArray* a : ints)
        sized = sized && a->length() == n;
    for (ByteArray* a : bytes)
        sized = sized && a->length() == n;
    if (!sized) {
        refuse(LevelLoad_OutOfMemory);
        return;
    }
    // The description refused a level without creatures, so entry 0 exists.
    *myCreatureAnims.at(0) = newAnimation(AnimationId_Creature, CreatureSheetImage, -1);
}

bool LevelWorld::readLevelData(int32_t resourceId, bool description)
{
    ScopedReader scoped(resourceId);
    // The reader is released after the parse has returned, so a refused resource is given back as
    // well.
    return description ? readDescription(scoped.myReader) : readObjects(scoped.myReader);
}

// The record is packed, so the reads have to stay in this order. Seven bytes run from the save
// target to the slot count, two bytes per slot follow, then width, height and an unused int16.
// With 3 slots the first piece record starts at byte 19: 7 + 6 + 4 + 2.
bool LevelWorld::readDescription(ResourceReader& r)
{
    mySaveTarget = r.readUnsignedByte();
    myTimeLeft = r.readInt16();
    const int32_t theme = r.readInt8();
    // A clock that has run out already would end the level at once, one below 0 never.
    if (myTimeLeft <= 0)
        return refuse(LevelLoad_BadTime);
    // The byte is signed, so values above 127 arrive as negative numbers and are refused too. The
    // check has to come before the value indexes Themes.
    if (theme < 0 || theme > 2)
        return refuse(LevelLoad_BadTheme);
    myTheme = static_cast<uint8_t>(theme);
    const ThemeSetUp& t = Themes[theme];
    for (int32_t i = 0; i < 4; ++i)
        myExitBox[i] = t.myExitBox[i];
    // The piece sheets live only while the description is read.
    struct Sheets {
        // Runs on every return below, refusals included. The pieces cut from the sheets stay in
        // myPieceImages after the sheets are gone.
        ~Sheets()
        {
            delete mySheet1;
            delete mySheet2;
        }
        Image* mySheet1 = nullptr;
        Image* mySheet2 = nullptr;
    } sheets;
    sheets.mySheet1 = newImage(t.mySheet1);
    if (t.mySheet2)
        sheets.mySheet2 = newImage(t.mySheet2);
    deleteAndNull(myBackdropImage);
    deleteAndNull(myBackdropImage320);
    myBackdropImage = newImage(t.myBackdrop);
    myBackdropImage320 = newImage(t.myBackdrop320);
    myBackdropChecked = nullptr;
    deleteAndNull(mySlotSelectedImage);
    deleteAndNull(mySlotImage);
    mySlotSelectedImage = newImage(783);
    mySlotImage = newImage(544);
    // With a slot image 40 high the panel is 56 high, and drawHud starts it at row 184 of a
    // 240-row screen. Without the image it is 16 high.
    myPanelHeight = (mySlotImage ? mySlotImage->height() : 0) + 16;

    myBonusTarget = r.readUnsignedByte();
    myCreatureCount = r.readUnsignedByte();
    if (myCreatureCount == 0)
        return refuse(LevelLoad_NoCreatures);
    const int32_t slots = r.readInt8();
    if (slots < 0)
        return refuse(LevelLoad_BadSlotCount);
    mySkillSlotCount = static_cast<uint8_t>(slots);
    mySkillCounts.resize(slots);
    mySkillIds.resize(slots);
    // Both icon blocks go, also when no reset ran since the last level.
    deleteEach(mySkillIcons);
    deleteEach(mySkillIconsLarge);
    mySkillIcons.resize(slots);
    mySkillIconsLarge.resize(slots);
    if (mySkillCounts.length() != slots || mySkillIds.length() != slots || mySkillIcons.length() != slots ||
        mySkillIconsLarge.length() != slots)
        return refuse(LevelLoad_OutOfMemory);
    for (int32_t i = 0; i < slots; ++i) {
        const int32_t skill = r.readInt8();
        const int32_t uses = r.readInt8();
        // The id indexes both icon tables and is also the state number given to
        // preloadStateAnimation, so it is checked before either use.
        if (skill < 0 || skill >= SkillIdCount)
            return refuse(LevelLoad_BadSkillId);
        *mySkillIds.at(i) = skill;
        *mySkillCounts.at(i) = uses;
        preloadStateAnimation(skill);
        *mySkillIcons.at(i) = newImage(SkillIconSmall[skill]);
        *mySkillIconsLarge.at(i) = newImage(SkillIconLarge[skill]);
    }
    // These two states are loaded whatever skills the level offers.
    preloadStateAnimation(14);
    preloadStateAnimation(8);

    const int32_t width = r.readInt16();
    const int32_t height = r.readInt16();
    // A width or height of 0 passes and gives masks of no bytes.
    if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > LevelMaxPixels)
        return refuse(LevelLoad_BadSize);
    const int32_t bytes = maskBytes(width, height);
    mySolidMask.resize(bytes);
    mySteelMask.resize(bytes);
    myChangedMask.resize(bytes);
    if (mySolidMask.length() != bytes || mySteelMask.length() != bytes || myChangedMask.length() != bytes) {
        // The size stays 0, so no mask test reaches the short masks.
        myLevelWidth = 0;
        myLevelHeight = 0;
        return refuse(LevelLoad_OutOfMemory);
    }
    myLevelWidth = width;
    myLevelHeight = height;
    myDirtyRect[0] = width;
    myDirtyRect[1] = height;
    myDirtyRect[2] = 0;
    myDirtyRect[3] = 0;
    terrainChanged();

    // An unused int16, then whole 5-byte records: anything else reads past the end as zeros,
    // which would make pieces of type 0 that the file does not have.
    const int64_t rest = r.available();
    // Two records make 12 bytes, and (12 - 2) % 5 is 0. Then 12 / 5 gives arrays of 2 entries, and
    // the loop below runs while 5 * n < 7, for n = 0 and 1, so both counts agree. With 2 bytes
    // there are no pieces.
    if (rest < 2 || (rest - 2) % 5 != 0)
        return refuse(LevelLoad_BadPieceList);
    const int32_t left = static_cast<int32_t>(rest);
    r.readInt16();
    myPieceX.resize(left / 5);
    myPieceY.resize(left / 5);
    myPieceType.resize(left / 5);
    deleteEach(myPieceImages);
    const int32_t sheet1Width = sheets.mySheet1 ? sheets.mySheet1->width() : 0;
    const int32_t sheet2Width = sheets.mySheet2 ? sheets.mySheet2->width() : 0;
    // Types number the columns of the first sheet and go on in the second; a sheet that is absent
    // adds none.
    const int32_t tiles = sheet1Width / PieceSize + sheet2Width / PieceSize;
    myPieceImages.resize(tiles);
    if (myPieceX.length() != left / 5 || myPieceY.length() != left / 5 || myPieceType.length() != left / 5 ||
        myPieceImages.length() != tiles)
        return refuse(LevelLoad_OutOfMemory);
    for (int32_t n = 0; 5 * n < left - 5; ++n) {
        const int32_t type = r.readInt8();
        const int32_t y = r.readInt16();
        const int32_t x = r.readInt16();
        if (type < 0 || type >= tiles)
            return refuse(LevelLoad_BadPieceType);
        Image*& image = *myPieceImages.at(type);
        // A piece image is made when its type first turns up and is shared by later records of
        // that type. With a first sheet 320 wide, type 12 lies at 12 * 32 - 320 = 64 in the
        // second.
        if (!image) {
            if (PieceSize * type < sheet1Width)
                image = newSubImage(sheets.mySheet1, PieceSize * type);
            else
                image = newSubImage(sheets.mySheet2, PieceSize * type - sheet1Width);
        }
        *myPieceType.at(n) = static_cast<int16_t>(type);
        *myPieceY.at(n) = static_cast<int16_t>(y);
        *myPieceX.at(n) = static_cast<int16_t>(x);
        placeZone(type, x, y);
    }
    return true;
}

// Puts the state's animation into myAnimationCache; states 6, 9 and 11 also need a carve image,
// which is loaded once and kept if already there.
void LevelWorld::preloadStateAnimation(int32_t state)
{
    const StateAnimation a = stateAnimation(state);
    if (a.myResource == 0)
        return;
    Animation* animation = newAnimation(a.myResource, a.mySheet, a.myList);
    if ((state == 6 || state == 11) && !myCarveImageB)
        myCarveImageB = newImage(473);
    // Here the projectile arrays get their length. While they are empty, projectileSlots gives 0
    // and addProjectile drops each throw.
    if (state == 9) {
        if (!myCarveImageC)
            myCarveImageC = newImage(451);
        IntArray* projectiles[] = {&myProjectileX, &myProjectileY, &myProjectileVY, &myProjectileKind};
        for (IntArray* p : projectiles)
            p->resize(ProjectileSlots);
    }
    // The cache takes the animation over when the append succeeds. After a failure nothing else
    // holds the pointer, so it is deleted here.
    if (animation && myAnimationCache.append(animation) != ArrayResult_Ok)
        delete animation;
}

bool LevelWorld::readObjects(ResourceReader& r)
{
    const int64_t length = r.available();
    // Three unused int16, then whole 5-byte records: a partial one would read as zeros, an
    // entrance at (0, 0).
    if (length < 6 || (length - 6) % 5 != 0)
        return refuse(LevelLoad_BadObjectList);
    r.readInt16();
    r.readInt16();
    r.readInt16();
    // Each record is a kind byte, then y, then x; 16 bytes hold two, at offsets 6 and 11. Kinds
    // that no branch below names for the theme place nothing.
    for (int64_t offset = 6; offset < length; offset += 5) {
        const int32_t kind = r.readInt8();
        const int32_t y = r.readInt16();
        const int32_t x = r.readInt16();
        if (kind == ObjectKind_Entrance) {
            if (!appendValue(myEntranceX, x) || !appendValue(myEntranceY, y))
                return refuse(LevelLoad_OutOfMemory);
            myLastEntrance = static_cast<uint8_t>(myLastEntrance + 1);
            // Centred on the first entrance, then kept inside the level.
            const int32_t screen = myHost ? myHost->screenWidth() : 0;
            // Entry 0 is used each time, so further entrances do not move the view. An entrance at
            // 300 on a screen 240 wide gives 300 - 120 = 180; in a level 400 wide the right edge
            // would be 420, so the view goes back to 160.
            myViewX = *myEntranceX.at(0) - (screen >> 1);
            if (myViewX < 0)
                myViewX = 0;
            else if (myLevelWidth < myViewX + screen)
                myViewX = myLevelWidth - screen;
        } else if (kind == ObjectKind_Exit) {
            if (!appendValue(myExitX, x) || !appendValue(myExitY, y))
                return refuse(LevelLoad_OutOfMemory);
        }
        // Done at the first record, whatever its kind. The exit image is the sign that it has been
        // done.
        if (!myExitImage)
            objectThemeSetUp();
        // Kind numbers depend on the theme: steel is 6 in themes 0 and 2 but 7 in theme 1.
        const bool steel = (myTheme != 1 && kind == 6) || (myTheme == 1 && kind == 7);
        if (steel) {
            // setSolidRect leaves out its starting row, so start one above the block.
            setSolidRect(x, y - 1, PieceSize, PieceSize, 0, true, true, 0);
            addSteelPiece(x, y);
            addBlockZone(x, y, PieceSize, PieceSize);
        } else if (myTheme == 0 && kind == TrapType_Grabber) {
            placeObject(x, y, TrapType_Grabber);
        } else if (myTheme == 0 && kind == TrapType_Snapper) {
            placeObject(x, y, TrapType_Snapper);
            addBlockZone(x, y, 12, 4);
        } else if (myTheme == 1 && (kind == TrapType_Contact || kind == TrapType_Carrier)) {
            placeObject(x, y, kind);
        } else if (myTheme == 2 && kind == TrapType_Grabber) {
            placeObject(x, y, TrapType_Grabber);
        } else if (myTheme == 2 && kind == TrapType_Snapper) {
            static const int32_t table1[7] = {3, 5, 5, 9, 9, 9, 7};
            static const int32_t table2[7] = {4, 7, 6, 6, 6, 0, 0};
            myTheme2Table1.resize(7);
            myTheme2Table2.resize(7);
            // Bounded by both lengths, so a resize that fell short gives a shorter copy and no
            // write past the end.
            for (int32_t i = 0; i < myTheme2Table1.length() && i < myTheme2Table2.length(); ++i) {
                *myTheme2Table1.at(i) = table1[i];
                *myTheme2Table2.at(i) = table2[i];
            }
            placeObject(x, y, TrapType_Snapper);
            // One value serves the whole level: with several such records the last one's y stays.
            myTheme2ObjectY = y;
        } else if (myTheme == 2 && kind == TrapType_Crusher) {
            // Stored 20 below its record, so y = 100 becomes 120.
            placeObject(x, y + 20, TrapType_Crusher);
        }
    }
    // Tested after the loop because an entrance may stand in any record.
    if (myEntranceX.length() == 0)
        return refuse(LevelLoad_NoEntrance);
    chooseStartView();
    return true;
}

void LevelWorld::objectThemeSetUp()
{
    const ThemeSetUp& t = Themes[myTheme < 3 ? myTheme : 1];
    myExitImage = newImage(t.myExitImage);
    // When the exit image cannot be made, readObjects calls this again at the next record, so an
    // animation from the call before may have to go first.
    deleteAndNull(myEntranceAnimation);
    myEntranceAnimation = newAnimation(t.myEntranceAnimation, t.myEntranceSheet, -1);
}

// A trap is one index across six parallel arrays, so each of them gets an entry, the animation
// arrays a null one.
void LevelWorld::placeObject(int32_t x, int32_t y, int32_t type)
{
    // The traps of theme 1 stand 32 below their record.
    const bool lowered = myTheme == 1 && (type == TrapType_Contact || type == TrapType_Carrier);
    const int32_t trapY = lowered ? y + 32 : y;
    appendValue(myTrapX, x);
    appendValue(myTrapY, trapY);
    appendValue(myTrapType, type);
    appendValue(myTrapStates, static_cast<uint8_t>(0));
    appendValue(myTrapAnimations, static_cast<Animation*>(nullptr));
    appendValue(myTrapAnimations2, static_cast<Animation*>(nullptr));
    if (myTheme == 1 && type == TrapType_Carrier) {
        // The 32 rows above the stored y: the record's y to y + 31.
        setSolidRect(x, trapY, PieceSize, PieceSize, 0, false, true, 0);
        // For a record at y = 100 the trap is stored at 132, the solid block covers rows 100 to
        // 131 and the zone starts at 100.
        addBlockZone(x, y, PieceSize, PieceSize);
    }
    // Only this kind adds marks, so a mark's index is not the trap's index.
    if (myTheme == 0 && type == TrapType_Snapper) {
        appendValue(myTrapMarkX, static_cast<int16_t>(x));
        appendValue(myTrapMarkY, static_cast<int16_t>(y));
    }
    // Comes last, since the trap's entries have to be in place; the new trap is the last one.
    setUpTrap(myTrapType.length() - 1);
}

bool LevelWorld::loadStencils()
{
    ByteArray* masks[3] = {&myStencilMaskA, &myStencilMaskB, &myStencilMaskC};
    for (int32_t k = 0; k < 3; ++k) {
        ScopedReader scoped(StencilIds[k]);
        ResourceReader& r = scoped.myReader;
        const int32_t w = r.readInt();
        const int32_t h = r.readInt();
        // A width of 0 passes with any height, which is why the loop over the row table also stops
        // at a read error.
        if (w < 0 || h < 0 || static_cast<int64_t>(w) * h > LevelMaxPixels)
            return refuse(LevelLoad_BadStencil);
        // 50 pixels take 7 bytes and 160 take 21, one more than maskBytes would give for 160.
        const int32_t bytes = static_cast<int32_t>(static_cast<int64_t>(w) * h / 8 + 1);
        masks[k]->resize(bytes);
        if (masks[k]->length() != bytes)
            return refuse(LevelLoad_OutOfMemory);
        for (int32_t i = 0; i < bytes; ++i)
            *masks[k]->at(i) = static_cast<uint8_t>(r.readInt8());
        // The row table is not used in play.
        for (int64_t i = 0; i < 2 * static_cast<int64_t>(h) && !r.hasError(); ++i)
            r.readInt8();
        if (k < myStencilImages.length()) {
            deleteAndNull(*myStencilImages.at(k));
            *myStencilImages.at(k) = newImage(StencilImageIds[k]);
        }
    }
    deleteAndNull(mySteelImage);
    mySteelImage = newImage(SteelImageId);
    // Carve images B and C come from the skills in the description, so this test needs that stage
    // to have run.
    if (!stencilsCoverCarveImages())
        return refuse(LevelLoad_BadStencil);
    return true;
}

// A carve uses the image's width and height on the mask, as explodeProjectile does, so a mask with
// fewer bits would be too short for it. A 30 x 20 image needs 600 bits: 75 bytes are enough, 74
// give 592 and the level is refused. An image that is not loaded is passed over.
bool LevelWorld::stencilsCoverCarveImages() const
{
    const ByteArray* masks[3] = {&myStencilMaskA, &myStencilMaskB, &myStencilMaskC};
    const Image* images[3] = {myCarveImageA, myCarveImageB, myCarveImageC};
    for (int32_t k = 0; k < 3; ++k) {
        if (!images[k])
            continue;
        const int64_t bits = static_cast<int64_t>(images[k]->width()) * images[k]->height();
        if (static_cast<int64_t>(masks[k]->length()) * 8 < bits)
            return false;
    }
    return true;
}

// Reads exactly as many bytes as the description's size called for, so mySolidMask must have its
// length before this runs.
bool LevelWorld::loadSolidMask(int32_t resourceId)
{
    ScopedReader scoped(resourceId);
    for (int32_t i = 0; i < mySolidMask.length(); ++i)
        *mySolidMask.at(i) = static_cast<uint8_t>(scoped.myReader.readInt8());
    return true;
}
