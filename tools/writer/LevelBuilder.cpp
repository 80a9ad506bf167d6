/*
 * Serialises a level drawn as rows of characters, plus its settings and records, into binary
 * blobs. The builder calls collect state, description() and objects() write it out big-endian, and
 * addTo() puts those two and the mask into an archive under the caller's keys. The stencil payload
 * is separate from the builder but packs its picture with the same bit routine.
 */
#include "tools/writer/LevelBuilder.h"

#include "tools/writer/ByteWriter.h"

#include <algorithm>

namespace {

// The first row sets the width for the whole picture: longer rows are cut to it, and the missing
// cells of shorter ones stay clear.
int32_t artWidth(const LevelArt& art) { return art.empty() ? 0 : static_cast<int32_t>(art[0].size()); }

// Bits of the picture in the mask layout with the picture's width, in at least minBytes bytes.
Bytes packBits(const LevelArt& art, size_t minBytes)
{
    const int32_t w = artWidth(art);
    const size_t pixels = static_cast<size_t>(w) * art.size();
    Bytes bytes(std::max((pixels + 7) / 8, minBytes), 0);
    for (size_t y = 0; y < art.size(); ++y) {
        for (int32_t x = 0; x < w && x < static_cast<int32_t>(art[y].size()); ++x) {
            if (art[y][static_cast<size_t>(x)] != '#')
                continue;
            // Rows follow each other without padding, lowest bit first. At width 10, the cell x =
            // 1, y = 2 is pixel 21, which is bit 5 of byte 2.
            const size_t p = static_cast<size_t>(x) + y * static_cast<size_t>(w);
            bytes[p / 8] = static_cast<uint8_t>(bytes[p / 8] | (1u << (p % 8)));
        }
    }
    return bytes;
}

}  // namespace

Bytes packLevelMask(const LevelArt& art) { return packBits(art, 0); }

LevelBuilder& LevelBuilder::skill(int8_t skillId, int8_t uses)
{
    mySkills.emplace_back(skillId, uses);
    return *this;
}

LevelBuilder& LevelBuilder::sizeOverride(int16_t width, int16_t height)
{
    mySizeSet = true;
    myWidth = width;
    myHeight = height;
    return *this;
}

LevelBuilder& LevelBuilder::piece(int8_t type, int16_t x, int16_t y)
{
    myPieces.push_back({type, x, y});
    return *this;
}

LevelBuilder& LevelBuilder::object(int8_t kind, int16_t x, int16_t y)
{
    myObjects.push_back({kind, x, y});
    return *this;
}

// An override changes the reported size without touching the picture, so the two can disagree on
// purpose.
int32_t LevelBuilder::width() const { return mySizeSet ? myWidth : artWidth(myArt); }

int32_t LevelBuilder::height() const { return mySizeSet ? myHeight : static_cast<int32_t>(myArt.size()); }

Bytes LevelBuilder::description() const
{
    ByteWriter w(true);
    w.u8(static_cast<uint8_t>(mySaveTarget));
    w.u16(static_cast<uint16_t>(myTime));
    w.u8(static_cast<uint8_t>(myTheme));
    w.u8(static_cast<uint8_t>(myBonusTarget));
    w.u8(static_cast<uint8_t>(myCreatures));
    // An explicit slot count changes this byte only; the loop below still writes every skill that
    // was added.
    w.u8(static_cast<uint8_t>(mySlotCountSet ? mySlotCount : static_cast<int8_t>(mySkills.size())));
    for (const auto& s : mySkills)
        w.u8(static_cast<uint8_t>(s.first)).u8(static_cast<uint8_t>(s.second));
    w.u16(static_cast<uint16_t>(width()));
    w.u16(static_cast<uint16_t>(height()));
    w.u16(0);
    // Records store y before x, the reverse of the argument order in piece() and object().
    for (const Record& r : myPieces)
        w.u8(static_cast<uint8_t>(r.myType)).u16(static_cast<uint16_t>(r.myY)).u16(static_cast<uint16_t>(r.myX));
    w.bytes(myDescriptionTail);
    return w.data();
}

Bytes LevelBuilder::objects() const
{
    ByteWriter w(true);
    w.u16(0).u16(0).u16(0);
    for (const Record& r : myObjects)
        w.u8(static_cast<uint8_t>(r.myType)).u16(static_cast<uint16_t>(r.myY)).u16(static_cast<uint16_t>(r.myX));
    w.bytes(myObjectTail);
    return w.data();
}

void LevelBuilder::addTo(ArchiveWriter& writer, uint16_t descriptionKey, uint16_t objectKey, uint16_t maskKey) const
{
    writer.addBlob(descriptionKey, description());
    writer.addBlob(objectKey, objects());
    writer.addBlob(maskKey, mask());
}

Bytes stencilPayload(const LevelArt& art, int32_t maskBytesOverride)
{
    const int32_t w = artWidth(art);
    const int32_t h = static_cast<int32_t>(art.size());
    // The stencil format stores one byte more than the whole bytes of its pixels.
    Bytes bits = packBits(art, static_cast<size_t>(w) * static_cast<size_t>(h) / 8 + 1);
    // The override cuts the mask or extends it with zeros, while the width and height written
    // below stay those of the picture.
    if (maskBytesOverride >= 0)
        bits.resize(static_cast<size_t>(maskBytesOverride), 0);
    ByteWriter out(true);
    out.u32(static_cast<uint32_t>(w)).u32(static_cast<uint32_t>(h)).bytes(bits);
    // Two zero bytes per row follow the mask, so their number depends on the height and not on any
    // mask override.
    for (int32_t i = 0; i < 2 * h; ++i)
        out.u8(0);
    return out.data();
}
