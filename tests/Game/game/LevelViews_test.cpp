// The level screen as the player sees it, driven through the window: the frame, the level and the board
// in their ports at the level's start, the zoom between the level and the board frame by frame, the run
// and slow motion through the laid-out buttons, the window fit, and a completed run's way through the
// tool bar's circle to the completion screen.
#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include "Game/LevelPlay/Views_Internal.h"
#include "engine/core/Files/FileAccess.h"
#include "support/GoldenImage.h"
#include "tests/Game/game/CircuitFixture.h"

void ksc_Object_cnt_Alarm_5(CInstance* self, CInstance* other);

namespace circuit_test {
namespace {

const gm::Var vxview{"view_xview"}, vyview{"view_yview"}, vwview{"view_wview"}, vhview{"view_hview"};
const gm::Var vxport{"view_xport"}, vyport{"view_yport"}, vwport{"view_wport"}, vhport{"view_hport"};
const gm::BuiltIn window_set_size{"window_set_size"};
const gm::BuiltIn window_get_width{"window_get_width"};
const gm::BuiltIn window_get_height{"window_get_height"};

constexpr int32_t kEpEd = 70;

struct Rect {
  double x, y, w, h;
  bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.x << ", " << r.y << ") " << r.w << " x " << r.h;
}

// Window points: into the small board and the small level at the level's start, into the small level
// and onto the run and slow-motion buttons once the board is large.
constexpr int32_t kSmallBoardX = 100, kSmallBoardY = 300;
constexpr int32_t kSmallLevelX = 600, kSmallLevelY = 60;
constexpr int32_t kGoX = 736, kGoY = 232;    // Go at (3744, 2232), 96 above its start
constexpr int32_t kSlowX = 736, kSlowY = 352;  // TGo at (3744, 2352), 24 below its start

class LevelScreenTest : public CircuitTest {
 protected:
  LevelScreenTest() { game.DrawFrames(true); }
  void SetUp() override { start(kLevelRoom); }
  void start(int32_t room) {
    ASSERT_TRUE(game.Start(room));
    ASSERT_EQ(game.Room(), room);
    controller = game.Instances(obj::cnt).at(0);
    boardMock = find(game.Global(G::m1));
    levelMock = find(game.Global(G::m2));
    ASSERT_TRUE(boardMock && levelMock);
  }
  double get(const gm::Var& var, int32_t k) { return gm::Get(controller, var, k).Real(); }
  Rect area(int32_t k) { return {get(vxview, k), get(vyview, k), get(vwview, k), get(vhview, k)}; }
  Rect port(int32_t k) { return {get(vxport, k), get(vyport, k), get(vwport, k), get(vhport, k)}; }
  bool levelLarge() { return gm::Truth(gm::CallScript(ksc_Script_Vlevel, controller, controller)); }
  bool boardLarge() { return var(boardMock, V::n) > 0.5; }
  bool zooming() { return var(boardMock, V::en) >= 0; }
  // A left press at a window point: the press frame runs; the release reaches the next frame.
  void press(int32_t x, int32_t y) {
    game.MouseMove(x, y);
    game.MouseDown(1);
    game.Frames(1);
    game.MouseUp(1);
  }
  void zoomWith(int32_t x, int32_t y) {
    press(x, y);
    game.Frames(15);
  }
  // The colour (0xRRGGBB) of a window pixel in the last presented frame; -1 when it cannot be read.
  int32_t pixel(int32_t x, int32_t y) {
    std::vector<uint8_t> frame;
    int32_t w = 0, h = 0;
    if (!game.GrabFrame(&frame, &w, &h) || x >= w || y >= h) return -1;
    const uint8_t* p = &frame[(static_cast<size_t>(y) * w + x) * 4];
    return p[0] << 16 | p[1] << 8 | p[2];
  }
  double runTime() { return var(game.Instances(obj::timer).at(0), V::time); }
  CInstance* only(int32_t object) { return game.Instances(object).at(0); }

