// The cursor of a walk by key, and the walk order of a large table. A walk follows the list from node to
// node, and in a large table each node lies far from the one before it: a step waits for its node, and
// only the next one can be fetched ahead, since its address is known only once the node has arrived. Once
// a walk has gone far, the table writes its nodes' addresses down in iteration order, so that each step
// fetches the node several steps ahead. The nodes stay where they are, and the order is dropped as soon
// as a node comes or goes: what a walk gives is always the list's neighbour.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/DataStructures/DS_MapTable.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Tables of fewer nodes keep them in the nearest caches: a step's node arrives in time.
constexpr int32_t kOrderedNodes = 1 << 12;
// A walk makes the order once it has taken a sixteenth of the table's nodes in steps since the order was
// last made or dropped, so that the orders made cost at most a bounded multiple of the steps taken.
constexpr int32_t kStepsShare = 16;
// How many steps ahead a walk in order fetches a node, and half as far ahead the texts it names.
constexpr int64_t kAhead = 16;
// How many buckets the making of the order follows side by side.
constexpr int kLanes = 16;

// Starts fetching the texts of a node's key (when not inside the node) and value.
inline void fetchTexts(const MapNode* n) {
  if (Value_Kind(&n->entry.key) == KIND_STRING && !MapEntry_KeyInside(&n->entry))
    __builtin_prefetch(n->entry.key.value.text);
  if (Value_Kind(&n->entry.value) == KIND_STRING) __builtin_prefetch(n->entry.value.value.text);
}

// The order's making: runs of the list, each from a bucket's first node to its last, followed kLanes at
// a time, one node of each run per turn, so that the runs' fetches overlap; the runs are then written
// out one after another.
class OrderWriter {
 public:
  OrderWriter(MapNode** out, uint32_t capacity) : m_out(out), m_capacity(capacity) {}
  // Adds the run from first to last (both included); false when the list does not lead from one to the
  // other within the table's count.
  bool Add(MapNode* first, MapNode* last) {
    m_first[m_runs] = first;
    m_last[m_runs] = last;
    return ++m_runs < kLanes || Flush();
  }
  bool Flush() {
    bool whole = follow();
    m_runs = 0;
    return whole;
  }
  uint32_t Written() const { return m_written; }

 private:
  bool follow() {
    MapNode* at[kLanes];
    int live = m_runs;
    for (int j = 0; j < m_runs; ++j) {
      at[j] = m_first[j];
      m_nodes[j].clear();
    }
    while (live > 0) {
      for (int j = 0; j < m_runs; ++j) {
        MapNode* n = at[j];
        if (!n) continue;
        m_nodes[j].push_back(n);
        at[j] = n == m_last[j] ? nullptr : n->next;
        if (at[j]) {
          __builtin_prefetch(at[j]);
        } else {
          --live;
          if (n != m_last[j]) return false;
        }
      }
    }
    for (int j = 0; j < m_runs; ++j) {
      size_t count = m_nodes[j].size();
      if (count > m_capacity - m_written) return false;
      std::memcpy(m_out + m_written, m_nodes[j].data(), sizeof(MapNode*) * count);
      m_written += static_cast<uint32_t>(count);
    }
    return true;
  }

  MapNode** m_out;
  uint32_t m_capacity;
  uint32_t m_written = 0;
  int m_runs = 0;
  MapNode* m_first[kLanes];
  MapNode* m_last[kLanes];
  std::vector<MapNode*> m_nodes[kLanes];
};

}  // namespace

void MapTable::SetCursor(MapNode* node) const {
  if (!m_index) return;
  m_index->cursor = node;
  if (m_index->order) m_index->orderAt = node == m_first ? 0 : static_cast<uint32_t>(m_count - 1);
}

void MapTable::StepCursor(const MapNode* from, MapNode* to, bool forward) const {
  if (!m_index) return;
  Index& x = *m_index;
  x.cursor = to;
  if (x.order && x.orderAt < static_cast<uint32_t>(m_count) && x.order[x.orderAt] == from) {
    x.orderAt = forward ? x.orderAt + 1 : x.orderAt - 1;
  } else if (x.order || !orderForWalk()) {
    // Without an order (or away from its place in it), the node after the one given, fetched a step
    // before, gives the address of the one after it.
    if (MapNode* soon = forward ? to->next : to->prev) {
      fetchTexts(soon);
      __builtin_prefetch(forward ? soon->next : soon->prev);
    }
    return;
  }
  int64_t at = x.orderAt;
  int64_t far = forward ? at + kAhead : at - kAhead;
  int64_t near = forward ? at + kAhead / 2 : at - kAhead / 2;
  if (far >= 0 && far < m_count) __builtin_prefetch(x.order[far]);
  if (near >= 0 && near < m_count) fetchTexts(x.order[near]);
}

bool MapTable::orderForWalk() const {
  if (m_count < kOrderedNodes || ++m_index->walkSteps < static_cast<uint32_t>(m_count / kStepsShare)) return false;
  m_index->walkSteps = 0;
  if (!makeOrder()) return false;
  MapNode** order = m_index->order;
  m_index->orderAt = static_cast<uint32_t>(std::find(order, order + m_count, m_index->cursor) - order);
  if (m_index->orderAt < static_cast<uint32_t>(m_count)) return true;
  const_cast<MapTable*>(this)->dropOrder();
  return false;
}

bool MapTable::makeOrder() const {
  auto* order = static_cast<MapNode**>(
      MemoryManager::TryAllocate(sizeof(MapNode*) * static_cast<size_t>(m_count), __FILE__, __LINE__, false));
  if (!order) return false;
  OrderWriter writer(order, static_cast<uint32_t>(m_count));
  MapNode* first = m_first;
  bool whole = true;
  auto run = [&](MapNode* last) {
    if (whole) whole = writer.Add(first, last);
    first = last->next;
  };
  if (m_index->lastOf) {
    uint32_t words = (m_mask + 64) / 64;
    for (uint32_t w = 0; w < words; ++w)
      for (uint64_t bits = m_index->occupied[w]; bits; bits &= bits - 1)
        run(m_index->lastOf[w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits))]);
  } else {
    for (const auto& [bucket, last] : m_index->bucketLast) run(last);
  }
  whole = whole && writer.Flush() && writer.Written() == static_cast<uint32_t>(m_count);
  if (!whole) {
    MEM_FREE(order);
    return false;
  }
  m_index->order = order;
  return true;
}

void MapTable::dropOrder() {
  MEM_FREE(m_index->order);
  m_index->order = nullptr;
  m_index->walkSteps = 0;
}
