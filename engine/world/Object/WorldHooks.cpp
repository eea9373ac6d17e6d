/*
 * Keeps one program-wide copy of the hook table and forwards calls through it, answering 0, false
 * or nothing while the hook concerned is null.
 */
#include "engine/world/Object/WorldHooks.h"

#include "engine/world/Object/Instance_Hooks.h"

namespace {
SWorldHooks gHooks = {};
}  // namespace

void World_SetHooks(const SWorldHooks* hooks) {
  gHooks = hooks ? *hooks : SWorldHooks{};
  // Comes after the copy, so clearing with null also hands on a null sprite table.
  Instance_SetDefaultSpriteHooks(gHooks.sprites);
}

const SWorldHooks& World_Hooks() { return gHooks; }

int32_t World_PerformEvent(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  return gHooks.performEvent ? gHooks.performEvent(self, other, type, number) : 0;
}

void World_PerformListed(int32_t type, int32_t number) {
  if (gHooks.performListed) gHooks.performListed(type, number);
}

bool World_RoomChangePending() { return gHooks.roomChangePending && gHooks.roomChangePending(); }

int32_t World_FramesPerSecond() { return gHooks.framesPerSecond ? gHooks.framesPerSecond() : 0; }
