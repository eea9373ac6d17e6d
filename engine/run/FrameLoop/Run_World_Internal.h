// The target walk shared by the world commands.
#pragma once
#include <cstdint>

#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_World.h"

// Walks the instances of a target in the order of search and returns the first for which match is true
// (null when none): -3 the current room's active list, an id the instance id hash, an object its
// all-instances list. The walk remembers the next instance before each visit.
template <typename Match>
CInstance* World_FindTarget(int32_t target, Match match) {
  if (target == COMMAND_TARGET_ALL) {
    CRoom* room = Room_GetCurrent();
    if (!room) return nullptr;
    for (CInstance* i = room->activeFirst; i;) {
      CInstance* next = i->next;
      if (match(i)) return i;
      i = next;
    }
    return nullptr;
  }
  if (target >= COMMAND_FIRST_INSTANCE_ID) {
    CInstance* i = Instance_Get(target);
    return i && match(i) ? i : nullptr;
  }
  if (target < 0) return nullptr;
  CObject* object = Object_Get(target);
  if (!object) return nullptr;
  for (auto* node = object->instancesRecursive.GetFirst(); node;) {
    auto* next = node->next;
    if (match(node->value)) return node->value;
    node = next;
  }
  return nullptr;
}
