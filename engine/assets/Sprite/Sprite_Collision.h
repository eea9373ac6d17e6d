// What instances ask of sprites and skeleton animation for their boxes and collision tests (start-up
// installs them as the instances' sprite hooks).
#pragma once
#include <cstdint>

#include "engine/world/Object/Instance_Hooks.h"

class CSkeletonInstance;
struct SInstanceBox;

// Fills out for a loaded sprite; false when the index names none.
bool Sprite_GetCollisionInfo(int32_t index, SSpriteCollisionInfo* out);
// Per-pixel tests of a placed frame's mask.
bool Sprite_PointCollision(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box, int32_t px, int32_t py);
bool Sprite_RectangleCollision(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box,
                               const SInstanceBox& rect);
bool Sprite_EllipseCollision(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box,
                             const SInstanceBox& rect);
bool Sprite_LineCollision(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box, int32_t x1, int32_t y1,
                          int32_t x2, int32_t y2);
// Two placed frames share a set pixel within the overlap of their boxes.
bool Sprite_PreciseCollision(int32_t spriteA, const SSpritePlacement& atA, const SInstanceBox& boxA, int32_t spriteB,
                             const SSpritePlacement& atB, const SInstanceBox& boxB);

// Skeleton state of an instance whose sprite is a skeleton sprite: made, copied and freed with it.
CSkeletonInstance* Skeleton_Create(int32_t sprite);
CSkeletonInstance* Skeleton_Copy(const CSkeletonInstance* other);
void Skeleton_Free(CSkeletonInstance* skeleton);
// The frames of the current animation.
int32_t Skeleton_GetFrameCount(CSkeletonInstance* skeleton);
// The whole-number bounds of the posed bounding attachments; false when it has none.
bool Skeleton_GetBoundingBox(CSkeletonInstance* skeleton, SInstanceBox* out, const SSpritePlacement& at);
bool Skeleton_CollisionPoint(CSkeletonInstance* skeleton, const SSpritePlacement& at, float px, float py);
bool Skeleton_CollisionRectangle(CSkeletonInstance* skeleton, const SSpritePlacement& at, const SInstanceBox& rect);
bool Skeleton_CollisionEllipse(CSkeletonInstance* skeleton, const SSpritePlacement& at, const SInstanceBox& rect);
bool Skeleton_CollisionLine(CSkeletonInstance* skeleton, const SSpritePlacement& at, float x1, float y1, float x2,
                            float y2);
// Skeleton against skeleton, and skeleton against a placed sprite frame.
bool Skeleton_CollisionSkeleton(CSkeletonInstance* skeleton, const SSpritePlacement& at, CSkeletonInstance* other,
                                const SSpritePlacement& otherAt);
bool Skeleton_CollisionSprite(CSkeletonInstance* skeleton, const SSpritePlacement& at, int32_t sprite,
                              const SSpritePlacement& spriteAt, const SInstanceBox& spriteBox);

// The calls above as the instances' sprite hooks.
const SInstanceSpriteHooks* Sprite_InstanceHooks();
