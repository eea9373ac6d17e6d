// The bounding box of an instance and its collision tests against a point, a rectangle, an ellipse, a
// line and another instance. Cheap box rejections come first; masks are tested only when asked for and
// when a sprite is precise. A box edge test treats the box as [left, right + 1) x [top, bottom + 1).
#include <algorithm>
#include <cmath>

#include "engine/core/Base/Convert.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Hooks.h"
#include "engine/core/Profiler/Profiler_Section.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

int32_t nearest(double v) { return Convert_RoundToInt32(v); }

// Box edges and placements stay within +-2^30, so that a sum or difference of two never overflows; a
// position beyond (an infinite one included) gives a box pinned at that side, never one that wraps.
constexpr double kEdgeLimit = 1073741824.0;

// An edge already whole, held to the limit (a NaN is the caller's to refuse).
int32_t heldEdge(double whole) { return Convert_RealToInt32(std::clamp(whole, -kEdgeLimit, kEdgeLimit)); }

// The nearest whole pixel of v (halves to even), held to the limit.
int32_t heldNearest(double v) { return heldEdge(Convert_RoundHalfEven(v)); }

// The collision sprite's facts; false when it does not exist.
bool collisionInfo(const CInstance* instance, SSpriteCollisionInfo* info) {
  *info = {};
  int32_t sprite = instance->CollisionSprite();
  return sprite >= 0 && Instance_SpriteHooks().info(sprite, info);
}

// The collision sprite exists and has frames.
bool hasFrames(const CInstance* instance, SSpriteCollisionInfo* info) {
  return collisionInfo(instance, info) && info->frames > 0;
}

SSpritePlacement placementOf(const CInstance* instance) {
  return {Convert_RealToInt32(instance->image_index), heldNearest(instance->x), heldNearest(instance->y),
          instance->image_xscale, instance->image_yscale, instance->image_angle};
}

bool boxesOverlap(const SInstanceBox& a, const SInstanceBox& b) {
  return b.left < a.right + 1 && a.left < b.right + 1 && b.top < a.bottom + 1 && a.top < b.bottom + 1;
}

// The rectangle of two corners; false when it misses the box.
bool rectangleMeetsBox(const SInstanceBox& box, double minx, double miny, double maxx, double maxy) {
  return !(box.right + 1 <= minx || box.left > maxx || box.bottom + 1 <= miny || box.top > maxy);
}

// Whether (px, py) lies in the ellipse inscribed in e (centres and radii in integer halves, found in 64
// bits: an ellipse of infinite or huge corners spans more than 32 bits hold).
bool inEllipse(const SInstanceBox& e, double px, double py) {
  int64_t cx = (int64_t{e.left} + e.right) / 2, rx = (int64_t{e.right} - e.left) / 2;
  int64_t cy = (int64_t{e.top} + e.bottom) / 2, ry = (int64_t{e.bottom} - e.top) / 2;
  double u = (px - static_cast<double>(cx)) / static_cast<double>(rx);
  double v = (py - static_cast<double>(cy)) / static_cast<double>(ry);
  return u * u + v * v <= 1.0;
}

// The watched journal of the collision dispatcher, and the query grids' log with its epoch.
struct SBoxWatch {
  std::vector<CInstance*>* journal = nullptr;
  std::vector<CInstance*> log;
  uint64_t epoch = 0;
  bool logging = false;
};

// Past this many entries the log is emptied and its epoch advances.
constexpr size_t kBoxLogLimit = size_t{1} << 18;

SBoxWatch& boxWatch() {
  static SBoxWatch watch;
  return watch;
}

}  // namespace

void Instance_WatchBoxChanges(std::vector<CInstance*>* journal) { boxWatch().journal = journal; }

void Instance_StartBoxLog() { boxWatch().logging = true; }
const std::vector<CInstance*>& Instance_BoxLog() { return boxWatch().log; }
uint64_t Instance_BoxLogEpoch() { return boxWatch().epoch; }

void CInstance::noteBoxChange() {
  bboxDirty = true;
  SBoxWatch& watch = boxWatch();
  if (watch.journal) watch.journal->push_back(this);
  if (!watch.logging) return;
  if (watch.log.size() >= kBoxLogLimit) {
    watch.log.clear();
    ++watch.epoch;
  }
  watch.log.push_back(this);
}

