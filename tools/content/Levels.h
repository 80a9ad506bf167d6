// Levels: a level source (numbers and an ASCII map of 32 x 32 tiles) turned into the level's
// three resources through LevelBuilder: pieces from the map's tile characters, objects from its
// object characters and lines, and the solid mask from the tiles' ground pixels.
//
// Map characters (tile type in brackets):
//   . space  empty          # solid (0)         = top (1)          ( ) top corners (2, 3)
//   v  underside (4)        [ ] walls (5, 6)    - ledge (7)        < > ledge ends (8, 9)
//   /  slope up (10)        \ slope down (11)   | pillar (12)      o boulder (13)
//   B  bricks (14)          * bush/crystal/spike (15)              % solid, variant (16)
//   "  flowered top (17)    S stone block (18)  { } bottom corners (19, 20)
//   _  lower half (21)      ^ upper half (22)   T trunk (23)
//   w m W  water with a bank on the right, on the left, none (24, 25, 26; themes 0 and 2)
//   1-5  blocks (27-31; themes 0 and 2)
// Object characters, placed on the ground below their cell:
//   E entrance   X exit   K steel block
//   t trap: crusher (theme 0), fire grate (theme 1), icicle (theme 2)
//   p snapping plant (theme 0), crane carrier (theme 1), spring flinger (theme 2)
#pragma once

#include "tools/content/Sources.h"
#include "tools/writer/LevelBuilder.h"

#include <string>
#include <vector>

class Canvas;

// The level's builder; false with reasons for characters or numbers it cannot use.
bool buildLevel(const LevelSource& source, const Canvas& tiles, LevelBuilder* out, std::vector<std::string>* errors);
