// ArchiveWriter: builds data archives, entries, packs and directories for tests, benchmarks and
// fuzz seeds, independently of the engine's readers (byte arithmetic and zlib's own compress2).
//
// An archive is a list of entries {key, type word, entry bytes}; build() lays them out as the
// engine reads them: the 32-byte header, the id table (sorted plain keys, or ranges of
// consecutive keys), the entry table (count + 1 records) and the entries in key order. Each
// entry's bytes start with an entry header; EntryOptions chooses deflation, level and header
// length. New kinds of resource get a payload builder (a function returning bytes) and go in
// through addEntry, as the blob, int-list, sound, pack and directory helpers here do.
// layout() tells where build() put everything, so malformed cases patch a built archive.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct EntryOptions {
    bool myDeflate = false;
    int myLevel = -1;             // zlib level, -1 default
    uint16_t myHeaderLength = 4;  // at least 4; extra header bytes are zeros
};

// The entry's bytes: header, then the payload stored or as unpackedSize, packedSize, zlib data.
Bytes makeEntryBytes(const Bytes& payload, const EntryOptions& options = EntryOptions());
// zlib's compress2 of the bytes at the level.
Bytes deflateBytes(const Bytes& payload, int level = -1);

// Payload builders.
Bytes intListPayload(const std::vector<uint32_t>& values);  // uint16 count, uint32 values
Bytes utf16Payload(const std::u16string& text);             // raw little-endian units
Bytes utf8Payload(const std::u16string& text);
// A span-routine set's own entry: three header bytes, then data that nothing interprets.
Bytes spanRoutineSetPayload(const uint8_t header[3], const Bytes& data = Bytes());
// One span-routine record (740 little-endian words): code words from word 1 on, then the
// parameters as (index, value) pairs; the rest zero.
Bytes spanRoutinePayload(const std::vector<uint32_t>& code, const std::vector<std::pair<int, int32_t>>& params = {});
// A surface resource: {key, value} pairs as little-endian 32-bit words, as entry streams read them.
Bytes surfacePayload(const std::vector<std::pair<uint32_t, uint32_t>>& pairs);
// A palette resource: little-endian 32-bit entries.
Bytes palettePayload(const std::vector<uint32_t>& entries);

// Data types of the image entries.
constexpr uint32_t ArchiveType_Bmp = 0xB717945Fu;
constexpr uint32_t ArchiveType_Palette = 0x40547DA2u;
constexpr uint32_t ArchiveType_SoftwareSurface = 0x59EFBC42u;

// A bitmap font resource: the 12-byte little-endian header, then the glyph and special records,
// each carrying its code, or (format 2) the codes of each table first as one UTF record with its
// big-endian length. Records are written in the order given; counts() overrides the header's
// counts for malformed cases.
class FontWriter {
public:
    FontWriter& format(int8_t format)
    {
        myFormat = format;
        return *this;
    }
    FontWriter& metrics(int8_t glyphHeight, int8_t lineSpacing, int8_t charSpacing)
    {
        myGlyphHeight = glyphHeight;
        myLineSpacing = lineSpacing;
        myCharSpacing = charSpacing;
        return *this;
    }
    FontWriter& glyph(uint16_t code, int16_t x, int16_t y, int8_t w, int8_t h, int8_t xOffset, int8_t yOffset,
                      int8_t advance);
    FontWriter& special(uint16_t code, int8_t advance);
    FontWriter& counts(int16_t glyphs, int16_t specials);
    Bytes build() const;

private:
    struct GlyphRecord {
        uint16_t myCode;
        int16_t myX, myY;
        int8_t myW, myH, myXOffset, myYOffset, myAdvance;
    };
    int8_t myFormat = 0;
    int8_t myGlyphHeight = 0;
    int8_t myLineSpacing = 0;
    int8_t myCharSpacing = 0;
    bool myCountsSet = false;
    int16_t myGlyphCount = 0;
    int16_t mySpecialCount = 0;
    std::vector<GlyphRecord> myGlyphs;
    std::vector<std::pair<uint16_t, int8_t>> mySpecials;
};

