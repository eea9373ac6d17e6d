/*
 * Turns textures and page entries into textured quads written straight into the draw sink. Most
 * drawing functions look up the table entry, work out the vertex colours, place the four corners
 * and pass them on as a triangle list or a fan, and they return false when nothing can be drawn.
 * Page-entry forms also shift by the trimmed rectangle, and their part forms clip to it first. One
 * static state is shared: the corner-id switch and the view rectangle, which page-entry tiling
 * fills.
 */
#include "engine/render/Drawing/Graphics_Quad.h"

#include <cmath>

#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Textures.h"

namespace {

enum : int32_t { kTriangles = 4, kFan = 6 };

struct SQuadState {
  bool cornerIds = false;
  float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
};

// Tiled drawing follows the device's projection rectangle: the one set so far, then each new one.
SQuadState& quadState() {
  static SQuadState s;
  // The initialiser runs once, on the first use of the state: it copies the current rectangle and
  // then registers for later ones. The registered function calls quadState itself, so it must not
  // be run before this initialiser has finished.
  static const bool followsDevice = [] {
    int x = 0, y = 0, width = 0, height = 0, angle = 0;
    GR_D3D_GetProjectionRect(&x, &y, &width, &height, &angle);
    s.viewX = static_cast<float>(x), s.viewY = static_cast<float>(y);
    s.viewWidth = static_cast<float>(width), s.viewHeight = static_cast<float>(height);
    GR_D3D_AddClient({nullptr, nullptr, GR_Quad_SetProjectionRect});
    return true;
  }();
  (void)followsDevice;
  return s;
}

// Corners TL, TR, BR, BL.
struct SQuad {
  float x[4], y[4];
};

// The local rectangle (l, t)-(r, b) around the pivot, turned by the angle unless it is below the limit.
SQuad place(float px, float py, float l, float t, float r, float b, float angle, float limit) {
  const float lx[4] = {l, r, r, l}, ly[4] = {t, t, b, b};
  SQuad q;
  // Below the limit the sine and cosine are skipped and the corners stay exactly upright. Callers
  // that never turn pass angle 0 with limit 1.
  bool turn = std::fabs(angle) >= limit;
  float c = turn ? std::cos(angle) : 1.0f, s = turn ? std::sin(angle) : 0.0f;
  for (int i = 0; i < 4; ++i) {
    // Angles are in radians and turn counter-clockwise on a screen whose y runs downwards: at a
    // quarter turn the local point (10, 0) lands at (px, py - 10).
    q.x[i] = turn ? px + lx[i] * c + ly[i] * s : px + lx[i];
    q.y[i] = turn ? py - lx[i] * s + ly[i] * c : py + ly[i];
  }
  return q;
}

uint32_t alphaByte(float alpha, bool rounded) {
  float a = alpha * 255.0f;
  // Rounding matters at half steps: alpha 0.5 gives 127.5, which becomes 128 when rounded and 127
  // when cut off.
  if (rounded) a = std::nearbyint(a);
  // Written as a negation so that a NaN alpha gives 0 too and never reaches the integer cast.
  if (!(a >= 0.0f)) return 0;
  return a > 255.0f ? 255u : static_cast<uint32_t>(a);
}

uint32_t vertexColour(uint32_t colour, float alpha, bool rounded) {
  return GR_Colour_ToARGB(colour, static_cast<uint8_t>(alphaByte(alpha, rounded)));
}

// Hides the corner number in the lowest bits of blue (bit 0) and red (bit 16), which changes each
// channel by at most one. Opaque white becomes 0xFFFEFFFF for corner 1 and 0xFFFFFFFE for corner
// 2. Both bits are cleared first so that the colour's own bits cannot be read as a corner.
uint32_t withCorner(uint32_t argb, int corner) {
  if (!quadState().cornerIds) return argb;
  argb &= ~0x00010001u;
  if (corner & 1) argb |= 0x00000001u;
  if (corner & 2) argb |= 0x00010000u;
  return argb;
}

void vertex(SVertexTex& v, float x, float y, uint32_t colour, float u, float w) {
  v = {x, y, GR_DrawSink_Depth(), colour, u, w};
}

// A list quad (TL, TR, BR, BR, BL, TL) with one colour per corner.
void listQuad(STexture* record, const SQuad& q, float u0, float v0, float u1, float v1, const uint32_t c[4]) {
  auto* v = static_cast<SVertexTex*>(GR_DrawSink_Alloc(kTriangles, record, 24, 6));
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  // Corners 0 and 2 lie on the shared diagonal and are written twice, once for each triangle.
  const int order[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) {
    int k = order[i];
    vertex(v[i], q.x[k], q.y[k], c[k], us[k], vs[k]);
  }
}

// A fan quad (TL, TR, BR, BL): one draw call of its own.
void fanQuad(STexture* record, const SQuad& q, float u0, float v0, float u1, float v1, const uint32_t c[4]) {
  auto* v = static_cast<SVertexTex*>(GR_DrawSink_Alloc(kFan, record, 24, 4));
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int k = 0; k < 4; ++k) vertex(v[k], q.x[k], q.y[k], c[k], us[k], vs[k]);
}

