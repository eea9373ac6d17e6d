// The tutorial on the whole game: in the lesson rooms the controller points arrows at the board object
// to use next and moves on as the player does it with the mouse, until the run starts; a level completed
// before has no lesson; the arrows fade in and out by their fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/world/Object/Instance_Access.h"
#include "Game/Circuit/Circuit.h"
#include "support/GoldenImage.h"
#include "tests/Game/menus/MenusFixture.h"

SValue* ksc_Script_crtTutArrow(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);
SValue* ksc_Script_removeTutA(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args);

namespace {

using gm::Val;
using menus_test::MenusTest;

constexpr int32_t kTutor = 57;
constexpr int32_t kArrow = 78;
constexpr int32_t kEp1_1 = 4, kEp1_2 = 5, kEp1_3 = 6, kEp1_4 = 7;
constexpr int32_t kFrame = 0, kBoard = 2;  // the views of the frame and of the board
const gm::Var vx("x"), vy("y"), vxstart("xstart"), vystart("ystart"), vimage_angle("image_angle"), vimage_alpha("image_alpha");
const gm::BuiltIn instance_create{"instance_create"};

class TutorialTest : public MenusTest {
 protected:
  // A level room of the first page entered as the player does: START on the title screen, then the
  // level's bubble, which passes on whether the level was completed before. The selection gives every
  // level room its board and level views.
  void enter(int32_t room, bool completed = false) {
    int32_t level = room - 3;
    if (completed) writeSave("player.ini", "[COMPLETED]\nt" + std::to_string(level) + "=\"1\"\n");
    startAtTitle();
    click(400, 185);
    game.Frames(5);
    ASSERT_EQ(game.Room(), 1);
    click(177 + 74 * (level - 1), 183);
    game.Frames(1);
    ASSERT_EQ(game.Room(), room);
    ASSERT_EQ(game.Global(G::already).Real(), completed ? 1 : 0);
    controller = game.Instances(obj::cnt).at(0);
  }
  CInstance* tutor() {
    auto all = game.Instances(kTutor);
    return all.empty() ? nullptr : all[0];
  }
  double step() { return game.Read(tutor(), V::level_to_load).Real(); }
  // The arrows not yet told to go.
  std::vector<CInstance*> liveArrows() {
    std::vector<CInstance*> out;
    for (CInstance* a : game.Instances(kArrow))
      if (!gm::Truth(game.Read(a, V::des))) out.push_back(a);
    return out;
  }
  // The room's own control box of an object, made by the level's set-up beside its robot.
  CInstance* box(int32_t object) {
    auto all = game.Instances(object);
    return all.empty() ? nullptr : all[0];
  }
  double view(const char* name, int32_t k) { return gm::Get(controller, gm::Var(name), k).Real(); }
  // A click at the window point where view k shows room point (x, y), the views read as they stand.
  void clickThrough(int32_t k, double x, double y) {
    double sx = view("view_wport", k) / view("view_wview", k), sy = view("view_hport", k) / view("view_hview", k);
    click(static_cast<int32_t>(view("view_xport", k) + (x - view("view_xview", k)) * sx),
          static_cast<int32_t>(view("view_yport", k) + (y - view("view_yview", k)) * sy));
  }
  // The switch to the board as the player makes it: a press into the small board view, then the frames
  // of the zoom until the board's view mock-up says the board is large.
  void switchToBoard() {
    CInstance* boardMock = Instance_Get(gm::Global(G::m1).Int());
    ASSERT_NE(boardMock, nullptr);
    game.MouseMove(static_cast<int32_t>(view("view_xport", kBoard) + view("view_wport", kBoard) / 2),
                   static_cast<int32_t>(view("view_yport", kBoard) + view("view_hport", kBoard) / 2));
    game.MouseDown(1);
    game.Frames(1);
    game.MouseUp(1);
    for (int i = 0; i < 20 && game.Read(boardMock, V::n).Real() != 1; ++i) game.Frames(1);
    ASSERT_EQ(game.Read(boardMock, V::n).Real(), 1) << "the board came up large";
  }
  CInstance* pinOf(const Val& owner, V slot, int32_t index = VALUE_WHOLE) {
    return Instance_Get(gm::GetOf(owner, slot, index).Int());
  }
  // A click on the tool bar's icon i (2 is the NOT tool), through the frame's view.
  void clickTool(int32_t i) {
    CInstance* bar = game.Instances(obj::nord).at(0);
    clickThrough(kFrame, game.Read(bar, vx).Real() + game.Read(bar, V::ofx).Real() + i * game.Read(bar, V::oww).Real(),
                 game.Read(bar, vy).Real() + game.Read(bar, V::ofy).Real());
  }
  // A click on a board object, through the board view.
  void clickOn(CInstance* i) { clickThrough(kBoard, game.Read(i, vx).Real(), game.Read(i, vy).Real()); }

