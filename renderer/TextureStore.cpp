/*
 * Keeps textures in a fixed array of slots, each owning one heap buffer, and reads, draws into and
 * rearranges them. Pixel work meets in decodeTexel and encodeTexel, which turn a texel into four
 * 8-bit channels and back, so copies between formats need no code per pair. A slot is free when
 * its level 0 address is null. The layout conversions fill a replacement buffer before they
 * release the old one, so a failed allocation leaves the slot's current buffer in place. Pixel
 * calls address level 0 with rows one width apart.
 */
#include "renderer/TextureStore.h"

#include "core/base/Memory.h"
#include "surface/PixelFormat.h"

#include <new>

namespace {

constexpr int32_t MaxSide = 0xFFFF;

// Texels are read and written byte by byte, low byte first, so neither the alignment of the
// address nor the byte order of the host matters.
uint32_t load16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

uint32_t load32(const uint8_t* p) { return load16(p) | load16(p + 2) << 16; }

void store16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void store32(uint8_t* p, uint32_t v)
{
    store16(p, v);
    store16(p + 2, v >> 16);
}

uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The formats of the codec table; the drawing operations write nothing in any other.
bool isStoreFormat(uint32_t format)
{
    // This list has to match the cases of decodeTexel and encodeTexel. A format accepted here but
    // missing there would make fillRect and drawLine write bytes that were never set.
    switch (format) {
    case TeskFormat_R4G4B4:
    case TeskFormat_R5G6B5:
    case TeskFormat_A1R5G5B5:
    case TeskFormat_A4R4G4B4:
    case TeskFormat_X14R6G6B6:
    case TeskFormat_R8G8B8:
    case TeskFormat_A8R8G8B8:
    case TeskFormat_ARGB_fixed:
    case TeskFormat_L8:
    case TeskFormat_A8:
    case TeskFormat_I8:
    case TeskFormat_A8L8:
    case TeskFormat_Z32: return true;
    default: return false;
    }
}

// The low five bits of a format code are its texel size in bytes, so the result lies between 0 and
// 31.
int32_t bytesPerTexel(uint32_t format) { return static_cast<int32_t>(format & 0x1F); }

// A side stops shrinking at 1 while the other goes on: an 8x2 texture has levels 8x2, 4x1, 2x1 and
// 1x1.
int32_t levelSide(int32_t side, int32_t level)
{
    const int32_t s = side >> level;
    return s < 1 ? 1 : s;
}

// Bytes of a plain buffer; 0 when the size is refused (negative, wider than 16 bits or beyond
// 32 bits in all).
size_t plainBytes(int32_t width, int32_t height, uint32_t format)
{
    if (width < 0 || height < 0 || width > MaxSide || height > MaxSide) {
        return 0;
    }
    // With sides of at most 65,535 and at most 31 bytes a texel the product stays below 2^37, so
    // the 64-bit arithmetic cannot overflow before the 32-bit test. A zero side or a format of
    // texel size 0 also gives 0, which callers treat as refused.
    const uint64_t bytes =
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * static_cast<uint64_t>(bytesPerTexel(format));
    return bytes > UINT32_MAX ? 0 : static_cast<size_t>(bytes);
}

// No level takes less than 4 bytes. buildMipChain uses this both to size the chain and to step
// through it, so the two always agree on where a level starts.
uint64_t levelBytes(int32_t width, int32_t height, int32_t bpp, int32_t level)
{
    const uint64_t bytes = static_cast<uint64_t>(levelSide(width, level)) *
                           static_cast<uint64_t>(levelSide(height, level)) * static_cast<uint64_t>(bpp);
    return bytes < 4 ? 4 : bytes;
}

// Averages each channel on its own, alpha included, and rounds down: 10 and 13 give 23 >> 1 = 11.
// The shift only knows counts of 1, 2 and 4. Sums are taken on decoded channels because packed
// texels cannot be added directly.
void averageInto(uint8_t* out, uint32_t format, const uint8_t* const* texels, int32_t count)
{
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        uint8_t argb[4] = {0, 0, 0, 0};
        decodeTexel(texels[i], format, argb);
        for (int c = 0; c < 4; ++c) {
            sum[c] += argb[c];
        }
    }
    const int shift = count == 4 ? 2 : (count == 2 ? 1 : 0);
    uint8_t avg[4];
    for (int c = 0; c < 4; ++c) {
        avg[c] = static_cast<uint8_t>(sum[c] >> shift);
    }
    encodeTexel(out, format, avg);
}

