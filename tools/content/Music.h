// Music: melodies played into 8 kHz mono 16-bit samples, and those samples as Ogg Vorbis.
//
// The synthesis is plain double arithmetic with a fixed noise seed, and the encoder runs with a
// fixed stream serial number, so the same melody always gives the same bytes.
#pragma once

#include "tools/content/Sources.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t Music_Rate = 8000;

std::vector<int16_t> synthesise(const Melody& melody);
// Ogg Vorbis of mono samples at Music_Rate; empty with a reason when the encoder refuses.
std::vector<uint8_t> encodeVorbis(const std::vector<int16_t>& samples, std::string* error);
// The samples as little-endian bytes (headerless PCM).
std::vector<uint8_t> pcmBytes(const std::vector<int16_t>& samples);
