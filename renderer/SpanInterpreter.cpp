#include "renderer/SpanInterpreter.h"

#include "renderer/SpanRoutine.h"

#include <cstring>
#include <utility>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "guest memory is little-endian and is read in host order");

const uint16_t kArmConditionMasks[16] = {
    0xF0F0, 0x0F0F, 0xCCCC, 0x3333, 0xFF00, 0x00FF, 0xAAAA, 0x5555,
    0x0C0C, 0xF3F3, 0xAA55, 0x55AA, 0x0A05, 0xF5FA, 0xFFFF, 0x0000,
};

// ---- memory ------------------------------------------------------------------------------

// The region table is filled before it is read; only the count needs a value.
SpanMemory::SpanMemory() : myCount(0), myLastRead(0), myLastWrite(0) {}

bool SpanMemory::add(void* host, uint32_t guest, uint32_t size, bool writable)
{
    if (myCount == MaxRegions || host == nullptr || size == 0 ||
        static_cast<uint64_t>(guest) + size > (uint64_t(1) << 32)) {
        return false;
    }
    myRegions[myCount] = SpanRegion{static_cast<uint8_t*>(host), guest, size, writable};
    ++myCount;
    return true;
}

bool SpanMemory::addIdentity(void* host, uint32_t size, bool writable)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(host);
    if (static_cast<uint64_t>(address) + size > (uint64_t(1) << 32)) {
        return false;
    }
    return add(host, static_cast<uint32_t>(address), size, writable);
}

void SpanMemory::clear()
{
    myCount = 0;
    myLastRead = 0;
    myLastWrite = 0;
}

static inline bool regionHolds(const SpanRegion& region, uint32_t guest, uint32_t size)
{
    // 64-bit so that guest + size cannot wrap.
    return guest >= region.guest && static_cast<uint64_t>(guest - region.guest) + size <= region.size;
}

uint8_t* SpanMemory::search(uint32_t guest, uint32_t size, bool write) const
{
    for (int i = 0; i < myCount; ++i) {
        const SpanRegion& region = myRegions[i];
        if ((!write || region.writable) && regionHolds(region, guest, size)) {
            (write ? myLastWrite : myLastRead) = i;
            return region.host + (guest - region.guest);
        }
    }
    return nullptr;
}

const SpanRegion* SpanMemory::find(uint32_t guest, uint32_t size, bool write) const
{
    for (int i = 0; i < myCount; ++i) {
        const SpanRegion& region = myRegions[i];
        if ((!write || region.writable) && regionHolds(region, guest, size)) {
            return &region;
        }
    }
    return nullptr;
}

uint8_t* SpanMemory::translate(uint32_t guest, uint32_t size, bool write) const
{
    if (myCount == 0) {
        return nullptr;
    }
    // Spans touch one or two regions in a row; try the last hit first.
    const SpanRegion& last = myRegions[write ? myLastWrite : myLastRead];
    if ((!write || last.writable) && regionHolds(last, guest, size)) {
        return last.host + (guest - last.guest);
    }
    return search(guest, size, write);
}

// ---- operands and flags ------------------------------------------------------------------

static inline uint32_t rotateRight(uint32_t value, uint32_t amount)
{
    amount &= 31;
    return amount == 0 ? value : (value >> amount) | (value << (32 - amount));
}

static inline uint32_t rotatedImmediate(uint32_t instruction)
{
    return rotateRight(instruction & 0xFF, ((instruction >> 8) & 0xF) * 2);
}

static inline uint32_t shiftByImmediate(uint32_t value, uint32_t type, uint32_t amount, uint32_t& flags)
{
    switch (type) {
    case 0: return value << amount;
    case 1: return amount == 0 ? 0 : value >> amount;
    case 2:
        if (amount == 0) {
            return (value & 0x80000000u) ? 0xFFFFFFFFu : 0;
        }
        return static_cast<uint32_t>(static_cast<int32_t>(value) >> amount);
    default:
        if (amount == 0) {
            // RRX: C enters bit 31, bit 0 becomes C, with or without S.
            uint32_t result = ((flags & ArmFlag_C) << 30) | (value >> 1);
            flags = (flags & ~ArmFlag_C) | ((value & 1) << 1);
            return result;
        }
        return rotateRight(value, amount);
    }
}

static inline uint32_t shiftByRegister(uint32_t value, uint32_t type, uint32_t amount)
{
    if (amount == 0) {
        return value;
    }
    switch (type) {
    case 0: return amount >= 32 ? 0 : value << amount;
    case 1: return amount >= 32 ? 0 : value >> amount;
    case 2:
        if (amount >= 32) {
            return (value & 0x80000000u) ? 0xFFFFFFFFu : 0;
        }
        return static_cast<uint32_t>(static_cast<int32_t>(value) >> amount);
    default: return rotateRight(value, amount);
    }
}

static inline uint32_t shiftedOperand(uint32_t instruction, const uint32_t* registers, uint32_t& flags)
{
    uint32_t value = registers[instruction & 0xF];
    uint32_t type = (instruction >> 5) & 3;
    if (instruction & 0x10) {
        return shiftByRegister(value, type, registers[(instruction >> 8) & 0xF] & 0xFF);
    }
    return shiftByImmediate(value, type, (instruction >> 7) & 0x1F, flags);
}

static inline uint32_t shiftedOffset(uint32_t instruction, const uint32_t* registers, uint32_t& flags)
{
    // Bit 4 is not examined: the offset is always shifted by an immediate.
    return shiftByImmediate(registers[instruction & 0xF], (instruction >> 5) & 3, (instruction >> 7) & 0x1F, flags);
}

uint32_t armShiftedOperand(uint32_t instruction, const uint32_t* registers, uint32_t& flags)
{
    return shiftedOperand(instruction, registers, flags);
}

uint32_t armShiftedOffset(uint32_t instruction, const uint32_t* registers, uint32_t& flags)
{
    return shiftedOffset(instruction, registers, flags);
}

static inline uint32_t logicFlags(uint32_t& flags, uint32_t result)
{
    flags = result == 0 ? ArmFlag_Z : ((result & 0x80000000u) ? ArmFlag_N : 0);
    return result;
}

static inline uint32_t zeroFlag(uint32_t& flags, uint32_t value)
{
    flags = value == 0 ? ArmFlag_Z : 0;
    return value;
}

static inline uint32_t nzFlags(uint32_t result) { return (result == 0 ? ArmFlag_Z : 0) | ((result >> 31) << 3); }

static inline uint32_t addFlags(uint32_t& flags, uint32_t a, uint32_t b)
{
    uint32_t result = a + b;
    flags = nzFlags(result) | (result < a ? ArmFlag_C : 0) | ((((a ^ result) & (b ^ result)) >> 31) ? ArmFlag_V : 0);
    return result;
}

static inline uint32_t subFlags(uint32_t& flags, uint32_t a, uint32_t b)
{
    uint32_t result = a - b;
    flags = nzFlags(result) | (a >= b ? ArmFlag_C : 0) | ((((a ^ b) & (a ^ result)) >> 31) ? ArmFlag_V : 0);
    return result;
}

