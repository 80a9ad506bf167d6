#include "renderer/SpanRoutine.h"

#include <cstring>

SpanRoutine::SpanRoutine()
{
    // Zero the whole record, not only word 0: a blob shorter than a record leaves the rest
    // as it was, and code or parameters must never come from stale memory.
    std::memset(myWords, 0, sizeof(myWords));
}

int32_t SpanRoutine::param(int i) const
{
    if (i < 0 || static_cast<uint32_t>(i) >= ParamCount) {
        return 0;
    }
    return static_cast<int32_t>(myWords[ParamWord + static_cast<uint32_t>(i)]);
}

void SpanRoutine::setParam(int i, int32_t value)
{
    if (i < 0 || static_cast<uint32_t>(i) >= ParamCount) {
        return;
    }
    myWords[ParamWord + static_cast<uint32_t>(i)] = static_cast<uint32_t>(value);
}

int32_t SpanRoutine::perspectiveAttribute() const
{
    if (param(Param_Key31) < 0) {
        return -1;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(param(Param_PerspectiveAttribute)) - 128u);
}
