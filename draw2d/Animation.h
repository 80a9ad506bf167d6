// Animation: a sprite animation loaded from an animation resource, played by frame or by time.
//
// The resource (read big-endian) gives regions (rectangles of a sheet image or icons, or one
// image per region), parts (a region with a transform), frames (parts at offsets, with an
// optional box), reference points and sequences (frame numbers with durations). It is outside
// input: every count and index is checked against its table and an override list must cover
// every region; a resource that fails any check, or has no data, loads as the fallback animation
// (one part, the sheet image, and no frames), which draws nothing. A sheet that does not load, or
// a rectangle reaching past it, keeps the animation whole: only those parts draw nothing (the
// image refuses a region outside its surface). Drawing a frame or position outside the tables
// draws nothing.
//
// An animation made while the animation host's list holds one of the same resource id becomes a
// shared copy of the first such one: it keeps its own playback state and sequence tables and
// draws with its source's parts and frames; the source must outlive it. A shared copy owns no
// image and has no bounds or reference points of its own (they read as 0).
//
// Playback: loops >= 2 repeats the list and counts down, 1 stops on the last frame and sets
// finished, <= 0 repeats for ever. advanceTime times every frame it passes with the duration of
// the frame current at the call's start; a duration of 0 or less advances one step at most.
#pragma once

#include "core/containers/Array.h"
#include "core/resources/ValueString.h"

#include <cstdint>

class Image;
class PtrArray;
struct Graphics;

// What animations need of the game: the level world's list of animations (of which new ones
// become shared copies) and the unloading of a data-table group after separate images are read.
class AnimationHost {
public:
    virtual ~AnimationHost();
    // The list, or null; its entries are Animation pointers (null entries are skipped).
    virtual PtrArray* animationList() = 0;
    virtual void unloadDataGroup(int32_t group) = 0;
};

// The host, or null (no sharing, no group unloading). Not owned.
AnimationHost* animationHost();
// Returns the host that was set before.
AnimationHost* setAnimationHost(AnimationHost* host);

// 1 << n for n (as an unsigned byte) from 1 to 7, else 1.
int32_t bitForIndex(int32_t n);

constexpr int32_t AnimationDefaultDuration = 100;

class Animation {
public:
    Animation(int32_t resourceId, int32_t sheetImageId, int32_t group, IntArray* overrides);
    // The flag has no effect.
    Animation(int32_t resourceId, int32_t sheetImageId, uint8_t flag, int32_t group, IntArray* overrides);
    // A shared copy of source.
    explicit Animation(const Animation& source);
    ~Animation();

    Animation& operator=(const Animation&) = delete;

    // Reads the images and parts again; the frames, sequences and playback state stay.
    void reload(int32_t resourceId, int32_t sheetImageId, int32_t group, IntArray* overrides);
    void shareFrom(const Animation& source);

    static int32_t keyIconImageId(int32_t iconId);
    // A new image of overrideId unless it is -1, else of imageId; null when allocation fails.
    static Image* makePartImage(int32_t imageId, int32_t overrideId);

    ValueString name() const { return myName; }
    int32_t resourceId() const { return myResourceId; }
    bool isShared() const { return myShared != 0; }

    // Playback.
    void setSequence(int32_t sequence, int32_t loops);
    void selectSequence(int32_t sequence);
    void setFrameList(ByteArray frames);
    // Returns the frame count.
    int32_t setFrame(int32_t position);
    int32_t nextFrame();
    void advanceTime(int32_t milliseconds);
    int32_t sequenceDuration(int32_t sequence) const;

    void draw(Graphics& graphics, int32_t x, int32_t y) const;
    void drawFrame(Graphics& graphics, int32_t frame, int32_t x, int32_t y) const;
    // A box (left, top, right, bottom; the right and bottom ends excluded), relative to the point
    // draw is given, that holds every pixel draw would draw now under a matrix without rotation
    // or scale; false when draw would draw nothing. frameDrawBox: the same for one stored frame.
    bool drawBox(int64_t box[4]) const;
    bool frameDrawBox(int32_t frame, int64_t box[4]) const;

