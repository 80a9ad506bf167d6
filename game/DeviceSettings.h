// DeviceSettings: what "device.conf" and "softkey.conf" set that the game controller reads. The
// game root reads the files and answers; the controller sees the root through this alone, since
// the root makes and drives the controller.
#pragma once

#include <cstdint>

class DeviceSettings {
public:
    // The version text, zero-terminated, or null when not configured.
    virtual const char16_t* versionNumber() const = 0;
    virtual bool vibrationDisabled() const = 0;
    // The soft keys' x positions; -1 when not configured.
    virtual int32_t lskPortraitX() const = 0;
    virtual int32_t rskPortraitX() const = 0;
    virtual int32_t lskLandscapeX() const = 0;
    virtual int32_t rskLandscapeX() const = 0;

protected:
    ~DeviceSettings() = default;
};

// The settings of the running game root, or null without one (defined with the root).
const DeviceSettings* deviceSettings();
