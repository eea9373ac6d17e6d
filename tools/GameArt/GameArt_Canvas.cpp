/*
 * Rasterises shapes and text into a buffer of 32-bit pixels. A shape method supplies just an
 * inside test to Fill, which samples it and hands the coverage of each touched pixel to blend;
 * Text feeds FreeType's glyph coverage to the same blend. The font library and face are shared by
 * all canvases: ArtCanvas_SetFont must succeed before Text draws anything, and ArtCanvas_CloseFont
 * releases both. WritePng reorders the pixels to RGBA bytes and stores the encoded image.
 */
#include "tools/GameArt/GameArt_Canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/DataFile/DataFileImage.h"

namespace {

FT_Library gLibrary = nullptr;
FT_Face gFace = nullptr;

double segmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
  double dx = x1 - x0, dy = y1 - y0;
  double len2 = dx * dx + dy * dy;
  // Projects the point onto the line and clamps to the segment, which gives lines round ends: for
  // (0,0)-(10,0) and the point (13,4), t = 1.3 becomes 1 and the distance is 5. A segment of zero
  // length uses its start point, so it draws as a disc.
  double t = len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0, 1.0) : 0.0;
  double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

bool insideRound(double x, double y, double x0, double y0, double x1, double y1, double r) {
  if (x < x0 || x > x1 || y < y0 || y > y1) return false;
  // The nearest point of the box shrunk by r is the corner's centre near a corner and lies
  // straight across elsewhere. In a 20 x 20 box with r = 5, (1,1) is measured from (5,5): 32 > 25,
  // so it is outside. r may be at most half the shorter side, because std::clamp needs ordered
  // bounds.
  double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

}  // namespace

// Alpha is mixed like the other channels. t must stay within 0 to 1, or a channel could leave its
// eight bits and spill into its neighbours.
uint32_t ArtMix(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

ArtCanvas::ArtCanvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, 0u) {}

void ArtCanvas::blend(int x, int y, uint32_t colour, double coverage) {
  // Pixels off the canvas are dropped here, so shapes and glyphs may overhang the edges.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0) return;
  double sa = ((colour >> 24) & 0xFF) / 255.0 * std::min(coverage, 1.0);
  uint32_t& d = m_pixels[static_cast<size_t>(y) * m_width + x];
  double da = ((d >> 24) & 0xFF) / 255.0;
  // Source-over with colours not multiplied by alpha. An opaque colour at half coverage on a clear
  // pixel gives oa = 0.5, and dividing by oa below keeps the colour at full strength, so soft
  // edges do not darken.
  double oa = sa + da * (1 - sa);
  if (oa <= 0) {
    d = 0;
    return;
  }
  uint32_t out = static_cast<uint32_t>(std::lround(oa * 255)) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    double sc = (colour >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    double c = (sc * sa + dc * da * (1 - sa)) / oa;
    out |= static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 255.0))) << shift;
  }
  d = out;
}

void ArtCanvas::Fill(uint32_t colour, const std::function<bool(double, double)>& inside) {
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x) {
      int hits = 0;
      // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in each direction; 6 hits of 16
      // give a coverage of 0.375.
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) ++hits;
      if (hits) blend(x, y, colour, hits / 16.0);
    }
}

void ArtCanvas::Clear(uint32_t colour) { std::fill(m_pixels.begin(), m_pixels.end(), colour); }

