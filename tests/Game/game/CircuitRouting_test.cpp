// The router's grid search and the routing of wires between pins, on a wire tool's grid in a running
// level room: the searches with their routes, costs and expansion counts, routes around gates and pins
// and over other wires, re-routing when a gate is placed on a wire, and the lists and grids freed.
#include <string>
#include <utility>

#include "engine/core/DataStructures/DS_Handles.h"
#include "Game/Wiring/Wiring.h"
#include "tests/Game/game/CircuitFixture.h"

// Declared at global scope because the game's function lives there; inside the namespace this
// would name a different function.
void ksc_Object_GATE_P_Mouse_56(CInstance* self, CInstance* other);

namespace circuit_test {
namespace {

using Cell = std::pair<int, int>;  // (column, row)
using Cells = std::vector<Cell>;

const gm::BuiltIn ds_grid_get{"ds_grid_get"};
const gm::BuiltIn ds_list_size{"ds_list_size"};
const gm::BuiltIn ds_list_find_value{"ds_list_find_value"};
const gm::BuiltIn ds_exists{"ds_exists"};

// Routes are compared as text, so a failed check prints both in full, as in (17,6)(16,6).
std::string show(const Cells& cells) {
  std::string out;
  for (auto [c, r] : cells) out += "(" + std::to_string(c) + "," + std::to_string(r) + ")";
  return out;
}

// A wire tool with its grid stands ready for each test. The scripts run with the router as both
// self and other, since the grid, the lists and the target cell are kept in its variables.
class RoutingTest : public CircuitTest {
 protected:
  void SetUp() override {
    // The base comes first: it clears the board of instances, and a router made earlier would be
    // destroyed with them.
    CircuitTest::SetUp();
    router = create(obj::adrw, 8, 8);
    ASSERT_NE(router, nullptr);
    script(ksc_Script_init_square);
  }
  Val script(CompiledScriptFn fn, std::initializer_list<Val> args = {}) {
    return gm::CallScript(fn, router, router, args);
  }
  // A cell's number is row * 76 + column and is the first index into the grid; the field is the
  // second. Cell (17, 6) is 6 * 76 + 17 = 473.
  double cellField(V field, int col, int row) {
    return ds_grid_get(router, router, {gm::Get(router, V::grid_state), row * 76 + col, gm::Get(router, field)}).Real();
  }
  // The scripts take room points, so the cell's middle is passed: column 15 becomes 15 * 8 + 4 =
  // 124.
  void mark(CompiledScriptFn fn, int col, int row) { script(fn, {col * 8 + 4, row * 8 + 4}); }
  // The chain read back from the target through the parents, the target first and the start left out.
  Cells chain() {
    // Field 0 holds the parent's cell number. The start has a negative parent, which ends the walk
    // before it is added; a target without a parent gives an empty chain.
    Cells out;
    double n = var(router, V::mcell);
    while (n >= 0) {
      double p = ds_grid_get(router, router, {gm::Get(router, V::grid_state), n, 0}).Real();
      if (p < 0) break;
      out.push_back({static_cast<int>(n) % 76, static_cast<int>(n) / 76});
      n = p;
    }
    return out;
  }
  double expansions() { return ds_list_size(router, router, {gm::Get(router, V::list_closed)}).Real(); }
  Cells listCells(const Val& list) {
    Cells out;
    int n = ds_list_size(router, router, {list}).Int();
    for (int i = 0; i < n; ++i) {
      int cell = ds_list_find_value(router, router, {list, i}).Int();
      out.push_back({cell % 76, cell / 76});
    }
    return out;
  }
  // The 2 is the engine's type number for a list, as ds_exists needs the kind along with the
  // index.
  bool listExists(const Val& list) { return gm::Truth(ds_exists(router, router, {list, 2})); }

