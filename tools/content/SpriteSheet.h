// SpriteSheet: frames drawn as separate pictures, laid out in one sheet image, and the animation
// resource that plays them (sheet mode: one region and one part per distinct picture).
//
// A frame is a picture placed at an offset from the animation's origin; mirrored frames reuse the
// picture of their unmirrored twin through the part transform. Identical pictures share a region.
#pragma once

#include "tools/content/Canvas.h"
#include "tools/writer/ArchiveWriter.h"

#include <cstdint>
#include <vector>

class SpriteSheet {
public:
    // Adds a frame and returns its number.
    int32_t addFrame(const Canvas& picture, int32_t offsetX, int32_t offsetY, bool mirrored = false);
    // Frames to play in order, each for durationMs.
    void addSequence(const std::vector<int32_t>& frames, int16_t durationMs);
    int32_t frameCount() const { return static_cast<int32_t>(myFrames.size()); }

    // The sheet with every distinct picture, and the animation over it.
    Canvas sheet() const;
    AnimationWriter animation() const;
    std::vector<int32_t> sequenceLengths() const;

private:
    struct Frame {
        int32_t myPicture;
        bool myMirrored;
        int32_t myX, myY;
    };
    void layout(std::vector<std::pair<int32_t, int32_t>>* places, int32_t* w, int32_t* h) const;

    std::vector<Canvas> myPictures;
    std::vector<Frame> myFrames;
    std::vector<std::vector<std::pair<uint8_t, int16_t>>> mySequences;
};

// The picture turned a quarter clockwise (quarters 1), a half (2) or three quarters (3).
Canvas rotated(const Canvas& picture, int32_t quarters);
