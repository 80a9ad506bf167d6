// BlitterRegistry: the service that hands out the 2D pixel routines by what they do.
//
// A user describes the operation as a BlitterKey {source format, destination format, key mode,
// alpha test, blend, kind} and find stores the routine of the first registration that matches:
// every word equal, except that a registration's source format WUD_F_MATCH stands for every
// source. No match gives a null routine. The registry holds at most 55 registrations, in
// registration order; add refuses one more. It is a Service: it lives in the game root's service
// map, is created by the first add or find and deleted with the other services at shutdown.
// Without a root to hold it, nothing is registered and nothing found.
#pragma once

#include "core/runtime/Service.h"
#include "surface/Blitters.h"

#include <cstdint>

struct BlitterKey {
    TeskFormat srcFormat;
    TeskFormat dstFormat;
    uint32_t keyMode;
    uint32_t alphaTest;
    uint32_t blend;
    uint32_t kind;
    BlitRoutine routine;  // set by find
};

// One registration: the key words with the routine they give.
struct BlitterEntry {
    TeskFormat srcFormat;
    TeskFormat dstFormat;
    uint32_t keyMode;
    uint32_t alphaTest;
    uint32_t blend;
    uint32_t kind;
    BlitRoutine routine;
};

class BlitterRegistry : public Service {
public:
    static constexpr int32_t Capacity = 55;

    BlitterRegistry();
    ~BlitterRegistry() override;

    // The registry in the service map, made (and registered) on first use; null when it cannot
    // be allocated or there is no service map to hold it.
    static BlitterRegistry* instance();
    // Appends a registration; false when the registry is full or cannot be had.
    static bool add(TeskFormat srcFormat, TeskFormat dstFormat, uint32_t keyMode, uint32_t alphaTest, uint32_t blend,
                    uint32_t kind, BlitRoutine routine);
    // Sets key.routine to the first matching registration's routine; null and false when none.
    static bool find(BlitterKey& key);

    int32_t count() const { return myCount; }
    const BlitterEntry& entry(int32_t index) const { return myEntries[index]; }

private:
    int32_t myCount;
    BlitterEntry myEntries[Capacity];
};

// Makes the engine's registrations: the copies, lines and fills, then the pixel-stream decoders.
void registerBlitters();

// The decoders' registrations, in their order; they follow the copies, lines and fills.
int32_t decodeRegistrations(const BlitterEntry** rows);
