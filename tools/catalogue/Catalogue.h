// Catalogue: every resource the game loads from "quorvel.big", by id, with the rules each must
// meet, and the check that walks it. The tables here are the one place to change when the game
// loads something new; the generator and the tests both check against them.
//
// The check asks a ContentFacts for what an archive holds. The generator answers from what it
// has just built (before it writes), the tests from the written file through the engine's own
// resource manager; either way the same rules run and each broken one is a line of the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The logical screen (the game draws into a target of half the display) and its 320-wide form.
constexpr int32_t Screen_Width = 240;
constexpr int32_t Screen_Height = 320;
constexpr int32_t Screen_WideWidth = 320;
constexpr int32_t Screen_WideHeight = 240;

enum ContentClass : int32_t {
    ContentClass_Missing = 0,
    ContentClass_Image,  // a surface resource (never a bare BMP entry)
    ContentClass_Blob,   // fonts, animations, stencils, levels
    ContentClass_Sound,
    ContentClass_SpanSet,
    ContentClass_IntList,
    ContentClass_Other,
};

// An image rule: exact size where w or h is above 0, bounds where the min and max are above 0,
// the width a multiple of widthStep, or the same size as another image.
struct ImageRule {
    uint32_t myId;
    const char* myName;
    int16_t myW, myH;
    int16_t myMinW, myMinH;
    int16_t myMaxW, myMaxH;
    int16_t myWidthStep;
    uint32_t mySameAs;
};

// An animation rule: at least mySequences sequences; sequence i has at least myMinFrames[i]
// frames (1 where 0 is given).
struct AnimationRule {
    uint32_t myId;
    uint32_t mySheet;
    const char* myName;
    int32_t mySequences;
    int8_t myMinFrames[10];
};

struct FontRule {
    uint32_t myDataId;
    uint32_t mySheet;
};

struct StencilRule {
    uint32_t myId;
    uint32_t myCarveImage;
};

// One level set: its theme (-1: any), and the description, object and mask ids of each level.
struct LevelSetRule {
    const char* myName;
    int32_t myTheme;
    int32_t myCount;
    const uint32_t* myDescriptions;
    const uint32_t* myObjects;
    const uint32_t* myMasks;
};

// The piece sheets of a theme and the tile count its piece types need.
struct ThemeRule {
    uint32_t mySheet1;
    uint32_t mySheet2;  // 0: none
    int32_t myMinTiles;
};

// What the levels as a whole must offer: the object kinds each theme's traps are placed with
// (every one in some level of that theme), every skill in some level of the themed sets, and the
// skill each tutorial level teaches with the width its script rectangle needs.
struct TrapRule {
    int32_t myTheme;
    int32_t myKind;
};
struct TutorialRule {
    int32_t myLevel;
    int32_t mySkill;  // -1: none required
    int32_t myMinWidth;
};
const std::vector<TrapRule>& trapRules();
const std::vector<TutorialRule>& tutorialRules();

struct SoundRule {
    uint32_t myId;
    bool myRequired;
};

const std::vector<ImageRule>& imageRules();
const std::vector<AnimationRule>& animationRules();
const std::vector<FontRule>& fontRules();
const std::vector<StencilRule>& stencilRules();
const std::vector<LevelSetRule>& levelSetRules();
const std::vector<ThemeRule>& themeRules();
const std::vector<SoundRule>& soundRules();
const std::vector<uint32_t>& spanSetIds();
const std::vector<uint32_t>& textIds();
constexpr uint32_t SplashListId = 0x05000102u;
constexpr int32_t LanguageCount = 2;

// Small and large skill icons by skill id 0-13.
extern const uint32_t SmallSkillIcons[14];
extern const uint32_t LargeSkillIcons[14];

// What a check may ask of an archive.
class ContentFacts {
public:
    virtual ~ContentFacts() = default;
    virtual ContentClass classOf(uint32_t id) = 0;
    virtual bool imageSize(uint32_t id, int32_t* w, int32_t* h) = 0;
    virtual bool blobBytes(uint32_t id, std::vector<uint8_t>* out) = 0;
    virtual bool intList(uint32_t id, std::vector<uint32_t>* out) = 0;
    // Frames of each sequence of the animation made from the resource with its sheet image.
    virtual bool animationFrames(uint32_t id, uint32_t sheet, std::vector<int32_t>* perSequence) = 0;
    virtual int32_t languageCount() = 0;
    virtual bool text(int32_t language, uint32_t id, std::u16string* out) = 0;
};

// Every broken rule, one line each; empty when the archive meets the catalogue.
std::vector<std::string> checkContent(ContentFacts& facts);

// The characters a font must have for a text as the game shows it (upper-cased, line breaks and
// '|' splits left out).
std::u16string shownCharacters(const std::u16string& text);
