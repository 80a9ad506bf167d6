/*
 * Checks a program's content (images, animations, stencils, fonts, texts, levels, sounds) against
 * fixed rule tables and returns the failures as readable lines. The accessor functions hand out
 * the tables, while checkContent() runs one Checker through six passes that read the content
 * through ContentFacts. A failed check adds a line and the pass goes on with the next item, so one
 * run reports many faults; an empty result means that no check failed. The passes share a cache of
 * image sizes, and the level pass also gathers which object kinds and skills the levels use, to be
 * judged once the last level is read.
 */
#include "tools/catalogue/Catalogue.h"

#include "core/base/Text.h"
#include "game/LevelIds.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

// Both icon arrays are indexed by skill id, 0 to 13, so an entry moved in one must move in the
// other. level() rejects ids beyond that range.
const uint32_t SmallSkillIcons[14] = {496, 719, 623, 459, 524, 516, 605, 595, 308, 891, 332, 760, 836, 413};
const uint32_t LargeSkillIcons[14] = {711, 869, 672, 812, 845, 551, 291, 684, 387, 756, 789, 658, 566, 880};

namespace {

// Slot frame size: eight slots fill a 240-wide panel from the right, leaving the large icon room.
constexpr int16_t SlotW = 25, SlotH = 40;

// Builds the image table. A 0 in a size, minimum, maximum or step column means that this measure
// is not checked, and a 0 in sameAs means that no other image has to match. A row of zeros still
// demands an image that loads.
std::vector<ImageRule> makeImageRules()
{
    std::vector<ImageRule> r = {
        // id, name, w, h, minW, minH, maxW, maxH, widthStep, sameAs
        {629, "title logo", 0, 0, 80, 0, Screen_Width, 0, 0, 0},
        {811, "menu header", 0, 0, 0, 0, Screen_Width, 0, 0, 0},
        {313, "menu banner and theme-0 backdrop", Screen_Width, Screen_Height, 0, 0, 0, 0, 0, 0},
        {644, "320-wide menu banner and theme-0 backdrop", Screen_WideWidth, Screen_WideHeight, 0, 0, 0, 0, 0, 0},
        {364, "banner strip", 0, 0, 0, 0, Screen_WideWidth, 0, 0, 0},
        {330, "popup frame top", 226, 85, 0, 0, 0, 0, 0, 0},
        {353, "popup frame middle", 226, 1, 0, 0, 0, 0, 0, 0},
        {732, "popup frame bottom", 226, 0, 0, 0, 0, 0, 0, 0},
        // The popup taps the rows of a 320-wide menu as if drawn under a 7-row arrow.
        {445, "scroll arrow up", 0, 7, 0, 0, 0, 0, 0, 0},
        {303, "scroll arrow down", 0, 0, 0, 0, 0, 0, 0, 445},
        {324, "level icon locked", 0, 0, 0, 0, 14, 0, 0, 0},
        {352, "level icon mastered", 0, 0, 0, 0, 14, 0, 0, 0},
        {894, "level icon completed", 0, 0, 0, 0, 14, 0, 0, 0},
        {310, "soft-key strip", 0, 16, 0, 0, 0, 0, 5, 0},
        {892, "320-wide splash and terrain surface", 0, 0, Screen_WideWidth, Screen_WideHeight, 0, 0, 0, 0},
        {570, "selection marker sheet", 0, 0, 0, 0, 0, 0, 0, 0},
        {902, "counter plate", 0, 0, 175, 0, Screen_Width, 0, 0, 0},
        {544, "skill slot", SlotW, SlotH, 0, 0, 0, 0, 0, 0},
        {783, "selected skill slot", 0, 0, 0, 0, 0, 0, 0, 544},
        {465, "empty skill slot", 0, 0, 0, 0, 0, 0, 0, 544},
        {722, "panel-open marker", 0, 0, 0, 0, 0, 0, 0, 0},
        {530, "fast-forward marker", 0, 0, 0, 0, 0, 0, 0, 0},
        {878, "cursor sheet", 0, 0, 0, 0, 0, 0, 0, 0},
        {394, "terrain surface", 0, 0, Screen_Width, Screen_Height, 0, 0, 0, 0},
        {333, "steel block", 32, 32, 0, 0, 0, 0, 0, 0},
        {670, "explosion", 0, 0, 0, 0, 0, 0, 0, 0},
        {473, "dig size", 0, 0, 0, 0, 0, 0, 0, 0},
        {451, "projectile crater", 0, 0, 0, 0, 0, 0, 0, 0},
        {773, "carve rectangle 0", 0, 0, 0, 0, 0, 0, 0, 670},
        {464, "carve rectangle 1", 0, 0, 0, 0, 0, 0, 0, 473},
        {724, "carve rectangle 2", 0, 0, 0, 0, 0, 0, 0, 451},
        {295, "theme-1 backdrop", Screen_Width, Screen_Height, 0, 0, 0, 0, 0, 0},
        {299, "320-wide theme-1 backdrop", Screen_WideWidth, Screen_WideHeight, 0, 0, 0, 0, 0, 0},
        {900, "theme-2 backdrop", Screen_Width, Screen_Height, 0, 0, 0, 0, 0, 0},
        {385, "320-wide theme-2 backdrop", Screen_WideWidth, Screen_WideHeight, 0, 0, 0, 0, 0, 0},
        {751, "theme-0 piece sheet 1", 0, 32, 0, 0, 0, 0, 32, 0},
        {494, "theme-0 piece sheet 2", 0, 32, 0, 0, 0, 0, 32, 0},
        {640, "theme-1 piece sheet", 0, 32, 0, 0, 0, 0, 32, 0},
        {883, "theme-2 piece sheet 1", 0, 32, 0, 0, 0, 0, 32, 0},
        {408, "theme-2 piece sheet 2", 0, 32, 0, 0, 0, 0, 32, 0},
        // Exits are drawn around their boxes: at least box offset + box size.
        {808, "theme-0 exit", 0, 0, 35, 56, 0, 0, 0, 0},
        {871, "theme-1 exit", 0, 0, 36, 33, 0, 0, 0, 0},
        {284, "theme-2 exit", 0, 0, 32, 68, 0, 0, 0, 0},
        {842, "entrance sheet (themes 0 and 2)", 0, 0, 0, 0, 0, 0, 0, 0},
        {729, "theme-1 entrance sheet", 0, 0, 0, 0, 0, 0, 0, 0},
        {655, "type-3 trap top", 0, 0, 0, 0, 8, 0, 0, 0},
        {409, "theme-0 type-5 trap mark", 0, 0, 0, 0, 0, 0, 0, 0},
    };
    // The sheets that animationRules() and fontRules() refer to and that have no row above; the
    // cursor, selection marker and entrance sheets are listed there already. No size is asked of
    // these.
    const uint32_t sheets[] = {850, 477, 560, 587, 709, 554, 373, 802, 585, 771, 619,
                               759, 321, 742, 442, 331, 641, 486, 503, 609, 285};
    for (uint32_t id : sheets)
        r.push_back({id, "animation or glyph sheet", 0, 0, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 14; ++i) {
        // The small icon has to fit inside the slot frame: 25 - 4 by 40 - 19 gives at most 21x21.
        r.push_back({SmallSkillIcons[i], "small skill icon", 0, 0, 0, 0, SlotW - 4, SlotH - 19, 0, 0});
        r.push_back({LargeSkillIcons[i], "large skill icon", 0, 0, 0, 0, 25, 46, 0, 0});
    }
    return r;
}

// Pads to eight digits, so the short image ids print like the long ones: 629 becomes 0x00000275.
std::string hex(uint32_t id)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", id);
    return buffer;
}

// Level descriptions store their size big-endian. The result keeps its sign, so FF FE gives -2.
// None of these three readers checks bounds; the caller tests the blob's length first.
int32_t be16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<int16_t>(static_cast<uint16_t>(b[at] << 8 | b[at + 1]));
}

