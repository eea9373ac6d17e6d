#include "engine/world/Object/Instance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Base/Convert.h"
#include "engine/world/Object/Instance_Hooks.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Object/Object_Internal.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/core/Platform/IdIndex.h"
#include "engine/core/Platform/MemoryManager.h"

SInstanceWords gInstanceWords = {};

namespace {

SInstanceHooks gHooks = {};
int32_t gSlotCount = 0;
uint64_t gStepCounter = 0;
uint64_t& gDestroyMarks = gInstanceWords.destroyMarks;
uint64_t gRevivals = 0;  // see Instance_Revivals
uint64_t& gIdChanges = gInstanceWords.idChanges;
// Live records whose sprite_index is 0 or more.
int64_t gSpriteHolders = 0;
// Made at program load, like the other static containers of the world.
Hash<CInstance> gInstanceHash(INSTANCE_HASH_BUCKETS, true);
// Beside the hash: each id's first node in its bucket (the one Find returns) with that node's instance,
// so finding an id and removing an instance take constant time however long the chains grow, and
// finding one reads no node.
struct SIdEntry {
  Hash<CInstance>::Node* node;
  CInstance* instance;
};
struct SNoValue {};
bool isLive(const CInstance* instance) { return !instance->destroyed && !instance->deactivated; }

// The node after `from` in its bucket with the same key, or null.
Hash<CInstance>::Node* nextWithKey(Hash<CInstance>::Node* from) {
  for (Hash<CInstance>::Node* n = from->next; n; n = n->next)
    if (n->key == from->key) return n;
  return nullptr;
}

// The entries by id. Ids are handed out one after another, so a room's ids fill a window [base, base +
// size) densely: their entries lie in a plain array by id (both null while the id is not held), and
// finding one reads a single entry among its neighbours. The window starts at the first id added to an
// empty table and grows while its storage, which doubles, stays no more than eight times the ids held;
// the entries of ids outside it, with how many nodes have each, are kept in an open-addressed index. An id of the
// window that more than one node has is counted in a second index (its nodes beyond the first), which
// stays empty unless ids are shared. Beside the window, one bit per id says whether the instance there
// is neither destroyed nor deactivated, so that asking whether an id is live reads neither the entry
// nor the record: the flags' setters and every change of the instance an id names keep it current.
class CIdTable {
 public:
  ~CIdTable() {
    std::free(m_window);
    std::free(m_live);
  }
  CInstance* Get(int32_t id) const {
    uint32_t offset = static_cast<uint32_t>(id) - static_cast<uint32_t>(m_base);
    if (offset < m_size) return m_window[offset].instance;
    auto* entry = m_entries.Find(id);
    return entry ? entry->value.instance : nullptr;
  }
  // Whether the id names an instance that is neither destroyed nor deactivated.
  bool Live(int32_t id) const {
    uint32_t offset = static_cast<uint32_t>(id) - static_cast<uint32_t>(m_base);
    if (offset < m_size) {
      bool live = (m_live[offset >> 6] >> (offset & 63)) & 1;
#ifndef NDEBUG
      CInstance* named = m_window[offset].instance;
      if (live != (named && isLive(named))) disagree(id);
#endif
      return live;
    }
    auto* entry = m_entries.Find(id);
    return entry && isLive(entry->value.instance);
  }
  // A node of the instance joined the hash after any others of its id. False when the id was held
  // already (its first node stays the one found).
  bool Add(Hash<CInstance>::Node* node, CInstance* instance) {
    // Mostly a new id inside the window; the rest is out of line, so that this path saves no registers.
    uint32_t offset = static_cast<uint32_t>(instance->id) - static_cast<uint32_t>(m_base);
    if (offset < m_size && !m_window[offset].node) [[likely]] {
      m_window[offset] = {node, instance};
      ++m_covered;
      setLive(offset, isLive(instance));
      return true;
    }
    return addElsewhere(node, instance);
  }
  // Forgets the instance's node, handing its id to the next node that has it when it was the first;
  // returns the node (still in the hash), or null when the instance has none.
  Hash<CInstance>::Node* Remove(const CInstance* instance) {
    // Mostly the only node of an id inside the window (no id is shared).
    uint32_t offset = static_cast<uint32_t>(instance->id) - static_cast<uint32_t>(m_base);
    if (offset < m_size && m_shared.Count() == 0) [[likely]] {
      SIdEntry& entry = m_window[offset];
      Hash<CInstance>::Node* n = entry.node;
      if (n && n->value == instance) {
        entry = {nullptr, nullptr};
        --m_covered;
        setLive(offset, false);
        return n;
      }
    }
    return removeElsewhere(instance);
  }
  // Makes room in the window for `count` more ids after those it holds.
  void Reserve(int32_t count) {
    uint64_t wanted = static_cast<uint64_t>(m_covered) + static_cast<uint64_t>(count);
    if (m_window && wanted > m_size && wanted <= UINT32_MAX) cover(static_cast<uint32_t>(wanted - 1));
  }
  // Starts fetching the entry of an id added soon; it changes nothing.
  void Prefetch(int32_t id) const {
    uint32_t offset = static_cast<uint32_t>(id) - static_cast<uint32_t>(m_base);
    if (offset < m_size) MemoryManager::PrefetchForWrite(&m_window[offset]);
  }
  // The instance's flags were written: its bit follows when the window names it.
  void FlagsChanged(const CInstance* instance) {
    uint32_t offset = static_cast<uint32_t>(instance->id) - static_cast<uint32_t>(m_base);
    if (offset < m_size && m_window[offset].instance == instance) setLive(offset, isLive(instance));
  }
  void Clear() {
    m_entries.Clear();
    m_shared.Clear();
    std::free(m_window);
    std::free(m_live);
    m_window = nullptr;
    m_live = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_covered = 0;
  }

