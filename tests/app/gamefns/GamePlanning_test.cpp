// Path and motion-planning built-ins of the "Game.." family: the grids through the function table,
// marking instances, the path rule and the step planners.
#include "engine/world/Path/Path.h"
#include "app/gamefns/GameTestSupport.h"

namespace {

using gametest::GameFnTest;
using gametest::kBox;
using gametest::kDot;
using gametest::kWall;
using gametest::Real;
using gametest::Text;

// Looked for inside the recorded error, so text around it does not matter.
constexpr const char* kNoPath = "Trying to assign to a non-existing path.";

// One path (index 0) with a single point.
class GamePlanningTest : public GameFnTest {
 protected:
  // The path must be in `game` before StartWorld for Path_Get(0) to find it. The tests use index 0
  // as the path that exists and 3 or 5 as missing ones.
  void SetUp() override {
    GameFnTest::SetUp();
    game.paths.push_back(PathDesc{"route", 1, true, 4, {{1, 2, 100}}});
    ASSERT_TRUE(StartWorld());
  }
  // Braced doubles refuse narrowing, so callers must cast a variable int32_t such as an instance
  // id, while constants like kWall convert by themselves.
  static std::vector<SValue> Reals(std::initializer_list<double> values) {
    std::vector<SValue> out;
    for (double v : values) out.push_back(Real(v));
    return out;
  }
};

TEST_F(GamePlanningTest, GridCreateRoundsItsArgumentsAndRefusesBadSizes) {
  EXPECT_EQ(Call("mp_grid_create", Reals({0, 0, 4, 4, 0, 16})), -1);
  EXPECT_NE(TakeError().find("mp_grid_create( ) error: Illegal cell size"), std::string::npos);
  EXPECT_EQ(Call("mp_grid_create", Reals({0, 0, 4, 4, 0.4, 16})), -1) << "0.4 rounds to 0";
  EXPECT_NE(TakeError().find("mp_grid_create( ) error: Illegal cell size"), std::string::npos);
  // The cell sizes are valid here, so only the count, 10^12 cells, can be the reason for the
  // refusal.
  EXPECT_EQ(Call("mp_grid_create", Reals({0, 0, 1e6, 1e6, 1, 1})), -1);
  EXPECT_NE(TakeError().find("mp_grid_create( ) error: Illegal cell count"), std::string::npos);
  EXPECT_EQ(Call("mp_grid_create", {Real(0), Real(0), Real(4), Real(4), Text("16"), Real(16)}), -1)
      << "a text size counts as 0";
  TakeError();
  // Halves round to the even neighbour: 10.5 gives 10 but 11.5 gives 12, and 3.5 gives 4 but 2.5
  // gives 2. The index is 0 because the refused calls above took no slot.
  double g = Call("mp_grid_create", Reals({10.5, 11.5, 3.5, 2.5, 16.5, 8}));
  EXPECT_EQ(g, 0);
  const CGrid* grid = MotionGrid_Get(0);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ((std::vector<int32_t>{grid->left, grid->top, grid->hcells, grid->vcells, grid->cellWidth, grid->cellHeight}),
            (std::vector<int32_t>{10, 12, 4, 2, 16, 8}));
}

TEST_F(GamePlanningTest, GridCellsAndRectanglesThroughTheTable) {
  double g = Call("mp_grid_create", Reals({0, 0, 4, 4, 10, 10}));
  Call("mp_grid_add_cell", Reals({g, 1, 2}));
  EXPECT_EQ(Call("mp_grid_get_cell", Reals({g, 1, 2})), -1);
  EXPECT_EQ(Call("mp_grid_get_cell", Reals({g, 1.5, 2})), 0) << "1.5 rounds to 2";
  // A cell outside the grid reads -1, the same value as a blocked one, so -1 alone does not prove
  // that a cell was marked.
  EXPECT_EQ(Call("mp_grid_get_cell", Reals({g, 4, 0})), -1) << "outside";
  Call("mp_grid_clear_cell", Reals({g, 1, 2}));
  EXPECT_EQ(Call("mp_grid_get_cell", Reals({g, 1, 2})), 0);
  // Rectangles are given in room coordinates, not cells: 0 .. 19 by 0 .. 9 covers cells (0, 0) and
  // (1, 0). The clearing at the single point (10, 0) below then frees only the second.
  Call("mp_grid_add_rectangle", Reals({g, 0, 0, 19, 9}));
  EXPECT_EQ(Call("mp_grid_get_cell", Reals({g, 1, 0})), -1);
  Call("mp_grid_clear_rectangle", Reals({g, 10, 0, 10, 0}));
  EXPECT_EQ(Call("mp_grid_get_cell", Reals({g, 1, 0})), 0);
  EXPECT_EQ(Call("mp_grid_get_cell", Reals({g, 0, 0})), -1);
  Call("mp_grid_clear_all", Reals({g}));
  EXPECT_EQ(Call("mp_grid_get_cell", Reals({g, 0, 0})), 0);
  Call("mp_grid_destroy", Reals({g}));
  EXPECT_EQ(Call("mp_grid_get_cell", Reals({g, 0, 0})), -1);
  // The cell query's -1 could also mean a blocked cell; the null grid shows that it is gone.
  EXPECT_EQ(MotionGrid_Get(0), nullptr);
}

TEST_F(GamePlanningTest, AddInstancesMarksTheCellsUnderEachChosenInstance) {
  CInstance* box = Make(kBox, 20, 20);    // box 20 .. 35: cells 2 .. 3
  CInstance* wall = Make(kWall, 60, 0);   // box 60 .. 75: cells 6 .. 7, rows 0 .. 1
  CInstance* dot = Make(kDot, 95, 95);    // a point: cell (9, 9)
  // Lists the blocked cells column by column, so the expected lists must be in that order too. The
  // loops stay within 10 by 10, since cells beyond the grid would read as blocked.
  auto blocked = [](double g) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j)
        if (MotionGrid_GetCell(static_cast<int32_t>(g), i, j) == -1) out.emplace_back(i, j);
    return out;
  };
  using Cells = std::vector<std::pair<int, int>>;
  double g = Call("mp_grid_create", Reals({0, 0, 10, 10, 10, 10}));
  // Target -1 picks self, the box, and -2 below picks other, the wall.
  Call("mp_grid_add_instances", box, wall, Reals({g, -1, 0}));
  EXPECT_EQ(blocked(g), (Cells{{2, 2}, {2, 3}, {3, 2}, {3, 3}}));
  Call("mp_grid_clear_all", Reals({g}));
  Call("mp_grid_add_instances", box, wall, Reals({g, -2, 1}));
  EXPECT_EQ(blocked(g), (Cells{{6, 0}, {6, 1}, {7, 0}, {7, 1}}));
  Call("mp_grid_clear_all", Reals({g}));
  Call("mp_grid_add_instances", Reals({g, static_cast<double>(dot->id), 0}));
  EXPECT_EQ(blocked(g), (Cells{{9, 9}}));
  Call("mp_grid_clear_all", Reals({g}));
  // The three instances share no cell: 4 for the box, 4 for the wall and 1 for the dot.
  Call("mp_grid_add_instances", Reals({g, COMMAND_TARGET_ALL, 0.4}));
  EXPECT_EQ(blocked(g).size(), 9u);
  // The object walk takes every listed instance, live or not; an id only a live one.
  Call("mp_grid_clear_all", Reals({g}));
  // Marking leaves the box in its object's list until a sweep, which is why the walk by object
  // still finds it while the lookup by id does not.
  Instance_MarkDestroyed(box);
  Call("mp_grid_add_instances", Reals({g, kBox, 0}));
  EXPECT_EQ(blocked(g).size(), 4u);
  Call("mp_grid_clear_all", Reals({g}));
  Call("mp_grid_add_instances", Reals({g, static_cast<double>(box->id), 0}));
  EXPECT_TRUE(blocked(g).empty());
}

