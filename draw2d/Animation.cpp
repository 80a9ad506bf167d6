/*
 * Loads a sprite animation from a binary resource, steps it through sequences of frames and draws
 * each frame as a set of placed images. load either shares the data of a listed animation with the
 * same resource id or has parse build its own, falling back to a single image when parsing fails.
 * A shared copy keeps its own position, loop count and frame list but draws through mySource,
 * which it does not own, so the owner must outlive it. Time moves the position only after a
 * sequence has been chosen, since mySequence starts at -1.
 */
#include "draw2d/Animation.h"

#include "core/containers/PtrArray.h"
#include "core/resources/ResourceReader.h"
#include "draw2d/Image.h"

#include <algorithm>
#include <new>

namespace {

// Borrowed, never deleted here. While it is null, load shares nothing and parse asks for no data
// group to be unloaded.
AnimationHost* theHost = nullptr;

struct IconImage {
    int32_t myIconId;
    int32_t myImageId;
};

const IconImage IconTable[] = {
    {0x42AF9837, 747}, {0x42AF9838, 520}, {0x42AF9839, 388}, {0x42AF983A, 846},
    {0x42AF983B, 681}, {0x42AF983C, 568}, {0x42AF983D, 795}, {0x42AF983E, 634},
};

// Tells success by reading the length back after the resize; a negative count is expected to give
// an empty array.
template <typename T>
bool resized(Array<T>& array, int32_t count)
{
    array.resize(count);
    return array.length() == std::max(0, count);
}

// Keeps the low 16 bits and reads them as signed: 40000 becomes -25536.
int16_t low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value))); }

}  // namespace

AnimationHost::~AnimationHost() = default;

AnimationHost* animationHost() { return theHost; }

// The previous host is returned so that a caller can put it back later.
AnimationHost* setAnimationHost(AnimationHost* host)
{
    AnimationHost* previous = theHost;
    theHost = host;
    return previous;
}

// Only the low byte of n counts: 3 gives 8, and so does 259. An index of 0 or above 7 gives 1.
int32_t bitForIndex(int32_t n)
{
    const uint8_t b = static_cast<uint8_t>(n);
    return b >= 1 && b <= 7 ? 1 << b : 1;
}

Animation::Animation(int32_t resourceId, int32_t sheetImageId, int32_t group, IntArray* overrides)
{
    // The fields must have their start values first, because load reads myShared to decide whether
    // the parts are its own to delete.
    reset();
    load(resourceId, sheetImageId, group, overrides, true);
}

Animation::Animation(int32_t resourceId, int32_t sheetImageId, uint8_t, int32_t group, IntArray* overrides)
    : Animation(resourceId, sheetImageId, group, overrides)
{}

// A copy duplicates no images; it shares the source's data, or the data of the source's owner when
// the source is itself a shared copy.
Animation::Animation(const Animation& source)
{
    reset();
    shareFrom(source);
}

Animation::~Animation()
{
    if (!myShared)
        deleteImages(myParts);
    deleteImages(myRegions);
    deleteImages(myIcons);
    delete mySheet;
}

void Animation::reset()
{
    myShared = 0;
    mySheet = nullptr;
    mySource = nullptr;
    myResourceId = 0;
    mySequence = -1;
    myPosition = 0;
    myOffsetX = 0;
    myOffsetY = 0;
    myLoops = 1;
    myVisible = 1;
    myFinished = 0;
    myTime = 0;
}

int32_t Animation::keyIconImageId(int32_t iconId)
{
    for (const IconImage& icon : IconTable) {
        if (icon.myIconId == iconId)
            return icon.myImageId;
    }
    return -1;
}

// An override id of -1 means that the id stored in the resource is used; any other value replaces
// it.
Image* Animation::makePartImage(int32_t imageId, int32_t overrideId)
{
    return new (std::nothrow) Image(static_cast<uint32_t>(overrideId != -1 ? overrideId : imageId));
}

