// The game in windows of other sizes than its own, reached as a player gets there (the window resized
// by its frame, Alt+Enter for full screen) and played by clicks at the points where things are drawn:
// the title's START button found in the picture, the selection's bubble, the small board, a level
// played through to the selection again; and the level screen drawn without resampling at 1:1 sizes.
#include <gtest/gtest.h>

#include <cstdlib>


#include "engine/run/FrameLoop/Run_Main.h"
#include "support/GoldenImage.h"
#include "tests/Game/game/PlayByMouse.h"
#include "tests/Game/menus/PlayFixture.h"

namespace {

using menus_test::kCompletion;
using menus_test::kSelection;
using menus_test::PlayTest;
using play_test::ThroughView;
using play_test::WindowPoint;

constexpr int32_t kButtonObject = 45;  // the title's menu buttons; B 0 is START

struct Frame {
  std::vector<uint8_t> rgba;
  int32_t width = 0, height = 0;
  bool navy(int32_t x, int32_t y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return p[0] < 8 && p[1] < 8 && p[2] > 40;  // also under the fade from black
  }
};

Frame grab(GameHarness& game) {
  Frame f;
  EXPECT_TRUE(game.GrabFrame(&f.rgba, &f.width, &f.height));
  return f;
}

// The centre of the topmost navy box of the picture: the START button as drawn.
bool drawnStart(const Frame& f, WindowPoint* centre) {
  int32_t top = -1, bottom = -1, left = f.width, right = -1;
  for (int32_t y = 0; y < f.height; ++y) {
    int32_t count = 0;
    for (int32_t x = 0; x < f.width; ++x)
      if (f.navy(x, y)) {
        ++count;
        left = std::min(left, x), right = std::max(right, x);
      }
    if (count >= 40 && top < 0) top = y;
    if (top >= 0 && count == 0) {
      bottom = y - 1;
      break;
    }
  }
  if (top < 0 || bottom < 0) return false;
  *centre = {(left + right) / 2, (top + bottom) / 2};
  return true;
}

class WindowSizeTest : public PlayTest {
 protected:
  WindowSizeTest() { game.DrawFrames(true); }
  void clickAt(WindowPoint p) { click(p.x, p.y); }
  CInstance* start() {
    for (CInstance* b : game.Instances(kButtonObject))
      if (game.Read(b, V::B).Real() == 0) return b;
    return nullptr;
  }
  // Brings the window to the size (or to full screen with width 0) and the game to the title screen.
  void titleAt(int32_t width, int32_t height) {
    if (width > 0) game.Resize(width, height);
    else game.ToggleFullScreen();
    game.Frames(1);
    Run_GotoRoom(0);
    game.Frames(4);  // the buttons are up and the fade from black is half gone
    ASSERT_EQ(game.Room(), 0);
    ASSERT_NE(start(), nullptr);
  }
};

// At every size, after the sizes before it: the picture fills the window, START is drawn where the views
// put it, the mouse over it reads its room position, and clicks on START, on a level's bubble and on
// the small board act.
TEST_F(WindowSizeTest, ClicksActWhereThingsAreDrawnAtEverySize) {
  struct Size {
    int32_t width, height;
  };
  // The first resize after the start, 1.5 times, 21:9, taller, and full screen last.
  const Size sizes[] = {{1200, 700}, {1200, 648}, {1008, 432}, {800, 600}, {0, 0}};
  startAtTitle();
  for (const Size& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    titleAt(size.width, size.height);
    Frame f = grab(game);
    if (size.width > 0) {
      EXPECT_EQ(f.width, size.width);
      EXPECT_EQ(f.height, size.height);
    }
    CInstance* button = start();
    WindowPoint modelled = ThroughView(button, 0, game.Read(button, gm::Var("x")).Real(),
                                       game.Read(button, gm::Var("y")).Real());
    WindowPoint drawn;
    ASSERT_TRUE(drawnStart(f, &drawn));
    EXPECT_NEAR(drawn.x, modelled.x, 2);
    EXPECT_NEAR(drawn.y, modelled.y, 2);
    game.MouseMove(drawn.x, drawn.y);
    game.Frames(1);
    static const gm::Var mouseX{"mouse_x"}, mouseY{"mouse_y"};
    EXPECT_NEAR(game.Read(button, mouseX).Real(), game.Read(button, gm::Var("x")).Real(), 2);
    EXPECT_NEAR(game.Read(button, mouseY).Real(), game.Read(button, gm::Var("y")).Real(), 2);

    clickAt(drawn);
    game.Frames(3);
    ASSERT_EQ(game.Room(), kSelection);
    ASSERT_TRUE(bubblesAtRest());
    CInstance* b = bubble(1);
    ASSERT_NE(b, nullptr);
    clickAt(ThroughView(b, 0, game.Read(b, gm::Var("x")).Real(), game.Read(b, gm::Var("y")).Real()));
    ASSERT_NE(game.Room(), kSelection);
    game.Frames(3);
    CInstance* controller = game.Instances(menus_test::kLevelController).at(0);
    auto view = [&](const char* name) { return gm::Get(controller, gm::Var(name), 2).Real(); };
    clickAt(ThroughView(controller, 2, view("view_xview") + view("view_wview") / 2,
                        view("view_yview") + view("view_hview") / 2));
    CInstance* boardMock = play_test::Live(gm::Global(G::m1));
    ASSERT_NE(boardMock, nullptr);
    EXPECT_GE(gm::Get(boardMock, V::en).Real(), 0) << "the small board took the click and zooms";
  }
}

// A whole play by mouse at 1.5 times the game's size and then at 1280 x 720: START, the first level's
// bubble, a wire drawn on the board and Space (then, with the circuit kept, the drawn run button), the
// completion screen, and back at the selection.
TEST_F(WindowSizeTest, ALevelIsPlayedThroughByMouseAtScaledSizes) {
  startAtTitle();
  game.Resize(1200, 648);
  game.Frames(8);
  WindowPoint drawn;
  ASSERT_TRUE(drawnStart(grab(game), &drawn));
  clickAt(drawn);
  game.Frames(3);
  ASSERT_EQ(game.Room(), kSelection);
  auto playLevelOne = [&](bool wire) {
    ASSERT_TRUE(bubblesAtRest());
    CInstance* b = bubble(1);
    ASSERT_NE(b, nullptr);
    clickAt(ThroughView(b, 0, game.Read(b, gm::Var("x")).Real(), game.Read(b, gm::Var("y")).Real()));
    ASSERT_NE(game.Room(), kSelection);
    game.Frames(5);
    if (wire) {
      ASSERT_TRUE(play_test::WireRightAndRun(game));
    } else {
      CInstance* go = game.Instances(obj::Go).at(0);
      ASSERT_EQ(game.Read(go, gm::Var("image_alpha")).Real(), 1);
      auto at = [&](const char* name) { return game.Read(go, gm::Var(name)).Real(); };
      clickAt(ThroughView(go, 0, (at("bbox_left") + at("bbox_right")) / 2, (at("bbox_top") + at("bbox_bottom")) / 2));
    }
    for (int i = 0; i < 400 && game.Room() != kCompletion; ++i) game.Frames(1);
    ASSERT_EQ(game.Room(), kCompletion);
    game.Frames(5);
    Frame f = grab(game);
    click(f.width / 2, f.height / 2);
    for (int i = 0; i < 30 && game.Room() != kSelection; ++i) game.Frames(1);
    ASSERT_EQ(game.Room(), kSelection);
  };
  playLevelOne(true);
  game.Resize(1280, 720);
  game.Frames(3);
  playLevelOne(false);
}

// How many pixels of the w x h rectangle at (ax, ay) of a differ from the one at (bx, by) of b by more
// than 8 in a channel.
int64_t differing(const Frame& a, int32_t ax, int32_t ay, const Frame& b, int32_t bx, int32_t by, int32_t w, int32_t h) {
  int64_t n = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = &a.rgba[(static_cast<size_t>(ay + y) * a.width + ax + x) * 4];
      const uint8_t* q = &b.rgba[(static_cast<size_t>(by + y) * b.width + bx + x) * 4];
      for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - q[c]) > 8) {
          ++n;
          break;
        }
    }
  return n;
}

