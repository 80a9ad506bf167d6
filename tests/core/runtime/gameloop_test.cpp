// The game loop with a test clock and a test root: frame time, the update and draw halves of a
// frame, the run states driven by the platform's events, and the frame task lists.
#include "core/runtime/CallbackListener.h"
#include "core/runtime/EventMessage.h"
#include "core/runtime/GameLoop.h"
#include "core/base/Memory.h"
#include "core/runtime/TaskList.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Events and ticks go in through the root rather than the loop, so each test covers the whole path
// from platform event to frame. The clock is declared first, so it is there before the root is
// built and still there while the root is torn down.
struct LoopFixture {
    TestClock clock{50000};
    TestRoot root;
    GameLoop* loop() { return root.gameLoop(); }
    void start() { root.onEvent(EventId_Start, 0, 0); }
    // The clock moves before the tick, because a tick measures the time since the last one; the
    // other order would give each frame the step of the frame before.
    void tickAfter(uint32_t ms)
    {
        clock.advance(ms);
        root.tick();
    }
};

// Uses a loop without a root. The two lists exist only between start() and stop(), so a pointer
// taken from taskList() must not be kept across stop().
TEST(GameLoop, DefaultsAndTaskLists)
{
    GameLoop loop;
    EXPECT_EQ(loop.typeId(), TypeId_GameLoop);
    EXPECT_EQ(loop.runState(), LoopState_Starting);
    EXPECT_FALSE(loop.isDrawPending());
    EXPECT_EQ(loop.maxFrameTime(), 1000);
    EXPECT_EQ(loop.frameTaskList(), nullptr);
    ASSERT_TRUE(loop.start());
    ASSERT_NE(loop.taskList(TaskListId_Plain), nullptr);
    ASSERT_NE(loop.taskList(TaskListId_Owning), nullptr);
    EXPECT_EQ(loop.taskList(TaskListId_Plain)->typeId(), TypeId_TaskList);
    EXPECT_EQ(loop.taskList(TaskListId_Owning)->typeId(), TypeId_OwningTaskList);
    // -1 means endless: a list with a finite count would stop running its tasks once the count was
    // used up.
    EXPECT_EQ(loop.taskList(TaskListId_Plain)->repeatCount(), -1);
    loop.stop();
    EXPECT_EQ(loop.frameTaskList(), nullptr);
    EXPECT_EQ(loop.taskList(TaskListId_Plain), nullptr);
}

TEST(GameLoop, StartThenTwentyMillisecondsIsOneUpdateAndOneDraw)
{
    LoopFixture f;
    f.start();
    EXPECT_EQ(f.loop()->runState(), LoopState_Running);
    EXPECT_EQ(f.loop()->frameDeltaMs(), 0);  // the start's own tick measured nothing
    EXPECT_EQ(f.root.myTrace, "");
    f.tickAfter(20);
    EXPECT_EQ(f.loop()->frameDeltaMs(), 20);
    // The fixed delta is seconds in 16.16: 20 * 65536 / 1000 = 1310.72, cut to 1310, which is
    // 0x51E.
    EXPECT_EQ(f.loop()->frameDeltaFixed(), 0x51E);
    // The trace gets a U for each update and a D for each draw, so it shows the order of the
    // halves as well as their number.
    EXPECT_EQ(f.root.myTrace, "UD");
    EXPECT_EQ(f.root.myUpdateDeltasMs, (std::vector<int32_t>{20}));
    EXPECT_FALSE(f.loop()->isDrawPending());
    EXPECT_EQ(f.loop()->lastTime(), 50020u);
}

// Milliseconds are capped at 1000 before the conversion, so the fixed value never goes above
// 0x10000. Fractions are cut, not rounded: 999 ms is 65470.46 and gives 65470.
TEST(GameLoop, FrameTimeIsCappedAndKeptInSixteenSixteenSeconds)
{
    struct Case {
        uint32_t stepMs;
        int32_t ms;
        int32_t fixed;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 1, 65},
        {20, 20, 0x51E},
        {999, 999, 65470},
        {1000, 1000, 0x10000},
        {1001, 1000, 0x10000},
        {5000, 1000, 0x10000},
        {0x7FFFFFFF, 1000, 0x10000},
    };
    for (const Case& c : cases) {
        LoopFixture f;
        f.start();
        f.tickAfter(c.stepMs);
        EXPECT_EQ(f.loop()->frameDeltaMs(), c.ms) << c.stepMs;
        EXPECT_EQ(f.loop()->frameDeltaFixed(), c.fixed) << c.stepMs;
        // A step of 0 ms still gives a full frame; only the run state decides whether frames run,
        // not the time that passed.
        EXPECT_EQ(f.root.myTrace, "UD");
    }
}

