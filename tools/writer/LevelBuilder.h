// LevelBuilder: writes a level's three resources (description, object list, solid mask) and the
// carving stencils for tests and generated content, independently of the engine's level loader.
//
// A level is stated as a picture: rows of '#' (solid) and '.' (empty), one character a pixel, all
// rows of the same length. The picture gives the width and height written into the description
// and the solid mask, one bit a pixel over the whole level with no row padding: pixel (x, y) is
// bit p % 8 (least significant first) of byte p / 8, p = x + y * width, in ceil(width * height / 8)
// bytes. Every field is big-endian and written at the width the level format gives it:
//   description: int8 save target, int16 time, int8 theme, int8 bonus target, int8 creature
//                count, int8 skill slot count, per slot int8 skill id and int8 uses, int16 width,
//                int16 height, int16 (unused), then per piece int8 type, int16 y, int16 x;
//   object list: three int16 (unused), then per object int8 kind, int16 y, int16 x;
//   stencil:     int32 width, int32 height, (w * h) / 8 + 1 mask bytes, 2 * h row bytes.
// Overrides (size, slot count) write values that disagree with the picture or the slots added,
// and tails add raw bytes after the last record (a partial record, say), for malformed cases.
#pragma once

#include "tools/writer/ArchiveWriter.h"

#include <cstdint>
#include <string>
#include <vector>

using LevelArt = std::vector<std::string>;

// Object kinds shared by every theme; the others depend on the theme.
constexpr int8_t LevelObject_Entrance = 0;
constexpr int8_t LevelObject_Exit = 1;

// The mask bits of a picture (its width is the first row's length).
Bytes packLevelMask(const LevelArt& art);

class LevelBuilder {
public:
    LevelBuilder& saveTarget(int8_t n)
    {
        mySaveTarget = n;
        return *this;
    }
    LevelBuilder& time(int16_t units)
    {
        myTime = units;
        return *this;
    }
    LevelBuilder& theme(int8_t theme)
    {
        myTheme = theme;
        return *this;
    }
    LevelBuilder& bonusTarget(int8_t n)
    {
        myBonusTarget = n;
        return *this;
    }
    LevelBuilder& creatures(int8_t n)
    {
        myCreatures = n;
        return *this;
    }
    LevelBuilder& skill(int8_t skillId, int8_t uses);
    // Writes this slot count instead of the number of skills added.
    LevelBuilder& slotCountOverride(int8_t n)
    {
        mySlotCount = n;
        mySlotCountSet = true;
        return *this;
    }
    LevelBuilder& terrain(const LevelArt& art)
    {
        myArt = art;
        return *this;
    }
    // Writes this width and height instead of the picture's (the mask stays the picture's).
    LevelBuilder& sizeOverride(int16_t width, int16_t height);
    // Raw bytes written after the last piece record or the last object record.
    LevelBuilder& descriptionTail(const Bytes& bytes)
    {
        myDescriptionTail = bytes;
        return *this;
    }
    LevelBuilder& objectTail(const Bytes& bytes)
    {
        myObjectTail = bytes;
        return *this;
    }
    LevelBuilder& piece(int8_t type, int16_t x, int16_t y);
    LevelBuilder& object(int8_t kind, int16_t x, int16_t y);
    LevelBuilder& entrance(int16_t x, int16_t y) { return object(LevelObject_Entrance, x, y); }
    LevelBuilder& exit(int16_t x, int16_t y) { return object(LevelObject_Exit, x, y); }

    int32_t width() const;
    int32_t height() const;

    Bytes description() const;
    Bytes objects() const;
    Bytes mask() const { return packLevelMask(myArt); }
    // The three resources as blobs under the three keys.
    void addTo(ArchiveWriter& writer, uint16_t descriptionKey, uint16_t objectKey, uint16_t maskKey) const;

private:
    struct Record {
        int8_t myType;
        int16_t myX;
        int16_t myY;
    };
    int8_t mySaveTarget = 1;
    int16_t myTime = 300;
    int8_t myTheme = 0;
    int8_t myBonusTarget = 1;
    int8_t myCreatures = 1;
    std::vector<std::pair<int8_t, int8_t>> mySkills;
    bool mySlotCountSet = false;
    int8_t mySlotCount = 0;
    LevelArt myArt;
    bool mySizeSet = false;
    int16_t myWidth = 0;
    int16_t myHeight = 0;
    std::vector<Record> myPieces;
    std::vector<Record> myObjects;
    Bytes myDescriptionTail;
    Bytes myObjectTail;
};

// A stencil resource from a picture; maskBytesOverride (when >= 0) cuts or pads the mask to that
// many bytes, so the resource disagrees with its own size fields.
Bytes stencilPayload(const LevelArt& art, int32_t maskBytesOverride = -1);
