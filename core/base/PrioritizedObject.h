// PrioritizedObject: an engine object ordered by a signed 32-bit priority.
//
// Listener entries, listeners, timed tasks, the game loop and resources derive from it. The
// priority is only a key: lists that hold such objects decide what it orders (see ListenerList).
#pragma once

#include "core/base/Object.h"

#include <cstdint>

constexpr uint32_t TypeId_PrioritizedObject = 0xE9B2E9C7u;
constexpr int32_t DefaultPriority = 0x3FFFFFFF;

class PrioritizedObject : public Object {
public:
    PrioritizedObject();
    ~PrioritizedObject() override;

    int32_t priority() const { return myPriority; }
    void setPriority(int32_t priority) { myPriority = priority; }

private:
    int32_t myPriority;
};
