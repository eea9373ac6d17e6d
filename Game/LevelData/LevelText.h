// The level text: one level as base64 of a short character body. The body is the type character (code
// type + 1), then sections, each a marker character (1 to 8; after marker 5 one colour character, 1 to
// 6) and zero or more cell pairs (column + 16, row + 16). This file holds the format alone, with no
// engine state, so the editor, the play rooms, the browser and the fuzz target share one reader.
//
// A level text is outside input (a level file, a server reply): the reader caps the text's length and the
// number of pieces, keeps only cells on the 29 x 15 grid, drops pairs that have no kind, and reads any
// byte sequence (a byte that does not start a valid UTF-8 character is one character of its own value).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace leveltext {

inline constexpr int32_t kColumns = 29;
inline constexpr int32_t kRows = 15;
inline constexpr int32_t kCoordinateBase = 16;
// Longer texts are refused whole; a full board of one kind is under 1,000 characters.
inline constexpr size_t kMaxTextLength = 16384;
// Pieces beyond this count are dropped (three times the cells inside the ring).
inline constexpr size_t kMaxPieces = 1053;

// Section markers, in the order the writer puts them.
enum Marker : int32_t {
  kNone = 0,
  kWall = 1,
  kRobotA = 2,
  kExit = 3,
  kWater = 4,
  kColourFloor = 5,
  kRobotB = 6,
  kSpeedBonus = 7,
  kFuelBonus = 8,
};
inline constexpr int32_t kColours = 6;

struct Piece {
  int32_t marker = kNone;
  int32_t colour = -1;  // 0 to 5 for a colour floor (the colour code minus 1)
  int32_t column = 0;
  int32_t row = 0;
};

struct Level {
  int32_t type = -1;          // the code of the first character minus 1; -1 for an empty body
  std::vector<Piece> pieces;  // in text order
};

// How marker 5 with a colour outside 1 to 6 is read. Play keeps the kind in force before it; the editor
// takes no pieces until the next marker (it has no floor of such a colour to draw or to write back).
enum class Reader { Play, Editor };

// The level text of a level: sections in marker order, the pieces of a kind in the order given. The six
// colour sections are all written when any colour floor is given. A type outside 0 to 126 is written as
// 0; a piece off the grid or a floor of an unknown colour opens its section but writes no pair.
std::string LevelText_Encode(const Level& level);

// The body of a level text (base64 decoded up to the first '=' or character outside the alphabet, and
// cut at its first zero byte), or empty when the text is longer than kMaxTextLength.
std::string LevelText_Body(std::string_view text);

// Reads a level text. False (with an empty level of type -1) when the text is too long; otherwise true,
// whatever the body holds.
bool LevelText_Decode(std::string_view text, Reader reader, Level* out);

}  // namespace leveltext
