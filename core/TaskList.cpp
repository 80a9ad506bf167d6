#include "core/TaskList.h"

namespace {
TaskResolver gTaskResolver = nullptr;
}

TaskResolver setTaskResolver(TaskResolver resolver)
{
    TaskResolver previous = gTaskResolver;
    gTaskResolver = resolver;
    return previous;
}

TaskList::TaskList()
{
    setTypeId(TypeId_TaskList);
}

TaskList::~TaskList() = default;

void TaskList::run()
{
    ListenerIterator it(first());
    while (it.differs(end())) {
        ListenerEntry* entry = it.entry();
        TimerTask* task = static_cast<TimerTask*>(entry->target());
        if (task == nullptr && gTaskResolver != nullptr) {
            task = gTaskResolver(entry->id());
        }
        if (task == nullptr) {
            it.advance();
            continue;
        }
        const int32_t result = TimerTask::update(task);
        it.advance();
        if (result == TimerTask::Update_Deleted) {
            remove(entry);
            delete entry;
        }
    }
}

OwningTaskList::OwningTaskList()
{
    setTypeId(TypeId_OwningTaskList);
}

OwningTaskList::~OwningTaskList()
{
    deleteAll();
}

void OwningTaskList::deleteAll()
{
    ListenerIterator it(first());
    while (it.differs(end())) {
        ListenerEntry* entry = it.entry();
        it.advance();
        delete entry->target();
        remove(entry);
        delete entry;
    }
}
