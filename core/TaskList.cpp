/*
 * Runs the timer tasks held in a listener list and drops the entries whose task reports itself
 * deleted. An entry without a task of its own has it looked up by id through a replaceable
 * resolver on each run. The owning variant also deletes the tasks its entries point to when it is
 * emptied or destroyed.
 */
#include "core/TaskList.h"

#include "core/Resource.h"
#include "core/ResourceManager.h"

namespace {

// The resource manager's answer: the loaded resource of the id, else loaded now; it stays
// loaded, the list does not release it.
TimerTask* resolveByResourceManager(uint32_t resourceId)
{
    ResourceManager* manager = findResourceManager();
    if (manager == nullptr) {
        return nullptr;
    }
    Resource* resource = nullptr;
    if (!manager->get(resourceId, &resource) && manager->load(resourceId, &resource) == ResourceLoad_Failed) {
        return nullptr;
    }
    return resource != nullptr ? resource->taskPayload() : nullptr;
}

TaskResolver gTaskResolver = resolveByResourceManager;

}  // namespace

// Returns the resolver it replaces, so a caller can put that one back later; null brings back the
// resource manager lookup.
TaskResolver setTaskResolver(TaskResolver resolver)
{
    TaskResolver previous = gTaskResolver;
    gTaskResolver = resolver != nullptr ? resolver : resolveByResourceManager;
    return previous;
}

TaskList::TaskList() { setTypeId(TypeId_TaskList); }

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
        // An unresolved entry stays in the list and is tried again on the next run.
        if (task == nullptr) {
            it.advance();
            continue;
        }
        const int32_t result = TimerTask::update(task);
        // The iterator must leave the entry before it is removed and deleted below.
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
        // Deleting a null target does nothing, so an entry that run() would resolve by id loses
        // only itself.
        delete entry->target();
        remove(entry);
        delete entry;
    }
}
