// The room dispatchers: outside-room, boundary and view events, and collisions.
#include <vector>

#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/run/FrameLoop/Run_Events_Internal.h"
#include "engine/run/FrameLoop/Run_CollisionGrid.h"
#include "engine/core/Profiler/Profiler_Section.h"

namespace {

// An instance's extent: its bounding box with a sprite or a mask, else its position as a point.
struct Extent {
  bool point;
  float x, y;
  SInstanceBox box;
};

Extent extentOf(CInstance* instance) {
  Extent e{};
  if (instance->sprite_index >= 0 || instance->mask_index >= 0) {
    e.box = instance->GetBoundingBox();
  } else {
    e.point = true;
    e.x = instance->x;
    e.y = instance->y;
  }
  return e;
}

// Whether the point lies inside the rectangle, bounds included.
bool pointInside(const Extent& e, float left, float top, float right, float bottom) {
  return e.x >= left && e.x <= right && e.y >= top && e.y <= bottom;
}

// Whether the extent touches the rectangle (a point: lies inside it).
bool overlaps(const Extent& e, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (e.point) return pointInside(e, left, top, right, bottom);
  return e.box.right >= left && e.box.left <= right && e.box.bottom >= top && e.box.top <= bottom;
}

// Whether the extent lies wholly inside the rectangle (a point: inside it).
bool within(const Extent& e, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (e.point) return pointInside(e, left, top, right, bottom);
  return e.box.left >= left && e.box.right <= right && e.box.top >= top && e.box.bottom <= bottom;
}

void outsideRoom(CInstance* instance, int32_t objectIndex, void* context) {
  const CRoom* room = static_cast<const CRoom*>(context);
  if (overlaps(extentOf(instance), 0, 0, room->room_width, room->room_height)) {
    instance->outsideRoom = false;
    return;
  }
  if (instance->outsideRoom) return;
  PerformEvent(instance, instance, objectIndex, ev_other, ev_outside);
  instance->outsideRoom = true;
}

void intersectBoundary(CInstance* instance, int32_t objectIndex, void* context) {
  const CRoom* room = static_cast<const CRoom*>(context);
  if (!within(extentOf(instance), 0, 0, room->room_width, room->room_height))
    PerformEvent(instance, instance, objectIndex, ev_other, ev_boundary);
}

struct ViewPass {
  const SRoomView* view;
  int32_t number;
};

void outsideView(CInstance* instance, int32_t objectIndex, void* context) {
  const ViewPass* pass = static_cast<const ViewPass*>(context);
  const SRoomView& v = *pass->view;
  if (!overlaps(extentOf(instance), v.x, v.y, v.x + v.width, v.y + v.height))
    PerformEvent(instance, instance, objectIndex, ev_other, pass->number);
}

void viewBoundary(CInstance* instance, int32_t objectIndex, void* context) {
  const ViewPass* pass = static_cast<const ViewPass*>(context);
  const SRoomView& v = *pass->view;
  if (!within(extentOf(instance), v.x, v.y, v.x + v.width, v.y + v.height))
    PerformEvent(instance, instance, objectIndex, ev_other, pass->number);
}

// Both instances go back to where they were before this step's motion, on their paths too.
void stepBack(CInstance* a, CInstance* b) {
  for (CInstance* i : {a, b}) {
    i->SetPosition(i->xprevious, i->yprevious);
    i->SetPathPosition(i->Track().path_positionprevious);
  }
}

// One met pair: back out of solids, both collision events, then the move tried again.
void collide(CInstance* s, int32_t objectS, CInstance* t, int32_t objectT) {
  bool solid = s->solid || t->solid;
  if (solid) stepBack(s, t);
  PerformEvent(s, t, objectS, ev_collision, t->object_index);
  PerformEvent(t, s, objectT, ev_collision, s->object_index);
  if (!(s->solid || t->solid)) return;
  for (CInstance* i : {s, t}) {
    i->UpdatePath();
    i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
  }
  if (s->CollisionInstance(t, true)) stepBack(s, t);
}

// Every instance of the first object against those of the second, each in its list's order, as a walk
// of every pair would meet them: the grid only leaves out instances whose boxes miss. After each met pair
// the grid takes the boxes the events moved and the rest of the walk is asked again from the same place.
// Instances created meanwhile join the lists but are never visited in this pass, and instances leave the
// lists only between frames.
void collidePair(const SCollisionPair& pair, CCollisionGrid* grid, std::vector<CInstance*>* moved) {
  CObject* a = Object_Get(pair.indexA);
  CObject* b = Object_Get(pair.indexB);
  if (!a || !b) return;
  uint64_t serial = Instance_TakeSerial();
  grid->Build(b->instances);
  std::vector<CCollisionGrid::Candidate> candidates;
  SLinkedList<CInstance>::Iterator outer(&a->instances);
  for (CInstance* s = outer.First(); s; s = outer.Next()) {
    int32_t after = -1;
    bool met = true;
    while (met) {
      met = false;
      grid->Query(s->GetBoundingBox(), after, &candidates);
      for (const CCollisionGrid::Candidate& c : candidates) {
        CInstance* t = c.instance;
        if (!Events_Visitable(s, serial)) break;
        after = c.order;
        if (s == t || !Events_Visitable(t, serial)) continue;
        if (!s->CollisionInstance(t, true)) continue;
        moved->clear();
        collide(s, pair.indexA, t, pair.indexB);
        grid->Update(*moved);
        met = true;
        break;
      }
    }
  }
}

}  // namespace

void Dispatch_OutsideBoundary() {
  ProfilerSection section(kSectionOutsideBoundary);
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  Events_ForEachListed(ev_other, ev_outside, outsideRoom, room, false);
  Events_ForEachListed(ev_other, ev_boundary, intersectBoundary, room, false);
  if (!room->view_enabled) return;
  for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
    if (!room->views[v].visible) continue;
    ViewPass outside{&room->views[v], ev_outside_view0 + v};
    Events_ForEachListed(ev_other, outside.number, outsideView, &outside, false);
    ViewPass boundary{&room->views[v], ev_boundary_view0 + v};
    Events_ForEachListed(ev_other, boundary.number, viewBoundary, &boundary, false);
  }
}

void Dispatch_Collisions() {
  ProfilerSection section(kSectionCollisionEvents);
  CRoom* room = Room_GetCurrent();
  if (!room || room->physicsWorld) return;
  int32_t count = 0;
  const SCollisionPair* pairs = ObjectLists_Pairs(&count);
  uint32_t generation = ObjectLists_Generation();
  CCollisionGrid grid;
  std::vector<CInstance*> moved;
  Instance_WatchBoxChanges(&moved);
  for (int32_t i = 0; i < count; ++i) {
    SCollisionPair pair = pairs[i];
    collidePair(pair, &grid, &moved);
    if (ObjectLists_Generation() != generation) {
      generation = ObjectLists_Generation();
      pairs = ObjectLists_Pairs(&count);
    }
  }
  Instance_WatchBoxChanges(nullptr);
}