// The ids argument says whether the calling form supports corner ids at all; withCorner still
// leaves the colour alone while the switch is off.
void cornerColours(uint32_t argb, bool ids, uint32_t out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = ids ? withCorner(argb, k) : argb;
}

// The texture entry of an id, or null.
const STextureEntry* entryOf(int32_t id) { return GR_Texture_GetEntry(id); }

// The page's table entry of a page entry, or null.
const STextureEntry* pageOf(const TPageEntry* e) { return e ? GR_Texture_GetEntry(e->texturePage) : nullptr; }

// The trimmed rectangle of a page entry with zero target sizes read as 1.
struct STrim {
  float x, y, w, h;
};
STrim trimOf(const TPageEntry* e) {
  return {static_cast<float>(e->targetX), static_cast<float>(e->targetY),
          static_cast<float>(e->targetWidth ? e->targetWidth : 1), static_cast<float>(e->targetHeight ? e->targetHeight : 1)};
}

// Clips a part in full-frame coordinates to the trimmed rectangle (steps shared by the page-entry part
// and general forms); false when nothing is left. px, py: the part's start inside the trimmed image.
bool clipPart(const TPageEntry* e, float left, float top, float& width, float& height, float& x, float& y, float xscale,
              float yscale, float angle, float& px, float& py) {
  float c = std::cos(angle), s = std::sin(angle);
  // The part begins left of the stored image, so the empty strip is cut off and the drawing
  // position moves along the turned x axis. With targetX 10, left 4, width 20, xscale 2 and angle
  // 0, d is 6, the width becomes 14 and x grows by 12.
  if (e->targetX > left) {
    float d = e->targetX - left;
    width -= d;
    px = 0;
    // The shift is cut to whole units, so a clipped part moves by full pixels only.
    x += std::trunc(d * c * xscale);
    y -= std::trunc(d * s * yscale);
  } else {
    px = left - e->targetX;
  }
  if (e->targetY > top) {
    float d = e->targetY - top;
    height -= d;
    py = 0;
    // The local y axis points along (sin, cos) once turned, so cutting rows off the top moves x as
    // well as y.
    x += std::trunc(d * s * xscale);
    y += std::trunc(d * c * yscale);
  } else {
    py = top - e->targetY;
  }
  // The far edges are cut after the near ones, when px and py are known. A part wholly outside the
  // image ends with a width or height of 0 or less, and the callers then draw nothing.
  width = std::fmin(width, e->targetWidth - px);
  height = std::fmin(height, e->targetHeight - py);
  return width > 0 && height > 0;
}

}  // namespace

void GR_Texture_SetCornerIds(bool on) { quadState().cornerIds = on; }
bool GR_Texture_GetCornerIds() { return quadState().cornerIds; }

void GR_Quad_SetProjectionRect(float x, float y, float width, float height) {
  SQuadState& s = quadState();
  s.viewX = x, s.viewY = y, s.viewWidth = width, s.viewHeight = height;
}

// The colours go out exactly as given, without corner ids; a caller that wants them has to add
// them first, as GR_Texture_DrawTPEGeneral does.
bool GR_Texture_DrawQuadRaw(STexture* record, const float corners[8], float uLeft, float vTop, float uRight,
                            float vBottom, const uint32_t colours[4]) {
  SQuad q;
  for (int k = 0; k < 4; ++k) q.x[k] = corners[k * 2], q.y[k] = corners[k * 2 + 1];
  listQuad(record, q, uLeft, vTop, uRight, vBottom, colours);
  return true;
}

bool GR_Texture_Draw(int32_t id, float x, float y) {
  const STextureEntry* e = entryOf(id);
  if (!e) return false;
  uint32_t c[4];
  // The texture is drawn in white with only the current draw alpha, so its own colours are kept.
  cornerColours(0x00FFFFFFu | uint32_t{GR_Draw_GetAlphaByte()} << 24, true, c);
  SQuad q = place(x, y, 0, 0, e->width, e->height, 0, 1);
  listQuad(e->texture, q, 0, 0, e->width * e->uScale, e->height * e->vScale, c);
  return true;
}