    int32_t frame() const { return myPosition; }
    int32_t frameCount() const { return myCurrentFrames.length(); }
    int32_t sequence() const { return mySequence; }
    int32_t partCount() const { return myShared ? 0 : myParts.length(); }
    int32_t offsetX() const { return myOffsetX; }
    int32_t offsetY() const { return myOffsetY; }
    void setOffset(int32_t x, int32_t y);
    uint8_t isVisible() const { return myVisible; }
    void setVisible(uint8_t visible) { myVisible = visible; }
    bool isFinished() const { return myFinished != 0; }
    int32_t loops() const { return myLoops; }
    int32_t time() const { return myTime; }
    int32_t boundsX() const { return boundsValue(0); }
    int32_t boundsY() const { return boundsValue(1); }
    int32_t boundsWidth() const { return boundsValue(2); }
    int32_t boundsHeight() const { return boundsValue(3); }
    // A new array of two values (0, 0 for a point that is not there); the caller deletes it.
    Array<int16_t>* referencePoint(int32_t index) const;
    int32_t referenceCount() const { return myReferenceX.length(); }

    // Loaded data, for the game's queries and for tests.
    int32_t storedFrameCount() const { return myFrameParts.length(); }
    int32_t sequenceCount() const { return mySequenceFrames.length(); }
    const ByteArray& currentFrames() const { return myCurrentFrames; }
    const ByteArray& sequenceFrames(int32_t sequence) const { return *mySequenceFrames.at(sequence); }
    const Array<int16_t>& sequenceDurations(int32_t sequence) const { return *mySequenceDurations.at(sequence); }
    const Array<int16_t>& frameBox(int32_t frame) const { return *myFrameBoxes.at(frame); }
    const IntArray& imageIds() const { return myImageIds; }
    const IntArray& overrideIds() const { return myOverrideIds; }
    const Image* part(int32_t index) const { return *myParts.at(index); }
    int32_t partTransform(int32_t index) const { return static_cast<int8_t>(*myPartTransforms.at(index)); }
    int32_t partRegion(int32_t index) const { return *myPartRegions.at(index); }

private:
    void reset();
    // Loads the resource (sharing first); frames and later only with withFrames.
    void load(int32_t resourceId, int32_t sheetImageId, int32_t group, IntArray* overrides, bool withFrames);
    // The whole parse; false when the data fail a check (the images made so far stay for
    // discardImages).
    bool parse(class ResourceReader& reader, int32_t sheetImageId, int32_t group, IntArray* overrides, bool withFrames);
    void makeFallback(int32_t sheetImageId, bool withFrames);
    void deleteImages(Array<Image*>& images);
    void discardData(bool withFrames);
    int32_t boundsValue(int32_t i) const;
    void stepOnce();

    uint8_t myShared;
    Array<Image*> myRegions;
    Image* mySheet;
    Array<Image*> myIcons;
    ValueString myName;
    IntArray myImageIds;
    Array<Image*> myParts;
    ByteArray myPartTransforms;
    Array<int16_t> myPartRegions;
    IntArray myOverrideIds;
    Array<Array<int16_t>> myFrameParts;
    Array<Array<int16_t>> myFrameX;
    Array<Array<int16_t>> myFrameY;
    Array<ByteArray> mySequenceFrames;
    Array<Array<int16_t>> mySequenceDurations;
    int32_t mySequence;
    ByteArray myCurrentFrames;
    int32_t myPosition;
    int32_t myOffsetX;
    int32_t myOffsetY;
    int32_t myLoops;
    uint8_t myVisible;
    uint8_t myFinished;
    int32_t myTime;
    Array<Array<int16_t>> myFrameBoxes;
    Array<int16_t> myBounds;
    Array<int16_t> myBoundsCopy;
    Array<int16_t> myReferenceX;
    Array<int16_t> myReferenceY;
    const Animation* mySource;  // not owned
    int32_t myResourceId;
};
