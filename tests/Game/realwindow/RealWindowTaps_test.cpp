// The game in a real X window (a virtual X server of its own), tapped as a player's touchpad, remote
// desktop or quick finger taps it: each press and its release reach the window together, sent through the
// X server's test extension by xdotool, and the game takes every one of them. The game in the harness runs
// the frames the test asks for, so both events of a tap are waiting in one pump; the runner program runs a
// small game of its own on the real clock, where taps land wherever they fall between frames. Skipped where
// Xvfb or xdotool is missing (scripts/install-deps installs both).
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/IO_Main.h"
#include "engine/world/Object/Event_Types.h"
#include "Host/Window/Window.h"
#include "support/RunnerGame.h"
#include "support/TestSupport.h"
#include "tests/Game/game/BoardFixture.h"

namespace circuit_test {
namespace {

constexpr int kTaps = 50;
// Frames a tap may take to arrive: its events reach the window's next pump, the frame after takes them.
// Frames without drawing pass in well under a millisecond, so a tap is also given this long on the clock
// to come through the display server on a busy machine.
constexpr int kFramesPerTap = 20;
constexpr std::chrono::seconds kTimePerTap{2};

std::string onPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A virtual X server for the whole test program, on a display it picks itself (-displayfd); the game's
// window opens on it through SDL's X11 driver. It is stopped with SIGTERM, so that it removes its lock, and
// ends by itself when its last client leaves, should the test program end without stopping it.
class VirtualDisplay {
 public:
  static VirtualDisplay& Get() {
    static VirtualDisplay display;
    return display;
  }
  bool Up() const { return m_pid > 0; }
  const std::string& Why() const { return m_why; }
  // Runs xdotool with the arguments to its end.
  bool Send(const std::vector<std::string>& args) const {
    return RunProgram(m_xdotool, args, "/").exitCode == 0;
  }
  ~VirtualDisplay() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }

 private:
  VirtualDisplay() {
    std::string xvfb = onPath("Xvfb");
    m_xdotool = onPath("xdotool");
    if (xvfb.empty() || m_xdotool.empty()) {
      m_why = "Xvfb or xdotool is not installed";
      return;
    }
    int number = -1;
    if (!start(xvfb, &number)) return;
    setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  // Starts the server with its display number written to a pipe once it takes connections.
  bool start(const std::string& xvfb, int* number) {
    m_why = "no virtual X server could start";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"Xvfb",        "-displayfd", "3",   "-screen",   "0",
                                     "1024x768x24", "-nolisten",  "tcp", "-terminate"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    bool spawned = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (spawned && text.find('\n') == std::string::npos && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1)
      text += c;
    close(fds[0]);
    if (!spawned) return false;
    if (text.find('\n') == std::string::npos) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      return false;
    }
    m_pid = pid;
    *number = std::atoi(text.c_str());
    m_why.clear();
    return true;
  }
  std::string m_xdotool;
  pid_t m_pid = -1;
  std::string m_why;
};

// Where a client point of the game's window lies on the X screen.
void screenPoint(int32_t x, int32_t y, int* sx, int* sy) {
  int left = 0, top = 0, bl = 0, bt = 0, br = 0, bb = 0;
  Window_GetPosition(&left, &top);
  Window_GetBorders(&bl, &bt, &br, &bb);
  *sx = left + bl + x;
  *sy = top + bt + y;
}

// Moves the pointer to a client point (keys go to the window under it).
bool moveTo(int32_t x, int32_t y) {
  int sx = 0, sy = 0;
  screenPoint(x, y, &sx, &sy);
  return VirtualDisplay::Get().Send({"mousemove", std::to_string(sx), std::to_string(sy)});
}

// One tap of the left button at a client point: move, press and release in one burst.
bool tapAt(int32_t x, int32_t y) {
  int sx = 0, sy = 0;
  screenPoint(x, y, &sx, &sy);
  return VirtualDisplay::Get().Send(
      {"mousemove", std::to_string(sx), std::to_string(sy), "mousedown", "1", "mouseup", "1"});
}

bool tapKey(const char* key) { return VirtualDisplay::Get().Send({"keydown", key, "keyup", key}); }

// Runs frames until done answers true (at least kFramesPerTap, and for kTimePerTap), then one more, in
// which done must still hold (the tap took effect once); whether both happened and the tap's frame saw
// neither the button nor Space held (its press and release came together).
bool framesUntil(GameHarness& game, const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + kTimePerTap;
  for (int f = 0; f < kFramesPerTap || std::chrono::steady_clock::now() < until; ++f) {
    game.Frames(1);
    if (!done()) continue;
    bool inOneFrame = !IO_MouseDown(1) && !IO_KeyDown(kSpace);
    game.Frames(1);
    return inOneFrame && done();
  }
  return false;
}

class RealWindowBoard : public BoardTest {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::Get().Up()) GTEST_SKIP() << VirtualDisplay::Get().Why();
    BoardTest::SetUp();
    setUpBoard();
    game.Frames(2);
  }
};

TEST_F(RealWindowBoard, EveryTapOnAPinPicksIt) {
  CInstance* pins[2] = {sensorPin(4), sensorPin(2)};
  int taken = 0;
  for (int i = 0; i < kTaps; ++i) {
    CInstance* pin = pins[i % 2];
    ASSERT_TRUE(tapAt(px(pin), py(pin)));
    if (framesUntil(game, [&] { return var(tool, V::INP) == pin->id; })) ++taken;
  }
  EXPECT_EQ(taken, kTaps);
}

