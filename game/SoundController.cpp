/*
 * Loads sound tracks on demand and plays one at a time through the sound service. mySounds caches
 * a payload per track number, and a filled entry holds a use of its resource until unload. Entries
 * are filled by play on the spot or with the help of a loader thread: startLoader prepares the
 * job, the thread runs it, and waitForLoader joins the thread and stores the result through
 * finishLoader. The table is written after that join, not by the thread, so it needs no lock.
 */
#include "game/SoundController.h"

#include "core/resources/Resource.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "core/resources/SoundResource.h"
#include "core/seams/SoundService.h"
#include "game/GameFlowValues.h"

#include <new>

// Indexed by track number in play, startLoader and unload alike, so reordering the ids changes
// which sound a number means.
const uint32_t soundTrackIds[SoundCount] = {
    0x090002F3u, 0x090001B4u, 0x090002CEu, 0x0900023Cu, 0x09000393u, 0x09000143u, 0x0900016Fu, 0x09000361u, 0x09000374u,
};

namespace {
// The loop value every sound is played with.
constexpr uint8_t SoundLoop = 255;
}  // namespace

// Both pointers are kept and read by later calls, so their targets must outlive that use. Either
// may be null: no pending track is then recorded, or sound counts as not paused.
SoundController::SoundController(GameFlowValues* flow, const bool* soundPaused)
    : mySoundOn(false), myVibrationOn(true), mySounds(nullptr), myStopAllowed(false), myVibrationDisabled(false),
      myFlow(flow), mySoundPaused(soundPaused), myLoaderThread(nullptr), myLoaderNumber(-1)
{}

SoundController::~SoundController() { unload(); }

SoundService* SoundController::service() { return static_cast<SoundService*>(findService(ServiceId_Sound)); }

bool SoundController::load()
{
    if (mySounds == nullptr) {
        // The trailing parentheses zero the table, and a null entry means not loaded. A repeated
        // load keeps filled entries but still switches the service's sound off.
        mySounds = new (std::nothrow) const DataBlob*[SoundCount]();
    }
    SoundService* sound = service();
    if (sound != nullptr) {
        sound->setSoundEnabled(false);
    }
    return mySounds != nullptr;
}

void SoundController::unload()
{
    // The join has to come first: the thread works on a job inside this object, and its result
    // must be in the table before the uses are given back.
    waitForLoader();
    if (mySounds == nullptr) {
        return;
    }
    ResourceManager* manager = findResourceManager();
    if (manager != nullptr) {
        for (int32_t i = 0; i < SoundCount; ++i) {
            manager->releaseById(soundTrackIds[i]);
        }
    }
    delete[] mySounds;
    mySounds = nullptr;
}

void SoundController::setPendingTrack(int32_t track)
{
    if (myFlow != nullptr) {
        myFlow->myPendingTrack = track;
    }
}

// A success takes one use of the resource, which the caller keeps by storing the pointer in
// mySounds. The number is not checked here, so it must already be a valid index.
const DataBlob* SoundController::loadSound(int32_t number)
{
    ResourceManager* manager = findResourceManager();
    if (manager == nullptr) {
        return nullptr;
    }
    Resource* resource = nullptr;
    if (manager->load(soundTrackIds[number], &resource) == ResourceLoad_Failed) {
        return nullptr;
    }
    return soundPayload(manager, resource);
}

// Tests the type id before the cast, because static_cast checks nothing at run time. Direct loads
// and finished loader jobs both pass through here.
const DataBlob* SoundController::soundPayload(ResourceManager* manager, Resource* resource)
{
    if (resource == nullptr) {
        return nullptr;
    }
    if (resource->typeId() != TypeId_SoundResource || resource->payload() == nullptr) {
        // Not a sound: give the use back, or every later attempt would add one more.
        manager->release(&resource);
        return nullptr;
    }
    return static_cast<const DataBlob*>(static_cast<SoundData*>(resource->payload()));
}

void SoundController::play(int32_t number)
{
    if (!validNumber(number)) {
        return;
    }
    // Recorded before the silence tests, so a call made with sound off or paused still leaves its
    // number in the game flow. Track 0 leaves -1, the value stop also writes.
    setPendingTrack(number == 0 ? -1 : number);
    myStopAllowed = true;
    if (!mySoundOn || (mySoundPaused != nullptr && *mySoundPaused)) {
        return;
    }
    // Track 2 gives way to track 1 while its entry is empty or still with the loader; if entry 1
    // is filled, play goes on without waiting.
    if (number == 2 && sound(2) == nullptr) {
        number = 1;
    }
    const DataBlob* data = sound(number);
    if (data == nullptr && mySounds != nullptr) {
        // The sound the loader works on comes from the loader, not a second load.
        waitForLoader();
        data = mySounds[number];
        // Still null when the loader was idle, had another number or failed. A failed load here
        // stores null again, so the next play retries.
        if (data == nullptr) {
            data = loadSound(number);
            mySounds[number] = data;
        }
    }
    // Stopping after the load lets the old track sound on while the new one is read.
    stop(true);
    SoundService* sound = service();
    if (sound != nullptr) {
        sound->play(data, 0, SoundLoop);
    }
}

// Without force this does nothing, and even with it myStopAllowed must be set, which play does.
void SoundController::stop(bool force)
{
    SoundService* sound = service();
    if (sound == nullptr || !sound->isPlaying(0) || !force || !myStopAllowed) {
        return;
    }
    sound->stop(0);
    setPendingTrack(-1);
}

bool SoundController::isPlaying() const
{
    SoundService* sound = service();
    return sound != nullptr && sound->isPlaying(0);
}

