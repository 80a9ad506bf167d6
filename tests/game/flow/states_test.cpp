// The game flow's state machine on a real controller: the back stack and its bound, the cancel
// and confirm tables, the questions, the play states' entry, power notifications and the music
// restart.
#include "tests/game/flow/flow_fixture.h"

#include "draw2d/Image.h"

#include <random>

namespace {

int32_t entry(int32_t selection, int32_t state) { return selection << 16 | state; }

TEST_F(FlowTest, AFullBackStackDropsItsOldestEntry)
{
    enterMenu(GameFlowState_MainMenu);
    for (int32_t state = 1; state <= 12; ++state) {
        flow()->myState = state;
        flow()->pushHistory();
    }
    EXPECT_EQ(flow()->myBackDepth, BackStackSize);
    std::vector<int32_t> expected;
    for (int32_t state = 3; state <= 12; ++state)
        expected.push_back(entry(0, state));
    EXPECT_EQ(backStack(), expected);
}

TEST_F(FlowTest, RoundTripsThatPushWithoutPoppingStayWithinTheStackAndBackStillFindsTheLatest)
{
    // Options from the pause menu and back, many times over: each trip pushes the pause menu.
    myLevel->myLoaded = true;
    myLevel->myOutcome.myCreatureCount = 10;
    enterMenu(GameFlowState_PauseMenu);
    for (int32_t trip = 0; trip < 14; ++trip) {
        choose(TextId_Options);
        ASSERT_EQ(flow()->myState, GameFlowState_Options);
        tick({KeyCode_SoftRight});
        ASSERT_EQ(flow()->myState, GameFlowState_PauseMenu);
        ASSERT_LE(flow()->myBackDepth, BackStackSize);
    }
    EXPECT_EQ(flow()->myBackDepth, BackStackSize);
    // The latest entries still lead back: help, a page, then back twice.
    choose(TextId_Help);
    ASSERT_EQ(flow()->myState, GameFlowState_HelpMenu);
    choose(TextId_HelpPageB);
    ASSERT_EQ(flow()->myState, GameFlowState_HelpPageB);
    tick({KeyCode_Back});
    EXPECT_EQ(flow()->myState, GameFlowState_HelpMenu);
    EXPECT_EQ(selectedItemId(), TextId_HelpPageB);
    tick({KeyCode_Back});
    EXPECT_EQ(flow()->myState, GameFlowState_PauseMenu);
    EXPECT_EQ(selectedItemId(), TextId_Help);

    // The level list and the level-set menu: the list's back names the menu, the choice pushes it.
    flow()->myBackDepth = 0;
    enterMenu(GameFlowState_LevelSetMenu);
    for (int32_t trip = 0; trip < 12; ++trip) {
        choose(TextId_TutorialSet);
        ASSERT_EQ(flow()->myState, GameFlowState_LevelList);
        tick({KeyCode_Back});
        ASSERT_EQ(flow()->myState, GameFlowState_LevelSetMenu);
    }
    EXPECT_EQ(flow()->myBackDepth, BackStackSize);
    tick({KeyCode_Back});
    EXPECT_EQ(flow()->myState, GameFlowState_MainMenu);
    EXPECT_EQ(flow()->myBackDepth, 0);
}

TEST_F(FlowTest, CancelTable)
{
    struct Case {
        const char* myName;
        int32_t myState;
        int32_t myKey;
        int32_t myQuestion;  // for state 34: the question's text id, 0 none
        int32_t myDepth;     // entries of state 24 pushed before
        bool myLevelLoaded;
        int32_t myExpected;
    } cases[] = {
        {"level list, back", GameFlowState_LevelList, KeyCode_Back, 0, 2, false, GameFlowState_LevelSetMenu},
        {"level list, right key", GameFlowState_LevelList, KeyCode_SoftRight, 0, 0, false, GameFlowState_LevelSetMenu},
        {"level sets", GameFlowState_LevelSetMenu, KeyCode_SoftRight, 0, 2, false, GameFlowState_MainMenu},
        {"options", GameFlowState_Options, KeyCode_Back, 0, 2, false, GameFlowState_MainMenu},
        {"options in a level", GameFlowState_Options, KeyCode_Back, 0, 2, true, GameFlowState_PauseMenu},
        {"main menu, right key", GameFlowState_MainMenu, KeyCode_SoftRight, 0, 0, false, GameFlowState_MainMenu},
        {"storage message, back", GameFlowState_Confirm, KeyCode_Back, TextId_StorageWarning, 0, false,
         GameFlowState_MainMenu},
        {"storage message, back with history", GameFlowState_Confirm, KeyCode_Back, TextId_StorageWarning, 1, false,
         GameFlowState_HelpMenu},
        {"retry question", GameFlowState_Confirm, KeyCode_SoftRight, TextId_RetryQuestion, 1, false,
         GameFlowState_LevelList},
        {"other question", GameFlowState_Confirm, KeyCode_SoftRight, TextId_QuitQuestion, 1, false,
         GameFlowState_HelpMenu},
        {"all completed", GameFlowState_AllCompleted, KeyCode_Back, 0, 0, false, GameFlowState_LevelList},
        {"all completed, right key", GameFlowState_AllCompleted, KeyCode_SoftRight, 0, 0, false,
         GameFlowState_AllCompleted},
        {"all mastered", GameFlowState_AllMastered, KeyCode_Back, 0, 0, false, GameFlowState_LevelList},
        {"results, right key", GameFlowState_LevelResults, KeyCode_SoftRight, 0, 0, true, GameFlowState_LevelResults},
        {"results of a lost level, back", GameFlowState_LevelResults, KeyCode_Back, 0, 0, true, GameFlowState_Confirm},
        {"pause menu", GameFlowState_PauseMenu, KeyCode_SoftRight, 0, 0, true, GameFlowState_Playing},
        {"help page", GameFlowState_HelpPageA, KeyCode_SoftRight, 0, 1, false, GameFlowState_HelpMenu},
        {"help menu, empty stack", GameFlowState_HelpMenu, KeyCode_Back, 0, 0, false, GameFlowState_HelpMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        flow()->myBackDepth = 0;
        myLevel->myLoaded = c.myLevelLoaded;
        myLevel->myOutcome = LevelOutcome();
        myLevel->myOutcome.myCreatureCount = 5;
        myLevel->myOutcome.mySaveTarget = 1;
        myLevel->myOutcome.myCreaturesSaved = 0;
        myLevel->myTutorial = false;
        flow()->myLevelDescriptionIds.resize(2);
        flow()->myLevelUnlocked.resize(2);
        flow()->myLevelCompleted.resize(2);
        flow()->myLevelMastered.resize(2);
        flow()->myMenuEntered = true;
        flow()->myState = GameFlowState_HelpMenu;
        flow()->setState(GameFlowState_HelpMenu);
        for (int32_t i = 0; i < c.myDepth; ++i)
            flow()->pushHistory();
        if (c.myQuestion != 0) {
            *flow()->myCustomTexts.at(0) = ValueString::fromTextId(c.myQuestion);
            flow()->myYesState = GameFlowState_Quit;
            flow()->myNoState = c.myQuestion == TextId_RetryQuestion ? GameFlowState_BackToLevelList : 1;
        }
        flow()->setState(c.myState);
        ASSERT_EQ(flow()->myState, c.myState);
        tick({c.myKey});
        EXPECT_EQ(flow()->myState, c.myExpected);
        flow()->myState = GameFlowState_MainMenu;
    }
}

TEST_F(FlowTest, ConfirmTable)
{
    struct Case {
        int32_t myState;
        int32_t myItem;
        int32_t myExpected;
        int32_t myQuestion;  // the question asked, 0 none
    } cases[] = {
        {GameFlowState_MainMenu, TextId_LevelSets, GameFlowState_LevelSetMenu, 0},
        {GameFlowState_MainMenu, TextId_Options, GameFlowState_Options, 0},
        {GameFlowState_MainMenu, TextId_Help, GameFlowState_HelpMenu, 0},
        {GameFlowState_MainMenu, TextId_About, GameFlowState_About, 0},
        {GameFlowState_MainMenu, TextId_Quit, GameFlowState_Confirm, TextId_QuitQuestion},
        {GameFlowState_Options, TextId_DeleteSaves, GameFlowState_Confirm, TextId_DeleteQuestion},
        {GameFlowState_HelpMenu, TextId_HelpPageA, GameFlowState_HelpPageA, 0},
        {GameFlowState_HelpMenu, TextId_HelpPageB, GameFlowState_HelpPageB, 0},
        {GameFlowState_HelpMenu, TextId_HelpSet1, GameFlowState_HelpSet1, 0},
        {GameFlowState_HelpMenu, TextId_HelpSet2, GameFlowState_HelpSet2, 0},
        {GameFlowState_HelpMenu, TextId_HelpSet0, GameFlowState_HelpSet0, 0},
        {GameFlowState_PauseMenu, TextId_Help, GameFlowState_HelpMenu, 0},
        {GameFlowState_PauseMenu, TextId_Options, GameFlowState_Options, 0},
        {GameFlowState_PauseMenu, TextId_Nuke, GameFlowState_Confirm, TextId_NukeQuestion},
        {GameFlowState_PauseMenu, TextId_LeaveLevel, GameFlowState_Confirm, TextId_LeaveQuestion},
        {GameFlowState_PauseMenu, TextId_Resume, GameFlowState_Playing, 0},
        {GameFlowState_PauseMenu, TextId_FastForward, GameFlowState_Playing, 0},
        {GameFlowState_LevelSetMenu, TextId_Set0, GameFlowState_LevelList, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.myState) + " " + std::to_string(c.myItem & 0xFFFF));
        myLevel->myLoaded = true;
        myLevel->myOutcome.myCreatureCount = 5;
        myLevel->myReleaseCount = 1;
        myLevel->myPauseRequest = false;
        enterMenu(c.myState);
        flow()->myBackDepth = 0;
        choose(c.myItem);
        EXPECT_EQ(flow()->myState, c.myExpected);
        if (c.myQuestion != 0) {
            EXPECT_EQ(question(), flowText(c.myQuestion));
        }
        // A change to a front-end state pushes the state that was left, with its selection.
        if (c.myExpected < GameFlowState_FirstPlayState) {
            ASSERT_EQ(flow()->myBackDepth, 1);
            EXPECT_EQ(*flow()->myBackStack.at(0) & 0xFFFF, c.myState);
        }
        flow()->myState = GameFlowState_MainMenu;
    }
}

TEST_F(FlowTest, TheSoundEntryTogglesInPlaceAndPushesNothing)
{
    enterMenu(GameFlowState_Options);
    ASSERT_TRUE(myController->soundController()->soundOn());
    choose(TextId_SoundOption);
    EXPECT_EQ(flow()->myState, GameFlowState_Options);
    EXPECT_EQ(flow()->myBackDepth, 0);
    EXPECT_FALSE(myController->soundController()->soundOn());
    // The row shows the new state.
    const ValueString& row = *popup()->myRows.at(0);
    EXPECT_EQ(std::u16string(row.chars(), static_cast<size_t>(row.length())),
              flowText(TextId_SoundOption) + u" " + flowText(TextId_Off));
    EXPECT_FALSE(mySound->myVibration);
    tick({KeyCode_Select});
    EXPECT_TRUE(myController->soundController()->soundOn());
    EXPECT_FALSE(mySound->myVibration);
    // Switched on outside a level: menu music.
    EXPECT_TRUE(flow()->myPendingTrack == 1 || flow()->myPendingTrack == 2);
    EXPECT_TRUE(mySound->myPlaying);
    // Switched off: the music stops at once.
    tick({KeyCode_Select});
    EXPECT_FALSE(mySound->myPlaying);
    EXPECT_EQ(flow()->myModeTrack, -1);
    // Switched on in a level: the short sound 0, nothing pending.
    myLevel->myLoaded = true;
    myLevel->myOutcome.myCreatureCount = 3;
    const int32_t plays = mySound->myPlays;
    tick({KeyCode_Select});
    EXPECT_EQ(mySound->myPlays, plays + 1);
    EXPECT_EQ(flow()->myPendingTrack, -1);
    // A platform without sound: the entry changes nothing.
    myPlatform.allowSound(false);
    tick({KeyCode_Select});
    EXPECT_TRUE(myController->soundController()->soundOn());
    EXPECT_EQ(flow()->myState, GameFlowState_Options);
}

TEST_F(FlowTest, TheQuitQuestionReturnsToTheSameEntryOnNoAndQuitsOnYes)
{
    enterMenu(GameFlowState_MainMenu);
    tick({KeyCode_Down});
    tick({KeyCode_Down});
    tick();
    ASSERT_EQ(selectedItemId(), TextId_Help);
    tick({KeyCode_Back});
    ASSERT_EQ(flow()->myState, GameFlowState_Confirm);
    EXPECT_EQ(question(), flowText(TextId_QuitQuestion));
    // The question opens on "no".
    tick();
    EXPECT_EQ(selectedItemId(), TextId_No);
    tick({KeyCode_Select});
    EXPECT_EQ(flow()->myState, GameFlowState_MainMenu);
    EXPECT_EQ(selectedItemId(), TextId_Help);
    EXPECT_TRUE(question().empty());
    EXPECT_EQ(myPlatform.myQuits, 0);

    choose(TextId_Quit);
    ASSERT_EQ(flow()->myState, GameFlowState_Confirm);
    choose(TextId_Yes);
    EXPECT_EQ(flow()->myState, GameFlowState_Quit);
    EXPECT_EQ(myPlatform.myQuits, 1);
    EXPECT_FALSE(popup()->myShown);
}

TEST_F(FlowTest, BackBeforeTheMainMenuWasShownQuits)
{
    flow()->myState = GameFlowState_LogoHold;
    tick({KeyCode_Back});
    EXPECT_EQ(myPlatform.myQuits, 1);
    flow()->myMenuEntered = true;
    flow()->setState(GameFlowState_MainMenu);
    tick({KeyCode_Back});
    EXPECT_EQ(myPlatform.myQuits, 1);
    EXPECT_EQ(flow()->myState, GameFlowState_Confirm);
}

TEST_F(FlowTest, AConfirmBeforeAnyMenuWasBuiltDoesNothing)
{
    flow()->myState = GameFlowState_MainMenu;
    tick({KeyCode_Select});
    EXPECT_EQ(flow()->myState, GameFlowState_MainMenu);
    EXPECT_EQ(flow()->myBackDepth, 0);
}

TEST_F(FlowTest, StylusTapsOnTheSoftKeyAreasConfirmAndCancel)
{
    // Portrait 240 x 320 without softkey.conf: left area x 0..15, right area x 225..240, y 304..320.
    struct Case {
        int32_t myX;
        int32_t myY;
        int32_t myExpected;
    } cases[] = {
        {0, 304, GameFlowState_LevelSetMenu}, {15, 320, GameFlowState_LevelSetMenu}, {16, 310, GameFlowState_MainMenu},
        {7, 303, GameFlowState_MainMenu},     {225, 304, GameFlowState_MainMenu},    {240, 320, GameFlowState_MainMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.myX) + "," + std::to_string(c.myY));
        enterMenu(GameFlowState_MainMenu);
        tap(c.myX, c.myY);
        EXPECT_EQ(flow()->myState, c.myExpected);
    }
    // The right area cancels: from the level-set menu back to the main menu.
    enterMenu(GameFlowState_LevelSetMenu);
    tap(232, 312);
    EXPECT_EQ(flow()->myState, GameFlowState_MainMenu);
}

