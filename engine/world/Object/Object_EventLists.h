// The per-event object lists and the collision pair list, built from the object table at game start.
#pragma once
#include <cstdint>

#include "engine/world/Object/Event_Types.h"

class CEvent;

// A pair of objects whose instances are tested against each other; each unordered pair appears once.
struct SCollisionPair {
  int32_t indexA;
  int32_t indexB;
};

// Builds every object list and the collision pair list from the current object table (at game start).
void ObjectLists_Build();
// Frees every list (shut-down); safe to call when nothing was built.
void ObjectLists_Free();
// The objects listed for (type, number) in ascending index; null with count 0 outside the built ranges.
const int32_t* ObjectLists_Get(int32_t type, int32_t number, int32_t* count);
// The collision pair list in the order it was built.
const SCollisionPair* ObjectLists_Pairs(int32_t* count);
// Counts the rebuilds of the lists; a walk that sees it change fetches its list again (an event may
// change a parent or clear an event, which rebuilds the lists under the walk).
uint32_t ObjectLists_Generation();
// Where that count is kept (the word never moves), for code that tests it on every event.
const uint32_t* ObjectLists_GenerationWord();

// The handler that instances of object o run for (type, number), found through o's parent chain and,
// for a collision with an existing object, the chain again for each ancestor of that object. owner (may
// be null) receives the index of the object where it was found. Null when none. Every walk is bounded
// by the object count, so a parent cycle cannot hang it.
CEvent* FindEventHandler(int32_t objectIndex, int32_t type, int32_t number, int32_t* owner);
