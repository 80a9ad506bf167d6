// Staged level loading through the real resource manager: what each stage builds, the theme's
// music, the levels that are refused, and reset.
#include "tests/level/level_fixture.h"

#include "core/base/Debug.h"
#include "draw2d/Image.h"
#include "tools/writer/ByteWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The debug output's lines while it lives.
struct DebugLines {
    // The sink holds a raw pointer to this object, so the object must stay where it was built
    // until its destructor has run.
    DebugLines() { setDebugSink(&DebugLines::collect, this); }
    // This clears the sink instead of putting an earlier one back, so two of these must not
    // overlap: the end of the inner one would silence the outer one.
    ~DebugLines() { setDebugSink(nullptr, nullptr); }
    // Static, because the sink is a plain function pointer with a user argument. Each text is
    // copied into a std::string, so the lines stay readable after the caller's buffer has gone.
    static void collect(void* user, const char* text) { static_cast<DebugLines*>(user)->myLines.push_back(text); }
    std::vector<std::string> myLines;
};

// Copies into a vector so that a whole list can be compared, and printed on failure, in one
// EXPECT_EQ. A length of 0 gives an empty vector.
std::vector<int32_t> values(const IntArray& a) { return std::vector<int32_t>(a.data(), a.data() + a.length()); }

// Widens the 16-bit elements, so both overloads are compared with the same kind of expected list.
std::vector<int32_t> values(const Array<int16_t>& a) { return std::vector<int32_t>(a.data(), a.data() + a.length()); }

// 37 x 11 = 407 pixels: the mask's last byte holds 7 of them.
const LevelArt Cave = {
    "#####################################", "#...................................#",
    "#...................................#", "#...........######..................#",
    "#...................................#", "#...................................#",
    "#......###########.......####.......#", "#...................................#",
    "#...................................#", "#...................................#",
    "###################################.#",
};

// Returns a new builder by value, so a test can chain further calls, or override the theme or
// time, without changing the level other tests get.
LevelBuilder caveLevel()
{
    LevelBuilder b;
    b.saveTarget(4)
        .time(250)
        .theme(0)
        .bonusTarget(7)
        .creatures(9)
        .skill(3, 5)
        .skill(9, 2)
        .terrain(Cave)
        .entrance(5, 3)
        .exit(30, 9);
    return b;
}

}  // namespace

