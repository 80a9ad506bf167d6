// Writes the seed corpus of the archive fuzz target: small archives of every entry kind, stored
// and deflated, with plain keys and with ranges. Arguments: output folder, Ogg Vorbis fixture,
// folder of the committed span-routine records.
#include "surface/PixelFormat.h"
#include "surface/Surface.h"
#include "tools/writer/ArchiveWriter.h"
#include "tools/writer/ImageWriter.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Binary mode keeps 0x0A bytes from being expanded where the platform translates line ends, which
// would shift the offsets in the archive. An earlier seed of the same name is overwritten.
void writeSeed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Only the entries given options follow deflate; the others keep the writer's defaults, so one
// archive can mix both kinds of storage.
ArchiveWriter gameLike(bool ranges, bool deflate, const Bytes& ogg)
{
    EntryOptions options;
    options.myDeflate = deflate;
    PackWriter english;
    english.addText(1, u"Play", true, options).addText(2, u"Quit", false);
    PackWriter wide(0x8000 | 0x4000 | 0x2000);
    wide.addText(1, u"Spielen", false).add(2, Bytes{1, 2, 3}, 0x374F8659u, options);
    DirectoryWriter directory;
    // The ids here refer to entries added below by their low bits: 0x03000010 and 0x03000011 are
    // the blob and the integer list, 0x0A000005 and 0x0A000006 the packs at keys 5 and 6. A
    // changed key must change in both places.
    directory.alias(0x03000010u).alias(0x03000011u).languageSizes(2, 8);
    directory.language(0x0A000005u, u"English").language(0x0A000006u, u"Deutsch");
    directory.pack(0x0A000005u).pack(0x0A000006u);
    ArchiveWriter w;
    // Keys 5 and 6 and keys 0x10 to 0x12 form two consecutive runs, which gives the range table
    // more than one range to describe.
    w.useRanges(ranges)
        .addDirectory(directory, options)
        .addBlob(0x10, Bytes(300, 0x41), options)
        .addIntList(0x11, {1, 2, 3}, options)
        .addPack(5, english, options)
        .addPack(6, wide)
        .addText(0x12, u"text", true);
    // Without a fixture key 0x13 is left out, and with_sound.big then has the same content as
    // plain_stored.big.
    if (!ogg.empty())
        w.addSound(0x13, ogg);
    return w;
}

// Bitmaps of each depth, a palette, surfaces made from them (converted, kept palettised, with
// the palette resource, as a stand-in) and one span-routine set with one record.
ArchiveWriter imagesAndSpans(bool deflate, const Bytes& record)
{
    EntryOptions options;
    options.myDeflate = deflate;
    // Five pixels to a row leave padding in the file, since BMP rows are multiples of four bytes:
    // 5 bytes become 8 here, and at 4 bits per pixel 3 bytes become 4.
    BmpImage eight;
    eight.width = 5;
    eight.height = 3;
    eight.palette = {0x00FF00FF, 0x00102030, 0x00405060};
    // The indices run 0, 1, 2, 0, 1 and so on over the 5 x 3 pixels, so each stays inside the
    // three-colour palette.
    for (int i = 0; i < 15; ++i)
        eight.pixels.push_back(static_cast<uint32_t>(i % 3));
    // The copied pixels remain valid at 4 bits because no index exceeds 2.
    BmpImage four = eight;
    four.bitsPerPixel = 4;
    four.topDown = true;
    BmpImage rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.bitsPerPixel = 24;
    rgb.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0x405060, 0x708090};
    ArchiveWriter w;
    // Image entries are named by bare key (0x10), but the palette and the source surface by full
    // id (0x03000013, 0x03000017). Surface 0x17 has no image, only a format and a size, and is the
    // source of 0x18.
    w.addDirectory(DirectoryWriter())
        .addBmp(0x10, writeBmp(eight), options)
        .addBmp(0x11, writeBmp(four))
        .addBmp(0x12, writeBmp(rgb), options)
        .addPalette(0x13, {0x00000000, 0x00AABBCC})
        .addSurface(0x14, {{SurfaceAttr_ImageEntry, 0x10}, {SurfaceAttr_ColorFormat, 0xFFFFFFFFu}})
        .addSurface(0x15,
                    {{SurfaceAttr_ImageEntry, 0x11}, {SurfaceAttr_ColorFormat, 0}, {SurfaceAttr_Palette, 0x03000013u}})
        .addSurface(0x16, {{SurfaceAttr_ImageEntry, 0x10}, {SurfaceAttr_KeyColor, 0xFF00FF}})
        .addSurface(0x19, {{SurfaceAttr_ImageEntry, 0x12}, {SurfaceAttr_Orientation, 3}})
        .addSurface(0x17,
                    {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 4}, {SurfaceAttr_Height, 4}})
        .addSurface(0x18, {{SurfaceAttr_SourceSurface, 0x03000017u}});
    const uint8_t header[3] = {1, 2, 3};
    w.addSpanRoutineSet(0x20, spanRoutineSetPayload(header, {9, 9}));
    // The set at 0x20 is written with or without a record; only entry 0x21 depends on it.
    if (!record.empty())
        w.addSpanRoutine(0x21, record, options);
    return w;
}

}  // namespace

// Only the output folder is required. A missing fixture or record folder becomes empty bytes, and
// the builders leave out the entry that needs it.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    const Bytes ogg = argc > 2 ? readFileBytes(argv[2]) : Bytes();
    writeSeed(folder, "empty.big", ArchiveWriter().build());
    // These four cross plain keys and ranges with stored and deflated entries, all without sound.
    writeSeed(folder, "plain_stored.big", gameLike(false, false, Bytes()).build());
    writeSeed(folder, "plain_deflated.big", gameLike(false, true, Bytes()).build());
    writeSeed(folder, "ranges_stored.big", gameLike(true, false, Bytes()).build());
    writeSeed(folder, "ranges_deflated.big", gameLike(true, true, Bytes()).build());
    writeSeed(folder, "with_sound.big", gameLike(false, false, ogg).build());
    EntryOptions longHeader;
    longHeader.myHeaderLength = 9;
    writeSeed(folder, "long_header.big", ArchiveWriter().addBlob(1, Bytes{9, 8, 7}, longHeader).build());
    const Bytes record = argc > 3 ? readFileBytes(std::string(argv[3]) + "/flat_fill_r5g6b5.span") : Bytes();
    writeSeed(folder, "images_spans_stored.big", imagesAndSpans(false, record).build());
    writeSeed(folder, "images_spans_deflated.big", imagesAndSpans(true, record).build());
    return 0;
}
