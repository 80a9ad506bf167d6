// SpanInterpreter: runs stored span routines (ARM v4T machine code) on a register file of its own.
//
// The interpreter executes a subset of the ARM instruction set with fixed differences from the
// architecture, which the stored routines are written against:
//   - r15 is an ordinary register slot (reads 0 until written); writing it never jumps.
//   - branch with link, SWI, coprocessor, status-register, signed and doubleword loads, swaps,
//     user-mode transfers and S-bit block transfers are skipped without effect;
//   - the shifter's carry-out is not computed: logical S forms clear C and V; RRX sets C even
//     without S; ADC's C ignores the carry-in and SBC/RSC's C ignores the borrow;
//   - word transfers use the address as given (no rotation); condition code 15 never passes;
//   - any passing encoding of group 0x12 (BX) ends the routine.
// Every guest address is a 32-bit value that a SpanMemory translates to host memory; an access
// that is not wholly inside one permitted region stops the call before anything is touched.
// The instruction pointer must stay inside the code words, and each call has an instruction
// budget; the span calls of one draw (SpanDrawScope) share a budget of their own too.
//
// Code runs from a SpanProgram: every word decoded once into a handler and its operand fields,
// so a call dispatches straight to the handler of each instruction. A record's program is made
// when its set loads it (a loaded record's code does not change); a draw builds its memory map
// once, at its first interpreted span. Short sequences of compiled span code run as one op: a
// compare and the conditional move or branch after it, a clamp of a register (with the shift
// that forms it and the load of its bound), an index and address formed for a halfword load, a
// halfword store and the step of its address, two register adds, a loop's SUBS and branch; and
// the whole loop of a texel copy, which runs a texel a pass while each access stays in the
// region its word last used and the budget holds the pass.
// Flags that no later instruction reads (the end of the routine counts as reading them) are not
// formed, so after a stop that is not a BX the flags may be those of an earlier instruction.
// The interpreter allocates nothing per call.
#pragma once

#include <cstdint>

struct SpanRoutine;
class RasterContext;

// Flags word: N = 8, Z = 4, C = 2, V = 1.
constexpr uint32_t ArmFlag_N = 8;
constexpr uint32_t ArmFlag_Z = 4;
constexpr uint32_t ArmFlag_C = 2;
constexpr uint32_t ArmFlag_V = 1;

// Bit f of a condition's mask is set when the condition passes for flags value f.
extern const uint16_t kArmConditionMasks[16];

// One permitted piece of guest memory.
struct SpanRegion {
    uint8_t* host;
    uint32_t guest;
    uint32_t size;
    bool writable;
};

// The memory a routine may touch during one draw.
class SpanMemory {
public:
    static constexpr int MaxRegions = 48;

    SpanMemory();

    // Permits [guest, guest + size). Refused (false) when the table is full, the size is 0, the
    // host pointer is null or the range passes the end of the 32-bit address space.
    bool add(void* host, uint32_t guest, uint32_t size, bool writable);
    // Permits a host block at the guest address equal to its host address; refused when the
    // block does not lie below 4 GB.
    bool addIdentity(void* host, uint32_t size, bool writable);
    void clear();
    int count() const { return myCount; }
    const SpanRegion& region(int i) const { return myRegions[i]; }

    // Host address of [guest, guest + size) when it lies wholly inside one region that permits
    // the access; null otherwise. size is at least 1.
    uint8_t* translate(uint32_t guest, uint32_t size, bool write) const;
    // The first region holding [guest, guest + size) that permits the access, or null.
    const SpanRegion* find(uint32_t guest, uint32_t size, bool write) const;

private:
    uint8_t* search(uint32_t guest, uint32_t size, bool write) const;

    SpanRegion myRegions[MaxRegions];
    int myCount;
    mutable int myLastRead;
    mutable int myLastWrite;
};

// Register file and flags of one interpretation.
struct SpanMachine {
    uint32_t r[16];
    uint32_t flags;
};

enum SpanStatus {
    SpanStatus_Done = 0,   // a BX passed its condition
    SpanStatus_NoCode,     // null or empty code
    SpanStatus_BadAccess,  // a load or store outside the permitted memory
    SpanStatus_OffCode,    // the instruction pointer left the code words
    SpanStatus_Budget,     // the instruction budget ran out
};

struct SpanResult {
    SpanStatus status;
    uint32_t steps;         // instruction words fetched
    uint32_t faultIndex;    // code word of the instruction that stopped the call
    uint32_t faultAddress;  // guest address of a refused access
};

// Instructions one span call may execute: a full-width textured row of the largest target
// needs well under a tenth of this.
constexpr uint32_t kSpanInstructionBudget = 1u << 22;
// Instructions all span calls of one draw may execute together: several full-screen textured
// layers, and a small fraction of a second at the interpreter's speed.
constexpr uint32_t kSpanDrawBudget = 1u << 25;

// One decoded instruction word.
struct SpanOp {
    const void* entry;  // where the interpreter runs it
    uint16_t handler;   // what runs
    uint16_t real;      // for a conditional instruction: what runs when the condition passes
    uint8_t cond;
    uint8_t rd, rn, rm, rs;
    uint8_t amount;  // immediate shift amount
    uint8_t window;  // for a transfer: the slot of the region cache it keeps its last region in
    uint8_t pad;
    uint32_t imm;   // immediate operand, signed offset or branch target
    uint32_t word;  // the instruction word, for the forms decoded when they run
};

// Code words decoded once for the interpreter.
class SpanProgram {
public:
    static constexpr uint32_t Capacity = 608;  // the code words of a record

