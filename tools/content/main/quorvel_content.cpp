// quorvel_content: writes the game archive "quorvel.big" from the content sources.
//   quorvel_content --content DIR --spans DIR --font FILE --out FILE [--preview DIR]
// --preview also writes every image as a BMP into DIR, to look at the art.
// The archive is checked against the catalogue before it is written; on any error nothing is
// written, every reason is printed and the exit status is 1.
#include "tools/content/ContentBuilder.h"

#include <cstdio>
#include <cstring>
#include <fstream>

int main(int argc, char** argv)
{
    ContentPaths paths;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--content") == 0)
            paths.myContentDir = argv[i + 1];
        else if (std::strcmp(argv[i], "--spans") == 0)
            paths.mySpanDir = argv[i + 1];
        else if (std::strcmp(argv[i], "--font") == 0)
            paths.myFontFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "--preview") == 0)
            paths.myPreviewDir = argv[i + 1];
    }
    if (paths.myContentDir.empty() || paths.mySpanDir.empty() || paths.myFontFile.empty() || out.empty()) {
        std::fprintf(stderr, "usage: quorvel_content --content DIR --spans DIR --font FILE --out FILE\n");
        return 2;
    }
    std::vector<std::string> errors;
    const Bytes bytes = buildContent(paths, &errors);
    if (bytes.empty()) {
        for (const std::string& e : errors)
            std::fprintf(stderr, "quorvel_content: %s\n", e.c_str());
        if (errors.empty())
            std::fprintf(stderr, "quorvel_content: nothing built\n");
        return 1;
    }
    // Written beside the target and renamed, so a failed write leaves no half archive behind.
    const std::string temporary = out + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "quorvel_content: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "quorvel_content: cannot rename %s\n", temporary.c_str());
        return 1;
    }
    std::printf("quorvel_content: %s, %zu bytes\n", out.c_str(), bytes.size());
    return 0;
}