  struct Pointer {
    double x, y, angle;
  };
  // The arrows not yet dismissed: the points they were made at (their tips) and their angles.
  std::vector<Pointer> pointers() {
    std::vector<Pointer> out;
    for (CInstance* a : liveArrows())
      out.push_back({game.Read(a, vxstart).Real(), game.Read(a, vystart).Real(), game.Read(a, vimage_angle).Real()});
    return out;
  }
  // A point beside an instance.
  Pointer beside(CInstance* i, double dx, double dy, double angle) {
    return {game.Read(i, vx).Real() + dx, game.Read(i, vy).Real() + dy, angle};
  }
  // The step reached, and once its alarm has fired (the longest wait is nine steps) the arrows it shows.
  void expectStep(double want, std::vector<Pointer> arrows) {
    EXPECT_EQ(step(), want);
    game.Frames(10);
    auto got = pointers();
    ASSERT_EQ(got.size(), arrows.size()) << "step " << want;
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(got[i].x, arrows[i].x, 0.01);
      EXPECT_NEAR(got[i].y, arrows[i].y, 0.01);
      EXPECT_NEAR(std::fmod(got[i].angle + 360, 360), std::fmod(arrows[i].angle + 360, 360), 0.01);
    }
  }
  void pressKey(int32_t key) {
    game.KeyDown(key);
    game.Frames(1);
    game.KeyUp(key);
    game.Frames(1);
  }

  CInstance* controller = nullptr;
};

// The longest lesson, played with the mouse: every step waits for its action, dismisses its arrows and
// shows the next ones where the board's objects are.
TEST_F(TutorialTest, TheThirdLessonFollowsThePlayerFromTheViewSwitchToTheRun) {
  enter(kEp1_4);
  EXPECT_EQ(step(), 0);
  EXPECT_TRUE(game.Instances(kArrow).empty());
  game.Frames(4);
  CInstance* t = tutor();
  double vx0 = game.Read(t, V::_vx).Real(), vy0 = game.Read(t, V::_vy).Real();
  expectStep(1, {{vx0 + 85, vy0 - 14, 270}, {vx0 + 155, vy0 - 14, 270}});

  CInstance* first = pinOf(obj::timer, V::p, 0);
  CInstance* second = pinOf(obj::timer, V::p, 1);
  CInstance* leftIn = pinOf(obj::cleft, V::p1);
  CInstance* jetIn = pinOf(obj::cjet, V::p1);
  CInstance* bar = game.Instances(obj::nord).at(0);
  switchToBoard();
  game.Frames(1);
  expectStep(2, {beside(first, 15, 0, 180)});
  clickOn(first);
  expectStep(3, {beside(leftIn, -11, -9, -30)});
  clickOn(leftIn);
  double toolX = game.Read(bar, vx).Real() + game.Read(bar, V::ofx).Real() + 2 * game.Read(bar, V::oww).Real();
  expectStep(7, {{toolX, game.Read(bar, vy).Real() + game.Read(bar, V::ofy).Real() + 35, 90}});
  clickTool(2);  // the NOT tool
  const gm::Var vview_xview("view_xview"), vview_yview("view_yview");
  expectStep(8, {{gm::Get(t, vview_xview, 2).Real() + 300, gm::Get(t, vview_yview, 2).Real() + 100, 270}});
  clickThrough(kBoard, gm::Get(t, vview_xview, 2).Real() + 300, gm::Get(t, vview_yview, 2).Real() + 100);
  ASSERT_EQ(game.Instances(obj::notgate).size(), 1u);
  CInstance* notIn = pinOf(obj::notgate, V::p1);
  CInstance* notOut = pinOf(obj::notgate, V::out);
  expectStep(9, {beside(second, 15, 0, 180)});
  clickOn(second);
  expectStep(10, {beside(notIn, -11, -9, -30)});
  clickOn(notIn);
  expectStep(11, {beside(notOut, 11, -9, 210)});
  clickOn(notOut);
  expectStep(6, {beside(jetIn, -11, -9, -30)});
  clickOn(jetIn);
  CInstance* go = game.Instances(obj::Go).at(0);
  expectStep(4, {beside(go, -31, 0, 0), beside(go, 11, 26, 135), beside(go, 11, -26, 233)});
  pressKey(32);  // the run starts
  expectStep(0, {});
  game.Frames(5);
  EXPECT_TRUE(game.Instances(kArrow).empty());
  EXPECT_NE(tutor(), nullptr) << "the controller stays, doing nothing";
}

