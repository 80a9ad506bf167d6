/*
 * Turns a level source into a LevelBuilder with its numbers, pieces, objects and solid mask.
 * buildLevel checks the basic figures, then walks the map: tile characters become pieces at once
 * and stamp their solid pixels into the mask, while object characters wait in a list. The source's
 * own pieces are stamped next, and then groundBelow finds the footing of the waiting objects.
 * Mistakes gather in errors, so one run can report several.
 */
#include "tools/content/Levels.h"

#include "tools/content/Art.h"

#include <algorithm>
#include <cstring>

namespace {

// The position in the string is the tile type: '#' is 0, '=' is 1, 'T' is 23. Inserting a
// character renumbers those after it. Character 0 is refused first because strchr would find the
// terminator.
int32_t tileOf(char ch)
{
    static const char* const tiles = "#=()v[]-<>/\\|oB*%\"S{}_^TwmW12345";
    if (ch == 0)
        return -1;
    const char* at = std::strchr(tiles, ch);
    if (at == nullptr)
        return -1;
    const int32_t index = static_cast<int32_t>(at - tiles);
    // w, m and W are tiles 24, 25 and 26 in that order.
    return index;
}

// The first ground row at or below y in column x, or the level height.
int32_t groundBelow(const LevelArt& mask, int32_t x, int32_t y)
{
    const int32_t h = static_cast<int32_t>(mask.size());
    // A column outside the mask is treated like one without solid pixels.
    if (x < 0 || mask.empty() || x >= static_cast<int32_t>(mask[0].size()))
        return h;
    for (int32_t row = std::max(y, 0); row < h; ++row)
        if (mask[static_cast<size_t>(row)][static_cast<size_t>(x)] == '#')
            return row;
    return h;
}

}  // namespace