// Goes through the 8-bit channels even though both sides share a format, so the copy keeps just
// the bits that decodeTexel returns; the unused top bits of X14R6G6B6 come out zero.
void copyTexel(uint8_t* to, const uint8_t* from, uint32_t format)
{
    uint8_t argb[4] = {0, 0, 0, 0};
    decodeTexel(from, format, argb);
    encodeTexel(to, format, argb);
}

}  // namespace

// Channels come out in the order alpha, red, green, blue. Narrow channels are shifted up without
// filling the low bits, so a 5-bit 31 becomes 248 and not 255; in return, encoding the result
// gives the same field back. Formats without alpha report 255. An unlisted format leaves argb
// untouched, so callers set it beforehand.
void decodeTexel(const void* texel, uint32_t format, uint8_t argb[4])
{
    const auto* p = static_cast<const uint8_t*>(texel);
    uint32_t v;
    switch (format) {
    case TeskFormat_R4G4B4:
        v = load16(p);
        argb[0] = 255;
        argb[1] = static_cast<uint8_t>(((v >> 8) & 0xF) * 16);
        argb[2] = static_cast<uint8_t>(((v >> 4) & 0xF) * 16);
        argb[3] = static_cast<uint8_t>((v & 0xF) * 16);
        break;
    case TeskFormat_R5G6B5:
        v = load16(p);
        argb[0] = 255;
        argb[1] = static_cast<uint8_t>(((v >> 11) & 0x1F) << 3);
        argb[2] = static_cast<uint8_t>(((v >> 5) & 0x3F) << 2);
        argb[3] = static_cast<uint8_t>((v & 0x1F) << 3);
        break;
    case TeskFormat_A1R5G5B5:
        v = load16(p);
        argb[0] = (v & 0x8000) != 0 ? 255 : 0;
        argb[1] = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
        argb[2] = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
        argb[3] = static_cast<uint8_t>((v & 0x1F) << 3);
        break;
    case TeskFormat_A4R4G4B4:
        v = load16(p);
        argb[0] = static_cast<uint8_t>(((v >> 12) & 0xF) * 16);
        argb[1] = static_cast<uint8_t>(((v >> 8) & 0xF) * 16);
        argb[2] = static_cast<uint8_t>(((v >> 4) & 0xF) * 16);
        argb[3] = static_cast<uint8_t>((v & 0xF) * 16);
        break;
    case TeskFormat_X14R6G6B6:
        v = load32(p);
        argb[0] = 255;
        argb[1] = static_cast<uint8_t>(((v >> 12) & 0x3F) << 2);
        argb[2] = static_cast<uint8_t>(((v >> 6) & 0x3F) << 2);
        argb[3] = static_cast<uint8_t>((v & 0x3F) << 2);
        break;
    case TeskFormat_R8G8B8:
        argb[0] = 255;
        argb[1] = p[0];
        argb[2] = p[1];
        argb[3] = p[2];
        break;
    case TeskFormat_A8R8G8B8:
        v = load32(p);
        argb[0] = static_cast<uint8_t>(v >> 24);
        argb[1] = static_cast<uint8_t>(v >> 16);
        argb[2] = static_cast<uint8_t>(v >> 8);
        argb[3] = static_cast<uint8_t>(v);
        break;
    case TeskFormat_ARGB_fixed:
        // Each channel has a 32-bit word of its own, and bits 8 to 15 are the ones kept: 0xFF00
        // reads as 255.
        for (int c = 0; c < 4; ++c) {
            argb[c] = static_cast<uint8_t>(load32(p + 4 * c) >> 8);
        }
        break;
    case TeskFormat_L8:
        argb[0] = 255;
        argb[1] = argb[2] = argb[3] = p[0];
        break;
    case TeskFormat_A8:
        argb[0] = p[0];
        argb[1] = argb[2] = argb[3] = 0;
        break;
    case TeskFormat_I8: argb[0] = argb[1] = argb[2] = argb[3] = p[0]; break;
    case TeskFormat_A8L8:
        v = load16(p);
        argb[0] = static_cast<uint8_t>(v >> 8);
        argb[1] = argb[2] = argb[3] = static_cast<uint8_t>(v);
        break;
    case TeskFormat_Z32:
        // Only bits 8 to 15 of the depth survive in the channels: 0x12345678 reads as 0x56 and is
        // encoded again as 0x5600.
        v = load32(p) >> 8;
        argb[0] = 255;
        argb[1] = argb[2] = argb[3] = static_cast<uint8_t>(v);
        break;
    default: break;
    }
}