// The array owns its images: each is deleted and its slot cleared before the array is emptied, so
// a second call finds nothing to delete.
void Animation::deleteImages(Array<Image*>& images)
{
    for (int32_t i = 0; i < images.length(); ++i) {
        delete *images.at(i);
        *images.at(i) = nullptr;
    }
    images.resize(0);
}

// Without frames, parse stops after the parts and the frame, bounds and sequence tables stay as
// they were. The kept frames refer to parts by number, and drawFrame skips a number beyond the new
// part count.
void Animation::reload(int32_t resourceId, int32_t sheetImageId, int32_t group, IntArray* overrides)
{
    load(resourceId, sheetImageId, group, overrides, false);
}

void Animation::load(int32_t resourceId, int32_t sheetImageId, int32_t group, IntArray* overrides, bool withFrames)
{
    // Sharing is tried before anything is read, which spares a second set of images for the same
    // resource. The list's entries must be Animation pointers or null.
    if (theHost) {
        if (PtrArray* list = theHost->animationList()) {
            for (int32_t i = 0; i < list->size(); ++i) {
                const Animation* listed = static_cast<const Animation*>(list->at(i));
                if (listed && listed != this && listed->myResourceId == resourceId) {
                    shareFrom(*listed);
                    return;
                }
            }
        }
    }
    if (!myShared)
        deleteImages(myParts);
    myShared = 0;
    mySource = nullptr;
    myResourceId = resourceId;
    ResourceReader* reader = new (std::nothrow) ResourceReader(resourceId);
    // parse gives up at the first bad count or index and leaves half-built tables behind, so every
    // failure has to pass through discardData before the fallback is made.
    if (!reader || reader->isEmpty() || !parse(*reader, sheetImageId, group, overrides, withFrames)) {
        discardData(withFrames);
        makeFallback(sheetImageId, withFrames);
    }
    if (reader) {
        reader->release();
        delete reader;
    }
}

void Animation::discardData(bool withFrames)
{
    deleteImages(myRegions);
    deleteImages(myIcons);
    delete mySheet;
    mySheet = nullptr;
    deleteImages(myParts);
    myImageIds.resize(0);
    myOverrideIds.resize(0);
    myPartRegions.resize(0);
    myPartTransforms.resize(0);
    // A failed reload keeps the frame tables, because it never started to replace them.
    if (!withFrames)
        return;
    myFrameParts.resize(0);
    myFrameX.resize(0);
    myFrameY.resize(0);
    myFrameBoxes.resize(0);
    myBounds.resize(0);
    myBoundsCopy.resize(0);
    myReferenceX.resize(0);
    myReferenceY.resize(0);
    mySequenceFrames.resize(0);
    mySequenceDurations.resize(0);
    myCurrentFrames.resize(0);
}

// After a failed first load there is no frame, so draw puts out nothing, but the bounds still take
// the size of the sheet image. After a failed reload the kept frames remain: their entries for
// part 0 draw the whole sheet image, and those for other parts are skipped.
void Animation::makeFallback(int32_t sheetImageId, bool withFrames)
{
    if (resized(myParts, 1))
        *myParts.at(0) = new (std::nothrow) Image(static_cast<uint32_t>(sheetImageId));
    if (!withFrames)
        return;
    const Image* image = myParts.length() > 0 ? *myParts.at(0) : nullptr;
    if (resized(myBounds, 4)) {
        *myBounds.at(2) = low16(image ? image->width() : 0);
        *myBounds.at(3) = low16(image ? image->height() : 0);
        myBoundsCopy = myBounds;
    }
    if (resized(myFrameBoxes, 1))
        *myFrameBoxes.at(0) = myBounds;
}

