// TimerTask: work run by time, with a repeat count and a period in 16.16 seconds.
//
// TimerTask::update is the one step that drives a task: it takes the frame time from the game
// loop of the current game root, lets `run` fire when the accumulated time reaches the period
// (at once, without accumulating, while the loop is between an update and its draw), counts the
// repetitions down and, with delete-when-done set, deletes the finished task. It returns
// Update_Deleted when the task no longer exists: the caller must not touch it after that.
// Without a game root or game loop, update runs nothing, counts nothing and deletes nothing.
// Repeat count: -1 endless, 0 finished, n > 0 that many runs left.
#pragma once

#include "core/base/PrioritizedObject.h"

#include <cstdint>

constexpr uint32_t TypeId_TimerTask = 0x3422838Bu;

class TimerTask : public PrioritizedObject {
public:
    enum UpdateResult : int32_t {
        Update_Live = 0,      // more runs to come
        Update_Finished = 1,  // repeat count 0, task still exists
        Update_Deleted = 2,   // finished and deleted itself
    };

    TimerTask();
    ~TimerTask() override;

    virtual void run() = 0;

    // Null is a caller error.
    static int32_t update(TimerTask* task);

    // Decrements the repeat count unless it is 0 or -1.
    void countDown();
    // With a repeat count of 0: deletes the task and returns true.
    bool deleteIfFinished();

    int32_t repeatCount() const { return myRepeatCount; }
    void setRepeatCount(int32_t count) { myRepeatCount = count; }
    int32_t period() const { return myPeriod; }
    void setPeriod(int32_t period) { myPeriod = period; }
    int32_t accumulatedTime() const { return myAccumulated; }
    void setAccumulatedTime(int32_t time) { myAccumulated = time; }
    bool deletesWhenDone() const { return myDeleteWhenDone != 0; }
    // Only for tasks made with new: the task ends with `delete this`.
    void setDeleteWhenDone(bool on) { myDeleteWhenDone = on ? 1 : 0; }

private:
    int32_t myRepeatCount;
    int32_t myPeriod;       // 16.16 seconds
    int32_t myAccumulated;  // 16.16 seconds
    uint8_t myDeleteWhenDone;
};
