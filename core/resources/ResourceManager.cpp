/*
 * Keeps loaded resources in a map by id, counts their uses and decides where the bytes of each
 * load come from. Requests by id, name or list end in loadById, which resolves aliases, hands back
 * a resource that is already loaded, or makes an object for a data type and loads it from the
 * caller's stream, a pack or the archive. ResourceDirectory holds the alias, language and pack
 * tables read from the archive's directory entry, and ResourceManager adds loading, ownership and
 * release on top. A load can also be split into beginDetachedLoad, DetachedLoad::run and
 * finishDetachedLoad, called in that order, so that decoding happens away from the map.
 */
#include "core/resources/ResourceManager.h"

#include "core/resources/EntryInputStream.h"
#include "core/runtime/GameRootBase.h"
#include "core/base/Identifier.h"
#include "core/streams/MemoryInputStream.h"
#include "core/runtime/ObjectFactory.h"
#include "core/files/Properties.h"
#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourcePack.h"
#include "core/runtime/Service.h"
#include "core/runtime/TaskList.h"
#include "core/base/Text.h"

#include <cstring>
#include <new>

namespace {

// Sub id of an alias that indexes the alias table; an alias with sub id 0 is a composite image,
// which loads refuse.
constexpr uint32_t AliasSub = 1;

// Reads count 32-bit words into a new array; false (null) when the stream cannot hold them or
// memory runs out. A count of 0 gives null and true.
bool readWords(DataInput& stream, uint32_t count, uint32_t** out)
{
    *out = nullptr;
    if (count == 0)
        return true;
    // Dividing what is available avoids the overflow of count * 4, which for count 0x40000001
    // would wrap to 4. It also keeps a damaged count from sizing a huge allocation.
    if (stream.available() / 4 < count)
        return false;
    uint32_t* words = new (std::nothrow) uint32_t[count];
    if (words == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        words[i] = stream.readU32();
    *out = words;
    return true;
}

Resource* createResourceObject(uint32_t dataType)
{
    // Stays null when nothing is made for the type, and callers treat null as a failed load.
    Object* object = nullptr;
    ObjectFactoryService* factory = static_cast<ObjectFactoryService*>(findService(ServiceId_ObjectFactory));
    if (factory != nullptr)
        factory->create(dataType, &object);
    else
        object = createObjectByType(dataType);
    // The factory makes only resource classes; anything else is refused, not cast.
    if (object != nullptr && dynamic_cast<Resource*>(object) == nullptr) {
        delete object;
        return nullptr;
    }
    return static_cast<Resource*>(object);
}

}  // namespace

// --- ResourceDirectory ---------------------------------------------------------------------------

ResourceDirectory::ResourceDirectory()
    : myArchive(nullptr), myCurrentPackId(0), myLanguageCount(0), myLanguageDataSize(0), myLanguageNameSize(0),
      myLanguagePackIds(nullptr), myLanguageData(nullptr), myNameScratch(nullptr), myLanguageNames(nullptr),
      myPackCount(0), myPackIds(nullptr), myAliasCount(0), myAliases(nullptr), myLocalisationTest(false)
{
    setTypeId(TypeId_ResourceDirectory);
}

ResourceDirectory::~ResourceDirectory() { freeTables(); }

// Leaves the pointers null and the counts 0, so it can run again and every lookup then finds empty
// tables. The archive pointer and the current pack id are not touched; ResourceManager::close
// resets those.
void ResourceDirectory::freeTables()
{
    delete[] myLanguagePackIds;
    delete[] myLanguageData;
    delete[] myNameScratch;
    delete[] myLanguageNames;
    delete[] myPackIds;
    delete[] myAliases;
    myLanguagePackIds = nullptr;
    myLanguageData = nullptr;
    myNameScratch = nullptr;
    myLanguageNames = nullptr;
    myPackIds = nullptr;
    myAliases = nullptr;
    myLanguageCount = 0;
    myLanguageDataSize = 0;
    myLanguageNameSize = 0;
    myPackCount = 0;
    myAliasCount = 0;
}

// Reads the tables in their stored order: aliases, the three language sizes with their tables,
// then pack ids. Each count is stored only after its array is in place, so a lookup bounded by the
// count never meets a missing array. On false, whatever was already read stays allocated until
// freeTables.
bool ResourceDirectory::readDirectory(DataInput& stream)
{
    const uint32_t aliasCount = stream.readU32();
    if (!readWords(stream, aliasCount, &myAliases))
        return false;
    myAliasCount = aliasCount;
    const uint32_t n = stream.readU32();
    const uint32_t m = stream.readU32();
    const uint32_t k = stream.readU32();
    if (n != 0 && m != 0) {
        // n pack ids, n * m data bytes and n * k name bytes must all be in the entry.
        const uint64_t need =
            static_cast<uint64_t>(n) * 4 + static_cast<uint64_t>(n) * m + static_cast<uint64_t>(n) * k;
        // For example, 3 languages with 4 data bytes and 16 name bytes each need 12 + 12 + 48 = 72
        // bytes.
        if (need > stream.available())
            return false;
        if (!readWords(stream, n, &myLanguagePackIds))
            return false;
        myLanguageData = new (std::nothrow) uint8_t[static_cast<size_t>(n) * m];
        if (myLanguageData == nullptr)
            return false;
        stream.read(myLanguageData, n * m);
        // With name size 0 the name table stays null and languageName answers null, while the
        // language data still works.
        if (k != 0) {
            myNameScratch = new (std::nothrow) uint8_t[k];
            myLanguageNames = new (std::nothrow) char16_t[static_cast<size_t>(n) * k];
            if (myNameScratch == nullptr || myLanguageNames == nullptr)
                return false;
            // Each language owns a fixed slot of k units, and clearing them first leaves zeros
            // wherever the decoder writes nothing. A slot of k units is enough because k bytes of
            // UTF-8 never decode to more than k UTF-16 units.
            std::memset(myLanguageNames, 0, static_cast<size_t>(n) * k * sizeof(char16_t));
            for (uint32_t i = 0; i < n; ++i) {
                stream.read(myNameScratch, k);
                decodeUtf8(myNameScratch, static_cast<int32_t>(k), myLanguageNames + static_cast<size_t>(i) * k,
                           static_cast<int32_t>(k));
            }
        }
        myLanguageCount = n;
        myLanguageDataSize = m;
        myLanguageNameSize = k;
    }
    const uint32_t packCount = stream.readU32();
    if (!readWords(stream, packCount, &myPackIds))
        return false;
    myPackCount = packCount;
    return true;
}

// Reads the tables only and ignores the map sizes; the manager's own open sets up the map first.
// After a failure, close frees what was read.
bool ResourceDirectory::open(ResourceArchive* archive, int32_t /*bucketHint*/, int32_t /*poolBlock*/, bool /*growable*/)
{
    myArchive = archive;
    EntryInputStream stream;
    return stream.openArchiveEntry(archive, ArchiveEntry_Directory, true) && readDirectory(stream);
}

void ResourceDirectory::close() { freeTables(); }

// Only maps the resource; the manager's version also sets the owner and counts a use.
bool ResourceDirectory::add(Resource* resource)
{
    return resource != nullptr && myMap.insert(resource->id(), resource);
}

bool ResourceDirectory::remove(Resource* resource)
{
    return resource != nullptr && myMap.removeEntry(resource->id(), resource);
}

bool ResourceDirectory::removeById(uint32_t id) { return myMap.remove(id); }

// A plain directory loads and frees nothing: from here to deleteList the answer is failure, and
// the out pointers are left unwritten.
int32_t ResourceDirectory::loadByWideName(const ResourceWideNameRequest&, Resource**) { return 0; }
int32_t ResourceDirectory::loadByName(const ResourceNameRequest&, Resource**) { return 0; }
int32_t ResourceDirectory::loadRequest(const ResourceRequest&, Resource**) { return 0; }
int32_t ResourceDirectory::load(uint32_t, Resource**) { return 0; }
bool ResourceDirectory::loadWideNameList(const ResourceWideNameRequest*) { return false; }
bool ResourceDirectory::loadNameList(const ResourceNameRequest*) { return false; }
bool ResourceDirectory::loadRequestList(const ResourceRequest*) { return false; }
bool ResourceDirectory::loadList(const uint32_t*) { return false; }
bool ResourceDirectory::release(Resource**) { return false; }
bool ResourceDirectory::releaseByName(const char*) { return false; }
bool ResourceDirectory::releaseById(uint32_t) { return false; }
bool ResourceDirectory::releaseList(const uint32_t*) { return false; }
bool ResourceDirectory::deleteByName(const char*) { return false; }
bool ResourceDirectory::deleteById(uint32_t) { return false; }
bool ResourceDirectory::deleteAll() { return false; }
bool ResourceDirectory::deleteList(const uint32_t*) { return false; }

bool ResourceDirectory::getByName(const char* name, Resource** out)
{
    return name != nullptr && get(nameToId(name), out);
}

// A lookup that adds no use, so the caller owes no release for what it gets. A mapped resource
// that is not loaded counts as absent.
bool ResourceDirectory::get(uint32_t id, Resource** out)
{
    void* value = nullptr;
    Resource* found = myMap.find(resolveId(id), &value) ? static_cast<Resource*>(value) : nullptr;
    if (found != nullptr && !found->isLoaded())
        found = nullptr;
    if (out != nullptr)
        *out = found;
    return found != nullptr;
}

// Follows one alias step and does not resolve the result again. With 5 aliases, key 2 gives the id
// stored at index 2, while key 5 gives 0, which the load functions refuse. Other ids come back
// unchanged.
uint32_t ResourceDirectory::resolveId(uint32_t id) const
{
    if (isDirectId(id) || resourceKind(id) != ResourceKind_Alias || resourceSubId(id) != AliasSub)
        return id;
    const uint32_t key = resourceKey(id);
    return key < myAliasCount ? myAliases[key] : 0;
}

// Finds the pack that holds an id, or 0 when the id is not in a pack, no pack matches or no
// language is selected.
uint32_t ResourceDirectory::packIdForId(uint32_t id) const
{
    if (!isInPackId(id))
        return 0;
    const uint32_t sub = resourceSubId(id);
    if (sub == ResourceSub_CurrentLanguage)
        return myCurrentPackId;
    for (uint32_t i = 0; i < myPackCount; ++i) {
        // A pack serves the sub id equal to the low 15 bits of its own id, so a pack id ending in
        // 0x0003 serves sub id 3. The first match wins.
        if ((myPackIds[i] & 0x7FFF) == sub)
            return myPackIds[i];
    }
    return 0;
}

void ResourceDirectory::releaseLanguagePack()
{
    // Gives back the one use that selectLanguage took; the pack survives if others still use it.
    if (myCurrentPackId != 0)
        releaseById(myCurrentPackId);
    myCurrentPackId = 0;
}

bool ResourceDirectory::selectLanguage(uint32_t index)
{
    // The old pack goes before the index is checked, so an index out of range leaves no language
    // selected.
    releaseLanguagePack();
    if (index >= myLanguageCount)
        return false;
    myCurrentPackId = myLanguagePackIds[index];
    Resource* pack = nullptr;
    // A pack that was already loaded answers ResourceLoad_AlreadyLoaded, which counts as success
    // here.
    return load(myCurrentPackId, &pack) != ResourceLoad_Failed;
}

const char16_t* ResourceDirectory::languageName(uint32_t index) const
{
    if (index >= myLanguageCount || myLanguageNames == nullptr)
        return nullptr;
    // Names lie in slots of equal size: with a name size of 16, language 2 starts at unit 32.
    return myLanguageNames + static_cast<size_t>(index) * myLanguageNameSize;
}

const uint8_t* ResourceDirectory::languageData(uint32_t index) const
{
    if (index >= myLanguageCount || myLanguageData == nullptr)
        return nullptr;
    return myLanguageData + static_cast<size_t>(index) * myLanguageDataSize;
}

// --- ResourceManager -----------------------------------------------------------------------------

namespace {

// How a task list finds the task of an entry that names a resource: the loaded resource of the
// id, else loaded now; it stays loaded, the list does not release it.
TimerTask* resolveTaskByResourceManager(uint32_t resourceId)
{
    ResourceManager* manager = findResourceManager();
    if (manager == nullptr) {
        return nullptr;
    }
    Resource* resource = nullptr;
    // get comes first because it adds no use: resolving the same task again and again does not
    // raise the count, and only the first load does.
    if (!manager->get(resourceId, &resource) && manager->load(resourceId, &resource) == ResourceLoad_Failed) {
        return nullptr;
    }
    return resource != nullptr ? resource->taskPayload() : nullptr;
}

}  // namespace

ResourceManager::ResourceManager()
{
    setTypeId(TypeId_ResourceManager);
    // The resolver looks the manager up through the game root on each call, so it holds no pointer
    // to this object.
    setDefaultTaskResolver(resolveTaskByResourceManager);
}

ResourceManager::~ResourceManager()
{
    // Resources still mapped would call back into a manager that is going away.
    deleteAll();
}

bool ResourceManager::open(ResourceArchive* archive, int32_t bucketHint, int32_t poolBlock, bool growable)
{
    close();
    myArchive = archive;
    // The map has to be ready before anything is added. If this or the directory read fails, close
    // undoes the steps already taken and the manager ends up empty.
    if (!myMap.init(bucketHint, poolBlock, growable)) {
        close();
        return false;
    }
    EntryInputStream stream;
    if (!stream.openArchiveEntry(archive, ArchiveEntry_Directory, true) || !readDirectory(stream)) {
        close();
        return false;
    }
    return true;
}

void ResourceManager::close()
{
    // The order matters: the language pack is released while it can still be found by id, and the
    // resources are deleted before the map that holds the pointers to them is destroyed.
    releaseLanguagePack();
    deleteAll();
    myMap.destroy();
    myArchive = nullptr;
    freeTables();
    myCurrentPackId = 0;
    myLocalisationTest = false;
}

bool ResourceManager::add(Resource* resource)
{
    if (resource == nullptr || resource->owner() == this)
        return false;
    // Inserting first means that a refused resource keeps its owner and use count as they were.
    // After success the resource has one use more, which belongs to whoever asked for the load.
    if (!myMap.insert(resource->id(), resource))
        return false;
    resource->setOwner(this);
    resource->addUse();
    return true;
}

// Unmaps without deleting, so the caller is left holding the object, with no owner and use count
// 0. A resource of another owner is refused.
bool ResourceManager::remove(Resource* resource)
{
    if (resource == nullptr || resource->owner() != this)
        return false;
    resource->setOwner(nullptr);
    resource->setUseCount(0);
    myMap.removeEntry(resource->id(), resource);
    return true;
}

bool ResourceManager::removeById(uint32_t id) { return remove(mapped(id)); }

// Looks for exactly this id and returns the resource whether it is loaded or not; loadById and
// beginDetachedLoad resolve aliases before they call it.
Resource* ResourceManager::mapped(uint32_t id) const
{
    void* value = nullptr;
    return myMap.find(id, &value) ? static_cast<Resource*>(value) : nullptr;
}

// All single loads come through here. Success leaves the caller with one use to release, whether
// the resource was found, loaded again or newly made. On failure out is null and no object made
// here remains.
int32_t ResourceManager::loadById(Resource** out, uint32_t id, uint32_t dataType, DataInput* stream)
{
    if (out != nullptr)
        *out = nullptr;
    const uint32_t r = resolveId(id);
    // An alias beyond the end of the table also ends here, because resolveId turns it into 0.
    if (r == 0)
        return ResourceLoad_Failed;

    Resource* existing = mapped(r);
    // The caller's stream and data type are not looked at when the resource is already loaded.
    if (existing != nullptr && existing->isLoaded()) {
        existing->addUse();
        if (out != nullptr)
            *out = existing;
        return ResourceLoad_AlreadyLoaded;
    }

    // These live at function level because source may point at one of them until resource->load
    // has returned.
    EntryInputStream entry;
    MemoryInputStream memory;
    // Room for "0x", 8 digits and the final zero, 11 units, with one to spare: id 0x1234 becomes
    // "0x00001234".
    char16_t idText[12] = {};
    DataInput* source = nullptr;
    // Separates a source that was settled, even as null, from one still to be found. A direct id
    // may be loaded with no data at all, so a null source alone cannot mean that the archive
    // should be read.
    bool sourceChosen = false;
    uint32_t type = dataType;
    Resource* resource = existing;
    if (existing != nullptr) {
        // A mapped object that is not loaded loads again, with the caller's stream and type.
        source = stream;
        sourceChosen = stream != nullptr;
    } else {
        if (isDirectId(r)) {
            source = stream;
            sourceChosen = true;
        } else if (resourceKind(r) == ResourceKind_Alias && resourceSubId(r) == 0) {
            return ResourceLoad_Failed;  // composite images are not supported
        } else if (isInPackId(r) && stream != nullptr) {
            // A stream from the caller takes the place of the pack entry, and the caller's data
            // type then stands.
            source = stream;
            sourceChosen = true;
        } else if (isInPackId(r) && myLocalisationTest && resourceKind(r) == ResourceKind_Text &&
                   resourceSubId(r) == ResourceSub_CurrentLanguage) {
            // Every text of the current language shows its own id.
            formatWide(idText, 11, u"0x%8.8x", r);
            memory.setBuffer(idText, sizeof(idText));
            source = &memory;
            sourceChosen = true;
            type = TypeId_String;
        } else if (isInPackId(r)) {
            // The pack must have been loaded beforehand; it is only looked up here, and no use of
            // it is taken.
            Resource* packResource = nullptr;
            const uint32_t packId = packIdForId(r);
            if (packId == 0 || !get(packId, &packResource))
                return ResourceLoad_Failed;
            const ResourcePack* pack = resourcePack(packResource);
            if (pack == nullptr || !entry.openPackEntry(pack, r, true))
                return ResourceLoad_Failed;
            source = &entry;
            sourceChosen = true;
            // The pack stores the type with the entry, so the caller's data type is replaced.
            type = pack->extraValue(r);
        } else {
            // The entry table supplies the type and the bytes follow from the archive entry opened
            // below. Without an archive the type is 0.
            type = myArchive != nullptr ? myArchive->entryType(r) : 0;
        }
        resource = createResourceObject(type);
        if (resource == nullptr)
            return ResourceLoad_Failed;
    }

    // A mapped direct id that is loaded again without a stream also arrives with no source chosen;
    // the second test keeps it away from the archive, and it loads from null.
    if (!sourceChosen && !isDirectId(r)) {
        entry.openArchiveEntry(myArchive, r, true);
        source = &entry;
    }
    const int32_t result = resource->load(r, source, type);
    if (result == ResourceLoad_Failed) {
        // Only an object made by this call is deleted. One that was already mapped stays in the
        // map, since others may hold pointers to it.
        if (existing == nullptr) {
            resource->unload();
            delete resource;
        }
        return ResourceLoad_Failed;
    }
    if (existing == nullptr) {
        // add counts the caller's use, so the other branch has to count it by itself.
        if (!add(resource)) {
            delete resource;
            return ResourceLoad_Failed;
        }
    } else {
        existing->addUse();
    }
    if (out != nullptr)
        *out = resource;
    return result;
}

int32_t ResourceManager::load(uint32_t id, Resource** out) { return loadById(out, id, 0, nullptr); }

int32_t ResourceManager::loadRequest(const ResourceRequest& request, Resource** out)
{
    return loadById(out, request.myId, request.myDataType, request.myStream);
}

int32_t ResourceManager::loadByName(const ResourceNameRequest& request, Resource** out)
{
    // Cleared here as well because a null name returns before loadById can do it.
    if (out != nullptr)
        *out = nullptr;
    if (request.myName == nullptr)
        return ResourceLoad_Failed;
    return loadById(out, nameToId(request.myName), request.myDataType, request.myStream);
}

int32_t ResourceManager::loadByWideName(const ResourceWideNameRequest& request, Resource** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (request.myName == nullptr)
        return ResourceLoad_Failed;
    return loadById(out, wideNameToId(request.myName), request.myDataType, request.myStream);
}

// The list ends at a null name, and a null list answers true. The pointers are not handed back,
// but each resource loaded keeps one use that the caller must release later.
bool ResourceManager::loadWideNameList(const ResourceWideNameRequest* requests)
{
    bool all = true;
    for (; requests != nullptr && requests->myName != nullptr; ++requests) {
        Resource* out = nullptr;
        // The load stands left of && so that it runs even after an earlier failure: if the first
        // of two fails, the second is still loaded and the answer is false.
        all = loadByWideName(*requests, &out) != ResourceLoad_Failed && all;
    }
    return all;
}

bool ResourceManager::loadNameList(const ResourceNameRequest* requests)
{
    bool all = true;
    for (; requests != nullptr && requests->myName != nullptr; ++requests) {
        Resource* out = nullptr;
        all = loadByName(*requests, &out) != ResourceLoad_Failed && all;
    }
    return all;
}

bool ResourceManager::loadRequestList(const ResourceRequest* requests)
{
    bool all = true;
    // Id 0 ends the list, which works because no load of id 0 can succeed.
    for (; requests != nullptr && requests->myId != 0; ++requests) {
        Resource* out = nullptr;
        all = loadRequest(*requests, &out) != ResourceLoad_Failed && all;
    }
    return all;
}

bool ResourceManager::loadList(const uint32_t* ids)
{
    bool all = true;
    // Ends at id 0 like releaseList, so one array can serve both calls.
    for (; ids != nullptr && *ids != 0; ++ids) {
        Resource* out = nullptr;
        all = load(*ids, &out) != ResourceLoad_Failed && all;
    }
    return all;
}

bool ResourceManager::getByName(const char* name, Resource** out)
{
    if (out != nullptr)
        *out = nullptr;
    return name != nullptr && get(nameToId(name), out);
}

bool ResourceManager::get(uint32_t id, Resource** out) { return ResourceDirectory::get(id, out); }

// Gives up one use and deletes the resource when none is left. After two loads the first release
// only lowers the count, and the second deletes the object and sets the caller's pointer to null.
// While uses remain, the pointer is left as it was.
bool ResourceManager::release(Resource** resource)
{
    if (resource == nullptr || *resource == nullptr || (*resource)->id() == 0)
        return false;
    Resource* r = *resource;
    r->dropUse();
    if (r->useCount() > 0)
        return true;
    // Unmapped and without an owner before the delete, so the destructor has no map left to leave.
    if (r->owner() == this)
        myMap.removeEntry(r->id(), r);
    r->setOwner(nullptr);
    delete r;
    *resource = nullptr;
    return true;
}

bool ResourceManager::releaseById(uint32_t id)
{
    Resource* r = mapped(id);
    // Only the local pointer is set to null; other pointers to the resource are invalid once its
    // last use is gone.
    return r != nullptr && release(&r);
}

bool ResourceManager::releaseByName(const char* name) { return name != nullptr && releaseById(nameToId(name)); }

bool ResourceManager::releaseList(const uint32_t* ids)
{
    // The answer is that of the last id alone, and false for a null or empty list.
    bool last = false;
    for (; ids != nullptr && *ids != 0; ++ids)
        last = releaseById(*ids);
    return last;
}

// Ignores the use count, so every pointer to the resource becomes invalid. The answer is true for
// an unmapped id too, since deleting null does nothing.
bool ResourceManager::deleteById(uint32_t id)
{
    delete mapped(id);  // its destructor unmaps it
    return true;
}

bool ResourceManager::deleteByName(const char* name) { return name != nullptr && deleteById(nameToId(name)); }

bool ResourceManager::deleteList(const uint32_t* ids)
{
    bool last = false;
    for (; ids != nullptr && *ids != 0; ++ids)
        last = deleteById(*ids);
    return last;
}

bool ResourceManager::deleteAll()
{
    // A map that was never set up, or was already destroyed, has no buckets and nothing to delete.
    if (myMap.bucketCount() == 0)
        return true;
    uint32_t key = 0;
    void* value = nullptr;
    // Each turn takes the entry out of the map before the object is deleted and then starts again
    // from the front, so no position in the map is held across a destructor. Clearing the owner
    // keeps that destructor from reaching back into the map.
    while (myMap.takeFirst(&key, &value)) {
        Resource* r = static_cast<Resource*>(value);
        r->setOwner(nullptr);
        delete r;
    }
    return true;
}

// Loads and maps an object that the caller made. On failure the object still belongs to the
// caller: it is not deleted, and if only the mapping failed its payload is unloaded. On success
// the map holds it with one use added.
int32_t ResourceManager::loadAndAdd(Resource* resource, uint32_t id, DataInput* stream, uint32_t dataType)
{
    if (resource == nullptr)
        return ResourceLoad_Failed;
    const int32_t result = resource->load(id, stream, dataType);
    if (result == ResourceLoad_Failed)
        return ResourceLoad_Failed;
    if (!add(resource)) {
        resource->unload();
        return ResourceLoad_Failed;
    }
    return result;
}

int32_t ResourceManager::registerNamedResource(Resource* resource, const char* name, DataInput* stream,
                                               uint32_t dataType)
{
    if (name == nullptr)
        return ResourceLoad_Failed;
    return loadAndAdd(resource, nameToId(name), stream, dataType);
}

// --- DetachedLoad --------------------------------------------------------------------------------

DetachedLoad::DetachedLoad()
    : myId(0), myDataType(0), myBytes(nullptr), mySize(0), myResource(nullptr), myResult(ResourceLoad_Failed),
      myAlreadyMapped(false)
{}

DetachedLoad::~DetachedLoad() { clear(); }

// Drops whatever has not been handed over to the manager and makes the object ready for another
// load. The result returns to failed, so finishing a load that never ran fails as well.
void DetachedLoad::clear()
{
    delete[] myBytes;
    if (myResource != nullptr) {
        myResource->unload();
        delete myResource;
    }
    myId = 0;
    myDataType = 0;
    myBytes = nullptr;
    mySize = 0;
    myResource = nullptr;
    myResult = ResourceLoad_Failed;
    myAlreadyMapped = false;
}

// The decoding step uses only this object's own bytes and resource and never the manager's map,
// which is what lets it run apart from the other two steps. It returns at once when begin found
// the resource already loaded, since there are no bytes.
void DetachedLoad::run()
{
    if (myResource == nullptr || myBytes == nullptr)
        return;
    MemoryInputStream memory;
    memory.setBuffer(myBytes, mySize);
    myResult = myResource->load(myId, &memory, myDataType);
    // The raw bytes are not needed after decoding, and the null pointer makes a second run do
    // nothing.
    delete[] myBytes;
    myBytes = nullptr;
    mySize = 0;
}

// Reads the stored bytes and makes an empty resource, but maps nothing. Direct ids, composite
// images and resources that are mapped but not loaded are refused. Every false answer leaves load
// cleared.
bool ResourceManager::beginDetachedLoad(uint32_t id, DetachedLoad& load)
{
    load.clear();
    const uint32_t r = resolveId(id);
    if (r == 0 || isDirectId(r) || (resourceKind(r) == ResourceKind_Alias && resourceSubId(r) == 0))
        return false;
    if (Resource* existing = mapped(r)) {
        if (!existing->isLoaded())
            return false;
        load.myId = r;
        // No use is taken yet; finishDetachedLoad looks the resource up again and takes it then.
        load.myAlreadyMapped = true;
        return true;
    }
    EntryInputStream entry;
    uint32_t type = 0;
    if (isInPackId(r)) {
        Resource* packResource = nullptr;
        const uint32_t packId = packIdForId(r);
        // As in loadById, the pack must already be loaded and no use of it is taken.
        const ResourcePack* pack = packId != 0 && get(packId, &packResource) ? resourcePack(packResource) : nullptr;
        if (pack == nullptr || !entry.openPackEntry(pack, r, true))
            return false;
        type = pack->extraValue(r);
    } else {
        if (myArchive == nullptr || !entry.openArchiveEntry(myArchive, r, true))
            return false;
        type = myArchive->entryType(r);
    }
    const uint32_t size = entry.available();
    // An empty entry still gets a 1-byte block, with mySize 0, because run takes a null block to
    // mean that there is nothing to decode.
    uint8_t* bytes = new (std::nothrow) uint8_t[size != 0 ? size : 1];
    if (bytes == nullptr)
        return false;
    entry.read(bytes, size);
    // After a read error no object is made, so one test covers both failures and the bytes are
    // freed in one place.
    Resource* resource = entry.hasError() ? nullptr : createResourceObject(type);
    if (resource == nullptr) {
        delete[] bytes;
        return false;
    }
    load.myId = r;
    load.myDataType = type;
    load.myBytes = bytes;
    load.mySize = size;
    load.myResource = resource;
    return true;
}

int32_t ResourceManager::finishDetachedLoad(DetachedLoad& load, Resource** out)
{
    if (out != nullptr)
        *out = nullptr;
    // The map is searched again because it may have changed since beginDetachedLoad.
    Resource* existing = load.myId != 0 ? mapped(load.myId) : nullptr;
    Resource* resource = load.myResource;
    int32_t result = load.myResult;
    if (existing != nullptr && existing->isLoaded()) {
        // Loaded before (or, while the other thread decoded, by this one): one use of that.
        existing->addUse();
        resource = existing;
        result = ResourceLoad_AlreadyLoaded;
    } else if (existing != nullptr || load.myAlreadyMapped || resource == nullptr || result == ResourceLoad_Failed ||
               !add(resource)) {
        // Reached also when a resource that was mapped at the start has gone since then: no bytes
        // were read for it, so there is nothing to map. add is the last test, so it runs only for
        // a decoded resource whose id is free.
        resource = nullptr;
        result = ResourceLoad_Failed;
    } else {
        load.myResource = nullptr;  // mapped: the manager has it now
    }
    // Also deletes a decoded object that lost to one mapped in the meantime, which is why the
    // mapped case has to null the pointer first.
    load.clear();
    if (out != nullptr)
        *out = resource;
    return result;
}

ResourceManager* findResourceManager()
{
    GameRootBase* root = gameRootBaseInstance();
    Object* object = root != nullptr ? root->resourceManagerObject() : nullptr;
    // An object of another type is treated as no manager, so the cast below only meets the right
    // class.
    if (object == nullptr || object->typeId() != TypeId_ResourceManager)
        return nullptr;
    return static_cast<ResourceManager*>(object);
}

namespace {

bool loadPropertiesFromArchive(Properties& properties, void* userData)
{
    EntryInputStream entry;
    // The fallback properties are the archive entry with id 0. The answer tells whether that entry
    // could be opened.
    if (!entry.openArchiveEntry(static_cast<ResourceArchive*>(userData), 0, true))
        return false;
    properties.load(entry);
    return true;
}

}  // namespace

// The archive pointer is handed over as plain user data, so the archive must outlive its use as a
// fallback; passing null takes the fallback away.
void setArchivePropertiesFallback(ResourceArchive* archive)
{
    if (archive == nullptr)
        setPropertiesFallback(nullptr, nullptr);
    else
        setPropertiesFallback(loadPropertiesFromArchive, archive);
}
