// Two sets of cells, each at most two per entry plus a few: box cells of about twice the average box side
// over the boxes at binning, position cells as small as that allows over the positions. Each cell holds
// its boxes or its positions in walk order, packed, so the first match of a rectangle is found by merging
// the runs of its cells and stopping there, without gathering all that lie in them.
// An entry whose box or position changes turns loose: a few of the latest are tested on every query; past
// those, its current box is put into the extra items of the box cells it now covers (one small run per
// cell, in walk order, beside the packed one). Its stale items are tested from its current box and so
// skipped, and its position is asked from the loose lists; once about
// half the entries are loose the grid bins again, so each move costs O(1) amortised. One that comes back to
// where it was binned (self after a placement test) is held by its cells again.
#include "engine/world/Object/Instance_QueryGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int32_t gThreshold = 32;

// Boxes of more cells than this are tested on every query instead.
constexpr int64_t kWideBoxCells = 256;
// Loose entries past this many are put into the cells their boxes now cover.
constexpr size_t kRecent = 16;
// Query bounds are held here before they are turned into cells (every box edge lies within +-2^30).
constexpr double kQueryLimit = 1099511627776.0;

bool meets(const SInstanceBox& b, double minX, double minY, double maxX, double maxY) {
  return !(b.right + 1.0 <= minX || b.left > maxX || b.bottom + 1.0 <= minY || b.top > maxY);
}

bool alive(const CInstance* instance) { return !instance->destroyed && !instance->deactivated; }

// Whether a position takes part in the position cells: finite and within +-2^30.
bool placed(float x, float y) {
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= 1073741824.0f && std::fabs(y) <= 1073741824.0f;
}

int64_t wholeBelow(double v) { return static_cast<int64_t>(std::floor(std::clamp(v, -kQueryLimit, kQueryLimit))); }

size_t slotOf(const CInstance* instance, size_t mask) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(instance) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

}  // namespace

int32_t Instance_QueryGridThreshold() { return gThreshold; }
void Instance_SetQueryGridThreshold(int32_t count) { gThreshold = count; }

bool CInstanceQueryGrid::Current(uint64_t version) const {
  return m_built && version == m_version && m_epoch == Instance_BoxLogEpoch();
}

void CInstanceQueryGrid::begin(uint64_t version) {
  Instance_StartBoxLog();
  m_entries.clear();
  m_version = version;
  m_epoch = Instance_BoxLogEpoch();
  m_logRead = Instance_BoxLog().size();
  m_built = true;
}

void CInstanceQueryGrid::add(CInstance* instance) {
  const SInstanceBox& box = instance->GetBoundingBox();
  bool skeleton = instance->Skeleton() != nullptr;
  m_entries.push_back({instance, box, instance->x, instance->y, 0, 0, skeleton, skeleton, false, box, instance->x,
                       instance->y});
}

void CInstanceQueryGrid::finish() {
  size_t size = 16;
  while (size < m_entries.size() * 2) size *= 2;
  m_slots.assign(size, -1);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    size_t s = slotOf(m_entries[i].instance, size - 1);
    while (m_slots[s] >= 0) s = (s + 1) & (size - 1);
    m_slots[s] = static_cast<int32_t>(i);
  }
  bin();
}

int32_t CInstanceQueryGrid::find(const CInstance* instance) const {
  size_t mask = m_slots.size() - 1;
  for (size_t s = slotOf(instance, mask);; s = (s + 1) & mask) {
    int32_t i = m_slots[s];
    if (i < 0 || m_entries[static_cast<size_t>(i)].instance == instance) return i;
  }
}

inline CInstanceQueryGrid::LooseState& CInstanceQueryGrid::state(int32_t index) {
  if (m_state.empty()) m_state.resize(m_entries.size());
  return m_state[static_cast<size_t>(index)];
}

int64_t CInstanceQueryGrid::column(int64_t x) const {
  return std::clamp<int64_t>(x < m_left ? 0 : (x - m_left) / m_cell, 0, m_columns - 1);
}

int64_t CInstanceQueryGrid::row(int64_t y) const {
  return std::clamp<int64_t>(y < m_top ? 0 : (y - m_top) / m_cell, 0, m_rows - 1);
}

