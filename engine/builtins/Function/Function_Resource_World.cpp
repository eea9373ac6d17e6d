// The time-line, object and room built-ins of the resource family. The room built-ins change room
// resources, so a room built from one later sees the change; a missing room makes each of them do
// nothing.
#include "engine/assets/Background/Background_Table.h"
#include "engine/core/Base/Console.h"
#include "engine/builtins/Function/Function_Resource_Internal.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/world/Timeline/TimeLine.h"

namespace {

// An object getter: the value of an existing object, else -1.
template <typename Field>
void objectGetter(SValue& result, int32_t argc, SValue* args, Field field) {
  // Set before the lookup, so a missing object leaves -1. Sprite, mask and parent fields may hold
  // a negative value themselves, so -1 alone doesn't prove that the object is missing.
  Resource_SetReal(result, -1.0);
  if (const CObject* o = Object_Get(ResourceArgs(argc, args).index(0))) Resource_SetReal(result, field(*o));
}

// An object change: applied to an existing object, nothing otherwise.
template <typename Change>
void objectChange(int32_t argc, SValue* args, Change change) {
  ResourceArgs a(argc, args);
  // The callables write straight into the object resource, and their own arguments start at 1,
  // after the object index.
  if (CObject* o = Object_Get(a.index(0))) change(*o, a);
}

// A room change: applied to an existing room resource, nothing otherwise.
template <typename Change>
void roomChange(int32_t argc, SValue* args, Change change) {
  ResourceArgs a(argc, args);
  // Room_Get finds the room resource by index, which needn't be the room being played. The
  // callables below change that entry directly, and a missing room raises no error.
  if (CRoom* room = Room_Get(a.index(0))) change(*room, a);
}

}  // namespace

BUILTIN(F_TimelineSize) {
  // A missing time line leaves the result as the caller set it; there is no -1 here as in the
  // object getters.
  if (const CTimeLine* t = TimeLine_Get(ResourceArgs(argc, args).index(0))) Resource_SetReal(result, t->GetMomentCount());
}

BUILTIN(F_TimelineMaxMoment) {
  const CTimeLine* t = TimeLine_Get(ResourceArgs(argc, args).index(0));
  if (!t) return;
  int32_t count = t->GetMomentCount();
  // The last entry is taken as the latest, which relies on the moments being kept in order of
  // time. With moments at 0, 30 and 90 the count is 3, entry 2 is read and the answer is 90. An
  // empty time line gives 0 and skips the lookup of entry -1.
  Resource_SetReal(result, count > 0 ? t->GetMomentTime(count - 1) : 0);
}

BUILTIN(F_TimelineAdd) { Resource_SetReal(result, TimeLine_Add()); }

BUILTIN(F_TimelineDelete) {
  Resource_DeleteChecked(result, ResourceArgs(argc, args).index(0), TimeLine_Exists, TimeLine_Delete,
                         "Trying to delete non-existing timeline.");
}

BUILTIN(F_TimelineMomentClear) {
  ResourceArgs a(argc, args);
  if (CTimeLine* t = TimeLine_Get(a.index(0))) t->DeleteMoment(a.integer(1));
}

BUILTIN(F_TimelineClear) {
  if (CTimeLine* t = TimeLine_Get(ResourceArgs(argc, args).index(0))) t->Clear();
}

// Only logs a line; no time line is changed.
BUILTIN(F_TimelineMomentAdd) { DebugConsole->Output("timeline_moment_add :: deprecated function\n"); }

BUILTIN(F_TimelineMomentAddScript) {
  ResourceArgs a(argc, args);
  CTimeLine* t = TimeLine_Get(a.index(0));
  if (!t) return;
  int32_t time = a.integer(1);
  int32_t script = a.index(2);
  // FindMoment gives a position, and 0 is a valid one, so the test is >= 0. An existing moment
  // gets the new script in place, which avoids a second moment at the same time.
  if (t->FindMoment(time) >= 0) t->SetMomentScript(time, script);
  else t->AddMoment(time, script);
}