// Reads regions, parts, frames, reference points and sequences in exactly the order they are
// stored; as nothing in the stream is looked up by position, adding, dropping or resizing one read
// shifts all that follow. False leaves partial data for load to discard.
bool Animation::parse(ResourceReader& r, int32_t sheetImageId, int32_t group, IntArray* overrides, bool withFrames)
{
    // Mode 1 cuts the regions out of one sheet image; with any other mode each region is an image
    // of its own, named by id.
    const uint8_t mode = r.readUnsignedByte();
    const bool wide = r.readBoolean();
    // One flag in the resource sets the width of the frame offsets and reference points: signed
    // 16-bit values when wide, signed bytes otherwise.
    auto readC = [&r, wide]() -> int16_t { return wide ? r.readInt16() : r.readInt8(); };

    // Regions.
    const int32_t regionCount = std::max<int32_t>(0, r.readInt16());
    deleteImages(myRegions);
    myImageIds.resize(0);
    if (!resized(myRegions, regionCount) || !resized(myOverrideIds, regionCount))
        return false;
    if (mode != 1) {
        // Each region takes the override at its own index, so a missing or short list is refused
        // before the loop reads from it.
        if (regionCount > 0 && (!overrides || overrides->length() < regionCount))
            return false;
        if (!resized(myImageIds, regionCount))
            return false;
        for (int32_t i = 0; i < regionCount; ++i) {
            const int32_t id = r.readInt();
            const int32_t overrideId = *overrides->at(i);
            *myImageIds.at(i) = id;
            *myOverrideIds.at(i) = overrideId;
            *myRegions.at(i) = makePartImage(id, overrideId);
        }
        if (theHost)
            theHost->unloadDataGroup(group);
    } else if (regionCount > 0) {
        // The sheet and the icons serve only to fill the regions and are deleted right after them.
        // An early return leaves them in their members, where discardData finds them.
        mySheet = new (std::nothrow) Image(static_cast<uint32_t>(sheetImageId));
        const int32_t iconCount = r.readUnsignedByte();
        if (iconCount > 0) {
            deleteImages(myIcons);
            if (!resized(myIcons, iconCount) || !resized(myImageIds, iconCount))
                return false;
            for (int32_t k = 0; k < iconCount; ++k) {
                const int32_t id = r.readInt();
                *myImageIds.at(k) = id;
                // An unknown icon id names no image: the icon is an empty handle.
                const int32_t imageId = keyIconImageId(id);
                *myIcons.at(k) = new (std::nothrow) Image(static_cast<uint32_t>(imageId > 0 ? imageId : 0));
            }
        }
        const int32_t sheetWidth = mySheet ? mySheet->width() : 0;
        const int32_t sheetHeight = mySheet ? mySheet->height() : 0;
        // The size of the loaded sheet decides how rectangles are read: for 256 x 256 each takes
        // four unsigned bytes, for a width of 257 four 16-bit values. A sheet of another size than
        // the resource was made for can therefore put every later read out of step.
        const bool byteRects = sheetWidth <= 256 && sheetHeight <= 256;
        for (int32_t i = 0; i < regionCount; ++i) {
            // The index byte is present only when the resource has icons. An index of -1 announces
            // a rectangle on the sheet; any other must name an icon.
            const int32_t index = iconCount > 0 ? r.readInt8() : -1;
            Image* region = new (std::nothrow) Image();
            *myRegions.at(i) = region;
            if (index == -1) {
                int32_t v[4];
                for (int32_t& value : v)
                    value = byteRects ? r.readUnsignedByte() : r.readInt16();
                // A rectangle that leaves the sheet is kept: the image refuses to draw it.
                if (region)
                    region->subImage(mySheet, v[0], v[1], v[2], v[3]);
            } else {
                if (index < 0 || index >= iconCount)
                    return false;
                if (region)
                    region->copy(*myIcons.at(index));
            }
        }
        delete mySheet;
        mySheet = nullptr;
        deleteImages(myIcons);
    }

    // Parts.
    const int32_t partCount = std::max<int32_t>(0, r.readInt16());
    // A part is a region together with a transform, so several parts can reuse one region in
    // different orientations.
    deleteImages(myParts);
    if (!resized(myParts, partCount) || !resized(myPartRegions, partCount) || !resized(myPartTransforms, partCount))
        return false;
    for (int32_t j = 0; j < partCount; ++j) {
        const int32_t region = r.readUnsignedByte();
        const uint8_t transform = r.readUnsignedByte();
        // The region number comes from the resource and indexes myRegions below, so it is checked
        // first.
        if (region >= regionCount)
            return false;
        Image* part = new (std::nothrow) Image();
        if (part)
            part->copyWithTransform(*myRegions.at(region), static_cast<int8_t>(transform));
        *myParts.at(j) = part;
        *myPartRegions.at(j) = static_cast<int16_t>(region);
        *myPartTransforms.at(j) = transform;
    }
    // The parts have been made from the regions by now; only the region numbers are needed later,
    // and myPartRegions keeps those.
    deleteImages(myRegions);
    if (!withFrames)
        return true;

    // Frames and bounds.
    const int32_t frameCount = r.readUnsignedByte();
    if (!resized(myFrameParts, frameCount) || !resized(myFrameX, frameCount) || !resized(myFrameY, frameCount) ||
        !resized(myFrameBoxes, frameCount) || !resized(myBounds, 4))
        return false;
    // The minima start at the largest value so that any entry lowers them. With no entry and no
    // box they stay there, and the 16-bit cuts below give the bounds -1, -1, 1, 1.
    int32_t minX = 0x7FFFFFFF;
    int32_t minY = 0x7FFFFFFF;
    int32_t maxX = 0;
    int32_t maxY = 0;
    for (int32_t f = 0; f < frameCount; ++f) {
        const int32_t entries = r.readUnsignedByte();
        Array<int16_t>& parts = *myFrameParts.at(f);
        Array<int16_t>& xs = *myFrameX.at(f);
        Array<int16_t>& ys = *myFrameY.at(f);
        Array<int16_t>& box = *myFrameBoxes.at(f);
        if (!resized(parts, entries) || !resized(xs, entries) || !resized(ys, entries) || !resized(box, 4))
            return false;
        for (int32_t e = 0; e < entries; ++e) {
            const int32_t p = r.readUnsignedByte();
            const int32_t x = readC();
            const int32_t y = readC();
            // The bounds use the part numbered like the entry's part's region.
            if (p >= partCount || *myPartRegions.at(p) >= partCount)
                return false;
            *parts.at(e) = static_cast<int16_t>(p);
            *xs.at(e) = static_cast<int16_t>(x);
            *ys.at(e) = static_cast<int16_t>(y);
            const Image* q = *myParts.at(*myPartRegions.at(p));
            // An image 20 wide at x = 10 gives 10 to 30, a width of 20. At x = -30 it ends at -10,
            // but the maximum stays 0, so the width becomes 30.
            minX = std::min(minX, x);
            maxX = std::max(maxX, x + (q ? q->width() : 0));
            minY = std::min(minY, y);
            maxY = std::max(maxY, y + (q ? q->height() : 0));
        }
        // A frame may carry a box of its own, which also widens the overall bounds. In the narrow
        // form its position is signed and its size unsigned, so sizes up to 255 fit in a byte.
        if (r.readBoolean()) {
            int32_t v[4];
            if (wide) {
                for (int32_t& value : v)
                    value = r.readInt16();
            } else {
                v[0] = r.readInt8();
                v[1] = r.readInt8();
                v[2] = r.readUnsignedByte();
                v[3] = r.readUnsignedByte();
            }
            // A box of size 1 x 1 stands for no area: 5, 5, 1, 1 is stored as 5, 5, 0, 0 and does
            // not touch the bounds.
            if (v[2] == 1 && v[3] == 1) {
                v[2] = 0;
                v[3] = 0;
            } else {
                minX = std::min(minX, v[0]);
                maxX = std::max(maxX, v[0] + v[2]);
                minY = std::min(minY, v[1]);
                maxY = std::max(maxY, v[1] + v[3]);
            }
            for (int32_t i = 0; i < 4; ++i)
                *box.at(i) = static_cast<int16_t>(v[i]);
        }
    }
    // The maxima start at 0, so the bounds always reach the origin.
    *myBounds.at(0) = low16(minX);
    *myBounds.at(1) = low16(minY);
    *myBounds.at(2) = low16(static_cast<int32_t>(static_cast<int64_t>(maxX) - minX));
    *myBounds.at(3) = low16(static_cast<int32_t>(static_cast<int64_t>(maxY) - minY));
    myBoundsCopy = myBounds;

    // Reference points.
    const int32_t referenceCount = r.readUnsignedByte();
    if (!resized(myReferenceX, referenceCount) || !resized(myReferenceY, referenceCount))
        return false;
    for (int32_t i = 0; i < referenceCount; ++i) {
        *myReferenceX.at(i) = readC();
        *myReferenceY.at(i) = readC();
    }

    // Sequences; none stored plays every frame in order.
    const int32_t sequenceCount = r.readUnsignedByte();
    // At least one sequence is always made, so sequence 0 exists after a successful load. With 3
    // frames and none stored, it plays 0, 1, 2 with the default duration each.
    const int32_t stored = sequenceCount > 0 ? sequenceCount : 1;
    if (!resized(mySequenceFrames, stored) || !resized(mySequenceDurations, stored))
        return false;
    if (sequenceCount > 0) {
        for (int32_t s = 0; s < sequenceCount; ++s) {
            const int32_t n = r.readUnsignedByte();
            ByteArray& frames = *mySequenceFrames.at(s);
            Array<int16_t>& durations = *mySequenceDurations.at(s);
            if (!resized(frames, n) || !resized(durations, n))
                return false;
            for (int32_t e = 0; e < n; ++e) {
                const uint8_t frame = r.readUnsignedByte();
                // Checking frame numbers here keeps each stored sequence within the frame tables.
                if (frame >= frameCount)
                    return false;
                *frames.at(e) = frame;
                *durations.at(e) = r.readInt16();
            }
        }
    } else {
        ByteArray& frames = *mySequenceFrames.at(0);
        Array<int16_t>& durations = *mySequenceDurations.at(0);
        if (!resized(frames, frameCount) || !resized(durations, frameCount))
            return false;
        for (int32_t f = 0; f < frameCount; ++f) {
            *frames.at(f) = static_cast<uint8_t>(f);
            *durations.at(f) = AnimationDefaultDuration;
        }
    }
    // Sequence 0 supplies the frames to draw, but mySequence is left alone: after construction it
    // is still -1, so the first frame shows and time does not move it.
    myCurrentFrames = *mySequenceFrames.at(0);
    return true;
}

