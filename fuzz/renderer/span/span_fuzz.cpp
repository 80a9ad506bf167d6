// Random bytes as span-routine records: loaded into a set, checked, and, when the set takes
// them, run by the interpreter against a small draw. Nothing may touch memory outside it.
#include "core/streams/MemoryInputStream.h"
#include "renderer/SpanCheck.h"
#include "renderer/SpanInterpreter.h"
#include "renderer/SpanRoutineSet.h"
#include "tests/renderer/span_fixture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 2 * SpanRoutine::ByteSize) {
        return 0;
    }
    // Input longer than a record: its last byte picks the data type and the span ends, the rest
    // is the blob. Otherwise the whole input is a record blob.
    uint8_t mode = 0x05;
    if (size > SpanRoutine::ByteSize) {
        mode = data[size - 1];
        --size;
    }
    MemoryInputStream stream;
    stream.setBuffer(data, static_cast<uint32_t>(size));
    SpanRoutineSet set;
    const uint32_t dataType = (mode & 0x80) ? TypeId_SpanRoutineSet : DataType_SpanRoutine;
    if (!set.load(stream, dataType) || set.count() == 0) {
        return 0;
    }
    SpanRoutine& record = *const_cast<SpanRoutine*>(set.routine(0));
    checkSpanRoutine(record);

    spanfix::Scene scene(64);
    scene.setColor(mode, mode * 3u, mode * 7u);
    SpanMemory memory;
    scene.permit(memory, record);
    runSpanRoutine(record, memory, spanfix::kContextGuest, static_cast<uint32_t>(mode & 0x3F) << 16,
                   static_cast<uint32_t>(mode) << 17, spanfix::kContextGuest + spanfix::kStack + spanfix::kStackSize,
                   20000);
    if (!scene.guardsIntact()) {
        __builtin_trap();
    }
    return 0;
}