// An animation resource, big-endian as a resource reader reads it. c values (entry and reference
// positions) are 8-bit unless wide(); frame boxes are int16 when wide, else int8 x, y and uint8
// w, h. Sheet rectangles are uint8 unless largeSheet() (the sheet is wider or higher than 256).
// Counts follow what was added unless overridden for malformed cases.
class AnimationWriter {
public:
    struct Entry {
        uint8_t myPart;
        int16_t myX;
        int16_t myY;
    };
    struct Box {
        int16_t myX, myY, myW, myH;
    };

    AnimationWriter& mode(uint8_t mode)
    {
        myMode = mode;
        return *this;
    }  // 1 = sheet
    AnimationWriter& wide(bool wide)
    {
        myWide = wide;
        return *this;
    }
    AnimationWriter& largeSheet(bool large)
    {
        myLargeSheet = large;
        return *this;
    }
    // Separate images: one image id per region.
    AnimationWriter& imageId(int32_t id)
    {
        myImageIds.push_back(id);
        return *this;
    }
    // Sheet mode: icons, then regions (a rectangle, or an icon index when icons were added).
    AnimationWriter& icon(int32_t iconId)
    {
        myIcons.push_back(iconId);
        return *this;
    }
    AnimationWriter& rect(int16_t x, int16_t y, int16_t w, int16_t h);
    AnimationWriter& iconRegion(int8_t index);
    AnimationWriter& part(uint8_t region, uint8_t transform);
    AnimationWriter& frame(const std::vector<Entry>& entries);
    AnimationWriter& frame(const std::vector<Entry>& entries, const Box& box);
    AnimationWriter& reference(int16_t x, int16_t y);
    AnimationWriter& sequence(const std::vector<std::pair<uint8_t, int16_t>>& frames);
    AnimationWriter& regionCount(int16_t n)
    {
        myRegionCount = n;
        myRegionCountSet = true;
        return *this;
    }
    AnimationWriter& partCount(int16_t n)
    {
        myPartCount = n;
        myPartCountSet = true;
        return *this;
    }
    Bytes build() const;

private:
    struct Region {
        int8_t myIndex;
        Box myRect;
    };
    struct Frame {
        std::vector<Entry> myEntries;
        bool myHasBox;
        Box myBox;
    };
    uint8_t myMode = 1;
    bool myWide = false;
    bool myLargeSheet = false;
    std::vector<int32_t> myImageIds;
    std::vector<int32_t> myIcons;
    std::vector<Region> myRegions;
    std::vector<std::pair<uint8_t, uint8_t>> myParts;
    std::vector<Frame> myFrames;
    std::vector<std::pair<int16_t, int16_t>> myReferences;
    std::vector<std::vector<std::pair<uint8_t, int16_t>>> mySequences;
    bool myRegionCountSet = false;
    int16_t myRegionCount = 0;
    bool myPartCountSet = false;
    int16_t myPartCount = 0;
};

class PackWriter {
public:
    // Flags 0x8000 (consecutive keys from the first key), 0x4000 (32-bit offsets), 0x2000 (extras).
    explicit PackWriter(uint16_t flags = 0x2000) : myFlags(flags) {}
    // payload gets an entry header of its own (stored or deflated).
    PackWriter& add(uint16_t key, const Bytes& payload, uint32_t extra, const EntryOptions& options = EntryOptions());
    PackWriter& addText(uint16_t key, const std::u16string& text, bool utf8,
                        const EntryOptions& options = EntryOptions());
    Bytes build() const;

private:
    struct Item {
        uint16_t myKey;
        Bytes myEntry;
        uint32_t myExtra;
    };
    uint16_t myFlags;
    std::vector<Item> myItems;
};

class DirectoryWriter {
public:
    DirectoryWriter& alias(uint32_t id)
    {
        myAliases.push_back(id);
        return *this;
    }
    // m = data bytes per language, k = name bytes per language (names are cut or zero-padded).
    DirectoryWriter& languageSizes(uint32_t m, uint32_t k)
    {
        myDataSize = m;
        myNameSize = k;
        return *this;
    }
    DirectoryWriter& language(uint32_t packId, const std::u16string& name, const Bytes& data = Bytes());
    DirectoryWriter& pack(uint32_t packId)
    {
        myPacks.push_back(packId);
        return *this;
    }
    Bytes build() const;

private:
    struct Language {
        uint32_t myPackId;
        std::u16string myName;
        Bytes myData;
    };
    std::vector<uint32_t> myAliases;
    uint32_t myDataSize = 4;
    uint32_t myNameSize = 16;
    std::vector<Language> myLanguages;
    std::vector<uint32_t> myPacks;
};

