// Software surfaces: creation from attribute pairs, plane formats for images, orientation,
// locking, clearing, describing, stand-ins, and loading from a written archive.
#include "surface/Surface.h"

#include "core/streams/MemoryInputStream.h"
#include "core/resources/Resource.h"
#include "surface/BmpReader.h"
#include "surface/ImageSource.h"
#include "surface/PixelBuffer.h"
#include "surface/PixelChannels.h"
#include "tools/writer/ImageWriter.h"
#include "tests/surface/surface_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// The flag bits a surface has before create and again after release. Tests compare the whole flag
// word with them, so any leftover state bit shows.
constexpr uint32_t kKindBits = 0x901;

// Reads one raw pixel by locking the whole plane and unlocking it again, so the surface must have
// a plane and ends up unlocked. Palettised surfaces give the index, not the colour.
uint32_t pixelAt(Surface& s, int x, int y)
{
    void* data = nullptr;
    int32_t pitch = 0;
    s.lock(&data, &pitch, 0, nullptr);
    const uint32_t bpp = teskBytesPerPixel(s.pixelFormat());
    // Starts at zero because the copy fills just the pixel's own bytes.
    uint32_t v = 0;
    std::memcpy(&v, static_cast<uint8_t*>(data) + y * pitch + x * int(bpp), bpp);
    s.unlock(0);
    return v;
}

TEST(SurfaceTest, FrameTargetGetsOneZeroedPlaneInTheDisplayFormat)
{
    // Declared before the surface, so it is destroyed after it; the surface refers to the world's
    // display.
    SurfaceWorld world;
    SoftwareSurface s;
    EXPECT_EQ(s.flags(), kKindBits);
    EXPECT_EQ(s.typeId(), TypeId_Surface);
    EXPECT_EQ(s.backend(), SurfaceBackend_Software);
    // A colour format of 0 without an image asks for the display's own format. With an image the
    // same value keeps the palette, as the loading tests below show.
    auto list = attrs({{SurfaceAttr_ColorFormat, 0}, {SurfaceAttr_Width, 120}, {SurfaceAttr_Height, 160}});
    ASSERT_TRUE(s.create(list.data()));
    // The palette ownership bit is set although there is no palette yet, so it can't be used to
    // tell whether one exists.
    EXPECT_EQ(s.flags(), kKindBits | SurfaceFlag_Created | SurfaceFlag_OwnsPalette | SurfaceFlag_ColorPlane);
    ASSERT_NE(s.plane(0), nullptr);
    EXPECT_EQ(s.plane(0)->pixelFormat(), TeskFormat_R5G6B5);
    // 120 pixels of two bytes each, with no padding.
    EXPECT_EQ(s.plane(0)->pitch(), 240);
    EXPECT_EQ(s.palette(), nullptr);
    const uint8_t* p = s.plane(0)->pixels();
    EXPECT_TRUE(std::all_of(p, p + 240 * 160, [](uint8_t b) { return b == 0; }));

    SurfaceDesc d;
    // Filled with a pattern first, so a field that describe forgets to write can't pass as zero.
    std::memset(&d, 0xAB, sizeof d);
    ASSERT_TRUE(s.describe(&d));
    EXPECT_EQ(d.backend, 2u);
    EXPECT_EQ(d.memory, 0u);
    EXPECT_EQ(d.bindable, 1u);
    EXPECT_EQ(d.layout, 0u);
    EXPECT_EQ(d.width, 120);
    EXPECT_EQ(d.height, 160);
    EXPECT_EQ(d.hasColor, 1);
    EXPECT_EQ(d.hasDepth, 0);
    EXPECT_EQ(d.locked, 0);
    EXPECT_EQ(d.colorFormat, TeskFormat_R5G6B5);
    // The surface has its own plane and stands for no other surface.
    EXPECT_EQ(d.source, nullptr);

    // Makes the display point at this surface, so that the release below has something to undo.
    s.makeCurrent();
    EXPECT_EQ(world.myDisplay.myCurrent, &s);
    s.release();
    // Release puts the surface back into the state it had before create.
    EXPECT_EQ(s.flags(), kKindBits);
    EXPECT_EQ(s.plane(0), nullptr);
    // Release takes the surface off the display.
    EXPECT_EQ(world.myDisplay.myCurrent, nullptr);
}

