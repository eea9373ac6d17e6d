// CDS_Grid: the script grid, width x height values; cell (x, y) is element x + y * width. Operations
// over rectangles and disks clip to the grid; wherever the order can be seen they visit cells column by
// column (x ascending, then y).
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

// The cell operations of the grid built-ins.
enum DSGridOp : int32_t {
  DS_GRID_SET = 1,       // the cell becomes a copy of the value
  DS_GRID_ADD = 2,       // reals add, strings concatenate, any other pair as set
  DS_GRID_MULTIPLY = 3,  // reals multiply, any other pair stays
};

// Applies an op to a cell; value may be the cell itself or another cell of the same grid. Other ops do
// nothing.
void DS_CombineValues(int32_t op, SValue* cell, const SValue* value);

class CDS_Grid {
 public:
  CDS_Grid(int32_t width, int32_t height) { SetSize(width, height); }
  virtual ~CDS_Grid();
  CDS_Grid(const CDS_Grid&) = delete;
  CDS_Grid& operator=(const CDS_Grid&) = delete;

  // Releases every cell; with both sizes above 0 the grid has width x height cells of real 0, else none
  // and both sizes 0 (negative sizes count as 0). False, with no cells and both sizes 0, when the
  // memory manager cannot hold that many cells.
  bool SetSize(int32_t width, int32_t height);
  // Keeps the cells inside both the old and the new size at their (x, y); new cells are real 0. False,
  // with the grid as it was, when the memory manager cannot hold that many cells.
  bool Resize(int32_t width, int32_t height);
  void Copy(const CDS_Grid* other);
  // Every cell becomes a copy of the value.
  void Clear(const SValue* value);
  // Releases every cell and the block; both sizes become 0.
  void FreeCells();
  // The slot of (x, y), or null outside the grid.
  SValue* GetCell(int32_t x, int32_t y) { return Inside(x, y) ? &cells[x + y * width] : nullptr; }
  const SValue* GetCell(int32_t x, int32_t y) const { return Inside(x, y) ? &cells[x + y * width] : nullptr; }
  // Whether (x, y) lies in the grid: the sizes are never negative, so one unsigned comparison tests both
  // bounds of a coordinate.
  bool Inside(int32_t x, int32_t y) const {
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(width) && static_cast<uint32_t>(y) < static_cast<uint32_t>(height);
  }
  // Stores a copy at (x, y); false outside the grid. Every store into a cell goes through the grid's
  // own operations, which keep blockCells.
  bool SetCell(int32_t x, int32_t y, const SValue* value);
  // Stores a plain real at (x, y), releasing what the cell held; false outside the grid.
  bool StoreReal(int32_t x, int32_t y, double value);

  // The op on cell (x, y); outside the grid logs "Grid %d, index out of bounds writing [%d,%d] - size is
  // [%d,%d]" on LogConsole and changes nothing.
  void ApplyCell(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const SValue* value);
  void ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value);
  void ApplyDisk(int32_t op, double xm, double ym, double r, const SValue* value);
  // Combines the clipped rectangle of source (which may be this grid) into this grid with its corner at
  // (xpos, ypos); overlapping copies within one grid read every source cell before overwriting it.
  void ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                       int32_t ypos);

  // out (released or fresh) becomes a real: the sum or mean of the cells that are plain reals.
  void GetSum(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  void GetMean(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  void GetDiskSum(SValue* out, double xm, double ym, double r) const;
  void GetDiskMean(SValue* out, double xm, double ym, double r) const;
  // out becomes a copy of the greatest (smallest) cell of the first cell's kind word; left alone when
  // the area has no cell.
  void GetMax(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  void GetMin(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  void GetDiskMax(SValue* out, double xm, double ym, double r) const;
  void GetDiskMin(SValue* out, double xm, double ym, double r) const;
  // The first cell comparing equal to value (DS_CompareValues): out becomes 1 or 0, its column or -1,
  // its row or -1.
  void ValueExists(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value) const;
  void ValueX(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value) const;
  void ValueY(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value) const;
  void ValueDiskExists(SValue* out, double xm, double ym, double r, const SValue* value) const;
  void ValueDiskX(SValue* out, double xm, double ym, double r, const SValue* value) const;
  void ValueDiskY(SValue* out, double xm, double ym, double r, const SValue* value) const;

  // Orders whole rows by the value in column (sign 1 ascending, -1 descending); strings and other
  // kinds come before reals in ascending order. A column outside the grid does nothing.
  void Sort(int32_t column, int32_t sign);
  // 8 x width x height draws of two cells with different columns and different rows, exchanged.
  void Shuffle();
  void WriteToString(char** out) const;
  bool ReadFromString(const char* text);

  SValue* cells = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  // How many cells hold a text or an array: while none does, a release or a clear needs no walk of the
  // cells' kinds.
  int64_t blockCells = 0;

 private:
  // DS_CombineValues on a cell of this grid, counting the blocks it holds.
  void combine(int32_t op, SValue* cell, const SValue* value);
};
