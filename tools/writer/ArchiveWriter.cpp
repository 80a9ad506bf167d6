/*
 * Serialises the game archive and the resources inside it: packs, the language directory, fonts,
 * animations, text, palettes and span routines. The writer classes collect records in memory
 * through chained calls, and their build() methods turn these into bytes without changing the
 * writer. A payload normally passes through makeEntryBytes(), which puts the entry header in front
 * and may deflate it, before an archive or a pack stores it. ArchiveWriter then sorts the entries
 * by key and computes the tables that locate them. A few helpers work on finished bytes instead,
 * patching numbers or the last page of an Ogg stream.
 */
#include "tools/writer/ArchiveWriter.h"

#include "tools/writer/ByteWriter.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// The directory is stored under this fixed key, with type 0.
constexpr uint32_t DirectoryKey = 278;
constexpr uint32_t PackType = 0x521B2402u;  // the pack's own type id
constexpr uint32_t BlobType = 0x374F8659u;
constexpr uint32_t IntListType = 0x69E5D35Cu;
constexpr uint32_t Utf16Type = 0x43735EB4u;
constexpr uint32_t Utf8Type = 0xF686AADCu;

void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

Bytes deflateBytes(const Bytes& payload, int level)
{
    // The size goes into compress2() as the room available, here zlib's worst case for this input,
    // and comes back as the length used, to which the buffer is then cut.
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    Bytes out(size);
    compress2(out.data(), &size, payload.data(), static_cast<uLong>(payload.size()), level);
    out.resize(size);
    return out;
}

// The entry starts with its header length, a flag byte (0x80 when deflated) and a zero byte. A
// deflated entry then has its unpacked and packed sizes between header and data; the header length
// does not count these eight bytes.
Bytes makeEntryBytes(const Bytes& payload, const EntryOptions& options)
{
    ByteWriter w;
    w.u16(options.myHeaderLength).u8(options.myDeflate ? 0x80 : 0).u8(0);
    // The four bytes above are part of the header length, so a length of 6 adds two zero bytes and
    // a length of 4 adds none.
    for (uint32_t i = 4; i < options.myHeaderLength; ++i)
        w.u8(0);
    if (!options.myDeflate)
        return Bytes(w.bytes(payload).data());
    const Bytes packed = deflateBytes(payload, options.myLevel);
    w.u32(static_cast<uint32_t>(payload.size())).u32(static_cast<uint32_t>(packed.size())).bytes(packed);
    return w.data();
}

Bytes intListPayload(const std::vector<uint32_t>& values)
{
    ByteWriter w;
    // The count is a 16-bit field, so a list can describe at most 65535 values.
    w.u16(static_cast<uint32_t>(values.size()));
    for (uint32_t v : values)
        w.u32(v);
    return w.data();
}

Bytes utf16Payload(const std::u16string& text)
{
    // Neither a length nor a closing zero is written, so the end of the text has to come from the
    // size of the payload.
    ByteWriter w;
    for (char16_t c : text)
        w.u16(c);
    return w.data();
}

Bytes utf8Payload(const std::u16string& text)
{
    ByteWriter w;
    w.utf8(text);
    return w.data();
}

// --- PackWriter ----------------------------------------------------------------------------------

PackWriter& PackWriter::add(uint16_t key, const Bytes& payload, uint32_t extra, const EntryOptions& options)
{
    // Items stay in the order they are added; unlike the archive, a pack is not sorted by key. The
    // entry is encoded here, so later changes to the options do not affect it.
    myItems.push_back(Item{key, makeEntryBytes(payload, options), extra});
    return *this;
}

PackWriter& PackWriter::addText(uint16_t key, const std::u16string& text, bool utf8, const EntryOptions& options)
{
    // The encoding's type id travels as the item's extra value, which build() writes just for
    // packs with flag 0x2000.
    return add(key, utf8 ? utf8Payload(text) : utf16Payload(text), utf8 ? Utf8Type : Utf16Type, options);
}

