// The graphics context's two uses of a span-routine set, kept in their own unit: the renderer's
// set header and the engine's resource types declare some of the same names, so no unit may
// include both.
#pragma once

#include "surface/PixelFormat.h"

class Object;
class SpanRoutineSet;
struct SpanRoutine;

// The set behind a resource payload (dynamic_cast); null for any other object.
SpanRoutineSet* spanRoutineSetFromObject(Object* payload);
// Selects the set's routine for an image of imageFormat drawn into target (keys 2, 0, -1, 0);
// null when none matches.
const SpanRoutine* selectImageSpanRoutine(SpanRoutineSet* set, TeskFormat target, TeskFormat imageFormat);
