#include "renderer/SpanInterpreter.h"

#include "renderer/SpanRoutine.h"

#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "guest memory is little-endian and is read in host order");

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
    return guest >= region.guest &&
           static_cast<uint64_t>(guest - region.guest) + size <= region.size;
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

static inline uint32_t shiftByImmediate(uint32_t value, uint32_t type, uint32_t amount,
                                        uint32_t& flags)
{
    switch (type) {
    case 0:
        return value << amount;
    case 1:
        return amount == 0 ? 0 : value >> amount;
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
    case 0:
        return amount >= 32 ? 0 : value << amount;
    case 1:
        return amount >= 32 ? 0 : value >> amount;
    case 2:
        if (amount >= 32) {
            return (value & 0x80000000u) ? 0xFFFFFFFFu : 0;
        }
        return static_cast<uint32_t>(static_cast<int32_t>(value) >> amount);
    default:
        return rotateRight(value, amount);
    }
}

static inline uint32_t shiftedOperand(uint32_t instruction, const uint32_t* registers,
                                      uint32_t& flags)
{
    uint32_t value = registers[instruction & 0xF];
    uint32_t type = (instruction >> 5) & 3;
    if (instruction & 0x10) {
        return shiftByRegister(value, type, registers[(instruction >> 8) & 0xF] & 0xFF);
    }
    return shiftByImmediate(value, type, (instruction >> 7) & 0x1F, flags);
}

static inline uint32_t shiftedOffset(uint32_t instruction, const uint32_t* registers,
                                     uint32_t& flags)
{
    // Bit 4 is not examined: the offset is always shifted by an immediate.
    return shiftByImmediate(registers[instruction & 0xF], (instruction >> 5) & 3,
                            (instruction >> 7) & 0x1F, flags);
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

static inline uint32_t nzFlags(uint32_t result)
{
    return (result == 0 ? ArmFlag_Z : 0) | ((result >> 31) << 3);
}

static inline uint32_t addFlags(uint32_t& flags, uint32_t a, uint32_t b)
{
    uint32_t result = a + b;
    flags = nzFlags(result) | (result < a ? ArmFlag_C : 0) |
            ((((a ^ result) & (b ^ result)) >> 31) ? ArmFlag_V : 0);
    return result;
}

static inline uint32_t subFlags(uint32_t& flags, uint32_t a, uint32_t b)
{
    uint32_t result = a - b;
    flags = nzFlags(result) | (a >= b ? ArmFlag_C : 0) |
            ((((a ^ b) & (a ^ result)) >> 31) ? ArmFlag_V : 0);
    return result;
}

static inline uint32_t adcFlags(uint32_t& flags, uint32_t a, uint32_t b)
{
    // C is the carry out of a + b alone; the carry-in does not take part.
    uint32_t sum = a + b;
    uint32_t result = sum + ((flags >> 1) & 1);
    flags = nzFlags(result) | (sum < a ? ArmFlag_C : 0) |
            ((((a ^ result) & (b ^ result)) >> 31) ? ArmFlag_V : 0);
    return result;
}

static inline uint32_t sbcFlags(uint32_t& flags, uint32_t a, uint32_t b)
{
    // C compares minuend and subtrahend only; the borrow does not take part.
    uint32_t result = a - b - (((flags >> 1) & 1) ^ 1);
    flags = nzFlags(result) | (a >= b ? ArmFlag_C : 0) |
            ((((a ^ b) & (a ^ result)) >> 31) ? ArmFlag_V : 0);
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
            return ((w & (1u << 24)) == 0 && (w & (1u << 21)) != 0) ? ArmOp_Skip
                                                                    : ArmOp_Halfword;
        }
        return ArmOp_Skip;
    }
    return static_cast<ArmOp>(kGroupTable.op[(w >> 20) & 0xFF]);
}

ArmOp armDecode(uint32_t instruction)
{
    return decodeOp(instruction);
}

// ---- the loop ----------------------------------------------------------------------------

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

