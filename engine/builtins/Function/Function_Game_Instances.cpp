// Instance built-ins: finding, counting and testing instances, creating, copying, changing and
// destroying them, the position queries, and the entries the compiled game code calls directly.
#include "engine/code/Code_ErrorReport.h"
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

// The object's live-instance cursor, reset unless it still describes instancesRecursive: no node added
// or removed, no instance marked destroyed, no activation waiting for the frame.
CObject::SLiveCursor* liveCursorOf(CObject* object) {
  CObject::SLiveCursor& cursor = object->liveCursor;
  uint64_t changes = object->instancesRecursive.Changes(), marks = Instance_DestroyMarks();
  if (Run_ActivationCount() != 0) return nullptr;
  if (cursor.changes != changes || cursor.marks != marks) cursor = CObject::SLiveCursor{changes, marks};
  return &cursor;
}

// The n-th live instance of the object's list (from 0), walking on from the last search when it stopped
// at or before n: a loop over instance_find(obj, i) reads each node once.
CInstance* nthLiveOf(CObject* object, int32_t n) {
  if (n < 0) return nullptr;
  CObject::SLiveCursor* cursor = liveCursorOf(object);
  bool resume = cursor && cursor->node && cursor->index <= n && Game_IsLive(cursor->node->value);
  if (resume && cursor->index == n) return cursor->node->value;
  // Resumed, the walk starts past the last answer, which is live and the index-th.
  auto* node = resume ? cursor->node->next : object->instancesRecursive.GetFirst();
  int32_t seen = resume ? cursor->index : -1;
  for (; node; node = node->next) {
    if (!Game_IsLive(node->value) || ++seen != n) continue;
    if (cursor) cursor->node = node, cursor->index = n;
    return node->value;
  }
  if (cursor) cursor->live = seen + 1;
  return nullptr;
}

// The count of live instances in the object's list, counted once while nothing changes.
int32_t liveCountOf(CObject* object) {
  CObject::SLiveCursor* cursor = liveCursorOf(object);
  if (cursor && cursor->live >= 0) return cursor->live;
  int32_t count = 0;
  for (auto* node = object->instancesRecursive.GetFirst(); node; node = node->next)
    if (Game_IsLive(node->value)) ++count;
  if (cursor) cursor->live = count;
  return count;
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

}  // namespace

bool F_PlaceFree_Direct(CInstance* self, float x, float y) { return Command_PlaceFree(self, x, y); }

int32_t F_InstanceCreate_Direct(float x, float y, int32_t object) {
  CInstance* instance = Command_InstanceCreate(x, y, object);
  return instance ? instance->id : -1;
}

int32_t F_InstanceNumber_Direct(CInstance* self, CInstance* other, int32_t object) {
  if (object == -1) return Game_IsLive(self) ? 1 : 0;
  if (object == -2) return Game_IsLive(other) ? 1 : 0;
  CObject* found = object >= 0 && object < COMMAND_FIRST_INSTANCE_ID ? Object_Get(object) : nullptr;
  if (found && Run_ObjectChangeCount() == 0) return liveCountOf(found);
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
  if (object >= COMMAND_FIRST_INSTANCE_ID) return Game_IsLive(Instance_Get(object));
  if (CObject* found = Object_Get(object)) {
    for (auto* node = found->instancesRecursive.GetFirst(); node; node = node->next)
      if (Game_IsLive(node->value)) return true;
  }
  // An instance activated in this step is not in its object's lists until the frame moves it.
  SActivationSearch search{object, false};
  Run_VisitActivations(matchActivation, &search);
  return search.found;
}

BUILTIN(F_InstanceFind) {
  (void)self, (void)other;
  SGameArgs a(argc, args);
  int32_t target = a.Trunc(0), n = a.Trunc(1);
  // An object's index, as nearly every call passes: its list walked on from the last answer.
  if (target >= 0 && target < COMMAND_FIRST_INSTANCE_ID) {
    CObject* object = Object_Get(target);
    setFound(result, object ? nthLiveOf(object, n) : nullptr);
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
    CInstance* instance = Instance_Get(target);
    if (n == 0 && Game_IsLive(instance)) found = instance;
  }
  setFound(result, found);
}

BUILTIN(F_InstanceExists) {
  SGameArgs a(argc, args);
  Value_SetReal(&result, F_InstanceExists_Direct(self, other, a.Trunc(0)) ? 1.0 : 0.0);
}

BUILTIN(F_InstanceNumber) {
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
