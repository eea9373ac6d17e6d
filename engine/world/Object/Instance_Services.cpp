/*
 * Holds the table of functions through which instances reach sprites and skeletons. Three tables
 * can supply it, in falling order: the one chosen by Instance_SetSpriteServices, the registered
 * default, and a built-in one that finds nothing. Both setters work out the winner at once, so the
 * getter only follows a pointer. Tables are kept by address, not copied, so a table must outlive
 * its use here.
 */
#include "engine/world/Object/Instance_Services.h"

namespace {

// No sprite and no skeleton: every lookup answers none and every test false.
const SInstanceSpriteServices kNoSprites = {
    [](int32_t, SSpriteCollisionInfo*) { return false; },
    [](int32_t, const SSpritePlacement&, const SInstanceBox&, int32_t, int32_t) { return false; },
    [](int32_t, const SSpritePlacement&, const SInstanceBox&, const SInstanceBox&) { return false; },
    [](int32_t, const SSpritePlacement&, const SInstanceBox&, const SInstanceBox&) { return false; },
    [](int32_t, const SSpritePlacement&, const SInstanceBox&, int32_t, int32_t, int32_t, int32_t) { return false; },
    [](int32_t, const SSpritePlacement&, const SInstanceBox&, int32_t, const SSpritePlacement&,
       const SInstanceBox&) { return false; },
    [](int32_t) -> CSkeletonInstance* { return nullptr; },
    [](const CSkeletonInstance*) -> CSkeletonInstance* { return nullptr; },
    [](CSkeletonInstance*) {},
    [](CSkeletonInstance*) -> int32_t { return 0; },
    [](CSkeletonInstance*, SInstanceBox*, const SSpritePlacement&) { return false; },
    [](CSkeletonInstance*, const SSpritePlacement&, float, float) { return false; },
    [](CSkeletonInstance*, const SSpritePlacement&, const SInstanceBox&) { return false; },
    [](CSkeletonInstance*, const SSpritePlacement&, const SInstanceBox&) { return false; },
    [](CSkeletonInstance*, const SSpritePlacement&, float, float, float, float) { return false; },
    [](CSkeletonInstance*, const SSpritePlacement&, CSkeletonInstance*, const SSpritePlacement&) { return false; },
    [](CSkeletonInstance*, const SSpritePlacement&, int32_t, const SSpritePlacement&, const SInstanceBox&) {
      return false;
    },
};

// Never null, as its setter replaces null with kNoSprites. That keeps gServices valid for the
// getter, which does not check it.
const SInstanceSpriteServices* gDefault = &kNoSprites;
const SInstanceSpriteServices* gChosen = nullptr;
const SInstanceSpriteServices* gServices = &kNoSprites;

}  // namespace

const SInstanceSpriteServices& Instance_SpriteServices() { return *gServices; }

void Instance_SetSpriteServices(const SInstanceSpriteServices* services) {
  gChosen = services;
  gServices = gChosen ? gChosen : gDefault;
}

// A chosen table stays in use when the default changes; the new default shows only once the choice
// is set back to null.
void Instance_SetDefaultSpriteServices(const SInstanceSpriteServices* services) {
  gDefault = services ? services : &kNoSprites;
  gServices = gChosen ? gChosen : gDefault;
}
