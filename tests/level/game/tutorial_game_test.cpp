// The four tutorial levels played through the real program entry on the generated archive as a
// player follows their hint boxes: at each box the player closes it with the left soft key and
// then does what it asks (picks a skill in the panel, gives skills to creatures where the box
// says, picking each in the open panel, which halts the level while a tap still gives the skill,
// or watches), and the next box must come only once that is done. Each box's arrow
// must end on what the box names: a panel slot, the marked bricks, the gap; and the level starts
// with its entrance clear of the counter plate.
#include "tests/level/game/whole_game_fixture.h"

#include "draw2d/Animation.h"
#include "draw2d/Image.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t Tile_Bricks = 14;
constexpr int32_t SplatFall = 65;
constexpr int32_t WalkerStepDown = 6;  // a walker steps down this far, a deeper drop is a fall

// What a box asks of the player.
enum Ask : int32_t {
    Ask_Read,   // nothing: the next box follows at once
    Ask_Pick,   // pick the skill in the panel: the left soft key, a tap on its slot, the key again
    Ask_Give,   // give skills, in order, each to a creature that its place test accepts
    Ask_Watch,  // nothing: the next box follows what the creatures do
};

// What a box's arrow points at.
enum Aim : int32_t {
    Aim_None,    // no arrow
    Aim_Slot,    // the panel slot of the box's skill
    Aim_Marked,  // the marked ground: a brick tile with open air above it
    Aim_Gap,     // a gap in the floor: air over a deadly drop, with floor on both sides
};

using CreatureTest = std::function<bool(const LevelWorld&, int32_t)>;

// One skill given: picked in the open panel (the level halts), then tapped onto a creature that
// passes the place test, with the panel still open when one does, else once the level has run on.
struct Give {
    int32_t mySkill;
    CreatureTest myPlace;
};

struct BoxPlan {
    Ask myAsk;
    int32_t mySkill;  // Ask_Pick: the skill picked
    Aim myAim;
    int32_t myAimSkill;         // Aim_Slot: the skill of the slot
    std::vector<Give> myGives;  // Ask_Give: what is given, in order
    CreatureTest myShownWhen;   // when set: some creature passes it as the box comes up
};

bool walking(const LevelWorld& w, int32_t i) { return *w.myCreatureState.at(i) == CreatureState_Walk; }

int32_t pieceAt(const LevelWorld& w, int32_t x, int32_t y)
{
    for (int32_t k = 0; k < w.myPieceType.length(); ++k) {
        const int32_t px = *w.myPieceX.at(k);
        const int32_t py = *w.myPieceY.at(k);
        if (x >= px && x < px + 32 && y >= py && y < py + 32)
            return *w.myPieceType.at(k);
    }
    return -1;
}

// The first ground row at or below y in column x, or the level height.
int32_t groundBelow(const LevelWorld& w, int32_t x, int32_t y)
{
    while (y < w.myLevelHeight && !w.isSolid(x, y))
        ++y;
    return y;
}

bool onMarkedGround(const LevelWorld& w, int32_t i)
{
    const int32_t x = *w.myCreatureX.at(i);
    return walking(w, i) && pieceAt(w, x + 6, *w.myCreatureY.at(i)) == Tile_Bricks &&
           pieceAt(w, x + 11, *w.myCreatureY.at(i)) == Tile_Bricks;
}

// The slot (counted from the panel's right end) that holds the skill, -1 for none.
int32_t slotOf(const LevelWorld& w, int32_t skill)
{
    for (int32_t s = 0; s < w.mySkillSlotCount; ++s)
        if (*w.mySkillIds.at(s) == skill)
            return w.mySkillSlotCount - 1 - s;
    return -1;
}

struct ScreenRect {
    int32_t myX, myY, myW, myH;
    bool contains(int32_t x, int32_t y) const { return x >= myX && x < myX + myW && y >= myY && y < myY + myH; }
};

ScreenRect slotRect(const LevelWorld& w, int32_t slot, int32_t width, int32_t height)
{
    const int32_t sw = w.mySlotImage->width();
    return {width - sw * (slot + 1), height - w.myPanelHeight, sw, w.mySlotImage->height()};
}

