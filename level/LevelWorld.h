// LevelWorld: the level in play, one object kept by the game controller for the whole run and
// prepared, loaded stage by stage, played and reset for every level.
//
// It owns everything it creates: image handles, animations and fonts are held through pointers
// (or blocks of pointers with their counts) and deleted here; number arrays and strings are values.
// The members are the level's data model and are read and written directly by the play code and
// the game flow (the flags it exchanges with the front end); the controller's own members are
// reached only through the LevelHost seam.
//
// Loading is outside input: the description, object list, solid mask and stencils come from the
// archive, and every count, size, index and id they give is checked before it sizes, indexes or
// selects anything. A level that fails a check is refused: loadStep answers the reason, the
// stage becomes LoadStage_Refused and the level is reset, so it never starts; the reason is
// written on the debug output. Stage 0 drops what an earlier load built and zeroes the play
// counters, so a load never adds to another level's lists or goes on with its counts, even
// without a reset.
// The theme's music (stage 7) is waited for while a loading thread runs; when the thread the
// loader started ends without it, the level goes on without music (myMusicMissing).
//
// Terrain masks: one bit a level pixel over the whole level, least significant bit first, no row
// padding (pixel (x, y) is bit p % 8 of byte p / 8, p = x + y * width), in ceil(width * height / 8)
// bytes. A stencil uses the same layout with the width of the image it is carved with.
//
// While it exists the level world is draw2d's animation host: animations made while a level
// loads or plays share the frames of those in myAnimationCache.
#pragma once

#include "core/containers/Array.h"
#include "core/containers/PtrArray.h"
#include "core/resources/ValueString.h"
#include "draw2d/Animation.h"
#include "game/DataTables.h"

#include <cstdint>

class Font;
class Image;
struct Graphics;
class LevelHost;
class Random;
class GraphicsContext;
class Surface;
class ValueLatch;

// Stages of loadStep; 6 is done, 7 waits for the theme's music.
constexpr int32_t LoadStage_Description = 0;
constexpr int32_t LoadStage_Stencils = 1;
constexpr int32_t LoadStage_SolidMask = 2;
constexpr int32_t LoadStage_Objects = 3;
constexpr int32_t LoadStage_Creatures = 4;
constexpr int32_t LoadStage_Spare = 5;
constexpr int32_t LoadStage_Done = 6;
constexpr int32_t LoadStage_Music = 7;
constexpr int32_t LoadStage_Refused = -1;

enum LevelLoadResult : int32_t {
    LevelLoad_InProgress = 0,
    LevelLoad_Done = 1,
    LevelLoad_NoSuchLevel = 2,   // the level index is outside the level lists
    LevelLoad_BadTheme = 3,      // theme outside 0 to 2
    LevelLoad_BadSlotCount = 4,  // negative skill slot count
    LevelLoad_BadSkillId = 5,    // skill id outside the icon tables (0 to 13)
    LevelLoad_NoCreatures = 6,
    LevelLoad_BadSize = 7,       // negative width or height, or a mask beyond LevelMaxPixels
    LevelLoad_BadPieceType = 8,  // piece type outside the piece sheets' tiles
    LevelLoad_BadStencil = 9,    // stencil size fields bad, or fewer bits than its carve image
    LevelLoad_NoEntrance = 10,
    LevelLoad_OutOfMemory = 11,
    LevelLoad_BadPieceList = 12,   // the description's piece records end in a partial record
    LevelLoad_BadObjectList = 13,  // the object list is shorter than its header or ends in a partial record
    LevelLoad_BadTime = 14,        // a clock of 0 units or below
};

// A short name of a load result for the debug output ("no such level", "bad theme", ...).
const char* levelLoadResultName(LevelLoadResult result);

// The largest level or stencil, in pixels (a 2 MB mask).
constexpr int64_t LevelMaxPixels = int64_t(1) << 24;

// Object kinds of the object list shared by every theme; the others depend on the theme.
constexpr int32_t ObjectKind_Entrance = 0;
constexpr int32_t ObjectKind_Exit = 1;

constexpr int32_t SkillIdCount = 14;
constexpr int32_t ParticleSlots = 75;
constexpr int32_t ProjectileSlots = 10;

// Projectile kinds.
constexpr int32_t ProjectileKind_Exploded = 1;
constexpr int32_t ProjectileKind_Left = 2;
constexpr int32_t ProjectileKind_Right = 3;

// Stencil and animation resources.
constexpr int32_t StencilIdA = 0x30002E0;
constexpr int32_t StencilIdB = 0x30002F0;
constexpr int32_t StencilIdC = 0x300018E;
constexpr int32_t AnimationId_Creature = 0x3000391;
constexpr int32_t AnimationId_Cursor = 0x3000294;

