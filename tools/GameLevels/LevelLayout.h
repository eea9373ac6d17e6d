// Level layouts: the walls, water, floors, exits, bonuses and robots of a hand-made level room, kept as
// a readable grid of the level panel's 16-pixel cells (Game/Data/levels/<room>.txt), and the build step
// that adds them to the room's placed instances in the game's data description.
//
// A layout text holds, in any order:
//   - comment lines starting with "//", and empty lines;
//   - "place <object> <x> <y>" lines: one more instance of any object at a room position (sensors), or,
//     for a level piece that the room already places there, the piece shown (a floor under a bonus);
//   - the grid: 15 rows of 29 characters, row 0 first. Cell (c, r) stands at (X + 16 + 16c, Y + 16 + 16r),
//     (X, Y) being the place of the room's level panel bgr. One character per cell:
//       .  nothing            #  wall               ~  water
//       A  robot A (man)      B  robot B (chap, 8 pixels up and left, as the level text places it)
//       E  exit (exel)        S  special exit (exelspe)
//       *  speed bonus        F  fuel bonus (jbonus)
//       r g b p t y  colour floor: red, green, blue, purple, teal, yellow
//     Robot A and the exits are two cells high: the letter marks the upper cell.
#pragma once
#include <string>
#include <vector>

struct LayoutPiece {
  std::string object;
  int x = 0;
  int y = 0;
};

struct LevelLayout {
  std::vector<LayoutPiece> pieces;  // grid pieces, row by row, left to right
  std::vector<LayoutPiece> placed;  // "place" lines, in text order
};

inline constexpr int kLayoutColumns = 29;
inline constexpr int kLayoutRows = 15;

// Reads a layout text with the level panel at (panelX, panelY). False with a message naming the line
// when the text is not a layout (a row of another width, an unknown character, a wrong row count, a
// malformed "place" line).
bool LevelLayout_Parse(const std::string& text, int panelX, int panelY, LevelLayout* out, std::string* error);

// Merges layouts into a game description (JSON text): for every room whose name has a layout in
// layouts (name → layout text), the pieces are added before the room's first bgr instance, except a
// piece that the room already places (same object, same position), which keeps its place and creation
// code. The room's own level pieces must all be shown by its layout. False with a message otherwise.
struct NamedLayout {
  std::string room;
  std::string text;
};
bool LevelLayout_Merge(const std::string& description, const std::vector<NamedLayout>& layouts, std::string* merged,
                       std::string* error);
