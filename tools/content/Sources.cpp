/*
 * Reads the line-based content sources: texts, palettes, melodies and levels. The four readers
 * share a pattern: readLines loads the file, comments and blank lines are skipped, and a bad line
 * adds a message with its position while reading goes on. Success means that errors did not grow
 * during the call, so one list can serve many files. A reader that fails may leave its output
 * partly filled.
 */
#include "tools/content/Sources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Binary mode plus the stripped carriage return makes files with either line ending read alike.
bool readLines(const std::string& path, std::vector<std::string>* lines, std::vector<std::string>* errors)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors->push_back(path + ": cannot be read");
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines->push_back(line);
    }
    return true;
}

std::string where(const std::string& path, size_t index) { return path + ":" + std::to_string(index + 1) + ": "; }

// The '#' may be indented. Map rows must not go through this test, as '#' is a tile there.
bool skippable(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#';
}

// Leaves out untouched when it refuses. Base 0 accepts 0x and reads a leading zero as octal, so
// 010 is 8. The range also rejects the limits strtol returns on overflow.
bool parseInt(const std::string& word, int32_t* out)
{
    // strtol would accept an empty word as 0.
    if (word.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 0);
    if (*end != 0 || v < -100000 || v > 100000)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// MIDI number of a note name such as C5, F#4 or Bb3.
bool parseNote(const std::string& name, int32_t* midi)
{
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return false;
    // Semitones above C, then shifted by an accidental: C4 ends as 12 * 5 + 0 = 60 and Bb3 as 12 *
    // 4 + 11 - 1 = 58.
    int32_t value = steps[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#') {
        ++value;
        ++at;
    } else if (name[at] == 'b') {
        --value;
        ++at;
    }
    int32_t octave = 0;
    // With octaves from 0 the lowest result is Cb0 = 11, so readMelody can use -1 for a rest.
    if (!parseInt(name.substr(at), &octave) || octave < 0 || octave > 8)
        return false;
    *midi = 12 * (octave + 1) + value;
    return true;
}

}  // namespace

// Gives one 16-bit unit per character: the bytes C3 A9 become 3 << 6 | 0x29 = 0xE9. A byte that
// starts no complete sequence becomes '?' and reading resumes at the next byte.
std::u16string utf8ToUnits(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        uint32_t code = '?';
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            code = (c & 0x1Fu) << 6 | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu);
            length = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            code = (c & 0x0Fu) << 12 | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu) << 6 |
                   (static_cast<uint8_t>(text[i + 2]) & 0x3Fu);
            length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            // Such characters do not fit one unit, so the four bytes become a single '?'. If the
            // text is cut short, i passes the end and the loop stops.
            length = 4;
        }
        out.push_back(static_cast<char16_t>(code));
        i += length;
    }
    return out;
}

// A text line holds a hexadecimal id, blanks and the text. Escapes are resolved in the text but
// not in the name.
bool readTextSource(const std::string& path, TextSource* out, std::vector<std::string>* errors)
{
    std::vector<std::string> lines;
    if (!readLines(path, &lines, errors))
        return false;
    const size_t before = errors->size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (skippable(line))
            continue;
        if (line.rfind("@name ", 0) == 0) {
            out->myName = utf8ToUnits(line.substr(6));
            continue;
        }
        const size_t space = line.find_first_of(" \t");
        char* end = nullptr;
        const std::string idText = line.substr(0, space);
        const unsigned long id = std::strtoul(idText.c_str(), &end, 16);
        // An indented line has an empty id and is refused here as well.
        if (space == std::string::npos || *end != 0 || idText.empty()) {
            errors->push_back(where(path, i) + "wants a text id and a text");
            continue;
        }
        // An id followed by nothing but blanks leaves raw empty, which is reported below as an
        // empty text.
        std::string raw = line.substr(line.find_first_not_of(" \t", space) == std::string::npos
                                          ? line.size()
                                          : line.find_first_not_of(" \t", space));
        // Trimming comes before the escapes, so a closing \s survives: Go\s followed by blanks
        // ends as "Go" and one space.
        while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t'))
            raw.pop_back();
        std::string text;
        for (size_t k = 0; k < raw.size(); ++k) {
            // A backslash at the very end has nothing to escape and stays as it is.
            if (raw[k] != '\\' || k + 1 == raw.size()) {
                text.push_back(raw[k]);
                continue;
            }
            const char e = raw[++k];
            // Other escaped characters stand for themselves, so a doubled backslash gives one.
            text.push_back(e == 'n' ? '\n' : e == 's' ? ' ' : e);
        }
        const uint32_t key = static_cast<uint32_t>(id);
        if (out->myTexts.count(key) != 0)
            errors->push_back(where(path, i) + "text " + idText + " given twice");
        if (text.empty())
            errors->push_back(where(path, i) + "text " + idText + " is empty");
        // A repeated id replaces the earlier text, but its error already makes the result false.
        out->myTexts[key] = utf8ToUnits(text);
    }
    if (out->myName.empty())
        errors->push_back(path + ": no @name line");
    return errors->size() == before;
}

