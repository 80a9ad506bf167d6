// Writes the seeds of the span draw fuzz target: each committed record followed by control bytes
// that draw a large shape through each entry (2D polygon and rectangles, the image quad, the
// strips, indexed and independent 3D polygons). Arguments: output folder, then record files.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// mode, clip (4), colour (4), depth test and write, eight span parameters.
Bytes common(uint8_t mode)
{
    Bytes c = {mode, 0, 0, 0, 0, 255, 200, 100, 50, 0, 1};
    c.insert(c.end(), 8, 0x40);
    return c;
}

// Modes 0 to 6 pick the entry; mode 9 is the image quad again, from a palettised texture.
Bytes control(uint8_t mode)
{
    Bytes c = common(mode);
    const uint8_t entry = mode % 7;
    if (entry == 0) {
        // Four corners from about (0, 0) to (30, 30) pixels, identity matrix, no flip.
        const Bytes square = {1, 0, 0, 120, 0, 120, 120, 0, 120, 0, 0, 0, 0, 0};
        c.insert(c.end(), square.begin(), square.end());
    } else if (entry == 1) {
        // Two rectangles given by opposite corners.
        const Bytes rects = {1, 0, 0, 120, 100, 20, 40, 100, 120, 0, 0, 0, 0, 0};
        c.insert(c.end(), rects.begin(), rects.end());
    } else if (entry == 2) {
        // A 32 x 32 texture over a 30 x 30 quad.
        const Bytes image = {5, 5, static_cast<uint8_t>(mode == 9 ? 2 : 0), 0, 0, 128, 128, 0, 128, 128, 0, 29, 29,
                             0, 7};
        c.insert(c.end(), image.begin(), image.end());
    } else {
        // Four vertices of a square in front of the viewer, in perspective; indices for the
        // indexed entry.
        const Bytes square = {1, 0xFA, 0xFA, 16, 0, 6, 0xFA, 16, 0, 0xFA, 6, 16, 0, 6, 6, 16, 0,
                              1, 0,    0,    1,  2, 1, 2,    3,  0, 1,    2, 3,  0, 2, 3, 0};
        c.insert(c.end(), square.begin(), square.end());
    }
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 1;
    }
    const std::string folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const Bytes record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (record.empty()) {
            continue;
        }
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        for (uint8_t mode : {0, 1, 2, 3, 4, 5, 6, 9}) {
            Bytes seed = record;
            const Bytes c = control(mode);
            seed.insert(seed.end(), c.begin(), c.end());
            std::ofstream out(folder + "/" + name + "." + std::to_string(mode), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        }
    }
    return 0;
}
