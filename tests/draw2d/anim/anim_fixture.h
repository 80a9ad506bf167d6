// An archive of sheet images, separate images and animation resources on a resource manager,
// with the graphics context drawing into a 64 x 48 R5G6B5 target, and an animation host whose
// list tests fill.
#pragma once

#include "core/ListenerList.h"
#include "core/PtrArray.h"
#include "core/ResourceArchive.h"
#include "core/ResourceManager.h"
#include "draw2d/Animation.h"
#include "draw2d/Graphics.h"
#include "draw2d/Image.h"
#include "surface/SurfaceTypes.h"
#include "tests/draw2d/gc/gc_fixture.h"
#include "tools/writer/ArchiveWriter.h"
#include "tests/support/MemoryFileSystem.h"

#include <new>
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

inline uint32_t sheetValue(int32_t x, int32_t y)
{
    return static_cast<uint32_t>(0x0100 + x + 64 * y);
}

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
        registerResourceTypes();
        registerSurfaceTypes();
        ArchiveWriter w;
        auto surface = [&w](uint16_t key, uint32_t width, uint32_t height) {
            w.addSurface(key, {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, width}, {SurfaceAttr_Height, height}});
        };
        surface(0x10, 64, 32);
        surface(0x11, 256, 256);
        surface(0x12, 257, 8);
        surface(0x14, 8, 4);
        surface(0x15, 6, 2);
        surface(0x16, 3, 5);
        surface(747, 5, 7);
        surface(609, 64, 8);   // the glyph image of font 0
        if (!myFontData.empty())
            w.addBlob(0x35B, myFontData);
        for (size_t i = 0; i < myAnimations.size(); ++i)
            w.addBlob(static_cast<uint16_t>(FirstAnimationKey + i), myAnimations[i]);
        w.addDirectory(DirectoryWriter());
        myFiles.put(u"test.big", w.build());
        ASSERT_TRUE(myArchive.open(u"test.big", &myFiles));
        myManager = new (std::nothrow) ResourceManager();
        myRoot.setResourceManager(myManager);
        myArchiveEntry = new (std::nothrow) ListenerEntry(RegistryId_Archive, &myArchive, TypeId_ResourceArchive, 0);
        myRoot.registry()->insert(myArchiveEntry);
        ASSERT_TRUE(myManager->open(&myArchive, 500, 33, true));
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
            myManager->close();
            myRoot.registry()->remove(myArchiveEntry);
            delete myArchiveEntry;
            setResourcePayloadHooks(nullptr);
        }
        GcTest::TearDown();
    }

    int32_t uses(int32_t id)
    {
        Resource* r = myManager->mapped(static_cast<uint32_t>(id));
        return r != nullptr && r->isLoaded() ? r->useCount() : 0;
    }
    void clear() { fillSurface(*myTarget, [](int32_t, int32_t) { return 0u; }); }
    bool targetIsClear()
    {
        for (uint32_t p : targetPixels())
            if (p != 0)
                return false;
        return true;
    }

    std::vector<Bytes> myAnimations;
    Bytes myFontData;   // font 0's data resource, when set before open
    MemoryFileSystem myFiles;
    ResourceArchive myArchive;
    ResourceManager* myManager = nullptr;
    ListenerEntry* myArchiveEntry = nullptr;
    Image* mySheet = nullptr;   // holds the sheet's surface with its pixels for the whole test
    RecordingHost myHost;
    Graphics myG{0, 0, 64, 48, 0};
    bool myOpen = false;
};
