/*
 * Casts a payload to its span-routine set, and picks a routine in two steps: select stores the
 * match, selected returns it.
 */
#include "draw2d/SpanSetSelect.h"

#include "renderer/SpanRoutineSet.h"

SpanRoutineSet* spanRoutineSetFromObject(Object* payload) { return dynamic_cast<SpanRoutineSet*>(payload); }

const SpanRoutine* selectImageSpanRoutine(SpanRoutineSet* set, TeskFormat target, TeskFormat imageFormat)
{
    set->select(static_cast<int32_t>(target), static_cast<int32_t>(imageFormat), 2, 0, -1, 0);
    return set->selected();
}
