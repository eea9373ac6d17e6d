// The grid built-ins, the release-mode accessors and the grid entries of the compiled game code.
// Coordinates of cells and regions are rounded (halves to even); disk centres and radii stay reals.
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_DS.h"
#include "engine/builtins/Function/Function_DS_Internal.h"
#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_Handles.h"

namespace {

// What F_DsGridGet_Direct gives when there is no cell to give; real 0 again at every such call.
SValue gNoCell = {};

// The cell at linear position x + y * width, or null outside the grid's block. The release-mode
// accessors address cells so, as an unchecked index would, but never outside the block.
SValue* linearCell(CDS_Grid* grid, int32_t x, int32_t y) {
  if (!grid || !grid->cells) return nullptr;
  int64_t index = static_cast<int64_t>(x) + static_cast<int64_t>(y) * grid->width;
  int64_t cells = static_cast<int64_t>(grid->width) * grid->height;
  return index >= 0 && index < cells ? &grid->cells[index] : nullptr;
}

// The grid of a release-mode call: argument 0 rounded, or null.
CDS_Grid* uncheckedGrid(const SValue& arg) {
  double x = 0;
  return DSFn_Number(arg, &x) ? DS_GridAt(Convert_RoundToInt32(x)) : nullptr;
}

int32_t uncheckedCoordinate(const SValue& arg) {
  double x = 0;
  return DSFn_Number(arg, &x) ? Convert_RoundToInt32(x) : INT32_MIN;
}

// Arguments 0 to 2 as whole reals naming a grid: true with the grid and the (unchecked) column and row.
inline bool plainGrid(const SValue* args, CDS_Grid** grid, int32_t* x, int32_t* y) {
  int32_t handle;
  if ((args[0].kind | args[1].kind | args[2].kind) != KIND_REAL) return false;
  if (!DSFn_WholeReal(args[0], &handle) || !DSFn_WholeReal(args[1], x) || !DSFn_WholeReal(args[2], y)) return false;
  int32_t grids = 0;
  CDS_Grid* const* table = DS_GetGrids(&grids);
  *grid = static_cast<uint32_t>(handle) < static_cast<uint32_t>(grids) ? table[handle] : nullptr;
  return *grid != nullptr;
}

// ds_grid_get through the general checks and their reports.
[[gnu::noinline]] void getCellSlowly(SValue& result, int32_t argc, SValue* args) {
  CDSArgs a("ds_grid_get", argc, args, 3);
  CDS_Grid* grid = a.Grid(0);
  int32_t x = a.Round(1);
  int32_t y = a.Round(2);
  if (a.ok()) DSFn_CopyOut(result, grid->GetCell(x, y));
}

// ds_grid_set and its pre and post forms: the result is a copy of the value (pre), of the cell before
// the store (post) or nothing; outside the grid the console line and real 0.
enum class SetResult { None, Value, OldCell };

void setCell(SValue& result, int32_t argc, SValue* args, const char* name, SetResult give) {
  CDSArgs a(name, argc, args, 4);
  CDS_Grid* grid = a.Grid(0);
  int32_t x = a.Round(1), y = a.Round(2);
  if (!a.ok()) return;
  if (SValue* cell = grid->GetCell(x, y)) {
    if (give == SetResult::Value) DSFn_CopyOut(result, &args[3]);
    if (give == SetResult::OldCell) DSFn_CopyOut(result, cell);
  }
  grid->ApplyCell(a.LastHandle(), DS_GRID_SET, x, y, &args[3]);
}

void applyCell(int32_t argc, SValue* args, const char* name, int32_t op) {
  CDSArgs a(name, argc, args, 4);
  CDS_Grid* grid = a.Grid(0);
  int32_t x = a.Round(1), y = a.Round(2);
  if (a.ok()) grid->ApplyCell(a.LastHandle(), op, x, y, &args[3]);
}

void applyRegion(int32_t argc, SValue* args, const char* name, int32_t op) {
  CDSArgs a(name, argc, args, 6);
  CDS_Grid* grid = a.Grid(0);
  int32_t x1 = a.Round(1), y1 = a.Round(2), x2 = a.Round(3), y2 = a.Round(4);
  if (a.ok()) grid->ApplyRegion(op, x1, y1, x2, y2, &args[5]);
}

void applyDisk(int32_t argc, SValue* args, const char* name, int32_t op) {
  CDSArgs a(name, argc, args, 5);
  CDS_Grid* grid = a.Grid(0);
  double xm = a.Real(1), ym = a.Real(2), r = a.Real(3);
  if (a.ok()) grid->ApplyDisk(op, xm, ym, r, &args[4]);
}

void applyGridRegion(int32_t argc, SValue* args, const char* name, int32_t op) {
  CDSArgs a(name, argc, args, 8);
  CDS_Grid* dest = a.Grid(0);
  CDS_Grid* src = a.Grid(1);
  int32_t x1 = a.Round(2), y1 = a.Round(3), x2 = a.Round(4), y2 = a.Round(5);
  int32_t xpos = a.Round(6), ypos = a.Round(7);
  if (a.ok()) dest->ApplyGridRegion(op, src, x1, y1, x2, y2, xpos, ypos);
}

// A region query (sum, mean, max, min, value searches) over (grid, x1, y1, x2, y2[, v]).
using RegionQuery = void (CDS_Grid::*)(SValue*, int32_t, int32_t, int32_t, int32_t) const;
using RegionSearch = void (CDS_Grid::*)(SValue*, int32_t, int32_t, int32_t, int32_t, const SValue*) const;
using DiskQuery = void (CDS_Grid::*)(SValue*, double, double, double) const;
using DiskSearch = void (CDS_Grid::*)(SValue*, double, double, double, const SValue*) const;

void regionQuery(SValue& result, int32_t argc, SValue* args, const char* name, RegionQuery query) {
  CDSArgs a(name, argc, args, 5);
  CDS_Grid* grid = a.Grid(0);
  int32_t x1 = a.Round(1), y1 = a.Round(2), x2 = a.Round(3), y2 = a.Round(4);
  if (a.ok()) (grid->*query)(&result, x1, y1, x2, y2);
}

void regionSearch(SValue& result, int32_t argc, SValue* args, const char* name, RegionSearch search) {
  CDSArgs a(name, argc, args, 6);
  CDS_Grid* grid = a.Grid(0);
  int32_t x1 = a.Round(1), y1 = a.Round(2), x2 = a.Round(3), y2 = a.Round(4);
  if (a.ok()) (grid->*search)(&result, x1, y1, x2, y2, &args[5]);
}

void diskQuery(SValue& result, int32_t argc, SValue* args, const char* name, DiskQuery query) {
  CDSArgs a(name, argc, args, 4);
  CDS_Grid* grid = a.Grid(0);
  double xm = a.Real(1), ym = a.Real(2), r = a.Real(3);
  if (a.ok()) (grid->*query)(&result, xm, ym, r);
}

void diskSearch(SValue& result, int32_t argc, SValue* args, const char* name, DiskSearch search) {
  CDSArgs a(name, argc, args, 5);
  CDS_Grid* grid = a.Grid(0);
  double xm = a.Real(1), ym = a.Real(2), r = a.Real(3);
  if (a.ok()) (grid->*search)(&result, xm, ym, r, &args[4]);
}

// Reports a size that no grid can take (non-fatal); -1, a creator's result when it makes nothing.
int32_t refuseSize(const char* message) {
  Error_ShowRuntime(message, false);
  return -1;
}

}  // namespace

