// The interpreter's instruction semantics, including its fixed differences from the processor.
#include "renderer/SpanInterpreter.h"
#include "tests/renderer/interp_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

using namespace armenc;

namespace {

// Runs short instruction sequences through the interpreter and compares registers, flags and step
// counts with values worked out by hand. The first table takes small groups of instructions and
// appends the final BX through Harness::run. The last table holds sequences that may be executed
// as one combined step, and calls the interpreter directly so that budgets and step counts match
// the listed words. Both get guest data and stack from a new Harness for each row, so no store or
// register carries over. A separate test checks the condition masks against their definitions.
constexpr uint32_t kDataGuest = 0x00010000u;
constexpr uint32_t kStackGuest = 0x00020000u;

struct Case {
    const char* name;
    std::vector<uint32_t> code;                          // a BX LR is appended
    std::vector<std::pair<int, uint32_t>> start;         // registers set before the run
    uint32_t startFlags;
    // Only the registers listed here are compared, so a case that has to prove a register is
    // untouched must list it with its starting value.
    std::vector<std::pair<int, uint32_t>> expect;        // registers after the run
    // Signed so that -1 can stand apart from the sixteen possible flag values.
    int expectFlags;                                     // -1: not checked
};

class Harness {
public:
    Harness()
    {
        // Each word gets a value that tells where it was loaded from: word i is i times
        // 0x01020304, with 0x11110000 added when i is odd. Word 1 is 0x12130304, so a halfword
        // load at byte 4 gives 0x0304 and one at byte 6 gives 0x1213. The tables below rely on
        // this pattern.
        for (uint32_t i = 0; i < 64; ++i) {
            myData[i] = 0x11110000u * (i & 1) + 0x01020304u * i;
        }
        std::memset(myStack, 0, sizeof(myStack));
        myMemory.add(myData, kDataGuest, sizeof(myData), true);
        // The stack region is 256 bytes, so kStackGuest + 256 is just past its end. That is a
        // valid start for STMDB, which lowers the address before it stores.
        myMemory.add(myStack, kStackGuest, sizeof(myStack), true);
    }

    // The code comes in by value, because the BX is appended to it and the case tables are const.
    // The added word counts as a step and can be a branch target. The machine is the caller's, so
    // the registers and flags can be examined afterwards.
    SpanResult run(std::vector<uint32_t> code, SpanMachine& machine, uint32_t budget = 10000)
    {
        code.push_back(bx(14));
        return runSpanCode(code.data(), static_cast<uint32_t>(code.size()), machine, myMemory, budget);
    }

