// Every hand-made level room that has a layout (Game/Data/levels/<room>.txt) is played with its stored
// solution (tests/Game/levels/<room>.cir, a circuit file with the expected result in a RESULT section): the
// robot reaches the goal, the run's result is the stored one and the completion screen follows. The same
// room with an empty board is not completed. A level with a special exit has a second solution that takes
// it. The first level of each episode is also compared with a reviewed picture of its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "Game/Circuit/Circuit.h"
#include "Game/Harness/GameHarness.h"
#include "engine/core/Files/FileAccess.h"
#include "support/GoldenImage.h"
#include "support/TestSupport.h"

namespace {

constexpr int32_t kCompletionRoom = 69;
constexpr int32_t kSpace = 32;
constexpr int32_t kMouse = 85;  // the persistent mouse follower, in every room
constexpr int32_t kSpecialButton = 56;  // spe1btn, on the selection screen
// Run steps a level may take before its goal (the completion screen follows about 25 steps later).
constexpr int kRunLimit = 900;

std::string sourceDir() {
  const char* s = std::getenv("KESTRUN_SOURCE");
  return s ? s : "";
}

std::vector<std::string> layoutRooms() {
  std::vector<std::string> rooms;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(sourceDir() + "/Game/Data/levels", ec))
    if (e.path().extension() == ".txt") rooms.push_back(e.path().stem().string());
  std::sort(rooms.begin(), rooms.end());
  return rooms;
}

// The RESULT section of a solution: time, and, or, not, xor.
std::map<std::string, double> storedResult(const std::string& text) {
  std::map<std::string, double> result;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inside = line == "[RESULT]";
      continue;
    }
    size_t eq = line.find('=');
    if (inside && eq != std::string::npos) result[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
  }
  return result;
}

class LevelTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Playing a level looks at no picture: its frames need not reach pixels.
  void SetUp() override { game.DrawFrames(false); }

  // Starts the game, then enters the room as the level selection does (with its level and board views),
  // with the given circuit file ("" for none) stored as the level's circuit.
  void enter(const std::string& circuit) {
    ASSERT_TRUE(game.Start());
    room = -1;
    for (int32_t i = 0; i < Room_Count(); ++i)
      if (Room_Exists(i) && GetParam() == Room_GetName(i)) room = i;
    ASSERT_GE(room, 0) << "no room " << GetParam();
    double ntest = room - 3;
    gm::SetGlobal(G::ntest, ntest);
    gm::SetGlobal(G::already, 1);
    if (!circuit.empty()) {
      std::filesystem::create_directories(GetSaveDirectory());
      WriteFileText(std::string(GetSaveDirectory()) + "test" + std::to_string(room - 3) + ".s", circuit);
    }
    // A fixed random sequence, so that the colour floors flicker alike whatever ran before.
    static const gm::BuiltIn random_set_seed{"random_set_seed"};
    std::vector<CInstance*> any = game.Instances(kMouse);
    ASSERT_FALSE(any.empty());
    random_set_seed(any[0], any[0], {1});
    // The level and board views the selection gives every level room before it goes there.
    static const gm::BuiltIn room_set_view{"room_set_view"};
    room_set_view(any[0], any[0], {room, 1, 1, 0, 0, 464, 240, 0, 0, 464, 240, 0, 0, 0, 0, -4});
    room_set_view(any[0], any[0], {room, 2, 1, 0, 0, 608, 288, 0, 0, 608, 288, 0, 0, 0, 0, -4});
    Run_GotoRoom(room);
    game.Frames(5);
    ASSERT_EQ(game.Room(), room);
  }
  void run() {
    game.KeyDown(kSpace);
    game.Frames(1);
    game.KeyUp(kSpace);
  }
  double completed() {
    std::vector<CInstance*> panel = game.Instances(obj::nord);
    return panel.empty() ? 0 : gm::Get(panel[0], V::completed).Real();
  }
  // Where the robots stand, for a failure's message.
  std::string robots() {
    std::ostringstream s;
    for (CInstance* r : game.Instances(obj::man))
      s << " (" << gm::Get(r, gm::Var("x")).Real() << ", " << gm::Get(r, gm::Var("y")).Real() << ")";
    return s.str();
  }

  // The board's pins by the numbers a circuit file gives them (their order in the room), with what owns
  // each: the help for writing a solution by hand.
  std::string pinMap() {
    std::vector<CInstance*> pins = game.Instances(obj::inp);
    std::map<int32_t, std::string> owner;
    auto note = [&](const gm::Val& pin, const std::string& what) {
      if (pin.Real() >= 100000) owner[pin.Int()] = what;
    };
    for (CInstance* i : game.Instances(obj::timer))
      for (int k = 0; k < 7; ++k) note(gm::Get(i, V::p, k), std::string(Object_GetName(i->object_index)) + " output " + std::to_string(k));
    for (int32_t box : {obj::cjet, obj::cright, obj::cleft, obj::cnup, obj::cndown})
      for (CInstance* i : game.Instances(box)) note(gm::Get(i, V::p1), Object_GetName(box));
    int gate = 0;
    for (CInstance* g : game.Instances(obj::GATE_P)) {
      std::string name = "gate " + std::to_string(++gate) + " " + Object_GetName(g->object_index);
      note(gm::Get(g, V::p1), name + " p1");
      note(gm::Get(g, V::p2), name + " p2");
      note(gm::Get(g, V::out), name + " out");
    }
    std::ostringstream s;
    for (size_t k = 0; k < pins.size(); ++k) s << "\n  " << k + 1 << ": " << owner[pins[k]->id];
    return s.str();
  }

  // Plays the stored solution in tests/Game/levels/<file> to its goal: the level is completed through a plain
  // exit or the special one, with the stored result, and the completion screen follows.
  void play(const std::string& file, bool special) {
    std::string circuit = ReadFileText(sourceDir() + "/tests/Game/levels/" + file);
    ASSERT_FALSE(circuit.empty()) << "no stored solution " << file;
    std::map<std::string, double> expected = storedResult(circuit);
    ASSERT_EQ(expected.size(), 5u) << "the solution's RESULT section gives time, and, or, not and xor";
    enter(circuit);
    run();
    int steps = 0;
    // LEVELS_TRACE=1 prints the robots' path every fifth step (2: every step), for placing a layout's
    // pieces on it.
    const char* traceEnv = std::getenv("LEVELS_TRACE");
    const int traceEvery = !traceEnv ? 0 : traceEnv[0] == '2' ? 1 : 5;
    while (completed() < 0.5 && steps < kRunLimit && game.Instances(obj::fail).empty()) {
      game.Frames(1);
      ++steps;
      if (traceEvery && steps % traceEvery == 0) std::printf("step %d:%s\n", steps, robots().c_str());
    }
    ASSERT_GE(completed(), 0.5) << file << ": no goal after " << steps << " steps; robots at" << robots()
                                  << "\npins:" << pinMap();
    EXPECT_EQ(gm::Global(G::comblue).Real(), special ? 1 : 0) << file << ": the special exit reached";
    EXPECT_NEAR(gm::Global(G::ctime).Real(), expected["time"], 0.02);
    EXPECT_EQ(gm::Global(G::cand).Real(), expected["and"]);
    EXPECT_EQ(gm::Global(G::cor).Real(), expected["or"]);
    EXPECT_EQ(gm::Global(G::cnot).Real(), expected["not"]);
    EXPECT_EQ(gm::Global(G::cxor).Real(), expected["xor"]);
    for (int i = 0; i < 60 && game.Room() != kCompletionRoom; ++i) game.Frames(1);
    EXPECT_EQ(game.Room(), kCompletionRoom);
  }

  GameHarness game;
  int32_t room = -1;
};

