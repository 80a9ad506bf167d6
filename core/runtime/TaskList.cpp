/*
 * Steps the timer task behind each list entry, found through the entry's target or, failing that,
 * through a resolver given the entry's id. Both resolvers are file-level state shared by every
 * list. The owning variant also deletes tasks and entries.
 */
#include "core/runtime/TaskList.h"

namespace {

// The resolution the resource layer installs (the resource manager's), and one a caller put in
// front of it.
TaskResolver gDefaultTaskResolver = nullptr;
TaskResolver gTaskResolver = nullptr;

}  // namespace

TaskResolver setTaskResolver(TaskResolver resolver)
{
    TaskResolver previous = gTaskResolver;
    gTaskResolver = resolver;
    return previous;
}

void setDefaultTaskResolver(TaskResolver resolver) { gDefaultTaskResolver = resolver; }

TaskList::TaskList() { setTypeId(TypeId_TaskList); }

TaskList::~TaskList() = default;

void TaskList::run()
{
    ListenerIterator it(first());
    while (it.differs(end())) {
        ListenerEntry* entry = it.entry();
        TimerTask* task = static_cast<TimerTask*>(entry->target());
        if (task == nullptr) {
            // The default is used only while no front resolver is set; a front resolver that finds
            // nothing does not fall back to it.
            TaskResolver resolver = gTaskResolver != nullptr ? gTaskResolver : gDefaultTaskResolver;
            task = resolver != nullptr ? resolver(entry->id()) : nullptr;
        }
        if (task == nullptr) {
            it.advance();
            continue;
        }
        const int32_t result = TimerTask::update(task);
        // Advance before the removal below, so the iterator never stands on a deleted entry.
        it.advance();
        if (result == TimerTask::Update_Deleted) {
            remove(entry);
            delete entry;
        }
    }
}

OwningTaskList::OwningTaskList() { setTypeId(TypeId_OwningTaskList); }

OwningTaskList::~OwningTaskList() { deleteAll(); }

void OwningTaskList::deleteAll()
{
    ListenerIterator it(first());
    while (it.differs(end())) {
        ListenerEntry* entry = it.entry();
        it.advance();
        // A null target makes this a no-op, so a task found by resource id is not deleted here.
        delete entry->target();
        remove(entry);
        delete entry;
    }
}
