/*
 * Publishes one unowned pointer: setting a new one does not delete the old. Both flags start false
 * until a derived class changes them.
 */
#include "core/PlatformServices.h"

namespace {
PlatformServices* gPlatformServices = nullptr;
}

PlatformServices::PlatformServices()
    : Object(TypeId_PlatformServices), mySoundAllowed(false), myVibrationAllowed(false)
{
}

PlatformServices::~PlatformServices() = default;

PlatformServices* platformServices()
{
    return gPlatformServices;
}

void setPlatformServices(PlatformServices* services)
{
    gPlatformServices = services;
}
