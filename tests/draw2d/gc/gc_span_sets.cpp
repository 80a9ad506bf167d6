/*
 * Builds span-routine sets for the tests in two ways. One reads named record files from
 * QV_SPAN_DIR into a set the caller owns and must give to deleteSpanSet. The other goes through
 * the resource source: with the hooks installed and an archive open, it loads three sets, feeds
 * each its two blobs, and keeps one use of each set until releaseImageSpanSets.
 */
#include "tests/draw2d/gc/gc_span_sets.h"

#include "core/streams/MemoryInputStream.h"
#include "core/resources/ResourceTypes.h"
#include "renderer/DisplayDevice.h"
#include "renderer/SpanRoutineSet.h"
#include "tools/writer/ArchiveWriter.h"

// All or nothing: an unreadable or empty file, or a record the set refuses, deletes the
// half-filled set and returns null.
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

void deleteSpanSet(SpanRoutineSet* set) { delete set; }

void installSpanSetHooks()
{
    // Starts from the hooks in force and replaces two, so the other hooks stay as they were.
    ResourcePayloadHooks hooks = resourcePayloadHooks();
    hooks.myCreateSpanRoutineSet = spanRoutineSetCreateHook;
    hooks.myLoadSpanRoutineSet = spanRoutineSetLoadHook;
    setResourcePayloadHooks(&hooks);
}

namespace {
const uint32_t kSets[3] = {0x3000242u, 0x30001A9u, 0x300038Bu};
// Row i belongs to kSets[i], so the two tables must keep the same order.
const uint32_t kBlobs[3][2] = {{0x3000196u, 0x30001DEu}, {0x300036Du, 0x30002C4u}, {0x300016Au, 0x3000317u}};
}  // namespace

int loadImageSpanSets()
{
    SpanRoutineSource& source = resourceSpanSource();
    int records = 0;
    for (int i = 0; i < 3; ++i) {
        SpanRoutineSet* set = source.loadSet(kSets[i]);
        if (set == nullptr) {
            continue;
        }
        for (uint32_t blob : kBlobs[i]) {
            const uint8_t* bytes = nullptr;
            uint32_t size = 0;
            uint32_t dataType = 0;
            if (source.loadBlob(blob, bytes, size, dataType)) {
                MemoryInputStream stream;
                if (stream.setBuffer(bytes, size) && set->load(stream, dataType)) {
                    ++records;
                }
                // The blob is released even when its record was refused; its bytes must not be
                // read after this.
                source.releaseBlob(blob);
            }
        }
    }
    return records;
}

void releaseImageSpanSets()
{
    for (uint32_t id : kSets) {
        resourceSpanSource().releaseSet(id);
    }
}