// The inverse of decodeTexel: low bits that do not fit are cut off, not rounded. For R5G6B5, red
// 255, green 128 and blue 0 give 0xF800 | 0x0400 = 0xFC00. One-bit alpha is set from 128 upwards.
// An unlisted format writes nothing.
void encodeTexel(void* texel, uint32_t format, const uint8_t argb[4])
{
    auto* p = static_cast<uint8_t*>(texel);
    const uint32_t a = argb[0];
    const uint32_t r = argb[1];
    const uint32_t g = argb[2];
    const uint32_t b = argb[3];
    switch (format) {
    case TeskFormat_R4G4B4: store16(p, (r >> 4) << 8 | (g >> 4) << 4 | b >> 4); break;
    case TeskFormat_R5G6B5: store16(p, (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3); break;
    case TeskFormat_A1R5G5B5: store16(p, (a & 0x80) << 8 | (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3); break;
    case TeskFormat_A4R4G4B4: store16(p, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4); break;
    case TeskFormat_X14R6G6B6: store32(p, (r >> 2) << 12 | (g >> 2) << 6 | b >> 2); break;
    case TeskFormat_R8G8B8:
        p[0] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(b);
        break;
    case TeskFormat_A8R8G8B8: store32(p, a << 24 | r << 16 | g << 8 | b); break;
    case TeskFormat_ARGB_fixed:
        for (int c = 0; c < 4; ++c) {
            store32(p + 4 * c, static_cast<uint32_t>(argb[c]) << 8);
        }
        break;
    // The single-value formats take red alone, without weighing in green and blue; grey input,
    // which is what decoding L8 or I8 yields, therefore survives unchanged.
    case TeskFormat_L8:
    case TeskFormat_I8: p[0] = static_cast<uint8_t>(r); break;
    case TeskFormat_A8: p[0] = static_cast<uint8_t>(a); break;
    case TeskFormat_A8L8: store16(p, a << 8 | r); break;
    case TeskFormat_Z32: store32(p, r << 8); break;
    default: break;
    }
}

// Gives 1 to 10 for the powers 2 to 1024 and 0 for everything else, 1 included. buildMipChain
// reads 0 as a side that asks for no further levels.
int32_t log2Exact(int32_t n)
{
    for (int32_t k = 1; k <= 10; ++k) {
        if (n == (1 << k)) {
            return k;
        }
    }
    return 0;
}

void* allocTextureData(size_t size) { return memAllocBytes(size); }

void freeTextureData(void* block)
{
    if (block != nullptr) {
        memFreeBlock(block);
    }
}

// Every field starts set: the store lives in memory that holds whatever the block held before.
TextureSlot::TextureSlot()
    : myFormat(0), myTag(0), myWidth(0), myHeight(0), myPalette(Addr32::null()), myLayout(0), myLevelCount(0),
      myLevels()
{}

TextureStore::TextureStore()
    : mySlotCount(0), myDebugFontSmall(-1), myDebugFontLarge(-1), mySmallGlyphs(nullptr), myLargeGlyphs(nullptr),
      myReleaseFn(nullptr), myReleaseOwner(nullptr), myBufferBytes()
{
    // A null level 0 is what marks a slot as free, and add and releaseBuffer both test for it.
    for (TextureSlot& s : mySlots) {
        s.myLevels[0] = Addr32::null();
    }
}

TextureStore::~TextureStore()
{
    // Only level 0 is freed because the higher levels of a chain point into the same block. The
    // release hook is not called on this path.
    for (TextureSlot& s : mySlots) {
        freeTextureData(s.myLevels[0].pointer());
        s.myLevels[0] = Addr32::null();
    }
}

TextureStore* TextureStore::create()
{
    void* memory = memAllocBytes(sizeof(TextureStore));
    if (memory == nullptr) {
        return nullptr;
    }
    // The store itself must sit at an address Addr32 can hold; a block that does not is given back
    // and the result is null, as for a failed allocation.
    Addr32 check;
    if (!Addr32::tryFromPointer(memory, check)) {
        memFreeBlock(memory);
        return nullptr;
    }
    return new (memory) TextureStore();
}

TextureStore* createTextureStore() { return TextureStore::create(); }

void TextureStore::destroy(TextureStore* store)
{
    if (store != nullptr) {
        // The store was built by placement new in a raw block, so the destructor is run by hand
        // and the block goes back to the allocator it came from. Plain delete would not match.
        store->~TextureStore();
        memFreeBlock(store);
    }
}

// Takes ownership of buffer whatever the outcome: if its address does not fit an Addr32 it is
// freed here, and the caller must not free it again. The slot's previous buffer is not released,
// so that has to happen first.
bool TextureStore::setBuffer(int32_t n, void* buffer, size_t bytes)
{
    Addr32 address;
    if (!Addr32::tryFromPointer(buffer, address)) {
        freeTextureData(buffer);
        return false;
    }
    mySlots[n].myLevels[0] = address;
    myBufferBytes[n] = static_cast<uint32_t>(bytes);
    return true;
}

void TextureStore::releaseBuffer(int32_t n)
{
    TextureSlot& s = mySlots[n];
    if (s.myLevels[0].isNull()) {
        return;
    }
    // The hook runs while the slot still has its address and the block is still allocated, so the
    // owner can let go of what it derived from them. An empty slot returns earlier, without a hook
    // call.
    if (myReleaseFn != nullptr) {
        myReleaseFn(myReleaseOwner, n);
    }
    freeTextureData(s.myLevels[0].pointer());
    s.myLevels[0] = Addr32::null();
    myBufferBytes[n] = 0;
}

void TextureStore::setReleaseHook(TextureReleaseFn fn, void* owner)
{
    myReleaseFn = fn;
    myReleaseOwner = owner;
}

// Returns the slot number, or -1 when the size is refused, the slots are used up or the allocation
// fails. Freed slots are reused from the top down: with five slots of which 1 and 3 are free, the
// new texture gets 3.
int32_t TextureStore::add(int32_t width, int32_t height, uint32_t format, uint32_t tag)
{
    const size_t bytes = plainBytes(width, height, format);
    if (bytes == 0) {
        return -1;
    }
    int32_t n = -1;
    for (int32_t i = mySlotCount - 1; i >= 0; --i) {
        if (mySlots[i].myLevels[0].isNull()) {
            n = i;
            break;
        }
    }
    if (n < 0 && mySlotCount == TextureStore_SlotCapacity) {
        return -1;
    }
    void* buffer = allocTextureData(bytes);
    if (buffer == nullptr) {
        return -1;
    }
    if (n < 0) {
        n = mySlotCount;
    }
    TextureSlot& slot = mySlots[n];
    if (!setBuffer(n, buffer, bytes)) {
        return -1;
    }
    // The count grows only once the buffer is in place, so a failed add leaves no half-made slot
    // behind.
    if (n == mySlotCount) {
        ++mySlotCount;
    }
    slot.myWidth = width;
    slot.myHeight = height;
    slot.myFormat = format;
    slot.myTag = tag & 0xFFFF;
    slot.myLayout = TextureLayout_Plain;
    slot.myLevelCount = 0;
    return n;
}

int32_t TextureStore::addChecked(int32_t width, int32_t height, uint32_t format, uint32_t tag)
{
    return add(width, height, format, tag);
}

// The slot count is not lowered, so the numbers of other textures stay valid and add can hand this
// one out again. Numbers out of range and empty slots are ignored.
void TextureStore::freeSlot(int32_t n)
{
    if (n < 0 || n >= TextureStore_SlotCapacity) {
        return;
    }
    releaseBuffer(n);
}

uint32_t TextureStore::slotBytes(int32_t n) const
{
    if (n < 0 || n >= mySlotCount) {
        return 0;
    }
    return myBufferBytes[n];
}

void* TextureStore::resize(int32_t n, int32_t width, int32_t height)
{
    return respecify(n, mySlots[n].myFormat, width, height);
}

// The old pixels are released before anything is checked, so they are gone even on failure. A
// refused size leaves the slot empty with its former format and sides; a failed allocation leaves
// it empty with the new ones. The returned pointer still belongs to the slot.
void* TextureStore::respecify(int32_t n, uint32_t format, int32_t width, int32_t height)
{
    TextureSlot& slot = mySlots[n];
    releaseBuffer(n);
    const size_t bytes = plainBytes(width, height, format);
    if (bytes == 0) {
        return nullptr;
    }
    slot.myFormat = format;
    slot.myWidth = width;
    slot.myHeight = height;
    void* buffer = allocTextureData(bytes);
    if (buffer == nullptr || !setBuffer(n, buffer, bytes)) {
        return nullptr;
    }
    return buffer;
}

// Does no bounds check; the caller keeps x and y inside the texture. The index is 64-bit because
// width times y can pass 31 bits at the largest sides.
uint8_t* TextureStore::texel(int32_t n, int32_t x, int32_t y) const
{
    const TextureSlot& s = mySlots[n];
    const int64_t index = static_cast<int64_t>(x) + static_cast<int64_t>(s.myWidth) * y;
    return s.myLevels[0].as<uint8_t>() + index * bytesPerTexel(s.myFormat);
}

void TextureStore::getPixel(int32_t n, int32_t x, int32_t y, uint8_t& alpha, uint8_t& red, uint8_t& green,
                            uint8_t& blue) const
{
    // The array starts from the caller's values so that a format decodeTexel does not list leaves
    // them as they were.
    uint8_t argb[4] = {alpha, red, green, blue};
    decodeTexel(texel(n, x, y), mySlots[n].myFormat, argb);
    alpha = argb[0];
    red = argb[1];
    green = argb[2];
    blue = argb[3];
}

void TextureStore::putPixel(int32_t n, int32_t x, int32_t y, int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    const uint8_t argb[4] = {clampByte(alpha), clampByte(red), clampByte(green), clampByte(blue)};
    encodeTexel(texel(n, x, y), mySlots[n].myFormat, argb);
}

// Fills columns x0 to x1 - 1 and rows y0 to y1 - 1; corners may come in either order, so x0 = 10
// and x1 = 4 fill columns 4 to 9. The swap has to precede the clipping, which assumes x0 is the
// lower end.
void TextureStore::fillRect(int32_t n, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t alpha, int32_t red,
                            int32_t green, int32_t blue)
{
    const TextureSlot& s = mySlots[n];
    if (x0 > x1) {
        const int32_t t = x0;
        x0 = x1;
        x1 = t;
    }
    if (y0 > y1) {
        const int32_t t = y0;
        y0 = y1;
        y1 = t;
    }
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > s.myWidth ? s.myWidth : x1;
    y1 = y1 > s.myHeight ? s.myHeight : y1;
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const uint8_t argb[4] = {clampByte(alpha), clampByte(red), clampByte(green), clampByte(blue)};
    if (!isStoreFormat(s.myFormat)) {
        return;
    }
    // The colour is encoded once and its bytes repeated; 16 bytes hold the largest texel, the four
    // words of ARGB_fixed.
    uint8_t encoded[16];
    encodeTexel(encoded, s.myFormat, argb);
    const int32_t bpp = bytesPerTexel(s.myFormat);
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* p = texel(n, x0, y);
        for (int32_t x = x0; x < x1; ++x, p += bpp) {
            for (int32_t i = 0; i < bpp; ++i) {
                p[i] = encoded[i];
            }
        }
    }
}

void TextureStore::drawLine(int32_t n, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t alpha, int32_t red,
                            int32_t green, int32_t blue)
{
    const TextureSlot& s = mySlots[n];
    if (!isStoreFormat(s.myFormat)) {
        return;
    }
    const uint8_t argb[4] = {clampByte(alpha), clampByte(red), clampByte(green), clampByte(blue)};
    uint8_t encoded[16];
    encodeTexel(encoded, s.myFormat, argb);
    const int32_t bpp = bytesPerTexel(s.myFormat);

    // Differences are taken in 64 bits, so end points far apart cannot overflow them or the
    // doubled error terms.
    const int64_t dx = static_cast<int64_t>(x1) - x0;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
    const int32_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    const int32_t sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    const int64_t ax = dx < 0 ? -dx : dx;
    const int64_t ay = dy < 0 ? -dy : dy;
    int32_t x = x0;
    int32_t y = y0;
    // Clipping is done per pixel while the walk covers the whole line, so the visible part keeps
    // the same steps however far the ends lie outside.
    auto plot = [&]() {
        if (x >= 0 && x < s.myWidth && y >= 0 && y < s.myHeight) {
            uint8_t* p = texel(n, x, y);
            for (int32_t i = 0; i < bpp; ++i) {
                p[i] = encoded[i];
            }
        }
    };
    // Steps along the longer axis and lets the error e decide when the other one moves; both end
    // points are drawn. From (0, 0) to (4, 2) e starts at 2 * 2 - 4 = 0 and the rows for columns 0
    // to 4 are 0, 1, 1, 2, 2. A line of zero length takes the second branch and plots one pixel.
    if (ax < ay) {
        int64_t e = 2 * ax - ay;
        for (;;) {
            plot();
            if (y == y1) {
                break;
            }
            y += sy;
            if (e >= 0) {
                x += sx;
                e -= 2 * ay;
            }
            e += 2 * ax;
        }
    } else {
        int64_t e = 2 * ay - ax;
        for (;;) {
            plot();
            if (x == x1) {
                break;
            }
            if (e >= 0) {
                y += sy;
                e -= 2 * ax;
            }
            x += sx;
            e += 2 * ay;
        }
    }
}

void TextureStore::copyRect(int32_t destination, int32_t source, int32_t sourceX, int32_t sourceY, int32_t width,
                            int32_t height, int32_t destinationX, int32_t destinationY)
{
    const TextureSlot& from = mySlots[source];
    const TextureSlot& to = mySlots[destination];
    // A negative width or height stands for the full side of the source. Nothing is clipped
    // afterwards, so both rectangles must lie inside their textures.
    if (width < 0) {
        width = from.myWidth;
    }
    if (height < 0) {
        height = from.myHeight;
    }
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t argb[4] = {0, 0, 0, 0};
            // Every texel is converted and stored, alpha included; there is no blending and no
            // transparent colour.
            decodeTexel(texel(source, sourceX + x, sourceY + y), from.myFormat, argb);
            encodeTexel(texel(destination, destinationX + x, destinationY + y), to.myFormat, argb);
        }
    }
}

