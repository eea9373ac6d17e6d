#include "engine/core/DataStructures/DS_Map.h"

#include <cstring>
#include <utility>

#include "engine/core/Base/Digest.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The largest bucket count (it only decides the order; no memory goes to empty buckets).
constexpr int32_t kMaxBuckets = 1 << 22;

int32_t clampBuckets(int32_t n) {
  if (n < 1) return 1;
  return n > kMaxBuckets ? kMaxBuckets : n;
}

// Value_Copy into a node's fresh (zeroed) value: a value that owns no block is its bits and kind.
inline void copyIntoFresh(SValue* fresh, const SValue* src) {
  if (Value_KindHoldsBlock(Value_Kind(src))) return Value_Copy(fresh, src);
  fresh->value = src->value;
  fresh->kind = src->kind;
}

// Value_Free of a node's value, without the call for a value that owns no block.
inline void release(SValue* v) {
  if (Value_KindHoldsBlock(Value_Kind(v))) return Value_Free(v);
  v->kind = KIND_UNDEFINED;
  v->value.bits = 0;
}

// Releases an entry's key; a key inside its node stays as it is until the node goes (MapEntry_KeyInside).
inline void releaseKey(MapEntry* e) {
  if (!MapEntry_KeyInside(e)) release(&e->key);
}

// DS_CopyIntoSlot of an entry's value, with its case of a real into a value that owns no block in place.
inline void storeValue(SValue* slot, const SValue* v) {
  if (Value_Kind(v) == KIND_REAL && !Value_KindHoldsBlock(Value_Kind(slot))) {
    slot->value = v->value;
    slot->kind = v->kind;
    return;
  }
  DS_CopyIntoSlot(slot, v);
}

// Value_Equal of two strings: the same text block, or two texts of the same bytes.
inline bool equalTexts(const char* a, const char* b) { return a == b || (a && b && MapTextsEqual(a, b)); }

// equalTexts called from the loops over a group, which stay small enough to be written into their callers.
[[gnu::noinline]] bool equalTextsApart(const char* a, const char* b) { return equalTexts(a, b); }

// Value_Equal with the reals' comparison in place, and the strings' without its call.
inline bool equalKeys(const SValue* a, const SValue* b) {
  if (Value_Kind(a) == KIND_REAL && Value_Kind(b) == KIND_REAL)
    return Value_RealsEqual(a->value.real, b->value.real);
  if (Value_Kind(a) == KIND_STRING && Value_Kind(b) == KIND_STRING)
    return equalTextsApart(a->value.text, b->value.text);
  return Value_Equal(a, b);
}

// CRC32_String of a key's text (none as the empty text), written into the lookups: keys are mostly short
// texts, whose hash costs less than the call and the test of the table's making would.
inline uint32_t textHash(const char* text) {
  uint32_t reg = 0xFFFFFFFFu;
  if (!text) return reg;
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p; ++p)
    reg = (reg >> 8) ^ MapSlotWord::kCrcStep[(reg ^ *p) & 0xFF];
  return reg;
}

}  // namespace

uint32_t DS_MapKeyHash(const SValue* key) {
  if (Value_Kind(key) == KIND_STRING) return textHash(key->value.text);
  return CRC32_Bytes8(&key->value.bits);
}

static_assert(sizeof(CDS_Map) == 48);

CDS_Map::CDS_Map(int32_t buckets) : table(clampBuckets(buckets)) {}

void* CDS_Map::operator new(size_t size) { return MemoryManager::AllocateSmall(size, false); }

void CDS_Map::operator delete(void* p, size_t size) { MemoryManager::ReleaseSmall(p, size); }

// A map destroyed through the reaper is already empty: there is nothing to clear.
CDS_Map::~CDS_Map() {
  if (!Empty()) Clear();
}

// Written into each lookup.
[[gnu::always_inline]] inline MapNode* CDS_Map::findAt(const SValue* key, uint32_t keyHash,
                                                       const uintptr_t* slot) const {
  for (MapNode* n = table.FirstAt(slot, keyHash); n; n = table.NextWithHash(n))
    if (equalKeys(&n->entry.key, key)) return n;
  return nullptr;
}

// Written into the lookup past the memo, its only caller.
[[gnu::always_inline]] inline MapNode* CDS_Map::findNode(const SValue* key, uint32_t keyHash) const {
  if (MapNode* c = atCursor(key, keyHash)) return c;
  return findAt(key, keyHash, table.SlotOf(keyHash, *key));
}

inline void CDS_Map::remember(const SValue* key, MapNode* node) const {
  if (Value_Kind(key) == KIND_STRING) table.SetMemo(node);
}

