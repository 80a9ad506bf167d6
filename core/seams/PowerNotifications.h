// PowerNotifications: the game's view of the platform's power-notification queue.
//
// The platform opens the queue and installs a reader for as long as it is open; the game polls
// it without waiting. Each notification read gives its 32-bit flags word. Without a reader
// there are never notifications.
#pragma once

#include <cstdint>

// The flag of a notification that sends play to the pause menu.
constexpr uint32_t PowerFlag_Pause = 0x400000u;

// Takes the next notification off the queue without waiting: true with its flags, false when
// none is waiting (or the notification is unreadable).
using PowerNotificationReader = bool (*)(uint32_t* outFlags, void* userData);

// Installs the reader (null: none); the user data goes with every call.
void setPowerNotificationReader(PowerNotificationReader reader, void* userData);

// The next waiting notification's flags; false when none waits.
bool readPowerNotification(uint32_t* outFlags);
