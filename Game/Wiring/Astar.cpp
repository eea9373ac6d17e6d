// The square-grid A* search: the grid of 8 x 8-pixel cells over the 608 x 288-pixel board, its per-cell
// record in a ds_grid (one column per cell, one row per field), the marks of blocked and swamp cells, the
// heuristic, and the search with its costs, turn penalty and tie order (the queue's own order among equal
// keys decides between routes of equal cost).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/DataStructures/DS_Handles.h"
#include "Game/Circuit/Circuit_Internal.h"
#include "Game/Wiring/Wiring.h"

using namespace circuit;
using gm::Div;
using gm::Get;
using gm::Set;
using gm::Truth;

namespace {

// These objects only store a name until their first call, so creating them at program start needs
// nothing from the engine's function table.
const gm::BuiltIn ds_grid_create{"ds_grid_create"};
const gm::BuiltIn ds_grid_clear{"ds_grid_clear"};
const gm::BuiltIn ds_grid_get{"ds_grid_get"};
const gm::BuiltIn ds_grid_set{"ds_grid_set"};
const gm::BuiltIn ds_list_create{"ds_list_create"};
const gm::BuiltIn ds_list_clear{"ds_list_clear"};
const gm::BuiltIn ds_list_add{"ds_list_add"};
const gm::BuiltIn ds_list_delete{"ds_list_delete"};
const gm::BuiltIn ds_list_find_index{"ds_list_find_index"};
const gm::BuiltIn ds_priority_create{"ds_priority_create"};
const gm::BuiltIn ds_priority_clear{"ds_priority_clear"};
const gm::BuiltIn ds_priority_add{"ds_priority_add"};
const gm::BuiltIn ds_priority_empty{"ds_priority_empty"};
const gm::BuiltIn ds_priority_delete_min{"ds_priority_delete_min"};
const gm::BuiltIn ds_priority_change_priority{"ds_priority_change_priority"};
// The underscore keeps these three apart from the C library functions of the same names.
const gm::BuiltIn abs_{"abs"};
const gm::BuiltIn ceil_{"ceil"};
const gm::BuiltIn floor_{"floor"};

// The structures of one grid owner, kept so that they are freed once the owner is gone. The pointers
// tell a structure from a later one that reuses its index after the game was restarted.
struct OwnedGrid {
  int32_t owner;
  int32_t grid, open, closed, path, queue;
  const void* gridAt;
  const void* openAt;
  const void* closedAt;
  const void* pathAt;
  const void* queueAt;
};
std::vector<OwnedGrid>& ownedGrids() {
  // Created on first use, and shared by the functions below that add, release and remove records.
  static std::vector<OwnedGrid> grids;
  return grids;
}

void release(const OwnedGrid& g) {
  // An index is destroyed only while it still leads to the recorded address; otherwise it now
  // stands for something else and is left alone.
  if (DS_GridAt(g.grid) == g.gridAt) DS_GridDestroy(g.grid);
  if (DS_ListAt(g.open) == g.openAt) DS_ListDestroy(g.open);
  if (DS_ListAt(g.closed) == g.closedAt) DS_ListDestroy(g.closed);
  if (DS_ListAt(g.path) == g.pathAt) DS_ListDestroy(g.path);
  if (DS_PriorityAt(g.queue) == g.queueAt) DS_PriorityDestroy(g.queue);
}

// Frees the structures of every owner that no longer exists, and of the given owner.
void releaseGone(CInstance* self, CInstance* other, int32_t owner) {
  auto& grids = ownedGrids();
  for (size_t i = 0; i < grids.size();) {
    if (grids[i].owner == owner || !exists(self, other, grids[i].owner)) {
      release(grids[i]);
      grids.erase(grids.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      // Advances only when nothing was erased, because erase moves the next record into position
      // i.
      ++i;
    }
  }
}

void remember(CInstance* owner) {
  OwnedGrid g{};
  g.owner = gm::IdOf(owner);
  // Reads the handles back from the owner's slots, so it has to run after all five structures have
  // been created and stored.
  g.grid = Get(owner, V::grid_state).Int();
  g.open = Get(owner, V::list_open).Int();
  g.closed = Get(owner, V::list_closed).Int();
  g.path = Get(owner, V::list_path).Int();
  g.queue = Get(owner, V::prio_fscore).Int();
  g.gridAt = DS_GridAt(g.grid);
  g.openAt = DS_ListAt(g.open);
  g.closedAt = DS_ListAt(g.closed);
  g.pathAt = DS_ListAt(g.path);
  g.queueAt = DS_PriorityAt(g.queue);
  ownedGrids().push_back(g);
}

// A field of a cell on the owner's grid.
Val field(CInstance* self, CInstance* other, V fieldSlot, const Val& cell) {
  // The field slot holds a row number, not the field's value: CELL_G holds 3 and CELL_C holds 6,
  // so the lookup is column cell, row 3 or 6.
  return ds_grid_get(self, other, {Get(self, V::grid_state), cell, Get(self, fieldSlot)});
}
void setField(CInstance* self, CInstance* other, V fieldSlot, const Val& cell, const Val& value) {
  ds_grid_set(self, other, {Get(self, V::grid_state), cell, Get(self, fieldSlot), value});
}

// sx and sy are pixels, col and row count cells, and index is the cell's column in the ds_grid.
struct CellOf {
  Val sx, sy, col, row, index;
};
// A position's snapped corner, column, row and cell index (-1 off the board), on the owner's grid.
CellOf cellOf(CInstance* self, const Val& px, const Val& py) {
  Val width = Get(self, V::width), height = Get(self, V::height);
  CellOf c;
  // With 8-pixel cells, position (100, 50) gives the corner (96, 48), column 12 and row 6.
  c.sx = Div(px, width) * width;
  c.sy = Div(py, height) * height;
  c.col = Div(c.sx, width);
  c.row = Div(c.sy, height);
  bool inside = gm::Ge(c.col, 0) && gm::Lt(c.col, Get(self, V::cols)) && gm::Ge(c.row, 0) &&
                gm::Lt(c.row, Get(self, V::rows));
  // Cells are numbered row by row: with 76 columns, column 12 of row 6 is 6 * 76 + 12 = 468.
  c.index = inside ? c.row * Get(self, V::cols) + c.col : Val(-1);
  return c;
}

// The target endpoint from a position.
void setTarget(CInstance* self, const Val& px, const Val& py) {
  CellOf c = cellOf(self, px, py);
  Set(self, V::mx, c.sx);
  Set(self, V::my, c.sy);
  Set(self, V::mcol, c.col);
  Set(self, V::mrow, c.row);
  Set(self, V::mcell, c.index);
}

// block_square and swamp_square: the state of the cell at a position on every wire tool's grid.
Val mark(CInstance* self, CInstance* other, SValue** args, double state) {
  Val px = gm::Argument(args, 0), py = gm::Argument(args, 1);
  Val marked(0);
  // With changes the captured self and other, so inside the body self is the visited adrw instance
  // and its own grid and cell size are used. With several instances the last one visited decides
  // the result; with none it stays 0.
  gm::With(obj::adrw, self, other, [&] {
    Val index = cellOf(self, px, py).index;
    if (gm::Lt(index, 0)) {
      marked = 0;
      // Leaves the body for this instance only; the walk goes on.
      return;
    }
    setField(self, other, V::CELL_C, index, state);
    marked = 1;
  });
  return marked;
}

Val heuristic(CInstance* self, CInstance* other, const Val& px, const Val& py) {
  return gm::CallScript(ksc_Script_heuristic_square, self, other, {px, py});
}

bool inList(CInstance* self, CInstance* other, V list, const Val& value) {
  // ds_list_find_index gives -1 for a value that is not in the list.
  return gm::Ge(ds_list_find_index(self, other, {Get(self, list), value}), 0);
}

// One neighbour of the cell being expanded (newNum), in direction a. True when it is the target, newly
// discovered.
bool examine(CInstance* self, CInstance* other, int32_t a) {
  Set(self, V::a, a);
  Val newX = Get(self, V::newX), newY = Get(self, V::newY);
  Val width = Get(self, V::width), height = Get(self, V::height), cols = Get(self, V::cols);
  // Direction 0 is right, and the numbers go round through up (2), left (4) and down (6). Odd
  // numbers are the diagonals.
  Set(self, V::testX, newX + Get(self, V::adj_x, a));
  Set(self, V::testY, newY + Get(self, V::adj_y, a));
  Set(self, V::testCol, Div(Get(self, V::testX), width));
  Set(self, V::testRow, Div(Get(self, V::testY), height));
  Val col = Get(self, V::testCol), row = Get(self, V::testRow);
  // Comes before any grid access. It also covers the two side cells read below, since each takes
  // its row from one end of the diagonal and its column from the other.
  if (!(gm::Ge(col, 0) && gm::Lt(col, cols) && gm::Ge(row, 0) && gm::Lt(row, Get(self, V::rows)))) return false;
  if (a % 2 == 1) {
    int32_t adjs = Get(self, V::adjs).Int();
    // The two straight directions beside the diagonal: a = 1 gives 2 and 0, a = 7 gives 0 and 6.
    // If either side cell is blocked the step is refused, so a route does not cut the corner of an
    // obstacle. Adding adjs - 1 instead of subtracting 1 keeps the operand from going negative.
    for (int32_t k : {(a + 1) % adjs, (a + adjs - 1) % adjs}) {
      Val side = Div(newY + Get(self, V::adj_y, k), height) * cols + Div(newX + Get(self, V::adj_x, k), width);
      if (!gm::Ge(field(self, other, V::CELL_C, side), 0)) return false;
    }
  }
  Set(self, V::testNum, row * cols + col);
  Val testNum = Get(self, V::testNum);
  // Reads the state of newNum, the cell being left, not of testNum. A blocked cell can therefore
  // be discovered, and can be the target, but no route goes on from it, and the swamp cost is
  // charged on the step out of the swamp.
  Set(self, V::testC, field(self, other, V::CELL_C, Get(self, V::newNum)));
  Val testC = Get(self, V::testC);
  if (!gm::Ge(testC, 0)) return false;
  Set(self, V::testG, Get(self, V::newG) + Get(self, V::adj_c, a));
  Set(self, V::testH, heuristic(self, other, Get(self, V::testX), Get(self, V::testY)));
  // Computed before the swamp and turn costs are added to testG, so they affect the queue only
  // from the following cell on, through newG. With newG 10, a straight step and testH 30, testF is
  // 50 even if testG then rises from 20 to 23. Moving this line would change which routes win.
  Set(self, V::testF, Get(self, V::testG) + Get(self, V::testH));
  // A swamp cell holds 2 and so adds 2; a free cell holds 0 and adds nothing.
  if (gm::Gt(testC, 1)) Set(self, V::testG, Get(self, V::testG) + testC);
  // newD is the direction stored for newNum, so a step that changes direction costs 1 more. That
  // is small beside the step costs of 10 and 14, and mainly favours straighter routes among
  // similar ones.
  if (gm::Ne(Get(self, V::newD), a)) Set(self, V::testG, Get(self, V::testG) + Val(1));
  Val testG = Get(self, V::testG), testF = Get(self, V::testF);
  // A closed cell is not reopened, so a cell is expanded at most once and the search must end.
  if (inList(self, other, V::list_closed, testNum)) return false;
  if (inList(self, other, V::list_open, testNum)) {
    Set(self, V::oldG, field(self, other, V::CELL_G, testNum));
    // Strictly greater, so at equal cost the earlier parent stays.
    if (gm::Gt(Get(self, V::oldG), testG)) {
      setField(self, other, V::CELL_P, testNum, Get(self, V::newNum));
      setField(self, other, V::CELL_G, testNum, testG);
      setField(self, other, V::CELL_F, testNum, testF);
      ds_priority_change_priority(self, other, {Get(self, V::prio_fscore), testNum, testF});
    }
    return false;
  }
  setField(self, other, V::CELL_G, testNum, testG);
  setField(self, other, V::CELL_H, testNum, Get(self, V::testH));
  setField(self, other, V::CELL_F, testNum, testF);
  setField(self, other, V::CELL_P, testNum, Get(self, V::newNum));
  setField(self, other, V::CELL_D, testNum, a);
  // The list answers whether a cell is open and the queue gives the order of expansion, so a cell
  // has to enter both together.
  ds_list_add(self, other, {Get(self, V::list_open), testNum});
  ds_priority_add(self, other, {Get(self, V::prio_fscore), testNum, testF});
  // The target counts as reached when it is discovered, not when it leaves the queue.
  return gm::Eq(testNum, Get(self, V::mcell));
}

void emptySearch(CInstance* self, CInstance* other) {
  // The structures are emptied but kept. Grid fields stay as they are: examine reads an old CELL_G
  // only for a cell in list_open, which the current search has written.
  ds_list_clear(self, other, {Get(self, V::list_open)});
  ds_list_clear(self, other, {Get(self, V::list_closed)});
  ds_list_clear(self, other, {Get(self, V::list_path)});
  ds_priority_clear(self, other, {Get(self, V::prio_fscore)});
}

}  // namespace

SValue* ksc_Script_init_square(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  // Releases this instance's earlier structures, if it has a record, before new ones replace their
  // handles.
  releaseGone(self, other, gm::IdOf(self));
  Set(self, V::width, 8);
  Set(self, V::height, 8);
  // 608 / 8 gives 76 columns and 288 / 8 gives 36 rows, so cells is 2736.
  Set(self, V::cols, ceil_(self, other, {Val(608) / Get(self, V::width)}));
  Set(self, V::rows, ceil_(self, other, {Val(288) / Get(self, V::height)}));
  Set(self, V::cells, Get(self, V::cols) * Get(self, V::rows));
  Set(self, V::grid_state, ds_grid_create(self, other, {Get(self, V::cells), 8}));
  // -1 in the CELL_C row means blocked, so no cell is passable until ksc_Script_update_square has
  // run.
  ds_grid_clear(self, other, {Get(self, V::grid_state), -1});
  const double w = 8, h = 8;
  // The three tables share the direction index. A straight step costs 10 and a diagonal 14, close
  // to 10 times the square root of 2.
  const double adjX[] = {w, w, 0, -w, -w, -w, 0, w};
  const double adjY[] = {0, -h, -h, -h, 0, h, h, h};
  const double adjC[] = {10, 14, 10, 14, 10, 14, 10, 14};
  for (int32_t a = 0; a < 8; ++a) {
    Set(self, V::adj_x, adjX[a], a);
    Set(self, V::adj_y, adjY[a], a);
    Set(self, V::adj_c, adjC[a], a);
  }
  Set(self, V::adjs, 8);
  const V fields[] = {V::CELL_P, V::CELL_X, V::CELL_Y, V::CELL_G, V::CELL_H, V::CELL_F, V::CELL_C, V::CELL_D};
  // Numbers the fields 0 to 7 in this order, matching the 8 rows the grid was created with.
  for (int32_t f = 0; f < 8; ++f) Set(self, fields[f], f);
  Set(self, V::list_open, ds_list_create(self, other));
  Set(self, V::list_closed, ds_list_create(self, other));
  Set(self, V::list_path, ds_list_create(self, other));
  Set(self, V::prio_fscore, ds_priority_create(self, other));
  remember(self);
  return result;
}

void Wiring_ReleaseGrid(CInstance* owner) {
  if (!owner) return;
  auto& grids = ownedGrids();
  for (size_t i = 0; i < grids.size(); ++i) {
    if (grids[i].owner != gm::IdOf(owner)) continue;
    release(grids[i]);
    grids.erase(grids.begin() + static_cast<std::ptrdiff_t>(i));
    // One record is enough, because init removes the owner's earlier record before it adds a new
    // one.
    return;
  }
}

SValue* ksc_Script_update_square(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  // Run this after init and before a search, which reads CELL_X and CELL_Y written here. It
  // rewrites every cell's state, so block and swamp marks have to be set again afterwards.
  emptySearch(self, other);
  int32_t rows = Get(self, V::rows).Int(), cols = Get(self, V::cols).Int();
  Val width = Get(self, V::width), height = Get(self, V::height);
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t col = 0; col < cols; ++col) {
      Val px = Val(col) * width, py = Val(row) * height;
      Val n = Val(row) * Val(cols) + Val(col);
      setField(self, other, V::CELL_X, n, px);
      setField(self, other, V::CELL_Y, n, py);
      // Tests one point, the cell's top left corner; an instance of GATE_P found there makes the
      // cell blocked.
      Val gate = instance_position(self, other, {px, py, obj::GATE_P});
      setField(self, other, V::CELL_C, n, gm::Ne(gate, kNoone) ? -1 : 0);
    }
  }
  return result;
}

