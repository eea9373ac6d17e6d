/*
 * Keeps a path as editable control points and derives from them a polyline with running lengths,
 * which GetPosition reads. Edits change the control points or settings first and then call
 * Compute, which rebuilds the whole polyline, so each edit costs one full rebuild. The transforms
 * about the centre work through ShiftPoints, which does not rebuild, and compute once at the end.
 * The two arrays have their own counts and capacities, and Clear releases both together.
 */
#include "engine/world/Path/Path.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Base/Convert.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr float kCentreBound = 100000000.0f;
constexpr int32_t kControlGrowth = 6;
// The computed points grow by half again when full (at least kComputedGrowth), so that a path of many
// points is built with a number of block resizes that grows with the logarithm of its size.
constexpr int32_t kComputedGrowth = 10;
// A subdivision stops splitting a half whose control arm is at most 4 units long (16 squared).
constexpr float kSplitDistanceSq = 16.0f;

PathPoint midpoint(const PathPoint& a, const PathPoint& b) {
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.speed + b.speed) * 0.5f};
}

float distanceSq(const PathPoint& a, const PathPoint& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

void* CPath::operator new(size_t size) { return MEM_ALLOC(size); }
void CPath::operator delete(void* p) { MEM_FREE(p); }

CPath::CPath() = default;

CPath::~CPath() { Clear(); }

// Kind, closed flag and precision survive. The capacities must fall to 0 with the pointers, or the
// next add would write through null.
void CPath::Clear() {
  MEM_FREE(m_points);
  MEM_FREE(m_computed);
  m_points = nullptr;
  m_computed = nullptr;
  m_capacity = 0;
  m_computedCapacity = 0;
  m_count = 0;
  m_computedCount = 0;
  m_length = 0.0f;
}

// Grows to exactly count and never shrinks. m_count is the caller's to set, and callers rely on
// the resize keeping the points already stored.
void CPath::ReserveControl(int32_t count) {
  if (count <= m_capacity) return;
  MemoryManager::ResizeRef(m_points, sizeof(PathPoint) * static_cast<size_t>(count), __FILE__, __LINE__);
  m_capacity = count;
}

void CPath::AddComputed(float x, float y, float speed) {
  if (m_computedCount >= m_computedCapacity) {
    // From empty the capacity runs 10, 20, 30, 45: the fixed step decides until half the capacity
    // is more than 10.
    int32_t capacity = std::max(m_computedCount + kComputedGrowth, m_computedCapacity + m_computedCapacity / 2);
    MemoryManager::ResizeRef(m_computed, sizeof(PathComputedPoint) * static_cast<size_t>(capacity), __FILE__,
                             __LINE__);
    m_computedCapacity = capacity;
  }
  m_computed[m_computedCount++] = {x, y, speed, 0.0f};
}

void CPath::Compute() {
  m_computedCount = 0;
  if (m_kind == kSmooth)
    ComputeSmooth();
  else
    ComputeStraight();
  ComputeLength();
}

void CPath::ComputeStraight() {
  for (int32_t i = 0; i < m_count; ++i) AddComputed(m_points[i].x, m_points[i].y, m_points[i].speed);
  // Repeating the first point gives the closing segment: three control points make four computed
  // ones.
  if (m_closed && m_count > 0) AddComputed(m_points[0].x, m_points[0].y, m_points[0].speed);
}

// Each curve runs from the middle of one edge to the middle of the next with the control point
// between them as its arm, so neighbouring curves join at the edge middles. An open path also gets
// its two end points, which no curve reaches.
void CPath::ComputeSmooth() {
  int32_t n = m_count;
  if (n == 0) return;
  if (!m_closed) AddComputed(m_points[0].x, m_points[0].y, m_points[0].speed);
  // With four points a closed path curves round 1, 2, 3 and 0, the index wrapping by % n; an open
  // one only round 1 and 2.
  int32_t last = m_closed ? n : n - 2;
  for (int32_t i = 1; i <= last; ++i) {
    const PathPoint& prev = m_points[(i - 1) % n];
    const PathPoint& cur = m_points[i % n];
    const PathPoint& next = m_points[(i + 1) % n];
    SubdivideCurve(midpoint(prev, cur), cur, midpoint(cur, next), m_precision);
  }
  if (!m_closed) {
    AddComputed(m_points[n - 1].x, m_points[n - 1].y, m_points[n - 1].speed);
  } else if (m_computedCount > 0) {
    // A closed path at precision 0 emits no curve points, so there is no first point to return to.
    PathComputedPoint first = m_computed[0];
    AddComputed(first.x, first.y, first.speed);
  }
}

// Emits the points of the quadratic curve a, b, c to the depth given: left half, midpoint, right half.
void CPath::SubdivideCurve(PathPoint a, PathPoint b, PathPoint c, int32_t depth) {
  // The left half recurses and the right half goes round the loop, which keeps the points in path
  // order and the recursion no deeper than the precision.
  while (depth > 0) {
    PathPoint m = {(b.x + (a.x + b.x) + c.x) * 0.25f, (b.y + (a.y + b.y) + c.y) * 0.25f,
                   (b.speed + (a.speed + b.speed) + c.speed) * 0.25f};
    if (distanceSq(a, b) > kSplitDistanceSq) SubdivideCurve(a, midpoint(a, b), m, depth - 1);
    AddComputed(m.x, m.y, m.speed);
    // Negated so that a NaN distance also ends the splitting.
    if (!(distanceSq(b, c) > kSplitDistanceSq)) return;
    a = m;
    b = midpoint(b, c);
    --depth;
  }
}

void CPath::ComputeLength() {
  m_length = 0.0f;
  if (m_computedCount == 0) return;
  m_computed[0].length = 0.0f;
  for (int32_t i = 1; i < m_computedCount; ++i) {
    float dx = m_computed[i].x - m_computed[i - 1].x;
    float dy = m_computed[i].y - m_computed[i - 1].y;
    // A running sum, so lengths never decrease, which the search in GetPosition needs: points (0,
    // 0), (3, 4), (3, 10) get 0, 5 and 11.
    m_computed[i].length = m_computed[i - 1].length + std::sqrt(dx * dx + dy * dy);
  }
  m_length = m_computed[m_computedCount - 1].length;
}

bool CPath::LoadFromData(DataView& view, uint32_t recordOffset) {
  Clear();
  if (!view.Record(recordOffset, sizeof(DataFileRecords::Path), "path")) return false;
  uint32_t kind = view.U32(recordOffset + offsetof(DataFileRecords::Path, kind), "path");
  uint32_t closed = view.U32(recordOffset + offsetof(DataFileRecords::Path, closed), "path");
  uint32_t precision = view.U32(recordOffset + offsetof(DataFileRecords::Path, precision), "path");
  uint32_t count = view.U32(recordOffset + offsetof(DataFileRecords::Path, pointCount), "path");
  uint64_t points = static_cast<uint64_t>(recordOffset) + sizeof(DataFileRecords::Path);
  // The whole point block is checked before anything is allocated from count, which comes from the
  // file.
  if (!view.Record(points, sizeof(PathPoint) * static_cast<uint64_t>(count), "path points")) return false;
  m_kind = kind == kSmooth ? kSmooth : kStraight;
  m_closed = closed != 0;
  // The subdivision depth comes from outside: kept to 0 .. 8 so a curve emits at most 255 points.
  m_precision = precision > static_cast<uint32_t>(kMaxPrecision) ? kMaxPrecision : static_cast<int32_t>(precision);
  ReserveControl(static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t at = points + sizeof(PathPoint) * static_cast<uint64_t>(i);
    m_points[i] = {view.F32(at + offsetof(PathPoint, x), "path point"),
                   view.F32(at + offsetof(PathPoint, y), "path point"),
                   view.F32(at + offsetof(PathPoint, speed), "path point")};
  }
  m_count = static_cast<int32_t>(count);
  Compute();
  return view.Ok();
}

void CPath::Assign(const CPath* other) {
  if (!other || other == this) return;
  m_kind = other->m_kind;
  m_closed = other->m_closed;
  m_precision = other->m_precision;
  ReserveControl(other->m_count);
  for (int32_t i = 0; i < other->m_count; ++i) m_points[i] = other->m_points[i];
  m_count = other->m_count;
  Compute();
}

int32_t CPath::AddPoint(float x, float y, float speed) {
  InsertPoint(m_count, x, y, speed);
  return m_count - 1;
}

void CPath::InsertPoint(int32_t n, float x, float y, float speed) {
  if (n < 0 || n > m_count) return;
  if (m_count >= m_capacity) ReserveControl(m_capacity + kControlGrowth);
  // Moves from the tail down so that no point is overwritten before it is copied: inserting at 1
  // of 3 moves 2 to 3, then 1 to 2.
  for (int32_t i = m_count; i > n; --i) m_points[i] = m_points[i - 1];
  m_points[n] = {x, y, speed};
  ++m_count;
  Compute();
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed) {
  if (n < 0 || n >= m_count) return;
  m_points[n] = {x, y, speed};
  Compute();
}

void CPath::DeletePoint(int32_t n) {
  if (n < 0 || n >= m_count) return;
  for (int32_t i = n; i < m_count - 1; ++i) m_points[i] = m_points[i + 1];
  --m_count;
  Compute();
}

PathPoint CPath::GetPoint(int32_t n) const {
  if (n < 0 || n >= m_count) return {0.0f, 0.0f, 1.0f};
  return m_points[n];
}

void CPath::Append(const CPath* other) {
  if (!other || other->m_count == 0) return;
  // Counted before growing: appending a path to itself copies its original points once.
  int32_t added = other->m_count;
  // Growing comes first: when other is this path, its m_points is then read from the resized
  // block.
  ReserveControl(m_count + added);
  for (int32_t i = 0; i < added; ++i) m_points[m_count + i] = other->m_points[i];
  m_count += added;
  Compute();
}

void CPath::Reverse() {
  if (m_count < 2) return;
  for (int32_t i = 0, j = m_count - 1; i < j; ++i, --j) {
    PathPoint t = m_points[i];
    m_points[i] = m_points[j];
    m_points[j] = t;
  }
  Compute();
}

// Leaves the polyline out of date; the callers run Compute afterwards.
void CPath::ShiftPoints(float dx, float dy) {
  for (int32_t i = 0; i < m_count; ++i) {
    m_points[i].x += dx;
    m_points[i].y += dy;
  }
}

void CPath::Shift(float dx, float dy) {
  ShiftPoints(dx, dy);
  Compute();
}

// The middle of the bounding box, not the mean: x values 10, 20 and 60 give 35. With no points the
// two bounds cancel to 0.
void CPath::GetCentre(float* cx, float* cy) const {
  float xmin = kCentreBound, xmax = -kCentreBound, ymin = kCentreBound, ymax = -kCentreBound;
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_points[i].x < xmin) xmin = m_points[i].x;
    if (m_points[i].x > xmax) xmax = m_points[i].x;
    if (m_points[i].y < ymin) ymin = m_points[i].y;
    if (m_points[i].y > ymax) ymax = m_points[i].y;
  }
  *cx = (xmin + xmax) / 2.0f;
  *cy = (ymin + ymax) / 2.0f;
}

