/*
 * Constructs the service with skip draw at 0, so frames draw.
 */
#include "game/RenderFlags.h"

RenderFlags::RenderFlags() : Service(ServiceId_RenderFlags), mySkipDraw(0) {}

RenderFlags::~RenderFlags() = default;