    SpanProgram() : mySize(0) {}
    // Decodes code[0 .. words); false (and empty) for null code, no words or more than Capacity.
    bool decode(const uint32_t* code, uint32_t words);
    uint32_t size() const { return mySize; }
    const SpanOp* ops() const { return myOps; }

private:
    void fusePairs();

    SpanOp myOps[Capacity + 1];  // the words, then a stop for running past the last one
    uint32_t mySize;
};

// The regions recent transfers went through, by the cache slot of each transfer word. A draw
// keeps one across its spans; it serves only the memory map it was filled from, and clear()
// empties it when that map changes.
struct SpanRegionCache {
    static constexpr uint32_t Slots = 8;
    struct Side {
        uint32_t guest[Slots];
        uint32_t size[Slots];
        uint8_t* host[Slots];
    };
    Side reads;
    Side writes;

    SpanRegionCache() { clear(); }
    void clear();
};

// Runs a program from word 0 on the machine (registers and flags as given) until a BX passes, a
// violation occurs or the budget is spent; with cache given, transfers look up and keep their
// regions there.
SpanResult runSpanProgram(const SpanProgram& program, SpanMachine& machine, const SpanMemory& memory,
                          uint32_t budget = kSpanInstructionBudget, SpanRegionCache* cache = nullptr);

// Decodes code[0 .. codeWords) (at most SpanProgram::Capacity words) and runs it as
// runSpanProgram does.
SpanResult runSpanCode(const uint32_t* code, uint32_t codeWords, SpanMachine& machine, const SpanMemory& memory,
                       uint32_t budget = kSpanInstructionBudget);

// Runs a routine record as the renderer does: fresh registers and flags, r0-r2 from the
// arguments, r13 = stackTop, r14 and r15 0.
SpanResult runSpanRoutine(const SpanRoutine& routine, const SpanMemory& memory, uint32_t a0, uint32_t a1, uint32_t a2,
                          uint32_t stackTop, uint32_t budget = kSpanInstructionBudget);

// The memory of the current draw of a context: the bound colour, depth and stencil planes
// (read-write); the context, of which a routine may write
//   - its work areas: myScratch, myParams, myTexelAddresses, myPerspA to myAttrSpan (and the
//     reserved bytes after them), myInterpreterStack;
//   - its plain value fields: the mode bytes myCullEnabled to myDepthTest, myPerspective, the
//     current colour myColorA to myColorB and the clear values myClearA to myClearDepth;
// and nothing else (addresses, pitches, the target height, the clip rectangle, counts, sizes,
// stage and span slots, texture units, matrix stacks stay read-only, as the host derives this
// map and its own bounds from them); the record, the lookup tables and the buffers of the bound
// texture units (read-only).
void spanDrawMemory(const RasterContext& context, const SpanRoutine& record, SpanMemory& memory);

// Runs the stored routine whose code starts at the 32-bit address code, as the rasteriser does
// for each span row: r0-r2 from a0-a2, r13 at the end of the context's interpreter stack, over
// the memory of the current draw. Null, unknown or disabled code returns at once. A routine that
// accesses memory outside the draw, leaves its code or exhausts the budget of the call or of the
// draw is stopped and disabled: it is not run again, and the context's span code is cleared.
// Returns the status.
SpanStatus interpretSpanRoutine(RasterContext* context, uint32_t code, uint32_t a0, uint32_t a1, uint32_t a2);

// One draw of a context: while a scope is open, the interpreted spans of the context share one
// memory map, built at the first of them, and one budget (kSpanDrawBudget). The drawing entries
// of the pipeline and the raster stages open one; an inner scope of the same draw joins the
// outer. Nothing between the spans of a draw may change what the map derives from (the planes,
// the target height, the texture units and the store's buffers, the installed record).
class SpanDrawScope {
public:
    explicit SpanDrawScope(RasterContext& context);
    ~SpanDrawScope();
    SpanDrawScope(const SpanDrawScope&) = delete;
    SpanDrawScope& operator=(const SpanDrawScope&) = delete;

private:
    bool myOpened;
};

// Operand helpers; each flag helper replaces all four flags.
uint32_t armRotatedImmediate(uint32_t instruction);
uint32_t armShiftedOperand(uint32_t instruction, const uint32_t* registers, uint32_t& flags);
uint32_t armShiftedOffset(uint32_t instruction, const uint32_t* registers, uint32_t& flags);
uint32_t armLogicFlags(uint32_t& flags, uint32_t result);
uint32_t armZeroFlag(uint32_t& flags, uint32_t value);
uint32_t armAddFlags(uint32_t& flags, uint32_t a, uint32_t b);
uint32_t armSubFlags(uint32_t& flags, uint32_t a, uint32_t b);
uint32_t armAdcFlags(uint32_t& flags, uint32_t a, uint32_t b);
uint32_t armSbcFlags(uint32_t& flags, uint32_t a, uint32_t b);

// Instruction classes of the decoder; the interpreter dispatches on them and the checker
// judges records by them.
enum ArmOp {
    ArmOp_Skip = 0,  // outside the subset: no effect
    ArmOp_End,       // group 0x12: ends the routine
    ArmOp_DataProc,
    ArmOp_Multiply,      // MUL, MLA
    ArmOp_MultiplyLong,  // UMULL, UMLAL, SMULL, SMLAL
    ArmOp_Halfword,      // LDRH, STRH
    ArmOp_Single,        // LDR, STR, LDRB, STRB
    ArmOp_Block,         // LDM, STM
    ArmOp_Branch,
};

ArmOp armDecode(uint32_t instruction);
