// Timer tasks and task lists: when a task runs, how it counts down and ends, and how task lists
// walk, drop and own their tasks.
#include "core/runtime/GameLoop.h"
#include "core/runtime/ListenerList.h"
#include "core/runtime/TaskList.h"
#include "tests/core/resources/archive_fixture.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The optional flag and log are owned by the test and must outlive the task. The flag reports
// deletion even when the task is gone, and the shared log shows in which order several tasks ran.
struct CountingTask : TimerTask {
    CountingTask(int32_t repeat, int32_t period, bool deleteWhenDone, bool* destroyed = nullptr,
                 std::vector<int32_t>* log = nullptr, int32_t name = 0)
        : myDestroyed(destroyed), myLog(log), myName(name)
    {
        setRepeatCount(repeat);
        setPeriod(period);
        setDeleteWhenDone(deleteWhenDone);
    }
    ~CountingTask() override
    {
        if (myDestroyed != nullptr) {
            *myDestroyed = true;
        }
    }
    void run() override
    {
        ++myRuns;
        if (myLog != nullptr) {
            myLog->push_back(myName);
        }
    }
    int32_t myRuns = 0;
    bool* myDestroyed;
    std::vector<int32_t>* myLog;
    int32_t myName;
};

// A root whose loop has measured one frame of the given length.
struct FrameFixture {
    TestClock clock{1000};
    TestRoot root;
    // Drives the loop directly, without a root tick, so no task list runs by itself. The measured
    // delta stays until the next tick, and so each later TimerTask::update() counts as one more
    // frame of this length.
    explicit FrameFixture(uint32_t frameMs)
    {
        root.gameLoop()->onStart();
        clock.advance(frameMs);
        root.gameLoop()->tick();
    }
};

// Periods are seconds in 16.16, the same unit as the loop's fixed frame delta.
constexpr int32_t OneSecond = 0x10000;

// Result 0 means still live, 1 finished but kept, 2 finished and deleted. With count 3 and no
// deletion the updates give 0, 0, 1 and the fourth gives 1 again without a run. Count -1 never
// goes down, so delete-when-done never takes effect there.
TEST(TimerTask, RepeatCountsAndResults)
{
    struct Case {
        int32_t repeat;
        bool deleteWhenDone;
        std::vector<int32_t> results;  // of successive updates, period 0
        int32_t runs;
        int32_t repeatAfter;
    };
    const Case cases[] = {
        {1, true, {2}, 1, 0},         {-1, false, {0, 0, 0, 0, 0}, 5, -1},
        {-1, true, {0, 0, 0}, 3, -1}, {3, false, {0, 0, 1, 1}, 3, 0},
        {1, false, {1, 1, 1}, 1, 0},  // finished, kept: never runs again
        {0, false, {1, 1}, 0, 0},     {2, true, {0, 2}, 2, 0},
    };
    FrameFixture f(20);
    for (const Case& c : cases) {
        bool destroyed = false;
        CountingTask* task = new CountingTask(c.repeat, 0, c.deleteWhenDone, &destroyed);
        std::vector<int32_t> results;
        int32_t runs = 0;
        for (size_t i = 0; i < c.results.size(); ++i) {
            // Read before the update, because the update may free the task; the last run is then
            // added by hand.
            const int32_t before = task->myRuns;
            results.push_back(TimerTask::update(task));
            if (results.back() == TimerTask::Update_Deleted) {
                runs += before + 1;  // it ran once more before it went
                task = nullptr;
                break;
            }
        }
        EXPECT_EQ(results, c.results);
        if (task != nullptr) {
            runs = task->myRuns;
            EXPECT_EQ(task->repeatCount(), c.repeatAfter);
            EXPECT_FALSE(destroyed);
            // Only a task that did not delete itself is freed here; after a deletion the pointer
            // was set to null.
            delete task;
        } else {
            EXPECT_TRUE(destroyed);
        }
        EXPECT_EQ(runs, c.runs);
    }
}

// The task adds 1310 per update and fires when the sum reaches 65536: 50 updates give 65500, the
// next 66810.
TEST(TimerTask, OneSecondPeriodFiresOnThe51stTwentyMillisecondFrame)
{
    FrameFixture f(20);
    ASSERT_EQ(f.root.gameLoop()->frameDeltaFixed(), 0x51E);
    CountingTask task(-1, OneSecond, false);
    for (int32_t i = 1; i <= 50; ++i) {
        TimerTask::update(&task);
    }
    EXPECT_EQ(task.myRuns, 0);
    EXPECT_EQ(task.accumulatedTime(), 50 * 0x51E);  // 65500, just short of a second
    TimerTask::update(&task);
    EXPECT_EQ(task.myRuns, 1);
    EXPECT_EQ(task.accumulatedTime(), 0);  // the left-over is dropped
    // The sum starts again from 0, not from the 1274 left over, so the second run also takes 51
    // updates and a period is never shorter than the first.
    for (int32_t i = 1; i <= 51; ++i) {
        TimerTask::update(&task);
    }
    EXPECT_EQ(task.myRuns, 2);
}