void TextureStore::buildMipChain(int32_t n)
{
    TextureSlot& s = mySlots[n];
    if (s.myLayout == TextureLayout_MipChain) {
        return;
    }
    // The copy below reads rows one width apart, so doubled rows are packed first; if that fails,
    // the layout is still DoublePitch and the build is given up.
    if (s.myLayout == TextureLayout_DoublePitch) {
        compactRows(n);
        if (s.myLayout != TextureLayout_Plain) {
            return;
        }
    }
    const int32_t lw = log2Exact(s.myWidth);
    const int32_t lh = log2Exact(s.myHeight);
    // The longer power-of-two side sets the count. An 8x2 texture of 2 bytes a texel gets 3, and
    // its four levels take 32 + 8 + 4 + 4 = 48 bytes, the last one raised from 2 to the minimum of
    // 4.
    const int32_t levelCount = lw > lh ? lw : lh;
    const int32_t bpp = bytesPerTexel(s.myFormat);

    uint64_t total = 0;
    for (int32_t i = 0; i <= levelCount; ++i) {
        total += levelBytes(s.myWidth, s.myHeight, bpp, i);
    }
    if (total > UINT32_MAX) {
        return;
    }
    auto* chain = static_cast<uint8_t*>(allocTextureData(static_cast<size_t>(total)));
    Addr32 chainAddress;
    if (chain == nullptr) {
        return;
    }
    if (!Addr32::tryFromPointer(chain, chainAddress)) {
        freeTextureData(chain);
        return;
    }

    const uint8_t* old = s.myLevels[0].as<uint8_t>();
    const int64_t texels = static_cast<int64_t>(s.myWidth) * s.myHeight;
    for (int64_t i = 0; i < texels; ++i) {
        copyTexel(chain + i * bpp, old + i * bpp, s.myFormat);
    }
    // Has to follow the copy, because it frees the block old points into, and precede the
    // assignments below, because it clears level 0 and the byte count.
    releaseBuffer(n);
    s.myLayout = TextureLayout_MipChain;
    s.myLevelCount = levelCount;
    // Set here as well as in the loop, which does not run when levelCount is 0.
    s.myLevels[0] = chainAddress;
    myBufferBytes[n] = static_cast<uint32_t>(total);

    uint8_t* level = chain;
    for (int32_t j = 0; j < levelCount; ++j) {
        const int32_t w = levelSide(s.myWidth, j);
        const int32_t h = levelSide(s.myHeight, j);
        uint8_t* next = level + levelBytes(s.myWidth, s.myHeight, bpp, j);
        auto at = [&](int32_t x, int32_t y) -> const uint8_t* {
            return level + (static_cast<int64_t>(y) * w + x) * bpp;
        };
        if (w == 1 && h == 1) {
            copyTexel(next, level, s.myFormat);
        } else if (h == 1) {
            for (int32_t k = 0; k < w / 2; ++k) {
                const uint8_t* pair[2] = {at(2 * k, 0), at(2 * k + 1, 0)};
                averageInto(next + static_cast<int64_t>(k) * bpp, s.myFormat, pair, 2);
            }
        } else if (w == 1) {
            for (int32_t k = 0; k < h / 2; ++k) {
                const uint8_t* pair[2] = {at(0, 2 * k), at(0, 2 * k + 1)};
                averageInto(next + static_cast<int64_t>(k) * bpp, s.myFormat, pair, 2);
            }
        } else {
            // Halving drops an odd last row or column: a height of 3 gives one row made from rows
            // 0 and 1. nw is also the row pitch of the next level, which matches its levelSide
            // because w is at least 2 here.
            const int32_t nw = w / 2;
            for (int32_t l = 0; l < h / 2; ++l) {
                for (int32_t k = 0; k < nw; ++k) {
                    const uint8_t* quad[4] = {at(2 * k, 2 * l), at(2 * k + 1, 2 * l), at(2 * k, 2 * l + 1),
                                              at(2 * k + 1, 2 * l + 1)};
                    averageInto(next + (static_cast<int64_t>(l) * nw + k) * bpp, s.myFormat, quad, 4);
                }
            }
        }
        s.myLevels[j] = Addr32::fromPointer(level);
        level = next;
    }
}

