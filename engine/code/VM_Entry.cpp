#include "engine/code/VM_Entry.h"

#include <alloca.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/core/VarStore/Variable_Scope.h"
#include "engine/core/VarStore/Variable_Hooks.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

VMFatalErrorHook gFatalErrorHook = nullptr;
// `CurrentBuiltIn` is kept as a table index, so it stays right when the table grows.
int32_t gCurrentBuiltIn = -1;
const char* gCurrentBuiltInName = "";

}  // namespace

SValue* VM_CallBuiltin(int32_t index, CInstance* self, CInstance* other, SValue* result, int32_t argc,
                       const SValue* const* args) {
  SBuiltInFunction* entry = Code_Function_Get(index);
  if (!entry || !entry->fn) {
    VM_FatalError("call to non-existent built-in function %d", index);
    return result;
  }
  gCurrentBuiltIn = index;
  if (argc < 0 || !args) argc = 0;
  // The copies live on this thread's stack; one element is reserved so that argc 0 still gets an array.
  size_t bytes = sizeof(SValue) * static_cast<size_t>(argc > 0 ? argc : 1);
  auto* scratch = static_cast<SValue*>(alloca(bytes));
  std::memset(scratch, 0, bytes);
  for (int32_t i = 0; i < argc; ++i) Value_Copy(&scratch[i], args[i]);
  entry->fn(*result, self, other, argc, scratch);
  for (int32_t i = 0; i < argc; ++i) Value_Free(&scratch[i]);
  return result;
}

void VM_FatalError(const char* format, ...) {
  if (Error_DebuggerEvaluating()) {
    Error_SetFlag();
    return;
  }
  char message[1024];
  va_list args;
  va_start(args, format);
  if (format) {
    std::vsnprintf(message, sizeof message, format, args);
  } else {
    message[0] = '\0';
  }
  va_end(args);
  VM_ReportFatalError(message);
}

void VM_ReportFatalError(const char* message) {
  if (Error_DebuggerEvaluating()) {
    Error_SetFlag();
    return;
  }
  if (gFatalErrorHook) {
    gFatalErrorHook(message);
    return;
  }
  Error_ShowRuntime(message, true);
  // The program ends at once; a run that ended on an error exits with 1, never with success.
  std::exit(1);
}

VMFatalErrorHook VM_SetFatalErrorHook(VMFatalErrorHook hook) {
  VMFatalErrorHook old = gFatalErrorHook;
  gFatalErrorHook = hook;
  return old;
}

char* VM_DupString(const char* s) { return String_Duplicate(s); }

char* VM_ConcatStrings(const char* a, const char* b) {
  return String_Concat(a, b);
}

SBuiltInFunction* VM_CurrentBuiltIn() { return gCurrentBuiltIn >= 0 ? Code_Function_Get(gCurrentBuiltIn) : nullptr; }

void VM_SetCurrentBuiltIn(int32_t index) { gCurrentBuiltIn = index; }

int32_t* VM_CurrentBuiltInWord() { return &gCurrentBuiltIn; }

const char* VM_CurrentBuiltInName() {
  if (gCurrentBuiltIn >= 0) {
    const SBuiltInFunction* entry = Code_Function_Get(gCurrentBuiltIn);
    return entry ? entry->name : "";
  }
  return gCurrentBuiltInName;
}

void VM_SetCurrentBuiltInName(const char* name) {
  gCurrentBuiltIn = -1;
  gCurrentBuiltInName = name ? name : "";
}