// Whether the arrow tip (screen) lies on what the box names; the reason when it does not.
std::string aimMissed(const LevelWorld& w, const BoxPlan& plan, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int32_t field = height - w.myPanelHeight;
    const int32_t lx = x + w.myViewX;
    const int32_t ly = y + w.myViewY;
    switch (plan.myAim) {
    case Aim_Slot: {
        const int32_t slot = slotOf(w, plan.myAimSkill);
        if (slot < 0)
            return "the level has no slot of skill " + std::to_string(plan.myAimSkill);
        return slotRect(w, slot, width, height).contains(x, y) ? "" : "the tip is off the slot of the skill";
    }
    case Aim_Marked:
        if (y < 0 || y >= field || x < 0 || x >= width)
            return "the tip is outside the play field";
        if (!w.isSolid(lx, ly) || pieceAt(w, lx, ly) != Tile_Bricks)
            return "the tip is not on the bricks";
        // The marked ground is walked on: open air a creature's height above the tip's surface.
        for (int32_t top = ly; top > ly - 8; --top)
            if (!w.isSolid(lx, top - 1))
                return w.isSolid(lx, top - 17) ? "the bricks have no room above them" : "";
        return "the tip is deep inside the ground";
    case Aim_Gap: {
        if (y < 0 || y >= field || x < 0 || x >= width)
            return "the tip is outside the play field";
        if (w.isSolid(lx, ly))
            return "the tip is on ground";
        if (groundBelow(w, lx, ly) - ly <= WalkerStepDown)
            return "no drop under the tip";
        bool left = false;
        bool right = false;
        for (int32_t d = 1; d <= 40; ++d)
            for (int32_t r = ly - 24; r <= ly; ++r) {
                left = left || w.isSolid(lx - d, r);
                right = right || w.isSolid(lx + d, r);
            }
        return left && right ? "" : "no floor on both sides of the tip";
    }
    default: return "the box has an arrow where it names nothing";
    }
}

