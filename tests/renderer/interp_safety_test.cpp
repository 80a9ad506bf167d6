// Routines that misbehave are stopped without touching memory outside their regions.
#include "renderer/SpanCheck.h"
#include "renderer/SpanInterpreter.h"
#include "renderer/SpanRoutine.h"
#include "tests/renderer/interp_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace armenc;

namespace {

// Feeds hand-encoded ARM words to the interpreter and to a static checker, and compares their
// verdicts with tables. The memory tests lay a 64-byte guest region in the middle of a host block,
// run words through runWith, then look at the status, the faulting word and the host bytes. The
// control-flow test uses the same helper with no regions and a small step budget. The checker
// tests execute nothing: they compare an issue and a word index.
constexpr uint32_t kGuest = 0x00400000u;

// A 64-byte window inside a larger host block; the bytes around it must never change.
struct Guarded {
    Guarded() { std::memset(bytes, 0xA5, sizeof(bytes)); }
    uint8_t* window() { return bytes + 64; }
    bool guardsIntact() const
    {
        // One index walks both guards: i = 0 looks at bytes 0 and 128, i = 63 at bytes 63 and 191.
        // Bytes 64 to 127 are the window, which a permitted store may change.
        for (int i = 0; i < 64; ++i) {
            if (bytes[i] != 0xA5 || bytes[128 + i] != 0xA5) {
                return false;
            }
        }
        return true;
    }
    uint8_t bytes[192];
};

// The machine is local, so a caller sees just the result and what the routine did to memory.
// Registers other than r1 start at 0, so storing r0 replaces the 0xA5 fill with zeros.
SpanResult runWith(const std::vector<uint32_t>& code, SpanMemory& memory, uint32_t r1 = kGuest,
                   uint32_t budget = 100000)
{
    SpanMachine m;
    std::memset(&m, 0, sizeof(m));
    m.r[1] = r1;
    return runSpanCode(code.data(), static_cast<uint32_t>(code.size()), m, memory, budget);
}

}  // namespace

