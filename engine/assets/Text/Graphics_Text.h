// Text for scripts: the current font and alignment, a text split into lines ('#' and CR/LF line breaks,
// word wrapping to a width), and the measuring and drawing of a text in the font in use (the current font
// when it exists, else the built-in "debug" font, made on first need).
// The routines the engine names keep their graphics names (GR_Text_…); they live in the assets library, above
// the graphics layer whose prefix they carry, because they measure and draw with the fonts.
#pragma once
#include <cstddef>
#include <cstdint>

class CFontKS;
struct SValue;

inline constexpr int32_t TEXT_NO_LIMIT = 10000000;

// The lines of one split: all lines live in one UTF-16 buffer, each cut by a 0 where it ends.
struct TStringLine {
  TStringLine* next;
  uint16_t* text;
};
struct TStringList {
  TStringLine* head = nullptr;
  TStringLine* tail = nullptr;
  int32_t count = 0;
  uint16_t* buffer = nullptr;
  // The first line's record and a text of fewer than kInline bytes live in the list itself.
  static constexpr size_t kInline = 128;
  TStringLine first{};
  uint16_t inlineBuffer[kInline];
  TStringList() = default;
  ~TStringList() { Clear(); }
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;
  void Clear();
};

// An existing font becomes current; any other index makes the default font (when missing) and sets -1.
void GR_Text_SetFont(int32_t font);
int32_t Text_GetFont();
// 0 left/top, 1 centre/middle, 2 right/bottom; any other value sets 0.
void GR_Text_SetHAlign(int32_t align);
void GR_Text_SetVAlign(int32_t align);
int32_t Text_GetHAlign();
int32_t Text_GetVAlign();
// The font that text operations measure and draw with.
CFontKS* Text_FontInUse();
// Splits a UTF-8 text (not changed) in the font in use; a negative limit is no limit.
void GR_Text_Split(const char* text, int32_t limit, TStringList* list);
// The widest line's width; 0 for no lines.
int32_t GR_Text_Width(const char* text, int32_t separation, int32_t limit);
// 0 for no lines, else the font height + separation x (lines - 1); a negative separation is the font height.
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t limit);
// Drawing: a negative separation is the font's height, a negative limit no limit. The plain forms draw in
// the draw colour and alpha; the colour forms take script colours for the top-left, top-right,
// bottom-right and bottom-left corners of each line. Angles in degrees, anticlockwise.
void GR_Text_Draw(float x, float y, const char* text, int32_t separation = -1, int32_t limit = -1);
void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t limit, float xscale,
                             float yscale, float angle);
void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t limit, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t limit,
                                   float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint32_t c4, float alpha);
// The text form of a value: a string as it is (null as empty); a number narrowed to single precision, as
// "%d" when it is a whole number within 32 bits, else "%.2f" (so large, infinite and NaN values too).
void GR_Text_FormatValue(const SValue* value, char* buffer, size_t size);
// Makes the default font once.
CFontKS* Font_CreateDefault();
// Destroys the default font (exit).
void GR_Text_FreeDefaultFont();
