#include "engine/core/DataStructures/DS_Grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Random.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// A new block of cells, not touched yet (fresh pages clear it), asked to lie in huge pages.
void adviseHugePages(SValue* cells, int64_t count) {
  DS_AdviseHugePages(cells, sizeof(SValue) * static_cast<size_t>(count));
}

// The cells of a rectangle or of a disk's bounding box, already clipped to the grid.
struct Area {
  int32_t x0, y0, x1, y1;
  bool Empty() const { return x0 > x1 || y0 > y1; }
};

Area clipRect(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Area a;
  a.x0 = std::max(0, std::min(x1, x2));
  a.x1 = std::min(width - 1, std::max(x1, x2));
  a.y0 = std::max(0, std::min(y1, y2));
  a.y1 = std::min(height - 1, std::max(y1, y2));
  return a;
}

// A real bound clamped to 0 .. limit - 1 before it becomes an integer.
int32_t clampCoordinate(double v, int32_t limit) {
  if (!(v > 0)) return 0;
  if (v >= limit - 1) return limit - 1;
  return static_cast<int32_t>(v);
}

struct Disk {
  double xm, ym, r;
  bool Contains(int32_t x, int32_t y) const {
    double dx = x - xm;
    double dy = y - ym;
    return dx * dx + dy * dy <= r * r;
  }
};

Area diskBox(int32_t width, int32_t height, const Disk& d) {
  Area a{0, 0, -1, -1};
  if (width <= 0 || height <= 0 || std::isnan(d.xm) || std::isnan(d.ym) || std::isnan(d.r)) return a;
  double left = std::floor(d.xm - d.r), right = std::ceil(d.xm + d.r);
  double top = std::floor(d.ym - d.r), bottom = std::ceil(d.ym + d.r);
  if (right < 0 || bottom < 0 || left > width - 1 || top > height - 1 || left > right || top > bottom) return a;
  a.x0 = clampCoordinate(left, width);
  a.x1 = clampCoordinate(right, width);
  a.y0 = clampCoordinate(top, height);
  a.y1 = clampCoordinate(bottom, height);
  return a;
}

// Calls f(cell, x, y) column by column over a rectangle; f returns false to stop.
template <typename Cells, typename F>
void walkRect(Cells* cells, int32_t width, const Area& a, F f) {
  if (a.Empty()) return;
  for (int32_t x = a.x0; x <= a.x1; ++x)
    for (int32_t y = a.y0; y <= a.y1; ++y)
      if (!f(&cells[x + y * width], x, y)) return;
}

// The same over the cells inside a disk.
template <typename Cells, typename F>
void walkDisk(Cells* cells, int32_t width, int32_t height, const Disk& d, F f) {
  Area a = diskBox(width, height, d);
  walkRect(cells, width, a, [&](Cells* cell, int32_t x, int32_t y) { return !d.Contains(x, y) || f(cell, x, y); });
}

// Whether a cell's value owns a block beyond its slot.
bool holdsBlock(const SValue* v) { return Value_KindHoldsBlock(Value_Kind(v)); }

bool plainKind(const SValue* v) {
  uint32_t kind = Value_Kind(v);
  return kind == KIND_REAL || kind == KIND_INT64 || kind == KIND_INT32 || kind == KIND_PTR;
}

// DS_CombineValues of a plain value into a cell that holds no block: the cell never gains one.
inline void combinePlain(int32_t op, SValue* cell, const SValue* value) {
  bool reals = cell->kind == KIND_REAL && value->kind == KIND_REAL;
  if (op == DS_GRID_SET || (op == DS_GRID_ADD && !reals)) {
    cell->value = value->value;
    cell->kind = value->kind;
  } else if (op == DS_GRID_ADD) {
    cell->value.real += value->value.real;
  } else if (op == DS_GRID_MULTIPLY && reals) {
    cell->value.real *= value->value.real;
  }
}

// The text of a string cell; a string without text reads as the empty text.
const char* textOf(const SValue* v) { return v->value.text ? v->value.text : ""; }

