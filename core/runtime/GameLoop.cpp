/*
 * Measures frame time and runs each frame as an update followed by a draw. The platform handlers
 * set the run state, and tick takes the time and calls runFrame, which does nothing unless the
 * state is running. One top-level task list holds a plain and an owning list; start creates them
 * and stop deletes them, and both may be called repeatedly.
 */
#include "core/runtime/GameLoop.h"

#include "core/base/Clock.h"
#include "core/runtime/RuntimeRoot.h"
#include "core/runtime/TaskList.h"

#include <new>

GameLoop::GameLoop()
    : myDrawPending(0), myRunState(LoopState_Starting), myFrameTasks(nullptr), myMaxFrameTime(GameLoopMaxFrameMs),
      myFrameTime(0), myFrameSeconds(0), myLastTime(0)
{
    setTypeId(TypeId_GameLoop);
}

GameLoop::~GameLoop() { GameLoop::stop(); }

bool GameLoop::start()
{
    if (myFrameTasks != nullptr) {
        return true;
    }
    myFrameTasks = new (std::nothrow) TaskList();
    if (myFrameTasks == nullptr) {
        return false;
    }
    addTaskLists();
    return true;
}

void GameLoop::stop()
{
    if (myFrameTasks == nullptr) {
        return;
    }
    removeTaskLists();
    delete myFrameTasks;
    myFrameTasks = nullptr;
}

// A list that cannot be made is left out, and taskList then gives null for its id. The result is 0
// either way.
int32_t GameLoop::addTaskLists()
{
    TaskList* plain = new (std::nothrow) TaskList();
    if (plain != nullptr) {
        ListenerEntry* entry = myFrameTasks->createEntryFor(TaskListId_Plain, plain, TypeId_TaskList, DefaultPriority);
        if (entry != nullptr) {
            myFrameTasks->insert(entry);
        } else {
            delete plain;
        }
    }
    OwningTaskList* owning = new (std::nothrow) OwningTaskList();
    if (owning != nullptr) {
        ListenerEntry* entry =
            myFrameTasks->createEntryFor(TaskListId_Owning, owning, TypeId_OwningTaskList, DefaultPriority);
        if (entry != nullptr) {
            myFrameTasks->insert(entry);
        } else {
            delete owning;
        }
    }
    return 0;
}

void GameLoop::removeTaskLists()
{
    ListenerIterator it(myFrameTasks->first());
    while (it.differs(myFrameTasks->end())) {
        ListenerEntry* entry = it.entry();
        it.advance();
        // These entries own their targets, unlike those in event lists, so the task list is
        // deleted along with its entry. The caller makes sure that myFrameTasks is not null.
        myFrameTasks->remove(entry);
        delete entry->target();
        delete entry;
    }
}

TaskList* GameLoop::taskList(uint32_t id) const
{
    ListenerEntry* entry = nullptr;
    if (myFrameTasks == nullptr || !myFrameTasks->find(0, id, &entry)) {
        return nullptr;
    }
    return static_cast<TaskList*>(entry->target());
}

uint32_t GameLoop::now() { return systemTickCount(); }

void GameLoop::resetClock() { myLastTime = now(); }

void GameLoop::tick()
{
    const bool drawWasPending = myDrawPending != 0;
    uint32_t timeNow = 0;
    // With a draw still pending the tick belongs to a frame already measured, so neither the frame
    // time nor myLastTime changes and the next measurement covers the whole span.
    if (!drawWasPending) {
        timeNow = now();
        // The counter wraps; the difference taken modulo 2^32 stays right across the wrap. A clock
        // that went back gives a negative step, which is taken as no time at all.
        int32_t elapsed = static_cast<int32_t>(timeNow - myLastTime);
        if (elapsed < 0) {
            elapsed = 0;
        }
        // Time above the limit is dropped, not caught up later, because myLastTime still moves to
        // the present.
        if (elapsed > myMaxFrameTime) {
            elapsed = myMaxFrameTime;
        }
        myFrameTime = elapsed;
        // Milliseconds to 16.16 seconds, rounded down: 20 ms gives 1310720 / 1000 = 1310. The
        // shift fits 32 bits only up to 32767 ms, so the frame limit must stay below that.
        myFrameSeconds = (elapsed << 16) / 1000;
    }
    runFrame();
    if (!drawWasPending) {
        // Uses the time read before the frame ran, so the frame's own duration counts towards the
        // next step.
        myLastTime = timeNow;
    }
}

void GameLoop::runFrame()
{
    if (myRunState != LoopState_Running) {
        return;
    }
    RuntimeRoot* root = runtimeRoot();
    if (myDrawPending == 0) {
        if (myFrameTasks != nullptr) {
            // Timed tasks run before the root's update, so the root sees their results in the same
            // frame.
            TimerTask::update(myFrameTasks);
        }
        if (root != nullptr) {
            root->update();
        }
        myDrawPending = 1;
    }
    if (myDrawPending == 1) {
        if (root != nullptr && !root->skipsDraw()) {
            root->draw();
        }
        // Cleared even when the root skips drawing; otherwise the next tick would not update.
        myDrawPending = 0;
    }
}

void GameLoop::onStart()
{
    myDrawPending = 0;
    myRunState = LoopState_Starting;
    resetClock();
    // The state is not yet running, so this tick only sets the frame time and runs no frame.
    tick();
    myRunState = LoopState_Running;
}

void GameLoop::onShutdown()
{
    myDrawPending = 0;
    myRunState = LoopState_Stopped;
    tick();
}

void GameLoop::onPause()
{
    myDrawPending = 0;
    myRunState = LoopState_Paused;
    tick();
}

void GameLoop::onResume()
{
    // The first running tick after a resume therefore only draws. The one after it measures from
    // the clock reset below, which leaves the pause out of the frame time.
    myDrawPending = 1;
    myRunState = LoopState_Resuming;
    resetClock();
    tick();
    myRunState = LoopState_Running;
}