  CInstance* boardMock = nullptr;
  CInstance* levelMock = nullptr;
};

TEST_F(LevelScreenTest, TheLevelStartsLargeWithTheBoardSmallBelowIt) {
  EXPECT_EQ(area(0), (Rect{3008, 2000, 800, 432}));
  EXPECT_EQ(port(0), (Rect{0, 0, 800, 432}));
  EXPECT_EQ(area(1), (Rect{3508, 1500, 464, 240}));
  EXPECT_EQ(port(1), (Rect{288, 8, 464, 240}));
  EXPECT_EQ(area(2), (Rect{8, 8, 608, 288}));
  EXPECT_EQ(port(2), (Rect{48, 264, 304, 144}));
  EXPECT_TRUE(levelLarge());
  EXPECT_EQ(game.Global(G::mock).Real(), boardMock->id);
  EXPECT_EQ(var(boardMock, V::a, 0), 6);
  EXPECT_EQ(var(boardMock, V::b, 1), 6);
  EXPECT_EQ(var(levelMock, V::a, 0), 4.5);
  EXPECT_EQ(var(levelMock, V::b, 0), 2.5);
  EXPECT_EQ(var(controller, V::MockLv, 1), 288);
  EXPECT_EQ(var(controller, V::MockLv, 2), 48);
  EXPECT_EQ(var(controller, V::vp_x, 1), levelMock->id);
  EXPECT_EQ(var(controller, V::vp_x, 2), boardMock->id);
  // The level panel (placed at (320, 112), its end at (784, 368)) moved so that its inner corner is
  // view 1's corner, start positions with it.
  CInstance* panel = only(obj::bgr);
  EXPECT_EQ(var(panel, "x"), 3492);
  EXPECT_EQ(var(panel, "ystart"), 1484);
  EXPECT_EQ(var(only(obj::bgr_end), "x"), 3956);
  EXPECT_EQ(var(only(obj::bgr_end), "ystart"), 1740);
  EXPECT_FLOAT_EQ(var(only(obj::Go), "image_alpha"), 0.2) << "no circuit loaded yet: dimmed until a zoom ends";
  // The level controller outlines the level view in white and the board view in cyan, each along its
  // view's edges: drawn where the ports lie.
  EXPECT_EQ(pixel(288, 100), 0xFFFFFF);
  EXPECT_EQ(pixel(500, 8), 0xFFFFFF);
  EXPECT_EQ(pixel(48, 300), 0x00FFFF);
  EXPECT_EQ(pixel(200, 264), 0x00FFFF);

  // The mouse over the frame, the level port, the board port, and the level port's first column.
  const struct {
    int32_t x, y;
    double inLevel, inBoard;
  } points[] = {{300, 20, 1, 0}, {100, 300, 0, 1}, {20, 20, 0, 0}, {288, 100, 0, 0}, {751, 100, 1, 0}};
  for (const auto& p : points) {
    game.MouseMove(p.x, p.y);
    game.Frames(1);
    EXPECT_EQ(gm::CallScript(ksc_Script_MouseView, controller, controller, {1}).Real(), p.inLevel) << p.x << ", " << p.y;
    EXPECT_EQ(gm::CallScript(ksc_Script_MouseView, controller, controller, {2}).Real(), p.inBoard) << p.x << ", " << p.y;
  }
}

// Wherever the robot stands, the level view shows the level up to its outer walls and never beyond them.
TEST_F(LevelScreenTest, TheLevelViewStopsAtTheOuterWalls) {
  double right = 0;
  for (CInstance* w : game.Instances(kWall))
    if (w->object_index == kWall) right = std::max(right, var(w, "x") + 16);
  ASSERT_EQ(right, 3508 + 464);
  CInstance* robot = only(obj::man);
  for (double x : {right - 24, 3508.0 + 232, 3508.0 + 8}) {
    SCOPED_TRACE(x);
    gm::Set(robot, gm::Var("x"), x);
    game.Frames(1);
    EXPECT_GE(get(vxview, 1), 3508);
    EXPECT_LE(get(vxview, 1) + get(vwview, 1), right);
  }
}

// With the frame rate shown and the remove tool picked on the large board, the frame rate and the tool's
// label each stay readable.
TEST_F(LevelScreenTest, TheFrameRateAndTheRemoveToolLabelDoNotOverlap) {
  zoomWith(kSmallBoardX, kSmallBoardY);
  ASSERT_TRUE(boardLarge());
  gm::SetGlobal(G::is_fps, 1);
  CInstance* bar = only(obj::nord);
  int32_t x = static_cast<int32_t>(var(bar, "x") + var(bar, V::ofx) + 5 * var(bar, V::oww) - get(vxview, 0));
  int32_t y = static_cast<int32_t>(var(bar, "y") + var(bar, V::ofy) - get(vyview, 0));
  press(x, y);
  game.Frames(1);
  game.MouseMove(600, 300);
  game.Frames(2);
  ASSERT_EQ(var(bar, V::T), 5) << "the remove tool is picked";
  std::vector<uint8_t> frame;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(game.GrabFrame(&frame, &w, &h));
  // The number itself is the machine's frame rate: its box is blanked, so the picture pins where it
  // stands and that the label above it is whole.
  for (int32_t y = 106; y < 132 && y < h; ++y)
    for (int32_t x = 58; x < 120 && x < w; ++x) std::memset(&frame[(static_cast<size_t>(y) * w + x) * 4], 0, 4);
  EXPECT_EQ(Golden_Compare("level_remove_tool_fps", frame, w, h, {8, 100}), "");
}

TEST_F(LevelScreenTest, AGeneratedLevelMovesWithItsPanel) {
  start(kEpEd);
  double left = 1e9, top = 1e9;
  size_t walls = 0;
  for (CInstance* w : game.Instances(kWall)) {
    if (w->object_index != kWall) continue;
    ++walls;
    EXPECT_EQ(var(w, "xstart"), var(w, "x"));
    left = std::min(left, var(w, "x"));
    top = std::min(top, var(w, "y"));
  }
  EXPECT_EQ(walls, 84u);
  EXPECT_EQ(left, 3508) << "the ring's corner (336, 128) is the panel's inner corner";
  EXPECT_EQ(top, 1500);
}

TEST_F(LevelScreenTest, AClickIntoTheSmallBoardZoomsItLargeInSixteenFrames) {
  const double levelWidths[] = {464, 458, 450, 441, 430, 415, 395, 367, 329, 301, 281, 266, 255, 246, 238, 232};
  const double boardWidths[] = {304, 312, 322, 334, 349, 369, 395, 431, 481, 517, 543, 563, 578, 590, 600, 608};
  press(kSmallBoardX, kSmallBoardY);
  for (int frame = 1; frame <= 16; ++frame) {
    if (frame > 1) {
      if (frame == 9) {  // a second press, into the growing board (still the small view): ignored
        game.MouseMove(200, 300);
        game.MouseDown(1);
      }
      game.Frames(1);
      game.MouseUp(1);
    }
    EXPECT_EQ(get(vwport, 1), levelWidths[frame - 1]) << "frame " << frame;
    EXPECT_EQ(get(vwport, 2), boardWidths[frame - 1]) << "frame " << frame;
    EXPECT_EQ(levelLarge(), frame < 16) << "frame " << frame;
    EXPECT_EQ(boardLarge(), frame == 16) << "frame " << frame;
    EXPECT_FLOAT_EQ(var(only(obj::Go), "image_alpha"), frame < 16 ? 0.2 : 1) << "frame " << frame;
    EXPECT_FLOAT_EQ(var(only(obj::TGo), "image_alpha"), frame < 16 ? 0.1 : 1) << "frame " << frame;
  }
  EXPECT_FALSE(zooming());
  EXPECT_EQ(port(1), (Rect{496, 8, 232, 120}));
  EXPECT_EQ(port(2), (Rect{56, 136, 608, 288}));
  EXPECT_EQ(var(only(obj::nord), "y"), 1872 + 132) << "the tool bar slides into the frame";
  EXPECT_EQ(var(only(obj::toback), "y"), 2004 - 132) << "the back button slides out";
  EXPECT_EQ(var(only(obj::Go), "y"), 2328 - 96);
  EXPECT_EQ(var(only(obj::TGo), "y"), 2328 + 24);
  EXPECT_EQ(pixel(56, 300), 0x00FFFF);
  EXPECT_EQ(pixel(300, 136), 0x00FFFF);
  EXPECT_EQ(pixel(496, 60), 0xFFFFFF);
  game.Frames(1);
  EXPECT_EQ(var(only(obj::copcop), "y"), 2004 - 132 - 1) << "the copy button follows the back button";

  press(300, 250);  // into the large board: nothing
  game.Frames(2);
  EXPECT_FALSE(zooming());
  EXPECT_EQ(port(2), (Rect{56, 136, 608, 288}));

  zoomWith(kSmallLevelX, kSmallLevelY);
  EXPECT_TRUE(levelLarge());
  EXPECT_EQ(port(1), (Rect{288, 8, 464, 240}));
  EXPECT_EQ(port(2), (Rect{48, 264, 304, 144}));
  EXPECT_EQ(var(only(obj::nord), "y"), 1872);
  EXPECT_EQ(var(only(obj::toback), "y"), 2004);
  EXPECT_EQ(var(only(obj::Go), "y"), 2328);
  EXPECT_EQ(var(only(obj::TGo), "y"), 2328);
}

TEST_F(LevelScreenTest, ZoomsAndTheRun) {
  pressKey(kSpace);
  game.Frames(2);
  ASSERT_GT(runTime(), 0);
  press(kSmallBoardX, kSmallBoardY);
  EXPECT_EQ(runTime(), -1) << "a click into the small board stops the run in its frame";
  EXPECT_TRUE(zooming());
  game.Frames(15);
  ASSERT_TRUE(boardLarge());

  press(kSlowX, kSlowY);  // no run: the slow-motion button starts one, without a zoom
  game.Frames(2);
  EXPECT_GT(runTime(), 0);
  EXPECT_FALSE(zooming());
  zoomWith(kSmallLevelX, kSmallLevelY);
  EXPECT_TRUE(levelLarge());
  EXPECT_GT(runTime(), 0.5) << "a click into the small level leaves the run going";

  pressKey(kSpace);
  ASSERT_EQ(runTime(), -1);
  zoomWith(kSmallBoardX, kSmallBoardY);
  ASSERT_TRUE(boardLarge());
  press(kGoX, kGoY);  // the board large and no run: the run starts and the level zooms large
  EXPECT_GE(runTime(), 0);
  EXPECT_TRUE(zooming());
  game.Frames(15);
  EXPECT_TRUE(levelLarge());
  EXPECT_GT(runTime(), 0);
}

TEST_F(LevelScreenTest, SlowMotionWhileTheBoardIsLarge) {
  static const gm::Var room_speed{"room_speed"};
  auto speed = [&] { return gm::Get(controller, room_speed).Real(); };
  CInstance* slow = only(obj::TGo);
  game.Frames(1);
  EXPECT_EQ(var(slow, "visible"), 0) << "hidden while the level is large";
  zoomWith(kSmallBoardX, kSmallBoardY);
  game.Frames(1);
  EXPECT_EQ(var(slow, "visible"), 1);
  press(kSlowX, kSlowY);
  game.Frames(1);
  ASSERT_GT(runTime(), 0);
  EXPECT_EQ(var(slow, V::stp), -1) << "the press that starts the run does not slow it";
  EXPECT_EQ(speed(), 30);

  game.MouseDown(1);  // pressed and held on the button during the run
  game.Frames(1);
  EXPECT_EQ(var(slow, V::stp), 1);
  EXPECT_EQ(speed(), 8);
  game.Frames(3);
  EXPECT_EQ(speed(), 8);
  // The box widened by 5 on every side, in window x (view 0 looks at x 3008).
  int32_t edge = static_cast<int32_t>(var(slow, "bbox_right")) + 5 - static_cast<int32_t>(kFrameViewX);
  game.MouseMove(edge, kSlowY);
  game.Frames(1);
  EXPECT_EQ(speed(), 30);
  EXPECT_EQ(var(slow, V::stp), 0) << "still armed";
  game.MouseMove(edge - 1, kSlowY);
  game.Frames(1);
  EXPECT_EQ(speed(), 8) << "back inside while held";
  game.MouseUp(1);
  game.Frames(1);
  EXPECT_EQ(speed(), 30);

  zoomWith(kSmallLevelX, kSmallLevelY);
  game.MouseMove(kSlowX, kSlowY);
  game.MouseDown(1);
  game.Frames(2);
  EXPECT_EQ(speed(), 30) << "the level large: no slow motion";
  game.MouseUp(1);
  game.Frames(1);
}

TEST_F(LevelScreenTest, TheWindowFitWidensOrHeightensTheFrame) {
  const struct {
    int32_t w, h;
    Rect frame;
    double levelX, boardX;
  } cases[] = {
      {1728, 864, {2976, 2000, 864, 432}, 320, 80},  // twice as wide as high: both ports 32 to the right
      {800, 600, {3008, 2000, 800, 600}, 288, 48},   // narrower: taller, the ports where they were placed
      {800, 432, {3008, 2000, 800, 432}, 288, 48},   // 800 : 432 takes the wide branch, nothing moves
  };
  for (const auto& c : cases) {
    window_set_size(controller, controller, {c.w, c.h});
    game.Frames(3);
    ASSERT_EQ(window_get_width(controller, controller).Real(), c.w);
    ASSERT_EQ(window_get_height(controller, controller).Real(), c.h);
    EXPECT_EQ(area(0), c.frame) << c.w << " x " << c.h;
    EXPECT_EQ(get(vwport, 0), c.frame.w);
    EXPECT_EQ(get(vhport, 0), c.frame.h);
    EXPECT_EQ(get(vxport, 1), c.levelX);
    EXPECT_EQ(get(vxport, 2), c.boardX);
    EXPECT_EQ(var(levelMock, V::x2), c.levelX) << "the mock-up's corners follow its port";
    EXPECT_EQ(var(boardMock, V::x1), c.boardX);
    EXPECT_EQ(var(boardMock, V::x2), c.boardX + 8);
  }

  zoomWith(kSmallBoardX, kSmallBoardY);
  ASSERT_TRUE(boardLarge());
  window_set_size(controller, controller, {1728, 864});
  game.Frames(2);
  EXPECT_TRUE(levelLarge()) << "a resize puts the level back large at once";
  EXPECT_FALSE(zooming());
  EXPECT_EQ(port(1), (Rect{320, 8, 464, 240}));
  EXPECT_EQ(port(2), (Rect{80, 264, 304, 144}));

  Rect before = area(0);
  gm::Set(controller, V::_h, 0);
  ksc_Object_cnt_Alarm_5(controller, controller);
  EXPECT_EQ(area(0), before) << "a window of height 0 changes nothing";
}

// The level's own robot walks to its exit in the laid-out level: the tool bar's circle grows over the frames
// after the goal and leads to the completion screen, which shows and stores the run's result.
TEST_F(LevelScreenTest, ACompletedRunReachesTheCompletionScreenThroughTheCircle) {
  gm::SetGlobal(G::ntest, 1);
  ASSERT_FALSE(game.Instances(obj::man).empty()) << "the level's layout places its robot, exit and boxes";
  link(pinOf(only(obj::timer), V::p, 0), pinOf(only(obj::cright), V::p1));
  ASSERT_NE(create(obj::andgate, 200, 104), nullptr);
  pressKey(kSpace);
  CInstance* bar = only(obj::nord);
  int frames = 0;
  while (var(bar, V::completed) < 0.5 && frames++ < 300) game.Frames(1);
  ASSERT_GE(var(bar, V::completed), 1);
  double ctime = game.Global(G::ctime).Real();
  EXPECT_GT(ctime, 1);
  frames = 0;
  while (game.Room() != kCompletion && frames++ < 60) game.Frames(1);
  ASSERT_EQ(game.Room(), kCompletion);
  EXPECT_GT(frames, 3) << "the circle grows over several frames";
  game.Frames(1);
  CInstance* screen = only(kCotitle);
  EXPECT_EQ(var(screen, V::time), ctime);
  EXPECT_EQ(var(screen, V::mand), 1);
  EXPECT_EQ(var(screen, V::razn), 1);

  press(400, 300);
  game.Frames(1);
  EXPECT_EQ(game.Room(), 1);
  std::ifstream in(std::string(GetSaveDirectory()) + "player.ini", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[GATES]\r\nxor1=0\r\nnot1=0\r\nor1=0\r\nand1=1\r\n[TIME]\r\nt1=" + Val(ctime).Text() +
                            "\r\n[COMPLETED]\r\nt1=1\r\n");
}

}  // namespace
}  // namespace circuit_test
