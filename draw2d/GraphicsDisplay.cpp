/*
 * Keeps the one installed display pointer; each install hands back the previous one, so a caller
 * can restore it later.
 */
#include "draw2d/GraphicsDisplay.h"

namespace graphics_display_detail {
GraphicsDisplay* installed = nullptr;
}  // namespace graphics_display_detail

GraphicsDisplay::~GraphicsDisplay() = default;

GraphicsDisplay* setGraphicsDisplay(GraphicsDisplay* display)
{
    GraphicsDisplay* previous = graphics_display_detail::installed;
    graphics_display_detail::installed = display;
    return previous;
}