struct ArchiveLayout {
    uint32_t myIdTableOffset = 0;
    uint32_t myEntryTableOffset = 0;
    std::vector<uint32_t> myEntryOffsets;  // entry count + 1, in entry order
    std::vector<uint16_t> myKeys;          // key of each entry, in entry order
};

class ArchiveWriter {
public:
    // Plain keys (default) or ranges of consecutive keys.
    ArchiveWriter& useRanges(bool ranges)
    {
        myRanges = ranges;
        return *this;
    }
    // Entry bytes as they stand (header included).
    ArchiveWriter& addRawEntry(uint16_t key, uint32_t type, const Bytes& entryBytes);
    ArchiveWriter& addEntry(uint16_t key, uint32_t type, const Bytes& payload,
                            const EntryOptions& options = EntryOptions());
    ArchiveWriter& addBlob(uint16_t key, const Bytes& bytes, const EntryOptions& options = EntryOptions());
    ArchiveWriter& addIntList(uint16_t key, const std::vector<uint32_t>& values,
                              const EntryOptions& options = EntryOptions());
    ArchiveWriter& addSound(uint16_t key, const Bytes& bytes, uint32_t type = 0x32FD99E1u);
    ArchiveWriter& addPack(uint16_t key, const PackWriter& pack, const EntryOptions& options = EntryOptions());
    // Entry 278.
    ArchiveWriter& addDirectory(const DirectoryWriter& directory, const EntryOptions& options = EntryOptions());
    ArchiveWriter& addText(uint16_t key, const std::u16string& text, bool utf8,
                           const EntryOptions& options = EntryOptions());
    // A span-routine set resource (type 0xD65E722E) and a record blob (type 0xF4E02223).
    ArchiveWriter& addSpanRoutineSet(uint16_t key, const Bytes& setPayload,
                                     const EntryOptions& options = EntryOptions());
    ArchiveWriter& addSpanRoutine(uint16_t key, const Bytes& record, const EntryOptions& options = EntryOptions());
    // Image entries: surface resources (attribute pairs), BMP and PNG files, palettes.
    ArchiveWriter& addSurface(uint16_t key, const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                              uint32_t type = ArchiveType_SoftwareSurface,
                              const EntryOptions& options = EntryOptions());
    ArchiveWriter& addBmp(uint16_t key, const Bytes& file, const EntryOptions& options = EntryOptions());
    ArchiveWriter& addPng(uint16_t key, uint32_t type, const Bytes& file, const EntryOptions& options = EntryOptions());
    ArchiveWriter& addPalette(uint16_t key, const std::vector<uint32_t>& entries,
                              const EntryOptions& options = EntryOptions());

    Bytes build() const;
    ArchiveLayout layout() const;

private:
    struct Item {
        uint16_t myKey;
        uint32_t myType;
        Bytes myEntry;
    };
    Bytes buildWithLayout(ArchiveLayout* layout) const;
    bool myRanges = false;
    std::vector<Item> myItems;
};

// Sets the granule position (the sample count so far) of the last Ogg page and recomputes that
// page's checksum, so a decoder reads the forged total as genuine. False when no page is found.
bool setLastOggGranule(Bytes& ogg, int64_t granule);

// The renderer's three span-routine sets with their six record blobs, as the start-up loads them:
// set 0x3000242 (opaque) with blobs 0x3000196 and 0x30001DE, set 0x30001A9 (colour key) with
// 0x300036D and 0x30002C4, set 0x300038B (constant alpha with colour key) with 0x300016A and
// 0x3000317; in each set the R5G6B5-source record first, then the palettised one, read from the
// committed records in spanDir. False (nothing added) when a record file is missing.
bool addImageSpanSets(ArchiveWriter& writer, const std::string& spanDir);

// Little-endian patching of built bytes (for malformed cases).
void patchU16(Bytes& bytes, uint32_t offset, uint32_t value);
void patchU32(Bytes& bytes, uint32_t offset, uint32_t value);

// Reads a whole file of the source tree (fixtures); empty when missing.
Bytes readFileBytes(const std::string& path);