int32_t F_DsGridCreate_Direct(int32_t width, int32_t height) {
  // A negative size, or more cells than the memory manager can hold, is refused as a creator refuses.
  if (width < 0 || height < 0) return refuseSize("ds_grid_create: Illegal size");
  int32_t index = DS_GridCreate(0, 0);
  CDS_Grid* grid = DS_GridAt(index);
  if (!grid->SetSize(width, height)) {
    DS_GridDestroy(index);
    return refuseSize("ds_grid_create: Illegal size");
  }
  // A grid with a 0 size holds no cells but keeps both sizes (every walk is bounded by their product).
  if (!grid->cells) {
    grid->width = width;
    grid->height = height;
  }
  return index;
}

void F_DsGridSet_Direct(int32_t grid, int32_t x, int32_t y, const SValue* value) {
  CDS_Grid* g = DS_GridAt(grid);
  if (!g) return DSFn_ReportMissing();
  if (value) g->ApplyCell(grid, DS_GRID_SET, x, y, value);
}

SValue* F_DsGridGet_Direct(int32_t grid, int32_t x, int32_t y) {
  Value_Free(&gNoCell);
  Value_SetReal(&gNoCell, 0);
  CDS_Grid* g = DS_GridAt(grid);
  if (!g) {
    DSFn_ReportMissing();
    return &gNoCell;
  }
  if (SValue* cell = g->GetCell(x, y)) return cell;
  LogConsole->Output("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", grid, x, y, g->width,
                     g->height);
  SValue* first = g->GetCell(0, 0);
  return first ? first : &gNoCell;
}

BUILTIN(F_DsGridCreate) {
  CDSArgs a("ds_grid_create", argc, args, 2);
  int32_t w = a.Round(0), h = a.Round(1);
  if (a.ok()) Value_SetReal(&result, F_DsGridCreate_Direct(w, h));
}