// Takes over the sequence tables and the playing state, so this animation can step by itself,
// while the images and frame layout stay with the owner. The sequence number is not taken: at -1,
// the next setSequence call with a valid number loads its list, and advanceTime does not step
// until then.
void Animation::shareFrom(const Animation& source)
{
    // Sharing from a shared copy shares its owner's data.
    const Animation* owner = source.myShared && source.mySource ? source.mySource : &source;
    if (!myShared)
        deleteImages(myParts);
    mySource = owner;
    myResourceId = source.myResourceId;
    myShared = 1;
    mySequenceFrames = source.mySequenceFrames;
    mySequenceDurations = source.mySequenceDurations;
    myCurrentFrames = source.myCurrentFrames;
    mySequence = -1;
    myPosition = source.myPosition;
    myOffsetX = source.myOffsetX;
    myOffsetY = source.myOffsetY;
    myLoops = source.myLoops;
    myVisible = source.myVisible;
}

// Restarts playback even when the sequence number is out of range; the current frame list then
// stays. It also stays when the number equals mySequence, so a list given by setFrameList is not
// replaced in that case.
void Animation::setSequence(int32_t sequence, int32_t loops)
{
    myPosition = 0;
    myTime = 0;
    if (sequence != mySequence && sequence >= 0 && sequence < mySequenceFrames.length()) {
        mySequence = sequence;
        myCurrentFrames = *mySequenceFrames.at(sequence);
    }
    myLoops = loops;
    myFinished = 0;
}