TEST(TimerTask, RunsAtOnceWithoutAccumulatingWhileDrawIsPending)
{
    FrameFixture f(20);
    // A period of 100 seconds cannot come due in a few 20 ms updates, so the runs below can only
    // come from the pending draw.
    CountingTask task(-1, 100 * OneSecond, false);
    task.setAccumulatedTime(12345);
    f.root.gameLoop()->setDrawPending(true);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(TimerTask::update(&task), TimerTask::Update_Live);
    }
    EXPECT_EQ(task.myRuns, 3);
    EXPECT_EQ(task.accumulatedTime(), 12345);
    f.root.gameLoop()->setDrawPending(false);
    TimerTask::update(&task);
    EXPECT_EQ(task.myRuns, 3);
    // With the flag cleared, time counts again from where it stood: 12345 + 1310 = 13655, far
    // below the period, so there is no fourth run.
    EXPECT_EQ(task.accumulatedTime(), 12345 + 0x51E);
}

// Tried with a root that has no loop and with no root at all. Without a loop there is no frame
// time, so even a task with period 0 neither runs nor uses up its count.
TEST(TimerTask, WithoutAGameLoopUpdateDoesNothing)
{
    TestRoot::Options options;
    options.myGameLoop = false;
    for (bool withRoot : {true, false}) {
        TestRoot* root = withRoot ? new TestRoot(options) : nullptr;
        bool destroyed = false;
        CountingTask task(1, 0, false, &destroyed);
        task.setDeleteWhenDone(false);
        EXPECT_EQ(TimerTask::update(&task), TimerTask::Update_Live);
        EXPECT_EQ(task.myRuns, 0);
        EXPECT_EQ(task.repeatCount(), 1);
        // This task would delete itself on its first run; since it does not run, it is still the
        // test's to delete.
        CountingTask* once = new CountingTask(1, 0, true, &destroyed);
        EXPECT_EQ(TimerTask::update(once), TimerTask::Update_Live);
        EXPECT_FALSE(destroyed);
        delete once;
        delete root;
    }
}

