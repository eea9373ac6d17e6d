// The pictures of the menus and the level editor: buttons with captions, panels, page arrows, check
// boxes, the tutorial arrow, the editor's palettes and the small icons; also the drawing pieces shared by
// every family.
#include <cmath>

#include "tools/GameArt/GameArt_Internal.h"

namespace art {
namespace {

// Draws the menu and editor pictures by name. PaintMenus compares the sprite's name with one
// string after another, paints the match with literal pixel coordinates and returns true, or
// returns false so that the caller can report an unknown name. The frame number picks a variant,
// such as a colour, a direction or a palette piece. The coordinates and the frame-indexed tables
// fit the sizes and frame counts listed in GameArt_Sprites(), so the two must change together.
// Nothing is remembered between calls: the only statics are constant tables.
constexpr double kPi = 3.14159265358979323846;

// Mirrors the shape about x = 32, the middle of the 64-pixel canvas: pointing right it runs x =
// 24, 42, 24, pointing left 40, 22, 40.
void chevron(ArtCanvas& c, bool left, uint32_t colour) {
  double d = left ? -1 : 1;
  c.Polyline({{32 - d * 8, 12}, {32 + d * 10, 32}, {32 - d * 8, 52}}, 9, colour);
}

// The inner mark (6 to 20) and the box (1 to 25) share the centre 13, so a filled box keeps an
// even gap of 5 around its mark.
void checkBox(ArtCanvas& c, uint32_t colour, bool filled) {
  c.RoundRect(1, 1, 25, 25, 4, kPanel);
  c.RoundFrame(1, 1, 25, 25, 4, 2.5, colour);
  if (filled) c.RoundRect(6, 6, 20, 20, 2, colour);
}

// An item of the editor palette: the piece it places, drawn small.
void paletteItem(ArtCanvas& c, int item, bool robotB) {
  // The panel goes down first and the piece is painted over it, so an item without a picture of
  // its own still shows as an empty slot.
  Panel(c, 1, 1, 31, 31, false, 4);
  static const uint32_t kColours[] = {ArtRgb(0xD83A30), ArtRgb(0x2FB84A), ArtRgb(0x2F5FE0),
                                      ArtRgb(0x9A3AD8), ArtRgb(0x1AA8A8), ArtRgb(0xE8C82A)};
  // Items 0 to 5 are pieces and differ between the two robots in cases 2, 3 and 5; 6 to 11 are
  // floor colours, so item 8 takes kColours[2]. The colours stand in the same order as the table
  // of "se_color" in PaintWorld and should stay so. Items must not be negative, as the default
  // case would then index before the table.
  switch (item) {
    case 0: c.Rect(8, 8, 24, 24, kBrick); c.Line(8, 16, 24, 16, 1, ArtRgb(0x4A2E1E)); break;
    case 1: c.Line(9, 9, 23, 23, 3, kRed); c.Line(23, 9, 9, 23, 3, kRed); break;
    case 2:
      // RobotB scales to 24 and sits centred with a margin of 4. RobotA has a fixed size of 16 x
      // 32, so x = 8 centres it and it takes the full height.
      if (robotB) RobotB(c, 4, 4, 24, ArtRgb(0x47B86A));
      else RobotA(c, 8, 0, false, 0);
      break;
    case 3:
      if (robotB) c.Polygon({{16, 10}, {22, 16}, {16, 22}, {10, 16}}, kYellow);
      else { c.Rect(11, 6, 13, 26, kWhite); c.Polygon({{13, 7}, {23, 10}, {13, 14}}, kGreen); }
      break;
    case 4: c.Rect(8, 12, 24, 24, ArtAlpha(kWater, 220)); break;
    case 5:
      if (!robotB) c.Disc(16, 17, 5, kOrange);
      break;
    default: c.Rect(9, 9, 23, 23, kColours[(item - 6) % 6]); break;
  }
}

// A button of the editor's type list: the type's number, its robot and the sensors a level of that type
// gives the player (every type has the elapsed-time sensor, or the colour-floor sensor where floors are).
void levelType(ArtCanvas& c, int type) {
  // One row per type, 0 to 18, with up to two captions. A new type needs a row here, a larger
  // array size and a new limit in the range check below.
  static const char* const kSensors[19][2] = {
      {"TIME", ""},     {"CLOCK", "1 OUT"}, {"CLOCK", "2 OUT"}, {"CLOCK", "3 OUT"}, {"COLOUR", ""},
      {"BUTTON", ""},   {"BUTTON", "x 2"},  {"TIME", ""},       {"CLOCK", "1 OUT"}, {"CLOCK", "2 OUT"},
      {"CLOCK", "3 OUT"}, {"COLOUR", ""},   {"BONUS", ""},      {"WALL", ""},       {"FUEL", ""},
      {"BUTTON", ""},   {"BUTTON", "x 2"},  {"BONUS", "WALL"},  {"WALL", "FUEL"}};
  Panel(c, 1, 1, 49, 49, type % 2 == 0, 6);
  c.Text(std::to_string(type), 16, 12, 13, kWhite);
  c.Text(type < 7 ? "A" : "B", 36, 12, 11, type < 7 ? ArtRgb(0x9CF08A) : ArtRgb(0xF0C85A));
  // The sprite table gives "se_btn2" 22 frames but kSensors has 19 rows. Frames 19 to 21 keep the
  // number and robot letter drawn above and leave here, before the table is indexed.
  if (type < 0 || type > 18) return;
  const char* const* lines = kSensors[type];
  // A single caption is placed at y = 33; two share the space at y = 29 and 40. Type 17, for
  // example, shows BONUS above WALL.
  bool two = lines[1][0] != '\0';
  c.Text(lines[0], 25, two ? 29 : 33, 8, kHigh);
  if (two) c.Text(lines[1], 25, 40, 8, kHigh);
}

// The two robots return before the panel is drawn, so they stand on a clear background. RobotA is
// taller than the 24-pixel icon: at y = -6 its antenna lamp and foot plate fall outside the
// canvas, and the body and legs fill the view. A name that matches no branch gets the bare panel.
void icon(ArtCanvas& c, const std::string& n) {
  if (n == "s_robot_icon") return RobotA(c, 4, -6, false, 0);
  if (n == "s_robotb_icon") return RobotB(c, 0, 0, 24, ArtRgb(0x47B86A));
  Panel(c, 0.5, 0.5, 23.5, 23.5, false, 4);
  if (n == "s_clock_icon") {
    c.Ring(12, 12, 8, 1.5, kHigh);
    c.Line(12, 12, 12, 6, 1.5, kWhite);
    c.Line(12, 12, 16, 14, 1.5, kWhite);
  } else if (n == "s_button_icon") {
    c.RoundRect(6, 8, 18, 17, 3, kRed);
  } else if (n == "s_bonus_icon") {
    c.Polygon({{12, 5}, {19, 12}, {12, 19}, {5, 12}}, kYellow);
  } else if (n == "s_fuel_icon") {
    c.RoundRect(8, 5, 16, 19, 2, kOrange);
  } else if (n == "s_wall_icon") {
    c.Rect(5, 6, 19, 18, kBrick);
    c.Line(5, 12, 19, 12, 1, ArtRgb(0x4A2E1E));
  } else if (n == "s_colour_icon") {
    c.Rect(5, 5, 12, 12, ArtRgb(0xD83A30));
    c.Rect(12, 5, 19, 12, ArtRgb(0x2FB84A));
    c.Rect(5, 12, 12, 19, ArtRgb(0x2F5FE0));
    c.Rect(12, 12, 19, 19, ArtRgb(0xE8C82A));
  }
}

}  // namespace

// Brightness changes the fill as well as the edge. The frame is drawn second so that it lies over
// the rim of the fill.
void Panel(ArtCanvas& c, double x0, double y0, double x1, double y1, bool bright, double radius) {
  c.RoundRect(x0, y0, x1, y1, radius, bright ? kPanelHi : kPanel);
  c.RoundFrame(x0, y0, x1, y1, radius, 1.5, bright ? kEdge : kEdgeDim);
}

// The corner radius shrinks with low buttons: a height of 15 gives 3.75, while 24 and more give
// the full 6.
void Button(ArtCanvas& c, const std::string& caption, bool bright, int textSize) {
  Panel(c, 0.5, 0.5, c.Width() - 0.5, c.Height() - 0.5, bright, std::min(6.0, c.Height() / 4.0));
  c.Text(caption, c.Width() / 2.0, c.Height() / 2.0, textSize, bright ? kWhite : kGrey);
}

// (dx, dy) must have length 1, as every distance is scaled by it; (-dy, dx) is the sideways
// direction of the head. For "s_back", centre (26, 26), direction (-1, 0) and length 30 put the
// tip at x = 11, the tail at 41 and the base of the head at 23, with corners at y = 17.6 and 34.4.
// The shaft ends at that base, so a wide line can't show beside the tip. Width affects the shaft
// alone.
void Arrow(ArtCanvas& c, double cx, double cy, double dx, double dy, double length, double width, uint32_t colour) {
  double hx = cx + dx * length / 2, hy = cy + dy * length / 2;
  double tx = cx - dx * length / 2, ty = cy - dy * length / 2;
  double head = length * 0.4;
  double bx = hx - dx * head, by = hy - dy * head;
  c.Line(tx, ty, bx, by, width, colour);
  c.Polygon({{hx, hy}, {bx - dy * head * 0.7, by + dx * head * 0.7}, {bx + dy * head * 0.7, by - dx * head * 0.7}}, colour);
}

// The painters return nothing, so "return Button(...), true" uses the comma operator to draw first
// and then report the name as handled.
bool PaintMenus(const std::string& n, int f, ArtCanvas& c) {
  if (n == "s_clr") return Button(c, "CLR", true, 9), true;
  if (n == "s_fps") return Button(c, "FPS", f == 1, 9), true;
  if (n == "s_back") {
    Panel(c, 1, 1, 51, 51, true, 8);
    Arrow(c, 26, 26, -1, 0, 30, 6, kWhite);
    return true;
  }
  if (n == "s_lvspecial") {
    c.RoundRect(0, 0, 60, 50, 5, ArtRgb(0x121826));
    c.RoundFrame(0, 0, 60, 50, 5, 1, ArtRgb(0x1E3C78));
    return true;
  }
  if (n == "s_specialgate") {
    c.RoundRect(0, 0, 60, 50, 5, ArtRgb(0x121826));
    c.RoundFrame(0, 0, 60, 50, 5, 1, kEdge);
    return true;
  }
  if (n == "s_eparrow") {
    // Frames 0 and 1 point left, 2 and 3 right, each with its own colour; the frame indexes the
    // table directly and must stay within 0 to 3.
    static const uint32_t kColours[] = {kEdge, kWhite, kEdge, ArtRgb(0x4A5A78)};
    chevron(c, f < 2, kColours[f]);
    return true;
  }
  if (n == "s_bbox") {
    // Frames come in pairs, empty then filled, for each colour: frame 3 gives index 1 and
    // remainder 1, a filled kHigh box.
    static const uint32_t kColours[] = {kGreen, kHigh, kEdge};
    checkBox(c, kColours[f / 2], f % 2 == 1);
    return true;
  }
  if (n == "sprite13") return c.Clear(ArtRgb(0x2F5FE0)), true;
  if (n == "s_tempR") {
    Panel(c, 0.5, 0.5, 98.5, 30.5, f == 1, 5);
    // The shaft runs 2 pixels into each arrowhead (their bases are at 24 and 75), which avoids a
    // gap at the joints.
    c.Line(22, 15.5, 77, 15.5, 3, kWhite);
    c.Polygon({{12, 15.5}, {24, 8}, {24, 23}}, kWhite);
    c.Polygon({{87, 15.5}, {75, 8}, {75, 23}}, kWhite);
    return true;
  }
  if (n == "s_artut") {
    c.Line(4, 18, 24, 18, 6, ArtRgb(0x9CF08A));
    c.Polygon({{34, 18}, {22, 8}, {22, 28}}, ArtRgb(0x9CF08A));
    return true;
  }
  if (n == "se_edob") return paletteItem(c, f, false), true;
  if (n == "se_edob2") return paletteItem(c, f, true), true;
  if (n == "se_btt") return Button(c, "VIEW", true, 8), true;
  if (n == "se_savel") return Button(c, "SAVE", true, 11), true;
  if (n == "se_run") return Button(c, "RUN", true, 14), true;
  if (n == "se_loadl") return Button(c, "LEVELS", true, 11), true;
  if (n == "se_type") return Button(c, "TYPE", true, 11), true;
  if (n == "se_foldc") return Button(c, "FOLDER", true, 11), true;
  if (n == "se_exit") return Button(c, "EXIT", true, 11), true;
  if (n == "se_publish") return Button(c, "PUBLISH", f == 1, 13), true;
  if (n == "se_btn2") return levelType(c, f), true;
  if (n == "se_btnl") {
    // A light face: the list writes its numbers in black, "cur" in green and "NEW" in red over it.
    c.RoundRect(1, 1, 49, 49, 6, ArtRgb(0xD9E2F0));
    c.RoundFrame(1, 1, 49, 49, 6, 1.5, kEdge);
    return true;
  }
  if (n == "s_lvluser") return Panel(c, 1, 1, 99, 79, false, 8), true;
  if (n == "s_cursor_hand") {
    c.Polygon({{1, 1}, {1, 14}, {5, 10}, {8, 15}, {10, 14}, {7, 9}, {12, 9}}, kWhite);
    return true;
  }
  if (n == "s_cursor_wire") {
    c.Line(2, 14, 14, 2, 2, kHigh);
    c.Disc(14, 2, 2, kWhite);
    return true;
  }
  if (n == "s_star") {
    std::vector<ArtPoint> p;
    // Ten points, 36 degrees apart, alternate between radius 7.5 and 3. The angle starts at -90
    // degrees, which is up because y grows downwards: point 0 is (8, 0.5), point 1 about (9.8,
    // 5.6).
    for (int i = 0; i < 10; ++i) {
      double r = i % 2 ? 3 : 7.5, a = -kPi / 2 + kPi * i / 5;
      p.push_back({8 + r * std::cos(a), 8 + r * std::sin(a)});
    }
    c.Polygon(p, kYellow);
    return true;
  }
  if (n == "s_lock") {
    // The lower half of the ring merges into the body of the same grey, leaving the upper half as
    // the shackle.
    c.Ring(8, 7, 4.5, 1.8, kGrey);
    c.RoundRect(3, 7, 13, 15, 2, kGrey);
    return true;
  }
  if (n == "s_check") return c.Polyline({{3, 8}, {7, 12}, {13, 4}}, 2.5, kGreen), true;
  if (n == "s_cross") {
    c.Line(3, 3, 13, 13, 2.5, kRed);
    c.Line(13, 3, 3, 13, 2.5, kRed);
    return true;
  }
  if (n == "s_page_dot") return c.Disc(4, 4, 3, f ? kWhite : kEdgeDim), true;
  if (n == "s_spinner") {
    for (int i = 0; i < 8; ++i) {
      double a = 2 * kPi * i / 8;
      // Adding 8 keeps the remainder from going negative. In frame 2, dot 2 is the faintest with
      // alpha 60 and dot 1 the strongest with 255, so the bright dot moves on by one place per
      // frame with a fading tail behind it.
      uint32_t alpha = static_cast<uint32_t>(60 + 195 * (((i - f + 8) % 8) / 7.0));
      c.Disc(8 + 5.5 * std::cos(a), 8 + 5.5 * std::sin(a), 1.5, ArtAlpha(kWhite, alpha));
    }
    return true;
  }
  // Claims every name that contains "_icon", even one icon() has no drawing for, so such a name
  // gets a plain panel and no "no picture" message.
  if (n.find("_icon") != std::string::npos) return icon(c, n), true;
  return false;
}

}  // namespace art
