// TaskList: a ListenerList whose run updates the task named by each entry.
//
// An entry names its task directly (target = a TimerTask) or, with a null target, by a resource
// id in the entry's id; such an entry's task is the payload of that resource (Resource::
// taskPayload), got from the game root's resource manager and loaded when it is not yet, and the
// entry is skipped when that finds nothing. A test may put a resolver of its own in front.
// A task whose update reports Update_Deleted loses its entry during the walk (the entry is
// removed and deleted; the task already deleted itself) and the walk goes on with the next entry.
//
// A TaskList owns neither its tasks nor its entries. An OwningTaskList owns both: deleteAll (and
// its destructor) deletes every task and every entry it still holds.
#pragma once

#include "core/runtime/ListenerList.h"

#include <cstdint>

constexpr uint32_t TypeId_TaskList = 0x773D40D7u;
constexpr uint32_t TypeId_OwningTaskList = 0xF9720BB7u;

// The task held by the resource with this id, loading the resource when needed; null when there
// is none. The resource stays loaded.
using TaskResolver = TimerTask* (*)(uint32_t resourceId);
// Puts a resolver in front of the default one; null restores the default. Returns the resolver
// put in front before (null when there was none).
TaskResolver setTaskResolver(TaskResolver resolver);
// The default resolution. The resource layer installs the resource manager's when a manager is
// made, so the task lists need not know the resource layer; with none installed an entry without
// a target is skipped.
void setDefaultTaskResolver(TaskResolver resolver);

class TaskList : public ListenerList {
public:
    TaskList();
    ~TaskList() override;

    // One TimerTask::update of every entry's task, in walking order.
    void run() override;
};

class OwningTaskList : public TaskList {
public:
    OwningTaskList();
    ~OwningTaskList() override;

    // In walking order: deletes the entry's target (when set), removes and deletes the entry.
    void deleteAll();
};
