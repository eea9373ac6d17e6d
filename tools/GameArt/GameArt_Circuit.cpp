// The circuit's pictures: gates and their information boxes, pins, control boxes, sensors, run buttons,
// the board menu, the remove tool and the cut effects.
#include <cmath>
#include <map>

#include "tools/GameArt/GameArt_Internal.h"

namespace art {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Points of a quadratic curve from a to b with control point k.
void curve(std::vector<ArtPoint>& out, ArtPoint a, ArtPoint k, ArtPoint b, int steps = 12) {
  // Both ends are included, so the default of 12 steps adds 13 points, and curves chained end to
  // end repeat the point where they meet.
  for (int i = 0; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps, u = 1 - t;
    out.push_back({u * u * a.x + 2 * u * t * k.x + t * t * b.x, u * u * a.y + 2 * u * t * k.y + t * t * b.y});
  }
}

void gateTile(ArtCanvas& c, const std::string& kind) {
  Panel(c, 1, 1, c.Width() - 1, c.Height() - 1, true, 7);
  GateSymbol(c, kind, 7, 9, 33, 31, kWhite, kPanelHi);
}

// A box of the information strip: the gate's word, dim (output low) or bright (output high).
void wordBox(ArtCanvas& c, const std::string& word, int mode) {
  // Mode 2 is the light box and ignores the signal. Of the others, 1 is bright and anything else
  // is dim.
  if (mode == 2) {
    c.RoundRect(1, 1, c.Width() - 1, c.Height() - 1, 4, ArtRgb(0xE8EEF8));
    c.RoundFrame(1, 1, c.Width() - 1, c.Height() - 1, 4, 1.5, kEdge);
    c.Text(word, c.Width() / 2.0, c.Height() / 2.0, 11, kPanel);
    return;
  }
  bool bright = mode == 1;
  c.RoundRect(1, 1, c.Width() - 1, c.Height() - 1, 4, bright ? kPanelHi : kPanel);
  c.RoundFrame(1, 1, c.Width() - 1, c.Height() - 1, 4, 1.5, bright ? kHigh : kLow);
  c.Text(word, c.Width() / 2.0, c.Height() / 2.0, 11, bright ? kWhite : kGrey);
}

void controlBox(ArtCanvas& c, char kind, bool on, double w, double h) {
  uint32_t sign = on ? kHigh : kLow;
  Panel(c, 1, 1, w - 1, h - 1, on, 4);
  // The arrow takes 55% of the shorter side, 17.6 pixels in a 32 x 32 box. A kind without a case
  // below leaves just the panel.
  double cx = w / 2, cy = h / 2, len = std::min(w, h) * 0.55;
  switch (kind) {
    case 'L': Arrow(c, cx, cy, -1, 0, len, 3, sign); break;
    case 'R': Arrow(c, cx, cy, 1, 0, len, 3, sign); break;
    case 'U': Arrow(c, cx, cy, 0, -1, len, 3, sign); break;
    case 'D': Arrow(c, cx, cy, 0, 1, len, 3, sign); break;
    // The upper shape takes the signal colour, while the triangle under it turns orange only when
    // on.
    case 'J': {
      c.Polygon({{cx - 6, cy - 8}, {cx + 6, cy - 8}, {cx + 4, cy + 2}, {cx - 4, cy + 2}}, sign);
      c.Polygon({{cx - 4, cy + 3}, {cx + 4, cy + 3}, {cx, cy + 11}}, on ? kOrange : kEdgeDim);
      break;
    }
  }
}

// A bar of the alternative relay panel: an icon on the left, the caption on the right.
void relayBar(ArtCanvas& c, const std::string& caption, char icon, bool on) {
  // The positions below are fixed for a 64 x 16 canvas; an icon letter without a test draws the
  // caption alone.
  uint32_t sign = on ? kHigh : kLow;
  Panel(c, 0.5, 0.5, 63.5, 15.5, on, 3);
  if (icon == 'L') Arrow(c, 9, 8, -1, 0, 10, 2, sign);
  if (icon == 'R') Arrow(c, 9, 8, 1, 0, 10, 2, sign);
  if (icon == 'J') c.Polygon({{5, 4}, {13, 4}, {9, 13}}, on ? kOrange : kEdgeDim);
  if (icon == 'B') c.Polygon({{3, 8}, {15, 8}, {13, 12}, {5, 12}}, sign);
  c.Text(caption, 39, 8, 8, on ? kWhite : kGrey);
}

// A sensor icon: a probe square with the looked-for thing on one side of it.
void sensorIcon(ArtCanvas& c, char what, char side, bool on) {
  double w = c.Width();
  Panel(c, 1, 1, w - 1, w - 1, on, 5);
  double cx = w / 2, cy = w / 2;
  // A unit step towards the side, with y growing downwards, so 'U' is -1. An unknown letter gives
  // no step and leaves both parts in the centre.
  double ox = side == 'L' ? -1 : side == 'R' ? 1 : 0, oy = side == 'U' ? -1 : side == 'D' ? 1 : 0;
  // The thing moves a quarter of the width towards its side and the probe frame below moves 4
  // pixels the other way. On a 32-pixel icon with side 'R', the thing spans x 18 to 30 and the
  // probe 7 to 17, so they stay apart.
  double tx = cx + ox * w * 0.25, ty = cy + oy * w * 0.25;
  if (what == 'B') {
    c.Polygon({{tx, ty - 6}, {tx + 6, ty}, {tx, ty + 6}, {tx - 6, ty}}, on ? kYellow : kGrey);
  } else {
    c.Rect(tx - 6, ty - 6, tx + 6, ty + 6, on ? kBrick : kEdgeDim);
    c.Line(tx - 6, ty, tx + 6, ty, 1, kPanel);
    c.Line(tx, ty - 6, tx, ty, 1, kPanel);
  }
  c.RoundFrame(cx - ox * 4 - 5, cy - oy * 4 - 5, cx - ox * 4 + 5, cy - oy * 4 + 5, 2, 1.5, on ? kHigh : kLow);
}

void fuelIcon(ArtCanvas& c, int percent, bool on) {
  Panel(c, 1, 1, 47, 47, on, 5);
  c.RoundFrame(10, 8, 24, 40, 3, 2, on ? kWhite : kGrey);
  // The gauge has 28 pixels between the frame's inner edges, y 10 to 38. 50 percent puts the top
  // at 24; 0 puts it at 38, where the rectangle is empty and nothing is drawn.
  double top = 38 - 28 * percent / 100.0;
  c.Rect(12, top, 22, 38, on ? kOrange : kEdgeDim);
  c.Text(std::to_string(percent), 36, 24, 11, on ? kHigh : kLow);
}

void runButton(ArtCanvas& c, bool slow, int frame) {
  // Only frame 1 shows the running look, a white square on red. Any other frame shows one triangle
  // on green, or two for the slow button, whose caption stays in both states.
  bool running = frame == 1;
  c.Disc(32, 32, 30, running ? ArtRgb(0x7A1F1A) : ArtRgb(0x1C5B2E));
  c.Ring(32, 32, 30, 3, running ? kRed : kGreen);
  if (running)
    c.RoundRect(21, 21, 43, 43, 3, kWhite);
  else if (!slow)
    c.Polygon({{24, 17}, {24, 47}, {48, 32}}, kWhite);
  else {
    c.Polygon({{18, 20}, {18, 44}, {32, 32}}, kWhite);
    c.Polygon({{32, 20}, {32, 44}, {46, 32}}, kWhite);
  }
  if (slow) c.Text("SLOW", 32, 53, 8, kWhite);
}

void cutSpark(ArtCanvas& c, int frame, uint32_t colour) {
  // The cross shrinks by half a pixel and loses 35 of alpha per frame: frame 6 has a half-width of
  // 0.5 and an alpha of 45. Frame 7 is the last that keeps the alpha from going negative before
  // the cast.
  double r = 3.5 - frame * 0.5;
  uint32_t col = ArtAlpha(colour, static_cast<uint32_t>(255 - frame * 35));
  c.Line(3.5 - r, 3.5 - r, 3.5 + r, 3.5 + r, 1.3, col);
  c.Line(3.5 - r, 3.5 + r, 3.5 + r, 3.5 - r, 1.3, col);
  c.Disc(3.5, 3.5, std::max(0.6, 1.6 - frame * 0.2), col);
}

void menuItem(ArtCanvas& c, int frame) {
  static const char* kCaptions[] = {"CLOSE", "RESTART", "COPY", "PASTE", "RESET"};
  // Each caption owns two frames, plain then hovered: frame 5 is the hovered COPY (5 / 2 = 2).
  // Frames must stay within 0 to 9, the reach of the caption table.
  bool hover = frame % 2 == 1;
  Panel(c, 0.5, 0.5, 59.5, 23.5, hover, 3);
  c.Text(kCaptions[frame / 2], 30, 12, 9, hover ? kHigh : kWhite);
}

void clockTile(ArtCanvas& c, bool high) {
  Panel(c, 1, 1, 47, 63, high, 5);
  c.Disc(24, 26, 14, kPanelHi);
  c.Ring(24, 26, 14, 2, high ? kHigh : kLow);
  c.Line(24, 26, 24, 16, 2, kWhite);
  c.Line(24, 26, 31, 30, 2, kWhite);
  // The state lamp is a bar along the bottom edge: the output's label is drawn over the band above it.
  c.RoundRect(12, 57, 36, 60, 1.5, high ? kHigh : kLow);
}

void pushButton(ArtCanvas& c, bool in) {
  Panel(c, 1, 1, 47, 63, in, 5);
  // The housing is painted before the cap so the cap lies on top. Pressing lowers the cap's top
  // edge from 14 to 22 and shortens it from 20 to 16 pixels.
  c.RoundRect(8, in ? 24 : 18, 40, in ? 44 : 42, 5, ArtRgb(0x52606F));
  c.RoundRect(10, in ? 22 : 14, 38, in ? 38 : 34, 5, in ? kRed : ArtRgb(0xB8322B));
  c.Disc(24, 54, 4, in ? kHigh : kLow);
}

}  // namespace

