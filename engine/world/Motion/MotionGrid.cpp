// Motion-planning grids: the cells and their marking, drawing, the copy into a data-structure grid and
// the grid table.
#include "engine/world/Motion/MotionGrid.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/world/Motion/MotionGrid_Internal.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The table: slot i holds grid i; destroyed grids leave null slots.
CGrid** gGrids = nullptr;
// Slots in the table, null ones included. It falls back to 0 only in MotionGrid_FreeGrids, so
// destroying a grid never moves the index of another.
int32_t gGridCount = 0;

// While this is null, each cell is drawn through the drawRectangle hook that World_Hooks holds at
// that moment.
MotionGridDrawRoutine gDrawRoutine = nullptr;

// A 64-bit quotient can leave the 32-bit range: x 2000000000 with left -2000000000 and cell width
// 1 gives 4000000000, which is held at INT32_MAX instead of wrapping to a negative column.
int32_t clampToInt32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

void drawRectangle(float x1, float y1, float x2, float y2, int32_t colour) {
  // With neither a routine nor a hook set, nothing is drawn.
  MotionGridDrawRoutine routine = gDrawRoutine ? gDrawRoutine : World_Hooks().drawRectangle;
  if (routine) routine(x1, y1, x2, y2, colour, colour, colour, colour, false);
}

}  // namespace

void* CGrid::operator new(size_t size) { return MEM_ALLOC(size); }
void CGrid::operator delete(void* p) { MEM_FREE(p); }

// The product of columns and rows is taken in 32 bits, so the limit has to be checked before
// construction, as MotionGrid_Create does.
CGrid::CGrid(int32_t leftPos, int32_t topPos, int32_t columns, int32_t rows, int32_t width, int32_t height)
    : left(leftPos),
      top(topPos),
      cellWidth(width),
      cellHeight(height),
      hcells(columns),
      vcells(rows),
      cells(nullptr),
      cellCount(columns * rows) {
  // A grid without columns or rows keeps cells null; its bounds checks and loops then reach no
  // element.
  if (cellCount > 0) cells = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(cellCount)));
}

CGrid::~CGrid() { MEM_FREE(cells); }

void CGrid::ClearAll() {
  // Filling bytes with 0 works because MOTIONGRID_FREE is 0; another free value would need a loop
  // over the cells.
  if (cellCount > 0) std::memset(cells, 0, sizeof(int32_t) * static_cast<size_t>(cellCount));
}

int32_t CGrid::GetCell(int32_t i, int32_t j) const {
  // Reading the outside as blocked lets the route search test the neighbours of an edge cell
  // without bounds checks of its own.
  if (i < 0 || i >= hcells || j < 0 || j >= vcells) return MOTIONGRID_BLOCKED;
  return cells[static_cast<int64_t>(i) * vcells + j];
}

// The value is stored as given. A positive one would look like a wave distance: a search does not
// enter such a cell, and resetWave turns it into a free one.
void CGrid::SetCell(int32_t i, int32_t j, int32_t value) {
  if (i < 0 || i >= hcells || j < 0 || j >= vcells) return;
  *cellAt(i, j) = value;
}

// With left 0 and cell width 32, x 70 gives column 2, while x -10 gives column 0, not -1. A result
// of 0 therefore does not prove that the position is inside; FindPath asks Contains first.
int32_t CGrid::ColumnOf(int64_t x) const { return clampToInt32((x - left) / cellWidth); }
int32_t CGrid::RowOf(int64_t y) const { return clampToInt32((y - top) / cellHeight); }

// The far edge is inclusive: left 0, cell width 32 and 10 columns take x from 0 to 319. With no
// columns or no rows nothing is inside, so FindPath returns before it divides by vcells.
bool CGrid::Contains(int64_t x, int64_t y) const {
  return x >= left && x <= left + static_cast<int64_t>(cellWidth) * hcells - 1 && y >= top &&
         y <= top + static_cast<int64_t>(cellHeight) * vcells - 1;
}