    uint32_t myData[64];
    uint32_t myStack[64];
    SpanMemory myMemory;
};

// Several rows fix results that differ from the processor. ADCS of 0xFFFFFFFF + 0 with C set gives
// 0 but leaves C clear, since the carry-in does not count towards the carry out; SBCS of 0 - 0
// with C clear gives 0xFFFFFFFF with C set for the same reason. RRX of 2 with C set gives
// 0x80000001 and clears C without S. For block loads the lowest register takes the lowest address:
// LDMDA from data + 12 with r8 and r9 reads words 2 and 3 and writes back data + 4.
const Case kCases[] = {
    {"ADDS wraps to zero with Z and C", {dp(ADD, true, 0, 1, reg(2))},
     {{1, 0xFFFFFFFFu}, {2, 1}}, 0, {{0, 0}}, ArmFlag_Z | ArmFlag_C},
    {"SUBS of equal values sets Z and C", {dp(SUB, true, 0, 1, reg(2))},
     {{1, 77}, {2, 77}}, 0, {{0, 0}}, ArmFlag_Z | ArmFlag_C},
    {"CMP 0, 1 sets N only", {cmp(1, imm(1))}, {{1, 0}}, ArmFlag_Z | ArmFlag_C | ArmFlag_V, {}, ArmFlag_N},
    {"CMP overflow sets V", {cmp(1, imm(1))}, {{1, 0x80000000u}}, 0, {}, ArmFlag_C | ArmFlag_V},
    {"ADC without S adds C", {dp(ADC, false, 0, 1, reg(2))}, {{1, 5}, {2, 6}}, ArmFlag_C,
     {{0, 12}}, ArmFlag_C},
    {"SBC without S, C clear, subtracts one more", {dp(SBC, false, 0, 1, reg(2))},
     {{1, 10}, {2, 3}}, 0, {{0, 6}}, 0},
    {"SBC without S, C set, subtracts exactly", {dp(SBC, false, 0, 1, reg(2))},
     {{1, 10}, {2, 3}}, ArmFlag_C, {{0, 7}}, ArmFlag_C},
    {"RSC takes op2 as the minuend", {dp(RSC, false, 0, 1, reg(2))},
     {{1, 3}, {2, 10}}, 0, {{0, 6}}, 0},
    {"ADCS carry ignores the carry-in", {dp(ADC, true, 0, 1, reg(2))},
     {{1, 0xFFFFFFFFu}, {2, 0}}, ArmFlag_C, {{0, 0}}, ArmFlag_Z},
    {"SBCS carry ignores the borrow", {dp(SBC, true, 0, 1, reg(2))},
     {{1, 0}, {2, 0}}, 0, {{0, 0xFFFFFFFFu}}, ArmFlag_N | ArmFlag_C},
    {"MOVS of a negative value sets N and clears C and V", {mov(0, reg(1), true)},
     {{1, 0x80000000u}}, ArmFlag_C | ArmFlag_V, {{0, 0x80000000u}}, ArmFlag_N},
    {"ANDS clears C although the shifter would carry", {dp(AND, true, 0, 1, reg(1, LSR, 1))},
     {{1, 0xFFFFFFFFu}}, 0, {{0, 0x7FFFFFFFu}}, 0},
    {"RRX with C set, bit 0 set, without S", {mov(0, rrx(1))},
     {{1, 3}}, ArmFlag_C, {{0, 0x80000001u}}, ArmFlag_C},
    {"RRX with C set, bit 0 clear, clears C", {mov(0, rrx(1))},
     {{1, 2}}, ArmFlag_C | ArmFlag_Z, {{0, 0x80000001u}}, ArmFlag_Z},
    {"LSR #0 means a shift by 32", {mov(0, reg(1, LSR, 0))}, {{1, 0xFFFFFFFFu}}, 0, {{0, 0}}, 0},
    {"ASR #0 gives the sign", {mov(0, reg(1, ASR, 0)), mov(2, reg(3, ASR, 0))},
     {{1, 0x80000000u}, {3, 0x7FFFFFFFu}}, 0, {{0, 0xFFFFFFFFu}, {2, 0}}, 0},
    {"LSL by a register of 32 gives 0", {mov(0, regShift(1, LSL, 2))},
     {{1, 0xFFFFFFFFu}, {2, 32}}, 0, {{0, 0}}, 0},
    {"LSL by 0x120 uses the bottom byte, 32", {mov(0, regShift(1, LSL, 2))},
     {{1, 0xFFFFFFFFu}, {2, 0x120}}, 0, {{0, 0}}, 0},
    {"ROR by 32 leaves the value", {mov(0, regShift(1, ROR, 2))},
     {{1, 0x12345678u}, {2, 32}}, 0, {{0, 0x12345678u}}, 0},
    {"ASR by 40 gives the sign", {mov(0, regShift(1, ASR, 2))},
     {{1, 0x80000000u}, {2, 40}}, 0, {{0, 0xFFFFFFFFu}}, 0},
    {"shift by a zero register leaves the value", {mov(0, regShift(1, LSR, 2))},
     {{1, 0x87654321u}, {2, 0x100}}, 0, {{0, 0x87654321u}}, 0},
    {"rotated immediate", {mov(0, imm(0xFF000000u))}, {}, 0, {{0, 0xFF000000u}}, 0},
    {"MLA", {mla(0, 1, 2, 3)}, {{1, 7}, {2, 6}, {3, 100}}, 0, {{0, 142}}, 0},
    {"MULS of zero sets Z, clears C and V", {mul(0, 1, 2, true)}, {{1, 0}, {2, 9}},
     ArmFlag_C | ArmFlag_V, {{0, 0}}, ArmFlag_Z},
    {"UMULL of 0xFFFFFFFF squared", {mulLong(0, 0, 1, 2, 3)},
     {{2, 0xFFFFFFFFu}, {3, 0xFFFFFFFFu}}, 0, {{0, 1}, {1, 0xFFFFFFFEu}}, 0},
    {"SMULL of -1 by 1", {mulLong(2, 0, 1, 2, 3)}, {{2, 0xFFFFFFFFu}, {3, 1}}, 0,
     {{0, 0xFFFFFFFFu}, {1, 0xFFFFFFFFu}}, 0},
    {"SMULLS of a negative product sets N", {mulLong(2, 0, 1, 2, 3, true)},
     {{2, 0xFFFFFFFEu}, {3, 3}}, ArmFlag_C, {{0, 0xFFFFFFFAu}, {1, 0xFFFFFFFFu}}, ArmFlag_N},
    {"UMLAL accumulates in 64 bits", {mulLong(1, 0, 1, 2, 3)},
     {{0, 0xFFFFFFFFu}, {1, 1}, {2, 2}, {3, 1}}, 0, {{0, 1}, {1, 2}}, 0},
    {"SMLAL accumulates signed", {mulLong(3, 0, 1, 2, 3)},
     {{0, 5}, {1, 0}, {2, 0xFFFFFFFFu}, {3, 2}}, 0, {{0, 3}, {1, 0}}, 0},
    {"LDRH with offset 0x24 reads Rn + 36", {half(true, 0, 1, 0x24)},
     {{1, kDataGuest}}, 0, {{0, (0x01020304u * 9 + 0x11110000u) & 0xFFFF}, {1, kDataGuest}}, 0},
    {"LDRH register offset, pre-indexed with write-back", {half(true, 0, 1, -1, true, true, 2)},
     {{1, kDataGuest + 10}, {2, 6}}, 0, {{0, 0x01020304u & 0xFFFF}, {1, kDataGuest + 4}}, 0},
    {"STRH post-indexed stores then steps", {half(false, 0, 1, 2, false), half(true, 2, 1, -2)},
     {{0, 0xABCD1234u}, {1, kDataGuest}}, 0, {{1, kDataGuest + 2}, {2, 0x1234}}, 0},
    {"LDR post-indexed", {single(true, false, 0, 1, 8, false)}, {{1, kDataGuest + 4}}, 0,
     {{0, 0x11110000u + 0x01020304u}, {1, kDataGuest + 12}}, 0},
    {"STRB then LDRB with write-back", {single(false, true, 0, 1, 3), single(true, true, 2, 1, 3, true, true)},
     {{0, 0x1FE}, {1, kDataGuest}}, 0, {{1, kDataGuest + 3}, {2, 0xFE}}, 0},
    {"LDR with a scaled register offset", {singleReg(true, false, 0, 1, reg(2, LSL, 2), true)},
     {{1, kDataGuest}, {2, 3}}, 0, {{0, 0x11110000u + 0x01020304u * 3}}, 0},
    {"STMDB r13! then LDMIA r13! restores",
     {block(false, DB, 13, 0x0070, true), mov(4, imm(0)), mov(5, imm(0)), mov(6, imm(0)),
      block(true, IA, 13, 0x0070, true)},
     {{4, 44}, {5, 55}, {6, 66}, {13, kStackGuest + 256}}, 0,
     {{4, 44}, {5, 55}, {6, 66}, {13, kStackGuest + 256}}, 0},
    {"LDMIB and LDMDA put the lowest register lowest",
     {block(true, IB, 1, 0x000C, false), block(true, DA, 4, 0x0300, true)},
     {{1, kDataGuest}, {4, kDataGuest + 12}}, 0,
     {{2, 0x01020304u + 0x11110000u}, {3, 0x01020304u * 2}, {8, 0x01020304u * 2},
      {9, 0x01020304u * 3 + 0x11110000u}, {4, kDataGuest + 4}}, 0},
    {"a conditional BX that fails does not end", {cmp(0, reg(0)), bx(14, NE), mov(0, imm(7))},
     {}, 0, {{0, 7}}, ArmFlag_Z | ArmFlag_C},
    {"condition 15 never passes", {mov(0, imm(1), false, NV)}, {{0, 9}}, 0, {{0, 9}}, 0},
    {"skipped encodings change nothing",
     {bl(4), swi(1), mrs(0), msrFlags(1), ldrsh(2, 3, 0), mcr(4), swp(5, 6, 3),
      dp(CMP, false, 0, 1, reg(1)), mov(7, imm(1))},
     {{0, 10}, {1, 0xF0000000u}, {2, 12}, {3, kDataGuest}, {4, 14}, {5, 15}, {6, 16}}, 0,
     {{0, 10}, {1, 0xF0000000u}, {2, 12}, {3, kDataGuest}, {4, 14}, {5, 15}, {6, 16}, {7, 1}, {14, 0}}, 0},
    {"MSR CPSR from a register is in group 0x12 and ends the routine",
     {msrFlagsReg(1), mov(0, imm(1))}, {{1, 0xF0000000u}}, 0, {{0, 0}}, 0},
    {"MOV to r15 does not jump", {mov(15, imm(0x40)), mov(0, imm(5))}, {}, 0, {{0, 5}, {15, 0x40}}, 0},
    {"LDR of r15 does not jump", {ldr(15, 1), mov(0, imm(6))}, {{1, kDataGuest + 4}}, 0,
     {{0, 6}, {15, 0x11110000u + 0x01020304u}}, 0},
    {"r15 reads as its slot, 0 at first", {dp(ADD, false, 0, 15, imm(4))}, {}, 0, {{0, 4}}, 0},
    {"branch offset 0 skips one word", {b(0), mov(0, imm(1)), mov(1, imm(2))}, {}, 0,
     {{0, 0}, {1, 2}}, 0},
    {"branch offset -1 goes on with the next word", {b(-1), mov(0, imm(1))}, {}, 0, {{0, 1}}, 0},
    {"backward branch loop counts down", {mov(0, imm(5)), mov(1, imm(0)), dp(ADD, false, 1, 1, imm(3)),
      dp(SUB, true, 0, 0, imm(1)), b(-4, NE)},
     {}, 0, {{0, 0}, {1, 15}}, ArmFlag_Z | ArmFlag_C},
};

}  // namespace

