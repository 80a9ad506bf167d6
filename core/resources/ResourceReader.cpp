/*
 * Puts a stream over bytes from one of two sources: the blob of a resource loaded by id through a
 * manager, or a byte array attached directly.
 */
#include "core/resources/ResourceReader.h"

#include "core/resources/ResourceManager.h"

ResourceReader::ResourceReader(int32_t id, ResourceManager* manager)
    : myId(id), myManager(manager != nullptr ? manager : findResourceManager()), myStream(true)
{
    Resource* resource = nullptr;
    if (myManager != nullptr)
        myManager->load(static_cast<uint32_t>(id), &resource);
    const DataBlob* blob = resourceBlob(resource);
    if (blob != nullptr)
        myStream.setBuffer(blob->bytes(), blob->size());
}

ResourceReader::ResourceReader(const ByteArray& bytes) : myId(0), myManager(nullptr), myStream(true)
{
    myStream.setBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

ResourceReader::~ResourceReader() = default;

void ResourceReader::release()
{
    // A reader over a byte array has id 0 and no manager, so this does nothing for it.
    if (myId > 0 && myManager != nullptr)
        myManager->releaseById(static_cast<uint32_t>(myId));
}
