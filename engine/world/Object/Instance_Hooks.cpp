/*
 * Decides which table of sprite and skeleton functions is in force: a chosen one first, else the
 * default, else built-in stubs. Each setter stores its own level and then works out the result
 * again, so the two may be called in either order.
 */
#include "engine/world/Object/Instance_Hooks.h"

namespace {

// No sprite and no skeleton: every lookup answers none and every test false.
const SInstanceSpriteHooks kNoSprites = {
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

// Never null, so the fallback below needs no check of its own.
const SInstanceSpriteHooks* gDefault = &kNoSprites;
const SInstanceSpriteHooks* gChosen = nullptr;
// The outcome of that choice, kept so that a lookup is one dereference; whatever changes either
// pointer above must refresh it.
const SInstanceSpriteHooks* gSpriteHooks = &kNoSprites;

}  // namespace

// A reference held across a setter call still names the earlier table.
const SInstanceSpriteHooks& Instance_SpriteHooks() { return *gSpriteHooks; }

// Only the pointer is kept, so the table must outlive its use here.
void Instance_SetSpriteHooks(const SInstanceSpriteHooks* hooks) {
  gChosen = hooks;
  gSpriteHooks = gChosen ? gChosen : gDefault;
}

void Instance_SetDefaultSpriteHooks(const SInstanceSpriteHooks* hooks) {
  gDefault = hooks ? hooks : &kNoSprites;
  // With A chosen, a new default B leaves A in force; B takes over once the choice is set to null.
  gSpriteHooks = gChosen ? gChosen : gDefault;
}
