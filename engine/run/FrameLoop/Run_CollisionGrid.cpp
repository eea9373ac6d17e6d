// A uniform grid of cells about twice the average box, over the boxes at build time; a box outside that
// area lands in the edge cells. Each cell is a singly linked chain of nodes; an entry that moves gets new
// nodes and its old ones stay behind, so a query checks each entry's current box and visits it once.
#include "engine/run/FrameLoop/Run_CollisionGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Boxes of more cells than this are tested against every query instead.
constexpr int64_t kWideBoxCells = 256;

// The same overlap the exact test starts with: a box covers [left, right + 1) x [top, bottom + 1).
bool overlaps(const SInstanceBox& a, const SInstanceBox& b) {
  return b.left < a.right + 1 && a.left < b.right + 1 && b.top < a.bottom + 1 && a.top < b.bottom + 1;
}

}  // namespace

int32_t CCollisionGrid::column(int64_t x) const {
  int64_t c = x < m_left ? 0 : (x - m_left) / m_cell;
  return static_cast<int32_t>(std::min<int64_t>(c, m_columns - 1));
}

int32_t CCollisionGrid::row(int64_t y) const {
  int64_t r = y < m_top ? 0 : (y - m_top) / m_cell;
  return static_cast<int32_t>(std::min<int64_t>(r, m_rows - 1));
}

void CCollisionGrid::insert(int32_t entry) {
  const SInstanceBox& b = m_entries[static_cast<size_t>(entry)].box;
  int32_t c0 = column(b.left), c1 = column(b.right), r0 = row(b.top), r1 = row(b.bottom);
  if (int64_t{c1 - c0 + 1} * (r1 - r0 + 1) > kWideBoxCells) {
    if (std::find(m_always.begin(), m_always.end(), entry) == m_always.end()) m_always.push_back(entry);
    return;
  }
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      int32_t& head = m_heads[static_cast<size_t>(r) * static_cast<size_t>(m_columns) + static_cast<size_t>(c)];
      m_nodes.push_back({entry, head});
      head = static_cast<int32_t>(m_nodes.size() - 1);
    }
  }
}

void CCollisionGrid::Build(const SLinkedList<CInstance>& list) {
  m_entries.clear();
  m_always.clear();
  m_nodes.clear();
  m_index.clear();
  m_stamp = 0;
  SLinkedList<CInstance>::Iterator it(&list);
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN, extent = 0;
  for (CInstance* instance = it.First(); instance; instance = it.Next()) {
    const SInstanceBox& box = instance->GetBoundingBox();
    m_entries.push_back({instance, box, 0});
    left = std::min<int64_t>(left, box.left), right = std::max<int64_t>(right, box.right);
    top = std::min<int64_t>(top, box.top), bottom = std::max<int64_t>(bottom, box.bottom);
    extent += int64_t{box.right} - box.left + 1 + int64_t{box.bottom} - box.top + 1;
  }
  m_index.reserve(m_entries.size());
  for (size_t i = 0; i < m_entries.size(); ++i) m_index.emplace(m_entries[i].instance, static_cast<int32_t>(i));
  int64_t count = static_cast<int64_t>(m_entries.size());
  if (count == 0) {
    m_columns = m_rows = 0;
    return;
  }
  // Cells of about twice the average side, made larger when the area would need more than 4 per entry.
  int64_t width = right - left + 1, height = bottom - top + 1;
  m_cell = std::max<int64_t>(4, extent / count);
  int64_t limit = 4 * count + 16;
  while ((width / m_cell + 1) * (height / m_cell + 1) > limit) m_cell *= 2;
  m_left = left, m_top = top;
  m_columns = static_cast<int32_t>(width / m_cell + 1);
  m_rows = static_cast<int32_t>(height / m_cell + 1);
  m_heads.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), -1);
  m_nodes.reserve(m_entries.size() * 4);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].instance->Skeleton())
      m_always.push_back(static_cast<int32_t>(i));
    else
      insert(static_cast<int32_t>(i));
  }
}

void CCollisionGrid::Query(const SInstanceBox& box, int32_t after, std::vector<Candidate>* out) {
  out->clear();
  if (m_entries.empty()) return;
  if (++m_stamp == 0) {
    for (Entry& e : m_entries) e.stamp = 0;
    m_stamp = 1;
  }
  auto consider = [&](int32_t index) {
    Entry& e = m_entries[static_cast<size_t>(index)];
    if (e.stamp == m_stamp || index <= after) return;
    e.stamp = m_stamp;
    if (e.instance->Skeleton() || overlaps(box, e.box)) out->push_back({e.instance, index});
  };
  for (int32_t index : m_always) consider(index);
  int32_t c0 = column(box.left), c1 = column(box.right), r0 = row(box.top), r1 = row(box.bottom);
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      int32_t node = m_heads[static_cast<size_t>(r) * static_cast<size_t>(m_columns) + static_cast<size_t>(c)];
      for (; node >= 0; node = m_nodes[static_cast<size_t>(node)].next) consider(m_nodes[static_cast<size_t>(node)].entry);
    }
  }
  std::sort(out->begin(), out->end(), [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
}

void CCollisionGrid::Update(const std::vector<CInstance*>& changed) {
  for (CInstance* instance : changed) {
    auto found = m_index.find(instance);
    if (found == m_index.end()) continue;
    if (instance->Skeleton()) {
      if (std::find(m_always.begin(), m_always.end(), found->second) == m_always.end()) m_always.push_back(found->second);
      continue;
    }
    Entry& e = m_entries[static_cast<size_t>(found->second)];
    const SInstanceBox& box = instance->GetBoundingBox();
    if (box.left == e.box.left && box.top == e.box.top && box.right == e.box.right && box.bottom == e.box.bottom)
      continue;
    e.box = box;
    insert(found->second);
  }
}
