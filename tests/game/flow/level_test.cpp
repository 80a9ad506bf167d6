// The flow around a level, against the scripted level world: entry and loading, Back while
// loading, a refused level, the pause menu and the ways back into play, and the results.
#include "tests/game/flow/flow_fixture.h"

#include "core/files/SaveFile.h"
#include "draw2d/Font.h"
#include "game/SaveFiles.h"

namespace {

std::u16string text(const ValueString& v)
{
    return v.chars() != nullptr ? std::u16string(v.chars(), static_cast<size_t>(v.length())) : std::u16string();
}

class LevelFlowTest : public FlowTest {
protected:
    // Set 0 chosen and level index 1 started from the list: the flow is in state 50.
    void startLevel(int32_t theme = 1)
    {
        myLevel->myOutcome.myTheme = theme;
        myLevel->myOutcome.myCreatureCount = 10;
        myLevel->myOutcome.mySaveTarget = 5;
        myLevel->myOutcome.myBonusTarget = 8;
        myLevel->myOutcome.myTimeLeft = 30;
        enterMenu(GameFlowState_LevelSetMenu);
        choose(TextId_Set0);
        choose(flowLevelId(1));
        ASSERT_EQ(flow()->myState, GameFlowState_LoadLevel);
    }
    int32_t flowLevelId(int32_t index) { return *flow()->myLevelDescriptionIds.at(index); }
    // Ticks until play runs (bounded).
    void loadToPlay()
    {
        for (int32_t i = 0; i < 10 && flow()->myState == GameFlowState_LoadLevel; ++i)
            tick();
        ASSERT_EQ(flow()->myState, GameFlowState_Playing);
    }
    void finishLevel(int32_t saved, int32_t timeLeft)
    {
        myLevel->myOutcome.myCreaturesSaved = saved;
        myLevel->myOutcome.myTimeLeft = timeLeft;
        myLevel->myTickAnswers = {GameFlowState_LevelResults};
        tick();
    }

