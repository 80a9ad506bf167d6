// Files written by Pillow and ImageMagick (tests/fixtures/images, made by make_fixtures.py)
// decode to the pixels those tools report, converted to the plane format: R5G6B5 plain,
// A1R5G5B5 with the magenta key (key pixels left unwritten), palette indices kept.
#include "core/base/Memory.h"
#include "core/streams/MemoryInputStream.h"
#include "surface/ImageSource.h"
#include "surface/PixelBuffer.h"
#include "surface/PixelChannels.h"
#include "surface/Surface.h"
#include "tools/writer/ArchiveWriter.h"
#include "tests/surface/surface_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// One tool's report for one fixture. comparePlane looks pixels up as y * width + x, so rgb must
// hold at least width * height values.
struct Reference {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // row-major from the top
};

Bytes fixture(const std::string& name) { return readFileBytes(std::string(QV_IMAGE_FIXTURE_DIR) + "/" + name); }

// Parses the text file beside the fixture: width and height in decimal, then one hexadecimal word
// per pixel until the text ends.
Reference reference(const std::string& name)
{
    const Bytes text = fixture(name + ".txt");
    std::istringstream in(std::string(text.begin(), text.end()));
    Reference r;
    in >> r.width >> r.height;
    // The stream stays in decimal mode for the two sizes, so pixel words are taken as strings and
    // converted in base 16 by stoul.
    std::string word;
    while (in >> word)
        r.rgb.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
    return r;
}

enum class Mode { Plain, Keyed, Kept };

// Gives the plane value a reference pixel should decode to. The before argument is what the plane
// held beforehand, and it comes back only for a magenta pixel in Keyed mode.
uint32_t expected(uint32_t rgb, Mode mode, uint32_t before)
{
    const uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (mode == Mode::Keyed) {
        // Five bits per channel under a set alpha bit: 0xFF8000 gives 31, 16 and 0, so 0x8000 |
        // 0x7C00 | 0x0200 = 0xFE00.
        return rgb == 0xFF00FF ? before : 0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    }
    return pack565(r, g, b);
}

// Checks a decoded plane against the tool's pixels.
void comparePlane(const PixelBuffer& plane, const uint32_t* palette, const Reference& ref, Mode mode,
                  const std::string& name)
{
    // A failed ASSERT leaves only this helper, which keeps the loops below from running over a
    // plane of another size; the calling test carries on.
    ASSERT_EQ(plane.width(), ref.width) << name;
    ASSERT_EQ(plane.height(), ref.height) << name;
    const uint32_t bpp = teskBytesPerPixel(plane.pixelFormat());
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            // Cleared first because memcpy fills only bpp bytes of it, one for a palette index and
            // two for a 16-bit pixel.
            uint32_t v = 0;
            std::memcpy(&v, plane.pixels() + y * plane.pitch() + x * int(bpp), bpp);
            const uint32_t want = ref.rgb[size_t(y * ref.width + x)];
            if (mode == Mode::Kept) {
                ASSERT_NE(palette, nullptr);
                // The plane holds indices here, so the colour is looked up first. The alpha byte
                // is masked off because the reference words carry only RGB.
                EXPECT_EQ(palette[v] & 0xFFFFFF, want) << name << " at " << x << "," << y;
            } else {
                EXPECT_EQ(v, expected(want, mode, 0)) << name << " at " << x << "," << y;
            }
        }
}

const char* const kBmpFixtures[] = {"pil_rgb24_7x5.bmp",  "pil_pal8_7x5.bmp",      "im_pal4_5x3.bmp",
                                    "im_pal8_v5_9x4.bmp", "topdown_rgb24_7x5.bmp", "topdown_pal8_7x5.bmp"};

