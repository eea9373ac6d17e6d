// The level world's pictures: the robots, walls, ground, water, boats, colour floors, bonuses, exits and
// their effects.
#include <cmath>

#include "tools/GameArt/GameArt_Internal.h"

namespace art {
namespace {

// Paints the level's robots, tiles, bonuses and effects by name. PaintWorld tests the name, draws
// the match through a small helper or directly, and returns true; false passes the name on to the
// next painter. Animated pictures compute their shape from the frame number, and the divisors in
// those formulas equal the frame counts in GameArt_Sprites(), so that the last frame leads back to
// the first. RobotA and RobotB also serve the menu pictures at other positions and sizes, so a
// change to them shows there too.
constexpr double kPi = 3.14159265358979323846;

// Two courses of bricks in a 16-pixel tile, with the joints offset: one at x = 7 above, two at x =
// 3 and 12 below. The light top row comes last and so covers the top of the upper joint.
void brick(ArtCanvas& c, uint32_t base, uint32_t mortar) {
  c.Clear(base);
  c.Rect(0, 7, 16, 8, mortar);
  c.Rect(0, 15, 16, 16, mortar);
  c.Rect(7, 0, 8, 7, mortar);
  c.Rect(3, 8, 4, 15, mortar);
  c.Rect(12, 8, 13, 15, mortar);
  c.Rect(0, 0, 16, 1, ArtMix(base, ArtRgb(0xFFFFFF), 0.25));
}

void exitDoor(ArtCanvas& c, int frame, int frames, uint32_t glow, double left) {
  // Turns the frame into a value from 0 to 1 that rises and falls once per cycle. Of 16 frames,
  // frame 4 gives 1 and frame 12 gives 0. The frames argument must be the sprite's frame count, or
  // the glow jumps when the animation repeats.
  double phase = std::sin(2 * kPi * frame / frames) * 0.5 + 0.5;
  c.RoundRect(left, 8, 16, 32, 3, ArtRgb(0x2A2F3A));
  c.RoundRect(left + 2, 10, 14, 32, 2, ArtMix(ArtMix(glow, ArtRgb(0x000000), 0.6), glow, phase));
  c.RoundFrame(left, 8, 16, 32, 3, 1.2, ArtRgb(0xC8D0DC));
  // The lamp sits over the middle of the door, which spans left to 16: left = 2 gives x = 9. It
  // sinks by up to 1.5 as it brightens, and its alpha runs from 120 to 255.
  c.Disc(8 + left / 2, 4 + phase * 1.5, 2, ArtAlpha(glow, static_cast<uint32_t>(120 + 135 * phase)));
}

void floorTile(ArtCanvas& c, uint32_t colour) {
  // The shade that fills the tile remains visible as a 1-pixel border once the inner square is
  // painted over it.
  c.Clear(ArtMix(colour, ArtRgb(0x000000), 0.35));
  c.Rect(1, 1, 15, 15, colour);
  c.Rect(1, 1, 15, 3, ArtMix(colour, ArtRgb(0xFFFFFF), 0.4));
}

}  // namespace

// Draws a figure of fixed size, 16 x 32, with its top left corner at (x, y). GameArt_DrawIcon
// repeats these shapes with the same numbers, so a change here needs the same change there.
void RobotA(ArtCanvas& c, double x, double y, bool left, double sink) {
  double s = 1;
  double dir = left ? -1 : 1;
  c.RoundRect(x + 3, y + 8, x + 13, y + 24, 2, ArtRgb(0xC9CED8));
  c.RoundRect(x + 2, y + 9, x + 14, y + 11, 1, kOrange);
  c.RoundRect(x + 4 * s, y + 11, x + 12, y + 20, 1, ArtRgb(0xA0A8B8));
  // The eye alone shows the direction: 5.5 from the figure's left edge when facing left, 10.5 when
  // facing right.
  double eye = x + 8 + dir * 2.5;
  c.Disc(eye, y + 14, 1.6, kHigh);
  c.Line(x + 8, y + 8, x + 8, y + 5, 1, kWhite);
  c.Disc(x + 8, y + 4.5, 1.3, kRed);
  c.Rect(x + 4, y + 24, x + 7, y + 30, ArtRgb(0x5C6474));
  c.Rect(x + 9, y + 24, x + 12, y + 30, ArtRgb(0x5C6474));
  c.Rect(x + 3, y + 30, x + 13, y + 32, ArtRgb(0x2A2F3A));
  // The water is drawn last because it must tint the finished figure from the feet up; a sink of 0
  // leaves the robot dry.
  if (sink > 0) c.Rect(x, y + 32 - sink, x + 16, y + 32, ArtAlpha(kWater, 230));
}

void RobotB(ArtCanvas& c, double x, double y, double size, uint32_t body) {
  // Positions and radii are laid out on a 32-unit grid and scaled by k: size 24 gives a body
  // radius of 7.125. The line widths of 1.5 aren't scaled, so small robots have a relatively
  // heavier outline.
  double k = size / 32;
  c.Disc(x + 16 * k, y + 16 * k, 9.5 * k, body);
  c.Ring(x + 16 * k, y + 16 * k, 9.5 * k, 1.5, ArtRgb(0xFFFFFF));
  c.Disc(x + 16 * k, y + 15 * k, 4 * k, ArtRgb(0x1B2436));
  c.Disc(x + 16 * k, y + 15 * k, 2.2 * k, kHigh);
  c.Line(x + 6 * k, y + 9 * k, x + 2 * k, y + 6 * k, 1.5, ArtRgb(0xC9CED8));
  c.Line(x + 26 * k, y + 9 * k, x + 30 * k, y + 6 * k, 1.5, ArtRgb(0xC9CED8));
  c.Rect(x + 12 * k, y + 24 * k, x + 20 * k, y + 26 * k, kOrange);
}

bool PaintWorld(const std::string& n, int f, ArtCanvas& c) {
  if (n == "s_rman") return RobotA(c, 0, 0, f == 1, 0), true;
  // The water rises 2.6 per frame: 3 deep in frame 0, just over the foot plate, and 29 deep in
  // frame 10, above the antenna lamp.
  if (n == "s_rman_wtr") return RobotA(c, 0, 0, false, 3 + f * 2.6), true;
  if (n == "s_chap") return RobotB(c, 0, 0, 32, ArtRgb(0x47B86A)), true;
  if (n == "s_chapd") return RobotB(c, 0, 0, 32, ArtRgb(0x2F7A47)), true;
  if (n == "s_exit2") return exitDoor(c, f, 18, kGreen, 1), true;
  if (n == "s_exit_spe") return exitDoor(c, f, 16, kEdge, 2), true;
  if (n == "s_spdbon") {
    c.Polygon({{8, 4}, {12, 8}, {8, 12}, {4, 8}}, kYellow);
    c.Polyline({{6.5, 6}, {9, 8}, {6.5, 10}}, 1.2, kPanel);
    return true;
  }
  if (n == "s_jbon") {
    // Half a turn over 16 frames is enough, since the shape looks the same from behind. The width
    // goes from 4.1 in frame 0 to 0.6 in frame 8; the added 0.6 keeps it visible edge-on.
    double w = std::fabs(std::cos(kPi * f / 16)) * 3.5 + 0.6;
    c.Fill(kOrange, [=](double x, double y) {
      double dy = y - 9;
      // A drop: it widens evenly from a point at y = 4 to full width at y = 9, then rounds in to
      // half width at y = 12. The limit on y is tested first, so the root is never taken of less
      // than 0.25.
      return y >= 4 && y <= 12 && std::fabs(x - 8) <= w * (y < 9 ? (y - 4) / 5 : std::sqrt(1 - dy * dy / 12));
    });
    return true;
  }
  if (n == "s_triag") {
    // Each frame turns the triangle by 30 degrees, so the picture repeats every 4 frames.
    double a = 2 * kPi * f / 12;
    std::vector<ArtPoint> p;
    for (int i = 0; i < 3; ++i) p.push_back({8 + 5 * std::cos(a + i * 2 * kPi / 3), 8 + 5 * std::sin(a + i * 2 * kPi / 3)});
    c.Polygon(p, kGreen);
    return true;
  }
  if (n == "s_wall") return brick(c, kBrick, ArtRgb(0x4A2E1E)), true;
  if (n == "se_wallp") return brick(c, ArtRgb(0x5A4A44), ArtRgb(0x2E2522)), true;
  if (n == "s_ground") {
    c.Clear(ArtRgb(0x6B4A2B));
    c.Rect(0, 0, 16, 3, ArtRgb(0x4E9A3A));
    // The frame is the number of specks, from none to 15. The multipliers scatter them without
    // random numbers, so a tile looks the same each time: speck 3 lies at (5, 7). Starting at y =
    // 4 keeps them off the grass.
    for (int i = 0; i < f; ++i) c.Rect((i * 7) % 16, 4 + (i * 5) % 12, (i * 7) % 16 + 2, 6 + (i * 5) % 12, ArtRgb(0x3A2616));
    return true;
  }
  if (n == "s_water_dwn") {
    // Has the same colour and alpha as the body of "s_water_up", so surface and depth match.
    c.Clear(ArtAlpha(kWater, 210));
    return true;
  }
  if (n == "s_water_up") {
    double phase = 2 * kPi * f / 3;
    c.Fill(ArtAlpha(kWater, 210), [=](double x, double y) { return y >= 4 + 1.5 * std::sin(x * 0.8 + phase); });
    c.Fill(ArtAlpha(ArtRgb(0xBFE3FF), 220), [=](double x, double y) {
      // Must repeat the wave formula of the fill above, so that the light band of 1.2 follows the
      // water's edge.
      double s = 4 + 1.5 * std::sin(x * 0.8 + phase);
      return y >= s && y <= s + 1.2;
    });
    return true;
  }
  if (n == "s_boat") {
    c.Polygon({{0, 10}, {48, 10}, {42, 16}, {6, 16}}, f ? ArtRgb(0xA66A3A) : ArtRgb(0x8B5A3C));
    c.Rect(0, 10, 48, 11.5, ArtRgb(0xD9A066));
    return true;
  }
  // rfind with position 0 tests the start of the name only. A colour word that isn't listed,
  // "white" among them, gets the near-white at the end.
  if (n.rfind("su_", 0) == 0) {
    std::string k = n.substr(3);
    uint32_t col = k == "green" ? ArtRgb(0x2FB84A) : k == "blue" ? ArtRgb(0x2F5FE0) : k == "red" ? ArtRgb(0xD83A30)
                 : k == "purple" ? ArtRgb(0x9A3AD8) : k == "teal" ? ArtRgb(0x1AA8A8) : k == "yellow" ? ArtRgb(0xE8C82A)
                 : ArtRgb(0xE8ECF2);
    floorTile(c, col);
    return true;
  }
  if (n == "se_color") {
    static const uint32_t kColours[] = {ArtRgb(0xD83A30), ArtRgb(0x2FB84A), ArtRgb(0x2F5FE0),
                                        ArtRgb(0x9A3AD8), ArtRgb(0x1AA8A8), ArtRgb(0xE8C82A)};
    floorTile(c, kColours[f % 6]);
    return true;
  }
  if (n == "s_exok") {
    c.Disc(12, 12, 11, ArtAlpha(kGreen, 230));
    c.Polyline({{6, 12}, {10.5, 16.5}, {18, 7.5}}, 3, kWhite);
    return true;
  }
  if (n == "s_testo") {
    c.Line(4.5, 0, 4.5, 9, 1, kWhite);
    c.Line(0, 4.5, 9, 4.5, 1, kWhite);
    return true;
  }
  if (n == "sprite16") {
    uint32_t col = ArtMix(kYellow, kRed, f / 6.0);
    // The spark shrinks and fades while its colour shifts: radius 2.5 and alpha 255 in frame 0, 1
    // and 75 in frame 6.
    c.Disc(2.5, 2.5, 2.5 - f * 0.25, ArtAlpha(col, static_cast<uint32_t>(255 - f * 30)));
    return true;
  }
  if (n == "s_brizg") {
    double r = 3.5 - f * 0.6;
    // The droplet falls one pixel per frame as it shrinks from 3.5 to 1.7 and fades from 240 to
    // 120 over its 4 frames.
    c.Disc(5, 5 + f, r, ArtAlpha(ArtRgb(0x9FD0FF), static_cast<uint32_t>(240 - f * 40)));
    return true;
  }
  if (n == "s_ggr") return c.Disc(1.5, 1.5, 1.4, ArtRgb(0xC8B89A)), true;
  if (n == "se_chap") return RobotB(c, 0, 0, 32, ArtRgb(0x47B86A)), true;
  if (n == "se_edflag") {
    c.Rect(3, 2, 5, 32, ArtRgb(0xC8D0DC));
    double wave = std::sin(2 * kPi * f / 10) * 1.5;
    // Only the free tip moves, by up to 1.5 either way; the two corners at the pole stay put.
    // Frame 9 alone is green, so it serves both as a state and as part of the wave.
    c.Polygon({{5, 3}, {15, 5 + wave}, {5, 12}}, f == 9 ? kGreen : kRed);
    return true;
  }
  return false;
}

}  // namespace art
