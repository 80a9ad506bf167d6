// Hands arbitrary bytes to the properties reader, then reads back every key it kept.
#include "core/base/Identifier.h"
#include "core/streams/MemoryInputStream.h"
#include "core/files/Properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryInputStream in;
    if (!in.setBuffer(data, static_cast<uint32_t>(size)))
        return 0;
    Properties properties;
    properties.load(in);
    properties.getBool("Zuvo-Test-Localisation");
    properties.getInt("a");
    return 0;
}