// Play sub-states of the game flow.
constexpr int32_t PlayState_Enter = 100;
constexpr int32_t PlayState_Tutorial = 101;
constexpr int32_t PlayState_Running = 102;

// Texts of the level's intro popup.
constexpr int32_t TextId_IntroSave = 0x21FF02AF;
constexpr int32_t TextId_IntroCreatures = 0x21FF0273;
constexpr int32_t TextId_IntroStart = 0x21FF0334;

// Tutorial triggers besides the skill ids, and the configured text's text id.
constexpr int32_t TutorialTrigger_AtOnce = -1;
constexpr int32_t TutorialTrigger_Creature = 32;
constexpr int32_t TextId_TutorialLevel2Intro = 0x21FF033D;

// The ids of the small and large skill icons by skill id.
extern const int32_t SkillIconSmall[SkillIdCount];
extern const int32_t SkillIconLarge[SkillIdCount];

// ---- Creatures: states, skills and directions, and the step of the level ----

// Creature states (myCreatureState). 24 to 29 are never entered.
constexpr int32_t CreatureState_Climb = 0;
constexpr int32_t CreatureState_Float = 1;
constexpr int32_t CreatureState_FuseOut = 2;
constexpr int32_t CreatureState_Block = 3;
constexpr int32_t CreatureState_Build = 4;
constexpr int32_t CreatureState_ClearAhead = 5;
constexpr int32_t CreatureState_CarveDiagonal = 6;
constexpr int32_t CreatureState_ClearDown = 7;
constexpr int32_t CreatureState_ZoneCrawl = 8;
constexpr int32_t CreatureState_Throw = 9;
constexpr int32_t CreatureState_LongJump = 10;
constexpr int32_t CreatureState_CarveAhead = 11;
constexpr int32_t CreatureState_CeilingJump = 12;
constexpr int32_t CreatureState_HighJump = 13;
constexpr int32_t CreatureState_Walk = 14;
constexpr int32_t CreatureState_Fall = 15;
constexpr int32_t CreatureState_Splat = 16;
constexpr int32_t CreatureState_Exit = 17;
constexpr int32_t CreatureState_BuildDone = 18;
constexpr int32_t CreatureState_Drown = 19;
constexpr int32_t CreatureState_Explode = 20;
constexpr int32_t CreatureState_TrapDeath = 21;
constexpr int32_t CreatureState_Carried = 22;
constexpr int32_t CreatureState_Gone = 23;
constexpr int32_t CreatureState_Flung = 30;
constexpr int32_t CreatureState_FlungFall = 31;

// Skill ids of the skill slots (mySkillIds); 14 to 18 and 20 and above are refused.
constexpr int32_t SkillId_Climb = 0;
constexpr int32_t SkillId_Float = 1;
constexpr int32_t SkillId_Bomb = 2;
constexpr int32_t SkillId_Block = 3;
constexpr int32_t SkillId_Build = 4;
constexpr int32_t SkillId_ClearAhead = 5;
constexpr int32_t SkillId_CarveDiagonal = 6;
constexpr int32_t SkillId_ClearDown = 7;
constexpr int32_t SkillId_ZoneCrawl = 8;
constexpr int32_t SkillId_Throw = 9;
constexpr int32_t SkillId_LongJump = 10;
constexpr int32_t SkillId_CarveAhead = 11;
constexpr int32_t SkillId_CeilingJump = 12;
constexpr int32_t SkillId_HighJump = 13;
constexpr int32_t SkillId_Drown = 19;

// Directions (myCreatureDir): left and right on a floor; 4 to 9 only in the zone crawl.
constexpr int32_t CreatureDir_Left = 2;
constexpr int32_t CreatureDir_Right = 3;

// ---- The zone crawl's directions: up and down the sides of block zones and along undersides ----
constexpr int32_t CreatureDir_UpWallLeft = 4;     // climbing up, the surface on its left
constexpr int32_t CreatureDir_UpWallRight = 5;    // climbing up, the surface on its right
constexpr int32_t CreatureDir_DownWallRight = 6;  // climbing down, the surface on its right
constexpr int32_t CreatureDir_DownWallLeft = 7;   // climbing down, the surface on its left
constexpr int32_t CreatureDir_UnderLeft = 8;      // hanging under a surface, moving left
constexpr int32_t CreatureDir_UnderRight = 9;     // hanging under a surface, moving right

// A creature's box: its position is the bottom-left corner; it stands on row Y.
constexpr int32_t CreatureWidth = 12;
constexpr int32_t CreatureHeight = 17;

// The game-flow states the tick answers: the level has ended, or the player paused.
constexpr int32_t FlowState_LevelResults = 43;
constexpr int32_t FlowState_PauseMenu = 33;

