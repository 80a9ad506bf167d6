#include "tests/draw2d/gc/gc_span_sets.h"

#include "core/MemoryInputStream.h"
#include "renderer/SpanRoutineSet.h"
#include "tests/support/ArchiveWriter.h"

SpanRoutineSet* makeSpanSet(const std::vector<std::string>& names)
{
    SpanRoutineSet* set = new SpanRoutineSet();
    for (const std::string& name : names) {
        const Bytes bytes = readFileBytes(std::string(QV_SPAN_DIR) + "/" + name + ".span");
        MemoryInputStream stream;
        if (bytes.empty() || !stream.setBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())) ||
            !set->load(stream, DataType_SpanRoutine)) {
            delete set;
            return nullptr;
        }
    }
    return set;
}

void deleteSpanSet(SpanRoutineSet* set)
{
    delete set;
}
