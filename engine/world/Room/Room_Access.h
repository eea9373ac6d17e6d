// What the runtime core reads of rooms: finding a room by name and walking the current room's active
// instances.
#pragma once
#include <cstdint>

#include "engine/world/Object/Instance_Access.h"

// The first index whose room exists and whose name equals the text exactly; -1 when none.
int32_t Room_Find(const char* name);
// Walks the current room's active instance list in order (nothing without a room); the next instance
// is taken before each visit, so a visit may remove the one it is given.
void Room_ForEachActiveInstance(InstanceVisitor visit, void* context);
