// GameRoot: the one object through which the platform drives the game.
//
// init builds the engine in a fixed order: the service map, the root registry with the
// event-listener table and the archive, the resource manager on the open archive
// "quorvel.big" of the application directory, the game loop, the "GameApp" listener, the
// services, the game controller, the off-screen render target "mySecondaryTarget" (half the
// display's size) and last the device settings of "device.conf" and "softkey.conf". Each frame
// the root updates the controller and the sound service, draws the controller into the target
// and copies it, every pixel doubled, to the display surface. Without a display surface (the
// display could not start) the game runs on without drawing to the screen.
//
// init returns 1 when the archive does not open, or when memory runs out for a part the game
// cannot run without (the service map, the registry, the resource manager, the loop, the
// "GameApp" listener and its subscriptions, the controller and its members); lastInitFailure
// says which. What the game can do without, it starts without.
//
// shutdown frees only what exists, in the reverse of the building, and may run any number of
// times, also after a failed init. During shutdown services are looked up, never created.
#pragma once

#include "core/runtime/GameRootBase.h"
#include "core/seams/KeyCodes.h"
#include "game/DeviceSettings.h"
#include "draw2d/Graphics.h"

#include <cstdint>

class CallbackListener;
class EventMessage;
class GameController;
class ResourceManager;

constexpr uint32_t TypeId_GameRoot = 0x0A9E7007u;

// The number of ids the "GameApp" listener subscribes to.
constexpr int32_t GameAppEventCount = 51;
// Zero-terminated.
extern const uint32_t GameAppEventIds[GameAppEventCount + 1];

// The event of a clamshell handset's lid; nothing in this system posts it.
constexpr uint32_t EventId_Clamshell = 0x5152A73Bu;

// Why the last init of any game root failed (kept after the root is gone, for the program's
// message), with the archive path it looked at.
enum InitFailure : int32_t {
    InitFailure_None = 0,
    InitFailure_NoMemory = 1,
    InitFailure_ArchiveMissing = 2,
    InitFailure_ArchiveOpen = 3,  // the file exists but is no archive (header or tables)
    InitFailure_ArchiveDirectory = 4,
};
InitFailure lastInitFailure();
// The archive path of the last init, zero-terminated; empty before any init.
const char16_t* lastArchivePath();

class GameRoot : public GameRootBase, public LogicalScreen, public DeviceSettings {
public:
    // Limits of the configuration readers: key and number texts, device texts, remap records.
    static constexpr int32_t ConfigKeyCapacity = 32;
    static constexpr int32_t ConfigTextCapacity = 1024;
    static constexpr int32_t MaxRemapRecords = 255;

    GameRoot();
    ~GameRoot() override;

    int32_t init() override;
    void shutdown() override;
    void tick() override;
    void onEvent(uint32_t eventId, int32_t a, int32_t b) override;
    void update() override;
    void draw() override;
    bool skipsDraw() override;

    // LogicalScreen: the controller's logical size, 0 without a controller.
    int32_t logicalWidth() const override;
    int32_t logicalHeight() const override;

    static bool onAppEventCallback(EventMessage* message, CallbackListener* listener);
    bool onAppEvent(uint32_t eventId, int32_t a, int32_t b);
    void setDrawState();
    bool createRegistryEntries();
    void removeRegistryEntries();
    void readDeviceConf();
    void readSoftkeyConf();

    GameController* gameController() const { return myGameController; }
    ResourceManager* resourceManager() const;
    bool quitRequested() const { return myQuitRequested != 0; }

    // The remap table: count records, each non-null once read (unfilled ones are {0, 0}).
    const KeyRemapPair* const* keyRemapTable() const { return myKeyRemaps; }
    int32_t keyRemapCount() const { return myKeyRemapCount; }
    bool exitOnClamshell() const { return myExitOnClamshell != 0; }
    bool numpadDisabled() const { return myDisableNumpad != 0; }
    bool vibrationDisabled() const override { return myDisableVibration != 0; }

    // The device texts, zero-terminated, or null when not configured.
    const char16_t* appIntroText() const { return myAppIntroText; }
    const char16_t* controlText() const { return myControlText; }
    const char16_t* splashText() const { return mySplashText; }
    const char16_t* tutorialTextLevel2Intro() const { return myTutorialTextLevel2Intro; }
    const char16_t* versionNumber() const override { return myVersionNumber; }
    // Frees the intro text (the boot sequence drops it when it is not shown).
    void clearAppIntroText();

    // -1 when not configured.
    int32_t lskPortraitX() const override { return myLskPortraitX; }
    int32_t rskPortraitX() const override { return myRskPortraitX; }
    int32_t lskLandscapeX() const override { return myLskLandscapeX; }
    int32_t rskLandscapeX() const override { return myRskLandscapeX; }

protected:
    // The controller init makes; a test root may hand in one that records what reaches it.
    virtual GameController* createController();

private:
    void loadProperties();
    void createSecondaryTarget();
    void recreateSecondaryTarget();
    void freeDeviceSettings();

    GameController* myGameController;
    KeyRemapPair** myKeyRemaps;
    int32_t myKeyRemapCount;
    uint8_t myExitOnClamshell;
    uint8_t myDisableNumpad;
    uint8_t myDisableVibration;
    char16_t* myAppIntroText;
    char16_t* myControlText;
    char16_t* mySplashText;
    char16_t* myTutorialTextLevel2Intro;
    char16_t* myVersionNumber;
    int32_t myLskPortraitX;
    int32_t myRskPortraitX;
    int32_t myLskLandscapeX;
    int32_t myRskLandscapeX;
    CallbackListener* myAppListener;
    uint8_t myQuitRequested;
    LogicalScreen* myPreviousScreen;
    bool myScreenInstalled;
};

// A new root, or null when memory runs out. The platform keeps it as the engine's root.
GameRoot* createGameRoot();
