// The start-up's span-routine source over the game root's resource manager. Kept apart from the
// span-routine set's own header: the resource layer sees a set only as the Object its payload
// hook made.
#include "renderer/DisplayDevice.h"

#include "core/resources/Resource.h"
#include "core/resources/ResourceManager.h"

namespace {

// The resource manager as the start-up's source; payloads come from the resource hooks.
class ResourceSpanSource : public SpanRoutineSource {
public:
    SpanRoutineSet* loadSet(uint32_t id) override
    {
        Resource* resource = load(id);
        if (resource == nullptr) {
            return nullptr;
        }
        // The payload of a span-routine resource is the set its creation hook made.
        return spanRoutineSetOf(static_cast<Object*>(resource->payload()));
    }

    bool loadBlob(uint32_t id, const uint8_t*& bytes, uint32_t& size, uint32_t& dataType) override
    {
        Resource* resource = load(id);
        const auto* blob = resource != nullptr ? static_cast<const DataBlob*>(resource->payload()) : nullptr;
        if (blob == nullptr) {
            if (resource != nullptr) {
                releaseBlob(id);
            }
            return false;
        }
        bytes = blob->bytes();
        size = blob->size();
        dataType = blob->dataType();
        return true;
    }

    void releaseBlob(uint32_t id) override { release(id); }
    void releaseSet(uint32_t id) override { release(id); }

private:
    static Resource* load(uint32_t id)
    {
        ResourceManager* manager = findResourceManager();
        Resource* resource = nullptr;
        if (manager == nullptr || manager->load(id, &resource) == ResourceLoad_Failed) {
            return nullptr;
        }
        return resource;
    }
    static void release(uint32_t id)
    {
        if (ResourceManager* manager = findResourceManager()) {
            manager->releaseById(id);
        }
    }
};

}  // namespace

SpanRoutineSource& resourceSpanSource()
{
    static ResourceSpanSource source;
    return source;
}
