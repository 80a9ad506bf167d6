// What a newcomer meets first, read from the generated archive: every tutorial level is lost by
// walking and its first box names the save target and the crowd; the creature's forward-acting
// frames do not look the same mirrored, so the facing shows at 1x; every theme's backdrop reads
// as background against its terrain pieces; and the Controls and help pages name what play uses,
// in every language of the archive.
#include "tests/tools/content_level_fixture.h"

#include "core/resources/ResourceTypes.h"
#include "core/text/String.h"
#include "draw2d/Animation.h"
#include "draw2d/Image.h"
#include "surface/Surface.h"
#include "surface/PixelFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class ContentTutorialTest : public ContentLevelTest {
protected:
    // The text of the id in the archive's language, empty when there is none.
    std::u16string text(int32_t language, uint32_t id)
    {
        if (!myManager->selectLanguage(static_cast<uint32_t>(language)))
            return u"";
        Resource* r = nullptr;
        if (myManager->load(id, &r) == 0 || r == nullptr || r->typeId() != TypeId_TextResource)
            return u"";
        const String* s = static_cast<TextResource*>(r)->text();
        std::u16string out = s != nullptr ? std::u16string(s->chars(), s->chars() + s->length()) : u"";
        myManager->releaseById(id);
        return out;
    }
};

std::string narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t ch : s)
        out.push_back(ch < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(ch))) : '~');
    return out;
}

// Where the word (any case; letters, digits or signs) stands in the text with no letter or digit
// right before or after it, from `from` on; npos for nowhere.
size_t findWord(const std::u16string& text, const std::u16string& word, size_t from = 0)
{
    const std::string t = narrow(text);
    const std::string w = narrow(word);
    const auto alnum = [&](size_t i) {
        // A letter or digit; any letter outside ASCII counts as one.
        return i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '~');
    };
    for (size_t at = t.find(w, from); at != std::string::npos; at = t.find(w, at + 1))
        if ((at == 0 || !alnum(at - 1)) && !alnum(at + w.size()))
            return at;
    return std::string::npos;
}

std::u16string number(int32_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// Pixel (x, y) of an image's surface as 0xRRGGBB, -1 for the colour key, -2 when the surface is not
// 16-bit (which the archive's images are not meant to be).
int64_t pixelOf(const Image& image, int32_t x, int32_t y)
{
    Surface* s = image.surface();
    void* data = nullptr;
    int32_t pitch = 0;
    s->lock(&data, &pitch, 0, nullptr);
    s->unlock(0);
    const TeskFormat format = s->pixelFormat();
    const uint8_t* row = static_cast<const uint8_t*>(data) + static_cast<intptr_t>(y) * pitch;
    uint16_t v = 0;
    if (teskBytesPerPixel(format) != 2)
        return -2;
    std::memcpy(&v, row + 2 * x, 2);
    if (v == 0xF81F)
        return -1;
    const int64_t red = ((v >> 11) & 31) * 255 / 31, green = ((v >> 5) & 63) * 255 / 63, blue = (v & 31) * 255 / 31;
    return (red << 16) | (green << 8) | blue;
}

double luminanceOf(int64_t rgb)
{
    return 0.299 * ((rgb >> 16) & 255) + 0.587 * ((rgb >> 8) & 255) + 0.114 * (rgb & 255);
}

// Two pixels tell apart at 1x: one of them is the colour key, or their brightness differs
// clearly (a change of shade alone does not show).
bool visiblyDifferent(int64_t a, int64_t b)
{
    if (a < 0 || b < 0)
        return (a < 0) != (b < 0);
    return std::abs(luminanceOf(a) - luminanceOf(b)) >= 40.0;
}

// How much the region and its mirror image differ: the share of their opaque pixels (of either)
// that differ, with the mirror image shifted sideways by up to three pixels to match the region
// best, so that a figure drawn a pixel off the middle of its cell does not pass for facing.
double mirrorDifference(const Image& region)
{
    const int32_t w = region.width(), h = region.height();
    const auto at = [&](int32_t x, int32_t y) {
        return x < 0 || x >= w ? int64_t(-1) : pixelOf(region, region.sourceX() + x, region.sourceY() + y);
    };
    double best = 1.0;
    for (int32_t shift = -3; shift <= 3; ++shift) {
        int32_t opaque = 0, differ = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = -3; x < w + 3; ++x) {
                const int64_t a = at(x, y);
                const int64_t b = at(w - 1 - x + shift, y);
                if (a == -1 && b == -1)
                    continue;
                ++opaque;
                differ += visiblyDifferent(a, b) ? 1 : 0;
            }
        if (opaque > 0)
            best = std::min(best, static_cast<double>(differ) / opaque);
    }
    return best;
}

