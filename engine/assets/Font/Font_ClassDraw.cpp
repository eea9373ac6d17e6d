// Drawing one line of a font: texture fonts as one reservation of glyph quads, sprite fonts frame by frame,
// and the four-colour forms glyph by glyph through the textured-quad writers.
#include <cmath>
#include <vector>

#include "engine/assets/Font/Font_Class.h"
#include "engine/render/Drawing/Graphics_Quad.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"

namespace {

constexpr int32_t kTriangleList = 4;
constexpr uint16_t kSpace = 32;

// Counts UTF-16 units up to the terminating zero; the text must not be null.
int32_t lineLength(const uint16_t* text) {
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The glyphs of a line, looked up (and so placed in a glyph cache) before any vertex is reserved.
std::vector<SGlyph*>& lineGlyphs() {
  // One list is shared by all fonts and keeps its capacity between lines. Its contents last only
  // until the next texture line is drawn.
  static std::vector<SGlyph*> glyphs;
  return glyphs;
}

// Corner ids in the lowest bits of red (bit 16) and blue (bit 0): top-left none, top-right blue,
// bottom-right red, bottom-left both.
uint32_t cornerColour(uint32_t argb, int corner) {
  if (!GR_Texture_GetCornerIds()) return argb;
  static constexpr uint32_t kBits[4] = {0, 0x1, 0x10000, 0x10001};
  // Both id bits are cleared before the corner's own are set, so red and blue change by at most
  // one step. For corner 1, 0xFFFFFFFF becomes 0xFFFEFFFF.
  return (argb & ~0x10001u) | kBits[corner];
}

struct Point {
  float x, y;
};

// A glyph without texels across or down (a space of a TrueType font) and no half-texel border: its quad has
// no area in any transform, so it reaches no pixel and takes no vertices.
bool coversNothing(const SGlyph& g, float xs, float ys, float halfTexel) {
  // With a half-texel border even a glyph of zero width yields a quad with some area, so it has to
  // be counted.
  return halfTexel == 0.0f && (g.width * xs == 0.0f || g.height * ys == 0.0f);
}

}  // namespace

// Uses the font's own scales and asks drawTextureLine to keep a place for characters without a
// glyph; the transformed form skips them.
void CFontKS::DrawString(float x, float y, const uint16_t* text, uint32_t colour, float alpha) {
  if (!text || !*text) return;
  if (m_sprite >= 0) {
    drawSpriteLine(x, y, text, m_xScale, m_yScale, 0.0f, colour, alpha);
    return;
  }
  drawTextureLine(x, y, text, m_xScale, m_yScale, 0.0f, false, true, colour, alpha);
}

void CFontKS::DrawStringTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                    uint32_t colour, float alpha) {
  if (!text || !*text) return;
  if (m_sprite >= 0) {
    drawSpriteLine(x, y, text, xscale, yscale, angle, colour, alpha);
    return;
  }
  // Angles below a thousandth of a degree take the upright path, which needs no rotation of
  // corners.
  bool rotate = std::fabs(angle) >= 0.001f;
  drawTextureLine(x, y, text, xscale, yscale, angle * kDegToRad, rotate, false, colour, alpha);
}

// The pen walks along the rotated baseline. Screen y grows downwards, so an anticlockwise angle
// subtracts the sine part from y.
void CFontKS::drawSpriteLine(float x, float y, const uint16_t* text, float xs, float ys, float degrees,
                             uint32_t colour, float alpha) {
  const CSprite* sprite = Sprite_Get(m_sprite);
  if (!sprite) return;
  bool rotate = std::fabs(degrees) >= 0.001f;
  float radians = degrees * kDegToRad;
  float c = rotate ? std::cos(radians) : 1.0f, s = rotate ? std::sin(radians) : 0.0f;
  float penX = x, penY = y;
  for (const uint16_t* p = text; *p; ++p) {
    const SGlyph* g = FindGlyph(*p);
    if (!g) continue;
    // A space is never drawn, even when the sprite has a frame for it; it only moves the pen.
    if (g->code != kSpace) {
      float gx = penX + xs * c * g->offset, gy = penY - xs * s * g->offset;
      sprite->Draw(g->width, gx, rotate ? gy : y, xs, ys, rotate ? degrees : 0.0f, colour, alpha);
    }
    penX += xs * c * g->advance;
    penY -= xs * s * g->advance;
  }
}

