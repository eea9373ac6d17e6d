/*
 * Answers each collision query on sprites and skeletons with a miss. The skeleton calls fit
 * together: creating and copying give null, the others never look at the pointer they get, and
 * freeing has nothing to release. Calls that return false leave their out parameters as they were,
 * so a caller has to test the result before it reads a box or an info record.
 */
#include "Files/Sprite/Sprite_Collision.h"

bool Sprite_GetCollisionInfo(int32_t, SSpriteCollisionInfo*) { return false; }

bool Sprite_PointCollision(int32_t, const SSpritePlacement&, const SInstanceBox&, int32_t, int32_t) { return false; }

bool Sprite_RectangleCollision(int32_t, const SSpritePlacement&, const SInstanceBox&, const SInstanceBox&) {
  return false;
}

bool Sprite_EllipseCollision(int32_t, const SSpritePlacement&, const SInstanceBox&, const SInstanceBox&) {
  return false;
}

bool Sprite_LineCollision(int32_t, const SSpritePlacement&, const SInstanceBox&, int32_t, int32_t, int32_t, int32_t) {
  return false;
}

// Placements and boxes are ignored, so two sprites at the same spot do not meet either.
bool Sprite_PreciseCollision(int32_t, const SSpritePlacement&, const SInstanceBox&, int32_t, const SSpritePlacement&,
                             const SInstanceBox&) {
  return false;
}

CSkeletonInstance* Skeleton_Create(int32_t) { return nullptr; }

CSkeletonInstance* Skeleton_Copy(const CSkeletonInstance*) { return nullptr; }

void Skeleton_Free(CSkeletonInstance*) {}

// Zero for each handle, so a caller must check the count before it divides by it or wraps a frame
// index with it.
int32_t Skeleton_GetFrameCount(CSkeletonInstance*) { return 0; }

bool Skeleton_GetBoundingBox(CSkeletonInstance*, SInstanceBox*, const SSpritePlacement&) { return false; }

bool Skeleton_CollisionPoint(CSkeletonInstance*, const SSpritePlacement&, float, float) { return false; }

bool Skeleton_CollisionRectangle(CSkeletonInstance*, const SSpritePlacement&, const SInstanceBox&) { return false; }

bool Skeleton_CollisionEllipse(CSkeletonInstance*, const SSpritePlacement&, const SInstanceBox&) { return false; }

bool Skeleton_CollisionLine(CSkeletonInstance*, const SSpritePlacement&, float, float, float, float) { return false; }

bool Skeleton_CollisionSkeleton(CSkeletonInstance*, const SSpritePlacement&, CSkeletonInstance*,
                                const SSpritePlacement&) {
  return false;
}

bool Skeleton_CollisionSprite(CSkeletonInstance*, const SSpritePlacement&, int32_t, const SSpritePlacement&,
                              const SInstanceBox&) {
  return false;
}