 private:
  // Add for every other case: the first id of an empty table, an id outside the window, one held already.
  [[gnu::noinline]] bool addElsewhere(Hash<CInstance>::Node* node, CInstance* instance) {
    int32_t id = instance->id;
    if (!m_window) m_base = id;
    uint32_t offset = static_cast<uint32_t>(id) - static_cast<uint32_t>(m_base);
    if (offset >= m_size && id >= m_base) cover(offset);
    if (offset < m_size) {
      SIdEntry& entry = m_window[offset];
      if (entry.node) {
        ++m_shared.FindOrAdd(id)->count;
        return false;
      }
      entry = {node, instance};
      ++m_covered;
      setLive(offset, isLive(instance));
      return true;
    }
    auto* entry = m_entries.FindOrAdd(id);
    if (entry->count++ != 0) return false;
    entry->value = {node, instance};
    return true;
  }
  // Remove for every other case: ids shared, an id outside the window, an instance the entry does not name.
  [[gnu::noinline]] Hash<CInstance>::Node* removeElsewhere(const CInstance* instance) {
    int32_t id = instance->id;
    uint32_t offset = static_cast<uint32_t>(id) - static_cast<uint32_t>(m_base);
    if (offset < m_size) {
      SIdEntry& entry = m_window[offset];
      if (!entry.node) return nullptr;
      auto* shared = m_shared.Find(id);
      Hash<CInstance>::Node* n = entry.node;
      if (n->value != instance) {
        if (!shared) return nullptr;
        do n = nextWithKey(n);  // only instances sharing an id walk
        while (n && n->value != instance);
        if (!n) return nullptr;
      } else {
        Hash<CInstance>::Node* first = shared ? nextWithKey(n) : nullptr;
        entry = {first, first ? first->value : nullptr};
        m_covered -= first == nullptr;
        setLive(offset, first && isLive(first->value));
      }
      if (shared && --shared->count == 0) m_shared.Remove(shared);
      return n;
    }
    auto* entry = m_entries.Find(id);
    if (!entry) return nullptr;
    Hash<CInstance>::Node* n = entry->value.node;
    while (n && n->value != instance) n = nextWithKey(n);
    if (!n) return nullptr;
    if (n == entry->value.node) {
      Hash<CInstance>::Node* first = entry->count > 1 ? nextWithKey(n) : nullptr;
      entry->value = {first, first ? first->value : nullptr};
    }
    if (--entry->count == 0) m_entries.Remove(entry);
    return n;
  }
  static constexpr uint32_t kFirstSize = 1024;  // a multiple of the 64 bits of a word of m_live
  static constexpr uint32_t kPiece = 128;       // the places cleared at once (2 KB, two words of m_live)
  void setLive(uint32_t offset, bool live) {
    uint64_t bit = uint64_t{1} << (offset & 63);
    uint64_t& word = m_live[offset >> 6];
    word = live ? word | bit : word & ~bit;
  }
  // A flag written on the record directly, not through its setter: the bit no longer says the truth.
  [[noreturn]] static void disagree(int32_t id) {
    std::fprintf(stderr, "instance %d: its flags were written without their setter\n", id);
    std::abort();
  }
  // Grows the window to hold offset when it stays in proportion to the ids held, moving the entries of
  // the ids it comes to hold out of the index. Its storage is cleared a piece at a time, up to the piece
  // holding offset: ids mostly come one after another, so each piece is cleared just before its entries
  // are written, while it is in the cache, and no part of the storage is cleared long before its use.
  void cover(uint32_t offset) {
    if (offset >= m_capacity && !reserveStorage(offset)) return;
    uint64_t size = (static_cast<uint64_t>(offset) / kPiece + 1) * kPiece;
    if (size > m_capacity) size = m_capacity;
    std::memset(m_window + m_size, 0, sizeof(SIdEntry) * (size - m_size));
    std::memset(m_live + m_size / 64, 0, sizeof(uint64_t) * ((size - m_size) / 64));
    // Ids are mostly added one after another: then no id of the new part is held outside.
    for (uint64_t k = m_size; k < size && m_entries.Count() > 0; ++k) {
      int32_t id = static_cast<int32_t>(static_cast<uint32_t>(m_base) + static_cast<uint32_t>(k));
      auto* entry = m_entries.Find(id);
      if (!entry) continue;
      m_window[k] = entry->value;
      ++m_covered;
      if (isLive(entry->value.instance)) setLive(static_cast<uint32_t>(k), true);
      if (entry->count > 1) m_shared.FindOrAdd(id)->count = entry->count - 1;
      m_entries.Remove(entry);
    }
    m_size = static_cast<uint32_t>(size);
  }
  // The storage doubled until it holds offset, uncleared past the window; false, nothing changed, when
  // that would be out of proportion to the ids held.
  bool reserveStorage(uint32_t offset) {
    uint64_t capacity = m_capacity ? m_capacity : kFirstSize;
    while (capacity <= offset) capacity *= 2;
    uint64_t held = static_cast<uint64_t>(m_entries.Count()) + static_cast<uint64_t>(m_covered);
    if (capacity > 8 * (held + kFirstSize) || capacity > (uint64_t{1} << 31)) return false;
    auto* grown = static_cast<SIdEntry*>(std::realloc(m_window, sizeof(SIdEntry) * capacity));
    if (!grown) MemoryManager::OutOfMemory();
    m_window = grown;
    auto* bits = static_cast<uint64_t*>(std::realloc(m_live, sizeof(uint64_t) * (capacity / 64)));
    if (!bits) MemoryManager::OutOfMemory();
    m_live = bits;
    m_capacity = static_cast<uint32_t>(capacity);
    return true;
  }

