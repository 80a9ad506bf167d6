// Services: registration under their ids, lookup, unregistration, deletion with the root, the
// root's cached service slots, and the object factory's table of data types.
#include "core/math/Crc32.h"
#include "core/runtime/GameRootBase.h"
#include "core/containers/IntHashMap.h"
#include "core/runtime/ObjectFactory.h"
#include "core/math/Random.h"
#include "core/runtime/Service.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Two different ids, so that a test can show that a service registered under one is not found
// under the other.
constexpr uint32_t ServiceId_TestA = 0x5E000001u;
constexpr uint32_t ServiceId_TestB = 0x5E000002u;

// The Service base registers the object under the id it is given, so making one is enough to
// register it. The name tells several services apart in the log of deaths.
struct TestService : Service {
    TestService(uint32_t id, std::vector<uint32_t>* deaths, int32_t name = 0)
        : Service(id), myDeaths(deaths), myName(name)
    {}
    ~TestService() override
    {
        // A null log means that the test does not follow deletions. A log that is given must
        // outlive the service, since it is written here.
        if (myDeaths != nullptr) {
            myDeaths->push_back(static_cast<uint32_t>(myName));
        }
        delete myCompanion;
    }
    std::vector<uint32_t>* myDeaths;
    int32_t myName;
    Service* myCompanion = nullptr;  // deleted with this one
};

TEST(Service, RegistersWhenMadeAndUnregistersWhenDeleted)
{
    // The root comes first: registration goes into the current root's service map, and a service
    // made before it would not be registered.
    TestRoot root;
    EXPECT_EQ(findService(ServiceId_TestA), nullptr);
    TestService* a = new TestService(ServiceId_TestA, nullptr);
    EXPECT_EQ(a->typeId(), ServiceId_TestA);
    EXPECT_EQ(findService(ServiceId_TestA), a);
    EXPECT_EQ(findService(ServiceId_TestB), nullptr);
    delete a;
    EXPECT_EQ(findService(ServiceId_TestA), nullptr);
}

// Two services under one id: the newer is found; deleting either takes out its own entry, so
// the other stays registered and nothing freed is left in the map.
TEST(Service, TwoUnderOneIdEachTakeOutTheirOwnEntry)
{
    for (bool deleteOlderFirst : {true, false}) {
        TestRoot root;
        TestService* older = new TestService(ServiceId_TestA, nullptr);
        TestService* newer = new TestService(ServiceId_TestA, nullptr);
        // A lookup gives the newer registration while both exist; the older one is hidden, not
        // replaced.
        EXPECT_EQ(findService(ServiceId_TestA), newer);
        TestService* first = deleteOlderFirst ? older : newer;
        TestService* second = deleteOlderFirst ? newer : older;
        delete first;
        // Unregistering goes by the object as well as the id. Removing by id alone could take out
        // the other service's entry and leave the freed one to be found.
        EXPECT_EQ(findService(ServiceId_TestA), second);
        delete second;
        EXPECT_EQ(findService(ServiceId_TestA), nullptr);
    }
}