void GateSymbol(ArtCanvas& c, const std::string& kind, double x0, double y0, double x1, double y1, uint32_t line,
                uint32_t fill) {
  double w = x1 - x0, h = y1 - y0, my = (y0 + y1) / 2;
  bool bubble = kind == "NOT" || kind == "NAND" || kind == "NOR" || kind == "XNOR";
  // A kind with a bubble gives up 5 pixels on the right for it. With x1 = 33 the body ends at 28
  // and the ring, centred at 30.5 with radius 3, overlaps the tip slightly, so no gap shows.
  double tip = bubble ? x1 - 5 : x1;
  std::vector<ArtPoint> shape;
  if (kind == "AND" || kind == "NAND") {
    // The front is a half circle as tall as the symbol, centred so that it just touches the tip: a
    // height of 22 and a tip at 28 give r = 11 and cx = 17. The points run from the top to the
    // bottom, which continues the outline from the upper left corner.
    double r = h / 2, cx = tip - r;
    shape.push_back({x0, y0});
    for (int i = 0; i <= 16; ++i) {
      double a = -kPi / 2 + kPi * i / 16;
      shape.push_back({cx + r * std::cos(a), my + r * std::sin(a)});
    }
    shape.push_back({x0, y1});
  } else if (kind == "NOT") {
    shape = {{x0 + 2, y0}, {tip, my}, {x0 + 2, y1}};
  } else {
    // OR, NOR, XOR and XNOR share this body, and so does any kind not named above. A quadratic
    // curve reaches half way to its control point, so the back bulges in by 9% of the width.
    double back = x0 + w * 0.18;
    curve(shape, {x0, y0}, {x0 + w * 0.6, y0}, {tip, my});
    curve(shape, {tip, my}, {x0 + w * 0.6, y1}, {x0, y1});
    curve(shape, {x0, y1}, {back, my}, {x0, y0});
  }
  c.Polygon(shape, fill);
  std::vector<ArtPoint> closed = shape;
  // Polygon closes its outline but Polyline does not, so the first point is repeated to stroke the
  // last edge.
  closed.push_back(shape.front());
  c.Polyline(closed, 2, line);
  if (kind == "XOR" || kind == "XNOR") {
    std::vector<ArtPoint> extra;
    // The second back line lies 4 pixels left of x0, and its stroke reaches one pixel further, so
    // callers must leave about 5 pixels free there.
    curve(extra, {x0 - 4, y1}, {x0 - 4 + w * 0.18, my}, {x0 - 4, y0});
    c.Polyline(extra, 2, line);
  }
  if (bubble) c.Ring(x1 - 2.5, my, 3, 1.8, line);
}