// The corners may come in either order. With left 0, cell width 32 and 10 columns, x1 100 and x2
// 40 mark columns 1 to 3; x from 400 to 500 gives first column 12 and last column 9, so the loop
// does not run.
void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
  int32_t i1 = std::max(ColumnOf(std::min(x1, x2)), 0);
  int32_t j1 = std::max(RowOf(std::min(y1, y2)), 0);
  int32_t i2 = std::min(ColumnOf(std::max(x1, x2)), hcells - 1);
  int32_t j2 = std::min(RowOf(std::max(y1, y2)), vcells - 1);
  // cellAt checks nothing; the clamping above is what keeps these indices within the array.
  for (int32_t i = i1; i <= i2; ++i)
    for (int32_t j = j1; j <= j2; ++j) *cellAt(i, j) = value;
}

void CGrid::AddInstance(CInstance* instance, bool precise) {
  if (!instance) return;
  const SInstanceBox& box = instance->GetBoundingBox();
  int32_t i1 = std::max(ColumnOf(box.left), 0);
  int32_t j1 = std::max(RowOf(box.top), 0);
  int32_t i2 = std::min(ColumnOf(box.right), hcells - 1);
  int32_t j2 = std::min(RowOf(box.bottom), vcells - 1);
  for (int32_t i = i1; i <= i2; ++i) {
    for (int32_t j = j1; j <= j2; ++j) {
      int32_t* cell = cellAt(i, j);
      if (!precise) {
        *cell = MOTIONGRID_BLOCKED;
        continue;
      }
      // The collision test could only block the cell again, so it is skipped for a blocked one.
      if (*cell == MOTIONGRID_BLOCKED) continue;
      int64_t cx = left + static_cast<int64_t>(i) * cellWidth;
      int64_t cy = top + static_cast<int64_t>(j) * cellHeight;
      // The tested rectangle stops one short of the next cell: with left 0 and width 32, column 2
      // is tested from 64 to 95.
      if (instance->CollisionRectangle(static_cast<float>(cx), static_cast<float>(cy),
                                       static_cast<float>(cx + cellWidth - 1), static_cast<float>(cy + cellHeight - 1),
                                       true))
        *cell = MOTIONGRID_BLOCKED;
    }
  }
}

void CGrid::Draw() const {
  for (int32_t i = 0; i < hcells; ++i) {
    for (int32_t j = 0; j < vcells; ++j) {
      int64_t x = left + static_cast<int64_t>(i) * cellWidth;
      int64_t y = top + static_cast<int64_t>(j) * cellHeight;
      int32_t colour = GetCell(i, j) == MOTIONGRID_BLOCKED ? MOTIONGRID_BLOCKED_COLOUR : MOTIONGRID_FREE_COLOUR;
      // Unlike the rectangle tested in AddInstance, this one ends at the next cell's start, so
      // drawn neighbours share an edge coordinate.
      drawRectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + cellWidth),
                    static_cast<float>(y + cellHeight), colour);
    }
  }
}

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                          int32_t cellHeight) {
  // Both sizes are divisors in ColumnOf and RowOf, so 0 must not get through.
  if (cellWidth <= 0 || cellHeight <= 0) {
    Error_ShowRuntime("mp_grid_create( ) error: Illegal cell size", false);
    return -1;
  }
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
  if (hcells < 0 || vcells < 0 || static_cast<int64_t>(hcells) * vcells > MOTIONGRID_MAX_CELLS) {
    Error_ShowRuntime("mp_grid_create( ) error: Illegal cell count", false);
    return -1;
  }
  auto* grid = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
  // Slots of destroyed grids are reused, lowest first: with slots 0 and 2 filled and 1 empty, the
  // new grid gets index 1. An index kept after its grid was destroyed may thus name a newer grid.
  for (int32_t i = 0; i < gGridCount; ++i) {
    if (!gGrids[i]) {
      gGrids[i] = grid;
      return i;
    }
  }
  // Only the table of pointers is resized; the grids are blocks of their own, so CGrid pointers
  // already handed out stay valid.
  MemoryManager::ResizeRef(gGrids, sizeof(CGrid*) * (static_cast<size_t>(gGridCount) + 1), __FILE__, __LINE__);
  gGrids[gGridCount] = grid;
  return gGridCount++;
}

