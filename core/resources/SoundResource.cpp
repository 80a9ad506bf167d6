/*
 * Turns a sound's stored bytes into playable PCM held in memory. The load method reads the whole
 * stream into a temporary block, and Ogg Vorbis data then go through decodeOggToPcm, which drives
 * Tremor with four callbacks over an OggMemorySource on its own stack. The decoded block ends up
 * in the blob; other data types go straight to DataBlob. The WAVE header writer serves only
 * decoding with raw false, which load does not ask for.
 */
#include "core/resources/SoundResource.h"

#include "core/streams/DataInput.h"
#include "core/streams/MemoryOutputStream.h"
#include "core/resources/ResourceTypes.h"

#include <tremor/ivorbisfile.h>

#include <cstring>
#include <new>

SoundData::SoundData() { setTypeId(TypeId_SoundData); }

SoundData::~SoundData() = default;

bool SoundData::load(DataInput& stream, uint32_t dataType)
{
    // The old payload is released before anything is read, so each failure below leaves the blob
    // empty rather than holding the previous sound.
    const uint32_t n = stream.available();
    release();
    if (n == 0)
        return false;
    if (dataType != DataType_OggVorbis)
        return DataBlob::load(stream, dataType);
    uint8_t* compressed = new (std::nothrow) uint8_t[n];
    if (compressed == nullptr)
        return false;
    stream.read(compressed, n);
    if (stream.hasError()) {
        delete[] compressed;
        return false;
    }
    uint8_t* samples = nullptr;
    uint32_t size = 0;
    // Raw output is requested, so the block starts with the first sample. The compressed copy is
    // freed on both outcomes, while the samples block is handed on to adopt and must not be
    // deleted here.
    const bool ok = decodeOggToPcm(compressed, n, &samples, &size, true);
    delete[] compressed;
    if (ok)
        adopt(samples, size, DataType_Pcm16);
    return ok;
}

size_t oggMemRead(void* destination, size_t itemSize, size_t itemCount, void* source)
{
    OggMemorySource* memory = static_cast<OggMemorySource*>(source);
    if (memory == nullptr || destination == nullptr || itemSize == 0)
        return 0;
    const int64_t left = memory->myPosition < memory->mySize ? memory->mySize - memory->myPosition : 0;
    uint64_t n = static_cast<uint64_t>(itemSize) * itemCount;
    // A product that wrapped around 64 bits no longer divides back to itemSize; such a request is
    // treated as asking for all that is left. With 10 bytes left, a request for 4096 one-byte
    // items copies 10.
    if (itemCount != 0 && n / itemCount != itemSize)
        n = static_cast<uint64_t>(left);
    if (n > static_cast<uint64_t>(left))
        n = static_cast<uint64_t>(left);
    if (n != 0)
        std::memcpy(destination, memory->myData + memory->myPosition, n);
    memory->myPosition += static_cast<int64_t>(n);
    return static_cast<size_t>(n);
}

int oggMemSeek(void* source, int64_t offset, int origin)
{
    OggMemorySource* memory = static_cast<OggMemorySource*>(source);
    if (memory == nullptr)
        return -1;
    int64_t base = 0;
    if (origin == 1)
        base = memory->myPosition;
    else if (origin == 2)
        base = memory->mySize;
    else if (origin != 0)
        return 0;
    // The base lies within the data; bounding the offset by the size first keeps the sum from
    // overflowing.
    if (offset < -memory->mySize || offset > memory->mySize)
        return -1;
    // The end itself is a valid target, since Tremor seeks there to learn the size. For 100 bytes,
    // origin 2 with offset -10 gives 90 and with 0 gives 100, while offset 1 is refused.
    const int64_t target = base + offset;
    if (target < 0 || target > memory->mySize)
        return -1;
    memory->myPosition = target;
    return 0;
}

// Nothing to free: the source struct lives on decodeOggToPcm's stack and the bytes belong to its
// caller.
int oggMemClose(void* /*source*/) { return 0; }

