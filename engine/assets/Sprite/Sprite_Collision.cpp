/*
 * Passes collision questions about placed instances on to the sprites they show. The tests look up
 * the sprite index, answer false when it names no sprite, and otherwise unpack the placement into
 * frame, position, scale and angle for the matching CSprite method. Instance boxes are converted
 * to sprite rectangles on the way. A constant table gathers these functions with the skeleton
 * ones, so that instance code can reach both through one pointer.
 */
#include "engine/assets/Sprite/Sprite_Collision.h"

#include "engine/world/Object/Instance.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"

namespace {

SSpriteRect rectOf(const SInstanceBox& b) { return {b.left, b.top, b.right, b.bottom}; }

}  // namespace

// On false, out is left untouched. The values are assigned by position, so their order must follow
// the fields of SSpriteCollisionInfo.
bool Sprite_GetCollisionInfo(int32_t index, SSpriteCollisionInfo* out) {
  const CSprite* s = Sprite_Get(index);
  if (!s || !out) return false;
  *out = {s->frameCount, s->xorigin,     s->yorigin, s->bbox.left, s->bbox.top,
          s->bbox.right, s->bbox.bottom, s->precise, s->kind == SPRITE_KIND_SKELETON};
  return true;
}

bool Sprite_PointCollision(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box, int32_t px,
                           int32_t py) {
  const CSprite* s = Sprite_Get(sprite);
  // The null check must stay first, since && then skips the member call for an unknown sprite.
  return s && s->PointCollision(at.frame, rectOf(box), at.x, at.y, at.xscale, at.yscale, at.angle, px, py);
}

bool Sprite_RectangleCollision(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box,
                               const SInstanceBox& rect) {
  const CSprite* s = Sprite_Get(sprite);
  return s && s->RectangleCollision(at.frame, rectOf(box), at.x, at.y, at.xscale, at.yscale, at.angle, rectOf(rect));
}

bool Sprite_EllipseCollision(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box,
                             const SInstanceBox& rect) {
  const CSprite* s = Sprite_Get(sprite);
  return s && s->EllipseCollision(at.frame, rectOf(box), at.x, at.y, at.xscale, at.yscale, at.angle, rectOf(rect));
}

bool Sprite_LineCollision(int32_t sprite, const SSpritePlacement& at, const SInstanceBox& box, int32_t x1, int32_t y1,
                          int32_t x2, int32_t y2) {
  const CSprite* s = Sprite_Get(sprite);
  return s && s->LineCollision(at.frame, rectOf(box), at.x, at.y, at.xscale, at.yscale, at.angle, x1, y1, x2, y2);
}

bool Sprite_PreciseCollision(int32_t spriteA, const SSpritePlacement& atA, const SInstanceBox& boxA, int32_t spriteB,
                             const SSpritePlacement& atB, const SInstanceBox& boxB) {
  const CSprite* a = Sprite_Get(spriteA);
  const CSprite* b = Sprite_Get(spriteB);
  // Both sprites must exist, because the method is called on a and reads the frames and masks of
  // b.
  return a && b &&
         a->PreciseCollision(atA.frame, rectOf(boxA), atA.x, atA.y, atA.xscale, atA.yscale, atA.angle, b, atB.frame,
                             rectOf(boxB), atB.x, atB.y, atB.xscale, atB.yscale, atB.angle);
}

const SInstanceSpriteHooks* Sprite_InstanceHooks() {
  // The entries are matched to the hook fields by position, so a change to the order of either
  // side must be made in both. Being static, the table outlives the call and its address can be
  // kept.
  static const SInstanceSpriteHooks kSpriteHooks = {
      Sprite_GetCollisionInfo,     Sprite_PointCollision,      Sprite_RectangleCollision,
      Sprite_EllipseCollision,     Sprite_LineCollision,       Sprite_PreciseCollision,
      Skeleton_Create,             Skeleton_Copy,              Skeleton_Free,
      Skeleton_GetFrameCount,      Skeleton_GetBoundingBox,    Skeleton_CollisionPoint,
      Skeleton_CollisionRectangle, Skeleton_CollisionEllipse,  Skeleton_CollisionLine,
      Skeleton_CollisionSkeleton,  Skeleton_CollisionSprite,
  };
  return &kSpriteHooks;
}
