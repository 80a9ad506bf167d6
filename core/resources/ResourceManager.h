// ResourceManager: loads resources by 32-bit id and keeps each with a use count.
//
// Id bits: 31, or 30 as the highest set bit, mark a direct id (made from a name; no archive
// data); 29 (ResourceId_InPack) an entry of a pack resource; 24-28 the kind; 16-23 the sub-id;
// 0-14 the key. Kind 6 with sub-id 1 is an alias: its key indexes the directory's alias words
// (one level, no chains). Kind 6 with sub-id 0 (composite images) is not supported: it loads
// nothing. An in-pack id with sub-id 0xFF names the current language's pack, any other sub-id
// the listed pack whose low 15 bits equal it. Id 0 is no resource.
//
// Each successful load of a mapped resource adds one use (result 4 when it was loaded already);
// each release takes one away, and the resource is deleted at 0. Release and delete take the id
// under which a resource is mapped: they do not resolve aliases. Results: 0 failed, 1 made
// without data, 3 loaded from data, 4 already loaded. A failed reload adds no use.
//
// The directory (archive entry 278) lists aliases, languages (pack id, opaque data and a UTF-8
// name each) and packs. It is outside input: counts that do not fit in the entry fail the open.
// No lock: the manager and the archive belong to the main thread. Work for another thread goes
// through a DetachedLoad: the main thread reads the entry and makes the object, the other thread
// only decodes into that object, and the main thread maps the result once the other has ended.
#pragma once

#include "core/containers/IntHashMap.h"
#include "core/base/PrioritizedObject.h"
#include "core/resources/ResourceTypes.h"

#include <cstdint>

class DataInput;
class ResourceArchive;

constexpr uint32_t TypeId_ResourceDirectory = 0x7F5DF373u;
constexpr uint32_t TypeId_ResourceManager = 0xDF375FA4u;
constexpr uint32_t ArchiveEntry_Directory = 278;
constexpr uint32_t ResourceKind_Text = 1;
constexpr uint32_t ResourceKind_Alias = 6;
constexpr uint32_t ResourceSub_CurrentLanguage = 0xFF;

inline bool isDirectId(uint32_t id) { return (id & 0xC0000000u) != 0; }
inline uint32_t resourceKind(uint32_t id) { return (id >> 24) & 0x1F; }
inline uint32_t resourceSubId(uint32_t id) { return (id >> 16) & 0xFF; }
inline uint32_t resourceKey(uint32_t id) { return id & 0x7FFF; }

// A list of requests ends with the first whose id is 0 (or whose name is null).
struct ResourceRequest {
    uint32_t myDataType;
    DataInput* myStream;
    uint32_t myId;
};

struct ResourceNameRequest {
    uint32_t myDataType;
    DataInput* myStream;
    const char* myName;
};

struct ResourceWideNameRequest {
    uint32_t myDataType;
    DataInput* myStream;
    const char16_t* myName;
};

class ResourceDirectory : public PrioritizedObject {
public:
    ResourceDirectory();
    ~ResourceDirectory() override;

    virtual bool open(ResourceArchive* archive, int32_t bucketHint, int32_t poolBlock, bool growable);
    virtual void close();
    virtual bool add(Resource* resource);
    virtual bool remove(Resource* resource);
    virtual bool removeById(uint32_t id);
    virtual int32_t loadById(Resource** out, uint32_t id, uint32_t dataType, DataInput* stream) = 0;
    virtual int32_t loadByWideName(const ResourceWideNameRequest& request, Resource** out);
    virtual int32_t loadByName(const ResourceNameRequest& request, Resource** out);
    virtual int32_t loadRequest(const ResourceRequest& request, Resource** out);
    virtual int32_t load(uint32_t id, Resource** out);
    virtual bool loadWideNameList(const ResourceWideNameRequest* requests);
    virtual bool loadNameList(const ResourceNameRequest* requests);
    virtual bool loadRequestList(const ResourceRequest* requests);
    virtual bool loadList(const uint32_t* ids);
    virtual bool getByName(const char* name, Resource** out);
    virtual bool get(uint32_t id, Resource** out);
    virtual bool release(Resource** resource);
    virtual bool releaseByName(const char* name);
    virtual bool releaseById(uint32_t id);
    virtual bool releaseList(const uint32_t* ids);
    virtual bool deleteByName(const char* name);
    virtual bool deleteById(uint32_t id);
    virtual bool deleteAll();
    virtual bool deleteList(const uint32_t* ids);

    // Releases the current language's pack, then loads language i's; false when i >= count or
    // the pack does not load (its id stays current).
    bool selectLanguage(uint32_t index);
    void releaseLanguagePack();
    uint32_t languageCount() const { return myLanguageCount; }
    // The decoded name, null when index >= count.
    const char16_t* languageName(uint32_t index) const;
    uint32_t currentLanguagePackId() const { return myCurrentPackId; }
    void setLocalisationTest(bool on) { myLocalisationTest = on; }
    bool localisationTest() const { return myLocalisationTest; }