Bytes PackWriter::build() const
{
    // The flags choose the table's shape. With 0x8000 the first key alone is stored, so the items
    // must have been added with keys rising by one; build() does not check this.
    const bool consecutive = (myFlags & 0x8000) != 0;
    const bool wide = (myFlags & 0x4000) != 0;
    const bool extras = (myFlags & 0x2000) != 0;
    const uint32_t count = static_cast<uint32_t>(myItems.size());
    // Flags and count take 4 bytes and the closing offset another 4. Three items with no flags set
    // give 4 + 3 * (2 + 2) + 4 = 20, so the first entry starts at byte 20. This sum must match the
    // writes below, since all offsets are based on it.
    uint32_t tableSize =
        4 + (consecutive ? 2 : 0) + count * ((consecutive ? 0 : 2) + (wide ? 4 : 2)) + 4 + (extras ? count * 4 : 0);
    ByteWriter w;
    w.u16(myFlags).u16(count);
    if (consecutive)
        w.u16(count != 0 ? myItems[0].myKey : 0);
    uint32_t offset = tableSize;
    for (const Item& item : myItems) {
        if (!consecutive)
            w.u16(item.myKey);
        // Offsets count from the start of the pack. Without 0x4000 they are 16-bit, which suits
        // packs whose last entry starts at 65535 or below.
        if (wide)
            w.u32(offset);
        else
            w.u16(offset);
        offset += static_cast<uint32_t>(item.myEntry.size());
    }
    // The end of the last entry, 32-bit in both shapes, lets its length be found by subtraction
    // like the others.
    w.u32(offset);
    if (extras) {
        for (const Item& item : myItems)
            w.u32(item.myExtra);
    }
    Bytes out = w.data();
    for (const Item& item : myItems)
        append(out, item.myEntry);
    return out;
}

// --- DirectoryWriter -----------------------------------------------------------------------------

DirectoryWriter& DirectoryWriter::language(uint32_t packId, const std::u16string& name, const Bytes& data)
{
    myLanguages.push_back(Language{packId, name, data});
    return *this;
}

Bytes DirectoryWriter::build() const
{
    ByteWriter w;
    w.u32(static_cast<uint32_t>(myAliases.size()));
    for (uint32_t a : myAliases)
        w.u32(a);
    const uint32_t n = static_cast<uint32_t>(myLanguages.size());
    w.u32(n).u32(myDataSize).u32(myNameSize);
    // Without languages, or with a data size of 0, the ids, data and names are all left out, but
    // the three numbers above are still written.
    if (n != 0 && myDataSize != 0) {
        for (const Language& l : myLanguages)
            w.u32(l.myPackId);
        // Languages are stored by column: all pack ids, then all data blocks, then all names. The
        // fixed block sizes allow language i to be found by multiplication.
        for (const Language& l : myLanguages) {
            Bytes data = l.myData;
            data.resize(myDataSize, 0);
            w.bytes(data);
        }
        for (const Language& l : myLanguages) {
            // The name is cut or zero-filled to the fixed size in bytes, not characters. A name
            // that fills the field has no zero after it.
            Bytes name = utf8Payload(l.myName);
            name.resize(myNameSize, 0);
            w.bytes(name);
        }
    }
    w.u32(static_cast<uint32_t>(myPacks.size()));
    for (uint32_t p : myPacks)
        w.u32(p);
    return w.data();
}

// --- ArchiveWriter -------------------------------------------------------------------------------

ArchiveWriter& ArchiveWriter::addRawEntry(uint16_t key, uint32_t type, const Bytes& entryBytes)
{
    // The bytes are stored as they are, so they must already begin with an entry header;
    // addEntry() builds one first.
    myItems.push_back(Item{key, type, entryBytes});
    return *this;
}

