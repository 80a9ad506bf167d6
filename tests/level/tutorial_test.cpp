// Tutorial scripts over the game's own script tables: the boxes a tutorial level shows, the
// triggers that bring the next one, the halt while a box is up, and a script read only within
// its steps.
#include "tests/level/creature_fixture.h"
#include "tests/level/game_table_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const int32_t ScriptGroups[] = {514, 476, 908, 469};

std::u16string text(const ValueString& s)
{
    return s.chars() ? std::u16string(s.chars(), static_cast<size_t>(s.length())) : std::u16string();
}

class TutorialTest : public CreatureTest {
protected:
    TutorialTest()
    {
        for (int32_t group : ScriptGroups)
            myHost.myDataRows[group] = gameTableRows(group);
    }

    // A loaded level with a clear-down and a build slot, entered as tutorial level `index`.
    void startTutorial(int32_t index)
    {
        LevelBuilder level = creatureLevel(emptyArt(320, 260));
        level.skill(SkillId_ClearDown, 3).skill(SkillId_Build, 3);
        start(level);
        myWorld->myLevelIndex = static_cast<uint8_t>(index);
        myWorld->myTutorialLevel = 1;
        myWorld->enterPlayState(PlayState_Tutorial);
    }

    // The player closes the box, as the tick does on a soft key.
    void closeBox() { myWorld->closePopups(); }

    void selectSkill(int32_t skill)
    {
        for (int32_t i = 0; i < myWorld->mySkillSlotCount; ++i)
            if (*myWorld->mySkillIds.at(i) == skill)
                myWorld->mySelectedSlot = static_cast<uint8_t>(myWorld->mySkillSlotCount - 1 - i);
    }

    // A released creature left at (x, y) and gone from play, so that it stays there.
    void creatureLeftAt(int32_t x, int32_t y)
    {
        const int32_t n = spawn(x, y);
        *myWorld->myCreatureState.at(n) = CreatureState_Gone;
    }

    void steps(int32_t n)
    {
        for (int32_t k = 0; k < n; ++k)
            ASSERT_EQ(PlayState_Running, myWorld->step());
    }

    size_t boxes() const { return myHost.myMessages.size(); }
};

TEST_F(TutorialTest, LevelZeroWalksItsSixBoxesTriggerByTrigger)
{
    startTutorial(0);
    LevelWorld& w = *myWorld;
    for (int32_t group : ScriptGroups)
        EXPECT_NE(myHost.myGroupsUnloaded.end(),
                  std::find(myHost.myGroupsUnloaded.begin(), myHost.myGroupsUnloaded.end(), group));
    // Box 0 at once, laid out at its place with half the screen's width.
    ASSERT_EQ(1u, boxes());
    EXPECT_EQ(1, w.myTutorialStep);
    EXPECT_TRUE(w.myTutorialShowing);
    EXPECT_TRUE(myHost.myPopupShown);
    EXPECT_EQ(50, myHost.myLayout.myX);
    EXPECT_EQ(50, myHost.myLayout.myY);
    EXPECT_EQ(120, myHost.myLayout.myWidth);
    EXPECT_EQ(320, myHost.myLayout.myHeight);
    EXPECT_EQ(197, myHost.myLayout.myFlags);
    EXPECT_EQ(160, myHost.myResizeLayout.myWidth);
    EXPECT_EQ(120, myHost.myResizeLayout.myHeight);

    // While it is up the level stands still.
    const int32_t clock = w.myClockTicks;
    steps(20);
    EXPECT_EQ(clock, w.myClockTicks);
    EXPECT_EQ(0, w.myCreaturesReleased);
    EXPECT_EQ(1u, boxes());

    // Trigger -1: box 1 as soon as box 0 is closed.
    closeBox();
    steps(1);
    ASSERT_EQ(2u, boxes());
    EXPECT_EQ(2, w.myTutorialStep);
    EXPECT_EQ(1, myHost.myLabels.back());

    // Trigger 7: the clear-down slot selected; the level runs until then.
    closeBox();
    steps(30);
    EXPECT_EQ(2u, boxes());
    EXPECT_LT(clock, w.myClockTicks);
    selectSkill(SkillId_ClearDown);
    steps(2);
    ASSERT_EQ(3u, boxes());
    EXPECT_EQ(150, myHost.myLayout.myY);

    // Trigger 32 in (120, 128, 95, 4): an array entry not yet released does not count.
    closeBox();
    *w.myCreatureX.at(w.myCreatureCount - 1) = 130;
    *w.myCreatureY.at(w.myCreatureCount - 1) = 130;
    steps(5);
    EXPECT_EQ(3u, boxes());
    creatureLeftAt(215, 132);  // the far corner: edges count
    steps(2);
    ASSERT_EQ(4u, boxes());

    // (95, 220, 130, 4), then (0, 235, 100, 4).
    closeBox();
    creatureLeftAt(100, 222);
    steps(2);
    ASSERT_EQ(5u, boxes());
    closeBox();
    creatureLeftAt(0, 235);
    steps(2);
    ASSERT_EQ(6u, boxes());
    EXPECT_EQ(6, w.myTutorialStep);

    // The last box's rectangle is -1 wide: nothing brings another box, wherever the creatures go.
    closeBox();
    creatureLeftAt(-1, -1);
    creatureLeftAt(0, 0);
    steps(50);
    EXPECT_EQ(6u, boxes());
    EXPECT_EQ(6, w.myTutorialStep);
    EXPECT_FALSE(w.myTutorialShowing);
}