void concatInto(SValue* cell, const SValue* value) {
  const char* a = textOf(cell);
  const char* b = textOf(value);
  size_t na = std::strlen(a), nb = std::strlen(b);
  auto* joined = static_cast<char*>(MEM_ALLOC_NOCLEAR(na + nb + 1));
  std::memcpy(joined, a, na);
  std::memcpy(joined + na, b, nb + 1);
  Value_Free(cell);
  Value_SetStringOwned(cell, joined);
}

// Sum and count of the plain reals among the cells f visits.
struct RealSum {
  double sum = 0;
  int32_t count = 0;
  bool operator()(const SValue* cell, int32_t, int32_t) {
    if (cell->kind == KIND_REAL) {
      sum += cell->value.real;
      ++count;
    }
    return true;
  }
};

// Algorithm of GetMax / GetMin: sign 1 keeps the greatest, -1 the smallest, of the first cell's kind word.
struct Extreme {
  int32_t sign;
  const SValue* best = nullptr;
  bool operator()(const SValue* cell, int32_t, int32_t) {
    if (!best) {
      best = cell;
      return true;
    }
    if (cell->kind != best->kind) return true;
    int32_t c = 0;
    if (cell->kind == KIND_REAL) {
      c = cell->value.real > best->value.real ? 1 : (cell->value.real < best->value.real ? -1 : 0);
    } else if (cell->kind == KIND_STRING) {
      int r = std::strcmp(textOf(cell), textOf(best));
      c = r > 0 ? 1 : (r < 0 ? -1 : 0);
    }
    if (c == sign) best = cell;
    return true;
  }
};

// The first cell equal to a value by DS_CompareValues.
struct Search {
  const SValue* value;
  int32_t x = -1, y = -1;
  bool operator()(const SValue* cell, int32_t cx, int32_t cy) {
    if (DS_CompareValues(cell, value) != 0) return true;
    x = cx;
    y = cy;
    return false;
  }
};

// The row order of Sort before the sign: a consistent total order in which strings come first, then
// other kinds, then reals; reals by value (NaN last), strings byte-wise (no text first).
int32_t sortRank(const SValue* v) {
  if (v->kind == KIND_STRING) return 0;
  if (v->kind == KIND_REAL) return 2;
  return 1;
}

int32_t compareForSort(const SValue* a, const SValue* b) {
  int32_t ra = sortRank(a), rb = sortRank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 2) {
    double x = a->value.real, y = b->value.real;
    if (x < y) return -1;
    if (x > y) return 1;
    bool nx = std::isnan(x), ny = std::isnan(y);
    return nx == ny ? 0 : (nx ? 1 : -1);
  }
  if (ra == 0) {
    if (!a->value.text || !b->value.text) return (a->value.text ? 1 : 0) - (b->value.text ? 1 : 0);
    int c = std::strcmp(a->value.text, b->value.text);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return 0;
}

}  // namespace

void DS_CombineValues(int32_t op, SValue* cell, const SValue* value) {
  switch (op) {
    case DS_GRID_SET:
      DS_CopyIntoSlot(cell, value);
      break;
    case DS_GRID_ADD:
      if (cell->kind == KIND_REAL && value->kind == KIND_REAL)
        cell->value.real += value->value.real;
      else if (cell->kind == KIND_STRING && value->kind == KIND_STRING)
        concatInto(cell, value);
      else
        DS_CopyIntoSlot(cell, value);
      break;
    case DS_GRID_MULTIPLY:
      if (cell->kind == KIND_REAL && value->kind == KIND_REAL) cell->value.real *= value->value.real;
      break;
    default:
      break;
  }
}

CDS_Grid::~CDS_Grid() { FreeCells(); }

void CDS_Grid::combine(int32_t op, SValue* cell, const SValue* value) {
  bool held = holdsBlock(cell);
  DS_CombineValues(op, cell, value);
  blockCells += static_cast<int64_t>(holdsBlock(cell)) - static_cast<int64_t>(held);
}

