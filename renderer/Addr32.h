// Addr32: a 32-bit address field of a layout shared with the stored span routines.
//
// The stored routines are 32-bit code: every address they read from the raster context, a texture
// unit or a slot record is four bytes. The host is 64-bit, so such fields hold an Addr32, never a
// native pointer. Only memory of the low arena (LowArena.h) lies below 4 GB; converting any other
// pointer is a fault: fromPointer asserts in a debug build and yields the null address, so the
// caller can report it (tryFromPointer says so without asserting). Native functions that a
// contract slot holds are handles (NativeRoutine.h), never truncated pointers.
#pragma once

#include <cstdint>

class Addr32 {
public:
    Addr32() = default;  // trivial: a field is undefined until something sets it

    static constexpr Addr32 null() { return Addr32(0u, 0); }
    static constexpr Addr32 fromValue(uint32_t value) { return Addr32(value, 0); }
    // True and the address when the pointer lies below 4 GB (null included).
    static bool tryFromPointer(const void* pointer, Addr32& out);
    // The address of a pointer that must lie below 4 GB; the null address otherwise.
    static Addr32 fromPointer(const void* pointer);

    constexpr uint32_t value() const { return myValue; }
    constexpr bool isNull() const { return myValue == 0; }
    void* pointer() const;
    template <typename T>
    T* as() const
    {
        return static_cast<T*>(pointer());
    }

    Addr32 offset(int32_t bytes) const { return fromValue(myValue + static_cast<uint32_t>(bytes)); }

    friend constexpr bool operator==(Addr32 a, Addr32 b) { return a.myValue == b.myValue; }
    friend constexpr bool operator!=(Addr32 a, Addr32 b) { return a.myValue != b.myValue; }

private:
    constexpr Addr32(uint32_t value, int) : myValue(value) {}

    uint32_t myValue;
};

static_assert(sizeof(Addr32) == 4 && alignof(Addr32) == 4, "Addr32 is one 32-bit word");