static inline uint32_t adcFlags(uint32_t& flags, uint32_t a, uint32_t b)
{
    // C is the carry out of a + b alone; the carry-in does not take part.
    uint32_t sum = a + b;
    uint32_t result = sum + ((flags >> 1) & 1);
    flags = nzFlags(result) | (sum < a ? ArmFlag_C : 0) | ((((a ^ result) & (b ^ result)) >> 31) ? ArmFlag_V : 0);
    return result;
}

static inline uint32_t sbcFlags(uint32_t& flags, uint32_t a, uint32_t b)
{
    // C compares minuend and subtrahend only; the borrow does not take part.
    uint32_t result = a - b - (((flags >> 1) & 1) ^ 1);
    flags = nzFlags(result) | (a >= b ? ArmFlag_C : 0) | ((((a ^ b) & (a ^ result)) >> 31) ? ArmFlag_V : 0);
    return result;
}

// ---- decoder -----------------------------------------------------------------------------

// Class of an instruction outside the multiply and halfword group, by bits 27-20.
static constexpr ArmOp groupOp(uint32_t group)
{
    if (group < 0x40) {
        if ((group & 0xD9) == 0x10) {
            // Opcodes 8-11 without S: only 0x12 (BX) does something.
            return group == 0x12 ? ArmOp_End : ArmOp_Skip;
        }
        return ArmOp_DataProc;
    }
    if (group < 0x80) {
        // Post-indexed with write-back (the user-mode forms) is skipped.
        return ((group & 0x12) == 0x02) ? ArmOp_Skip : ArmOp_Single;
    }
    if (group < 0xA0) {
        return (group & 0x04) ? ArmOp_Skip : ArmOp_Block;  // the S-bit forms are skipped
    }
    return group < 0xB0 ? ArmOp_Branch : ArmOp_Skip;
}

struct GroupTable {
    uint8_t op[256];
};

static constexpr GroupTable makeGroupTable()
{
    GroupTable table{};
    for (uint32_t g = 0; g < 256; ++g) {
        table.op[g] = static_cast<uint8_t>(groupOp(g));
    }
    return table;
}

static constexpr GroupTable kGroupTable = makeGroupTable();

static inline ArmOp decodeOp(uint32_t w)
{
    if ((w & 0x0E000090u) == 0x00000090u) {
        const uint32_t group = (w >> 20) & 0xFF;
        const uint32_t low = (w >> 4) & 0xF;
        if (low == 0x9) {
            if (group <= 0x03) {
                return ArmOp_Multiply;
            }
            return (group >= 0x08 && group <= 0x0F) ? ArmOp_MultiplyLong : ArmOp_Skip;
        }
        if (low == 0xB) {
            // Post-indexed with write-back is skipped.
            return ((w & (1u << 24)) == 0 && (w & (1u << 21)) != 0) ? ArmOp_Skip : ArmOp_Halfword;
        }
        return ArmOp_Skip;
    }
    return static_cast<ArmOp>(kGroupTable.op[(w >> 20) & 0xFF]);
}

ArmOp armDecode(uint32_t instruction) { return decodeOp(instruction); }

// ---- decoded programs --------------------------------------------------------------------

static_assert(SpanProgram::Capacity == SpanRoutine::CodeWords, "a program holds a record's code");

