// The player's circuit work with the mouse: gates taken from the tool bar and dropped on the grid, wires
// from a sensor through a gate to a control box, the reach of a press exact to the pixel, dragging, the
// remove tool and the deleter's wire cut, and a press during a run.
#include "engine/core/DataStructures/DS_Handles.h"
#include "tests/Game/game/BoardFixture.h"

namespace circuit_test {
namespace {

class WireToolTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    setUpBoard();
  }
  // An AND gate placed at (200, 120): snapped to (204, 124), inputs at (173, 109) and (173, 141),
  // output at (237, 125).
  CInstance* andGate() {
    place(kAnd, 200, 120);
    CInstance* g = newest(obj::andgate);
    EXPECT_NE(g, nullptr);
    return g;
  }
  // A right control box: its input pin at (557, 156).
  CInstance* rightBox() { return create(obj::cright, 572, 136); }
};

TEST_F(WireToolTest, AGateFromTheBarIsWiredFromASensorToABox) {
  double idp = game.Global(G::IDP).Real();
  CInstance* gate = andGate();
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(px(gate), 204);
  EXPECT_EQ(py(gate), 124);
  EXPECT_EQ(var(gate, V::ID), idp) << "the placed gate takes the next gate number";
  EXPECT_EQ(game.Global(G::IDP).Real(), idp + 1);
  EXPECT_EQ(var(bar, V::T), -1) << "a placement uses up the pick";

  CInstance* box = rightBox();
  CInstance* source = sensorPin(4);  // (44, 116)
  CInstance* in1 = pinOf(gate, V::p1);
  CInstance* in2 = pinOf(gate, V::p2);
  CInstance* out = pinOf(gate, V::out);
  CInstance* boxPin = pinOf(box, V::p1);
  clickOn(source);
  EXPECT_EQ(var(tool, V::INP), source->id);
  EXPECT_EQ(var(source, V::T), source->id);
  clickOn(in1);
  EXPECT_EQ(var(tool, V::INP), -4);
  EXPECT_EQ(var(source, V::T), -4);
  EXPECT_TRUE(linked(source, in1));
  clickOn(out);
  clickOn(boxPin);
  EXPECT_TRUE(linked(out, boxPin));

  // Signals flow through the wires: the sensor's output and the other input high light the box.
  gm::Set(in2, V::s, 1);
  gm::Set(source, V::s, 1);
  game.Frames(3);
  EXPECT_EQ(sig(boxPin), 1);
  EXPECT_EQ(var(box, V::s), 1);
}

TEST_F(WireToolTest, PressesReachExactlyFortyTwoPixels) {
  CInstance* gate = andGate();
  CInstance* source = sensorPin(4);  // (44, 116)
  CInstance* in2 = pinOf(gate, V::p2);  // (173, 141)
  click(44 + 43, 116);
  EXPECT_EQ(var(tool, V::INP), -4) << "43 px from an output pin starts nothing";
  click(44 + 42, 116);
  EXPECT_EQ(var(tool, V::INP), source->id) << "42 px starts a wire";
  click(173 - 42, 141);
  EXPECT_EQ(var(in2, V::w), -4) << "42 px from an unfed input pin does not finish it";
  EXPECT_EQ(var(tool, V::INP), -4) << "and the selection ends";
  click(44, 116);
  click(173 - 41, 141);
  EXPECT_TRUE(linked(source, in2)) << "41 px finishes it";
}

TEST_F(WireToolTest, PickingAWiredOutputCutsItsWireAndAnotherOutputSwitches) {
  CInstance* gate = andGate();
  CInstance* a = sensorPin(4);
  CInstance* b = sensorPin(2);  // (44, 196)
  CInstance* in1 = pinOf(gate, V::p1);
  clickOn(a);
  clickOn(in1);
  ASSERT_TRUE(linked(a, in1));
  gm::Set(a, V::s, 1);
  game.Frames(2);
  ASSERT_EQ(sig(in1), 1);
  clickOn(a);
  EXPECT_EQ(var(a, V::o), -4) << "the wire is cut at the pick";
  EXPECT_EQ(var(in1, V::w), -4);
  EXPECT_EQ(sig(in1), 0);
  EXPECT_FALSE(game.Instances(obj::pcut).empty()) << "the cut effect plays along the old wire";
  clickOn(b);
  EXPECT_EQ(var(tool, V::INP), b->id) << "another output pin becomes the pending one";
  EXPECT_EQ(var(a, V::T), -4);
  clickOn(b);
  EXPECT_EQ(var(tool, V::INP), b->id) << "the pending pin picked again stays picked";
  click(400, 250);
  EXPECT_EQ(var(tool, V::INP), -4) << "a press away from every pin ends the selection";
}

TEST_F(WireToolTest, AWireThatCannotBeRoutedLinksNothingAndFreesItsOldRoute) {
  CInstance* gate = andGate();
  CInstance* a = sensorPin(4);
  CInstance* in1 = pinOf(gate, V::p1);
  CInstance* in2 = pinOf(gate, V::p2);
  clickOn(a);
  clickOn(in1);
  int32_t firstRoute = gm::Get(a, V::path).Int();
  ASSERT_NE(DS_ListAt(firstRoute), nullptr);
  // The pick cuts the wire; finishing on the other input routes again and frees the old route.
  clickOn(a);
  clickOn(in2);
  ASSERT_TRUE(linked(a, in2));
  EXPECT_EQ(DS_ListAt(firstRoute), nullptr) << "the replaced route list is freed";
  // A NOT gate's input (372, 205) one pixel from an OR gate's output (373, 205): every cell around it is
  // blocked, so no route reaches it; no link, no message.
  CInstance* walled = pinOf(create(obj::notgate, 400, 200), V::p1);
  create(obj::orgate, 340, 200);
  ASSERT_EQ(px(walled), 372);
  clickOn(a);
  clickOn(walled);
  EXPECT_EQ(var(walled, V::w), -4);
  EXPECT_EQ(var(a, V::o), -4);
  EXPECT_EQ(var(a, V::path), -1);
  EXPECT_EQ(var(a, V::T), -4);
}

