/*
 * Turns a folder of text sources (palette, texts, melodies, levels) and a font file into the bytes
 * of one archive. The palette is read first because the fonts and art take their colours from it;
 * the steps after it then fill the same archive. Most failures are added to a shared error list
 * and the work goes on, so one run can report many problems. At the end the content is checked and
 * the archive built, and bytes come back only if the list is empty.
 */
#include "tools/content/ContentBuilder.h"

#include "tools/content/Art.h"
#include "tools/content/ContentArchive.h"
#include "tools/content/FontRaster.h"
#include "tools/content/Levels.h"
#include "tools/content/Music.h"
#include "tools/content/Sources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

// Indexed like levelSetRules(): folder s holds the levels of set s, so both must keep the same
// order and length.
const char* const LevelSetFolders[4] = {"tutorial", "meadows", "caverns", "glacier"};

namespace {

// The names of the .txt files of a folder, sorted.
std::vector<std::string> listTextFiles(const std::string& dir)
{
    // A folder that can't be opened yields an empty list here instead of an exception; addLevels
    // then reports the wrong count.
    std::vector<std::string> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
            out.push_back(name);
    }
    // Directory order is unspecified, and addLevels gives out ids by position. The order is by
    // character, so 10.txt comes before 2.txt and numbered names need leading zeros.
    std::sort(out.begin(), out.end());
    return out;
}

// Every character a font must draw: the texts as shown, the fixed strings of the game and the
// printable ASCII set.
std::u16string fontCharacters(const std::vector<TextSource>& languages)
{
    std::u16string out;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        out.push_back(c);
    // Repeats stay in: a letter of the ASCII range turns up again for each shown text that uses
    // it.
    for (const TextSource& language : languages)
        for (const auto& text : language.myTexts)
            out += shownCharacters(text.second);
    return out;
}

void addMusic(const ContentPaths& paths, ContentArchive& archive, std::vector<std::string>* errors)
{
    struct Track {
        uint32_t myId;
        const char* myFile;
        bool myVorbis;
    };
    // 0 jingle, 1 menu, 3/5/7 theme music as Ogg Vorbis; 2 (the menu's second tune, never
    // loaded by the game today) as raw PCM.
    static const Track tracks[] = {
        {0x090002F3, "jingle", true},  {0x090001B4, "menu", true},    {0x0900023C, "meadows", true},
        {0x09000143, "caverns", true}, {0x09000361, "glacier", true}, {0x090002CE, "menu-alt", false},
    };
    for (const Track& track : tracks) {
        Melody melody;
        // A track that fails is skipped, so the others are still checked in the same run.
        if (!readMelody(paths.myContentDir + "/music/" + track.myFile + ".txt", &melody, errors))
            continue;
        const std::vector<int16_t> samples = synthesise(melody);
        if (!track.myVorbis) {
            archive.addSound(track.myId, pcmBytes(samples), 0xFD94B3C1u);
            continue;
        }
        std::string error;
        const std::vector<uint8_t> ogg = encodeVorbis(samples, &error);
        // An empty result is the encoder's sign of failure, with the reason in error.
        if (ogg.empty())
            errors->push_back(std::string(track.myFile) + ": " + error);
        else
            archive.addSound(track.myId, ogg, 0x32FD99E1u);
    }
}

// A picture of the level for the preview folder: its pieces over the sky, objects as boxes.
void previewLevel(const std::string& dir, const LevelSource& source, const LevelBuilder& level, const Canvas& tiles)
{
    Canvas picture(level.width(), level.height(), 0x283040);
    const Bytes d = level.description();
    // Byte 6 counts two-byte items that follow it, and six more bytes come before the pieces: a
    // count of 3 puts the first piece at 7 + 6 + 6 = 19. The description must therefore be at
    // least 7 bytes long.
    const size_t first = 7 + 2 * static_cast<size_t>(d[6]) + 6;
    for (size_t at = first; at + 5 <= d.size(); at += 5) {
        // A piece is five bytes: tile number, then y, then x, both big-endian and signed. 0x01
        // 0x2C is 300 and 0xFF 0xF0 is -16, so a piece may start off the picture; set drops what
        // lies outside.
        const int32_t t = static_cast<int8_t>(d[at]);
        const int32_t y = static_cast<int16_t>(d[at + 1] << 8 | d[at + 2]),
                      x = static_cast<int16_t>(d[at + 3] << 8 | d[at + 4]);
        for (int32_t py = 0; py < 32; ++py)
            for (int32_t px = 0; px < 32; ++px) {
                // Tiles lie side by side in the sheet, 32 pixels wide, so tile 3 covers columns 96
                // to 127. A number outside the sheet reads as Canvas_Key and draws nothing.
                const uint32_t p = tiles.at(32 * t + px, py);
                if (p != Canvas_Key)
                    picture.set(x + px, y + py, p);
            }
    }
    const Bytes o = level.objects();
    // Objects use the same five-byte layout after a six-byte head, with the kind in place of the
    // tile. Kind 0 is a green box of 40 by 18, kind 1 a yellow one of 32 by 32, and the rest are
    // red.
    for (size_t at = 6; at + 5 <= o.size(); at += 5) {
        const int32_t kind = static_cast<int8_t>(o[at]);
        const int32_t y = static_cast<int16_t>(o[at + 1] << 8 | o[at + 2]),
                      x = static_cast<int16_t>(o[at + 3] << 8 | o[at + 4]);
        picture.frame(x, y, kind == 0 ? 40 : 32, kind == 0 ? 18 : 32,
                      kind == 0   ? 0x40FF40
                      : kind == 1 ? 0xFFFF40
                                  : 0xFF4040);
    }
    // The prefix keeps these files apart from the <id>.bmp previews that addImage writes to the
    // same folder.
    std::ofstream file(dir + "/level-" + source.myName + ".bmp", std::ios::binary);
    const Bytes bmp = picture.bmp();
    file.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
}