  IdIndex<SIdEntry> m_entries;  // ids outside the window, with how many nodes have each
  IdIndex<SNoValue> m_shared;   // ids of the window more than one node has: the count beyond the first
  SIdEntry* m_window = nullptr;
  uint64_t* m_live = nullptr;  // a bit per place of the window, lowest bit first
  int32_t m_base = 0;
  uint32_t m_size = 0;      // the places of the window, all cleared before use
  uint32_t m_capacity = 0;  // the places its storage has room for
  int64_t m_covered = 0;    // ids the window holds
};
CIdTable gInstanceIds;
constexpr int32_t kIdPrefetchAhead = 16;

// Instance_RemoveFromHash of a record, inlined into the deletion of one too.
[[gnu::always_inline]] inline void removeFromHash(const CInstance* instance) {
  Hash<CInstance>::Node* n = gInstanceIds.Remove(instance);
  if (!n) return;
  ++gIdChanges;
  gInstanceHash.DeleteNode(n, HASH_KEEP_VALUE);
}


// A node of the pool for an instance whose own node is in the hash already (added twice).
[[gnu::noinline]] Hash<CInstance>::Node* insertAnotherNode(CInstance* instance) {
  return gInstanceHash.Insert(instance->id, instance);
}

// Frame count of a sprite for the image_index reset; 0 when it does not exist.
bool spriteInfo(int32_t sprite, SSpriteCollisionInfo* info) {
  *info = {};
  return sprite >= 0 && Instance_SpriteHooks().info(sprite, info);
}

bool clearObjectVisit(CInstance* instance, void* context) {
  const CObject* object = static_cast<const CObject*>(context);
  if (instance->object == object) instance->object = nullptr;
  if (instance->PreviousObject() == object) instance->SetPreviousObject(nullptr);
  return true;
}

// An instance's variable list lives beside it in the small-block pool: one is made for nearly every
// instance of a game whose code is not compiled. Inlined into the first use's lookup, which makes most.
[[gnu::always_inline]] inline CVariableList* newVariableList() {
  // Lists are made one after another as instances are: the one made a few later starts coming now.
  MemoryManager::PrefetchCarveAhead<sizeof(CVariableList)>(CInstance::kRecordPrefetchAhead);
  // Default-initialised: the list's fields get their values, and its nodes are written when added (no
  // node at or past the count is read), so the block is not cleared first.
  return ::new (MemoryManager::AllocateSmallOf<sizeof(CVariableList)>()) CVariableList;
}

[[gnu::always_inline]] inline void deleteVariableList(CVariableList* list) {
  if (!list) return;
  list->~CVariableList();
  MemoryManager::ReleaseSmallOf<sizeof(CVariableList)>(list);
}

// A mark about to set the instance's flag: each with copy of its object and of the object's ancestors
// whose last item not yet counted is this instance counts it (see CObject::SListCopy::destroyedBehind).
void noteDestroyedInCopies(const CInstance* instance) {
  for (CObject* o = instance->object; o; o = o->parentObject) {
    CObject::SListCopy& copy = o->listCopy;
    int32_t at = copy.count - 1 - copy.destroyedBehind;
    if (at >= 0 && copy.items[at] == instance) ++copy.destroyedBehind;
  }
}

}  // namespace

