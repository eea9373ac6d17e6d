// The sprite and skeleton hooks through which instances compute boxes and test collisions. Start-up
// installs the graphic assets' own entry points (SWorldHooks::sprites); tests put a small set of sprites
// of their own in place. With none installed no index names a sprite: the info call answers "no sprite"
// and every mask test answers false.
#pragma once
#include <cstdint>

class CSkeletonInstance;
struct SInstanceBox;

// What a collision needs of a sprite.
struct SSpriteCollisionInfo {
  int32_t frames;
  int32_t xorigin;
  int32_t yorigin;
  int32_t left;  // the frame's bounding box, inclusive pixels
  int32_t top;
  int32_t right;
  int32_t bottom;
  bool precise;
  bool skeleton;  // the sprite's kind is skeleton
};

// A frame placed in the room: position in whole pixels, scales and angle in degrees.
struct SSpritePlacement {
  int32_t frame;
  int32_t x;
  int32_t y;
  float xscale;
  float yscale;
  float angle;
};

struct SInstanceSpriteHooks {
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

// The hooks in use.
const SInstanceSpriteHooks& Instance_SpriteHooks();
// Puts other hooks in place (every entry must be set); null puts the installed ones back.
void Instance_SetSpriteHooks(const SInstanceSpriteHooks* hooks);
// The hooks that null stands for (the world hooks' sprites; null: none).
void Instance_SetDefaultSpriteHooks(const SInstanceSpriteHooks* hooks);