ArchiveWriter& ArchiveWriter::addEntry(uint16_t key, uint32_t type, const Bytes& payload, const EntryOptions& options)
{
    return addRawEntry(key, type, makeEntryBytes(payload, options));
}

ArchiveWriter& ArchiveWriter::addBlob(uint16_t key, const Bytes& bytes, const EntryOptions& options)
{
    return addEntry(key, BlobType, bytes, options);
}

ArchiveWriter& ArchiveWriter::addSpanRoutineSet(uint16_t key, const Bytes& setPayload, const EntryOptions& options)
{
    return addEntry(key, 0xD65E722Eu, setPayload, options);
}

ArchiveWriter& ArchiveWriter::addSpanRoutine(uint16_t key, const Bytes& record, const EntryOptions& options)
{
    return addEntry(key, 0xF4E02223u, record, options);
}

Bytes spanRoutineSetPayload(const uint8_t header[3], const Bytes& data)
{
    // Sized once: growing a 3-byte vector trips a false array-bounds warning of GCC 12 at -O3.
    Bytes out(3 + data.size());
    std::copy(header, header + 3, out.begin());
    std::copy(data.begin(), data.end(), out.begin() + 3);
    return out;
}

Bytes spanRoutinePayload(const std::vector<uint32_t>& code, const std::vector<std::pair<int, int32_t>>& params)
{
    // Word 0 stays zero, code takes words 1 to 608 and parameters take 609 to 739. The 740 words
    // make 2960 bytes, the size addImageSpanSets() demands of a record file.
    constexpr size_t Words = 740, FirstCode = 1, FirstParam = 609, CodeWords = 608, ParamCount = 131;
    // Unused words stay zero. Code beyond 608 words and parameters numbered outside 0 to 130 are
    // dropped without an error, and of two values for one parameter the later wins.
    std::vector<uint32_t> words(Words, 0);
    for (size_t i = 0; i < code.size() && i < CodeWords; ++i)
        words[FirstCode + i] = code[i];
    for (const auto& p : params)
        if (p.first >= 0 && static_cast<size_t>(p.first) < ParamCount)
            words[FirstParam + p.first] = static_cast<uint32_t>(p.second);
    Bytes out;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<uint8_t>(w >> (8 * b)));
    return out;
}

ArchiveWriter& ArchiveWriter::addIntList(uint16_t key, const std::vector<uint32_t>& values, const EntryOptions& options)
{
    return addEntry(key, IntListType, intListPayload(values), options);
}

ArchiveWriter& ArchiveWriter::addSound(uint16_t key, const Bytes& bytes, uint32_t type)
{
    return addEntry(key, type, bytes);
}

ArchiveWriter& ArchiveWriter::addPack(uint16_t key, const PackWriter& pack, const EntryOptions& options)
{
    return addEntry(key, PackType, pack.build(), options);
}

ArchiveWriter& ArchiveWriter::addDirectory(const DirectoryWriter& directory, const EntryOptions& options)
{
    return addEntry(DirectoryKey, 0, directory.build(), options);
}

ArchiveWriter& ArchiveWriter::addText(uint16_t key, const std::u16string& text, bool utf8, const EntryOptions& options)
{
    return addEntry(key, utf8 ? Utf8Type : Utf16Type, utf8 ? utf8Payload(text) : utf16Payload(text), options);
}

Bytes ArchiveWriter::build() const { return buildWithLayout(nullptr); }

ArchiveLayout ArchiveWriter::layout() const
{
    // Performs a full build and drops the bytes, so the offsets fit what build() returns as long
    // as no entry is added in between.
    ArchiveLayout layout;
    buildWithLayout(&layout);
    return layout;
}