void SoundController::setSoundEnabled(bool on)
{
    SoundService* sound = service();
    PlatformServices* platform = platformServices();
    if (on && platform != nullptr && platform->allowsSound()) {
        // The switch follows the request even when the service was on already, or play would
        // stay silent after the player said yes.
        mySoundOn = true;
        if (sound != nullptr && !sound->isSoundEnabled()) {
            sound->setSoundEnabled(true);
        }
        return;
    }
    // A request to switch on also ends here when there is no platform or it does not allow sound.
    mySoundOn = false;
    if (sound != nullptr) {
        sound->setSoundEnabled(false);
    }
}

void SoundController::setVibrationEnabled(bool on)
{
    SoundService* sound = service();
    if (sound == nullptr) {
        return;
    }
    PlatformServices* platform = platformServices();
    if (on && platform != nullptr && platform->allowsVibration() && !myVibrationDisabled) {
        if (!sound->isVibrationEnabled()) {
            sound->setVibrationEnabled(true);
        }
        return;
    }
    // A refused request switches vibration off instead of keeping the previous state;
    // myVibrationOn is not changed.
    sound->setVibrationEnabled(false);
}

bool SoundController::isVibrationEnabled() const
{
    SoundService* sound = service();
    return sound != nullptr && sound->isVibrationEnabled();
}

void SoundController::vibrate(int32_t) {}

bool SoundController::startLoader(int32_t number)
{
    PlatformServices* platform = platformServices();
    if (myLoaderThread != nullptr || mySounds == nullptr || !validNumber(number) || platform == nullptr) {
        return false;
    }
    // Everything the thread needs is read here, on the main thread; a sound that cannot be read
    // still starts the thread, which then ends at once with the entry null.
    ResourceManager* manager = findResourceManager();
    myLoaderJob.clear();
    // A filled entry leaves the job empty, avoiding a second read, yet the thread still starts and
    // is polled the same way.
    if (manager != nullptr && mySounds[number] == nullptr) {
        manager->beginDetachedLoad(soundTrackIds[number], myLoaderJob);
    }
    myLoaderNumber = number;
    myLoaderThread = platform->createThread(loadSoundTrackThread, this);
    if (myLoaderThread == nullptr) {
        myLoaderJob.clear();
        myLoaderNumber = -1;
        return false;
    }
    return true;
}

void SoundController::finishLoader(int32_t number)
{
    ResourceManager* manager = findResourceManager();
    if (manager == nullptr || mySounds == nullptr || !validNumber(number)) {
        myLoaderJob.clear();
        return;
    }
    Resource* resource = nullptr;
    // The entry stays as it was; if it is null, a later play loads the sound itself.
    if (manager->finishDetachedLoad(myLoaderJob, &resource) == ResourceLoad_Failed) {
        return;
    }
    const DataBlob* data = soundPayload(manager, resource);
    if (mySounds[number] == nullptr) {
        mySounds[number] = data;
    } else if (data != nullptr) {
        manager->release(&resource);  // the entry has its use already
    }
}

// More than a query: once the thread has ended, this joins it and stores its sound, and until such
// a join startLoader refuses a new job.
SoundLoaderState SoundController::pollLoader()
{
    if (myLoaderThread == nullptr) {
        return SoundLoader_Idle;
    }
    PlatformServices* platform = platformServices();
    uint32_t code = ThreadExitCode_StillActive;
    if (platform != nullptr && platform->threadExitCode(myLoaderThread, &code) && code == ThreadExitCode_StillActive) {
        return SoundLoader_Running;
    }
    // Ended, or the code cannot be read: only a join makes the entry safe to read.
    return waitForLoader() ? SoundLoader_Idle : SoundLoader_Running;
}

// Looks without joining, so true means the result still waits to be stored. No thread or an
// unreadable exit code gives false.
bool SoundController::loaderEnded() const
{
    if (myLoaderThread == nullptr) {
        return false;
    }
    PlatformServices* platform = platformServices();
    uint32_t code = ThreadExitCode_StillActive;
    return platform != nullptr && platform->threadExitCode(myLoaderThread, &code) && code != ThreadExitCode_StillActive;
}

bool SoundController::waitForLoader(uint32_t ms)
{
    if (myLoaderThread == nullptr) {
        return true;
    }
    PlatformServices* platform = platformServices();
    if (platform == nullptr || !platform->waitForThread(myLoaderThread, ms)) {
        // Thread and number are kept on a failed wait, so a later call can try again.
        return false;
    }
    platform->closeThread(myLoaderThread);
    myLoaderThread = nullptr;
    const int32_t number = myLoaderNumber;
    myLoaderNumber = -1;
    finishLoader(number);
    return true;
}

// Null can mean an invalid number, an empty entry or a load in progress. Asking for the loader's
// own number may join an ended thread and fill the entry before it is read.
const DataBlob* SoundController::sound(int32_t number)
{
    if (mySounds == nullptr || !validNumber(number)) {
        return nullptr;
    }
    if (myLoaderThread != nullptr && number == myLoaderNumber && pollLoader() == SoundLoader_Running) {
        return nullptr;
    }
    return mySounds[number];
}

// Runs on the loader thread and touches nothing here but myLoaderJob; the table and the manager
// are left to finishLoader after the join.
uint32_t SoundController::loadSoundTrack()
{
    myLoaderJob.run();
    return 0;
}

uint32_t loadSoundTrackThread(void* controller)
{
    SoundController* sounds = static_cast<SoundController*>(controller);
    return sounds != nullptr ? sounds->loadSoundTrack() : 0;
}