TEST(Service, EveryServiceLeftIsDeletedWithTheRoot)
{
    // Declared outside the block, because the services write to it while the root is being
    // destroyed.
    std::vector<uint32_t> deaths;
    {
        TestRoot root;
        // No pointer is kept: the service map is the only way left to reach this service, so its
        // death shows that the root went through the map.
        new TestService(ServiceId_TestA, &deaths, 1);
        TestService* b = new TestService(ServiceId_TestB, &deaths, 2);
        // One service deleting another in its destructor: each is deleted once.
        b->myCompanion = new TestService(0x5E000003u, &deaths, 3);
        new Random();
        new Crc32();
        new ObjectFactoryService();
        ASSERT_NE(findService(ServiceId_Random), nullptr);
        ASSERT_NE(findService(ServiceId_Crc32), nullptr);
        ASSERT_NE(findService(ServiceId_ObjectFactory), nullptr);
    }
    // Sorted because the order in which the root deletes its services is not part of the test,
    // only that each name appears once.
    std::sort(deaths.begin(), deaths.end());
    EXPECT_EQ(deaths, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(gameRootBaseInstance(), nullptr);
}

// deleteServices() removes the map as well as the services, so lookups give null and nothing can
// register until createServiceMap() is called again.
TEST(Service, DeleteServicesEmptiesAndDropsTheMap)
{
    TestRoot root;
    std::vector<uint32_t> deaths;
    new TestService(ServiceId_TestA, &deaths, 1);
    root.deleteServices();
    EXPECT_EQ(deaths, (std::vector<uint32_t>{1}));
    EXPECT_EQ(root.serviceMap(), nullptr);
    EXPECT_EQ(findService(ServiceId_TestA), nullptr);
    root.deleteServices();  // a second time finds nothing to do
    // A new map takes registrations again.
    ASSERT_TRUE(root.createServiceMap(20, 20, true));
    // Left for the root to delete, as a service in the new map is owned just like one in the
    // first.
    TestService* again = new TestService(ServiceId_TestA, nullptr);
    EXPECT_EQ(findService(ServiceId_TestA), again);
}

// Making and deleting a service must work without a root and with a root that has no map. The
// first block ends before the root is made, so that service is also destroyed without one.
TEST(Service, WithoutRootOrMapNothingIsRegistered)
{
    {
        TestService loose(ServiceId_TestA, nullptr);
        EXPECT_EQ(findService(ServiceId_TestA), nullptr);
    }
    TestRoot::Options options;
    options.myServiceMap = false;
    TestRoot root(options);
    // Declared after the root, so it is destroyed while the root still exists but has no map to be
    // removed from.
    TestService loose(ServiceId_TestA, nullptr);
    EXPECT_EQ(findService(ServiceId_TestA), nullptr);
}

// The slots are plain pointers beside the map. One service may fill several of them, as the
// display does here, and deleting it must clear each one that holds it, while the sound slot keeps
// its own service.
TEST(Service, DeletedServiceClearsTheRootsCacheSlots)
{
    TestRoot root;
    TestService* display = new TestService(ServiceId_Display, nullptr);
    TestService* sound = new TestService(ServiceId_Sound, nullptr);
    root.setCachedDisplay(display);
    root.setCachedGraphicsContext(display);
    root.setCachedSound(sound);
    delete display;
    EXPECT_EQ(root.cachedDisplay(), nullptr);
    EXPECT_EQ(root.cachedGraphicsContext(), nullptr);
    EXPECT_EQ(root.cachedSound(), sound);
    EXPECT_EQ(root.cachedFileSystem(), nullptr);
}

// The type id shows which creation function made an object, since the test sees only an Object
// pointer.
struct MadeByFactory : Object {
    static constexpr uint32_t TypeId_MadeByFactory = 0x0F0F0001u;
    MadeByFactory() { setTypeId(TypeId_MadeByFactory); }
};
struct OtherMade : Object {
    OtherMade() { setTypeId(0x0F0F0002u); }
};

// Creation functions hand over a new object that the caller must delete; null stands for a
// creation that failed.
Object* makeMade() { return new MadeByFactory(); }
Object* makeOther() { return new OtherMade(); }
Object* makeNothing() { return nullptr; }

TEST(ObjectFactory, MakesObjectsOfRegisteredDataTypesOnly)
{
    TestRoot root;
    ObjectFactoryService* factory = new ObjectFactoryService();
    EXPECT_EQ(findService(ServiceId_ObjectFactory), factory);
    const uint32_t surfaceType = 0x59EFBC42u;
    // The table can be used without a root, so its entries are not tied to this test's root. The
    // check makes sure that the type is free before the test relies on it.
    ASSERT_FALSE(isObjectTypeRegistered(surfaceType));
    ASSERT_TRUE(registerObjectType(surfaceType, makeMade));
    ASSERT_TRUE(registerObjectType(0xAAAA0001u, makeNothing));

    struct Case {
        uint32_t dataType;
        uint32_t madeTypeId;  // 0 = nothing made
    };
    const Case cases[] = {
        {surfaceType, MadeByFactory::TypeId_MadeByFactory},
        {0, 0},
        {1, 0},
        {0xAAAA0001u, 0},  // the creation function failed (out of memory)
    };
    for (const Case& c : cases) {
        Object* made = &root;  // must be overwritten
        // The result and the output must agree: success gives an object, while an unknown type or
        // a creator that returns null gives false and a null output.
        const bool ok = factory->create(c.dataType, &made);
        EXPECT_EQ(ok, c.madeTypeId != 0) << c.dataType;
        if (c.madeTypeId == 0) {
            EXPECT_EQ(made, nullptr);
        } else {
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->typeId(), c.madeTypeId);
        }
        // Failed cases leave null here, and deleting null does nothing, so one delete serves all
        // cases.
        delete made;
    }

    // A later registration replaces the earlier; unregistering forgets it.
    ASSERT_TRUE(registerObjectType(surfaceType, makeOther));
    Object* made = createObjectByType(surfaceType);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->typeId(), 0x0F0F0002u);
    delete made;
    EXPECT_TRUE(unregisterObjectType(surfaceType));
    EXPECT_TRUE(unregisterObjectType(0xAAAA0001u));
    // The second removal finds no entry and reports false, so the result tells whether something
    // was really removed.
    EXPECT_FALSE(unregisterObjectType(surfaceType));
    EXPECT_EQ(createObjectByType(surfaceType), nullptr);
    EXPECT_FALSE(registerObjectType(5, nullptr));
}

TEST(ObjectFactory, FullTableRefusesNewTypesButKeepsReplacing)
{
    std::vector<uint32_t> added;
    // Stops at the first refusal. The bound is one above the table's size, so the loop ends even
    // if the table never refuses, and the size check after it then fails.
    for (uint32_t t = 0xBB000000u; added.size() < static_cast<size_t>(ObjectFactoryMaxTypes) + 1; ++t) {
        if (!registerObjectType(t, makeMade)) {
            break;
        }
        added.push_back(t);
    }
    EXPECT_LE(added.size(), static_cast<size_t>(ObjectFactoryMaxTypes));
    EXPECT_FALSE(registerObjectType(0xBBFFFFFFu, makeMade));
    // A type already in the table needs no new slot, so its function can be replaced even when the
    // table is full.
    EXPECT_TRUE(registerObjectType(added.front(), makeOther));
    // The table outlives the test, so its slots are given back for the tests that follow.
    for (uint32_t t : added) {
        EXPECT_TRUE(unregisterObjectType(t));
    }
}

}  // namespace
