// The generated archive against the catalogue, through the engine: every rule holds, and the
// check names each rule broken on purpose.
#include "tests/tools/content_fixture.h"

#include "core/resources/Resource.h"
#include "core/text/String.h"
#include "draw2d/Animation.h"
#include "draw2d/Image.h"
#include "surface/Surface.h"
#include "tools/catalogue/Catalogue.h"

#include <functional>

namespace {

// Answers the catalogue's questions from the resources the engine loads.
class EngineFacts : public ContentFacts {
public:
    explicit EngineFacts(ResourceManager& manager) : myManager(manager) {}

    // The type id alone does not settle surfaces, sounds and span sets: one that loads without a
    // payload, or a sound of payload size 0, counts as ContentClass_Other, which keeps it apart
    // from both a usable resource and a missing one. Types outside the switch, text among them,
    // also give ContentClass_Other.
    ContentClass classOf(uint32_t id) override
    {
        Resource* r = nullptr;
        if (myManager.load(id, &r) == 0 || r == nullptr)
            return ContentClass_Missing;
        ContentClass c = ContentClass_Other;
        switch (r->typeId()) {
        case TypeId_SurfaceResource: c = r->payload() != nullptr ? ContentClass_Image : ContentClass_Other; break;
        case TypeId_BlobResource: c = ContentClass_Blob; break;
        case TypeId_SoundResource: c = r->payloadSize() > 0 ? ContentClass_Sound : ContentClass_Other; break;
        case TypeId_SpanRoutineResource: c = r->payload() != nullptr ? ContentClass_SpanSet : ContentClass_Other; break;
        case TypeId_IntListResource: c = ContentClass_IntList; break;
        default: break;
        }
        // Released only after the class is worked out, because that reads the payload; this pairs
        // with the load above.
        myManager.releaseById(id);
        return c;
    }

    // Takes the size from the surface an Image has for the id, and leaves w and h untouched when
    // there is no surface or it gives no size.
    bool imageSize(uint32_t id, int32_t* w, int32_t* h) override
    {
        Image image(id);
        uint32_t uw = 0, uh = 0;
        if (image.surface() == nullptr || !image.surface()->size(&uw, &uh))
            return false;
        *w = static_cast<int32_t>(uw);
        *h = static_cast<int32_t>(uh);
        return true;
    }

    bool blobBytes(uint32_t id, std::vector<uint8_t>* out) override
    {
        Resource* r = nullptr;
        if (myManager.load(id, &r) == 0 || r == nullptr || r->typeId() != TypeId_BlobResource)
            return false;
        const DataBlob* blob = static_cast<BlobResource*>(r)->blob();
        // The bytes are copied while the resource is still held, so out does not depend on it
        // after the release.
        out->assign(blob->bytes(), blob->bytes() + blob->size());
        myManager.releaseById(id);
        return true;
    }

    bool intList(uint32_t id, std::vector<uint32_t>* out) override
    {
        Resource* r = nullptr;
        if (myManager.load(id, &r) == 0 || r == nullptr || r->typeId() != TypeId_IntListResource)
            return false;
        const U32List* list = static_cast<IntListResource*>(r)->list();
        out->assign(list->items(), list->items() + list->count());
        myManager.releaseById(id);
        return true;
    }

    // Appends one frame count per sequence, in sequence order and without clearing perSequence
    // first, so a caller that wants only this animation's counts passes an empty vector. An
    // animation with no stored frames is reported as a failure.
    bool animationFrames(uint32_t id, uint32_t sheet, std::vector<int32_t>* perSequence) override
    {
        IntArray none;
        Animation animation(static_cast<int32_t>(id), static_cast<int32_t>(sheet), -1, &none);
        if (animation.storedFrameCount() == 0)
            return false;
        for (int32_t s = 0; s < animation.sequenceCount(); ++s) {
            animation.setSequence(s, 1);
            perSequence->push_back(animation.frameCount());
        }
        return true;
    }

    int32_t languageCount() override { return static_cast<int32_t>(myManager.languageCount()); }

