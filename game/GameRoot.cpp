/*
 * Builds the engine, runs its frames and takes it down again. init registers the root before it
 * builds any part, so that free accessors such as gameController() can find it, and then adds
 * parts that later ones depend on. System events reach onAppEvent through the subscribed listener;
 * it acts on some itself and hands most on to the controller. The End key or a closed lid only
 * raises the quit flag, which the next update turns into a platform quit. draw renders into a
 * half-size surface and enlarges that onto the display. shutdown relies on null checks and
 * lookups, so it can follow an init that stopped early.
 */
#include "game/GameRoot.h"

#include "core/runtime/CallbackListener.h"
#include "core/runtime/EventListenerTable.h"
#include "core/runtime/EventMessage.h"
#include "core/files/FileSystem.h"
#include "core/runtime/GameLoop.h"
#include "core/base/Identifier.h"
#include "core/seams/KeyCodes.h"
#include "core/runtime/ListenerList.h"
#include "core/streams/MemoryInputStream.h"
#include "core/runtime/ObjectFactory.h"
#include "core/files/Path.h"
#include "core/seams/PlatformServices.h"
#include "core/files/Properties.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "core/seams/SoundService.h"
#include "core/text/String.h"
#include "draw2d/Animation.h"
#include "draw2d/FontService.h"
#include "draw2d/GraphicsContext.h"
#include "game/GameController.h"
#include "game/GameServices.h"
#include "game/RenderFlags.h"
#include "renderer/DisplayDevice.h"
#include "renderer/SpanRoutineSet.h"
#include "surface/Surface.h"
#include "surface/SurfaceTypes.h"

#include <new>

// subscribeList is given no length, so the closing 0 marks the end of the ids. A new id goes
// before it, and GameAppEventCount must grow along with it because the array's size comes from
// that constant.
const uint32_t GameAppEventIds[GameAppEventCount + 1] = {
    EventId_Start,
    EventId_Shutdown,
    0x8408F369u,
    0x6740942Fu,
    EventId_Pause,
    EventId_Resume,
    0x518E1A3Bu,
    EventId_Clamshell,
    EventId_KeyDown,
    EventId_KeyUp,
    EventId_PointerMove,
    EventId_PointerDown,
    EventId_PointerUp,
    EventId_PointerDoubleClick,
    0x35C43E56u,
    0x35CB8F1Cu,
    0x35C38D1Cu,
    0x5707B968u,
    EventId_ScreenSizeChanged,
    EventId_Repaint,
    0x07B18A47u,
    0x21204844u,
    0x3ED25C89u,
    0x3F972120u,
    0x972028C1u,
    0x9720A3CBu,
    0x7214FF0Du,
    0x2074D009u,
    0x97204784u,
    0x5F61A84Au,
    0xD45F52DEu,
    0x20174FB7u,
    0x172EBF3Eu,
    0x172E3434u,
    0x71FD83F5u,
    0x172E9965u,
    0x172EC5FAu,
    0x71FF1054u,
    0x0173EAF6u,
    0xD0467C9Bu,
    0x016703B6u,
    0x490287B4u,
    0x9036ABF0u,
    0xBD152E06u,
    0x152F0CA3u,
    0xBD152F06u,
    0x152E0CA3u,
    0xFE50251Eu,
    0xFE50251Du,
    0xFE50251Cu,
    0xFE50251Bu,
    0,
};

