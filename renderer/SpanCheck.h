// SpanCheck: static check of span-routine code against the interpreter's decoder.
//
// A routine that passes behaves under the interpreter exactly as on an ARM v4T processor: every
// instruction reachable from the entry decodes to a class the interpreter executes, names no
// r15, has no architecturally unpredictable register combination, branches inside the code and
// ends with an exact BX; no reachable instruction reads C or V where they may differ (after a
// logical S form, a multiply S form, ADCS/SBCS/RSCS or an RRX operand without S), and no ADC,
// SBC or RSC takes an RRX operand (its carry-in would be the C that RRX set). Reachability
// and the flag state follow both ways of every conditional instruction. Memory addresses,
// alignment and stack use are checked when the routine runs, not here.
#pragma once

#include <cstdint>

struct SpanRoutine;

enum SpanCheckIssue {
    SpanCheck_Ok = 0,
    SpanCheck_Skipped,          // an encoding the interpreter skips (BL, SWI, MRS, LDRSH, ...)
    SpanCheck_NeverCondition,   // condition code 15
    SpanCheck_UsesR15,          // r15 as an operand, destination, base or list member
    SpanCheck_Unpredictable,    // register combinations the architecture leaves open
    SpanCheck_BranchOutside,    // branch target outside the code words
    SpanCheck_FallsOffEnd,      // execution can run past the last code word
    SpanCheck_ReadsStaleCarry,  // C or V read where interpreter and processor may differ
};

struct SpanCheckResult {
    SpanCheckIssue issue;
    uint32_t index;  // code word of the first offending instruction
};

SpanCheckResult checkSpanCode(const uint32_t* code, uint32_t codeWords);
SpanCheckResult checkSpanRoutine(const SpanRoutine& routine);
const char* spanCheckIssueName(SpanCheckIssue issue);