bool CInstanceQueryGrid::pointCell(const Entry& e, int64_t* c, int64_t* r) const {
  double fc = std::floor((static_cast<double>(e.x) - static_cast<double>(m_pLeft)) / static_cast<double>(m_pCell));
  double fr = std::floor((static_cast<double>(e.y) - static_cast<double>(m_pTop)) / static_cast<double>(m_pCell));
  if (!(fc >= 0.0 && fc < static_cast<double>(m_pColumns) && fr >= 0.0 && fr < static_cast<double>(m_pRows)))
    return false;
  *c = static_cast<int64_t>(fc);
  *r = static_cast<int64_t>(fr);
  return true;
}

void CInstanceQueryGrid::bin() {
  m_always.clear();
  m_outside.clear();
  m_loose.clear();
  m_recent.clear();
  m_state.clear();
  if (m_extraUsed) {
    for (std::vector<int32_t>& items : m_extra) items.clear();
    m_extraUsed = false;
  }
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN, extent = 0, count = 0;
  int64_t pLeft = INT64_MAX, pTop = INT64_MAX, pRight = INT64_MIN, pBottom = INT64_MIN, points = 0;
  for (Entry& e : m_entries) {
    e.loose = 0;
    e.binnedSkeleton = e.skeleton;
    e.binnedBox = e.box;
    e.binnedX = e.x;
    e.binnedY = e.y;
    const SInstanceBox& b = e.box;
    left = std::min<int64_t>(left, std::min(b.left, b.right)), right = std::max<int64_t>(right, std::max(b.left, b.right));
    top = std::min<int64_t>(top, std::min(b.top, b.bottom)), bottom = std::max<int64_t>(bottom, std::max(b.top, b.bottom));
    extent += std::abs(int64_t{b.right} - b.left) + 1 + std::abs(int64_t{b.bottom} - b.top) + 1;
    ++count;
    if (placed(e.x, e.y)) {
      pLeft = std::min(pLeft, static_cast<int64_t>(std::floor(e.x))), pRight = std::max(pRight, static_cast<int64_t>(std::ceil(e.x)));
      pTop = std::min(pTop, static_cast<int64_t>(std::floor(e.y))), pBottom = std::max(pBottom, static_cast<int64_t>(std::ceil(e.y)));
      ++points;
    }
  }
  if (count == 0) {
    m_columns = m_rows = m_pColumns = m_pRows = 0;
    return;
  }
  // Box cells of about twice the average side; position cells as small as a few positions a cell allow.
  int64_t limit = 2 * count + 16;
  int64_t width = right - left + 1, height = bottom - top + 1;
  m_cell = std::max<int64_t>(4, extent / count);
  while ((width / m_cell + 1) * (height / m_cell + 1) > limit) m_cell *= 2;
  m_left = left, m_top = top;
  m_columns = width / m_cell + 1;
  m_rows = height / m_cell + 1;
  if (points == 0) pLeft = pTop = pRight = pBottom = 0;
  int64_t pWidth = pRight - pLeft + 1, pHeight = pBottom - pTop + 1;
  m_pCell = 4;
  while ((pWidth / m_pCell + 1) * (pHeight / m_pCell + 1) > limit) m_pCell *= 2;
  m_pLeft = pLeft, m_pTop = pTop;
  m_pColumns = pWidth / m_pCell + 1;
  m_pRows = pHeight / m_pCell + 1;
  size_t cells = static_cast<size_t>(m_columns * m_rows), pCells = static_cast<size_t>(m_pColumns * m_pRows);
  m_boxStart.assign(cells + 1, 0);
  m_pointStart.assign(pCells + 1, 0);
  std::vector<int64_t> pointAt(m_entries.size(), -1);
  std::vector<bool> wide(m_entries.size(), false);
  // Counted first, then filled in walk order into each cell's packed range.
  auto boxCells = [&](const Entry& e, auto visit) {
    const SInstanceBox& b = e.box;
    int64_t c0 = column(std::min(b.left, b.right)), c1 = column(std::max(b.left, b.right));
    int64_t r0 = row(std::min(b.top, b.bottom)), r1 = row(std::max(b.top, b.bottom));
    for (int64_t r = r0; r <= r1; ++r)
      for (int64_t c = c0; c <= c1; ++c) visit(static_cast<size_t>(r * m_columns + c));
  };
  for (size_t i = 0; i < m_entries.size(); ++i) {
    Entry& e = m_entries[i];
    const SInstanceBox& b = e.box;
    int64_t cover = (column(std::max(b.left, b.right)) - column(std::min(b.left, b.right)) + 1) *
                    (row(std::max(b.top, b.bottom)) - row(std::min(b.top, b.bottom)) + 1);
    wide[i] = cover > kWideBoxCells;
    e.binnedAlways = e.skeleton || wide[i];
    if (e.binnedAlways)
      m_always.push_back(static_cast<int32_t>(i));
    else
      boxCells(e, [&](size_t cell) { ++m_boxStart[cell + 1]; });
    int64_t c, r;
    if (pointCell(e, &c, &r)) {
      pointAt[i] = r * m_pColumns + c;
      ++m_pointStart[static_cast<size_t>(pointAt[i]) + 1];
    } else {
      m_outside.push_back(static_cast<int32_t>(i));
    }
  }
  for (size_t k = 0; k < cells; ++k) m_boxStart[k + 1] += m_boxStart[k];
  for (size_t k = 0; k < pCells; ++k) m_pointStart[k + 1] += m_pointStart[k];
  m_boxItems.resize(static_cast<size_t>(m_boxStart[cells]));
  m_pointItems.resize(static_cast<size_t>(m_pointStart[pCells]));
  std::vector<int32_t> boxFill(m_boxStart.begin(), m_boxStart.end() - 1);
  std::vector<int32_t> pointFill(m_pointStart.begin(), m_pointStart.end() - 1);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (!m_entries[i].skeleton && !wide[i])
      boxCells(m_entries[i], [&](size_t cell) { m_boxItems[static_cast<size_t>(boxFill[cell]++)] = static_cast<int32_t>(i); });
    if (pointAt[i] >= 0)
      m_pointItems[static_cast<size_t>(pointFill[static_cast<size_t>(pointAt[i])]++)] = static_cast<int32_t>(i);
  }
}