// In effect x becomes 2 * cx - x: in a path spanning 10 to 30, a point at 12 moves to 28.
void CPath::Mirror() {
  float cx, cy;
  GetCentre(&cx, &cy);
  ShiftPoints(-cx, -cy);
  for (int32_t i = 0; i < m_count; ++i) m_points[i].x = -m_points[i].x;
  ShiftPoints(cx, cy);
  Compute();
}

void CPath::Flip() {
  float cx, cy;
  GetCentre(&cx, &cy);
  ShiftPoints(-cx, -cy);
  for (int32_t i = 0; i < m_count; ++i) m_points[i].y = -m_points[i].y;
  ShiftPoints(cx, cy);
  Compute();
}

void CPath::Rotate(float degrees) {
  float cx, cy;
  GetCentre(&cx, &cy);
  ShiftPoints(-cx, -cy);
  float r = degrees * 3.1415927f / 180.0f;
  float cs = std::cos(r), sn = std::sin(r);
  for (int32_t i = 0; i < m_count; ++i) {
    // Both are saved because x is overwritten before the y formula uses it.
    float x = m_points[i].x, y = m_points[i].y;
    // A point 10 right of the centre turned by 90 degrees lands at y -10 from it, which is upward
    // where y grows downward.
    m_points[i].x = cs * x + sn * y;
    m_points[i].y = cs * y - sn * x;
  }
  ShiftPoints(cx, cy);
  Compute();
}