// Adds to the colours already held; a name given twice keeps the later colour without an error.
bool Palette::read(const std::string& path, std::vector<std::string>* errors)
{
    std::vector<std::string> lines;
    if (!readLines(path, &lines, errors))
        return false;
    const size_t before = errors->size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (skippable(lines[i]))
            continue;
        const std::vector<std::string> w = words(lines[i]);
        char* end = nullptr;
        const unsigned long rgb = w.size() == 2 ? std::strtoul(w[1].c_str(), &end, 16) : 0;
        // The word count is tested first, because with another count strtoul is not called and end
        // is still null.
        if (w.size() != 2 || *end != 0 || rgb > 0xFFFFFF) {
            errors->push_back(where(path, i) + "wants a name and a colour 0xRRGGBB");
            continue;
        }
        myColours[w[0]] = static_cast<uint32_t>(rgb);
    }
    return errors->size() == before;
}

// An unknown name yields 0 and is noted in myMissing, so the caller can go on and the list can be
// checked afterwards. A name asked for twice is noted twice.
uint32_t Palette::colour(const std::string& name) const
{
    const auto it = myColours.find(name);
    if (it != myColours.end())
        return it->second;
    myMissing.push_back(name);
    return 0;
}

// Notes belong to the latest voice line, so their order matters. Tempo and repeat hold for the
// whole melody and may stand on any line.
bool readMelody(const std::string& path, Melody* out, std::vector<std::string>* errors)
{
    std::vector<std::string> lines;
    if (!readLines(path, &lines, errors))
        return false;
    const size_t before = errors->size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (skippable(lines[i]))
            continue;
        const std::vector<std::string> w = words(lines[i]);
        int32_t n = 0;
        if (w[0] == "tempo") {
            // The lower bound also matters to synthesise, which divides by the tempo.
            if (w.size() != 2 || !parseInt(w[1], &n) || n < 20 || n > 400)
                errors->push_back(where(path, i) + "tempo wants 20 to 400");
            else
                out->myTempo = n;
        } else if (w[0] == "repeat") {
            if (w.size() != 2 || !parseInt(w[1], &n) || n < 1 || n > 16)
                errors->push_back(where(path, i) + "repeat wants 1 to 16");
            else
                out->myRepeat = n;
        } else if (w[0] == "voice") {
            int32_t volume = 0;
            if (w.size() != 3 || !parseInt(w[2], &volume) || volume < 0 || volume > 100 ||
                (w[1] != "square" && w[1] != "triangle" && w[1] != "sine" && w[1] != "noise")) {
                errors->push_back(where(path, i) + "voice wants a wave and a volume");
                continue;
            }
            out->myVoices.push_back(Voice{w[1], volume, {}});
        } else {
            if (out->myVoices.empty()) {
                errors->push_back(where(path, i) + "notes before the first voice");
                continue;
            }
            for (const std::string& word : w) {
                const size_t slash = word.find('/');
                // The -1 marks a rest: r/2 keeps it for two beats, and synthesise skips negative
                // notes.
                Note note{-1, 0.0};
                const std::string name = word.substr(0, slash);
                char* end = nullptr;
                // Without a slash end stays null, so beatsOk has to test the slash before *end. A
                // missing number, as in C5/, reads as 0 and is refused.
                note.myBeats = slash == std::string::npos ? 0.0 : std::strtod(word.c_str() + slash + 1, &end);
                const bool beatsOk =
                    slash != std::string::npos && *end == 0 && note.myBeats > 0.0 && note.myBeats <= 16.0;
                if (!beatsOk || (name != "r" && !parseNote(name, &note.myMidi))) {
                    errors->push_back(where(path, i) + "bad note " + word);
                    continue;
                }
                out->myVoices.back().myNotes.push_back(note);
            }
        }
    }
    if (out->myVoices.empty())
        errors->push_back(path + ": no voice");
    return errors->size() == before;
}

