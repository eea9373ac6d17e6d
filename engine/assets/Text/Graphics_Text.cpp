// The text state, line splitting and measuring.
#include "engine/assets/Text/Graphics_Text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/UTF8.h"
#include "engine/core/Base/Value.h"
#include "engine/assets/Font/Font_Class.h"
#include "engine/assets/Font/Font_DefaultImage.h"
#include "engine/assets/Font/Font_Table.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr uint16_t kCR = 13;
constexpr uint16_t kLF = 10;
constexpr uint16_t kSpace = 32;

struct TextState {
  int32_t font = -1;
  int32_t halign = 0;
  int32_t valign = 0;
  CFontKS* defaultFont = nullptr;
  int32_t defaultTexture = -1;
  const STexture* defaultRecord = nullptr;  // to notice that the texture table was emptied under the font
};

TextState gText;

void append(TStringList* list, uint16_t* line) {
  TStringLine* record = list->count == 0 ? &list->first : new TStringLine;
  *record = TStringLine{nullptr, line};
  if (list->tail) list->tail->next = record;
  else list->head = record;
  list->tail = record;
  ++list->count;
}

}  // namespace

void TStringList::Clear() {
  for (TStringLine* l = head; l;) {
    TStringLine* next = l->next;
    if (l != &first) delete l;
    l = next;
  }
  head = tail = nullptr;
  count = 0;
  if (buffer != inlineBuffer) delete[] buffer;
  buffer = nullptr;
}

void GR_Text_SetFont(int32_t font) {
  if (Font_Exists(font)) {
    gText.font = font;
    return;
  }
  Font_CreateDefault();
  gText.font = -1;
}

int32_t Text_GetFont() { return gText.font; }

void GR_Text_SetHAlign(int32_t align) { gText.halign = align >= 0 && align <= 2 ? align : 0; }
void GR_Text_SetVAlign(int32_t align) { gText.valign = align >= 0 && align <= 2 ? align : 0; }
int32_t Text_GetHAlign() { return gText.halign; }
int32_t Text_GetVAlign() { return gText.valign; }

CFontKS* Font_CreateDefault() {
  bool textureGone = gText.defaultTexture >= 0 && GR_Texture_GetHandle(gText.defaultTexture) != gText.defaultRecord;
  if (gText.defaultFont && (textureGone || (gText.defaultTexture < 0 && Textures_GetDevice()))) {
    // Made before a device existed, or its texture was freed: made again over a new texture.
    delete gText.defaultFont;
    gText.defaultFont = nullptr;
    if (!textureGone && gText.defaultTexture >= 0) GR_Texture_Free(gText.defaultTexture);
  }
  if (!gText.defaultFont) {
    gText.defaultTexture = GR_Texture_CreateFromAlphaMap(FONT_DEFAULT_IMAGE_WIDTH, FONT_DEFAULT_IMAGE_HEIGHT,
                                                         Font_DefaultAlphaMap());
    gText.defaultRecord = gText.defaultTexture >= 0 ? GR_Texture_GetHandle(gText.defaultTexture) : nullptr;
    gText.defaultFont = new CFontKS();
    gText.defaultFont->CreateDefault(Font_DefaultGlyphTable(), FONT_DEFAULT_FIRST, FONT_DEFAULT_LAST,
                                     gText.defaultTexture);
  }
  return gText.defaultFont;
}

void GR_Text_FreeDefaultFont() {
  delete gText.defaultFont;
  gText.defaultFont = nullptr;
  if (gText.defaultTexture >= 0 && GR_Texture_GetHandle(gText.defaultTexture) == gText.defaultRecord)
    GR_Texture_Free(gText.defaultTexture);
  gText.defaultTexture = -1;
  gText.defaultRecord = nullptr;
}

CFontKS* Text_FontInUse() {
  if (Font_Exists(gText.font))
    if (CFontKS* f = Font_Get(gText.font)) return f;
  return Font_CreateDefault();
}

