// SoundData: a sound's bytes, decoded to 16-bit PCM when they are Ogg Vorbis.
//
// Sounds are decoded completely when they load, so playback never decodes. Data of type
// DataType_OggVorbis are decoded with Tremor over the bytes in memory into one buffer sized from
// the stream's announced sample count; the result is raw signed 16-bit little-endian samples of
// type DataType_Pcm16, taken as one channel. Any other data type is kept as stored. A stream that
// does not open, announces a negative or implausibly large sample count, or decodes to fewer
// samples than it announced fails the load and leaves the blob empty.
#pragma once

#include "core/resources/Resource.h"

#include <cstddef>
#include <cstdint>

class DataOutput;

// The most samples a sound may announce: about 35 minutes at 8000 Hz.
constexpr int64_t SoundMaxSamples = int64_t(1) << 24;
constexpr uint32_t WaveHeaderSize = 44;

class SoundData : public DataBlob {
public:
    SoundData();
    ~SoundData() override;
    bool load(DataInput& stream, uint32_t dataType);
};

// Decodes the Ogg Vorbis bytes. On success *outData is a new block (new uint8_t[], the caller
// owns it) of *outSize bytes: the samples, after a 44-byte WAVE header (mono, 16-bit, 8000 Hz)
// when raw is false. On failure the outs are null and 0.
bool decodeOggToPcm(const uint8_t* compressed, uint32_t size, uint8_t** outData, uint32_t* outSize, bool raw);

// The canonical 44-byte RIFF WAVE header for PCM, little-endian through the stream's writes.
void writeWaveHeader(DataOutput& output, uint32_t channels, uint32_t bitsPerSample, uint32_t sampleRate,
                     uint32_t dataSize);

// The decoder's data source: bytes in memory, not owned.
struct OggMemorySource {
    const uint8_t* myData;
    int64_t mySize;
    int64_t myPosition;
};

// The decoder's four callbacks over an OggMemorySource. Reads stop at the end of the data; a
// seek whose target lies outside the data is refused (-1) and leaves the position alone.
size_t oggMemRead(void* destination, size_t itemSize, size_t itemCount, void* source);
int oggMemSeek(void* source, int64_t offset, int origin);
int oggMemClose(void* source);
long oggMemTell(void* source);