long oggMemTell(void* source)
{
    const OggMemorySource* memory = static_cast<const OggMemorySource*>(source);
    return memory != nullptr ? static_cast<long>(static_cast<uint32_t>(memory->myPosition)) : 0;
}

void writeWaveHeader(DataOutput& output, uint32_t channels, uint32_t bitsPerSample, uint32_t sampleRate,
                     uint32_t dataSize)
{
    // Bytes per sample frame: mono 16-bit gives 1 * 16 / 8 = 2, and at 8000 Hz a byte rate of
    // 16000.
    const uint32_t blockAlign = channels * bitsPerSample / 8;
    output.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 on top of the data.
    output.writeU32(dataSize + 36);
    output.write("WAVE", 4);
    output.write("fmt ", 4);
    output.writeU32(16);
    output.writeU16(1);
    output.writeU16(static_cast<uint16_t>(channels));
    output.writeU32(sampleRate);
    output.writeU32(sampleRate * blockAlign);
    output.writeU16(static_cast<uint16_t>(blockAlign));
    output.writeU16(static_cast<uint16_t>(bitsPerSample));
    output.write("data", 4);
    output.writeU32(dataSize);
}

bool decodeOggToPcm(const uint8_t* compressed, uint32_t size, uint8_t** outData, uint32_t* outSize, bool raw)
{
    if (outData == nullptr || outSize == nullptr)
        return false;
    *outData = nullptr;
    *outSize = 0;
    if (compressed == nullptr || size == 0)
        return false;

    OggMemorySource source = {compressed, size, 0};
    ov_callbacks callbacks = {oggMemRead, oggMemSeek, oggMemClose, oggMemTell};
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) < 0)
        return false;

    bool ok = false;
    uint8_t* buffer = nullptr;
    uint32_t total = 0;
    uint32_t pcmBytes = 0;
    // A packet of at least one byte yields at most 4096 samples, so no honest stream announces more
    // than that per byte; the cap keeps a forged total from sizing a huge buffer.
    const int64_t samples = ov_info(&file, -1) != nullptr ? ov_pcm_total(&file, -1) : -1;
    // A 100-byte stream may announce up to 409600 samples. The cap of 2^24 samples keeps pcmBytes
    // within 2^25, so it fits both uint32_t and the int that ov_read takes.
    if (samples >= 0 && samples <= SoundMaxSamples && samples <= static_cast<int64_t>(size) * 4096) {
        pcmBytes = static_cast<uint32_t>(samples * 2);
        total = pcmBytes + (raw ? 0 : WaveHeaderSize);
        // A sound of zero samples still gets a one-byte block, so a null buffer means only a
        // refused count or lack of memory.
        buffer = new (std::nothrow) uint8_t[total == 0 ? 1 : total];
    }
    if (buffer != nullptr) {
        uint32_t place = 0;
        ok = true;
        if (!raw) {
            MemoryOutputStream header;
            header.setBuffer(buffer, WaveHeaderSize);
            writeWaveHeader(header, 1, 16, 8000, pcmBytes);
            ok = !header.hasError();
            place = WaveHeaderSize;
        }
        uint32_t decoded = 0;
        // One ov_read call usually delivers just part of the request, so the loop continues until
        // the announced size is reached. Asking only for the remainder keeps writes inside the
        // buffer. Zero (end of stream) or a negative error code ends the loop, and the shortfall
        // then fails the decode.
        while (ok && decoded < pcmBytes) {
            const uint32_t want = pcmBytes - decoded;
            const long got = ov_read(&file, reinterpret_cast<char*>(buffer + place), static_cast<int>(want), nullptr);
            if (got <= 0)
                break;
            place += static_cast<uint32_t>(got);
            decoded += static_cast<uint32_t>(got);
        }
        ok = ok && decoded == pcmBytes;
        if (!ok)
            delete[] buffer;
    }
    // Reached on success and failure alike once the file has opened, because Tremor's own
    // allocations must be freed either way.
    ov_clear(&file);
    if (!ok)
        return false;
    *outData = buffer;
    *outSize = total;
    return true;
}
