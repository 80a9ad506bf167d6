#include "renderer/SpanInterpreter.h"

#include "renderer/RasterContext.h"
#include "renderer/SpanRoutineSet.h"

#include <cstddef>
#include <cstring>

namespace {

// Word 0 of a record is read by nothing else; this value there marks a routine that broke the
// rules once and is not run again.
constexpr uint32_t kDisabledRecord = 0xD15AB1EDu;

void addBlock(SpanMemory& memory, uint32_t guest, uint64_t size, bool writable)
{
    if (guest == 0 || size == 0 || size > 0xFFFFFFFFu) {
        return;
    }
    memory.add(Addr32::fromValue(guest).pointer(), guest, static_cast<uint32_t>(size), writable);
}

// Part of the context as a region of its own.
void addContextPart(SpanMemory& memory, const RasterContext& context, size_t begin, size_t end, bool writable)
{
    const uint32_t base = Addr32::fromPointer(&context).value();
    addBlock(memory, base + static_cast<uint32_t>(begin), end - begin, writable);
}

// rows rows of |pitch| bytes from base; with a negative pitch the rows run to lower addresses.
void addPlane(SpanMemory& memory, Addr32 base, int32_t pitch, int32_t rows)
{
    if (base.isNull() || pitch == 0 || rows <= 0) {
        return;
    }
    const uint64_t rowBytes =
        pitch > 0 ? static_cast<uint64_t>(pitch) : static_cast<uint64_t>(-static_cast<int64_t>(pitch));
    const uint64_t below = pitch > 0 ? 0 : rowBytes * static_cast<uint64_t>(rows - 1);
    if (below > base.value()) {
        return;
    }
    addBlock(memory, static_cast<uint32_t>(base.value() - below), rowBytes * static_cast<uint64_t>(rows), true);
}

// The levels a unit describes itself (pixels the graphics context bound directly).
void addUnitLevels(SpanMemory& memory, const TextureSlot& slot)
{
    const uint64_t bytesPerTexel = slot.myFormat & 0x1F;
    const int32_t levels = slot.myLayout == 1 ? slot.myLevelCount : 1;
    for (int32_t m = 0; m < levels && m < TextureSlot_LevelCapacity; ++m) {
        const int64_t w = slot.myWidth >> m < 1 ? 1 : slot.myWidth >> m;
        const int64_t h = slot.myHeight >> m < 1 ? 1 : slot.myHeight >> m;
        if (slot.myWidth > 0 && slot.myHeight > 0) {
            addBlock(memory, slot.myLevels[m].value(), static_cast<uint64_t>(w * h) * bytesPerTexel, false);
        }
    }
}

void addTextureUnit(SpanMemory& memory, const TextureStore* store, const TextureUnit& unit)
{
    if (unit.boundSlot < 0) {
        return;
    }
    const TextureSlot& slot = unit.slot;
    if (unit.boundSlot < TextureStore_SlotCapacity) {
        // A unit bound to a store slot keeps copies of the slot's level addresses, which a
        // free, resize or new chain of the slot leaves behind: only the slot's buffer as the
        // store holds it now is the routine's to read.
        if (store != nullptr) {
            addBlock(memory, store->slotLevel(unit.boundSlot, 0).value(), store->slotBytes(unit.boundSlot), false);
        }
    } else {
        addUnitLevels(memory, slot);
    }
    if (slot.myFormat & 0x8000u) {
        addBlock(memory, slot.myPalette.value(), 256 * 4, false);
    }
}

}  // namespace

void spanDrawMemory(const RasterContext& context, const SpanRoutine& record, SpanMemory& memory)
{
    memory.clear();
    // Planes first: most accesses of a span go there. Then the context: routines may write its
    // work areas and its plain value fields (SpanInterpreter.h lists them); the address fields
    // that every region here derives from, the sizes, counts and bounds the host trusts, and
    // the record are read-only to them.
    const int32_t rows = context.myTargetHeight;
    addPlane(memory, context.myColorBase, context.myColorPitch, rows);
    addPlane(memory, context.myDepthBase, context.myDepthPitch, rows);
    addPlane(memory, context.myStencilBase, context.myStencilPitch, rows);
    addContextPart(memory, context, offsetof(RasterContext, myInterpreterStack),
                   offsetof(RasterContext, myReservedAfterStack), true);
    addContextPart(memory, context, 0, offsetof(RasterContext, myClipX0), true);
    addContextPart(memory, context, offsetof(RasterContext, myPerspA), offsetof(RasterContext, myViewportX), true);
    addContextPart(memory, context, offsetof(RasterContext, myPerspective), offsetof(RasterContext, myVertexBuffer),
                   true);
    addContextPart(memory, context, offsetof(RasterContext, myColorA), offsetof(RasterContext, myPositions), true);
    addContextPart(memory, context, offsetof(RasterContext, myCullEnabled), offsetof(RasterContext, myTextureUnits),
                   true);
    addContextPart(memory, context, 0, sizeof(RasterContext), false);
    addBlock(memory, Addr32::fromPointer(&record).value(), SpanRoutine::ByteSize, false);
    addBlock(memory, context.myRecipMantissa.value(), 4096 * 2, false);
    addBlock(memory, context.myRecip.value(), 4096 * 4, false);
    addBlock(memory, context.myRecipShift.value(), 4096, false);
    addBlock(memory, context.myCosTable.value(), 257 * 2, false);
    addBlock(memory, context.myRootTable.value(), 4096 * 4, false);
    for (const TextureUnit& unit : context.myTextureUnits) {
        addTextureUnit(memory, context.textures(), unit);
    }
}