TEST(SurfaceTest, RefusedAttributeListsLeaveTheSurfaceReleased)
{
    SurfaceWorld world;
    SoftwareSurface source;
    auto srcList =
        attrs({{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 4}, {SurfaceAttr_Height, 4}});
    ASSERT_TRUE(source.create(srcList.data()));
    // Attribute values are plain integers, so the pointer travels as a number. It is cast to the
    // Object base first because the address of a base can differ from that of the whole object.
    const uintptr_t src = reinterpret_cast<uintptr_t>(static_cast<Object*>(&source));
    // Pairs are taken in list order, and the order matters: a key colour is accepted before a
    // source surface but refused after it. Only the low byte of the primary value counts, so 0x100
    // is not primary. In the last case 20000 pixels at two bytes make a row of 40000 bytes, more
    // than a signed sixteen-bit number can hold.
    const struct {
        const char* name;
        std::vector<SurfaceAttribute> list;
        bool ok;
    } cases[] = {
        {"primary", attrs({{SurfaceAttr_Width, 4}, {SurfaceAttr_Height, 4}, {SurfaceAttr_Primary, 1}}), false},
        {"primary low byte 0", attrs({{SurfaceAttr_Width, 4}, {SurfaceAttr_Height, 4}, {SurfaceAttr_Primary, 0x100}}),
         true},
        {"orientation 7", attrs({{SurfaceAttr_Width, 4}, {SurfaceAttr_Height, 4}, {SurfaceAttr_Orientation, 7}}),
         false},
        {"key after source",
         attrs({{SurfaceAttr_SourceSurface, src},
                {SurfaceAttr_SourceType, TypeId_Surface},
                {SurfaceAttr_KeyColor, 0xFF00FF}}),
         false},
        {"key before source",
         attrs({{SurfaceAttr_KeyColor, 0xFF00FF},
                {SurfaceAttr_SourceSurface, src},
                {SurfaceAttr_SourceType, TypeId_Surface}}),
         true},
        {"image type after source", attrs({{SurfaceAttr_SourceSurface, src}, {SurfaceAttr_ImageType, DataType_Bmp}}),
         false},
        {"source type twice",
         attrs({{SurfaceAttr_SourceType, TypeId_Surface}, {SurfaceAttr_SourceType, TypeId_Surface}}), false},
        {"source of the wrong type", attrs({{SurfaceAttr_SourceSurface, src}, {SurfaceAttr_SourceType, TypeId_Object}}),
         false},
        {"source of another format",
         attrs({{SurfaceAttr_SourceSurface, src},
                {SurfaceAttr_SourceType, TypeId_Surface},
                {SurfaceAttr_ColorFormat, TeskFormat_X8R8G8B8}}),
         false},
        {"zero size", attrs({{SurfaceAttr_Width, 0}, {SurfaceAttr_Height, 4}}), false},
        {"row past the pitch field", attrs({{SurfaceAttr_Width, 20000}, {SurfaceAttr_Height, 1}}), false},
    };
    for (const auto& tc : cases) {
        // A new surface for each case, so nothing can carry over from the one before.
        SoftwareSurface s;
        EXPECT_EQ(s.create(tc.list.data()), tc.ok) << tc.name;
        if (!tc.ok) {
            // A failed create has to clean up after itself: the flags are back at the start and no
            // plane is left, even where the failing pair came after valid ones.
            EXPECT_EQ(s.flags(), kKindBits) << tc.name;
            EXPECT_EQ(s.plane(0), nullptr) << tc.name;
        }
    }
    // The accepted stand-in forwards to its source, and releasing it leaves the source alone.
    SoftwareSurface standIn;
    // No size or format is given, so both have to come from the source.
    auto list = attrs({{SurfaceAttr_SourceSurface, src}, {SurfaceAttr_SourceType, TypeId_Surface}});
    ASSERT_TRUE(standIn.create(list.data()));
    EXPECT_EQ(standIn.pixelFormat(), TeskFormat_R5G6B5);
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(standIn.size(&w, &h));
    EXPECT_EQ(w, 4u);
    void* data = nullptr;
    int32_t pitch = 0;
    standIn.lock(&data, &pitch, 0, nullptr);
    EXPECT_EQ(data, source.plane(0)->pixels());
    EXPECT_TRUE(source.isLocked());
    standIn.unlock(0);
    EXPECT_FALSE(source.isLocked());
    SurfaceDesc d{};
    ASSERT_TRUE(standIn.describe(&d));
    EXPECT_EQ(d.source, &source);
    standIn.release();
    EXPECT_NE(source.plane(0), nullptr);
}

