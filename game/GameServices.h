// The game's accessors of the root, its members and the services.
//
// The root accessors read the one game root the engine works with (they are defined with the root,
// in GameRoot.cpp). The get-or-create getters
// look a service up in the service map and construct it when nothing is registered (its
// constructor registers it); null only when memory runs out. The get-or-cache getters also keep
// the pointer in the root (null without a root); the service clears that slot when it is
// destroyed, so the next call finds or makes a new one. The find-only variants never create:
// shutdown uses them so that nothing is made again while the engine is being torn down.
#pragma once

#include <cstdint>

class Crc32;
class DisplayDevice;
class FileSystem;
class FontService;
class GameController;
class GameLoop;
class GameRoot;
class GraphicsContext;
class ListenerList;
class ObjectFactoryService;
class Properties;
class Random;
class RenderFlags;
class ResourceManager;
class SoundService;

// The game root, or null when the engine's root is not one.
GameRoot* gameRoot();
GameRoot* currentGameRoot();
GameRoot* gameRootInstance();
GameController* gameController();
ResourceManager* resourceManager();
ListenerList* listenerRegistry();
GameLoop* gameLoop();

ObjectFactoryService* objectFactory();
RenderFlags* renderFlags();
Random* randomService();
Crc32* crc32Service();
Properties* propertiesService();
FontService* fontService();

FileSystem* fileSystemService();
SoundService* soundService();
DisplayDevice* displayService();
GraphicsContext* graphicsContext();

// The registered service or null, never created.
DisplayDevice* findDisplayService();
SoundService* findSoundService();
