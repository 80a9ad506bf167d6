// Animation resources from arbitrary bytes: each input is the payload of one archive entry,
// loaded against a 64 x 32 sheet (one-byte rectangles) or a 300 x 20 sheet (two-byte ones) with
// an override list, shared once through the host's list, then played and drawn.
#include "core/PtrArray.h"
#include "core/ResourceArchive.h"
#include "core/ResourceManager.h"
#include "core/ResourceTypes.h"
#include "draw2d/Animation.h"
#include "draw2d/Graphics.h"
#include "surface/Surface.h"
#include "surface/SurfaceTypes.h"
#include "tools/writer/ArchiveWriter.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TestRoot.h"

#include <cstdint>
#include <new>

namespace {

class ListHost : public AnimationHost {
public:
    PtrArray* animationList() override { return &myList; }
    void unloadDataGroup(int32_t) override {}
    PtrArray myList;
};


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TestRoot root;
    static bool registered = registerResourceTypes() && (registerSurfaceTypes(), true);
    static ListHost host;
    (void)registered;
    setAnimationHost(&host);

    ArchiveWriter w;
    w.addSurface(0x10, {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 64}, {SurfaceAttr_Height, 32}});
    w.addSurface(0x11, {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 300}, {SurfaceAttr_Height, 20}});
    w.addSurface(0x14, {{SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}, {SurfaceAttr_Width, 8}, {SurfaceAttr_Height, 4}});
    w.addBlob(0x40, Bytes(data, data + size));
    w.addDirectory(DirectoryWriter());
    MemoryFileSystem files;
    files.put(u"test.big", w.build());
    ResourceArchive archive;
    if (!archive.open(u"test.big", &files))
        return 0;
    ResourceManager* manager = new (std::nothrow) ResourceManager();
    if (!manager)
        return 0;
    root.setResourceManager(manager);
    if (manager->open(&archive, 500, 33, true)) {
        IntArray overrides(4);
        for (int32_t i = 0; i < overrides.length(); ++i)
            *overrides.at(i) = i == 1 ? 0x03000014 : -1;
        const int32_t sheet = size % 2 == 0 ? 0x03000010 : 0x03000011;
        Animation* owner = new (std::nothrow) Animation(0x03000040, sheet, 0, &overrides);
        if (owner) {
            host.myList.append(owner);
            Animation copy(0x03000040, sheet, 0, &overrides);
            host.myList.clear();
            Graphics g{0, 0, 64, 48, 0};
            for (int32_t s = 0; s < owner->sequenceCount() && s < 4; ++s) {
                owner->setSequence(s, s);
                copy.setSequence(s, 1);
                for (int32_t step = 0; step < 6; ++step) {
                    owner->nextFrame();
                    copy.advanceTime(120);
                    owner->draw(g, 3, 4);
                    copy.draw(g, 5, 6);
                }
                owner->sequenceDuration(s);
            }
            for (int32_t f = 0; f < owner->storedFrameCount() && f < 8; ++f)
                owner->drawFrame(g, f, 0, 0);
            owner->setFrame(-1);
            owner->nextFrame();
            owner->draw(g, 0, 0);
            delete owner->referencePoint(0);
            owner->boundsWidth();
            delete owner;
        }
    }
    manager->close();
    root.setResourceManager(nullptr);
    delete manager;
    setAnimationHost(nullptr);
    return 0;
}
