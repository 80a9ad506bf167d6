/*
 * Stores the type id that derived constructors later overwrite.
 */
#include "core/base/Object.h"

Object::Object() : myTypeId(TypeId_Object) {}

Object::Object(uint32_t typeId) : myTypeId(typeId) {}

Object::~Object() = default;