TEST_F(FlowTest, APlayStateEnteredFromAnotherEndsCurrentAndReEntryRunsItAgain)
{
    enterMenu(GameFlowState_MainMenu);
    flow()->pushHistory();
    flow()->setState(GameFlowState_PlayStart);
    EXPECT_EQ(flow()->myState, GameFlowState_Playing);
    EXPECT_EQ(flow()->myBackDepth, 0);
    EXPECT_EQ(myLevel->myLog, "unload,enter100,enter101,enter102,");
    myLevel->myLog.clear();
    myLevel->myTickAnswers = {102, 0};
    tick();
    tick();
    EXPECT_EQ(myLevel->myLog, "enter102,");
    EXPECT_EQ(flow()->myState, GameFlowState_Playing);
}

TEST_F(FlowTest, APowerNotificationWithThePauseBitOpensThePauseMenuInTheSameTick)
{
    PowerQueue power;
    myLevel->myLoaded = true;
    myLevel->myOutcome.myCreatureCount = 4;
    enterMenu(GameFlowState_Playing);
    popup()->myPlainFrame = true;
    struct Case {
        std::vector<uint32_t> myFlags;
        int32_t myExpected;
    } cases[] = {
        {{}, GameFlowState_Playing},
        {{0x1u}, GameFlowState_Playing},
        {{0x400001u}, GameFlowState_PauseMenu},
        {{0x10u, PowerFlag_Pause}, GameFlowState_PauseMenu},
    };
    for (const Case& c : cases) {
        flow()->setState(GameFlowState_Playing);
        myLevel->myPauseRequest = false;
        power.myFlags.assign(c.myFlags.begin(), c.myFlags.end());
        myLevel->myTickAnswers = {GameFlowState_Playing};
        tick();
        EXPECT_EQ(flow()->myState, c.myExpected);
        EXPECT_TRUE(power.myFlags.empty());
        // The pause is marked as the level's own pause request marks it.
        EXPECT_EQ(myLevel->myPauseRequest, c.myExpected == GameFlowState_PauseMenu);
    }
    EXPECT_EQ(popup()->myFont, flow()->myFont);
    EXPECT_FALSE(popup()->myPlainFrame);
    // So the options reached from this pause menu do not offer to delete the saves.
    choose(TextId_Options);
    ASSERT_EQ(flow()->myState, GameFlowState_Options);
    EXPECT_EQ(popup()->myRows.length(), 1);
}