// Copies level 0 into a buffer of its own and frees the chain. On failure the layout stays
// MipChain, which is how callers notice. It and compactRows pass each other the layout they do not
// handle, so either can be called on any slot.
void TextureStore::dropMipChain(int32_t n)
{
    TextureSlot& s = mySlots[n];
    if (s.myLayout == TextureLayout_Plain) {
        return;
    }
    if (s.myLayout == TextureLayout_DoublePitch) {
        compactRows(n);
        return;
    }
    const int32_t bpp = bytesPerTexel(s.myFormat);
    const size_t bytes = plainBytes(s.myWidth, s.myHeight, s.myFormat);
    auto* plain = bytes == 0 ? nullptr : static_cast<uint8_t*>(allocTextureData(bytes));
    Addr32 plainAddress;
    if (plain == nullptr) {
        return;
    }
    if (!Addr32::tryFromPointer(plain, plainAddress)) {
        freeTextureData(plain);
        return;
    }
    const uint8_t* chain = s.myLevels[0].as<uint8_t>();
    const int64_t texels = static_cast<int64_t>(s.myWidth) * s.myHeight;
    for (int64_t i = 0; i < texels; ++i) {
        copyTexel(plain + i * bpp, chain + i * bpp, s.myFormat);
    }
    releaseBuffer(n);
    s.myLayout = TextureLayout_Plain;
    s.myLevelCount = 0;
    s.myLevels[0] = plainAddress;
    myBufferBytes[n] = static_cast<uint32_t>(bytes);
}

