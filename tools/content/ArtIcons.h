// ArtIcons: the pictures of the fourteen skills, drawn into the small panel icons and the large
// icon of the selected skill. Each skill has its own outline, not only its own colours, so that
// the icons can be told apart at the panel's small size.
#pragma once

#include "tools/content/Art.h"

// Draws the icon of skill 0 to 13 into the square (x0, y0, size) of the canvas.
void drawSkillIcon(const ArtContext& art, Canvas& c, int32_t skill, int32_t x0, int32_t y0, int32_t size);