void CDS_Grid::FreeCells() {
  // With no cell holding a block the block goes without a walk over its cells.
  DS_FreeSlots(cells, blockCells > 0 ? width * height : 0);
  width = 0;
  height = 0;
  blockCells = 0;
}

bool CDS_Grid::SetSize(int32_t w, int32_t h) {
  FreeCells();
  if (w <= 0 || h <= 0) return true;
  if (!DS_TryGrowSlots(cells, static_cast<int64_t>(w) * h)) return false;
  adviseHugePages(cells, static_cast<int64_t>(w) * h);
  width = w;
  height = h;
  return true;
}

bool CDS_Grid::Resize(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) {
    FreeCells();
    return true;
  }
  SValue* grown = nullptr;
  if (!DS_TryGrowSlots(grown, static_cast<int64_t>(w) * h)) return false;
  adviseHugePages(grown, static_cast<int64_t>(w) * h);
  int64_t kept = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      SValue& old = cells[x + y * width];
      if (x < w && y < h) {
        grown[x + y * w] = old;
        kept += holdsBlock(&old);
      } else {
        Value_Free(&old);
      }
    }
  }
  blockCells = kept;
  MEM_FREE(cells);
  cells = grown;
  width = w;
  height = h;
  return true;
}

void CDS_Grid::Copy(const CDS_Grid* other) {
  if (!other || other == this) return;
  // The other grid's cells exist already: only a system out of memory fails here.
  if (!SetSize(other->width, other->height)) MemoryManager::OutOfMemory();
  for (int32_t i = 0; i < width * height; ++i) {
    Value_Copy(&cells[i], &other->cells[i]);
    blockCells += holdsBlock(&cells[i]);
  }
}

void CDS_Grid::Clear(const SValue* value) {
  uint32_t kind = Value_Kind(value);
  bool plain = kind == KIND_REAL || kind == KIND_INT64 || kind == KIND_INT32 || kind == KIND_PTR;
  // A plain value is stored as it is over each cell that owns nothing (the value may be a cell itself).
  SValue copy = *value;
  int32_t n = width * height;
  if (plain && blockCells == 0) {
    for (int32_t i = 0; i < n; ++i) {
      cells[i].value = copy.value;
      cells[i].kind = copy.kind;
    }
    return;
  }
  int64_t held = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t was = Value_Kind(&cells[i]);
    if (plain && !Value_KindHoldsBlock(was)) {
      cells[i].value = copy.value;
      cells[i].kind = copy.kind;
    } else {
      DS_CopyIntoSlot(&cells[i], plain ? &copy : value);
    }
    held += holdsBlock(&cells[i]);
  }
  blockCells = held;
}

bool CDS_Grid::SetCell(int32_t x, int32_t y, const SValue* value) {
  SValue* cell = GetCell(x, y);
  if (!cell) return false;
  bool held = holdsBlock(cell);
  DS_CopyIntoSlot(cell, value);
  blockCells += static_cast<int64_t>(holdsBlock(cell)) - static_cast<int64_t>(held);
  return true;
}

bool CDS_Grid::StoreReal(int32_t x, int32_t y, double value) {
  SValue* cell = GetCell(x, y);
  if (!cell) return false;
  if (holdsBlock(cell)) {
    Value_Free(cell);
    --blockCells;
  }
  cell->value.real = value;
  cell->kind = KIND_REAL;
  return true;
}

void CDS_Grid::ApplyCell(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const SValue* value) {
  SValue* cell = GetCell(x, y);
  if (!cell) {
    LogConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y, width,
                       height);
    return;
  }
  combine(op, cell, value);
}