namespace {

const char kSecondaryTarget[] = "mySecondaryTarget";
const char16_t kArchiveName[] = u"quorvel.big";
const char16_t kPropertiesName[] = u"properties.dat";
constexpr int32_t kListenerPriority = 0x3FFFFFFF;
constexpr int32_t kArchivePathCapacity = 520;

InitFailure gLastFailure = InitFailure_None;
char16_t gLastArchivePath[kArchivePathCapacity] = {0};

// Keeps at most 519 characters plus the terminating zero, cutting a longer path short. A null path
// leaves the text empty.
void noteArchivePath(const char16_t* path)
{
    int32_t i = 0;
    for (; path != nullptr && path[i] != 0 && i < kArchivePathCapacity - 1; ++i) {
        gLastArchivePath[i] = path[i];
    }
    gLastArchivePath[i] = 0;
}

// Animations reach the level world's cache and the data tables through the controller.
class ControllerAnimationHost : public AnimationHost {
public:
    PtrArray* animationList() override
    {
        // Looked up on each call rather than stored, so this static host may outlive a controller;
        // without one there is no list to hand out.
        GameController* controller = gameController();
        return controller != nullptr ? controller->animationCache() : nullptr;
    }
    void unloadDataGroup(int32_t group) override
    {
        if (GameController* controller = gameController()) {
            controller->unloadDataGroup(group);
        }
    }
};

ControllerAnimationHost gAnimationHost;

// The span-routine sets of the renderer join the payload hooks the surfaces installed.
void installPayloadHooks()
{
    // Starts from the hooks already in place, because the set is written back as a whole and a
    // fresh one would drop those of the surfaces. init therefore calls this after
    // registerSurfaceTypes.
    ResourcePayloadHooks hooks = resourcePayloadHooks();
    hooks.myCreateSpanRoutineSet = spanRoutineSetCreateHook;
    hooks.myLoadSpanRoutineSet = spanRoutineSetLoadHook;
    setResourcePayloadHooks(&hooks);
}

// The size of the display's screen surface; false without one.
bool screenSize(uint32_t& width, uint32_t& height)
{
    // Uses the find lookup, so asking for the size does not bring a display into being.
    DisplayDevice* display = findDisplayService();
    Surface* screen = display != nullptr ? display->displaySurface() : nullptr;
    return screen != nullptr && screen->size(&width, &height);
}

// The surface behind the resource manager's "mySecondaryTarget", or null.
Surface* secondaryTarget(ResourceManager* manager)
{
    Resource* resource = nullptr;
    // A failed lookup and an entry without a resource are treated alike, so callers have a single
    // null to check.
    if (manager == nullptr || !manager->getByName(kSecondaryTarget, &resource) || resource == nullptr) {
        return nullptr;
    }
    return surfaceFromObject(static_cast<Object*>(resource->payload()));
}

}  // namespace

InitFailure lastInitFailure() { return gLastFailure; }

const char16_t* lastArchivePath() { return gLastArchivePath; }

GameRoot::GameRoot()
    : myGameController(nullptr), myKeyRemaps(nullptr), myKeyRemapCount(0), myExitOnClamshell(0), myDisableNumpad(0),
      myDisableVibration(0), myAppIntroText(nullptr), myControlText(nullptr), mySplashText(nullptr),
      myTutorialTextLevel2Intro(nullptr), myVersionNumber(nullptr), myLskPortraitX(-1), myRskPortraitX(-1),
      myLskLandscapeX(-1), myRskLandscapeX(-1), myAppListener(nullptr), myQuitRequested(0), myPreviousScreen(nullptr),
      myScreenInstalled(false)
{
    setTypeId(TypeId_GameRoot);
}

// Inside a destructor the call resolves to GameRoot's own shutdown, even when the object was of a
// derived class. It does no harm after an explicit shutdown, since that left the members null.
GameRoot::~GameRoot() { shutdown(); }

GameRoot* createGameRoot() { return new (std::nothrow) GameRoot(); }

ResourceManager* GameRoot::resourceManager() const
{
    Object* object = resourceManagerObject();
    // The type id is compared before the static_cast, which itself checks nothing.
    if (object == nullptr || object->typeId() != TypeId_ResourceManager) {
        return nullptr;
    }
    return static_cast<ResourceManager*>(object);
}

GameController* GameRoot::createController() { return new (std::nothrow) GameController(); }

int32_t GameRoot::logicalWidth() const { return myGameController != nullptr ? myGameController->myScreenWidth : 0; }

int32_t GameRoot::logicalHeight() const { return myGameController != nullptr ? myGameController->myScreenHeight : 0; }