// The small board is drawn at half size with its texels averaged, not dropped. In a taller and in a
// wider window than the game's own the level screen's views keep one pixel per
// pixel: the level view and the small board are the pictures of the game's own size, only moved with
// the ports, with nothing resampled on the way to the window (what moves between the two pictures, the
// exit's light and the bobbing arrows, stays well under 1 % of a port).
TEST_F(WindowSizeTest, TheLevelScreenSamplesCleanlyAtHalfSizeAndInTallerAndWiderWindows) {
  openSelection();
  ASSERT_TRUE(bubblesAtRest());
  CInstance* b = bubble(1);
  ASSERT_NE(b, nullptr);
  click(static_cast<int32_t>(game.Read(b, gm::Var("x")).Real()), static_cast<int32_t>(game.Read(b, gm::Var("y")).Real()));
  game.Frames(8);
  Frame own = grab(game);
  struct Port {
    int32_t x, y, w, h;
  };
  const Port level{288, 8, 464, 240}, board{48, 264, 304, 144};
  // The small board at half size: the grid's one-pixel lines at half strength, round pins, whole digits.
  std::vector<uint8_t> crop;
  for (int32_t y = board.y; y < board.y + board.h; ++y) {
    auto row = own.rgba.begin() + (static_cast<size_t>(y) * own.width + board.x) * 4;
    crop.insert(crop.end(), row, row + board.w * 4);
  }
  EXPECT_EQ(Golden_Compare("level_small_board", crop, board.w, board.h, {8, 40}), "");
  struct Case {
    int32_t width, height, shift;  // the ports move right by shift
  };
  for (const Case& c : {Case{800, 600, 0}, Case{1000, 432, 100}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    game.Resize(c.width, c.height);
    game.Frames(3);
    Frame f = grab(game);
    ASSERT_EQ(f.width, c.width);
    for (const Port& p : {level, board})
      EXPECT_LE(differing(own, p.x, p.y, f, p.x + c.shift, p.y, p.w, p.h), p.w * p.h / 100)
          << "port at " << p.x << ", " << p.y;
  }
}

}  // namespace