// The luminance (0 to 255) of every opaque pixel of the images.
std::vector<double> luminances(const std::vector<uint32_t>& ids)
{
    std::vector<double> out;
    for (uint32_t id : ids) {
        Image image(id);
        if (image.surface() == nullptr)
            continue;
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x) {
                const int64_t p = pixelOf(image, x, y);
                if (p >= 0)
                    out.push_back(0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255));
            }
    }
    return out;
}

double mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

}  // namespace

TEST_F(ContentTutorialTest, EveryTutorialIsLostByWalkingAndItsFirstBoxNamesTheTargetAndTheCrowd)
{
    // The text of each tutorial level's first box, as the game's tutorial scripts give it.
    const uint32_t firstBoxes[] = {0x21FF01D6, 0x21FF033D, 0x21FF015E, 0x21FF0309};
    const LevelSetRule& tutorial = levelSetRules()[0];
    ASSERT_EQ(4, tutorial.myCount);
    ASSERT_EQ(std::string("tutorial"), levelSetFolder(0));
    for (int32_t i = 0; i < tutorial.myCount; ++i) {
        SCOPED_TRACE("tutorial level " + std::to_string(i + 1));
        ASSERT_EQ("", load(tutorial, i));
        EXPECT_GE(myWorld.myTimeLeft, 430) << "the clock gives less than two minutes";
        EXPECT_GE(myWorld.myCreatureCount, 8) << "the crowd is small";
        const int32_t target = myWorld.mySaveTarget;
        const int32_t crowd = myWorld.myCreatureCount;
        const LevelOutcome out = playLevel(myWorld, {});
        EXPECT_FALSE(out.won()) << "won by walking: saved " << out.mySaved << " of " << out.myTarget;
        for (int32_t language = 0; language < static_cast<int32_t>(myManager->languageCount()); ++language) {
            const std::u16string box = text(language, firstBoxes[i]);
            // The target, then the crowd: "save 7 of 10".
            const size_t at = findWord(box, number(target));
            EXPECT_NE(std::string::npos, at)
                << "language " << language << ": the first box does not say " << target << ": " << narrow(box);
            EXPECT_NE(std::string::npos, findWord(box, number(crowd), at == std::string::npos ? 0 : at + 1))
                << "language " << language << ": the first box does not say " << crowd << " after " << target;
        }
    }
}

TEST_F(ContentTutorialTest, ForwardActingFramesLookDifferentMirrored)
{
    // The animations whose state acts ahead of the creature, with their sheets; for the default
    // creature only the frames that are also drawn mirrored (walking, climbing) face a way.
    struct Facing {
        uint32_t myId, mySheet;
        bool myMirroredOnly;
        const char* myName;
    };
    const Facing facings[] = {{0x03000391, 373, true, "walk"},          {0x030001A0, 742, false, "zone crawl"},
                              {0x03000149, 442, false, "throw"},        {0x03000194, 331, false, "long jump"},
                              {0x03000190, 486, false, "ceiling jump"}, {0x0300013B, 503, false, "high jump"}};
    for (const Facing& f : facings) {
        IntArray none;
        Animation animation(static_cast<int32_t>(f.myId), static_cast<int32_t>(f.mySheet), -1, &none);
        ASSERT_GT(animation.storedFrameCount(), 0) << f.myName;
        std::vector<int32_t> regions;
        for (int32_t p = 0; p < animation.partCount(); ++p)
            if (!f.myMirroredOnly || (animation.partTransform(p) & 2) != 0)
                regions.push_back(animation.partRegion(p));
        ASSERT_FALSE(regions.empty()) << f.myName;
        for (int32_t p = 0; p < animation.partCount(); ++p) {
            if (std::find(regions.begin(), regions.end(), animation.partRegion(p)) == regions.end() ||
                animation.partTransform(p) != 0)
                continue;
            const double d = mirrorDifference(*animation.part(p));
            EXPECT_GE(d, 1.0 / 3.0) << f.myName << ": picture " << animation.partRegion(p)
                                    << " and its mirror image differ in only " << d * 100 << " % of their pixels";
        }
    }
}