TEST_F(FlowTest, PendingMusicRestartsAfterThirtySixSilentTicks)
{
    enterMenu(GameFlowState_MainMenu);
    myController->soundController()->play(3);
    ASSERT_EQ(flow()->myPendingTrack, 3);
    ASSERT_EQ(mySound->myPlays, 1);
    tick();
    mySound->finish();
    for (int32_t i = 0; i < 36; ++i)
        tick();
    EXPECT_EQ(mySound->myPlays, 1);
    tick();
    EXPECT_EQ(mySound->myPlays, 2);

    // Sound heard in between does not start the count again: the restart comes 36 ticks after
    // the first silent one.
    mySound->finish();
    for (int32_t i = 0; i < 20; ++i)
        tick();
    mySound->myPlaying = true;
    tick();
    mySound->finish();
    for (int32_t i = 0; i < 15; ++i)
        tick();
    EXPECT_EQ(mySound->myPlays, 2);
    tick();
    EXPECT_EQ(mySound->myPlays, 3);

    // Once that count has passed 36 while something played, a stop restarts at once.
    mySound->finish();
    tick();
    mySound->myPlaying = true;
    for (int32_t i = 0; i < 40; ++i)
        tick();
    mySound->finish();
    tick();
    EXPECT_EQ(mySound->myPlays, 4);

    // With sound switched off nothing starts.
    myController->soundController()->setSoundEnabled(false);
    mySound->finish();
    for (int32_t i = 0; i < 80; ++i)
        tick();
    EXPECT_EQ(mySound->myPlays, 4);
}

