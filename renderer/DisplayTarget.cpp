#include "renderer/DisplayTarget.h"

namespace {

DisplayTarget* gTestDisplay = nullptr;

}  // namespace

RasterTarget::~RasterTarget() = default;
DisplayTarget::~DisplayTarget() = default;

DisplayTarget* findDisplayTarget()
{
    return gTestDisplay;
}

void setTestDisplayTarget(DisplayTarget* display)
{
    gTestDisplay = display;
}
