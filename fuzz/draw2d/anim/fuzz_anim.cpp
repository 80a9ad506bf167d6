// Animation resources from arbitrary bytes: each input is the payload of one archive entry,
// loaded against a 64 x 32 sheet (one-byte rectangles) or a 300 x 20 sheet (two-byte ones) with
// an override list, shared once through the host's list, then played and drawn.
#include "core/containers/PtrArray.h"
#include "draw2d/Animation.h"
#include "draw2d/Graphics.h"
#include "tests/support/TestRoot.h"
#include "tests/support/WrittenArchive.h"

#include <cstdint>
#include <new>

namespace {

class ListHost : public AnimationHost {
public:
    // The list is a member of the host, so the returned pointer stays valid as long as the host
    // does.
    PtrArray* animationList() override { return &myList; }
    void unloadDataGroup(int32_t) override {}
    PtrArray myList;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Root and host outlive a single input, so each run has to empty the list and discard its
    // archive before returning.
    static TestRoot root;
    static ListHost host;
    setAnimationHost(&host);

    ArchiveWriter w;
    WrittenArchive::addSurface(w, 0x10, 64, 32);
    WrittenArchive::addSurface(w, 0x11, 300, 20);
    WrittenArchive::addSurface(w, 0x14, 8, 4);
    // The fuzz input becomes entry 0x40, which both animations below load as 0x03000040.
    w.addBlob(0x40, Bytes(data, data + size));
    WrittenArchive archive;
    if (archive.open(root, w)) {
        // Gives -1, 0x03000014, -1, -1: only index 1 names a surface, the 8 x 4 one.
        IntArray overrides(4);
        for (int32_t i = 0; i < overrides.length(); ++i)
            *overrides.at(i) = i == 1 ? 0x03000014 : -1;
        // The parity of the input's size picks the sheet, so adding or removing one byte switches
        // it.
        const int32_t sheet = size % 2 == 0 ? 0x03000010 : 0x03000011;
        Animation* owner = new (std::nothrow) Animation(0x03000040, sheet, 0, &overrides);
        if (owner) {
            // The owner is listed only while the copy is constructed, so that the copy can find it
            // there. Clearing drops the pointer without deleting the owner, which is still used
            // below, and keeps the static list from holding it after its deletion.
            host.myList.append(owner);
            Animation copy(0x03000040, sheet, 0, &overrides);
            host.myList.clear();
            Graphics g{0, 0, 64, 48, 0};
            // The caps of 4 sequences and 8 frames bound the work when an input declares large
            // counts.
            for (int32_t s = 0; s < owner->sequenceCount() && s < 4; ++s) {
                owner->setSequence(s, s);
                copy.setSequence(s, 1);
                // The owner moves frame by frame while the copy moves by time, 6 x 120 = 720 in
                // all per sequence.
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
            // The returned point belongs to the caller; deleting null does nothing.
            delete owner->referencePoint(0);
            owner->boundsWidth();
            delete owner;
        }
    }
    // Runs after a failed open as well, since the root is reused.
    archive.discard(root);
    setAnimationHost(nullptr);
    return 0;
}
