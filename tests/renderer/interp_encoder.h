// Test-side encoder of the ARM instructions that span routines use, for building fixtures.
#pragma once

#include <cstdint>

namespace armenc {

enum Cond : uint32_t { EQ = 0, NE, CS, CC, MI, PL, VS, VC, HI, LS, GE, LT, GT, LE, AL, NV };
enum Opcode : uint32_t { AND = 0, EOR, SUB, RSB, ADD, ADC, SBC, RSC, TST, TEQ, CMP, CMN, ORR, MOV, BIC, MVN };
enum Shift : uint32_t { LSL = 0, LSR, ASR, ROR };

// Operand 2 (or a register offset): the low 12 bits plus bit 25 for an immediate.
struct Operand {
    uint32_t bits;
};

// An encodable immediate: value must be an 8-bit value rotated by an even amount.
inline Operand imm(uint32_t value)
{
    for (uint32_t rot = 0; rot < 16; ++rot) {
        uint32_t v = rot == 0 ? value : (value << (2 * rot)) | (value >> (32 - 2 * rot));
        if (v <= 0xFF) {
            return Operand{(1u << 25) | (rot << 8) | v};
        }
    }
    return Operand{0xFFFFFFFFu};  // not encodable: makes an obviously wrong word
}
inline Operand reg(uint32_t rm, Shift type = LSL, uint32_t amount = 0)
{
    return Operand{((amount & 31) << 7) | (static_cast<uint32_t>(type) << 5) | rm};
}
inline Operand rrx(uint32_t rm) { return Operand{(3u << 5) | rm}; }
inline Operand regShift(uint32_t rm, Shift type, uint32_t rs)
{
    return Operand{(rs << 8) | (static_cast<uint32_t>(type) << 5) | 0x10 | rm};
}

inline uint32_t dp(Opcode op, bool s, uint32_t rd, uint32_t rn, Operand op2, Cond c = AL)
{
    return (static_cast<uint32_t>(c) << 28) | (static_cast<uint32_t>(op) << 21) | (s ? 1u << 20 : 0) | (rn << 16) |
           (rd << 12) | op2.bits;
}
inline uint32_t mov(uint32_t rd, Operand op2, bool s = false, Cond c = AL) { return dp(MOV, s, rd, 0, op2, c); }
inline uint32_t cmp(uint32_t rn, Operand op2, Cond c = AL) { return dp(CMP, true, 0, rn, op2, c); }

inline uint32_t mul(uint32_t rd, uint32_t rm, uint32_t rs, bool s = false, Cond c = AL)
{
    return (static_cast<uint32_t>(c) << 28) | (s ? 1u << 20 : 0) | (rd << 16) | (rs << 8) | 0x90 | rm;
}
inline uint32_t mla(uint32_t rd, uint32_t rm, uint32_t rs, uint32_t rn, bool s = false, Cond c = AL)
{
    return mul(rd, rm, rs, s, c) | (1u << 21) | (rn << 12);
}
// kind: 0 UMULL, 1 UMLAL, 2 SMULL, 3 SMLAL
inline uint32_t mulLong(uint32_t kind, uint32_t lo, uint32_t hi, uint32_t rm, uint32_t rs, bool s = false, Cond c = AL)
{
    return (static_cast<uint32_t>(c) << 28) | (1u << 23) | ((kind & 2) ? 1u << 22 : 0) | ((kind & 1) ? 1u << 21 : 0) |
           (s ? 1u << 20 : 0) | (hi << 16) | (lo << 12) | (rs << 8) | 0x90 | rm;
}

// Single transfer with an immediate offset (negative offsets subtract); |offset| < 4096.
inline uint32_t single(bool load, bool byte, uint32_t rd, uint32_t rn, int32_t offset, bool pre = true,
                       bool writeBack = false, Cond c = AL)
{
    uint32_t up = offset >= 0 ? 1u : 0u;
    uint32_t magnitude = static_cast<uint32_t>(offset >= 0 ? offset : -offset) & 0xFFF;
    return (static_cast<uint32_t>(c) << 28) | (1u << 26) | (pre ? 1u << 24 : 0) | (up << 23) | (byte ? 1u << 22 : 0) |
           (writeBack ? 1u << 21 : 0) | (load ? 1u << 20 : 0) | (rn << 16) | (rd << 12) | magnitude;
}
// Single transfer with a register offset, added (up) or subtracted.
inline uint32_t singleReg(bool load, bool byte, uint32_t rd, uint32_t rn, Operand offset, bool up, bool pre = true,
                          bool writeBack = false, Cond c = AL)
{
    return (static_cast<uint32_t>(c) << 28) | (1u << 26) | (1u << 25) | (pre ? 1u << 24 : 0) | (up ? 1u << 23 : 0) |
           (byte ? 1u << 22 : 0) | (writeBack ? 1u << 21 : 0) | (load ? 1u << 20 : 0) | (rn << 16) | (rd << 12) |
           (offset.bits & 0xFFF);
}
inline uint32_t ldr(uint32_t rd, uint32_t rn, int32_t offset = 0) { return single(true, false, rd, rn, offset); }
inline uint32_t str(uint32_t rd, uint32_t rn, int32_t offset = 0) { return single(false, false, rd, rn, offset); }

// Halfword transfer with an 8-bit immediate offset, or a register offset when rm >= 0.
inline uint32_t half(bool load, uint32_t rd, uint32_t rn, int32_t offset, bool pre = true, bool writeBack = false,
                     int rm = -1, Cond c = AL)
{
    uint32_t w = (static_cast<uint32_t>(c) << 28) | (pre ? 1u << 24 : 0) | (writeBack ? 1u << 21 : 0) |
                 (load ? 1u << 20 : 0) | (rn << 16) | (rd << 12) | 0xB0;
    if (rm >= 0) {
        return w | (offset >= 0 ? 1u << 23 : 0) | static_cast<uint32_t>(rm);
    }
    uint32_t magnitude = static_cast<uint32_t>(offset >= 0 ? offset : -offset) & 0xFF;
    return w | (1u << 22) | (offset >= 0 ? 1u << 23 : 0) | ((magnitude & 0xF0) << 4) | (magnitude & 0xF);
}

enum BlockMode : uint32_t { DA = 0, IA = 1, DB = 2, IB = 3 };  // bits P, U
inline uint32_t block(bool load, BlockMode mode, uint32_t rn, uint32_t list, bool writeBack, Cond c = AL)
{
    return (static_cast<uint32_t>(c) << 28) | (4u << 25) | (static_cast<uint32_t>(mode) << 23) |
           (writeBack ? 1u << 21 : 0) | (load ? 1u << 20 : 0) | (rn << 16) | (list & 0xFFFF);
}

inline uint32_t b(int32_t offsetWords, Cond c = AL)
{
    return (static_cast<uint32_t>(c) << 28) | (0xAu << 24) | (static_cast<uint32_t>(offsetWords) & 0xFFFFFF);
}
inline uint32_t bl(int32_t offsetWords, Cond c = AL) { return b(offsetWords, c) | (1u << 24); }
inline uint32_t bx(uint32_t rm, Cond c = AL) { return (static_cast<uint32_t>(c) << 28) | 0x012FFF10u | rm; }

inline uint32_t swi(uint32_t number) { return 0xEF000000u | (number & 0xFFFFFF); }
inline uint32_t mrs(uint32_t rd) { return 0xE10F0000u | (rd << 12); }
// MSR CPSR_f, #imm8 ROR 4 (group 0x32). The register form is in group 0x12 and ends a routine.
inline uint32_t msrFlags(uint32_t imm8) { return 0xE328F200u | (imm8 & 0xFF); }
inline uint32_t msrFlagsReg(uint32_t rm) { return 0xE128F000u | rm; }
// LDRSH rd, [rn, #offset]
inline uint32_t ldrsh(uint32_t rd, uint32_t rn, uint32_t offset)
{
    return 0xE1D000F0u | (rn << 16) | (rd << 12) | ((offset & 0xF0) << 4) | (offset & 0xF);
}
// MCR p15, 0, rd, c1, c0, 0
inline uint32_t mcr(uint32_t rd) { return 0xEE010F10u | (rd << 12); }
// SWP rd, rm, [rn]
inline uint32_t swp(uint32_t rd, uint32_t rm, uint32_t rn) { return 0xE1000090u | (rn << 16) | (rd << 12) | rm; }

}  // namespace armenc
