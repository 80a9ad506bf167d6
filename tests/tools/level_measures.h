// What a level's committed solution measures as a puzzle: assignments per creature to save, the
// clock left when the target is reached, how far each assignment may move and still win, and the
// skills on offer that the solution leaves unused. The solver's check prints them; the measures
// suite holds the themed sets to them.
#pragma once

#include "tests/tools/solution_script.h"

#include <algorithm>
#include <functional>
#include <vector>

// Where a level stands in its set of `count` levels.
inline bool inFirstHalf(int32_t index, int32_t count) { return index * 2 < count; }
inline bool inLastThird(int32_t index, int32_t count) { return index * 3 >= 2 * count; }

// How many steps every assignment may move either way and still win: a second early in a set, half
// a second later on.
inline int32_t timingSlack(int32_t index, int32_t count) { return inFirstHalf(index, count) ? 50 : 25; }

// The least share of the clock left when the target is reached: a quarter in the first half of a
// set, a tenth elsewhere.
inline double clockShareLeft(int32_t index, int32_t count) { return inFirstHalf(index, count) ? 0.25 : 0.1; }

// A clock of two minutes: one unit every 14 steps of 20 ms.
constexpr int32_t MinimumClock = 430;

// The script with assignment i moved by delta steps (never before step 1).
inline std::vector<Assignment> shiftedScript(const std::vector<Assignment>& script, size_t i, int32_t delta)
{
    std::vector<Assignment> moved = script;
    moved[i].step = std::max(1, moved[i].step + delta);
    return moved;
}

// Plays a script from the level's start; true when it wins.
using WinCheck = std::function<bool(const std::vector<Assignment>&)>;

// The moves of assignment i, among `deltas`, after which the script no longer wins.
inline std::vector<int32_t> losingShifts(const std::vector<Assignment>& script, size_t i,
                                         const std::vector<int32_t>& deltas, const WinCheck& wins)
{
    std::vector<int32_t> losing;
    for (const int32_t d : deltas)
        if (!wins(shiftedScript(script, i, d)))
            losing.push_back(d);
    return losing;
}

// The moves the suite tries for a slack: the slack and half of it, either way.
inline std::vector<int32_t> slackShifts(int32_t slack) { return {-slack, -slack / 2, slack / 2, slack}; }

// The unbroken range of moves of assignment i that still win, searched out to `limit` steps each
// way: [*earliest, *latest], both 0 when only the written step wins.
inline void timingWindow(const std::vector<Assignment>& script, size_t i, int32_t limit, const WinCheck& wins,
                         int32_t* earliest, int32_t* latest)
{
    *earliest = 0;
    while (*earliest > -limit && wins(shiftedScript(script, i, *earliest - 1)))
        --*earliest;
    *latest = 0;
    while (*latest < limit && wins(shiftedScript(script, i, *latest + 1)))
        ++*latest;
}

// The skills of a loaded level's slots that the script uses, in slot order, and the uses each
// spends.
struct SkillUse {
    int32_t mySkill;
    int32_t myStock;
    int32_t myUsed;
};

inline std::vector<SkillUse> skillUses(const std::vector<Assignment>& script, const std::vector<int32_t>& slotSkills,
                                       const std::vector<int32_t>& slotStocks)
{
    std::vector<SkillUse> uses;
    for (size_t s = 0; s < slotSkills.size(); ++s) {
        SkillUse u{slotSkills[s], s < slotStocks.size() ? slotStocks[s] : 0, 0};
        for (const Assignment& a : script)
            if (a.slot == static_cast<int32_t>(s))
                ++u.myUsed;
        uses.push_back(u);
    }
    return uses;
}

// The distinct skills a script uses.
inline int32_t distinctSkills(const std::vector<SkillUse>& uses)
{
    std::vector<int32_t> used;
    for (const SkillUse& u : uses)
        if (u.myUsed > 0 && std::find(used.begin(), used.end(), u.mySkill) == used.end())
            used.push_back(u.mySkill);
    return static_cast<int32_t>(used.size());
}
