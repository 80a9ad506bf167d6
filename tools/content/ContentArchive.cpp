/*
 * Collects resources into an archive writer while keeping a record of them by key, so that
 * questions about the content are answered without reading the archive back. An add call first
 * claims the key, then writes the entry, then fills the record; a refused key or other problem
 * goes to the error list and the filling goes on. Languages are only held until build, which packs
 * them, adds the directory and gives bytes only if the error list is empty. As build claims the
 * pack keys, it is meant to run once, after everything has been added.
 */
#include "tools/content/ContentArchive.h"

#include "surface/PixelFormat.h"
#include "surface/Surface.h"

#include <cstdio>
#include <fstream>

namespace {

constexpr uint32_t Type_Blob = 0x374F8659u;
constexpr uint32_t Type_SpanSet = 0xD65E722Eu;
constexpr uint32_t Type_SpanRecord = 0xF4E02223u;
constexpr uint32_t Key_Directory = 278;

EntryOptions deflated()
{
    EntryOptions options;
    options.myDeflate = true;
    options.myLevel = 9;
    return options;
}

}  // namespace

// One flag for each 15-bit key. The directory's key is taken from the start, so a resource whose
// id falls on 278 is reported as a clash.
ContentArchive::ContentArchive() : myUsed(0x8000, false) { myUsed[Key_Directory] = true; }

// Ids that differ only above bit 14 share a key: 0x03000242 and 0x0A000242 both become 0x242. On
// false the error is already noted, and the caller must leave without writing an entry.
bool ContentArchive::claim(uint32_t key, const char* what)
{
    key &= 0x7FFF;
    if (myUsed[key]) {
        char line[96];
        std::snprintf(line, sizeof line, "key %u (%s) is taken twice", key, what);
        myErrors.push_back(line);
        return false;
    }
    myUsed[key] = true;
    return true;
}

// The search only moves forward from myNextFree and marks what it hands out. A fixed id claimed
// later on such a key fails, so resources with keys of 1024 and above need to be added before
// images use up that range; the language packs, claimed in build, start at 0x2000.
uint16_t ContentArchive::freeKey()
{
    while (myNextFree < 0x8000 && myUsed[myNextFree])
        ++myNextFree;
    if (myNextFree >= 0x8000) {
        myErrors.push_back("no free archive key left");
        // 0 is never a real result, as the search starts at 1024; the noted error makes build
        // return nothing.
        return 0;
    }
    myUsed[myNextFree] = true;
    return static_cast<uint16_t>(myNextFree);
}

void ContentArchive::addImage(uint32_t id, const Canvas& canvas)
{
    if (!claim(id, "image"))
        return;
    // The BMP gets a key of its own so that several surface entries can name it, as addImageLike
    // does. It has no record, so classOf doesn't know it.
    const uint16_t bmpKey = freeKey();
    const Bytes bmp = canvas.bmp();
    myWriter.addBmp(bmpKey, bmp, deflated());
    // The file name is the whole id in decimal, not the key. A preview that can't be written adds
    // no error and doesn't affect the archive.
    if (!myPreviewDir.empty()) {
        std::ofstream file(myPreviewDir + "/" + std::to_string(id) + ".bmp", std::ios::binary);
        file.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    }
    myWriter.addSurface(static_cast<uint16_t>(id & 0x7FFF), {{SurfaceAttr_ImageEntry, bmpKey}});
    Record& r = myRecords[id & 0x7FFF];
    r.myClass = ContentClass_Image;
    r.myW = canvas.width();
    r.myH = canvas.height();
    r.myBmpKey = bmpKey;
}

void ContentArchive::addImageLike(uint32_t id, uint32_t existingId)
{
    // Looked up before the claim, so a failed copy leaves the new key free. A BMP key of 0 marks a
    // record without a picture, such as a blank surface or a blob.
    const auto it = myRecords.find(existingId & 0x7FFF);
    if (it == myRecords.end() || it->second.myBmpKey == 0) {
        myErrors.push_back("image " + std::to_string(id) + " copies " + std::to_string(existingId) +
                           ", which has no picture");
        return;
    }
    if (!claim(id, "image"))
        return;
    const Record existing = it->second;
    myWriter.addSurface(static_cast<uint16_t>(id & 0x7FFF), {{SurfaceAttr_ImageEntry, existing.myBmpKey}});
    myRecords[id & 0x7FFF] = existing;
}