TEST_F(LevelTest, StagesReadTheDescriptionStencilsMaskObjectsAndCreatureArrays)
{
    LevelBuilder b = caveLevel();
    // Type 3 appears twice to show that records share an image. Types 25, 27 and 30 lie past the
    // first sheet's 24 tiles and so come from the second sheet.
    b.piece(3, 0, 0).piece(25, 64, 32).piece(27, 96, 0).piece(3, 32, 0).piece(30, 0, 64);
    addLevel(b);
    // The music entry is 2 * theme + 3, which is 3 for theme 0. With it filled in advance the
    // music stage passes at once and starts no thread.
    myHost.mySounds[3] = true;
    open();
    myWorld->preparePlay();
    // loadStep goes on from the stage stored here, so a test that steps by hand has to set it to 0
    // first.
    myWorld->myLoadStage = 0;
    std::vector<int32_t> stages;
    LevelLoadResult result = LevelLoad_InProgress;
    // Seven steps are needed. The limit of ten turns a load that never finishes into a failed
    // expectation instead of an endless loop.
    for (int32_t i = 0; i < 10 && result == LevelLoad_InProgress; ++i) {
        result = myWorld->loadStep(0);
        stages.push_back(myWorld->myLoadStage);
    }
    EXPECT_EQ(LevelLoad_Done, result);
    // The stage is recorded after each call. The numbers are not in running order: the music
    // stage, 7, comes before the finished stage, 6.
    EXPECT_EQ(std::vector<int32_t>({1, 2, 3, 4, 5, 7, 6}), stages);
    EXPECT_TRUE(myHost.myThreadStarts.empty());  // the music was there already

    LevelWorld& w = *myWorld;
    EXPECT_EQ(4, w.mySaveTarget);
    EXPECT_EQ(250, w.myTimeLeft);
    EXPECT_EQ(7, w.myBonusTarget);
    EXPECT_EQ(9, w.myCreatureCount);
    EXPECT_EQ(std::vector<int32_t>({23, 35, 12, 21}), std::vector<int32_t>(w.myExitBox, w.myExitBox + 4));
    EXPECT_EQ(SlotImageHeight + 16, w.myPanelHeight);
    EXPECT_EQ(std::vector<int32_t>({3, 9}), values(w.mySkillIds));
    EXPECT_EQ(std::vector<int32_t>({5, 2}), values(w.mySkillCounts));
    ASSERT_EQ(2, w.mySkillIcons.length());
    // Icons follow the order of the skill slots, not the skill ids: slot 0 is skill 3 and slot 1
    // is skill 9.
    EXPECT_EQ(static_cast<uint32_t>(SkillIconSmall[9]), (*w.mySkillIcons.at(1))->resourceId());
    EXPECT_EQ(static_cast<uint32_t>(SkillIconLarge[3]), (*w.mySkillIconsLarge.at(0))->resourceId());

    // Masks: every pixel of the picture, in ceil(407 / 8) bytes; nothing carved yet.
    EXPECT_EQ(51, w.mySolidMask.length());
    EXPECT_EQ(51, w.myChangedMask.length());
    EXPECT_EQ(Cave, solidArt(w));
    // An empty rectangle is stored inside out, with left and top at the level's width and height
    // and right and bottom at 0, so the first area added can only pull the sides inwards to
    // itself.
    EXPECT_EQ(std::vector<int32_t>({37, 11, 0, 0}), std::vector<int32_t>(w.myDirtyRect, w.myDirtyRect + 4));

    // Pieces in file order; one image per type used, shared by its records.
    EXPECT_EQ(std::vector<int32_t>({3, 25, 27, 3, 30}), values(w.myPieceType));
    EXPECT_EQ(std::vector<int32_t>({0, 64, 96, 32, 0}), values(w.myPieceX));
    EXPECT_EQ(std::vector<int32_t>({0, 32, 0, 0, 64}), values(w.myPieceY));
    // The list is indexed by piece type and not by record, so types the level does not use leave a
    // null entry.
    ASSERT_EQ(32, w.myPieceImages.length());
    for (int32_t t = 0; t < 32; ++t)
        EXPECT_EQ(t == 3 || t == 25 || t == 27 || t == 30, *w.myPieceImages.at(t) != nullptr) << t;
    EXPECT_EQ(751u, (*w.myPieceImages.at(3))->resourceId());
    // Tiles are 32 pixels apart on the sheet: type 3 starts at 3 * 32 = 96.
    EXPECT_EQ(96, (*w.myPieceImages.at(3))->sourceX());
    EXPECT_EQ(494u, (*w.myPieceImages.at(25))->resourceId());  // past sheet 1's 24 tiles
    // On the second sheet the count starts again after the first 24 tiles: type 25 is tile 25 - 24
    // = 1, at 1 * 32 = 32.
    EXPECT_EQ(32, (*w.myPieceImages.at(25))->sourceX());
    // The sheets went with the description; only the piece images cut from them hold uses.
    EXPECT_EQ(1, uses(751));  // type 3
    EXPECT_EQ(3, uses(494));  // types 25, 27 and 30

    // Zones of the pieces 25, 27 and 30, in file order.
    EXPECT_EQ(std::vector<int32_t>({64, 32, 32, 32, 96, 0, 32, 32, 0, 64, 32, 32}), values(w.myBlockZones));
    // One water zone comes out of the five pieces. It matches piece 25 at (64, 32) moved in by 10
    // on both axes: 64 + 10 = 74 and 32 + 10 = 42, with a size of 22 x 22.
    EXPECT_EQ(std::vector<int32_t>({74, 42, 22, 22}), values(w.myWaterZones));
    EXPECT_EQ(std::vector<int32_t>({DataGroup_LevelSetup}), myHost.myGroupsCopied);

    // Stencils, their images and the steel image.
    EXPECT_EQ(4, w.myStencilMaskA.length());  // 24 / 8 + 1
    EXPECT_EQ(4, w.myStencilMaskB.length());  // 25 / 8 + 1
    EXPECT_EQ(7, w.myStencilMaskC.length());  // 49 / 8 + 1
    ASSERT_EQ(3, w.myStencilImages.length());
    EXPECT_EQ(10, (*w.myStencilImages.at(1))->width());
    ASSERT_NE(nullptr, w.mySteelImage);

    // Entrances, exits, the object theme set-up and the creature arrays.
    EXPECT_EQ(std::vector<int32_t>({5}), values(w.myEntranceX));
    EXPECT_EQ(std::vector<int32_t>({3}), values(w.myEntranceY));
    // This is the index of the last entrance, not a count, so a level with one entrance has 0.
    // After a reset it is 255.
    EXPECT_EQ(0, w.myLastEntrance);
    EXPECT_EQ(std::vector<int32_t>({30}), values(w.myExitX));
    EXPECT_EQ(std::vector<int32_t>({9}), values(w.myExitY));
    ASSERT_NE(nullptr, w.myExitImage);
    EXPECT_EQ(808u, w.myExitImage->resourceId());
    ASSERT_NE(nullptr, w.myEntranceAnimation);
    EXPECT_EQ(0x300031D, w.myEntranceAnimation->resourceId());
    EXPECT_EQ(9, w.myCreatureX.length());
    EXPECT_EQ(9, w.myCreatureSubState.length());
    EXPECT_EQ(9, w.myFuseSeconds.length());
    ASSERT_EQ(9, w.myCreatureAnims.length());
    // All nine slots exist straight after the load, but slot 0 already has an animation while slot
    // 1 is still null.
    ASSERT_NE(nullptr, *w.myCreatureAnims.at(0));
    EXPECT_EQ(nullptr, *w.myCreatureAnims.at(1));

    // State animations of the skills 3 and 9, then 14 and 8, shared through the level's list.
    ASSERT_EQ(4, w.myAnimationCache.size());
    EXPECT_EQ(0x3000121, static_cast<Animation*>(w.myAnimationCache.at(0))->resourceId());
    EXPECT_EQ(0x30001A0, static_cast<Animation*>(w.myAnimationCache.at(3))->resourceId());
    // The animation host points at this level's own list, which is how animations loaded for the
    // level are found again and shared.
    EXPECT_EQ(animationHost()->animationList(), &w.myAnimationCache);
    EXPECT_TRUE((*w.myCreatureAnims.at(0))->isShared());
    ASSERT_NE(nullptr, w.myCarveImageC);  // skill 9 throws
    EXPECT_EQ(10, w.myProjectileX.length());
    // Neither skill 3 nor skill 9 carves with stencil B, so its image is not made. The reset test
    // loads skills 6 and 11 and expects it.
    EXPECT_EQ(nullptr, w.myCarveImageB);
}