class TutorialGameTest : public WholeGameTest {
protected:
    void playTutorial(int32_t level, const std::vector<BoxPlan>& plans, int32_t width, int32_t height)
    {
        SCOPED_TRACE("tutorial level " + std::to_string(level + 1) + " at " + std::to_string(width) + "x" +
                     std::to_string(height));
        ceShutdown();
        CeConfig config;
        config.myScreenWidth = width;
        config.myScreenHeight = height;
        ASSERT_TRUE(ceInitialize(config));
        const int32_t w2 = width / 2;
        const int32_t h2 = height / 2;

        bootToMenu();
        step(GameFlowState_MainMenu, {VkEnter});
        step(GameFlowState_LevelSetMenu, {VkEnter});
        std::vector<UINT> rows(static_cast<size_t>(level), VkDown);
        rows.push_back(VkEnter);
        step(GameFlowState_LevelList, rows);

        int32_t seen = 0;   // boxes shown so far
        bool done = false;  // the current box's ask is done
        bool started = false;
        int32_t usesBefore = -1;
        size_t given = 0;         // the gives of the current box done so far
        int32_t openAt = -1;      // the clock's steps when the panel was last seen open, -1 when closed
        bool tappedOpen = false;  // the last give was tapped with the panel open
        myGivenWhileOpen = 0;
        DWORD inputAt = 0;
        std::vector<std::string> failures;
        const auto press = [&](UINT key, DWORD now) {
            ceHeadlessKey(now + 5, key, true);
            ceHeadlessKey(now + 10, key, false);
            inputAt = now;
        };
        myScript.myPlayHook = [&](GameController&, LevelWorld& w) {
            const DWORD now = systemTickCount();
            if (!started) {
                started = true;
                EXPECT_EQ(w.myLevelIndex, level);
                EXPECT_EQ(w.tutorialStepCount(), static_cast<int32_t>(plans.size()));
                // The entrance is clear of the counter plate at the top.
                const ScreenRect plate = {w2 / 2 - w.myCounterImage->width() / 2, 10, w.myCounterImage->width(),
                                          w.myCounterImage->height()};
                const int32_t ex = *w.myEntranceX.at(0) - w.myViewX;
                const int32_t ey = *w.myEntranceY.at(0) - w.myViewY;
                const int32_t ew = w.myEntranceAnimation->boundsWidth();
                const int32_t eh = w.myEntranceAnimation->boundsHeight();
                EXPECT_FALSE(ex < plate.myX + plate.myW && plate.myX < ex + ew && ey < plate.myY + plate.myH &&
                             plate.myY < ey + eh)
                    << "the entrance is under the counter plate";
            }
            if (w.myTutorialShowing && w.myTutorialStep > seen) {
                // A new box: the one after the last, and only once the last one's ask is done.
                const int32_t box = w.myTutorialStep - 1;
                EXPECT_EQ(box, seen) << "a box was skipped";
                if (seen > 0 && !done)
                    failures.push_back("box " + std::to_string(box) + " came before box " + std::to_string(seen - 1) +
                                       "'s ask was done");
                seen = box + 1;
                done = false;
                if (box >= static_cast<int32_t>(plans.size()))
                    return;
                const BoxPlan& plan = plans[static_cast<size_t>(box)];
                int32_t x = 0;
                int32_t y = 0;
                const bool arrow = w.tutorialArrowTip(&x, &y);
                EXPECT_EQ(arrow, plan.myAim != Aim_None) << "box " << box;
                if (arrow) {
                    const std::string missed = aimMissed(w, plan, x, y, w2, h2);
                    EXPECT_EQ("", missed) << "box " << box << ": arrow tip at " << x << ", " << y;
                }
                if (plan.myShownWhen) {
                    bool any = false;
                    for (int32_t i = 0; i < w.myCreaturesReleased; ++i)
                        any = any || plan.myShownWhen(w, i);
                    EXPECT_TRUE(any) << "box " << box << " came while no creature was where it says";
                }
                // A skill to pick is not picked already: else its box would be passed at once.
                if (plan.myAsk == Ask_Pick) {
                    EXPECT_NE(w.mySelectedSlot, slotOf(w, plan.mySkill)) << "box " << box << ": picked already";
                }
                done = plan.myAsk == Ask_Read || plan.myAsk == Ask_Watch;
                usesBefore = -1;
                given = 0;
                return;
            }
            if (seen == 0 || seen > static_cast<int32_t>(plans.size()))
                return;
            const BoxPlan& plan = plans[static_cast<size_t>(seen - 1)];
            // The open panel halts the level: no step runs while it stays open.
            if (w.myPanelOpen && openAt >= 0 && w.myClockTicks != openAt)
                failures.push_back("the level ran on while the skill panel was open");
            openAt = w.myPanelOpen ? w.myClockTicks : -1;
            const Give* give = plan.myAsk == Ask_Give && given < plan.myGives.size() ? &plan.myGives[given] : nullptr;
            const int32_t skill = plan.myAsk == Ask_Pick ? plan.mySkill : give ? give->mySkill : -1;
            const int32_t slot = skill >= 0 ? slotOf(w, skill) : -1;
            const int32_t picked = w.mySkillSlotCount - 1 - w.mySelectedSlot;
            // The ask is done once the skill is picked, or once a creature has taken each give.
            if (plan.myAsk == Ask_Pick && w.mySelectedSlot == slot)
                done = true;
            if (give && usesBefore >= 0 && *w.mySkillCounts.at(picked) < usesBefore) {
                myGivenWhileOpen += tappedOpen ? 1 : 0;
                usesBefore = -1;
                ++given;
                give = given < plan.myGives.size() ? &plan.myGives[given] : nullptr;
                done = give == nullptr;
            }
            if (now - inputAt < 200)
                return;
            if (w.myTutorialShowing) {
                press(VkSoftLeft, now);  // closes the box
                return;
            }
            if (plan.myAsk == Ask_Pick || give) {
                if (slot < 0) {
                    failures.push_back("no slot of skill " + std::to_string(skill));
                    done = true;
                    given = plan.myGives.size();
                } else if (w.mySelectedSlot != slot) {
                    // Pick in the open panel: the level stands still while it is open.
                    if (!w.myPanelOpen) {
                        press(VkSoftLeft, now);
                    } else {
                        const ScreenRect r = slotRect(w, slot, w2, h2);
                        tapAt(r.myX + r.myW / 2, r.myY + r.myH / 2);
                        inputAt = now;
                    }
                } else if (give) {
                    // A tap gives the skill, the panel open or not; with no creature in place the
                    // panel is closed so that the level runs on.
                    int32_t found = -1;
                    for (int32_t i = 0; i < w.myCreaturesReleased && found < 0; ++i)
                        if (give->myPlace(w, i))
                            found = i;
                    if (found >= 0) {
                        usesBefore = *w.mySkillCounts.at(picked);
                        tappedOpen = w.myPanelOpen != 0;
                        tapAt(*w.myCreatureX.at(found) + 6 - w.myViewX, *w.myCreatureY.at(found) - 8 - w.myViewY);
                        inputAt = now;
                    } else if (w.myPanelOpen) {
                        press(VkSoftLeft, now);
                    }
                } else if (w.myPanelOpen) {
                    press(VkSoftLeft, now);  // picked: the level runs on
                }
            } else if (w.myPanelOpen) {
                press(VkSoftLeft, now);
            }
        };
        EXPECT_EQ(runProgram(150000), 0);
        for (const std::string& failure : failures)
            ADD_FAILURE() << failure;
        EXPECT_EQ(seen, static_cast<int32_t>(plans.size())) << "boxes shown";
    }

    // Skills taken from a tap made while the panel was open, in the last play.
    int32_t myGivenWhileOpen = 0;

