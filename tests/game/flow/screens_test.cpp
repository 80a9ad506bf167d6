// The front end's screens: leaving the options (saved, or the storage message), deleting the
// save files, the options of a paused level, page layouts and the about text, the level sets
// with their progress, the hidden unlock and the level list.
#include "tests/game/flow/flow_fixture.h"

#include "core/files/SaveFile.h"
#include "game/SaveFiles.h"

namespace {

std::u16string text(const ValueString& v)
{
    return v.chars() != nullptr ? std::u16string(v.chars(), static_cast<size_t>(v.length())) : std::u16string();
}

std::string narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

std::u16string joinedLines(const PopupBox& box)
{
    std::u16string out;
    for (int32_t i = 0; i < box.myLines.length(); ++i)
        out += (i > 0 ? u"\n" : u"") + text(*box.myLines.at(i));
    return out;
}

std::vector<uint8_t> bytes(const ByteArray& a) { return std::vector<uint8_t>(a.data(), a.data() + a.length()); }

TEST_F(FlowTest, LeavingTheOptionsSavesTheSettingsOrAsksTheStorageMessage)
{
    enterMenu(GameFlowState_MainMenu);
    choose(TextId_Options);
    ASSERT_FALSE(saveSlotExists(0));
    tick({KeyCode_Back});
    EXPECT_EQ(flow()->myState, GameFlowState_MainMenu);
    EXPECT_TRUE(saveSlotExists(0));

    // Storage that cannot be written: the message instead, whose one entry leads to the main
    // menu, or to the pause menu while a level is loaded.
    deleteSaveSlot(0);
    flow()->myStorageWritable = false;
    for (bool inLevel : {false, true}) {
        SCOPED_TRACE(inLevel);
        myLevel->myLoaded = inLevel;
        myLevel->myOutcome.myCreatureCount = 3;
        enterMenu(GameFlowState_Options);
        tick({KeyCode_SoftRight});
        ASSERT_EQ(flow()->myState, GameFlowState_Confirm);
        EXPECT_EQ(question(), flowText(TextId_StorageWarning));
        EXPECT_EQ(popup()->myRows.length(), 1);
        tick({KeyCode_Select});
        EXPECT_EQ(flow()->myState, inLevel ? GameFlowState_PauseMenu : GameFlowState_MainMenu);
        EXPECT_FALSE(saveSlotExists(0));
    }
}

TEST_F(FlowTest, DeletingTheSaveFilesReturnsToTheSoundEntryAndLeavingWritesTheSettingsAgain)
{
    for (int32_t slot = 0; slot < 4; ++slot) {
        ByteArray one(3);
        ASSERT_TRUE(writeSaveSlot(slot, one));
    }
    enterMenu(GameFlowState_MainMenu);
    choose(TextId_Options);
    choose(TextId_DeleteSaves);
    ASSERT_EQ(flow()->myState, GameFlowState_Confirm);
    EXPECT_EQ(question(), flowText(TextId_DeleteQuestion));
    // No keeps the files.
    tick({KeyCode_Select});
    ASSERT_EQ(flow()->myState, GameFlowState_Options);
    EXPECT_TRUE(saveSlotExists(3));
    choose(TextId_DeleteSaves);
    choose(TextId_Yes);
    ASSERT_EQ(flow()->myState, GameFlowState_Options);
    for (int32_t slot = 0; slot < 4; ++slot)
        EXPECT_FALSE(saveSlotExists(slot)) << slot;
    tick();
    EXPECT_EQ(selectedItemId(), TextId_SoundOption);
    EXPECT_EQ(flow()->myBackDepth, 1);
    tick({KeyCode_Back});
    EXPECT_EQ(flow()->myState, GameFlowState_MainMenu);
    EXPECT_TRUE(saveSlotExists(0));
}

TEST_F(FlowTest, TheOptionsOfAPausedLevelListOnlyTheSoundEntry)
{
    myLevel->myPauseRequest = true;
    enterMenu(GameFlowState_Options);
    EXPECT_EQ(popup()->myRows.length(), 1);
    myLevel->myPauseRequest = false;
    enterMenu(GameFlowState_Options);
    EXPECT_EQ(popup()->myRows.length(), 2);
}

TEST_F(FlowTest, PagesAreLaidOutForTheScreenAndTheAboutPageFillsItsArguments)
{
    struct Case {
        int32_t myWidth;
        int32_t myState;
        std::vector<int32_t> myResize;
    } cases[] = {
        {320, GameFlowState_HelpPageA, {5, 215, 120, 100, 0x61}},
        {240, GameFlowState_HelpSet1, {5, 175, 160, 60, 0x61}},
        {320, GameFlowState_About, {6, 215, 120, 100, 0x61}},
        {240, GameFlowState_About, {6, 175, 160, 60, 0x61}},
    };
    myController->init();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.myWidth) + " " + std::to_string(c.myState));
        myController->myScreenWidth = c.myWidth;
        myController->myScreenCenterX = c.myWidth / 2;
        enterMenu(c.myState);
        EXPECT_EQ(std::vector<int32_t>(popup()->myResizeLayout, popup()->myResizeLayout + 5), c.myResize);
        EXPECT_EQ(popup()->myKind, PopupKind_Message);
    }
    const std::u16string about = joinedLines(*popup());
    EXPECT_EQ(about.rfind(u"ABOUT QUORVEL 9.0.0." + flowText(0x21FF0325), 0), 0u) << narrow(about);
    EXPECT_EQ(text(popup()->myTitle), flowText(TextId_About));

    enterMenu(GameFlowState_HelpPageB);
    EXPECT_EQ(joinedLines(*popup()), flowText(0x237) + flowText(0x1D7) + u"\n\n" + flowText(0x191) + u"\n\n" +
                                         flowText(0x2BD) + u"\n\n" + flowText(0x119));
}

