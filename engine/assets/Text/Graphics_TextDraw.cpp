// Text drawing: the lines of a split placed by the alignment and drawn by the font in use, plain, scaled
// and rotated, in the draw colour or with four corner colours.
#include <cmath>

#include "engine/render/Graphics_API/TimingMarks.h"
#include "engine/assets/Font/Font_Class.h"
#include "engine/assets/Text/Graphics_Text.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"

namespace {

// Sends script text to the current font one line at a time. The four public functions differ in
// two ways: whether lines are laid out upright or along a rotated step, and whether one draw
// colour or four corner colours reach the font. Each passes a small callback to one of two layout
// templates, which split the text, shift the start for the vertical alignment, then place each
// line horizontally and call back. Font, alignment and, in the single-colour versions, colour and
// alpha come from the global draw state at the time of the call.
constexpr uint32_t kTimingColour = 0xffff00;
constexpr uint16_t kM[] = {'M', 0};

// The draw colour as a script colour without the alpha byte.
uint32_t drawColour() { return GR_Draw_GetColour() & 0xFFFFFF; }

// Brackets a scope with a timing mark: the destructor ends what the constructor began, so begin
// and end stay paired on whichever path leaves the scope.
struct TimingSection {
  explicit TimingSection(bool on) : on(on) {
    if (on) TimingMark_Begin(kTimingColour, "Text");
  }
  ~TimingSection() {
    if (on) TimingMark_End();
  }
  bool on;
};

// Lines placed with integer alignment; each non-empty line drawn by draw(font, x, y, line).
template <typename DrawLine>
void drawLines(float x, float y, const char* text, int32_t separation, int32_t limit, DrawLine draw) {
  CFontKS* font = Text_FontInUse();
  TStringList list;
  GR_Text_Split(text, limit, &list);
  // A negative separation means the height of a capital M in this font. It must be settled before
  // the vertical shift below, which multiplies by it.
  if (separation < 0) separation = font->GetHeight(kM);
  int32_t count = list.count;
  // Halving is done in whole pixels: 3 lines at separation 15 give 45 / 2 = 22, so y moves up by
  // 22.
  if (Text_GetVAlign() == 1) y -= static_cast<float>((separation * count) / 2);
  else if (Text_GetVAlign() == 2) y -= static_cast<float>(separation * count);
  int32_t halign = Text_GetHAlign();
  for (TStringLine* l = list.head; l; l = l->next) {
    if (l->text[0] != 0) {
      // A left-aligned line is not measured.
      int32_t width = halign != 0 ? font->StringWidth(l->text) : 0;
      int32_t offset = halign == 1 ? -(width / 2) : halign == 2 ? -width : 0;
      draw(font, x + static_cast<float>(offset), y, l->text);
    }
    // Empty lines advance y too, so blank lines in the text keep their height.
    y += static_cast<float>(separation);
  }
}

// Lines placed along the rotated line step; each non-empty line drawn by draw(font, x, y, line).
template <typename DrawLine>
void drawLinesTransformed(float x, float y, const char* text, int32_t separation, int32_t limit, float xscale,
                          float yscale, float angle, DrawLine draw) {
  CFontKS* font = Text_FontInUse();
  TStringList list;
  GR_Text_Split(text, limit, &list);
  float theta = angle * 3.1415927f / 180.0f;
  float c = std::cos(theta), s = std::sin(theta);
  if (separation < 0) separation = font->GetHeight(kM);
  // The step to the next line turns with the text: at angle 0 it is (0, separation * yscale), at
  // 90 degrees it is (separation * yscale, 0).
  float stepX = s * yscale * static_cast<float>(separation), stepY = c * yscale * static_cast<float>(separation);
  float count = static_cast<float>(list.count);
  if (Text_GetVAlign() == 1) {
    x -= count * stepX * 0.5f;
    y -= count * stepY * 0.5f;
  } else if (Text_GetVAlign() == 2) {
    x -= count * stepX;
    y -= count * stepY;
  }
  int32_t halign = Text_GetHAlign();
  for (TStringLine* l = list.head; l; l = l->next) {
    if (l->text[0] != 0) {
      float width = halign != 0 ? static_cast<float>(font->StringWidth(l->text)) : 0.0f;
      float d = halign == 1 ? -(width * xscale * 0.5f) : halign == 2 ? -(width * xscale) : 0.0f;
      draw(font, x + d * c, y - d * s, l->text);
    }
    x += stepX;
    y += stepY;
  }
}

}  // namespace

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t limit) {
  TimingSection mark(true);
  uint32_t colour = drawColour();
  float alpha = GR_Draw_GetAlpha();
  // The callback captures locals by reference, which holds because drawLines calls it before
  // returning and does not keep it.
  drawLines(x, y, text, separation, limit, [&](CFontKS* font, float lx, float ly, const uint16_t* line) {
    font->DrawString(lx, ly, line, colour, alpha);
  });
}

void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t limit, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  drawLines(x, y, text, separation, limit, [&](CFontKS* font, float lx, float ly, const uint16_t* line) {
    font->DrawStringColour(lx, ly, line, c1, c2, c3, c4, alpha);
  });
}

void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t limit, float xscale,
                             float yscale, float angle) {
  TimingSection mark(true);
  uint32_t colour = drawColour();
  float alpha = GR_Draw_GetAlpha();
  drawLinesTransformed(x, y, text, separation, limit, xscale, yscale, angle,
                       [&](CFontKS* font, float lx, float ly, const uint16_t* line) {
                         font->DrawStringTransformed(lx, ly, line, xscale, yscale, angle, colour, alpha);
                       });
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t limit,
                                   float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint32_t c4, float alpha) {
  drawLinesTransformed(x, y, text, separation, limit, xscale, yscale, angle,
                       [&](CFontKS* font, float lx, float ly, const uint16_t* line) {
                         font->DrawStringTransformedColour(lx, ly, line, xscale, yscale, angle, c1, c2, c3, c4, alpha);
                       });
}