TEST(SurfaceTest, LockRectsAndTheLockedBits)
{
    SurfaceWorld world;
    SoftwareSurface s;
    auto list = attrs({{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 25}, {SurfaceAttr_Height, 8}});
    ASSERT_TRUE(s.create(list.data()));
    // The address and pitch start with junk values, so a refused lock must be seen to clear them.
    void* data = reinterpret_cast<void*>(1);
    int32_t pitch = 7;
    // The rectangle is left, top, width and height: 10 + 20 = 30 runs past the width of 25.
    const Rect16 outside(10, 0, 20, 2);
    s.lock(&data, &pitch, 0, &outside);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(pitch, 0);
    EXPECT_FALSE(s.isLocked());
    pitch = 7;
    // With nowhere to put the address the lock is refused, yet the pitch is still cleared and no
    // lock bit is left behind.
    s.lock(nullptr, &pitch, 0, nullptr);
    EXPECT_EQ(pitch, 0);
    EXPECT_FALSE(s.isLocked());

    // Ends exactly on both edges, 5 + 20 = 25 and 3 + 5 = 8, which is still inside.
    const Rect16 inside(5, 3, 20, 5);
    s.lock(&data, &pitch, 0, &inside);
    // The address is that of the rectangle's top left pixel, 3 * 50 + 5 * 2 = 160 bytes in, while
    // the pitch stays that of the whole plane.
    EXPECT_EQ(data, s.plane(0)->pixels() + 3 * 50 + 5 * 2);
    EXPECT_EQ(pitch, 50);
    // A second lock without an unlock between. The single unlock below clears it, so the lock is a
    // bit and not a count.
    s.lock(&data, &pitch, 0, nullptr);
    EXPECT_TRUE(s.isLocked());
    s.unlock(0);
    EXPECT_FALSE(s.isLocked());

    // A negative left edge is refused even though the right edge, -1 + 2 = 1, lies inside.
    const Rect16 negative(-1, 0, 2, 2);
    EXPECT_FALSE(s.containsRect(&negative));
    EXPECT_FALSE(s.planeAddress(0, &data, &pitch, &negative));
    // Gives the same address as the lock with this rectangle did.
    EXPECT_TRUE(s.planeAddress(0, &data, &pitch, &inside));
    EXPECT_EQ(data, s.plane(0)->pixels() + 3 * 50 + 5 * 2);
}

TEST(SurfaceTest, ClearFillsTheColourPlaneAndSizesFollowTheFirstPlane)
{
    SurfaceWorld world;
    SoftwareSurface s;
    auto list = attrs({{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5},
                       {SurfaceAttr_Width, 3},
                       {SurfaceAttr_Height, 2},
                       {SurfaceAttr_DepthFormat, TeskFormat_Z32}});
    ASSERT_TRUE(s.create(list.data()));
    // Plane 0 is the colour plane and plane 1 the depth plane.
    ASSERT_NE(s.plane(1), nullptr);
    Color c;
    // Alpha comes first, then red, green and blue.
    c.setBytes(255, 0xFF, 0x80, 0x40);
    // Asks for both planes to be cleared, with a depth value that isn't zero, so a depth plane
    // that was filled would show it.
    s.clearBuffers(ClearFlag_Color | ClearFlag_Depth, &c, 0x12345678, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixelAt(s, x, y), pack565(0xFF, 0x80, 0x40));
    // No fill is registered for a Z32 plane: it keeps its zeros.
    uint32_t depth = 1;
    // The variable held 1 before the copy, so the zero checked next comes from the plane.
    std::memcpy(&depth, s.plane(1)->pixels(), 4);
    EXPECT_EQ(depth, 0u);
    SurfaceDesc d{};
    ASSERT_TRUE(s.describe(&d));
    EXPECT_EQ(d.depthFormat, TeskFormat_Z32);
    // Clearing must not leave the surface locked.
    EXPECT_FALSE(s.isLocked());

    // Format 0 in the first place means no colour plane, so the size has to come from the depth
    // plane.
    SoftwareSurface depthOnly;
    const TeskFormat formats[3] = {0, TeskFormat_Z32, 0};
    depthOnly.createDepthStencilPlanes(formats, 7, 9, false);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(depthOnly.size(&w, &h));
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 9u);
    SoftwareSurface empty;
    // The 99 shows that a surface without planes leaves the caller's width untouched when it
    // reports failure.
    w = 99;
    EXPECT_FALSE(empty.size(&w, &h));
    EXPECT_EQ(w, 99u);
}

