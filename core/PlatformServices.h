// PlatformServices: what the platform allows the game, and the way to end the program.
//
// Not a registered service: the host creates the one instance before the game root, publishes it
// through setPlatformServices for platformServices() to return, and deletes it in its teardown.
// Both capability flags are set by the platform's constructor and never change afterwards.
#pragma once

#include "core/Object.h"

#include <cstdint>

constexpr uint32_t TypeId_PlatformServices = 0x02D75845u;

class PlatformServices : public Object {
public:
    PlatformServices();
    ~PlatformServices() override;

    // Asks the platform to end the application; returns at once, the current tick runs on.
    virtual void quit(int32_t code) = 0;

    bool allowsSound() const { return mySoundAllowed; }
    bool allowsVibration() const { return myVibrationAllowed; }

protected:
    bool mySoundAllowed;
    bool myVibrationAllowed;
};

// The process-wide platform-services object, null when none exists. Not owned.
PlatformServices* platformServices();
void setPlatformServices(PlatformServices* services);