CInstance::CInstance(float newX, float newY, int32_t newId, int32_t objectIndex, bool addToLists)
    : CInstance(newX, newY, newId, objectIndex == -1 ? 0 : objectIndex,
                Object_Get(objectIndex == -1 ? 0 : objectIndex), addToLists) {}

CInstance::CInstance(float newX, float newY, int32_t newId, int32_t objectIndex, CObject* found,
                     bool addToLists) {
  // Fields an object would give start zeroed: an instance of a missing object takes nothing from one.
  setSpriteField(0);
  mask_index = 0;
  id = newId;
  creationSerial = gStepCounter;
  // SetObject for a record in no list yet (its box already dirty).
  object_index = objectIndex;
  object = found;
  if (object) {
    if (addToLists) object->AddInstance(this);
    takeObjectFields();
  }
  x = newX;
  y = newY;
  xstart = xprevious = newX;
  ystart = yprevious = newY;
  if (gSlotCount > 0) {
    SInstanceRare& r = editRare();
    r.slotCount = gSlotCount;
    r.slots = static_cast<SValue*>(MEM_ALLOC(sizeof(SValue) * static_cast<size_t>(r.slotCount)));
  } else {
    keepsList = true;
  }
  MarkBoxDirty();
}

CInstance::~CInstance() {
  if (!cleanedUp) Cleanup();
  if (idNode.value) leaveHash();
  if (rare) freeRare();
  setSpriteField(-1);
}