Bytes ArchiveWriter::buildWithLayout(ArchiveLayout* layout) const
{
    std::vector<Item> items = myItems;
    // Sorting a copy leaves the writer as it was. Entries with equal keys keep the order they were
    // added in.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.myKey < b.myKey; });
    const uint32_t count = static_cast<uint32_t>(items.size());

    // Ranges: one per run of consecutive keys.
    struct Range {
        uint32_t myFirstKey, myCount, myFirstIndex;
    };
    // Keys 3, 4, 5, 9 give the ranges (3, count 3, index 0) and (9, count 1, index 3). A repeated
    // key does not continue a run and opens a range of its own.
    std::vector<Range> ranges;
    for (uint32_t i = 0; i < count; ++i) {
        if (!ranges.empty() && ranges.back().myFirstKey + ranges.back().myCount == items[i].myKey)
            ++ranges.back().myCount;
        else
            ranges.push_back(Range{items[i].myKey, 1, i});
    }
    const uint32_t idCount = myRanges ? static_cast<uint32_t>(ranges.size()) : count;
    // The header written below is 32 bytes long: a magic number, four single bytes and six 32-bit
    // fields. The id table follows it directly.
    const uint32_t idTable = 32;
    const uint32_t entryTable = idTable + idCount * (myRanges ? 8 : 4);
    // The entry table has one row more than there are entries. For the keys 3, 4, 5, 9 with
    // ranges, it starts at 32 + 2 * 8 = 48 and the data at 48 + 5 * 8 = 88.
    uint32_t offset = entryTable + (count + 1) * 8;

    ByteWriter w;
    w.u32(0x51564147).u8(1).u8(0).u8(myRanges ? 0x80 : 0).u8(0);
    w.u32(idTable).u32(idCount).u32(entryTable).u32(count).u32(0).u32(0);
    if (myRanges) {
        for (const Range& r : ranges)
            w.u32(r.myFirstKey).u16(r.myCount).u16(r.myFirstIndex);
    } else {
        for (const Item& item : items)
            w.u32(item.myKey);
    }
    std::vector<uint32_t> offsets;
    // The rows follow the sorted order, and the entry bytes must be appended in that same order
    // further down for the offsets to hold.
    for (const Item& item : items) {
        w.u32(item.myType).u32(offset);
        offsets.push_back(offset);
        offset += static_cast<uint32_t>(item.myEntry.size());
    }
    // The extra row has type 0 and holds the end of the data, which bounds the last entry.
    w.u32(0).u32(offset);
    offsets.push_back(offset);
    Bytes out = w.data();
    for (const Item& item : items)
        append(out, item.myEntry);
    // Keys and offsets run in sorted order, not in the order of adding. The offsets have one
    // element more than the keys: the end of the archive.
    if (layout != nullptr) {
        layout->myIdTableOffset = idTable;
        layout->myEntryTableOffset = entryTable;
        layout->myEntryOffsets = offsets;
        layout->myKeys.clear();
        for (const Item& item : items)
            layout->myKeys.push_back(item.myKey);
    }
    return out;
}

namespace {

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, initial value 0.
uint32_t oggChecksum(const uint8_t* bytes, size_t n)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        // The sum is not reflected, so a byte enters at the top and bits leave to the left.
        crc ^= static_cast<uint32_t>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

}  // namespace

