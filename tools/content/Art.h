// Art: every image and animation of the game, drawn by code in the colours of the palette.
//
// Each add* function draws one family of pictures and adds them, with their animations, to the
// archive under the ids the game loads.
#pragma once

#include "tools/content/Canvas.h"
#include "tools/content/ContentArchive.h"
#include "tools/content/Sources.h"

struct ArtContext {
    const Palette& myPalette;
    ContentArchive& myArchive;
    uint32_t c(const char* name) const { return myPalette.colour(name); }
};

// title: the game's name drawn large; smallTitle: the same for the menu header.
void addFrontEndArt(const ArtContext& art, const Canvas& title, const Canvas& smallTitle);
void addHudArt(const ArtContext& art);
void addCreatureArt(const ArtContext& art);
void addThemeArt(const ArtContext& art);

// The terrain tiles of a theme (0-2), tile t at x = 32t, as the level maps use them.
Canvas themeTiles(const ArtContext& art, int32_t theme);

// The dig size (image 473 and its stencil): what carve ahead and carve diagonal cut each time.
// Carve ahead cuts it at one column into the body and at the front foot, so it reaches
// DigWidth + 11 columns ahead of the creature; DigHeight rows end one row above the feet.
constexpr int32_t DigWidth = 12;
constexpr int32_t DigHeight = 16;

// Splash screen image ids (listed in the splash list).
constexpr uint32_t SplashImageA = 0x7F00;
constexpr uint32_t SplashImageB = 0x7F01;

// Whether pixel (x, y) of tile t counts as ground in the level mask: a drawn pixel that is not
// water (the water of tiles 24-26 is a zone, not ground).
bool tileSolid(const Canvas& tiles, int32_t theme, int32_t t, int32_t x, int32_t y);
