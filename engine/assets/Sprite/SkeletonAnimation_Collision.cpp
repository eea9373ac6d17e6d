// Collision tests of posed skeletons against points, lines, rectangles, ellipses, other skeletons and
// sprite frames, and the skeleton services that instances call.
#include <algorithm>
#include <cmath>

#include "engine/assets/Sprite/SkeletonAnimation_Class.h"
#include "engine/core/Base/Convert.h"
#include "engine/world/Object/Instance.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Collision.h"
#include "engine/assets/Sprite/Sprite_Table.h"

namespace {

// Answers whether a posed skeleton touches a shape by posing it first and then querying the
// world-space polygons in its bounds. Lines and rectangles are tested against polygon edges, while
// ellipses and sprite frames are scanned pixel by pixel over the area they share with the
// skeleton's box. Posing changes the instance, so after a test it holds the tested pose. The
// Skeleton_Collision functions at the end turn an instance's placement into a pose and hand over
// to these tests, giving false for a null skeleton.
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

void pose(CSkeletonInstance* s, const SSkeletonPose& p) { s->Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle); }

// Instance positions are narrowed to float, the type that posing works in.
SSkeletonPose poseOf(const SSpritePlacement& at) {
  return {at.frame, static_cast<float>(at.x), static_cast<float>(at.y), at.xscale, at.yscale, at.angle};
}

// The posed box as whole pixels.
void boxOf(const CSkeletonInstance* s, int32_t box[4]) {
  box[0] = Convert_RealToInt32(s->bounds.minX + 0.5f);
  box[1] = Convert_RealToInt32(s->bounds.minY + 0.5f);
  box[2] = Convert_RealToInt32(s->bounds.maxX + 0.5f);
  box[3] = Convert_RealToInt32(s->bounds.maxY + 0.5f);
}

}  // namespace

bool Skeleton_PointHit(CSkeletonInstance* s, const SSkeletonPose& p, float px, float py) {
  pose(s, p);
  return s->bounds.ContainsPoint(px, py);
}

bool Skeleton_LineHit(CSkeletonInstance* s, const SSkeletonPose& p, float x1, float y1, float x2, float y2) {
  pose(s, p);
  return s->bounds.IntersectsSegment(x1, y1, x2, y2);
}

bool Skeleton_RectangleHit(CSkeletonInstance* s, const SSkeletonPose& p, float x1, float y1, float x2, float y2) {
  pose(s, p);
  const SkeletonKit::SkeletonBounds& b = s->bounds;
  // The first segment is the diagonal, the other four are the sides. The corners may come in any
  // order, as left, right, top and bottom are sorted out below.
  if (b.IntersectsSegment(x1, y1, x2, y2) || b.IntersectsSegment(x1, y1, x2, y1) ||
      b.IntersectsSegment(x2, y1, x2, y2) || b.IntersectsSegment(x2, y2, x1, y2) ||
      b.IntersectsSegment(x1, y2, x1, y1))
    return true;
  // A polygon crossing no side lies wholly inside the rectangle or wholly outside: one vertex tells.
  float left = std::fmin(x1, x2), right = std::fmax(x1, x2), top = std::fmin(y1, y2), bottom = std::fmax(y1, y2);
  for (const auto& poly : b.Polygons())
    if (poly[0] >= left && poly[0] <= right && poly[1] >= top && poly[1] <= bottom) return true;
  return false;
}