bool GR_Texture_DrawTPE(const TPageEntry* entry, float x, float y) {
  const STextureEntry* page = pageOf(entry);
  if (!page) return false;
  STrim t = trimOf(entry);
  uint32_t c[4];
  cornerColours(0x00FFFFFFu | uint32_t{GR_Draw_GetAlphaByte()} << 24, true, c);
  // The trim offset puts the stored image back at its place in the full frame: with targetX 5, a
  // draw at x = 100 starts at 105.
  SQuad q = place(x + t.x, y + t.y, 0, 0, t.w, t.h, 0, 1);
  listQuad(page->texture, q, entry->sourceX * page->uScale, entry->sourceY * page->vScale,
           (entry->sourceX + entry->sourceWidth) * page->uScale, (entry->sourceY + entry->sourceHeight) * page->vScale, c);
  return true;
}

bool GR_Texture_DrawTPEPos(const TPageEntry* entry, const float corners[8], uint32_t colour, float alpha) {
  const STextureEntry* page = pageOf(entry);
  if (!page) return false;
  uint32_t c[4];
  cornerColours(vertexColour(colour, alpha, false), true, c);
  SQuad q;
  // The corners are final positions, so the entry's trim offset is not added and its stored
  // rectangle fills the whole quad.
  for (int k = 0; k < 4; ++k) q.x[k] = corners[k * 2], q.y[k] = corners[k * 2 + 1];
  listQuad(page->texture, q, entry->sourceX * page->uScale, entry->sourceY * page->vScale,
           (entry->sourceX + entry->sourceWidth) * page->uScale, (entry->sourceY + entry->sourceHeight) * page->vScale, c);
  return true;
}

bool GR_Texture_DrawExt(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, float alpha) {
  const STextureEntry* e = entryOf(id);
  if (!e) return false;
  // A texture without a size is drawn as 8 x 8 (the entry itself keeps its size).
  bool sized = e->width != 0 && e->height != 0;
  float w = sized ? e->width : 8, h = sized ? e->height : 8;
  float us = sized ? e->uScale : 0.125f, vs = sized ? e->vScale : 0.125f;
  uint32_t c[4];
  cornerColours(vertexColour(colour, alpha, false), false, c);
  // The origin is taken off before scaling, which makes (x, y) the point the image turns around. A
  // width of 32 with xorigin 16 and xscale 2 runs from -32 to 32.
  SQuad q = place(x, y, -xorigin * xscale, -yorigin * yscale, (w - xorigin) * xscale, (h - yorigin) * yscale, angle,
                  0.001f);
  listQuad(e->texture, q, 0, 0, w * us, h * vs, c);
  return true;
}

bool GR_Texture_DrawTPEExt(const TPageEntry* entry, float xorigin, float yorigin, float x, float y, float xscale,
                           float yscale, float angle, uint32_t colour, float alpha) {
  const STextureEntry* page = pageOf(entry);
  if (!page) return false;
  STrim t = trimOf(entry);
  uint32_t c[4];
  cornerColours(vertexColour(colour, alpha, false), true, c);
  // The trim offset and the origin are both in unscaled frame units, so they are combined first
  // and scaled together.
  float l = (t.x - xorigin) * xscale, top = (t.y - yorigin) * yscale;
  SQuad q = place(x, y, l, top, l + t.w * xscale, top + t.h * yscale, angle, 0.001f);
  listQuad(page->texture, q, entry->sourceX * page->uScale, entry->sourceY * page->vScale,
           (entry->sourceX + entry->sourceWidth) * page->uScale, (entry->sourceY + entry->sourceHeight) * page->vScale, c);
  return true;
}

bool GR_Texture_DrawPartExt(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t colour, float alpha) {
  const STextureEntry* e = entryOf(id);
  if (!e) return false;
  uint32_t c[4];
  cornerColours(vertexColour(colour, alpha, false), false, c);
  // The part's own top left corner is the pivot; this form has no origin.
  SQuad q = place(x, y, 0, 0, width * xscale, height * yscale, angle, 0.001f);
  fanQuad(e->texture, q, left * e->uScale, top * e->vScale, (left + width) * e->uScale, (top + height) * e->vScale, c);
  return true;
}

