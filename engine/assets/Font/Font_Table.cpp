// The font table: fonts by resource index, each with a name, read from the data file's FONT chunk and
// grown by the font_add built-ins five entries at a time.
#include "engine/assets/Font/Font_Table.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/assets/Font/Font_Class.h"
#include "engine/assets/Font/Font_FreeType.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/code/Code_Constant.h"

namespace {

// Keeps the program's fonts in one table and hands them out by index or name. Font_Load fills it
// from the data file, while the add functions build a font first and append it. The replace
// functions also build first, then swap the new font into an existing slot. Indices stay stable:
// deleting empties a slot without moving the others, and appending does not reuse it. Font_Init
// must come before fonts are opened through FreeType, and Font_Shutdown ends their use.
constexpr const char* kUndefined = "<undefined>";
constexpr int32_t kGrowth = 5;
constexpr uint32_t kCodeTableBytes = 512;

// fonts and names are resized together, so one index serves both. Their size is the capacity; only
// entries below count are in use, and those may be null. codes has meaning only while haveCodes is
// set.
struct FontTable {
  std::vector<CFontKS*> fonts;  // capacity entries; null for an empty slot
  std::vector<char*> names;
  int32_t count = 0;
  uint16_t codes[256];  // the data file's code of each single byte
  bool haveCodes = false;
};

FontTable& table() {
  static FontTable t;
  return t;
}

bool inRange(int32_t index) { return index >= 0 && index < table().count; }

void deleteAll() {
  FontTable& t = table();
  for (CFontKS* f : t.fonts) delete f;
  for (char* n : t.names) MEM_FREE(n);
  t.fonts.clear();
  t.names.clear();
  t.fonts.shrink_to_fit();
  t.names.shrink_to_fit();
  t.count = 0;
}

// A new slot at the end, named "__newfont" and its index; its font is made by the caller.
int32_t appendSlot(CFontKS* font) {
  FontTable& t = table();
  // Room is added only when every place is used: the first font makes 5 places and the sixth makes
  // 10.
  if (t.count == static_cast<int32_t>(t.fonts.size())) {
    t.fonts.resize(t.fonts.size() + kGrowth, nullptr);
    t.names.resize(t.names.size() + kGrowth, nullptr);
  }
  int32_t index = t.count++;
  t.fonts[index] = font;
  t.names[index] = String_Duplicate(("__newfont" + std::to_string(index)).c_str());
  return index;
}

// The font takes the slot; the earlier one is deleted and the name kept.
void replaceSlot(int32_t index, CFontKS* font) {
  FontTable& t = table();
  if (!t.fonts[index] && font) Code_Constant_ForgetResourceNames();  // the slot's name answers again
  // Callers build the new font before this point, so a file name borrowed from the old font is
  // still valid while it is read.
  delete t.fonts[index];
  t.fonts[index] = font;
}

// The codes of a sprite's frames for font_add_sprite: frame i is the character of code-table entry
// first + i (the code itself when the data file has no table), while first + i stays below 256.
std::vector<uint16_t> spriteCodes(int32_t sprite, int32_t first, bool throughTable) {
  std::vector<uint16_t> codes;
  SSpriteInfo info{};
  // An unknown sprite gives an empty list; the callers still make a font from it.
  if (!Sprite_GetInfo(sprite, &info)) return codes;
  const FontTable& t = table();
  for (int32_t i = 0; i < info.frames; ++i) {
    // Computed in 64 bits so that a first near the int32_t limit cannot overflow.
    int64_t code = static_cast<int64_t>(first) + i;
    if (throughTable) {
      // Starting at 250, a sprite with 10 frames gives only the 6 codes 250 to 255. A negative
      // first stops at once and gives none.
      if (code < 0 || code >= 256) break;
      codes.push_back(t.haveCodes ? t.codes[code] : static_cast<uint16_t>(code));
    } else {
      codes.push_back(static_cast<uint16_t>(code));
    }
  }
  return codes;
}

CFontKS* spriteFont(int32_t sprite, const std::vector<uint16_t>& codes, bool proportional, int32_t separation) {
  auto* f = new CFontKS();
  f->CreateFromSpriteCodes(sprite, codes.data(), static_cast<int32_t>(codes.size()), proportional, separation);
  return f;
}

CFontKS* fileFont(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
  auto* f = new CFontKS();
  f->CreateFromFile(fileName, size, bold, italic, first, last);
  return f;
}

}  // namespace

void Font_Init() {
  Font_FreeTypeStart();
  deleteAll();
  table().haveCodes = false;
}