// Priorities 9, 5, 1 fix the order 1, 2, 3. The middle task deletes itself during the walk, so the
// list must have its next step before it frees that entry, or the third task would not be reached.
TEST(TaskList, RunsEveryEntryAndDropsTheEntryOfADeletedTask)
{
    FrameFixture f(20);
    std::vector<int32_t> log;
    bool firstGone = false;
    bool middleGone = false;
    bool lastGone = false;
    CountingTask first(-1, 0, false, &firstGone, &log, 1);
    CountingTask* middle = new CountingTask(1, 0, true, &middleGone, &log, 2);
    // Has two runs, so it finishes in the second pass but is kept, and so is its entry.
    CountingTask last(2, 0, false, &lastGone, &log, 3);
    TaskList list;
    ListenerEntry* entries[] = {
        list.createEntryFor(1, &first, first.typeId(), 9),
        list.createEntryFor(2, middle, middle->typeId(), 5),
        list.createEntryFor(3, &last, last.typeId(), 1),
    };
    for (ListenerEntry* e : entries) {
        list.insert(e);
    }
    list.run();
    EXPECT_EQ(log, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(middleGone);
    ListenerEntry* out = nullptr;
    EXPECT_FALSE(list.find(0, 2, &out));  // its entry went with it
    log.clear();
    list.run();
    EXPECT_EQ(log, (std::vector<int32_t>{1, 3}));
    // A plain list owns nothing: the rest is ours to free.
    list.remove(entries[0]);
    // Taken out before being freed, as the list still links to it. The middle entry is not freed
    // here: the list deleted it along with its task.
    list.remove(entries[2]);
    delete entries[0];
    delete entries[2];
}

// The resolver is a plain function without user data, so the test passes the task in and the
// requested ids out through globals.
TimerTask* gResolvedTask = nullptr;
std::vector<uint32_t> gResolvedIds;

TimerTask* resolveForTest(uint32_t resourceId)
{
    gResolvedIds.push_back(resourceId);
    return resourceId == 0x0300002A ? gResolvedTask : nullptr;
}

// An entry made by createEntry() has only a resource id, and the task is looked up when the list
// runs. An id that gives no task is skipped and its entry stays.
TEST(TaskList, EntryWithoutTargetNamesItsTaskByResourceId)
{
    FrameFixture f(20);
    CountingTask task(-1, 0, false);
    gResolvedTask = &task;
    gResolvedIds.clear();
    TaskList list;
    ListenerEntry* known = list.createEntry(0x0300002A, 5);
    ListenerEntry* unknown = list.createEntry(0x03000099, 1);
    list.insert(known);
    list.insert(unknown);

    list.run();  // no resource manager: both skipped
    EXPECT_EQ(task.myRuns, 0);

    TaskResolver previous = setTaskResolver(resolveForTest);
    list.run();
    // The resolver is shared by all lists, so the earlier one is put back before the checks.
    setTaskResolver(previous);
    EXPECT_EQ(task.myRuns, 1);
    // The ids come in priority order. There are just two, so the run before the resolver was
    // installed asked for none.
    EXPECT_EQ(gResolvedIds, (std::vector<uint32_t>{0x0300002A, 0x03000099}));

    // The list is emptied before its entries are freed, so it is left with no links to them when
    // it is destroyed.
    list.clear();
    delete known;
    delete unknown;
}

// A loaded resource whose payload is a task.
class TaskHolder : public Resource {
public:
    // Marked as loaded from the start, so the manager can use it without calling load(), which
    // would fail.
    TaskHolder(uint32_t id, TimerTask* task) : myTask(task)
    {
        setId(id);
        setLoaded(true);
    }
    void unload() override {}
    uint32_t payloadSize() const override { return 0; }
    void* payload() const override { return myTask; }
    TimerTask* taskPayload() const override { return myTask; }
    int32_t load(uint32_t, DataInput*, uint32_t) override { return ResourceLoad_Failed; }
    // Not owned: the task lives in the test, and unload() leaves it alone.
    TimerTask* myTask;
};

// Without an installed resolver the resource manager names the task; an id it cannot load and
// a resource whose payload is no task are skipped.
TEST(TaskList, EntryWithoutTargetRunsTheTaskOfItsResource)
{
    FrameFixture f(20);
    OpenManager m;
    ASSERT_TRUE(m.open(ArchiveWriter().addDirectory(DirectoryWriter()).addBlob(0x10, Bytes{1, 2}).build()));
    // The root is how the task list reaches the manager. The manager is declared after the root's
    // fixture and goes first, so the pointer is set back to null at the end of the test.
    f.root.setResourceManager(&m.myManager);
    CountingTask task(-1, 0, false);
    TaskHolder* holder = new TaskHolder(0x0300002A, &task);
    ASSERT_TRUE(m.myManager.add(holder));
    TaskList list;
    // One entry has a task to run and two have to be skipped. The good one has the highest
    // priority, and the two runs of the list make its count 2.
    ListenerEntry* entries[3] = {list.createEntry(0x0300002A, 5), list.createEntry(0x03000099, 3),
                                 list.createEntry(0x03000010, 1)};
    for (ListenerEntry* entry : entries) {
        list.insert(entry);
    }
    list.run();
    list.run();
    EXPECT_EQ(task.myRuns, 2);
    list.clear();
    for (ListenerEntry* entry : entries) {
        delete entry;
    }
    // Removed from the manager before it is deleted, so the manager holds no pointer to a freed
    // resource.
    m.myManager.remove(holder);
    delete holder;
    f.root.setResourceManager(nullptr);
}

// A task list is itself an endless timer task, due on every update, so it can be the target of an
// entry in another list. Updating the outer list runs the inner one, which updates the task: 4
// updates give 4 runs.
TEST(TaskList, NestedListRunsItsEntriesOnEveryUpdateOfItsParent)
{
    FrameFixture f(20);
    CountingTask task(-1, 0, false);
    TaskList inner;
    ListenerEntry* innerEntry = inner.createEntryFor(1, &task, task.typeId(), 0);
    inner.insert(innerEntry);
    TaskList outer;
    ListenerEntry* outerEntry = outer.createEntryFor(1, &inner, inner.typeId(), 0);
    outer.insert(outerEntry);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(TimerTask::update(&outer), TimerTask::Update_Live);
    }
    EXPECT_EQ(task.myRuns, 4);
    // Both lists outlive their entries here, so they are cleared before the entries are freed.
    outer.clear();
    inner.clear();
    delete outerEntry;
    delete innerEntry;
}

// The lists differ in what their destructors do: the owning one frees each task and its entry, the
// plain one frees neither. Entries of a plain list therefore need an owner elsewhere.
TEST(TaskList, OwningListDeletesTasksAndEntriesPlainListLeavesThem)
{
    bool destroyed[2] = {false, false};
    {
        OwningTaskList owning;
        for (int32_t i = 0; i < 2; ++i) {
            CountingTask* task = new CountingTask(-1, 0, false, &destroyed[i]);
            owning.insert(owning.createEntryFor(static_cast<uint32_t>(i + 1), task, task->typeId(), 0));
        }
        // An entry without a task is freed too.
        owning.insert(owning.createEntry(0x03000001, 0));
    }
    EXPECT_TRUE(destroyed[0]);
    EXPECT_TRUE(destroyed[1]);

    bool kept = false;
    CountingTask* task = new CountingTask(-1, 0, false, &kept);
    ListenerEntry* entry = nullptr;
    {
        TaskList plain;
        entry = plain.createEntryFor(1, task, task->typeId(), 0);
        plain.insert(entry);
    }
    EXPECT_FALSE(kept);
    // The entry outlived its list and still points to its task, so both are freed by the test.
    EXPECT_EQ(entry->target(), task);
    delete entry;
    delete task;
}

}  // namespace