void CPath::Scale(float sx, float sy) {
  float cx, cy;
  GetCentre(&cx, &cy);
  ShiftPoints(-cx, -cy);
  for (int32_t i = 0; i < m_count; ++i) {
    m_points[i].x *= sx;
    m_points[i].y *= sy;
  }
  ShiftPoints(cx, cy);
  Compute();
}

void CPath::SetKind(int32_t kind) {
  m_kind = kind == kSmooth ? kSmooth : kStraight;
  Compute();
}

void CPath::SetClosed(bool closed) {
  m_closed = closed;
  Compute();
}

void CPath::SetPrecision(int32_t precision) {
  m_precision = precision < 0 ? 0 : precision > kMaxPrecision ? kMaxPrecision : precision;
  Compute();
}

PathPosition CPath::GetPosition(float t) const {
  if (m_computedCount == 0) return {0.0f, 0.0f, 100.0f};
  const PathComputedPoint& first = m_computed[0];
  const PathComputedPoint& last = m_computed[m_computedCount - 1];
  if (m_computedCount == 1 || m_length == 0.0f || t <= 0.0f) return {first.x, first.y, first.speed};
  if (t >= 1.0f) return {last.x, last.y, last.speed};
  float s = m_length * t;
  int32_t i = 0;
  while (i < m_computedCount - 2 && m_computed[i + 1].length <= s) ++i;
  const PathComputedPoint& p = m_computed[i];
  const PathComputedPoint& q = m_computed[i + 1];
  // Coincident neighbours would divide by zero below.
  if (p.length == q.length) return {p.x, p.y, p.speed};
  // With lengths 0, 5, 11 and t = 0.5, s is 5.5, i is 1 and w is 0.5 / 6, about 0.083.
  float w = (s - p.length) / (q.length - p.length);
  return {p.x + (q.x - p.x) * w, p.y + (q.y - p.y) * w, p.speed + (q.speed - p.speed) * w};
}
