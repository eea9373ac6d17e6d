/*
 * Keeps the transition step count and, for the kinds that scripts define, a function id and a name
 * in two arrays indexed directly by kind. Transition_Define resolves the script and passes the id
 * to Transition_Register, which enlarges the arrays when needed and copies the name. The getters
 * answer from the same arrays. All of this state sits in one shared structure, which
 * Transition_Free empties.
 */
#include "engine/run/FrameLoop/Run_Transition.h"

#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/code/Code_Function.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int32_t kLastBuiltInKind = 21;
constexpr int32_t kLastDefinableKind = 999999;
constexpr int32_t kGrowth = 1000;

struct STransitions {
  int32_t steps = 1;
  int32_t* functions = nullptr;  // tracked, parallel with names
  char** names = nullptr;
  int32_t capacity = 0;
};

STransitions gTransitions;

void grow(int32_t capacity) {
  STransitions& t = gTransitions;
  MemoryManager::ResizeRef(t.functions, sizeof(int32_t) * static_cast<size_t>(capacity), __FILE__, __LINE__);
  MemoryManager::ResizeRef(t.names, sizeof(char*) * static_cast<size_t>(capacity), __FILE__, __LINE__);
  // Only the added slots are filled, so capacity must still hold the old count here.
  for (int32_t i = t.capacity; i < capacity; ++i) {
    t.functions[i] = -1;
    t.names[i] = nullptr;
  }
  t.capacity = capacity;
}

}  // namespace

void Transition_SetSteps(int32_t n) { gTransitions.steps = n > 0 ? n : 1; }
int32_t Transition_GetSteps() { return gTransitions.steps; }

bool Transition_Define(int32_t kind, const char* scriptName) {
  int32_t id = -1;
  if (!Code_Function_Resolve(scriptName, &id)) return false;
  Transition_Register(kind, scriptName, id);
  return true;
}

void Transition_Register(int32_t kind, const char* name, int32_t functionId) {
  if (kind < 1 || kind > kLastDefinableKind) return;
  STransitions& t = gTransitions;
  // With empty arrays, kind 5 makes 1005 slots; kind 1005 is then the first to grow them again.
  if (kind >= t.capacity) grow(kind + kGrowth);
  t.functions[kind] = functionId;
  char*& slot = t.names[kind];
  if (!name) {
    MEM_FREE(slot);
    slot = nullptr;
    return;
  }
  size_t length = std::strlen(name);
  // The old text is reused when it is long enough.
  if (!slot || std::strlen(slot) < length) {
    // Only the current text's length is compared: once "in" has replaced "fade", storing "out"
    // allocates anew.
    MEM_FREE(slot);
    slot = static_cast<char*>(MEM_ALLOC(length + 1));
  }
  std::memcpy(slot, name, length + 1);
}

bool TransFunctionExists(int32_t kind) {
  if (kind >= 1 && kind <= kLastBuiltInKind) return true;
  DebugConsole->Output("TransFunctionExists()\n");
  return false;
}

int32_t Transition_GetFunction(int32_t kind) {
  return kind >= 0 && kind < gTransitions.capacity ? gTransitions.functions[kind] : -1;
}

const char* Transition_GetName(int32_t kind) {
  return kind >= 0 && kind < gTransitions.capacity ? gTransitions.names[kind] : nullptr;
}

int32_t Transition_Capacity() { return gTransitions.capacity; }

void Transition_Free() {
  STransitions& t = gTransitions;
  for (int32_t i = 0; i < t.capacity; ++i) MEM_FREE(t.names[i]);
  MEM_FREE(t.names);
  MEM_FREE(t.functions);
  // Resetting the pointers and capacity too lets a later Transition_Register start from empty
  // arrays.
  t = STransitions{};
}