int32_t GameRoot::init()
{
    myQuitRequested = 0;
    gLastFailure = InitFailure_None;
    gLastArchivePath[0] = 0;
    // Comes before any part is built, because gameRoot(), and through it gameController() and
    // deviceSettings(), find this object by the registered instance.
    setGameRootBaseInstance(this);

    // Without the map no service could be found again; without the registry, no events.
    if (!createServiceMap(20, 20, true)) {
        gLastFailure = InitFailure_NoMemory;
        shutdown();
        return 1;
    }
    // A registry, loop, listener or controller that already exists is kept, so these parts are not
    // made twice if init is called again.
    if (myRegistry == nullptr) {
        myRegistry = new (std::nothrow) ListenerList();
        if (myRegistry == nullptr || !createRegistryEntries()) {
            gLastFailure = InitFailure_NoMemory;
            shutdown();
            return 1;
        }
    }

    ResourceManager* manager = new (std::nothrow) ResourceManager();
    if (manager == nullptr) {
        gLastFailure = InitFailure_NoMemory;
        shutdown();
        return 1;
    }
    // From here on resourceManager() finds the manager, and so does shutdown, which keeps no
    // pointer of its own to it.
    setResourceManager(manager);
    registerResourceTypes();
    registerSurfaceTypes();
    installPayloadHooks();

    // This is the archive that createRegistryEntries put into the registry; it is still closed at
    // this point.
    ResourceArchive* archive = findArchive();
    if (archive != nullptr) {
        // The archive lies in the application directory, wherever the program was started from.
        FileSystem* files = fileSystemService();
        String path;
        makeAppDirPath(path, kArchiveName, files);
        noteArchivePath(path.chars());
        if (!archive->open(path.chars(), files)) {
            // Tells a missing file from one that is there but cannot be opened. Both this return
            // and the next leave the parts built so far standing, unlike the out-of-memory exits;
            // shutdown or the destructor frees them.
            const bool present = files != nullptr && files->exists(path.chars());
            gLastFailure = present ? InitFailure_ArchiveOpen : InitFailure_ArchiveMissing;
            return 1;
        }
        if (!manager->open(archive, 500, 33, true)) {
            gLastFailure = InitFailure_ArchiveDirectory;
            return 1;
        }
        // Set only once the archive is open and its directory read. shutdown has to clear it again
        // before the archive is deleted.
        setArchivePropertiesFallback(archive);
    }

    // Without the loop nothing would tick, and without the app listener no key or system event
    // would reach the game: a start that lacks either is refused.
    if (myGameLoop == nullptr) {
        myGameLoop = new (std::nothrow) GameLoop();
        if (myGameLoop == nullptr || !myGameLoop->start()) {
            gLastFailure = InitFailure_NoMemory;
            shutdown();
            return 1;
        }
    }

    if (myAppListener == nullptr) {
        myAppListener = new (std::nothrow) CallbackListener();
        if (myAppListener != nullptr) {
            // The root is passed as user data, and onAppEventCallback casts it back to GameRoot.
            // The listener must therefore not outlive this object.
            myAppListener->bind(nameToId("GameApp"), this, &GameRoot::onAppEventCallback);
        }
        if (myAppListener == nullptr || !myAppListener->subscribeList(GameAppEventIds, kListenerPriority)) {
            gLastFailure = InitFailure_NoMemory;
            shutdown();
            return 1;
        }
    }

    // Called for their effect of making the services, with the results ignored: a service that
    // cannot be made does not stop the start. Event handling later uses find lookups, which depend
    // on the services existing already.
    fileSystemService();
    soundService();
    randomService();
    crc32Service();
    propertiesService();
    renderFlags();
    fontService();
    if (DisplayDevice* display = displayService()) {
        display->init();
    }
    if (GraphicsContext* context = graphicsContext()) {
        context->init();
    }

    if (myGameController == nullptr) {
        // Goes through the virtual method, so a derived root can supply its own controller. It
        // runs after the services are made.
        myGameController = createController();
    }
    // Without a whole controller the game cannot run: refused.
    if (myGameController == nullptr || !myGameController->isComplete()) {
        gLastFailure = InitFailure_NoMemory;
        shutdown();
        return 1;
    }
    // The flag keeps a repeated init from saving this root as its own previous screen, which would
    // lose the one that shutdown has to restore.
    if (!myScreenInstalled) {
        myPreviousScreen = setLogicalScreen(this);
        setAnimationHost(&gAnimationHost);
        myScreenInstalled = true;
    }

    // Needs the display initialised above, since the target's size is derived from the display
    // surface.
    createSecondaryTarget();

    readDeviceConf();
    readSoftkeyConf();
    return 0;
}