TEST(BmpFixtureTest, ToolWrittenFilesDecodeThroughSurfacesFromAnArchive)
{
    // The same checks run with the deflate option off and on, so the surfaces must not depend on
    // how the entry was stored.
    for (bool deflate : {false, true}) {
        SurfaceWorld world;
        ArchiveWriter writer;
        EntryOptions options;
        options.myDeflate = deflate;
        // Each fixture takes four keys in a row: the BMP at key, then its Plain, Kept and Keyed
        // surfaces at key + 1, + 2 and + 3. The first fixture uses 100 to 103, the second 104 to
        // 107.
        uint16_t key = 100;
        for (const char* name : kBmpFixtures) {
            const Bytes file = fixture(name);
            ASSERT_FALSE(file.empty()) << name;
            writer.addBmp(key, file, options);
            writer.addSurface(uint16_t(key + 1),
                              {{SurfaceAttr_ImageEntry, key}, {SurfaceAttr_ColorFormat, 0xFFFFFFFFu}});
            writer.addSurface(uint16_t(key + 2), {{SurfaceAttr_ImageEntry, key}, {SurfaceAttr_ColorFormat, 0}});
            writer.addSurface(uint16_t(key + 3), {{SurfaceAttr_ImageEntry, key},
                                                  {SurfaceAttr_ColorFormat, 0xFFFFFFFFu},
                                                  {SurfaceAttr_KeyColor, 0xFFFF00FF}});
            key = uint16_t(key + 4);
        }
        ASSERT_TRUE(world.open(writer));
        // Restarts at the writer loop's first key. Both loops must walk the fixtures in the same
        // order and step by four, or the ids would point at another image.
        key = 100;
        for (const char* name : kBmpFixtures) {
            const Reference ref = reference(name);
            const bool truecolour = std::string(name).find("rgb24") != std::string::npos;
            for (Mode mode : {Mode::Plain, Mode::Kept, Mode::Keyed}) {
                // Turns the mode into the offset used when writing: Plain adds 1, Kept 1 + 1 = 2,
                // Keyed 1 + 2 = 3.
                const uint32_t id =
                    resourceIdOf(uint16_t(key + 1 + int(mode == Mode::Kept) + 2 * int(mode == Mode::Keyed)));
                Resource* r = nullptr;
                const int32_t result = world.myManager->load(id, &r);
                if (truecolour && mode == Mode::Keyed) {
                    // No routine decodes R8G8B8 into A1R5G5B5.
                    EXPECT_EQ(result, 0) << name;
                    continue;
                }
                ASSERT_EQ(result, 3) << name << " mode " << int(mode) << " deflate " << deflate;
                auto* s = static_cast<SurfaceBase*>(static_cast<Surface*>(r->payload()));
                // A 24-bit file has no palette to keep, so its Kept surface is expected in R5G6B5
                // like the Plain one.
                const Mode check = truecolour && mode == Mode::Kept ? Mode::Plain : mode;
                comparePlane(*s->plane(0), s->palette(), ref, check, name);
                EXPECT_TRUE(world.myManager->releaseById(id));
            }
            key = uint16_t(key + 4);
        }
    }
}

// Calls decodePng on a plane directly, with no archive or surface between, so the format table has
// to be filled by hand first.
TEST(PngFixtureTest, ToolWrittenFilesDecodeToTheToolsPixels)
{
    TestRoot root;
    registerBlitters();
    for (const char* name : {"im_rgb8_7x5.png", "im_pal8_7x5.png", "im_pal4_5x3.png"}) {
        const Bytes file = fixture(name);
        ASSERT_FALSE(file.empty()) << name;
        const Reference ref = reference(name);
        const bool truecolour = std::string(name).find("rgb8") != std::string::npos;
        for (Mode mode : {Mode::Plain, Mode::Kept, Mode::Keyed}) {
            // The truecolour image is checked in Plain mode only; the two palette images go
            // through all three modes.
            if (truecolour && mode != Mode::Plain)
                continue;
            MemoryInputStream stream;
            stream.setBuffer(file.data(), static_cast<uint32_t>(file.size()));
            ImageSource src;
            src.stream = &stream;
            // The key colour is set in all modes, and this flag tells whether it applies.
            src.hasKeyColor = mode == Mode::Keyed;
            src.keyColor = 0xFFFF00FF;
            ASSERT_TRUE(fillImageFormatTable(&src, TeskFormat_R5G6B5, mode == Mode::Kept, mode == Mode::Keyed));
            PixelBuffer plane;
            uint32_t* palette = nullptr;
            uint32_t scratch[256];
            ASSERT_TRUE(plane.decodePng(scratch, &palette, &src, PitchMode_Natural, 0, nullptr)) << name << int(mode);
            comparePlane(plane, palette, ref, mode, name);
            // The palette handed out by decodePng belongs to the caller, so it is freed once per
            // mode, after the comparison has read it.
            memFreeBlock(palette);
        }
    }
}

}  // namespace
