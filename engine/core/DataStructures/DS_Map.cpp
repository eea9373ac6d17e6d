#include "engine/core/DataStructures/DS_Map.h"

#include <cstring>
#include <utility>

#include "engine/core/Base/Digest.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Buckets beyond this would only cost memory (16 bytes each, allocated at creation).
constexpr int32_t kMaxBuckets = 1 << 22;

int32_t clampBuckets(int32_t n) {
  if (n < 1) return 1;
  return n > kMaxBuckets ? kMaxBuckets : n;
}

MapEntry* newEntry(const SValue* key, const SValue* value) {
  auto* e = static_cast<MapEntry*>(MEM_ALLOC(sizeof(MapEntry)));
  Value_Copy(&e->key, key);
  Value_Copy(&e->value, value);
  return e;
}

void freeEntry(MapEntry* e) {
  Value_Free(&e->key);
  Value_Free(&e->value);
  MEM_FREE(e);
}

// The exact key match of FindNext and FindPrevious.
bool sameKey(const SValue* a, const SValue* b) {
  uint32_t kind = Value_Kind(a);
  if (kind != Value_Kind(b)) return false;
  if (kind == KIND_STRING) {
    const char* ta = a->value.text ? a->value.text : "";
    const char* tb = b->value.text ? b->value.text : "";
    return std::strcmp(ta, tb) == 0;
  }
  if (kind == KIND_REAL) return a->value.real == b->value.real;
  return a->value.bits == b->value.bits;
}

}  // namespace

uint32_t DS_MapKeyHash(const SValue* key) {
  if (Value_Kind(key) == KIND_STRING) return CRC32_String(key->value.text ? key->value.text : "");
  return CRC32_Buffer(&key->value.bits, 8);
}

CDS_Map::CDS_Map(int32_t buckets) : hash(new Hash<MapEntry>(clampBuckets(buckets))) {}

CDS_Map::~CDS_Map() {
  Clear();
  delete hash;
}

CDS_Map::Node* CDS_Map::findNode(const SValue* key, uint32_t keyHash) const {
  auto h = static_cast<int32_t>(keyHash);
  for (Node* n = hash->buckets[hash->BucketOf(h)].first; n; n = n->next)
    if (n->key == h && Value_Equal(&n->value->key, key)) return n;
  return nullptr;
}

MapEntry* CDS_Map::Find(const SValue* key) const {
  Node* n = findNode(key, DS_MapKeyHash(key));
  return n ? n->value : nullptr;
}

void CDS_Map::appendEntry(MapEntry* entry) { hash->Insert(static_cast<int32_t>(DS_MapKeyHash(&entry->key)), entry); }

bool CDS_Map::Add(const SValue* key, const SValue* value) {
  if (Find(key)) return false;
  appendEntry(newEntry(key, value));
  return true;
}

void CDS_Map::Set(const SValue* key, const SValue* value, SValue* out) {
  if (MapEntry* e = Find(key)) {
    if (out) DS_CopyOut(out, &e->value);
    DS_CopyIntoSlot(&e->value, value);
    return;
  }
  if (out) DS_CopyOut(out, value);
  appendEntry(newEntry(key, value));
}

bool CDS_Map::Replace(const SValue* key, const SValue* value) {
  if (MapEntry* e = Find(key)) {
    DS_CopyIntoSlot(&e->value, value);
    return true;
  }
  appendEntry(newEntry(key, value));
  return false;
}

bool CDS_Map::Delete(const SValue* key) {
  Node* n = findNode(key, DS_MapKeyHash(key));
  if (!n) return false;
  MapEntry* e = n->value;
  hash->DeleteNode(n, HASH_KEEP_VALUE);
  freeEntry(e);
  return true;
}

void CDS_Map::removeEntries() {
  for (int32_t b = hash->mask; b >= 0; --b) {
    Node* n = hash->buckets[b].first;
    hash->buckets[b].first = hash->buckets[b].last = nullptr;
    while (n) {
      Node* next = n->next;
      freeEntry(n->value);
      MEM_FREE(n);
      n = next;
    }
  }
  hash->count = 0;
}

void CDS_Map::Clear() {
  owner.clearing = true;
  CDS_Reaper reaper;
  auto it = hash->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) reaper.Take(&e->value);
  reaper.Run();
  removeEntries();
  owner.clearing = false;
}

void CDS_Map::copyEntries(const CDS_Map* other) {
  auto it = other->hash->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) appendEntry(newEntry(&e->key, &e->value));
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
  auto it = built.hash->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) cloner.Remap(&e->value);
  cloner.Run();
  removeEntries();
  std::swap(hash, built.hash);
}

const SValue* CDS_Map::FindFirst() const {
  auto it = hash->Begin();
  MapEntry* e = it.First();
  return e ? &e->key : nullptr;
}

const SValue* CDS_Map::FindLast() const {
  for (int32_t b = hash->mask; b >= 0; --b)
    if (Node* n = hash->buckets[b].last) return &n->value->key;
  return nullptr;
}

// The first entry, in iteration order, whose key matches exactly. Equal keys hash alike except the two
// zeros of the reals, so only the key's bucket is walked otherwise.
CDS_Map::Node* CDS_Map::findExact(const SValue* key) const {
  if (Value_Kind(key) == KIND_REAL && key->value.real == 0) {
    for (int32_t b = 0; b <= hash->mask; ++b)
      for (Node* n = hash->buckets[b].first; n; n = n->next)
        if (sameKey(&n->value->key, key)) return n;
    return nullptr;
  }
  auto h = static_cast<int32_t>(DS_MapKeyHash(key));
  for (Node* n = hash->buckets[hash->BucketOf(h)].first; n; n = n->next)
    if (sameKey(&n->value->key, key)) return n;
  return nullptr;
}

const SValue* CDS_Map::FindNext(const SValue* key) const {
  Node* n = findExact(key);
  if (!n) return nullptr;
  if (n->next) return &n->next->value->key;
  for (int32_t b = hash->BucketOf(n->key) + 1; b <= hash->mask; ++b)
    if (Node* f = hash->buckets[b].first) return &f->value->key;
  return nullptr;
}

const SValue* CDS_Map::FindPrevious(const SValue* key) const {
  Node* n = findExact(key);
  if (!n) return nullptr;
  if (n->prev) return &n->prev->value->key;
  for (int32_t b = hash->BucketOf(n->key) - 1; b >= 0; --b)
    if (Node* l = hash->buckets[b].last) return &l->value->key;
  return nullptr;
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
  bool added = !Find(&k);
  if (added) {
    auto* e = static_cast<MapEntry*>(MEM_ALLOC(sizeof(MapEntry)));
    e->key = k;
    Value_SetStringOwned(&e->value, text);
    appendEntry(e);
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