TEST_F(LevelTest, SteelBlocksAreSolidOverTheBlockAndSteelOverTheSteelImage)
{
    LevelBuilder b;
    // The terrain is empty, so every solid bit found below must come from the object. Kind 6 in
    // theme 2 is a steel block.
    b.theme(2).terrain(LevelArt(40, std::string(40, '.'))).entrance(0, 0).object(6, 4, 2);
    addLevel(b);
    myHost.mySounds[7] = true;
    open();
    ASSERT_EQ(LevelLoad_Done, load(0));
    const LevelWorld& w = *myWorld;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            // Mask bits run on from row to row without padding, lowest bit first. The block's
            // first pixel (4, 2) is 4 + 40 * 2 = 84, which is bit 4 of byte 10.
            const int32_t p = x + 40 * y;
            // The block is 32 x 32 from the record's corner, so it ends before x = 36 and y = 34
            // and leaves clear pixels on every side to catch an overrun.
            const bool inBlock = x >= 4 && x < 36 && y >= 2 && y < 34;
            // The steel area starts at the same corner but takes its size from the steel image, so
            // a pixel can be solid without being steel.
            const bool inSteel = x >= 4 && x < 4 + SteelImageWidth && y >= 2 && y < 2 + SteelImageHeight;
            EXPECT_EQ(inBlock, ((*w.mySolidMask.at(p / 8) >> (p % 8)) & 1) != 0) << x << ", " << y;
            EXPECT_EQ(inSteel, ((*w.mySteelMask.at(p / 8) >> (p % 8)) & 1) != 0) << x << ", " << y;
        }
    }
    EXPECT_EQ(std::vector<int32_t>({4}), values(w.mySteelX));
    EXPECT_EQ(std::vector<int32_t>({2}), values(w.mySteelY));
    EXPECT_EQ(std::vector<int32_t>({4, 2, 32, 32}), values(w.myBlockZones));
}

// The same kind number means different things in different themes: kind 6 is a trap with a solid
// block in theme 1 and a steel block in theme 2, and kind 7 is steel in theme 1 but nothing in
// theme 0.
TEST_F(LevelTest, ObjectKindsDependOnTheTheme)
{
    // This is 64 pixels wide and 80 high, all empty, which leaves room for a 32 x 32 block at (10,
    // 20).
    const LevelArt open80 = LevelArt(80, std::string(64, '.'));
    struct Case {
        int32_t theme;
        int32_t kind;
        // An empty list means no trap is expected. The trap's y is the record's y of 20 plus a
        // shift for the theme: 20 in theme 0, 20 + 32 = 52 in theme 1 and 20 + 20 = 40 in theme 2.
        std::vector<int32_t> trap;  // x, y, type
        std::vector<int32_t> block;
        int32_t steel;
    } cases[] = {
        {0, 3, {10, 20, 3}, {}, 0},
        {0, 5, {10, 20, 5}, {10, 20, 12, 4}, 0},
        {0, 2, {}, {}, 0},
        {0, 7, {}, {}, 0},
        {1, 2, {10, 52, 2}, {}, 0},
        {1, 6, {10, 52, 6}, {10, 20, 32, 32}, 0},
        {1, 7, {}, {10, 20, 32, 32}, 1},
        {1, 3, {}, {}, 0},
        {2, 11, {10, 40, 11}, {}, 0},
        {2, 6, {}, {10, 20, 32, 32}, 1},
        {2, 9, {}, {}, 0},
    };
    // Levels are added in table order, so the index of a case is also its level number in the loop
    // below.
    for (const Case& c : cases) {
        LevelBuilder b;
        b.theme(static_cast<int8_t>(c.theme))
            .terrain(open80)
            .entrance(0, 0)
            .object(static_cast<int8_t>(c.kind), 10, 20);
        addLevel(b);
    }
    // Entries 3, 5 and 7 are the music of the themes 0, 1 and 2, so no case has to wait at the
    // music stage.
    myHost.mySounds = {{3, true}, {5, true}, {7, true}};
    open();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(LevelLoad_Done, load(static_cast<int32_t>(i)));
        std::vector<int32_t> trap;
        if (myWorld->myTrapX.length() == 1)
            trap = {*myWorld->myTrapX.at(0), *myWorld->myTrapY.at(0), *myWorld->myTrapType.at(0)};
        EXPECT_EQ(c.trap, trap) << "theme " << c.theme << " kind " << c.kind;
        EXPECT_EQ(c.block, values(myWorld->myBlockZones)) << "theme " << c.theme << " kind " << c.kind;
        EXPECT_EQ(c.steel, myWorld->mySteelX.length()) << "theme " << c.theme << " kind " << c.kind;
        // Clears the lists so that the next case counts only its own objects.
        myWorld->reset();
    }
}

TEST_F(LevelTest, ACarriedTrapIsSolidOverItsRecordAndTheme2TablesComeWithKind5)
{
    LevelBuilder carrier;
    // Kind 6 in theme 1 gives both a trap and a 32 x 32 block. The solid area starts at the
    // record's own (8, 10), not at the trap's lowered y.
    carrier.theme(1).terrain(LevelArt(80, std::string(64, '.'))).entrance(0, 0).object(6, 8, 10);
    addLevel(carrier);
    LevelBuilder tables;
    tables.theme(2).terrain(LevelArt(80, std::string(64, '.'))).entrance(0, 0).object(5, 8, 33);
    addLevel(tables);
    myHost.mySounds = {{5, true}, {7, true}};
    open();
    ASSERT_EQ(LevelLoad_Done, load(0));
    // In the rows 10 to 41 the columns 8 and 39 must be solid and column 40 clear, which fixes the
    // block's width at 32. In the other rows the combined condition must be false.
    for (int32_t y = 0; y < 80; ++y)
        EXPECT_EQ(y >= 10 && y < 42, myWorld->isSolid(8, y) && myWorld->isSolid(39, y) && !myWorld->isSolid(40, y))
            << y;
    myWorld->reset();
    ASSERT_EQ(LevelLoad_Done, load(1));
    EXPECT_EQ(std::vector<int32_t>({3, 5, 5, 9, 9, 9, 7}), values(myWorld->myTheme2Table1));
    EXPECT_EQ(std::vector<int32_t>({4, 7, 6, 6, 6, 0, 0}), values(myWorld->myTheme2Table2));
    // The object's y is kept as it stands in the record, 33, without a shift.
    EXPECT_EQ(33, myWorld->myTheme2ObjectY);
}

