#include "engine/world/Object/Instance_Services.h"

namespace {

const SInstanceSpriteServices kAssetServices = {
    Sprite_GetCollisionInfo,     Sprite_PointCollision,      Sprite_RectangleCollision,
    Sprite_EllipseCollision,     Sprite_LineCollision,       Sprite_PreciseCollision,
    Skeleton_Create,             Skeleton_Copy,              Skeleton_Free,
    Skeleton_GetFrameCount,      Skeleton_GetBoundingBox,    Skeleton_CollisionPoint,
    Skeleton_CollisionRectangle, Skeleton_CollisionEllipse,  Skeleton_CollisionLine,
    Skeleton_CollisionSkeleton,  Skeleton_CollisionSprite,
};

const SInstanceSpriteServices* gServices = &kAssetServices;

}  // namespace

const SInstanceSpriteServices& Instance_SpriteServices() { return *gServices; }

void Instance_SetSpriteServices(const SInstanceSpriteServices* services) {
  gServices = services ? services : &kAssetServices;
}
