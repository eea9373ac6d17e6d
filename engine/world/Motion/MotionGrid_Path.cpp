// The route search of motion-planning grids: a breadth-first wave from the start cell over free cells,
// then a walk back from the goal along falling wave values. One queue serves every grid.
#include <cstring>

#include "engine/world/Motion/MotionGrid.h"
#include "engine/world/Motion/MotionGrid_Internal.h"
#include "engine/world/Path/Path.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int32_t kFirstQueueCapacity = 4096;
constexpr float kRouteSpeed = 100.0f;

// A ring of cell indices; the capacity is a power of two (-1 before first use). It grows when the next
// tail position would meet the head, so at most capacity - 1 entries are queued.
struct SCellQueue {
  int32_t* entries = nullptr;
  int64_t capacity = -1;
  int64_t head = 0;
  int64_t tail = 0;
  int64_t count = 0;
};

SCellQueue gQueue;

void emptyQueue() { gQueue.head = gQueue.tail = gQueue.count = 0; }

// Doubles the ring (4096 entries the first time), the queued entries moved in order to its start.
void growQueue() {
  int64_t grown = gQueue.capacity < 0 ? kFirstQueueCapacity : gQueue.capacity * 2;
  auto* entries = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(grown)));
  for (int64_t n = 0; n < gQueue.count; ++n) entries[n] = gQueue.entries[(gQueue.head + n) & (gQueue.capacity - 1)];
  MEM_FREE(gQueue.entries);
  gQueue.entries = entries;
  gQueue.capacity = grown;
  gQueue.head = 0;
  gQueue.tail = gQueue.count;
}

void pushCell(int32_t cell) {
  if (gQueue.capacity < 0 || ((gQueue.tail + 1) & (gQueue.capacity - 1)) == gQueue.head) growQueue();
  gQueue.entries[gQueue.tail] = cell;
  gQueue.tail = (gQueue.tail + 1) & (gQueue.capacity - 1);
  ++gQueue.count;
}

int32_t popCell() {
  int32_t cell = gQueue.entries[gQueue.head];
  gQueue.head = (gQueue.head + 1) & (gQueue.capacity - 1);
  --gQueue.count;
  return cell;
}

// The neighbour offsets, in the order the wave and the walk back try them.
struct SStep {
  int32_t di;
  int32_t dj;
};
constexpr SStep kLeft{-1, 0}, kRight{1, 0}, kUp{0, -1}, kDown{0, 1};
constexpr SStep kDownLeft{-1, 1}, kUpLeft{-1, -1}, kDownRight{1, 1}, kUpRight{1, -1};

}  // namespace

bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal) {
  if (!path) return false;
  emptyQueue();
  if (!Contains(xs, ys) || !Contains(xg, yg)) return false;
  int32_t si = ColumnOf(xs), sj = RowOf(ys), gi = ColumnOf(xg), gj = RowOf(yg);
  if (GetCell(si, sj) == MOTIONGRID_BLOCKED || GetCell(gi, gj) == MOTIONGRID_BLOCKED) return false;
  int32_t startCell = si * vcells + sj;
  int32_t goalCell = gi * vcells + gj;
  cells[startCell] = 1;
  pushCell(startCell);
  bool found = false;
  while (gQueue.count > 0) {
    int32_t cell = popCell();
    if (cell == goalCell) {
      buildRoute(path, goalCell, startCell, xs, ys, xg, yg, diagonal);
      found = true;
      break;
    }
    int32_t i = cell / vcells, j = cell % vcells;
    int32_t wave = cells[cell] + 1;
    // Which neighbours are free, noted before any of them changes.
    auto isFree = [&](SStep s) { return GetCell(i + s.di, j + s.dj) == MOTIONGRID_FREE; };
    bool left = isFree(kLeft), right = isFree(kRight), up = isFree(kUp), down = isFree(kDown);
    bool downLeft = diagonal && left && down && isFree(kDownLeft);
    bool upLeft = diagonal && left && up && isFree(kUpLeft);
    bool downRight = diagonal && right && down && isFree(kDownRight);
    bool upRight = diagonal && right && up && isFree(kUpRight);
    auto enter = [&](bool on, SStep s) {
      if (!on) return;
      int32_t next = (i + s.di) * vcells + (j + s.dj);
      cells[next] = wave;
      pushCell(next);
    };
    enter(left, kLeft);
    enter(right, kRight);
    enter(up, kUp);
    enter(down, kDown);
    enter(downLeft, kDownLeft);
    enter(upLeft, kUpLeft);
    enter(downRight, kDownRight);
    enter(upRight, kUpRight);
  }
  resetWave();
  return found;
}

void CGrid::buildRoute(CPath* path, int32_t goalCell, int32_t startCell, int32_t xs, int32_t ys, int32_t xg,
                       int32_t yg, bool diagonal) {
  path->Clear();
  path->SetKind(CPath::kStraight);
  path->SetClosed(false);
  path->AddPoint(static_cast<float>(xg), static_cast<float>(yg), kRouteSpeed);
  static constexpr SStep kBack[] = {kLeft, kRight, kUp, kDown, kDownLeft, kDownRight, kUpLeft, kUpRight};
  const int32_t tried = diagonal ? 8 : 4;
  int32_t cell = goalCell;
  while (cell != startCell) {
    int32_t i = cell / vcells, j = cell % vcells;
    int32_t wanted = cells[cell] - 1;
    int32_t next = -1;
    for (int32_t k = 0; k < tried && next < 0; ++k) {
      int32_t ni = i + kBack[k].di, nj = j + kBack[k].dj;
      if (wanted > 0 && GetCell(ni, nj) == wanted) next = ni * vcells + nj;
    }
    // Every reached cell has the cell it was reached from beside it; this only guards the loop.
    if (next < 0) break;
    cell = next;
    if (cell == startCell) break;
    int64_t cx = static_cast<int64_t>(cell / vcells) * cellWidth + left + cellWidth / 2;
    int64_t cy = static_cast<int64_t>(cell % vcells) * cellHeight + top + cellHeight / 2;
    path->AddPoint(static_cast<float>(cx), static_cast<float>(cy), kRouteSpeed);
  }
  path->AddPoint(static_cast<float>(xs), static_cast<float>(ys), kRouteSpeed);
  path->Reverse();
}

void CGrid::resetWave() {
  for (int32_t n = 0; n < cellCount; ++n)
    if (cells[n] > 0) cells[n] = MOTIONGRID_FREE;
}

void MotionGrid_FreeAll() {
  MotionGrid_FreeGrids();
  MEM_FREE(gQueue.entries);
  gQueue = SCellQueue{};
}
