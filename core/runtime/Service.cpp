#include "core/runtime/Service.h"

#include "core/containers/IntHashMap.h"
#include "core/runtime/RuntimeRoot.h"

Service::Service(uint32_t serviceId) : Object(serviceId)
{
    RuntimeRoot* root = runtimeRoot();
    IntHashMap* map = root != nullptr ? root->serviceMap() : nullptr;
    if (map != nullptr) {
        map->insert(serviceId, this);
    }
}

Service::~Service()
{
    RuntimeRoot* root = runtimeRoot();
    if (root == nullptr) {
        return;
    }
    root->forgetCachedService(this);
    IntHashMap* map = root->serviceMap();
    if (map != nullptr) {
        // Its own entry, not merely the newest under the id: with two services of one id,
        // destroying the older must not unregister the newer and leave itself behind.
        map->removeEntry(typeId(), this);
    }
}

Service* findService(uint32_t serviceId)
{
    RuntimeRoot* root = runtimeRoot();
    IntHashMap* map = root != nullptr ? root->serviceMap() : nullptr;
    void* value = nullptr;
    if (map == nullptr || !map->find(serviceId, &value)) {
        return nullptr;
    }
    return static_cast<Service*>(value);
}