BUILTIN(F_ObjectGetSprite) {
  objectGetter(result, argc, args, [](const CObject& o) { return o.sprite; });
}
BUILTIN(F_ObjectGetDepth) {
  objectGetter(result, argc, args, [](const CObject& o) { return o.depth; });
}
BUILTIN(F_ObjectGetMask) {
  objectGetter(result, argc, args, [](const CObject& o) { return o.mask; });
}
BUILTIN(F_ObjectGetParent) {
  objectGetter(result, argc, args, [](const CObject& o) { return o.parent; });
}
BUILTIN(F_ObjectGetSolid) {
  objectGetter(result, argc, args, [](const CObject& o) { return o.GetSolid() ? 1 : 0; });
}
BUILTIN(F_ObjectGetVisible) {
  objectGetter(result, argc, args, [](const CObject& o) { return o.GetVisible() ? 1 : 0; });
}
BUILTIN(F_ObjectGetPersistent) {
  objectGetter(result, argc, args, [](const CObject& o) { return o.GetPersistent() ? 1 : 0; });
}
BUILTIN(F_ObjectGetPhysics) {
  objectGetter(result, argc, args, [](const CObject& o) { return o.usesPhysics ? 1 : 0; });
}

BUILTIN(F_ObjectSetSprite) {
  objectChange(argc, args, [](CObject& o, const ResourceArgs& a) { o.sprite = a.integer(1); });
}
BUILTIN(F_ObjectSetMask) {
  objectChange(argc, args, [](CObject& o, const ResourceArgs& a) { o.mask = a.integer(1); });
}
// The depth is truncated toward zero, not rounded.
BUILTIN(F_ObjectSetDepth) {
  // A depth of -10.7 becomes -10, where rounding would give -11.
  objectChange(argc, args, [](CObject& o, const ResourceArgs& a) { o.depth = a.truncated(1); });
}
BUILTIN(F_ObjectSetSolid) {
  objectChange(argc, args, [](CObject& o, const ResourceArgs& a) { o.SetSolid(a.flagAtLeast(1)); });
}
BUILTIN(F_ObjectSetVisible) {
  objectChange(argc, args, [](CObject& o, const ResourceArgs& a) { o.SetVisible(a.flagAtLeast(1)); });
}
BUILTIN(F_ObjectSetPersistent) {
  objectChange(argc, args, [](CObject& o, const ResourceArgs& a) { o.SetPersistent(a.flagAtLeast(1)); });
}

// object_set_parent: both arguments truncated; a negative parent clears it. The per-event object
// lists follow every change.
BUILTIN(F_ObjectSetParent) {
  ResourceArgs a(argc, args);
  // A first argument that is no number becomes -1 instead of being converted, so it can't pick out
  // an object by accident.
  int32_t object = a.isNumber(0) ? a.truncated(0) : -1;
  // Truncation differs from the rounding used for most indices here: 3.7 names object 3, not 4. A
  // value of -0.5 becomes 0 and so names object 0 instead of clearing the parent.
  int32_t parent = a.truncated(1);
  switch (Object_SetParent(object, parent)) {
    case 0:
      // A new parent changes which events the object inherits, so the lists are rebuilt, and only
      // when the change was made. The two refusals below have nothing to rebuild for.
      ObjectLists_Build();
      break;
    case 1:
      Resource_Error("Setting a non-existing parent.");
      break;
    case 2:
      Resource_Error("Creating a cycle in the parent relation.");
      break;
    // Other codes pass without a message and without a rebuild.
    default:
      break;
  }
}

// object_is_ancestor: walks the parent indices from the object's parent while they name objects; the
// walk is bounded by the object count, so it ends on any chain.
BUILTIN(F_ObjectIsAncestor) {
  ResourceArgs a(argc, args);
  const CObject* object = Object_Get(a.index(0));
  // -1 means that the object is missing, which keeps it apart from the 0 of an existing object
  // without that ancestor.
  if (!object) {
    Resource_SetReal(result, -1.0);
    return;
  }
  int32_t ancestor = a.integer(1);
  // The walk starts at the parent, so an object with a sound chain doesn't count as its own
  // ancestor.
  int32_t p = object->parent;
  // The bound matters when parents form a loop, since p would then go round without end. With 3
  // objects the loop makes at most 4 rounds, enough to visit every object of a chain and see where
  // it stops.
  for (int32_t steps = 0; steps <= Object_Count(); ++steps) {
    if (p == ancestor) {
      Resource_SetReal(result, 1.0);
      return;
    }
    const CObject* next = Object_Get(p);
    // A parent index that names no object marks the top of the chain.
    if (!next) break;
    p = next->parent;
  }
  Resource_SetReal(result, 0.0);
}