bool Font_Load(const uint8_t* data, size_t dataSize, uint32_t chunkOffset, uint32_t chunkSize) {
  deleteAll();
  FontTable& t = table();
  t.haveCodes = false;
  // Summed in 64 bits, since offset plus size could wrap in 32 and pass the bounds check.
  uint64_t end = static_cast<uint64_t>(chunkOffset) + chunkSize;
  if (!data || chunkSize < 4 || end > dataSize) return false;
  uint32_t n;
  std::memcpy(&n, data + chunkOffset, 4);
  // The chunk starts with a count and that many 4-byte offsets; with 3 fonts it needs at least 16
  // bytes.
  if (4 + static_cast<uint64_t>(n) * 4 > chunkSize) return false;
  // The code table is the last 512 bytes of the chunk and is taken only if it fits behind the
  // offsets: with 3 fonts, from 528 bytes up.
  if (chunkSize >= 4 + static_cast<uint64_t>(n) * 4 + kCodeTableBytes) {
    std::memcpy(t.codes, data + end - kCodeTableBytes, kCodeTableBytes);
    t.haveCodes = true;
  }
  t.fonts.assign(n, nullptr);
  t.names.assign(n, nullptr);
  t.count = static_cast<int32_t>(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t at;
    std::memcpy(&at, data + chunkOffset + 4 + i * 4, 4);
    // A zero offset leaves a null font and name but still uses up its index, so later fonts keep
    // their numbers.
    if (at == 0) continue;
    auto* f = new CFontKS();
    if (!f->LoadFromData(data, dataSize, at)) {
      delete f;
      // One bad entry drops the fonts already read as well, so the table is never left half
      // loaded.
      deleteAll();
      return false;
    }
    t.fonts[i] = f;
    uint32_t nameAt;
    // The entry's first four bytes are the name's offset from the start of the data, not of the
    // chunk.
    std::memcpy(&nameAt, data + at, 4);
    // The name is used only if its terminator lies inside the data; otherwise the font gets an
    // empty name.
    const void* nul = nameAt && nameAt < dataSize ? std::memchr(data + nameAt, 0, dataSize - nameAt) : nullptr;
    t.names[i] = String_Duplicate(nul ? reinterpret_cast<const char*>(data + nameAt) : "");
  }
  return true;
}

void Font_InitTextures() {
  for (CFontKS* f : table().fonts)
    if (f) f->CreateTexture();
}

void Font_FreeTextures() {
  for (CFontKS* f : table().fonts)
    if (f) f->FreeTexture();
}

void Font_Shutdown() {
  Font_FreeTextures();
  // Deleting a font closes its FreeType face, so this must happen before the library stops.
  deleteAll();
  Font_FreeTypeStop();
}

int32_t Font_Count() { return table().count; }

bool Font_Exists(int32_t index) { return inRange(index) && table().fonts[index]; }

CFontKS* Font_Get(int32_t index) { return inRange(index) ? table().fonts[index] : nullptr; }

const char* Font_GetName(int32_t index) {
  return Font_Exists(index) && table().names[index] ? table().names[index] : kUndefined;
}

// Compares names in index order, so the lowest index wins among equal names. Empty slots are
// passed over.
int32_t Font_Find(const char* name) {
  if (!name) return -1;
  const FontTable& t = table();
  for (int32_t i = 0; i < t.count; ++i)
    if (t.fonts[i] && t.names[i] && std::strcmp(t.names[i], name) == 0) return i;
  return -1;
}

bool Font_GetInfo(int32_t index, SFontInfo* out) {
  const CFontKS* f = Font_Exists(index) ? table().fonts[index] : nullptr;
  if (!f || !out) return false;
  *out = {f->GetFontName(), f->GetSize(), f->GetBold(), f->GetItalic(), f->GetFirst(), f->GetLast()};
  return true;
}

// Appends a font even when the file cannot be found or opened. That is reported on the console,
// not through the index.
int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
  return appendSlot(fileFont(fileName, size, bold, italic, first, last));
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  // Frame codes go through the data file's code table here, whereas Font_ReplaceSprite uses them
  // as they are.
  return appendSlot(spriteFont(sprite, spriteCodes(sprite, first, true), proportional, separation));
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
  auto* f = new CFontKS();
  f->CreateFromSprite(sprite, characters, proportional, separation);
  return appendSlot(f);
}

bool Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last) {
  // Only the range is checked, so an empty slot can be filled again this way.
  if (!inRange(index)) return false;
  replaceSlot(index, fileFont(fileName, size, bold, italic, first, last));
  return true;
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  if (!inRange(index)) return false;
  replaceSlot(index, spriteFont(sprite, spriteCodes(sprite, first, false), proportional, separation));
  return true;
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation) {
  if (!inRange(index)) return false;
  auto* f = new CFontKS();
  f->CreateFromSprite(sprite, characters, proportional, separation);
  replaceSlot(index, f);
  return true;
}

// The count stays the same, so Font_Count still includes the emptied slot. A second delete of the
// same index returns false.
bool Font_Delete(int32_t index) {
  if (!Font_Exists(index)) return false;
  FontTable& t = table();
  delete t.fonts[index];
  t.fonts[index] = nullptr;
  MEM_FREE(t.names[index]);
  t.names[index] = nullptr;
  return true;
}