// The animation of a creature state: resource, sheet image, data-table list of image ids; a
// resource of 0 for the states without an animation of their own.
struct StateAnimation {
    int32_t myResource;
    int32_t mySheet;
    int32_t myList;
};
// The animation that preloadStateAnimation makes for a state (the default one for 14).
StateAnimation stateAnimation(int32_t state);

class LevelWorld;

// draw2d's animation host over the level world's cache; data-table groups go to the LevelHost.
class LevelAnimationHost : public AnimationHost {
public:
    explicit LevelAnimationHost(LevelWorld* world) : myWorld(world) {}
    PtrArray* animationList() override;
    void unloadDataGroup(int32_t group) override;

private:
    LevelWorld* myWorld;
};

class LevelWorld {
public:
    // The host must outlive the level world.
    explicit LevelWorld(LevelHost* host);
    ~LevelWorld();

    LevelWorld(const LevelWorld&) = delete;
    LevelWorld& operator=(const LevelWorld&) = delete;

    // Lifecycle, as the game flow drives it.
    void preparePlay();
    // One stage of loading; the game flow sets myLoadStage to 0 first and calls once per tick
    // until the result is no longer LevelLoad_InProgress.
    LevelLoadResult loadStep(int32_t levelIndex);
    LevelLoadResult loadResult() const { return myLoadResult; }
    // Entry of the play sub-states 100 (soft keys, popup), 101 (a tutorial level's script set up
    // and its first box shown) and 102 (the running level, with its intro popup).
    void enterPlayState(int32_t state);
    void reset();
    void unload() { reset(); }

    // The loaders of the level's resources (each one stage of loadStep); false when refused, with
    // the reason in myLoadResult.
    bool readLevelData(int32_t resourceId, bool description);
    bool loadStencils();
    bool loadSolidMask(int32_t resourceId);
    // The animation of a creature state, made once per level into the animation cache.
    void preloadStateAnimation(int32_t state);
    // A trap record of the object list: its position, type and state, then setUpTrap.
    void placeObject(int32_t x, int32_t y, int32_t type);

