// The renderer's low arena over this platform's memory below 4 GB (VirtualAlloc).
//
// startPlatformLowArena initialises the engine's low arena with a VirtualAlloc-based region
// provider and installs it behind memAllocBytes; it must run before the first allocation through
// memAllocBytes (at the very start of the host's run), since blocks allocated before cannot be
// freed by the arena. stopPlatformLowArena uninstalls it and gives every region back; it runs
// after the last such block is freed. False when the arena cannot be initialised.
#pragma once

bool startPlatformLowArena();
void stopPlatformLowArena();