int32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    // The bytes are widened to unsigned before the shift, because a top byte of 0x80 or more would
    // otherwise be shifted into the sign bit of an int.
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
                                static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3]);
}

// Font blobs are little-endian, unlike the stencils and levels: FE FF gives -2 here.
int32_t le16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<int16_t>(static_cast<uint16_t>(b[at] | b[at + 1] << 8));
}

// Runs the checks and collects their messages. It holds only a reference to the facts, so these
// must outlive it.
class Checker {
public:
    explicit Checker(ContentFacts& facts) : myFacts(facts) {}

    void fail(const std::string& line) { myErrors.push_back(line); }

    // Reports the failure itself and returns false, so a caller only has to skip the checks that
    // depend on the resource. It tells an absent id from one of another class.
    bool expectClass(uint32_t id, ContentClass wanted, const char* what)
    {
        const ContentClass c = myFacts.classOf(id);
        if (c == wanted)
            return true;
        fail(hex(id) + " (" + what + "): " + (c == ContentClass_Missing ? "missing" : "wrong resource class"));
        return false;
    }

    // Looks an image size up in the cache before asking the facts, as the same image is measured
    // by several passes. It reports nothing on failure; the caller decides whether that is an
    // error.
    bool size(uint32_t id, int32_t* w, int32_t* h)
    {
        const auto it = mySizes.find(id);
        if (it != mySizes.end()) {
            *w = it->second.first;
            *h = it->second.second;
            return true;
        }
        if (!myFacts.imageSize(id, w, h))
            return false;
        // Only successful loads are stored, so an image that failed is asked for again next time.
        mySizes[id] = {*w, *h};
        return true;
    }