void TextureStore::compactRows(int32_t n)
{
    TextureSlot& s = mySlots[n];
    if (s.myLayout == TextureLayout_Plain) {
        return;
    }
    if (s.myLayout == TextureLayout_MipChain) {
        dropMipChain(n);
        return;
    }
    const int32_t bpp = bytesPerTexel(s.myFormat);
    const size_t bytes = plainBytes(s.myWidth, s.myHeight, s.myFormat);
    auto* plain = bytes == 0 ? nullptr : static_cast<uint8_t*>(allocTextureData(bytes));
    Addr32 plainAddress;
    if (plain == nullptr) {
        return;
    }
    if (!Addr32::tryFromPointer(plain, plainAddress)) {
        freeTextureData(plain);
        return;
    }
    // markDoublePitch gave the buffer its 2h - 1 rows; a resize since then may have shrunk it
    // again, so rows past its end come out zero rather than being read.
    const uint8_t* doubled = s.myLevels[0].as<uint8_t>();
    const uint64_t rowBytes = static_cast<uint64_t>(s.myWidth) * static_cast<uint64_t>(bpp);
    for (int32_t y = 0; y < s.myHeight; ++y) {
        // Source rows start two row lengths apart: at 8 texels of 2 bytes, row 3 begins at 2 * 3 *
        // 16 = 96.
        const uint64_t from = 2 * static_cast<uint64_t>(y) * rowBytes;
        uint8_t* out = plain + static_cast<int64_t>(y) * s.myWidth * bpp;
        if (from + rowBytes > myBufferBytes[n]) {
            memSet(out, 0, static_cast<size_t>(rowBytes));
            continue;
        }
        const uint8_t* row = doubled + from;
        for (int32_t x = 0; x < s.myWidth; ++x) {
            copyTexel(out + static_cast<int64_t>(x) * bpp, row + static_cast<int64_t>(x) * bpp, s.myFormat);
        }
    }
    releaseBuffer(n);
    s.myLayout = TextureLayout_Plain;
    s.myLevels[0] = plainAddress;
    myBufferBytes[n] = static_cast<uint32_t>(bytes);
}