// Unlike setSequence, this keeps the loop count, the gathered time and the finished flag, ignores
// a bad number entirely and takes the sequence's list again even if it is already selected.
void Animation::selectSequence(int32_t sequence)
{
    if (sequence < 0 || sequence >= mySequenceFrames.length())
        return;
    myCurrentFrames = *mySequenceFrames.at(sequence);
    myPosition = 0;
    mySequence = sequence;
}

// Only the frames change; advanceTime goes on using the durations of mySequence, position by
// position.
void Animation::setFrameList(ByteArray frames)
{
    myCurrentFrames = frames;
    myPosition = 0;
}

// A position at or past the end is ignored. A negative one passes the test and is cut to its low
// byte, so -1 becomes 255, which draw rejects when the list is shorter.
int32_t Animation::setFrame(int32_t position)
{
    if (position < frameCount())
        myPosition = position & 0xFF;
    return frameCount();
}

// The loop count is the number of passes still to play: 1 is the last pass, 0 or less repeats
// without end. With 3 frames and 2 loops the positions run 0, 1, 2, 0, 1, 2, then hold at 2 with
// myFinished set. An empty list on its last pass gives -1, which draw and advanceTime turn away.
void Animation::stepOnce()
{
    ++myPosition;
    const int32_t length = frameCount();
    if (myPosition < length)
        return;
    if (myLoops >= 2) {
        myPosition = 0;
        --myLoops;
    } else if (myLoops == 1) {
        myPosition = length - 1;
        myFinished = 1;
    } else {
        myPosition = 0;
    }
}