void CDS_Grid::ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value) {
  Area a = clipRect(width, height, x1, y1, x2, y2);
  bool valueIsCell = value >= cells && value < cells + static_cast<int64_t>(width) * height;
  bool plain = blockCells == 0 && plainKind(value);
  if (valueIsCell) {
    // The value changes as the walk reaches it: keep the column order.
    walkRect(cells, width, a, [&](SValue* cell, int32_t, int32_t) {
      plain ? combinePlain(op, cell, value) : combine(op, cell, value);
      return true;
    });
    return;
  }
  // Each cell is combined with the same value, so the order is not seen: walk the rows as stored.
  for (int32_t y = a.y0; y <= a.y1; ++y) {
    SValue* row = &cells[y * width];
    if (plain) {
      for (int32_t x = a.x0; x <= a.x1; ++x) combinePlain(op, &row[x], value);
    } else {
      for (int32_t x = a.x0; x <= a.x1; ++x) combine(op, &row[x], value);
    }
  }
}

void CDS_Grid::ApplyDisk(int32_t op, double xm, double ym, double r, const SValue* value) {
  bool plain = blockCells == 0 && plainKind(value);
  walkDisk(cells, width, height, Disk{xm, ym, r}, [&](SValue* cell, int32_t, int32_t) {
    plain ? combinePlain(op, cell, value) : combine(op, cell, value);
    return true;
  });
}

void CDS_Grid::ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t xpos, int32_t ypos) {
  if (!source) return;
  Area s = clipRect(source->width, source->height, x1, y1, x2, y2);
  int64_t g = s.x0, e = s.x1, l = s.y0, t = s.y1;
  int64_t xp = xpos, yp = ypos;
  if (xp < 0) {
    g -= xp;
    xp = 0;
  }
  if (yp < 0) {
    l -= yp;
    yp = 0;
  }
  e = std::min<int64_t>(e, width - 1 + g - xp);
  t = std::min<int64_t>(t, height - 1 + l - yp);
  if (g > e || l > t) return;
  // Walking against the direction of the shift reads every source cell before it is overwritten.
  int64_t xStep = g < xp ? -1 : 1, yStep = l < yp ? -1 : 1;
  int64_t xFirst = xStep < 0 ? e : g, yFirst = yStep < 0 ? t : l;
  // Rows outer and columns inner visit the cells as stored; the directions alone keep the copy safe, so
  // every destination cell gets the op of its old value and its source's old value in either order.
  int64_t columns = e - g + 1, rows = t - l + 1;
  bool noBlocks = blockCells == 0 && source->blockCells == 0;
  for (int64_t j = 0; j < rows; ++j) {
    int64_t y = yFirst + j * yStep;
    int64_t dy = yp + y - l;
    for (int64_t i = 0; i < columns; ++i) {
      int64_t x = xFirst + i * xStep;
      int64_t dx = xp + x - g;
      if (x < 0 || x >= source->width || y < 0 || y >= source->height) continue;
      if (dx < 0 || dx >= width || dy < 0 || dy >= height) continue;
      SValue* cell = &cells[dx + dy * width];
      const SValue* from = &source->cells[x + y * source->width];
      noBlocks && plainKind(from) ? combinePlain(op, cell, from) : combine(op, cell, from);
    }
  }
}

void CDS_Grid::GetSum(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  RealSum s;
  walkRect(cells, width, clipRect(width, height, x1, y1, x2, y2), std::ref(s));
  Value_SetReal(out, s.sum);
}

void CDS_Grid::GetMean(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  RealSum s;
  walkRect(cells, width, clipRect(width, height, x1, y1, x2, y2), std::ref(s));
  Value_SetReal(out, s.count ? s.sum / s.count : 0.0);
}

void CDS_Grid::GetDiskSum(SValue* out, double xm, double ym, double r) const {
  RealSum s;
  walkDisk(cells, width, height, Disk{xm, ym, r}, std::ref(s));
  Value_SetReal(out, s.sum);
}

void CDS_Grid::GetDiskMean(SValue* out, double xm, double ym, double r) const {
  RealSum s;
  walkDisk(cells, width, height, Disk{xm, ym, r}, std::ref(s));
  Value_SetReal(out, s.count ? s.sum / s.count : 0.0);
}

void CDS_Grid::GetMax(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  Extreme m{1};
  walkRect(cells, width, clipRect(width, height, x1, y1, x2, y2), std::ref(m));
  if (m.best) DS_CopyOut(out, m.best);
}