void CInstanceQueryGrid::Refresh() {
  const std::vector<CInstance*>& log = Instance_BoxLog();
  for (; m_logRead < log.size(); ++m_logRead) {
    int32_t i = find(log[m_logRead]);
    if (i < 0) continue;
    Entry& e = m_entries[static_cast<size_t>(i)];
    e.box = e.instance->GetBoundingBox();
    e.x = e.instance->x;
    e.y = e.instance->y;
    e.skeleton = e.instance->Skeleton() != nullptr;
    // Back where it was binned (as self is after a placement test): its cells hold it rightly again.
    bool binned = e.skeleton == e.binnedSkeleton && e.x == e.binnedX && e.y == e.binnedY &&
                  std::memcmp(&e.box, &e.binnedBox, sizeof e.box) == 0;
    if (binned) {
      if (e.loose == kRecentLoose) {
        m_recent.erase(std::lower_bound(m_recent.begin(), m_recent.end(), i));
        e.loose = 0;
      } else if (e.loose) {
        unloose(i);
      }
      continue;
    }
    if (!e.loose) {
      if (e.binnedAlways) {
        e.loose = kPlacedLoose;
        state(i).looseAt = static_cast<int32_t>(m_loose.size());
        m_loose.push_back(i);
      } else {
        e.loose = kRecentLoose;
        m_recent.insert(std::lower_bound(m_recent.begin(), m_recent.end(), i), i);
      }
    } else if (e.loose == kPlacedLoose) {
      place(i);
    }
  }
  if (m_loose.size() + m_recent.size() > m_entries.size() / 2 + 16) {
    bin();
  } else if (m_recent.size() > kRecent) {
    // A few entries moved lately are tested on every query (self's placement tests never go further).
    for (int32_t i : m_recent) {
      m_entries[static_cast<size_t>(i)].loose = kPlacedLoose;
      state(i).looseAt = static_cast<int32_t>(m_loose.size());
      m_loose.push_back(i);
      place(i);
    }
    m_recent.clear();
  }
}

CInstanceQueryGrid::CellSpan CInstanceQueryGrid::cellsOf(const SInstanceBox& b) const {
  return {column(std::min(b.left, b.right)), column(std::max(b.left, b.right)), row(std::min(b.top, b.bottom)),
          row(std::max(b.top, b.bottom))};
}

