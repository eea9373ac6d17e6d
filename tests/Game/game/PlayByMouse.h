// Playing a level room of the running game with the mouse and keys, as a player would: clicks at window
// points, room points reached through the views the level's start laid out, and the one circuit a
// walk-to-the-exit level needs.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "Game/Circuit/Circuit.h"
#include "Game/Harness/GameHarness.h"

namespace play_test {

inline void Click(GameHarness& game, int32_t x, int32_t y) {
  game.MouseMove(x, y);
  game.MouseDown(1);
  game.Frames(1);
  game.MouseUp(1);
  game.Frames(1);
}

inline int32_t At(CInstance* i, const char* builtin) { return gm::Get(i, gm::Var(builtin)).Int(); }

inline CInstance* Live(const gm::Val& id) {
  CInstance* i = id.Real() >= 100000 ? Instance_Get(id.Int()) : nullptr;
  return i && !i->destroyed ? i : nullptr;
}

// The window point at which view k shows room point (x, y), read from the views as they stand: through
// the view onto its port, then from the ports' bounding box onto the whole window, as the frame draws.
struct WindowPoint {
  int32_t x, y;
};
inline WindowPoint ThroughView(CInstance* any, int32_t k, double x, double y) {
  static const gm::BuiltIn windowWidth{"window_get_width"}, windowHeight{"window_get_height"};
  auto view = [&](const char* name, int32_t i) { return gm::Get(any, gm::Var(name), i).Real(); };
  double left = 0, top = 0, right = 0, bottom = 0;
  bool seen = false;
  for (int32_t i = 0; i < 8; ++i) {
    if (view("view_visible", i) < 0.5) continue;
    double l = view("view_xport", i), t = view("view_yport", i);
    double r = l + view("view_wport", i), b = t + view("view_hport", i);
    left = seen ? std::min(left, l) : l, top = seen ? std::min(top, t) : t;
    right = seen ? std::max(right, r) : r, bottom = seen ? std::max(bottom, b) : b;
    seen = true;
  }
  double sx = right > left ? windowWidth(any, any).Real() / (right - left) : 1;
  double sy = bottom > top ? windowHeight(any, any).Real() / (bottom - top) : 1;
  double px = view("view_xport", k) + (x - view("view_xview", k)) * view("view_wport", k) / view("view_wview", k);
  double py = view("view_yport", k) + (y - view("view_yview", k)) * view("view_hport", k) / view("view_hview", k);
  return {static_cast<int32_t>((px - left) * sx), static_cast<int32_t>((py - top) * sy)};
}
inline void ClickThroughView(GameHarness& game, int32_t k, CInstance* target) {
  WindowPoint p = ThroughView(target, k, At(target, "x"), At(target, "y"));
  Click(game, p.x, p.y);
}

// Brings the board up large with a click into its small view and waits out the zoom, draws a wire with
// the mouse from the elapsed-time sensor's first output (high while the run goes) to robot A's right box,
// and starts the run with Space. False when the board did not come up large or the wire tool made no link.
inline bool WireRightAndRun(GameHarness& game) {
  constexpr int32_t kBoardView = 2, kZoomFrames = 16;
  CInstance* boardMock = Live(gm::Global(G::m1));
  if (!boardMock || game.Instances(obj::cnt).empty()) return false;
  CInstance* controller = game.Instances(obj::cnt)[0];
  auto view = [&](const char* name) { return gm::Get(controller, gm::Var(name), kBoardView).Real(); };
  WindowPoint centre = ThroughView(controller, kBoardView, view("view_xview") + view("view_wview") / 2,
                                   view("view_yview") + view("view_hview") / 2);
  Click(game, centre.x, centre.y);
  game.Frames(kZoomFrames);
  if (gm::Get(boardMock, V::n).Real() != 1) return false;
  if (game.Instances(obj::timer).empty() || game.Instances(obj::cright).empty()) return false;
  CInstance* from = Live(gm::Get(game.Instances(obj::timer)[0], V::p, 0));
  CInstance* to = Live(gm::Get(game.Instances(obj::cright)[0], V::p1));
  if (!from || !to) return false;
  ClickThroughView(game, kBoardView, from);
  ClickThroughView(game, kBoardView, to);
  if (gm::Get(from, V::o).Real() != to->id) return false;
  game.KeyDown(32);
  game.Frames(1);
  game.KeyUp(32);
  return true;
}

}  // namespace play_test
