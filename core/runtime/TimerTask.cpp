#include "core/runtime/TimerTask.h"

#include "core/runtime/FrameClock.h"
#include "core/runtime/RuntimeRoot.h"

TimerTask::TimerTask() : myRepeatCount(-1), myPeriod(0), myAccumulated(0), myDeleteWhenDone(0)
{
    setTypeId(TypeId_TimerTask);
}

TimerTask::~TimerTask() = default;

int32_t TimerTask::update(TimerTask* task)
{
    const RuntimeRoot* root = runtimeRoot();
    const FrameClock* loop = root != nullptr ? root->frameClock() : nullptr;
    if (loop == nullptr) {
        // No frame clock to run by: leave the task exactly as it is.
        return task->myRepeatCount == 0 ? Update_Finished : Update_Live;
    }

    if (task->myRepeatCount != 0) {
        if (loop->isDrawPending()) {
            task->run();
            task->countDown();
        } else {
            // Wrapping add: the accumulator is compared signed, as the period is.
            task->myAccumulated = static_cast<int32_t>(static_cast<uint32_t>(task->myAccumulated) +
                                                       static_cast<uint32_t>(loop->frameDeltaFixed()));
            if (task->myAccumulated >= task->myPeriod) {
                task->run();
                task->countDown();
                // The time left over is dropped, so a period never catches up on a long frame.
                task->myAccumulated = 0;
            }
        }
    }
    if (task->deletesWhenDone() && task->deleteIfFinished()) {
        return Update_Deleted;
    }
    return task->myRepeatCount == 0 ? Update_Finished : Update_Live;
}

void TimerTask::countDown()
{
    if (myRepeatCount != 0 && myRepeatCount != -1) {
        --myRepeatCount;
    }
}

bool TimerTask::deleteIfFinished()
{
    if (myRepeatCount != 0) {
        return false;
    }
    delete this;
    return true;
}