// A clock that goes back gives no time at all, never a negative frame; a counter that wraps
// past 2^32 still gives the true step.
TEST(GameLoop, BackwardClockGivesZeroAndWrappingCounterGivesTheTrueStep)
{
    struct Case {
        uint32_t startMs;
        uint32_t nextMs;
        int32_t ms;
    };
    // The step is the 32-bit difference read as signed. 0x00000004 - 0xFFFFFFF0 wraps to 20, a
    // true step; 49990 - 50000 is -10 and becomes 0; 0x80000020 - 0x10 is 0x80000010, negative as
    // a signed number, so it also becomes 0.
    const Case cases[] = {
        {50000, 49990, 0},      {50000, 0, 0}, {0xFFFFFFF0u, 0x00000004u, 20}, {0xFFFFFFFFu, 0x00000000u, 1},
        {0x10, 0x80000020u, 0},  // more than 2^31 ahead reads as behind
    };
    for (const Case& c : cases) {
        TestClock clock(c.startMs);
        TestRoot root;
        root.onEvent(EventId_Start, 0, 0);
        clock.set(c.nextMs);
        root.tick();
        EXPECT_EQ(root.gameLoop()->frameDeltaMs(), c.ms) << c.startMs << " -> " << c.nextMs;
        EXPECT_GE(root.gameLoop()->frameDeltaFixed(), 0);
        EXPECT_EQ(root.myUpdateDeltasMs, (std::vector<int32_t>{c.ms}));
    }
}

// Without the Start event the loop stays in its starting state: ticks move the last time on but
// neither update nor draw. The second tick measures 9000 - 300 = 8700 ms, which the cap brings to
// 1000.
TEST(GameLoop, TicksBeforeTheStartMeasureButRunNoFrame)
{
    TestClock clock(300);
    TestRoot root;
    root.tick();
    EXPECT_EQ(root.gameLoop()->frameDeltaMs(), 300);  // from a last time of 0
    clock.set(9000);
    root.tick();
    EXPECT_EQ(root.gameLoop()->frameDeltaMs(), 1000);
    EXPECT_EQ(root.myTrace, "");
}

TEST(GameLoop, PauseStopsFramesAndResumeFirstOnlyDraws)
{
    LoopFixture f;
    f.start();
    f.tickAfter(20);
    ASSERT_EQ(f.root.myTrace, "UD");
    f.root.onEvent(EventId_Pause, 0, 0);
    EXPECT_EQ(f.loop()->runState(), LoopState_Paused);
    f.tickAfter(20);
    f.tickAfter(3000);
    EXPECT_EQ(f.root.myTrace, "UD");            // no frames while paused
    EXPECT_EQ(f.loop()->frameDeltaMs(), 1000);  // but time is still measured, capped

    // This time passes between the last paused tick and the resume. It must not reach the next
    // update, or the game would jump by a full capped second.
    f.clock.advance(7000);
    f.root.onEvent(EventId_Resume, 0, 0);  // resumption at this moment
    EXPECT_EQ(f.loop()->runState(), LoopState_Running);
    EXPECT_TRUE(f.loop()->isDrawPending());
    // The draw-only tick must leave this value alone, so it is read after the resume and compared
    // after that tick.
    const int32_t msBefore = f.loop()->frameDeltaMs();
    f.tickAfter(20);
    EXPECT_EQ(f.root.myTrace, "UDD");  // the first tick only draws
    EXPECT_EQ(f.loop()->frameDeltaMs(), msBefore);
    f.tickAfter(30);
    EXPECT_EQ(f.root.myTrace, "UDDUD");
    // The draw-only tick does not move the last time, so its 20 ms are not lost: 20 + 30 = 50.
    EXPECT_EQ(f.root.myUpdateDeltasMs.back(), 50);  // measured from the resumption
}

// Listeners run before the loop acts on the event, so a listener that reads runState() gets the
// state being left: Running at the pause, Paused at the shutdown.
TEST(GameLoop, ListenersSeeTheEventBeforeTheLoopChangesState)
{
    LoopFixture f;
    f.start();
    struct Seen {
        GameLoop* loop;
        std::vector<int32_t> states;
    } seen{f.loop(), {}};
    // Declared after the record it points to, so it is destroyed first and its user data is valid
    // for as long as it can be called.
    CallbackListener listener;
    listener.bind(1, &seen, [](EventMessage*, CallbackListener* l) {
        Seen* s = static_cast<Seen*>(l->userData());
        s->states.push_back(s->loop->runState());
        return true;
    });
    listener.subscribe(EventId_Pause, 0);
    listener.subscribe(EventId_Shutdown, 0);
    f.root.onEvent(EventId_Pause, 0, 0);
    f.root.onEvent(EventId_Shutdown, 0, 0);
    EXPECT_EQ(seen.states, (std::vector<int32_t>{LoopState_Running, LoopState_Paused}));
    EXPECT_EQ(f.loop()->runState(), LoopState_Stopped);
}

