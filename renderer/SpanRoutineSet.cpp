/*
 * Keeps span routine records in memory, finds one by its six key parameters and writes the set's
 * data back to a stream. load sends a stream either to loadRoutine, which builds, fills, checks
 * and decodes one record, or to loadEntry, which keeps the entry bytes unread. Each record is also
 * listed in the file-wide gLiveRecords table next to its decoded program, and liveSpanRoutineAt
 * searches that table across sets. The table has no lock, so records must be made, looked up and
 * freed on one thread. Creation and removal go through newRecord and deleteRecord, which keep
 * table and memory in step.
 */
#include "renderer/SpanRoutineSet.h"

#include "core/streams/DataInput.h"
#include "core/streams/DataOutput.h"
#include "core/base/Memory.h"
#include "renderer/SpanInterpreter.h"

#include <new>

namespace {

// Every live record with its decoded code, so the interpreter can tell a record address from
// anything else a routine may have left in the context. Sets hold at most 30 records each; the
// renderer has three sets.
constexpr int kLiveCapacity = 256;
// A null record marks a free slot. The slot holds the only lasting pointer to the program, so
// clearing a slot without deleting its program would leak it.
struct LiveRecord {
    const SpanRoutine* record;
    SpanProgram* program;
};
// Static storage starts zeroed, so every slot is free before the first record is made.
LiveRecord gLiveRecords[kLiveCapacity];

bool registerRecord(const SpanRoutine* record, SpanProgram* program)
{
    for (LiveRecord& slot : gLiveRecords) {
        if (slot.record == nullptr) {
            slot = LiveRecord{record, program};
            return true;
        }
    }
    return false;
}

// Pass a non-null record: null would match the first free slot, whose program is null too.
LiveRecord* liveEntry(const SpanRoutine* record)
{
    for (LiveRecord& slot : gLiveRecords) {
        if (slot.record == record) {
            return &slot;
        }
    }
    return nullptr;
}

// Records live in pixel memory (memAllocBytes), which the platform keeps below 4 GB, because
// their code and parameters are reached through 32-bit addresses. Their programs are host
// memory of the interpreter's own.
SpanRoutine* newRecord()
{
    // The program is allocated first and the block only if that worked, so the single null test
    // below covers both failures; deleting a null program does nothing.
    SpanProgram* program = new (std::nothrow) SpanProgram();
    void* block = program != nullptr ? memAllocBytes(sizeof(SpanRoutine)) : nullptr;
    if (block == nullptr) {
        delete program;
        return nullptr;
    }
    SpanRoutine* record = new (block) SpanRoutine();
    // A full table undoes everything by hand. The record was built with placement new, so its
    // destructor is called directly and the block goes back to memFreeBlock, not to delete.
    if (!registerRecord(record, program)) {
        record->~SpanRoutine();
        memFreeBlock(block);
        delete program;
        return nullptr;
    }
    return record;
}

void deleteRecord(SpanRoutine* record)
{
    // The table entry is cleared before the memory is freed, so that a lookup can't return a
    // record that no longer exists.
    if (record != nullptr) {
        if (LiveRecord* entry = liveEntry(record)) {
            delete entry->program;
            *entry = LiveRecord{nullptr, nullptr};
        }
        record->~SpanRoutine();
        memFreeBlock(record);
    }
}

}  // namespace

const SpanRoutine* liveSpanRoutineAt(uint32_t codeAddress, const SpanProgram** program)
{
    // Compares with the address of the code, four bytes past the start of the record, so the
    // address of the record itself doesn't match. The null test skips free slots. When nothing
    // matches, the caller's program pointer is left as it was.
    for (const LiveRecord& entry : gLiveRecords) {
        if (entry.record != nullptr && reinterpret_cast<uintptr_t>(entry.record->code()) == codeAddress) {
            if (program != nullptr) {
                *program = entry.program;
            }
            return entry.record;
        }
    }
    return nullptr;
}

SpanRoutineSetBase::SpanRoutineSetBase(uint32_t typeId) : Object(typeId) {}

SpanRoutineSetBase::~SpanRoutineSetBase() = default;

SpanRoutineSet::SpanRoutineSet()
    : SpanRoutineSetBase(TypeId_SpanRoutineSet), myState(State_Empty), myEntryData(nullptr),
      myEntryLength(0), myEntryHeader{0, 0, 0}, mySelected(nullptr), myRoutines()
{}

// The qualified call runs this class's unload without virtual dispatch, which is what a destructor
// would reach in any case.
SpanRoutineSet::~SpanRoutineSet() { SpanRoutineSet::unload(); }

int32_t SpanRoutineSet::backend() const { return RenderBackend_Software; }

SpanRoutineSetBase* SpanRoutineSet::self() { return this; }

int32_t SpanRoutineSet::zero() const { return 0; }

int32_t SpanRoutineSet::state() const { return myState; }

void SpanRoutineSet::unload()
{
    // Every slot is visited and set to null, so a second unload, such as the destructor's after an
    // explicit one, finds nothing to free. mySelected points into these records and has to be
    // cleared with them.
    for (SpanRoutine*& routine : myRoutines) {
        deleteRecord(routine);
        routine = nullptr;
    }
    delete[] myEntryData;
    myEntryData = nullptr;
    myEntryLength = 0;
    myEntryHeader[0] = myEntryHeader[1] = myEntryHeader[2] = 0;
    mySelected = nullptr;
}