// The cursor is the first node of its group that equals a key of its hash and kind when their texts or
// bits are the same: another node of the group equal to the key would match the cursor exactly. Reals
// go this way only while placed by value, where a group holds one value's bits.
[[gnu::always_inline]] inline MapNode* CDS_Map::atCursor(const SValue* key, uint32_t keyHash) const {
  MapNode* c = table.Cursor();
  if (!c || c->hash() != keyHash || Value_Kind(&c->entry.key) != Value_Kind(key)) return nullptr;
  const SValue* k = &c->entry.key;
  if (Value_Kind(k) == KIND_STRING) return equalTexts(k->value.text, key->value.text) ? c : nullptr;
  if (Value_Kind(k) == KIND_REAL && !table.Scattered())
    return k->value.bits == key->value.bits && equalKeys(k, key) ? c : nullptr;
  return nullptr;
}


inline uintptr_t* CDS_Map::probeForAdd(const SValue* key, uint32_t keyHash) {
  table.MakeRoom();
  return table.SlotOfAdding(keyHash, *key);
}

MapEntry* CDS_Map::findApart(const SValue* key) const {
  MapNode* n = findNode(key, DS_MapKeyHash(key));
  if (!n) return nullptr;
  remember(key, n);
  return &n->entry;
}

MapEntry* CDS_Map::appendCopy(const SValue* key, const SValue* value) {
  return appendCopy(key, value, DS_MapKeyHash(key));
}

MapEntry* CDS_Map::appendCopy(const SValue* key, const SValue* value, uint32_t keyHash) {
  return appendCopyAt(key, value, keyHash, probeForAdd(key, keyHash));
}

MapEntry* CDS_Map::appendCopyAt(const SValue* key, const SValue* value, uint32_t keyHash, uintptr_t* slot) {
  MapEntry* e = &table.AppendAt(keyHash, *key, slot)->entry;
  if (!MapEntry_KeyInside(e)) copyIntoFresh(&e->key, key);
  copyIntoFresh(&e->value, value);
  return e;
}

bool CDS_Map::Add(const SValue* key, const SValue* value) {
  uint32_t keyHash = DS_MapKeyHash(key);
  uintptr_t* slot = table.SlotOfAdding(keyHash, *key);
  if (findAt(key, keyHash, slot)) return false;
  appendCopyAt(key, value, keyHash, table.MakeRoomAt(keyHash, *key, slot));
  return true;
}

bool CDS_Map::AddTaking(const SValue* key, SValue* value) {
  uint32_t keyHash = DS_MapKeyHash(key);
  uintptr_t* slot = table.SlotOfAdding(keyHash, *key);
  if (findAt(key, keyHash, slot)) return false;
  MapEntry* e = &table.AppendAt(keyHash, *key, table.MakeRoomAt(keyHash, *key, slot))->entry;
  if (!MapEntry_KeyInside(e)) copyIntoFresh(&e->key, key);
  e->value = *value;
  *value = SValue{};
  return true;
}

void CDS_Map::Set(const SValue* key, const SValue* value, SValue* out) {
  MapNode* c = atMemo(key);
  uint32_t keyHash = c ? 0 : DS_MapKeyHash(key);
  if (c || (c = atCursor(key, keyHash))) {
    if (out) DS_CopyOut(out, &c->entry.value);
    storeValue(&c->entry.value, value);
    return;
  }
  uintptr_t* slot = table.SlotOfAdding(keyHash, *key);
  if (MapNode* n = findAt(key, keyHash, slot)) {
    remember(key, n);
    if (out) DS_CopyOut(out, &n->entry.value);
    storeValue(&n->entry.value, value);
    return;
  }
  if (out) DS_CopyOut(out, value);
  appendCopyAt(key, value, keyHash, table.MakeRoomAt(keyHash, *key, slot));
}

bool CDS_Map::replaceApart(const SValue* key, const SValue* value) {
  MapNode* c = atMemo(key);
  uint32_t keyHash = c ? 0 : DS_MapKeyHash(key);
  if (c || (c = atCursor(key, keyHash))) {
    storeValue(&c->entry.value, value);
    return true;
  }
  uintptr_t* slot = table.SlotOfAdding(keyHash, *key);
  if (MapNode* n = findAt(key, keyHash, slot)) {
    remember(key, n);
    storeValue(&n->entry.value, value);
    return true;
  }
  appendCopyAt(key, value, keyHash, table.MakeRoomAt(keyHash, *key, slot));
  return false;
}

bool CDS_Map::Delete(const SValue* key) {
  uint32_t keyHash = DS_MapKeyHash(key);
  uintptr_t* slot = table.SlotOf(keyHash, *key);
  MapNode* n = findAt(key, keyHash, slot);
  if (!n) return false;
  releaseKey(&n->entry);
  release(&n->entry.value);
  table.RemoveAt(n, slot);
  return true;
}

void CDS_Map::removeEntries() {
  table.Drain(
      [](MapEntry& e, void*) {
        releaseKey(&e);
        release(&e.value);
      },
      nullptr);
}

