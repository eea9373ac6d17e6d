// Instance built-ins: finding, counting and testing instances, creating, copying, changing and
// destroying them, the position queries, and the entries the compiled game code calls directly.
#include <cstdint>

#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/builtins/Function/Function_Game.h"
#include "engine/builtins/Function/Function_Game_Internal.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/run/FrameLoop/Run_World.h"

namespace {

constexpr double kNoInstance = -4.0;

void setFound(SValue& result, const CInstance* found) { Value_SetReal(&result, found ? found->id : kNoInstance); }

// The instance after which n live instances have gone before it (counting from 0), walking from
// first along next; null when the walk ends first.
template <typename Walk>
CInstance* nthLive(int32_t n, Walk walk) {
  int32_t seen = -1;
  CInstance* found = nullptr;
  walk([&](CInstance* instance) {
    if (!Game_IsLive(instance)) return true;
    if (++seen == n) {
      found = instance;
      return false;
    }
    return true;
  });
  return found;
}

// Makes the cursor describe the object's list from its start as it is now: nothing read, room for an entry
// per node. Out of line: the searches reset it only when the list or a life changed.
[[gnu::noinline]] void restartCursor(CObject* object, uint64_t changes, uint64_t marks) {
  CObject::SLiveCursor& cursor = object->liveCursor;
  int32_t room = object->instancesRecursive.GetCount();
  if (room > cursor.capacity) {
    MEM_FREE(cursor.items);
    cursor.items = static_cast<CObject::SLiveEntry*>(
        MEM_ALLOC_NOCLEAR(sizeof(CObject::SLiveEntry) * static_cast<size_t>(room)));
    cursor.capacity = room;
  }
  cursor.changes = changes;
  cursor.marks = marks;
  cursor.node = object->instancesRecursive.GetFirst();
  cursor.count = 0;
}

// The object's live-instance cursor, read again from the start unless it still describes
// instancesRecursive: no node added or removed, no instance marked destroyed. Null while an activation
// waits for the frame (the lists then lack what the searches count).
CObject::SLiveCursor* liveCursorOf(CObject* object) {
  if (Run_ActivationCount() != 0) return nullptr;
  CObject::SLiveCursor& cursor = object->liveCursor;
  uint64_t changes = object->instancesRecursive.Changes(), marks = Instance_DestroyMarks();
  if (cursor.changes != changes || cursor.marks != marks) [[unlikely]]
    restartCursor(object, changes, marks);
  return &cursor;
}

// Reads the list on until the cursor holds more than n live instances or the list ends; how many it holds.
int32_t readLiveTo(CObject::SLiveCursor& cursor, int32_t n) {
  auto* node = cursor.node;
  int32_t count = cursor.count;
  for (; node && count <= n && count < cursor.capacity; node = node->next)
    if (Game_IsLive(node->value)) cursor.items[count++] = CObject::SLiveEntry{node->value, 0};
  cursor.node = node;
  cursor.count = count;
  return count;
}

// How many entries ahead of an answer a walk by index starts fetching the instance's record, and its
// variable list (whose pointer the record's earlier fetch has brought by then).
constexpr int32_t kRecordsAhead = 16;
constexpr int32_t kListsAhead = 8;

// Starts fetching what a walk over the cursor by index reads of the instances some entries after found
// (of which left, found's included, have been read so far): the record's line with the variable list's pointer and
// the one with the liveness bytes, and the list's count and first nodes. Nothing is fetched near the end.
// Fetched, never read for an answer: a walk that goes elsewhere loses nothing. Always inlined: out of
// line, the compiler takes a function of fetches alone for one without effects and drops its calls.
[[gnu::always_inline]] inline void fetchAhead(const CObject::SLiveEntry* found, int32_t left) {
  if (left <= kRecordsAhead) return;
  const CInstance* far = found[kRecordsAhead].instance;
  __builtin_prefetch(&far->variables);
  __builtin_prefetch(&far->destroyed);
  if (const CVariableList* list = found[kListsAhead].instance->variables) {
    __builtin_prefetch(list);
    __builtin_prefetch(reinterpret_cast<const char*>(list) + 64);
  }
}

// The n-th live instance of the object's list (from 0) and its cursor entry (null without one). Each node
// is read once while the list stays as it is, so a loop over instance_find(obj, i) walks the list once.
CInstance* nthLiveOf(CObject* object, int32_t n, CObject::SLiveEntry** entry) {
  *entry = nullptr;
  if (n < 0) return nullptr;
  CObject::SLiveCursor* cursor = liveCursorOf(object);
  if (!cursor) {
    return nthLive(n, [&](auto visit) {
      for (auto* node = object->instancesRecursive.GetFirst(); node; node = node->next)
        if (!visit(node->value)) return;
    });
  }
  if (n >= cursor->count && readLiveTo(*cursor, n) <= n) return nullptr;
  CObject::SLiveEntry* found = &cursor->items[n];
  if (!Game_IsLive(found->instance)) [[unlikely]] {
    // A life changed without a mark: read again from the start.
    restartCursor(object, cursor->changes, cursor->marks);
    if (readLiveTo(*cursor, n) <= n) return nullptr;
    found = &cursor->items[n];
  }
  fetchAhead(found, cursor->count - n);
  *entry = found;
  return found->instance;
}

// Tells the interpreter which instance the answer's id names, once looking the id up was seen to give it
// at the world's present id changes.
void noteFound(CObject::SLiveEntry* entry) {
  uint64_t at = Instance_IdChanges() + 1;
  CInstance* instance = entry->instance;
  if (entry->foundAt != at) {
    if (Instance_Get(instance->id) != instance) return;
    entry->foundAt = at;
  }
  VM_NoteInstanceOfId(instance->id, instance);
}

// The count of live instances in the object's list, read once while nothing changes.
int32_t liveCountOf(CObject* object) {
  if (CObject::SLiveCursor* cursor = liveCursorOf(object))
    return cursor->node ? readLiveTo(*cursor, INT32_MAX - 1) : cursor->count;
  int32_t count = 0;
  for (auto* node = object->instancesRecursive.GetFirst(); node; node = node->next)
    if (Game_IsLive(node->value)) ++count;
  return count;
}

// The id of the n-th live instance of the object of that index (from 0), or noone; the list is walked on
// from the last answer.
double nthOfObject(int32_t index, int32_t n) {
  CObject* object = Object_Get(index);
  CObject::SLiveEntry* entry = nullptr;
  CInstance* found = object ? nthLiveOf(object, n, &entry) : nullptr;
  if (entry) noteFound(entry);
  return found ? found->id : kNoInstance;
}

struct SActivationSearch {
  int32_t object;
  bool found;
};

bool matchActivation(CInstance* instance, void* context) {
  auto* search = static_cast<SActivationSearch*>(context);
  if (Game_IsLive(instance) && instance->object_index == search->object) {
    search->found = true;
    return false;
  }
  return true;
}

// instance_exists of any argument: out of line, so that the built-in's path for an id saves no registers.
[[gnu::noinline]] bool instanceExistsOfArgs(CInstance* self, CInstance* other, int32_t argc, const SValue* args) {
  SGameArgs a(argc, args);
  return F_InstanceExists_Direct(self, other, a.Trunc(0));
}

}  // namespace