void TextureStore::markDoublePitch(int32_t n)
{
    TextureSlot& s = mySlots[n];
    if (s.myLayout == TextureLayout_DoublePitch) {
        return;
    }
    if (s.myLayout == TextureLayout_MipChain) {
        dropMipChain(n);
        if (s.myLayout != TextureLayout_Plain) {
            return;  // the chain could not be dropped
        }
    }
    if (s.myLevels[0].isNull()) {
        return;
    }
    // Rows twice the pitch apart need 2h - 1 rows. A buffer that does not hold them (every
    // buffer the store makes itself) grows to that size, its bytes kept where they are and the
    // rest zero; when the growth fails the slot stays plain.
    const uint64_t rowBytes = static_cast<uint64_t>(s.myWidth) * static_cast<uint64_t>(bytesPerTexel(s.myFormat));
    const uint64_t rows = s.myHeight > 0 ? 2 * static_cast<uint64_t>(s.myHeight) - 1 : 0;
    const uint64_t needed = rowBytes * rows;
    if (needed > myBufferBytes[n]) {
        if (needed > UINT32_MAX) {
            return;
        }
        auto* grown = static_cast<uint8_t*>(allocTextureData(static_cast<size_t>(needed)));
        Addr32 grownAddress;
        if (grown == nullptr) {
            return;
        }
        if (!Addr32::tryFromPointer(grown, grownAddress)) {
            freeTextureData(grown);
            return;
        }
        // The size is read and the bytes are copied before releaseBuffer, which frees the block
        // and sets the count to 0.
        const uint32_t held = myBufferBytes[n];
        memCopy(grown, s.myLevels[0].pointer(), held);
        memSet(grown + held, 0, static_cast<size_t>(needed - held));
        releaseBuffer(n);
        s.myLevels[0] = grownAddress;
        myBufferBytes[n] = static_cast<uint32_t>(needed);
    }
    s.myLayout = TextureLayout_DoublePitch;
}