// An 8-bit and a 24-bit BMP through create with an image stream, on the test display.
struct ImageCase {
    const char* name;
    uint16_t bits;
    // Asks for the indexes and the palette to be kept instead of converted.
    bool keep;
    bool keyed;
    TeskFormat display;
    // Whether create must succeed; when it must not, the plane format below is 0 and is not
    // compared.
    bool ok;
    TeskFormat plane;
};

TEST(SurfaceTest, ImagePlaneFormatsFollowTheDisplayKeyingAndKeepPalettised)
{
    // A plain image takes the display's format. A keyed 8-bit image gets A1R5G5B5 instead, where
    // the alpha bit tells drawn pixels from skipped ones. Keeping the palette can't be combined
    // with a key, a 24-bit image can't be keyed, and an A1R5G5B5 display has no plane format for
    // an 8-bit image.
    const ImageCase cases[] = {
        {"8-bit kept", 8, true, false, TeskFormat_R5G6B5, true, TeskFormat_P256X8R8G8B8},
        {"8-bit plain", 8, false, false, TeskFormat_R5G6B5, true, TeskFormat_R5G6B5},
        {"8-bit keyed", 8, false, true, TeskFormat_R5G6B5, true, TeskFormat_A1R5G5B5},
        {"8-bit kept and keyed", 8, true, true, TeskFormat_R5G6B5, false, 0},
        {"24-bit plain", 24, false, false, TeskFormat_R5G6B5, true, TeskFormat_R5G6B5},
        {"24-bit keyed", 24, false, true, TeskFormat_R5G6B5, false, 0},
        {"8-bit on X8R8G8B8", 8, false, false, TeskFormat_X8R8G8B8, true, TeskFormat_X8R8G8B8},
        {"24-bit on X8R8G8B8", 24, false, false, TeskFormat_X8R8G8B8, true, TeskFormat_X8R8G8B8},
        {"4-bit on X14R6G6B6", 4, false, false, TeskFormat_X14R6G6B6, true, TeskFormat_X14R6G6B6},
        {"8-bit on A1R5G5B5", 8, false, false, TeskFormat_A1R5G5B5, false, 0},
    };
    for (const ImageCase& tc : cases) {
        SurfaceWorld world;
        // Set before create, which picks the plane format from the display.
        world.myDisplay.myFormat = tc.display;
        BmpImage img;
        img.width = 3;
        img.height = 2;
        img.bitsPerPixel = tc.bits;
        if (tc.bits <= 8)
            img.palette = {0x00FF00FF, 0x00102030};
        // Both forms describe the same picture: index 0 is the magenta key and index 1 is
        // 0x102030. The pixel checks below can therefore be shared between the depths.
        img.pixels = tc.bits <= 8 ? std::vector<uint32_t>{0, 1, 1, 1, 0, 1}
                                  : std::vector<uint32_t>{0xFF00FF, 0x102030, 0x102030, 0x102030, 0xFF00FF, 0x102030};
        const std::vector<uint8_t> file = writeBmp(img);
        MemoryInputStream stream;
        stream.setBuffer(file.data(), static_cast<uint32_t>(file.size()));
        std::vector<SurfaceAttribute> list = {
            {SurfaceAttr_ImageEntry, reinterpret_cast<uintptr_t>(static_cast<DataInput*>(&stream))},
            {SurfaceAttr_ImageType, DataType_Bmp}};
        if (tc.keep)
            list.push_back({SurfaceAttr_KeepPalettised, 1});
        // The key has 0xFF in its top byte while the file's palette entry has 0, and the two must
        // still match.
        if (tc.keyed)
            list.push_back({SurfaceAttr_KeyColor, 0xFFFF00FF});
        // The zero pair ends the list, so it has to be added after the optional pairs.
        list.push_back({0, 0});
        SoftwareSurface s;
        ASSERT_EQ(s.create(list.data()), tc.ok) << tc.name;
        if (!tc.ok) {
            // A refused image must not leave a palette behind, even when the failure concerns the
            // image's format.
            EXPECT_EQ(s.palette(), nullptr) << tc.name;
            continue;
        }
        EXPECT_EQ(s.pixelFormat(), tc.plane) << tc.name;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(s.size(&w, &h));
        EXPECT_EQ(w, 3u);
        EXPECT_EQ(h, 2u);
        if (tc.plane == TeskFormat_P256X8R8G8B8) {
            ASSERT_NE(s.palette(), nullptr);
            // The file stores 0x00102030; the kept palette makes it opaque.
            EXPECT_EQ(s.palette()[1], 0xFF102030u);
            EXPECT_EQ(pixelAt(s, 1, 0), 1u);
        }
        if (tc.plane == TeskFormat_A1R5G5B5) {
            EXPECT_EQ(pixelAt(s, 0, 0), 0u);  // the key pixel is left as the zeroed plane had it
            // The channels shrink to 2, 4 and 6, so the expected value is 0x8886.
            EXPECT_EQ(pixelAt(s, 1, 0), 0x8000u | (0x10 >> 3) << 10 | (0x20 >> 3) << 5 | (0x30 >> 3));
        }
        if (tc.plane == TeskFormat_R5G6B5) {
            EXPECT_EQ(pixelAt(s, 1, 0), pack565(0x10, 0x20, 0x30)) << tc.name;
        }
    }
}

