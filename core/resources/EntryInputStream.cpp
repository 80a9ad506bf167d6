/*
 * Presents one entry's payload as a stream of its own. Opening closes the previous entry, picks
 * the file or memory source, parses the header from it and, for a deflated payload that may be
 * inflated, puts the inflater in between; mySource then points at whichever stream reads go
 * through. skip and read check the request against what is left before touching that source, then
 * advance the position and take over its error flag.
 */
#include "core/resources/EntryInputStream.h"

#include "core/resources/ResourceArchive.h"
#include "core/resources/ResourcePack.h"

#include <cstring>

namespace {

constexpr uint64_t MaxDeflateRatio = 1032;

}  // namespace

EntryInputStream::EntryInputStream() : EntryInputStream(false) {}

EntryInputStream::EntryInputStream(bool byteSwap)
    : DataInput(byteSwap), myId(0), mySource(nullptr), myPosition(0), myDeflated(false)
{
    close();
    setError(false);
}

EntryInputStream::~EntryInputStream() { myInflate.reset(); }

void EntryInputStream::close()
{
    // The inflater reads through myFile or myMemory, so it is let go before them.
    myInflate.reset();
    myFile.close();
    myMemory.detach();
    myId = 0;
    mySource = nullptr;
    myPosition = 0;
    myDeflated = false;
    setSize(0);
}

bool EntryInputStream::openArchiveEntry(ResourceArchive* archive, uint32_t id, bool allowInflate)
{
    close();
    // The error stands from the start, so a failure anywhere in the chain leaves it set.
    setError(true);
    if (archive != nullptr && archive->openEntryStream(id, myFile) &&
        parseEntryHeader(id, &myFile, archive->entrySize(id), allowInflate))
        setError(false);
    // parseEntryHeader can fail after it has set myId and mySource, so a failed open has to clear
    // them.
    if (hasError())
        close();
    return !hasError();
}

bool EntryInputStream::openPackEntry(const ResourcePack* pack, uint32_t id, bool allowInflate)
{
    close();
    setError(true);
    if (pack != nullptr && pack->openEntry(id, myMemory) &&
        parseEntryHeader(id, &myMemory, pack->entrySize(id), allowInflate))
        setError(false);
    if (hasError())
        close();
    return !hasError();
}

bool EntryInputStream::parseEntryHeader(uint32_t id, DataInput* source, uint32_t entrySize, bool allowInflate)
{
    if (source == nullptr || entrySize < EntryHeaderMinLength)
        return false;
    // The entry must be really there: a file entry may not run past the file's end.
    if (source->available() < entrySize)
        return false;
    const uint32_t headerLength = source->readU16();
    const uint8_t flags = source->readU8();
    source->skip(1);
    // Four header bytes are read whatever the length says, so a shorter header cannot be honoured.
    if (headerLength < EntryHeaderMinLength || headerLength >= entrySize)
        return false;
    if (headerLength > EntryHeaderMinLength)
        source->skip(headerLength - EntryHeaderMinLength);
    if (source->hasError())
        return false;
    myId = id;
    mySource = source;
    myPosition = 0;
    // Records the header flag even when inflation is not allowed and the payload is delivered
    // packed.
    myDeflated = (flags & EntryFlag_Deflated) != 0;
    setSize(entrySize - headerLength);
    if (myDeflated && allowInflate) {
        // Both size words and at least one more byte must fit, which also keeps the subtraction
        // below from wrapping.
        if (static_cast<uint64_t>(headerLength) + 8 >= entrySize)
            return false;
        const uint32_t unpackedSize = source->readU32();
        const uint32_t packedSize = source->readU32();
        if (source->hasError())
            return false;
        // The packed bytes must lie inside the entry.
        if (packedSize > entrySize - headerLength - 8)
            return false;
        // Deflate cannot compress better than 1032 to 1, so a larger size is forged; it would
        // otherwise size the buffers of whoever reads the whole payload.
        if (static_cast<uint64_t>(unpackedSize) > static_cast<uint64_t>(packedSize) * MaxDeflateRatio)
            return false;
        if (!myInflate.open(source, packedSize, unpackedSize))
            return false;
        mySource = &myInflate;
        setSize(unpackedSize);
    }
    return true;
}

void EntryInputStream::takeSourceError()
{
    if (mySource->hasError())
        setError(true);
}

uint32_t EntryInputStream::available()
{
    if (hasError() || mySource == nullptr)
        return 0;
    // Cannot wrap, because skip and read advance myPosition only after checking the request
    // against this value.
    return size() - myPosition;
}

void EntryInputStream::skip(uint32_t n)
{
    if (n == 0)
        return;
    if (available() < n) {
        setError(true);
        return;
    }
    mySource->skip(n);
    myPosition += n;
    takeSourceError();
}

void EntryInputStream::read(void* destination, uint32_t n)
{
    if (destination == nullptr || n == 0)
        return;
    if (available() < n) {
        // Nothing is consumed: asking for 8 bytes with 5 left sets the error and yields eight
        // zeros.
        setError(true);
    } else {
        mySource->read(destination, n);
        myPosition += n;
        takeSourceError();
    }
    if (hasError())
        std::memset(destination, 0, n);
}