// Works in two passes: the first looks up the glyphs and counts quads, the second fills exactly
// the vertices reserved. Both must make the same choice for each character, or the writes would
// run past the reservation or leave part of it unset.
void CFontKS::drawTextureLine(float x, float y, const uint16_t* text, float xs, float ys, float radians, bool rotate,
                              bool keepMissing, uint32_t colour, float alpha) {
  int32_t n = lineLength(text);
  std::vector<SGlyph*>& glyphs = lineGlyphs();
  glyphs.resize(static_cast<size_t>(n));
  float h = m_halfTexel;
  int32_t quads = 0;
  for (int32_t i = 0; i < n; ++i) {
    glyphs[i] = FindGlyph(text[i]);
    if (glyphs[i] ? !coversNothing(*glyphs[i], xs, ys, h) : keepMissing) ++quads;
  }
  if (quads == 0) return;
  int32_t textureId = m_pageEntry ? m_pageEntry->texturePage : m_texture;
  const STextureEntry* entry = textureId >= 0 ? GR_Texture_GetEntry(textureId) : nullptr;
  STexture* record = entry ? entry->texture : nullptr;
  float tw = entry ? entry->uScale : 0.0f, th = entry ? entry->vScale : 0.0f;
  // Each quad takes six vertices of 24 bytes, so two visible glyphs reserve 12. The 24 must match
  // the size of SVertexTex.
  auto* v = static_cast<SVertexTex*>(GR_DrawSink_Alloc(kTriangleList, record, 24, quads * 6));
  if (!v) return;
  uint32_t argb = GR_Colour_ToARGB(colour, GR_Colour_FloatToByte(alpha));
  const uint32_t corners[4] = {cornerColour(argb, 0), cornerColour(argb, 1), cornerColour(argb, 2),
                               cornerColour(argb, 3)};
  float z = GR_Draw_GetDepth();
  float c = rotate ? std::cos(radians) : 1.0f, s = rotate ? std::sin(radians) : 0.0f;
  float penX = x, penY = y;
  for (int32_t i = 0; i < n; ++i) {
    const SGlyph* g = glyphs[i];
    if (!g) {
      // The place counted for a missing glyph is filled with a quad of no area, and the pen stays
      // where it is.
      if (keepMissing)
        for (int k = 0; k < 6; ++k) *v++ = {0.0f, 0.0f, z, argb, 0.0f, 0.0f};
      continue;
    }
    // The same test as in the count: no vertices were reserved for this glyph, but its advance
    // still applies.
    if (coversNothing(*g, xs, ys, h)) {
      penX += xs * c * g->advance;
      penY -= xs * s * g->advance;
      continue;
    }
    Point tl, tr, br, bl;
    if (!rotate) {
      // With the pen at 10, offset 1, width 8, scale 2 and half texel 0.5, left is 12 and the quad
      // spans 11.5 to 28.5.
      float left = penX + g->offset * xs;
      tl = {left - h, y - h};
      br = {left + g->width * xs + h, y + g->height * ys + h};
      tr = {br.x, tl.y};
      bl = {tl.x, br.y};
    } else {
      Point o = {penX + xs * c * g->offset, penY - xs * s * g->offset};
      // w runs along the glyph's top edge and hv down its side. At 90 degrees w points straight up
      // the screen and hv to the right.
      Point w = {g->width * xs * c, -g->width * xs * s};
      Point hv = {g->height * ys * s, g->height * ys * c};
      tl = {o.x - h, o.y - h};
      tr = {o.x + w.x - h, o.y + w.y - h};
      br = {o.x + w.x + hv.x + h, o.y + w.y + hv.y + h};
      bl = {o.x + hv.x + h, o.y + hv.y + h};
    }
    float u0, v0, u1, v1;
    if (m_pageEntry) {
      // Glyph positions are relative to the entry's place on the page. The rectangle grows by the
      // same half texel as the quad: source 100, glyph x 20 and width 8 give texels 119.5 to 128.5
      // before scaling to texture coordinates.
      u0 = (m_pageEntry->sourceX + g->x - h) * tw;
      v0 = (m_pageEntry->sourceY + g->y - h) * th;
      u1 = (m_pageEntry->sourceX + g->x + g->width + h) * tw;
      v1 = (m_pageEntry->sourceY + g->y + g->height + h) * th;
    } else {
      u0 = g->x * tw;
      v0 = g->y * th;
      u1 = (g->x + g->width) * tw;
      v1 = (g->y + g->height) * th;
    }
    // The corners form two triangles, a b d and d e a, which share the diagonal from top left to
    // bottom right.
    const SVertexTex a = {tl.x, tl.y, z, corners[0], u0, v0};
    const SVertexTex b = {tr.x, tr.y, z, corners[1], u1, v0};
    const SVertexTex d = {br.x, br.y, z, corners[2], u1, v1};
    const SVertexTex e = {bl.x, bl.y, z, corners[3], u0, v1};
    *v++ = a;
    *v++ = b;
    *v++ = d;
    *v++ = d;
    *v++ = e;
    *v++ = a;
    penX += xs * c * g->advance;
    penY -= xs * s * g->advance;
  }
}