BUILTIN(F_DsGridDestroy) {
  CDSArgs a("ds_grid_destroy", argc, args, 1);
  if (a.Grid(0)) DS_GridDestroy(a.LastHandle());
}

BUILTIN(F_DsGridCopy) {
  CDSArgs a("ds_grid_copy", argc, args, 2);
  CDS_Grid* dest = a.Grid(0);
  CDS_Grid* src = a.Grid(1);
  if (a.ok()) dest->Copy(src);
}

BUILTIN(F_DsGridResize) {
  // The sizes are tested before they are rounded.
  CDSArgs a("ds_grid_resize", argc, args, 3);
  CDS_Grid* grid = a.Grid(0);
  double w = a.Real(1), h = a.Real(2);
  if (!a.ok()) return;
  if (!(w > 0) || !(h > 0)) return Error_ShowRuntime("Error: Can not resize a grid with a dimension of 0\n", true);
  // More cells than the memory manager can hold: refused, the grid left as it was.
  if (!grid->Resize(Convert_RoundToInt32(w), Convert_RoundToInt32(h))) refuseSize("ds_grid_resize: Illegal size");
}

BUILTIN(F_DsGridWidth) {
  CDSArgs a("ds_grid_width", argc, args, 1);
  if (CDS_Grid* grid = a.Grid(0)) Value_SetReal(&result, grid->width);
}

BUILTIN(F_DsGridHeight) {
  CDSArgs a("ds_grid_height", argc, args, 1);
  if (CDS_Grid* grid = a.Grid(0)) Value_SetReal(&result, grid->height);
}

BUILTIN(F_DsGridClear) {
  CDSArgs a("ds_grid_clear", argc, args, 2);
  if (CDS_Grid* grid = a.Grid(0)) grid->Clear(&args[1]);
}

BUILTIN(F_DsGridSet) {
  // Whole-number arguments naming a cell of a grid store at once; anything else takes the checks.
  CDS_Grid* grid;
  int32_t x, y;
  SValue* cell;
  if (argc >= 4 && args && plainGrid(args, &grid, &x, &y) && (cell = grid->GetCell(x, y))) [[likely]] {
    // A plain real over a cell that owns nothing is two stores; anything else copies as a slot does.
    if (args[3].kind == KIND_REAL && !Value_KindHoldsBlock(Value_Kind(cell))) {
      cell->value.bits = args[3].value.bits;
      cell->kind = KIND_REAL;
    } else {
      grid->SetCell(x, y, &args[3]);
    }
    return;
  }
  setCell(result, argc, args, "ds_grid_set", SetResult::None);
}

BUILTIN(F_DsGridSetPre) { setCell(result, argc, args, "ds_grid_set_pre", SetResult::Value); }
BUILTIN(F_DsGridSetPost) { setCell(result, argc, args, "ds_grid_set_post", SetResult::OldCell); }
BUILTIN(F_DsGridAdd) { applyCell(argc, args, "ds_grid_add", DS_GRID_ADD); }
BUILTIN(F_DsGridMultiply) { applyCell(argc, args, "ds_grid_multiply", DS_GRID_MULTIPLY); }

BUILTIN(F_DsGridSetRegion) { applyRegion(argc, args, "ds_grid_set_region", DS_GRID_SET); }
BUILTIN(F_DsGridAddRegion) { applyRegion(argc, args, "ds_grid_add_region", DS_GRID_ADD); }
BUILTIN(F_DsGridMultiplyRegion) { applyRegion(argc, args, "ds_grid_multiply_region", DS_GRID_MULTIPLY); }
BUILTIN(F_DsGridSetDisk) { applyDisk(argc, args, "ds_grid_set_disk", DS_GRID_SET); }
BUILTIN(F_DsGridAddDisk) { applyDisk(argc, args, "ds_grid_add_disk", DS_GRID_ADD); }
BUILTIN(F_DsGridMultiplyDisk) { applyDisk(argc, args, "ds_grid_multiply_disk", DS_GRID_MULTIPLY); }

BUILTIN(F_DsGridSetGridRegion) { applyGridRegion(argc, args, "ds_grid_set_grid_region", DS_GRID_SET); }
BUILTIN(F_DsGridAddGridRegion) { applyGridRegion(argc, args, "ds_grid_add_grid_region", DS_GRID_ADD); }
BUILTIN(F_DsGridMultiplyGridRegion) {
  applyGridRegion(argc, args, "ds_grid_multiply_grid_region", DS_GRID_MULTIPLY);
}

BUILTIN(F_DsGridGet) {
  // Whole-number arguments naming a grid read the cell at once (a cell outside the grid leaves the result
  // as it is); anything else takes the checks.
  CDS_Grid* grid;
  int32_t x, y;
  if (argc >= 3 && args && plainGrid(args, &grid, &x, &y)) [[likely]] {
    if (const SValue* cell = grid->GetCell(x, y)) DSFn_CopyOut(result, cell);
    return;
  }
  getCellSlowly(result, argc, args);
}

