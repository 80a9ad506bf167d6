/*
 * Passes each poll to the one installed reader, held with its user data in file-level state.
 */
#include "core/seams/PowerNotifications.h"

namespace {
PowerNotificationReader gReader = nullptr;
void* gReaderData = nullptr;
}  // namespace

void setPowerNotificationReader(PowerNotificationReader reader, void* userData)
{
    gReader = reader;
    gReaderData = reader != nullptr ? userData : nullptr;
}

bool readPowerNotification(uint32_t* outFlags)
{
    uint32_t flags = 0;
    if (gReader == nullptr || !gReader(&flags, gReaderData)) {
        return false;
    }
    // With a null outFlags the notification is still consumed and its flags are dropped.
    if (outFlags != nullptr) {
        *outFlags = flags;
    }
    return true;
}
