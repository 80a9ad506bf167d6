/*
 * Keeps the process-wide platform pointer and supplies the thread calls of a platform without
 * threads.
 */
#include "core/seams/PlatformServices.h"

namespace {
PlatformServices* gPlatformServices = nullptr;
}

// Both permissions start out denied; a derived constructor has to grant them.
PlatformServices::PlatformServices() : Object(TypeId_PlatformServices), mySoundAllowed(false), myVibrationAllowed(false)
{}

PlatformServices::~PlatformServices() = default;

ThreadHandle PlatformServices::createThread(ThreadEntry, void*) { return nullptr; }

// The caller's code is left unwritten, so it means nothing after false.
bool PlatformServices::threadExitCode(ThreadHandle, uint32_t*) { return false; }

bool PlatformServices::waitForThread(ThreadHandle, uint32_t) { return false; }

void PlatformServices::closeThread(ThreadHandle) {}

PlatformServices* platformServices() { return gPlatformServices; }

void setPlatformServices(PlatformServices* services) { gPlatformServices = services; }
