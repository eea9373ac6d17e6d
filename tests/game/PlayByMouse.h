// Playing a level room of the running game with the mouse and keys, as a player would: clicks at window
// points (the level rooms' views map the window one to one while the board is large), and the one
// circuit a walk-to-the-exit level needs.
#pragma once
#include <gtest/gtest.h>

#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Access.h"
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

// Brings the board up large, draws a wire with the mouse from the elapsed-time sensor's first output
// (high while the run goes) to robot A's right box, and starts the run with Space. False when the wire
// tool made no link.
inline bool WireRightAndRun(GameHarness& game) {
  gm::SetOf(gm::Global(G::m2), V::n, 0);
  gm::SetOf(gm::Global(G::m1), V::n, 1);
  game.Frames(2);
  if (game.Instances(obj::timer).empty() || game.Instances(obj::cright).empty()) return false;
  CInstance* from = Live(gm::Get(game.Instances(obj::timer)[0], V::p, 0));
  CInstance* to = Live(gm::Get(game.Instances(obj::cright)[0], V::p1));
  if (!from || !to) return false;
  Click(game, At(from, "x"), At(from, "y"));
  Click(game, At(to, "x"), At(to, "y"));
  if (gm::Get(from, V::o).Real() != to->id) return false;
  game.KeyDown(32);
  game.Frames(1);
  game.KeyUp(32);
  return true;
}

}  // namespace play_test