bool F_PlaceFree_Direct(CInstance* self, float x, float y) { return Command_PlaceFree(self, x, y); }

int32_t F_InstanceCreate_Direct(float x, float y, int32_t object) {
  CInstance* instance = Command_InstanceCreate(x, y, object);
  if (!instance) return -1;
  // The new id is most often used at once (`o = instance_create(...); o.vx = ...`): the interpreter is told
  // which instance it names while looking it up gives it and its create event left it alive.
  if (!instance->destroyed && Instance_Get(instance->id) == instance) VM_NoteInstanceOfId(instance->id, instance);
  return instance->id;
}

int32_t F_InstanceNumber_Direct(CInstance* self, CInstance* other, int32_t object) {
  if (object == -1) return Game_IsLive(self) ? 1 : 0;
  if (object == -2) return Game_IsLive(other) ? 1 : 0;
  CObject* found = object >= 0 && object < COMMAND_FIRST_INSTANCE_ID ? Object_Get(object) : nullptr;
  if (found && Run_ObjectChangeCount() == 0) return liveCountOf(found);
  if (object >= COMMAND_FIRST_INSTANCE_ID) return Instance_IsLiveId(object) ? 1 : 0;
  return Command_InstanceNumber(object);
}

void F_InstanceDestroy_Direct(CInstance* self) { Command_InstanceDestroy(self); }