TEST(SurfaceTest, EveryOrientationCodeMatchesTheTransformModel)
{
    SurfaceWorld world;
    // 3 by 2, every pixel different.
    const std::vector<std::vector<uint32_t>> image = {{0xF80000, 0x07E000, 0x0000F8}, {0xF8F800, 0x00F8F8, 0xF800F8}};
    // Each colour differs from the others in its high bits, so all six stay different once reduced
    // to R5G6B5 and a misplaced pixel can't go unseen.
    BmpImage img;
    img.width = 3;
    img.height = 2;
    img.bitsPerPixel = 24;
    for (const auto& row : image)
        img.pixels.insert(img.pixels.end(), row.begin(), row.end());
    const std::vector<uint8_t> file = writeBmp(img);
    // Code -1: no orientation pair. {transpose, flipX, flipY} per code.
    const int table[8][4] = {{-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}, {2, 0, 1, 1},
                             {3, 1, 0, 0},  {4, 1, 1, 0}, {5, 1, 0, 1}, {6, 1, 1, 1}};
    // Builds the expected picture by simple steps for each code and compares the created surface
    // with it pixel by pixel. The reader is used upright in the first row, where no orientation is
    // given, so a wrong result there points to the image and not to the code.
    for (const auto& row : table) {
        // The model: transpose the upright image, then mirror its columns, then its rows.
        std::vector<std::vector<uint32_t>> want = image;
        // Transposing turns three columns by two rows into two columns by three rows, so a new
        // grid is needed.
        if (row[1]) {
            std::vector<std::vector<uint32_t>> t(3, std::vector<uint32_t>(2));
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c)
                    t[c][r] = image[r][c];
            want = t;
        }
        // The mirroring follows the transpose and so works on the new axes. For code 4 the red
        // pixel from the top left corner stays there through the transpose and then moves to the
        // right, to (1, 0).
        if (row[2])
            for (auto& r : want)
                std::reverse(r.begin(), r.end());
        if (row[3])
            std::reverse(want.begin(), want.end());

        MemoryInputStream stream;
        stream.setBuffer(file.data(), static_cast<uint32_t>(file.size()));
        std::vector<SurfaceAttribute> list = {
            {SurfaceAttr_ImageEntry, reinterpret_cast<uintptr_t>(static_cast<DataInput*>(&stream))},
            {SurfaceAttr_ImageType, DataType_Bmp}};
        // Codes run from 0 to 6; 7 is refused, as the attribute list test shows.
        if (row[0] >= 0)
            list.push_back({SurfaceAttr_Orientation, static_cast<uintptr_t>(row[0])});
        list.push_back({0, 0});
        SoftwareSurface s;
        ASSERT_TRUE(s.create(list.data())) << row[0];
        uint32_t w = 0, h = 0;
        s.size(&w, &h);
        // Compared before the pixels, because a wrong size would make the loops below read outside
        // the expected grid.
        ASSERT_EQ(w, want[0].size()) << row[0];
        ASSERT_EQ(h, want.size()) << row[0];
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t c = want[y][x];
                EXPECT_EQ(pixelAt(s, int(x), int(y)), pack565(c >> 16, (c >> 8) & 0xFF, c & 0xFF))
                    << "code " << row[0] << " at " << x << "," << y;
            }
    }
}

