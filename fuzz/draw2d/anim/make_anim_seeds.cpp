// Writes seed animation resources (sheet rectangles in both sizes, icons, separate images,
// frames with boxes, sequences) for the fuzzer.
#include "tools/writer/ArchiveWriter.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

using Entry = AnimationWriter::Entry;

AnimationWriter framesAndSequences(AnimationWriter w)
{
    w.frame({Entry{0, 0, 0}, Entry{1, 2, 1}}).frame({Entry{1, -3, 2}}, AnimationWriter::Box{-1, -2, 9, 7});
    w.frame({Entry{0, 1, 1}}, AnimationWriter::Box{0, 0, 1, 1}).reference(2, 3);
    w.sequence({{0, 100}, {1, 50}, {2, 0}}).sequence({{2, -4}});
    return w;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    // Even sizes load against the 64 x 32 sheet, odd sizes against the 300 x 20 one.
    AnimationWriter small;
    small.rect(0, 0, 4, 4).rect(4, 4, 8, 8).part(0, 0).part(1, 3);
    AnimationWriter large;
    large.largeSheet(true).wide(true).rect(200, 0, 90, 20).rect(0, 0, 4, 4).part(0, 5).part(1, 6);
    AnimationWriter icons;
    icons.icon(0x42AF9837).icon(0x77).iconRegion(0).rect(1, 1, 2, 2).iconRegion(1).part(0, 0).part(1, 0).part(2, 0);
    AnimationWriter separate;
    separate.mode(0).imageId(0x03000014).imageId(0x03000099).part(0, 0).part(1, 0);
    bool ok = true;
    int n = 0;
    for (const AnimationWriter& w : {small, large, icons, separate}) {
        Bytes bytes = framesAndSequences(w).build();
        // Pad so that the sheet the harness picks matches the rectangle size.
        const bool wantsLarge = n == 1;
        if ((bytes.size() % 2 == 1) != wantsLarge)
            bytes.push_back(0);
        ok = writeFile(dir + "/seed" + std::to_string(n++), bytes) && ok;
    }
    return ok ? 0 : 1;
}
