/*
 * Creates and initialises a display that the caller owns and must release through
 * deleteWinCEDisplay(), or gives null when init() returns 0.
 */
#include "tests/wince/display_fixture.h"

#include "platform/wince/WinCEDisplay.h"

namespace displaytest {

WinCEDisplay* startWinCEDisplay()
{
    WinCEDisplay* display = createWinCEDisplay();
    if (display != nullptr && display->init() == 0) {
        delete display;
        return nullptr;
    }
    return display;
}

void deleteWinCEDisplay(WinCEDisplay* display)
{
    delete display;
}

}  // namespace displaytest