TEST_F(FlowTest, LevelSetsGiveTheirLevelsAndProgress)
{
    enterMenu(GameFlowState_LevelSetMenu);
    choose(TextId_Set0);
    ASSERT_EQ(flow()->myState, GameFlowState_LevelList);
    const int32_t levels = flow()->myLevelDescriptionIds.length();
    ASSERT_GT(levels, 3);
    EXPECT_EQ(flow()->myLevelObjectIds.length(), levels);
    EXPECT_EQ(flow()->myLevelMaskIds.length(), levels);
    EXPECT_EQ(flow()->myLevelSetTitle, TextId_Set0);
    EXPECT_FALSE(myLevel->myTutorial);
    // Without a save file: the first three levels open.
    std::vector<uint8_t> unlocked(static_cast<size_t>(levels), 0);
    unlocked[0] = unlocked[1] = unlocked[2] = 1;
    EXPECT_EQ(bytes(flow()->myLevelUnlocked), unlocked);
    EXPECT_EQ(popup()->myRows.length(), levels);
    EXPECT_EQ(text(*popup()->myRows.at(1)), u"2");
    // The list's back goes to the level sets without popping.
    EXPECT_EQ(flow()->myBackDepth, 1);
    tick({KeyCode_Back});
    EXPECT_EQ(flow()->myState, GameFlowState_LevelSetMenu);
    EXPECT_EQ(flow()->myBackDepth, 1);

    // The tutorial: four levels, all open, nothing done, whatever the files say.
    choose(TextId_TutorialSet);
    EXPECT_EQ(flow()->myLevelDescriptionIds.length(), 4);
    EXPECT_EQ(bytes(flow()->myLevelUnlocked), std::vector<uint8_t>(4, 1));
    EXPECT_EQ(bytes(flow()->myLevelCompleted), std::vector<uint8_t>(4, 0));
    EXPECT_TRUE(myLevel->myTutorial);

    // A saved set: completed, unlocked and mastered from its file.
    tick({KeyCode_Back});
    ByteArray saved(3 * levels);
    *saved.at(0) = 1;  // level 0 completed
    for (int32_t i = 0; i < 5; ++i)
        *saved.at(levels + i) = 1;  // five levels open
    *saved.at(2 * levels) = 1;      // level 0 mastered
    ASSERT_TRUE(writeSaveSlot(progressSlot(0), saved));
    choose(TextId_Set0);
    EXPECT_EQ(*flow()->myLevelCompleted.at(0), 1);
    EXPECT_EQ(*flow()->myLevelUnlocked.at(4), 1);
    EXPECT_EQ(*flow()->myLevelUnlocked.at(5), 0);
    EXPECT_EQ(*flow()->myLevelMastered.at(0), 1);
}

