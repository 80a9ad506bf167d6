// Address-space reservation for code that keeps 32-bit addresses of its data (the renderer's
// arena): VirtualAlloc returns zeroed read-write memory that lies wholly below 4 GB, or null with
// ERROR_NOT_ENOUGH_MEMORY. Only MEM_RESERVE|MEM_COMMIT of a fresh range (no address hint) and
// MEM_RELEASE of a whole allocation (size 0) are supported.
#pragma once

#include "platform/ceapi/ceTypes.h"

enum : DWORD {
    MEM_COMMIT = 0x1000,
    MEM_RESERVE = 0x2000,
    MEM_DECOMMIT = 0x4000,
    MEM_RELEASE = 0x8000,
    PAGE_NOACCESS = 0x01,
    PAGE_READONLY = 0x02,
    PAGE_READWRITE = 0x04,
    PAGE_EXECUTE_READWRITE = 0x40,
};

LPVOID VirtualAlloc(LPVOID address, size_t size, DWORD allocationType, DWORD protect);
BOOL VirtualFree(LPVOID address, size_t size, DWORD freeType);