void addLevels(const ContentPaths& paths, const ArtContext& art, std::vector<std::string>* errors)
{
    // Drawn once up front, because a level picks its theme in its own source, whatever set it is
    // in.
    const Canvas tiles[3] = {themeTiles(art, 0), themeTiles(art, 1), themeTiles(art, 2)};
    const std::vector<LevelSetRule>& sets = levelSetRules();
    for (size_t s = 0; s < sets.size(); ++s) {
        const std::string dir = paths.myContentDir + "/levels/" + LevelSetFolders[s];
        const std::vector<std::string> files = listTextFiles(dir);
        // File i takes the ids at index i, so with one file missing the later levels would land on
        // the wrong ids. A set with the wrong count is therefore left out whole.
        if (static_cast<int32_t>(files.size()) != sets[s].myCount) {
            errors->push_back(dir + ": " + std::to_string(files.size()) + " levels, the set has " +
                              std::to_string(sets[s].myCount));
            continue;
        }
        for (int32_t i = 0; i < sets[s].myCount; ++i) {
            LevelSource source;
            LevelBuilder level;
            if (!readLevelSource(dir + "/" + files[static_cast<size_t>(i)], &source, errors))
                continue;
            // The range test has to come first, as the theme indexes the three sheets in the same
            // condition.
            if (source.myTheme < 0 || source.myTheme > 2 || !buildLevel(source, tiles[source.myTheme], &level, errors))
                continue;
            if (!paths.myPreviewDir.empty())
                previewLevel(paths.myPreviewDir, source, level, tiles[source.myTheme]);
            // The three blobs of a level share index i in the rule's id lists; only the mask is
            // stored deflated.
            art.myArchive.addBlob(sets[s].myDescriptions[i], level.description(), false);
            art.myArchive.addBlob(sets[s].myObjects[i], level.objects(), false);
            art.myArchive.addBlob(sets[s].myMasks[i], level.mask(), true);
        }
    }
}

}  // namespace

// errors must not be null and should be empty on entry: anything already in it makes the result
// empty as well.
Bytes buildContent(const ContentPaths& paths, std::vector<std::string>* errors)
{
    ContentArchive archive;
    archive.setPreviewDir(paths.myPreviewDir);
    Palette palette;
    palette.read(paths.myContentDir + "/palette.txt", errors);
    const ArtContext art{palette, archive};

    // The position is the language number, and build stores language 0 as UTF-16 and the rest as
    // UTF-8, so swapping these two changes both.
    std::vector<TextSource> languages(2);
    readTextSource(paths.myContentDir + "/texts/en.txt", &languages[0], errors);
    readTextSource(paths.myContentDir + "/texts/de.txt", &languages[1], errors);
    for (const TextSource& language : languages)
        archive.addLanguage(language.myName, language.myTexts);

    // Font 0 (front end) and font 1 (HUD), and the titles of the logo and menu header.
    const std::u16string characters = fontCharacters(languages);
    const FontStyle frontEnd{paths.myFontFile, 12, art.c("text_face"), art.c("text_shade"), art.c("text_border"), 0};
    const FontStyle hud{paths.myFontFile, 9, art.c("hud_face"), art.c("hud_shade"), art.c("text_border"), 0};
    const FontStyle title{paths.myFontFile, 30, art.c("title_face"), art.c("title_shade"), art.c("title_border"), 1};
    const FontStyle smallTitle{paths.myFontFile,      16, art.c("title_face"), art.c("title_shade"),
                               art.c("title_border"), 1};
    // Each pair is the id of the font's data and the id of its sheet image, in the order of styles
    // below.
    const uint32_t fontIds[2][2] = {{0x0300035B, 609}, {0x030001C4, 285}};
    const FontStyle* styles[2] = {&frontEnd, &hud};
    for (int i = 0; i < 2; ++i) {
        RasterFont font;
        std::string error;
        if (!rasteriseFont(*styles[i], characters, &font, &error)) {
            errors->push_back(error);
            continue;
        }
        archive.addBlob(fontIds[i][0], font.myData, i == 0);
        archive.addImage(fontIds[i][1], font.mySheet);
    }
    Canvas titleLine, smallTitleLine;
    std::string error;
    // If the large title fails, the small one isn't tried, so error holds the message of the first
    // failure.
    if (!renderLine(title, u"QUORVEL", &titleLine, &error) ||
        !renderLine(smallTitle, u"QUORVEL", &smallTitleLine, &error))
        errors->push_back(error);

    addFrontEndArt(art, titleLine, smallTitleLine);
    addHudArt(art);
    addCreatureArt(art);
    addThemeArt(art);
    archive.addSpanSets(paths.mySpanDir);
    addMusic(paths, archive, errors);
    addLevels(paths, art, errors);

    // Asked after addLevels, because its theme tiles are drawn with the palette too; earlier,
    // names first used there could be missed.
    for (const std::string& name : palette.missing())
        errors->push_back("palette.txt: no colour named " + name);
    // Runs before build, as the archive answers from its records and its list of languages, not
    // from the finished bytes.
    const std::vector<std::string> broken = checkContent(archive);
    errors->insert(errors->end(), broken.begin(), broken.end());
    Bytes bytes = archive.build();
    // Read after build, which can add errors of its own, such as a language pack's key already
    // being taken.
    errors->insert(errors->end(), archive.errors().begin(), archive.errors().end());
    if (!errors->empty())
        return Bytes();
    return bytes;
}
