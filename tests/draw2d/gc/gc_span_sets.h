// Span-routine sets made from the committed image span records, for the context's span path.
// Kept apart from the fixture: the set header and the engine's resource types share names.
#pragma once

#include <string>
#include <vector>

class SpanRoutineSet;

// A new set holding the named records of renderer/spans, in order; null when one does not load.
SpanRoutineSet* makeSpanSet(const std::vector<std::string>& names);
void deleteSpanSet(SpanRoutineSet* set);

// Installs the renderer's span-set payload hooks (with the surface types' hooks kept).
void installSpanSetHooks();
// What the renderer's start-up does with the three image sets of the root's resource manager:
// each set loaded (one use kept) and its two record blobs loaded into it. The number of records
// that went in.
int loadImageSpanSets();
void releaseImageSpanSets();
