// Circuit text: its encoding, the copy dialog, a paste that rebuilds the circuit after the restart, and a
// text of another kind of level refused with its message.
#include "Game/LevelPlay/LevelPlay.h"
#include "Host/Dialogs/Dialogs.h"
#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {
namespace {

constexpr int32_t kCtrl = 17;
constexpr int32_t kKeyC = 67;
constexpr int32_t kKeyV = 86;

TEST(CircuitTextForm, LinesJoinedByCarriageReturnsInBase64) {
  // "[A]\rk=1\r" and "[A]\rk=12\r"
  EXPECT_EQ(CircuitText_Encode("[A]\r\nk=1\r\n"), "W0FdDWs9MQ0=");
  EXPECT_EQ(CircuitText_Encode("[A]\r\nk=12"), "W0FdDWs9MTIN");
  EXPECT_EQ(CircuitText_Decode("W0FdDWs9MQ0="), "[A]\rk=1\r");
  EXPECT_EQ(CircuitText_Decode("W0FdDWs9MTIN and what follows a blank"), "[A]\rk=12\r");
  EXPECT_EQ(CircuitText_Decode("W0Fd AAAA"), "[A]");
  EXPECT_EQ(CircuitText_Decode("AEFB"), "") << "the text ends at its first zero byte";
  CircuitPlan plan;
  CircuitPlan_Read(CircuitText_Decode(CircuitText_Encode("[MAIN]\r\ntpc=64\r\nmaxgid=0\r\n")).c_str(), &plan);
  EXPECT_EQ(plan.tpc, 64);
}

class CircuitTextTest : public CircuitTest {
 protected:
  // The level as its start makes it, board included, so that a circuit exported here numbers its pins as
  // the restarted level does.
  void SetUp() override {
    ASSERT_TRUE(game.Start(kLevelRoom));
    controller = game.Instances(obj::cnt).at(0);
    Dialogs_ClearQueue();
    gm::SetGlobal(G::ntest, 8);
  }
  void TearDown() override { Dialogs_ClearQueue(); }
  void ctrlKey(int32_t key) {
    game.KeyDown(kCtrl);
    pressKey(key);
    game.KeyUp(kCtrl);
    game.Frames(1);
  }
  // Two gates on the board of a level of robot A: the AND gate's output into the NOT gate.
  void twoGates() {
    CInstance* a = create(obj::andgate, 200, 104);
    CInstance* n = create(obj::notgate, 320, 104);
    link(pinOf(a, V::out), pinOf(n, V::p1));
  }
  // Runs frames until the level has restarted and loaded (a new controller).
  void untilRestarted() {
    for (int i = 0; i < 10 && !game.Instances(obj::cnt).empty() && game.Instances(obj::cnt)[0] == controller; ++i)
      game.Frames(1);
    ASSERT_FALSE(game.Instances(obj::cnt).empty());
    controller = game.Instances(obj::cnt)[0];
    game.Frames(2);
  }
  std::string exported() { return gm::Get(controller, V::z64).Text(); }
};

TEST_F(CircuitTextTest, CopyAndPasteRoundTrip) {
  twoGates();
  ctrlKey(kKeyC);
  DialogShown shown = Dialogs_LastShown();
  EXPECT_EQ(shown.text, "Copy this text (Ctrl-A, Ctrl-C).");
  std::string text = exported();
  EXPECT_EQ(shown.defaultText, text);
  CircuitPlan plan;
  CircuitPlan_Read(CircuitText_Decode(text).c_str(), &plan);
  EXPECT_EQ(plan.tpc, 0) << "no sensor output used, robot A's three control boxes";
  EXPECT_EQ(plan.gates.size(), 2u);

  DialogAnswer typed;
  typed.text = text;
  Dialogs_QueueAnswer(typed);
  Dialogs_QueueAnswer(DialogAnswer{});  // Yes to overwriting the board
  ctrlKey(kKeyV);
  untilRestarted();
  EXPECT_EQ(Dialogs_LastShown().text, "The previous circuit will be overwritten. Proceed?");
  auto gates = game.Instances(obj::GATE_P);
  ASSERT_EQ(gates.size(), 2u);
  EXPECT_EQ(gates[0]->object_index, obj::andgate);
  EXPECT_EQ(gates[1]->object_index, obj::notgate);
  EXPECT_EQ(var(pinOf(gates[0], V::out), V::o), var(gates[1], V::p1));
  EXPECT_EQ(var(pinOf(gates[1], V::p1), V::w), var(gates[0], V::out));
  EXPECT_EQ(var(controller, V::b64), 1);
  EXPECT_EQ(gm::Global(G::Z64).Text(), "");
}

TEST_F(CircuitTextTest, ATextOfAnotherKindOfLevelIsRefused) {
  for (const char* doc : {"[MAIN]\r\ntpc=64\r\nmaxgid=1\r\n[GATE1]\r\nobjname=orgate\r\nx=100\r\ny=100\r\n",
                          "[MAIN]\r\ntpc=nan\r\nmaxgid=1\r\n[GATE1]\r\nobjname=orgate\r\nx=100\r\ny=100\r\n",
                          "[MAIN]\r\nmaxgid=1\r\n[GATE1]\r\nobjname=orgate\r\nx=100\r\ny=100\r\n"}) {
    gm::SetGlobal(G::Z64, Val(CircuitText_Encode(doc)));
    static const gm::BuiltIn room_restart{"room_restart"};
    room_restart(controller, controller);
    untilRestarted();
    EXPECT_EQ(Dialogs_LastShown().text, "Level type unsupported!") << doc;
    EXPECT_TRUE(game.Instances(obj::GATE_P).empty()) << doc;
    EXPECT_EQ(var(controller, V::b64), 0);
    EXPECT_EQ(gm::Global(G::Z64).Text(), "");
  }
}

TEST_F(CircuitTextTest, APasteOnAnEmptyBoardRestartsAtOnce) {
  DialogAnswer typed;
  typed.text = CircuitText_Encode("[MAIN]\r\ntpc=0\r\nmaxgid=1\r\n[GATE1]\r\nobjname=xorgate\r\nx=200\r\ny=104\r\n");
  Dialogs_QueueAnswer(typed);
  ctrlKey(kKeyV);
  untilRestarted();
  EXPECT_EQ(Dialogs_LastShown().text, "Enter circuit text:");
  auto gates = game.Instances(obj::GATE_P);
  ASSERT_EQ(gates.size(), 1u);
  EXPECT_EQ(gates[0]->object_index, obj::xorgate);
}

// Two gates pasted onto one place far off the board, or at a place that is no number: the load comes
// back at once with both on the board (or at -4, the place of a missing key), the second pushed clear of
// the first, and both with finite boxes.
TEST_F(CircuitTextTest, APasteFarOffTheBoardLoadsOnTheBoard) {
  struct Case {
    const char* place;
    double x, y;  // the first gate, snapped
  } cases[] = {{"1e308", 620, 300}, {"-1e308", 12, 12}, {"inf", -4, -4}, {"nan", -4, -4}};
  for (const Case& c : cases) {
    std::string doc = "[MAIN]\r\ntpc=0\r\nmaxgid=2\r\n";
    for (const char* gate : {"[GATE1]\r\nobjname=andgate", "[GATE2]\r\nobjname=orgate"})
      doc += std::string(gate) + "\r\nx=" + c.place + "\r\ny=" + c.place + "\r\n";
    gm::SetGlobal(G::Z64, Val(CircuitText_Encode(doc)));
    static const gm::BuiltIn room_restart{"room_restart"};
    room_restart(controller, controller);
    untilRestarted();
    auto gates = game.Instances(obj::GATE_P);
    ASSERT_EQ(gates.size(), 2u) << c.place;
    EXPECT_EQ(var(gates[0], "x"), c.x) << c.place;
    EXPECT_EQ(var(gates[0], "y"), c.y) << c.place;
    EXPECT_GT(var(gates[1], "x"), c.x) << c.place;
    EXPECT_GT(var(gates[1], "y"), c.y) << c.place;
    for (CInstance* g : gates) {
      EXPECT_LT(var(g, "x"), 1000) << c.place;
      EXPECT_LT(var(g, "bbox_right"), 1000) << c.place;
      EXPECT_GT(var(g, "bbox_left"), -100) << c.place;
    }
  }
}

}  // namespace
}  // namespace circuit_test