bool GR_Texture_DrawTPEPartExt(const TPageEntry* entry, float left, float top, float width, float height, float x,
                               float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
  const STextureEntry* page = pageOf(entry);
  if (!page) return false;
  float px = 0, py = 0;
  // The clip changes the local width, height, x and y, so the placing below already works with the
  // reduced part.
  if (!clipPart(entry, left, top, width, height, x, y, xscale, yscale, angle, px, py)) return false;
  uint32_t c[4];
  cornerColours(vertexColour(colour, alpha, false), true, c);
  SQuad q = place(x, y, 0, 0, width * xscale, height * yscale, angle, 0.001f);
  // A page may hold the image at another size than it is drawn at. With sourceWidth 32 and
  // targetWidth 64 the ratio is 0.5, so a part starting at px = 10 starts 5 texels into the
  // source. A target size of 0 counts as 1 to avoid dividing by zero.
  float rx = static_cast<float>(entry->sourceWidth) / (entry->targetWidth ? entry->targetWidth : 1);
  float ry = static_cast<float>(entry->sourceHeight) / (entry->targetHeight ? entry->targetHeight : 1);
  float u0 = entry->sourceX + rx * px, v0 = entry->sourceY + ry * py;
  listQuad(page->texture, q, u0 * page->uScale, v0 * page->vScale, (u0 + rx * width) * page->uScale,
           (v0 + ry * height) * page->vScale, c);
  return true;
}

bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, const uint32_t colours[4], float alpha) {
  const STextureEntry* e = entryOf(id);
  if (!e) return false;
  uint32_t c[4];
  for (int k = 0; k < 4; ++k) c[k] = vertexColour(colours[k], alpha, false);
  // A turned part begins half a unit up and left of the pivot. The threshold equals the limit
  // passed to place, so the shift appears exactly when the turning does.
  float edge = std::fabs(angle) >= 0.01f ? -0.5f : 0.0f;
  SQuad q = place(x, y, edge, edge, width * xscale, height * yscale, angle, 0.01f);
  fanQuad(e->texture, q, left * e->uScale, top * e->vScale, (left + width) * e->uScale, (top + height) * e->vScale, c);
  return true;
}

bool GR_Texture_DrawTPEGeneral(const TPageEntry* entry, float left, float top, float width, float height, float x,
                               float y, float xscale, float yscale, float angle, const uint32_t colours[4],
                               float alpha) {
  const STextureEntry* page = pageOf(entry);
  if (!page) return false;
  float px = 0, py = 0;
  if (!clipPart(entry, left, top, width, height, x, y, xscale, yscale, angle, px, py)) return false;
  uint32_t c[4];
  // Alpha is rounded here, while GR_Texture_DrawTPEPartExt cuts it off, so the same alpha can
  // differ by one step between the two.
  for (int k = 0; k < 4; ++k) c[k] = withCorner(vertexColour(colours[k], alpha, true), k);
  SQuad q = place(x, y, 0, 0, width * xscale, height * yscale, angle, 0.01f);
  float corners[8];
  for (int k = 0; k < 4; ++k) corners[k * 2] = q.x[k], corners[k * 2 + 1] = q.y[k];
  float u0 = entry->sourceX + px, v0 = entry->sourceY + py;
  return GR_Texture_DrawQuadRaw(page->texture, corners, u0 * page->uScale, v0 * page->vScale,
                                (u0 + width) * page->uScale, (v0 + height) * page->vScale, c);
}

bool GR_Texture_DrawTiled(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                          bool htiled, bool vtiled, float regionLeft, float regionTop, float regionWidth,
                          float regionHeight, uint32_t colour, float alpha) {
  const STextureEntry* e = entryOf(id);
  if (!e) return false;
  double w = std::trunc(e->width * static_cast<double>(xscale)), h = std::trunc(e->height * static_cast<double>(yscale));
  // Tile steps are cut to whole pixels, so a scaled size below 1 gives 0. Refusing it, along with
  // negative and NaN sizes, keeps the divisions below valid.
  if (!(w > 0) || !(h > 0)) return false;
  // The first position s with s = round(x) (mod w) and s >= left - w.
  auto first = [](double at, double step, double low) { return at + std::ceil((low - at) / step) * step; };
  double rx = std::nearbyint(x), ry = std::nearbyint(y);
  // With x = 5, w = 32 and regionLeft 100 the lower bound is 68, so the first tile starts at 5 + 2
  // * 32 = 69. With regionWidth 200 the column count is ceil((300 - 69) / 32) = 8, and the last
  // tile starts at 293, still inside the region.
  double x0 = htiled ? first(rx, w, regionLeft - w) : rx, y0 = vtiled ? first(ry, h, regionTop - h) : ry;
  double columns = htiled ? std::ceil((regionLeft + regionWidth - x0) / w) : 1;
  double rows = vtiled ? std::ceil((regionTop + regionHeight - y0) / h) : 1;
  if (!(columns >= 1) || !(rows >= 1)) return false;
  // The limit is tested on doubles before the counts are cast, so a huge region cannot overflow an
  // integer or start an endless run of draws.
  if (columns * rows > kQuadMaxTiles) return false;
  uint32_t c[4];
  cornerColours(vertexColour(colour, alpha, true), false, c);
  for (int64_t i = 0; i < static_cast<int64_t>(columns); ++i) {
    for (int64_t j = 0; j < static_cast<int64_t>(rows); ++j) {
      // Each position is worked out from its index and not summed up, so rounding errors do not
      // build up across the tiles.
      float px = static_cast<float>(x0 + i * w), py = static_cast<float>(y0 + j * h);
      SQuad q = place(px, py, -xorigin * xscale, -yorigin * yscale, (e->width - xorigin) * xscale,
                      (e->height - yorigin) * yscale, 0, 1);
      fanQuad(e->texture, q, 0, 0, e->width * e->uScale, e->height * e->vScale, c);
    }
  }
  return true;
}