// The first two lessons: the steps each passes through as the player wires the sensor to the boxes.
TEST_F(TutorialTest, TheFirstTwoLessonsStepThroughTheirWires) {
  struct Case {
    int32_t room;
    std::vector<double> steps;
  } cases[] = {{kEp1_1, {2, 3, 4, 0}}, {kEp1_2, {2, 3, 5, 6, 4, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    enter(c.room);
    ASSERT_NE(box(obj::cright), nullptr);
    if (c.room == kEp1_2) {
      ASSERT_NE(box(obj::cjet), nullptr);
    }
    CInstance* rightIn = pinOf(box(obj::cright)->id, V::p1);
    CInstance* jetIn = c.room == kEp1_2 ? pinOf(box(obj::cjet)->id, V::p1) : nullptr;
    game.Frames(4);
    ASSERT_EQ(step(), 1);
    std::vector<double> seen;
    auto record = [&] {
      game.Frames(1);
      seen.push_back(step());
    };
    switchToBoard();
    record();
    clickOn(pinOf(obj::timer, V::p, 0));
    seen.push_back(step());
    clickOn(rightIn);
    seen.push_back(step());
    if (c.room == kEp1_2) {
      clickOn(pinOf(obj::timer, V::p, 1));
      seen.push_back(step());
      clickOn(jetIn);
      seen.push_back(step());
    }
    pressKey(32);
    seen.push_back(step());
    EXPECT_EQ(seen, c.steps);
    game.End();
  }
}

// A step passes only on its own action: a run started early, a wire begun at the box, or a tool picked
// and dropped again do not move the lesson on or back.
TEST_F(TutorialTest, AStepWaitsForItsOwnAction) {
  enter(kEp1_1);
  ASSERT_NE(box(obj::cright), nullptr);
  CInstance* rightIn = pinOf(box(obj::cright)->id, V::p1);
  game.Frames(4);
  switchToBoard();
  game.Frames(1);
  ASSERT_EQ(step(), 2);
  pressKey(32);
  ASSERT_GE(gm::GetOf(obj::timer, V::time).Real(), 0);
  EXPECT_EQ(step(), 2) << "only step 4 looks at the run";
  pressKey(32);
  clickOn(rightIn);
  EXPECT_EQ(step(), 2) << "a press on the box's input is not the wire asked for";
  game.End();

  enter(kEp1_4);
  game.Frames(4);
  switchToBoard();
  game.Frames(1);
  clickOn(pinOf(obj::timer, V::p, 0));
  clickOn(pinOf(obj::cleft, V::p1));
  ASSERT_EQ(step(), 7);
  clickTool(2);
  ASSERT_EQ(step(), 8);
  clickTool(2);  // the pick dropped
  game.Frames(5);
  EXPECT_NE(gm::GetOf(obj::nord, V::T).Real(), 2);
  EXPECT_EQ(step(), 8);
}

// Without the sensor its pins are read from nothing: the step makes no arrow (never one at some other
// pin) and keeps waiting, whatever pin the player presses.
TEST_F(TutorialTest, ABoardWithoutItsSensorShowsNoArrowAndWaits) {
  enter(kEp1_4);
  const gm::BuiltIn instance_destroy{"instance_destroy"};
  CInstance* sensor = game.Instances(obj::timer).at(0);
  CInstance* first = pinOf(sensor->id, V::p, 0);
  instance_destroy(sensor, sensor);
  game.Frames(4);
  switchToBoard();
  game.Frames(1);
  ASSERT_EQ(step(), 2);
  game.Frames(10);
  EXPECT_TRUE(liveArrows().empty());
  clickOn(first);
  clickOn(pinOf(obj::cleft, V::p1));
  game.Frames(3);
  EXPECT_EQ(step(), 2);
}

// A level completed before has no lesson, and a controller in any other room removes itself at once.
TEST_F(TutorialTest, ACompletedLevelOrAnotherRoomHasNoLesson) {
  enter(kEp1_1, true);
  ASSERT_NE(box(obj::cright), nullptr);
  game.Frames(6);
  switchToBoard();
  clickOn(pinOf(obj::timer, V::p, 0));
  game.Frames(15);
  EXPECT_EQ(step(), 0);
  EXPECT_TRUE(game.Instances(kArrow).empty());
  game.End();

  enter(kEp1_3);
  EXPECT_EQ(tutor(), nullptr);
  instance_create(controller, controller, {40, -24, kTutor});
  EXPECT_EQ(tutor(), nullptr);
  game.Frames(10);
  EXPECT_TRUE(game.Instances(kArrow).empty());
}

// Arrows fade in by 0.15 a step, fade out by 0.2 once dismissed (from the alpha reached) and breathe
// back from their tip and return, about 11 pixels at most, in a cycle of about 35 steps.
TEST_F(TutorialTest, ArrowsFadeAndBreathe) {
  enter(kEp1_3);
  Val none;
  gm::CallScript(ksc_Script_crtTutArrow, controller, controller, {200, 100, 0});
  CInstance* a = game.Instances(kArrow).at(0);
  std::vector<double> alpha;
  double leftmost = 200, rightmost = 200;
  for (int i = 0; i < 7; ++i) {
    game.Frames(1);
    alpha.push_back(game.Read(a, vimage_alpha).Real());
  }
  const double fadeIn[] = {0.15, 0.3, 0.45, 0.6, 0.75, 0.9, 1};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(alpha[i], fadeIn[i], 1e-6) << i;
  for (int i = 7; i < 35; ++i) {
    game.Frames(1);
    leftmost = std::min(leftmost, game.Read(a, vx).Real());
    rightmost = std::max(rightmost, game.Read(a, vx).Real());
  }
  EXPECT_NEAR(leftmost, 200 - 11, 1);
  EXPECT_LE(rightmost, 200.01) << "an arrow pointing right backs away to the left";
  EXPECT_NEAR(game.Read(a, vx).Real(), 200, 1) << "and is back after a cycle";
  EXPECT_NEAR(game.Read(a, vy).Real(), 100, 1e-3);

  gm::CallScript(ksc_Script_crtTutArrow, controller, controller, {300, 100, 90});
  game.Frames(2);
  CInstance* young = game.Instances(kArrow).at(1);
  ASSERT_NEAR(game.Read(young, vimage_alpha).Real(), 0.3, 1e-6);
  gm::CallScript(ksc_Script_removeTutA, controller, controller);
  gm::CallScript(ksc_Script_crtTutArrow, controller, controller, {400, 100, 90});
  CInstance* later = game.Instances(kArrow).at(2);
  const double fadeOut[] = {0.8, 0.6, 0.4, 0.2};
  for (int i = 0; i < 4; ++i) {
    game.Frames(1);
    EXPECT_NEAR(game.Read(a, vimage_alpha).Real(), fadeOut[i], 1e-6) << i;
    if (i == 0) {
      EXPECT_NEAR(game.Read(young, vimage_alpha).Real(), 0.1, 1e-6);
    }
  }
  EXPECT_EQ(game.Instances(kArrow).size(), 2u) << "the young arrow went on its second step";
  game.Frames(1);
  ASSERT_EQ(game.Instances(kArrow).size(), 1u);
  EXPECT_EQ(game.Instances(kArrow)[0], later) << "an arrow made after the dismissal stays";
  EXPECT_NEAR(game.Read(later, vimage_alpha).Real(), 0.75, 1e-6);
}

// The click marker, which no room places: it sways sideways by half the sine of its phase each step.
TEST_F(TutorialTest, TheClickMarkerSways) {
  enter(kEp1_3);
  instance_create(controller, controller, {100, 50, 79});
  CInstance* marker = game.Instances(79).at(0);
  EXPECT_NEAR(game.Read(marker, gm::Var("image_speed")).Real(), 0.2, 1e-6);
  game.Frames(3);
  EXPECT_NEAR(game.Read(marker, vx).Real(), 100 + 0.5 * (std::sin(0.0) + std::sin(0.2) + std::sin(0.4)), 1e-4);
  EXPECT_NEAR(game.Read(marker, V::o).Real(), 0.6, 1e-9);
}

// The board with the second step's arrow at the sensor's first output, fully faded in.
TEST_F(TutorialTest, PictureOfTheArrowAtTheFirstOutput) {
  game.DrawFrames(true);
  enter(kEp1_4);
  game.Frames(4);
  switchToBoard();
  game.Frames(1);
  ASSERT_EQ(step(), 2);
  game.Frames(9 + 10);
  std::vector<uint8_t> rgba;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(game.GrabFrame(&rgba, &w, &h));
  EXPECT_EQ(Golden_Compare("tutorial_first_output", rgba, w, h, {8, 300}), "");
}
}  // namespace
