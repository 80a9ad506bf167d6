/*
 * Walks span-routine code from word 0 along its possible paths and reports the first instruction
 * met that breaks a rule, which need not be the one with the lowest index. judge rates an
 * instruction without knowing what ran before it; checkSpanCode adds its position and the flag
 * history, using a work list and a note per word of whether C and V may differ there.
 */
#include "renderer/SpanCheck.h"

#include "renderer/SpanInterpreter.h"
#include "renderer/SpanRoutine.h"

namespace {

// Conditions that read C or V.
bool conditionReadsCarry(uint32_t cond) { return cond == 2 || cond == 3 || (cond >= 6 && cond <= 13); }

// ROR by immediate 0 encodes RRX, which shifts C into bit 31, so such an operand depends on the
// carry. The mask includes bit 4, which keeps register-specified shifts out.
bool isRrx(uint32_t w)
{
    return (w & 0xFF0u) == 0x060u;  // shift by immediate 0, type ROR
}

// Holds for the instruction alone; checkSpanCode merges it with the state on arrival, where taints
// outranks cleans.
struct Verdict {
    SpanCheckIssue issue;
    bool readsCarry;
    bool taints;  // C/V may differ afterwards
    bool cleans;  // C/V are equal afterwards (an unconditional arithmetic S form)
};

// Judges one instruction on its own.
Verdict judge(uint32_t w)
{
    Verdict v{SpanCheck_Ok, false, false, false};
    const uint32_t cond = w >> 28;
    if (cond == 15) {
        v.issue = SpanCheck_NeverCondition;
        return v;
    }
    v.readsCarry = conditionReadsCarry(cond);
    const uint32_t rn = (w >> 16) & 0xF;
    const uint32_t rd = (w >> 12) & 0xF;
    const uint32_t rs = (w >> 8) & 0xF;
    const uint32_t rm = w & 0xF;
    const bool always = cond == 14;
    switch (armDecode(w)) {
    case ArmOp_Skip: v.issue = SpanCheck_Skipped; break;
    case ArmOp_End:
        // The mask leaves out the condition and the register number: 0xE12FFF1E (BX r14) reduces
        // to 0x012FFF10 and passes.
        if ((w & 0x0FFFFFF0u) != 0x012FFF10u) {
            v.issue = SpanCheck_Unpredictable;
        }
        break;
    case ArmOp_DataProc: {
        const uint32_t opcode = (w >> 21) & 0xF;
        const bool s = (w >> 20) & 1;
        // MOV and MVN ignore Rn, and TST, TEQ, CMP and CMN (8 to 11) write no Rd, so a 15 there
        // does not count.
        const bool usesRn = opcode != 13 && opcode != 15;
        const bool writesRd = opcode < 8 || opcode > 11;
        if ((usesRn && rn == 15) || (writesRd && rd == 15)) {
            v.issue = SpanCheck_UsesR15;
            break;
        }
        if ((w & (1u << 25)) == 0) {
            if (rm == 15 || ((w & 0x10) && rs == 15)) {
                v.issue = SpanCheck_UsesR15;
                break;
            }
            if ((w & 0x10) == 0 && isRrx(w)) {
                v.readsCarry = true;
                v.taints = !s;  // without S the processor leaves C alone
            }
        }
        const bool logical = opcode <= 1 || opcode == 8 || opcode == 9 || opcode >= 12;
        const bool withCarry = opcode >= 5 && opcode <= 7;
        if (withCarry) {
            v.readsCarry = true;
            if ((w & (1u << 25)) == 0 && (w & 0x10) == 0 && isRrx(w)) {
                // The carry-in would be the C that RRX has just set.
                v.issue = SpanCheck_ReadsStaleCarry;
                break;
            }
        }
        // A conditional arithmetic S form may not run and would then leave the old C and V, so it
        // cannot clean. CMP (opcode 10) with condition 14 does.
        if (s && (logical || withCarry)) {
            v.taints = true;
        } else if (s && always && !v.taints) {
            v.cleans = true;
        }
        break;
    }
    case ArmOp_Multiply: {
        // Multiplies keep the destination in bits 16 to 19, where other classes have Rn; bits 12
        // to 15 are the accumulator and matter only when bit 21 is set.
        const uint32_t dest = rn;
        if (dest == 15 || rm == 15 || rs == 15 || ((w & (1u << 21)) && rd == 15)) {
            v.issue = SpanCheck_UsesR15;
        } else if (dest == rm) {
            v.issue = SpanCheck_Unpredictable;
        }
        v.taints = (w >> 20) & 1;
        break;
    }
    case ArmOp_MultiplyLong: {
        const uint32_t hi = rn;
        const uint32_t lo = rd;
        if (hi == 15 || lo == 15 || rm == 15 || rs == 15) {
            v.issue = SpanCheck_UsesR15;
        } else if (hi == lo || hi == rm || lo == rm) {
            v.issue = SpanCheck_Unpredictable;
        }
        v.taints = (w >> 20) & 1;
        break;
    }
    case ArmOp_Halfword: {
        const bool immediate = (w >> 22) & 1;
        // Post-indexing (bit 24 clear) writes the base back even without bit 21, which then
        // clashes with a base that is also the data or offset register.
        const bool writeBack = ((w >> 24) & 1) == 0 || ((w >> 21) & 1);
        if (rn == 15 || rd == 15 || (!immediate && rm == 15)) {
            v.issue = SpanCheck_UsesR15;
        } else if (!immediate && (w & 0xF00) != 0) {
            v.issue = SpanCheck_Unpredictable;
        } else if (writeBack && (rn == rd || (!immediate && rm == rn))) {
            v.issue = SpanCheck_Unpredictable;
        }
        break;
    }
    case ArmOp_Single: {
        const bool registerOffset = (w >> 25) & 1;
        const bool writeBack = ((w >> 24) & 1) == 0 || ((w >> 21) & 1);
        if (rn == 15 || rd == 15 || (registerOffset && rm == 15)) {
            v.issue = SpanCheck_UsesR15;
        } else if (registerOffset && (w & 0x10)) {
            v.issue = SpanCheck_Unpredictable;  // undefined on the processor
        } else if (writeBack && (rn == rd || (registerOffset && rm == rn))) {
            v.issue = SpanCheck_Unpredictable;
        } else if (registerOffset && isRrx(w)) {
            v.readsCarry = true;
            v.taints = true;
        }
        break;
    }
    case ArmOp_Block: {
        const uint32_t list = w & 0xFFFF;
        if (rn == 15 || (list & 0x8000)) {
            v.issue = SpanCheck_UsesR15;
        } else if (list == 0 || (((w >> 21) & 1) && (list & (1u << rn)))) {
            v.issue = SpanCheck_Unpredictable;
        }
        break;
    }
    case ArmOp_Branch: break;
    }
    return v;
}

}  // namespace

