/*
 * Starts objects at DefaultPriority until setPriority gives another key.
 */
#include "core/base/PrioritizedObject.h"

PrioritizedObject::PrioritizedObject() : myPriority(DefaultPriority) { setTypeId(TypeId_PrioritizedObject); }

PrioritizedObject::~PrioritizedObject() = default;