bool F_DsGridGet_AllReals(double* out, int32_t argc, const SValue* args) {
  (void)argc;
  return DS_GridRealAtReals(out, args[0].value.real, args[1].value.real, args[2].value.real);
}

BUILTIN(F_DsGridGetSum) { regionQuery(result, argc, args, "ds_grid_get_sum", &CDS_Grid::GetSum); }
BUILTIN(F_DsGridGetMean) { regionQuery(result, argc, args, "ds_grid_get_mean", &CDS_Grid::GetMean); }
BUILTIN(F_DsGridGetMax) { regionQuery(result, argc, args, "ds_grid_get_max", &CDS_Grid::GetMax); }
BUILTIN(F_DsGridGetMin) { regionQuery(result, argc, args, "ds_grid_get_min", &CDS_Grid::GetMin); }
BUILTIN(F_DsGridGetDiskSum) { diskQuery(result, argc, args, "ds_grid_get_disk_sum", &CDS_Grid::GetDiskSum); }
BUILTIN(F_DsGridGetDiskMean) { diskQuery(result, argc, args, "ds_grid_get_disk_mean", &CDS_Grid::GetDiskMean); }
BUILTIN(F_DsGridGetDiskMax) { diskQuery(result, argc, args, "ds_grid_get_disk_max", &CDS_Grid::GetDiskMax); }
BUILTIN(F_DsGridGetDiskMin) { diskQuery(result, argc, args, "ds_grid_get_disk_min", &CDS_Grid::GetDiskMin); }

BUILTIN(F_DsGridValueExists) {
  regionSearch(result, argc, args, "ds_grid_value_exists", &CDS_Grid::ValueExists);
}
BUILTIN(F_DsGridValueX) { regionSearch(result, argc, args, "ds_grid_value_x", &CDS_Grid::ValueX); }
BUILTIN(F_DsGridValueY) { regionSearch(result, argc, args, "ds_grid_value_y", &CDS_Grid::ValueY); }
BUILTIN(F_DsGridValueDiskExists) {
  diskSearch(result, argc, args, "ds_grid_value_disk_exists", &CDS_Grid::ValueDiskExists);
}
BUILTIN(F_DsGridValueDiskX) { diskSearch(result, argc, args, "ds_grid_value_disk_x", &CDS_Grid::ValueDiskX); }
BUILTIN(F_DsGridValueDiskY) { diskSearch(result, argc, args, "ds_grid_value_disk_y", &CDS_Grid::ValueDiskY); }

BUILTIN(F_DsGridShuffle) {
  CDSArgs a("ds_grid_shuffle", argc, args, 1);
  if (CDS_Grid* grid = a.Grid(0)) grid->Shuffle();
}

BUILTIN(F_DsGridSort) {
  // Acts only with exactly three real arguments; the handle and the column are truncated.
  if (argc != 3 || !args) return;
  for (int32_t i = 0; i < 3; ++i)
    if (args[i].kind != KIND_REAL) return;
  CDSArgs a("ds_grid_sort", argc, args, 3);
  CDS_Grid* grid = a.Grid(0, true);
  int32_t column = a.Trunc(1);
  if (a.ok()) grid->Sort(column, args[2].value.real > 0.5 ? 1 : -1);
}

BUILTIN(F_DsGridWrite) {
  CDSArgs a("ds_grid_write", argc, args, 1);
  char* text = nullptr;
  if (CDS_Grid* grid = a.Grid(0)) {
    grid->WriteToString(&text);
    DSFn_SetText(result, text);
  }
}

BUILTIN(F_DsGridRead) {
  CDSArgs a("ds_grid_read", argc, args, 2);
  CDS_Grid* grid = a.Grid(0);
  if (grid && Value_Kind(&args[1]) == KIND_STRING && args[1].value.text) grid->ReadFromString(args[1].value.text);
}

BUILTIN(F_DsGridSet_Unchecked) {
  if (argc < 4 || !args) return;
  CDS_Grid* grid = uncheckedGrid(args[0]);
  SValue* cell = linearCell(grid, uncheckedCoordinate(args[1]), uncheckedCoordinate(args[2]));
  if (!cell) return;
  int32_t index = static_cast<int32_t>(cell - grid->cells);
  grid->SetCell(index % grid->width, index / grid->width, &args[3]);
}

BUILTIN(F_DsGridGet_Unchecked) {
  if (argc < 3 || !args) return;
  CDS_Grid* grid = uncheckedGrid(args[0]);
  DSFn_CopyOut(result, linearCell(grid, uncheckedCoordinate(args[1]), uncheckedCoordinate(args[2])));
}