void ArtCanvas::Rect(double x0, double y0, double x1, double y1, uint32_t colour) {
  // The right and bottom edges are excluded, so two rectangles that share an edge do not both
  // claim a sample on it.
  Fill(colour, [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

void ArtCanvas::RoundRect(double x0, double y0, double x1, double y1, double radius, uint32_t colour) {
  Fill(colour, [=](double x, double y) { return insideRound(x, y, x0, y0, x1, y1, radius); });
}

void ArtCanvas::RoundFrame(double x0, double y0, double x1, double y1, double radius, double width, uint32_t colour) {
  // The inner corner shares its centre with the outer one, which keeps the outline equally thick
  // around the bend.
  double inner = std::max(0.0, radius - width);
  Fill(colour, [=](double x, double y) {
    return insideRound(x, y, x0, y0, x1, y1, radius) &&
           !insideRound(x, y, x0 + width, y0 + width, x1 - width, y1 - width, inner);
  });
}

void ArtCanvas::Disc(double cx, double cy, double r, uint32_t colour) {
  Fill(colour, [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
}

void ArtCanvas::Ring(double cx, double cy, double r, double width, uint32_t colour) {
  Fill(colour, [=](double x, double y) {
    double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return d <= r && d >= r - width;
  });
}

void ArtCanvas::Line(double x0, double y0, double x1, double y1, double width, uint32_t colour) {
  Fill(colour, [=](double x, double y) { return segmentDistance(x, y, x0, y0, x1, y1) <= width / 2; });
}

void ArtCanvas::Polyline(const std::vector<ArtPoint>& p, double width, uint32_t colour) {
  // One Fill tests all segments together, so a translucent colour is blended once at the joints,
  // not once per segment.
  Fill(colour, [&](double x, double y) {
    for (size_t i = 1; i < p.size(); ++i)
      if (segmentDistance(x, y, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y) <= width / 2) return true;
    return false;
  });
}

void ArtCanvas::Polygon(const std::vector<ArtPoint>& p, uint32_t colour) {
  // Even-odd rule: each edge crossed to the right of the sample flips the result. An edge counts
  // only when its ends lie on different sides of y, which also keeps the division from hitting
  // zero on level edges. j starts at the last point, so the outline closes itself.
  Fill(colour, [&](double x, double y) {
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
      if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
    return in;
  });
}

void ArtCanvas::Text(const std::string& text, double cx, double cy, int pixelSize, uint32_t colour) {
  if (!gFace) return;
  FT_Set_Pixel_Sizes(gFace, 0, static_cast<FT_UInt>(pixelSize));
  int width = 0;
  // A first pass adds up the advances, so the text can be centred before anything is drawn. Each
  // byte is looked up as a character of its own, so multi-byte UTF-8 sequences are not joined.
  for (unsigned char c : text) {
    if (FT_Load_Char(gFace, c, FT_LOAD_DEFAULT) != 0) continue;
    width += static_cast<int>(gFace->glyph->advance.x >> 6);
  }
  int ascender = static_cast<int>(gFace->size->metrics.ascender >> 6);
  // FreeType gives metrics in 1/64 pixel and the descender as a negative number, hence the shift
  // and the sign change.
  int descender = static_cast<int>(-(gFace->size->metrics.descender >> 6));
  double penX = std::floor(cx - width / 2.0 + 0.5);
  double baseline = std::floor(cy + (ascender - descender) / 2.0 + 0.5) - 1;
  for (unsigned char c : text) {
    if (FT_Load_Char(gFace, c, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = gFace->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row)
      for (unsigned col = 0; col < bm.width; ++col) {
        // Rows are pitch bytes apart, which can be more than the glyph's width.
        uint8_t cover = bm.buffer[row * bm.pitch + col];
        blend(static_cast<int>(penX) + g->bitmap_left + static_cast<int>(col),
              static_cast<int>(baseline) - g->bitmap_top + static_cast<int>(row), colour, cover / 255.0);
      }
    penX += static_cast<double>(g->advance.x >> 6);
  }
}

bool ArtCanvas::WritePng(const std::string& path, std::string* error) const {
  DataFileImage image;
  image.width = static_cast<uint32_t>(m_width);
  image.height = static_cast<uint32_t>(m_height);
  image.rgba.resize(m_pixels.size() * 4);
  for (size_t i = 0; i < m_pixels.size(); ++i) {
    uint32_t p = m_pixels[i];
    image.rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
    image.rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    image.rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    image.rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
  }
  std::vector<uint8_t> bytes;
  if (!DataFileImage_EncodePng(image, &bytes, error)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so the file is closed even after a short write; its own
  // result counts because buffered data may fail only then.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

bool ArtCanvas_SetFont(const std::string& path, std::string* error) {
  if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) {
    *error = "FreeType cannot start";
    return false;
  }
  if (FT_New_Face(gLibrary, path.c_str(), 0, &gFace) != 0) {
    *error = "cannot open the font " + path;
    return false;
  }
  return true;
}

void ArtCanvas_CloseFont() {
  // The face goes before the library that owns it. Clearing both pointers turns Text back into a
  // no-op and lets ArtCanvas_SetFont start FreeType again.
  if (gFace) FT_Done_Face(gFace);
  if (gLibrary) FT_Done_FreeType(gLibrary);
  gFace = nullptr;
  gLibrary = nullptr;
}
