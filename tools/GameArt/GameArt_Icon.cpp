// The game's icon: the level robot standing on a lit circuit wire, on the game's panel, drawn at any size
// from the same shapes and palette as the robot's sprite.
#include <algorithm>

#include "tools/GameArt/GameArt_Internal.h"

void GameArt_DrawIcon(ArtCanvas* canvas) {
  using namespace art;
  ArtCanvas& c = *canvas;
  const double k = c.Width() / 32.0;  // the picture is laid out on a 32 x 32 grid
  auto at = [k](double v) { return v * k; };
  c.RoundRect(0, 0, c.Width(), c.Height(), at(6), kPanel);
  c.RoundFrame(0, 0, c.Width(), c.Height(), at(6), std::max(1.0, at(1.5)), kEdge);
  // The wire the robot stands on, high (aqua) with a low (teal) end.
  c.Rect(at(4), at(26), at(28), at(28), kHigh);
  c.Rect(at(22), at(26), at(28), at(28), kLow);
  c.Disc(at(5), at(27), at(2), kHigh);
  // The robot, the sprite's 16 x 32 figure at 0.75 of its size, centred above the wire.
  const double s = 0.75 * k, x = at(16) - 8 * s, y = at(26) - 32 * s;
  auto box = [&](double x0, double y0, double x1, double y1, double r, uint32_t colour) {
    c.RoundRect(x + x0 * s, y + y0 * s, x + x1 * s, y + y1 * s, r * s, colour);
  };
  box(3, 8, 13, 24, 2, ArtRgb(0xC9CED8));
  box(2, 9, 14, 11, 1, kOrange);
  box(4, 11, 12, 20, 1, ArtRgb(0xA0A8B8));
  c.Disc(x + 10.5 * s, y + 14 * s, 1.6 * s, kHigh);
  c.Line(x + 8 * s, y + 8 * s, x + 8 * s, y + 5 * s, std::max(1.0, s), kWhite);
  c.Disc(x + 8 * s, y + 4.5 * s, 1.3 * s, kRed);
  box(4, 24, 7, 30, 0, ArtRgb(0x5C6474));
  box(9, 24, 12, 30, 0, ArtRgb(0x5C6474));
  box(3, 30, 13, 32, 0, ArtRgb(0x2A2F3A));
}