void F_GameRestart_Direct() { Command_GameRestart(); }

bool F_InstanceExists_Direct(CInstance* self, CInstance* other, int32_t object) {
  if (object == COMMAND_TARGET_ALL) {
    CRoom* room = Room_GetCurrent();
    for (CInstance* i = room ? room->activeFirst : nullptr; i; i = i->next)
      if (Game_IsLive(i)) return true;
    return false;
  }
  if (object == -1) return Game_IsLive(self);
  if (object == -2) return Game_IsLive(other);
  if (object < 0) return false;
  if (object >= COMMAND_FIRST_INSTANCE_ID) return Instance_IsLiveId(object);
  if (CObject* found = Object_Get(object)) {
    for (auto* node = found->instancesRecursive.GetFirst(); node; node = node->next)
      if (Game_IsLive(node->value)) return true;
  }
  // An instance activated in this step is not in its object's lists until the frame moves it.
  SActivationSearch search{object, false};
  Run_VisitActivations(matchActivation, &search);
  return search.found;
}

bool F_InstanceFind_Reals(double* out, int32_t argc, const SValue* args) {
  (void)argc;
  int32_t target = Convert_RealToInt32(args[0].value.real);
  if (target < 0 || target >= COMMAND_FIRST_INSTANCE_ID) return false;
  *out = nthOfObject(target, Convert_RealToInt32(args[1].value.real));
  return true;
}

BUILTIN(F_InstanceFind) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  int32_t target = a.Trunc(0);
  int32_t n = a.Trunc(1);
  if (target >= 0 && target < COMMAND_FIRST_INSTANCE_ID) {
    Value_SetReal(&result, nthOfObject(target, n));
    return;
  }
  CInstance* found = nullptr;
  if (target == COMMAND_TARGET_ALL) {
    CRoom* room = Room_GetCurrent();
    found = nthLive(n, [&](auto visit) {
      for (CInstance* i = room ? room->activeFirst : nullptr; i; i = i->next)
        if (!visit(i)) return;
    });
  } else if (target >= COMMAND_FIRST_INSTANCE_ID) {
    if (n == 0 && Instance_IsLiveId(target)) found = Instance_Get(target);
  }
  setFound(result, found);
}

bool F_InstanceExists_Reals(double* out, int32_t argc, const SValue* args) {
  (void)argc;
  // self, other and all are left to the whole call, which knows the instances running.
  int32_t target = Convert_RealToInt32(args[0].value.real);
  if (target < 0) return false;
  *out = F_InstanceExists_Direct(nullptr, nullptr, target) ? 1.0 : 0.0;
  return true;
}

BUILTIN(F_InstanceExists) {
  // An instance id as a real, as nearly every call passes: truncated in range, answered by the id table.
  if (argc == 1 && args && Value_Kind(&args[0]) == KIND_REAL) {
    double id = args[0].value.real;
    if (id >= COMMAND_FIRST_INSTANCE_ID && id < 2147483648.0) {
      Value_SetReal(&result, Instance_IsLiveId(static_cast<int32_t>(id)) ? 1.0 : 0.0);
      return;
    }
  }
  Value_SetReal(&result, instanceExistsOfArgs(self, other, argc, args) ? 1.0 : 0.0);
}

bool F_InstanceNumber_Reals(double* out, int32_t argc, const SValue* args) {
  (void)argc;
  // An object's index as a whole real, as nearly every call passes it: its count without the rounding.
  int32_t object = Convert_RealToInt32(args[0].value.real);
  CObject* found = object >= 0 && object < COMMAND_FIRST_INSTANCE_ID && object == args[0].value.real
                       ? Object_Get(object)
                       : nullptr;
  if (!found || Run_ObjectChangeCount() != 0) return false;
  *out = liveCountOf(found);
  return true;
}