void CInstance::ComputeBoundingBox() {
  ProfilerSection section(kSectionBoundingBox);
  bboxDirty = false;
  SSpriteCollisionInfo info;
  bool shaped = collisionInfo(this, &info);
  precise = shaped && info.precise;
  // Edges are found as whole reals and held to the limit only at the end; a NaN edge (a NaN position,
  // scale or angle) keeps the box as it was.
  double left, top, right, bottom;
  if (!shaped) {
    left = right = std::trunc(x);
    top = bottom = std::trunc(y);
  } else if (image_angle == 0.0f) {
    double sx = image_xscale, sy = image_yscale;
    double L = info.left, T = info.top, R = info.right, B = info.bottom;
    left = Convert_RoundHalfEven((L - info.xorigin) * sx + x);
    double rightEdge = Convert_RoundHalfEven((R - L + 1) * sx + left);
    if (rightEdge < left) std::swap(left, rightEdge);
    top = Convert_RoundHalfEven((T - info.yorigin) * sy + y);
    double bottomEdge = Convert_RoundHalfEven((B - T + 1) * sy + top);
    if (bottomEdge < top) std::swap(top, bottomEdge);
    right = rightEdge - 1;
    bottom = bottomEdge - 1;
  } else {
    double sx = image_xscale, sy = image_yscale;
    double L = info.left, T = info.top, R = info.right, B = info.bottom;
    double ox = info.xorigin, oy = info.yorigin;
    double x1 = (std::min(L, R) - ox) * sx, x2 = (std::max(L, R) - ox + 1) * sx;
    double y1 = (std::min(T, B) - oy) * sy, y2 = (std::max(T, B) - oy + 1) * sy;
    double a = image_angle * kDegToRad;
    double c = std::cos(a), s = std::sin(a);
    left = Convert_RoundHalfEven(x + std::min(c * x1, c * x2) + std::min(s * y1, s * y2));
    right = Convert_RoundHalfEven(x + std::max(c * x1, c * x2) + std::max(s * y1, s * y2)) - 1;
    top = Convert_RoundHalfEven(y + std::min(c * y1, c * y2) - std::max(s * x1, s * x2));
    bottom = Convert_RoundHalfEven(y + std::max(c * y1, c * y2) - std::min(s * x1, s * x2)) - 1;
  }
  if (std::isnan(left) || std::isnan(top) || std::isnan(right) || std::isnan(bottom)) return;
  bbox = {heldEdge(left), heldEdge(top), heldEdge(right), heldEdge(bottom)};
}

namespace {

// The box of the skeleton's bounding attachments taken as the instance's, when it has them. Out of line: a
// box asked of an instance without a skeleton, as nearly every one is, keeps no frame.
[[gnu::noinline]] bool takeSkeletonBox(CInstance* instance) {
  SInstanceBox box;
  if (!Instance_SpriteHooks().skeletonBox(instance->Skeleton(), &box, placementOf(instance))) return false;
  instance->bbox = box;
  instance->precise = true;
  instance->bboxDirty = false;
  return true;
}

}  // namespace

bool CInstance::prepareCollisionBox() {
  if (Skeleton() && takeSkeletonBox(this)) return true;
  if (bboxDirty) ComputeBoundingBox();
  return false;
}

const SInstanceBox& CInstance::GetBoundingBox() {
  prepareCollisionBox();
  return bbox;
}

bool CInstance::CollisionPoint(float px, float py, bool usePrecise) {
  prepareCollisionBox();
  // Written as the point being inside, so that a coordinate that is not a number meets nothing.
  if (!(px >= bbox.left && px < bbox.right + 1.0 && py >= bbox.top && py < bbox.bottom + 1.0) || destroyed)
    return false;
  SSpriteCollisionInfo info;
  if (!hasFrames(this, &info)) return false;
  if (!usePrecise || !info.precise) return true;
  const SInstanceSpriteHooks& services = Instance_SpriteHooks();
  if (Skeleton()) return services.skeletonPoint(Skeleton(), placementOf(this), px, py);
  return services.point(CollisionSprite(), placementOf(this), bbox, nearest(px), nearest(py));
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool usePrecise) {
  prepareCollisionBox();
  double minx = std::min(x1, x2), maxx = std::max(x1, x2);
  double miny = std::min(y1, y2), maxy = std::max(y1, y2);
  if (!rectangleMeetsBox(bbox, minx, miny, maxx, maxy) || destroyed) return false;
  if (!usePrecise || !precise) return true;
  SSpriteCollisionInfo info;
  if (!hasFrames(this, &info)) return false;
  SInstanceBox rect = {nearest(minx), nearest(miny), nearest(maxx), nearest(maxy)};
  const SInstanceSpriteHooks& services = Instance_SpriteHooks();
  if (Skeleton()) return services.skeletonRectangle(Skeleton(), placementOf(this), rect);
  return services.rectangle(CollisionSprite(), placementOf(this), bbox, rect);
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool usePrecise) {
  prepareCollisionBox();
  double minx = std::min(x1, x2), maxx = std::max(x1, x2);
  double miny = std::min(y1, y2), maxy = std::max(y1, y2);
  if (!rectangleMeetsBox(bbox, minx, miny, maxx, maxy) || destroyed) return false;
  if (nearest(x1) == nearest(x2) || nearest(y1) == nearest(y2))
    return CollisionRectangle(x1, y1, x2, y2, usePrecise);
  SInstanceBox e = {nearest(minx), nearest(miny), nearest(maxx), nearest(maxy)};
  double cx = (static_cast<double>(x1) + x2) / 2.0, cy = (static_cast<double>(y1) + y2) / 2.0;
  bool outsideX = cx < bbox.left || cx > bbox.right;
  bool outsideY = cy < bbox.top || cy > bbox.bottom;
  if (outsideX && outsideY) {
    if (!inEllipse(e, bbox.left, bbox.top) && !inEllipse(e, bbox.left, bbox.bottom) &&
        !inEllipse(e, bbox.right, bbox.top) && !inEllipse(e, bbox.right, bbox.bottom))
      return false;
  }
  if (!usePrecise || !precise) return true;
  const SInstanceSpriteHooks& services = Instance_SpriteHooks();
  if (Skeleton()) return services.skeletonEllipse(Skeleton(), placementOf(this), e);
  SSpriteCollisionInfo info;
  if (!hasFrames(this, &info)) return false;
  return services.ellipse(CollisionSprite(), placementOf(this), bbox, e);
}

