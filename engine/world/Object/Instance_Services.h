// The sprite and skeleton services through which instances compute boxes and test collisions. By default
// they are the graphic assets' own entry points; tests put a small set of sprites of their own in place.
#pragma once
#include <cstdint>

#include "engine/assets/Sprite/Sprite_Collision.h"

struct SInstanceSpriteServices {
  bool (*info)(int32_t index, SSpriteCollisionInfo* out);
  bool (*point)(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box, int32_t px, int32_t py);
  bool (*rectangle)(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box, const SInstanceBox& rect);
  bool (*ellipse)(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box, const SInstanceBox& rect);
  bool (*line)(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box, int32_t x1, int32_t y1,
               int32_t x2, int32_t y2);
  bool (*precise)(int32_t spriteA, const SSpritePlacement& atA, const SInstanceBox& boxA, int32_t spriteB,
                  const SSpritePlacement& atB, const SInstanceBox& boxB);
  CSkeletonInstance* (*skeletonCreate)(int32_t sprite);
  CSkeletonInstance* (*skeletonCopy)(const CSkeletonInstance* other);
  void (*skeletonFree)(CSkeletonInstance* skeleton);
  int32_t (*skeletonFrames)(CSkeletonInstance* skeleton);
  bool (*skeletonBox)(CSkeletonInstance* skeleton, SInstanceBox* out, const SSpritePlacement& at);
  bool (*skeletonPoint)(CSkeletonInstance* skeleton, const SSpritePlacement& at, float px, float py);
  bool (*skeletonRectangle)(CSkeletonInstance* skeleton, const SSpritePlacement& at, const SInstanceBox& rect);
  bool (*skeletonEllipse)(CSkeletonInstance* skeleton, const SSpritePlacement& at, const SInstanceBox& rect);
  bool (*skeletonLine)(CSkeletonInstance* skeleton, const SSpritePlacement& at, float x1, float y1, float x2,
                       float y2);
  bool (*skeletonSkeleton)(CSkeletonInstance* skeleton, const SSpritePlacement& at, CSkeletonInstance* other,
                           const SSpritePlacement& otherAt);
  bool (*skeletonSprite)(CSkeletonInstance* skeleton, const SSpritePlacement& at, int32_t sprite,
                         const SSpritePlacement& spriteAt, const SInstanceBox& spriteBox);
};

// The services in use.
const SInstanceSpriteServices& Instance_SpriteServices();
// Puts other services in place (every entry must be set); null puts the graphic assets' back.
void Instance_SetSpriteServices(const SInstanceSpriteServices* services);