TEST(InterpSemantics, TableOfCases)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new Harness for each case restores the data pattern, which the storing cases
        // overwrite.
        Harness h;
        SpanMachine m;
        // Registers that a case does not list start at 0. The row that adds 4 to r15 and expects 4
        // depends on this, as does the one that expects r14 to remain 0 after a skipped BL.
        std::memset(&m, 0, sizeof(m));
        for (const auto& p : c.start) {
            m.r[p.first] = p.second;
        }
        // The starting flags replace the zeros left by the memset, so this has to come after it.
        m.flags = c.startFlags;
        SpanResult result = h.run(c.code, m);
        // A run that did not finish leaves registers that mean little, so the first such case ends
        // the whole test instead of adding misleading mismatches.
        ASSERT_EQ(result.status, SpanStatus_Done);
        for (const auto& p : c.expect) {
            EXPECT_EQ(m.r[p.first], p.second) << "r" << p.first;
        }
        if (c.expectFlags >= 0) {
            EXPECT_EQ(m.flags, static_cast<uint32_t>(c.expectFlags));
        }
    }
}

TEST(InterpSemantics, ConditionMasksFollowTheFlags)
{
    // Each condition against its definition for all 16 flag values.
    for (uint32_t f = 0; f < 16; ++f) {
        // Within the four-bit value N is 8, Z is 4, C is 2 and V is 1, the same weights by which
        // the masks are indexed.
        bool n = f & 8, z = f & 4, c = f & 2, v = f & 1;
        // The position in this array is the condition number as encoded in an instruction: 0 is
        // EQ, 1 is NE, and so on up to 14, which always passes, and 15, which does not pass here.
        bool expected[16] = {z, !z, c, !c, n, !n, v, !v, c && !z, !c || z, n == v, n != v,
                             !z && n == v, z || n != v, true, false};
        for (uint32_t cond = 0; cond < 16; ++cond) {
            // Bit f of a condition's mask says whether it passes with flags f. For f = 6, with Z
            // and C set, bit 6 must be set in the mask for EQ and clear in the one for HI, because
            // HI needs Z clear.
            EXPECT_EQ(((kArmConditionMasks[cond] >> f) & 1) != 0, expected[cond])
                << "cond " << cond << " flags " << f;
        }
    }
}