// Null glyphs switch the font off by setting its slot to -1. The table is neither copied nor freed
// by the store, so it must outlive its use. Any font code other than DebugFont_Large means the
// small font.
void TextureStore::setDebugFont(int32_t font, int32_t slot, const DebugGlyph* glyphs)
{
    if (font == DebugFont_Large) {
        myDebugFontLarge = glyphs != nullptr ? slot : -1;
        myLargeGlyphs = glyphs;
    } else {
        myDebugFontSmall = glyphs != nullptr ? slot : -1;
        mySmallGlyphs = glyphs;
    }
}

int32_t TextureStore::debugTextHeight(int32_t font) const { return font == DebugFont_Large ? 10 : 5; }

// Each glyph counts its width plus one column of spacing, and a '%' with the character after it
// counts nothing. With widths 5 for A and 6 for B, \"A%2B\" measures 6 + 7 = 13.
int32_t TextureStore::debugTextWidth(int32_t font, const char* text) const
{
    const DebugGlyph* glyphs = font == DebugFont_Large ? myLargeGlyphs : mySmallGlyphs;
    if (glyphs == nullptr || text == nullptr) {
        return 0;
    }
    int32_t width = 0;
    bool escaped = false;
    for (const char* p = text; *p != 0; ++p) {
        int32_t c = static_cast<unsigned char>(*p);
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == '%') {
            escaped = true;
            continue;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 123 && c <= 127)) {
            c -= 32;  // measured by the uppercase glyph
        }
        if (c >= 32 && c <= 95) {
            width += glyphs[c - 32].width + 1;
        }
    }
    return width;
}

// Draws only columns left to right - 1, where right = -1 means the width of the target. Rows are
// not clipped, and copyRect checks nothing, so the caller keeps y, left and right inside the
// texture.
void TextureStore::drawDebugText(int32_t n, int32_t font, const char* text, int32_t x, int32_t y, int32_t left,
                                 int32_t right)
{
    const int32_t fontSlot = font == DebugFont_Large ? myDebugFontLarge : myDebugFontSmall;
    const DebugGlyph* glyphs = font == DebugFont_Large ? myLargeGlyphs : mySmallGlyphs;
    if (fontSlot < 0 || glyphs == nullptr || text == nullptr) {
        return;
    }
    if (right == -1) {
        right = mySlots[n].myWidth;
    }
    const int32_t rows = debugTextHeight(font);
    int32_t band = 0;
    bool escaped = false;
    for (const char* p = text; *p != 0; ++p) {
        const int32_t c = static_cast<unsigned char>(*p);
        if (c < 32) {
            continue;  // the escape state stays as it was
        }
        if (escaped) {
            escaped = false;
            // The digits 0 to 4 choose one of five copies of the glyphs, 10 rows apart in the font
            // texture, and the choice holds until the next one. Any other character after '%' is
            // swallowed and changes nothing.
            if (c >= '0' && c <= '4') {
                band = c - '0';
            }
            continue;
        }
        if (c == '%') {
            escaped = true;
            continue;
        }
        if (c > 127) {
            continue;
        }
        const DebugGlyph& g = glyphs[c - 32];
        const int32_t r = g.width;
        // A glyph ending exactly at left still passes, since its spacing column falls on left and
        // has to be drawn.
        if (x + r >= left && x <= right) {
            // A glyph cut on the left starts further into its source: at x = -3 with left 0 and
            // width 5, columns 3 and 4 of the glyph go to 0 and 1.
            const int32_t start = x < left ? left : x;
            const bool cutRight = x + r >= right;
            const int32_t end = cutRight ? right : x + r;
            if (end > start) {
                copyRect(n, fontSlot, g.x + (start - x), g.y + 10 * band, end - start, rows, start, y);
            }
            // The spacing column is filled from column 0 of the font texture. When the glyph
            // reaches right, that column would lie outside the range and is left out.
            if (!cutRight) {
                copyRect(n, fontSlot, 0, 0, 1, rows, x + r, y);
            }
        }
        // The position advances for skipped glyphs too, so text that starts left of the range
        // lines up once it enters it.
        x += r + 1;
    }
}