TEST_F(LevelTest, TheViewStartsOnTheFirstEntranceInsideTheLevel)
{
    struct Case {
        int32_t width;
        std::vector<int32_t> entranceX;
        // The expected values fit the entrance's x less 120, held between 0 and 400 - 240 = 160.
        // So 200 gives 80, 50 would give -70 and becomes 0, and 300 would give 180 and becomes
        // 160.
        int32_t viewX;
    } cases[] = {
        {400, {200}, 80},  {400, {50}, 0},
        {400, {300}, 160}, {400, {300, 10, 150}, 160},  // later entrances repeat the first's view
        {400, {120}, 0},
    };
    for (const Case& c : cases) {
        LevelBuilder b;
        b.terrain(LevelArt(8, std::string(static_cast<size_t>(c.width), '.')));
        for (int32_t x : c.entranceX)
            b.entrance(static_cast<int16_t>(x), 0);
        addLevel(b);
    }
    myHost.mySounds[3] = true;
    open();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        ASSERT_EQ(LevelLoad_Done, load(static_cast<int32_t>(i)));
        EXPECT_EQ(cases[i].viewX, myWorld->myViewX) << i;
        // With the three entrances 300, 10 and 150 the last index is 2, although the view stays
        // with the first of them.
        EXPECT_EQ(static_cast<int32_t>(cases[i].entranceX.size()) - 1, myWorld->myLastEntrance) << i;
        myWorld->reset();
    }
}

TEST_F(LevelTest, ZeroSkillSlotsLoadWithTheFixedStateAnimations)
{
    LevelBuilder b;
    // No skill is added, so every skill list must be empty while the load still succeeds.
    b.terrain(Cave).entrance(5, 3);
    addLevel(b);
    myHost.mySounds[3] = true;
    open();
    ASSERT_EQ(LevelLoad_Done, load(0));
    EXPECT_EQ(0, myWorld->mySkillSlotCount);
    EXPECT_EQ(0, myWorld->mySkillIds.length());
    EXPECT_EQ(0, myWorld->mySkillIcons.length());
    EXPECT_EQ(2, myWorld->myAnimationCache.size());  // states 14 and 8
    // With no slots there is no valid index to return, so the result is -1 and callers must check
    // it before indexing a skill list.
    EXPECT_EQ(-1, myWorld->selectedSkillIndex());
}

TEST_F(LevelTest, UnsafeLevelsAreRefusedAndNeverStart)
{
    struct Case {
        const char* name;
        LevelBuilder level;
        LevelLoadResult result;
    };
    // Every call builds a new cave level, so each case differs from a level that loads in one
    // respect and its refusal has a single cause.
    auto level = [] { return caveLevel(); };
    std::vector<Case> cases = {
        {"piece type past the sheets", level().piece(32, 0, 0), LevelLoad_BadPieceType},
        {"negative piece type", level().piece(-1, 0, 0), LevelLoad_BadPieceType},
        {"piece type past theme 1's sheet", level().theme(1).piece(32, 0, 0), LevelLoad_BadPieceType},
        {"skill id 14", level().skill(14, 1), LevelLoad_BadSkillId},
        {"skill id 19", level().skill(19, 1), LevelLoad_BadSkillId},
        {"negative skill id", level().skill(-3, 1), LevelLoad_BadSkillId},
        {"negative slot count", level().slotCountOverride(-1), LevelLoad_BadSlotCount},
        {"no creatures", level().creatures(0), LevelLoad_NoCreatures},
        {"no entrance", LevelBuilder().terrain(Cave).exit(3, 3), LevelLoad_NoEntrance},
        {"theme 3", level().theme(3), LevelLoad_BadTheme},
        {"negative theme", level().theme(-1), LevelLoad_BadTheme},
        {"negative width", level().sizeOverride(-37, 11), LevelLoad_BadSize},
        {"negative height", level().sizeOverride(37, -1), LevelLoad_BadSize},
        {"huge mask", level().sizeOverride(32767, 32767), LevelLoad_BadSize},
        // Reads past a resource's end give zeros: a partial record would be a phantom entrance
        // at (0, 0) or a piece of type 0.
        {"partial object record", level().objectTail({0, 0}), LevelLoad_BadObjectList},
        {"object record one byte short", level().objectTail({1, 0, 4, 0}), LevelLoad_BadObjectList},
        {"piece record of one byte", level().piece(3, 0, 0).descriptionTail({3}), LevelLoad_BadPieceList},
        {"piece record of three bytes", level().piece(3, 0, 0).descriptionTail({3, 0, 0}), LevelLoad_BadPieceList},
        {"piece record of four bytes", level().descriptionTail({3, 0, 0, 0}), LevelLoad_BadPieceList},
        {"no time on the clock", level().time(0), LevelLoad_BadTime},
        {"negative time", level().time(-5), LevelLoad_BadTime},
    };
    for (Case& c : cases)
        addLevel(c.level);
    // The good level goes in after all the refused ones, so its number is cases.size().
    addLevel(caveLevel());
    myHost.mySounds = {{3, true}, {5, true}, {7, true}};
    open();
    for (size_t i = 0; i < cases.size(); ++i) {
        // A new collector for each case keeps the expected output to one line. It has to exist
        // before load() is called, or the refusal's text would be missed.
        DebugLines debug;
        EXPECT_EQ(cases[i].result, load(static_cast<int32_t>(i))) << cases[i].name;
        // The reason is written once on the debug output.
        EXPECT_EQ(std::vector<std::string>(
                      {"level " + std::to_string(i) + " refused: " + levelLoadResultName(cases[i].result)}),
                  debug.myLines)
            << cases[i].name;
        EXPECT_EQ(LoadStage_Refused, myWorld->myLoadStage) << cases[i].name;
        // A refusal holds: stepping again returns the same reason and does not go on to the next
        // stage.
        EXPECT_EQ(cases[i].result, myWorld->loadStep(static_cast<int32_t>(i))) << cases[i].name;
        // Some faults come to light after part of the level has been read, so these checks make
        // sure that no creature, entrance or animation remains for play to use.
        EXPECT_EQ(0, myWorld->myCreatureCount) << cases[i].name;
        EXPECT_EQ(0, myWorld->myCreatureAnims.length()) << cases[i].name;
        EXPECT_EQ(0, myWorld->myEntranceX.length()) << cases[i].name;
        EXPECT_EQ(nullptr, myWorld->myEntranceAnimation) << cases[i].name;
        EXPECT_EQ(0, myWorld->myAnimationCache.size()) << cases[i].name;
    }
    // The next good level loads after all of them, silently; past the lists there is no level.
    const int32_t good = static_cast<int32_t>(cases.size());
    // Created after the loop, when the collectors of the cases have already cleared the sink.
    DebugLines debug;
    EXPECT_EQ(LevelLoad_Done, load(good));
    EXPECT_TRUE(debug.myLines.empty());
    // good is the last level in the archive, so good + 1 is the first number past the end. It is
    // refused like a faulty level, with a reason and the refused stage.
    EXPECT_EQ(LevelLoad_NoSuchLevel, load(good + 1));
    EXPECT_EQ(std::vector<std::string>({"level " + std::to_string(good + 1) + " refused: no such level"}),
              debug.myLines);
    EXPECT_EQ(LoadStage_Refused, myWorld->myLoadStage);
}