void CInstance::setSpriteField(int32_t index) {
  gSpriteHolders += static_cast<int64_t>(index >= 0) - static_cast<int64_t>(sprite_index >= 0);
  sprite_index = index;
}

// Inlined into the constructor, which every instance_create runs.
[[gnu::always_inline]] inline void CInstance::takeObjectFields() {
  if (!object) return;
  mask_index = object->mask;
  depth = static_cast<float>(object->depth);
  solid = object->GetSolid();
  visible = object->GetVisible();
  persistent = object->GetPersistent();
  if (object->sprite < 0 && !Skeleton()) {
    // No sprite, as most objects have: nothing to look up.
    setSpriteField(object->sprite);
    MarkBoxDirty();
    return;
  }
  takeSprite(object->sprite, false);
}

void CInstance::SetObject(int32_t objectIndex, bool addToLists) {
  if (CObject* old = ListedObject()) old->RemoveInstance(this);
  SetPreviousObject(nullptr);
  object_index = objectIndex == -1 ? 0 : objectIndex;
  object = Object_Get(object_index);
  if (object) {
    if (addToLists) object->AddInstance(this);
    bool wasSolid = solid;
    takeObjectFields();
    countSolidChange(wasSolid);
  }
  MarkBoxDirty();
}

CVariableList* CInstance::VariableList() {
  if (!variables && keepsList) variables = newVariableList();
  return variables;
}

// Inlined into the clean-up, which a sweep runs for every record it deletes.
[[gnu::always_inline]] inline void CInstance::freeVariables() {
  deleteVariableList(variables);
  variables = nullptr;
  keepsList = false;
  if (rare && rare->slots) {  // an instance of a list has none
    for (int32_t i = 0; i < rare->slotCount; ++i) Value_Free(&rare->slots[i]);
    MEM_FREE(rare->slots);
    rare->slots = nullptr;
    rare->slotCount = 0;
  }
}

void CInstance::copyVariables(const CInstance* source) {
  freeVariables();
  keepsList = source->keepsList;
  if (source->variables) {
    variables = newVariableList();
    variables->CopyFrom(*source->variables);
  }
  if (source->Slots() && source->SlotCount() > 0) {
    SInstanceRare& r = editRare();
    r.slotCount = source->SlotCount();
    r.slots = static_cast<SValue*>(MEM_ALLOC(sizeof(SValue) * static_cast<size_t>(r.slotCount)));
    for (int32_t i = 0; i < r.slotCount; ++i) Value_DeepCopy(&r.slots[i], &source->Slots()[i]);
  }
}

void CInstance::CopyFrom(const CInstance* source, bool addToLists) {
  if (!source || source == this) return;
  if (CObject* old = ListedObject()) old->RemoveInstance(this);
  SetPreviousObject(nullptr);
  bboxDirty = source->bboxDirty;
  visible = source->visible;
  SetSolid(source->solid);
  persistent = source->persistent;
  // The flags first, while the id is still the one the id table may name this record by.
  if (destroyed) Instance_NoteRevival();
  destroyed = false;
  if (source->destroyed) Instance_MarkDestroyed(this);
  Instance_SetDeactivated(this, source->deactivated);
  carriedOver = false;
  id = source->id;
  object_index = source->object_index;
  object = source->object;
  setSpriteField(source->sprite_index);
  image_index = source->image_index;
  image_speed = source->image_speed;
  image_xscale = source->image_xscale;
  image_yscale = source->image_yscale;
  image_angle = source->image_angle;
  image_alpha = source->image_alpha;
  image_blend = source->image_blend;
  mask_index = source->mask_index;
  precise = source->precise;
  x = source->x;
  y = source->y;
  xstart = source->xstart;
  ystart = source->ystart;
  xprevious = source->xprevious;
  yprevious = source->yprevious;
  direction = source->direction;
  speed = source->speed;
  friction = source->friction;
  gravity_direction = source->gravity_direction;
  gravity = source->gravity;
  hspeed = source->hspeed;
  vspeed = source->vspeed;
  bbox = source->bbox;
  copyAlarms(source);
  path_index = source->path_index;
  if (source->HasTrack() || HasTrack()) EditTrack() = source->Track();
  timeline_running = source->timeline_running;
  timeline_loop = source->timeline_loop;
  outsideRoom = source->outsideRoom;
  SetCreationCode(source->CreationCode());
  depth = source->depth;
  sortedDepth = source->sortedDepth;
  copyVariables(source);
  const SInstanceSpriteHooks& services = Instance_SpriteHooks();
  if (CSkeletonInstance* own = Skeleton()) services.skeletonFree(own);
  SetSkeleton(source->Skeleton() ? services.skeletonCopy(source->Skeleton()) : nullptr);
  if (addToLists && object) object->AddInstance(this);
}

