// GameLoop: the frame clock of the game root.
//
// The platform calls GameLoop::tick (through the root) on every timer tick. A tick measures the
// time since the previous measured tick with the platform's millisecond tick count, limits it to
// 0 .. 1000 ms, keeps it in milliseconds and in 16.16 seconds, and while the loop runs performs
// one frame: the frame task list, the root's update, then the root's draw (unless the root says
// to skip drawing). The draw-pending flag splits a frame into its update and draw halves: after a
// resume the first tick only draws and measures nothing; the tick after it measures from the
// moment of the resume. While starting, paused or stopped, ticks measure time but run no frame.
// The four event handlers are called by the root after its listeners saw the event of that name.
// The loop is the FrameClock that timed tasks run by. Main thread only; never re-entered.
#pragma once

#include "core/base/PrioritizedObject.h"
#include "core/runtime/FrameClock.h"

#include <cstdint>

class TaskList;

constexpr uint32_t TypeId_GameLoop = 0x2E3C54F6u;

constexpr uint32_t TaskListId_Plain = 0x957CE610u;   // tasks owned elsewhere
constexpr uint32_t TaskListId_Owning = 0xCB92484Bu;  // tasks the list owns and deletes

enum LoopState : int32_t {
    LoopState_Running = 0,
    LoopState_Starting = 1,
    LoopState_Stopped = 2,
    LoopState_Paused = 3,
    LoopState_Resuming = 4,
};

constexpr int32_t GameLoopMaxFrameMs = 1000;

class GameLoop : public PrioritizedObject, public FrameClock {
public:
    GameLoop();
    ~GameLoop() override;  // stops the loop

    // Makes the frame task list with its two sub-lists; false when the frame list cannot be made
    // (frames then run without tasks).
    virtual bool start();
    // Deletes the frame task list and its sub-lists.
    virtual void stop();
    virtual void tick();
    virtual void onStart();
    virtual void onShutdown();
    virtual void onPause();
    virtual void onResume();
    virtual void runFrame();
    virtual void setDrawPending(bool pending) { myDrawPending = pending ? 1 : 0; }
    virtual void setRunState(int32_t state) { myRunState = state; }

    bool isDrawPending() const override { return myDrawPending != 0; }
    int32_t runState() const { return myRunState; }
    int32_t frameDeltaMs() const { return myFrameTime; }
    int32_t frameDeltaFixed() const override { return myFrameSeconds; }
    uint32_t lastTime() const { return myLastTime; }
    int32_t maxFrameTime() const { return myMaxFrameTime; }

    // Last time = now.
    void resetClock();
    static uint32_t now();

    TaskList* frameTaskList() const { return myFrameTasks; }
    // The sub-list under TaskListId_Plain or TaskListId_Owning, or null.
    TaskList* taskList(uint32_t id) const;

    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

private:
    int32_t addTaskLists();
    void removeTaskLists();

    uint32_t myDrawPending;
    int32_t myRunState;
    TaskList* myFrameTasks;  // owned
    int32_t myMaxFrameTime;  // ms
    int32_t myFrameTime;     // ms
    int32_t myFrameSeconds;  // 16.16 seconds
    uint32_t myLastTime;     // tick count at the last measurement
};