BUILTIN(F_ObjectAdd) { Resource_SetReal(result, Object_Add()); }

// object_delete goes through the object table, which takes the object's instances out of its lists
// first, so nothing keeps a pointer to the freed object.
BUILTIN(F_ObjectDelete) {
  Resource_DeleteChecked(result, ResourceArgs(argc, args).index(0), Object_Exists, Object_Delete,
                         "Trying to delete non-existing object.");
}

BUILTIN(F_ObjectEventClear) {
  ResourceArgs a(argc, args);
  const CObject* o = Object_Get(a.index(0));
  if (!o) return;
  // The lookup uses the object's own GetEvent with the event's two numbers; when it yields no
  // handler, nothing changes and the lists stay as they are.
  CEvent* handler = o->GetEvent(a.integer(1), a.integer(2));
  if (!handler) return;
  handler->Clear();
  // The lists must be rebuilt after the handler was cleared, or they would go on reflecting the
  // state before it.
  ObjectLists_Build();
}

BUILTIN(F_ObjectEventAdd) { DebugConsole->Output("object_event_add :: deprecated function\n"); }

BUILTIN(F_RoomSetWidth) {
  roomChange(argc, args, [](CRoom& r, const ResourceArgs& a) { r.room_width = a.integer(1); });
}

BUILTIN(F_RoomSetHeight) {
  roomChange(argc, args, [](CRoom& r, const ResourceArgs& a) { r.room_height = a.integer(1); });
}

// A string sets the caption (a string without text clears it); another value changes nothing.
BUILTIN(F_RoomSetCaption) {
  roomChange(argc, args, [](CRoom& r, const ResourceArgs& a) {
    // The kind is tested first, so a number given by mistake leaves the old caption instead of
    // replacing it.
    if (a.isText(1)) r.SetCaption(a.text(1));
  });
}

BUILTIN(F_RoomSetPersistent) {
  roomChange(argc, args, [](CRoom& r, const ResourceArgs& a) { r.room_persistent = a.flagAtLeast(1); });
}

BUILTIN(F_RoomSetCode) {
  roomChange(argc, args, [](CRoom& r, const ResourceArgs& a) {
    // As with the caption, a value that is no string leaves the present code in place.
    if (a.isText(1)) r.SetCreationCodeText(a.text(1));
  });
}

BUILTIN(F_RoomSetBackgroundColour) {
  roomChange(argc, args, [](CRoom& r, const ResourceArgs& a) {
    r.background_colour = a.integer(1);
    r.background_showcolour = a.flagAtLeast(2);
  });
}

// Fills background layer 0..7; the scales become 1 and the blend colour is kept.
BUILTIN(F_RoomSetBackground) {
  roomChange(argc, args, [](CRoom& r, const ResourceArgs& a) {
    int32_t layer = a.integer(1);
    // Must come before the reference is taken, since an index outside 0..7 would reach beyond the
    // array. A bad layer is ignored without an error.
    if (layer < 0 || layer >= ROOM_BACKGROUND_COUNT) return;
    SRoomBackground& b = r.backgrounds[layer];
    b.visible = a.flagAtLeast(2);
    b.foreground = a.flagAtLeast(3);
    b.index = a.integer(4);
    // The position goes through a whole number before it becomes a float, so a fraction given by
    // the script is lost, while the speeds and alpha below keep theirs.
    b.x = static_cast<float>(a.integer(5));
    b.y = static_cast<float>(a.integer(6));
    b.tileHorizontally = a.flagAtLeast(7);
    b.tileVertically = a.flagAtLeast(8);
    b.hspeed = a.single(9);
    b.vspeed = a.single(10);
    b.alpha = a.single(11);
    b.xscale = 1.0f;
    b.yscale = 1.0f;
  });
}

// Fills view 0..7; the view angle is kept.
BUILTIN(F_RoomSetView) {
  roomChange(argc, args, [](CRoom& r, const ResourceArgs& a) {
    int32_t index = a.integer(1);
    // The same guard as for the layers: view -1 or 8 changes nothing, and the array is never
    // indexed with it.
    if (index < 0 || index >= ROOM_VIEW_COUNT) return;
    SRoomView& v = r.views[index];
    v.visible = a.flagAtLeast(2);
    v.x = a.integer(3);
    v.y = a.integer(4);
    v.width = a.integer(5);
    v.height = a.integer(6);
    v.portX = a.integer(7);
    v.portY = a.integer(8);
    v.portWidth = a.integer(9);
    v.portHeight = a.integer(10);
    v.hborder = a.integer(11);
    v.vborder = a.integer(12);
    v.hspeed = a.integer(13);
    v.vspeed = a.integer(14);
    v.object = a.integer(15);
  });
}

