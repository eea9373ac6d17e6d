// Gate removal by the deleter, the control boxes, and the circuit's numbers and level type code.
#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {
namespace {

// The deleter as the tool bar drops it, in the Step of the coming frame: its alarms count from that frame.
CInstance* dropDeleter(CircuitTest* test, double x, double y);

// Lays a wire by hand in place of the router: the points go to cx and cy from index 0.
void setWire(CInstance* pin, std::initializer_list<std::pair<double, double>> points) {
  int i = 0;
  for (auto [x, y] : points) {
    gm::Set(pin, V::cx, x, i);
    gm::Set(pin, V::cy, y, i);
    ++i;
  }
  // C is the number of points, so points left from a longer earlier wire at C and beyond no longer
  // count.
  gm::Set(pin, V::C, i);
}

// The wires from source and out belong to the gate and must go with it. The wire from a to b only
// passes under the deleter, and must stay because a gate with two inputs took the hit.
TEST_F(CircuitTest, AnAndGateUnderTheDeleterGoesWithItsPinsAndLinksButNotOtherWires) {
  CInstance* source = create(obj::inp, 100, 100);
  CInstance* fed = create(obj::inp, 400, 100);
  CInstance* gate = create(obj::andgate, 250, 100);
  CInstance* in1 = pinOf(gate, V::p1);
  CInstance* out = pinOf(gate, V::out);
  // The id is copied while the pin is alive, because the pin goes with its gate and the pointer
  // must not be read after that.
  const int32_t in1Id = in1->id;
  link(source, in1);
  link(out, fed);
  setWire(source, {{200, 83}, {211, 83}, {219, 83}});
  setWire(out, {{395, 99}, {300, 99}, {291, 99}});
  // Puts a high signal on the fed input first, so that the later check for 0 shows a real drop.
  gm::Set(out, V::s, 1);
  game.Frames(1);
  ASSERT_EQ(sig(fed), 1);
  // An unrelated wire under the deleter.
  CInstance* a = create(obj::inp, 100, 200);
  CInstance* b = create(obj::inp, 400, 200);
  link(a, b);
  setWire(a, {{395, 107}, {250, 107}, {104, 107}});

  dropDeleter(this, 250, 100);
  game.Frames(1);  // the collision phase removes the gate
  EXPECT_TRUE(game.Instances(obj::GATE_P).empty());
  EXPECT_EQ(find(in1Id), nullptr);
  EXPECT_EQ(var(source, V::o), -4);
  EXPECT_EQ(var(fed, V::w), -4);
  EXPECT_EQ(sig(fed), 0) << "the input the gate fed drops to 0";
  EXPECT_EQ(game.Instances(obj::gcut).size(), 1u);
  // A wire of C points leaves C - 1 effects: two wires of 3 points give 2 + 2 = 4.
  EXPECT_EQ(game.Instances(obj::pcut).size(), 4u) << "one effect per inner point of the two wires";
  // Three more frames take the deleter past the moment at which it would cut wires, so the wire
  // from a is seen to survive and not merely to be waiting.
  game.Frames(3);
  EXPECT_EQ(var(a, V::o), b->id) << "with a two-input gate removed nothing else is cut";
  EXPECT_TRUE(game.Instances(obj::deleter).empty());
}

// The counterpart of the test above: the gate hit here has one input, so the deleter goes on to
// cut the wires beneath it, in the second frame after the drop.
TEST_F(CircuitTest, TheDeleterCutsWiresUnderItOneFrameLater) {
  CInstance* a = create(obj::inp, 100, 200);
  CInstance* b = create(obj::inp, 400, 200);
  link(a, b);
  setWire(a, {{395, 203}, {300, 203}, {251, 203}, {200, 203}, {104, 203}});
  gm::Set(a, V::s, 1);
  game.Frames(1);
  const int32_t notGate = create(obj::notgate, 250, 240)->id;  // only a NOT gate: the cut stays armed
  CInstance* c = create(obj::inp, 100, 50);
  CInstance* d = create(obj::inp, 108, 50);
  link(c, d);
  // With C = 1 the count of effects is C - 1 = 0, yet the link itself must still be cut.
  setWire(c, {{251, 203}});  // one point: unlinked, no effect

  dropDeleter(this, 252, 210);
  game.Frames(1);
  EXPECT_EQ(var(a, V::o), b->id) << "not yet";
  EXPECT_EQ(find(notGate), nullptr);
  game.Frames(1);
  EXPECT_EQ(var(a, V::o), -4);
  EXPECT_EQ(var(b, V::w), -4);
  EXPECT_EQ(sig(b), 0);
  EXPECT_EQ(var(c, V::o), -4);
  // Five points give 4 effects and the one-point wire gives none.
  ASSERT_EQ(game.Instances(obj::pcut).size(), 4u) << "effects at the inner points of the cut wire only";
  for (CInstance* effect : game.Instances(obj::pcut)) EXPECT_NE(var(effect, "sprite_index"), 132) << "a high wire";
}

// Creates the deleter outside a frame, between two calls of Frames, so its alarms need the
// correction below.
CInstance* dropDeleter(CircuitTest* test, double x, double y) {
  CInstance* deleter = test->create(obj::deleter, x, y);
  // The coming frame counts alarms down before the Step in which the tool bar would have made the
  // deleter. One more on alarms 0 and 1 makes up for that early count; without it both would fire
  // a frame too soon.
  for (int k : {0, 1}) gm::Set(deleter, gm::Var("alarm"), gm::Get(deleter, gm::Var("alarm"), k) + Val(1), k);
  return deleter;
}

// On the 8 pixel grid 573 lies in column 71 and lands on its edge, 71 * 8 = 568, while 75 lies in
// row 9 and lands on its middle, 9 * 8 + 4 = 76. The pin then stands 11 left of and 16 below the
// snapped place, at (557, 92).
TEST_F(CircuitTest, ABoxSnapsItsPlaceAndCopiesItsPin) {
  CInstance* box = create(obj::cleft, 573, 75);
  EXPECT_EQ(var(box, "x"), 568);
  EXPECT_EQ(var(box, "y"), 76);
  CInstance* pin = pinOf(box, V::p1);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(var(pin, "x"), 557);
  EXPECT_EQ(var(pin, "y"), 92);
  EXPECT_EQ(var(pin, V::flag), 1);
  gm::Set(pin, V::s, 1);
  game.Frames(1);
  EXPECT_EQ(sig(box), 1);
}

TEST_F(CircuitTest, TheAlternativePanelRepeatsTheMainBoxes) {
  constexpr int32_t kTrucont = 91, kTleft = 92, kNizcont = 98;
  CInstance* left = create(obj::cleft, 572, 200);
  gm::CallScript(ksc_Script_CrtNiz, controller, controller);
  ASSERT_EQ(game.Instances(kNizcont).size(), 1u);
  EXPECT_EQ(game.Instances(kTrucont).size(), 6u);
  CInstance* panel = game.Instances(kNizcont)[0];
  CInstance* box = game.Instances(kTleft).at(0);
  EXPECT_EQ(var(pinOf(box, V::p1), "x"), 207);
  EXPECT_EQ(var(pinOf(box, V::p1), "y"), 917);
  game.Frames(1);  // its alarm 1: the relays feed the boxes
  EXPECT_EQ(var(pinOf(panel, V::p, 0), V::o), var(box, V::p1));
  EXPECT_EQ(var(pinOf(box, V::p1), V::w), var(panel, V::p, 0));
  gm::Set(pinOf(left, V::p1), V::s, 1);
  // Two frames, since the signal has several hops: from the main box's pin over the panel's output
  // p[0] to the linked pin and into the panel's box.
  game.Frames(2);
  EXPECT_EQ(sig(box), 1) << "the main box's signal reaches the panel's box";
}

// ReloadID numbers gates and pins anew in order of creation, in two separate series, and leaves
// IDP and sg at the next free number of each.
TEST_F(CircuitTest, NumbersAfterReloadAndPinsFoundByNumber) {
  gm::SetGlobal(G::sg, 1);
  CInstance* loose = create(obj::inp, 50, 50);
  CInstance* andGate = create(obj::andgate, 200, 60);
  CInstance* notGate = create(obj::notgate, 200, 160);
  CInstance* orGate = create(obj::orgate, 300, 60);
  // The old numbers are set against the order of creation: sorted by them, the NOT gate (3) would
  // come before the AND gate (7), and the checks below would fail.
  gm::Set(andGate, V::ID, 7);
  gm::Set(notGate, V::ID, 3);
  gm::Set(loose, V::ID, 40);
  gm::CallScript(ksc_Script_ReloadID, controller, controller);
  EXPECT_EQ(var(andGate, V::ID), 1);
  EXPECT_EQ(var(notGate, V::ID), 2);
  EXPECT_EQ(var(orGate, V::ID), 3);
  EXPECT_EQ(game.Global(G::IDP).Real(), 4);
  EXPECT_EQ(var(loose, V::ID), 1);
  EXPECT_EQ(var(pinOf(andGate, V::p1), V::ID), 2);
  // The loose pin takes 1, the AND gate's pins 2 to 4, the NOT gate's 5 and 6 and the OR gate's 7
  // to 9, which leaves sg at 10.
  EXPECT_EQ(var(pinOf(orGate, V::out), V::ID), 9);
  EXPECT_EQ(game.Global(G::sg).Real(), 10);
  EXPECT_EQ(gm::CallScript(ksc_Script_getIDP, controller, controller, {6}).Real(), pinOf(notGate, V::out)->id);
  EXPECT_EQ(gm::CallScript(ksc_Script_getIDP, controller, controller, {99}).Real(), -4);
  // A number given as text matches no pin, even though pin 6 exists.
  EXPECT_EQ(gm::CallScript(ksc_Script_getIDP, controller, controller, {"6"}).Real(), -4);
  gm::SetGlobal(G::ntest, 12);
  EXPECT_EQ(gm::CallScript(ksc_Script_ININame, controller, controller).Text(), "test12.s");
}

// The clock kits show how a code adds up: two outputs give 16 * 2 = 32, three give 16 * 3 = 48,
// and the fourth box of robot B adds 512, for 560.
TEST_F(CircuitTest, LevelTypeCodesOfSensorKits) {
  struct Kit {
    const char* name;
    // The number is the total of outputs wanted. Outputs the sensor makes itself count towards it,
    // so 0 adds none and leaves the sensor as created.
    std::vector<std::pair<int32_t, int>> sensors;  // sensor object and its output pins
    int boxes;
    double code;
  };
  const Kit kits[] = {
      {"elapsed time, robot A", {{obj::timer, 0}}, 3, 0},
      {"bonus and wall, robot A", {{obj::timer_bonus, 4}, {obj::timer_wall, 4}}, 3, 322},
      {"colour floors, robot B", {{obj::color_timer, 3}}, 4, 513},
      {"clock with two outputs, robot A", {{obj::timer_time1, 2}}, 3, 32},
      {"clock with three outputs, robot B", {{obj::timer_time1, 3}}, 4, 16 * 3 + 512},
      {"two buttons, robot A", {{obj::timer_btn, 1}, {obj::timer_btn, 1}}, 3, 8},
      {"fuel", {{obj::timer_fuel, 3}}, 3, 128},
  };
  static const gm::BuiltIn instance_destroy{"instance_destroy"};
  const int32_t boxObjects[] = {obj::cleft, obj::cright, obj::cjet, obj::cnup};
  for (const Kit& kit : kits) {
    SCOPED_TRACE(kit.name);
    // Pins, sensors and boxes of the kit before must go, or they would count in this kit's code.
    for (int32_t object : {obj::inp, obj::timer, obj::controllers})
      for (CInstance* i : game.Instances(object)) destroy(i);
    for (auto [object, pins] : kit.sensors) {
      CInstance* sensor = create(object, 8, 8);
      int own = 0;  // the outputs the sensor made itself
      // A sensor's output holds the sensor's id in w, which is how its own pins are told from
      // others; the pins added below are tied to it in the same way.
      for (CInstance* pin : game.Instances(obj::inp)) own += var(pin, V::w) == sensor->id ? 1 : 0;
      for (int k = own; k < pins; ++k) gm::Set(create(obj::inp, 44, 100 + 8 * k), V::w, Val(sensor->id));
    }
    for (int b = 0; b < kit.boxes; ++b) create(boxObjects[b], 572, 40 + 32 * b);
    game.Frames(1);  // the code is asked for in a later frame than the one the sensors came in
    EXPECT_EQ(gm::CallScript(ksc_Script_getTpc, controller, controller).Real(), kit.code);
    // Linking a wire (a sensor's output to a box's input) does not change the code.
    std::vector<CInstance*> pins = game.Instances(obj::inp);
    if (pins.size() >= 2) {
      // The oldest pin is a sensor's output and the newest a box's input. Linking overwrites the
      // input's w with a pin's id, which must not be taken for a sensor's.
      link(pins.front(), pins.back());
      EXPECT_EQ(gm::CallScript(ksc_Script_getTpc, controller, controller).Real(), kit.code);
    }
  }
}

}  // namespace
}  // namespace circuit_test