TEST(InterpSafety, AccessesOutsideTheRegionsStopTheCall)
{
    struct Row {
        const char* name;
        std::vector<uint32_t> code;
        uint32_t r1;
        uint32_t faultIndex;
    };
    // The region covers guest offsets 0 to 63. A word at 62 needs bytes 62 to 65, and 0xFFFFFFFC +
    // 8 wraps to address 4. The STM lists r2 to r7, 24 bytes from offset 44, so five words fit and
    // the sixth falls at 64. The STMDB starts 4 bytes below the region although its second word
    // would fit. In the loop, b(-4) at word 2 goes to 2 + 2 - 4 = 0; sixteen stores succeed and
    // the one at offset 64 is refused.
    const Row rows[] = {
        {"store one word past the end", {str(0, 1, 64), bx(14)}, kGuest, 0},
        {"store one byte before the start", {single(false, true, 0, 1, -1), bx(14)}, kGuest, 0},
        {"word straddling the end", {str(0, 1, 62), bx(14)}, kGuest, 0},
        {"halfword straddling the end", {half(false, 0, 1, 63), bx(14)}, kGuest, 0},
        {"load from an unmapped address", {ldr(0, 1), bx(14)}, 0x7FFF0000u, 0},
        {"address wrapping past 4 GB", {ldr(0, 1, 8), bx(14)}, 0xFFFFFFFCu, 0},
        {"STM whose last word leaves the region",
         {mov(2, imm(1)), block(false, IA, 1, 0x00FC, false), bx(14)},
         kGuest + 44,
         1},
        {"STMDB below the region", {block(false, DB, 1, 0x0006, true), bx(14)}, kGuest + 4, 0},
        {"a loop storing upwards runs out", {str(0, 1), dp(ADD, false, 1, 1, imm(4)), b(-4)}, kGuest, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Guarded g;
        SpanMemory memory;
        ASSERT_TRUE(memory.add(g.window(), kGuest, 64, true));
        uint8_t before[64];
        std::memcpy(before, g.window(), 64);
        SpanResult result = runWith(row.code, memory, row.r1);
        EXPECT_EQ(result.status, SpanStatus_BadAccess);
        EXPECT_TRUE(g.guardsIntact());
        // The first letter of a row's name selects its checks: names starting with 'a' are held to
        // the status and the guards alone. The storing loop has to be among them, as it has
        // legitimately overwritten the window before its fault.
        if (row.name[0] != 'a') {
            EXPECT_EQ(result.faultIndex, row.faultIndex);
            // A refused block store must write nothing, not even the words that would have fitted.
            EXPECT_EQ(std::memcmp(before, g.window(), 64), 0) << "partial store";
        }
    }
}

TEST(InterpSafety, ReadOnlyRegionRefusesStoresButServesLoads)
{
    Guarded g;
    SpanMemory memory;
    ASSERT_TRUE(memory.add(g.window(), kGuest, 64, false));
    EXPECT_EQ(runWith({ldr(0, 1, 60), bx(14)}, memory).status, SpanStatus_Done);
    EXPECT_EQ(runWith({str(0, 1, 0), bx(14)}, memory).status, SpanStatus_BadAccess);
    EXPECT_EQ(runWith({block(false, IA, 1, 1, false), bx(14)}, memory).status, SpanStatus_BadAccess);
    EXPECT_TRUE(g.guardsIntact());
}

TEST(InterpSafety, ControlFlowThatNeverEndsIsStopped)
{
    SpanMemory memory;
    struct Row {
        const char* name;
        std::vector<uint32_t> code;
        SpanStatus status;
    };
    // A branch at word i with offset n goes to word i + 2 + n, so b(-2) at word 0 and b(-3) at
    // word 1 both return to word 0. In the last row Z is clear at the start and stays clear after
    // comparing 0 with 1, so neither BX passes and execution runs off the end.
    const Row rows[] = {
        {"branch to itself", {b(-2)}, SpanStatus_Budget},
        {"two-word loop", {mov(0, imm(1)), b(-3)}, SpanStatus_Budget},
        {"no BX: runs past the code", {mov(0, imm(1)), mov(1, imm(2))}, SpanStatus_OffCode},
        {"branch far past the code", {b(1000), bx(14)}, SpanStatus_OffCode},
        {"branch before the code", {b(-10), bx(14)}, SpanStatus_OffCode},
        {"only a failing BX", {bx(14, EQ), cmp(0, imm(1)), bx(14, EQ)}, SpanStatus_OffCode},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpanResult result = runWith(row.code, memory, 0, 5000);
        EXPECT_EQ(result.status, row.status);
        if (row.status == SpanStatus_Budget) {
            // The count must equal the budget exactly, for the one-word loop as for the two-word
            // loop.
            EXPECT_EQ(result.steps, 5000u);
        }
    }
    SpanMachine m{};
    EXPECT_EQ(runSpanCode(nullptr, 4, m, memory).status, SpanStatus_NoCode);
}

TEST(InterpSafety, RegionTableRefusesBadRanges)
{
    uint8_t block[16];
    SpanMemory memory;
    EXPECT_FALSE(memory.add(block, 0xFFFFFFF8u, 16, true));  // past 4 GB
    EXPECT_FALSE(memory.add(block, 0x1000, 0, true));
    EXPECT_FALSE(memory.add(nullptr, 0x1000, 16, true));
    // The end is 0x100000000, which would read as 0 in 32 bits, so a range check has to allow for
    // that.
    EXPECT_TRUE(memory.add(block, 0xFFFFFFF0u, 16, true));  // ends exactly at 4 GB
    EXPECT_NE(memory.translate(0xFFFFFFFCu, 4, true), nullptr);
    EXPECT_EQ(memory.translate(0xFFFFFFFEu, 4, true), nullptr);
    // Starts at 1 because one region is already in. That the remaining adds succeed also shows
    // that the three refused ones used up no slot.
    for (int i = 1; i < SpanMemory::MaxRegions; ++i) {
        EXPECT_TRUE(memory.add(block, 0x1000u * static_cast<uint32_t>(i), 16, false));
    }
    EXPECT_FALSE(memory.add(block, 0x100000, 16, false));
}

TEST(SpanCheck, RejectsSkippedAndDeviatingEncodings)
{
    struct Row {
        const char* name;
        std::vector<uint32_t> code;
        SpanCheckIssue issue;
        uint32_t index;
    };
    // The stale-carry rows rest on flags this interpreter sets in its own way: MOVS and MULS clear
    // C and V, and RRX changes C even without S. The issue therefore covers V too: after MULS,
    // b(1) at word 1 leads to word 4, where GT reads V. A CMP makes the flags defined again, but a
    // conditional CMP may not run, so the reader after it is still reported. TST followed by NE
    // passes because NE reads Z alone.
    const Row rows[] = {
        {"plain routine", {mov(0, imm(1)), cmp(0, imm(1)), mov(1, imm(2), false, GE), bx(14)}, SpanCheck_Ok, 0},
        {"TST then BNE is fine", {dp(TST, true, 0, 1, imm(2)), b(0, NE), mov(0, imm(1)), bx(14)}, SpanCheck_Ok, 0},
        {"BL", {bl(0), bx(14)}, SpanCheck_Skipped, 0},
        {"SWI", {mov(0, imm(1)), swi(0), bx(14)}, SpanCheck_Skipped, 1},
        {"MRS", {mrs(0), bx(14)}, SpanCheck_Skipped, 0},
        {"LDRSH", {ldrsh(0, 1, 2), bx(14)}, SpanCheck_Skipped, 0},
        {"coprocessor", {mcr(0), bx(14)}, SpanCheck_Skipped, 0},
        {"SWP", {swp(0, 1, 2), bx(14)}, SpanCheck_Skipped, 0},
        {"user-mode LDRT", {single(true, false, 0, 1, 4, false, true), bx(14)}, SpanCheck_Skipped, 0},
        {"LDM with S bit", {block(true, IA, 1, 3, false) | (1u << 22), bx(14)}, SpanCheck_Skipped, 0},
        {"condition never", {mov(0, imm(1), false, NV), bx(14)}, SpanCheck_NeverCondition, 0},
        {"MOV to r15", {mov(15, reg(1)), bx(14)}, SpanCheck_UsesR15, 0},
        {"r15 as operand", {dp(ADD, false, 0, 15, imm(8)), bx(14)}, SpanCheck_UsesR15, 0},
        {"PC-relative literal", {ldr(0, 15, 8), bx(14)}, SpanCheck_UsesR15, 0},
        {"r15 in a block list", {block(false, DB, 13, 0x8010, true), bx(14)}, SpanCheck_UsesR15, 0},
        {"MUL Rd = Rm", {mul(0, 0, 1), bx(14)}, SpanCheck_Unpredictable, 0},
        {"UMULL RdHi = RdLo", {mulLong(0, 2, 2, 0, 1), bx(14)}, SpanCheck_Unpredictable, 0},
        {"LDR write-back into its own base",
         {single(true, false, 1, 1, 4, true, true), bx(14)},
         SpanCheck_Unpredictable,
         0},
        {"LDM write-back with base in list", {block(true, IA, 1, 0x0006, true), bx(14)}, SpanCheck_Unpredictable, 0},
        {"empty register list", {block(true, IA, 1, 0, false), bx(14)}, SpanCheck_Unpredictable, 0},
        {"group 0x12 that is not BX", {0xE1200070u, bx(14)}, SpanCheck_Unpredictable, 0},
        {"branch outside", {b(700), bx(14)}, SpanCheck_BranchOutside, 0},
        {"falls off after a conditional BX", {bx(14, EQ)}, SpanCheck_FallsOffEnd, 0},
        {"carry read after MOVS",
         {mov(0, reg(1), true), dp(ADC, false, 0, 0, imm(0)), bx(14)},
         SpanCheck_ReadsStaleCarry,
         1},
        {"condition on C after TST",
         {dp(TST, true, 0, 1, imm(1)), mov(0, imm(1), false, CS), bx(14)},
         SpanCheck_ReadsStaleCarry,
         1},
        {"carry read after RRX without S", {mov(0, rrx(1)), b(0, HI), bx(14), bx(14)}, SpanCheck_ReadsStaleCarry, 1},
        {"carry read after MULS, behind a branch",
         {mul(0, 1, 2, true), b(1), bx(14), bx(14), mov(0, imm(1), false, GT), bx(14)},
         SpanCheck_ReadsStaleCarry,
         4},
        {"RRX operand of SBC", {dp(SBC, false, 0, 1, rrx(2)), bx(14)}, SpanCheck_ReadsStaleCarry, 0},
        {"CMP in between makes C defined again",
         {mov(0, reg(1), true), cmp(0, imm(3)), mov(0, imm(1), false, CS), bx(14)},
         SpanCheck_Ok,
         0},
        {"a conditional CMP does not",
         {mov(0, reg(1), true), cmp(0, imm(3), EQ), mov(0, imm(1), false, CS), bx(14)},
         SpanCheck_ReadsStaleCarry,
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpanCheckResult result = checkSpanCode(row.code.data(), static_cast<uint32_t>(row.code.size()));
        EXPECT_EQ(result.issue, row.issue) << spanCheckIssueName(result.issue);
        if (row.issue != SpanCheck_Ok) {
            EXPECT_EQ(result.index, row.index);
        }
    }
}

TEST(SpanCheck, LooksOnlyAtReachableWords)
{
    SpanRoutine routine;
    routine.code()[0] = bx(14);
    // A scan of the words in plain order would report this one as skipped, so an Ok result shows
    // that the checker follows control flow.
    routine.code()[1] = swi(0);  // after an unconditional BX: never runs
    routine.setParam(0, -1);
    EXPECT_EQ(checkSpanRoutine(routine).issue, SpanCheck_Ok);
}