void ContentArchive::addBlankSurface(uint32_t id, int32_t w, int32_t h)
{
    if (!claim(id, "surface"))
        return;
    myWriter.addSurface(static_cast<uint16_t>(id & 0x7FFF), {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5},
                                                             {SurfaceAttr_Width, static_cast<uint32_t>(w)},
                                                             {SurfaceAttr_Height, static_cast<uint32_t>(h)}});
    // Counts as an image, so imageSize answers for it, but myBmpKey stays 0 and addImageLike
    // refuses to copy it.
    Record& r = myRecords[id & 0x7FFF];
    r.myClass = ContentClass_Image;
    r.myW = w;
    r.myH = h;
}

void ContentArchive::addBlob(uint32_t id, const Bytes& bytes, bool deflate)
{
    if (!claim(id, "blob"))
        return;
    myWriter.addEntry(static_cast<uint16_t>(id & 0x7FFF), Type_Blob, bytes, deflate ? deflated() : EntryOptions());
    Record& r = myRecords[id & 0x7FFF];
    r.myClass = ContentClass_Blob;
    // The record keeps the bytes as given, before any deflating, so blobBytes returns the plain
    // content.
    r.myBytes = bytes;
}

void ContentArchive::addAnimation(uint32_t id, const AnimationWriter& writer, const std::vector<int32_t>& frames)
{
    // An animation stays a blob in its record; a non-empty myFrames is what animationFrames tells
    // it by.
    addBlob(id, writer.build(), true);
    myRecords[id & 0x7FFF].myFrames = frames;
}

void ContentArchive::addSound(uint32_t id, const Bytes& bytes, uint32_t type)
{
    if (!claim(id, "sound"))
        return;
    myWriter.addSound(static_cast<uint16_t>(id & 0x7FFF), bytes, type);
    myRecords[id & 0x7FFF].myClass = ContentClass_Sound;
}

void ContentArchive::addIntList(uint32_t id, const std::vector<uint32_t>& values)
{
    if (!claim(id, "int list"))
        return;
    myWriter.addIntList(static_cast<uint16_t>(id & 0x7FFF), values);
    Record& r = myRecords[id & 0x7FFF];
    r.myClass = ContentClass_IntList;
    r.myValues = values;
}

void ContentArchive::addSpanSets(const std::string& spanDir)
{
    // myRecords[i] and myFiles[i] belong together. These ids are the table's own; the plain
    // myRecords further down is the archive's map.
    struct Set {
        uint32_t myId;
        uint32_t myRecords[2];
        const char* myFiles[2];
    };
    // Each set holds its R5G6B5-source routine first, then the palettised one.
    static const Set sets[3] = {
        {0x03000242, {0x03000196, 0x030001DE}, {"image_copy_r5g6b5", "image_copy_p256"}},
        {0x030001A9, {0x0300036D, 0x030002C4}, {"image_keyed_r5g6b5", "image_keyed_p256"}},
        {0x0300038B, {0x0300016A, 0x03000317}, {"image_alpha_keyed_r5g6b5", "image_alpha_keyed_p256"}},
    };
    // The set's own entry is three header bytes and a data part, which must not be empty.
    const uint8_t header[3] = {0, 0, 0};
    for (const Set& set : sets) {
        if (!claim(set.myId, "span-routine set"))
            return;
        myWriter.addSpanRoutineSet(static_cast<uint16_t>(set.myId & 0x7FFF), spanRoutineSetPayload(header, {0}));
        myRecords[set.myId & 0x7FFF].myClass = ContentClass_SpanSet;
        for (int i = 0; i < 2; ++i) {
            const Bytes record = readFileBytes(spanDir + "/" + set.myFiles[i] + ".span");
            // A record must be exactly 2960 bytes. The first bad one ends the whole call; entries
            // written by then do no harm, because the error keeps build from returning bytes.
            if (record.size() != 2960) {
                myErrors.push_back(std::string("span record ") + set.myFiles[i] + ".span missing or of the wrong size");
                return;
            }
            if (!claim(set.myRecords[i], "span record"))
                return;
            myWriter.addEntry(static_cast<uint16_t>(set.myRecords[i] & 0x7FFF), Type_SpanRecord, record, deflated());
            myRecords[set.myRecords[i] & 0x7FFF].myClass = ContentClass_Other;
        }
    }
}