// Each case writes its own stencil A into a fresh archive.
class StencilRefusalTest : public LevelTest, public ::testing::WithParamInterface<int> {};

TEST_P(StencilRefusalTest, StencilsShorterThanTheirCarveImageOrWithBadSizesAreRefused)
{
    // In the first case 2 x 2 pixels give 4 / 8 + 1 = 1 byte, while 24 pixels need 3. In the
    // third, 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits, so a wrapped product would
    // look small. In the last, a width of 0 makes the area 0 whatever the height, so the height
    // needs a limit of its own.
    const Bytes cases[] = {
        stencilPayload({"##", "##"}),                       // 1 byte for carve image A's 6 x 4
        ByteWriter(true).u32(4).u32(0xFFFFFFFFu).data(),    // negative height
        ByteWriter(true).u32(0x10000).u32(0x10000).data(),  // a mask far past any level
        ByteWriter(true).u32(0xFFFFFFF0u).u32(1).data(),    // negative width
        ByteWriter(true).u32(0).u32(0x7FFFFFFFu).data(),    // no width, a row table past any count
    };
    // The archive is given the low 15 bits of the resource id, hence the mask.
    myWriter.addBlob(StencilIdA & 0x7FFF, cases[GetParam()]);
    // Stencils B and C get their proper sizes, 5 x 5 and 7 x 7, so a refusal can only come from
    // stencil A.
    myWriter.addBlob(StencilIdB & 0x7FFF, stencilPayload(LevelArt(5, "#####")));
    myWriter.addBlob(StencilIdC & 0x7FFF, stencilPayload(LevelArt(7, "#######")));
    myStencilsAdded = true;
    addLevel(caveLevel());
    myHost.mySounds[3] = true;
    open();
    EXPECT_EQ(LevelLoad_BadStencil, load(0));
    EXPECT_EQ(LoadStage_Refused, myWorld->myLoadStage);
    EXPECT_EQ(0, myWorld->myCreatureAnims.length());
}

// Range leaves out its end, so this runs the indices 0 to 4. The end must follow the number of
// entries in the cases array: too high would read past it, too low would skip entries.
INSTANTIATE_TEST_SUITE_P(Cases, StencilRefusalTest, ::testing::Range(0, 5));

// Stage 7 and the sound-loading thread, one call at a time.
TEST_F(LevelTest, StageSevenWaitsForTheThemeMusicAndGoesOnWithoutItWhenTheThreadFails)
{
    LevelBuilder b = caveLevel();
    // Theme 2 needs music entry 7, which is left unfilled here so that the music stage has
    // something to wait for.
    addLevel(b.theme(2));
    open();
    myWorld->preparePlay();
    myWorld->myLoadStage = 0;
    // Six steps bring the stage to 7, as in the first test's list 1, 2, 3, 4, 5, 7. Reaching the
    // stage starts nothing; the thread is started by the next call.
    for (int32_t i = 0; i < 6; ++i)
        ASSERT_EQ(LevelLoad_InProgress, myWorld->loadStep(0));
    ASSERT_EQ(LoadStage_Music, myWorld->myLoadStage);
    EXPECT_TRUE(myHost.myThreadStarts.empty());
    EXPECT_EQ(LevelLoad_InProgress, myWorld->loadStep(0));
    EXPECT_EQ(std::vector<int32_t>({7}), myHost.myThreadStarts);  // 2 * theme + 3

    // The thread runs: nothing more is started.
    EXPECT_EQ(LevelLoad_InProgress, myWorld->loadStep(0));
    EXPECT_EQ(1u, myHost.myThreadStarts.size());

    // It ends without filling the entry: the level goes on without music, the handle closed.
    myHost.myThread = SoundThread_Ended;
    // One step notices that the thread has ended, closes its handle, marks the music as missing
    // and finishes the load. Missing music does not refuse a level.
    EXPECT_EQ(LevelLoad_Done, myWorld->loadStep(0));
    EXPECT_EQ(LoadStage_Done, myWorld->myLoadStage);
    EXPECT_EQ(1, myWorld->myMusicMissing);
    EXPECT_EQ(1, myHost.myThreadCloses);
    EXPECT_EQ(SoundThread_None, myHost.myThread);
}