bool Skeleton_EllipseHit(CSkeletonInstance* s, const SSkeletonPose& p, int32_t left, int32_t top, int32_t right,
                         int32_t bottom) {
  pose(s, p);
  // Without polygons the box is all zeros, which would otherwise be scanned as a pixel at the
  // origin.
  if (s->bounds.Polygons().empty()) return false;
  int32_t box[4];
  boxOf(s, box);
  // Widened to 64 bits so that sums and differences of extreme coordinates don't overflow. Left 0
  // and right 10 give centre 5 and radius 5.
  int64_t cx = (int64_t{left} + right) / 2, cy = (int64_t{top} + bottom) / 2;
  int64_t rx = (int64_t{right} - left) / 2, ry = (int64_t{bottom} - top) / 2;
  // Avoids dividing by zero below. Halving drops the fraction, so a rectangle whose sides differ
  // by 1 has radius 0 and never hits.
  if (rx <= 0 || ry <= 0) return false;
  // Scans the overlap of both boxes, ends included; if they don't overlap, the loop body never
  // runs. The 64-bit counter can step past the largest int32 limit.
  for (int64_t j = std::max(box[1], top); j <= std::min(box[3], bottom); ++j)
    for (int64_t i = std::max(box[0], left); i <= std::min(box[2], right); ++i) {
      double dx = static_cast<double>(i - cx) / rx, dy = static_cast<double>(j - cy) / ry;
      // Pixels outside the ellipse are skipped before the costlier polygon test. With centre 5 and
      // radius 5, (8,8) gives 0.36 + 0.36 = 0.72 and stays, while (9,9) gives 1.28 and is skipped.
      if (dx * dx + dy * dy > 1) continue;
      if (s->bounds.ContainsPoint(static_cast<float>(i), static_cast<float>(j))) return true;
    }
  return false;
}

bool Skeleton_SkeletonHit(CSkeletonInstance* s, const SSkeletonPose& p, CSkeletonInstance* other,
                          const SSkeletonPose& otherPose) {
  // Both poses must be set before any edge is compared, as each bounds object holds the polygons
  // of its own last pose.
  pose(s, p);
  pose(other, otherPose);
  for (const auto& poly : other->bounds.Polygons()) {
    size_t n = poly.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      // Wraps round so that the edge from the last vertex to the first is tested as well.
      size_t j = (i + 1) % n;
      if (s->bounds.IntersectsSegment(poly[i * 2], poly[i * 2 + 1], poly[j * 2], poly[j * 2 + 1])) return true;
    }
  }
  return false;
}

bool Skeleton_SpriteHit(CSkeletonInstance* s, const SSkeletonPose& p, int32_t sprite, const int32_t rect[4],
                        const SSkeletonPose& at) {
  const CSprite* sp = Sprite_Get(sprite);
  // Checked before posing, so a missing or empty sprite leaves the skeleton's pose alone.
  if (!sp || sp->frameCount <= 0) return false;
  pose(s, p);
  if (s->bounds.Polygons().empty()) return false;
  int32_t box[4];
  boxOf(s, box);
  bool useMask = sp->precise && sp->HasMasks();
  int32_t maskCount = useMask ? static_cast<int32_t>(sp->masks.size()) : 1;
  int32_t frame = at.frame % maskCount;
  // C++ gives a negative remainder for a negative frame: with 4 masks, frame -1 yields -1 and
  // becomes 3.
  if (frame < 0) frame += maskCount;
  // The angle is negated to undo the sprite's rotation, taking room pixels back into the sprite's
  // own space.
  float theta = -at.angle * kDegToRad, sn = std::sin(theta), cs = std::cos(theta);
  // A zero scale covers no area and would divide by zero in the mapping below.
  if (at.xscale == 0 || at.yscale == 0) return false;
  for (int64_t j = std::max(box[1], rect[1]); j <= std::min(box[3], rect[3]); ++j)
    for (int64_t i = std::max(box[0], rect[0]); i <= std::min(box[2], rect[2]); ++i) {
      float di = static_cast<float>(i) - at.x, dj = static_cast<float>(j) - at.y;
      // Undoes rotation, then scale, then adds the origin. At angle 90, sn is -1 and cs is 0, so a
      // pixel 10 above the position (dj = -10) gives u = 10 / xscale + xorigin and v = yorigin.
      int32_t u = Convert_RealToInt32((sn * dj + cs * di) / at.xscale + static_cast<float>(sp->xorigin));
      int32_t v = Convert_RealToInt32((cs * dj - sn * di) / at.yscale + static_cast<float>(sp->yorigin));
      // A rotated sprite doesn't fill its rectangle, so some pixels map outside the image; this
      // also keeps the mask lookup in range.
      if (u < 0 || v < 0 || u >= sp->width || v >= sp->height) continue;
      if (useMask && !sp->MaskAt(frame, u, v)) continue;
      // A hit needs one pixel that is solid in the sprite and inside a skeleton polygon.
      if (s->bounds.ContainsPoint(static_cast<float>(i), static_cast<float>(j))) return true;
    }
  return false;
}