SpanCheckResult checkSpanCode(const uint32_t* code, uint32_t codeWords)
{
    if (code == nullptr || codeWords == 0) {
        return SpanCheckResult{SpanCheck_FallsOffEnd, 0};
    }
    // state and work are sized by CodeWords, so a longer count is cut to it.
    if (codeWords > SpanRoutine::CodeWords) {
        codeWords = SpanRoutine::CodeWords;
    }
    // Flag state per word: 0 unvisited, 1 visited with equal C/V, 2 visited with C/V that may
    // differ. States only rise, so the walk ends.
    uint8_t state[SpanRoutine::CodeWords] = {};
    // Twice the size is enough: a word is pushed only when its state rises, which can happen at
    // most twice.
    uint32_t work[SpanRoutine::CodeWords * 2];
    uint32_t pending = 0;
    state[0] = 1;
    work[pending++] = 0;
    while (pending != 0) {
        const uint32_t at = work[--pending];
        const uint32_t w = code[at];
        const bool tainted = state[at] == 2;
        const Verdict v = judge(w);
        if (v.issue != SpanCheck_Ok) {
            return SpanCheckResult{v.issue, at};
        }
        if (tainted && v.readsCarry) {
            return SpanCheckResult{SpanCheck_ReadsStaleCarry, at};
        }
        const bool always = (w >> 28) == 14;
        const uint8_t after = (v.taints || (tainted && !v.cleans)) ? 2 : 1;
        uint32_t next[2];
        uint32_t nextCount = 0;
        const ArmOp op = armDecode(w);
        if (op == ArmOp_Branch) {
            // The 24-bit word offset is sign-extended and counts from two words past the branch,
            // so 0xFFFFFE (-2) branches to itself. A target before word 0 wraps to a large
            // unsigned value and fails the same test.
            const uint32_t target = at + 2 + static_cast<uint32_t>(static_cast<int32_t>(w << 8) >> 8);
            if (target >= codeWords) {
                return SpanCheckResult{SpanCheck_BranchOutside, at};
            }
            next[nextCount++] = target;
        }
        // Execution can go on to the next word unless this is an unconditional branch or BX. Words
        // after those are judged only if another path leads to them.
        if (!always || (op != ArmOp_Branch && op != ArmOp_End)) {
            if (at + 1 >= codeWords) {
                return SpanCheckResult{SpanCheck_FallsOffEnd, at};
            }
            next[nextCount++] = at + 1;
        }
        for (uint32_t i = 0; i < nextCount; ++i) {
            // A word first met with equal flags is walked again when a later path brings differing
            // ones. A path that raises nothing stops here, which also ends loops.
            if (state[next[i]] < after) {
                state[next[i]] = after;
                work[pending++] = next[i];
            }
        }
    }
    return SpanCheckResult{SpanCheck_Ok, 0};
}

SpanCheckResult checkSpanRoutine(const SpanRoutine& routine)
{
    // Offers the whole code array; words the flow cannot reach are not judged.
    return checkSpanCode(routine.code(), SpanRoutine::CodeWords);
}

const char* spanCheckIssueName(SpanCheckIssue issue)
{
    switch (issue) {
    case SpanCheck_Ok: return "ok";
    case SpanCheck_Skipped: return "skipped encoding";
    case SpanCheck_NeverCondition: return "condition never";
    case SpanCheck_UsesR15: return "uses r15";
    case SpanCheck_Unpredictable: return "unpredictable registers";
    case SpanCheck_BranchOutside: return "branch outside code";
    case SpanCheck_FallsOffEnd: return "runs past the code";
    case SpanCheck_ReadsStaleCarry: return "reads C or V after a deviating flag update";
    }
    return "?";
}