void GameRoot::createSecondaryTarget()
{
    ResourceManager* manager = resourceManager();
    GraphicsContext* context = findGraphicsContext();
    uint32_t width = 0;
    uint32_t height = 0;
    // Without a screen there is nothing to size the target by: the game runs without one.
    if (manager == nullptr || !screenSize(width, height)) {
        return;
    }
    // The surface type has to match the renderer in use. Without a graphics context the software
    // type is taken.
    const uint32_t dataType = context != nullptr && context->backend() == RenderBackend_Native
                                  ? DataType_SurfaceNative2
                                  : DataType_SurfaceSoftware1;
    ObjectFactoryService* factory = objectFactory();
    Object* object = nullptr;
    if (factory == nullptr || !factory->create(dataType, &object) || object == nullptr) {
        return;
    }
    // The factory returns a plain Object. One that is no Resource cannot be registered and is
    // still owned here, so it is deleted.
    Resource* resource = dynamic_cast<Resource*>(object);
    if (resource == nullptr) {
        delete object;
        return;
    }
    // {colour format 0 (the display's), no back buffer, width, height, end}, as the archive
    // stores attribute lists: little-endian 32-bit words.
    const uint32_t words[9] = {SurfaceAttr_ColorFormat,
                               0,
                               SurfaceAttr_BackBuffer,
                               0,
                               SurfaceAttr_Width,
                               width >> 1,
                               SurfaceAttr_Height,
                               height >> 1,
                               0};
    uint8_t bytes[sizeof(words)];
    // Writes the low byte first whatever the byte order of the machine. A width word of 512
    // (0x200) becomes the bytes 00 02 00 00.
    for (size_t i = 0; i < 9; ++i) {
        for (size_t b = 0; b < 4; ++b) {
            bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
        }
    }
    MemoryInputStream stream;
    stream.setBuffer(bytes, sizeof(bytes));
    // Only a failed registration leaves the resource to this method. Otherwise it stays with the
    // manager under its name, and shutdown releases it by that name.
    if (manager->registerNamedResource(resource, kSecondaryTarget, &stream, dataType) == ResourceLoad_Failed) {
        delete resource;
    }
}

void GameRoot::recreateSecondaryTarget()
{
    uint32_t width = 0;
    uint32_t height = 0;
    // The existing surface is created anew in place, so the resource registered under the name
    // stays the same. Without a target or a screen size nothing changes; in particular, no target
    // is made here.
    Surface* target = secondaryTarget(resourceManager());
    if (target == nullptr || !screenSize(width, height)) {
        return;
    }
    // The same attributes as in createSecondaryTarget, here as pairs instead of bytes. The two
    // lists must stay in step, or the target would change its format after a resize.
    const SurfaceAttribute attributes[5] = {
        {SurfaceAttr_ColorFormat, 0},
        {SurfaceAttr_BackBuffer, 0},
        {SurfaceAttr_Width, width >> 1},
        {SurfaceAttr_Height, height >> 1},
        {0, 0},
    };
    target->create(attributes);
}

void GameRoot::tick()
{
    if (myGameLoop != nullptr) {
        myGameLoop->tick();
    }
}

void GameRoot::onEvent(uint32_t eventId, int32_t a, int32_t b)
{
    // The listeners first, then the loop's own handling of start, shutdown, pause and resume.
    deliverEvent(eventId, a, b);
}

bool GameRoot::skipsDraw()
{
    // A failed lookup gives null, which dynamic_cast passes through, so without the flags service
    // drawing is not skipped.
    RenderFlags* flags = dynamic_cast<RenderFlags*>(findService(ServiceId_RenderFlags));
    return flags != nullptr && flags->skipDraw() != 0;
}

bool GameRoot::onAppEventCallback(EventMessage* message, CallbackListener* listener)
{
    // Static entry point for the listener: it unpacks the message's first two arguments and passes
    // them to the root's own handler. Without a root in the user data the event counts as not
    // handled.
    if (message == nullptr || listener == nullptr || listener->userData() == nullptr) {
        return false;
    }
    GameRoot* root = static_cast<GameRoot*>(listener->userData());
    return root->onAppEvent(message->eventId(), message->argValue(0), message->argValue(1));
}

void GameRoot::loadProperties()
{
    Properties* properties = propertiesService();
    if (properties == nullptr) {
        return;
    }
    // Beside the program, found from any working directory; the archive fills in when the file
    // is missing.
    FileSystem* files = fileSystemService();
    String path;
    makeAppDirPath(path, kPropertiesName, files);
    loadPropertiesFile(*properties, path.chars(), files);
}

