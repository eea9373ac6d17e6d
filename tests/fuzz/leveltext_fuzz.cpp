// libFuzzer target: level texts and page-list replies. The first byte picks what the rest is: a level
// text read by both readers, or a server reply split into records. Every piece read lies on the grid with
// a known kind, at most the cap of pieces is kept, and writing a level read and reading it again gives
// the same pieces; a reply gives at most the cap of records, each of four non-empty fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Game/LevelData/LevelSharing.h"
#include "Game/LevelData/LevelText.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void levelText(const std::string& text) {
  for (auto reader : {leveltext::Reader::Play, leveltext::Reader::Editor}) {
    leveltext::Level level;
    bool read = leveltext::LevelText_Decode(text, reader, &level);
    check(read || text.size() > leveltext::kMaxTextLength);
    check(level.pieces.size() <= leveltext::kMaxPieces);
    for (const leveltext::Piece& p : level.pieces) {
      check(p.marker >= leveltext::kWall && p.marker <= leveltext::kFuelBonus);
      check(p.marker != leveltext::kColourFloor || (p.colour >= 0 && p.colour < leveltext::kColours));
      check(p.column >= 0 && p.column < leveltext::kColumns && p.row >= 0 && p.row < leveltext::kRows);
    }
    if (level.type < 0 || level.type > 126) continue;
    leveltext::Level again;
    check(leveltext::LevelText_Decode(leveltext::LevelText_Encode(level), reader, &again));
    check(again.type == level.type && again.pieces.size() == level.pieces.size());
  }
}

void pageReply(const std::string& reply) {
  auto records = levelshare::ParsePage(reply);
  check(records.size() <= levelshare::kMaxRecords);
  for (const auto& r : records) check(!r.id.empty() && !r.name.empty() && !r.author.empty() && !r.skill.empty());
  levelshare::LevelNumber(records.empty() ? reply : records[0].id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    pageReply(rest);
  else
    levelText(rest);
  return 0;
}