    // The size tests are independent of each other, so one image can add several lines.
    void images()
    {
        for (const ImageRule& rule : imageRules()) {
            if (!expectClass(rule.myId, ContentClass_Image, rule.myName))
                continue;
            int32_t w = 0, h = 0;
            if (!size(rule.myId, &w, &h)) {
                fail(hex(rule.myId) + " (" + rule.myName + "): surface does not load");
                continue;
            }
            const std::string at =
                hex(rule.myId) + " (" + rule.myName + ") is " + std::to_string(w) + "x" + std::to_string(h);
            // Each dimension is tested on its own: the popup frame bottom is given as 226x0, so
            // its width must be 226 and its height is free, although the message prints the 0.
            if ((rule.myW > 0 && w != rule.myW) || (rule.myH > 0 && h != rule.myH))
                fail(at + ", wants " + std::to_string(rule.myW) + "x" + std::to_string(rule.myH));
            if ((rule.myMinW > 0 && w < rule.myMinW) || (rule.myMinH > 0 && h < rule.myMinH))
                fail(at + ", wants at least " + std::to_string(rule.myMinW) + "x" + std::to_string(rule.myMinH));
            if ((rule.myMaxW > 0 && w > rule.myMaxW) || (rule.myMaxH > 0 && h > rule.myMaxH))
                fail(at + ", wants at most " + std::to_string(rule.myMaxW) + "x" + std::to_string(rule.myMaxH));
            // A width of 0 is ruled out separately, since 0 is a multiple of any step.
            if (rule.myWidthStep > 0 && (w == 0 || w % rule.myWidthStep != 0))
                fail(at + ", width wants a multiple of " + std::to_string(rule.myWidthStep));
            int32_t ow = 0, oh = 0;
            // An image whose model cannot be measured fails as well. The selected slot, for
            // example, must have the size of image 544.
            if (rule.mySameAs != 0 && (!size(rule.mySameAs, &ow, &oh) || ow != w || oh != h))
                fail(at + ", wants the size of " + hex(rule.mySameAs));
        }
    }

    // The facts return one frame count for each sequence of the animation, decoded together with
    // its sheet.
    void animations()
    {
        for (const AnimationRule& rule : animationRules()) {
            if (!expectClass(rule.myId, ContentClass_Blob, rule.myName))
                continue;
            std::vector<int32_t> frames;
            if (!myFacts.animationFrames(rule.myId, rule.mySheet, &frames)) {
                fail(hex(rule.myId) + " (" + rule.myName + "): animation does not load");
                continue;
            }
            // Must come before the loop below, which indexes frames by sequence. More sequences
            // than the rule asks for are accepted.
            if (static_cast<int32_t>(frames.size()) < rule.mySequences) {
                fail(hex(rule.myId) + " (" + rule.myName + "): " + std::to_string(frames.size()) +
                     " sequences, wants " + std::to_string(rule.mySequences));
                continue;
            }
            for (int32_t s = 0; s < rule.mySequences; ++s) {
                // A minimum left at 0 still demands one frame. The creature rule lists {0, 0, 0,
                // 6} for ten sequences, so sequence 3 needs six frames and the other nine need one
                // each.
                const int32_t wanted = std::max<int32_t>(1, rule.myMinFrames[s]);
                if (frames[s] < wanted)
                    fail(hex(rule.myId) + " (" + rule.myName + ") sequence " + std::to_string(s) + ": " +
                         std::to_string(frames[s]) + " frames, wants " + std::to_string(wanted));
            }
        }
    }