  CInstance* router = nullptr;
};

// The expected costs add up from 10 for a straight step, 15 for a diagonal, 1 for a right-angle
// turn (the start counts as horizontal) and 2 for a swamp. Around the wall that is 7 * 10 + 3 * 15
// + 2 = 117. A blocked target is still reached; a target that can't be met is given up after all
// 76 * 36 = 2736 cells.
TEST_F(RoutingTest, SearchesGiveTheGamesRoutesCostsAndExpansions) {
  struct Case {
    const char* name;
    Cells blocked, swamp;
    Cell target;
    double result;
    Cells chain;
    double g;          // CELL_G of the target (-1: not checked)
    double expanded;   // expansions (-1: not checked)
  };
  const Cells wall = {{15, 3}, {15, 4}, {15, 5}, {15, 6}, {15, 7}, {15, 8}, {15, 9}};
  const Case cases[] = {
      {"straight right", {}, {}, {17, 6}, 1, {{17, 6}, {16, 6}, {15, 6}, {14, 6}, {13, 6}}, 50, 5},
      {"one row down", {}, {}, {17, 7}, 1, {{17, 7}, {16, 7}, {15, 7}, {14, 7}, {13, 6}}, 55, -1},
      {"two rows down", {}, {}, {17, 8}, 1, {{17, 8}, {16, 8}, {15, 8}, {14, 7}, {13, 6}}, 60, -1},
      {"straight down", {}, {}, {12, 11}, 1, {{12, 11}, {12, 10}, {12, 9}, {12, 8}, {12, 7}}, 51, -1},
      {"over a swamp", {}, {{15, 6}}, {17, 6}, 1, {{17, 6}, {16, 6}, {15, 6}, {14, 6}, {13, 6}}, 52, -1},
      {"around a wall", wall, {}, {17, 6}, 1,
       {{17, 6}, {16, 5}, {16, 4}, {16, 3}, {16, 2}, {15, 2}, {14, 2}, {14, 3}, {14, 4}, {13, 5}}, 117, 57},
      {"no corner cutting", {{13, 6}}, {}, {13, 5}, 1, {{13, 5}, {12, 5}}, 22, -1},
      {"diagonal", {}, {}, {13, 5}, 1, {{13, 5}}, 15, -1},
      {"blocked target", {{17, 6}}, {}, {17, 6}, 1, {{17, 6}, {16, 6}, {15, 6}, {14, 6}, {13, 6}}, 50, -1},
      {"blocked start", {{12, 6}}, {}, {17, 6}, 0, {}, -1, 1},
      {"same cell", {}, {}, {12, 6}, 0, {}, -1, 2736},
      {"target off the board", {}, {}, {80, 6}, 0, {}, -1, 2736},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Wipes the marks of the case before. Without it the wall at column 15 would still stand in
    // the later cases that run straight through it.
    script(ksc_Script_update_square);
    for (auto [col, row] : c.blocked) mark(ksc_Script_block_square, col, row);
    for (auto [col, row] : c.swamp) mark(ksc_Script_swamp_square, col, row);
    // The point (100, 50) is cell (12, 6), the start in every case.
    script(ksc_Script_start_square, {100, 50});
    script(ksc_Script_set_square, {c.target.first * 8 + 4, c.target.second * 8 + 4});
    EXPECT_EQ(script(ksc_Script_findPath_square_Astar).Real(), c.result);
    if (c.result == 1) {
      EXPECT_EQ(show(chain()), show(c.chain));
    }
    if (c.g >= 0) {
      EXPECT_EQ(cellField(V::CELL_G, c.target.first, c.target.second), c.g);
    }
    if (c.expanded >= 0) {
      EXPECT_EQ(expansions(), c.expanded);
    }
  }
  // Over the swamp the cost is charged on leaving it.
  script(ksc_Script_update_square);
  mark(ksc_Script_swamp_square, 15, 6);
  script(ksc_Script_start_square, {100, 50});
  script(ksc_Script_set_square, {17 * 8 + 4, 6 * 8 + 4});
  script(ksc_Script_findPath_square_Astar);
  // Four steps cost 40, and the 2 for the swamp at column 15 shows up in column 16, the cell after
  // it.
  EXPECT_EQ(cellField(V::CELL_G, 16, 6), 42);
}

TEST_F(RoutingTest, CellsHeuristicAndMarksOffTheBoard) {
  EXPECT_EQ(script(ksc_Script_get_square, {-3, 50}).Real(), 6 * 76) << "-3 falls into column 0";
  // Division by 8 drops the fraction towards zero, so -7 to -1 still count as column 0 and the
  // board ends only at -8.
  EXPECT_EQ(script(ksc_Script_get_square, {-8, 50}).Real(), -1);
  // The last cell: column 75, row 35, so 35 * 76 + 75 = 2735.
  EXPECT_EQ(script(ksc_Script_get_square, {607, 287}).Real(), 2735);
  EXPECT_EQ(script(ksc_Script_get_square, {608, 0}).Real(), -1);
  EXPECT_EQ(script(ksc_Script_block_square, {-8, 0}).Real(), 0);
  EXPECT_EQ(script(ksc_Script_swamp_square, {0, 0}).Real(), 1);
  // The heuristic measures to the target set here, cell (17, 6). From (14, 5) that is one diagonal
  // and two straight steps, 15 + 2 * 10 = 35.
  script(ksc_Script_set_square, {17 * 8, 6 * 8});
  EXPECT_EQ(script(ksc_Script_heuristic_square, {12 * 8, 6 * 8}).Real(), 50);
  EXPECT_EQ(script(ksc_Script_heuristic_square, {14 * 8, 5 * 8}).Real(), 35);
  EXPECT_EQ(var(router, V::cols), 76);
  EXPECT_EQ(var(router, V::rows), 36);
  EXPECT_EQ(var(router, V::cells), 2736);
}

// A start outside has cell number -1, and the search must end before it expands a cell, unlike a
// bad target, which costs a full sweep.
TEST_F(RoutingTest, AStartOffTheBoardIsNoRoute) {
  script(ksc_Script_update_square);
  script(ksc_Script_start_square, {-20, 50});
  EXPECT_EQ(var(router, V::obj_cell), -1);
  script(ksc_Script_set_square, {100, 50});
  EXPECT_EQ(script(ksc_Script_findPath_square_Astar).Real(), 0);
  EXPECT_EQ(expansions(), 0);
}

TEST_F(RoutingTest, TestARoutesBetweenPinsAroundOtherPinsAndOverWires) {
  CInstance* start = create(obj::inp, 100, 50);
  CInstance* end = create(obj::inp, 180, 50);
  const Cells straight = {{22, 6}, {21, 6}, {20, 6}, {19, 6}, {18, 6}, {17, 6}, {16, 6}, {15, 6}, {14, 6}, {13, 6}};
  // TestA gives back a list of cell numbers with the target first, or a negative number when there
  // is no route, which must not be read as a list.
  auto route = [&](CInstance* to) {
    Val list = script(ksc_Script_TestA, {start->id, to->id});
    Cells cells = list.Real() >= 0 ? listCells(list) : Cells{};
    return std::make_pair(list.Real(), cells);
  };
  EXPECT_EQ(show(route(end).second), show(straight));
  // The router is left at the corner of the start's cell: 12 * 8 = 96 and 6 * 8 = 48.
  EXPECT_EQ(var(router, "x"), 96);
  EXPECT_EQ(var(router, "y"), 48);
  EXPECT_EQ(var(router, V::__s), -4);

  // This pin is in row 7, one below the straight route, and still pushes it up to row 5: pins keep
  // the row beside them free. At y 66, in row 8, it no longer matters.
  CInstance* third = create(obj::inp, 140, 58);
  EXPECT_EQ(show(route(end).second),
            show(Cells{{22, 6}, {21, 6}, {20, 5}, {19, 5}, {18, 5}, {17, 5}, {16, 5}, {15, 5}, {14, 6}, {13, 6}}));
  gm::Set(third, gm::Var("y"), 66);
  EXPECT_EQ(show(route(end).second), show(straight));

  gm::Set(third, gm::Var("x"), 400);
  gm::Set(third, gm::Var("y"), 250);
  // A wire down column 17 from row 0 to row 20. It crosses row 6 at k = 6 (y 51), and going round
  // its end would cost far more than the 2 for crossing.
  for (int k = 0; k <= 20; ++k) {
    gm::Set(third, V::cx, 139, k);
    gm::Set(third, V::cy, 3 + 8 * k, k);
  }
  gm::Set(third, V::C, 21);
  EXPECT_EQ(show(route(end).second), show(straight)) << "crossing a wire costs 2";

  CInstance* near = create(obj::inp, 108, 50);
  EXPECT_EQ(show(route(near).second), show(Cells{{13, 6}}));
  // The point (101, 51) falls into the start's own cell, and a route from a cell to itself is
  // refused.
  CInstance* same = create(obj::inp, 101, 51);
  EXPECT_EQ(route(same).first, -1);
}

TEST_F(RoutingTest, WiresGoAroundGatesAndAreReroutedWhenAGateLandsOnThem) {
  CInstance* from = create(obj::inp, 100, 100);
  CInstance* to = create(obj::inp, 300, 100);
  CInstance* farFrom = create(obj::inp, 100, 250);
  CInstance* farTo = create(obj::inp, 300, 250);
  link(from, to);
  link(farFrom, farTo);
  // User event 1 of the output pin routes its wire; linking alone sets no points.
  userEvent(from, 1);
  userEvent(farFrom, 1);
  ASSERT_GT(var(from, V::C), 1);
  // Points stand at cell * 8 + 3, so row 12 gives 99.
  EXPECT_EQ(var(from, V::cy, 0), 99) << "a straight wire along row 12";
  Val firstPath = gm::Get(from, V::path);
  Val farPath = gm::Get(farFrom, V::path);
  double farC = var(farFrom, V::C);
  EXPECT_EQ(var(from, V::cx, var(from, V::C)), 99) << "the last point is the pin's own cell";

  CInstance* gate = create(obj::andgate, 200, 100);  // every pin checks its wire
  ASSERT_NE(gate, nullptr);
  static const gm::BuiltIn instance_position{"instance_position"};
  int32_t points = static_cast<int32_t>(var(from, V::C));
  ASSERT_GT(points, 1);
  // A middle point is tested because the ends must stay at their pins and would still read 99.
  EXPECT_NE(var(from, V::cy, points / 2), 99) << "the wire no longer runs straight";
  // Stops before index C, which holds the pin's own cell.
  for (int32_t i = 0; i < points; ++i) {
    // A point stands 3 pixels inside its cell; no cell of the route has its corner on the gate.
    double cx = var(from, V::cx, i) - 3, cy = var(from, V::cy, i) - 3;
    EXPECT_EQ(instance_position(from, from, {cx, cy, obj::GATE_P}).Real(), -4) << "point " << i;
  }
  EXPECT_FALSE(listExists(firstPath)) << "the replaced route list is freed";
  EXPECT_TRUE(gm::Eq(gm::Get(farFrom, V::path), farPath)) << "the wire clear of the gate stays";
  EXPECT_EQ(var(farFrom, V::C), farC);

  // Read again, since the list noted at first was freed by the re-route.
  Val last = gm::Get(from, V::path);
  destroy(from);
  EXPECT_FALSE(listExists(last)) << "a destroyed pin frees its route list";
}

// The live grids, lists and queues of the engine.
int liveStructures() {
  int live = 0, count = 0;
  CDS_Grid* const* grids = DS_GetGrids(&count);
  for (int i = 0; i < count; ++i) live += grids[i] != nullptr;
  CDS_List* const* lists = DS_GetLists(&count);
  for (int i = 0; i < count; ++i) live += lists[i] != nullptr;
  CDS_Priority* const* queues = DS_GetPriorities(&count);
  for (int i = 0; i < count; ++i) live += queues[i] != nullptr;
  return live;
}

TEST_F(RoutingTest, AGridIsFreedWhenItsOwnerMakesANewOneOrIsGone) {
  // Taken after SetUp has made the router's first grid, so that grid is part of the count.
  const int live = liveStructures();
  script(ksc_Script_init_square);
  EXPECT_EQ(liveStructures(), live) << "a new grid of the same owner replaces the old one";
  destroy(router);
  CInstance* next = create(obj::adrw, 8, 8);
  // The count is checked only after the next owner has made its grid: by then the old structures
  // must be gone and the new ones stand in their place.
  gm::CallScript(ksc_Script_init_square, next, next);
  EXPECT_EQ(liveStructures(), live) << "the gone owner's structures are freed";
  Wiring_ReleaseGrid(next);
  // One owner's grid comes to five structures, counting grids, lists and queues together.
  EXPECT_EQ(liveStructures(), live - 5);
}

TEST_F(RoutingTest, AGateDroppedAtTheBoardsEdgeGoesBack) {
  CInstance* gate = create(obj::andgate, 300, 100);
  // Stands in for picking the gate up with the mouse; the drop handler is then called directly and
  // must clear T again.
  gm::Set(gate, V::T, 1);
  gm::Set(gate, gm::Var("x"), 596);  // its output pin would stand at x 633, beyond the grid's 608
  gm::Set(gate, gm::Var("y"), 150);
  ksc_Object_GATE_P_Mouse_56(gate, gate);
  EXPECT_EQ(var(gate, "x"), 300);
  EXPECT_EQ(var(gate, "y"), 100);
  EXPECT_EQ(var(gate, V::T), 0);
  // The pins must return with the gate: the output stands 33 to the right of it, 300 + 33 = 333.
  EXPECT_EQ(var(pinOf(gate, V::out), "x"), 333);

  gm::Set(gate, V::T, 1);
  // Snaps to the middle of the cell: 401 is in column 50, 50 * 8 + 4 = 404, and 203 in row 25, 25
  // * 8 + 4 = 204.
  gm::Set(gate, gm::Var("x"), 401);
  gm::Set(gate, gm::Var("y"), 203);
  ksc_Object_GATE_P_Mouse_56(gate, gate);
  EXPECT_EQ(var(gate, "x"), 404) << "a drop inside the board snaps";
  EXPECT_EQ(var(gate, "y"), 204);
  // The engine sets xstart only at creation, so the drop itself must have moved it along.
  EXPECT_EQ(var(gate, "xstart"), 404);
}

}  // namespace
}  // namespace circuit_test