void Bolt(ArtCanvas& c, double cx, double cy, double size, uint32_t colour) {
  // The points are laid out on a grid 16 units high, from -8 to 8, so size is the bolt's height in
  // pixels.
  double s = size / 16;
  c.Polygon({{cx + 2 * s, cy - 8 * s}, {cx - 5 * s, cy + 1 * s}, {cx - 0.5 * s, cy + 1 * s}, {cx - 2 * s, cy + 8 * s},
             {cx + 5 * s, cy - 1.5 * s}, {cx + 0.5 * s, cy - 1.5 * s}},
            colour);
}

// Picks a picture by the sprite name n and draws frame f of it. Returns true once something is
// drawn, and false with the canvas untouched for a name it does not handle. Most frames act as a
// simple off/on flag, where any non-zero value means on.
bool PaintCircuit(const std::string& n, int f, ArtCanvas& c) {
  static const std::map<std::string, std::string> kGates = {
      {"xor", "XOR"}, {"and", "AND"}, {"not", "NOT"}, {"or", "OR"}, {"nand", "NAND"}, {"nor", "NOR"}, {"xnor", "XNOR"}};
  // "s_" and "gate" take six characters, so a longer name has a key between them: "s_nandgate"
  // gives "nand". A key that is not in the table falls through to the tests below.
  if (n.rfind("s_", 0) == 0 && n.size() > 6 && n.compare(n.size() - 4, 4, "gate") == 0 && n != "s_specialgate") {
    std::string key = n.substr(2, n.size() - 6);
    if (kGates.count(key)) {
      gateTile(c, kGates.at(key));
      return true;
    }
  }
  if (n.rfind("si_", 0) == 0) {
    bool white = n.back() == 'w';
    // Drops the three leading characters, four trailing ones and the final 'w' if there is one.
    // With the key "nand" the name has 11 characters, or 12 with the 'w', and both leave 4. Unlike
    // above, an unknown key ends the search at once.
    std::string key = n.substr(3, n.size() - 3 - 4 - (white ? 1 : 0));
    if (!kGates.count(key)) return false;
    // Without the 'w' the frame number itself is the mode: 0 dim, 1 bright.
    wordBox(c, kGates.at(key), white ? 2 : f);
    return true;
  }
  if (n == "s_dubler") {
    Panel(c, 1, 1, 59, 69, true, 7);
    c.Line(10, 35, 28, 35, 3, kWhite);
    c.Polyline({{50, 19}, {28, 35}, {50, 51}}, 3, kWhite);
    c.Disc(28, 35, 4, kHigh);
    c.Text("-<", 30, 60, 10, kGrey);
    return true;
  }
  if (n == "s_inp") {
    c.Disc(4, 4, 3.6, f ? kHigh : kLow);
    c.Ring(4, 4, 3.6, 1, f ? kWhite : kEdgeDim);
    return true;
  }
  if (n == "s_maskin" || n == "mask_square") {
    c.Clear(ArtRgb(0x6E7A8E));
    return true;
  }
  if (n == "s_men") {
    Panel(c, 1, 1, 31, 31, f == 1, 5);
    for (int i = 0; i < 3; ++i) c.Line(9, 8 + i * 5, 23, 8 + i * 5, 2, f ? kHigh : kWhite);
    c.Text("MENU", 16, 25, 7, f ? kHigh : kWhite);
    return true;
  }
  if (n == "s_menitm") {
    menuItem(c, f);
    return true;
  }
  if (n == "s_moln") {
    Bolt(c, 8, 8, 15, f ? kYellow : ArtRgb(0x6B6A4A));
    return true;
  }
  // The length test keeps "s_box_0", which has seven characters, for its own case below. The sixth
  // character is the kind, so "s_boxL" draws the left arrow.
  if (n.rfind("s_box", 0) == 0 && n.size() == 6) {
    controlBox(c, n[5], f == 1, 32, 32);
    return true;
  }
  if (n == "s_box_0") {
    Panel(c, 1, 1, 95, 31, false, 5);
    // Three compartments 26 pixels wide at a step of 30: x 4 to 30, 34 to 60 and 64 to 90.
    for (int i = 0; i < 3; ++i) c.RoundFrame(4 + i * 30, 4, 30 + i * 30, 28, 3, 1.5, kEdgeDim);
    return true;
  }
  // The helper returns nothing, so the comma operator runs it and then yields true; the same form
  // is used further down.
  if (n == "sc_left") return relayBar(c, "LEFT", 'L', f), true;
  if (n == "sc_right") return relayBar(c, "RIGHT", 'R', f), true;
  if (n == "sc_jet") return relayBar(c, "JET", 'J', f), true;
  if (n == "s_boatL") return relayBar(c, "BOAT L", 'B', f), true;
  if (n == "s_boatR") return relayBar(c, "BOAT R", 'B', f), true;
  if (n == "s_jet3") return relayBar(c, "JET x3", 'J', f), true;
  if (n.rfind("s_tb", 0) == 0 && n.size() == 5) return sensorIcon(c, 'B', n[4], f), true;
  if (n.rfind("s_wall", 0) == 0 && n.size() == 7) return sensorIcon(c, 'W', n[6], f), true;
  // The two characters after "s_fu" are the percentage, so "s_fu50" draws a half-full gauge. They
  // must be digits, because std::stoi throws when it finds no number.
  if (n.rfind("s_fu", 0) == 0 && n.size() == 6) return fuelIcon(c, std::stoi(n.substr(4)), f), true;
  if (n == "sm_View") {
    c.RoundFrame(10, 10, 23, 23, 2, 1.5, kHigh);
    c.Disc(16.5, 16.5, 2, kHigh);
    return true;
  }
  if (n == "ss_cut") return cutSpark(c, f, kHigh), true;
  if (n == "ss_cut2") return cutSpark(c, f, kLow), true;
  if (n == "ss_cutg") {
    // The ring widens by 3.2 pixels and loses 38 of alpha per frame, down to 27 at frame 6; a
    // later frame would make the alpha negative before the cast.
    double r = 8 + f * 3.2;
    uint32_t a = static_cast<uint32_t>(255 - f * 38);
    c.Ring(25.5, 25.5, r, 3, ArtAlpha(kHigh, a));
    // Eight spokes, 45 degrees apart, run from 6 pixels inside the ring's outer edge to 2 pixels
    // beyond it, so they cross the band and travel outwards with it.
    for (int i = 0; i < 8; ++i) {
      double ang = kPi * i / 4;
      c.Line(25.5 + std::cos(ang) * (r - 6), 25.5 + std::sin(ang) * (r - 6), 25.5 + std::cos(ang) * (r + 2),
             25.5 + std::sin(ang) * (r + 2), 1.5, ArtAlpha(kWhite, a));
    }
    return true;
  }
  if (n == "sprite55") return c.Disc(4, 4, 3.5, kRed), true;
  if (n == "s_gatecheck" || n == "s_gatecheck2") {
    c.RoundRect(0, 0, c.Width(), c.Height(), 6, ArtAlpha(kRed, 60));
    c.RoundFrame(0, 0, c.Width(), c.Height(), 6, 2, kRed);
    return true;
  }
  if (n == "s_go") return runButton(c, false, f), true;
  if (n == "s_tgo") return runButton(c, true, f), true;
  if (n == "s_cop") {
    Panel(c, 1, 1, 49, 49, f > 0, 7);
    // Fades from white at frame 0 to the high colour at frame 6; frame 3 has a red of 128. ArtMix
    // does not clamp, so f must not go past 6.
    uint32_t glow = ArtMix(kWhite, kHigh, f / 6.0);
    c.RoundFrame(13, 10, 33, 36, 3, 2, glow);
    // The filled front sheet covers the corner of the outline behind it, so the order of these
    // calls makes one sheet lie over the other.
    c.RoundRect(18, 15, 38, 41, 3, kPanelHi);
    c.RoundFrame(18, 15, 38, 41, 3, 2, glow);
    return true;
  }
  if (n == "s_CopPaste") return Button(c, f == 0 ? "COPY CIRCUIT" : "PASTE CIRCUIT", true, 13), true;
  if (n == "s_stopg2") {
    c.RoundRect(1, 1, 99, 31, 6, ArtRgb(0x7A1F1A));
    c.RoundFrame(1, 1, 99, 31, 6, 2, kRed);
    c.Text("STOP", 50, 16, 14, kWhite);
    return true;
  }
  if (n == "sMock") return c.RoundFrame(0, 0, 48, 48, 2, 1, ArtAlpha(kEdge, 160)), true;
  if (n == "s_tact") return clockTile(c, f == 1), true;
  if (n == "s_btn") return pushButton(c, f == 1), true;
  if (n == "s_delg") {
    Panel(c, 1, 1, 43, 51, true, 7);
    c.Line(11, 15, 33, 37, 5, kRed);
    c.Line(33, 15, 11, 37, 5, kRed);
    c.Text("DEL", 22, 45, 8, kWhite);
    return true;
  }
  return false;
}

}  // namespace art