TEST_F(ContentTutorialTest, EveryBackdropReadsAsBackgroundAgainstItsTerrain)
{
    // Backdrops (portrait and landscape) and piece sheets of the three themes.
    struct Theme {
        std::vector<uint32_t> myBackdrops, myPieces;
    };
    const Theme themes[] = {{{313, 644}, {751, 494}}, {{295, 299}, {640}}, {{900, 385}, {883, 408}}};
    for (int32_t t = 0; t < 3; ++t) {
        SCOPED_TRACE("theme " + std::to_string(t));
        const std::vector<double> back = luminances(themes[t].myBackdrops);
        std::vector<double> ground = luminances(themes[t].myPieces);
        ASSERT_FALSE(back.empty());
        ASSERT_FALSE(ground.empty());
        EXPECT_GE(std::abs(mean(back) - mean(ground)), 40.0)
            << "backdrop luminance " << mean(back) << " too close to the terrain's " << mean(ground);
        // A backdrop darker than its terrain has next to nothing as bright as the terrain's
        // brightest tenth (its snow, its lit tops): a star or a glint, no snowy slopes.
        if (mean(back) < mean(ground)) {
            std::nth_element(ground.begin(), ground.begin() + ground.size() * 9 / 10, ground.end());
            const double bright = ground[ground.size() * 9 / 10];
            const double share =
                static_cast<double>(std::count_if(back.begin(), back.end(), [&](double l) { return l >= bright; })) /
                static_cast<double>(back.size());
            EXPECT_LT(share, 0.02) << share * 100 << " % of the backdrop is as bright as the terrain's brightest tenth";
        }
    }
}

TEST_F(ContentTutorialTest, TheControlsAndHelpPagesNameWhatPlayUses)
{
    // The Controls page as the game joins it.
    const uint32_t controls[] = {0x21FF0237, 0x21FF01D7, 0x21FF0191, 0x21FF02BD, 0x21FF0119};
    // What each language says of the open panel: that it halts the level and that a tap still
    // gives the skill.
    const std::vector<std::vector<std::u16string>> halts = {{u"halts", u"still gives"},
                                                            {u"steht der level still", u"trotzdem"}};
    const std::u16string keys[] = {u"#", u"*", u"F9", u"V", u"F8", u"T", u"F1", u"F2", u"Enter", u"0"};
    ASSERT_EQ(2u, myManager->languageCount());
    for (int32_t language = 0; language < 2; ++language) {
        SCOPED_TRACE("language " + std::to_string(language));
        std::u16string page;
        for (uint32_t id : controls)
            page += text(language, id) + u"\n";
        for (const std::u16string& key : keys)
            EXPECT_NE(std::string::npos, findWord(page, key)) << "the Controls page does not name " << narrow(key);
        for (const std::u16string& words : halts[static_cast<size_t>(language)])
            EXPECT_NE(std::string::npos, findWord(page, words)) << "the Controls page does not say " << narrow(words);
        // Fast forward and the nuke under the names the pause menu gives them.
        for (uint32_t id : {0x21FF029Cu, 0x21FF033Eu})
            EXPECT_NE(std::string::npos, findWord(page, text(language, id)))
                << "the Controls page does not name " << narrow(text(language, id));
        // The help names the level sets in the level set menu's order.
        const std::u16string help = text(language, 0x21FF01AE);
        size_t at = 0;
        for (uint32_t id : {0x21FF029Du, 0x21FF01F6u, 0x21FF0321u, 0x21FF0380u}) {
            const size_t found = findWord(help, text(language, id), at);
            EXPECT_NE(std::string::npos, found)
                << "the help does not name " << narrow(text(language, id)) << " after the sets before it";
            at = found == std::string::npos ? at : found + 1;
        }
    }
}