CSkeletonInstance* Skeleton_Create(int32_t sprite) {
  const CSprite* s = Sprite_Get(sprite);
  // Null unless the sprite is of kind 2 with a loaded, valid skeleton; callers must handle null.
  if (!s || s->kind != 2 || !s->skeleton || !s->skeleton->IsValid()) return nullptr;
  // The caller owns the new instance and releases it with Skeleton_Free. It shares the skeleton
  // data with the sprite.
  return new CSkeletonInstance(s->skeleton->data, s->skeleton->atlas);
}

CSkeletonInstance* Skeleton_Copy(const CSkeletonInstance* other) {
  return other ? CSkeletonInstance::CopyConstruct(*other) : nullptr;
}

// Null is fine, as delete ignores it.
void Skeleton_Free(CSkeletonInstance* skeleton) { delete skeleton; }

int32_t Skeleton_GetFrameCount(CSkeletonInstance* skeleton) { return skeleton ? skeleton->GetFrameCount() : 0; }

// On failure out is left unwritten, so the caller must check the result before reading it.
bool Skeleton_GetBoundingBox(CSkeletonInstance* skeleton, SInstanceBox* out, const SSpritePlacement& at) {
  int32_t box[4];
  if (!skeleton || !out ||
      !skeleton->GetBoundingBox(box, at.frame, static_cast<float>(at.x), static_cast<float>(at.y), at.xscale,
                                at.yscale, at.angle))
    return false;
  *out = {box[0], box[1], box[2], box[3]};
  return true;
}

bool Skeleton_CollisionPoint(CSkeletonInstance* skeleton, const SSpritePlacement& at, float px, float py) {
  return skeleton && Skeleton_PointHit(skeleton, poseOf(at), px, py);
}

bool Skeleton_CollisionRectangle(CSkeletonInstance* skeleton, const SSpritePlacement& at, const SInstanceBox& r) {
  // The integer sides become floats for the edge tests.
  return skeleton && Skeleton_RectangleHit(skeleton, poseOf(at), static_cast<float>(r.left),
                                           static_cast<float>(r.top), static_cast<float>(r.right),
                                           static_cast<float>(r.bottom));
}

bool Skeleton_CollisionEllipse(CSkeletonInstance* skeleton, const SSpritePlacement& at, const SInstanceBox& r) {
  // The sides stay integers here, because the ellipse test steps through whole pixels.
  return skeleton && Skeleton_EllipseHit(skeleton, poseOf(at), r.left, r.top, r.right, r.bottom);
}

bool Skeleton_CollisionLine(CSkeletonInstance* skeleton, const SSpritePlacement& at, float x1, float y1, float x2,
                            float y2) {
  return skeleton && Skeleton_LineHit(skeleton, poseOf(at), x1, y1, x2, y2);
}

bool Skeleton_CollisionSkeleton(CSkeletonInstance* skeleton, const SSpritePlacement& at, CSkeletonInstance* other,
                                const SSpritePlacement& otherAt) {
  // Both skeletons must exist; the check runs before either one is posed.
  return skeleton && other && Skeleton_SkeletonHit(skeleton, poseOf(at), other, poseOf(otherAt));
}

bool Skeleton_CollisionSprite(CSkeletonInstance* skeleton, const SSpritePlacement& at, int32_t sprite,
                              const SSpritePlacement& spriteAt, const SInstanceBox& spriteBox) {
  // The sprite's box limits the pixel scan, so it must enclose the sprite as placed by spriteAt;
  // pixels outside it are not tested.
  const int32_t rect[4] = {spriteBox.left, spriteBox.top, spriteBox.right, spriteBox.bottom};
  return skeleton && Skeleton_SpriteHit(skeleton, poseOf(at), sprite, rect, poseOf(spriteAt));
}
