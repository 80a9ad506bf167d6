// GraphicsDisplay: what the graphics context needs of the display service.
//
// The context draws into the display's current render target and drives the display's raster
// context. It reaches both through this one seam: a display installed with setGraphicsDisplay
// (tests install their own, the platform's display service installs itself), else nothing: with
// no display every draw draws nothing and init attaches nothing.
#pragma once

class RasterContext;
class Surface;

class GraphicsDisplay {
public:
    virtual ~GraphicsDisplay();
    // The surface drawn to; null when there is none.
    virtual Surface* renderTarget() = 0;
    // The renderer's raster context; null while the renderer is stopped.
    virtual RasterContext* rasterContext() = 0;
};

namespace graphics_display_detail {
// The display installed; read only through graphicsDisplay.
extern GraphicsDisplay* installed;
}  // namespace graphics_display_detail

// Installs the display (null: none); returns the one installed before.
GraphicsDisplay* setGraphicsDisplay(GraphicsDisplay* display);
// Inline: every draw asks for it.
inline GraphicsDisplay* graphicsDisplay() { return graphics_display_detail::installed; }
