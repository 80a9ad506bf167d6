// ContentArchive: the archive the generator fills, entry by entry, and the facts of what it holds.
//
// Every resource goes in under its id's key (id & 0x7FFF); a second entry under a key is an error.
// Images are surface entries naming a BMP entry of their own, placed at free keys from 1024 up.
// The archive answers the catalogue's questions from what was added, so the generator can check
// its work before it writes a byte.
#pragma once

#include "tools/content/Canvas.h"
#include "tools/catalogue/Catalogue.h"
#include "tools/writer/ArchiveWriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr uint32_t LanguagePackBase = 0x0A002000u;  // pack of language i: base + i

class ContentArchive : public ContentFacts {
public:
    ContentArchive();
    // Also writes every image as <dir>/<id>.bmp, for looking at the art (empty: none).
    void setPreviewDir(const std::string& dir) { myPreviewDir = dir; }

    void addImage(uint32_t id, const Canvas& canvas);
    // A second surface entry naming the BMP entry of an image added before (same picture).
    void addImageLike(uint32_t id, uint32_t existingId);
    // A surface with no picture: a blank R5G6B5 plane of the size.
    void addBlankSurface(uint32_t id, int32_t w, int32_t h);
    void addBlob(uint32_t id, const Bytes& bytes, bool deflate);
    // frames: the frame count of each sequence the writer holds.
    void addAnimation(uint32_t id, const AnimationWriter& writer, const std::vector<int32_t>& frames);
    void addSound(uint32_t id, const Bytes& bytes, uint32_t type);
    void addIntList(uint32_t id, const std::vector<uint32_t>& values);
    // The three span-routine sets with their records from the committed .span files.
    void addSpanSets(const std::string& spanDir);
    // Language i (in the order added): its name and its texts by text id.
    void addLanguage(const std::u16string& name, const std::map<uint32_t, std::u16string>& texts);

    // The archive's bytes, with the directory; empty after any error.
    Bytes build();
    const std::vector<std::string>& errors() const { return myErrors; }

    ContentClass classOf(uint32_t id) override;
    bool imageSize(uint32_t id, int32_t* w, int32_t* h) override;
    bool blobBytes(uint32_t id, std::vector<uint8_t>* out) override;
    bool intList(uint32_t id, std::vector<uint32_t>* out) override;
    bool animationFrames(uint32_t id, uint32_t sheet, std::vector<int32_t>* perSequence) override;
    int32_t languageCount() override { return static_cast<int32_t>(myLanguages.size()); }
    bool text(int32_t language, uint32_t id, std::u16string* out) override;

private:
    struct Record {
        ContentClass myClass = ContentClass_Missing;
        int32_t myW = 0, myH = 0;
        uint16_t myBmpKey = 0;
        Bytes myBytes;
        std::vector<int32_t> myFrames;
        std::vector<uint32_t> myValues;
    };
    struct Language {
        std::u16string myName;
        std::map<uint32_t, std::u16string> myTexts;
    };
    bool claim(uint32_t key, const char* what);
    uint16_t freeKey();

    ArchiveWriter myWriter;
    std::map<uint32_t, Record> myRecords;  // by key
    std::vector<bool> myUsed;
    uint32_t myNextFree = 1024;
    std::vector<Language> myLanguages;
    std::vector<std::string> myErrors;
    std::string myPreviewDir;
};