TEST_F(GamePlanningTest, GridPathFillsAnExistingPathOnly) {
  double g = Call("mp_grid_create", Reals({0, 0, 3, 3, 10, 10}));
  EXPECT_EQ(Call("mp_grid_path", Reals({g, 5, 2, 3, 27, 28, 0})), 0);
  EXPECT_NE(TakeError().find(kNoPath), std::string::npos);
  // The route goes from cell (0, 0), holding (2, 3), to cell (2, 2), holding (27, 28). Without
  // diagonals that takes four moves and so five points. Point 1 is the centre of cell (0, 1), so
  // the route first goes down.
  EXPECT_EQ(Call("mp_grid_path", Reals({g, 0, 2, 3, 27, 28, 0})), 1);
  EXPECT_EQ(TakeError(), "");
  CPath* path = Path_Get(0);
  ASSERT_EQ(path->GetNumber(), 5);
  EXPECT_EQ(path->GetPoint(1).x, 5.0f);
  EXPECT_EQ(path->GetPoint(1).y, 15.0f);
  EXPECT_FALSE(path->GetClosed());
  // Blocking the goal's own cell leaves no route even with diagonals allowed, and a failed search
  // must not touch the points already in the path.
  Call("mp_grid_add_cell", Reals({g, 2, 2}));
  EXPECT_EQ(Call("mp_grid_path", Reals({g, 0, 2, 3, 27, 28, 1})), 0);
  EXPECT_EQ(path->GetNumber(), 5) << "unchanged";
  // Path 0 exists, so the 0 comes from the grid index.
  EXPECT_EQ(Call("mp_grid_path", Reals({g + 1, 0, 2, 3, 12, 3, 1})), 0) << "no such grid";
}

