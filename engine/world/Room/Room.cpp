// Rooms: construction and reset, building the current room from a resource, the active and inactive
// instance lists, deletion and activation, and background scrolling.
#include "engine/world/Room/Room.h"

#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/code/Code.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_QueryGrid.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

SRoomHooks gHooks{};

// The old text is freed before the copy is made, so text must not be the slot's own string.
void copyText(char*& slot, const char* text) {
  MEM_FREE(slot);
  slot = text ? String_Duplicate(text) : nullptr;
}

// Unlinks an instance from the list {first, last, count} it stands in.
void unlink(CInstance* instance, CInstance*& first, CInstance*& last, int32_t& count) {
  // The instance must stand in the list passed: a missing neighbour moves that list's head or
  // tail, and count drops in any case.
  if (instance->prev) {
    instance->prev->next = instance->next;
  } else {
    first = instance->next;
  }
  if (instance->next) {
    instance->next->prev = instance->prev;
  } else {
    last = instance->prev;
  }
  instance->next = nullptr;
  instance->prev = nullptr;
  --count;
}

void appendTo(CInstance* instance, CInstance*& first, CInstance*& last, int32_t& count) {
  instance->next = nullptr;
  instance->prev = last;
  if (last) {
    last->next = instance;
  } else {
    first = instance;
  }
  last = instance;
  ++count;
}

// The first instance of the list the instance is linked into (itself when it is a head or unlinked).
const CInstance* headOf(const CInstance* instance) {
  while (instance->prev) instance = instance->prev;
  return instance;
}

// Takes an instance that is in no list out of the id hash, runs the clean-up and frees it.
void destroyInstance(CInstance* instance) {
  if (gHooks.forgetInstance) gHooks.forgetInstance(instance);
  CInstance::Delete(instance);
}

}  // namespace

void Room_SetHooks(const SRoomHooks* hooks) { gHooks = hooks ? *hooks : SRoomHooks{}; }

void* CRoom::operator new(size_t size) { return MEM_ALLOC(size); }
void CRoom::operator delete(void* p) { MEM_FREE(p); }

CRoom::CRoom() { Clear(); }

CRoom::~CRoom() { Free(); }

void CRoom::clearSettings() {
  lastFoundTile = -1;
  copyText(room_caption, nullptr);
  room_speed = 30;
  room_width = 640;
  room_height = 480;
  room_persistent = false;
  background_colour = 0xC0C0C0;
  background_showcolour = true;
  for (SRoomBackground& bg : backgrounds) bg = SRoomBackground{};
  view_enabled = false;
  clearViewsWithWindowColour = false;
  clearDisplay = false;
  for (SRoomView& v : views) {
    // The surface is the one view field that outlives a reset.
    int32_t surface = v.surface;
    v = SRoomView{};
    v.surface = surface;
  }
  copyText(creationCodeText, nullptr);
  // A room built from a resource only borrows its code, and the flag keeps it from deleting that.
  if (ownsCreationCode) delete creationCode;
  creationCode = nullptr;
  ownsCreationCode = false;
  usesPhysics = false;
  // The hook is called even when the room has no world, so it has to accept null.
  if (World_Hooks().physicsDestroy) World_Hooks().physicsDestroy(physicsWorld);
  physicsWorld = nullptr;
}

void CRoom::Clear() {
  clearSettings();
  DeleteAllInstances();
  DeleteAllInactive();
  sweptMarks = Instance_DestroyMarks();  // no instance is left to sweep
  ClearNewInstances();
  ClearTiles();
  if (record) record->Release();
  record = nullptr;
}

// Clear leaves the name in place; Free drops it as well.
void CRoom::Free() {
  Clear();
  copyText(name, nullptr);
}

void CRoom::SetCaption(const char* text) { copyText(room_caption, text); }
void CRoom::SetCreationCodeText(const char* text) { copyText(creationCodeText, text); }
void CRoom::SetName(const char* text) { copyText(name, text); }

void CRoom::ScrollBackgrounds() {
  for (SRoomBackground& bg : backgrounds) {
    bg.x += bg.hspeed;
    bg.y += bg.vspeed;
  }
}

