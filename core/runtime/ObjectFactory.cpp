/*
 * Keeps a fixed table of data types and creation functions, filled from the front without gaps and
 * shared by the free functions and the service. Registration, removal and creation all begin with
 * the same linear search.
 */
#include "core/runtime/ObjectFactory.h"

namespace {

struct TypeRecord {
    uint32_t myDataType;
    ObjectCreateFn myCreate;
};

TypeRecord gTypes[ObjectFactoryMaxTypes];
int32_t gTypeCount = 0;

int32_t findType(uint32_t dataType)
{
    for (int32_t i = 0; i < gTypeCount; ++i) {
        if (gTypes[i].myDataType == dataType) {
            return i;
        }
    }
    return -1;
}

}  // namespace

bool registerObjectType(uint32_t dataType, ObjectCreateFn create)
{
    if (create == nullptr) {
        return false;
    }
    // Known types are handled before the capacity check, so replacing a function works even with a
    // full table.
    const int32_t at = findType(dataType);
    if (at >= 0) {
        gTypes[at].myCreate = create;
        return true;
    }
    if (gTypeCount == ObjectFactoryMaxTypes) {
        return false;
    }
    gTypes[gTypeCount++] = TypeRecord{dataType, create};
    return true;
}

bool unregisterObjectType(uint32_t dataType)
{
    const int32_t at = findType(dataType);
    if (at < 0) {
        return false;
    }
    // The last record fills the gap: removing the first of A, B, C leaves C, B.
    gTypes[at] = gTypes[--gTypeCount];
    return true;
}

bool isObjectTypeRegistered(uint32_t dataType) { return findType(dataType) >= 0; }

Object* createObjectByType(uint32_t dataType)
{
    const int32_t at = findType(dataType);
    // Null can mean an unregistered type or a creation function that returned null.
    return at >= 0 ? gTypes[at].myCreate() : nullptr;
}

ObjectFactoryService::ObjectFactoryService() : Service(ServiceId_ObjectFactory) {}

ObjectFactoryService::~ObjectFactoryService() = default;

bool ObjectFactoryService::create(uint32_t dataType, Object** outObject)
{
    Object* object = createObjectByType(dataType);
    if (outObject != nullptr) {
        *outObject = object;
    }
    return object != nullptr;
}