TEST_F(WireToolTest, AGateIsDraggedAndDroppedWithItsWiresRerouted) {
  CInstance* gate = andGate();
  CInstance* a = sensorPin(4);
  CInstance* in1 = pinOf(gate, V::p1);
  clickOn(a);
  clickOn(in1);
  ASSERT_TRUE(linked(a, in1));
  game.MouseMove(204, 124);
  game.MouseDown(1);
  game.Frames(1);
  EXPECT_EQ(var(gate, V::T), 1) << "grabbed";
  EXPECT_EQ(var(a, V::C), 0) << "its wires vanish while it is dragged";
  game.MouseMove(300, 200);
  game.Frames(2);
  EXPECT_EQ(px(gate), 300);
  game.MouseUp(1);
  game.Frames(1);
  EXPECT_EQ(var(gate, V::T), 0);
  EXPECT_EQ(px(gate), 300);
  EXPECT_EQ(py(gate), 204);
  EXPECT_EQ(px(in1), 269);
  EXPECT_TRUE(linked(a, in1)) << "the wire is routed to the pin's new place";
  double last = var(a, V::C);
  EXPECT_EQ(var(a, V::cx, last), 43) << "the wire ends in the source pin's own cell";
  EXPECT_EQ(var(a, V::cy, 0), 187) << "and starts in the fed pin's cell";
}

TEST_F(WireToolTest, NoGrabWithAPendingPinOrTheRemoveToolPicked) {
  CInstance* gate = andGate();
  click(44, 116);
  click(204, 124);
  EXPECT_EQ(var(gate, V::T), 0) << "a pending pin keeps the gate from being grabbed";
  click(iconX(kRemove), kIconY);
  ASSERT_EQ(var(bar, V::T), kRemove);
  click(204, 124);
  EXPECT_TRUE(game.Instances(obj::andgate).empty()) << "the press grabs nothing: the gate is removed instead";
  EXPECT_EQ(game.Instances(obj::inp).size(), 7u) << "with its pins; the sensor's stay";
}

TEST_F(WireToolTest, TheRemoveToolRemovesAGateAndCutsAWireUnderIt) {
  CInstance* gate = andGate();
  CInstance* box = rightBox();
  CInstance* a = sensorPin(4);
  CInstance* boxPin = pinOf(box, V::p1);
  clickOn(a);
  clickOn(pinOf(gate, V::p1));
  clickOn(pinOf(gate, V::out));
  clickOn(boxPin);
  // A deleter dropped on a point of the sensor's wire, away from the gate, cuts that wire only.
  double midX = var(a, V::cx, 2), midY = var(a, V::cy, 2);
  place(kRemove, static_cast<int32_t>(midX), static_cast<int32_t>(midY));
  game.Frames(2);
  EXPECT_EQ(var(a, V::o), -4);
  ASSERT_EQ(game.Instances(obj::andgate).size(), 1u);
  EXPECT_TRUE(linked(pinOf(gate, V::out), boxPin));
  // On the gate's body (nearest to its lower input, so the press starts no wire): gone with its pins,
  // the box's wire cut.
  place(kRemove, 204, 136);
  game.Frames(1);
  EXPECT_TRUE(game.Instances(obj::andgate).empty());
  EXPECT_EQ(var(boxPin, V::w), -4);
  EXPECT_FALSE(game.Instances(obj::gcut).empty());
}

TEST_F(WireToolTest, DuringARunAPressDropsThePendingPinAndOpensTheStopPopUp) {
  CInstance* a = sensorPin(4);
  clickOn(a);
  ASSERT_EQ(var(tool, V::INP), a->id);
  pressKey(32);  // Space starts the run
  game.Frames(1);
  click(300, 150);
  EXPECT_EQ(var(tool, V::INP), -4);
  EXPECT_EQ(var(a, V::T), -4);
  ASSERT_EQ(game.Instances(obj::gsStop).size(), 1u);
  EXPECT_EQ(px(game.Instances(obj::gsStop)[0]), 300);
  click(500, 250);
  EXPECT_TRUE(game.Instances(obj::gsStop).empty()) << "a press elsewhere closes the pop-up and opens no second one";
  clickOn(a);
  EXPECT_EQ(var(tool, V::INP), -4) << "no wire can be started during a run";
}

TEST_F(WireToolTest, ThePushButtonStripTakesNoBoardPresses) {
  create(obj::timer_btn, 44, 144);
  CInstance* gate = andGate();
  click(54, 124);  // inside the strip (x < 55): the press is the buttons'
  EXPECT_EQ(var(tool, V::INP), -4);
  game.MouseMove(204, 124);
  game.MouseDown(1);
  game.Frames(1);
  EXPECT_EQ(var(gate, V::T), 1) << "right of the strip a press still grabs";
}

TEST_F(WireToolTest, WhileTheLevelViewIsLargeTheBoardTakesNoPresses) {
  boardLarge(false);
  click(44, 116);
  EXPECT_EQ(var(tool, V::INP), -4);
}

}  // namespace
}  // namespace circuit_test