// One data-processing instruction of group G (bits 27-20, below 0x40), specialised so that the
// operand form, the opcode and S are known at compile time. True when the group ends the routine.
template <uint32_t G>
static inline bool dataProcessing(uint32_t w, uint32_t* r, uint32_t& flags)
{
    if constexpr ((G & 0xD9) == 0x10) {
        // Opcodes 8-11 without S: status-register transfers are skipped, 0x12 is BX.
        return G == 0x12;
    } else {
        constexpr bool immediate = (G & 0x20) != 0;
        constexpr uint32_t opcode = (G >> 1) & 0xF;
        constexpr bool s = (G & 1) != 0;
        const uint32_t b = immediate ? rotatedImmediate(w) : shiftedOperand(w, r, flags);
        const uint32_t a = r[(w >> 16) & 0xF];
        uint32_t& d = r[(w >> 12) & 0xF];
        const uint32_t c = (flags >> 1) & 1;
        if constexpr (opcode == 0x0) { d = s ? logicFlags(flags, a & b) : a & b; }
        if constexpr (opcode == 0x1) { d = s ? logicFlags(flags, a ^ b) : a ^ b; }
        if constexpr (opcode == 0x2) { d = s ? subFlags(flags, a, b) : a - b; }
        if constexpr (opcode == 0x3) { d = s ? subFlags(flags, b, a) : b - a; }
        if constexpr (opcode == 0x4) { d = s ? addFlags(flags, a, b) : a + b; }
        if constexpr (opcode == 0x5) { d = s ? adcFlags(flags, a, b) : a + b + c; }
        if constexpr (opcode == 0x6) { d = s ? sbcFlags(flags, a, b) : a - b - (c ^ 1); }
        if constexpr (opcode == 0x7) { d = s ? sbcFlags(flags, b, a) : b - a - (c ^ 1); }
        if constexpr (opcode == 0x8) { logicFlags(flags, a & b); }
        if constexpr (opcode == 0x9) { logicFlags(flags, a ^ b); }
        if constexpr (opcode == 0xA) { subFlags(flags, a, b); }
        if constexpr (opcode == 0xB) { addFlags(flags, a, b); }
        if constexpr (opcode == 0xC) { d = s ? logicFlags(flags, a | b) : a | b; }
        if constexpr (opcode == 0xD) { d = s ? logicFlags(flags, b) : b; }
        if constexpr (opcode == 0xE) { d = s ? logicFlags(flags, a & ~b) : a & ~b; }
        if constexpr (opcode == 0xF) { d = s ? logicFlags(flags, ~b) : ~b; }
        (void)c;
        (void)a;
        return false;
    }
}

#define QV_DP_CASE(n)                                    \
    case n:                                              \
        if (dataProcessing<n>(w, r, flags)) {            \
            result.status = SpanStatus_Done;             \
            result.faultIndex = at;                      \
            goto stop;                                   \
        }                                                \
        continue;
#define QV_DP_CASES4(n) QV_DP_CASE(n) QV_DP_CASE(n + 1) QV_DP_CASE(n + 2) QV_DP_CASE(n + 3)
#define QV_DP_CASES16(n) QV_DP_CASES4(n) QV_DP_CASES4(n + 4) QV_DP_CASES4(n + 8) QV_DP_CASES4(n + 12)

