/*
 * Wraps the display service in free functions, so that tests can start, drive and delete it while
 * knowing only its forward declaration. displayState gathers what they check into plain values,
 * read afresh at each call; a state kept across a reset or a shutdown does not follow the display.
 */
#include "tests/platform/wince/display_fixture.h"

#include "platform/wince/WinCEDisplay.h"

namespace displaytest {

WinCEDisplay* startWinCEDisplay()
{
    WinCEDisplay* display = createWinCEDisplay();
    // init answers 0 on failure. The display is deleted here then, so the caller either owns a
    // started one or gets null.
    if (display != nullptr && display->init() == 0) {
        delete display;
        return nullptr;
    }
    return display;
}

void deleteWinCEDisplay(WinCEDisplay* display) { delete display; }

WinCEDisplay* newWinCEDisplay() { return createWinCEDisplay(); }

int32_t initDisplay(WinCEDisplay* display) { return display->init(); }

void shutdownDisplay(WinCEDisplay* display) { display->shutdown(); }

void presentDisplay(WinCEDisplay* display) { display->present(); }

namespace {

// The downcast relies on every render target passed in being a SurfaceTarget.
Surface* surfaceBehind(DisplaySurface* target)
{
    return target != nullptr ? static_cast<SurfaceTarget*>(target)->surface() : nullptr;
}

}  // namespace

DisplayState displayState(WinCEDisplay* display)
{
    DisplayState state{};
    state.myInitialised = display->isInitialised();
    state.myListener = display->listener() != nullptr;
    state.myDirectDraw = display->isDirectDrawAvailable();
    state.myNativeDevice = display->directDrawDevice() != nullptr;
    state.myDisplaySurface = display->displaySurface();
    // The qualified call reads the target kept by the base class, whatever an override would
    // answer.
    state.myServiceTarget = surfaceBehind(display->SoftwareDisplay::renderTarget());
    state.myDeviceTarget =
        display->directDrawDevice() != nullptr ? surfaceBehind(display->directDrawDevice()->renderTarget()) : nullptr;
    state.myPixelFormat = display->pixelFormat();
    return state;
}

}  // namespace displaytest