// The active list runs from low to high sortedDepth, with equal depths in order of arrival: into
// 0, 5, 10 a new 5 goes between 5 and 10.
void CRoom::AddToDepthList(CInstance* instance) {
  float depth = instance->depth;
  // The order rests on this copy, not on depth, so a later change of depth leaves the list
  // consistent until the instance is linked again.
  instance->sortedDepth = depth;
  // Walking from the tail puts the instance after every instance of lower or equal depth.
  CInstance* after = activeLast;
  while (after && after->sortedDepth > depth) after = after->prev;
  // A null after means that every listed instance has a greater depth, and the new one becomes the
  // head.
  instance->prev = after;
  instance->next = after ? after->next : activeFirst;
  if (instance->next) {
    instance->next->prev = instance;
  } else {
    activeLast = instance;
  }
  if (after) {
    after->next = instance;
  } else {
    activeFirst = instance;
  }
  ++activeCount;
  ++listChanges;
}

void CRoom::RemoveFromDepthList(CInstance* instance) {
  // Walking back to the head tells which list holds the instance; one that is inactive or in no
  // list is left alone, so activeCount stays right.
  if (!instance || headOf(instance) != activeFirst || !activeFirst) return;
  unlink(instance, activeFirst, activeLast, activeCount);
  ++listChanges;
}

void CRoom::AddToInactiveList(CInstance* instance) {
  appendTo(instance, inactiveFirst, inactiveLast, inactiveCount);
  ++listChanges;
}

CInstance* CRoom::CreateInstance(float px, float py, int32_t object) {
  int32_t index = object == -1 ? 0 : object;
  return CreateInstance(px, py, index, Object_Get(index));
}

CInstance* CRoom::CreateInstance(float px, float py, int32_t object, CObject* found) {
  auto* instance = new CInstance(px, py, Room_NextInstanceId(), object, found, true);
  if (physicsWorld) instance->CreatePhysicsFixture(physicsWorld);
  // AddToDepthList reads the depth now, so it has to be set before this call.
  AddToDepthList(instance);
  Instance_AddToHash(instance);
  return instance;
}

void CRoom::DeleteInstance(CInstance* instance) {
  if (!instance) return;
  // The list is found from the links: the deactivated flag may already be changed before
  // ApplyActivations has moved the instance.
  const CInstance* head = headOf(instance);
  if (activeFirst && head == activeFirst) {
    unlink(instance, activeFirst, activeLast, activeCount);
  } else if (inactiveFirst && head == inactiveFirst) {
    unlink(instance, inactiveFirst, inactiveLast, inactiveCount);
  }
  ++listChanges;
  // Reached also for an instance in neither list, which is then just destroyed.
  destroyInstance(instance);
}

void CRoom::DestroyMarkedInstancesIfAny() {
  // Without a new mark since the last sweep the whole list walk is saved.
  if (sweptMarks != Instance_DestroyMarks()) DestroyMarkedInstances();
}

void CRoom::DestroyMarkedInstances() {
  sweptMarks = Instance_DestroyMarks();  // marks made during the sweep are seen by the next one
  // Deleting records defers nothing: while nothing waits in the frame's lists, none is searched.
  bool forget = gHooks.forgetInstance && (!gHooks.holdsDeferred || gHooks.holdsDeferred());
  // Only the active list is swept; a marked instance in the inactive list is not touched here.
  // deleteMarkedRun returns the next survivor, so the walk never steps from a freed record.
  for (CInstance* instance = activeFirst; instance;)
    instance = instance->destroyed ? deleteMarkedRun(instance, forget) : instance->next;
}

// Deletes the marked records from `first` up to the next one not marked, in list order, and gives that
// one (null at the list's end). While they are deleted the forward links skip each one gone, so that a
// walk from the head meets none; the back link of the record after them is set once, at the end.
CInstance* CRoom::deleteMarkedRun(CInstance* first, bool forget) {
  CInstance* before = first->prev;
  // The one forward pointer into the run: the previous instance's next, or the list head when the
  // run starts the list.
  CInstance*& link = before ? before->next : activeFirst;
  CInstance* instance = first;
  int32_t run = 0;
  do {
    CInstance* next = instance->next;
    link = next;
    // With its links cleared the instance counts as being in no list, so a RemoveFromDepthList
    // during the clean-up would not unlink it twice.
    instance->next = nullptr;
    instance->prev = nullptr;
    if (forget) gHooks.forgetInstance(instance);
    CInstance::Delete(instance);
    ++run;
    instance = next;
  } while (instance && instance->destroyed);
  (instance ? instance->prev : activeLast) = before;
  // Done once for the run, so activeCount still includes the deleted ones while their clean-up
  // runs. For A, x, y, B with x and y marked, A and B end up linked and the count falls by 2.
  activeCount -= run;
  listChanges += static_cast<uint64_t>(run);
  return instance;
}

