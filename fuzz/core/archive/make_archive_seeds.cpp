// Writes the seed corpus of the archive fuzz target: small archives of every entry kind, stored
// and deflated, with plain keys and with ranges. Arguments: output folder, Ogg Vorbis fixture.
#include "tools/writer/ArchiveWriter.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

void writeSeed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ArchiveWriter gameLike(bool ranges, bool deflate, const Bytes& ogg)
{
    EntryOptions options;
    options.myDeflate = deflate;
    PackWriter english;
    english.addText(1, u"Play", true, options).addText(2, u"Quit", false);
    PackWriter wide(0x8000 | 0x4000 | 0x2000);
    wide.addText(1, u"Spielen", false).add(2, Bytes{1, 2, 3}, 0x374F8659u, options);
    DirectoryWriter directory;
    directory.alias(0x03000010u).alias(0x03000011u).languageSizes(2, 8);
    directory.language(0x0A000005u, u"English").language(0x0A000006u, u"Deutsch");
    directory.pack(0x0A000005u).pack(0x0A000006u);
    ArchiveWriter w;
    w.useRanges(ranges)
        .addDirectory(directory, options)
        .addBlob(0x10, Bytes(300, 0x41), options)
        .addIntList(0x11, {1, 2, 3}, options)
        .addPack(5, english, options)
        .addPack(6, wide)
        .addText(0x12, u"text", true);
    if (!ogg.empty())
        w.addSound(0x13, ogg);
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    const Bytes ogg = argc > 2 ? readFileBytes(argv[2]) : Bytes();
    writeSeed(folder, "empty.big", ArchiveWriter().build());
    writeSeed(folder, "plain_stored.big", gameLike(false, false, Bytes()).build());
    writeSeed(folder, "plain_deflated.big", gameLike(false, true, Bytes()).build());
    writeSeed(folder, "ranges_stored.big", gameLike(true, false, Bytes()).build());
    writeSeed(folder, "ranges_deflated.big", gameLike(true, true, Bytes()).build());
    writeSeed(folder, "with_sound.big", gameLike(false, false, ogg).build());
    EntryOptions longHeader;
    longHeader.myHeaderLength = 9;
    writeSeed(folder, "long_header.big", ArchiveWriter().addBlob(1, Bytes{9, 8, 7}, longHeader).build());
    return 0;
}
