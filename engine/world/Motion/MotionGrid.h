// Motion-planning grids: a rectangle of the room cut into equal cells, cells marked blocked by cell, by
// rectangle or by the instances over them, and the shortest route between two points through free cells
// (a breadth-first wave, optionally with diagonal steps) handed back as a path. Grids live in a table
// by index; the mp_grid_* built-ins reach them through the MotionGrid_* operations. Main thread only:
// the route search shares one queue and is not reentrant.
#pragma once
#include <cstddef>
#include <cstdint>

class CInstance;
class CPath;

// Cell values: free, blocked; during a search values from 1 up are wave distances.
inline constexpr int32_t MOTIONGRID_FREE = 0;
inline constexpr int32_t MOTIONGRID_BLOCKED = -1;
// The largest cell count a grid may have: its cells must fit a 32-bit byte count.
inline constexpr int64_t MOTIONGRID_MAX_CELLS = INT32_MAX / static_cast<int64_t>(sizeof(int32_t));
// The colours of a drawn cell (blue-green-red order): blocked red, free green.
inline constexpr int32_t MOTIONGRID_BLOCKED_COLOUR = 255;
inline constexpr int32_t MOTIONGRID_FREE_COLOUR = 32768;

class CGrid {
 public:
  // All cells free. The caller has checked the sizes (MotionGrid_Create does): cell sizes above 0, cell
  // counts not negative and at most MOTIONGRID_MAX_CELLS cells.
  CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
  virtual ~CGrid();
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;
  // Grids live in tracked memory.
  static void* operator new(size_t size);
  static void operator delete(void* p);

  void ClearAll();
  // Cell (column i, row j); -1 outside the grid. Setting outside the grid does nothing.
  int32_t GetCell(int32_t i, int32_t j) const;
  void SetCell(int32_t i, int32_t j, int32_t value);
  // Every cell from the cell of (min x, min y) to the cell of (max x, max y) takes the value; the lower
  // bounds are clamped at 0 and the upper ones at the last column and row.
  void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
  // Blocks the cells under the instance's bounding box; with precise, only the cells whose rectangle
  // the instance meets precisely.
  void AddInstance(CInstance* instance, bool precise);
  // The shortest route from the start point to the goal point as a straight open path through cell
  // centres; false (the path untouched) when either end is outside the grid or blocked, or no route
  // exists. Every wave value is reset to 0 afterwards.
  bool FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal);
  // Every cell as a filled rectangle, red when blocked and green when free, column by column.
  void Draw() const;

  // The column and row of a room position (integer division truncating toward zero).
  int32_t ColumnOf(int64_t x) const;
  int32_t RowOf(int64_t y) const;
  // Whether a room position lies inside the grid's area.
  bool Contains(int64_t x, int64_t y) const;

  int32_t left;
  int32_t top;
  int32_t cellWidth;
  int32_t cellHeight;
  int32_t hcells;
  int32_t vcells;
  int32_t* cells;  // cell (i, j) is element i * vcells + j
  int32_t cellCount;

 private:
  int32_t* cellAt(int32_t i, int32_t j) { return cells + static_cast<int64_t>(i) * vcells + j; }
  void buildRoute(CPath* path, int32_t goalCell, int32_t startCell, int32_t xs, int32_t ys, int32_t xg, int32_t yg,
                  bool diagonal);
  void resetWave();
};

// The grid table. An index is valid when it lies in 0 .. count - 1 and its slot holds a grid; every
// operation ignores an invalid index.
// A new grid in the first empty slot (else a new slot at the end); its index. A cell size of 0 or less,
// a negative cell count or more than MOTIONGRID_MAX_CELLS cells is reported as a non-fatal run-time
// error and gives -1.
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                          int32_t cellHeight);
void MotionGrid_Destroy(int32_t index);
// Deletes every grid, the table and the search queue (shut-down).
void MotionGrid_FreeAll();
// The grid of an index; null when the index is not valid.
CGrid* MotionGrid_Get(int32_t index);
// The number of slots of the table, empty ones included.
int32_t MotionGrid_Count();

void MotionGrid_ClearAll(int32_t index);
void MotionGrid_ClearCell(int32_t index, int32_t i, int32_t j);
void MotionGrid_AddCell(int32_t index, int32_t i, int32_t j);
// The cell's value; -1 outside the grid or for an invalid index.
int32_t MotionGrid_GetCell(int32_t index, int32_t i, int32_t j);
void MotionGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MotionGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Marks the cells under the instance (nothing for null); gives 0.
int32_t MotionGrid_AddInstance(int32_t index, CInstance* instance, bool precise);
// CGrid::FindPath; false for an invalid index or a null path.
bool MotionGrid_FindPath(int32_t index, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg,
                         bool diagonal);
void MotionGrid_Draw(int32_t index);
// Copies every cell, as a real, into the data-structure grid at the same column and row. Reports the
// non-fatal run-time error "Invalid source or destination grid" when either index names no grid, and
// "Error, grid sizes do not match (mp_grid_to_ds_grid) " when the data-structure grid is not
// hcells wide and vcells high.
void MotionGrid_ToDSGrid(int32_t index, int32_t dsGridIndex);

// How cells are drawn: GR_Draw_RectangleColour's arguments (corners, four corner colours, outline).
using MotionGridDrawRoutine = void (*)(float x1, float y1, float x2, float y2, int32_t colour1, int32_t colour2,
                                       int32_t colour3, int32_t colour4, bool outline);
// Puts another draw routine in place (tests record with it); null puts the renderer's back.
void MotionGrid_SetDrawRoutine(MotionGridDrawRoutine routine);
