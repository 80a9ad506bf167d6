// An archive of sheet images, separate images and animation resources on a resource manager,
// with the graphics context drawing into a 64 x 48 R5G6B5 target, and an animation host whose
// list tests fill.
#pragma once

#include "core/containers/PtrArray.h"
#include "core/resources/ResourceTypes.h"
#include "draw2d/Animation.h"
#include "draw2d/Graphics.h"
#include "draw2d/Image.h"
#include "tests/draw2d/gc/gc_fixture.h"
#include "tests/support/WrittenArchive.h"
#include <vector>

constexpr int32_t SheetId = 0x03000010;        // 64 x 32
constexpr int32_t SquareSheetId = 0x03000011;  // 256 x 256
constexpr int32_t WideSheetId = 0x03000012;    // 257 x 8
constexpr int32_t ImageAId = 0x03000014;       // 8 x 4
constexpr int32_t ImageBId = 0x03000015;       // 6 x 2
constexpr int32_t ImageCId = 0x03000016;       // 3 x 5
constexpr int32_t IconImageId = 747;           // 5 x 7, icon 0x42AF9837
constexpr int32_t MissingId = 0x03000099;
constexpr int32_t FirstAnimationKey = 0x40;

class RecordingHost : public AnimationHost {
public:
    PtrArray* animationList() override { return &myList; }
    void unloadDataGroup(int32_t group) override { myGroups.push_back(group); }
    PtrArray myList;
    std::vector<int32_t> myGroups;
};

inline uint32_t sheetValue(int32_t x, int32_t y) { return static_cast<uint32_t>(0x0100 + x + 64 * y); }

class AnimTest : public GcTest {
protected:
    // Animation resources go in before open: each gets the id 0x0300xxxx of its key.
    int32_t add(const AnimationWriter& writer)
    {
        const uint16_t key = static_cast<uint16_t>(FirstAnimationKey + myAnimations.size());
        myAnimations.push_back(writer.build());
        return 0x03000000 + key;
    }

    void open()
    {
        ArchiveWriter w;
        auto surface = [&w](uint16_t key, uint32_t width, uint32_t height) {
            WrittenArchive::addSurface(w, key, width, height);
        };
        surface(0x10, 64, 32);
        surface(0x11, 256, 256);
        surface(0x12, 257, 8);
        surface(0x14, 8, 4);
        surface(0x15, 6, 2);
        surface(0x16, 3, 5);
        surface(747, 5, 7);
        surface(609, 64, 8);  // the glyph image of font 0
        if (!myFontData.empty())
            w.addBlob(0x35B, myFontData);
        for (size_t i = 0; i < myAnimations.size(); ++i)
            w.addBlob(static_cast<uint16_t>(FirstAnimationKey + i), myAnimations[i]);
        ASSERT_TRUE(myData.open(myRoot, w));
        mySheet = new Image(static_cast<uint32_t>(SheetId));
        ASSERT_NE(nullptr, mySheet->surface());
        fillSurface(*mySheet->surface(), sheetValue);
        setAnimationHost(&myHost);
        myGc->beginFrame();
        myOpen = true;
    }

    void TearDown() override
    {
        setAnimationHost(nullptr);
        if (myOpen) {
            myGc->endFrame();
            delete mySheet;
            myData.close(myRoot);
            setResourcePayloadHooks(nullptr);
        }
        GcTest::TearDown();
    }

    int32_t uses(int32_t id) { return myData.uses(static_cast<uint32_t>(id)); }
    void clear()
    {
        fillSurface(*myTarget, [](int32_t, int32_t) { return 0u; });
    }
    bool targetIsClear()
    {
        for (uint32_t p : targetPixels())
            if (p != 0)
                return false;
        return true;
    }

    std::vector<Bytes> myAnimations;
    Bytes myFontData;  // font 0's data resource, when set before open
    WrittenArchive myData;
    Image* mySheet = nullptr;  // holds the sheet's surface with its pixels for the whole test
    RecordingHost myHost;
    Graphics myG{0, 0, 64, 48, 0};
    bool myOpen = false;
};