int32_t Animation::nextFrame()
{
    stepOnce();
    return frameCount();
}

// Time is gathered even while no valid sequence is selected; the frames then stay where they are.
void Animation::advanceTime(int32_t milliseconds)
{
    myTime += milliseconds;
    if (mySequence < 0 || mySequence >= mySequenceDurations.length())
        return;
    const Array<int16_t>& durations = *mySequenceDurations.at(mySequence);
    if (myPosition < 0 || myPosition >= durations.length())
        return;
    // Every frame passed in this call is timed with the duration current at its start.
    const int32_t d = *durations.at(myPosition);
    // A duration of 0 or less would keep the loop below from ending, so such a frame moves on by
    // at most one step a call and the gathered time is dropped.
    if (d <= 0) {
        if (myTime >= d)
            stepOnce();
        myTime = 0;
        return;
    }
    // With a duration of 100 and 250 gathered, two frames pass and 50 is carried over to the next
    // call.
    while (myTime >= d) {
        stepOnce();
        myTime -= d;
    }
}

// Adds up one pass through the sequence, without loops; an unknown sequence gives 0.
int32_t Animation::sequenceDuration(int32_t sequence) const
{
    if (sequence < 0 || sequence >= mySequenceFrames.length())
        return 0;
    const int32_t n = std::min(mySequenceFrames.at(sequence)->length(), mySequenceDurations.at(sequence)->length());
    int32_t sum = 0;
    for (int32_t j = 0; j < n; ++j)
        sum += *mySequenceDurations.at(sequence)->at(j);
    return sum;
}

// The frame is chosen by this object's position but drawn by the owner, so for a shared copy the
// owner's visibility and offset apply.
void Animation::draw(Graphics& graphics, int32_t x, int32_t y) const
{
    if (myPosition < 0 || myPosition >= myCurrentFrames.length())
        return;
    const int32_t frame = *myCurrentFrames.at(myPosition);
    const Animation* owner = myShared ? mySource : this;
    if (owner)
        owner->drawFrame(graphics, frame, x, y);
}

void Animation::drawFrame(Graphics& graphics, int32_t frame, int32_t x, int32_t y) const
{
    if (!myVisible || frame < 0 || frame >= myFrameParts.length())
        return;
    const int32_t ox = x + myOffsetX;
    const int32_t oy = y + myOffsetY;
    const Array<int16_t>& parts = *myFrameParts.at(frame);
    const Array<int16_t>& xs = *myFrameX.at(frame);
    const Array<int16_t>& ys = *myFrameY.at(frame);
    // Last entry first, so the first ends up on top.
    for (int32_t e = parts.length() - 1; e >= 0; --e) {
        const int32_t p = *parts.at(e);
        // A part number can outlast its part after a reload, and a slot is null when its image
        // could not be allocated; both are passed over.
        if (p < 0 || p >= myParts.length() || !*myParts.at(p))
            continue;
        // The fallback part has no entry in the transform table and is drawn with transform 0.
        const int32_t transform = p < myPartTransforms.length() ? static_cast<int8_t>(*myPartTransforms.at(p)) : 0;
        (*myParts.at(p))->drawTransformed(&graphics, ox + *xs.at(e), oy + *ys.at(e), transform);
    }
}