TEST_F(TutorialTest, ASkillSelectedWhileItsBoxIsUpBringsTheNextBoxOnClosing)
{
    myHost.myTutorialIntro = u"Give one a bridge";
    startTutorial(1);
    ASSERT_EQ(1u, boxes());
    // Level 1 opens with the text that the configuration replaces.
    EXPECT_EQ(u"Give one a bridge", text(myHost.myMessages[0]));
    selectSkill(SkillId_Build);
    steps(3);
    EXPECT_EQ(1u, boxes());
    closeBox();
    steps(1);
    ASSERT_EQ(2u, boxes());
    // The configured text stands only for its own text id.
    EXPECT_EQ(text(ValueString::fromTextId(0x21FF0153)), text(myHost.myMessages[1]));
}

TEST_F(TutorialTest, WithoutAConfiguredTextLevelOneOpensWithItsOwnText)
{
    startTutorial(1);
    ASSERT_EQ(1u, boxes());
    EXPECT_EQ(text(ValueString::fromTextId(TextId_TutorialLevel2Intro)), text(myHost.myMessages[0]));
}

TEST_F(TutorialTest, BackFromThePauseMenuTheBoxInForceShowsAgain)
{
    startTutorial(0);
    steps(1);  // a step while box 0 is up makes its follower due
    closeBox();
    steps(1);
    ASSERT_EQ(2u, boxes());
    // The game flow steps back one and shows the next step.
    myWorld->myTutorialStep -= 1;
    myWorld->showNextTutorialStep();
    ASSERT_EQ(3u, boxes());
    EXPECT_EQ(2, myWorld->myTutorialStep);
    EXPECT_EQ(myHost.myMessages[1].length(), myHost.myMessages[2].length());
}

// The trigger check reads the step in force, s - 1: at s = 0 there is none, and a script with
// fewer steps in its rows than arrow flags ends with its rows.
TEST_F(TutorialTest, TheTriggerCheckReadsNoStepBeforeTheFirstBox)
{
    startTutorial(0);
    myWorld->releaseTutorial();
    myWorld->setUpTutorial();
    myWorld->myTutorialStepDue = 0;
    myWorld->myTutorialShowing = 1;  // some other box is up
    const size_t labels = myHost.myLabels.size();
    myWorld->checkTutorialTrigger();
    EXPECT_EQ(0, myWorld->myTutorialStep);
    EXPECT_FALSE(myWorld->myTutorialStepDue);
    EXPECT_EQ(labels, myHost.myLabels.size());
}

TEST_F(TutorialTest, AScriptShorterThanItsArrowFlagsStopsAtItsLastColumn)
{
    for (std::vector<int32_t>& row : myHost.myDataRows[514])
        row.resize(2);
    startTutorial(0);
    steps(1);  // a step while box 0 is up makes its follower due
    closeBox();
    steps(1);
    ASSERT_EQ(2u, boxes());
    closeBox();
    selectSkill(SkillId_ClearDown);
    steps(10);
    EXPECT_EQ(2u, boxes());
    EXPECT_EQ(2, myWorld->myTutorialStep);
    EXPECT_FALSE(myWorld->myTutorialShowing);
}

TEST_F(TutorialTest, ATutorialLevelWithoutAScriptShowsNoBoxAndRuns)
{
    startTutorial(0);
    EXPECT_EQ(6, myWorld->tutorialStepCount());
    // Level index 4 after level 0, without a reset between: nothing of level 0's script stays.
    closeBox();
    myWorld->myLevelIndex = 4;
    myWorld->myTutorialStep = 0;
    myWorld->enterPlayState(PlayState_Tutorial);
    EXPECT_EQ(1u, boxes());
    EXPECT_EQ(0, myWorld->tutorialStepCount());
    const int32_t clock = myWorld->myClockTicks;
    steps(5);
    EXPECT_EQ(clock + 5, myWorld->myClockTicks);
    EXPECT_EQ(1u, boxes());
}

TEST_F(TutorialTest, ResetEmptiesTheScript)
{
    startTutorial(0);
    myWorld->reset();
    EXPECT_EQ(0, myWorld->tutorialStepCount());
    EXPECT_EQ(0, myWorld->myTutorialStep);
    EXPECT_FALSE(myWorld->myTutorialShowing);
    EXPECT_FALSE(myWorld->myTutorialStepDue);
}

}  // namespace
