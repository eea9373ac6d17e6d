// The clock sensor: its number of outputs by room, the rows of its pins, the count of run seconds its
// outputs form, and the stop that clears it.
#include <cmath>

#include "tests/Game/game/CircuitFixture.h"

SValue* ksc_Script_timerT(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

namespace circuit_test {
namespace {

constexpr int32_t kRoomThreeOutputs = 20;  // ep3_6

class ClockTest : public CircuitTest {
 protected:
  double timerT(double room) { return gm::CallScript(ksc_Script_timerT, controller, controller, {room}).Real(); }
  // The clock's pin rows after its outputs are made again for T outputs.
  std::vector<double> rows(CInstance* clock, int outputs) {
    gm::Set(clock, V::T, outputs);
    userEvent(clock, 11);
    std::vector<double> out;
    for (int k = 0; k < outputs; ++k) {
      CInstance* pin = pinOf(clock, V::p, k);
      EXPECT_NE(pin, nullptr);
      if (!pin) return out;
      EXPECT_EQ(var(pin, "x"), 80);
      EXPECT_EQ(var(pin, V::w), clock->id);
      out.push_back(var(pin, "y"));
    }
    return out;
  }
};

TEST_F(ClockTest, OutputsByRoom) {
  const struct {
    double room;
    double outputs;
  } cases[] = {{18, 2}, {20, 3}, {25, 2}, {30, 2}, {31, 2}, {40, 2}, {53, 2}, {16, 1}, {4, 1}, {71, 1}, {18.9, 2}, {19, 1}};
  for (const auto& c : cases) EXPECT_EQ(timerT(c.room), c.outputs) << "room " << c.room;
  gm::SetGlobal(G::set_timer, 3);
  EXPECT_EQ(timerT(70), 3) << "the editor's test room follows the loaded level type";
  EXPECT_EQ(timerT(71), 1) << "a downloaded level does not";
  gm::SetGlobal(G::set_timer, 0);
}

TEST_F(ClockTest, OneOutputInAnOrdinaryLevel) {
  CInstance* clock = create(obj::timer_time1, 44, 144);
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(var(clock, V::T), 1);
  EXPECT_EQ(var(clock, "x"), 44);
  EXPECT_EQ(var(clock, V::time), -1);
  CInstance* pin = pinOf(clock, V::p, 0);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(var(pin, "x"), 80);
  EXPECT_EQ(var(pin, "y"), 156);
  EXPECT_EQ(var(pin, V::w), clock->id);
  EXPECT_EQ(pinOf(clock, V::p, 1), nullptr) << "no second output is made";
  pressKey(kSpace);
  EXPECT_GT(gm::Get(clock, gm::Var("alarm"), 0).Real(), 0);
  EXPECT_LT(gm::Get(clock, gm::Var("alarm"), 1).Real(), 0) << "the 2 s alarm is never armed";
}

TEST_F(ClockTest, PinRowsForEachCountAndPlace) {
  // Where the clock's Create ran: moved to (44, 144) by the board, or made by the level loader at (8, 136).
  CInstance* moved = create(obj::timer_time1, 44, 144);
  CInstance* loaded = create(obj::timer_time1, 8, 136);
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(var(loaded, "x"), 44);
  EXPECT_EQ(rows(moved, 1), (std::vector<double>{156}));
  EXPECT_EQ(rows(moved, 2), (std::vector<double>{204, 116}));
  EXPECT_EQ(rows(moved, 3), (std::vector<double>{212, 140, 68}));
  EXPECT_EQ(rows(loaded, 1), (std::vector<double>{148}));
  EXPECT_EQ(rows(loaded, 2), (std::vector<double>{196, 108}));
  EXPECT_EQ(rows(loaded, 3), (std::vector<double>{204, 132, 60}));
}

// A level room holding a three-output clock.
class ClockRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.DrawFrames(false);
    ASSERT_TRUE(game.Start(kRoomThreeOutputs));
    ASSERT_EQ(game.Instances(obj::timer_time1).size(), 1u);
    clock = game.Instances(obj::timer_time1)[0];
    ASSERT_EQ(gm::Get(clock, V::T).Real(), 3);
  }
  double output(int k) {
    CInstance* pin = CircuitTest::find(gm::Get(clock, V::p, k));
    return pin ? gm::Get(pin, V::s).Real() : -1;
  }
  void press(int32_t key) {
    game.KeyDown(key);
    game.Frames(1);
    game.KeyUp(key);
  }
  // Runs steps first..last of a run (the start frame's Step is step 1) and checks the count on the way.
  void expectCount(int first, int last) {
    for (int step = first; step <= last; ++step) {
      if (step > first) game.Frames(1);
      int m = ((step - 1) / 30) % 8;
      for (int k = 0; k < 3; ++k) ASSERT_EQ(output(k), (m >> k) & 1) << "output " << k << " in step " << step;
    }
  }

  GameHarness game;
  CInstance* clock = nullptr;
};

TEST_F(ClockRunTest, OutputsCountRunSecondsModuloEight) {
  for (int k = 0; k < 3; ++k) EXPECT_EQ(output(k), 0);
  press(kSpace);  // step 1
  EXPECT_NEAR(gm::Get(clock, V::time).Real(), 1 + 0.0333333333333333, 1e-9) << "the clock starts at 1, one step on";
  expectCount(1, 8 * 30 + 45);
}

TEST_F(ClockRunTest, AStopClearsTheCountAndTheNextRunStartsFromZero) {
  press(kSpace);
  game.Frames(100);
  ASSERT_EQ(output(0) + output(1), 2);
  press(kZero);
  EXPECT_EQ(gm::Get(clock, V::time).Real(), -1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(gm::Get(clock, gm::Var("alarm"), k).Real(), -1);
  game.Frames(1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(output(k), 0) << "output " << k;
  game.Frames(90);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(output(k), 0) << "stopped, nothing toggles";
  press(kSpace);
  expectCount(1, 125);
}

TEST_F(ClockRunTest, AnExitReachedFreezesTheClockButNotTheOutputs) {
  CInstance* toolbar = game.Instances(obj::nord).empty() ? nullptr : game.Instances(obj::nord)[0];
  if (!toolbar) {
    static const gm::BuiltIn instance_create{"instance_create"};
    toolbar = CircuitTest::find(instance_create(clock, clock, {3040, 1872, obj::nord}));
  }
  ASSERT_NE(toolbar, nullptr);
  press(kSpace);
  game.Frames(44);  // step 45
  // The bar's completion circle would take the game to the completion room in its 26th draw.
  gm::Set(toolbar, gm::Var("visible"), 0);
  gm::Set(toolbar, V::completed, 1);
  double at = gm::Get(clock, V::time).Real();
  EXPECT_NEAR(at, 1 + 45 * 0.0333333333333333, 1e-9);
  game.Frames(16);  // step 61
  EXPECT_EQ(gm::Get(clock, V::time).Real(), at);
  EXPECT_EQ(output(0), 0);
  EXPECT_EQ(output(1), 1);
}

}  // namespace
}  // namespace circuit_test
