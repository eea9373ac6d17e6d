// The tiles of a room: adding, finding and removing tiles, tile layers, and the lazy depth sort.
// Every removal that leaves no tile frees the array.
#include "engine/world/Room/Room.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// A tile at x 32 with width 16 and xscale 2 ends at 64. In contains the point 64 is already
// outside, so tiles laid edge to edge do not both claim it.
float right(const STile& t) { return t.x + static_cast<float>(t.width) * t.xscale; }
float bottom(const STile& t) { return t.y + static_cast<float>(t.height) * t.yscale; }

// The point lies in the tile, far edges excluded.
bool contains(const STile& t, float x, float y) { return t.x <= x && x < right(t) && t.y <= y && y < bottom(t); }

}  // namespace

// Only ever grows the array, and growing may move it, so pointers and references to tiles do not
// survive a call. The division keeps the byte size within 32 bits.
void CRoom::reserveTiles(int32_t count) {
  if (count <= tileCapacity) return;
  if (count > INT32_MAX / static_cast<int32_t>(sizeof(STile))) MemoryManager::OutOfMemory();
  MemoryManager::ResizeRef(tiles, sizeof(STile) * static_cast<size_t>(count), __FILE__, __LINE__);
  tileCapacity = count;
}

// The index must be valid. Later tiles move down one place, which preserves their order, and the
// remembered index follows: with 5 remembered, removing tile 3 makes it 4 and removing tile 5
// makes it -1.
void CRoom::removeTileAt(int32_t index) {
  for (int32_t i = index + 1; i < tileCount; ++i) tiles[i - 1] = tiles[i];
  --tileCount;
  if (lastFoundTile == index) {
    lastFoundTile = -1;
  } else if (lastFoundTile > index) {
    --lastFoundTile;
  }
  if (tileCount == 0) ClearTiles();
}

void CRoom::ClearTiles() {
  MEM_FREE(tiles);
  tiles = nullptr;
  tileCount = 0;
  tileCapacity = 0;
  lastFoundTile = -1;
}

// The id in the passed tile is replaced by a new one, so a caller that needs a particular id has
// to set it afterwards, as CRoom::Load does.
int32_t CRoom::AddTile(const STile& tile) {
  if (tileCount == tileCapacity) reserveTiles(tileCapacity + ROOM_TILE_GROWTH);
  tiles[tileCount] = tile;
  tiles[tileCount].id = Room_NextTileId();
  lastFoundTile = tileCount;
  return tileCount++;
}

int32_t CRoom::FindTile(int32_t id) {
  // The remembered index is only a hint. Range and id are both checked, so a stale value merely
  // costs the full search.
  if (lastFoundTile >= 0 && lastFoundTile < tileCount && tiles[lastFoundTile].id == id) return lastFoundTile;
  for (int32_t i = 0; i < tileCount; ++i) {
    if (tiles[i].id == id) {
      lastFoundTile = i;
      return i;
    }
  }
  return -1;
}

// Returns the first match in array order. Depth 0 belongs to the background here, as only negative
// depths count as foreground.
int32_t CRoom::FindTileAt(float x, float y, bool foreground) {
  for (int32_t i = 0; i < tileCount; ++i) {
    const STile& t = tiles[i];
    if ((foreground ? t.depth < 0.0f : t.depth >= 0.0f) && contains(t, x, y)) {
      lastFoundTile = i;
      return i;
    }
  }
  return -1;
}

void CRoom::DeleteTilesAt(float x, float y, bool foreground) {
  // Going downwards, a removal shifts only tiles already examined. The array can become empty only
  // at index 0, so it is not read after being freed.
  for (int32_t i = tileCount - 1; i >= 0; --i) {
    const STile& t = tiles[i];
    // Both far edges count here, and depth 0 matches either layer.
    bool layer = foreground ? t.depth <= 0.0f : t.depth >= 0.0f;
    if (layer && t.x <= x && x <= right(t) && t.y <= y && y <= bottom(t)) removeTileAt(i);
  }
}

void CRoom::DeleteTile(int32_t index) {
  if (index < 0 || index >= tileCount) return;
  removeTileAt(index);
}

int32_t CRoom::FindTileInLayer(float depth, float x, float y) const {
  int32_t best = -1;
  float bestDistance = 0.0f;
  for (int32_t i = 0; i < tileCount; ++i) {
    const STile& t = tiles[i];
    if (t.depth != depth || !contains(t, x, y)) continue;
    float dx = t.x + static_cast<float>(t.width) * t.xscale / 2.0f - x;
    float dy = t.y + static_cast<float>(t.height) * t.yscale / 2.0f - y;
    float distance = dx * dx + dy * dy;
    // Picks the tile whose centre is nearest, and squared distances are enough to compare. For the
    // point 10, 10, unscaled 16 by 16 tiles at 0, 0 and 8, 8 score 8 and 72, so the first wins. On
    // a tie the lower index stays.
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void CRoom::HideTileLayer(float depth) {
  for (int32_t i = 0; i < tileCount; ++i) {
    if (tiles[i].depth == depth) tiles[i].visible = false;
  }
}

void CRoom::ShowTileLayer(float depth) {
  for (int32_t i = 0; i < tileCount; ++i) {
    if (tiles[i].depth == depth) tiles[i].visible = true;
  }
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy) {
  for (int32_t i = 0; i < tileCount; ++i) {
    if (tiles[i].depth != depth) continue;
    tiles[i].x += dx;
    tiles[i].y += dy;
  }
}

// Depths are compared exactly. Moving a layer onto a depth already in use merges the two for good,
// and the array stays unsorted until SortTiles runs.
void CRoom::SetTileLayerDepth(float depth, float newDepth) {
  for (int32_t i = 0; i < tileCount; ++i) {
    if (tiles[i].depth == depth) tiles[i].depth = newDepth;
  }
}

void CRoom::DeleteTileLayer(float depth) {
  for (int32_t i = tileCount - 1; i >= 0; --i) {
    if (tiles[i].depth == depth) removeTileAt(i);
  }
}

void CRoom::DeleteTileLayerAt(float depth, float x, float y) {
  for (int32_t i = tileCount - 1; i >= 0; --i) {
    if (tiles[i].depth == depth && contains(tiles[i], x, y)) removeTileAt(i);
  }
}

void CRoom::SortTiles() {
  bool sorted = true;
  // One pass detects an array already in order, which makes repeated calls cheap and keeps the
  // remembered index.
  for (int32_t i = 1; i < tileCount && sorted; ++i) sorted = tiles[i - 1].depth >= tiles[i].depth;
  if (sorted) return;
  // Stable insertion sort, deepest first.
  for (int32_t i = 1; i < tileCount; ++i) {
    STile moving = tiles[i];
    int32_t j = i;
    // The strict comparison leaves tiles of equal depth in their former order. Depths 0, 100, 0,
    // 50 become 100, 50, 0, 0 with the two zeros not swapped.
    while (j > 0 && tiles[j - 1].depth < moving.depth) {
      tiles[j] = tiles[j - 1];
      --j;
    }
    tiles[j] = moving;
  }
  // Tiles have changed places, so the remembered index no longer refers to the same tile.
  lastFoundTile = -1;
}