// --- loading from an archive -------------------------------------------------------------------

BmpImage paletteImage()
{
    // Pixel (x, y) holds index (y * 5 + x) % 3, so (1, 0) is 1 and (1, 2) is 11 % 3 = 2. The tests
    // below rely on these positions. A row of five bytes is padded to eight in the file, as BMP
    // rows end on four-byte boundaries.
    BmpImage img;
    img.width = 5;
    img.height = 3;
    img.bitsPerPixel = 8;
    img.palette = {0x00FF00FF, 0x00102030, 0x00405060};
    for (int i = 0; i < 15; ++i)
        img.pixels.push_back(uint32_t(i % 3));
    return img;
}

TEST(SurfaceLoadTest, ImagesLoadFromStoredAndDeflatedEntriesAndUseCountsReturnToZero)
{
    for (bool deflate : {false, true}) {
        // Each round has a world of its own, so the second can't find resources left loaded by the
        // first.
        SurfaceWorld world;
        EntryOptions options;
        options.myDeflate = deflate;
        ArchiveWriter writer;
        // The bitmap is stored once under entry 10, and both surfaces refer to it by that number.
        writer.addBmp(10, writeBmp(paletteImage()), options);
        // {6, 0xFFFFFFFF}: let the surface choose, converting the palettised image.
        writer.addSurface(11, {{SurfaceAttr_ImageEntry, 10}, {SurfaceAttr_ColorFormat, 0xFFFFFFFFu}});
        // {6, 0}: keep the palette.
        writer.addSurface(12, {{SurfaceAttr_ImageEntry, 10}, {SurfaceAttr_ColorFormat, 0}});
        ASSERT_TRUE(world.open(writer));

        Resource* converted = nullptr;
        // Load gives 3 when it has to build the resource, 4 when the resource is already loaded
        // and 0 when it fails.
        ASSERT_EQ(world.myManager->load(resourceIdOf(11), &converted), 3) << deflate;
        ASSERT_NE(converted, nullptr);
        auto* s = static_cast<Surface*>(converted->payload());
        EXPECT_EQ(s->typeId(), TypeId_Surface);
        EXPECT_EQ(s->pixelFormat(), TeskFormat_R5G6B5);
        EXPECT_EQ(pixelAt(*s, 1, 0), pack565(0x10, 0x20, 0x30));
        // Checks the third row as well, so padding counted wrongly between rows would show.
        EXPECT_EQ(pixelAt(*s, 1, 2), pack565(0x40, 0x50, 0x60));

        Resource* kept = nullptr;
        ASSERT_EQ(world.myManager->load(resourceIdOf(12), &kept), 3);
        auto* k = static_cast<SurfaceBase*>(static_cast<Surface*>(kept->payload()));
        EXPECT_EQ(k->pixelFormat(), TeskFormat_P256X8R8G8B8);
        ASSERT_NE(k->palette(), nullptr);
        EXPECT_EQ(k->palette()[2], 0xFF405060u);
        // The kept surface holds indexes, so the pixel reads as 0 here and not as a colour.
        EXPECT_EQ(pixelAt(*k, 4, 1), uint32_t(9 % 3));

        Resource* again = nullptr;
        // The second load shares the resource that is already there and raises its use count to 2.
        ASSERT_EQ(world.myManager->load(resourceIdOf(11), &again), 4);
        EXPECT_EQ(again->useCount(), 2);
        // The first release just lowers the count, so the pointer may still be read on the next
        // line. After the second the resource is gone and the pointers to it must not be used.
        EXPECT_TRUE(world.myManager->releaseById(resourceIdOf(11)));
        EXPECT_EQ(again->useCount(), 1);
        EXPECT_TRUE(world.myManager->releaseById(resourceIdOf(11)));
        EXPECT_TRUE(world.myManager->releaseById(resourceIdOf(12)));
        Resource* gone = nullptr;
        // Neither surface can be found any more, so loading them left no hidden use behind.
        EXPECT_FALSE(world.myManager->get(resourceIdOf(11), &gone));
        EXPECT_FALSE(world.myManager->get(resourceIdOf(12), &gone));
    }
}

