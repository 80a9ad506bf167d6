// Sources: readers of the content sources a person edits (content/): texts, the palette, melodies
// and levels. Each reader reports what it cannot read as lines "file:line: reason" and leaves the
// rest of its output usable, so one run lists every mistake.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One language: "@name" gives its name; every other line is "<text id in hex> <text>", with
// "\n" a line break, "\s" a space and "\\" a backslash.
struct TextSource {
    std::u16string myName;
    std::map<uint32_t, std::u16string> myTexts;
};
bool readTextSource(const std::string& path, TextSource* out, std::vector<std::string>* errors);

// The palette: lines "<name> <0xRRGGBB>". colour() of a name not listed records an error and
// gives black.
class Palette {
public:
    bool read(const std::string& path, std::vector<std::string>* errors);
    uint32_t colour(const std::string& name) const;
    const std::vector<std::string>& missing() const { return myMissing; }

private:
    std::map<std::string, uint32_t> myColours;
    mutable std::vector<std::string> myMissing;
};

// A melody: "tempo <beats per minute>", then "voice <square|triangle|sine|noise> <volume 0-100>"
// lines, each followed by note lines: "C5/1 E5/0.5 r/1 ..." (note name with '#' or 'b', octave,
// then the length in beats; "r" rests). A "repeat <n>" line plays the whole melody n times.
struct Note {
    int32_t myMidi;  // -1: rest
    double myBeats;
};
struct Voice {
    std::string myWave;
    int32_t myVolume;
    std::vector<Note> myNotes;
};
struct Melody {
    double myTempo = 120.0;
    int32_t myRepeat = 1;
    std::vector<Voice> myVoices;
};
bool readMelody(const std::string& path, Melody* out, std::vector<std::string>* errors);

// A level: number lines, then "map" and the rows of its ASCII map, one character per 32 x 32 tile,
// up to "end". Numbers: "theme", "save", "time", "bonus", "count", "skill <id> <uses>" (up to
// eight), "entrance <x> <y>", "exit <x> <y>", "object <kind> <x> <y>", and "piece <type> <x> <y>"
// for a tile placed off the map's grid (pixel positions).
struct LevelObject {
    int32_t myKind;
    int32_t myX, myY;
};
struct LevelSource {
    std::string myName;
    int32_t myTheme = 0;
    int32_t mySave = 1;
    int32_t myTime = 100;
    int32_t myBonus = 1;
    int32_t myCount = 10;
    std::vector<std::pair<int32_t, int32_t>> mySkills;
    std::vector<LevelObject> myObjects;
    std::vector<LevelObject> myPieces;  // kind = tile type
    std::vector<std::string> myMap;
};
bool readLevelSource(const std::string& path, LevelSource* out, std::vector<std::string>* errors);

// UTF-8 to 16-bit units (characters beyond the 16-bit plane become '?').
std::u16string utf8ToUnits(const std::string& text);