TEST_P(LevelTest, TheStoredSolutionReachesTheGoal) {
  play(GetParam() + ".cir", false);
}

// A level with a special exit has a second stored solution, a harder circuit that takes it: the level is
// completed the special way, and continuing from the results stores "sp13", which opens the first special
// button on the selection screen.
TEST_P(LevelTest, TheStoredSpecialSolutionTakesTheSpecialExit) {
  std::istringstream layout(ReadFileText(sourceDir() + "/Game/Data/levels/" + GetParam() + ".txt"));
  bool special = false;
  for (std::string line; std::getline(layout, line);)
    special = special || (line.rfind("//", 0) != 0 && line.rfind("place", 0) != 0 && line.find('S') != std::string::npos);
  bool solved = std::filesystem::exists(sourceDir() + "/tests/Game/levels/" + GetParam() + ".bonusexit.cir");
  ASSERT_EQ(special, solved) << "a layout with a special exit has a stored solution that takes it";
  if (!special) return;
  play(GetParam() + ".bonusexit.cir", true);
  game.Frames(5);
  game.MouseDown(1);
  game.Frames(1);
  game.MouseUp(1);
  game.Frames(3);
  EXPECT_NE(ReadFileText(std::string(GetSaveDirectory()) + "player.ini").find("sp13=1"), std::string::npos);
  EXPECT_EQ(game.Instances(kSpecialButton).size(), 1u);
}

TEST_P(LevelTest, AnEmptyBoardDoesNotReachTheGoal) {
  enter("");
  EXPECT_TRUE(game.Instances(obj::GATE_P).empty());
  run();
  for (int i = 0; i < kRunLimit / 2 && completed() < 0.5 && game.Instances(obj::fail).empty(); ++i) game.Frames(1);
  EXPECT_LT(completed(), 0.5) << "robots at" << robots();
  EXPECT_EQ(game.Room(), room);
}

INSTANTIATE_TEST_SUITE_P(Rooms, LevelTest, ::testing::ValuesIn(layoutRooms()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// The first level of each episode as the player first sees it: the level view and the board beside it.
class EpisodePicture : public LevelTest {
 protected:
  void SetUp() override { game.DrawFrames(true); }
};

TEST_P(EpisodePicture, TheLevelAtItsStart) {
  enter("");
  game.Frames(10);
  std::vector<uint8_t> frame;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(game.GrabFrame(&frame, &w, &h));
  EXPECT_EQ(Golden_Compare("level_" + GetParam(), frame, w, h, {8, 400}), "");
}

std::vector<std::string> firstLevels() {
  std::vector<std::string> rooms;
  for (const std::string& r : layoutRooms())
    if (r.size() > 4 && r.compare(r.size() - 2, 2, "_1") == 0 && r.find_first_not_of("ep0123456789_") == std::string::npos)
      rooms.push_back(r);
  return rooms;
}

INSTANTIATE_TEST_SUITE_P(Episodes, EpisodePicture, ::testing::ValuesIn(firstLevels()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