void GR_Text_Split(const char* text, int32_t limit, TStringList* list) {
  list->Clear();
  if (!text) return;
  if (limit < 0) limit = TEXT_NO_LIMIT;
  bool noLimit = limit >= TEXT_NO_LIMIT;
  // Only a text with '#' needs its breaks turned into CRs first, in a copy.
  char* copy = std::strchr(text, '#') ? String_Duplicate(text) : nullptr;
  if (copy) String_HashToNewline(copy);
  const char* from = copy ? copy : text;
  size_t bytes = std::strlen(from);
  list->buffer = bytes < TStringList::kInline ? list->inlineBuffer : new uint16_t[bytes + 1];
  int32_t n = 0;
  for (const char* cursor = from; *cursor;) list->buffer[n++] = UTF8_GetChar(&cursor);
  list->buffer[n] = 0;
  if (copy) MEM_FREE(copy);
  uint16_t* s = list->buffer;
  CFontKS* font = Text_FontInUse();
  int32_t start = 0;
  while (start < n) {
    int32_t e = start;
    if (noLimit) {
      while (e < n && s[e] != kCR && s[e] != kLF) ++e;
    } else {
      // Leading spaces stay in the line but are not measured.
      while (e < n && s[e] == kSpace) ++e;
      int32_t sum = 0;
      while (sum < limit && e < n && s[e] != kCR) sum += font->GetCharShift(s[e++]);
      if (sum > limit) --e;
      if (e < n && s[e] == kCR) {
        // the break ends the line
      } else if (e == start) {
        break;  // not even one character fits: this line and the rest are dropped
      } else {
        int32_t space = e;
        while (space > start && !(space < n && s[space] == kSpace)) --space;
        bool atBreak = e == n || s[e] == kSpace;
        if (atBreak || (space > start || s[start] == kSpace)) {
          if (!atBreak) e = space;
          while (e > start && s[e - 1] == kSpace) --e;
          if (e == start) {
            start = e + 1;  // spaces at a wrap point make no empty line
            continue;
          }
        } else {
          // A word longer than the limit is kept whole.
          while (e < n && s[e] != kSpace) ++e;
        }
      }
    }
    s[e] = 0;
    append(list, s + start);
    start = e + 1;
  }
}

int32_t GR_Text_Width(const char* text, int32_t, int32_t limit) {
  TStringList list;
  GR_Text_Split(text, limit, &list);
  CFontKS* font = Text_FontInUse();
  int32_t widest = 0;
  for (TStringLine* l = list.head; l; l = l->next) {
    int32_t w = font->StringWidth(l->text);
    if (w > widest) widest = w;
  }
  return widest;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t limit) {
  TStringList list;
  GR_Text_Split(text, limit, &list);
  if (list.count == 0) return 0;
  CFontKS* font = Text_FontInUse();
  static const uint16_t kM[] = {'M', 0};
  int32_t height = font->GetHeight(kM);
  if (separation < 0) separation = height;
  return height + separation * (list.count - 1);
}

void GR_Text_FormatValue(const SValue* value, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  buffer[0] = '\0';
  if (!value) return;
  if ((value->kind & 0xFFFFFF) == KIND_STRING) {
    const char* text = value->value.text ? value->value.text : "";
    size_t n = strnlen(text, size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return;
  }
  float narrowed = static_cast<float>(Value_RealOrZero(value));
  // Only a whole number that fits 32 bits has an integer form; every other value, infinite and NaN
  // included, takes the two-decimal form.
  if (std::isfinite(narrowed) && std::fabs(narrowed) < 2147483648.0f) {
    int32_t whole = Convert_RoundToInt32(narrowed);
    if (static_cast<float>(whole) == narrowed) {
      std::snprintf(buffer, size, "%d", static_cast<int>(whole));
      return;
    }
  }
  std::snprintf(buffer, size, "%.2f", static_cast<double>(narrowed));
}
