// What the display service answers of its native device, for the surfaces it makes: the factory
// asks whether the device is DirectDraw, a DirectDraw surface takes the device's DirectDraw
// object. Defined with the display (WinCEDisplay.cpp), which itself makes its surfaces through
// the factory: this header stands below both, so that neither includes the other.
#pragma once

class IDirectDraw;

// Whether the display's native device is named "DirectDraw".
bool displayNativeIsDirectDraw();
// That device's DirectDraw object; null when there is none.
IDirectDraw* displayDirectDraw();