void CInstanceQueryGrid::place(int32_t index) {
  Entry& e = m_entries[static_cast<size_t>(index)];
  LooseState& s = state(index);
  if (e.binnedAlways || m_columns == 0) return;  // asked on every query wherever it is
  CellSpan now = cellsOf(e.box);
  bool wide = e.skeleton || (now.c1 - now.c0 + 1) * (now.r1 - now.r0 + 1) > kWideBoxCells;
  if (wide) {
    clearExtra(index);
    if (!s.looseWide) m_always.insert(std::lower_bound(m_always.begin(), m_always.end(), index), index);
    s.looseWide = true;
    return;
  }
  if (s.looseWide) {
    m_always.erase(std::lower_bound(m_always.begin(), m_always.end(), index));
    s.looseWide = false;
  }
  CellSpan was = cellsOf(e.binnedBox);
  if (now.c0 == was.c0 && now.c1 == was.c1 && now.r0 == was.r0 && now.r1 == was.r1) {
    clearExtra(index);  // its packed items already lie in every cell it covers
    return;
  }
  if (s.ec0 == now.c0 && s.ec1 == now.c1 && s.er0 == now.r0 && s.er1 == now.r1) return;
  clearExtra(index);
  size_t cells = static_cast<size_t>(m_columns * m_rows);
  if (m_extra.size() != cells) m_extra.resize(cells);
  m_extraUsed = true;
  for (int64_t r = now.r0; r <= now.r1; ++r) {
    for (int64_t c = now.c0; c <= now.c1; ++c) {
      std::vector<int32_t>& items = m_extra[static_cast<size_t>(r * m_columns + c)];
      items.insert(std::lower_bound(items.begin(), items.end(), index), index);
    }
  }
  s.ec0 = static_cast<int32_t>(now.c0), s.ec1 = static_cast<int32_t>(now.c1);
  s.er0 = static_cast<int32_t>(now.r0), s.er1 = static_cast<int32_t>(now.r1);
}

void CInstanceQueryGrid::clearExtra(int32_t index) {
  LooseState& e = state(index);
  if (e.ec0 < 0) return;
  for (int64_t r = e.er0; r <= e.er1; ++r) {
    for (int64_t c = e.ec0; c <= e.ec1; ++c) {
      std::vector<int32_t>& items = m_extra[static_cast<size_t>(r * m_columns + c)];
      items.erase(std::lower_bound(items.begin(), items.end(), index));
    }
  }
  e.ec0 = -1;
}

void CInstanceQueryGrid::unloose(int32_t index) {
  Entry& entry = m_entries[static_cast<size_t>(index)];
  if (entry.loose == kRecentLoose) {
    m_recent.erase(std::lower_bound(m_recent.begin(), m_recent.end(), index));
    entry.loose = 0;
    return;
  }
  LooseState& e = state(index);
  if (e.ec0 >= 0) clearExtra(index);
  if (e.looseWide) m_always.erase(std::lower_bound(m_always.begin(), m_always.end(), index));
  int32_t moved = m_loose.back();
  m_loose[static_cast<size_t>(e.looseAt)] = moved;
  m_state[static_cast<size_t>(moved)].looseAt = e.looseAt;
  m_loose.pop_back();
  entry.loose = 0;
  e.looseWide = false;
  e.looseAt = -1;
}

uint32_t CInstanceQueryGrid::nextStamp() {
  if (++m_stamp == 0) {
    for (Entry& e : m_entries) e.stamp = 0;
    m_stamp = 1;
  }
  return m_stamp;
}

namespace {

// The query rectangle widened so that no single-precision comparison of an exact test sees more than the
// box test does, and the span of box cells it may touch.
struct SQueryBounds {
  double minX, minY, maxX, maxY;
};

SQueryBounds widened(double minX, double minY, double maxX, double maxY) {
  auto widen = [](double v) { return std::isfinite(v) ? 1.0 + std::fabs(v) * 1e-6 : 0.0; };
  return {minX - widen(minX), minY - widen(minY), maxX + widen(maxX), maxY + widen(maxY)};
}

// Cell spans up to this many cells are merged run by run in walk order; wider ones gather and sort.
constexpr int64_t kMergeCells = 24;

}  // namespace

CInstanceQueryGrid::CellSpan CInstanceQueryGrid::spanOf(double minX, double minY, double maxX, double maxY) const {
  return {column(wholeBelow(minX) - 1), column(wholeBelow(maxX) + 1), row(wholeBelow(minY) - 1),
          row(wholeBelow(maxY) + 1)};
}

