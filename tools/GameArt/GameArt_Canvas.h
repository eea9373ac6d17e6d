// A small raster for the game's build-time pictures: shapes filled with 4 x 4 subsamples per pixel (so
// edges are smooth), text through FreeType, and PNG output. Colours are 0xAARRGGBB.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ArtPoint {
  double x;
  double y;
};

class ArtCanvas {
 public:
  ArtCanvas(int width, int height);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  const std::vector<uint32_t>& Pixels() const { return m_pixels; }

  // Blends colour over every pixel, weighted by how much of it the predicate covers.
  void Fill(uint32_t colour, const std::function<bool(double x, double y)>& inside);
  void Clear(uint32_t colour);
  void Rect(double x0, double y0, double x1, double y1, uint32_t colour);
  void RoundRect(double x0, double y0, double x1, double y1, double radius, uint32_t colour);
  // An outline of the given width just inside the rounded rectangle.
  void RoundFrame(double x0, double y0, double x1, double y1, double radius, double width, uint32_t colour);
  void Disc(double cx, double cy, double r, uint32_t colour);
  void Ring(double cx, double cy, double r, double width, uint32_t colour);
  void Line(double x0, double y0, double x1, double y1, double width, uint32_t colour);
  void Polyline(const std::vector<ArtPoint>& points, double width, uint32_t colour);
  void Polygon(const std::vector<ArtPoint>& points, uint32_t colour);
  // Text in DejaVu Sans Bold at a pixel size, centred on (cx, cy).
  void Text(const std::string& text, double cx, double cy, int pixelSize, uint32_t colour);

  bool WritePng(const std::string& path, std::string* error) const;

 private:
  void blend(int x, int y, uint32_t colour, double coverage);
  int m_width;
  int m_height;
  std::vector<uint32_t> m_pixels;
};

// Colour helpers: an opaque colour from RGB, and a colour with its alpha replaced.
constexpr uint32_t ArtRgb(uint32_t rgb) { return 0xFF000000u | rgb; }
constexpr uint32_t ArtAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0xFFFFFFu) | (alpha << 24); }
// Mixes two colours channel by channel (t = 0 gives a).
uint32_t ArtMix(uint32_t a, uint32_t b, double t);

// The text face; false when it cannot be opened.
bool ArtCanvas_SetFont(const std::string& path, std::string* error);
void ArtCanvas_CloseFont();
