// Pins and gates in a running level room: signal delays through wires, gates and the splitter, unlinking
// when a pin goes, feedback, the truth functions, placement on the grid and the pins' numbers.
#include <cmath>

#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {
namespace {


struct Path {
  CInstance* sensor;
  CInstance* box;
};

TEST_F(CircuitTest, ASignalTakesOneFramePerGateAndNoneForAWire) {
  // Three elapsed-time sensors, each with output 0 (high from the first step of a run) wired to a box:
  // straight, through an OR gate, and through a NOT gate and a splitter.
  Path direct{create(obj::timer, 8, 8), create(obj::cleft, 572, 200)};
  Path oneGate{create(obj::timer, 8, 8), create(obj::cright, 572, 136)};
  Path twoGates{create(obj::timer, 8, 8), create(obj::cjet, 572, 72)};
  CInstance* orGate = create(obj::orgate, 200, 100);
  CInstance* notGate = create(obj::notgate, 300, 200);
  CInstance* splitter = create(obj::dubler, 420, 200);
  link(pinOf(direct.sensor, V::p, 0), pinOf(direct.box, V::p1));
  link(pinOf(oneGate.sensor, V::p, 0), pinOf(orGate, V::p1));
  link(pinOf(orGate, V::out), pinOf(oneGate.box, V::p1));
  link(pinOf(twoGates.sensor, V::p, 0), pinOf(notGate, V::p1));
  link(pinOf(notGate, V::out), pinOf(splitter, V::out));
  link(pinOf(splitter, V::p1), pinOf(twoGates.box, V::p1));
  game.Frames(3);
  EXPECT_EQ(sig(direct.box), 0);
  EXPECT_EQ(sig(oneGate.box), 0);
  EXPECT_EQ(sig(twoGates.box), 1) << "an unlinked NOT input gives 1";

  pressKey(kSpace);  // the run starts; output 0 goes high in this frame's Step
  EXPECT_GE(var(direct.sensor, V::time), 0);
  EXPECT_EQ(sig(direct.box), 1) << "straight: the same frame";
  EXPECT_EQ(sig(oneGate.box), 0);
  EXPECT_EQ(sig(twoGates.box), 1);
  game.Frames(1);
  EXPECT_EQ(sig(oneGate.box), 1) << "one gate: one frame later";
  EXPECT_EQ(sig(twoGates.box), 1);
  game.Frames(1);
  EXPECT_EQ(sig(twoGates.box), 0) << "NOT and splitter: two frames later";
}

TEST_F(CircuitTest, DestroyingTheFeedingPinClearsTheFedPinAtOnce) {
  CInstance* from = create(obj::inp, 100, 100);
  CInstance* to = create(obj::inp, 200, 100);
  link(from, to);
  gm::Set(from, V::s, 1);
  game.Frames(1);
  ASSERT_EQ(sig(to), 1);
  gm::Set(from, V::s, 0);  // an unlinked input keeps its last value; a destroyed source clears it
  gm::Set(from, V::o, -4);
  game.Frames(1);
  EXPECT_EQ(sig(to), 1);
  link(from, to);
  gm::Set(from, V::s, 1);
  game.Frames(1);
  destroy(from);
  EXPECT_EQ(sig(to), 0);
  EXPECT_EQ(var(to, V::w), -4);

  CInstance* source = create(obj::inp, 100, 150);
  CInstance* fed = create(obj::inp, 200, 150);
  link(source, fed);
  destroy(fed);
  EXPECT_EQ(var(source, V::o), -4) << "the feeding pin loses its link";
}

TEST_F(CircuitTest, ANotGateFedBackIntoItselfTogglesEveryFrame) {
  CInstance* notGate = create(obj::notgate, 300, 100);
  link(pinOf(notGate, V::out), pinOf(notGate, V::p1));
  game.Frames(1);
  double last = sig(pinOf(notGate, V::out));
  for (int frame = 0; frame < 6; ++frame) {
    game.Frames(1);
    double now = sig(pinOf(notGate, V::out));
    EXPECT_EQ(now, 1 - last) << "frame " << frame;
    last = now;
  }
}

TEST_F(CircuitTest, TruthFunctionsTakeAboveHalfAsHigh) {
  struct Gate {
    int32_t object;
    double expected[4];  // inputs (0,0), (0,1), (1,0), (1,1)
  };
  const Gate gates[] = {{obj::andgate, {0, 0, 0, 1}}, {obj::orgate, {0, 1, 1, 1}}, {obj::xorgate, {0, 1, 1, 0}}};
  const double levels[][2] = {{0, 0}, {0.5, 1}, {1, 0.5}, {0.51, 1}};
  double y = 60;
  for (const Gate& g : gates) {
    CInstance* gate = create(g.object, 200, y);
    y += 80;
    for (int c = 0; c < 4; ++c) {
      gm::Set(pinOf(gate, V::p1), V::s, levels[c][0]);
      gm::Set(pinOf(gate, V::p2), V::s, levels[c][1]);
      game.Frames(1);
      EXPECT_EQ(sig(pinOf(gate, V::out)), g.expected[c]) << "object " << g.object << " case " << c;
    }
  }
  CInstance* splitter = create(obj::dubler, 400, 100);
  gm::Set(pinOf(splitter, V::out), V::s, 0.25);
  game.Frames(1);
  EXPECT_EQ(sig(pinOf(splitter, V::p1)), 0.25) << "the splitter copies unchanged";
  EXPECT_EQ(sig(pinOf(splitter, V::p2)), 0.25);
}

TEST_F(CircuitTest, GatesSnapToTheGridAndPlaceTheirPins) {
  struct Case {
    int32_t object;
    double x, y;
    double gx, gy;
    double pins[3][2];  // p1, p2, out (p2 unused for NOT)
  };
  const Case cases[] = {
      {obj::andgate, 97, 203, 100, 204, {{69, 189}, {69, 221}, {133, 205}}},
      {obj::notgate, 300, 100, 300, 100, {{268, 101}, {0, 0}, {332, 101}}},
      {obj::dubler, 400, 300, 404, 300, {{421, 317}, {421, 285}, {389, 301}}},
  };
  for (const Case& c : cases) {
    gm::SetGlobal(G::sg, 10);
    CInstance* gate = create(c.object, c.x, c.y);
    EXPECT_EQ(var(gate, "x"), c.gx);
    EXPECT_EQ(var(gate, "y"), c.gy);
    EXPECT_EQ(var(gate, V::T), 0);
    const V slots[] = {V::p1, V::p2, V::out};
    for (int k = 0; k < 3; ++k) {
      if (c.object == obj::notgate && k == 1) {
        EXPECT_EQ(var(gate, V::p2), -4);
        continue;
      }
      CInstance* pin = pinOf(gate, slots[k]);
      ASSERT_NE(pin, nullptr);
      EXPECT_EQ(var(pin, "x"), c.pins[k][0]) << c.object << " pin " << k;
      EXPECT_EQ(var(pin, "y"), c.pins[k][1]) << c.object << " pin " << k;
      EXPECT_EQ(var(pin, V::OWNER), gate->id);
    }
    bool splitter = c.object == obj::dubler;
    EXPECT_EQ(var(pinOf(gate, V::out), V::flag), splitter ? 1 : 0);
    EXPECT_EQ(var(pinOf(gate, V::p1), V::flag), splitter ? 0 : 1);
    EXPECT_EQ(var(pinOf(gate, splitter ? V::p1 : V::out), V::w), gate->id);
    // Pins are numbered from sg in the gate's creation order.
    EXPECT_EQ(var(pinOf(gate, splitter ? V::out : V::p1), V::ID), 10);
    EXPECT_EQ(game.Global(G::sg).Real(), c.object == obj::notgate ? 12 : 13);
  }
  // A gate created onto another is pushed by (8, 8) until free, then snapped.
  CInstance* first = create(obj::orgate, 500, 100);
  CInstance* second = create(obj::orgate, 500, 100);
  EXPECT_EQ(var(first, "x"), 500);
  EXPECT_GT(var(second, "x"), 500);
  EXPECT_EQ(var(second, "x") - 500, var(second, "y") - 100);
  EXPECT_EQ(var(pinOf(second, V::out), "x"), var(second, "x") + 33);
  // Onto another at a place where a step of 8 changes nothing (infinite, or too large for it), or at no
  // number at all, the push gives up at once instead of stepping for ever.
  for (double far : {1e308, -1e308, 1e30, std::nan("")}) {
    create(obj::andgate, far, far);
    CInstance* pushed = create(obj::andgate, far, far);
    EXPECT_EQ(var(pushed, V::T), 0) << far << ": its Create came to its end";
  }
}

TEST_F(CircuitTest, PlacementHelpers) {
  const double sg[][2] = {{13.7, 8}, {-3, -8}, {16, 16}, {-8, -8}, {7.99, 0}};
  for (auto c : sg)
    EXPECT_EQ(gm::CallScript(ksc_Script__sg, controller, controller, {c[0]}).Real(), c[1]) << c[0];
}

}  // namespace
}  // namespace circuit_test