CInstance* CInstanceQueryGrid::first(double minX, double minY, double maxX, double maxY, MatchCall call,
                                     void* match) {
  if (m_columns == 0) return nullptr;
  SQueryBounds q = widened(minX, minY, maxX, maxY);
  auto [c0, c1, r0, r1] = spanOf(q.minX, q.minY, q.maxX, q.maxY);
  if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMergeCells) return firstSorted(minX, minY, maxX, maxY, call, match);
  // Every run holds its entries in walk order: take the least head of all runs until one matches. An
  // entry of several cells (or loose and wide) comes up once from each; only its first coming is asked,
  // from its current box (a loose entry's stale cells only ask it again where it was).
  m_runs.clear();
  auto run = [this](const std::vector<int32_t>& items, int32_t from, int32_t to) {
    if (from < to) m_runs.push_back({items.data() + from, items.data() + to});
  };
  run(m_always, 0, static_cast<int32_t>(m_always.size()));
  run(m_recent, 0, static_cast<int32_t>(m_recent.size()));
  for (int64_t r = r0; r <= r1; ++r) {
    for (int64_t c = c0; c <= c1; ++c) {
      size_t cell = static_cast<size_t>(r * m_columns + c);
      run(m_boxItems, m_boxStart[cell], m_boxStart[cell + 1]);
    }
  }
  if (m_extraUsed) {
    for (int64_t r = r0; r <= r1; ++r) {
      for (int64_t c = c0; c <= c1; ++c) {
        const std::vector<int32_t>& items = m_extra[static_cast<size_t>(r * m_columns + c)];
        run(items, 0, static_cast<int32_t>(items.size()));
      }
    }
  }
  int32_t last = -1;
  while (!m_runs.empty()) {
    size_t least = 0;
    for (size_t k = 1; k < m_runs.size(); ++k)
      if (*m_runs[k].at < *m_runs[least].at) least = k;
    Run& head = m_runs[least];
    int32_t i = *head.at;
    if (++head.at == head.end) {
      head = m_runs.back();
      m_runs.pop_back();
    }
    if (i == last) continue;
    last = i;
    Entry& e = m_entries[static_cast<size_t>(i)];
    if ((e.skeleton || meets(e.box, q.minX, q.minY, q.maxX, q.maxY)) && call(match, e.instance)) return e.instance;
  }
  return nullptr;
}

template <typename Accept>
int32_t CInstanceQueryGrid::firstAsked(double minX, double minY, double maxX, double maxY, Accept accept) {
  auto [c0, c1, r0, r1] = spanOf(minX, minY, maxX, maxY);
  uint32_t stamp = nextStamp();
  // Each entry is asked once, from its current box, wherever it comes up first.
  auto once = [&](int32_t i) {
    Entry& e = m_entries[static_cast<size_t>(i)];
    if (e.stamp == stamp) return false;
    e.stamp = stamp;
    return (e.skeleton || meets(e.box, minX, minY, maxX, maxY)) && accept(i);
  };
  for (int64_t r = r0; r <= r1; ++r) {
    for (int64_t c = c0; c <= c1; ++c) {
      size_t cell = static_cast<size_t>(r * m_columns + c);
      for (int32_t k = m_boxStart[cell]; k < m_boxStart[cell + 1]; ++k)
        if (once(m_boxItems[static_cast<size_t>(k)])) return m_boxItems[static_cast<size_t>(k)];
    }
  }
  if (m_extraUsed) {
    for (int64_t r = r0; r <= r1; ++r)
      for (int64_t c = c0; c <= c1; ++c)
        for (int32_t i : m_extra[static_cast<size_t>(r * m_columns + c)])
          if (once(i)) return i;
  }
  for (int32_t i : m_always)
    if (once(i)) return i;
  for (int32_t i : m_recent)
    if (once(i)) return i;
  return -1;
}

CInstance* CInstanceQueryGrid::firstSorted(double minX, double minY, double maxX, double maxY, MatchCall call,
                                           void* match) {
  SQueryBounds q = widened(minX, minY, maxX, maxY);
  m_order.clear();
  firstAsked(q.minX, q.minY, q.maxX, q.maxY, [this](int32_t i) {
    m_order.push_back(i);
    return false;
  });
  std::sort(m_order.begin(), m_order.end());
  for (int32_t i : m_order)
    if (call(match, m_entries[static_cast<size_t>(i)].instance)) return m_entries[static_cast<size_t>(i)].instance;
  return nullptr;
}

CInstance* CInstanceQueryGrid::any(double minX, double minY, double maxX, double maxY, MatchCall call,
                                   void* match) {
  if (m_columns == 0) return nullptr;
  SQueryBounds q = widened(minX, minY, maxX, maxY);
  int32_t i = firstAsked(q.minX, q.minY, q.maxX, q.maxY,
                         [&](int32_t k) { return call(match, m_entries[static_cast<size_t>(k)].instance); });
  return i < 0 ? nullptr : m_entries[static_cast<size_t>(i)].instance;
}