    // A stencil blob holds its width and height in 8 bytes, then a bit mask, then two bytes for
    // each row. Its size must equal that of the image it carves with.
    void stencils()
    {
        for (const StencilRule& rule : stencilRules()) {
            std::vector<uint8_t> b;
            if (!expectClass(rule.myId, ContentClass_Blob, "stencil") || !myFacts.blobBytes(rule.myId, &b))
                continue;
            int32_t w = 0, h = 0;
            // The length test comes first because be32() below reads the first 8 bytes unchecked.
            if (b.size() < 8 || !size(rule.myCarveImage, &w, &h)) {
                fail(hex(rule.myId) + ": stencil or its carve image unreadable");
                continue;
            }
            const int32_t sw = be32(b, 0), sh = be32(b, 4);
            // The length is judged only once the dimensions agree with a loaded image, so the
            // products use believable numbers. A 16x16 stencil needs 8 + 33 + 32 = 73 bytes: the
            // mask takes 16 * 16 / 8 + 1, the row table 2 * 16.
            if (sw != w || sh != h)
                fail(hex(rule.myId) + ": stencil " + std::to_string(sw) + "x" + std::to_string(sh) + ", carve image " +
                     hex(rule.myCarveImage) + " is " + std::to_string(w) + "x" + std::to_string(h));
            else if (b.size() < 8 + static_cast<size_t>(sw * sh / 8 + 1) + 2 * static_cast<size_t>(sh))
                fail(hex(rule.myId) + ": stencil shorter than its mask and row table");
        }
    }