TEST_F(LevelTest, StageSevenLetsAnEarlierThreadFinishBeforeStartingItsOwn)
{
    addLevel(caveLevel());
    open();
    myHost.myThread = SoundThread_Running;  // the boot's thread, say
    myWorld->preparePlay();
    myWorld->myLoadStage = 0;
    // Six steps reach the music stage and three more wait there. While the other thread runs, the
    // level must not start a second one.
    for (int32_t i = 0; i < 9; ++i)
        ASSERT_EQ(LevelLoad_InProgress, myWorld->loadStep(0));
    EXPECT_TRUE(myHost.myThreadStarts.empty());

    // That thread ends without our music: its handle is closed, ours starts next.
    myHost.myThread = SoundThread_Ended;
    // This step only closes the old handle. Starting the level's own thread takes another call.
    EXPECT_EQ(LevelLoad_InProgress, myWorld->loadStep(0));
    EXPECT_EQ(1, myHost.myThreadCloses);
    // The music is not marked as missing yet, because the thread that ended was not the one
    // started for this level.
    EXPECT_EQ(0, myWorld->myMusicMissing);
    EXPECT_EQ(LevelLoad_InProgress, myWorld->loadStep(0));
    EXPECT_EQ(std::vector<int32_t>({3}), myHost.myThreadStarts);

    // Ours fills the entry and ends.
    myHost.mySounds[3] = true;
    myHost.myThread = SoundThread_Ended;
    EXPECT_EQ(LevelLoad_Done, myWorld->loadStep(0));
    // One close is for the earlier thread and one for the level's own.
    EXPECT_EQ(2, myHost.myThreadCloses);
    EXPECT_EQ(0, myWorld->myMusicMissing);
}

TEST_F(LevelTest, AThreadThatCannotBeCreatedIsTriedAgain)
{
    addLevel(caveLevel());
    open();
    myHost.myThreadCreationFails = true;
    myWorld->preparePlay();
    myWorld->myLoadStage = 0;
    // Six steps reach the music stage and the last two each try to create the thread, which gives
    // the two recorded starts of entry 3. A failed creation keeps the load in progress and is not
    // treated as missing music.
    for (int32_t i = 0; i < 8; ++i)
        ASSERT_EQ(LevelLoad_InProgress, myWorld->loadStep(0));
    EXPECT_EQ(std::vector<int32_t>({3, 3}), myHost.myThreadStarts);
    myHost.myThreadCreationFails = false;
    // This third attempt succeeds, so from here on a thread is running.
    EXPECT_EQ(LevelLoad_InProgress, myWorld->loadStep(0));
    myHost.mySounds[3] = true;
    EXPECT_EQ(LevelLoad_InProgress, myWorld->loadStep(0));  // filled, but the thread still runs
    myHost.myThread = SoundThread_Ended;
    EXPECT_EQ(LevelLoad_Done, myWorld->loadStep(0));
}

TEST_F(LevelTest, ResetFreesTheLevelAndZeroesItsCounters)
{
    // Kind 5 in theme 0 makes a trap and a 12 x 4 block zone, so the trap and zone lists are not
    // empty before the reset and the checks for 0 mean something.
    addLevel(caveLevel().piece(3, 0, 0).object(5, 8, 8));
    LevelBuilder other;
    other.theme(1)
        .creatures(3)
        .skill(6, 1)
        .skill(11, 2)
        .terrain({"....", "####"})
        .entrance(1, 0)
        .object(2, 0, 0)
        .piece(31, 0, 0);
    addLevel(other);
    myHost.mySounds = {{3, true}, {5, true}};
    open();
    ASSERT_EQ(LevelLoad_Done, load(0));
    LevelWorld& w = *myWorld;
    // The values set from here on are not zero, so each field shows whether reset cleared it or
    // kept it.
    w.myReleaseTimer = 40;
    w.myClockTicks = 9;
    w.myTickParity = 1;
    w.myCreaturesReleased = 2;
    w.myCreaturesGone = 1;
    w.myEndCountdown = 12;
    w.mySelectedSlot = 1;
    w.myControlMode = 1;
    w.myLevelIndex = 5;
    // The use count must be 1 before the reset, or the later check for 0 would pass even if
    // nothing had been released.
    EXPECT_EQ(1, uses(SkillIconSmall[3]));
    w.reset();
    EXPECT_EQ(0, w.myReleaseTimer);
    EXPECT_EQ(0, w.myClockTicks);
    EXPECT_EQ(0, w.myTickParity);
    EXPECT_EQ(0, w.myCreaturesReleased);
    EXPECT_EQ(0, w.myCreaturesGone);
    EXPECT_EQ(0, w.myEndCountdown);
    EXPECT_EQ(0, w.mySelectedSlot);
    // The last entrance goes back to 255 and not to 0, since 0 is the valid index of a single
    // entrance.
    EXPECT_EQ(255, w.myLastEntrance);
    EXPECT_EQ(0, w.myNextEntrance);
    EXPECT_EQ(0, w.myCreatureCount);
    EXPECT_FALSE(myHost.myPlainFrame);
    // Kept: the control mode, the level index, the description values and the water table.
    EXPECT_EQ(1, w.myControlMode);
    EXPECT_EQ(5, w.myLevelIndex);
    EXPECT_EQ(4, w.mySaveTarget);
    EXPECT_EQ(12, w.myWaterZoneOffsets.length());
    // Gone: every per-level list, image and animation.
    EXPECT_EQ(0, w.myPieceType.length());
    EXPECT_EQ(0, w.myTrapX.length());
    EXPECT_EQ(0, w.myTrapMarkX.length());
    EXPECT_EQ(0, w.myBlockZones.length());
    EXPECT_EQ(0, w.myCreatureX.length());
    EXPECT_EQ(0, w.myAnimationCache.size());
    EXPECT_EQ(nullptr, w.myExitImage);
    EXPECT_EQ(nullptr, w.mySteelImage);
    EXPECT_EQ(0, uses(808));
    EXPECT_EQ(0, uses(SkillIconSmall[3]));

    // A second level of another theme loads over what reset kept, and once more without a
    // reset in between; the fixture's teardown then frees everything (checked under ASan).
    ASSERT_EQ(LevelLoad_Done, load(1));
    EXPECT_EQ(std::vector<int32_t>({27, 13, 9, 20}), std::vector<int32_t>(w.myExitBox, w.myExitBox + 4));
    EXPECT_EQ(LevelArt({"....", "####"}), solidArt(w));
    // The trap's y is the record's 0 plus theme 1's shift of 32.
    EXPECT_EQ(std::vector<int32_t>({0, 32, 2}),
              std::vector<int32_t>({*w.myTrapX.at(0), *w.myTrapY.at(0), *w.myTrapType.at(0)}));
    EXPECT_NE(nullptr, w.myCarveImageB);  // skills 6 and 11 carve with stencil B
    ASSERT_NE(nullptr, *w.myPieceImages.at(31));
    EXPECT_EQ(20, (*w.myPieceImages.at(31))->height());  // cut to the sheet, never past it
    // Kind 2 in theme 1 makes a trap without a block, so the zones of the first level must not
    // show up again here.
    EXPECT_EQ(0, w.myBlockZones.length());
    EXPECT_EQ(1, uses(473));
    ASSERT_EQ(LevelLoad_Done, load(1));
    // Still one use after the second load: the images of the first load were released, not left
    // behind beside the new ones.
    EXPECT_EQ(1, uses(473));
    EXPECT_EQ(1, uses(SkillIconSmall[6]));
    // The lists are built anew. Appending to the old ones would give 2 here.
    EXPECT_EQ(1, w.myTrapX.length());
}