namespace {

// The open draw: its context, the record its memory map was built for, the map, and what is left
// of the draw's budget. One context draws at a time, on the main thread.
struct OpenDraw {
    RasterContext* context = nullptr;
    uint32_t code = 0;  // span code the map serves; 0 before the first interpreted span
    SpanRoutine* record = nullptr;
    const SpanProgram* program = nullptr;
    uint32_t stackTop = 0;
    uint32_t budgetLeft = 0;
    SpanMemory memory;
    SpanRegionCache regions;  // of memory, kept from span to span
};

OpenDraw gDraw;

// The live, enabled record of code with its program and the context's stack top; false when
// code is no routine that may run.
bool routineOf(RasterContext* context, uint32_t code, SpanRoutine*& record, const SpanProgram*& program,
               uint32_t& stackTop)
{
    record = const_cast<SpanRoutine*>(liveSpanRoutineAt(code, &program));
    Addr32 contextAddress;
    if (record == nullptr || program == nullptr || record->myWords[0] == kDisabledRecord ||
        !Addr32::tryFromPointer(context, contextAddress)) {
        return false;
    }
    stackTop = contextAddress.value() + static_cast<uint32_t>(offsetof(RasterContext, myReservedAfterStack));
    return true;
}

SpanResult runOnce(const SpanProgram& program, const SpanMemory& memory, uint32_t a0, uint32_t a1, uint32_t a2,
                   uint32_t stackTop, uint32_t budget, SpanRegionCache* regions)
{
    SpanMachine machine;
    std::memset(&machine, 0, sizeof(machine));
    machine.r[0] = a0;
    machine.r[1] = a1;
    machine.r[2] = a2;
    machine.r[13] = stackTop;
    return runSpanProgram(program, machine, memory, budget, regions);
}

}  // namespace

SpanStatus interpretSpanRoutine(RasterContext* context, uint32_t code, uint32_t a0, uint32_t a1, uint32_t a2)
{
    if (context == nullptr || code == 0) {
        return SpanStatus_NoCode;
    }
    SpanResult result;
    SpanRoutine* record = nullptr;
    if (gDraw.context == context) {
        // Inside a draw: the map is built at its first span and serves every later one.
        if (gDraw.code != code) {
            gDraw.code = 0;
            if (!routineOf(context, code, gDraw.record, gDraw.program, gDraw.stackTop)) {
                return SpanStatus_NoCode;
            }
            spanDrawMemory(*context, *gDraw.record, gDraw.memory);
            gDraw.regions.clear();
            gDraw.code = code;
        }
        record = gDraw.record;
        if (record->myWords[0] == kDisabledRecord) {
            return SpanStatus_NoCode;
        }
        const uint32_t budget = gDraw.budgetLeft < kSpanInstructionBudget ? gDraw.budgetLeft : kSpanInstructionBudget;
        result = runOnce(*gDraw.program, gDraw.memory, a0, a1, a2, gDraw.stackTop, budget, &gDraw.regions);
        gDraw.budgetLeft -= result.steps;
    } else {
        // Only the code of a live record runs; anything else in mySpanCode draws nothing.
        const SpanProgram* program = nullptr;
        uint32_t stackTop = 0;
        if (!routineOf(context, code, record, program, stackTop)) {
            return SpanStatus_NoCode;
        }
        SpanMemory memory;
        spanDrawMemory(*context, *record, memory);
        result = runOnce(*program, memory, a0, a1, a2, stackTop, kSpanInstructionBudget, nullptr);
    }
    if (result.status != SpanStatus_Done) {
        // The routine broke the rules: it stops drawing here and is not run again.
        record->myWords[0] = kDisabledRecord;
        if (context->mySpanNative == 0 && context->mySpanCode == code) {
            context->mySpanCode = 0;
        }
    }
    return result.status;
}

SpanDrawScope::SpanDrawScope(RasterContext& context) : myOpened(gDraw.context == nullptr)
{
    if (myOpened) {
        gDraw.context = &context;
        gDraw.code = 0;
        gDraw.record = nullptr;
        gDraw.program = nullptr;
        gDraw.budgetLeft = kSpanDrawBudget;
    }
}

SpanDrawScope::~SpanDrawScope()
{
    if (myOpened) {
        gDraw.context = nullptr;
        gDraw.code = 0;
        gDraw.record = nullptr;
        gDraw.program = nullptr;
        gDraw.memory.clear();
    }
}
