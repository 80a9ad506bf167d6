/*
 * Hands the sound id to the Service base, which does the registering.
 */
#include "core/seams/SoundService.h"

SoundService::SoundService() : Service(ServiceId_Sound) {}

SoundService::~SoundService() = default;