TEST(SurfaceLoadTest, PaletteAndSourceResourcesAreUsedOnlyWhenLoaded)
{
    SurfaceWorld world;
    ArchiveWriter writer;
    writer.addBmp(10, writeBmp(paletteImage()));
    // Shorter than the three colours of the image on purpose: index 2 has no entry of its own.
    writer.addPalette(20, {0x00000000, 0x00AABBCC});  // two entries only
    writer.addSurface(
        11, {{SurfaceAttr_ImageEntry, 10}, {SurfaceAttr_ColorFormat, 0}, {SurfaceAttr_Palette, resourceIdOf(20)}});
    writer.addSurface(13,
                      {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 2}, {SurfaceAttr_Height, 2}});
    writer.addSurface(14, {{SurfaceAttr_SourceSurface, resourceIdOf(13)}});
    // Has both a source and an image, for the refusal at the end of the test.
    writer.addSurface(15, {{SurfaceAttr_SourceSurface, resourceIdOf(13)}, {SurfaceAttr_ImageEntry, 10}});
    ASSERT_TRUE(world.open(writer));

    // Without the palette loaded the pair is dropped and the image's own palette is read.
    Resource* r = nullptr;
    ASSERT_EQ(world.myManager->load(resourceIdOf(11), &r), 3);
    auto* own = static_cast<SurfaceBase*>(static_cast<Surface*>(r->payload()));
    EXPECT_EQ(own->palette()[1], 0xFF102030u);
    // Has to go before the second attempt, which would otherwise get this same surface back and
    // never look at the palette.
    world.myManager->releaseById(resourceIdOf(11));

    Resource* pal = nullptr;
    // Loading a surface does not load the palette it names, so the palette has to be there first.
    ASSERT_EQ(world.myManager->load(resourceIdOf(20), &pal), 3);
    ASSERT_EQ(world.myManager->load(resourceIdOf(11), &r), 3);
    auto* shared = static_cast<SurfaceBase*>(static_cast<Surface*>(r->payload()));
    // The surface has its own full copy of the two entries; the image's palette is skipped.
    ASSERT_NE(shared->palette(), nullptr);
    // The copy belongs to the surface, so the two can be released independently of each other.
    EXPECT_NE(shared->palette(), static_cast<Palette*>(pal->payload())->myEntries);
    // The palette entry 0x00AABBCC has been made opaque in the copy.
    EXPECT_EQ(shared->palette()[1], 0xFFAABBCCu);
    // The image names three entries: they are made opaque; the rest of the copy stays zero.
    EXPECT_EQ(shared->palette()[2], 0xFF000000u);
    EXPECT_EQ(shared->palette()[3], 0u);
    world.myManager->releaseById(resourceIdOf(11));
    world.myManager->releaseById(resourceIdOf(20));

    // A source that is not loaded leaves no source: the stand-in has nothing to stand for.
    EXPECT_EQ(world.myManager->load(resourceIdOf(14), &r), 0);
    Resource* target = nullptr;
    ASSERT_EQ(world.myManager->load(resourceIdOf(13), &target), 3);
    ASSERT_EQ(world.myManager->load(resourceIdOf(14), &r), 3);
    auto* standIn = static_cast<Surface*>(r->payload());
    SurfaceDesc d{};
    ASSERT_TRUE(standIn->describe(&d));
    EXPECT_EQ(d.source, target->payload());
    world.myManager->releaseById(resourceIdOf(14));
    // An image and a source together are refused.
    EXPECT_EQ(world.myManager->load(resourceIdOf(15), &r), 0);
    world.myManager->releaseById(resourceIdOf(13));
}