bool GameRoot::onAppEvent(uint32_t eventId, int32_t a, int32_t b)
{
    GameController* controller = myGameController;
    // The listener is subscribed before the controller is made, so an event may arrive without
    // one; it then counts as not handled.
    auto forward = [&]() { return controller != nullptr ? controller->onEvent(eventId, a, b) : false; };

    switch (eventId) {
    case EventId_Start: {
        // Must come first, because the localisation switch read just below is one of these
        // properties. Without the properties service the switch is off.
        loadProperties();
        if (ResourceManager* manager = resourceManager()) {
            Properties* properties = propertiesService();
            manager->setLocalisationTest(properties != nullptr && properties->getBool("Zuvo-Test-Localisation"));
            manager->selectLanguage(0);
        }
        if (controller != nullptr) {
            controller->updateScreenSize();
        }
        return true;
    }
    case EventId_Shutdown:
        // Only tells the controller and silences sound and vibration. The objects themselves are
        // freed in shutdown(), not by this event.
        if (controller != nullptr) {
            controller->onShutdown();
        }
        if (SoundService* sound = findSoundService()) {
            sound->stop(0);
            sound->stopVibration(0);
        }
        return true;
    case EventId_Pause:
        // The sound service is paused before the controller hears of it. The event counts as
        // handled whatever the controller returns, and resume works the same way.
        if (SoundService* sound = findSoundService()) {
            sound->pause();
        }
        forward();
        return true;
    case EventId_Resume:
        if (SoundService* sound = findSoundService()) {
            sound->resume();
        }
        forward();
        return true;
    case EventId_KeyDown:
    case EventId_KeyUp:
        // Both press and release of the End key raise the flag, and the controller still receives
        // the event. Quitting waits for the next update, so nothing is torn down in the middle of
        // event delivery.
        if (a == KeyCode_End) {
            myQuitRequested = 1;
        }
        return forward();
    case EventId_ScreenSizeChanged: {
        // The controller's answer is kept while the target is rebuilt to half the new display size
        // and drawing is switched back on, so that a resize also ends a skipped-draw state.
        const bool handled = forward();
        recreateSecondaryTarget();
        if (RenderFlags* flags = renderFlags()) {
            flags->setSkipDraw(0);
        }
        return handled;
    }
    case EventId_Clamshell: {
        const bool handled = forward();
        // The controller hears of the lid first; whether the game then ends depends on the device
        // setting.
        if (myExitOnClamshell != 0) {
            myQuitRequested = 1;
        }
        return handled;
    }
    default: return forward();
    }
}

void GameRoot::update()
{
    // Checked before anything else, so once quitting is requested neither the controller nor the
    // sound advances. The flag is not cleared here, so each further update asks the platform
    // again.
    if (myQuitRequested != 0) {
        if (PlatformServices* platform = platformServices()) {
            platform->quit(0);
        }
        return;
    }
    // One time step serves both controller and sound, which keeps them in step. Without a loop it
    // is 0.
    const int32_t elapsedMs = myGameLoop != nullptr ? myGameLoop->frameDeltaMs() : 0;
    if (myGameController != nullptr) {
        myGameController->tick(elapsedMs);
    }
    if (SoundService* sound = soundService()) {
        sound->update(elapsedMs);
    }
}

void GameRoot::setDrawState()
{
    GraphicsContext* context = findGraphicsContext();
    if (context == nullptr) {
        return;
    }
    context->setOriginTopLeft(1);
    // The software backend leaves out transparent pixels by colour key, the others by alpha test.
    // Each branch also switches the opposite flag off, so that no earlier drawing state carries
    // over.
    if (context->backend() == RenderBackend_Software) {
        context->enable(DrawFlag_ColorKey);
        context->disable(DrawFlag_AlphaTest);
    } else {
        context->disable(DrawFlag_ColorKey);
        context->enable(DrawFlag_AlphaTest);
    }
    context->disable(DrawFlag_Blend);
    context->loadIdentity();
}