TEST_F(FlowTest, FourCornerTapsUnlockEveryLevelOfTheSetsChosenAfterwards)
{
    struct Case {
        const char* myName;
        std::vector<std::pair<int32_t, int32_t>> myTaps;  // (-1, -1): an idle tick
        bool myUnlocked;
    } cases[] = {
        {"four taps", {{0, 0}, {-1, -1}, {30, 30}, {-1, -1}, {5, 12}, {-1, -1}, {30, 0}, {-1, -1}, {-1, -1}}, true},
        {"a tap elsewhere in between",
         {{0, 0}, {-1, -1}, {30, 30}, {-1, -1}, {100, 100}, {-1, -1}, {5, 12}, {-1, -1}, {30, 0}, {-1, -1}, {-1, -1}},
         false},
        {"consecutive taps count once",
         {{0, 0}, {1, 1}, {-1, -1}, {30, 30}, {-1, -1}, {5, 12}, {-1, -1}, {-1, -1}},
         false},
        {"outside the corner", {{31, 0}, {-1, -1}, {0, 31}, {-1, -1}, {5, 5}, {-1, -1}, {6, 6}, {-1, -1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        flow()->myTapCount = 0;
        flow()->myAllLevelsUnlocked = false;
        enterMenu(GameFlowState_LevelSetMenu);
        for (const auto& t : c.myTaps) {
            if (t.first < 0)
                tick();
            else
                tap(t.first, t.second);
        }
        EXPECT_EQ(flow()->myAllLevelsUnlocked, c.myUnlocked);
        // The taps landed on no menu entry: still the level-set menu.
        EXPECT_EQ(flow()->myState, GameFlowState_LevelSetMenu);
    }
    flow()->myAllLevelsUnlocked = true;
    choose(TextId_Set2);
    ASSERT_GT(flow()->myLevelUnlocked.length(), 0);
    EXPECT_EQ(bytes(flow()->myLevelUnlocked),
              std::vector<uint8_t>(static_cast<size_t>(flow()->myLevelUnlocked.length()), 1));
}

TEST_F(FlowTest, TheLevelListShowsSelectOnlyOnOpenLevelsAndStartsOnlyThose)
{
    enterMenu(GameFlowState_LevelSetMenu);
    choose(TextId_Set0);
    tick();
    // Select and back on an open level, back alone on a locked one.
    EXPECT_EQ(keys()->leftIcon(), 0);
    EXPECT_EQ(keys()->rightIcon(), 1);
    // Level 4 is locked: select does nothing.
    for (int32_t i = 0; i < 3; ++i) {
        tick({KeyCode_Down});
        tick();
    }
    ASSERT_EQ(*flow()->myMenuList.myParameters.at(3), 3);
    tick();
    EXPECT_EQ(keys()->leftIcon(), -1);
    EXPECT_EQ(keys()->rightIcon(), 1);
    tick({KeyCode_Select});
    EXPECT_EQ(flow()->myState, GameFlowState_LevelList);
    // Level 3 is open: the level entry starts with its index.
    tick({KeyCode_Up});
    tick();
    tick({KeyCode_Select});
    EXPECT_EQ(flow()->myState, GameFlowState_LoadLevel);
    EXPECT_EQ(myLevel->myLevelIndex, 2);
}

}  // namespace