// Gives left, top, right and bottom of what draw would cover, relative to the position passed to
// draw. When it returns false, box has not been written.
bool Animation::drawBox(int64_t box[4]) const
{
    if (myPosition < 0 || myPosition >= myCurrentFrames.length())
        return false;
    const Animation* owner = myShared ? mySource : this;
    return owner && owner->frameDrawBox(*myCurrentFrames.at(myPosition), box);
}

bool Animation::frameDrawBox(int32_t frame, int64_t box[4]) const
{
    // The parts drawFrame draws, each where it places it.
    if (!myVisible || frame < 0 || frame >= myFrameParts.length())
        return false;
    const Array<int16_t>& parts = *myFrameParts.at(frame);
    const Array<int16_t>& xs = *myFrameX.at(frame);
    const Array<int16_t>& ys = *myFrameY.at(frame);
    bool any = false;
    for (int32_t e = parts.length() - 1; e >= 0; --e) {
        const int32_t p = *parts.at(e);
        if (p < 0 || p >= myParts.length() || !*myParts.at(p))
            continue;
        const Image* image = *myParts.at(p);
        // The sums are made in 64 bits because an offset near the 32-bit limit plus a frame
        // coordinate could overflow.
        const int64_t x = static_cast<int64_t>(myOffsetX) + *xs.at(e);
        const int64_t y = static_cast<int64_t>(myOffsetY) + *ys.at(e);
        const int64_t w = image->width();
        const int64_t h = image->height();
        int32_t flip, rotation;
        imageTransformParts(p < myPartTransforms.length() ? static_cast<int8_t>(*myPartTransforms.at(p)) : 0, &flip,
                            &rotation);
        int64_t r[4] = {x, y, x + w, y + h};
        if (rotation != 0) {
            // Turned about a corner moved by up to its size: a box it cannot leave, a pixel wider
            // for the edges of the turned spans.
            const int64_t m = std::max(w, h) + 1;
            // For an image 20 x 10 at 0, 0 the margin m is 21, so the box runs from -21, -21 to
            // 42, 42.
            r[0] = x - m, r[1] = y - m, r[2] = x + 2 * m, r[3] = y + 2 * m;
        }
        // The first part sets the box outright, since the caller's array holds nothing usable to
        // compare with.
        if (!any) {
            box[0] = r[0], box[1] = r[1], box[2] = r[2], box[3] = r[3];
            any = true;
        } else {
            box[0] = std::min(box[0], r[0]), box[1] = std::min(box[1], r[1]);
            box[2] = std::max(box[2], r[2]), box[3] = std::max(box[3], r[3]);
        }
    }
    return any;
}

void Animation::setOffset(int32_t x, int32_t y)
{
    myOffsetX = x;
    myOffsetY = y;
}

// Until bounds have been stored the array is empty, and the result is 0.
int32_t Animation::boundsValue(int32_t i) const { return i < myBounds.length() ? *myBounds.at(i) : 0; }

// Each call allocates a new array that is not kept here, so the caller has to delete it. It can be
// null when memory runs out, and an index out of range returns the array without a point filled
// in.
Array<int16_t>* Animation::referencePoint(int32_t index) const
{
    Array<int16_t>* point = new (std::nothrow) Array<int16_t>(2);
    if (point && point->length() == 2 && index >= 0 && index < myReferenceX.length()) {
        *point->at(0) = *myReferenceX.at(index);
        *point->at(1) = *myReferenceY.at(index);
    }
    return point;
}
