/*
 * Holds what every graphics context shares, with a backend setting that is ignored and reads as 0,
 * and finds the context among the services: the type id is compared before the cast, so a null or
 * different service gives null.
 */
#include "draw2d/GraphicsContext.h"

GraphicsContextInterface::~GraphicsContextInterface() = default;

GraphicsContext::GraphicsContext() : Service(ServiceId_GraphicsContext), myInitialised(0), myInFrame(0) {}

// The Service part unregisters and clears the root's cached pointer.
GraphicsContext::~GraphicsContext() = default;

void GraphicsContext::setBackend(int32_t) {}

int32_t GraphicsContext::backend() const { return 0; }

GraphicsContext* graphicsContextFromService(Service* service)
{
    return service != nullptr && service->typeId() == ServiceId_GraphicsContext ? static_cast<GraphicsContext*>(service)
                                                                                : nullptr;
}

GraphicsContext* findGraphicsContext() { return graphicsContextFromService(findService(ServiceId_GraphicsContext)); }