void CInstance::Cleanup() { cleanUp(); }

void CInstance::Delete(CInstance* instance) {
  removeFromHash(instance);
  instance->cleanUp();
  delete instance;
}

// Cleanup's work, written once for Cleanup and for Delete, which runs it in the same pass as the rest.
[[gnu::always_inline]] inline void CInstance::cleanUp() {
  cleanedUp = true;
  if (CObject* old = ListedObject()) old->RemoveInstance(this);
  if (listNodes) Object_DropListing(this);  // mostly dropped by leaving the lists already
  if (!rare) {  // most records: nothing but the variables to give back
    freeVariables();
    return;
  }
  rare->previousObject = nullptr;
  if (rare->physicsBody && World_Hooks().physicsDestroyObject) World_Hooks().physicsDestroyObject(rare->physicsBody);
  rare->physicsBody = nullptr;
  freeVariables();
  freeAlarms();
  if (rare->skeleton) Instance_SpriteHooks().skeletonFree(rare->skeleton);
  rare->skeleton = nullptr;
}

void CInstance::ChangeObject(int32_t objectIndex) {
  if (gHooks.deferObjectChange) gHooks.deferObjectChange(this);
  if (!PreviousObject()) SetPreviousObject(object);
  object_index = objectIndex == -1 ? 0 : objectIndex;
  object = Object_Get(object_index);
  bool wasSolid = solid;
  takeObjectFields();
  countSolidChange(wasSolid);
  MarkBoxDirty();
  if (gHooks.deferDepthChange) gHooks.deferDepthChange(this);
}

void CInstance::ApplyObjectChange() {
  // Leaving the previous object leaves no own list holding the instance. Without one, this is a second
  // queued change already applied (the instance listed under its object, as it noted) or an instance
  // never listed; only a search tells when nothing was noted. The search for every change made changing
  // many instances in one step quadratic.
  bool listed = false;
  if (CObject* previous = PreviousObject()) previous->RemoveInstance(this);
  else if (object) listed = (listNodes && listEpoch == Object_ListEpoch()) || object->instances.Contains(this);
  SetPreviousObject(nullptr);
  if (object && !listed) object->AddInstance(this);
  if (!deactivated && gHooks.resortInRoom) gHooks.resortInRoom(this);
}

void CInstance::SetPosition(float newX, float newY) {
  if (newX == x && newY == y) return;
  x = newX;
  y = newY;
  MarkBoxDirty();
}

void CInstance::SetImageXScale(float scale) {
  if (scale == image_xscale) return;
  image_xscale = scale;
  MarkBoxDirty();
}

void CInstance::SetImageYScale(float scale) {
  if (scale == image_yscale) return;
  image_yscale = scale;
  MarkBoxDirty();
}

void CInstance::SetImageAngle(float angle) {
  if (angle == image_angle) return;
  image_angle = angle;
  MarkBoxDirty();
}

