#include "draw2d/GraphicsDisplay.h"

namespace {
GraphicsDisplay* theDisplay = nullptr;
}

GraphicsDisplay::~GraphicsDisplay() = default;

GraphicsDisplay* setGraphicsDisplay(GraphicsDisplay* display)
{
    GraphicsDisplay* previous = theDisplay;
    theDisplay = display;
    return previous;
}

GraphicsDisplay* graphicsDisplay() { return theDisplay; }