    // Selects the language on the manager only when it differs from the last one selected here,
    // then loads the text. An empty stored text returns true with out empty, while a null one
    // returns false with out untouched, so the caller has to test for emptiness itself.
    bool text(int32_t language, uint32_t id, std::u16string* out) override
    {
        if (language != myLanguage) {
            if (!myManager.selectLanguage(static_cast<uint32_t>(language)))
                return false;
            // Recorded only after a successful selection, so a failed one is tried again on the
            // next call.
            myLanguage = language;
        }
        Resource* r = nullptr;
        if (myManager.load(id, &r) == 0 || r == nullptr || r->typeId() != TypeId_TextResource)
            return false;
        const String* text = static_cast<TextResource*>(r)->text();
        if (text != nullptr)
            out->assign(text->chars(), text->chars() + text->length());
        myManager.releaseById(id);
        return text != nullptr;
    }

private:
    ResourceManager& myManager;
    // -1 matches no index from 0 up, so the first call of text selects its language even when that
    // is 0.
    int32_t myLanguage = -1;
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

TEST_F(ContentTest, EveryResourceTheGameLoadsMeetsTheCatalogue)
{
    EngineFacts facts(*myManager);
    const std::vector<std::string> broken = checkContent(facts);
    EXPECT_TRUE(broken.empty()) << joined(broken);
}

TEST_F(ContentTest, MusicDecodesToSamples)
{
    // Level loading waits for its theme's track; the menu music plays at boot. Each decodes
    // (Tremor) to 16-bit mono samples behind the 44-byte wave header, several seconds long.
    for (uint32_t id : {0x090001B4u, 0x0900023Cu, 0x09000143u, 0x09000361u}) {
        Resource* r = nullptr;
        ASSERT_NE(0, myManager->load(id, &r)) << std::hex << id;
        // The bound is 44 + 2 * 8000 * 4 = 64044 bytes, that is 32000 two-byte samples behind the
        // header, and the size has to exceed it; a bare header fails.
        EXPECT_GT(r->payloadSize(), 44u + 2u * 8000u * 4u) << std::hex << id;
        myManager->releaseById(id);
    }
}

// Faults put in front of the real archive: the check must name each one.
class FaultyFacts : public ContentFacts {
public:
    FaultyFacts(ContentFacts& real, std::function<void(uint32_t, std::vector<uint8_t>*)> blobFault,
                std::function<void(uint32_t, int32_t*, int32_t*)> sizeFault, uint32_t missing, uint32_t emptyText)
        : myReal(real), myBlobFault(blobFault), mySizeFault(sizeFault), myMissing(missing), myEmptyText(emptyText)
    {}
    ContentClass classOf(uint32_t id) override { return id == myMissing ? ContentClass_Missing : myReal.classOf(id); }
    bool imageSize(uint32_t id, int32_t* w, int32_t* h) override
    {
        // The fault edits an answer the real facts gave, so a resource that fails to load stays a
        // failure and never reaches the fault.
        if (!myReal.imageSize(id, w, h))
            return false;
        if (mySizeFault)
            mySizeFault(id, w, h);
        return true;
    }
    bool blobBytes(uint32_t id, std::vector<uint8_t>* out) override
    {
        if (!myReal.blobBytes(id, out))
            return false;
        // out is the caller's copy, so the edit does not touch the loaded resource or carry over
        // to the next case.
        if (myBlobFault)
            myBlobFault(id, out);
        return true;
    }
    bool intList(uint32_t id, std::vector<uint32_t>* out) override { return myReal.intList(id, out); }
    bool animationFrames(uint32_t id, uint32_t sheet, std::vector<int32_t>* perSequence) override
    {
        return myReal.animationFrames(id, sheet, perSequence);
    }
    int32_t languageCount() override { return myReal.languageCount(); }
    bool text(int32_t language, uint32_t id, std::u16string* out) override
    {
        if (!myReal.text(language, id, out))
            return false;
        // The text still counts as loaded but comes back empty, and only in language 1, so the
        // check has to name the language as well as the id.
        if (language == 1 && id == myEmptyText)
            out->clear();
        return true;
    }

private:
    ContentFacts& myReal;
    std::function<void(uint32_t, std::vector<uint8_t>*)> myBlobFault;
    std::function<void(uint32_t, int32_t*, int32_t*)> mySizeFault;
    uint32_t myMissing;
    uint32_t myEmptyText;
};

TEST_F(ContentTest, BrokenRulesAreReported)
{
    // A case sets one fault and leaves the other fields at nullptr or 0, which FaultyFacts takes
    // as no fault, so the expected line can be traced to that fault.
    struct Case {
        const char* myName;
        std::function<void(uint32_t, std::vector<uint8_t>*)> myBlob;
        std::function<void(uint32_t, int32_t*, int32_t*)> mySize;
        uint32_t myMissing;
        uint32_t myEmptyText;
        const char* myExpected;  // part of the line the check must print
    };
    // Set 0, level 1: theme byte at 3, first piece type after the header.
    const uint32_t firstLevel = levelSetRules()[1].myDescriptions[0];
    const Case cases[] = {
        {"a stencil wider than its carve image",
         [](uint32_t id, std::vector<uint8_t>* b) {
             if (id == 0x030002E0u)
                 (*b)[3] += 1;
         },
         nullptr, 0, 0, "0x030002E0: stencil"},
        {"a popup middle row two pixels high", nullptr,
         [](uint32_t id, int32_t*, int32_t* h) {
             // 353 is 0x161, the id as the expected line prints it.
             if (id == 353)
                 *h = 2;
         },
         0, 0, "0x00000161 (popup frame middle)"},
        {"a soft-key strip of uneven cells", nullptr,
         [](uint32_t id, int32_t* w, int32_t*) {
             if (id == 310)
                 *w += 1;
         },
         0, 0, "multiple of 5"},
        {"theme music missing", nullptr, nullptr, 0x09000143u, 0, "0x09000143 (sound): missing"},
        {"an empty German text", nullptr, nullptr, 0, 0x21FF02B4u, "0x21FF02B4: text missing or empty in language 1"},
        {"a level of the wrong theme",
         [firstLevel](uint32_t id, std::vector<uint8_t>* b) {
             if (id == firstLevel)
                 (*b)[3] = 2;
         },
         nullptr, 0, 0, "set 0 level 1: theme 2, wants 0"},
        {"a piece type past the theme's tiles",
         [firstLevel](uint32_t id, std::vector<uint8_t>* b) {
             if (id != firstLevel)
                 return;
             // Byte 6 holds the number of two-byte skill slots, which start at byte 7, and 6 more
             // bytes follow them. With 8 slots the first piece type is at 7 + 16 + 6 = 29.
             const size_t pieces = 7 + 2 * static_cast<size_t>((*b)[6]) + 6;
             (*b)[pieces] = 40;
         },
         nullptr, 0, 0, "piece type 40"},
        {"a skill offered by no level",
         [](uint32_t id, std::vector<uint8_t>* b) {
             // The rule breaks only when no level offers the skill, so it is replaced in every
             // level of every set; each call looks up its one blob by id. Slots lie two bytes
             // apart: with two of them the loop visits 7 and 9 and stops before 11, and the size
             // test keeps it inside a short blob.
             for (const LevelSetRule& set : levelSetRules())
                 for (int32_t i = 0; i < set.myCount; ++i)
                     if (set.myDescriptions[i] == id)
                         for (size_t slot = 7; slot + 1 < b->size() && slot < 7 + 2 * size_t((*b)[6]); slot += 2)
                             if ((*b)[slot] == 13)
                                 (*b)[slot] = 4;
         },
         nullptr, 0, 0, "skill 13 is offered by no level of the sets"},
    };
    // Shared by all cases, so the language it remembers stays equal to the one selected on the
    // manager.
    EngineFacts real(*myManager);
    for (const Case& c : cases) {
        FaultyFacts facts(real, c.myBlob, c.mySize, c.myMissing, c.myEmptyText);
        const std::string report = joined(checkContent(facts));
        // A fault may break more than one rule, so the expected text only has to occur somewhere
        // in the report.
        EXPECT_NE(std::string::npos, report.find(c.myExpected)) << c.myName << ":\n" << report;
    }
}

}  // namespace