void ContentArchive::addLanguage(const std::u16string& name, const std::map<uint32_t, std::u16string>& texts)
{
    myLanguages.push_back(Language{name, texts});
}

Bytes ContentArchive::build()
{
    DirectoryWriter directory;
    directory.languageSizes(4, 32);
    for (size_t i = 0; i < myLanguages.size(); ++i) {
        const uint32_t packId = LanguagePackBase + static_cast<uint32_t>(i);
        if (!claim(packId, "language pack"))
            break;
        // Language 0 stores its texts as UTF-16, the others as UTF-8, deflating the long ones:
        // every text form the engine reads is in use.
        PackWriter pack(0x2000);
        for (const auto& text : myLanguages[i].myTexts) {
            EntryOptions options;
            // The size counts UTF-16 units, not bytes: a text of 121 units is the first to be
            // deflated.
            options.myDeflate = text.second.size() > 120;
            pack.addText(static_cast<uint16_t>(text.first & 0x7FFF), text.second, i != 0, options);
        }
        Bytes bytes = pack.build();
        // A pack over 65535 bytes is built again from the start with 0x6000 in place of 0x2000,
        // and its texts then go in without options of their own. Either way the finished pack is
        // deflated as a whole below.
        if (bytes.size() > 0xFFFF) {
            PackWriter wide(0x6000);
            for (const auto& text : myLanguages[i].myTexts)
                wide.addText(static_cast<uint16_t>(text.first & 0x7FFF), text.second, i != 0);
            bytes = wide.build();
        }
        myWriter.addEntry(static_cast<uint16_t>(packId & 0x7FFF), 0x521B2402u, bytes, deflated());
        directory.language(packId, myLanguages[i].myName);
    }
    myWriter.addDirectory(directory);
    // Checked last, since the pack claims above can add errors too.
    if (!myErrors.empty())
        return Bytes();
    return myWriter.build();
}

// Knows only what the add calls recorded: BMP entries, language packs and the directory hold keys
// but answer Missing.
ContentClass ContentArchive::classOf(uint32_t id)
{
    const auto it = myRecords.find(id & 0x7FFF);
    return it == myRecords.end() ? ContentClass_Missing : it->second.myClass;
}

bool ContentArchive::imageSize(uint32_t id, int32_t* w, int32_t* h)
{
    // Blank surfaces pass this test too. On false, w and h are left untouched.
    const auto it = myRecords.find(id & 0x7FFF);
    if (it == myRecords.end() || it->second.myClass != ContentClass_Image)
        return false;
    *w = it->second.myW;
    *h = it->second.myH;
    return true;
}

bool ContentArchive::blobBytes(uint32_t id, std::vector<uint8_t>* out)
{
    const auto it = myRecords.find(id & 0x7FFF);
    if (it == myRecords.end() || it->second.myClass != ContentClass_Blob)
        return false;
    *out = it->second.myBytes;
    return true;
}

bool ContentArchive::intList(uint32_t id, std::vector<uint32_t>* out)
{
    const auto it = myRecords.find(id & 0x7FFF);
    if (it == myRecords.end() || it->second.myClass != ContentClass_IntList)
        return false;
    *out = it->second.myValues;
    return true;
}

bool ContentArchive::animationFrames(uint32_t id, uint32_t sheet, std::vector<int32_t>* perSequence)
{
    const auto it = myRecords.find(id & 0x7FFF);
    // The frames are only given together with a sheet that is itself an image in this archive.
    if (it == myRecords.end() || it->second.myFrames.empty() || classOf(sheet) != ContentClass_Image)
        return false;
    *perSequence = it->second.myFrames;
    return true;
}

bool ContentArchive::text(int32_t language, uint32_t id, std::u16string* out)
{
    if (language < 0 || language >= languageCount())
        return false;
    const auto& texts = myLanguages[static_cast<size_t>(language)].myTexts;
    // Searched by the full text id, as in the map given to addLanguage, whereas the pack stores
    // each text under the low 15 bits.
    const auto it = texts.find(id);
    if (it == texts.end())
        return false;
    *out = it->second;
    return true;
}