TEST_F(FlowTest, MenuScreensTellThePopupBoxTheyDrewTheHeader)
{
    struct Case {
        int32_t myState;
        bool myHeader;
    } cases[] = {
        {GameFlowState_MainMenu, true},     {GameFlowState_Options, true},  {GameFlowState_HelpPageA, true},
        {GameFlowState_LevelSetMenu, true}, {GameFlowState_Confirm, false}, {GameFlowState_LoadSounds, false},
    };
    for (const Case& c : cases) {
        enterMenu(c.myState);
        flow()->draw(myController->myGraphics);
        EXPECT_EQ(flow()->myHeaderDrawn, c.myHeader) << c.myState;
    }
}

TEST_F(FlowTest, SplashScreensShowOneByOneATapSkipsAndTheLastLeadsToTheMainMenu)
{
    // No splash screens: straight on.
    flow()->setState(GameFlowState_SplashScreen);
    EXPECT_EQ(flow()->myState, GameFlowState_MenuEntry);

    flow()->mySplashImages = new Image* [2] { new Image(), new Image() };
    flow()->mySplashCount = 2;
    flow()->setState(GameFlowState_SplashScreen);
    EXPECT_EQ(flow()->myState, GameFlowState_SplashScreen);
    EXPECT_EQ(flow()->mySplashImage, flow()->mySplashImages[0]);
    EXPECT_EQ(popup()->myKind, PopupKind_Image);
    EXPECT_EQ(keys()->leftIcon(), 0);
    tap(100, 100);
    EXPECT_EQ(flow()->mySplashImage, flow()->mySplashImages[1]);
    EXPECT_EQ(flow()->myState, GameFlowState_SplashScreen);
    // The image's time runs out: the box closes, the next tick moves on.
    for (int32_t i = 0; i < 3000 / 20 + 2 && flow()->myState == GameFlowState_SplashScreen; ++i)
        tick();
    EXPECT_EQ(flow()->myState, GameFlowState_MenuEntry);
    EXPECT_EQ(flow()->mySplashImage, nullptr);
    tick();
    EXPECT_EQ(flow()->myState, GameFlowState_MainMenu);
    EXPECT_TRUE(flow()->myMenuEntered);
}

TEST_F(FlowTest, MenuMusicIsOneOrTwoByTheRandomService)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 reference(seed);
        const int32_t expected = reference() % 2 == 1 ? 1 : 2;
        randomService()->seed(seed);
        mySound->finish();
        myLevel->myLoaded = true;
        flow()->myState = GameFlowState_Confirm;
        flow()->setState(GameFlowState_LeaveLevel);
        EXPECT_EQ(flow()->myState, GameFlowState_MainMenu);
        EXPECT_EQ(flow()->myPendingTrack, expected) << seed;
        // The main menu drops the level that was left.
        EXPECT_FALSE(myLevel->myLoaded);
    }
}

}  // namespace