// The pending flag must be cleared even when the root skips its draw. Timer tasks run at once
// while a draw is pending, so a flag left set would make them ignore their periods.
TEST(GameLoop, SkippedDrawStillClearsDrawPending)
{
    LoopFixture f;
    f.start();
    f.root.mySkipDraw = true;
    f.tickAfter(20);
    f.tickAfter(20);
    EXPECT_EQ(f.root.myTrace, "UU");
    EXPECT_FALSE(f.loop()->isDrawPending());
    f.root.mySkipDraw = false;
    f.tickAfter(20);
    EXPECT_EQ(f.root.myTrace, "UUUD");
}

TEST(GameLoop, ShutdownStopsFramesForGood)
{
    LoopFixture f;
    f.start();
    f.root.onEvent(EventId_Shutdown, 0, 0);
    EXPECT_EQ(f.loop()->runState(), LoopState_Stopped);
    for (int32_t i = 0; i < 3; ++i) {
        f.tickAfter(20);
    }
    EXPECT_EQ(f.root.myTrace, "");
}

TEST(GameLoop, WithoutFrameTaskListFramesStillUpdateAndDraw)
{
    TestClock clock(100);
    TestRoot::Options options;
    options.myGameLoop = false;
    TestRoot root(options);
    GameLoop* loop = new GameLoop();
    root.setGameLoop(loop);
    {
        // Allocation fails only inside this block, so start() must report failure and leave no
        // frame task list. The guard is gone before the Start event, and the frame then runs
        // without any list.
        MemFailGuard fail(0);
        EXPECT_FALSE(loop->start());
    }
    EXPECT_EQ(loop->frameTaskList(), nullptr);
    root.onEvent(EventId_Start, 0, 0);
    clock.advance(20);
    root.tick();
    EXPECT_EQ(root.myTrace, "UD");
}

// The flag lives outside the task because the task may delete itself; after that myRuns must not
// be read, and the flag is all that can still be asked.
struct CountingTask : TimerTask {
    explicit CountingTask(bool* destroyed) : myDestroyed(destroyed) {}
    ~CountingTask() override { *myDestroyed = true; }
    void run() override { ++myRuns; }
    int32_t myRuns = 0;
    bool* myDestroyed;
};

// Each 20 ms frame adds 1310 to the task's time. After 50 frames that is 65500, short of the 65536
// period; frame 51 reaches 66810 and fires. The rest is dropped, so the second run comes 51 frames
// later, at 102.
TEST(GameLoop, OneSecondTaskFiresOnScheduleAndDeletesItselfAfterItsLastRepeat)
{
    LoopFixture f;
    f.start();
    bool destroyed = false;
    CountingTask* task = new CountingTask(&destroyed);
    task->setPeriod(0x10000);
    task->setRepeatCount(2);
    task->setDeleteWhenDone(true);
    TaskList* tasks = f.loop()->taskList(TaskListId_Plain);
    tasks->insert(tasks->createEntryFor(0x51, task, task->typeId(), 0));

    std::vector<int32_t> firedAt;
    // The limit of 150 ends the loop if the task never finishes. The destroyed check comes before
    // the body reads the task again.
    for (int32_t frame = 1; frame <= 150 && !destroyed; ++frame) {
        const int32_t before = task->myRuns;
        f.tickAfter(20);
        // The last run also deletes the task, so this must be tested before myRuns is touched;
        // that frame still counts as a firing.
        if (destroyed) {
            firedAt.push_back(frame);
        } else if (task->myRuns != before) {
            firedAt.push_back(frame);
        }
    }
    EXPECT_EQ(firedAt, (std::vector<int32_t>{51, 102}));
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(tasks->isEmpty());  // its entry went with it
    EXPECT_EQ(f.root.myUpdates, 102);
}

// The flag is outside the block, so it can be read after the root is gone. The root deletes its
// loop, the loop its lists, and the owning list the task and its entry.
TEST(GameLoop, DeletingTheLoopDeletesTheOwningListsTasks)
{
    bool destroyed = false;
    {
        TestRoot root;
        TaskList* owning = root.gameLoop()->taskList(TaskListId_Owning);
        CountingTask* task = new CountingTask(&destroyed);
        owning->insert(owning->createEntryFor(1, task, task->typeId(), 0));
    }
    EXPECT_TRUE(destroyed);
}

}  // namespace
