// TextureStore: the renderer's table of texel buffers.
//
// Up to 2,048 slots, each one buffer of texels in one TeskFormat, optionally with a chain of
// reduced levels in the same buffer. A slot is free while its level-0 address is null; add takes
// the last free slot below the high-water mark, else the next new one. Texel buffers come from
// memAllocBytes (the low arena), so the 32-bit level addresses that texture units copy and span
// routines follow stay valid. The slot record is shared with the stored routines: its 17 words
// are fixed. Sizes are checked before anything is allocated: a width or height outside 0..65,535
// or a buffer size beyond 32 bits is refused. Per-texel operations trust their coordinates
// (getPixel, putPixel, copyRect); fillRect clamps and drawLine skips what lies outside.
// The store lives in the low arena too (create / destroy); nothing is reported.
//
// The store records the bytes each slot's buffer holds, so a layout that reads more than a plain
// buffer (double pitch) is only ever given a buffer that large. Whenever a slot's buffer is
// released (freeSlot, a resize, a layout change that moves the texels), the release hook is told
// the slot first: the raster context uses it to drop the copies its texture units keep.
#pragma once

#include "renderer/Addr32.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t TextureLayout_Plain = 0;
constexpr int32_t TextureLayout_MipChain = 1;
constexpr int32_t TextureLayout_DoublePitch = 2;

constexpr int32_t TextureSlot_LevelCapacity = 10;
constexpr int32_t TextureStore_SlotCapacity = 2048;

struct TextureSlot {
    uint32_t myFormat;
    uint32_t myTag;   // 16-bit tag in the low half
    int32_t myWidth;  // 0 to 65,535
    int32_t myHeight;
    Addr32 myPalette;  // null in the store; set only in a texture unit's copy
    int32_t myLayout;
    int32_t myLevelCount;                        // recorded levels of a chain; 0 for a plain slot
    Addr32 myLevels[TextureSlot_LevelCapacity];  // myLevels[0] owned; null marks a free slot

    TextureSlot();
};

static_assert(sizeof(TextureSlot) == 68, "a texture slot is 17 words");

// Texel codecs over the four bytes alpha, red, green, blue (argb[0] is alpha). decodeTexel leaves
// argb unchanged and encodeTexel writes nothing for formats outside the store's table.
void decodeTexel(const void* texel, uint32_t format, uint8_t argb[4]);
void encodeTexel(void* texel, uint32_t format, const uint8_t argb[4]);
// k for n = 2^k with k from 1 to 10, else 0.
int32_t log2Exact(int32_t n);

void* allocTextureData(size_t size);
void freeTextureData(void* block);

// One glyph of a debug font: its place in the font image and its width, for codes 32 to 127.
struct DebugGlyph {
    int32_t x;
    int32_t y;
    int32_t width;
};

constexpr int32_t DebugFont_Small = 0;
constexpr int32_t DebugFont_Large = 1;
constexpr int32_t DebugFont_GlyphCount = 96;

// Told the slot whose buffer the store is about to release.
using TextureReleaseFn = void (*)(void* owner, int32_t slot);

class TextureStore {
public:
    // A new store in the low arena with every slot free; null when memory runs out.
    static TextureStore* create();
    // Frees every slot's buffer and the store.
    static void destroy(TextureStore* store);

    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    // The slot index, or -1 when the size is refused, memory runs out or every slot is in use.
    int32_t add(int32_t width, int32_t height, uint32_t format, uint32_t tag);
    int32_t addChecked(int32_t width, int32_t height, uint32_t format, uint32_t tag);
    void freeSlot(int32_t n);
    // One hook per store (null for none); a new one replaces the old.
    void setReleaseHook(TextureReleaseFn fn, void* owner);
    // New buffer of a plain slot, in its format or a new one; null (slot left free) on failure.
    void* resize(int32_t n, int32_t width, int32_t height);
    void* respecify(int32_t n, uint32_t format, int32_t width, int32_t height);

    int32_t slotCount() const { return mySlotCount; }
    const TextureSlot& slot(int32_t n) const { return mySlots[n]; }
    uint32_t slotFormat(int32_t n) const { return mySlots[n].myFormat; }
    uint32_t slotTag(int32_t n) const { return mySlots[n].myTag; }
    int32_t slotWidth(int32_t n) const { return mySlots[n].myWidth; }
    int32_t slotHeight(int32_t n) const { return mySlots[n].myHeight; }
    int32_t slotLayout(int32_t n) const { return mySlots[n].myLayout; }
    int32_t slotLevelCount(int32_t n) const { return mySlots[n].myLevelCount; }
    Addr32 slotLevel(int32_t n, int32_t level) const { return mySlots[n].myLevels[level]; }
    // Bytes of slot n's buffer (every level of a chain); 0 for a free slot or an index outside
    // the store.
    uint32_t slotBytes(int32_t n) const;

    void getPixel(int32_t n, int32_t x, int32_t y, uint8_t& alpha, uint8_t& red, uint8_t& green, uint8_t& blue) const;
    void putPixel(int32_t n, int32_t x, int32_t y, int32_t alpha, int32_t red, int32_t green, int32_t blue);
    void fillRect(int32_t n, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t alpha, int32_t red, int32_t green,
                  int32_t blue);
    void drawLine(int32_t n, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t alpha, int32_t red, int32_t green,
                  int32_t blue);
    void copyRect(int32_t destination, int32_t source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                  int32_t destinationX, int32_t destinationY);

    void buildMipChain(int32_t n);
    void dropMipChain(int32_t n);
    void markDoublePitch(int32_t n);
    void compactRows(int32_t n);

    // Debug text. A font is an image slot with its 96 glyphs (kept by pointer); nothing draws
    // while a font has no slot. Font 1 is the large font (10 rows), any other value the small
    // one (5 rows). Text is 8-bit; "%" followed by "0" to "4" picks a colour band, 10 rows down
    // the font image per band.
    void setDebugFont(int32_t font, int32_t slot, const DebugGlyph* glyphs);
    int32_t debugFontSmall() const { return myDebugFontSmall; }
    int32_t debugFontLarge() const { return myDebugFontLarge; }
    int32_t debugTextHeight(int32_t font) const;
    int32_t debugTextWidth(int32_t font, const char* text) const;
    // One line into slot n at (x, y), clipped to the columns left to right (-1: the slot's width).
    void drawDebugText(int32_t n, int32_t font, const char* text, int32_t x, int32_t y, int32_t left, int32_t right);

private:
    TextureStore();
    ~TextureStore();

    uint8_t* texel(int32_t n, int32_t x, int32_t y) const;
    bool setBuffer(int32_t n, void* buffer, size_t bytes);
    // Frees slot n's buffer after telling the release hook; the slot is left free.
    void releaseBuffer(int32_t n);

    int32_t mySlotCount;
    TextureSlot mySlots[TextureStore_SlotCapacity];
    int32_t myDebugFontSmall;
    int32_t myDebugFontLarge;
    const DebugGlyph* mySmallGlyphs;
    const DebugGlyph* myLargeGlyphs;
    TextureReleaseFn myReleaseFn;
    void* myReleaseOwner;
    uint32_t myBufferBytes[TextureStore_SlotCapacity];  // bytes of each slot's buffer
};

// TextureStore::create under the name the raster context's init uses.
TextureStore* createTextureStore();
