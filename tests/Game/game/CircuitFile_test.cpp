// The circuit file: the file of a known board byte for byte, a load that rebuilds the same board, and
// documents from outside (an edited file) that may build nothing but gates.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Game/LevelPlay/LevelPlay.h"
#include "engine/core/Files/FileAccess.h"
#include "tests/Game/game/CircuitFixture.h"

namespace circuit_test {
namespace {

constexpr int32_t kLevel = 7;

std::string savePath() { return std::string(GetSaveDirectory()) + "test" + std::to_string(kLevel) + ".s"; }

std::string readSaved() {
  std::ifstream in(savePath(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeSaved(const std::string& text) {
  std::filesystem::create_directories(GetSaveDirectory());
  std::ofstream(savePath(), std::ios::binary) << text;
}

class CircuitFileTest : public CircuitTest {
 protected:
  void SetUp() override {
    CircuitTest::SetUp();
    gm::SetGlobal(G::ntest, kLevel);
  }
  // Robot A's boxes and the elapsed-time sensor, as a level of that kind starts.
  void board() {
    for (int32_t box : {obj::cjet, obj::cright, obj::cleft}) boxes.push_back(create(box, 572, 100));
    sensor = create(obj::timer, 8, 8);
  }
  // The sensor's first output through an AND gate and a NOT gate to the right box; the AND gate's
  // free input carries a high signal, and the NOT gate's output and the box it feeds carry the high
  // signal that gate gives.
  void circuit() {
    andGate = create(obj::andgate, 200, 104);
    notGate = create(obj::notgate, 320, 104);
    link(pinOf(sensor, V::p, 0), pinOf(andGate, V::p1));
    link(pinOf(andGate, V::out), pinOf(notGate, V::p1));
    link(pinOf(notGate, V::out), pinOf(boxes[1], V::p1));
    gm::Set(pinOf(andGate, V::p2), V::s, 1);
    gm::Set(pinOf(notGate, V::out), V::s, 1);
    gm::Set(pinOf(boxes[1], V::p1), V::s, 1);
  }
  void save() { userEvent(controller, 0); }
  void load() {
    userEvent(controller, 1);
    game.Frames(1);  // the re-link (alarm 11)
  }
  std::vector<CInstance*> gates() { return game.Instances(obj::GATE_P); }

  std::vector<CInstance*> boxes;
  CInstance* sensor = nullptr;
  CInstance* andGate = nullptr;
  CInstance* notGate = nullptr;
};

// Sections newest first, keys newest first; pins numbered by creation: the boxes' 1-3, the sensor's
// 4-10, the AND gate's 11-13, the NOT gate's 14-15.
constexpr const char* kKnownBoard =
    "[ON]\r\nmaxnum=15\r\nID2=1\r\nID12=1\r\nID15=1\r\n"
    "[GATE1]\r\nouto=14\r\np1w=4\r\nobjname=andgate\r\nID=1\r\ny=108\r\nx=204\r\nobject=23\r\n"
    "[GATE2]\r\nouto=2\r\np1w=13\r\nobjname=notgate\r\nID=2\r\ny=108\r\nx=324\r\nobject=24\r\n"
    "[MAIN]\r\nmaxgid=2\r\ncright=15\r\ngates=2\r\n";

TEST_F(CircuitFileTest, TheFileOfAKnownBoard) {
  board();
  circuit();
  save();
  EXPECT_EQ(readSaved(), kKnownBoard);
}

TEST_F(CircuitFileTest, ABoardWithoutGates) {
  board();
  save();
  EXPECT_EQ(readSaved(), "[ON]\r\nmaxnum=0\r\n[MAIN]\r\nmaxgid=0\r\ngates=0\r\n");
  load();
  EXPECT_TRUE(gates().empty());
}

TEST_F(CircuitFileTest, TheLoadRebuildsTheBoardAndSavesItAgainUnchanged) {
  board();
  writeSaved(kKnownBoard);
  load();
  ASSERT_EQ(gates().size(), 2u);
  CInstance* a = gates()[0];
  CInstance* n = gates()[1];
  ASSERT_EQ(a->object_index, obj::andgate);
  ASSERT_EQ(n->object_index, obj::notgate);
  EXPECT_EQ(var(a, "x"), 204);
  EXPECT_EQ(var(n, "x"), 324);
  CInstance* source = pinOf(sensor, V::p, 0);
  EXPECT_EQ(var(source, V::o), var(a, V::p1));
  EXPECT_EQ(var(pinOf(a, V::p1), V::w), source->id);
  EXPECT_EQ(var(pinOf(a, V::out), V::o), var(n, V::p1));
  EXPECT_EQ(var(pinOf(n, V::p1), V::w), var(a, V::out));
  EXPECT_EQ(var(pinOf(n, V::out), V::o), var(boxes[1], V::p1));
  EXPECT_EQ(var(pinOf(boxes[1], V::p1), V::w), var(n, V::out));
  EXPECT_EQ(sig(pinOf(a, V::p2)), 1);
  EXPECT_EQ(var(pinOf(a, V::p2), V::S), 1);
  EXPECT_EQ(var(pinOf(boxes[0], V::p1), V::w), -4) << "the jet box was saved unlinked";
  EXPECT_EQ(gm::Global(G::IDP).Real(), 3);
  save();
  EXPECT_EQ(readSaved(), kKnownBoard);
}

TEST_F(CircuitFileTest, NoFileLoadsNothingAndSetsNoRelink) {
  board();
  load();
  EXPECT_TRUE(gates().empty());
  EXPECT_EQ(var(controller, "alarm"), -1);
}

// An edited file may name any resource, any count and any number: only the five gate objects are built,
// counts stop at their bounds, and numbers that are not finite fall back to their defaults.
TEST(CircuitPlan, OutsideDocumentsBuildOnlyGates) {
  struct Case {
    const char* text;
    size_t gates;
    int32_t refused;
    int32_t maxgid;
  } cases[] = {
      {"[MAIN]\r\nmaxgid=3\r\n[GATE1]\r\nobjname=cnt\r\n[GATE2]\r\nobjname=r_title\r\n[GATE3]\r\nobjname=orgate\r\n", 1, 2, 3},
      {"[MAIN]\r\nmaxgid=1e12\r\n[GATE7]\r\nobjname=dubler\r\n", 1, 0, kCircuitMaxGates},
      {"[MAIN]\r\nmaxgid=inf\r\n[GATE1]\r\nobjname=xorgate\r\n", 0, 0, 0},
      {"[MAIN]\r\nmaxgid=nan\r\n[GATE0]\r\nobjname=xorgate\r\n", 1, 0, 0},
      {"[MAIN]\r\nmaxgid=-5\r\n[GATE0]\r\nobjname=xorgate\r\n", 0, 0, 0},
      {"[MAIN]\r\nmaxgid=1.9\r\n[GATE1]\r\nobjname=notgate\r\n", 1, 0, 1},
      {"garbage without sections", 0, 0, 0},
  };
  for (const Case& c : cases) {
    CircuitPlan plan;
    CircuitPlan_Read(c.text, &plan);
    EXPECT_EQ(plan.gates.size(), c.gates) << c.text;
    EXPECT_EQ(plan.refused, c.refused) << c.text;
    EXPECT_EQ(plan.maxgid, c.maxgid) << c.text;
    for (const CircuitGate& g : plan.gates) EXPECT_TRUE(g.object >= obj::xorgate && g.object <= obj::dubler);
  }
  CircuitPlan plan;
  CircuitPlan_Read("[GATE0]\r\nobjname=andgate\r\nx=nan\r\ny=-inf\r\np1w=inf\r\n[ON]\r\nmaxnum=1e300\r\nID4000=1\r\nID4001=1\r\n", &plan);
  ASSERT_EQ(plan.gates.size(), 1u);
  EXPECT_EQ(plan.gates[0].x, -4);
  EXPECT_EQ(plan.gates[0].y, -4);
  EXPECT_EQ(plan.gates[0].p1w, -4);
  EXPECT_EQ(plan.maxnum, kCircuitMaxPins);
  EXPECT_EQ(plan.high, std::vector<int32_t>{kCircuitMaxPins});
  CircuitPlan_Read("[MAIN]\r\ntpc=nan\r\n", &plan);
  EXPECT_EQ(plan.tpc, -1) << "a tpc that is no number matches no level";
}

// A gate's given place is held to the board (608 x 288 from (8, 8)); a missing or non-finite one is -4.
TEST(CircuitPlan, GatePlacesAreHeldToTheBoard) {
  struct Case {
    const char* x;
    const char* y;
    double gx, gy;
  } cases[] = {{"1e308", "1e308", 616, 296}, {"-1e308", "-1e308", 8, 8}, {"1e30", "-3", 616, 8},
               {"inf", "-inf", -4, -4},      {"nan", "200", -4, 200},    {"300", "100", 300, 100},
               {"-4", "1e308", -4, 296},     {nullptr, "7.5", -4, 8}};
  for (const Case& c : cases) {
    std::string doc = "[MAIN]\r\nmaxgid=1\r\n[GATE1]\r\nobjname=andgate\r\n";
    if (c.x) doc += std::string("x=") + c.x + "\r\n";
    doc += std::string("y=") + c.y + "\r\n";
    CircuitPlan plan;
    CircuitPlan_Read(doc.c_str(), &plan);
    ASSERT_EQ(plan.gates.size(), 1u) << doc;
    EXPECT_EQ(plan.gates[0].x, c.gx) << doc;
    EXPECT_EQ(plan.gates[0].y, c.gy) << doc;
  }
}

TEST_F(CircuitFileTest, AnEditedFileNamingOtherObjectsCreatesNothing) {
  board();
  auto total = [&] {
    size_t n = 0;
    for (int32_t object = 0; object < 126; ++object)
      for (CInstance* i : game.Instances(object)) n += i->object_index == object ? 1 : 0;
    return n;
  };
  size_t before = total();
  writeSaved("[MAIN]\r\nmaxgid=1e12\r\n[GATE1]\r\nobjname=cnt\r\nx=0\r\ny=0\r\n[GATE2]\r\nobjname=fail\r\n"
             "[ON]\r\nmaxnum=inf\r\n");
  load();
  EXPECT_EQ(game.Instances(obj::cnt).size(), 1u);
  EXPECT_TRUE(game.Instances(obj::fail).empty());
  EXPECT_TRUE(gates().empty());
  EXPECT_EQ(total(), before);
}

}  // namespace
}  // namespace circuit_test
