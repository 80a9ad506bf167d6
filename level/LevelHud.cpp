// The heads-up display: the counter plate with the creature and time numbers at the top, the
// skill panel with its slots at the bottom, and the number texts they are written with.
#include "level/LevelWorld.h"

#include "core/base/Text.h"
#include "draw2d/Font.h"
#include "draw2d/Graphics.h"
#include "draw2d/Image.h"
#include "level/LevelHost.h"

namespace {

constexpr int32_t FormatBufferUnits = 12;
constexpr int32_t HudTextY = 14;
constexpr int32_t CounterPlateY = 10;
constexpr uint32_t Colour_Panel = 0x0C0C0C;
constexpr int32_t PanelSlotsShown = 8;

int32_t widthOf(const Image* image) { return image ? image->width() : 0; }

void drawImage(const Image* image, Graphics& graphics, int32_t x, int32_t y)
{
    if (image)
        image->draw(&graphics, x, y);
}

}  // namespace

ValueString LevelWorld::formatNumber(int32_t n)
{
    if (myFormatBuffer) {
        myFormatBuffer[0] = 0;
        myFormatBuffer[1] = 0;
        formatWide(myFormatBuffer, FormatBufferUnits, u"%d", n);
        myNumberScratch.assignWide(myFormatBuffer);
    } else {
        myNumberScratch.assignInt(n);
    }
    return myNumberScratch;
}

ValueString LevelWorld::numberString(int32_t n)
{
    if (n >= 0 && n < myNumberStrings.length())
        return *myNumberStrings.at(n);
    if (n == 99 && myText99.length() > 0)
        return myText99;
    if (n == 999 && myText999.length() > 0)
        return myText999;
    return formatNumber(n);
}

void LevelWorld::drawNumber(Graphics& graphics, Font* font, int32_t n, int32_t x, int32_t y)
{
    if (font)
        font->drawString(graphics, formatNumber(n), x, y);
}

void LevelWorld::drawHud(Graphics& graphics)
{
    const int32_t w = myHost ? myHost->screenWidth() : 0;
    const int32_t h = myHost ? myHost->screenHeight() : 0;
    const int32_t p = h - myPanelHeight;

    const int32_t c0 = (w >> 1) - (widthOf(myCounterImage) >> 1);
    drawImage(myCounterImage, graphics, c0, CounterPlateY);
    if (myHudFont) {
        myHudFont->drawString(graphics, numberString(myReleaseCount - myCreaturesGone), c0 + 26, HudTextY);
        const int32_t d = c0 + 79;
        const ValueString home = numberString(myCreaturesHome);
        myHudFont->drawString(graphics, home, d, HudTextY);
        const int32_t e = myHudFont->stringWidth(home);
        myHudFont->drawString(graphics, myTextSlash, d + e + 1, HudTextY);
        const int32_t f = myHudFont->stringWidth(myTextSlash);
        drawNumber(graphics, myHudFont, myCreatureCount, d + e + f + 2, HudTextY);
        drawNumber(graphics, myHudFont, myTimeLeft, c0 + 148, HudTextY);
    }

    graphics.setColor(Colour_Panel);
    graphics.fillRect(0, p, w, h);

    // Slots fill from the right: slot i shows the skill n - 1 - i, so the first skill stands
    // leftmost. Arrays shorter than the slot count show their missing slots without a skill.
    const int32_t sw = widthOf(mySlotImage);
    const int32_t n = mySkillSlotCount;
    for (int32_t i = 0; i < PanelSlotsShown; ++i) {
        const int32_t u = sw * (i + 1);
        if (i >= n) {
            drawImage(mySlotEmptyImage, graphics, w - u, p);
            continue;
        }
        drawImage(i == mySelectedSlot ? mySlotSelectedImage : mySlotImage, graphics, w - u, p);
        const int32_t k = n - i - 1;
        if (k < mySkillCounts.length())
            drawNumber(graphics, myHudFont, *mySkillCounts.at(k), w - u + 4, p + 7);
        if (k < mySkillIcons.length())
            drawImage(*mySkillIcons.at(k), graphics, w - u + 2, p + 19);
    }

    // A level without skill slots shows no large icon.
    const int32_t selected = selectedSkillIndex();
    if (selected >= 0 && selected < mySkillIconsLarge.length())
        drawImage(*mySkillIconsLarge.at(selected), graphics, 15, p + 5);
}
