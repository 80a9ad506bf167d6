// The pixel-stream decoders' registrations (BlitKind_Decode), which registerBlitters makes after
// the copies, lines and fills. The decoders join this table, in their order, when they are built;
// until then no decode key finds a routine and image decoding fails cleanly.
#include "surface/BlitterRegistry.h"

int32_t decodeRegistrations(const BlitterEntry** rows)
{
    *rows = nullptr;
    return 0;
}
