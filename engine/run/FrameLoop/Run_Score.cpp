// The high-score table and its file.
#include "engine/run/FrameLoop/Run_Score.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Convert.h"
#include "engine/assets/Text/Graphics_Text.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Files/Support_File.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr char kFileName[] = "hiscore.dat";
constexpr uint32_t kMaxNameLength = 256;

// A missing name differs from an empty one: Score_Add with a null name clears hasName, so
// Score_GetName gives null, while Score_Set stores empty text and keeps hasName true. The file
// holds length 0 for both, so an empty name comes back as no name.
struct SHighscoreEntry {
  bool hasName = false;
  std::string name;
  int32_t score = 0;
};

struct ScoreTable {
  SHighscoreEntry entries[SCORE_ENTRIES];
  // Raised only by Score_Add. Score_Set and Score_Clear leave it alone, so filling the table with
  // cleared entries does not by itself cause a save.
  bool dirty = false;
  bool hasClearedText = true;
  std::string clearedText = "<nobody>";
};

ScoreTable gTable;

void putU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t getU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool savePath(std::string* out) {
  char path[4096];
  if (!LoadSave_ResolveSavePath(path, sizeof path, kFileName)) return false;
  *out = path;
  return true;
}

}  // namespace

void Score_Init() {
  for (int32_t k = 1; k <= SCORE_ENTRIES; ++k)
    Score_Set(k, gTable.hasClearedText ? gTable.clearedText.c_str() : nullptr, 0);
}

void Score_Load() {
  std::string path;
  if (savePath(&path)) Score_ReadFile(path.c_str());
}

void Score_Save() {
  if (!gTable.dirty) return;
  std::string path;
  if (savePath(&path)) Score_WriteFile(path.c_str());
}

// Entries not reached keep what they held before, so a file cut off after three records replaces
// entries 1 to 3 only.
void Score_ReadFile(const char* path) {
  gTable.dirty = false;
  int32_t size = 0;
  auto* data = static_cast<uint8_t*>(path ? LoadSave_ReadWholeFile(path, &size) : nullptr);
  if (!data) return;
  // The size test comes first because the length field at byte 4 may only be read when 8 bytes
  // exist. Bytes beyond the stated length are tolerated.
  if (size >= 8 && std::memcmp(data, "HISC", 4) == 0 && static_cast<uint32_t>(size) >= getU32(data + 4)) {
    size_t end = static_cast<size_t>(size);
    size_t at = 8;
    for (int32_t k = 0; k < SCORE_ENTRIES; ++k) {
      // The checks below keep at from passing end, so this unsigned subtraction cannot wrap.
      if (end - at < 4) break;
      uint32_t n = getU32(data + at);
      if (n > kMaxNameLength) break;
      // Rounds up to a multiple of 4: a 5-byte name takes 8 bytes, making a record of 4 + 8 + 4 =
      // 16.
      size_t padded = (static_cast<size_t>(n) + 3) & ~static_cast<size_t>(3);
      if (end - at - 4 < padded + 4) break;
      SHighscoreEntry& e = gTable.entries[k];
      e.hasName = n > 0;
      e.name.assign(reinterpret_cast<const char*>(data + at + 4), n);
      e.score = static_cast<int32_t>(getU32(data + at + 4 + padded));
      at += 4 + padded + 4;
    }
  }
  MEM_FREE(data);
}