template <typename Visit>
void CInstanceQueryGrid::ring(int64_t qc, int64_t qr, int64_t r, Visit visit) const {
  int64_t j0 = std::max<int64_t>(0, qr - r), j1 = std::min(m_pRows - 1, qr + r);
  int64_t i0 = std::max<int64_t>(0, qc - r), i1 = std::min(m_pColumns - 1, qc + r);
  for (int64_t j = j0; j <= j1; ++j) {
    if (j == qr - r || j == qr + r) {
      for (int64_t i = i0; i <= i1; ++i) visit(static_cast<size_t>(j * m_pColumns + i));
    } else {
      if (qc - r >= 0 && qc - r < m_pColumns) visit(static_cast<size_t>(j * m_pColumns + qc - r));
      if (r > 0 && qc + r >= 0 && qc + r < m_pColumns) visit(static_cast<size_t>(j * m_pColumns + qc + r));
    }
  }
}

CInstance* CInstanceQueryGrid::Best(float x, float y, bool nearer, double nearLimit) {
  if (m_pColumns == 0 || std::isnan(x) || std::isnan(y)) return nullptr;  // every distance would be NaN
  // Loose positions are asked one by one: past about 2 sqrt(n) of them the cells are made again.
  size_t bound = 2 * static_cast<size_t>(std::sqrt(static_cast<double>(m_entries.size()))) + 16;
  if (m_loose.size() + m_recent.size() > bound) bin();
  int32_t found = -1;
  double best = 0.0;
  auto consider = [&](int32_t i) {
    const Entry& e = m_entries[static_cast<size_t>(i)];
    double dx = static_cast<double>(e.x) - x;
    double dy = static_cast<double>(e.y) - y;
    double d = dx * dx + dy * dy;
    bool beats = found < 0      ? (nearer ? d < nearLimit : d > -1.0)
                 : nearer       ? (d < best || (d == best && i < found))
                                : (d > best || (d == best && i < found));
    if (!beats || !alive(e.instance)) return;
    found = i;
    best = d;
  };
  for (int32_t i : m_loose) consider(i);
  for (int32_t i : m_recent) consider(i);
  for (int32_t i : m_outside)
    if (!m_entries[static_cast<size_t>(i)].loose) consider(i);
  auto visitCell = [&](size_t cell) {
    for (int32_t k = m_pointStart[cell]; k < m_pointStart[cell + 1]; ++k) {
      int32_t i = m_pointItems[static_cast<size_t>(k)];
      if (!m_entries[static_cast<size_t>(i)].loose) consider(i);
    }
  };
  double cell = static_cast<double>(m_pCell);
  int64_t qc = wholeBelow((static_cast<double>(x) - static_cast<double>(m_pLeft)) / cell);
  int64_t qr = wholeBelow((static_cast<double>(y) - static_cast<double>(m_pTop)) / cell);
  int64_t outC = qc < 0 ? -qc : std::max<int64_t>(0, qc - (m_pColumns - 1));
  int64_t outR = qr < 0 ? -qr : std::max<int64_t>(0, qr - (m_pRows - 1));
  int64_t r0 = std::max(outC, outR);
  int64_t r1 = std::max({std::abs(qc), std::abs(qc - (m_pColumns - 1)), std::abs(qr), std::abs(qr - (m_pRows - 1))});
  if (nearer) {
    // A position in ring r lies at least r - 1 cells away on one axis; one more cell covers rounding.
    for (int64_t r = r0; r <= r1; ++r) {
      double low = static_cast<double>(std::max<int64_t>(0, r - 2)) * cell;
      if (found >= 0 ? low * low > best : low * low >= nearLimit) break;
      ring(qc, qr, r, visitCell);
    }
  } else {
    // A position in ring r lies at most r + 1 cells away on each axis, when the point itself was not held.
    bool held = !(std::fabs(x) <= kQueryLimit / 2 && std::fabs(y) <= kQueryLimit / 2);
    for (int64_t r = r1; r >= r0; --r) {
      double high = static_cast<double>(r + 2) * cell;
      if (!held && found >= 0 && 2.0 * high * high < best) break;
      ring(qc, qr, r, visitCell);
    }
  }
  return found >= 0 ? m_entries[static_cast<size_t>(found)].instance : nullptr;
}