SValue* ksc_Script_snaptogrid_square(CInstance* self, CInstance*, SValue* result, int, SValue**) {
  // Only the obj_ slots are set; vx and vy keep their values.
  CellOf c = cellOf(self, gm::Get(self, vx), gm::Get(self, vy));
  Set(self, V::obj_x, c.sx);
  Set(self, V::obj_y, c.sy);
  Set(self, V::obj_col, c.col);
  Set(self, V::obj_row, c.row);
  Set(self, V::obj_cell, c.index);
  return result;
}

SValue* ksc_Script_start_square(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  // 0.125 is 1 / 8, so 100 becomes floor(12.5) * 8 = 96. floor takes -3 to -8, which the snap
  // below then sees as column -1, off the board.
  gm::Set(self, vx, floor_(self, other, {gm::Argument(args, 0) * Val(0.125)}) * Val(8));
  gm::Set(self, vy, floor_(self, other, {gm::Argument(args, 1) * Val(0.125)}) * Val(8));
  gm::CallScript(ksc_Script_snaptogrid_square, self, other);
  return result;
}

SValue* ksc_Script_set_square(CInstance* self, CInstance*, SValue* result, int, SValue** args) {
  setTarget(self, gm::Argument(args, 0), gm::Argument(args, 1));
  return result;
}