// True when this call added no error; the list may already hold others. Once the first checks
// pass, out is filled even if later errors make the result false, so go by the result.
bool buildLevel(const LevelSource& source, const Canvas& tiles, LevelBuilder* out, std::vector<std::string>* errors)
{
    const size_t before = errors->size();
    const std::string& name = source.myName;
    const int32_t theme = source.myTheme;
    // The tiles lie side by side in a strip, 32 pixels apart.
    const int32_t tileCount = tiles.width() / 32;
    // Rows may differ in length: the longest sets the width, and shorter ones leave empty space on
    // the right.
    size_t columns = 0;
    for (const std::string& row : source.myMap)
        columns = std::max(columns, row.size());
    const int32_t w = static_cast<int32_t>(columns) * 32, h = static_cast<int32_t>(source.myMap.size()) * 32;
    if (w < Screen_Width || h < 264)
        errors->push_back(name + ": the map is smaller than the play field");
    if (theme < 0 || theme > 2)
        errors->push_back(name + ": theme must be 0, 1 or 2");
    if (source.myCount < 1 || source.myCount > 127)
        errors->push_back(name + ": count must be 1 to 127");
    if (source.mySkills.size() > 8)
        errors->push_back(name + ": at most eight skills");
    // Stop before the figures are used: theme indexes tables of three entries below, and the count
    // has to fit a signed byte.
    if (errors->size() != before)
        return false;

    // One character per pixel, so a map of 20 x 10 tiles gives 320 rows of 640 characters.
    LevelArt mask(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    LevelBuilder level;
    level.saveTarget(static_cast<int8_t>(source.mySave))
        .time(static_cast<int16_t>(source.myTime))
        .theme(static_cast<int8_t>(theme));
    level.bonusTarget(static_cast<int8_t>(source.myBonus)).creatures(static_cast<int8_t>(source.myCount));
    for (const auto& skill : source.mySkills) {
        if (skill.first < 0 || skill.first > 13)
            errors->push_back(name + ": skill " + std::to_string(skill.first) + " has no icon");
        level.skill(static_cast<int8_t>(skill.first), static_cast<int8_t>(skill.second));
    }
    struct Pending {
        char myChar;
        int32_t myX, myY;
    };
    // These wait because the ground under an object can come from a later map row or from a
    // separate piece.
    std::vector<Pending> objects;
    for (size_t row = 0; row < source.myMap.size(); ++row)
        for (size_t col = 0; col < source.myMap[row].size(); ++col) {
            const char ch = source.myMap[row][col];
            const int32_t x = static_cast<int32_t>(col) * 32, y = static_cast<int32_t>(row) * 32;
            if (ch == '.' || ch == ' ')
                continue;
            if (std::strchr("EXKtp", ch) != nullptr) {
                objects.push_back({ch, x, y});
                continue;
            }
            const int32_t t = tileOf(ch);
            // Theme 1 stops at tile 23, however wide its strip is.
            if (t < 0 || t >= tileCount || (theme == 1 && t >= 24)) {
                errors->push_back(name + ": map character '" + std::string(1, ch) + "' is no tile of theme " +
                                  std::to_string(theme));
                continue;
            }
            level.piece(static_cast<int8_t>(t), static_cast<int16_t>(x), static_cast<int16_t>(y));
            // Map cells lie inside the mask by construction, so no bounds are tested here.
            for (int32_t py = 0; py < 32; ++py)
                for (int32_t px = 0; px < 32; ++px)
                    if (tileSolid(tiles, theme, t, px, py))
                        mask[static_cast<size_t>(y + py)][static_cast<size_t>(x + px)] = '#';
        }
    for (const LevelObject& p : source.myPieces) {
        if (p.myKind < 0 || p.myKind >= tileCount || (theme == 1 && p.myKind >= 24)) {
            errors->push_back(name + ": piece type " + std::to_string(p.myKind) + " is no tile of theme " +
                              std::to_string(theme));
            continue;
        }
        level.piece(static_cast<int8_t>(p.myKind), static_cast<int16_t>(p.myX), static_cast<int16_t>(p.myY));
        for (int32_t py = 0; py < 32; ++py)
            for (int32_t px = 0; px < 32; ++px) {
                const int32_t mx = p.myX + px, my = p.myY + py;
                // Pieces have free pixel positions and may hang over the level's edge; the part
                // outside is left out of the mask.
                if (mx >= 0 && my >= 0 && mx < w && my < h && tileSolid(tiles, theme, p.myKind, px, py))
                    mask[static_cast<size_t>(my)][static_cast<size_t>(mx)] = '#';
            }
    }
    // Objects stand on the ground under their cell (found in the finished mask).
    for (const Pending& p : objects) {
        // Looks down the cell's middle column from its top row. Without ground, g is the level
        // height and the object stands on the bottom edge.
        const int32_t g = groundBelow(mask, p.myX + 16, p.myY);
        switch (p.myChar) {
        // The entrance is placed from its cell alone and ignores the ground.
        case 'E': level.entrance(static_cast<int16_t>(p.myX - 4), static_cast<int16_t>(p.myY + 4)); break;
        case 'X': {
            // The exit box reaches six pixels into the ground, the door centred on the cell.
            static const int32_t doorX[3] = {29, 31, 28}, boxBottom[3] = {56, 33, 68};
            // In theme 0 a cell at x 320 over ground at 256 gives x 320 + 16 - 29 = 307 and y 256
            // + 6 - 56 = 206, so the box ends at 262.
            level.exit(static_cast<int16_t>(p.myX + 16 - doorX[theme]), static_cast<int16_t>(g + 6 - boxBottom[theme]));
            break;
        }
        case 'K':
            level.object(static_cast<int8_t>(theme == 1 ? 7 : 6), static_cast<int16_t>(p.myX),
                         static_cast<int16_t>(p.myY));
            break;
        case 't':
            // Object numbers depend on the theme. The amount taken from g sets the top above the
            // ground: with g at 256, theme 0 gives 216.
            if (theme == 0)
                level.object(3, static_cast<int16_t>(p.myX - 2), static_cast<int16_t>(g - 40));
            else if (theme == 1)
                level.object(2, static_cast<int16_t>(p.myX), static_cast<int16_t>(g - 24));
            else
                level.object(11, static_cast<int16_t>(p.myX + 8), static_cast<int16_t>(g - 52));
            break;
        default:
            // Only 'p' gets here, since the other four letters have a case of their own.
            if (theme == 0)
                level.object(5, static_cast<int16_t>(p.myX + 4), static_cast<int16_t>(g - 24));
            else if (theme == 1)
                level.object(6, static_cast<int16_t>(p.myX), static_cast<int16_t>(g - 48));
            else
                level.object(5, static_cast<int16_t>(p.myX), static_cast<int16_t>(g - 24));
            break;
        }
    }
    // Objects from source lines keep their exact positions, with no ground search.
    for (const LevelObject& o : source.myObjects)
        level.object(static_cast<int8_t>(o.myKind), static_cast<int16_t>(o.myX), static_cast<int16_t>(o.myY));
    level.terrain(mask);
    *out = level;
    return errors->size() == before;
}