void CInstance::SetMaskIndex(int32_t index) {
  if (index == mask_index) return;
  mask_index = index;
  MarkBoxDirty();
}

// Out of line: the object's fields taken by a new instance of an object without a sprite stay short.
[[gnu::noinline]] void CInstance::takeSprite(int32_t index, bool resetWithoutSprite) {
  const SInstanceSpriteHooks& services = Instance_SpriteHooks();
  // A skeleton state belongs to the sprite it was made for.
  if (CSkeletonInstance* own = Skeleton(); own && index != sprite_index) {
    services.skeletonFree(own);
    SetSkeleton(nullptr);
  }
  setSpriteField(index);
  MarkBoxDirty();
  SSpriteCollisionInfo info;
  bool exists = spriteInfo(index, &info);
  if (!exists && !resetWithoutSprite) return;
  if (exists && info.skeleton && !Skeleton()) SetSkeleton(services.skeletonCreate(index));
  int32_t frames = exists ? GetImageNumber() : 0;
  if (Convert_RealToInt32(image_index) >= frames) image_index = 0.0f;
}

void CInstance::SetSpriteIndex(int32_t index) { takeSprite(index, true); }

int32_t CInstance::spriteImageNumber() {
  SSpriteCollisionInfo info;
  if (!spriteInfo(sprite_index, &info)) return 0;
  if (info.skeleton) {
    CSkeletonInstance* s = GetSkeleton();
    return s ? Instance_SpriteHooks().skeletonFrames(s) : 0;
  }
  return info.frames;
}

CSkeletonInstance* CInstance::GetSkeleton() {
  if (CSkeletonInstance* own = Skeleton()) return own;
  SSpriteCollisionInfo info;
  if (spriteInfo(sprite_index, &info) && info.skeleton)
    SetSkeleton(Instance_SpriteHooks().skeletonCreate(sprite_index));
  return Skeleton();
}

int32_t CInstance::GetAlarm(int32_t i) const {
  return rare && rare->alarms && i >= 0 && i < INSTANCE_ALARM_COUNT ? rare->alarms[i] : -1;
}

void CInstance::SetAlarm(int32_t i, int32_t value) {
  if (i < 0 || i >= INSTANCE_ALARM_COUNT) return;
  if (!rare || !rare->alarms) {
    if (value == -1) return;
    int32_t*& alarms = editRare().alarms;
    alarms = static_cast<int32_t*>(MemoryManager::AllocateSmall(sizeof(int32_t) * INSTANCE_ALARM_COUNT, false));
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) alarms[a] = -1;
  }
  rare->alarms[i] = value;
}

void CInstance::copyAlarms(const CInstance* source) {
  for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a)
    if ((rare && rare->alarms) || (source->rare && source->rare->alarms)) SetAlarm(a, source->GetAlarm(a));
}

void CInstance::freeAlarms() {
  if (!rare || !rare->alarms) return;
  MemoryManager::ReleaseSmall(rare->alarms, sizeof(int32_t) * INSTANCE_ALARM_COUNT);
  rare->alarms = nullptr;
}

SInstanceTrack& CInstance::makeTrack() {
  SInstanceTrack*& track = editRare().track;
  track = ::new (MemoryManager::AllocateSmallOf<sizeof(SInstanceTrack)>()) SInstanceTrack;
  return *track;
}

SInstanceRare& CInstance::makeRare() {
  rare = ::new (MemoryManager::AllocateSmallOf<sizeof(SInstanceRare)>()) SInstanceRare;
  return *rare;
}

// The record's own end: the block and the path and time-line state in it (whatever else it held was
// given back by the clean-up).
[[gnu::noinline]] void CInstance::freeRare() {
  if (rare->track) MemoryManager::ReleaseSmallOf<sizeof(SInstanceTrack)>(rare->track);
  MemoryManager::ReleaseSmallOf<sizeof(SInstanceRare)>(rare);
  rare = nullptr;
}

void CInstance::SetPathPosition(float position) {
  EditTrack().path_position = position < 0.0f ? 0.0f : position > 1.0f ? 1.0f : position;
}

