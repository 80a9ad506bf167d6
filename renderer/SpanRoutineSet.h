// SpanRoutineSet: a group of stored span routines and the set's own archive entry.
//
// The set keeps at most 30 SpanRoutine records, filled from the front in load order, and the
// three header bytes and the data of its own entry, which nothing interprets and save writes
// back. load takes one piece of data from a stream: with DataType_SpanRoutine one record blob
// (copied byte for byte into a zeroed record; at most one record long), with any other data type
// the entry. A record is refused when the set is full, when its attribute and extra counts do
// not fit the raster context's work areas or its perspective attribute is not one of its own
// attributes, so the pipeline can trust them; its rasteriser kind may be any value. select picks the first record, in load order, whose six selection
// parameters equal the keys exactly. Records live as long as the set; unload (and the
// destructor) frees them all, so selected() and any record installed elsewhere die with it.
// Sets are used from the main thread only.
#pragma once

#include "core/base/Object.h"
#include "core/resources/ResourceTypes.h"
#include "renderer/SpanRoutine.h"

#include <cstdint>

class DataInput;
class SpanProgram;
class DataOutput;

// Abstract base: the interface the resource layer sees.
class SpanRoutineSetBase : public Object {
public:
    explicit SpanRoutineSetBase(uint32_t typeId);
    ~SpanRoutineSetBase() override;

    // The renderer backend the set belongs to: RenderBackend_Software.
    virtual int32_t backend() const = 0;
    virtual SpanRoutineSetBase* self() = 0;
    virtual int32_t zero() const = 0;
    virtual void unload() = 0;
    virtual bool load(DataInput& stream, uint32_t dataType) = 0;
    virtual bool save(DataOutput& stream, uint32_t dataType) = 0;
    virtual int32_t state() const = 0;
};

class SpanRoutineSet : public SpanRoutineSetBase {
public:
    static constexpr int MaxRoutines = 30;
    static constexpr int32_t State_Empty = 0;
    static constexpr int32_t State_EntryLoaded = 2;
    // Work areas of the raster context that a record's counts index.
    static constexpr int32_t MaxRowValues = 20;      // attributes plus extras stepped per row
    static constexpr int32_t MaxEdgeAttributes = 6;  // attributes an edge record carries

    SpanRoutineSet();
    ~SpanRoutineSet() override;

    int32_t backend() const override;
    SpanRoutineSetBase* self() override;
    int32_t zero() const override;
    void unload() override;
    bool load(DataInput& stream, uint32_t dataType) override;
    bool save(DataOutput& stream, uint32_t dataType) override;
    int32_t state() const override;

    bool select(int32_t destinationFormat, int32_t sourceFormat, int32_t key115, int32_t key2, int32_t key31,
                int32_t key5);
    SpanRoutine* selected() const { return mySelected; }

    int count() const;
    const SpanRoutine* routine(int i) const;
    const uint8_t* entryHeader() const { return myEntryHeader; }
    const uint8_t* entryData() const { return myEntryData; }
    uint16_t entryLength() const { return myEntryLength; }

    // True when a record's parameters fit the raster context's work areas.
    static bool fitsContext(const SpanRoutine& routine);

private:
    bool loadRoutine(DataInput& stream);
    bool loadEntry(DataInput& stream);

    int32_t myState;
    uint8_t* myEntryData;
    uint16_t myEntryLength;
    uint8_t myEntryHeader[3];
    SpanRoutine* mySelected;
    SpanRoutine* myRoutines[MaxRoutines];
};

// The live record of some set whose code starts at that 32-bit address, or null; with program
// given, also the record's code as the interpreter decoded it at load. Records are kept in pixel
// memory (memAllocBytes) so that their addresses fit 32 bits.
const SpanRoutine* liveSpanRoutineAt(uint32_t codeAddress, const SpanProgram** program = nullptr);

// A new, empty set; null when memory runs out. (core's createSpanRoutineSet makes sets through
// the create hook below, which calls this.)
SpanRoutineSet* newSpanRoutineSet();

// The payload hooks of the span-routine resource (ResourcePayloadHooks): a new, empty set (null
// when memory runs out), and load of a set made by it (false for any other object).
Object* spanRoutineSetCreateHook();
bool spanRoutineSetLoadHook(Object* set, DataInput& stream, uint32_t dataType);