TEST_F(RealWindowBoard, EveryTapOfSpaceStartsOrStopsTheRun) {
  CInstance* sensor = game.Instances(obj::timer).at(0);
  ASSERT_TRUE(moveTo(400, 250));
  game.Frames(2);
  int taken = 0;
  for (int i = 0; i < kTaps; ++i) {
    bool running = var(sensor, V::time) >= 0;
    ASSERT_TRUE(tapKey("space"));
    if (framesUntil(game, [&] { return (var(sensor, V::time) >= 0) != running; })) ++taken;
  }
  EXPECT_EQ(taken, kTaps);
}

TEST(RealWindowTitle, EveryTapOnTheFrameRateButtonSwitchesIt) {
  if (!VirtualDisplay::Get().Up()) GTEST_SKIP() << VirtualDisplay::Get().Why();
  GameHarness game;
  game.DrawFrames(false);
  ASSERT_TRUE(game.Start());
  ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11") << "the game's window is a real one";
  game.Frames(3);
  ASSERT_EQ(game.Room(), 0);
  int taken = 0;
  for (int i = 0; i < kTaps; ++i) {
    double before = game.Global(G::is_fps).Real();
    ASSERT_TRUE(tapAt(10, 5));
    if (framesUntil(game, [&] { return game.Global(G::is_fps).Real() != before; })) ++taken;
  }
  EXPECT_EQ(taken, kTaps);
  game.End();
}

// The runner program itself, its frames at the room's speed on the real clock, taps arriving whenever they
// come: a game of code text prints a line on each press event of the left button and of Space.
class RunnerWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::Get().Up()) GTEST_SKIP() << VirtualDisplay::Get().Why();
    const char* runner = std::getenv("RUNNER");
    if (!runner || !*runner) GTEST_SKIP() << "RUNNER not set";
    // The window is shown by the first frame's end: the third step tells where it lies.
    GameDescription g = RunnerGame_OneInstance(
        "tap_game",
        {EventDesc{0, 0, {"taps = 0; keys = 0; steps = 0;", -1}},
         EventDesc{3, 0, {"steps += 1; if (steps == 3) show_debug_message(\"OUT:window \" + "
                          "string(window_get_x()) + \" \" + string(window_get_y()));", -1}},
         EventDesc{6, ev_global_left_press,
                   {"taps += 1; show_debug_message(\"OUT:tap \" + string(taps) + \" \" + "
                    "string(mouse_x) + \" \" + string(mouse_y));", -1}},
         EventDesc{9, kSpace, {"keys += 1; show_debug_message(\"OUT:key \" + string(keys));", -1}}},
        320, 240);
    g.rooms[0]->speed = 30;
    std::string error;
    ASSERT_TRUE(RunnerGame_Write(g, dir.file("taps.win"), &error)) << error;
    program = std::make_unique<BackgroundProgram>(
        runner, std::vector<std::string>{"-game", dir.file("taps.win"), "-noaudio"}, dir.path());
    ASSERT_TRUE(program->Started());
  }
  // Waits for the line "OUT:" + head, alone or followed by a space and the rest, which it gives.
  bool awaitLine(const std::string& head, std::string* rest = nullptr, int timeoutMs = 5000) {
    const std::string wanted = "OUT:" + head;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      std::istringstream lines(program->Output());
      for (std::string line; std::getline(lines, line) && !lines.eof();) {
        if (line.rfind(wanted, 0) != 0 || (line.size() > wanted.size() && line[wanted.size()] != ' ')) continue;
        if (rest) *rest = line.size() > wanted.size() ? line.substr(wanted.size() + 1) : "";
        return true;
      }
      usleep(2000);
    } while (std::chrono::steady_clock::now() < until && program->Running());
    return false;
  }
  TempDir dir;
  std::unique_ptr<BackgroundProgram> program;
};

TEST_F(RunnerWindow, EveryTapOfTheButtonAndOfSpaceIsAPressEvent) {
  std::string position;
  // The program's start-up under the sanitizers can take several seconds on a busy machine.
  ASSERT_TRUE(awaitLine("window", &position, 30000)) << program->Output();
  std::istringstream window(position);
  int left = -1, top = -1;
  window >> left >> top;
  ASSERT_GE(left, 0) << program->Output();
  for (int i = 1; i <= kTaps; ++i) {
    const std::string n = std::to_string(i);
    int x = 20 + 5 * i, y = 200 - 3 * i;
    ASSERT_TRUE(VirtualDisplay::Get().Send({"mousemove", std::to_string(left + x), std::to_string(top + y),
                                            "mousedown", "1", "mouseup", "1"}));
    std::string at;
    ASSERT_TRUE(awaitLine("tap " + n, &at)) << "tap " << i << " was lost";
    EXPECT_EQ(at, std::to_string(x) + " " + std::to_string(y)) << "the room's mouse at tap " << i;
    ASSERT_TRUE(tapKey("space"));
    ASSERT_TRUE(awaitLine("key " + n)) << "Space " << i << " was lost";
  }
  EXPECT_FALSE(awaitLine("tap " + std::to_string(kTaps + 1), nullptr, 100)) << "a tap counted twice";
  EXPECT_FALSE(awaitLine("key " + std::to_string(kTaps + 1), nullptr, 100)) << "a key counted twice";
}

}  // namespace
}  // namespace circuit_test