TEST_F(LevelTest, ALoadWithoutAResetStartsThePlayCountersAtZero)
{
    addLevel(caveLevel());
    // Fewer creatures than the first level's nine, so the count shows which level is loaded.
    addLevel(caveLevel().creatures(3));
    myHost.mySounds[3] = true;
    open();
    ASSERT_EQ(LevelLoad_Done, load(0));
    LevelWorld& w = *myWorld;
    // Part way through the first level.
    w.myCreaturesReleased = 4;
    w.myReleaseCount = 4;
    w.myCreaturesGone = 2;
    w.myCreaturesSaved = 1;
    w.myCreaturesHome = 1;
    w.myReleaseTimer = 37;
    w.myClockTicks = 9;
    w.myTickParity = 2;
    w.myEntranceWait = 11;
    w.myEndCountdown = 5;
    w.myProjectileCount = 2;
    w.mySelectedSlot = 1;
    // In a level of three creatures the valid indices are 0 to 2, so a 3 left over here would
    // point past the new arrays.
    w.myLockedCreature = 3;
    w.myCreatureLocked = 1;
    w.myNuke = 1;
    w.myFastForward = 1;
    ASSERT_EQ(LevelLoad_Done, load(1));
    EXPECT_EQ(3, w.myCreatureCount);
    // Putting the values in one vector lets a single comparison show all the counters that were
    // not cleared.
    const std::vector<int32_t> counters = {
        w.myCreaturesReleased, w.myReleaseCount, w.myCreaturesGone,  w.myCreaturesSaved, w.myCreaturesHome,
        w.myReleaseTimer,      w.myClockTicks,   w.myTickParity,     w.myEntranceWait,   w.myEndCountdown,
        w.myProjectileCount,   w.mySelectedSlot, w.myLockedCreature, w.myCreatureLocked, w.myNuke,
        w.myFastForward};
    EXPECT_EQ(std::vector<int32_t>(counters.size(), 0), counters);
}

TEST_F(LevelTest, PreparePlayBuildsTheHudOnceAndCentresTheStylusCursor)
{
    open();
    // Before play is prepared the cursor lies off the screen.
    EXPECT_EQ(-20, myWorld->myCursorX);
    EXPECT_EQ(-20, myWorld->myCursorY);
    // An odd width shows the rounding: 241 / 2 gives 120.
    myHost.myScreenWidth = 241;
    myWorld->preparePlay();
    EXPECT_EQ(120, myWorld->myCursorX);
    EXPECT_EQ(160, myWorld->myCursorY);
    // The strings cover 0 to 20 with both ends included, padded to two digits, so the number is
    // also the index.
    ASSERT_EQ(21, myWorld->myNumberStrings.length());
    EXPECT_TRUE(myWorld->myNumberStrings.at(0)->equalsWide(u"00"));
    EXPECT_TRUE(myWorld->myNumberStrings.at(9)->equalsWide(u"09"));
    EXPECT_TRUE(myWorld->myNumberStrings.at(20)->equalsWide(u"20"));
    EXPECT_TRUE(myWorld->myText99.equalsWide(u"99"));
    EXPECT_TRUE(myWorld->myText999.equalsWide(u"999"));
    EXPECT_TRUE(myWorld->myTextSlash.equalsWide(u"/"));
    ASSERT_EQ(ParticleSlots, myWorld->myParticleVX.length());
    EXPECT_EQ(-1, *myWorld->myParticleVX.at(74));
    ASSERT_NE(nullptr, myWorld->myCarveImageA);
    ASSERT_NE(nullptr, myWorld->myCursorAnimation);
    EXPECT_EQ(AnimationId_Cursor, myWorld->myCursorAnimation->resourceId());

    // Keypad mode keeps the cursor; the strings and the water table are not made again.
    myWorld->myControlMode = 1;
    myWorld->myCursorX = 3;
    myWorld->preparePlay();
    EXPECT_EQ(3, myWorld->myCursorX);
    // Halving the length separates "99" from a text appended twice: 2 / 2 is 1, while "9999" would
    // give 2.
    EXPECT_EQ(1, myWorld->myText99.length() / 2);
    // The data group was copied by the first call. A second entry here would mean the water table
    // had been read again.
    EXPECT_EQ(std::vector<int32_t>({DataGroup_LevelSetup}), myHost.myGroupsCopied);
    EXPECT_EQ(1, uses(670));
}