SValue* ksc_Script_update_mouse_square(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  setTarget(self, gm::CallScript(ksc_Script_mousex, self, other), gm::CallScript(ksc_Script_mousey, self, other));
  return result;
}

SValue* ksc_Script_get_square(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Val px = gm::Argument(args, 0), py = gm::Argument(args, 1);
  Val index(-1);
  // The index found by the last adrw instance visited, or -1 when there is none.
  gm::With(obj::adrw, self, other, [&] { index = cellOf(self, px, py).index; });
  return ret(result, index);
}

SValue* ksc_Script_block_square(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  return ret(result, mark(self, other, args, -1));
}

SValue* ksc_Script_swamp_square(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  // 2 is above the limit of 1 in examine, so the cell stays passable and the number itself is the
  // extra cost.
  return ret(result, mark(self, other, args, 2));
}

SValue* ksc_Script_heuristic_square(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  // Measures from the target in mx and my, so the target has to be set first. Distances are turned
  // into whole cells.
  Val dx = Div(abs_(self, other, {Get(self, V::mx) - gm::Argument(args, 0)}), Get(self, V::width));
  Val dy = Div(abs_(self, other, {Get(self, V::my) - gm::Argument(args, 1)}), Get(self, V::height));
  double lo = std::min(dx.Real(), dy.Real()), hi = std::max(dx.Real(), dy.Real());
  // Takes the shorter distance diagonally and the rest straight: dx = 5 and dy = 2 give 10 * 3 +
  // 14 * 2 = 58, and the next line makes it 59.
  double h = 10 * (hi - lo) + 14 * lo;
  if (gm::Ne(dx, 0) && gm::Ne(dy, 0)) h += 1;
  return ret(result, h);
}