    // Glyph codes of a font blob (glyphs and specials), empty when the data does not parse.
    std::set<char16_t> fontCodes(uint32_t id, uint32_t sheet)
    {
        // The blob has a 12-byte header with the two counts at offsets 8 and 10, then 12-byte
        // glyph records, then 4-byte special records.
        std::set<char16_t> codes;
        std::vector<uint8_t> b;
        if (!expectClass(id, ContentClass_Blob, "font data") || !myFacts.blobBytes(id, &b))
            return codes;
        int32_t sw = 0, sh = 0;
        if (b.size() < 12 || !expectClass(sheet, ContentClass_Image, "glyph sheet") || !size(sheet, &sw, &sh)) {
            fail(hex(id) + ": font data or sheet unreadable");
            return codes;
        }
        const int32_t glyphs = le16(b, 8), specials = le16(b, 10);
        // Negative counts are refused before the casts, which would turn them into huge sizes.
        // With 100 glyphs and 2 specials the blob must hold at least 12 + 1200 + 8 = 1220 bytes.
        if (glyphs < 0 || specials < 0 ||
            b.size() < 12 + 12 * static_cast<size_t>(glyphs) + 4 * static_cast<size_t>(specials)) {
            fail(hex(id) + ": font records do not fit");
            return codes;
        }
        // Starting at -1 lets code 0 be the first glyph.
        int32_t previous = -1;
        for (int32_t i = 0; i < glyphs; ++i) {
            const size_t at = 12 + 12 * static_cast<size_t>(i);
            // The cast undoes the sign extension of le16(), so codes from 0x8000 up stay positive
            // and keep their place in the order.
            const int32_t code = static_cast<uint16_t>(le16(b, at));
            const int32_t x = le16(b, at + 2), y = le16(b, at + 4);
            const int32_t w = static_cast<int8_t>(b[at + 6]), h = static_cast<int8_t>(b[at + 7]);
            // The order must be strictly ascending, so a repeated code fails too.
            if (code <= previous)
                fail(hex(id) + ": glyph records not sorted by code");
            previous = code;
            // Width and height are signed bytes: a stored 128 reads as -128 and is reported here.
            // The code is still inserted afterwards, so a bad rectangle does not also count as a
            // missing character.
            if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > sw || y + h > sh)
                fail(hex(id) + ": glyph " + std::to_string(code) + " lies outside its sheet");
            codes.insert(static_cast<char16_t>(code));
        }
        // Only the first two bytes of a special record are used, as its character code. Specials
        // have no rectangle checked and need no order.
        for (int32_t i = 0; i < specials; ++i)
            codes.insert(
                static_cast<char16_t>(le16(b, 12 + 12 * static_cast<size_t>(glyphs) + 4 * static_cast<size_t>(i))));
        return codes;
    }

    // Gathers the characters that the texts show in all languages, then looks for each in each
    // font. The fonts vector keeps the order of fontRules(), because the message finds the font's
    // id by the same index.
    void textsAndFonts()
    {
        std::vector<std::set<char16_t>> fonts;
        for (const FontRule& rule : fontRules())
            fonts.push_back(fontCodes(rule.myDataId, rule.mySheet));
        // Extra languages are allowed, and their texts are checked as well.
        if (myFacts.languageCount() < LanguageCount)
            fail("the directory lists " + std::to_string(myFacts.languageCount()) + " languages, wants " +
                 std::to_string(LanguageCount));
        // These characters are demanded of the fonts even when no text contains them.
        std::u16string needed = u"0123456789./-:$_ ";
        for (int32_t language = 0; language < myFacts.languageCount(); ++language)
            for (uint32_t id : textIds()) {
                std::u16string text;
                if (!myFacts.text(language, id, &text) || text.empty()) {
                    fail(hex(id) + ": text missing or empty in language " + std::to_string(language));
                    continue;
                }
                needed += shownCharacters(text);
            }
        for (size_t f = 0; f < fonts.size(); ++f) {
            // A set, so a character used many times is counted once and the lowest missing code
            // comes first.
            std::set<char16_t> missing;
            for (char16_t c : needed)
                if (fonts[f].count(c) == 0)
                    missing.insert(c);
            // A font without codes is passed over, so data that did not parse does not also report
            // each needed character as lacking.
            if (!missing.empty() && !fonts[f].empty())
                fail(hex(fontRules()[f].myDataId) + ": font lacks " + std::to_string(missing.size()) +
                     " characters the texts use (first U+" + std::to_string(static_cast<int>(*missing.begin())) + ")");
        }
    }

    // Counts the tiles of each theme, checks each level against them, then tests what the levels
    // cover between them.
    void levels()
    {
        // Indexed by theme number, so a total is pushed even when it is too low; leaving one out
        // would shift the later themes.
        std::vector<int32_t> tiles;
        for (const ThemeRule& theme : themeRules()) {
            int32_t total = 0, w = 0, h = 0;
            // A tile is 32 pixels wide, so sheets 640 and 384 wide give 20 + 12 = 32 tiles. A
            // sheet that cannot be measured adds none, which shows up as a total that is too low.
            if (size(theme.mySheet1, &w, &h))
                total += w / 32;
            // A second sheet of 0 means that the theme has one sheet, as theme 1 does.
            if (theme.mySheet2 != 0 && size(theme.mySheet2, &w, &h))
                total += w / 32;
            if (total < theme.myMinTiles)
                fail("theme sheets " + hex(theme.mySheet1) + " hold " + std::to_string(total) + " tiles, wants " +
                     std::to_string(theme.myMinTiles));
            tiles.push_back(total);
        }
        // This loop has to finish before the two coverage tests below, since level() fills the
        // sets they read.
        for (const LevelSetRule& set : levelSetRules())
            for (int32_t i = 0; i < set.myCount; ++i)
                level(set, i, tiles);
        for (const TrapRule& trap : trapRules())
            if (myKinds.count({trap.myTheme, trap.myKind}) == 0)
                fail("no level of theme " + std::to_string(trap.myTheme) + " places object kind " +
                     std::to_string(trap.myKind));
        // Being offered in the tutorial is not enough here, because level() records skills only
        // for sets with a fixed theme.
        for (int32_t skill = 0; skill < 14; ++skill)
            if (mySetSkills.count(skill) == 0)
                fail("skill " + std::to_string(skill) + " is offered by no level of the sets");
    }

    // The description has the theme at byte 3, the creature count at 5 and the slot count at 6.
    // From byte 7 come two bytes for each slot, the skill id first, then six bytes that begin with
    // width and height, then five-byte piece records to the end.
    void level(const LevelSetRule& set, int32_t i, const std::vector<int32_t>& tiles)
    {
        const std::string name = std::string(set.myName) + " level " + std::to_string(i + 1);
        std::vector<uint8_t> d, o, m;
        if (!expectClass(set.myDescriptions[i], ContentClass_Blob, "level description") ||
            !expectClass(set.myObjects[i], ContentClass_Blob, "level objects") ||
            !expectClass(set.myMasks[i], ContentClass_Blob, "level mask"))
            return;
        if (!myFacts.blobBytes(set.myDescriptions[i], &d) || !myFacts.blobBytes(set.myObjects[i], &o) ||
            !myFacts.blobBytes(set.myMasks[i], &m) || d.size() < 7) {
            fail(name + ": unreadable");
            return;
        }
        // Read as signed, so a byte of 0x80 or more turns negative and fails the range test. The
        // creature count below stays unsigned, up to 255.
        const int32_t theme = static_cast<int8_t>(d[3]);
        const int32_t count = d[5];
        const int32_t slots = static_cast<int8_t>(d[6]);
        // A negative set theme, as the tutorial has, accepts whichever theme the level names.
        if (set.myTheme >= 0 && theme != set.myTheme)
            fail(name + ": theme " + std::to_string(theme) + ", wants " + std::to_string(set.myTheme));
        // Returns at once, because the theme later indexes tiles.
        if (theme < 0 || theme > 2) {
            fail(name + ": theme out of range");
            return;
        }
        if (count < 1)
            fail(name + ": no creatures");
        // This runs before the slot count is validated, so the loop carries its own bound on the
        // blob's length. A level rejected below has therefore still counted its skills as offered.
        if (set.myTheme >= 0)
            for (int32_t s = 0; s < slots && d.size() > 7 + 2 * static_cast<size_t>(s); ++s)
                mySetSkills.insert(static_cast<int8_t>(d[7 + 2 * s]));
        // At most eight slots, and the six bytes after them must exist: with eight slots the
        // description needs at least 7 + 16 + 6 = 29 bytes. The reads below rely on this.
        if (slots < 0 || slots > 8 || d.size() < 7 + 2 * static_cast<size_t>(slots) + 6) {
            fail(name + ": slot count out of range");
            return;
        }
        for (int32_t s = 0; s < slots; ++s) {
            const int32_t skill = static_cast<int8_t>(d[7 + 2 * s]);
            if (skill < 0 || skill > 13)
                fail(name + ": skill id " + std::to_string(skill) + " has no icon");
        }
        size_t at = 7 + 2 * static_cast<size_t>(slots);
        const int32_t w = be16(d, at), h = be16(d, at + 2);
        // The mask holds one bit for each pixel, so the area must divide by 8. A 400x200 level
        // needs a mask of exactly 80000 / 8 = 10000 bytes.
        if (w < Screen_Width || h < 200 || (w * h) % 8 != 0)
            fail(name + ": size " + std::to_string(w) + "x" + std::to_string(h));
        if (static_cast<int64_t>(m.size()) != static_cast<int64_t>(w) * h / 8)
            fail(name + ": mask size does not match the level");
        // Steps over width, height and two further bytes that are not checked here, to the first
        // piece record.
        at += 6;
        if ((d.size() - at) % 5 != 0)
            fail(name + ": piece records do not fill the description");
        // Visits whole records only, so leftover bytes, already reported above, are not read. The
        // type is a signed byte, which makes values over 127 negative and thus rejected.
        for (; at + 5 <= d.size(); at += 5) {
            const int32_t type = static_cast<int8_t>(d[at]);
            if (type < 0 || type >= tiles[theme])
                fail(name + ": piece type " + std::to_string(type) + " beyond the theme's tiles");
        }
        bool entrance = false;
        int32_t carriers = 0;
        // Object records start at byte 6 and take five bytes each, with the kind first. A blob too
        // short for one record ends up reported as having no entrance.
        for (size_t k = 6; k + 5 <= o.size(); k += 5) {
            const int32_t kind = static_cast<int8_t>(o[k]);
            entrance = entrance || kind == 0;
            // Kind 6 counts as a carrier only on theme 1. The total must come out even, so a level
            // with three of them fails.
            carriers += theme == 1 && kind == 6 ? 1 : 0;
            // Kept for the coverage test in levels(), which wants each listed trap placed in at
            // least one level.
            myKinds.insert({theme, kind});
            if (theme == 2 && kind == 3)
                fail(name + ": kind 3 has no second animation on theme 2");
        }
        if (!entrance)
            fail(name + ": no entrance");
        if (carriers % 2 != 0)
            fail(name + ": an odd number of carriers");
        // Only the tutorial set has a negative theme, and its rules name levels by zero-based
        // index.
        if (set.myTheme < 0)
            for (const TutorialRule& rule : tutorialRules()) {
                if (rule.myLevel != i)
                    continue;
                // A negative skill means that the level teaches none, so nothing has to be on
                // offer.
                bool offered = rule.mySkill < 0;
                for (int32_t s = 0; s < slots; ++s)
                    offered = offered || static_cast<int8_t>(d[7 + 2 * s]) == rule.mySkill;
                if (!offered)
                    fail(name + ": does not offer skill " + std::to_string(rule.mySkill) +
                         ", which its script teaches");
                if (w < rule.myMinWidth)
                    fail(name + ": narrower than its script rectangle needs");
            }
    }

    // Checks what needs little more than the right class. Optional sounds are skipped entirely, so
    // one that is absent or of another class is not reported.
    void rest()
    {
        for (const SoundRule& sound : soundRules())
            if (sound.myRequired)
                expectClass(sound.myId, ContentClass_Sound, "sound");
        for (uint32_t id : spanSetIds())
            expectClass(id, ContentClass_SpanSet, "span-routine set");
        std::vector<uint32_t> splash;
        // The splash screens are not in the image table; their ids come from this list. Each may
        // be smaller than the screen but not larger in either direction.
        if (expectClass(SplashListId, ContentClass_IntList, "splash list") && myFacts.intList(SplashListId, &splash))
            for (uint32_t id : splash) {
                int32_t w = 0, h = 0;
                if (!expectClass(id, ContentClass_Image, "splash screen"))
                    continue;
                if (!size(id, &w, &h) || w > Screen_Width || h > Screen_Height)
                    fail(hex(id) + ": splash larger than the screen");
            }
    }

    std::vector<std::string> myErrors;

