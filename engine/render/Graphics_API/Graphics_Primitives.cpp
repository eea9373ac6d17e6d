/*
 * Turns points, lines, boxes, ellipses and similar shapes into vertices written straight into
 * memory obtained from the draw sink. The public functions settle corner order, pixel offsets and
 * colours, then hand over to a few shared helpers that allocate and fill the vertices. Script
 * colours must be converted to ARGB exactly once: the helpers and the Core functions take ARGB,
 * while the Colour functions convert. Each allocation asks for an exact vertex count and is filled
 * completely before the next one is requested. The clears bypass this path and go to the device,
 * after flushing the sink so that earlier shapes keep their place in the order.
 */
#include "engine/render/Graphics_API/Graphics_Primitives.h"

#include <cmath>
#include <utility>

#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Textures.h"
#include "Host/Graphics/GraphicsDevice.h"

namespace {

enum : int32_t { kPoints = 1, kLines = 2, kLineStrip = 3, kTriangles = 4, kFan = 6 };

// Takes the alpha from the current draw alpha, so a top byte in the given colour is not what sets
// the transparency.
uint32_t argb(uint32_t colour) { return GR_Colour_ToARGB(colour, GR_Draw_GetAlphaByte()); }

// The stride of 16 has to match SVertexColour, and the null argument means no texture.
SVertexColour* alloc16(int32_t kind, int32_t count) {
  return static_cast<SVertexColour*>(GR_DrawSink_Alloc(kind, nullptr, 16, count));
}

// As alloc16, with 8 more bytes a vertex for the texture coordinates that put sets to zero.
SVertexTex* alloc24(int32_t kind, int32_t count) {
  return static_cast<SVertexTex*>(GR_DrawSink_Alloc(kind, nullptr, 24, count));
}

void put(SVertexColour& v, float x, float y, uint32_t colour) { v = {x, y, GR_DrawSink_Depth(), colour}; }
void put(SVertexTex& v, float x, float y, uint32_t colour) { v = {x, y, GR_DrawSink_Depth(), colour, 0.0f, 0.0f}; }

bool isWhole(float v) { return std::floor(v) == v; }

// Builds a quad by moving both ends sideways by half the width. For (0, 0)-(10, 0) with width 4
// and no pixel offset, a is 0 and b is 2, giving corners (0, 2), (10, 2), (10, -2), (0, -2).
// Colours are ARGB, c1 at the first end and c2 at the second.
void lineWidth(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
  float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  if (length == 0.0f) return;  // the colour form too: its offsets would divide by the length
  float ox = GR_DrawSink_OffsetX(), oy = GR_DrawSink_OffsetY();
  x1 += ox, y1 += oy, x2 += ox, y2 += oy;
  float a = (y2 - y1) * (width / 2) / length, b = (x2 - x1) * (width / 2) / length;
  SVertexColour* v = alloc16(kFan, 4);
  put(v[0], x1 - a, y1 + b, c1);
  put(v[1], x2 - a, y2 + b, c2);
  put(v[2], x2 + a, y2 - b, c2);
  put(v[3], x1 + a, y1 - b, c1);
}

// Expects ARGB colours and adds no pixel offset. The outline needs a fourth vertex equal to the
// first, because a line strip does not close itself.
void triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
              bool outline) {
  SVertexTex* v = alloc24(outline ? kLineStrip : kTriangles, outline ? 4 : 3);
  put(v[0], x1, y1, c1);
  put(v[1], x2, y2, c2);
  put(v[2], x3, y3, c3);
  if (outline) put(v[3], x1, y1, c1);
}

// The filled box over (x1, y1)-(x2', y2') in one ARGB colour: left and top edges not offset.
void filledBox(float x1, float y1, float x2, float y2, uint32_t colour) {
  // Two triangles share the diagonal from (x1, y1) to (x2, y2), and both run in the same winding
  // direction. The caller adds any offset to x2 and y2 beforehand.
  SVertexTex* v = alloc24(kTriangles, 6);
  put(v[0], x1, y1, colour);
  put(v[1], x2, y1, colour);
  put(v[2], x2, y2, colour);
  put(v[3], x2, y2, colour);
  put(v[4], x1, y2, colour);
  put(v[5], x1, y1, colour);
}

}  // namespace