TEST(SurfaceLoadTest, LoadRefusesEmptyForeignOversizedAndUnopenableInput)
{
    SurfaceWorld world;
    ArchiveWriter writer;
    // The archive holds entry 30 only, so the image entry 77 used below can't be opened.
    writer.addBlob(30, {1, 2, 3});
    ASSERT_TRUE(world.open(writer));
    // Raw pairs of attribute number and value: 1 is the width, 2 the height and 6 the colour
    // format, where 0 again asks for the display's format.
    const Bytes frame = surfacePayload({{6, 0}, {4, 0}, {1, 160}, {2, 120}});
    // Each case loads straight into a surface, without the manager. Both surface types are
    // accepted and give a software surface, while a bitmap type is refused although the bytes are
    // the same. Twelve pairs are the most that a list may hold.
    const struct {
        const char* name;
        Bytes bytes;
        uint32_t type;
        bool ok;
    } cases[] = {
        {"frame target", frame, DataType_SurfaceSoftware1, true},
        {"other surface type", frame, DataType_SurfaceNative0, true},
        {"empty", {}, DataType_SurfaceSoftware1, false},
        {"foreign type", frame, DataType_Bmp, false},
        {"thirteen pairs", surfacePayload(std::vector<std::pair<uint32_t, uint32_t>>(13, {1, 4})),
         DataType_SurfaceSoftware1, false},
        {"twelve pairs",
         [] {
             // Ten widths, a height and a format make exactly twelve pairs. Repeating the width is
             // allowed, unlike repeating the source type.
             std::vector<std::pair<uint32_t, uint32_t>> p(10, {1, 4});
             p.push_back({2, 4});
             p.push_back({6, TeskFormat_R5G6B5});
             return surfacePayload(p);
         }(),
         DataType_SurfaceSoftware1, true},
        {"missing entry", surfacePayload({{SurfaceAttr_ImageEntry, 77}}), DataType_SurfaceSoftware1, false},
        {"primary", surfacePayload({{1, 4}, {2, 4}, {3, 1}}), DataType_SurfaceSoftware1, false},
    };
    for (const auto& tc : cases) {
        MemoryInputStream stream;
        stream.setBuffer(tc.bytes.data(), static_cast<uint32_t>(tc.bytes.size()));
        SoftwareSurface s;
        // The primary case is refused here just as it is when the list goes to create directly.
        EXPECT_EQ(s.load(&stream, tc.type), tc.ok) << tc.name;
        // Compared as a string, by content, because comparing two character pointers would compare
        // addresses.
        if (tc.ok && std::string(tc.name) == "frame target") {
            SurfaceDesc d{};
            ASSERT_TRUE(s.describe(&d));
            // 160 wide by 120 high, the other way round from the frame target created in the first
            // test.
            EXPECT_EQ(d.width, 160);
            EXPECT_EQ(d.colorFormat, TeskFormat_R5G6B5);
        }
    }
}

}  // namespace

namespace {

TEST(SurfaceLoadTest, BitmapResourcesHoldAReaderOverTheWholeFile)
{
    SurfaceWorld world;
    ArchiveWriter writer;
    EntryOptions deflated;
    // The entry is deflated, so the reader can only work if it is given the inflated bytes.
    deflated.myDeflate = true;
    writer.addBmp(40, writeBmp(paletteImage()), deflated);
    ASSERT_TRUE(world.open(writer));
    Resource* r = nullptr;
    ASSERT_EQ(world.myManager->load(resourceIdOf(40), &r), 3);
    // Goes through Object first, so the step down to BmpReader starts from the right base.
    auto* reader = static_cast<BmpReader*>(static_cast<Object*>(r->payload()));
    ASSERT_NE(reader->topRow(), nullptr);
    // The five-byte rows are padded to eight, and the file stores them bottom row first. The top
    // row therefore lies last, and each row further down is found eight bytes earlier.
    EXPECT_EQ(reader->stride(), -8);
    BmpPixelCursor cursor;
    // Column 2 of row 1 is pixel 1 * 5 + 2 = 7, which holds index 1.
    reader->pixelCursor(&cursor, 2, 1);
    EXPECT_EQ(cursor.index(), 7 % 3);
    // The top byte is masked off, so just the colour counts.
    EXPECT_EQ(cursor.color() & 0xFFFFFF, 0x102030u);
    // The reader belongs to the resource, so neither it nor the cursor may be used after this.
    EXPECT_TRUE(world.myManager->releaseById(resourceIdOf(40)));
}

}  // namespace
