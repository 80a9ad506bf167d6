// ObjectFactoryService: makes the object that loads a given kind of archive data.
//
// Data types map to creation functions in one table. Each subsystem registers its own classes
// (registerObjectType, typically from a registration function the game root calls at start-up),
// so the factory never needs to know them. A later registration of a data type replaces the
// earlier one. createObjectByType of a data type without a registration makes nothing.
// The table is independent of the service, so registrations may come before the service exists.
// Main thread only (the sound-loading thread decodes into an object the main thread made).
#pragma once

#include "core/runtime/Service.h"

#include <cstdint>

using ObjectCreateFn = Object* (*)();

constexpr int32_t ObjectFactoryMaxTypes = 64;

// False when the function is null or the table is full.
bool registerObjectType(uint32_t dataType, ObjectCreateFn create);
// False when the data type was not registered.
bool unregisterObjectType(uint32_t dataType);
bool isObjectTypeRegistered(uint32_t dataType);

// A new object of the class registered for the data type; null for an unknown type or when
// memory runs out. The caller owns it.
Object* createObjectByType(uint32_t dataType);

class ObjectFactoryService : public Service {
public:
    ObjectFactoryService();
    ~ObjectFactoryService() override;

    // True and the new object in *outObject, or false and null. The caller owns the object.
    virtual bool create(uint32_t dataType, Object** outObject);
};