private:
    ContentFacts& myFacts;
    std::map<uint32_t, std::pair<int32_t, int32_t>> mySizes;
    std::set<std::pair<int32_t, int32_t>> myKinds;  // (theme, object kind) placed somewhere
    // Skill ids offered by the sets with a fixed theme; the tutorial's are left out.
    std::set<int32_t> mySetSkills;
};

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. The other tables work the same way.
const std::vector<ImageRule>& imageRules()
{
    static const std::vector<ImageRule> rules = makeImageRules();
    return rules;
}

// Each row gives the animation's id, its sheet, a name for messages, the number of sequences
// needed and the least frames of the leading sequences.
const std::vector<AnimationRule>& animationRules()
{
    static const std::vector<AnimationRule> rules = {
        {0x03000391, 373, "creature", 10, {0, 0, 0, 6}},
        {0x03000294, 878, "cursor", 1, {7}},
        {0x03000169, 570, "selection marker", 1, {}},
        {0x0300031D, 842, "entrance (themes 0 and 2)", 1, {}},
        {0x030002DE, 729, "theme-1 entrance", 1, {}},
        {0x03000308, 802, "float", 1, {}},
        {0x03000121, 585, "block", 1, {}},
        {0x03000142, 321, "clear down", 1, {}},
        {0x03000313, 771, "build", 3, {4, 4, 1}},
        {0x030001C5, 619, "clear ahead", 2, {}},
        {0x030002FC, 759, "diagonal carve", 2, {5, 5}},
        {0x030001A0, 742, "zone crawl", 8, {}},
        {0x03000149, 442, "throw", 2, {7, 7}},
        {0x03000194, 331, "long jump", 2, {4, 4}},
        {0x0300011B, 641, "carve ahead", 2, {9, 9}},
        {0x03000190, 486, "ceiling jump", 2, {}},
        {0x0300013B, 503, "high jump", 2, {}},
        {0x0300030A, 850, "type-3 trap", 2, {13, 8}},
        {0x030001DA, 477, "theme-0 type-5 trap", 1, {5}},
        {0x0300018C, 560, "theme-1 type-2 trap", 2, {8, 5}},
        {0x03000342, 587, "theme-1 carrier", 2, {1, 11}},
        {0x03000320, 709, "theme-2 flinger", 1, {4}},
        {0x0300023B, 554, "theme-2 type-11 trap", 1, {5}},
    };
    return rules;
}

