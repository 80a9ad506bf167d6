/*
 * Hands out the engine's shared services and the root's members through free functions. Two
 * templates do most of the work: findOrCreate asks the service map and constructs a missing
 * service on the spot, while findOrCache first reads a slot in the game root, then the map, and
 * then calls a factory function. Getters built on findOrCreate keep no pointer here and search the
 * map again on each call. The find-only functions at the end read the map alone.
 */
#include "game/GameServices.h"

#include "core/math/Crc32.h"
#include "core/files/FileSystem.h"
#include "core/runtime/GameRootBase.h"
#include "core/runtime/ObjectFactory.h"
#include "core/files/Properties.h"
#include "core/math/Random.h"
#include "core/resources/ResourceManager.h"
#include "core/seams/SoundService.h"
#include "draw2d/FontService.h"
#include "draw2d/GraphicsContext.h"
#include "game/RenderFlags.h"
#include "renderer/DisplayDevice.h"

#include <new>

namespace {

// Find, else construct; the constructor registers the service.
template <typename T>
T* findOrCreate(uint32_t serviceId)
{
    // A service of another type under this id fails the cast and counts as not found, so a new T
    // is constructed.
    if (T* found = dynamic_cast<T*>(findService(serviceId))) {
        return found;
    }
    return new (std::nothrow) T();
}

// The cache slot first, then the service map, then the platform's factory; whatever results
// (also null) is cached.
template <typename T>
T* findOrCache(uint32_t serviceId, Service* (GameRootBase::*cached)() const, void (GameRootBase::*setCached)(Service*),
               T* (*factory)())
{
    // Without a root there is no slot to fill, so neither the map nor the factory is tried.
    GameRootBase* root = gameRootBaseInstance();
    if (root == nullptr) {
        return nullptr;
    }
    // A filled slot settles the call: if the cast fails the result is null, with no search of the
    // map.
    if (Service* service = (root->*cached)()) {
        return dynamic_cast<T*>(service);
    }
    T* service = dynamic_cast<T*>(findService(serviceId));
    if (service == nullptr) {
        // A null from the factory leaves the slot empty, so the next call searches and tries the
        // factory again.
        service = factory();
    }
    (root->*setCached)(service);
    return service;
}

}  // namespace

ResourceManager* resourceManager() { return findResourceManager(); }

ListenerList* listenerRegistry()
{
    GameRootBase* root = gameRootBaseInstance();
    return root != nullptr ? root->registry() : nullptr;
}

GameLoop* gameLoop()
{
    GameRootBase* root = gameRootBaseInstance();
    return root != nullptr ? root->gameLoop() : nullptr;
}

ObjectFactoryService* objectFactory() { return findOrCreate<ObjectFactoryService>(ServiceId_ObjectFactory); }

RenderFlags* renderFlags() { return findOrCreate<RenderFlags>(ServiceId_RenderFlags); }

Random* randomService() { return findOrCreate<Random>(ServiceId_Random); }

Crc32* crc32Service() { return findOrCreate<Crc32>(ServiceId_Crc32); }

Properties* propertiesService() { return findOrCreate<Properties>(ServiceId_Properties); }

FontService* fontService() { return findOrCreate<FontService>(ServiceId_Fonts); }

FileSystem* fileSystemService()
{
    return findOrCache<FileSystem>(ServiceId_FileSystem, &GameRootBase::cachedFileSystem,
                                   &GameRootBase::setCachedFileSystem, createFileSystem);
}

SoundService* soundService()
{
    return findOrCache<SoundService>(ServiceId_Sound, &GameRootBase::cachedSound, &GameRootBase::setCachedSound,
                                     createSoundService);
}

DisplayDevice* displayService()
{
    return findOrCache<DisplayDevice>(ServiceId_Display, &GameRootBase::cachedDisplay, &GameRootBase::setCachedDisplay,
                                      createPlatformDisplay);
}

GraphicsContext* graphicsContext()
{
    return findOrCache<GraphicsContext>(ServiceId_GraphicsContext, &GameRootBase::cachedGraphicsContext,
                                        &GameRootBase::setCachedGraphicsContext, createGraphicsContext);
}

// Reads the map directly and neither uses nor fills the root's slot.
DisplayDevice* findDisplayService() { return dynamic_cast<DisplayDevice*>(findService(ServiceId_Display)); }

SoundService* findSoundService() { return dynamic_cast<SoundService*>(findService(ServiceId_Sound)); }