void CDS_Grid::GetMin(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  Extreme m{-1};
  walkRect(cells, width, clipRect(width, height, x1, y1, x2, y2), std::ref(m));
  if (m.best) DS_CopyOut(out, m.best);
}

void CDS_Grid::GetDiskMax(SValue* out, double xm, double ym, double r) const {
  Extreme m{1};
  walkDisk(cells, width, height, Disk{xm, ym, r}, std::ref(m));
  if (m.best) DS_CopyOut(out, m.best);
}

void CDS_Grid::GetDiskMin(SValue* out, double xm, double ym, double r) const {
  Extreme m{-1};
  walkDisk(cells, width, height, Disk{xm, ym, r}, std::ref(m));
  if (m.best) DS_CopyOut(out, m.best);
}

void CDS_Grid::ValueExists(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value) const {
  Search s{value};
  walkRect(cells, width, clipRect(width, height, x1, y1, x2, y2), std::ref(s));
  Value_SetReal(out, s.x >= 0 ? 1.0 : 0.0);
}

void CDS_Grid::ValueX(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value) const {
  Search s{value};
  walkRect(cells, width, clipRect(width, height, x1, y1, x2, y2), std::ref(s));
  Value_SetReal(out, s.x);
}

void CDS_Grid::ValueY(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value) const {
  Search s{value};
  walkRect(cells, width, clipRect(width, height, x1, y1, x2, y2), std::ref(s));
  Value_SetReal(out, s.y);
}

void CDS_Grid::ValueDiskExists(SValue* out, double xm, double ym, double r, const SValue* value) const {
  Search s{value};
  walkDisk(cells, width, height, Disk{xm, ym, r}, std::ref(s));
  Value_SetReal(out, s.x >= 0 ? 1.0 : 0.0);
}

void CDS_Grid::ValueDiskX(SValue* out, double xm, double ym, double r, const SValue* value) const {
  Search s{value};
  walkDisk(cells, width, height, Disk{xm, ym, r}, std::ref(s));
  Value_SetReal(out, s.x);
}

void CDS_Grid::ValueDiskY(SValue* out, double xm, double ym, double r, const SValue* value) const {
  Search s{value};
  walkDisk(cells, width, height, Disk{xm, ym, r}, std::ref(s));
  Value_SetReal(out, s.y);
}

void CDS_Grid::Sort(int32_t column, int32_t sign) {
  if (column < 0 || column >= width || height < 2) return;
  auto* order = static_cast<int32_t*>(MEM_ALLOC_NOCLEAR(sizeof(int32_t) * static_cast<size_t>(height)));
  for (int32_t y = 0; y < height; ++y) order[y] = y;
  // Equal rows keep their order, one of the orders an unstable sort may give.
  std::sort(order, order + height, [&](int32_t a, int32_t b) {
    int32_t c = compareForSort(&cells[column + a * width], &cells[column + b * width]) * sign;
    return c != 0 ? c < 0 : a < b;
  });
  SValue* sorted = nullptr;
  DS_GrowSlots(sorted, static_cast<int64_t>(width) * height);
  adviseHugePages(sorted, static_cast<int64_t>(width) * height);
  size_t rowBytes = sizeof(SValue) * static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(static_cast<void*>(&sorted[y * width]), &cells[order[y] * width], rowBytes);
  MEM_FREE(order);
  MEM_FREE(cells);
  cells = sorted;
}

void CDS_Grid::Shuffle() {
  int64_t draws = 8 * static_cast<int64_t>(width) * height;
  for (int64_t n = 0; n < draws; ++n) {
    int32_t x1 = Random_Int(width);
    int32_t x2 = Random_Int(width);
    int32_t y1 = Random_Int(height);
    int32_t y2 = Random_Int(height);
    if (x1 != x2 && y1 != y2) std::swap(cells[x1 + y1 * width], cells[x2 + y2 * width]);
  }
}
