/*
 * Narrows native pointers to 32-bit words and widens them back; a single range test in
 * tryFromPointer serves both narrowing calls, and a refused pointer leaves the caller's output
 * untouched.
 */
#include "renderer/Addr32.h"

#include <cassert>
#include <cstdint>

bool Addr32::tryFromPointer(const void* pointer, Addr32& out)
{
    const uintptr_t raw = reinterpret_cast<uintptr_t>(pointer);
    if (raw > UINT32_MAX) {
        return false;
    }
    out = fromValue(static_cast<uint32_t>(raw));
    return true;
}

Addr32 Addr32::fromPointer(const void* pointer)
{
    Addr32 out;
    if (!tryFromPointer(pointer, out)) {
        assert(!"pointer above 4 GB stored in a 32-bit address field");
        return null();
    }
    return out;
}

void* Addr32::pointer() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(myValue)); }