// When neighbouring words are run together, the registers, flags, step count and stopping point
// must be those of running them singly. The rows therefore include jumps into the middle of a
// group, budgets that end inside one, and accesses refused partway through.
TEST(InterpSemantics, WordsRunAsOneOpBehaveAsTheWordsOneByOne)
{
    struct Row {
        const char* name;
        std::vector<uint32_t> code;
        uint32_t r1, r2;
        // Counted in instruction words, so a small value can stop a run between two words that
        // would otherwise be handled together.
        uint32_t budget;
        SpanStatus status;
        uint32_t expectR0, expectR1;
        uint32_t expectFlags;
        // A word counts even if its condition fails, and so do the closing BX and a refused
        // access. The count-down loop from 4 takes one MOV, four passes of three words and the BX:
        // 1 + 12 + 1 = 14. The refused halfword load takes 2: the address sum and the load itself.
        uint32_t steps;
    };
    // The clamp rows turn on signed order. 0x7FFFFFFF against 0xFF000000 overflows, and N and V
    // both set still mean greater, so the move happens; looking at the sign of the difference
    // alone would get it wrong. In the coordinate rows 0x00140000 shifted right by 16 is 20 and is
    // limited to 9, while 0xFFF00000 becomes -16 and is raised to 0. For the texel rows, 1 * 2 + 1
    // is index 3, hence data + 6 and the halfword 0x1213; the shorter budgets stop with r1 at 3 or
    // at data + 6.
    const Row rows[] = {
        {"clamp taken", {cmp(1, imm(10)), mov(1, imm(10), false, GT), bx(14)}, 20, 0, 100, SpanStatus_Done, 0, 10,
         ArmFlag_C, 3},
        {"clamp not taken", {cmp(1, imm(10)), mov(1, imm(10), false, GT), bx(14)}, 5, 0, 100, SpanStatus_Done, 0, 5,
         ArmFlag_N, 3},
        {"register clamp", {cmp(1, reg(2)), mov(1, reg(2), false, LT), bx(14)}, 3, 9, 100, SpanStatus_Done, 0, 9,
         ArmFlag_N, 3},
        {"count-down loop", {mov(0, imm(0)), dp(ADD, false, 0, 0, imm(2)), dp(SUB, true, 1, 1, imm(1)), b(-4, GT), bx(14)},
         4, 0, 100, SpanStatus_Done, 8, 0, ArmFlag_Z | ArmFlag_C, 14},
        {"compare and branch", {cmp(1, reg(2)), b(0, EQ), mov(0, imm(1)), bx(14)}, 6, 6, 100, SpanStatus_Done, 0, 6,
         ArmFlag_Z | ArmFlag_C, 3},
        {"branch to the conditional word of a pair",
         {cmp(1, imm(5)), b(0), cmp(1, imm(100)), mov(0, imm(7), false, GT), bx(14)}, 20, 0, 100, SpanStatus_Done, 7,
         20, ArmFlag_C, 4},
        // Flags replaced before anything reads them: the move is decided by the operands alone.
        {"unread flags, signed order across the overflow",
         {cmp(1, imm(0xFF000000u)), mov(1, imm(1), false, GT), cmp(2, imm(0)), bx(14)}, 0x7FFFFFFFu, 0, 100,
         SpanStatus_Done, 0, 1, ArmFlag_Z | ArmFlag_C, 4},
        {"unread flags, a negative value is not above",
         {cmp(1, imm(10)), mov(1, imm(10), false, GT), cmp(2, imm(0)), bx(14)}, 0x80000000u, 0, 100,
         SpanStatus_Done, 0, 0x80000000u, ArmFlag_Z | ArmFlag_C, 4},
        {"unread flags, register clamp from below",
         {cmp(1, reg(2)), mov(1, reg(2), false, LT), cmp(2, imm(0)), bx(14)}, 0xFFFFFFFBu, 3, 100,
         SpanStatus_Done, 0, 3, ArmFlag_C, 4},
        {"range clamp from below",
         {cmp(1, imm(0)), mov(1, imm(0), false, LT), cmp(1, reg(2)), mov(1, reg(2), false, GT), cmp(3, imm(0)), bx(14)},
         0xFFFFFFF0u, 9, 100, SpanStatus_Done, 0, 0, ArmFlag_Z | ArmFlag_C, 6},
        {"range clamp from above",
         {cmp(1, imm(0)), mov(1, imm(0), false, LT), cmp(1, reg(2)), mov(1, reg(2), false, GT), cmp(3, imm(0)), bx(14)},
         50, 9, 100, SpanStatus_Done, 0, 9, ArmFlag_Z | ArmFlag_C, 6},
        {"range clamp of a register against itself",
         {cmp(1, imm(0)), mov(1, imm(0), false, LT), cmp(1, reg(1)), mov(1, reg(1), false, GT), cmp(3, imm(0)), bx(14)},
         0xFFFFFFF0u, 0, 100, SpanStatus_Done, 0, 0, ArmFlag_Z | ArmFlag_C, 6},
        {"coordinate clamp against the register it forms",
         {mov(1, reg(2, ASR, 16)), cmp(1, imm(0)), mov(1, imm(0), false, LT), cmp(1, reg(1)),
          mov(1, reg(1), false, GT), cmp(3, imm(0)), bx(14)},
         0x80000000u, 0xFFF00000u, 100, SpanStatus_Done, 0, 0, ArmFlag_Z | ArmFlag_C, 7},
        {"budget ends inside a range clamp",
         {cmp(1, imm(0)), mov(1, imm(0), false, LT), cmp(1, reg(2)), mov(1, reg(2), false, GT), cmp(3, imm(0)), bx(14)},
         50, 9, 3, SpanStatus_Budget, 0, 50, ArmFlag_C, 3},
        {"coordinate clamp from below",
         {mov(1, reg(1, ASR, 16)), cmp(1, imm(0)), mov(1, imm(0), false, LT), cmp(1, reg(2)),
          mov(1, reg(2), false, GT), cmp(3, imm(0)), bx(14)},
         0xFFF00000u, 9, 100, SpanStatus_Done, 0, 0, ArmFlag_Z | ArmFlag_C, 7},
        {"coordinate clamp from above",
         {mov(1, reg(1, ASR, 16)), cmp(1, imm(0)), mov(1, imm(0), false, LT), cmp(1, reg(2)),
          mov(1, reg(2), false, GT), cmp(3, imm(0)), bx(14)},
         0x00140000u, 9, 100, SpanStatus_Done, 0, 9, ArmFlag_Z | ArmFlag_C, 7},
        {"budget ends inside a coordinate clamp",
         {mov(1, reg(1, ASR, 16)), cmp(1, imm(0)), mov(1, imm(0), false, LT), cmp(1, reg(2)),
          mov(1, reg(2), false, GT), cmp(3, imm(0)), bx(14)},
         0x00140000u, 9, 2, SpanStatus_Budget, 0, 20, ArmFlag_C, 2},
        {"address formed for a halfword load", {dp(ADD, false, 1, 1, reg(2, LSL, 1)), half(true, 0, 1, 0), bx(14)},
         kDataGuest, 3, 100, SpanStatus_Done, 0x1213, kDataGuest + 6, 0, 3},
        {"refused halfword load after its address", {dp(ADD, false, 1, 1, reg(2, LSL, 1)), half(true, 0, 1, 0), bx(14)},
         0x7FFF0000u, 3, 100, SpanStatus_BadAccess, 0, 0x7FFF0006u, 0, 2},
        {"clamp bound loaded just before it",
         {mov(4, imm(kDataGuest)), ldr(2, 4, 0), mov(1, reg(1, ASR, 16)), cmp(1, imm(0)), mov(1, imm(0), false, LT),
          cmp(1, reg(2)), mov(1, reg(2), false, GT), cmp(3, imm(0)), bx(14)},
         0x7FFF0000u, 77, 100, SpanStatus_Done, 0, 0, ArmFlag_Z | ArmFlag_C, 9},
        {"refused load of a clamp bound",
         {mov(4, imm(0x70000000u)), ldr(2, 4, 0), mov(1, reg(1, ASR, 16)), cmp(1, imm(0)), mov(1, imm(0), false, LT),
          cmp(1, reg(2)), mov(1, reg(2), false, GT), cmp(3, imm(0)), bx(14)},
         0x7FFF0000u, 77, 100, SpanStatus_BadAccess, 0, 0x7FFF0000u, 0, 2},
        {"halfword store and the step of its address",
         {mov(4, imm(kDataGuest)), half(false, 1, 4, 0), dp(ADD, false, 4, 4, imm(2)), half(true, 0, 4, -2), bx(14)},
         0x12345678u, 0, 100, SpanStatus_Done, 0x5678, 0x12345678u, 0, 5},
        {"refused halfword store does not step",
         {mov(4, imm(0x70000000u)), half(false, 1, 4, 0), dp(ADD, false, 4, 4, imm(2)), bx(14)},
         0x12345678u, 0, 100, SpanStatus_BadAccess, 0, 0x12345678u, 0, 2},
        {"NE loop", {mov(0, imm(0)), dp(ADD, false, 0, 0, imm(3)), dp(SUB, true, 1, 1, imm(1)), b(-4, NE), bx(14)},
         5, 0, 100, SpanStatus_Done, 15, 0, ArmFlag_Z | ArmFlag_C, 17},
        {"GE loop ends below zero", {mov(0, imm(0)), dp(ADD, false, 0, 0, imm(3)), dp(SUB, true, 1, 1, imm(1)), b(-4, GE), bx(14)},
         2, 0, 100, SpanStatus_Done, 9, 0xFFFFFFFFu, ArmFlag_N, 11},
        {"GT loop of a negative count", {mov(0, imm(0)), dp(ADD, false, 0, 0, imm(3)), dp(SUB, true, 1, 1, imm(1)), b(-4, GT), bx(14)},
         0x80000001u, 0, 100, SpanStatus_Done, 3, 0x80000000u, ArmFlag_N | ArmFlag_C, 5},
        {"loop whose head reads the flags",
         {mov(0, imm(0)), dp(ADD, false, 0, 0, imm(1), GT), dp(SUB, true, 1, 1, imm(1)), b(-4, GT), bx(14)},
         3, 0, 100, SpanStatus_Done, 3, 0, ArmFlag_Z | ArmFlag_C, 11},
        {"two adds, the second reading the first", {dp(ADD, false, 1, 1, reg(2)), dp(ADD, false, 0, 1, reg(1)), bx(14)},
         3, 4, 100, SpanStatus_Done, 14, 7, 0, 3},
        {"budget ends between two adds", {dp(ADD, false, 1, 1, reg(2)), dp(ADD, false, 0, 1, reg(1)), bx(14)},
         3, 4, 1, SpanStatus_Budget, 0, 7, 0, 1},
        {"texel index, address and load",
         {mov(4, imm(kDataGuest)), mov(3, imm(1)), mla(1, 1, 2, 3), dp(ADD, false, 1, 4, reg(1, LSL, 1)),
          half(true, 0, 1, 0), bx(14)},
         1, 2, 100, SpanStatus_Done, 0x1213, kDataGuest + 6, 0, 6},
        {"budget ends after the texel index",
         {mov(4, imm(kDataGuest)), mov(3, imm(1)), mla(1, 1, 2, 3), dp(ADD, false, 1, 4, reg(1, LSL, 1)),
          half(true, 0, 1, 0), bx(14)},
         1, 2, 3, SpanStatus_Budget, 0, 3, 0, 3},
        {"budget ends after the texel address",
         {mov(4, imm(kDataGuest)), mov(3, imm(1)), mla(1, 1, 2, 3), dp(ADD, false, 1, 4, reg(1, LSL, 1)),
          half(true, 0, 1, 0), bx(14)},
         1, 2, 4, SpanStatus_Budget, 0, kDataGuest + 6, 0, 4},
        {"budget ends between the two", {cmp(1, imm(10)), mov(1, imm(10), false, GT), bx(14)}, 20, 0, 1,
         SpanStatus_Budget, 0, 20, ArmFlag_C, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The address and store rows need a known data pattern, so the memory is rebuilt for each
        // row.
        Harness h;
        SpanMachine m{};
        m.r[1] = row.r1;
        m.r[2] = row.r2;
        // Harness::run is bypassed because it would append another BX. The rows carry their own,
        // and the ones that end on a budget or a refused access are measured against exactly the
        // listed words.
        const SpanResult result = runSpanCode(row.code.data(), static_cast<uint32_t>(row.code.size()), m, h.myMemory,
                                              row.budget);
        // Rows may expect a budget stop or a bad access, so the status is compared with the row's
        // own value and the checks below it run whatever the outcome.
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.steps, row.steps);
        EXPECT_EQ(m.r[0], row.expectR0);
        // After an early stop this shows how far the group got: a budget of 3 in the range clamp
        // leaves r1 at 50, because the second comparison has run but its move has not.
        EXPECT_EQ(m.r[1], row.expectR1);
        // Flags must also be right at a stop inside a group. In the pair cut after one word,
        // comparing 20 with 10 has already set C while the move has not happened.
        EXPECT_EQ(m.flags, row.expectFlags);
    }
}