void GameRoot::draw()
{
    DisplayDevice* display = displayService();
    GraphicsContext* context = graphicsContext();
    if (display == nullptr || context == nullptr) {
        return;
    }
    Surface* screen = display->displaySurface();
    uint32_t width = 0;
    uint32_t height = 0;
    // Without a screen both sizes stay 0; they are used only in the copy pass, which is then
    // skipped as well.
    if (screen != nullptr) {
        screen->size(&width, &height);
    }

    Surface* target = secondaryTarget(resourceManager());
    if (target != nullptr) {
        // First pass: the target becomes the current surface before either beginFrame, so the
        // controller's drawing lands there and not on the display.
        target->makeCurrent();
        display->beginFrame();
        context->beginFrame();
        setDrawState();
        if (myGameController != nullptr) {
            myGameController->draw();
            // Sent while the target's frame is still open, so whatever the controller draws in
            // answer lies on top of its normal drawing.
            myGameController->onEvent(EventId_Repaint, 0, 0);
        }
        context->endFrame();
        display->endFrame();
    }

    // The copy needs the screen; without one the frame stays off-screen.
    if (screen != nullptr) {
        screen->makeCurrent();
        display->beginFrame();
        setDrawState();
        // The clip spans the full display and not the half-size target, because the enlarged
        // picture has to fill it: a 160 x 120 target covers 320 x 240.
        context->setClip(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
        context->beginFrame();
        if (target != nullptr) {
            // The matrix is saved around the copy, so the blit leaves no transform behind for
            // later drawing.
            context->pushMatrix();
            context->blitDoubled(target);
            context->popMatrix();
            context->setClip(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
        }
        context->endFrame();
        display->endFrame();
    }

    display->present();

    // Looked at only after presenting. For layouts that surfaceLayoutRepainted accepts, the
    // controller gets a second Repaint in the same frame, this time outside any beginFrame and
    // endFrame pair. The description is zeroed first and read only when describe succeeds.
    SurfaceDesc desc = {};
    if (screen != nullptr && screen->describe(&desc) && surfaceLayoutRepainted(desc.layout) &&
        myGameController != nullptr) {
        myGameController->onEvent(EventId_Repaint, 0, 0);
    }
}

bool GameRoot::createRegistryEntries()
{
    // The listener table goes in before the archive. If a later step fails, the table stays in the
    // registry, and init's call to shutdown takes it out.
    if (myRegistry == nullptr || !addEventListenerTable(myRegistry)) {
        return false;
    }
    ResourceArchive* archive = new (std::nothrow) ResourceArchive();
    if (archive == nullptr) {
        return false;
    }
    // The registry holds the archive only once this succeeds; until then it belongs to this
    // method, which must delete it on failure.
    if (!addArchiveToRegistry(myRegistry, archive)) {
        delete archive;
        return false;
    }
    return true;
}

void GameRoot::removeRegistryEntries()
{
    if (myRegistry == nullptr) {
        return;
    }
    // Deleting the archive closes its file.
    delete removeArchiveFromRegistry(myRegistry);
    removeEventListenerTable(myRegistry);
}

void GameRoot::shutdown()
{
    // Fetched once and used again further down. Null when init stopped before making the manager,
    // and both uses check for that.
    ResourceManager* manager = resourceManager();
    if (manager != nullptr) {
        manager->releaseByName(kSecondaryTarget);
    }

    // The controller goes first, while the resource manager, display, fonts and services it may
    // use are still there.
    delete myGameController;
    myGameController = nullptr;
    if (myScreenInstalled) {
        setLogicalScreen(myPreviousScreen);
        // Cleared only if it is still this file's host, so that a host installed by someone else
        // in the meantime stays in place.
        if (animationHost() == &gAnimationHost) {
            setAnimationHost(nullptr);
        }
        myPreviousScreen = nullptr;
        myScreenInstalled = false;
    }

    // Found, never made: their destructors unregister them and clear the cached pointers.
    if (GraphicsContext* context = findGraphicsContext()) {
        context->shutdown();
        delete context;
    }
    if (DisplayDevice* display = findDisplayService()) {
        display->shutdown();
        delete display;
    }
    delete findFontService();

    // Surfaces still loaded die here, after the display has let go of them.
    if (manager != nullptr) {
        // The fallback points to the archive, which is deleted further down with the registry
        // entries, so it must be cleared before that.
        setArchivePropertiesFallback(nullptr);
        manager->close();
        delete manager;
        setResourceManager(nullptr);
    }

    if (myAppListener != nullptr) {
        // Unsubscribes while the event table is still in the registry; the table is removed only a
        // few steps later.
        myAppListener->unsubscribeAll();
        delete myAppListener;
        myAppListener = nullptr;
    }

    delete myGameLoop;
    myGameLoop = nullptr;

    if (myRegistry != nullptr) {
        // The entries are taken out first because the registry is needed to find the archive that
        // has to be deleted.
        removeRegistryEntries();
        delete myRegistry;
        myRegistry = nullptr;
    }

    // The remaining services go after the parts that were built on them. The device texts and key
    // remaps depend on none of these and are freed last.
    deleteServices();
    freeDeviceSettings();
}

// The root accessors of GameServices.h, here with the root whose type they name.
GameRoot* gameRoot() { return dynamic_cast<GameRoot*>(gameRootBaseInstance()); }

GameRoot* currentGameRoot() { return gameRoot(); }

GameRoot* gameRootInstance() { return gameRoot(); }

GameController* gameController()
{
    // Null both without a root and before init has made the controller, so callers have to check
    // the result.
    GameRoot* root = gameRoot();
    return root != nullptr ? root->gameController() : nullptr;
}

const DeviceSettings* deviceSettings() { return gameRoot(); }
