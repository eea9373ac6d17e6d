/*
 * Stores the global values and finds a slot by its script name; the name table and the array both
 * follow the order of G, so one index fits both.
 */
#include "Game/Native/GameVariables.h"

#include <cstring>

#include "engine/core/Base/Value.h"

namespace {

#define GAME_VARIABLE_NAME(name, text) text,
const char* const kGlobalNames[] = {GAME_GLOBAL_VARIABLES(GAME_VARIABLE_NAME)};
#undef GAME_VARIABLE_NAME

// The global slot array: zero bytes are real 0.
SValue gGlobals[static_cast<int32_t>(G::Count)] = {};

int32_t find(const char* const* names, int32_t count, const char* name) {
  for (int32_t i = 0; name && i < count; ++i)
    if (std::strcmp(names[i], name) == 0) return i;
  return -1;
}

}  // namespace

int32_t GameGlobal_Find(const char* name) { return find(kGlobalNames, static_cast<int32_t>(G::Count), name); }

SValue* GameGlobals() { return gGlobals; }

void GameGlobals_Reset() {
  for (SValue& v : gGlobals) {
    // Freed before the overwrite, which would otherwise lose a string's or array's storage.
    Value_Free(&v);
    Value_SetReal(&v, 0);
  }
}