TEST_F(LevelTest, PlaySubStatesSetUpTheSoftKeysAndShowTheIntro)
{
    addLevel(caveLevel());
    myHost.mySounds[3] = true;
    open();
    // Texts show their ids, so the message's order can be read.
    mySurfaces.myManager->setLocalisationTest(true);
    ASSERT_EQ(LevelLoad_Done, load(0));
    myHost.myPopupShown = true;
    myWorld->enterPlayState(PlayState_Enter);
    EXPECT_EQ(std::vector<int32_t>({1}), myHost.myLabels);
    EXPECT_FALSE(myHost.myPopupShown);
    // Entering only asks the host for the tutorial sub-state. The world's own play state stays at
    // -1 until the host calls enterPlayState again.
    EXPECT_EQ(std::vector<int32_t>({PlayState_Tutorial}), myHost.myStates);
    EXPECT_EQ(-1, myWorld->myPlayState);
    myWorld->enterPlayState(PlayState_Tutorial);
    EXPECT_EQ(PlayState_Running, myWorld->myPlayState);
    EXPECT_EQ(std::vector<int32_t>({PlayState_Tutorial, PlayState_Running}), myHost.myStates);

    // Without the intro flag no popup; with it the intro on a 320-wide screen.
    myWorld->enterPlayState(PlayState_Running);
    EXPECT_TRUE(myHost.myMessages.empty());
    myWorld->myIntroShowing = 1;
    myHost.myScreenWidth = 320;
    myHost.myScreenHeight = 241;
    myWorld->enterPlayState(PlayState_Running);
    ASSERT_EQ(1u, myHost.myMessages.size());
    // The 4 is the level's save target and the 9 its creature count, each placed after its text
    // id.
    EXPECT_TRUE(myHost.myMessages[0].equalsWide(u"0X21FF02AF 4\n0X21FF0273 9\n0X21FF0334"));
    EXPECT_TRUE(myHost.myPopupShown);
    const PopupPlacement& l = myHost.myLayout;
    // The numbers fit x = width / 2, y = height / 2 + 55, a width of 320 - 50 = 270 and a height
    // of 241 / 2 = 120, so y is 120 + 55 = 175.
    EXPECT_EQ(std::vector<int32_t>({160, 175, 270, 120, 176}),
              std::vector<int32_t>({l.myX, l.myY, l.myWidth, l.myHeight, l.myFlags}));
    const PopupPlacement& r = myHost.myResizeLayout;
    // The second layout fits the same sums for a 240 x 320 screen: 240 / 2 = 120, 320 / 2 + 55 =
    // 215, 240 - 50 = 190 and 320 / 2 = 160.
    EXPECT_EQ(std::vector<int32_t>({120, 215, 190, 160, 176}),
              std::vector<int32_t>({r.myX, r.myY, r.myWidth, r.myHeight, r.myFlags}));

    // A tutorial level shows its own boxes instead; other sub-states do nothing.
    myWorld->myTutorialLevel = 1;
    myWorld->enterPlayState(PlayState_Running);
    myWorld->enterPlayState(103);
    // Neither of the last two calls added a message or asked for a state, so both counts stay
    // where they were.
    EXPECT_EQ(1u, myHost.myMessages.size());
    EXPECT_EQ(2u, myHost.myStates.size());
}

TEST_F(LevelTest, TheDirtyRectangleGrowsByTheStencilImagesAndStopsAtTheLevelEdges)
{
    LevelBuilder b;
    b.terrain(LevelArt(80, std::string(100, '#'))).entrance(0, 0);
    addLevel(b);
    myHost.mySounds[3] = true;
    open();
    ASSERT_EQ(LevelLoad_Done, load(0));
    LevelWorld& w = *myWorld;
    auto rect = [&w] { return std::vector<int32_t>(w.myDirtyRect, w.myDirtyRect + 4); };
    EXPECT_EQ(std::vector<int32_t>({100, 80, 0, 0}), rect());
    struct Case {
        // The right and bottom sides are the position plus the size of the stencil image, so kind
        // 3 at (10, 20) ends at 27 and 40. A side moves only if it grows the rectangle and ends
        // short of the level's edge: 91 + 9 = 100 is the full width and is ignored, while 90 + 9 =
        // 99 is taken.
        int32_t x, y, kind;
        std::vector<int32_t> after;
    } cases[] = {
        {10, 20, 3, {10, 20, 27, 40}},  // 17 x 20
        {0, 5, 4, {10, 5, 27, 40}},     // 18 x 17; x = 0 does not lower the left side
        {30, 30, 1, {10, 5, 40, 40}},   // stencil image 1: 10 x 6, not carve image B's 5 x 5
        {88, 60, 0, {10, 5, 97, 69}},   // stencil image 0: 9 x 9
        {91, 71, 0, {10, 5, 97, 69}},   // reaching width and height moves nothing
        {-5, -3, 2, {10, 5, 97, 69}},   // stencil image 2: 12 x 12, ends at 7 and 9
        {3, 2, 7, {3, 2, 97, 69}},      // no stencil image 7: no size
        {90, 70, 0, {3, 2, 99, 79}},
    };
    // The rectangle carries over from one case to the next, so each expected value depends on the
    // cases before it and their order matters.
    for (const Case& c : cases) {
        w.addDirtyRect(c.x, c.y, c.kind);
        EXPECT_EQ(c.after, rect()) << c.x << ", " << c.y << " kind " << c.kind;
    }
}