namespace {

// One pass of collecting: counts the qualifying instances, and in the second pass also stores, for each,
// the instance collected before it (null for the first), so entry 0 becomes the end marker.
struct Collector {
  const SVariableHooks* world;
  int32_t objectIndex;  // -1: any object; otherwise only instances whose object index is this one
  CInstance** entries;  // null in the counting pass
  int32_t capacity;
  int32_t count;
  CInstance* previous;
};

bool collectOne(CInstance* instance, void* context) {
  auto* c = static_cast<Collector*>(context);
  if (c->world->isDestroyed(instance) || c->world->isDeactivated(instance)) return true;
  if (c->objectIndex >= 0 && c->world->objectIndex(instance) != c->objectIndex) return true;
  if (c->entries) {
    // The sources cannot change between the passes; the bound only guards the block.
    if (c->count >= c->capacity) return false;
    c->entries[c->count] = c->previous;
  }
  c->previous = instance;
  ++c->count;
  return true;
}

// Walks the sources of a target once: the room's active list for all, else the object's list of all
// instances followed by the frame's pending object changes into that object.
void walkSources(const SVariableHooks& world, CObject* object, int32_t objectIndex, Collector* c) {
  if (!object) {
    c->objectIndex = -1;
    world.forEachActive(collectOne, c);
    return;
  }
  c->objectIndex = -1;
  world.forEachOfObject(object, collectOne, c);
  c->objectIndex = objectIndex;
  world.forEachObjectChange(collectOne, c);
}

// Collects in two passes (count, then store); the last instance collected becomes self and other the old
// self. Returns the count; 0 leaves everything unchanged with nothing allocated.
int32_t collect(SWithIterator* it, CInstance** self, CInstance** other, CObject* object, int32_t objectIndex) {
  const SVariableHooks& world = Variable_Hooks();
  Collector c = {&world, -1, nullptr, 0, 0, nullptr};
  walkSources(world, object, objectIndex, &c);
  if (c.count == 0) return 0;
  int32_t capacity = c.count;
  it->list = static_cast<CInstance**>(MEM_ALLOC(sizeof(CInstance*) * static_cast<size_t>(capacity)));
  c = {&world, -1, it->list, capacity, 0, nullptr};
  walkSources(world, object, objectIndex, &c);
  it->cursor = it->list + c.count;
  *other = it->self;
  *self = c.previous;
  return c.count;
}

// A list holding only the end marker, with the cursor after it: the block runs once.
void singleVisit(SWithIterator* it) {
  it->list = static_cast<CInstance**>(MEM_ALLOC(sizeof(CInstance*)));
  it->cursor = it->list + 1;
}

}  // namespace

int32_t VM_WithBegin(SWithIterator* iterator, CInstance** self, CInstance** other, int32_t target) {
  iterator->self = *self;
  iterator->other = *other;
  iterator->list = nullptr;
  iterator->cursor = nullptr;
  switch (target) {
    case SCOPE_SELF:
    case SCOPE_GLOBALVAR:
      singleVisit(iterator);
      *other = iterator->self;
      return 1;
    case SCOPE_OTHER:
      singleVisit(iterator);
      *self = iterator->other;
      *other = iterator->self;
      return 1;
    case SCOPE_ALL:
      return collect(iterator, self, other, nullptr, -1);
    case SCOPE_NOONE:
    case SCOPE_GLOBAL:
    case SCOPE_LOCAL:
      return -1;
    default:
      break;
  }
  if (target < SCOPE_LOCAL) return 0;
  const SVariableHooks& world = Variable_Hooks();
  if (target >= SCOPE_INSTANCE_BASE) {
    CInstance* instance = world.findInstance(target);
    if (!instance || world.isDestroyed(instance) || world.isDeactivated(instance)) return 0;
    singleVisit(iterator);
    *other = iterator->self;
    *self = instance;
    return 1;
  }
  CObject* object = world.findObject(target);
  if (!object) return 0;
  return collect(iterator, self, other, object, target);
}

bool VM_WithNext(SWithIterator* iterator, CInstance** self) {
  if (!iterator->list) return false;
  --iterator->cursor;
  CInstance* next = *iterator->cursor;
  if (!next) return false;
  *self = next;
  return true;
}

void VM_WithEnd(SWithIterator* iterator, CInstance** self, CInstance** other) {
  if (iterator->list) {
    MEM_FREE(iterator->list);
    iterator->list = nullptr;
  }
  *self = iterator->self;
  *other = iterator->other;
}
