#include "draw2d/GraphicsDisplay.h"

GraphicsDisplay* theGraphicsDisplay = nullptr;

GraphicsDisplay::~GraphicsDisplay() = default;

GraphicsDisplay* setGraphicsDisplay(GraphicsDisplay* display)
{
    GraphicsDisplay* previous = theGraphicsDisplay;
    theGraphicsDisplay = display;
    return previous;
}
