#include "renderer/DisplayTarget.h"

#include "core/runtime/Service.h"

namespace {

DisplayTarget* gTestDisplay = nullptr;

}  // namespace

RasterTarget::~RasterTarget() = default;
DisplayTarget::~DisplayTarget() = default;

void DisplayTarget::forgetRasterContext(RasterContext*) {}

DisplayTarget* findDisplayTarget()
{
    if (gTestDisplay != nullptr) {
        return gTestDisplay;
    }
    // The display service is also a DisplayTarget; the service map knows it only as a Service.
    return dynamic_cast<DisplayTarget*>(findService(ServiceId_Display));
}

void setTestDisplayTarget(DisplayTarget* display) { gTestDisplay = display; }
