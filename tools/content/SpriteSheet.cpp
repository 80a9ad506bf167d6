/*
 * Gathers pictures and the frames that show them, and turns them into one sheet image plus the
 * animation data that plays it. A frame holds an index into the picture list and a sequence holds
 * frame numbers, so addFrame() supplies the numbers that addSequence() takes. sheet() and
 * animation() both get their positions from layout(), which keeps the regions in step with the
 * pixels; take both after the last addFrame(). rotated() stands apart and works on a single
 * canvas.
 */
#include "tools/content/SpriteSheet.h"

#include <algorithm>

namespace {

constexpr int32_t SheetWidthLimit = 256;

bool samePicture(const Canvas& a, const Canvas& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

}  // namespace

int32_t SpriteSheet::addFrame(const Canvas& picture, int32_t offsetX, int32_t offsetY, bool mirrored)
{
    int32_t index = -1;
    // A picture equal in size and pixels to a stored one is not stored again, whatever the frame's
    // offset or mirroring.
    for (size_t i = 0; i < myPictures.size() && index < 0; ++i)
        if (samePicture(myPictures[i], picture))
            index = static_cast<int32_t>(i);
    if (index < 0) {
        index = static_cast<int32_t>(myPictures.size());
        myPictures.push_back(picture);
    }
    myFrames.push_back(Frame{index, mirrored, offsetX, offsetY});
    return static_cast<int32_t>(myFrames.size()) - 1;
}

void SpriteSheet::addSequence(const std::vector<int32_t>& frames, int16_t durationMs)
{
    std::vector<std::pair<uint8_t, int16_t>> sequence;
    // Frame numbers are kept in one byte, so a sequence can name frames 0 to 255.
    for (int32_t f : frames)
        sequence.emplace_back(static_cast<uint8_t>(f), durationMs);
    mySequences.push_back(sequence);
}

void SpriteSheet::layout(std::vector<std::pair<int32_t, int32_t>>* places, int32_t* w, int32_t* h) const
{
    int32_t x = 0, y = 0, rowHeight = 0;
    *w = 0;
    for (const Canvas& p : myPictures) {
        // With widths 100, 100 and 100 the third would end at 300, so it starts a new row below
        // the tallest of the first two. The x > 0 test keeps a picture wider than the limit from
        // leaving an empty row above it.
        if (x > 0 && x + p.width() > SheetWidthLimit) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        places->push_back({x, y});
        x += p.width();
        *w = std::max(*w, x);
        rowHeight = std::max(rowHeight, p.height());
    }
    *h = y + rowHeight;
}

Canvas SpriteSheet::sheet() const
{
    std::vector<std::pair<int32_t, int32_t>> places;
    int32_t w = 0, h = 0;
    layout(&places, &w, &h);
    // Without pictures the layout is 0 x 0, and the canvas is then made 1 x 1.
    Canvas out(std::max(w, 1), std::max(h, 1));
    for (size_t i = 0; i < myPictures.size(); ++i)
        out.paste(myPictures[i], places[i].first, places[i].second);
    return out;
}

AnimationWriter SpriteSheet::animation() const
{
    std::vector<std::pair<int32_t, int32_t>> places;
    int32_t w = 0, h = 0;
    layout(&places, &w, &h);
    AnimationWriter writer;
    writer.mode(1).largeSheet(w > 256 || h > 256);
    bool wide = false;
    // The width flag covers the whole animation: one offset outside a signed byte makes all of
    // them 16-bit.
    for (const Frame& f : myFrames)
        wide = wide || f.myX < -128 || f.myX > 127 || f.myY < -128 || f.myY > 127;
    writer.wide(wide);
    // Regions are the pictures; part i draws region i as it is.
    for (size_t i = 0; i < myPictures.size(); ++i)
        writer.rect(static_cast<int16_t>(places[i].first), static_cast<int16_t>(places[i].second),
                    static_cast<int16_t>(myPictures[i].width()), static_cast<int16_t>(myPictures[i].height()));
    for (size_t i = 0; i < myPictures.size(); ++i) {
        writer.part(static_cast<uint8_t>(i), 0);
    }
    // Mirrored parts follow the plain ones, so a part's number equals its region's for plain parts.
    std::vector<int32_t> mirroredPart(myPictures.size(), -1);
    int32_t next = static_cast<int32_t>(myPictures.size());
    // With three pictures, the first mirrored one gets part 3, the next part 4. Further mirrored
    // frames of the same picture find its number here and add no part.
    for (const Frame& f : myFrames)
        if (f.myMirrored && mirroredPart[static_cast<size_t>(f.myPicture)] < 0) {
            writer.part(static_cast<uint8_t>(f.myPicture), 2);
            mirroredPart[static_cast<size_t>(f.myPicture)] = next++;
        }
    for (const Frame& f : myFrames) {
        const Canvas& p = myPictures[static_cast<size_t>(f.myPicture)];
        const int32_t part = f.myMirrored ? mirroredPart[static_cast<size_t>(f.myPicture)] : f.myPicture;
        writer.frame({{static_cast<uint8_t>(part), static_cast<int16_t>(f.myX), static_cast<int16_t>(f.myY)}},
                     {static_cast<int16_t>(f.myX), static_cast<int16_t>(f.myY), static_cast<int16_t>(p.width()),
                      static_cast<int16_t>(p.height())});
    }
    for (const auto& s : mySequences)
        writer.sequence(s);
    return writer;
}

std::vector<int32_t> SpriteSheet::sequenceLengths() const
{
    std::vector<int32_t> out;
    for (const auto& s : mySequences)
        out.push_back(static_cast<int32_t>(s.size()));
    return out;
}

Canvas rotated(const Canvas& picture, int32_t quarters)
{
    // Keeps the two low bits, so 5 turns like 1 and -1 like 3.
    quarters &= 3;
    const int32_t w = picture.width(), h = picture.height();
    Canvas out(quarters % 2 == 1 ? h : w, quarters % 2 == 1 ? w : h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // For one quarter a 3 x 2 picture becomes 2 x 3, and its top left pixel (0, 0) lands
            // at (1, 0), the top right.
            const uint32_t p = picture.at(x, y);
            if (quarters == 0)
                out.set(x, y, p);
            else if (quarters == 1)
                out.set(h - 1 - y, x, p);
            else if (quarters == 2)
                out.set(w - 1 - x, h - 1 - y, p);
            else
                out.set(y, w - 1 - x, p);
        }
    return out;
}
