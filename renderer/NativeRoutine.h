// NativeRoutine: 32-bit handles for native functions kept in contract slots.
//
// A slot of the raster context that may hold a native function (the span entry when
// mySpanNative is 1, the pipeline's stage slots) is a 32-bit word. Such a word holds a handle: the
// function's index in a fixed table of its kind, plus one. Handles are below NativeHandle_Limit,
// and the low arena never hands out an address that small (LowArena.h), so a handle cannot be
// taken for an arena address. Handle 0 is "none". A table keeps what is added to it for the whole
// run; adding the same function again gives the same handle.
#pragma once

#include <cstdint>

constexpr uint32_t NativeHandle_None = 0;
constexpr uint32_t NativeHandle_Limit = 0x1000;

template <typename Fn, uint32_t Capacity = 64>
class NativeRoutineTable {
    static_assert(Capacity < NativeHandle_Limit, "handles must stay below the arena's addresses");

public:
    // The handle of fn, added when new; NativeHandle_None for a null fn or a full table.
    uint32_t add(Fn fn)
    {
        if (fn == nullptr) {
            return NativeHandle_None;
        }
        for (uint32_t i = 0; i < myCount; ++i) {
            if (myRoutines[i] == fn) {
                return i + 1;
            }
        }
        if (myCount == Capacity) {
            return NativeHandle_None;
        }
        myRoutines[myCount] = fn;
        return ++myCount;
    }

    // The function of a handle; null for NativeHandle_None and for handles never given out.
    Fn get(uint32_t handle) const
    {
        return (handle == NativeHandle_None || handle > Capacity || handle > myCount) ? nullptr
                                                                                      : myRoutines[handle - 1];
    }

private:
    Fn myRoutines[Capacity] = {};
    uint32_t myCount = 0;
};
