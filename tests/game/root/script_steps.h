// Scripted steps for the tests that drive the whole game through the root: each step waits for a
// game-flow state, then runs its action and presses its keys through the headless host.
#pragma once

#include "game/GameController.h"
#include "platform/ceapi/ceHeadless.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// Virtual keys the scripts press.
constexpr UINT VkEnter = 0x0D;
constexpr UINT VkEscape = 0x1B;
constexpr UINT VkUp = 0x26;
constexpr UINT VkDown = 0x28;
constexpr UINT VkSoftLeft = 0x70;
constexpr UINT VkSoftRight = 0x71;

struct ScriptStep {
    int32_t myState;
    std::vector<UINT> myKeys;
    std::function<void(GameController&)> myAction;
    DWORD myHoldMs = 5;  // how long each key is held
};

class ScriptSteps {
public:
    std::deque<ScriptStep> mySteps;

    // Called once a tick with the flow's state at now: takes the first step when the flow is in
    // its state and the step before was taken in another state, or 300 ms ago in this one. Its
    // keys go down 10 ms on and 60 ms apart.
    void advance(GameController& controller, int32_t state, DWORD now)
    {
        if (!myArmed && (state != myActedIn || now - myActedAt >= 300))
            myArmed = true;
        if (!myArmed || mySteps.empty() || mySteps.front().myState != state)
            return;
        const ScriptStep step = mySteps.front();
        mySteps.pop_front();
        if (step.myAction)
            step.myAction(controller);
        for (size_t i = 0; i < step.myKeys.size(); ++i) {
            const DWORD at = now + 10 + static_cast<DWORD>(60 * i);
            ceHeadlessKey(at, step.myKeys[i], true);
            ceHeadlessKey(at + step.myHoldMs, step.myKeys[i], false);
        }
        myArmed = false;
        myActedIn = state;
        myActedAt = now;
    }

private:
    bool myArmed = true;
    int32_t myActedIn = -1;
    DWORD myActedAt = 0;
};