    // An alias (kind 6, sub-id 1) becomes its alias word (0 when the key is out of range).
    uint32_t resolveId(uint32_t id) const;
    // The pack id an in-pack id names, 0 when none.
    uint32_t packIdForId(uint32_t id) const;

    ResourceArchive* archive() const { return myArchive; }
    uint32_t aliasCount() const { return myAliasCount; }
    uint32_t packCount() const { return myPackCount; }
    const uint32_t* packIds() const { return myPackIds; }
    const uint8_t* languageData(uint32_t index) const;
    uint32_t languageDataSize() const { return myLanguageDataSize; }

    ResourceDirectory(const ResourceDirectory&) = delete;
    ResourceDirectory& operator=(const ResourceDirectory&) = delete;

protected:
    bool readDirectory(DataInput& stream);
    void freeTables();

    IntHashMap myMap;
    ResourceArchive* myArchive;  // not owned
    uint32_t myCurrentPackId;
    uint32_t myLanguageCount;
    uint32_t myLanguageDataSize;
    uint32_t myLanguageNameSize;
    uint32_t* myLanguagePackIds;
    uint8_t* myLanguageData;
    uint8_t* myNameScratch;
    char16_t* myLanguageNames;
    uint32_t myPackCount;
    uint32_t* myPackIds;
    uint32_t myAliasCount;
    uint32_t* myAliases;
    bool myLocalisationTest;
};

// One resource loaded in three steps: ResourceManager::beginDetachedLoad (main thread) reads the
// entry's bytes into the load and makes the resource object; run (any one thread) decodes them
// into that object and touches nothing outside the load; ResourceManager::finishDetachedLoad
// (main thread, after run has ended) maps the result. What is not finished is freed by clear
// and by the destructor.
class DetachedLoad {
public:
    DetachedLoad();
    ~DetachedLoad();

    void run();
    void clear();

    DetachedLoad(const DetachedLoad&) = delete;
    DetachedLoad& operator=(const DetachedLoad&) = delete;

private:
    friend class ResourceManager;

    uint32_t myId;
    uint32_t myDataType;
    uint8_t* myBytes;
    uint32_t mySize;
    Resource* myResource;  // owned until finished
    int32_t myResult;
    bool myAlreadyMapped;  // the id was loaded already: finishing adds a use
};

class ResourceManager : public ResourceDirectory {
public:
    ResourceManager();
    // The owner calls close first.
    ~ResourceManager() override;

    // The game opens with (archive, 500, 33, true).
    bool open(ResourceArchive* archive, int32_t bucketHint, int32_t poolBlock, bool growable) override;
    void close() override;
    bool add(Resource* resource) override;
    bool remove(Resource* resource) override;
    bool removeById(uint32_t id) override;
    int32_t loadById(Resource** out, uint32_t id, uint32_t dataType, DataInput* stream) override;
    int32_t loadByWideName(const ResourceWideNameRequest& request, Resource** out) override;
    int32_t loadByName(const ResourceNameRequest& request, Resource** out) override;
    int32_t loadRequest(const ResourceRequest& request, Resource** out) override;
    int32_t load(uint32_t id, Resource** out) override;
    bool loadWideNameList(const ResourceWideNameRequest* requests) override;
    bool loadNameList(const ResourceNameRequest* requests) override;
    bool loadRequestList(const ResourceRequest* requests) override;
    bool loadList(const uint32_t* ids) override;
    bool getByName(const char* name, Resource** out) override;
    bool get(uint32_t id, Resource** out) override;
    bool release(Resource** resource) override;
    bool releaseByName(const char* name) override;
    bool releaseById(uint32_t id) override;
    bool releaseList(const uint32_t* ids) override;
    bool deleteByName(const char* name) override;
    bool deleteById(uint32_t id) override;
    bool deleteAll() override;
    bool deleteList(const uint32_t* ids) override;

    // Loads the object (which the caller made) and adds it; 0 leaves it with the caller.
    int32_t loadAndAdd(Resource* resource, uint32_t id, DataInput* stream, uint32_t dataType);
    int32_t registerNamedResource(Resource* resource, const char* name, DataInput* stream, uint32_t dataType);

    // The resource mapped under the id (loaded or not), or null; no use is added.
    Resource* mapped(uint32_t id) const;

    // The first step of a DetachedLoad of an archive or pack entry: false (the load stays empty,
    // and finishing it fails) when the id names no entry, its bytes cannot be read, memory runs
    // out, or it is mapped but not loaded.
    bool beginDetachedLoad(uint32_t id, DetachedLoad& load);
    // Maps what the load decoded (one use, as load gives) or, when the id was mapped meanwhile,
    // adds a use to that one instead; the load is empty afterwards. Results as load's.
    int32_t finishDetachedLoad(DetachedLoad& load, Resource** out);
};

// The manager of the current game root, or null.
ResourceManager* findResourceManager();

// Makes loadPropertiesFile read archive entry 0 when "properties.dat" is missing (null: no
// fallback). The archive must outlive the setting.
void setArchivePropertiesFallback(ResourceArchive* archive);