SValue* ksc_Script_findPath_square_Astar(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  // Needs the start in the obj_ slots and the target in the m slots beforehand. On success the
  // result is 1 and the route is left as CELL_P links leading from mcell back to the start.
  emptySearch(self, other);
  // A start off the board has no cell to grow the search from: no route.
  if (gm::Lt(Get(self, V::obj_cell), 0)) return ret(result, 0);
  Set(self, V::newX, Get(self, V::obj_x));
  Set(self, V::newY, Get(self, V::obj_y));
  Set(self, V::newNum, Get(self, V::obj_cell));
  Set(self, V::newG, 0);
  Set(self, V::newH, heuristic(self, other, Get(self, V::newX), Get(self, V::newY)));
  Set(self, V::newF, Get(self, V::newG) + Get(self, V::newH));
  // Cell numbers start at 0, so -1 marks the start as the cell without a parent.
  Set(self, V::newP, -1);
  // The start counts as entered rightwards, so a first step to the right has no turn cost.
  Set(self, V::newD, 0);
  Val start = Get(self, V::newNum);
  setField(self, other, V::CELL_G, start, Get(self, V::newG));
  setField(self, other, V::CELL_H, start, Get(self, V::newH));
  setField(self, other, V::CELL_F, start, Get(self, V::newF));
  setField(self, other, V::CELL_P, start, Get(self, V::newP));
  setField(self, other, V::CELL_D, start, Get(self, V::newD));
  ds_list_add(self, other, {Get(self, V::list_open), start});
  ds_priority_add(self, other, {Get(self, V::prio_fscore), start, Get(self, V::newF)});
  int32_t adjs = Get(self, V::adjs).Int();
  for (;;) {
    // An empty queue means that every cell that could be reached was expanded without discovering
    // the target.
    if (Truth(ds_priority_empty(self, other, {Get(self, V::prio_fscore)}))) return ret(result, 0);
    Val cell = ds_priority_delete_min(self, other, {Get(self, V::prio_fscore)});
    Set(self, V::newNum, cell);
    // The cell moves from the open to the closed list before its neighbours are examined, so
    // examine refuses a step back onto it.
    ds_list_delete(self, other, {Get(self, V::list_open), ds_list_find_index(self, other, {Get(self, V::list_open), cell})});
    ds_list_add(self, other, {Get(self, V::list_closed), cell});
    // Loads the cell's record into the new slots, from which examine takes its position, cost and
    // direction.
    Set(self, V::newX, field(self, other, V::CELL_X, cell));
    Set(self, V::newY, field(self, other, V::CELL_Y, cell));
    Set(self, V::newG, field(self, other, V::CELL_G, cell));
    Set(self, V::newH, field(self, other, V::CELL_H, cell));
    Set(self, V::newF, field(self, other, V::CELL_F, cell));
    Set(self, V::newP, field(self, other, V::CELL_P, cell));
    Set(self, V::newD, field(self, other, V::CELL_D, cell));
    // The order of directions decides the order in which neighbours enter the queue, and so can
    // decide between routes of equal cost.
    for (int32_t a = 0; a < adjs; ++a)
      if (examine(self, other, a)) return ret(result, 1);
  }
}