void GR_Draw_Clear(uint32_t colour) {
  GR_DrawSink_Flush();
  GraphicsDevice* d = Textures_GetDevice();
  if (!d) return;
  // The alpha comes from the colour's own top byte, unlike the shapes, which use the draw alpha.
  d->Clear(GfxClear::Target | GfxClear::ZBuffer | GfxClear::Stencil, GR_Colour_ToARGB(colour, static_cast<uint8_t>(colour >> 24)),
           1.0f, 0);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha) {
  // Replaces whatever the top byte held; the shift binds tighter than the OR.
  GR_Draw_Clear((colour & 0xFFFFFFu) | uint32_t{GR_Colour_FloatToByte(alpha)} << 24);
}

void GR_Draw_ClearDepthStencil() {
  GR_DrawSink_Flush();
  GraphicsDevice* d = Textures_GetDevice();
  // The colour argument of 0 has no effect because the Target flag is not passed.
  if (d) d->Clear(GfxClear::ZBuffer | GfxClear::Stencil, 0, 1.0f, 0);
}

void GR_Draw_Point(float x, float y) { GR_Draw_PointColour(x, y, GR_Draw_GetColour()); }

void GR_Draw_PointColour(float x, float y, uint32_t colour) {
  put(alloc16(kPoints, 1)[0], x + GR_DrawSink_OffsetX(), y + GR_DrawSink_OffsetY(), argb(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
  // The unconverted script colour is needed here, since GR_Draw_LineColour converts it.
  uint32_t c = GR_Draw_GetColour();
  GR_Draw_LineColour(x1, y1, x2, y2, c, c);
}

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
  float ox = GR_DrawSink_OffsetX(), oy = GR_DrawSink_OffsetY();
  SVertexColour* v = alloc16(kLines, 2);
  put(v[0], x1 + ox, y1 + oy, argb(colour1));
  put(v[1], x2 + ox, y2 + oy, argb(colour2));
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
  // Uses the ARGB form of the draw colour because lineWidth does no conversion.
  lineWidth(x1, y1, x2, y2, width, GR_Draw_GetColourARGB(), GR_Draw_GetColourARGB());
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                             uint32_t colour2) {
  lineWidth(x1, y1, x2, y2, width, argb(colour1), argb(colour2));
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
  uint32_t c = GR_Draw_GetColourARGB();
  triangle(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                            uint32_t colour2, uint32_t colour3, bool outline) {
  triangle(x1, y1, x2, y2, x3, y3, argb(colour1), argb(colour2), argb(colour3), outline);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
  // Sorting before the offsets are added makes them extend the right and bottom edges whichever
  // corners the caller gave.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  float ox = GR_DrawSink_OffsetX(), oy = GR_DrawSink_OffsetY();
  uint32_t c = GR_Draw_GetColourARGB();
  if (!outline) {
    // With an offset of 1, (2, 3)-(5, 7) becomes a box from (2, 3) to (6, 8), which is 4 by 5
    // pixels.
    filledBox(x1, y1, x2 + ox, y2 + oy, c);
    return;
  }
  // The outline moves as a whole, so the offset applies to all its corners; the fifth entry
  // returns to the first to close the strip.
  const float xs[5] = {x1 + ox, x2 + ox, x2 + ox, x1 + ox, x1 + ox};
  const float ys[5] = {y1 + oy, y1 + oy, y2 + oy, y2 + oy, y1 + oy};
  SVertexTex* strip = alloc24(kLineStrip, 5);
  for (int i = 0; i < 5; ++i) put(strip[i], xs[i], ys[i], c);
  // A line rasteriser may leave out the last pixel of a segment, so the four corners are also
  // queued as points.
  SVertexTex* corners = alloc24(kPoints, 4);
  for (int i = 0; i < 4; ++i) put(corners[i], xs[i], ys[i], c);
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, int32_t colour1, int32_t colour2,
                             int32_t colour3, int32_t colour4, bool outline) {
  x2 += GR_DrawSink_OffsetX();
  y2 += GR_DrawSink_OffsetY();
  // The colours are not swapped with the coordinates: colour1 belongs to the smallest x and y
  // after sorting.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A far edge on a whole coordinate is pushed slightly past it, so 10 becomes 10.01 while 10.5
  // stays as it is.
  if (isWhole(x2)) x2 += 0.01f;
  if (isWhole(y2)) y2 += 0.01f;
  uint32_t c1 = argb(static_cast<uint32_t>(colour1));
  // One vertex list serves both kinds. The fifth vertex closes the strip, and in the fan it only
  // adds a triangle of zero area.
  SVertexTex* v = alloc24(outline ? kLineStrip : kFan, 5);
  put(v[0], x1, y1, c1);
  put(v[1], x2, y1, argb(static_cast<uint32_t>(colour2)));
  put(v[2], x2, y2, argb(static_cast<uint32_t>(colour3)));
  put(v[3], x1, y2, argb(static_cast<uint32_t>(colour4)));
  put(v[4], x1, y1, c1);
}

// Half the absolute differences serve as radii, so the box corners may come in any order. The
// outline ignores the centre colour.
void GR_Draw_EllipseCore(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
  float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
  // The loops read table entries 0 to p, so both tables need p + 1 values. A precision of 24 gives
  // 25 strip vertices or 72 triangle vertices.
  int p = GR_Draw_GetCirclePrecision();
  const float* cs = GR_Draw_CircleCos();
  const float* sn = GR_Draw_CircleSin();
  if (outline) {
    SVertexTex* v = alloc24(kLineStrip, p + 1);
    for (int i = 0; i <= p; ++i) put(v[i], cx + cs[i] * rx, cy + sn[i] * ry, edge);
    return;
  }
  SVertexTex* v = alloc24(kTriangles, p * 3);
  for (int i = 0; i < p; ++i) {
    put(v[i * 3], cx, cy, centre);
    put(v[i * 3 + 1], cx + cs[i] * rx, cy + sn[i] * ry, edge);
    put(v[i * 3 + 2], cx + cs[i + 1] * rx, cy + sn[i + 1] * ry, edge);
  }
}

void GR_Draw_Circle(float x, float y, float r, bool outline) {
  uint32_t c = GR_Draw_GetColourARGB();
  // A negative radius draws the same circle, because the core takes absolute differences.
  GR_Draw_EllipseCore(x - r, y - r, x + r, y + r, c, c, outline);
}

void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline) {
  GR_Draw_EllipseCore(x - r, y - r, x + r, y + r, argb(centre), argb(edge), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
  uint32_t c = GR_Draw_GetColourARGB();
  GR_Draw_EllipseCore(x1, y1, x2, y2, c, c, outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
  GR_Draw_EllipseCore(x1, y1, x2, y2, argb(centre), argb(edge), outline);
}

// Places four quarter arcs around a centre vertex, leaving the straight sides to the jumps between
// arcs. For a 100 by 40 box with corners 20 by 10, ox is 40 and oy is 15; the arc radii of 10 and
// 5 then reach exactly 50 and 20 from the middle.
void GR_Draw_RoundRectCore(float x1, float y1, float x2, float y2, float cw, float ch, uint32_t centre,
                           uint32_t edge, bool outline) {
  float h = std::fabs(y2 - y1), w = std::fabs(x2 - x1);
  // Corner sizes are full diameters, so limiting them to the box makes the largest corners meet as
  // an ellipse.
  ch = std::fmin(ch, h);
  cw = std::fmin(cw, w);
  float oy = h / 2 - ch / 2, ox = w / 2 - cw / 2;
  float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  int p = GR_Draw_GetCirclePrecision();
  const float* cs = GR_Draw_CircleCos();
  const float* sn = GR_Draw_CircleSin();
  // The arcs give p + 4 vertices in total, since each includes both its ends; one leading and one
  // closing vertex make p + 6. This also holds when p is not a multiple of 4, because the integer
  // bounds of neighbouring arcs meet.
  SVertexTex* v = alloc24(outline ? kLineStrip : kFan, p + 6);
  const float arcX[4] = {cx + ox, cx - ox, cx - ox, cx + ox};
  const float arcY[4] = {cy + oy, cy + oy, cy - oy, cy - oy};
  int n = 1;
  for (int arc = 0; arc < 4; ++arc) {
    for (int i = arc * p / 4; i <= (arc + 1) * p / 4; ++i) {
      put(v[n++], arcX[arc] + cs[i] * cw / 2, arcY[arc] + sn[i] * ch / 2, edge);
    }
  }
  // Repeats the first arc vertex to close the shape.
  v[n] = v[1];
  // The outline has no centre, so slot 0 duplicates slot 1 and yields a segment of no length,
  // keeping the count the same for both kinds.
  if (outline) v[0] = v[1];
  else put(v[0], cx, cy, centre);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cw, float ch, bool outline) {
  // Passes the script colour on, as the Colour form does the conversion.
  uint32_t c = GR_Draw_GetColour();
  GR_Draw_RoundRectColour(x1, y1, x2, y2, cw, ch, c, c, outline);
}

void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float cw, float ch, uint32_t colour1,
                             uint32_t colour2, bool outline) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (isWhole(x2)) x2 += 0.01f;
  if (isWhole(y2)) y2 += 0.01f;
  GR_Draw_RoundRectCore(x1, y1, x2, y2, cw, ch, argb(colour1), argb(colour2), outline);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
  float dx = x2 - x1, dy = y2 - y1, length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0f) return;
  // Keeps the head from reaching back beyond the start of the shaft.
  size = std::fmin(size, length);
  GR_Draw_Line(x1, y1, x2, y2);
  // (a, b) is the vector of head length along the line, and a third of it, turned sideways, gives
  // the half width. For (0, 0)-(10, 0) with size 6 the head is (4, 2), (10, 0), (4, -2).
  float a = size * dx / length, b = size * dy / length;
  uint32_t c = GR_Draw_GetColourARGB();
  triangle(x2 - a - b / 3, y2 - b + a / 3, x2, y2, x2 - a + b / 3, y2 - b - a / 3, c, c, c, false);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
  // The bevel is two triangles, one at the top left and one at the bottom right; swapping their
  // shades makes the button look pressed.
  uint32_t light = argb(0xFFFFFF), dark = argb(0x808080);
  uint32_t first = up ? light : dark, second = up ? dark : light;
  triangle(x1, y1, x2, y1, x1, y2, first, first, first, false);
  triangle(x1, y2, x2, y1, x2, y2, second, second, second, false);
  float l = x1 + 2, r = x2 - 2, t = y1 + 2, b = y2 - 2;
  // Insetting by 2 can cross the edges of a small button: a width of 3 from 0 gives l = 2 and r =
  // 1, which are put back in order.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  filledBox(l, t, r + GR_DrawSink_OffsetX(), b + GR_DrawSink_OffsetY(), GR_Draw_GetColourARGB());
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack,
                       bool showBorder) {
  // Repeats one colour at the four corners; the cast keeps the bits and only suits the signed
  // parameter type.
  auto box = [](float a, float b, float c, float d, uint32_t colour, bool outline) {
    auto k = static_cast<int32_t>(colour);
    GR_Draw_RectangleColour(a, b, c, d, k, k, k, k, outline);
  };
  if (showBack) {
    box(x1, y1, x2, y2, backColour, false);
    if (showBorder) box(x1, y1, x2, y2, 0, true);
  }
  // Written as a negated comparison so that NaN also becomes 0.
  if (!(amount >= 0.0f)) amount = 0.0f;
  if (amount > 100.0f) amount = 100.0f;
  // The background is already drawn by now, so an empty bar still shows its back and border.
  if (amount == 0.0f) return;
  float f = amount / 100.0f;
  // Moves one edge and keeps the opposite one fixed. With x from 0 to 200 and an amount of 25, the
  // default case ends at 50 and case 1 starts at 150.
  switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * f; break;
    case 2: y2 = y1 + (y2 - y1) * f; break;
    case 3: y1 = y2 - (y2 - y1) * f; break;
    default: x2 = x1 + (x2 - x1) * f; break;
  }
  // The two halves of the range blend separately: 25 is halfway from minColour to midColour, 50 is
  // midColour's end of the first blend, and 75 is halfway from midColour to maxColour.
  uint32_t colour = amount <= 50.0f ? GR_Colour_Blend(minColour, midColour, amount / 50.0f)
                                    : GR_Colour_Blend(midColour, maxColour, (amount - 50.0f) / 50.0f);
  box(x1, y1, x2, y2, colour, false);
  if (showBorder) box(x1, y1, x2, y2, 0, true);
}