void CFontKS::DrawStringColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                               uint32_t c4, float alpha) {
  const uint32_t colours[4] = {c1, c2, c3, c4};
  drawColourLine(x, y, text, m_xScale, m_yScale, 0.0f, false, colours, alpha);
}

void CFontKS::DrawStringTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale,
                                          float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                          float alpha) {
  const uint32_t colours[4] = {c1, c2, c3, c4};
  drawColourLine(x, y, text, xscale, yscale, angle, true, colours, alpha);
}

// Treats the line as one rectangle with a colour at each corner and gives each glyph its slice of
// the gradient. Sprite fonts, page-entry fonts and fonts with their own texture share the pen and
// gradient steps and differ only in the final draw call.
void CFontKS::drawColourLine(float x, float y, const uint16_t* text, float xs, float ys, float degrees,
                             bool transformed, const uint32_t colours[4], float alpha) {
  if (!text || !*text) return;
  const CSprite* sprite = m_sprite >= 0 ? Sprite_Get(m_sprite) : nullptr;
  if (m_sprite >= 0 && !sprite) return;
  bool ownTexture = !m_pageEntry && m_sprite < 0;
  // The untransformed form draws an own texture at scale 1.
  float qx = transformed || !ownTexture ? xs : 1.0f, qy = transformed || !ownTexture ? ys : 1.0f;
  float radians = transformed ? degrees * kDegToRad : 0.0f;
  float c = transformed ? std::cos(radians) : 1.0f, s = transformed ? std::sin(radians) : 0.0f;
  int32_t total = StringWidth(text);
  // A line whose advances add up to 0 would otherwise divide by zero below.
  float width = total != 0 ? static_cast<float>(total) : 1.0f;
  float p = 0.0f;
  float penX = x, penY = y;
  for (const uint16_t* t = text; *t; ++t) {
    const SGlyph* g = FindGlyph(*t);
    if (!g) continue;
    double from = p / width, to = (p + g->advance) / width;
    // The top edge blends the first two colours and the bottom edge the fourth and third, which
    // keeps the order top-left, top-right, bottom-right, bottom-left.
    const uint32_t quad[4] = {GR_Colour_Merge(colours[0], colours[1], from), GR_Colour_Merge(colours[0], colours[1], to),
                              GR_Colour_Merge(colours[3], colours[2], to), GR_Colour_Merge(colours[3], colours[2], from)};
    float gx = penX + xs * c * g->offset, gy = transformed ? penY - xs * s * g->offset : y;
    if (sprite) {
      // A space draws nothing but still uses up its share of the gradient.
      if (g->code != kSpace)
        sprite->DrawGeneral(g->width, 0.0f, 0.0f, static_cast<float>(sprite->width), static_cast<float>(sprite->height),
                            gx, gy, xs, ys, transformed ? degrees : 0.0f, quad[0], quad[1], quad[2], quad[3], alpha);
    } else if (m_pageEntry) {
      GR_Texture_DrawTPEGeneral(m_pageEntry, g->x, g->y, g->width, g->height, gx, gy, qx, qy, radians, quad, alpha);
    } else if (m_texture >= 0) {
      GR_Texture_DrawGeneral(m_texture, g->x, g->y, g->width, g->height, gx, gy, qx, qy, radians, quad, alpha);
    }
    // p stays in unscaled pixels, the unit of StringWidth, while the pen moves by scaled and
    // rotated steps. Mixing the two would make the gradient depend on the scale.
    p += g->advance;
    penX += xs * c * g->advance;
    penY -= xs * s * g->advance;
  }
}
