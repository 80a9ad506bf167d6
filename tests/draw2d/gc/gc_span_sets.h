// Span-routine sets made from the committed image span records, for the context's span path.
// Kept apart from the fixture: the set header and the engine's resource types share names.
#pragma once

#include <string>
#include <vector>

class SpanRoutineSet;

// A new set holding the named records of renderer/spans, in order; null when one does not load.
SpanRoutineSet* makeSpanSet(const std::vector<std::string>& names);
void deleteSpanSet(SpanRoutineSet* set);
