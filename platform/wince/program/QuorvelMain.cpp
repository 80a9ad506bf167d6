// The program "quorvel": the Windows CE host driving the real game root.
//
// The host makes its root through the factory set here (the game's createGameRoot), whose
// controller plays levels through the level library's world, and maps keys through the root's
// "device.conf" remap table and number-pad switch. When the start
// fails because of the data archive, the program says which file it looked for and where.
#include "game/GameRoot.h"
#include "level/ControllerLevelWorld.h"
#include "platform/ceapi/ceWindow.h"
#include "platform/wince/WinCEHost.h"
#include "platform/wince/WinMain.h"

#include <cstdio>
#include <string>

namespace {

GameRootBase* makeRoot() { return createGameRoot(); }

void rootKeyRemap(const GameRootBase* base, KeyRemap& out)
{
    const GameRoot* root = dynamic_cast<const GameRoot*>(base);
    if (root == nullptr) {
        return;
    }
    out.myPairs = root->keyRemapTable();
    out.myCount = root->keyRemapTable() != nullptr ? root->keyRemapCount() : 0;
    out.myNumpadDisabled = root->numpadDisabled();
}

std::string narrow(const char16_t* text)
{
    std::string out;
    for (int32_t i = 0; text != nullptr && text[i] != 0; ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    // The substitute hands paths over with either separator; show the system's own.
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

void explainFailure()
{
    const std::string path = narrow(lastArchivePath());
    switch (lastInitFailure()) {
    case InitFailure_ArchiveMissing:
        std::fprintf(stderr,
                     "quorvel: the data archive \"quorvel.big\" was not found: looked for %s\n"
                     "quorvel: put the archive there, or point QUORVEL_APP_DIR at the directory that holds it\n",
                     path.c_str());
        break;
    case InitFailure_ArchiveOpen:
        std::fprintf(stderr, "quorvel: %s is not a data archive (its header or tables do not read)\n", path.c_str());
        break;
    case InitFailure_ArchiveDirectory:
        std::fprintf(stderr, "quorvel: %s is not a usable data archive (its directory cannot be read)\n", path.c_str());
        break;
    case InitFailure_NoMemory: std::fprintf(stderr, "quorvel: out of memory while starting\n"); break;
    case InitFailure_None: break;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    setGameRootFactory(makeRoot);
    // The controller makes its level world through this factory when the root builds it.
    ControllerLevelWorld::install();
    setKeyRemapSource(rootKeyRemap);
    const int code = ceRunWinMain(argc, argv, WinMain);
    if (code != 0) {
        explainFailure();
    }
    return code;
}