void CDS_Map::takeEntries(CDS_Reaper& reaper) {
  table.Drain(
      [](MapEntry& e, void* context) {
        if (DS_IsMarked(&e.value)) static_cast<CDS_Reaper*>(context)->Take(&e.value);
        releaseKey(&e);
        release(&e.value);
      },
      &reaper);
}

void CDS_Map::Clear() {
  // The owned structures go once the entries are gone; this map, being cleared, is skipped by them.
  owner.clearing = true;
  CDS_Reaper reaper;
  takeEntries(reaper);
  reaper.Run();
  owner.clearing = false;
}

void CDS_Map::copyEntries(const CDS_Map* other) {
  auto it = other->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) appendCopy(&e->key, &e->value);
}

void CDS_Map::Copy(const CDS_Map* other) {
  if (other == this) return;
  if (!other) {
    removeEntries();
    return;
  }
  // Built aside first: other may own this map, and its nested copies must see this map as it was.
  CDS_Map built(BucketCount());
  built.copyEntries(other);
  CDS_Cloner cloner;
  auto it = built.Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) cloner.Remap(&e->value);
  cloner.Run();
  removeEntries();
  table.Swap(built.table);
}

const SValue* CDS_Map::FindFirst() const {
  MapNode* n = table.First();
  table.SetCursor(n);
  return n ? &n->entry.key : nullptr;
}

const SValue* CDS_Map::FindLast() const {
  MapNode* n = table.Last();
  table.SetCursor(n);
  return n ? &n->entry.key : nullptr;
}

// The first entry, in iteration order, whose key matches exactly. Equal keys hash alike except the two
// zeros of the reals, so only the key's hash is searched otherwise. Both zeros may be keys of their own:
// the one of the key's sign is the match then, so that a walk by key steps past each.
MapNode* CDS_Map::findExact(const SValue* key) const {
  if (Value_Kind(key) == KIND_REAL && key->value.real == 0) {
    MapNode* otherZero = nullptr;
    for (MapNode* n = table.First(); n; n = n->next) {
      if (!MapKeysMatch(&n->entry.key, key)) continue;
      if (n->entry.key.value.bits == key->value.bits) return n;
      if (!otherZero) otherZero = n;
    }
    return otherZero;
  }
  if (MapNode* c = table.Cursor(); c && MapKeysMatch(&c->entry.key, key)) return c;
  for (MapNode* n = table.FirstWithKey(DS_MapKeyHash(key), *key); n; n = table.NextWithHash(n))
    if (MapKeysMatch(&n->entry.key, key)) return n;
  return nullptr;
}

// Each step remembers the node it gives, so that a walk asking for the following one, or for the value
// of the key given, finds it at once; the table fetches the nodes the coming steps give.
const SValue* CDS_Map::FindNext(const SValue* key) const {
  MapNode* n = findExact(key);
  if (!n || !n->next) return nullptr;
  MapNode* given = n->next;
  table.StepCursor(n, given, true);
  return &given->entry.key;
}

const SValue* CDS_Map::FindPrevious(const SValue* key) const {
  MapNode* n = findExact(key);
  if (!n || !n->prev) return nullptr;
  MapNode* given = n->prev;
  table.StepCursor(n, given, false);
  return &given->entry.key;
}

bool CDS_Map::AddKeyValue(const char* key, double real, const char* text) {
  SValue k = {};
  SValue v = {};
  Value_SetString(&k, key);
  if (text)
    Value_SetString(&v, text);
  else
    Value_SetReal(&v, real);
  bool added = Add(&k, &v);
  Value_Free(&k);
  Value_Free(&v);
  return added;
}

bool CDS_Map::AddKeyTakingText(const char* key, char* text) {
  SValue k = {};
  Value_SetString(&k, key);
  uint32_t keyHash = DS_MapKeyHash(&k);
  uintptr_t* slot = table.SlotOfAdding(keyHash, k);
  bool added = !findAt(&k, keyHash, slot);
  if (added) {
    MapEntry* e = &table.AppendAt(keyHash, k, table.MakeRoomAt(keyHash, k, slot))->entry;
    MapEntry_PutKeyTaking(e, &k);
    Value_SetStringOwned(&e->value, text);
  } else {
    Value_Free(&k);
    MEM_FREE(text);
  }
  return added;
}

int32_t DS_MapCreateFromEntries(int32_t n, const SDSMapEntryInit* entries) {
  auto* map = new CDS_Map();
  for (int32_t i = 0; entries && i < n; ++i) {
    const SDSMapEntryInit& e = entries[i];
    if (e.takenText)
      map->AddKeyTakingText(e.key, e.takenText);
    else
      map->AddKeyValue(e.key, e.real, e.text);
  }
  return DS_MapInsert(map);
}

int32_t DS_MapCreateFromEntries(std::initializer_list<SDSMapEntryInit> entries) {
  return DS_MapCreateFromEntries(static_cast<int32_t>(entries.size()), entries.begin());
}