    void playBothScreens(int32_t level, const std::vector<BoxPlan>& plans)
    {
        playTutorial(level, plans, 480, 640);
        restart();
        std::filesystem::remove_all(appDir());
        std::filesystem::create_directories(appDir());
        std::filesystem::copy_file(std::getenv("QV_CONTENT_ARCHIVE"), appDir() / "quorvel.big");
        playTutorial(level, plans, 640, 480);
    }
};

constexpr int32_t Skill_Climb = 0;
constexpr int32_t Skill_Float = 1;
constexpr int32_t Skill_Bomb = 2;
constexpr int32_t Skill_Block = 3;
constexpr int32_t Skill_Build = 4;
constexpr int32_t Skill_Dig = 7;

// At the edge: a walker facing right whose ground ends within a few pixels ahead over a deep drop.
bool atTheEdge(const LevelWorld& w, int32_t i)
{
    const int32_t x = *w.myCreatureX.at(i);
    const int32_t y = *w.myCreatureY.at(i);
    return walking(w, i) && *w.myCreatureDir.at(i) == CreatureDir_Right && w.isSolid(x + 6, y) &&
           groundBelow(w, x + 20, y) - y > SplatFall - 20;
}

}  // namespace

TEST_F(TutorialGameTest, DigThroughTheMarkedBricksAndFloatDownTheDeepDrop)
{
    // A walker on the middle floor below the marked shelf that has no umbrella yet.
    const CreatureTest onMiddleFloor = [](const LevelWorld& w, int32_t i) {
        const int32_t x = *w.myCreatureX.at(i);
        return walking(w, i) && *w.myCreatureY.at(i) == 130 && x >= 130 && x <= 230 && !*w.myCreatureFloater.at(i);
    };
    playBothScreens(0, {
                           {Ask_Read, -1, Aim_None, -1, {}, nullptr},
                           {Ask_Pick, Skill_Dig, Aim_Slot, Skill_Dig, {}, nullptr},
                           {Ask_Give, -1, Aim_Marked, -1, {{Skill_Dig, onMarkedGround}}, nullptr},
                           {Ask_Give, -1, Aim_Slot, Skill_Float, {{Skill_Float, onMiddleFloor}}, nullptr},
                           {Ask_Give, -1, Aim_Slot, Skill_Float, {{Skill_Float, onMiddleFloor}}, nullptr},
                           {Ask_Read, -1, Aim_None, -1, {}, nullptr},
                       });
    // What the float box teaches: with the panel open (the level halted) a tap still gives.
    EXPECT_GT(myGivenWhileOpen, 0) << "no skill was given by a tap while the panel was open";
}

TEST_F(TutorialGameTest, BuildABridgeOverTheGapAndClimbTheWall)
{
    // On the far floor, before the wall.
    const CreatureTest beforeTheWall = [](const LevelWorld& w, int32_t i) {
        const int32_t x = *w.myCreatureX.at(i);
        return walking(w, i) && *w.myCreatureY.at(i) == 235 && x >= 300 && x <= 460;
    };
    playBothScreens(1, {
                           {Ask_Pick, Skill_Build, Aim_Gap, -1, {}, nullptr},
                           {Ask_Give, -1, Aim_Slot, Skill_Build, {{Skill_Build, atTheEdge}}, nullptr},
                           {Ask_Give, -1, Aim_Slot, Skill_Climb, {{Skill_Climb, beforeTheWall}}, nullptr},
                       });
}

TEST_F(TutorialGameTest, HoldTheCrowdWhileTheBridgesAreBuiltThenBombTheBlocker)
{
    // The second creature out, walking on the low shelf between the entrance and its edge.
    const CreatureTest behindTheBuilder = [](const LevelWorld& w, int32_t i) {
        const int32_t x = *w.myCreatureX.at(i);
        return i > 0 && walking(w, i) && *w.myCreatureY.at(i) == 125 && x >= 70 && x <= 130;
    };
    const CreatureTest theBlocker = [](const LevelWorld& w, int32_t i) {
        return *w.myCreatureState.at(i) == CreatureState_Block;
    };
    playBothScreens(2, {
                           {Ask_Read, -1, Aim_None, -1, {}, nullptr},
                           {Ask_Give,
                            -1,
                            Aim_Slot,
                            Skill_Block,
                            {{Skill_Build, atTheEdge}, {Skill_Block, behindTheBuilder}, {Skill_Build, atTheEdge}},
                            nullptr},
                           {Ask_Give, -1, Aim_Slot, Skill_Bomb, {{Skill_Bomb, theBlocker}}, nullptr},
                       });
}

TEST_F(TutorialGameTest, OnYourOwn) { playBothScreens(3, {{Ask_Read, -1, Aim_None, -1, {}, nullptr}}); }