void CRoom::deleteList(CInstance*& first, CInstance*& last, int32_t& count) {
  // Starts from the head each round, so no saved pointer goes stale if destroying one instance
  // changes the list.
  while (first) {
    CInstance* instance = first;
    unlink(instance, first, last, count);
    ++listChanges;
    destroyInstance(instance);
  }
  count = 0;
}

void CRoom::DeleteAllInstances() { deleteList(activeFirst, activeLast, activeCount); }

void CRoom::DeleteAllInactive() { deleteList(inactiveFirst, inactiveLast, inactiveCount); }

// The deactivated flags are set beforehand; this brings the room's lists and the objects' own
// instance lists into line with them. Instances woken by the first pass have the flag clear, so
// the second leaves them active.
void CRoom::ApplyActivations() {
  for (CInstance* instance = inactiveFirst; instance;) {
    CInstance* next = instance->next;
    if (!instance->deactivated) {
      unlink(instance, inactiveFirst, inactiveLast, inactiveCount);
      ++listChanges;
      AddToDepthList(instance);
      if (instance->object) instance->object->AddInstance(instance);
    }
    instance = next;
  }
  for (CInstance* instance = activeFirst; instance;) {
    CInstance* next = instance->next;
    if (instance->deactivated) {
      unlink(instance, activeFirst, activeLast, activeCount);
      appendTo(instance, inactiveFirst, inactiveLast, inactiveCount);
      ++listChanges;
      if (instance->object) instance->object->RemoveInstance(instance);
    }
    instance = next;
  }
}

void CRoom::appendNewInstance(CInstance* instance) {
  if (newInstanceCount == newInstanceCapacity)
    reserveNewInstances(newInstanceCapacity < 16 ? 16 : newInstanceCapacity * 2);
  newInstanceIds[newInstanceCount] = instance->id;
  newInstances[newInstanceCount++] = instance;
}

void CRoom::reserveNewInstances(int32_t count) {
  if (count <= newInstanceCapacity) return;
  // One capacity serves both blocks, so they are always resized together.
  newInstanceCapacity = count;
  size_t n = static_cast<size_t>(newInstanceCapacity);
  MemoryManager::ResizeRef(newInstanceIds, sizeof(int32_t) * n, __FILE__, __LINE__);
  MemoryManager::ResizeRef(newInstances, sizeof(CInstance*) * n, __FILE__, __LINE__);
}

// Frees the arrays only; the instances belong to the room's lists.
void CRoom::ClearNewInstances() {
  MEM_FREE(newInstanceIds);
  MEM_FREE(newInstances);
  newInstanceIds = nullptr;
  newInstances = nullptr;
  newInstanceCount = 0;
  newInstanceCapacity = 0;
}