SpanResult runSpanCode(const uint32_t* code, uint32_t codeWords, SpanMachine& machine,
                       const SpanMemory& memory, uint32_t budget)
{
    SpanResult result{SpanStatus_NoCode, 0, 0, 0};
    if (code == nullptr || codeWords == 0) {
        return result;
    }
    // Registers live in a local array so that stores to guest memory cannot alias them.
    uint32_t r[16];
    std::memcpy(r, machine.r, sizeof(r));
    uint32_t flags = machine.flags & 0xF;
    uint32_t ip = 0;
    uint32_t left = budget;

    for (;;) {
        if (ip >= codeWords) {
            result.status = SpanStatus_OffCode;
            result.faultIndex = ip;
            break;
        }
        if (left == 0) {
            result.status = SpanStatus_Budget;
            result.faultIndex = ip;
            break;
        }
        --left;
        const uint32_t at = ip++;
        const uint32_t w = code[at];
        if (((kArmConditionMasks[w >> 28] >> flags) & 1) == 0) {
            continue;
        }
        // Data processing, the bulk of span code, dispatches once on its whole group.
        if ((w & 0x0C000000u) == 0 && (w & 0x0E000090u) != 0x00000090u) {
            switch ((w >> 20) & 0x3F) {
                QV_DP_CASES16(0x00)
                QV_DP_CASES16(0x10)
                QV_DP_CASES16(0x20)
                QV_DP_CASES16(0x30)
            }
        }
        switch (decodeOp(w)) {
        case ArmOp_Skip:
            break;
        case ArmOp_End:
            result.status = SpanStatus_Done;
            result.faultIndex = at;
            goto stop;
        case ArmOp_DataProc: {
            uint32_t b = (w & (1u << 25)) ? rotatedImmediate(w) : shiftedOperand(w, r, flags);
            uint32_t a = r[(w >> 16) & 0xF];
            uint32_t rd = (w >> 12) & 0xF;
            bool s = (w >> 20) & 1;
            uint32_t c = (flags >> 1) & 1;
            switch ((w >> 21) & 0xF) {
            case 0x0: r[rd] = s ? logicFlags(flags, a & b) : a & b; break;
            case 0x1: r[rd] = s ? logicFlags(flags, a ^ b) : a ^ b; break;
            case 0x2: r[rd] = s ? subFlags(flags, a, b) : a - b; break;
            case 0x3: r[rd] = s ? subFlags(flags, b, a) : b - a; break;
            case 0x4: r[rd] = s ? addFlags(flags, a, b) : a + b; break;
            case 0x5: r[rd] = s ? adcFlags(flags, a, b) : a + b + c; break;
            case 0x6: r[rd] = s ? sbcFlags(flags, a, b) : a - b - (c ^ 1); break;
            case 0x7: r[rd] = s ? sbcFlags(flags, b, a) : b - a - (c ^ 1); break;
            case 0x8: logicFlags(flags, a & b); break;
            case 0x9: logicFlags(flags, a ^ b); break;
            case 0xA: subFlags(flags, a, b); break;
            case 0xB: addFlags(flags, a, b); break;
            case 0xC: r[rd] = s ? logicFlags(flags, a | b) : a | b; break;
            case 0xD: r[rd] = s ? logicFlags(flags, b) : b; break;
            case 0xE: r[rd] = s ? logicFlags(flags, a & ~b) : a & ~b; break;
            default: r[rd] = s ? logicFlags(flags, ~b) : ~b; break;
            }
            break;
        }
        case ArmOp_Multiply: {
            uint32_t product = r[w & 0xF] * r[(w >> 8) & 0xF];
            if (w & (1u << 21)) {
                product += r[(w >> 12) & 0xF];
            }
            r[(w >> 16) & 0xF] = product;
            if (w & (1u << 20)) {
                flags = nzFlags(product);
            }
            break;
        }
        case ArmOp_MultiplyLong: {
            uint32_t hi = (w >> 16) & 0xF;
            uint32_t lo = (w >> 12) & 0xF;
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
            break;
        }
        case ArmOp_Halfword: {
            uint32_t offset = (w & (1u << 22)) ? (((w >> 4) & 0xF0) | (w & 0xF)) : r[w & 0xF];
            uint32_t rn = (w >> 16) & 0xF;
            uint32_t rd = (w >> 12) & 0xF;
            uint32_t moved = (w & (1u << 23)) ? r[rn] + offset : r[rn] - offset;
            bool pre = (w >> 24) & 1;
            uint32_t address = pre ? moved : r[rn];
            bool isLoad = (w >> 20) & 1;
            uint8_t* host = memory.translate(address, 2, !isLoad);
            if (host == nullptr) {
                result.status = SpanStatus_BadAccess;
                result.faultIndex = at;
                result.faultAddress = address;
                goto stop;
            }
            uint32_t stored = r[rd];
            if (!pre || (w & (1u << 21))) {
                r[rn] = moved;
            }
            if (isLoad) {
                r[rd] = load16(host);
            } else {
                uint16_t half = static_cast<uint16_t>(stored);
                std::memcpy(host, &half, 2);
            }
            break;
        }
        case ArmOp_Single: {
            uint32_t offset = (w & (1u << 25)) ? shiftedOffset(w, r, flags) : (w & 0xFFF);
            uint32_t rn = (w >> 16) & 0xF;
            uint32_t rd = (w >> 12) & 0xF;
            uint32_t moved = (w & (1u << 23)) ? r[rn] + offset : r[rn] - offset;
            bool pre = (w >> 24) & 1;
            uint32_t address = pre ? moved : r[rn];
            bool isLoad = (w >> 20) & 1;
            bool isByte = (w >> 22) & 1;
            uint8_t* host = memory.translate(address, isByte ? 1 : 4, !isLoad);
            if (host == nullptr) {
                result.status = SpanStatus_BadAccess;
                result.faultIndex = at;
                result.faultAddress = address;
                goto stop;
            }
            uint32_t stored = r[rd];
            if (!pre || (w & (1u << 21))) {
                r[rn] = moved;
            }
            if (isLoad) {
                r[rd] = isByte ? host[0] : load32(host);
            } else if (isByte) {
                host[0] = static_cast<uint8_t>(stored);
            } else {
                std::memcpy(host, &stored, 4);
            }
            break;
        }
        case ArmOp_Block: {
            uint32_t list = w & 0xFFFF;
            uint32_t rn = (w >> 16) & 0xF;
            uint32_t bytes = popCount16(list) * 4;
            uint32_t base = r[rn];
            bool up = (w >> 23) & 1;
            bool before = (w >> 24) & 1;
            // The lowest register always goes to the lowest address.
            uint32_t low = up ? (before ? base + 4 : base) : (before ? base - bytes : base - bytes + 4);
            bool isLoad = (w >> 20) & 1;
            if (bytes != 0) {
                uint8_t* host = memory.translate(low, bytes, !isLoad);
                if (host == nullptr) {
                    result.status = SpanStatus_BadAccess;
                    result.faultIndex = at;
                    result.faultAddress = low;
                    goto stop;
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
            break;
        }
        case ArmOp_Branch: {
            uint32_t offset = static_cast<uint32_t>(static_cast<int32_t>(w << 8) >> 8);
            ip = at + 2 + offset;  // outside the code words the next fetch stops the call
            break;
        }
        }
    }
stop:
    std::memcpy(machine.r, r, sizeof(r));
    machine.flags = flags;
    result.steps = budget - left;
    return result;
}

SpanResult runSpanRoutine(const SpanRoutine& routine, const SpanMemory& memory, uint32_t a0,
                          uint32_t a1, uint32_t a2, uint32_t stackTop, uint32_t budget)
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
