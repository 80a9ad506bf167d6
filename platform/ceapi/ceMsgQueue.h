// Point-to-point message queues and power notifications. Queues of one name share their
// messages; each handle is a read end or a write end. Reading an empty queue with timeout 0
// fails at once with ERROR_TIMEOUT; a message longer than the read buffer fails with
// ERROR_INSUFFICIENT_BUFFER and stays queued. RequestPowerNotifications makes the system write
// POWER_BROADCAST records into the queue (under the headless backend when the test says so,
// ceHeadlessPower; under SDL never, a desktop has no power events).
#pragma once

#include "platform/ceapi/ceTypes.h"

struct MSGQUEUEOPTIONS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMaxMessages;  // 0: no limit
    DWORD cbMaxMessage;
    BOOL bReadAccess;
};

enum : DWORD {
    MSGQUEUE_NOPRECOMMIT = 0x1,
    MSGQUEUE_ALLOW_BROKEN = 0x2,
    MSGQUEUE_MSGALERT = 0x1,
    PBT_TRANSITION = 0x1,
    PBT_RESUME = 0x2,
    POWER_NOTIFY_ALL = 0xFFFFFFFFu,
};

// The record a power notification writes: Message, Flags (at byte 4), Length, then the power
// state's name (Length bytes of 16-bit text).
struct POWER_BROADCAST {
    DWORD Message;
    DWORD Flags;
    DWORD Length;
    WCHAR SystemPowerState[1];
};

// Null on failure (bad options: ERROR_INVALID_PARAMETER).
HANDLE CreateMsgQueue(LPCWSTR name, MSGQUEUEOPTIONS* options);
BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, DWORD timeout, DWORD* flags);
// A full queue with timeout 0 fails with ERROR_TIMEOUT; a message over the queue's largest
// message with ERROR_INSUFFICIENT_BUFFER.
BOOL WriteMsgQueue(HANDLE queue, LPVOID data, DWORD size, DWORD timeout, DWORD flags);
BOOL CloseMsgQueue(HANDLE queue);

// `queue` is a read handle from CreateMsgQueue. Null on failure.
HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags);
BOOL StopPowerNotifications(HANDLE notifications);