void CRoom::buildFromRecord() {
  reserveNewInstances(record->instanceCount);
  Instance_ReserveIds(record->instanceCount);
  newInstanceIdChanges = Instance_IdChanges();
  // Placed instances mostly come in runs of one object: it is looked up once a run.
  int32_t lastObject = -1;
  // lastObject starts at -1, which no entry reaching the comparison has, so found is set before
  // its first use.
  CObject* found = nullptr;
  for (int32_t i = 0; i < record->instanceCount; ++i) {
    const RoomInstanceEntry& e = record->instances[i];
    // Entries with a negative object index are skipped, so newInstanceCount can end below
    // record->instanceCount.
    if (e.object < 0) continue;
    if (e.object != lastObject) {
      lastObject = e.object;
      found = Object_Get(e.object);
    }
    auto* instance =
        new CInstance(static_cast<float>(e.x), static_cast<float>(e.y), e.id, e.object, found, true);
    instance->SetCreationCode(Code_GetByIndex(e.creationCode));
    instance->SetImageXScale(e.xscale);
    instance->SetImageYScale(e.yscale);
    // The low 24 bits are the blend colour and the top byte the alpha: 0x80FFFFFF gives 0xFFFFFF
    // and 128 / 255, about 0.5.
    instance->image_blend = e.colour & 0xFFFFFFu;
    instance->image_alpha = static_cast<float>(e.colour >> 24) / 255.0f;
    instance->SetImageAngle(e.rotation);
    // Comes after scale and angle, so the fixture is made for an instance that already has its
    // placed values.
    if (physicsWorld) instance->CreatePhysicsFixture(physicsWorld);
    AddToDepthList(instance);
    Instance_AddToHash(instance);
    appendNewInstance(instance);
  }
  ClearTiles();
  reserveTiles(record->tileCount);
  for (int32_t i = 0; i < record->tileCount; ++i) {
    const RoomTileEntry& e = record->tiles[i];
    STile& t = tiles[i];
    t.x = static_cast<float>(e.x);
    t.y = static_cast<float>(e.y);
    t.background = e.background;
    t.left = e.left;
    t.top = e.top;
    t.width = e.width;
    t.height = e.height;
    t.depth = static_cast<float>(e.depth);
    t.id = e.id;
    t.xscale = e.xscale;
    t.yscale = e.yscale;
    t.blend = static_cast<int32_t>(e.colour & 0xFFFFFFu);
    t.alpha = static_cast<float>(e.colour >> 24) / 255.0f;
    t.visible = true;
  }
  tileCount = record->tileCount;
}

void CRoom::copyInstancesOf(const CRoom* resource) {
  // Copies keep the ids of their sources. Active ones are sorted in by depth, while the inactive
  // ones below keep the resource's order.
  for (const CInstance* source = resource->activeFirst; source; source = source->next) {
    auto* instance = new CInstance(source->x, source->y, source->id, source->object_index, false);
    instance->CopyFrom(source, true);
    AddToDepthList(instance);
    Instance_AddToHash(instance);
  }
  for (const CInstance* source = resource->inactiveFirst; source; source = source->next) {
    auto* instance = new CInstance(source->x, source->y, source->id, source->object_index, false);
    instance->CopyFrom(source, false);
    appendTo(instance, inactiveFirst, inactiveLast, inactiveCount);
    Instance_AddToHash(instance);
  }
}

void CRoom::CreateFromResource(CRoom* resource, bool fromRecord) {
  // Clear would destroy the source if the room were built from itself.
  if (resource == this) return;
  Clear();
  if (!resource) return;
  SetCaption(resource->room_caption);
  room_width = resource->room_width;
  room_height = resource->room_height;
  room_speed = resource->room_speed;
  room_persistent = resource->room_persistent;
  background_colour = resource->background_colour;
  background_showcolour = resource->background_showcolour;
  SetCreationCodeText(resource->creationCodeText);
  creationCode = resource->creationCode;  // shared: the resource owns it
  usesPhysics = resource->usesPhysics;
  gravityX = resource->gravityX;
  gravityY = resource->gravityY;
  pixelsToMetres = resource->pixelsToMetres;
  for (int32_t i = 0; i < ROOM_BACKGROUND_COUNT; ++i) backgrounds[i] = resource->backgrounds[i];
  view_enabled = resource->view_enabled;
  clearViewsWithWindowColour = resource->clearViewsWithWindowColour;
  clearDisplay = resource->clearDisplay;
  for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
    // Each view keeps this room's surface instead of taking the resource's.
    int32_t surface = views[i].surface;
    views[i] = resource->views[i];
    views[i].surface = surface;
  }
  // Must come before buildFromRecord, which makes fixtures only if physicsWorld is set.
  physicsWorld = World_Hooks().physicsCopy ? World_Hooks().physicsCopy(resource->physicsWorld) : nullptr;
  record = resource->record ? resource->record->Retain() : nullptr;

  // Without a record the tiles are copied from the resource, even if fromRecord is set.
  if (fromRecord && record) {
    buildFromRecord();
  } else {
    reserveTiles(resource->tileCount);
    // The test keeps memcpy from being handed null pointers when there are no tiles.
    if (resource->tileCount > 0) std::memcpy(tiles, resource->tiles, sizeof(STile) * resource->tileCount);
    tileCount = resource->tileCount;
  }
  // Runs after either branch: instances linked in the resource itself are added to those built
  // from the record.
  copyInstancesOf(resource);
}