bool Score_WriteFile(const char* path) {
  std::vector<uint8_t> bytes = {'H', 'I', 'S', 'C'};
  // Holds the place of the file length, which is known only after the last record.
  putU32(&bytes, 0);
  for (const SHighscoreEntry& e : gTable.entries) {
    uint32_t n = e.hasName ? static_cast<uint32_t>(e.name.size()) : 0;
    putU32(&bytes, n);
    // Padding by the size of the whole buffer works because the header is 8 bytes and each record
    // ends on a multiple of 4. Ten entries named "<nobody>" give 8 + 10 * 16 = 168 bytes.
    bytes.insert(bytes.end(), e.name.begin(), e.name.begin() + n);
    while (bytes.size() % 4 != 0) bytes.push_back(0xF0);
    putU32(&bytes, static_cast<uint32_t>(e.score));
  }
  uint32_t length = static_cast<uint32_t>(bytes.size());
  std::memcpy(&bytes[4], &length, 4);
  if (!path || !File_ReplaceWhole(path, bytes.data(), bytes.size())) return false;
  gTable.dirty = false;
  return true;
}

// Does not sort: Score_Add relies on the highest-first order, so a caller setting entries must
// keep it.
void Score_Set(int32_t k, const char* name, int32_t score) {
  if (k < 1 || k > SCORE_ENTRIES) return;
  SHighscoreEntry& e = gTable.entries[k - 1];
  e.hasName = true;
  e.name = name ? name : "";
  e.score = score;
}

void Score_Clear() {
  for (int32_t k = 1; k <= SCORE_ENTRIES; ++k)
    Score_Set(k, gTable.hasClearedText ? gTable.clearedText.c_str() : "", 0);
}

void Score_Add(const char* name, int32_t score) {
  // Equal scores are passed over, so the earlier holder stays ahead: 40 added to 50, 40, 30
  // becomes entry 3. A score of 0 does not enter a freshly cleared table.
  int32_t at = 0;
  while (at < SCORE_ENTRIES && gTable.entries[at].score >= score) ++at;
  if (at == SCORE_ENTRIES) return;
  // Runs from the bottom up so that each entry is moved on before it is overwritten.
  for (int32_t k = SCORE_ENTRIES - 1; k > at; --k) gTable.entries[k] = std::move(gTable.entries[k - 1]);
  SHighscoreEntry& e = gTable.entries[at];
  e.hasName = name != nullptr;
  e.name = name ? name : "";
  e.score = score;
  gTable.dirty = true;
}

int32_t Score_GetValue(int32_t k) { return k >= 1 && k <= SCORE_ENTRIES ? gTable.entries[k - 1].score : 0; }

// The pointer leads into the table's own string, so it must not be kept across a change to the
// entries.
const char* Score_GetName(int32_t k) {
  if (k < 1 || k > SCORE_ENTRIES || !gTable.entries[k - 1].hasName) return nullptr;
  return gTable.entries[k - 1].name.c_str();
}

bool Score_IsDirty() { return gTable.dirty; }

// Affects later clears only; entries already filled keep their text.
void Score_SetClearedText(const char* text) {
  gTable.hasClearedText = text != nullptr;
  gTable.clearedText = text ? text : "";
}

void Score_Show(int32_t) {}

void Score_DrawTable(float x1, float y1, float x2, float y2) {
  // The sums are taken in 64 bits: corners far outside the screen (a converted NaN or infinity among them)
  // must not overflow, and in range they give the same whole positions.
  int64_t left = Convert_RoundToInt32(x1);
  int64_t right = left + Convert_RoundToInt32(static_cast<double>(x2) - x1);
  int64_t y = Convert_RoundToInt32(y1);
  // One row height for all ten entries: y from 10 to 210 gives 20, with the last row at 190.
  int64_t step = Convert_RoundToInt32((static_cast<double>(y2) - y1) / SCORE_ENTRIES);
  for (int32_t k = 1; k <= SCORE_ENTRIES; ++k) {
    const char* name = Score_GetName(k);
    // An entry without a name still takes its row and shows its score.
    if (name) GR_Text_Draw(static_cast<float>(left), static_cast<float>(y), name);
    char score[16];
    std::snprintf(score, sizeof score, "%d", static_cast<int>(Score_GetValue(k)));
    GR_Text_Draw(static_cast<float>(right - GR_Text_Width(score, -1, -1)), static_cast<float>(y), score);
    y += step;
  }
}