const std::vector<FontRule>& fontRules()
{
    static const std::vector<FontRule> rules = {{0x0300035B, 609}, {0x030001C4, 285}};
    return rules;
}

// Each stencil is paired with the image whose size it must share.
const std::vector<StencilRule>& stencilRules()
{
    static const std::vector<StencilRule> rules = {{0x030002E0, 670}, {0x030002F0, 473}, {0x0300018E, 451}};
    return rules;
}

// The order matters outside this file too: level_solver uses one index for both this table and
// levelSetFolder(), so the tutorial must stay first. The -1 marks a set whose levels may use
// different themes.
const std::vector<LevelSetRule>& levelSetRules()
{
    static const std::vector<LevelSetRule> rules = {
        {"tutorial", -1, LevelSetIdLists[0].myCount, TutorialDescriptionIds, TutorialBodyIds, TutorialMaskIds},
        {"set 0", 0, LevelSetIdLists[1].myCount, Set0DescriptionIds, Set0BodyIds, Set0MaskIds},
        {"set 1", 1, LevelSetIdLists[2].myCount, Set1DescriptionIds, Set1BodyIds, Set1MaskIds},
        {"set 2", 2, LevelSetIdLists[3].myCount, Set2DescriptionIds, Set2BodyIds, Set2MaskIds},
    };
    return rules;
}