namespace {

static inline uint32_t popCount16(uint32_t v)
{
    v = v - ((v >> 1) & 0x5555u);
    v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
    v = (v + (v >> 4)) & 0x0F0Fu;
    return (v + (v >> 8)) & 0x1Fu;
}

static inline uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

static inline uint16_t load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Operand-2 forms of data processing, decided when the word is decoded. A shift by an immediate
// that means a shift by 32 becomes the form with the same value: LSR #32 the immediate 0, ASR #32
// an ASR by 31. RRX and shifts by a register are formed from the word when they run.
enum DpForm { Form_IMM, Form_REG, Form_LSL, Form_LSR, Form_ASR, Form_ROR, Form_GEN };
constexpr uint32_t DpOps = 28;

#define QV_DP_FORMS(Y, X) Y(X, IMM) Y(X, REG) Y(X, LSL) Y(X, LSR) Y(X, ASR) Y(X, ROR) Y(X, GEN)

// The operations in the order dpIndex numbers them; opcodes 8 to 11 exist only with S.
#define QV_DP_OPS(X, F)                             \
    X(F, AND, d = a & b)                            \
    X(F, ANDS, d = logicFlags(flags, a & b))        \
    X(F, EOR, d = a ^ b)                            \
    X(F, EORS, d = logicFlags(flags, a ^ b))        \
    X(F, SUB, d = a - b)                            \
    X(F, SUBS, d = subFlags(flags, a, b))           \
    X(F, RSB, d = b - a)                            \
    X(F, RSBS, d = subFlags(flags, b, a))           \
    X(F, ADD, d = a + b)                            \
    X(F, ADDS, d = addFlags(flags, a, b))           \
    X(F, ADC, d = a + b + ((flags >> 1) & 1))       \
    X(F, ADCS, d = adcFlags(flags, a, b))           \
    X(F, SBC, d = a - b - (((flags >> 1) & 1) ^ 1)) \
    X(F, SBCS, d = sbcFlags(flags, a, b))           \
    X(F, RSC, d = b - a - (((flags >> 1) & 1) ^ 1)) \
    X(F, RSCS, d = sbcFlags(flags, b, a))           \
    X(F, TST, logicFlags(flags, a& b))              \
    X(F, TEQ, logicFlags(flags, a ^ b))             \
    X(F, CMP, subFlags(flags, a, b))                \
    X(F, CMN, addFlags(flags, a, b))                \
    X(F, ORR, d = a | b)                            \
    X(F, ORRS, d = logicFlags(flags, a | b))        \
    X(F, MOV, d = b)                                \
    X(F, MOVS, d = logicFlags(flags, b))            \
    X(F, BIC, d = a & ~b)                           \
    X(F, BICS, d = logicFlags(flags, a & ~b))       \
    X(F, MVN, d = ~b)                               \
    X(F, MVNS, d = logicFlags(flags, ~b))

#define QV_DP_FORM_OPS(X, F) QV_DP_OPS(X, F)

// Single and halfword transfers: load or store, size, addressing, immediate or register offset.
enum Addressing { Addr_Pre, Addr_PreWb, Addr_Post };

// clang-format off
#define QV_XFER_MODES(X, NAME, LOAD, SIZE)                                                    \
    X(NAME##PreImm, LOAD, SIZE, Addr_Pre, false) X(NAME##PreReg, LOAD, SIZE, Addr_Pre, true)  \
    X(NAME##PreWbImm, LOAD, SIZE, Addr_PreWb, false)                                          \
    X(NAME##PreWbReg, LOAD, SIZE, Addr_PreWb, true)                                           \
    X(NAME##PostImm, LOAD, SIZE, Addr_Post, false) X(NAME##PostReg, LOAD, SIZE, Addr_Post, true)
#define QV_XFERS(X)                                                                           \
    QV_XFER_MODES(X, Ldr, true, 4) QV_XFER_MODES(X, Str, false, 4)                            \
    QV_XFER_MODES(X, Ldrb, true, 1) QV_XFER_MODES(X, Strb, false, 1)                          \
    QV_XFER_MODES(X, Ldrh, true, 2) QV_XFER_MODES(X, Strh, false, 2)

#define QV_CONTROL_HANDLERS(X) \
    X(Skip) X(End) X(Stop) X(Cond) X(Branch) X(BranchOut) X(Mul) X(Mla) X(MulS) X(MulLong) X(Block) \
    QV_PAIR_HANDLERS(X)

// Pairs run as one op: a compare and the conditional move or branch after it (clamps, loop
// ends). The second word stays decoded on its own, for a branch to it and for a budget that
// has room for only the first.
#define QV_PAIR_HANDLERS(X) \
    X(CmpImmMovImm) X(CmpImmMovReg) X(CmpRegMovImm) X(CmpRegMovReg) X(CmpImmBranch) X(CmpRegBranch) \
    X(SubsImmBranch) X(CmpImmLtMovImm) X(CmpImmGtMovImm) X(CmpRegLtMovReg) X(CmpRegGtMovReg) \
    X(ClampZeroToReg) X(AsrClampZeroToReg) X(AddLslLdrh) X(LdrAsrClampZeroToReg) X(StrhAddImm) \
    X(SubsImmLoopGt) X(SubsImmLoopGe) X(SubsImmLoopNe) X(AddRegAddReg) X(MlaAddLslLdrh) X(TexelCopyLoop) \
    X(StoreBlockLoop)
// clang-format on

#define QV_ENUM_CONTROL(NAME) H_##NAME,
#define QV_ENUM_XFER(NAME, LOAD, SIZE, MODE, REG) H_##NAME,
#define QV_ENUM_DP(F, NAME, BODY) H_##NAME##_##F,

enum SpanHandler : uint16_t {
    QV_CONTROL_HANDLERS(QV_ENUM_CONTROL) H_XferFirst,
    H_XferBefore = H_XferFirst - 1,
    QV_XFERS(QV_ENUM_XFER) H_DpFirst,
    H_DpBefore = H_DpFirst - 1,
    QV_DP_FORMS(QV_DP_FORM_OPS, QV_ENUM_DP) H_Count
};

static_assert(H_Count - H_DpFirst == 7 * DpOps, "seven forms of each operation");
static_assert(H_DpFirst - H_XferFirst == 36, "36 transfer forms");

uint32_t dpIndex(uint32_t opcode, uint32_t s)
{
    if (opcode < 8) {
        return opcode * 2 + s;
    }
    if (opcode < 12) {
        return 16 + (opcode - 8);
    }
    return 20 + (opcode - 12) * 2 + s;
}

// size 4, 1 or 2; addressing by P and W.
uint16_t transferHandler(bool load, uint32_t size, uint32_t w, bool registerOffset)
{
    const uint32_t group = (size == 4 ? 0 : size == 1 ? 2 : 4) + (load ? 0 : 1);
    const bool pre = (w >> 24) & 1;
    const uint32_t mode = pre ? (((w >> 21) & 1) ? Addr_PreWb : Addr_Pre) : Addr_Post;
    return static_cast<uint16_t>(H_XferFirst + group * 6 + mode * 2 + (registerOffset ? 1 : 0));
}

uint16_t decodeHandler(uint32_t w, uint32_t index, uint32_t words, SpanOp& op)
{
    op.rd = static_cast<uint8_t>((w >> 12) & 0xF);
    op.rn = static_cast<uint8_t>((w >> 16) & 0xF);
    op.rm = static_cast<uint8_t>(w & 0xF);
    op.rs = static_cast<uint8_t>((w >> 8) & 0xF);
    const bool up = (w >> 23) & 1;
    switch (decodeOp(w)) {
    case ArmOp_Skip: return H_Skip;
    case ArmOp_End: return H_End;
    case ArmOp_DataProc: {
        uint32_t form = Form_GEN;
        if (w & (1u << 25)) {
            form = Form_IMM;
            op.imm = rotatedImmediate(w);
        } else if ((w & 0x10) == 0) {
            const uint32_t amount = (w >> 7) & 0x1F;
            op.amount = static_cast<uint8_t>(amount);
            switch ((w >> 5) & 3) {
            case 0: form = amount != 0 ? Form_LSL : Form_REG; break;
            case 1:
                form = amount != 0 ? Form_LSR : Form_IMM;  // LSR #32: 0
                op.imm = 0;
                break;
            case 2:
                form = Form_ASR;
                op.amount = static_cast<uint8_t>(amount != 0 ? amount : 31);
                break;
            default:
                form = amount != 0 ? Form_ROR : Form_GEN;  // ROR #0 is RRX
                break;
            }
        }
        return static_cast<uint16_t>(H_DpFirst + form * DpOps + dpIndex((w >> 21) & 0xF, (w >> 20) & 1));
    }
    case ArmOp_Multiply:
        // Rd is bits 19-16, the accumulator bits 15-12.
        std::swap(op.rd, op.rn);
        if (w & (1u << 20)) {
            return H_MulS;
        }
        return (w & (1u << 21)) ? H_Mla : H_Mul;
    case ArmOp_MultiplyLong: return H_MulLong;
    case ArmOp_Halfword:
        if (w & (1u << 22)) {
            const uint32_t offset = ((w >> 4) & 0xF0) | (w & 0xF);
            op.imm = up ? offset : 0u - offset;
            return transferHandler((w >> 20) & 1, 2, w, false);
        }
        return transferHandler((w >> 20) & 1, 2, w, true);
    case ArmOp_Single:
        if ((w & (1u << 25)) == 0) {
            op.imm = up ? (w & 0xFFF) : 0u - (w & 0xFFF);
            return transferHandler((w >> 20) & 1, ((w >> 22) & 1) ? 1 : 4, w, false);
        }
        return transferHandler((w >> 20) & 1, ((w >> 22) & 1) ? 1 : 4, w, true);
    case ArmOp_Block: return H_Block;
    case ArmOp_Branch:
        op.imm = index + 2 + static_cast<uint32_t>(static_cast<int32_t>(w << 8) >> 8);
        return op.imm < words ? H_Branch : H_BranchOut;
    }
    return H_Skip;
}

// Slots of the region cache of a call (Windows below).
constexpr uint32_t kWindowSlots = 8;

SpanOp decodeWord(uint32_t w, uint32_t index, uint32_t words)
{
    SpanOp op{};
    op.word = w;
    op.cond = static_cast<uint8_t>(w >> 28);
    const uint16_t handler = decodeHandler(w, index, words, op);
    if (op.cond == 14 || handler == H_Skip) {
        op.handler = handler;
    } else if (op.cond == 15) {
        op.handler = H_Skip;  // never passes
    } else {
        op.handler = H_Cond;
        op.real = handler;
    }
    return op;
}

// The regions a call's transfers last went through, reads or writes: each transfer word checks
// the one slot the decoder gave it (SpanOp::window), as a word nearly always reaches the same
// region again. The slots stay in memory (the miss path takes their address), which leaves the
// registers to the dispatch loop.
struct Windows {
    SpanRegionCache::Side* side;
    bool write;

    inline uint8_t* at(uint32_t slot, const SpanMemory& memory, uint32_t address, uint32_t n);
};

__attribute__((noinline)) uint8_t* windowMiss(Windows& windows, uint32_t slot, const SpanMemory& memory,
                                              uint32_t address, uint32_t n)
{
    const SpanRegion* region = memory.find(address, n, windows.write);
    if (region == nullptr) {
        return nullptr;
    }
    SpanRegionCache::Side& side = *windows.side;
    side.guest[slot] = region->guest;
    side.size[slot] = region->size;
    side.host[slot] = region->host;
    return region->host + (address - region->guest);
}

// A coordinate clamp as compiled span code forms it: value >> shift (arithmetic), then at least 0
// and at most bound (signed compares, the bound tested last).
inline uint32_t clampShifted(uint32_t value, uint32_t shift, uint32_t bound)
{
    int32_t x = static_cast<int32_t>(value) >> shift;
    x = x < 0 ? 0 : x;
    const int32_t y = static_cast<int32_t>(bound);
    return static_cast<uint32_t>(x > y ? y : x);
}

// One slot of a Windows side, copied out for a run of accesses that all hit their slots (a miss
// refills a slot, so the copy serves only until the first miss).
struct WindowCopy {
    uint32_t guest;
    uint32_t size;
    uint8_t* host;

    WindowCopy(const SpanRegionCache::Side& side, uint32_t slot)
        : guest(side.guest[slot]), size(side.size[slot]), host(side.host[slot])
    {}
    // Host address of [address, address + n) when the slot's region holds it, else null.
    uint8_t* hit(uint32_t address, uint32_t n) const
    {
        const uint32_t offset = address - guest;
        return static_cast<uint64_t>(offset) + n <= size ? host + offset : nullptr;
    }
};

inline uint8_t* Windows::at(uint32_t slot, const SpanMemory& memory, uint32_t address, uint32_t n)
{
    const uint32_t offset = address - side->guest[slot];
    if (static_cast<uint64_t>(offset) + n <= side->size[slot]) {
        return side->host[slot] + offset;
    }
    return windowMiss(*this, slot, memory, address, n);
}

static_assert(SpanRegionCache::Slots == kWindowSlots, "a cache slot for every window slot");

template <bool Load, uint32_t Size, int Mode, bool RegisterOffset>
inline bool transfer(const SpanOp* op, uint32_t* r, uint32_t& flags, Windows& window, const SpanMemory& memory,
                     uint32_t& faultAddress)
{
    uint32_t offset = op->imm;
    if (RegisterOffset) {
        // Halfwords take Rm as it is; words and bytes shift it as operand 2 does (RRX sets C).
        const uint32_t raw = Size == 2 ? r[op->rm] : shiftedOffset(op->word, r, flags);
        offset = (op->word & (1u << 23)) ? raw : 0u - raw;
    }
    const uint32_t base = r[op->rn];
    const uint32_t moved = base + offset;
    const uint32_t address = Mode == Addr_Post ? base : moved;
    uint8_t* host = window.at(op->window, memory, address, Size);
    if (host == nullptr) {
        faultAddress = address;
        return false;
    }
    const uint32_t stored = r[op->rd];
    if (Mode != Addr_Pre) {
        r[op->rn] = moved;
    }
    if (Load) {
        r[op->rd] = Size == 4 ? load32(host) : Size == 2 ? load16(host) : host[0];
    } else if (Size == 4) {
        std::memcpy(host, &stored, 4);
    } else if (Size == 2) {
        const uint16_t half = static_cast<uint16_t>(stored);
        std::memcpy(host, &half, 2);
    } else {
        host[0] = static_cast<uint8_t>(stored);
    }
    return true;
}

}  // namespace

static SpanResult runOps(const SpanProgram& program, SpanMachine& machine, const SpanMemory& memory, uint32_t budget,
                         SpanRegionCache* cache, const void* const** entries);

bool SpanProgram::decode(const uint32_t* code, uint32_t words)
{
    mySize = 0;
    if (code == nullptr || words == 0 || words > Capacity) {
        return false;
    }
    // Transfers take the cache slots in turn, so a loop of up to eight never shares one.
    uint32_t transfers = 0;
    for (uint32_t i = 0; i < words; ++i) {
        myOps[i] = decodeWord(code[i], i, words);
        const uint16_t h = myOps[i].handler == H_Cond ? myOps[i].real : myOps[i].handler;
        if (h == H_Block || (h >= H_XferFirst && h < H_DpFirst)) {
            myOps[i].window = static_cast<uint8_t>(transfers++ % kWindowSlots);
        }
    }
    myOps[words] = SpanOp{};
    myOps[words].handler = H_Stop;
    myOps[words].cond = 14;
    mySize = words;
    fusePairs();
    const void* const* entries = nullptr;
    SpanMachine unused{};
    runOps(*this, unused, SpanMemory(), 0, nullptr, &entries);
    for (uint32_t i = 0; i <= words; ++i) {
        myOps[i].entry = entries[myOps[i].handler];
    }
    return true;
}

namespace {

// How a decoded op uses the flags: it may read them (a condition, a carry-in, an RRX, or the
// end of the routine, where they are the result), and it may replace all four.
void flagUse(const SpanOp& op, bool& reads, bool& replaces)
{
    const bool conditional = op.handler == H_Cond;
    const uint16_t h = conditional ? op.real : op.handler;
    reads = conditional || h == H_End;
    replaces = false;
    if (h >= H_DpFirst) {
        const uint32_t form = (h - H_DpFirst) / DpOps;
        const uint32_t index = (h - H_DpFirst) % DpOps;
        reads = reads || form == Form_GEN || (index >= 10 && index <= 15);  // ADC, SBC, RSC
        replaces = !conditional && (index >= 16 ? (index < 20 || (index & 1) != 0) : (index & 1) != 0);
    } else if (h >= H_XferFirst) {
        reads = reads || ((h - H_XferFirst) & 1) != 0;  // a register offset may be an RRX
    } else if (h == H_MulS || (h == H_MulLong && (op.word & (1u << 20)) != 0)) {
        replaces = !conditional;
    }
}

}  // namespace

void SpanProgram::fusePairs()
{
    // Whether the flags may still be read when word i starts (index mySize: past the end).
    bool live[Capacity + 1] = {};
    bool reads[Capacity];
    bool replaces[Capacity];
    for (uint32_t i = 0; i < mySize; ++i) {
        flagUse(myOps[i], reads[i], replaces[i]);
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (uint32_t i = mySize; i-- > 0;) {
            const SpanOp& op = myOps[i];
            const bool conditional = op.handler == H_Cond;
            const uint16_t h = conditional ? op.real : op.handler;
            bool after = false;
            if (h == H_Branch) {
                after = live[op.imm] || (conditional && live[i + 1]);
            } else if (h == H_End || h == H_BranchOut) {
                after = conditional && live[i + 1];
            } else {
                after = live[i + 1];
            }
            const bool in = reads[i] || (after && !replaces[i]);
            if (in != live[i]) {
                live[i] = in;
                changed = true;
            }
        }
    }

    // A branch to the second word still finds it decoded on its own.
    for (uint32_t i = 0; i + 1 < mySize; ++i) {
        SpanOp& first = myOps[i];
        const SpanOp& second = myOps[i + 1];
        if (second.handler != H_Cond) {
            continue;
        }
        // Flags that nothing reads after a clamp need not be formed: the move tests the
        // operands themselves.
        const bool flagsDead = !live[i + 2];
        const bool lt = second.cond == 11;
        const bool gt = second.cond == 12;
        uint16_t pair = H_Count;
        if (first.handler == H_CMP_IMM || first.handler == H_CMP_REG) {
            const bool immediate = first.handler == H_CMP_IMM;
            if (flagsDead && (lt || gt) && immediate && second.real == H_MOV_IMM) {
                pair = lt ? H_CmpImmLtMovImm : H_CmpImmGtMovImm;
            } else if (flagsDead && (lt || gt) && !immediate && second.real == H_MOV_REG) {
                pair = lt ? H_CmpRegLtMovReg : H_CmpRegGtMovReg;
            } else if (second.real == H_MOV_IMM) {
                pair = immediate ? H_CmpImmMovImm : H_CmpRegMovImm;
            } else if (second.real == H_MOV_REG) {
                pair = immediate ? H_CmpImmMovReg : H_CmpRegMovReg;
            } else if (second.real == H_Branch) {
                pair = immediate ? H_CmpImmBranch : H_CmpRegBranch;
            }
        } else if (first.handler == H_SUBS_IMM && second.real == H_Branch) {
            // A loop's count: where nothing at the loop's head reads the flags, they are formed
            // only when the loop ends.
            const bool headReads = live[second.imm];
            pair = !headReads && second.cond == 12   ? H_SubsImmLoopGt
                   : !headReads && second.cond == 10 ? H_SubsImmLoopGe
                   : !headReads && second.cond == 1  ? H_SubsImmLoopNe
                                                     : H_SubsImmBranch;
        }
        if (pair != H_Count) {
            first.real = first.handler;
            first.handler = pair;
        }
    }
    // Two such clamps of one register, below to 0 and above to another register: one op.
    for (uint32_t i = 0; i + 3 < mySize; ++i) {
        SpanOp& low = myOps[i];
        const SpanOp& high = myOps[i + 2];
        const uint32_t x = low.rn;
        if (low.handler == H_CmpImmLtMovImm && low.imm == 0 && myOps[i + 1].imm == 0 && myOps[i + 1].rd == x &&
            high.handler == H_CmpRegGtMovReg && high.rn == x && high.rm != x && myOps[i + 3].rd == x &&
            myOps[i + 3].rm == high.rm) {
            low.handler = H_ClampZeroToReg;
        }
    }
    // A coordinate taken from 16.16 and clamped (mov x, s, asr #k, then the clamp above), and an
    // address formed just for a halfword load (add a, b, c, lsl #k; ldrh d, [a]): one op each.
    for (uint32_t i = 0; i + 1 < mySize; ++i) {
        SpanOp& op = myOps[i];
        const SpanOp& next = myOps[i + 1];
        if (op.handler == H_MOV_ASR && next.handler == H_ClampZeroToReg && next.rn == op.rd) {
            op.handler = H_AsrClampZeroToReg;
        } else if (op.handler == H_ADD_LSL && next.handler == H_LdrhPreImm && next.imm == 0 && next.rn == op.rd) {
            op.handler = H_AddLslLdrh;
        }
    }
    // A texel's index formed by MLA just before its address and load.
    for (uint32_t i = 0; i + 1 < mySize; ++i) {
        if (myOps[i].handler == H_Mla && myOps[i + 1].handler == H_AddLslLdrh) {
            myOps[i].handler = H_MlaAddLslLdrh;
        }
    }
    // The clamp's bound loaded just before it (ldr y, [b, #k]), and a halfword store followed by
    // the step of its address (strh v, [a]; add a, a, #k): one op each.
    for (uint32_t i = 0; i + 1 < mySize; ++i) {
        SpanOp& op = myOps[i];
        const SpanOp& next = myOps[i + 1];
        if (op.handler == H_LdrPreImm && next.handler == H_AsrClampZeroToReg && myOps[i + 4].rm == op.rd) {
            op.handler = H_LdrAsrClampZeroToReg;
        } else if (op.handler == H_StrhPreImm && op.imm == 0 && next.handler == H_ADD_IMM && next.rd == op.rn &&
                   next.rn == op.rn) {
            op.handler = H_StrhAddImm;
        } else if (op.handler == H_ADD_REG && next.handler == H_ADD_REG) {
            op.handler = H_AddRegAddReg;  // two steps of interpolated values
            ++i;
        }
    }
    // A whole loop of a texel copy, 21 words that branch back to the first: the two coordinate
    // clamps with the loads of their bounds, the texel's index, address and load, the store and
    // step of the destination, two attribute steps and the loop's SUBS and BGT.
    for (uint32_t i = 0; i + 21 <= mySize; ++i) {
        const SpanOp* body = myOps + i;
        if (body[0].handler == H_LdrAsrClampZeroToReg && body[6].handler == H_LdrAsrClampZeroToReg &&
            body[12].handler == H_MlaAddLslLdrh && body[15].handler == H_StrhAddImm &&
            body[17].handler == H_AddRegAddReg && body[19].handler == H_SubsImmLoopGt && body[20].imm == i) {
            myOps[i].handler = H_TexelCopyLoop;
        }
    }
    // A loop of one block store and its count (stmia b!, {list}; subs c, c, #k; bge back): the
    // passes that the count gives run as one op. Neither the base nor the count may be stored.
    for (uint32_t i = 0; i + 3 <= mySize; ++i) {
        const SpanOp* body = myOps + i;
        const uint32_t w = body[0].word;
        const uint32_t list = w & 0xFFFF;
        const bool storeUpAfterWriteback =
            ((w >> 20) & 1) == 0 && ((w >> 23) & 1) == 1 && ((w >> 24) & 1) == 0 && ((w >> 21) & 1) == 1;
        if (body[0].handler == H_Block && storeUpAfterWriteback && list != 0 && (list & (1u << body[0].rn)) == 0 &&
            body[1].handler == H_SubsImmLoopGe && body[1].rd == body[1].rn && (list & (1u << body[1].rd)) == 0 &&
            body[1].rd != body[0].rn && body[1].imm > 0 && body[1].imm < 0x10000 && body[2].imm == i) {
            myOps[i].handler = H_StoreBlockLoop;
        }
    }
}

// Each handler ends by dispatching the next op itself (one indirect jump per instruction, at a
// place of its own for the branch predictor); the budget counts every word fetched.
#define QV_DISPATCH()        \
    do {                     \
        if (left == 0) {     \
            goto stopBudget; \
        }                    \
        --left;              \
        goto * op->entry;    \
    } while (0)

#define QV_OPERAND_IMM op->imm
#define QV_OPERAND_REG r[op->rm]
#define QV_OPERAND_LSL (r[op->rm] << op->amount)
#define QV_OPERAND_LSR (r[op->rm] >> op->amount)
#define QV_OPERAND_ASR static_cast<uint32_t>(static_cast<int32_t>(r[op->rm]) >> op->amount)
#define QV_OPERAND_ROR rotateRight(r[op->rm], op->amount)
#define QV_OPERAND_GEN shiftedOperand(op->word, r, flags)

#define QV_LABEL_CONTROL(NAME) &&L_##NAME,
#define QV_LABEL_XFER(NAME, LOAD, SIZE, MODE, REG) &&L_##NAME,
#define QV_LABEL_DP(F, NAME, BODY) &&L_##NAME##_##F,

#define QV_BODY_XFER(NAME, LOAD, SIZE, MODE, REG)                                                                      \
    L_##NAME : if (!transfer<LOAD, SIZE, MODE, REG>(op, r, flags, LOAD ? reads : writes, memory, result.faultAddress)) \
    {                                                                                                                  \
        goto stopAccess;                                                                                               \
    }                                                                                                                  \
    ++op;                                                                                                              \
    QV_DISPATCH();

#define QV_BODY_DP(F, NAME, BODY)          \
    L_##NAME##_##F:                        \
    {                                      \
        const uint32_t b = QV_OPERAND_##F; \
        const uint32_t a = r[op->rn];      \
        uint32_t& d = r[op->rd];           \
        (void)a;                           \
        (void)d;                           \
        BODY;                              \
        ++op;                              \
        QV_DISPATCH();                     \
    }

// The interpreter proper. Called with entries set, it only hands out the handlers' entries
// (which exist only inside it) for the decoder to store in the ops.
static SpanResult runOps(const SpanProgram& program, SpanMachine& machine, const SpanMemory& memory, uint32_t budget,
                         SpanRegionCache* cache, const void* const** entries)
{
    static const void* const kLabels[] = {QV_CONTROL_HANDLERS(QV_LABEL_CONTROL) QV_XFERS(QV_LABEL_XFER)
                                              QV_DP_FORMS(QV_DP_FORM_OPS, QV_LABEL_DP)};
    static_assert(sizeof(kLabels) / sizeof(kLabels[0]) == H_Count, "a label for every handler");
    if (entries != nullptr) {
        *entries = kLabels;
        return SpanResult{SpanStatus_NoCode, 0, 0, 0};
    }

    SpanResult result{SpanStatus_NoCode, 0, 0, 0};
    if (program.size() == 0) {
        return result;
    }
    // Registers live in a local array so that stores to guest memory cannot alias them.
    uint32_t r[16];
    std::memcpy(r, machine.r, sizeof(r));
    uint32_t flags = machine.flags & 0xF;
    const SpanOp* const ops = program.ops();
    const SpanOp* op = ops;
    uint32_t left = budget;
    SpanRegionCache local;
    SpanRegionCache& regions = cache != nullptr ? *cache : local;
    Windows reads{&regions.reads, false};
    Windows writes{&regions.writes, true};

    QV_DISPATCH();

L_Skip:
    ++op;
    QV_DISPATCH();
L_End:
    result.status = SpanStatus_Done;
    result.faultIndex = static_cast<uint32_t>(op - ops);
    goto stop;
L_Stop:
    // Past the last word: nothing was fetched there.
    ++left;
    result.status = SpanStatus_OffCode;
    result.faultIndex = program.size();
    goto stop;
L_Cond:
    if (((kArmConditionMasks[op->cond] >> flags) & 1) == 0) {
        ++op;
        QV_DISPATCH();
    }
    goto* kLabels[op->real];
L_Branch:
    op = ops + op->imm;
    QV_DISPATCH();
    // The second word of a pair counts as fetched; without budget for it the first runs alone.
#define QV_PAIR(NAME, FLAGS, SECOND)                                \
    L_##NAME:                                                       \
    {                                                               \
        if (left == 0) {                                            \
            goto* kLabels[op->real];                                \
        }                                                           \
        --left;                                                     \
        FLAGS;                                                      \
        const SpanOp* next = op + 1;                                \
        if (((kArmConditionMasks[next->cond] >> flags) & 1) == 0) { \
            op += 2;                                                \
            QV_DISPATCH();                                          \
        }                                                           \
        SECOND;                                                     \
        QV_DISPATCH();                                              \
    }
    QV_PAIR(CmpImmMovImm, subFlags(flags, r[op->rn], op->imm), r[next->rd] = next->imm; op += 2)
    QV_PAIR(CmpImmMovReg, subFlags(flags, r[op->rn], op->imm), r[next->rd] = r[next->rm]; op += 2)
    QV_PAIR(CmpRegMovImm, subFlags(flags, r[op->rn], r[op->rm]), r[next->rd] = next->imm; op += 2)
    QV_PAIR(CmpRegMovReg, subFlags(flags, r[op->rn], r[op->rm]), r[next->rd] = r[next->rm]; op += 2)
    QV_PAIR(CmpImmBranch, subFlags(flags, r[op->rn], op->imm), op = ops + next->imm)
    QV_PAIR(CmpRegBranch, subFlags(flags, r[op->rn], r[op->rm]), op = ops + next->imm)
    QV_PAIR(SubsImmBranch, r[op->rd] = subFlags(flags, r[op->rn], op->imm), op = ops + next->imm)
#undef QV_PAIR
    // GT, GE and NE after a SUBS are the signed order and the inequality of its operands.
#define QV_LOOP(NAME, TAKEN)                   \
    L_##NAME:                                  \
    {                                          \
        if (left == 0) {                       \
            goto* kLabels[op->real];           \
        }                                      \
        --left;                                \
        const uint32_t a = r[op->rn];          \
        const uint32_t b = op->imm;            \
        if (TAKEN) {                           \
            r[op->rd] = a - b;                 \
            op = ops + op[1].imm;              \
        } else {                               \
            r[op->rd] = subFlags(flags, a, b); \
            op += 2;                           \
        }                                      \
        QV_DISPATCH();                         \
    }
    QV_LOOP(SubsImmLoopGt, static_cast<int32_t>(a) > static_cast<int32_t>(b))
    QV_LOOP(SubsImmLoopGe, static_cast<int32_t>(a) >= static_cast<int32_t>(b))
    QV_LOOP(SubsImmLoopNe, a != b)
#undef QV_LOOP
    // Clamps whose flags nothing reads: LT and GT of a compare are the signed order of its
    // operands.
#define QV_CLAMP(NAME, TEST, VALUE)  \
    L_##NAME:                        \
    {                                \
        if (left == 0) {             \
            goto* kLabels[op->real]; \
        }                            \
        --left;                      \
        const SpanOp* next = op + 1; \
        if (TEST) {                  \
            r[next->rd] = VALUE;     \
        }                            \
        op += 2;                     \
        QV_DISPATCH();               \
    }
    QV_CLAMP(CmpImmLtMovImm, static_cast<int32_t>(r[op->rn]) < static_cast<int32_t>(op->imm), next->imm)
    QV_CLAMP(CmpImmGtMovImm, static_cast<int32_t>(r[op->rn]) > static_cast<int32_t>(op->imm), next->imm)
    QV_CLAMP(CmpRegLtMovReg, static_cast<int32_t>(r[op->rn]) < static_cast<int32_t>(r[op->rm]), r[next->rm])
    QV_CLAMP(CmpRegGtMovReg, static_cast<int32_t>(r[op->rn]) > static_cast<int32_t>(r[op->rm]), r[next->rm])
#undef QV_CLAMP
L_AsrClampZeroToReg : {
    // Five words: mov x, s, asr #k and the four of the clamp.
    if (left < 4) {
        goto L_MOV_ASR;
    }
    left -= 4;
    r[op->rd] = clampShifted(r[op->rm], op->amount, r[op[3].rm]);
    op += 5;
    QV_DISPATCH();
}
L_LdrAsrClampZeroToReg : {
    // Six words: ldr y, [b, #k], then the coordinate clamp against y.
    if (left < 5) {
        goto L_LdrPreImm;
    }
    const uint32_t address = r[op->rn] + op->imm;
    const uint8_t* host = reads.at(op->window, memory, address, 4);
    if (host == nullptr) {
        result.faultAddress = address;
        goto stopAccess;
    }
    left -= 5;
    r[op->rd] = load32(host);
    const SpanOp* shift = op + 1;
    r[shift->rd] = clampShifted(r[shift->rm], shift->amount, r[op->rd]);
    op += 6;
    QV_DISPATCH();
}
L_TexelCopyLoop : {
    // The whole loop in one op, a pass a texel, with the effects of its words in their order.
    // A pass runs here while the budget holds all its words and each access lies in the region
    // its word last went through; otherwise the words run on their own from the first that
    // could not, which finds its region again or stops the call as it would alone.
    if (left < 20) {
        goto L_LdrAsrClampZeroToReg;
    }
    const SpanOp* const head = op;
    const uint32_t sBound = head[0].rd, sBoundBase = head[0].rn, sBoundOffset = head[0].imm;
    const uint32_t sOut = head[1].rd, sIn = head[1].rm, sShift = head[1].amount;
    const uint32_t tBound = head[6].rd, tBoundBase = head[6].rn, tBoundOffset = head[6].imm;
    const uint32_t tOut = head[7].rd, tIn = head[7].rm, tShift = head[7].amount;
    const uint32_t index = head[12].rd, indexM = head[12].rm, indexS = head[12].rs, indexN = head[12].rn;
    const uint32_t texel = head[13].rd, texelBase = head[13].rn, texelIndex = head[13].rm, texelShift = head[13].amount;
    const uint32_t value = head[14].rd;
    const uint32_t stored = head[15].rd, destination = head[15].rn, destinationStep = head[16].imm;
    const uint32_t add1 = head[17].rd, add1N = head[17].rn, add1M = head[17].rm;
    const uint32_t add2 = head[18].rd, add2N = head[18].rn, add2M = head[18].rm;
    const uint32_t count = head[19].rd, countN = head[19].rn, countStep = head[19].imm;
    const WindowCopy sWindow(regions.reads, head[0].window);
    const WindowCopy tWindow(regions.reads, head[6].window);
    const WindowCopy texelWindow(regions.reads, head[14].window);
    const WindowCopy destinationWindow(regions.writes, head[15].window);
    for (;;) {
        const uint8_t* bound = sWindow.hit(r[sBoundBase] + sBoundOffset, 4);
        if (bound == nullptr) {
            goto L_LdrAsrClampZeroToReg;
        }
        r[sBound] = load32(bound);
        r[sOut] = clampShifted(r[sIn], sShift, r[sBound]);

        bound = tWindow.hit(r[tBoundBase] + tBoundOffset, 4);
        if (bound == nullptr) {
            left -= 6;
            op = head + 6;
            goto L_LdrAsrClampZeroToReg;
        }
        r[tBound] = load32(bound);
        r[tOut] = clampShifted(r[tIn], tShift, r[tBound]);

        r[index] = r[indexM] * r[indexS] + r[indexN];
        const uint32_t address = r[texelBase] + (r[texelIndex] << texelShift);
        r[texel] = address;
        const uint8_t* source = texelWindow.hit(address, 2);
        if (source == nullptr) {
            left -= 14;
            op = head + 14;
            goto L_LdrhPreImm;
        }
        r[value] = load16(source);

        const uint32_t target = r[destination];
        uint8_t* host = destinationWindow.hit(target, 2);
        if (host == nullptr) {
            left -= 15;
            op = head + 15;
            goto L_StrhAddImm;
        }
        const uint16_t half = static_cast<uint16_t>(r[stored]);
        std::memcpy(host, &half, 2);
        r[destination] = target + destinationStep;

        r[add1] = r[add1N] + r[add1M];
        r[add2] = r[add2N] + r[add2M];
        left -= 20;
        const uint32_t n = r[countN];
        if (static_cast<int32_t>(n) <= static_cast<int32_t>(countStep)) {
            r[count] = subFlags(flags, n, countStep);
            op = head + 21;
            QV_DISPATCH();
        }
        r[count] = n - countStep;
        // The branch back fetches the first word again.
        if (left < 21) {
            QV_DISPATCH();
        }
        --left;
    }
}
L_AddRegAddReg:
    if (left == 0) {
        goto L_ADD_REG;
    }
    --left;
    r[op->rd] = r[op->rn] + r[op->rm];
    r[op[1].rd] = r[op[1].rn] + r[op[1].rm];
    op += 2;
    QV_DISPATCH();
L_StrhAddImm : {
    if (left == 0) {
        goto L_StrhPreImm;
    }
    const uint32_t address = r[op->rn];
    uint8_t* host = writes.at(op->window, memory, address, 2);
    if (host == nullptr) {
        result.faultAddress = address;
        goto stopAccess;
    }
    --left;
    const uint16_t half = static_cast<uint16_t>(r[op->rd]);
    std::memcpy(host, &half, 2);
    r[op->rn] = address + op[1].imm;
    op += 2;
    QV_DISPATCH();
}
L_MlaAddLslLdrh:
    if (left == 0) {
        goto L_Mla;
    }
    --left;
    r[op->rd] = r[op->rm] * r[op->rs] + r[op->rn];
    ++op;
    // Then the address and the load, as they run alone.
L_AddLslLdrh : {
    if (left == 0) {
        goto L_ADD_LSL;
    }
    --left;
    const uint32_t address = r[op->rn] + (r[op->rm] << op->amount);
    r[op->rd] = address;
    ++op;  // a refused load stops at the load's own word
    const uint32_t slot = op->window;
    const uint8_t* host = reads.at(slot, memory, address, 2);
    if (host == nullptr) {
        result.faultAddress = address;
        goto stopAccess;
    }
    r[op->rd] = load16(host);
    ++op;
    QV_DISPATCH();
}
L_ClampZeroToReg : {
    // Four words: cmp x, #0; movlt x, #0; cmp x, y; movgt x, y.
    if (left < 3) {
        goto L_CmpImmLtMovImm;
    }
    left -= 3;
    int32_t x = static_cast<int32_t>(r[op->rn]);
    x = x < 0 ? 0 : x;
    const int32_t y = static_cast<int32_t>(r[op[2].rm]);
    r[op->rn] = static_cast<uint32_t>(x > y ? y : x);
    op += 4;
    QV_DISPATCH();
}

L_BranchOut:
    result.status = SpanStatus_OffCode;
    result.faultIndex = op->imm;
    goto stop;
L_Mul:
    r[op->rd] = r[op->rm] * r[op->rs];
    ++op;
    QV_DISPATCH();
L_Mla:
    r[op->rd] = r[op->rm] * r[op->rs] + r[op->rn];
    ++op;
    QV_DISPATCH();
L_MulS : {
    uint32_t product = r[op->rm] * r[op->rs];
    if (op->word & (1u << 21)) {
        product += r[op->rn];
    }
    r[op->rd] = product;
    flags = nzFlags(product);
    ++op;
    QV_DISPATCH();
}
L_MulLong : {
    const uint32_t w = op->word;
    const uint32_t hi = (w >> 16) & 0xF;
    const uint32_t lo = (w >> 12) & 0xF;
    uint64_t product;
    if (w & (1u << 22)) {
        product = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(r[w & 0xF])) *
                                        static_cast<int32_t>(r[(w >> 8) & 0xF]));
    } else {
        product = static_cast<uint64_t>(r[w & 0xF]) * r[(w >> 8) & 0xF];
    }
    if (w & (1u << 21)) {
        product += (static_cast<uint64_t>(r[hi]) << 32) | r[lo];
    }
    r[lo] = static_cast<uint32_t>(product);
    r[hi] = static_cast<uint32_t>(product >> 32);
    if (w & (1u << 20)) {
        flags = (product == 0 ? ArmFlag_Z : 0) | static_cast<uint32_t>((product >> 63) << 3);
    }
    ++op;
    QV_DISPATCH();
}
L_StoreBlockLoop : {
    // The passes the count gives, at once, with the effects the words have one pass at a time:
    // the block stored at each pass's address, the base stepped, the count taken down and the
    // flags of its last SUBS. Only while the budget holds every word of those passes and the
    // whole range lies in the region the store last went through; else the words run alone.
    const SpanOp* const head = op;
    const uint32_t list = head->word & 0xFFFF;
    const uint32_t rn = head->rn;
    const uint32_t c = head[1].rd;
    const uint32_t k = head[1].imm;
    const int32_t count = static_cast<int32_t>(r[c]);
    if (count < -(1 << 29) || count > (1 << 29)) {
        goto L_Block;
    }
    // The first pass always; one more for each time the count is at least k before its SUBS.
    const uint32_t passes =
        count >= static_cast<int32_t>(k) ? static_cast<uint32_t>(count - static_cast<int32_t>(k)) / k + 2 : 1;
    const uint32_t words = popCount16(list);
    const uint64_t total = static_cast<uint64_t>(passes) * words * 4;
    if (static_cast<uint64_t>(left) < 3ull * passes - 1 || total > 0x10000000u) {
        goto L_Block;
    }
    const WindowCopy window(regions.writes, head->window);
    uint8_t* host = window.hit(r[rn], static_cast<uint32_t>(total));
    if (host == nullptr) {
        goto L_Block;
    }
    uint32_t block[16];
    uint32_t n = 0;
    for (uint32_t rest = list; rest != 0; rest &= rest - 1) {
        block[n++] = r[__builtin_ctz(rest)];
    }
    for (uint32_t p = 0; p < passes; ++p) {
        std::memcpy(host, block, 4 * n);
        host += 4 * n;
    }
    r[rn] += static_cast<uint32_t>(total);
    r[c] = subFlags(flags, static_cast<uint32_t>(count) - (passes - 1) * k, k);
    left -= 3 * passes - 1;
    op = head + 3;
    QV_DISPATCH();
}
L_Block : {
    const uint32_t w = op->word;
    const uint32_t list = w & 0xFFFF;
    const uint32_t rn = op->rn;
    const uint32_t bytes = popCount16(list) * 4;
    const uint32_t base = r[rn];
    const bool up = (w >> 23) & 1;
    const bool before = (w >> 24) & 1;
    // The lowest register always goes to the lowest address.
    const uint32_t low = up ? (before ? base + 4 : base) : (before ? base - bytes : base - bytes + 4);
    const bool isLoad = (w >> 20) & 1;
    if (bytes != 0) {
        uint8_t* host = (isLoad ? reads : writes).at(op->window, memory, low, bytes);
        if (host == nullptr) {
            result.faultAddress = low;
            goto stopAccess;
        }
        // Ascending register order, one word each.
        for (uint32_t rest = list; rest != 0; rest &= rest - 1) {
            const uint32_t i = static_cast<uint32_t>(__builtin_ctz(rest));
            if (isLoad) {
                r[i] = load32(host);
            } else {
                std::memcpy(host, &r[i], 4);
            }
            host += 4;
        }
    }
    if (w & (1u << 21)) {
        r[rn] = up ? base + bytes : base - bytes;
    }
    ++op;
    QV_DISPATCH();
}

    QV_XFERS(QV_BODY_XFER)
    QV_DP_FORMS(QV_DP_FORM_OPS, QV_BODY_DP)

stopAccess:
    result.status = SpanStatus_BadAccess;
    result.faultIndex = static_cast<uint32_t>(op - ops);
    goto stop;
stopBudget:
    if (op->handler == H_Stop) {
        result.status = SpanStatus_OffCode;
        result.faultIndex = program.size();
    } else {
        result.status = SpanStatus_Budget;
        result.faultIndex = static_cast<uint32_t>(op - ops);
    }
stop:
    std::memcpy(machine.r, r, sizeof(r));
    machine.flags = flags;
    result.steps = budget - left;
    return result;
}

SpanResult runSpanProgram(const SpanProgram& program, SpanMachine& machine, const SpanMemory& memory, uint32_t budget,
                          SpanRegionCache* cache)
{
    return runOps(program, machine, memory, budget, cache, nullptr);
}

void SpanRegionCache::clear()
{
    for (Side* side : {&reads, &writes}) {
        for (uint32_t i = 0; i < Slots; ++i) {
            side->guest[i] = 0;
            side->size[i] = 0;
            side->host[i] = nullptr;
        }
    }
}

SpanResult runSpanCode(const uint32_t* code, uint32_t codeWords, SpanMachine& machine, const SpanMemory& memory,
                       uint32_t budget)
{
    SpanProgram program;
    if (!program.decode(code, codeWords)) {
        return SpanResult{SpanStatus_NoCode, 0, 0, 0};
    }
    return runSpanProgram(program, machine, memory, budget);
}

SpanResult runSpanRoutine(const SpanRoutine& routine, const SpanMemory& memory, uint32_t a0, uint32_t a1, uint32_t a2,
                          uint32_t stackTop, uint32_t budget)
{
    SpanMachine machine;
    std::memset(&machine, 0, sizeof(machine));
    machine.r[0] = a0;
    machine.r[1] = a1;
    machine.r[2] = a2;
    machine.r[13] = stackTop;
    return runSpanCode(routine.code(), SpanRoutine::CodeWords, machine, memory, budget);
}

// ---- exported helpers --------------------------------------------------------------------

uint32_t armRotatedImmediate(uint32_t instruction) { return rotatedImmediate(instruction); }
uint32_t armLogicFlags(uint32_t& flags, uint32_t result) { return logicFlags(flags, result); }
uint32_t armZeroFlag(uint32_t& flags, uint32_t value) { return zeroFlag(flags, value); }
uint32_t armAddFlags(uint32_t& flags, uint32_t a, uint32_t b) { return addFlags(flags, a, b); }
uint32_t armSubFlags(uint32_t& flags, uint32_t a, uint32_t b) { return subFlags(flags, a, b); }
uint32_t armAdcFlags(uint32_t& flags, uint32_t a, uint32_t b) { return adcFlags(flags, a, b); }
uint32_t armSbcFlags(uint32_t& flags, uint32_t a, uint32_t b) { return sbcFlags(flags, a, b); }