bool SpanRoutineSet::load(DataInput& stream, uint32_t dataType)
{
    // An empty stream is refused before anything changes, so it neither adds an all-zero routine
    // nor discards the entry already held.
    if (stream.available() == 0) {
        return false;
    }
    return dataType == DataType_SpanRoutine ? loadRoutine(stream) : loadEntry(stream);
}

bool SpanRoutineSet::fitsContext(const SpanRoutine& routine)
{
    const int32_t attributes = routine.attributeCount();
    const int32_t extras = routine.extraCount();
    const int32_t kind = routine.rasterKind();
    const int32_t perspective = routine.perspectiveAttribute();
    // The sum is tested by subtraction so that two huge counts can't overflow: 14 attributes leave
    // room for 6 extras, and 7 are refused. The test relies on attributes already being within 0
    // to 20.
    if (attributes < 0 || extras < 0 || attributes > MaxRowValues || extras > MaxRowValues - attributes) {
        return false;
    }
    // Any rasteriser kind is taken: one outside 1 to 4 leaves the raster stage as it was, and
    // both stages bound their attribute loops. The edge walker's records hold six attributes.
    if ((kind == 1 || kind == 2) && attributes > MaxEdgeAttributes) {
        return false;
    }
    // The vertex stage writes the perspective attribute into records of 14 + attributes words.
    return perspective == -1 || (perspective >= 0 && perspective < attributes);
}

bool SpanRoutineSet::loadRoutine(DataInput& stream)
{
    // Slots fill from the front without gaps, so the count is also the index of the first free
    // slot.
    int free = count();
    const uint32_t length = stream.available();
    if (free == MaxRoutines || length > SpanRoutine::ByteSize) {
        return false;
    }
    SpanRoutine* routine = newRecord();
    if (routine == nullptr) {
        return false;
    }
    // A blob shorter than a record leaves the remaining words at the zeros set by the constructor,
    // so its missing parameters read as 0.
    stream.read(routine->myWords, length);
    if (stream.hasError() || !fitsContext(*routine)) {
        deleteRecord(routine);
        return false;
    }
    // A loaded record's code is fixed: decode it once for the interpreter.
    liveEntry(routine)->program->decode(routine->code(), SpanRoutine::CodeWords);
    myRoutines[free] = routine;
    return true;
}

bool SpanRoutineSet::loadEntry(DataInput& stream)
{
    myState = State_EntryLoaded;
    // A second entry replaces the first.
    delete[] myEntryData;
    myEntryData = nullptr;
    myEntryLength = 0;
    for (uint8_t& byte : myEntryHeader) {
        byte = stream.readU8();
    }
    const uint32_t length = stream.available();
    // myEntryLength has 16 bits; a length of 65,536 would be stored as 0, hence the upper bound.
    bool ok = !stream.hasError() && length <= 0xFFFF;
    if (ok && length != 0) {
        myEntryData = new (std::nothrow) uint8_t[length];
        if (myEntryData == nullptr) {
            ok = false;
        } else {
            myEntryLength = static_cast<uint16_t>(length);
            stream.read(myEntryData, length);
            ok = !stream.hasError();
        }
    }
    if (!ok) {
        // A failed entry empties the whole set, including routines loaded earlier, not just the
        // entry.
        unload();
        return false;
    }
    return true;
}

bool SpanRoutineSet::save(DataOutput& stream, uint32_t dataType)
{
    if (dataType == DataType_SpanRoutine) {
        if (mySelected == nullptr) {
            return false;
        }
        // Writes the full 2,960 bytes even if the record came from a shorter blob.
        stream.write(mySelected->myWords, SpanRoutine::ByteSize);
    } else {
        for (uint8_t byte : myEntryHeader) {
            stream.writeU8(byte);
        }
        if (myEntryLength != 0) {
            stream.write(myEntryData, myEntryLength);
        }
    }
    return !stream.hasError();
}

bool SpanRoutineSet::select(int32_t destinationFormat, int32_t sourceFormat, int32_t key115, int32_t key2,
                            int32_t key31, int32_t key5)
{
    // Cleared first, so a search without a match leaves no selection rather than the previous one.
    mySelected = nullptr;
    for (SpanRoutine* routine : myRoutines) {
        // The first null slot ends the search because no record can follow it.
        if (routine == nullptr) {
            return false;
        }
        if (routine->param(SpanRoutine::Param_DestinationFormat) == destinationFormat &&
            routine->param(SpanRoutine::Param_SourceFormat) == sourceFormat &&
            routine->param(SpanRoutine::Param_Key115) == key115 && routine->param(SpanRoutine::Param_Key2) == key2 &&
            routine->param(SpanRoutine::Param_Key31) == key31 && routine->param(SpanRoutine::Param_Key5) == key5) {
            mySelected = routine;
            return true;
        }
    }
    return false;
}

int SpanRoutineSet::count() const
{
    int n = 0;
    while (n < MaxRoutines && myRoutines[n] != nullptr) {
        ++n;
    }
    return n;
}

const SpanRoutine* SpanRoutineSet::routine(int i) const
{
    return (i >= 0 && i < MaxRoutines) ? myRoutines[i] : nullptr;
}

SpanRoutineSet* newSpanRoutineSet() { return new (std::nothrow) SpanRoutineSet(); }

Object* spanRoutineSetCreateHook() { return newSpanRoutineSet(); }

bool spanRoutineSetLoadHook(Object* set, DataInput& stream, uint32_t dataType)
{
    // The type id is checked before the static_cast, which does no check of its own.
    if (set == nullptr || set->typeId() != TypeId_SpanRoutineSet) {
        return false;
    }
    return static_cast<SpanRoutineSet*>(set)->load(stream, dataType);
}