void CInstance::SetPathPositionPrevious(float position) {
  EditTrack().path_positionprevious = position < 0.0f ? 0.0f : position > 1.0f ? 1.0f : position;
}

void Instance_SetHooks(const SInstanceHooks* hooks) { gHooks = hooks ? *hooks : SInstanceHooks{}; }

void Instance_SetSlotCount(int32_t count) { gSlotCount = count > 0 ? count : 0; }

void Instance_MarkDestroyed(CInstance* instance) {
  if (!instance->destroyed) noteDestroyedInCopies(instance);
  instance->destroyed = true;
  ++gDestroyMarks;
  gInstanceIds.FlagsChanged(instance);
}
void Instance_SetDeactivated(CInstance* instance, bool deactivated) {
  instance->deactivated = deactivated;
  gInstanceIds.FlagsChanged(instance);
}
int64_t Instance_SpriteHolders() { return gSpriteHolders; }

uint64_t Instance_CurrentSerial() { return gStepCounter; }
uint64_t Instance_TakeSerial() { return gStepCounter++; }

Hash<CInstance>* Instance_Hash() { return &gInstanceHash; }

CInstance* Instance_Get(int32_t id) { return gInstanceIds.Get(id); }
bool Instance_IsLiveId(int32_t id) { return gInstanceIds.Live(id); }

void Instance_AddToHash(CInstance* instance) {
  if (!instance) return;
  // The instance's own node, unless it is in the hash already.
  Hash<CInstance>::Node* node = instance->idNode.value ? insertAnotherNode(instance)
                                                       : gInstanceHash.Link(&instance->idNode, instance->id, instance);
  if (!gInstanceIds.Add(node, instance)) ++gIdChanges;
  // Instances are mostly made in the order of their ids: the entry of one made a little later is
  // fetched now, so that adding it does not wait for the memory.
  gInstanceIds.Prefetch(instance->id + kIdPrefetchAhead);
}

const uint64_t* Instance_IdChangesWord() { return &gIdChanges; }
const uint64_t* Instance_DestroyMarksWord() { return &gDestroyMarks; }
uint64_t Instance_Revivals() { return gRevivals; }
void Instance_NoteRevival() { ++gRevivals; }

void Instance_ReserveIds(int32_t count) {
  if (count > 0) gInstanceIds.Reserve(count);
}

void Instance_RemoveFromHash(CInstance* instance) {
  if (instance) removeFromHash(instance);
}

// A record deleted while the hash still holds its own node (its id entry unknown, as after an id written
// directly): the node leaves the hash, which must not run through the freed record.
[[gnu::noinline]] void CInstance::leaveHash() {
  Instance_RemoveFromHash(this);
  if (idNode.value) gInstanceHash.DeleteNode(&idNode, HASH_KEEP_VALUE);
}

void Instance_FreeAll() {
  Hash<CInstance>::Iterator it = gInstanceHash.Begin();
  for (CInstance* instance = it.First(); instance; instance = it.Next()) instance->Cleanup();
  gInstanceHash.Clear(HASH_DELETE_VALUE);
  gInstanceIds.Clear();
  ++gIdChanges;
}

CInstance* Instance_CreateTemporary() { return new CInstance(0.0f, 0.0f, 0, 0, false); }

void Instance_DestroyTemporary(CInstance* instance) { delete instance; }

void Instance_ForgetObject(const CObject* object) {
  if (!object) return;
  void* context = const_cast<CObject*>(object);
  SLinkedList<CInstance>::Iterator own = object->instances.Begin();
  for (CInstance* instance = own.First(); instance; instance = own.Next()) clearObjectVisit(instance, context);
  Hash<CInstance>::Iterator it = gInstanceHash.Begin();
  for (CInstance* instance = it.First(); instance; instance = it.Next()) clearObjectVisit(instance, context);
  if (gHooks.forEachStoredInstance) gHooks.forEachStoredInstance(clearObjectVisit, context);
}