bool readLevelSource(const std::string& path, LevelSource* out, std::vector<std::string>* errors)
{
    std::vector<std::string> lines;
    if (!readLines(path, &lines, errors))
        return false;
    const size_t before = errors->size();
    const size_t slash = path.find_last_of('/');
    // The file name with its extension; buildLevel puts it in front of its messages.
    out->myName = path.substr(slash == std::string::npos ? 0 : slash + 1);
    bool inMap = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Map rows are taken before the comment test, because a row may start with '#' and a blank
        // row still counts. A line that is exactly "end" closes the map.
        if (inMap) {
            if (lines[i] == "end")
                inMap = false;
            else
                out->myMap.push_back(lines[i]);
            continue;
        }
        if (skippable(lines[i]))
            continue;
        const std::vector<std::string> w = words(lines[i]);
        std::vector<int32_t> v;
        bool numbers = true;
        for (size_t k = 1; k < w.size(); ++k) {
            int32_t n = 0;
            // After the first bad word the rest are not parsed, yet v still grows, so its size is
            // the number of words after the key.
            numbers = numbers && parseInt(w[k], &n);
            v.push_back(n);
        }
        const std::string& key = w[0];
        // Reports a mismatch itself, so a branch that uses it needs no error of its own.
        const auto wants = [&](size_t count) {
            if (numbers && v.size() == count)
                return true;
            errors->push_back(where(path, i) + key + " wants " + std::to_string(count) + " numbers");
            return false;
        };
        if (key == "map") {
            inMap = true;
        } else if (key == "theme" && wants(1)) {
            out->myTheme = v[0];
        } else if (key == "save" && wants(1)) {
            out->mySave = v[0];
        } else if (key == "time" && wants(1)) {
            out->myTime = v[0];
        } else if (key == "bonus" && wants(1)) {
            out->myBonus = v[0];
        } else if (key == "count" && wants(1)) {
            out->myCount = v[0];
        } else if (key == "skill" && wants(2)) {
            out->mySkills.push_back({v[0], v[1]});
        } else if (key == "entrance" && wants(2)) {
            // Entrance and exit lines become objects of kinds 0 and 1 at exact pixels, whereas
            // buildLevel shifts the map letters E and X.
            out->myObjects.push_back({0, v[0], v[1]});
        } else if (key == "exit" && wants(2)) {
            out->myObjects.push_back({1, v[0], v[1]});
        } else if (key == "object" && wants(3)) {
            out->myObjects.push_back({v[0], v[1], v[2]});
        } else if (key == "piece" && wants(3)) {
            out->myPieces.push_back({v[0], v[1], v[2]});
        } else if (key != "theme" && key != "save" && key != "time" && key != "bonus" && key != "count" &&
                   key != "skill" && key != "entrance" && key != "exit" && key != "object" && key != "piece") {
            // A known key whose numbers were wrong also falls through to this last test; the list
            // of keys keeps it from being reported twice.
            errors->push_back(where(path, i) + "unknown line " + key);
        }
    }
    // Without its closing line the map has swallowed the rest of the file, settings included.
    if (inMap)
        errors->push_back(path + ": map without end");
    if (out->myMap.empty())
        errors->push_back(path + ": no map");
    return errors->size() == before;
}