TEST_F(GamePlanningTest, GridDrawAndCopyThroughTheTable) {
  double g = Call("mp_grid_create", Reals({0, 0, 2, 1, 8, 8}));
  // Static storage lets the lambda count without a capture, as conversion to a plain function
  // pointer requires. The reset after it matters when the test runs again in the same process,
  // because the initialiser runs only once.
  static int draws = 0;
  draws = 0;
  MotionGrid_SetDrawRoutine([](float, float, float, float, int32_t, int32_t, int32_t, int32_t, bool) { ++draws; });
  Call("mp_grid_draw", Reals({g}));
  EXPECT_EQ(draws, 2);
  // 1 by 2 against the grid's 2 by 1: the number of cells is equal, so the sizes must be compared
  // side by side to notice the mismatch.
  int32_t ds = DS_GridCreate(1, 2);
  Call("mp_grid_to_ds_grid", Reals({g, static_cast<double>(ds)}));
  EXPECT_NE(TakeError().find("Error, grid sizes do not match (mp_grid_to_ds_grid) "), std::string::npos);
}

TEST_F(GamePlanningTest, PlannerPathsFollowThePathRule) {
  CInstance* a = Make(kDot, 0, 200);
  struct Case {
    const char* name;
    std::vector<double> args;  // the path first
  };
  const Case cases[] = {
      {"mp_linear_path", {100, 200, 10, 0}},
      {"mp_potential_path", {100, 200, 4, 4, 0}},
      {"mp_linear_path_object", {100, 200, 10, kWall}},
      {"mp_potential_path_object", {100, 200, 4, 4, kWall}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each built-in runs twice with the same arguments after the path index, first with a missing
    // path and then with the existing one.
    std::vector<SValue> missing{Real(3)}, present{Real(0)};
    for (double v : c.args) {
      missing.push_back(Real(v));
      present.push_back(Real(v));
    }
    EXPECT_EQ(Call(c.name, a, nullptr, std::move(missing)), 0);
    EXPECT_NE(TakeError().find(kNoPath), std::string::npos);
    EXPECT_EQ(Call(c.name, a, nullptr, std::move(present)), 1);
    EXPECT_EQ(TakeError(), "");
    EXPECT_GT(Path_Get(0)->GetNumber(), 1);
  }
  // Planning a path only fills it; the instance itself has not moved.
  EXPECT_EQ(a->x, 0.0f);
  // One step of 10 takes y from 200 to 210, short of 230, so the answer is 0. The next call aims
  // at (0, 210), where the instance already stands, and gives 1.
  EXPECT_EQ(Call("mp_linear_step", a, nullptr, Reals({0, 230, 10, 0})), 0);
  EXPECT_EQ(a->y, 210.0f);
  EXPECT_EQ(Call("mp_linear_step_object", a, nullptr, Reals({0, 210, 10, kWall})), 1);
  Call("mp_potential_settings", Reals({45, 5, 2, 0}));
  EXPECT_EQ(Command_MpSettings().maxRotation, 45.0f);
  EXPECT_FALSE(Command_MpSettings().onSpot);
  EXPECT_EQ(Call("mp_potential_step", a, nullptr, Reals({0, 230, 10, 0})), 0);
  // The goal is read from the instance because the step before may have moved it; aiming at its
  // own position counts as arrived.
  EXPECT_EQ(Call("mp_potential_step_object", a, nullptr, Reals({a->x, a->y, 10, kWall})), 1);
}

}  // namespace
