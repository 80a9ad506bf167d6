/*
 * Starts the object at DefaultPriority and stamps its type id.
 */
#include "core/PrioritizedObject.h"

PrioritizedObject::PrioritizedObject() : myPriority(DefaultPriority) { setTypeId(TypeId_PrioritizedObject); }

PrioritizedObject::~PrioritizedObject() = default;