// Changes the granule position of the last page and renews its checksum. All checks come before
// the first write, so a false result leaves the stream as it was.
bool setLastOggGranule(Bytes& ogg, int64_t granule)
{
    // The stream's own size stands for "no page found". The loop does not stop at a match, so the
    // last one is kept.
    size_t page = ogg.size();
    for (size_t i = 0; i + 27 <= ogg.size(); ++i) {
        if (ogg[i] == 'O' && ogg[i + 1] == 'g' && ogg[i + 2] == 'g' && ogg[i + 3] == 'S')
            page = i;
    }
    if (page == ogg.size())
        return false;
    // A page header has 27 bytes, the last of which counts the segments; one size byte per segment
    // follows.
    const size_t segments = ogg[page + 26];
    if (page + 27 + segments > ogg.size())
        return false;
    // Two segments of 255 and 10 bytes give 27 + 2 + 265 = 294 bytes for the page.
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i)
        length += ogg[page + 27 + i];
    if (page + length > ogg.size())
        return false;
    for (int i = 0; i < 8; ++i)
        ogg[page + 6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
    // The checksum covers the whole page with its own field taken as zero, so the old value must
    // be cleared before the sum is made.
    for (int i = 0; i < 4; ++i)
        ogg[page + 22 + i] = 0;
    const uint32_t crc = oggChecksum(ogg.data() + page, length);
    for (int i = 0; i < 4; ++i)
        ogg[page + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return true;
}

void patchU16(Bytes& bytes, uint32_t offset, uint32_t value)
{
    // Low byte first. at() throws std::out_of_range past the end rather than growing the buffer,
    // and bytes written before the throw stay changed.
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void patchU32(Bytes& bytes, uint32_t offset, uint32_t value)
{
    for (uint32_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

Bytes readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened and an empty file give the same result, so callers have to
    // judge by the size.
    if (!in)
        return Bytes();
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FontWriter& FontWriter::glyph(uint16_t code, int16_t x, int16_t y, int8_t w, int8_t h, int8_t xOffset, int8_t yOffset,
                              int8_t advance)
{
    myGlyphs.push_back(GlyphRecord{code, x, y, w, h, xOffset, yOffset, advance});
    return *this;
}

FontWriter& FontWriter::special(uint16_t code, int8_t advance)
{
    mySpecials.emplace_back(code, advance);
    return *this;
}

FontWriter& FontWriter::counts(int16_t glyphs, int16_t specials)
{
    // The flag is kept apart from the numbers so that a count of 0 can be set too.
    myCountsSet = true;
    myGlyphCount = glyphs;
    mySpecialCount = specials;
    return *this;
}

Bytes FontWriter::build() const
{
    const bool utf = myFormat == 2;
    // Counts set by hand replace just the numbers in the header; the records written below are
    // still all those added.
    const int16_t g = myCountsSet ? myGlyphCount : static_cast<int16_t>(myGlyphs.size());
    const int16_t s = myCountsSet ? mySpecialCount : static_cast<int16_t>(mySpecials.size());
    ByteWriter w(false);
    w.u8(static_cast<uint8_t>(myFormat)).u32(0);
    w.u8(static_cast<uint8_t>(myLineSpacing))
        .u8(static_cast<uint8_t>(myCharSpacing))
        .u8(static_cast<uint8_t>(myGlyphHeight));
    w.u16(static_cast<uint16_t>(g)).u16(static_cast<uint16_t>(s));
    if (!myGlyphs.empty()) {
        // In format 2 the character codes stand together in one record ahead of the glyphs. In
        // other formats each glyph starts with its own code.
        if (utf) {
            std::u16string codes;
            for (const GlyphRecord& r : myGlyphs)
                codes.push_back(static_cast<char16_t>(r.myCode));
            w.utfRecord(codes);
        }
        for (const GlyphRecord& r : myGlyphs) {
            if (!utf)
                w.u16(r.myCode);
            w.u16(static_cast<uint16_t>(r.myX)).u16(static_cast<uint16_t>(r.myY));
            w.u8(static_cast<uint8_t>(r.myW)).u8(static_cast<uint8_t>(r.myH));
            w.u8(static_cast<uint8_t>(r.myXOffset)).u8(static_cast<uint8_t>(r.myYOffset));
            w.u8(static_cast<uint8_t>(r.myAdvance)).u8(0);
        }
    }
    if (!mySpecials.empty()) {
        if (utf) {
            std::u16string codes;
            for (const auto& r : mySpecials)
                codes.push_back(static_cast<char16_t>(r.first));
            w.utfRecord(codes);
        }
        for (const auto& r : mySpecials) {
            if (!utf)
                w.u16(r.first);
            // The zero byte precedes the advance here, while in a glyph record it follows it.
            w.u8(0).u8(static_cast<uint8_t>(r.second));
        }
    }
    return w.data();
}

Bytes surfacePayload(const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
{
    // No count is stored: a pair takes 8 bytes, so the number of pairs follows from the length.
    Bytes out;
    for (const auto& pair : pairs) {
        for (uint32_t word : {pair.first, pair.second}) {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(word >> (8 * i)));
        }
    }
    return out;
}

Bytes palettePayload(const std::vector<uint32_t>& entries)
{
    Bytes out;
    for (uint32_t word : entries) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    return out;
}

ArchiveWriter& ArchiveWriter::addSurface(uint16_t key, const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                                         uint32_t type, const EntryOptions& options)
{
    return addEntry(key, type, surfacePayload(pairs), options);
}

ArchiveWriter& ArchiveWriter::addBmp(uint16_t key, const Bytes& file, const EntryOptions& options)
{
    return addEntry(key, ArchiveType_Bmp, file, options);
}

ArchiveWriter& ArchiveWriter::addPng(uint16_t key, uint32_t type, const Bytes& file, const EntryOptions& options)
{
    return addEntry(key, type, file, options);
}

ArchiveWriter& ArchiveWriter::addPalette(uint16_t key, const std::vector<uint32_t>& entries,
                                         const EntryOptions& options)
{
    return addEntry(key, ArchiveType_Palette, palettePayload(entries), options);
}

AnimationWriter& AnimationWriter::rect(int16_t x, int16_t y, int16_t w, int16_t h)
{
    // Index -1 marks a region with a rectangle of its own; build() writes no rectangle for other
    // indices.
    myRegions.push_back(Region{-1, Box{x, y, w, h}});
    return *this;
}

AnimationWriter& AnimationWriter::iconRegion(int8_t index)
{
    myRegions.push_back(Region{index, Box{0, 0, 0, 0}});
    return *this;
}

AnimationWriter& AnimationWriter::part(uint8_t region, uint8_t transform)
{
    myParts.emplace_back(region, transform);
    return *this;
}

AnimationWriter& AnimationWriter::frame(const std::vector<Entry>& entries)
{
    myFrames.push_back(Frame{entries, false, Box{0, 0, 0, 0}});
    return *this;
}

AnimationWriter& AnimationWriter::frame(const std::vector<Entry>& entries, const Box& box)
{
    myFrames.push_back(Frame{entries, true, box});
    return *this;
}

AnimationWriter& AnimationWriter::reference(int16_t x, int16_t y)
{
    myReferences.emplace_back(x, y);
    return *this;
}

AnimationWriter& AnimationWriter::sequence(const std::vector<std::pair<uint8_t, int16_t>>& frames)
{
    mySequences.push_back(frames);
    return *this;
}

Bytes AnimationWriter::build() const
{
    ByteWriter w(true);
    // Frame offsets and reference points share this choice of 8 or 16 bits. In the narrow form
    // values must lie within -128 to 127 to keep their sign.
    auto c = [&w, this](int16_t v) {
        if (myWide)
            w.u16(static_cast<uint16_t>(v));
        else
            w.u8(static_cast<uint8_t>(v));
    };
    const bool sheet = myMode == 1;
    // Mode 1 cuts regions out of a sheet; in other modes a region is a whole image named by its
    // id.
    const size_t regions = sheet ? myRegions.size() : myImageIds.size();
    const int16_t n = myRegionCountSet ? myRegionCount : static_cast<int16_t>(regions);
    w.u8(myMode).u8(myWide ? 1 : 0).u16(static_cast<uint16_t>(n));
    if (!sheet) {
        for (int32_t id : myImageIds)
            w.u32(static_cast<uint32_t>(id));
    } else if (n > 0) {
        // The icon list is part of the region block, so a region count of 0 leaves out both.
        w.u8(static_cast<uint8_t>(myIcons.size()));
        for (int32_t id : myIcons)
            w.u32(static_cast<uint32_t>(id));
        for (const Region& r : myRegions) {
            // The index byte is present just when there are icons, so a plain sheet spends no byte
            // on it.
            if (!myIcons.empty())
                w.u8(static_cast<uint8_t>(r.myIndex));
            if (r.myIndex != -1)
                continue;
            // The rectangle's width in bytes depends on the large sheet flag, not on the wide flag
            // that governs frame offsets.
            for (int16_t v : {r.myRect.myX, r.myRect.myY, r.myRect.myW, r.myRect.myH}) {
                if (myLargeSheet)
                    w.u16(static_cast<uint16_t>(v));
                else
                    w.u8(static_cast<uint8_t>(v));
            }
        }
    }
    w.u16(static_cast<uint16_t>(myPartCountSet ? myPartCount : static_cast<int16_t>(myParts.size())));
    for (const auto& p : myParts)
        w.u8(p.first).u8(p.second);
    // Frames, entries per frame, references, sequences and steps per sequence are all counted in
    // one byte, so 255 is the limit for each.
    w.u8(static_cast<uint8_t>(myFrames.size()));
    for (const Frame& f : myFrames) {
        w.u8(static_cast<uint8_t>(f.myEntries.size()));
        for (const Entry& e : f.myEntries) {
            w.u8(e.myPart);
            c(e.myX);
            c(e.myY);
        }
        // This byte tells whether a box follows, so frames with and without one can be mixed.
        w.u8(f.myHasBox ? 1 : 0);
        if (!f.myHasBox)
            continue;
        if (myWide) {
            for (int16_t v : {f.myBox.myX, f.myBox.myY, f.myBox.myW, f.myBox.myH})
                w.u16(static_cast<uint16_t>(v));
        } else {
            w.u8(static_cast<uint8_t>(f.myBox.myX)).u8(static_cast<uint8_t>(f.myBox.myY));
            w.u8(static_cast<uint8_t>(f.myBox.myW)).u8(static_cast<uint8_t>(f.myBox.myH));
        }
    }
    w.u8(static_cast<uint8_t>(myReferences.size()));
    for (const auto& r : myReferences) {
        c(r.first);
        c(r.second);
    }
    w.u8(static_cast<uint8_t>(mySequences.size()));
    for (const auto& s : mySequences) {
        w.u8(static_cast<uint8_t>(s.size()));
        // The duration is 16-bit in both the narrow and the wide form.
        for (const auto& e : s)
            w.u8(e.first).u16(static_cast<uint16_t>(e.second));
    }
    return w.data();
}

bool addImageSpanSets(ArchiveWriter& writer, const std::string& spanDir)
{
    struct Set {
        uint16_t key;
        // blobs[j] is the key under which the record file records[j] is stored.
        uint16_t blobs[2];
        const char* records[2];
    };
    static const Set sets[3] = {
        {0x242, {0x196, 0x1DE}, {"image_copy_r5g6b5", "image_copy_p256"}},
        {0x1A9, {0x36D, 0x2C4}, {"image_keyed_r5g6b5", "image_keyed_p256"}},
        {0x38B, {0x16A, 0x317}, {"image_alpha_keyed_r5g6b5", "image_alpha_keyed_p256"}},
    };
    // All six files are read before anything is added, so a failure leaves the writer untouched.
    Bytes records[3][2];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            records[i][j] = readFileBytes(spanDir + "/" + sets[i].records[j] + ".span");
            // This also catches a file that cannot be opened, since readFileBytes() then returns
            // no bytes.
            if (records[i][j].size() != 2960) {
                return false;
            }
        }
    }
    const uint8_t header[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        writer.addSpanRoutineSet(sets[i].key, spanRoutineSetPayload(header));
        for (int j = 0; j < 2; ++j) {
            writer.addSpanRoutine(sets[i].blobs[j], records[i][j]);
        }
    }
    return true;
}