CGrid* MotionGrid_Get(int32_t index) {
  if (index < 0 || index >= gGridCount) return nullptr;
  return gGrids[index];
}

int32_t MotionGrid_Count() { return gGridCount; }

// Emptying the slot makes a second call with the same index do nothing, until MotionGrid_Create
// fills the slot again.
void MotionGrid_Destroy(int32_t index) {
  CGrid* grid = MotionGrid_Get(index);
  if (!grid) return;
  gGrids[index] = nullptr;
  delete grid;
}

void MotionGrid_ClearAll(int32_t index) {
  if (CGrid* grid = MotionGrid_Get(index)) grid->ClearAll();
}

void MotionGrid_ClearCell(int32_t index, int32_t i, int32_t j) {
  if (CGrid* grid = MotionGrid_Get(index)) grid->SetCell(i, j, MOTIONGRID_FREE);
}

void MotionGrid_AddCell(int32_t index, int32_t i, int32_t j) {
  if (CGrid* grid = MotionGrid_Get(index)) grid->SetCell(i, j, MOTIONGRID_BLOCKED);
}

int32_t MotionGrid_GetCell(int32_t index, int32_t i, int32_t j) {
  CGrid* grid = MotionGrid_Get(index);
  return grid ? grid->GetCell(i, j) : MOTIONGRID_BLOCKED;
}

void MotionGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (CGrid* grid = MotionGrid_Get(index)) grid->SetRectangle(x1, y1, x2, y2, MOTIONGRID_FREE);
}

void MotionGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (CGrid* grid = MotionGrid_Get(index)) grid->SetRectangle(x1, y1, x2, y2, MOTIONGRID_BLOCKED);
}

int32_t MotionGrid_AddInstance(int32_t index, CInstance* instance, bool precise) {
  if (CGrid* grid = MotionGrid_Get(index)) grid->AddInstance(instance, precise);
  return 0;
}

bool MotionGrid_FindPath(int32_t index, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg,
                         bool diagonal) {
  CGrid* grid = MotionGrid_Get(index);
  // A null path is turned down inside CGrid::FindPath.
  return grid && grid->FindPath(path, xs, ys, xg, yg, diagonal);
}

void MotionGrid_Draw(int32_t index) {
  if (CGrid* grid = MotionGrid_Get(index)) grid->Draw();
}

void MotionGrid_ToDSGrid(int32_t index, int32_t dsGridIndex) {
  CGrid* grid = MotionGrid_Get(index);
  CDS_Grid* target = DS_GridAt(dsGridIndex);
  if (!grid || !target) {
    Error_ShowRuntime("Invalid source or destination grid", false);
    return;
  }
  // Both checks come before the first write, so a refused copy leaves the target as it was.
  if (target->width != grid->hcells || target->height != grid->vcells) {
    Error_ShowRuntime("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
    return;
  }
  SValue value{};
  for (int32_t j = 0; j < grid->vcells; ++j) {
    for (int32_t i = 0; i < grid->hcells; ++i) {
      // Blocked cells arrive as -1 and free ones as 0.
      Value_SetReal(&value, grid->GetCell(i, j));
      target->SetCell(i, j, &value);
    }
  }
}

void MotionGrid_SetDrawRoutine(MotionGridDrawRoutine routine) { gDrawRoutine = routine; }

void MotionGrid_FreeGrids() {
  // Deleting a null slot does nothing, so destroyed grids need no check.
  for (int32_t i = 0; i < gGridCount; ++i) delete gGrids[i];
  MEM_FREE(gGrids);
  gGrids = nullptr;
  // With the count at 0, the next grid created starts a new table at index 0. The draw routine set
  // earlier stays in place.
  gGridCount = 0;
}
