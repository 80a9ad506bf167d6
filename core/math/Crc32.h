// Crc32: the engine's CRC-32 service (CRC-32/BZIP2).
//
// Polynomial 0x04C11DB7 processed most significant bit first, no reflection of input or output,
// initial value 0xFFFFFFFF, final exclusive-or 0xFFFFFFFF; "123456789" gives 0xFC891918 and no
// bytes give 0. The table is built at the first compute. Registered under ServiceId_Crc32.
#pragma once

#include "core/runtime/Service.h"

#include <cstddef>
#include <cstdint>

class Crc32 : public Service {
public:
    static constexpr uint32_t Polynomial = 0x04C11DB7u;

    Crc32();
    ~Crc32() override;

    // bytes may be null when length is 0.
    uint32_t compute(const void* bytes, size_t length);
    void buildTable();
    // Entry 1 is 0 until the table is built.
    bool isTableBuilt() const { return myTable[1] != 0; }

private:
    uint32_t myTable[256];
};