// The position is the theme number, followed by the two sheets and the least number of tiles they
// must hold together.
const std::vector<ThemeRule>& themeRules()
{
    static const std::vector<ThemeRule> rules = {{751, 494, 32}, {640, 0, 1}, {883, 408, 32}};
    return rules;
}

// Pairs of theme and object kind, compared with what level() has recorded.
const std::vector<TrapRule>& trapRules()
{
    static const std::vector<TrapRule> rules = {{0, 3}, {0, 5}, {1, 2}, {1, 6}, {2, 5}, {2, 11}};
    return rules;
}

// Level index, skill taught and least width: {1, 4, 425} makes the second tutorial level offer
// skill 4 and be at least 425 pixels wide.
const std::vector<TutorialRule>& tutorialRules()
{
    static const std::vector<TutorialRule> rules = {{0, 7, 0}, {1, 4, 425}, {2, -1, 321}, {3, -1, 0}};
    return rules;
}

const std::vector<SoundRule>& soundRules()
{
    static const std::vector<SoundRule> rules = {
        {0x090002F3, true}, {0x090001B4, true},  {0x090002CE, false}, {0x0900023C, true},  {0x09000393, false},
        {0x09000143, true}, {0x0900016F, false}, {0x09000361, true},  {0x09000374, false},
    };
    return rules;
}

const std::vector<uint32_t>& spanSetIds()
{
    static const std::vector<uint32_t> ids = {0x03000242, 0x030001A9, 0x0300038B};
    return ids;
}

// Each of these must have a non-empty text in each language the content lists. An id added here
// also adds its characters to what the fonts need.
const std::vector<uint32_t>& textIds()
{
    static const std::vector<uint32_t> ids = {
        0x21FF0119, 0x21FF011E, 0x21FF0128, 0x21FF012E, 0x21FF0135, 0x21FF0146, 0x21FF0151, 0x21FF0153, 0x21FF015E,
        0x21FF0168, 0x21FF0178, 0x21FF017A, 0x21FF017D, 0x21FF0180, 0x21FF0191, 0x21FF01A3, 0x21FF01AE, 0x21FF01BF,
        0x21FF01C7, 0x21FF01CE, 0x21FF01D6, 0x21FF01D7, 0x21FF01DB, 0x21FF01E8, 0x21FF01F2, 0x21FF01F4, 0x21FF01F6,
        0x21FF01FC, 0x21FF0201, 0x21FF0209, 0x21FF021B, 0x21FF021D, 0x21FF022B, 0x21FF0231, 0x21FF0233, 0x21FF0237,
        0x21FF0239, 0x21FF0240, 0x21FF0245, 0x21FF0259, 0x21FF025B, 0x21FF0272, 0x21FF0273, 0x21FF0289, 0x21FF028A,
        0x21FF029C, 0x21FF029D, 0x21FF02A3, 0x21FF02AF, 0x21FF02B4, 0x21FF02B8, 0x21FF02BD, 0x21FF02C0, 0x21FF02D3,
        0x21FF02E7, 0x21FF02F2, 0x21FF02F9, 0x21FF02FA, 0x21FF02FB, 0x21FF0304, 0x21FF0307, 0x21FF0309, 0x21FF030D,
        0x21FF031F, 0x21FF0321, 0x21FF0325, 0x21FF0326, 0x21FF0334, 0x21FF0336, 0x21FF033C, 0x21FF033D, 0x21FF033E,
        0x21FF0347, 0x21FF0348, 0x21FF034C, 0x21FF0354, 0x21FF0375, 0x21FF0378, 0x21FF0380, 0x21FF0387,
    };
    return ids;
}

// Reduces a text to the characters a font must supply: line breaks and '|' are dropped and the
// rest goes through toUpperUnit(), so "a|b" asks for "AB". A font thus needs no lower-case glyph
// that has a capital there.
std::u16string shownCharacters(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\n' || c == u'|' || c == u'\r')
            continue;
        out.push_back(toUpperUnit(c));
    }
    return out;
}

// The order of the calls sets the order of the messages. No pass needs an earlier one to have run,
// since size() loads whatever is not yet cached.
std::vector<std::string> checkContent(ContentFacts& facts)
{
    Checker checker(facts);
    checker.images();
    checker.animations();
    checker.stencils();
    checker.textsAndFonts();
    checker.levels();
    checker.rest();
    return checker.myErrors;
}
