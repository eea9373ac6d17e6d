// The board a level room gets at its start: which sensors are placed for each kit, the run sensor made
// when there is none, the control boxes of robot A or B, the view mock-ups; the level panel's offsets and
// view 1 following the robot; the board menu; the information boxes' texts; the routing-grid view.
#include "Game/Wiring/Wiring.h"
#include "tests/Game/game/BoardFixture.h"

// Declared at global scope so that the grid view test can call the draw handler directly instead
// of drawing a frame.
void ksc_Object_finder_Draw_0(CInstance* self, CInstance* other);

namespace circuit_test {
namespace {

const gm::Var vdepth{"depth"};
const gm::Var vimage_index{"image_index"};

// Builds a level room from a short list of instances and runs the board set-up on it, so each test
// can compare where things ended up with where it put them. Tests may call level() repeatedly;
// each call starts the room afresh, so instance pointers must be fetched again after it.
class BoardSetUpTest : public BoardTest {
 protected:
  // A fresh level room with the given instances, then the board set-up.
  void level(std::initializer_list<std::tuple<int32_t, double, double>> instances) {
    // A failed ASSERT in this helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(game.Start(kLevelRoom));
    controller = game.Instances(obj::cnt)[0];
    // Cleared before the listed instances are made, so that the set-up script chooses its sensors
    // and control boxes from that list and not from what the room brought along.
    clearBoard();
    for (auto [object, x, y] : instances) ASSERT_NE(create(object, x, y), nullptr);
    gm::CallScript(ksc_Script_CrtAll, controller, controller);
  }
  std::pair<double, double> at(CInstance* i) { return {var(i, "x"), var(i, "y")}; }
  // Compares object_index itself, so the result holds even if Instances also reports instances of
  // child objects.
  size_t count(int32_t object) {
    size_t n = 0;
    for (CInstance* i : game.Instances(object)) n += i->object_index == object;
    return n;
  }
};

TEST_F(BoardSetUpTest, TheBoardsFixedEquipment) {
  level({});
  ASSERT_EQ(game.Instances(obj::adrw).size(), 1u);
  EXPECT_EQ(at(game.Instances(obj::adrw)[0]), std::make_pair(8.0, 8.0));
  EXPECT_EQ(at(game.Instances(obj::bdrw)[0]), std::make_pair(16.0, 32.0));
  EXPECT_EQ(at(game.Instances(obj::nord)[0]), std::make_pair(3040.0, 1860.0));
  for (int32_t object : {obj::toback, obj::copcop, obj::Go, obj::TGo, obj::mainbgr})
    EXPECT_EQ(game.Instances(object).size(), 1u) << "object " << object;
  EXPECT_EQ(var(controller, "x"), 0);
  CInstance* m1 = find(game.Global(G::m1));
  CInstance* m2 = find(game.Global(G::m2));
  ASSERT_TRUE(m1 && m2);
  // The two mock-ups start with opposite n: 0 for the board's, 1 for the level's.
  EXPECT_EQ(var(m1, V::n), 0);
  EXPECT_EQ(var(m1, V::y2), 136);
  EXPECT_EQ(var(m1, "image_xscale"), 6);
  EXPECT_EQ(var(m2, V::n), 1) << "the level view starts large";
  EXPECT_EQ(var(m2, V::x1), 496);
  EXPECT_EQ(var(m2, "image_yscale"), 5);
  EXPECT_TRUE(game.Instances(obj::controllers).empty()) << "no robot, no boxes";
}

// Three kits, each showing that the set-up handles one row of sensors and leaves the others where
// the level put them.
TEST_F(BoardSetUpTest, OnlyTheFirstMatchingSensorRowIsPlaced) {
  level({{obj::timer_time1, 32, 256}, {obj::timer_btn, -16, 148}});
  EXPECT_EQ(at(game.Instances(obj::timer_time1)[0]), std::make_pair(44.0, 144.0));
  EXPECT_EQ(var(game.Instances(obj::timer_btn)[0], "y"), 148) << "the buttons stay where they were";
  // A kit that already has a sensor gets no run sensor on top.
  EXPECT_EQ(count(obj::timer), 0u);

  // Bonus and wall belong to one row: both move to (8, 8) at depth 1, while the fuel sensor is not
  // touched.
  level({{obj::timer_fuel, 64, 208}, {obj::timer_bonus, 16, 224}, {obj::timer_wall, 80, 176}});
  CInstance* bonus = game.Instances(obj::timer_bonus)[0];
  CInstance* wall = game.Instances(obj::timer_wall)[0];
  CInstance* fuel = game.Instances(obj::timer_fuel)[0];
  EXPECT_EQ(at(bonus), std::make_pair(8.0, 8.0));
  EXPECT_EQ(at(wall), std::make_pair(8.0, 8.0));
  EXPECT_EQ(var(bonus, vdepth.Name()), 1);
  EXPECT_EQ(var(wall, vdepth.Name()), 1);
  EXPECT_EQ(at(fuel), std::make_pair(64.0, 208.0)) << "the bonus rows come first";

  // Buttons are taken in the order they were made, not by height: the second, made at 300, moves
  // to 208, while the third stays at 192. The second also gets sme 80, the sideways shift of its
  // copy in the level view.
  level({{obj::timer_btn, -16, 120}, {obj::timer_btn, -16, 300}, {obj::timer_btn, -16, 192}});
  auto buttons = game.Instances(obj::timer_btn);
  EXPECT_EQ(at(buttons[0]), std::make_pair(44.0, 80.0));
  EXPECT_EQ(var(buttons[0], V::sme), 0);
  EXPECT_EQ(at(buttons[1]), std::make_pair(44.0, 208.0));
  EXPECT_EQ(var(buttons[1], V::sme), 80);
  EXPECT_EQ(var(buttons[2], "y"), 192) << "the third keeps its place";
}

TEST_F(BoardSetUpTest, ALevelWithoutSensorsGetsOneRunSensor) {
  level({});
  EXPECT_EQ(count(obj::timer), 1u);
  EXPECT_EQ(at(game.Instances(obj::timer)[0]), std::make_pair(8.0, 8.0));
  // The colour object alone is enough to replace the run sensor with a colour sensor.
  level({{obj::pcolor, 400, 160}});
  EXPECT_EQ(count(obj::timer), 0u);
  EXPECT_EQ(count(obj::color_timer), 1u);
}

TEST_F(BoardSetUpTest, ControlBoxesForRobotAOrB) {
  level({{obj::man, 400, 160}});
  const int32_t boxesA[] = {obj::cjet, obj::cright, obj::cleft};
  for (int32_t box : boxesA) EXPECT_EQ(count(box), 1u) << "box " << box;
  EXPECT_EQ(var(game.Instances(obj::cjet)[0], "y"), 76) << "made at (572, 72), snapped by the box";
  // Counts cannot be negative, so a sum of 0 shows that both boxes are absent.
  EXPECT_EQ(count(obj::cnup) + count(obj::cndown), 0u);
  // The other robot swaps the jet box for an up and a down box; left and right are common to both.
  level({{obj::chap, 400, 160}});
  for (int32_t box : {obj::cnup, obj::cright, obj::cleft, obj::cndown}) EXPECT_EQ(count(box), 1u) << "box " << box;
  EXPECT_EQ(count(obj::cjet), 0u);
}

TEST_F(BoardSetUpTest, ThePanelKeepsOffsetsAndView1FollowsTheRobot) {
  level({});
  // Placed at (320, 112) with its end marker at (784, 368); the level's start moved both with the level
  // so that the panel's inner corner is view 1's corner (3508, 1500).
  CInstance* panel = game.Instances(obj::bgr)[0];
  CInstance* end = game.Instances(obj::bgr_end)[0];
  EXPECT_EQ(var(panel, V::xx), 3508);
  EXPECT_EQ(var(panel, V::yy), 1500);
  // Both offsets are 16 short of the placed distance: 784 - 320 = 464 gives 448, and 368 - 112 =
  // 256 gives 240.
  EXPECT_EQ(var(end, V::ax), 448);
  EXPECT_EQ(var(end, V::ay), 240);
  game.Frames(1);
  EXPECT_EQ(gm::Get(panel, vview_xview, 1).Real(), 3508) << "no robot: the view stays at the level's left end";
  // Centring on the robot would put the view at 3750 - 232 = 3518, but a level as wide as the view
  // leaves no room to scroll, so 3508 stands.
  CInstance* robot = create(obj::man, 3750, 1500);
  game.Frames(1);
  EXPECT_EQ(gm::Get(panel, vview_xview, 1).Real(), 3508) << "464 wide, as the view: the whole level is shown";
  // Widening the level to 496 leaves 496 - 464 = 32 pixels of travel, from 3508 to 3540. The robot
  // at 3750 now gets its centred view at 3518.
  gm::Set(end, gm::Var("x"), var(panel, "x") + 496);
  game.Frames(1);
  EXPECT_EQ(gm::Get(panel, vview_xview, 1).Real(), 3518) << "496 wide against a view of 464";
  // Centring would ask for 3900 - 232 = 3668, which is cut back to the limit of 3540.
  gm::Set(robot, gm::Var("x"), 3900);
  game.Frames(1);
  EXPECT_EQ(gm::Get(panel, vview_xview, 1).Real(), 3540) << "held at the level's right end";
  // The end marker now lies left of the panel. The view is set to 5, a value that following the
  // robot would not give, so finding 5 again shows that nothing wrote to it.
  gm::Set(end, gm::Var("x"), 700);
  gm::Set(panel, vview_xview, 5, 1);
  game.Frames(1);
  EXPECT_EQ(gm::Get(panel, vview_xview, 1).Real(), 5) << "a panel no wider than the view leaves it alone";
}

TEST_F(BoardSetUpTest, InformationTexts) {
  level({});
  const struct {
    int index;
    const char* name;
    const char* description;
  } cases[] = {{0, "AND", "A HIGH output results only if both the inputs#to the AND gate are HIGH."},
               {1, "OR", "A HIGH output results if one or both the inputs#to the OR gate are HIGH."},
               {2, "NOT", "Output is opposite of the input."},
               {3, "XOR", "A HIGH output results if one, and only one,#of the inputs to the XOR gate is HIGH."},
               {4, "-<", "Use this to split signal."},
               {5, "remove tool", nullptr}};
  // The # marks are part of the expected text: the script returns them unchanged. Index 5 has a
  // name but no description, hence the null entry.
  for (const auto& c : cases) {
    EXPECT_EQ(gm::CallScript(ksc_Script_nameGate, controller, controller, {c.index}).Text(), c.name);
    Val d = gm::CallScript(ksc_Script_stringGate, controller, controller, {c.index});
    if (c.description) EXPECT_EQ(d.Text(), c.description);
    else EXPECT_EQ(d.Real(), 0) << "no description: the caller's value stays";
  }
}

TEST_F(BoardSetUpTest, TheGridViewDrawsNothingItHasNotSearched) {
  level({});
  CInstance* view = create(obj::finder, 0, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(var(view, "depth"), -1000);
  // 123 is a marker: the draw handler stores the target cell's value in newG, so an unchanged 123
  // proves it stopped before reading the grid.
  gm::Set(view, V::newG, 123);
  ksc_Object_finder_Draw_0(view, view);
  EXPECT_EQ(var(view, V::newG), 123) << "no target yet: no cell is read";
  // The search needs its grid, start and target in place first, so these calls keep their order.
  // Start (20, 20) and target (60, 20) lie in different cells, which is why a cost above 0 is
  // expected below.
  gm::CallScript(ksc_Script_update_square, view, view);
  gm::CallScript(ksc_Script_start_square, view, view, {20, 20});
  gm::CallScript(ksc_Script_set_square, view, view, {60, 20});
  gm::CallScript(ksc_Script_findPath_square_Astar, view, view);
  ksc_Object_finder_Draw_0(view, view);
  static const gm::BuiltIn ds_grid_get{"ds_grid_get"};
  Val g = ds_grid_get(view, view, {gm::Get(view, V::grid_state), gm::Get(view, V::mcell), gm::Get(view, V::CELL_G)});
  // Row 2, column 7 with 76 cells to a row, so cell 159. That fits cells of 8 pixels: 60 / 8 gives
  // column 7 and 20 / 8 gives row 2.
  EXPECT_EQ(var(view, V::mcell), 2 * 76 + 7);
  EXPECT_GT(g.Real(), 0);
  EXPECT_EQ(var(view, V::newG), g.Real()) << "the target cell's values are shown";
}

// The menu button where the room ep1_1b places it, (96, 224), in a level room whose views map the window
// one to one.
class BoardMenuTest : public BoardTest {
 protected:
  // Does not call setUpBoard, so a test gets the menu button without the board's equipment.
  void SetUp() override {
    BoardTest::SetUp();
    ASSERT_NE(create(obj::Men, 96, 224), nullptr);
  }
  size_t entries() { return game.Instances(obj::MenItm).size(); }
  // The entry k (k = 0 bottom to 4 top) lies 28 (k + 1) pixels above the button.
  void pressEntry(int k) { click(100, 224 - 28 * (k + 1) + 4); }
};

TEST_F(BoardMenuTest, TheButtonOpensAndClosesFiveEntries) {
  click(100, 230);
  ASSERT_EQ(entries(), 5u);
  // The entries come back bottom to top: entry 0 at y 196, entry 4 at y 84. Their n is 2k, the
  // even image of each pair; the odd one, 2k + 1, is the lit one.
  for (int k = 0; k < 5; ++k) {
    CInstance* e = game.Instances(obj::MenItm)[k];
    EXPECT_EQ(var(e, "y"), 224 - 28 * (k + 1));
    EXPECT_EQ(var(e, V::n), 2 * k);
  }
  // The same press closes an open menu and opens a closed one, so the third press must bring all
  // the entries back.
  click(100, 230);
  EXPECT_EQ(entries(), 0u);
  click(100, 230);
  EXPECT_EQ(entries(), 5u);
  pressEntry(0);
  EXPECT_EQ(entries(), 0u) << "the first entry only closes the menu";
}

TEST_F(BoardMenuTest, EntriesLightUnderTheMouse) {
  click(100, 230);
  CInstance* button = game.Instances(obj::Men)[0];
  CInstance* third = game.Instances(obj::MenItm)[2];
  // The opening click left the mouse on the button, so the button is still lit here.
  EXPECT_EQ(var(button, vimage_index.Name()), 1);
  // Entry 2 lies 28 * 3 = 84 pixels above the button, at y 140; the extra 4 puts the mouse inside
  // it. Its lit image is 2 * 2 + 1 = 5.
  game.MouseMove(100, 224 - 84 + 4);
  game.Frames(2);
  EXPECT_EQ(var(button, vimage_index.Name()), 0);
  EXPECT_EQ(var(third, vimage_index.Name()), 5) << "image 2k + 1 under the mouse";
}

TEST_F(BoardMenuTest, TheRestartEntriesStartTheNumberingAgain) {
  for (int k : {1, 4}) {
    if (game.Instances(obj::Men).empty()) {  // the restart took the button this test made
      // The room was started again, so the old controller pointer is stale, and the views and
      // mock-ups must be set one to one again before a click at a room point can hit.
      controller = game.Instances(obj::cnt)[0];
      plainViews();
      for (CInstance* mock : game.Instances(obj::oMock)) stillMockUp(mock);
      create(obj::Men, 96, 224);
    }
    // Values far from what a fresh start gives, so that a restart which failed to reset them would
    // show.
    gm::SetGlobal(G::IDP, 30);
    gm::SetGlobal(G::sg, 40);
    click(100, 230);
    pressEntry(k);
    EXPECT_EQ(game.Global(G::IDP).Real(), 1) << "entry " << k;
    // The counter starts at 1 and moves on by one for each pin the restarted room makes, so with 3
    // pins it would stand at 4.
    EXPECT_EQ(game.Global(G::sg).Real(), 1.0 + game.Instances(obj::inp).size()) << "the restarted room's pins count from 1";
    EXPECT_EQ(entries(), 0u);
  }
}

TEST_F(BoardMenuTest, TheButtonFoldsAnOpenAlternativePanel) {
  CInstance* panel = create(obj::nizcont, 400, 400);
  ASSERT_NE(panel, nullptr);
  // d is 1 while the panel is open; the press on the menu button must bring it back to 0.
  gm::Set(panel, V::d, 1);
  click(100, 230);
  EXPECT_EQ(var(panel, V::d), 0);
}

}  // namespace
}  // namespace circuit_test
