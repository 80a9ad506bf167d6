// Writes seed levels (every theme, pieces that make zones, steel, traps, skills) for the fuzzer.
#include "fuzz/level/load/level_input.h"
#include "tools/writer/LevelBuilder.h"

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    const LevelArt art = {"################", "#..............#", "#....######....#", "#..............#",
                          "################"};
    // Solid and 6 x 4, the size of surface 670 in the fuzz target's archive.
    const LevelArt stencil = {"######", "######", "######", "######"};
    int n = 0;
    for (int8_t theme = 0; theme < 3; ++theme) {
        LevelBuilder b;
        // The second skill follows the theme, so the three seeds carry skills 6, 7 and 8 beside
        // skill 3.
        b.theme(theme).creatures(5).skill(3, 2).skill(static_cast<int8_t>(6 + theme), 1).terrain(art);
        b.piece(1, 0, 0).piece(24, 32, 0).piece(27, 0, 32).entrance(4, 3).exit(10, 3);
        // Theme 1 takes object 7 where the other themes take object 6; the remaining objects are
        // the same in each seed.
        b.object(static_cast<int8_t>(theme == 1 ? 7 : 6), 2, 1).object(5, 3, 3).object(3, 0, 0).object(11, 1, 1);
        // The braces fill LevelInput in declaration order. All four members have the same type, so
        // a swapped pair would compile and give a wrong seed.
        const Bytes seed = joinLevelInput({b.description(), b.objects(), stencilPayload(stencil), b.mask()});
        if (!writeFile(dir + "/seed" + std::to_string(n++), seed))
            return 1;
    }
    // The smallest case: one solid cell with an entrance on it and no exit, pieces or objects
    // added. The loop leaves n at 3, so this becomes seed3.
    LevelBuilder bare;
    bare.terrain({"#"}).entrance(0, 0);
    return writeFile(dir + "/seed" + std::to_string(n),
                     joinLevelInput({bare.description(), bare.objects(), stencilPayload(stencil), bare.mask()}))
               ? 0
               : 1;
}