BUILTIN(F_RoomSetViewEnabled) {
  roomChange(argc, args, [](CRoom& r, const ResourceArgs& a) { r.view_enabled = a.flagAtLeast(1); });
}

BUILTIN(F_RoomAdd) { Resource_SetReal(result, Room_Add()); }

BUILTIN(F_RoomDuplicate) {
  // 0 remains the result when the room is missing and the error is raised.
  Resource_SetReal(result, 0.0);
  int32_t room = ResourceArgs(argc, args).index(0);
  if (!Room_Exists(room)) {
    Resource_Error("Trying to duplicate non-existing room.");
    return;
  }
  Resource_SetReal(result, Room_Duplicate(room));
}

BUILTIN(F_RoomAssign) {
  ResourceArgs a(argc, args);
  // Both indices go unchecked to Room_Assign, whose false result brings up the one message for any
  // failure.
  if (!Room_Assign(a.index(0), a.index(1))) Resource_Error("Error assigning a room.");
}

BUILTIN(F_RoomInstanceAdd) {
  // Stays the answer when the room is missing; otherwise the new instance's id replaces it.
  Resource_SetReal(result, -1.0);
  ResourceArgs a(argc, args);
  CRoom* room = Room_Get(a.index(0));
  if (!room) return;
  // The instance goes into the room's record and not into a running room, so it appears when a
  // room is built from that record.
  int32_t id = room->AddInstanceToRecord(static_cast<float>(a.integer(1)), static_cast<float>(a.integer(2)),
                                         a.integer(3));
  Resource_SetReal(result, id);
}

BUILTIN(F_RoomInstanceClear) {}

BUILTIN(F_RoomTileAdd) {
  // Both a missing room and a missing background leave -1, but only the background is reported as
  // an error.
  Resource_SetReal(result, -1.0);
  ResourceArgs a(argc, args);
  CRoom* room = Room_Get(a.index(0));
  if (!room) return;
  int32_t background = a.index(1);
  if (!Background_Exists(background)) {
    Resource_Error("Background does not exist.");
    return;
  }
  // This form has no scale arguments, so both scales are fixed at 1. The extended form below takes
  // them from the script, along with alpha.
  int32_t id = room->AddTileToRecord(background, a.integer(2), a.integer(3), a.integer(4), a.integer(5),
                                     static_cast<float>(a.integer(6)), static_cast<float>(a.integer(7)),
                                     static_cast<float>(a.integer(8)), 1.0f, 1.0f, 0xFFFFFFFFu);
  Resource_SetReal(result, id);
}

BUILTIN(F_RoomTileAddExt) {
  ResourceArgs a(argc, args);
  CRoom* room = Room_Get(a.index(0));
  // Unlike in the plain form, no -1 is set beforehand, so a missing room or background leaves the
  // result as the caller set it.
  if (!room) return;
  int32_t background = a.index(1);
  if (!Background_Exists(background)) {
    Resource_Error("Background does not exist.");
    return;
  }
  // Value-initialised, so the fields not assigned below, the id among them, start at zero.
  STile tile{};
  tile.background = background;
  tile.left = a.integer(2);
  tile.top = a.integer(3);
  tile.width = a.integer(4);
  tile.height = a.integer(5);
  tile.x = static_cast<float>(a.integer(6));
  tile.y = static_cast<float>(a.integer(7));
  tile.depth = static_cast<float>(a.integer(8));
  tile.xscale = a.single(9);
  tile.yscale = a.single(10);
  tile.alpha = a.single(11);
  tile.blend = -1;
  tile.visible = true;
  int32_t at = room->AddTile(tile);
  // AddTile gives a position in the room's tile list, not an id. The id is therefore read from the
  // stored tile, as the local one was never given an id here.
  Resource_SetReal(result, room->tiles[at].id);
}

BUILTIN(F_RoomTileClear) {
  roomChange(argc, args, [](CRoom& r, const ResourceArgs&) { r.ClearTiles(); });
}