    // Terrain.
    bool isSolid(int32_t x, int32_t y) const;
    // Carves the stencil's set pixels, bit i + j * width for pixel (i, j), at (left, top); width
    // and height are those of the image the stencil is carved with.
    void carveStencil(const ByteArray& stencil, int32_t left, int32_t top, int32_t width, int32_t height);
    // Rows y + 1 .. y + height (downward) or y - 1 .. y - height, columns x .. x + width - 1.
    void setSolidRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour, bool downward, bool set,
                      int32_t flag);
    void addSteelPiece(int32_t x, int32_t y);
    void addBrick(int32_t x, int32_t y);
    void addBlockZone(int32_t x, int32_t y, int32_t width, int32_t height);
    void addWaterZone(int32_t x, int32_t y, int32_t kind);
    void placeZone(int32_t type, int32_t x, int32_t y);
    bool pointInBlockZone(int32_t x, int32_t y) const;
    bool rectInBlockZone(int32_t x, int32_t y, int32_t width, int32_t height) const;
    bool pointInWaterZone(int32_t x, int32_t y) const;
    void addDirtyRect(int32_t x, int32_t y, int32_t kind);
    static bool pointInRect(int32_t px, int32_t py, int32_t x, int32_t y, int32_t width, int32_t height);
    static bool rectsOverlap(int32_t ax, int32_t ay, int32_t aw, int32_t ah, int32_t bx, int32_t by, int32_t bw,
                             int32_t bh);

    // The skill arrays' index of the selected slot, or -1 when there is no slot to select (a
    // level may have no skill slots at all).
    int32_t selectedSkillIndex() const;

    LevelHost* host() const { return myHost; }
    PtrArray* animationCache() { return &myAnimationCache; }

    // Level description.
    uint8_t mySaveTarget;
    int16_t myTimeLeft;
    uint8_t myTheme;
    uint8_t myBonusTarget;
    uint8_t myCreatureCount;
    int32_t myLevelWidth;
    int32_t myLevelHeight;
    int32_t myExitBox[4];
    uint8_t myLevelIndex;

    // Terrain.
    ByteArray mySolidMask;
    ByteArray mySteelMask;
    ByteArray myChangedMask;
    Array<int16_t> myPieceX;
    Array<int16_t> myPieceY;
    Array<int16_t> myPieceType;
    Array<Image*> myPieceImages;
    ByteArray myStencilMaskA;
    ByteArray myStencilMaskB;
    ByteArray myStencilMaskC;
    Array<Image*> myStencilImages;
    Image* myCarveImageA;
    Image* myCarveImageB;
    Image* myCarveImageC;
    Array<int16_t> mySteelX;
    Array<int16_t> mySteelY;
    Image* mySteelImage;
    Array<int16_t> myBrickX;
    Array<int16_t> myBrickY;
    Image* myBackdropImage;
    Image* myBackdropImage320;
    int32_t myDirtyRect[4];  // left, top, right, bottom

    // Zones: four ints a zone (x, y, width, height); the offsets four a water-zone kind.
    IntArray myBlockZones;
    IntArray myWaterZones;
    IntArray myWaterZoneOffsets;

    // Entrances and exits.
    IntArray myEntranceX;
    IntArray myEntranceY;
    uint8_t myLastEntrance;
    uint8_t myNextEntrance;
    Animation* myEntranceAnimation;
    uint8_t myEntranceWait;
    IntArray myExitX;
    IntArray myExitY;
    Image* myExitImage;

    // Traps (setUpTrap makes their animations; a pair of theme and type without any keeps null).
    IntArray myTrapX;
    IntArray myTrapY;
    IntArray myTrapType;
    Array<Animation*> myTrapAnimations;
    Array<Animation*> myTrapAnimations2;
    ByteArray myTrapStates;
    Image* myTrapImage;
    Image* myTrapImage2;
    Array<int16_t> myTrapMarkX;
    Array<int16_t> myTrapMarkY;
    IntArray myTheme2Table1;
    IntArray myTheme2Table2;
    int32_t myTheme2ObjectY;

    // Creatures: parallel arrays of myCreatureCount entries.
    IntArray myCreatureX;
    IntArray myCreatureY;
    IntArray myCreatureState;
    IntArray myCreatureDir;
    IntArray myCreatureCounter;
    IntArray myCreatureSubState;
    ByteArray myCreatureFloater;
    ByteArray myCreatureClimber;
    ByteArray myCreatureBomb;
    Array<int16_t> myFuseTicks;
    Array<int16_t> myFuseSeconds;
    Array<Animation*> myCreatureAnims;
    int16_t myCreatureHotX;
    int16_t myCreatureHotY;
    PtrArray myAnimationCache;

    // Counters and the clock.
    uint8_t myCreaturesReleased;
    uint8_t myReleaseCount;
    uint8_t myCreaturesGone;
    uint8_t myCreaturesSaved;
    uint8_t myCreaturesHome;
    uint8_t myReleaseTimer;
    int32_t myClockTicks;
    int16_t myEndCountdown;
    int16_t myNukeIndex;
    uint8_t myTickParity;

    // View, cursor and control.
    int32_t myViewX;
    int32_t myViewY;
    int32_t myCursorX;
    int32_t myCursorY;
    int32_t myCursorSpeedX;
    int32_t myCursorSpeedY;
    int32_t myCursorHotX;
    int32_t myCursorHotY;
    uint8_t myCursorOverCreature;
    uint8_t myCursorAnimating;
    Animation* myCursorAnimation;
    uint8_t myControlMode;
    uint8_t myLockedCreature;
    uint8_t myCreatureLocked;
    uint8_t mySelectedSlot;

    // Skills.
    uint8_t mySkillSlotCount;
    IntArray mySkillIds;
    IntArray mySkillCounts;
    Array<Image*> mySkillIcons;
    Array<Image*> mySkillIconsLarge;

    // Play flags.
    int16_t myPlayState;
    uint8_t myPauseRequest;
    uint8_t myIntroShowing;
    uint8_t myFastForward;
    uint8_t myNuke;
    uint8_t myPanelOpen;
    uint8_t myTutorialLevel;
    int32_t myLoadStage;
    // Set when the theme's music could not be loaded and the level goes on without it.
    uint8_t myMusicMissing;

    // HUD resources.
    Font* myHudFont;
    Font* myTextFont;
    Image* myCounterImage;
    Image* myPanelOpenImage;
    Image* myFastForwardImage;
    Image* mySlotImage;
    Image* mySlotSelectedImage;
    Image* mySlotEmptyImage;
    int32_t myPanelHeight;
    Array<ValueString> myNumberStrings;
    ValueString myText99;
    ValueString myText999;
    ValueString myTextSlash;
    char16_t* myFormatBuffer;
    ValueString myNumberScratch;

    // Particles and projectiles (16.16).
    IntArray myParticleVX;
    IntArray myParticleVY;
    IntArray myParticleX;
    IntArray myParticleY;
    IntArray myParticleColor;
    IntArray myProjectileX;
    IntArray myProjectileY;
    IntArray myProjectileVY;
    IntArray myProjectileKind;
    int32_t myProjectileCount;

    // ---- Traps, particles and projectiles (LevelTraps.cpp, LevelEffects.cpp) ----
    // Traps are the list above, one entry per trap in file order; a trap runs its main animation
    // one frame a step once the creature contact test has set it going, kills or carries at its
    // frames and stops at its last frame. Type-6 traps of theme 1 are carriers: each has a latch in
    // myCarriers (id = trap index, pending = the creature on its way here, value 1 while this
    // trap sets a creature down), and carriers 2k and 2k + 1 form a pair. A trap without the
    // animation, carrier or partner that its kind would use simply does without it.
    //
    // Particles: ParticleSlots slots, 16.16 positions, a slot is free when its horizontal speed is
    // -1. Projectiles: entries 0 to myProjectileCount - 1 of the projectile arrays, which are only
    // sized on levels with the throwing skill (a throw elsewhere is dropped).
    //
    // The passes of the step (updateTraps, updateProjectiles, updateParticles) and
    // burstCreatureDebris are declared with the creatures block; these files define them. Each
    // pass may end early: the trap pass when a trap reaches its last frame, the projectile pass at
    // an explosion, the particle pass when a particle hits terrain inside a block zone.

    // Completes the set-up of trap index at load: its animations, the shared trap images and, for
    // a carrier, its latch.
    void setUpTrap(int32_t index);
    // The carrier whose id is trapIndex, or -1.
    int32_t findCarrier(int32_t trapIndex) const;
    // The other carrier of carrier's pair (it may not exist: check against myCarriers).
    static int32_t carrierPartner(int32_t carrier);
    // The creature contact test's part for carrier trap t and creature i: an idle carrier with
    // nothing on its way starts sending when its pick-up point lies in the creature's box. True
    // when it did (the contact test ends); a trap without a carrier is passed over.
    bool carrierContact(int32_t t, int32_t i);

    // The first free particle slot gets (x, y) in pixels, the speeds and the colour; false when
    // every slot is taken.
    bool addParticle(int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t colour);
    // Ten particles from (x, y) in the theme's colour, to the left for direction 3.
    void burstTerrainDebris(int32_t x, int32_t y, int32_t direction);
    // 0 to n, both included, from the random service (0 without one).
    int32_t randomUpTo(int32_t n);
    // The theme's debris colour 0xRRGGBB.
    int32_t particleColor() const;
    // A projectile from (x, y) in pixels, of kind ProjectileKind_Left or ProjectileKind_Right;
    // dropped when ProjectileSlots are in flight.
    void addProjectile(int32_t x, int32_t y, int32_t kind);
    // Debris, a crater carved with myStencilMaskC, and the projectile marked exploded.
    void explodeProjectile(int32_t index);
    // Moves the later projectiles down one entry.
    void removeProjectile(int32_t index);

    Array<ValueLatch*> myCarriers;
    // ---- end of traps, particles and projectiles ----

    Random* myRandom;

    // ---- Creatures and the step of the level ----
    // The simulation runs in steps; everything here counts steps and reads no clock, so a level,
    // a seed and the skills given at given steps replay exactly. Creatures are indices into the
    // per-creature arrays; every change of a creature's state goes through setCreatureState.

    // One tick of play (only in PlayState_Running; 0 otherwise): the soft keys and their corner
    // taps, the left action (fast forward off, a popup closed, the panel toggled), the pause
    // request, then the steps, the keys, the cursor and the camera; while the intro popup is up,
    // the keys alone. Returns the next game-flow state: 0 to stay, PlayState_Running while the
    // level runs, FlowState_PauseMenu or FlowState_LevelResults. The elapsed time is not used.
    int32_t tick(int32_t elapsedMs = 0);
    // Pushes the state onto the game flow's back stack (so Back from the pause menu returns to it).
    void pushFlowState(int32_t state);
    // The left soft key, or a tap on its corner.
    void leftAction();

    // One simulation step: entrance, release and nuke, clock, end test, creatures, traps,
    // projectiles, particles. Returns myPlayState, or FlowState_LevelResults once the level ends.
    int32_t step(int32_t elapsedMs = 0);
    // The steps of one tick: one, or two in fast forward; no step runs after one that ended the
    // level. Returns the result of the last step run.
    int32_t runTickSteps();
    int32_t releaseCreatures();
    void updateCreature(int32_t i);

    // Skills and state changes.
    // Gives the selected slot's skill to creature i; false when refused (nothing spent). The
    // caller has checked that the slot has a use left.
    bool assignSkill(int32_t i);
    void setCreatureState(int32_t state, int32_t i);
    void setCreatureAnimation(int32_t i, int32_t state);
    void removeBlockerZone(int32_t i);
    void clearCreatureMask(int32_t i);
    void creatureGone(int32_t i);

    // Movement and contact tests.
    void landCreature(int32_t limit, int32_t i);
    int32_t probeSurface(int32_t i) const;
    int32_t measureWallGap(int32_t i) const;
    void moveCreatureX(int32_t i, int32_t n);
    void turnCreature(int32_t i);
    void startFall(int32_t i);
    bool creatureAtExit(int32_t i);
    bool creatureOutOfLevel(int32_t x, int32_t y, int32_t width, int32_t height) const;
    void checkTrapContact(int32_t i);
    // floor(sqrt((x1 - x2)^2 + (y1 - y2)^2)), saturating for points very far apart.
    static int32_t distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    // The trap, projectile and particle passes and the creature debris (LevelTraps.cpp,
    // LevelEffects.cpp).
    void updateTraps();
    void updateProjectiles();
    void updateParticles();
    void burstCreatureDebris(int32_t x, int32_t y);
    // The terrain-working states (4, 5, 6, 7, 9, 11, 18) and the jumps and zone crawl (8, 10,
    // 12, 13): one step of each; true when the step ended the update (CreatureWork.cpp,
    // CreatureJumps.cpp).
    bool stepTerrainWorker(int32_t i);
    bool stepJumper(int32_t i);

    // True when creature i's animation stands at least `fromEnd` frames before the end of its
    // frame list (0: at its last frame). A creature without an animation, or with an empty frame
    // list, counts as at the end, so its timed states still finish.
    bool creatureAnimationNearEnd(int32_t i, int32_t fromEnd) const;
    // True when i names a released creature whose arrays hold it.
    bool isCreature(int32_t i) const;

    // ---- end of the creatures block ----

    // ---- Terrain-working states, jumps and the zone crawl (CreatureWork.cpp, CreatureJumps.cpp) ----
    // stepTerrainWorker runs states 4, 5, 6, 7, 9, 11 and 18, stepJumper 8, 10, 12 and 13 (both
    // declared above). Actions are timed on the creature's animation frames: a creature without
    // an animation stands at frame 0 of a one-frame list, and an action timed on a frame beyond a
    // short list happens at its last frame, so the timed states still act and end. States 6
    // and 11 carve with myStencilMaskB at the size of myCarveImageB; without that image there is
    // nothing to carve with and the creature walks instead.

    // Creature i's animation frame (0 without an animation) and frame count (at least 1).
    int32_t creatureFrame(int32_t i) const;
    int32_t creatureFrameCount(int32_t i) const;
    bool creatureAtLastFrame(int32_t i) const;
    // At the frame, or at the last frame of a list too short to have it.
    bool creatureAtFrame(int32_t i, int32_t frame) const;

    void stepBuild(int32_t i);
    // The steps that can end the update answer true then.
    bool stepClearAhead(int32_t i);
    void stepCarveDiagonal(int32_t i);
    bool stepClearDown(int32_t i);
    void stepThrow(int32_t i);
    void stepCarveAhead(int32_t i);
    void stepLongJump(int32_t i);
    void stepHighJump(int32_t i);
    bool stepCeilingJump(int32_t i);
    bool stepZoneCrawl(int32_t i);
    // Both the creature's box and the box beside it are outside the level: a jump then skips its
    // terrain tests.
    bool jumperBothOut(int32_t i) const;
    // Lowers y by 1, again while (x + dx, y + dy) is solid, but never past the row above the
    // level's top edge for the tested point.
    void liftCreature(int32_t i, int32_t dx, int32_t dy);
    // A new zone-crawl direction with its animation sequence.
    void setCrawlDirection(int32_t i, int32_t dir);
    // A crawler that has lost its zone falls, facing dir.
    void crawlerFalls(int32_t i, int32_t dir);
    // ---- end of the terrain-working states, jumps and zone crawl ----

    // ---- Play-field drawing, the HUD and player control (LevelDraw.cpp, LevelHud.cpp,
    // LevelControl.cpp) ----

    // The frame's drawing, into the current render target at the logical screen size. It changes
    // nothing of the level but the view (adjustView) and the cursor's frame.
    void draw(Graphics& graphics);
    // The view as the drawing needs it: a negative x raised to 0, a level narrower than a 320,
    // 400 or 440 wide screen centred (a negative x), and on 458-high screens the level's bottom
    // pinned to the top of the skill panel. The control runs it too, so a run that never draws
    // sees the same view as one that does.
    void adjustView();
    void drawPlayField(Graphics& graphics);
    void drawBackdrop(Graphics& graphics);
    // The terrain rebuilt on the terrain surface (pieces, bricks, carved runs erased in the key
    // colour) and laid over the play field.
    void drawTerrain(Graphics& graphics);
    // The terrain from scratch on the current target (the terrain surface): the key colour, the
    // pieces and bricks at the view, the carved runs erased; notes the bounds of what it drew.
    void rebuildTerrain(Graphics& graphics, Surface* terrain, int32_t w, int32_t h);
    void drawTrapsBack(Graphics& graphics);
    void drawTrapOverlays(Graphics& graphics);
    void drawCreatures(Graphics& graphics);
    void drawParticles(Graphics& graphics);
    void drawProjectiles(Graphics& graphics);
    void drawTrapsFront(Graphics& graphics);
    void drawHud(Graphics& graphics);
    void drawScrollMarkers(Graphics& graphics);
    void drawPanelMarker(Graphics& graphics);
    void drawFastForwardMarker(Graphics& graphics);
    void drawCursor(Graphics& graphics);
    // The HUD text of a number: prepared for 0 to 20, 99 and 999, else formatNumber.
    ValueString numberString(int32_t n);
    // n as "%d" through myFormatBuffer into myNumberScratch.
    ValueString formatNumber(int32_t n);
    // The terrain surface of the screen width (image 892 on 320-wide screens, else 394); the
    // level holds one use of it from its first frame until reset.
    Surface* terrainSurface();

    // Player control. The tick runs, in this order: the hot spot set to the cursor + 8, the
    // steps, handleKeys, the cursor moved by its speeds (>> 16), updateCamera; while the intro
    // popup is up, handleKeys alone.
    void handleKeys();
    void updateCamera();
    // The view a level starts with: the first entrance in the middle across, and down just far
    // enough that the ground under its release point shows above the skill panel, the entrance's
    // top kept in view. Run once the objects are read (it needs the mask and the entrance).
    void chooseStartView();
    // The held stylus (screen pixels): moves the free cursor; a press off the locked creature
    // drops the lock.
    void setCursorFromPointer(int32_t x, int32_t y);
    // A tap or Fire: the panel strip selects a slot; else the selected skill goes to the creature
    // under the tap box, or to the locked one.
    void applySkillAtCursor();
    // Keypad: the nearest other creature in direction 0 up, 1 down, 2 right, 3 left, 4 up-left,
    // 5 up-right, 6 down-left, 7 down-right becomes the selected one.
    void nearestCreatureInDirection(int32_t direction);
    // The released creature not gone whose centre lies nearest the cursor point (ties to the
    // lowest index; 0 when none).
    int32_t nearestCreatureToCursor() const;
    // Closes the tutorial box and the intro popup together.
    void closePopups();
    // Whether the screen point lies in the screen box of a released creature that is not gone.
    bool creatureUnderPoint(int32_t x, int32_t y) const;

    // The tutorial box is up.
    uint8_t myTutorialShowing = 0;
    // The terrain surface's handle (one use of its resource while the level is played).
    Image* myTerrainImage = nullptr;
    // What the terrain surface was last drawn from. While the surface, the view, the screen, the
    // dirty rectangle, the piece and brick counts and the terrain version stay the same, the
    // surface already holds the frame's terrain and only its copy onto the frame is drawn. When
    // only carved bits were added since (in the rows of myTerrainCarved) and the rectangle kept
    // its columns, only those rows' runs are erased on the surface as it stands.
    struct TerrainDrawn {
        const Surface* mySurface = nullptr;
        int32_t myViewX = 0, myViewY = 0, myWidth = 0, myHeight = 0;
        int32_t myDirtyRect[4] = {0, 0, 0, 0};
        int32_t myPieces = 0, myBricks = 0;
        uint32_t myVersion = 0;
        // The same terrain but for carved bits and the rectangle's rows.
        bool sameGround(const TerrainDrawn& o) const;
    };
    TerrainDrawn myTerrainDrawn;
    bool myTerrainDrawnValid = false;
    // The rows where carved bits were added since the terrain was drawn (first > last: none).
    int32_t myTerrainCarved[2] = {1, 0};
    // The backdrop surface last looked at, and whether it holds no key pixel.
    Surface* myBackdropChecked = nullptr;
    bool myBackdropOpaque = false;
    // The part of the terrain surface the last rebuild drew on (left, top, right, bottom, the
    // right and bottom ends excluded); the rest of the surface holds only the key colour, which
    // the copy onto the frame leaves out, so only this part is copied. Carving only erases, so it
    // holds until the next rebuild. Empty when left >= right.
    int32_t myTerrainBounds[4] = {0, 0, 0, 0};
    int32_t myTerrainSurfaceWidth = 0, myTerrainSurfaceHeight = 0;
    // Adds a rectangle drawn on the terrain surface to the bounds, cut to the surface.
    void addTerrainBounds(int32_t x, int32_t y, int32_t w, int32_t h);
    // The terrain surface onto the current target: the bounds' part where that draws the same.
    void copyTerrain(GraphicsContext* gc, Surface* terrain);
    // The graphics context's colour a rebuild leaves, set again when the rebuild is skipped.
    uint32_t myTerrainLastColour = 0;
    // Moves on whenever the terrain changes other than by carved bits added.
    uint32_t myTerrainVersion = 0;
    void terrainChanged() { ++myTerrainVersion; }
    void terrainCarved(int64_t firstRow, int64_t lastRow);
    // Erases the carved runs of rows first to last of the dirty rectangle on the current target;
    // with openRunFails, false (and the rest left) at the first row whose run is still open at
    // the rectangle's right edge.
    bool eraseCarvedRuns(int32_t first, int32_t last, bool openRunFails);

    // ---- Tutorial scripts (LevelTutorial.cpp) ----
    // A tutorial level's script is one entry a step in each list below, copied from the level's
    // data-table group (rows: text id, box x, box y, rectangle x, y, width, height, arrow x,
    // arrow y, trigger) plus the level's arrow flags. A step shows its box, which halts the
    // level, then waits for its trigger: a skill id selected in the panel,
    // TutorialTrigger_Creature (a released creature in the step's rectangle, edges included) or
    // TutorialTrigger_AtOnce. The group and the arrow flags come from outside the level world, so
    // every read is bounded by tutorialStepCount: past the script's end, or on a level without a
    // script, no box is shown and no trigger is read.

    // Loads the script of myLevelIndex (tutorial levels 0 to 3; any other index gets an empty
    // script) and makes its first step due.
    void setUpTutorial();
    // Shows the box of step myTutorialStep and moves on to the next; nothing outside the script.
    void showNextTutorialStep();
    // Run by the step on tutorial levels before anything else; the step halts while
    // myTutorialShowing is set afterwards.
    void checkTutorialTrigger();
    void showTutorialPopup(ValueString text, int32_t x, int32_t y);
    // The arrow from the popup box's centre to the aim of the step in force, while its box is up.
    void drawTutorialArrow(Graphics& graphics);
    // Where that arrow ends, in screen pixels: false while no box is up or its step has no arrow.
    bool tutorialArrowTip(int32_t* x, int32_t* y) const;
    // The steps of the script: the length of its shortest list.
    int32_t tutorialStepCount() const;
    // What reset empties and clears of the tutorial.
    void releaseTutorial();

    IntArray myTutorialTextIds;
    IntArray myTutorialBoxX;
    IntArray myTutorialBoxY;
    IntArray myTutorialTriggers;
    IntArray myTutorialRectX;
    IntArray myTutorialRectY;
    IntArray myTutorialRectW;
    IntArray myTutorialRectH;
    IntArray myTutorialArrowX;
    IntArray myTutorialArrowY;
    // 1 where the step's arrow aims at level pixels (it follows the view), 0 at a screen point.
    ByteArray myTutorialArrowInLevel;
    // The next step's box is to be shown.
    uint8_t myTutorialStepDue = 0;
    // The next step to show; the step in force is myTutorialStep - 1.
    int32_t myTutorialStep = 0;
    // ---- end of the tutorial scripts ----

