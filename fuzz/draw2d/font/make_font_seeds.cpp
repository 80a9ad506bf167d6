// Writes seed font resources (both record formats, specials, a cut resource) for the fuzzer.
#include "tools/writer/ArchiveWriter.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The returned stream state covers a failed open as well as a failed write, because a stream that
// did not open stays in the failed state.
bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

FontWriter font(int8_t format)
{
    FontWriter w;
    w.format(format).metrics(8, 2, 1);
    // The second argument grows by 2 per character: 'A' lies 17 codes after '0' and gets 34, 'z'
    // lies 74 after it and gets 148.
    for (uint16_t c = u'0'; c <= u'z'; ++c)
        w.glyph(c, static_cast<int16_t>(2 * (c - u'0')), 0, 6, 8, 0, 0, 6);
    w.glyph(0x8000, 100, 10, 4, 4, 1, 1, 5);
    w.special(u' ', 3).special(0x4E00, 8);
    return w;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    Bytes cut = font(0).build();
    // Keeps only the first half of the format 0 bytes, so the data ends early.
    cut.resize(cut.size() / 2);
    bool ok = writeFile(dir + "/plain", font(0).build());
    // The write stands left of && so that it still runs after an earlier failure.
    ok = writeFile(dir + "/utf", font(2).build()) && ok;
    ok = writeFile(dir + "/cut", cut) && ok;
    ok = writeFile(dir + "/negative", font(0).counts(-3, 2).build()) && ok;
    return ok ? 0 : 1;
}