BUILTIN(F_InstanceNumber) {
  double count;
  if (argc == 1 && args && Value_Kind(&args[0]) == KIND_REAL && F_InstanceNumber_Reals(&count, argc, args)) {
    Value_SetReal(&result, count);
    return;
  }
  SGameArgs a(argc, args);
  Value_SetReal(&result, F_InstanceNumber_Direct(self, other, a.Round(0)));
}

BUILTIN(F_InstancePosition) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  setFound(result, Command_InstancePosition(a.Float(0), a.Float(1), a.Round(2)));
}

BUILTIN(F_InstanceNearest) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  setFound(result, Command_InstanceNearest(a.Float(0), a.Float(1), a.Round(2)));
}

BUILTIN(F_InstanceFurthest) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  setFound(result, Command_InstanceFurthest(a.Float(0), a.Float(1), a.Round(2)));
}

BUILTIN(F_InstancePlace) {
  (void)other;
  SGameArgs a(argc, args);
  setFound(result, Command_InstancePlace(self, a.Float(0), a.Float(1), a.Round(2)));
}

BUILTIN(F_InstanceCreate) {
  (void)self, (void)other;
  // Three reals, as nearly every call passes them: read in place, with the conversions below.
  if (argc == 3 && args && Value_Kind(&args[0]) == KIND_REAL && Value_Kind(&args[1]) == KIND_REAL &&
      Value_Kind(&args[2]) == KIND_REAL) {
    Value_SetReal(&result, F_InstanceCreate_Direct(static_cast<float>(args[0].value.real),
                                                   static_cast<float>(args[1].value.real),
                                                   Convert_RealToInt32(args[2].value.real)));
    return;
  }
  SGameArgs a(argc, args);
  Value_SetReal(&result, -1.0);
  if (a.IsString(0) || a.IsString(1) || a.IsString(2)) {
    Error_ShowRuntime("instance_create( ) error: Illegal type", false);
    return;
  }
  Value_SetReal(&result, F_InstanceCreate_Direct(a.Float(0), a.Float(1), a.Trunc(2)));
}

BUILTIN(F_InstanceCopy) {
  (void)other;
  CRoom* room = Room_GetCurrent();
  if (!self || !room) return;
  SGameArgs a(argc, args);
  CInstance* copy = room->CreateInstance(self->x, self->y, self->object_index);
  int32_t id = copy->id;
  copy->CopyFrom(self, true);
  copy->id = id;
  if (a.FloatFlag(0)) {
    PerformEventInstance(copy, copy, ev_create, 0);
    copy->created = true;
  }
  Value_SetReal(&result, id);
}

BUILTIN(F_InstanceChange) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  Command_InstanceChange(self, a.Round(0), a.FloatFlag(1));
}

BUILTIN(F_InstanceDestroy) {
  (void)result, (void)other, (void)argc, (void)args;
  F_InstanceDestroy_Direct(self);
}

BUILTIN(F_InstanceSprite) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  Command_SetSprite(self, a.Round(0));
}

BUILTIN(F_PositionEmpty) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  Value_SetReal(&result, Command_PositionMeeting(a.Float(0), a.Float(1), COMMAND_TARGET_ALL) ? 0.0 : 1.0);
}

BUILTIN(F_PositionMeeting) {
  SGameArgs a(argc, args);
  int32_t target = a.Trunc(2);
  if (target == -1 && self) target = self->id;
  if (target == -2 && other) target = other->id;
  Value_SetReal(&result, Command_PositionMeeting(a.Float(0), a.Float(1), target) ? 1.0 : 0.0);
}

BUILTIN(F_PositionDestroy) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  Command_PositionDestroy(a.Float(0), a.Float(1));
}

BUILTIN(F_PositionChange) {
  (void)result, (void)self, (void)other;
  SGameArgs a(argc, args);
  Command_PositionChange(a.Float(0), a.Float(1), a.Round(2), a.FloatFlag(3));
}