bool GR_Texture_DrawTPETiled(const TPageEntry* entry, float xorigin, float yorigin, float x, float y, float xscale,
                             float yscale, bool htiled, bool vtiled, float, float, float, float, uint32_t colour,
                             float alpha) {
  const STextureEntry* page = pageOf(entry);
  // The negated tests also refuse negative and NaN scales.
  if (!page || !(xscale >= 0.0001f) || !(yscale >= 0.0001f)) return false;
  if (!htiled && !vtiled) return GR_Texture_DrawTPEExt(entry, xorigin, yorigin, x, y, xscale, yscale, 0, colour, alpha);
  const SQuadState& s = quadState();
  // The step is the full frame, not the trimmed image, so the empty margin around the image is
  // repeated with it.
  float tw = entry->boundingWidth * xscale, th = entry->boundingHeight * yscale;
  if (!(tw > 0) || !(th > 0)) return false;
  // Tiling starts one step before the view so that its left edge is covered: x = 10, viewX = 0 and
  // tw = 32 give -22. A negative x keeps its sign in fmod, so -10 gives -42, which the spare tiles
  // in the span make up for.
  float x0 = htiled ? std::fmod(x - s.viewX, tw) + s.viewX - tw : x;
  float y0 = vtiled ? std::fmod(y - s.viewY, th) + s.viewY - th : y;
  // For tw = 32 and a view 320 wide the span holds 351 / 32 + 2 = 12.97 tiles, cut to 12 below.
  // They cover 384 units, enough even from a start just right of -64.
  float spanX = htiled ? ((tw - 1 + s.viewWidth) / tw + 2) * tw : tw;
  float spanY = vtiled ? ((th - 1 + s.viewHeight) / th + 2) * th : th;
  double n = std::trunc(spanX / tw), m = std::trunc(spanY / th);
  // This test must come before the casts and the allocation, since columns * rows * 6 is computed
  // in 32 bits.
  if (!(n >= 1) || !(m >= 1) || n * m > kQuadMaxTiles) return false;
  auto columns = static_cast<int32_t>(n), rows = static_cast<int32_t>(m);
  // All tiles share one allocation, so the loops below have to write exactly six vertices per tile
  // to fill it.
  auto* v = static_cast<SVertexTex*>(GR_DrawSink_Alloc(kTriangles, page->texture, 24, columns * rows * 6));
  uint32_t argb = vertexColour(colour, alpha, false);
  float u0 = entry->sourceX * page->uScale, v0 = entry->sourceY * page->vScale;
  float u1 = (entry->sourceX + entry->sourceWidth) * page->uScale, v1 = (entry->sourceY + entry->sourceHeight) * page->vScale;
  const int corner[6] = {0, 1, 2, 2, 3, 0};
  for (int32_t r = 0; r < rows; ++r) {
    // The trim offset is added once per tile inside its frame, while the step r * th uses the full
    // frame height.
    float top = y0 + entry->targetY * yscale + r * th, bottom = top + entry->targetHeight * yscale;
    for (int32_t col = 0; col < columns; ++col) {
      float left = x0 + entry->targetX * xscale + col * tw, right = left + entry->targetWidth * xscale;
      // The triangles run bottom left, top left, top right and then top right, bottom right,
      // bottom left. The position and texture arrays have to keep the same order.
      const float xs[6] = {left, left, right, right, right, left}, ys[6] = {bottom, top, top, top, bottom, bottom};
      const float us[6] = {u0, u0, u1, u1, u1, u0}, vs[6] = {v1, v0, v0, v0, v1, v1};
      for (int i = 0; i < 6; ++i) vertex(*v++, xs[i], ys[i], withCorner(argb, corner[i]), us[i], vs[i]);
    }
  }
  return true;
}