bool CInstance::CollisionLine(float fx1, float fy1, float fx2, float fy2, bool usePrecise) {
  prepareCollisionBox();
  double x1 = fx1, y1 = fy1, x2 = fx2, y2 = fy2;
  if (!rectangleMeetsBox(bbox, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)) || destroyed)
    return false;
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // The box test above guarantees x2 > x1 whenever a clip below divides by x2 - x1.
  if (bbox.left > x1) {
    y1 = (bbox.left - x1) * (y2 - y1) / (x2 - x1) + y1;
    x1 = bbox.left;
  }
  if (bbox.right + 1 < x2) {
    y2 = (bbox.right + 1 - x2) * (y2 - y1) / (x2 - x1) + y2;
    x2 = bbox.right + 1;
  }
  if ((y1 < bbox.top && y2 < bbox.top) || (y1 >= bbox.bottom + 1 && y2 >= bbox.bottom + 1)) return false;
  if (!usePrecise || !precise) return true;
  SSpriteCollisionInfo info;
  if (!hasFrames(this, &info)) return false;
  const SInstanceSpriteHooks& services = Instance_SpriteHooks();
  if (Skeleton())
    return services.skeletonLine(Skeleton(), placementOf(this), static_cast<float>(nearest(x1)),
                                 static_cast<float>(nearest(y1)), static_cast<float>(nearest(x2)),
                                 static_cast<float>(nearest(y2)));
  return services.line(CollisionSprite(), placementOf(this), bbox, nearest(x1), nearest(y1), nearest(x2), nearest(y2));
}

bool CInstance::skeletonTest(CInstance* other, bool fromOther, bool usePrecise) {
  CInstance* self = fromOther ? other : this;
  CInstance* that = fromOther ? this : other;
  self->prepareCollisionBox();
  that->prepareCollisionBox();
  if (!boxesOverlap(self->bbox, that->bbox)) return false;
  SSpriteCollisionInfo thatInfo;
  if (!hasFrames(that, &thatInfo)) return false;
  SSpriteCollisionInfo selfInfo;
  bool selfPrecise = self->sprite_index >= 0 && Instance_SpriteHooks().info(self->sprite_index, &selfInfo) &&
                     selfInfo.precise;
  if (!usePrecise || (!selfPrecise && !thatInfo.precise)) return true;
  const SInstanceSpriteHooks& services = Instance_SpriteHooks();
  if (that->Skeleton())
    return services.skeletonSkeleton(self->Skeleton(), placementOf(self), that->Skeleton(), placementOf(that));
  return services.skeletonSprite(self->Skeleton(), placementOf(self), that->CollisionSprite(), placementOf(that),
                                 that->bbox);
}

bool CInstance::CollisionInstance(CInstance* other, bool usePrecise) {
  ProfilerSection section(kSectionCollisionTest);
  if (!other || other == this || destroyed || other->destroyed) return false;
  if (Skeleton()) return skeletonTest(other, false, usePrecise);
  if (other->Skeleton()) return skeletonTest(other, true, usePrecise);
  prepareCollisionBox();
  other->prepareCollisionBox();
  if (!boxesOverlap(bbox, other->bbox)) return false;
  SSpriteCollisionInfo mine, theirs;
  if (!hasFrames(this, &mine) || !hasFrames(other, &theirs)) return false;
  if (!usePrecise || (!mine.precise && !theirs.precise)) return true;
  return Instance_SpriteHooks().precise(CollisionSprite(), placementOf(this), bbox, other->CollisionSprite(),
                                           placementOf(other), other->bbox);
}
