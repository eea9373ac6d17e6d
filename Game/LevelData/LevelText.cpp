// Writing and reading the level text's body and its base64 form.
#include "Game/LevelData/LevelText.h"

#include <array>

#include "engine/core/Base/Digest.h"

namespace leveltext {
namespace {

// Turns a level into its text and back. Writing gathers the pieces by marker into a body of single
// characters and encodes it; reading decodes the text, splits the body into character codes and
// walks them once, the latest marker deciding what each following pair becomes. Both directions
// drop cells outside the grid by the same test, and nothing is kept between calls.
bool onGrid(int32_t column, int32_t row) { return column >= 0 && column < kColumns && row >= 0 && row < kRows; }

void appendPair(std::string* body, const Piece& p) {
  body->push_back(static_cast<char>(p.column + kCoordinateBase));
  body->push_back(static_cast<char>(p.row + kCoordinateBase));
}

// The characters of the body as the game's string functions count them: one per UTF-8 character, and
// one per byte that does not start a whole, valid character.
std::vector<int32_t> characterCodes(std::string_view body) {
  std::vector<int32_t> codes;
  codes.reserve(body.size());
  size_t i = 0;
  while (i < body.size()) {
    auto b = static_cast<uint8_t>(body[i]);
    int32_t extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    // The last byte needed is at i + extra, so a character cut off by the end of the body is taken
    // byte by byte instead of being read past it.
    if (b < 0x80 || extra == 0 || i + extra >= body.size()) {
      codes.push_back(b);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's own bits: 0xC3 gives 3, and a following 0xA9 makes (3 << 6) |
    // 0x29 = 233.
    int32_t code = b & (0x3F >> extra);
    bool whole = true;
    for (int32_t k = 1; k <= extra; ++k) {
      auto c = static_cast<uint8_t>(body[i + k]);
      if ((c & 0xC0) != 0x80) {
        whole = false;
        break;
      }
      code = (code << 6) | (c & 0x3F);
    }
    bool shortest = extra == 1 || (extra == 2 && code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) ||
                    (extra == 3 && code >= 0x10000 && code <= 0x10FFFF);
    if (!whole || !shortest) {
      codes.push_back(b);
      ++i;
      continue;
    }
    codes.push_back(code);
    i += static_cast<size_t>(extra) + 1;
  }
  return codes;
}

}  // namespace

std::string LevelText_Encode(const Level& level) {
  std::string body;
  // The type is stored plus 1 so that the body never starts with a zero byte, where the reader
  // would cut it; 126 becomes 127, the last code that is a single byte in UTF-8.
  int32_t type = level.type >= 0 && level.type <= 126 ? level.type : 0;
  body.push_back(static_cast<char>(type + 1));
  auto section = [&](int32_t marker) {
    bool present = false;
    for (const Piece& p : level.pieces) present = present || p.marker == marker;
    if (!present) return;
    body.push_back(static_cast<char>(marker));
    for (const Piece& p : level.pieces)
      if (p.marker == marker && onGrid(p.column, p.row)) appendPair(&body, p);
  };
  for (int32_t marker : {kWall, kRobotA, kExit, kWater}) section(marker);
  bool floors = false;
  for (const Piece& p : level.pieces) floors = floors || p.marker == kColourFloor;
  if (floors) {
    std::array<std::string, kColours> byColour;
    for (int32_t c = 0; c < kColours; ++c) byColour[c] = {static_cast<char>(kColourFloor), static_cast<char>(c + 1)};
    for (const Piece& p : level.pieces)
      if (p.marker == kColourFloor && p.colour >= 0 && p.colour < kColours && onGrid(p.column, p.row))
        appendPair(&byColour[p.colour], p);
    for (const std::string& s : byColour) body += s;
  }
  for (int32_t marker : {kRobotB, kSpeedBonus, kFuelBonus}) section(marker);

  std::string text(4 * ((body.size() + 2) / 3) + 1, '\0');
  Base64_Encode(body.data(), static_cast<int32_t>(body.size()), text.data());
  text.resize(text.find('\0'));
  return text;
}

std::string LevelText_Body(std::string_view text) {
  if (text.size() > kMaxTextLength) return {};
  std::string terminated(text);
  // Decoding yields at most three bytes per four characters, so the 4 spare bytes leave a zero for
  // the find below.
  std::string body(terminated.size() * 3 / 4 + 4, '\0');
  Base64_Decode(terminated.c_str(), static_cast<int32_t>(body.size()), body.data(), true);
  body.resize(body.find('\0'));
  return body;
}

// Marker codes end at 8 and coordinates start at 16, so the code itself tells which it is; 0 and 9
// to 15 are skipped. Body codes 1, 1, 16, 17 give type 0 and a wall at column 0, row 1.
bool LevelText_Decode(std::string_view text, Reader reader, Level* out) {
  *out = Level{};
  if (text.size() > kMaxTextLength) return false;
  std::vector<int32_t> codes = characterCodes(LevelText_Body(text));
  if (codes.empty()) return true;
  out->type = codes[0] - 1;
  Piece kind;  // the kind of the pairs that follow; kNone before the first marker
  size_t n = codes.size();
  for (size_t i = 1; i < n && out->pieces.size() < kMaxPieces; ++i) {
    int32_t k = codes[i];
    if (k >= kWall && k <= kFuelBonus && k != kColourFloor) {
      kind = Piece{k, -1, 0, 0};
    } else if (k == kColourFloor) {
      // The colour character is consumed even when it names no colour; otherwise a code such as 7
      // would be read as a marker.
      int32_t colour = i + 1 < n ? codes[i + 1] - 1 : -1;
      ++i;
      if (colour >= 0 && colour < kColours)
        kind = Piece{kColourFloor, colour, 0, 0};
      else if (reader == Reader::Editor)
        kind = Piece{};
    } else if (k >= kCoordinateBase) {
      Piece p = kind;
      p.column = k - kCoordinateBase;
      // A column at the very end has no row; 0 - 16 = -16 is off the grid, so the half pair is
      // dropped.
      p.row = (i + 1 < n ? codes[i + 1] : 0) - kCoordinateBase;
      ++i;
      if (p.marker != kNone && onGrid(p.column, p.row)) out->pieces.push_back(p);
    }
  }
  return true;
}

}  // namespace leveltext
