// SpanRoutine: one stored span routine, a plain record of 740 little-endian 32-bit words.
//
// Word 0 is reserved, words 1-608 hold ARM code (the entry is word 1), words 609-739 are the
// 131 parameter words. The archive blob is copied into the record byte for byte, and both the
// renderer and the stored code read it at these fixed positions, so the layout is exact and the
// record has no virtual functions. A new record is all zeros.
#pragma once

#include "core/resources/ResourceTypes.h"  // DataType_SpanRoutine

#include <cstdint>

struct SpanRoutine {
    static constexpr uint32_t WordCount = 740;
    static constexpr uint32_t ByteSize = WordCount * 4;  // 2,960
    static constexpr uint32_t CodeWord = 1;              // first code word (byte 4)
    static constexpr uint32_t CodeWords = 608;
    static constexpr uint32_t ParamWord = 609;  // parameter 0 (byte 2436)
    static constexpr uint32_t ParamCount = 131;

    // Parameter numbers that the system reads.
    static constexpr int Param_DestinationFormat = 0;
    static constexpr int Param_Key2 = 2;
    static constexpr int Param_Key5 = 5;
    static constexpr int Param_28 = 28;
    static constexpr int Param_29 = 29;
    static constexpr int Param_Key31 = 31;
    static constexpr int Param_PerspectiveAttribute = 32;
    static constexpr int Param_AttributeCount = 37;
    static constexpr int Param_ExtraCount = 38;
    static constexpr int Param_RasterKind = 42;
    static constexpr int Param_SourceFormat = 91;
    static constexpr int Param_Key115 = 115;

    SpanRoutine();

    // Entry of the code: the address of byte 4.
    const uint32_t* code() const { return myWords + CodeWord; }
    uint32_t* code() { return myWords + CodeWord; }
    // Parameter i (0 to 130); 0 for an index outside that range.
    int32_t param(int i) const;
    void setParam(int i, int32_t value);

    int32_t attributeCount() const { return param(Param_AttributeCount); }
    int32_t extraCount() const { return param(Param_ExtraCount); }
    // -1 when parameter 31 is negative, else parameter 32 minus 128.
    int32_t perspectiveAttribute() const;
    int32_t rasterKind() const { return param(Param_RasterKind); }

    uint32_t myWords[WordCount];
};

static_assert(sizeof(SpanRoutine) == SpanRoutine::ByteSize, "SpanRoutine is stored data");