    Font myHud{static_cast<FontFace*>(nullptr)};
};

TEST_F(LevelFlowTest, ALevelLoadsOneStepPerTickThenPlaysWithItsThemeMusic)
{
    myLevel->myHudFont = &myHud;
    startLevel(1);
    EXPECT_FALSE(popup()->myShown);
    EXPECT_EQ(flow()->myBackDepth, 0);
    EXPECT_EQ(text(flow()->myLoadingText), flowText(TextId_Loading));
    // No labels while loading.
    EXPECT_EQ(keys()->leftIcon(), -1);
    EXPECT_EQ(keys()->rightIcon(), -1);
    myLevel->myLog.clear();
    // Prepare, three load steps, ready: five ticks.
    for (int32_t i = 0; i < 4; ++i) {
        tick();
        EXPECT_EQ(flow()->myState, GameFlowState_LoadLevel) << i;
    }
    tick();
    EXPECT_EQ(flow()->myState, GameFlowState_Playing);
    EXPECT_EQ(myLevel->myLog, "prepare,load1,load1,load1,enter100,enter101,enter102,");
    EXPECT_TRUE(myLevel->myIntroShowing);
    EXPECT_EQ(popup()->myFont, &myHud);
    EXPECT_EQ(flow()->myModeTrack, 5);
    EXPECT_EQ(flow()->myPendingTrack, 5);
}

TEST_F(LevelFlowTest, BackWhileLoadingReturnsToTheLevelListAndARefusedLevelDoesToo)
{
    startLevel();
    tick();
    tick({KeyCode_SoftRight});
    EXPECT_EQ(flow()->myState, GameFlowState_LoadLevel);
    tick({KeyCode_Back});
    EXPECT_EQ(flow()->myState, GameFlowState_LevelList);
    EXPECT_NE(myLevel->myLog.find("reset,"), std::string::npos);
    EXPECT_NE(flow()->myLockedIcon, nullptr);

    myLevel->myRefuse = true;
    tick();
    tick({KeyCode_Select});
    ASSERT_EQ(flow()->myState, GameFlowState_LoadLevel);
    tick();
    tick();
    EXPECT_EQ(flow()->myState, GameFlowState_LevelList);
}

TEST_F(LevelFlowTest, ThePauseMenuHidesTheNukeUntilACreatureIsOutAndResumesInFourWays)
{
    myLevel->myHudFont = &myHud;
    startLevel(0);
    loadToPlay();
    myLevel->myIntroShowing = false;
    // The level's own pause: it pushes the running state and answers 33.
    myLevel->myPauseRequest = true;
    flow()->pushHistory();
    myLevel->myTickAnswers = {GameFlowState_PauseMenu};
    tick();
    ASSERT_EQ(flow()->myState, GameFlowState_PauseMenu);
    EXPECT_EQ(popup()->myRows.length(), 5);
    EXPECT_EQ(flow()->myPendingTrack, -1);

    myLevel->myReleaseCount = 1;
    flow()->setState(GameFlowState_PauseMenu);
    EXPECT_EQ(popup()->myRows.length(), 6);

    // Back resumes without taking the level's font.
    popup()->myFont = flow()->myFont;
    tick({KeyCode_Back});
    EXPECT_EQ(flow()->myState, GameFlowState_Playing);
    EXPECT_EQ(popup()->myFont, flow()->myFont);
    EXPECT_FALSE(myLevel->myPauseRequest);
    EXPECT_EQ(keys()->leftIcon(), 3);  // labels 24: the skill panel is closed
    EXPECT_EQ(flow()->myPendingTrack, 3);

    // Fast forward while the intro box is up: the intro goes, play runs fast.
    myLevel->myIntroShowing = true;
    flow()->setState(GameFlowState_PauseMenu);
    choose(TextId_FastForward);
    EXPECT_EQ(flow()->myState, GameFlowState_Playing);
    EXPECT_TRUE(myLevel->myFastForward);
    EXPECT_FALSE(myLevel->myIntroShowing);
    EXPECT_FALSE(popup()->myShown);
    EXPECT_EQ(popup()->myFont, &myHud);

    // The resume entry with the intro up shows it again.
    myLevel->myIntroShowing = true;
    flow()->setState(GameFlowState_PauseMenu);
    choose(TextId_Resume);
    EXPECT_EQ(flow()->myState, GameFlowState_Playing);
    EXPECT_TRUE(popup()->myShown);
    EXPECT_TRUE(popup()->myPlainFrame);
    EXPECT_EQ(popup()->myKind, PopupKind_Message);

    // The nuke after yes; then the entry is gone.
    myLevel->myIntroShowing = false;
    flow()->setState(GameFlowState_PauseMenu);
    choose(TextId_Nuke);
    ASSERT_EQ(flow()->myState, GameFlowState_Confirm);
    EXPECT_EQ(question(), flowText(TextId_NukeQuestion));
    choose(TextId_Yes);
    EXPECT_EQ(flow()->myState, GameFlowState_Playing);
    EXPECT_TRUE(myLevel->myNuke);
    flow()->setState(GameFlowState_PauseMenu);
    EXPECT_EQ(popup()->myRows.length(), 5);

    // Leaving: yes to the question drops the level and plays menu music.
    choose(TextId_LeaveLevel);
    choose(TextId_Yes);
    EXPECT_EQ(flow()->myState, GameFlowState_MainMenu);
    EXPECT_FALSE(myLevel->myLoaded);
    EXPECT_TRUE(flow()->myPendingTrack == 1 || flow()->myPendingTrack == 2);
}

TEST_F(LevelFlowTest, ResumingATutorialLevelShowsItsHintAgainOrHidesTheIntro)
{
    myLevel->myOutcome.myTheme = 0;
    myLevel->myOutcome.myCreatureCount = 4;
    enterMenu(GameFlowState_LevelSetMenu);
    choose(TextId_TutorialSet);
    tick({KeyCode_Select});
    loadToPlay();
    ASSERT_TRUE(myLevel->myTutorial);
    for (bool hint : {true, false}) {
        SCOPED_TRACE(hint);
        myLevel->myTutorialShowing = hint;
        myLevel->myIntroShowing = true;
        myLevel->myLog.clear();
        flow()->setState(GameFlowState_PauseMenu);
        tick({KeyCode_Back});
        ASSERT_EQ(flow()->myState, GameFlowState_Playing);
        EXPECT_EQ(myLevel->myLog.find("tutorialstep,") != std::string::npos, hint);
        // A hint comes back in its plain box; a tutorial's intro is not shown again.
        EXPECT_EQ(popup()->myShown, hint);
    }
}

TEST_F(LevelFlowTest, ResultsOfAWonLostAndTimedOutLevel)
{
    struct Case {
        const char* myName;
        int32_t mySaved;
        int32_t myTimeLeft;
        int32_t myHeadline;
    } cases[] = {
        {"won", 6, 10, 0x21FF02D3},
        {"lost with time left", 2, 10, 0x21FF0375},
        {"out of time", 4, 0, 0x21FF017D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        deleteSaveSlot(progressSlot(0));
        startLevel(0);
        loadToPlay();
        finishLevel(c.mySaved, c.myTimeLeft);
        ASSERT_EQ(flow()->myState, GameFlowState_LevelResults);
        EXPECT_EQ(text(popup()->myTitle), flowText(c.myHeadline));
        EXPECT_EQ(flow()->myBackDepth, 0);
        const bool won = c.mySaved >= 5;
        EXPECT_EQ(*flow()->myLevelCompleted.at(1), won ? 1 : 0);
        // The first win opens the first locked level (level 3) and is saved.
        EXPECT_EQ(*flow()->myLevelUnlocked.at(3), won ? 1 : 0);
        EXPECT_EQ(saveSlotExists(progressSlot(0)), won);
        // The right soft key does nothing here.
        tick({KeyCode_SoftRight});
        EXPECT_EQ(flow()->myState, GameFlowState_LevelResults);
        tick({KeyCode_Select});
        if (won) {
            EXPECT_EQ(flow()->myState, GameFlowState_LevelList);
            EXPECT_TRUE(saveSlotExists(0));
            continue;
        }
        // The retry question: no goes back to the list with menu music, yes loads the level anew.
        ASSERT_EQ(flow()->myState, GameFlowState_Confirm);
        EXPECT_EQ(question(), flowText(TextId_RetryQuestion));
        EXPECT_EQ(flow()->myModeTrack, -1);
        const int32_t plays = mySound->myPlays;
        tick({KeyCode_Select});
        EXPECT_EQ(flow()->myState, GameFlowState_LevelList);
        EXPECT_EQ(mySound->myPlays, plays + 1);
    }
    // Retry: yes.
    startLevel(0);
    loadToPlay();
    finishLevel(1, 0);
    tick({KeyCode_Select});
    choose(TextId_Yes);
    EXPECT_EQ(flow()->myState, GameFlowState_LoadLevel);
}

TEST_F(LevelFlowTest, WinningAgainUnlocksNothingAndTheBonusMarksMastered)
{
    startLevel(0);
    loadToPlay();
    finishLevel(6, 10);
    EXPECT_EQ(*flow()->myLevelMastered.at(1), 0);
    tick({KeyCode_Select});
    ASSERT_EQ(flow()->myState, GameFlowState_LevelList);
    choose(flowLevelId(1));
    loadToPlay();
    finishLevel(9, 10);
    EXPECT_EQ(*flow()->myLevelUnlocked.at(4), 0);
    EXPECT_EQ(*flow()->myLevelMastered.at(1), 1);
    // Completed, unlocked and mastered as saved: level 1 won and mastered, levels 0 to 3 open.
    const ByteArray saved = readSaveSlot(progressSlot(0));
    const int32_t n = flow()->myLevelDescriptionIds.length();
    ASSERT_EQ(saved.length(), 3 * n);
    EXPECT_EQ(*saved.at(1), 1);
    EXPECT_EQ(*saved.at(n + 3), 1);
    EXPECT_EQ(*saved.at(n + 4), 0);
    EXPECT_EQ(*saved.at(2 * n + 1), 1);
}

TEST_F(LevelFlowTest, AWinOnUnwritableStorageShowsTheStorageMessageThatLeadsToTheMainMenu)
{
    startLevel(0);
    loadToPlay();
    flow()->myStorageWritable = false;
    finishLevel(6, 10);
    ASSERT_EQ(flow()->myState, GameFlowState_Confirm);
    EXPECT_EQ(question(), flowText(TextId_StorageWarning));
    // Kept in memory, not on storage.
    EXPECT_EQ(*flow()->myLevelCompleted.at(1), 1);
    EXPECT_FALSE(saveSlotExists(progressSlot(0)));
    tick({KeyCode_Select});
    EXPECT_EQ(flow()->myState, GameFlowState_MainMenu);
    EXPECT_FALSE(myLevel->myLoaded);
}

TEST_F(LevelFlowTest, TutorialResultsSaveTheSettingsButNoProgress)
{
    myLevel->myOutcome.myTheme = 0;
    myLevel->myOutcome.myCreatureCount = 10;
    myLevel->myOutcome.mySaveTarget = 5;
    enterMenu(GameFlowState_LevelSetMenu);
    choose(TextId_TutorialSet);
    tick({KeyCode_Select});
    loadToPlay();
    finishLevel(6, 10);
    EXPECT_FALSE(saveSlotExists(progressSlot(0)));
    tick({KeyCode_Select});
    EXPECT_EQ(flow()->myState, GameFlowState_LevelList);
    EXPECT_TRUE(saveSlotExists(0));
    for (int32_t slot = 1; slot < 4; ++slot)
        EXPECT_FALSE(saveSlotExists(slot));
}

TEST_F(LevelFlowTest, CompletingTheLastSetShowsTheAllCompletedPageThenTheList)
{
    flow()->myCompletedTheme0 = true;
    flow()->myCompletedTheme2 = true;
    startLevel(1);
    // Every level but the one being played is already won.
    for (int32_t i = 0; i < flow()->myLevelCompleted.length(); ++i) {
        *flow()->myLevelCompleted.at(i) = i == 1 ? 0 : 1;
        *flow()->myLevelUnlocked.at(i) = 1;
    }
    loadToPlay();
    finishLevel(6, 10);
    tick({KeyCode_Select});
    ASSERT_EQ(flow()->myState, GameFlowState_AllCompleted);
    EXPECT_TRUE(flow()->myCompletedTheme1);
    EXPECT_EQ(text(popup()->myTitle), flowText(0x21FF0151));
    tick({KeyCode_Select});
    EXPECT_EQ(flow()->myState, GameFlowState_LevelList);
}

TEST_F(LevelFlowTest, MasteringTheLastSetRecordsItsCompletedFlagTooAndSavesBoth)
{
    // The other two sets are completed and mastered; of this set every level but the one being
    // played is won and mastered, so winning it with the bonus both completes and masters it.
    flow()->myCompletedTheme0 = true;
    flow()->myCompletedTheme2 = true;
    flow()->myMasteredTheme0 = true;
    flow()->myMasteredTheme2 = true;
    startLevel(1);
    for (int32_t i = 0; i < flow()->myLevelCompleted.length(); ++i) {
        *flow()->myLevelCompleted.at(i) = i == 1 ? 0 : 1;
        *flow()->myLevelMastered.at(i) = i == 1 ? 0 : 1;
        *flow()->myLevelUnlocked.at(i) = 1;
    }
    loadToPlay();
    finishLevel(9, 10);
    deleteSaveSlot(0);
    tick({KeyCode_Select});
    ASSERT_EQ(flow()->myState, GameFlowState_AllMastered);
    EXPECT_TRUE(flow()->myMasteredTheme1);
    EXPECT_TRUE(flow()->myCompletedTheme1);
    // Both written at once: bytes 2 to 4 completed, 5 to 7 mastered (set 1 is bytes 4 and 7).
    const ByteArray settings = readSaveSlot(0);
    ASSERT_GE(settings.length(), 8);
    for (int32_t b = 2; b < 8; ++b)
        EXPECT_EQ(*settings.at(b), 1) << b;
    tick({KeyCode_Select});
    EXPECT_EQ(flow()->myState, GameFlowState_LevelList);
}

}  // namespace