private:
    // What reset frees of the drawing.
    void releaseDrawing();
    void drawNumber(Graphics& graphics, Font* font, int32_t n, int32_t x, int32_t y);

    bool refuse(LevelLoadResult result);
    bool readDescription(class ResourceReader& reader);
    bool readObjects(class ResourceReader& reader);
    void objectThemeSetUp();
    bool stencilsCoverCarveImages() const;
    void stepMusic();
    void sizeCreatureArrays();
    // list -1: an empty image-id list; group: the data-table group the animation unloads.
    Animation* newAnimation(int32_t resourceId, int32_t sheetImageId, int32_t list, int32_t group = 0);
    void deleteAnimationCache();
    // What the load stages build: lists, animations, images made while loading; and the play
    // counters (zeroPlayCounters).
    void discardLevelData();
    // The counters, the clock, the view, the selection and the play flags of one level.
    void zeroPlayCounters();
    // Everything reset frees and zeroes, without telling the host.
    void releaseLevel();
    // Drops every per-level member that the load builds, so a refused load leaves none of them.
    void clearLevelLists();

    LevelHost* myHost;
    LevelAnimationHost myAnimationHost;
    AnimationHost* myPreviousAnimationHost;
    LevelLoadResult myLoadResult;
    bool myMusicThreadStarted;
    IntArray myEmptyList;
};

// The block zones that reach one box (x to x + width and y to y + height, edges included, as
// zones hold points), so that many points of the box are tested against those few zones only;
// the answers are those of LevelWorld::pointInBlockZone for points inside the box.
class BlockZonesNear {
public:
    BlockZonesNear(const LevelWorld& world, int32_t x, int32_t y, int32_t width, int32_t height);
    bool contains(int32_t px, int32_t py) const;

private:
    static constexpr int32_t Kept = 16;
    const LevelWorld& myWorld;
    int32_t myZones[Kept][4];
    int32_t myCount = 0;
    bool myMany = false;  // more than Kept reach the box: every point asks the world
};
