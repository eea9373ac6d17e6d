// MapTable: the nodes of one map in its iteration order (by bucket, hash AND mask, then by insertion into
// the bucket), as one linked list. A small table is only that list; past kMapSmallEntries it adds a side
// index from each full hash to its first node, and the last node of each non-empty bucket: in an ordered
// tree while the buckets outnumber the entries 16 to one (no memory for empty buckets), else in an
// array by bucket with a bit per non-empty bucket. Finding a hash takes constant time, placing a node
// logarithmic time in the tree and constant time in the array.
// The index places real keys by value (nearby values in nearby slots) until a probe runs far, and then
// every key by its mixed hash for good; other keys go by their hash, in a large index texts that differ
// only in their last character in nearby slots (MapSlotWord::blockStart). Each index slot heads a group:
// the nodes of one hash (real keys placed by value: of one value's bits) in iteration order. A long walk
// by key over a large table writes the nodes down in iteration order, until a node comes or goes, so that
// its steps fetch the nodes ahead (DS_MapWalk.cpp).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

#include "engine/core/Base/Value.h"

// One entry, owned by its map.
struct MapEntry {
  SValue key;
  SValue value;
};
static_assert(sizeof(MapEntry) == 32);

// The key's hash lives in the key's spare word (entry.key.extra), which copies and releases leave alone:
// whoever stores a whole key into a node keeps that word.
struct MapNode {
  MapNode* prev;  // iteration order
  MapNode* next;
  MapNode* twin;  // the next node with the same hash (indexed tables only)
  MapEntry entry;
  uint32_t hash() const { return entry.key.extra; }
};
static_assert(sizeof(MapNode) == 56);

// Moves a key into a node's entry without touching the word that holds the node's hash.
inline void MapEntry_PutKey(MapEntry* e, const SValue& key) {
  e->key.value = key.value;
  e->key.kind = key.kind;
}

// A string key of up to kMapKeyInsideBytes bytes, its terminator included, is kept inside its node, right
// after the entry, instead of in a text block of its own: a lookup that reaches the node finds the text
// there (one fetch from memory instead of two in a large map), and adding or removing the entry makes and
// frees no text. Such a key's text points into its node; the key is never released (the node's size is
// read from it when the node is freed, and its text is no block): it goes with its node.
inline constexpr size_t kMapKeyInsideBytes = 40;
static_assert(offsetof(MapNode, entry) + sizeof(MapEntry) == sizeof(MapNode));
inline const char* MapEntry_Inside(const MapEntry* e) { return reinterpret_cast<const char*>(e + 1); }
inline bool MapEntry_KeyInside(const MapEntry* e) {
  return Value_Kind(&e->key) == KIND_STRING && e->key.value.text == MapEntry_Inside(e);
}
// The room after a node's entry for a text of that many bytes (terminator included): 0 (a text too long,
// kept in its own block), or 8, 24 or 40, so that a node is 64, 80 or 96 bytes.
inline constexpr size_t MapNode_InsideRoom(size_t textBytes) {
  return textBytes <= 8 ? 8 : textBytes <= 24 ? 24 : textBytes <= kMapKeyInsideBytes ? 40 : 0;
}
static_assert(MapNode_InsideRoom(8) == 8 && MapNode_InsideRoom(9) == 24 && MapNode_InsideRoom(24) == 24 &&
              MapNode_InsideRoom(25) == 40 && MapNode_InsideRoom(kMapKeyInsideBytes) == 40 &&
              MapNode_InsideRoom(kMapKeyInsideBytes + 1) == 0);
// The bytes of a key's text that go inside its node, or 0 when it keeps a block of its own.
inline size_t MapKey_InsideBytes(const SValue& key) {
  if (Value_Kind(&key) != KIND_STRING || !key.value.text) return 0;
  size_t n = strnlen(key.value.text, kMapKeyInsideBytes);
  return n < kMapKeyInsideBytes ? n + 1 : 0;
}
// The room of a node whose key is inside it: the last byte of its room is always 0, and a text too long
// for a smaller room fills that one's last byte.
inline size_t MapNode_RoomOf(const MapEntry* e) {
  const char* inside = MapEntry_Inside(e);
  return !inside[7] ? 8 : !inside[23] ? 24 : 40;
}
// Stores a key given up by its owner into a fresh entry: its text block is freed when the text went
// inside the node.
inline void MapEntry_PutKeyTaking(MapEntry* e, SValue* key) {
  if (MapEntry_KeyInside(e)) {
    Value_Free(key);
  } else {
    MapEntry_PutKey(e, *key);
  }
}

// Whether two texts hold the same bytes. The first bytes are compared here: keys are mostly short texts
// that differ or end within a few bytes, which strcmp's call and setup would cost more than.
inline bool MapTextsEqual(const char* a, const char* b) {
  constexpr size_t kInline = 16;
  for (size_t k = 0; k < kInline; ++k) {
    if (a[k] != b[k]) return false;
    if (!a[k]) return true;
  }
  return std::strcmp(a + kInline, b + kInline) == 0;
}

// The exact key match of a walk by key: same kind, strings by bytes (no text as the empty text), reals by
// ==, others by payload bits.
inline bool MapKeysMatch(const SValue* a, const SValue* b) {
  uint32_t kind = Value_Kind(a);
  if (kind != Value_Kind(b)) return false;
  if (kind == KIND_STRING) {
    const char* ta = a->value.text ? a->value.text : "";
    const char* tb = b->value.text ? b->value.text : "";
    return MapTextsEqual(ta, tb);
  }
  if (kind == KIND_REAL) return a->value.real == b->value.real;
  return a->value.bits == b->value.bits;
}

inline constexpr int32_t kMapSmallEntries = 8;

// The words of an index's slots: 0 free, kGone deleted, else the first node of a hash with the hash's
// top 16 bits in the address's unused top 16, so a probe past another hash reads no node.
namespace MapSlotWord {
static_assert(sizeof(uintptr_t) == 8);
inline constexpr uintptr_t kGone = 1;
inline constexpr int kTagShift = 48;
inline constexpr uintptr_t kAddressBits = (uintptr_t{1} << kTagShift) - 1;
// The reflected CRC-32 byte table (polynomial 0xEDB88320) of the keys' hashes, and for each top byte the
// entry that has it (no two entries share one).
inline constexpr std::array<uint32_t, 256> kCrcStep = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}();
inline constexpr std::array<uint8_t, 256> kCrcTopInverse = [] {
  std::array<uint8_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) t[kCrcStep[i] >> 24] = static_cast<uint8_t>(i);
  return t;
}();
static_assert(kCrcStep[kCrcTopInverse[0x12]] >> 24 == 0x12 && kCrcStep[kCrcTopInverse[0xFF]] >> 24 == 0xFF);
// The first slot tried for a hash while real keys are placed by value: its low bits (the CRC spreads
// them), permuted by an odd multiplier.
inline uint32_t slotStart(uint32_t hash, uint32_t slotMask) { return (hash * 0x9E3779B1u) & slotMask; }
// The first slot tried for a hash otherwise. A text's hash is the CRC register after its last byte,
// (r >> 8) ^ kCrcStep[x] with x = (r ^ last) & 0xFF: x is read back from the hash's top byte, and r >> 8
// with it. Texts that differ only in the low four bits of their last byte (k10 to k19) share r and x's
// top four bits, so they start in one aligned block of 16 slots (two cache lines), at x's low four bits,
// and a run of such keys reads the index by blocks; the block is the rest of the hash, mixed.
inline uint32_t blockStart(uint32_t hash, uint32_t slotMask) {
  uint32_t x = kCrcTopInverse[hash >> 24];
  uint32_t m = ((hash ^ kCrcStep[x]) | ((x & 0xF0u) << 20)) * 0x9E3779B1u;
  m ^= m >> 15;
  m *= 0x85EBCA6Bu;
  m ^= m >> 13;
  return ((m << 4) | (x & 0xFu)) & slotMask;
}
// The first slot tried for a real key placed by value: for magnitudes in [2^-21, 2^31), twice the whole
// part plus the fraction scaled to the slot count, so that consecutive whole numbers fall two slots apart
// and evenly spaced fractions spread over the index; other values go by their hash.
inline uint32_t nearStart(uint64_t bits, uint32_t hash, uint32_t slotMask) {
  uint32_t exponent = static_cast<uint32_t>(bits >> 52) & 0x7FF;
  if (exponent - 1002u > 51u) return slotStart(hash, slotMask);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  auto fixed = static_cast<int64_t>(v * 4294967296.0);
  auto whole = static_cast<uint32_t>(fixed >> 32);
  auto fraction = static_cast<uint32_t>(fixed);
  auto scaled = static_cast<uint32_t>((uint64_t{fraction} * (uint64_t{slotMask} + 1)) >> 32);
  return (whole * 2 + scaled) & slotMask;
}
// How far past its first slot a probe of a key placed by value may end before the index goes by hash.
inline constexpr uint32_t kNearReach = 32;
inline uintptr_t tagOf(uint32_t hash) { return static_cast<uintptr_t>(hash >> 16) << kTagShift; }
inline uintptr_t slotWord(MapNode* node) { return reinterpret_cast<uintptr_t>(node) | tagOf(node->hash()); }
inline MapNode* nodeOf(uintptr_t word) { return reinterpret_cast<MapNode*>(word & kAddressBits); }
}  // namespace MapSlotWord

class MapTable {
 public:
  explicit MapTable(int32_t bucketCount);
  // Frees the nodes; their entries must have been released.
  ~MapTable();
  MapTable(const MapTable&) = delete;
  MapTable& operator=(const MapTable&) = delete;

  MapNode* First() const { return m_first; }
  MapNode* Last() const { return m_last; }
  int32_t Count() const { return m_count; }
  int32_t BucketCount() const { return static_cast<int32_t>(m_mask) + 1; }
  uint32_t BucketOf(uint32_t hash) const { return hash & m_mask; }
  // The first node in iteration order of the key's group (the nodes of its hash, or of its value when
  // placed by value), then the following ones; null after the last.
  MapNode* FirstWithKey(uint32_t hash, const SValue& key) const { return FirstAt(SlotOf(hash, key), hash); }
  MapNode* NextWithHash(const MapNode* node) const;
  // A new node with a zeroed entry, placed after the last node of its bucket; the key is stored into it
  // before the table is next used, unless it went inside the node (MapEntry_KeyInside), which is then
  // sized for it.
  MapNode* Append(uint32_t hash, const SValue& key) {
    MakeRoom();
    return AppendAt(hash, key, SlotOf(hash, key));
  }
  // Unlinks and frees a node whose entry has been released.
  void Remove(MapNode* node) { RemoveAt(node, SlotOf(node->hash(), node->entry.key)); }
  // Whether the index places every key by its hash (after a probe ran far, or before any index).
  bool Scattered() const { return !m_index || m_index->scattered; }

  // One probe shared by a lookup and the insert or removal after it: SlotOf gives the index slot of a
  // key's group (the word of its first node, or the free slot it would take; null in a small table), which
  // stays valid until the table next changes. MakeRoom (before the probe) or MakeRoomAt (after it)
  // readies the table for one more node so that AppendAt moves nothing.
  MapNode* FirstAt(const uintptr_t* slot, uint32_t hash) const {
    return slot ? MapSlotWord::nodeOf(*slot) : firstInList(hash);
  }
  uintptr_t* SlotOf(uint32_t hash, const SValue& key) const { return m_index ? slotOf(hash, key) : nullptr; }
  // SlotOf for a probe that may append: the last node of the key's bucket, which an append links to, is
  // fetched while the probe waits for its slot.
  uintptr_t* SlotOfAdding(uint32_t hash, const SValue& key) const {
    if (!m_index) return nullptr;
    if (m_index->lastOf) __builtin_prefetch(m_index->lastOf[BucketOf(hash)], 1);
    return slotOf(hash, key);
  }
  void MakeRoom() {
    if (!hasRoom()) makeRoom();
  }
  // MakeRoom after a probe that found no node to use: the probe, taken again when the table changed.
  uintptr_t* MakeRoomAt(uint32_t hash, const SValue& key, uintptr_t* slot) {
    if (hasRoom()) return slot;
    makeRoom();
    return SlotOf(hash, key);
  }
  // A new node with a zeroed entry, placed after the last node of its bucket, at the slot of its key's
  // probe; the key (given to be compared with its group) is stored into it before the table is next used,
  // unless it went inside the node (as Append).
  MapNode* AppendAt(uint32_t hash, const SValue& key, uintptr_t* slot);
  void RemoveAt(MapNode* node, uintptr_t* slot);
  // Frees every node (entries released first) and returns to the small form.
  void Reset();
  // Hands each entry to each (in no particular order) and frees its node, in one walk; then as Reset.
  void Drain(void (*each)(MapEntry& entry, void* context), void* context);
  void Swap(MapTable& other);
  // The node a walk by key (find next or previous) reached last, while no two nodes of one group of an
  // indexed table have matched exactly (MapKeysMatch) since the index was made: a key that matches it
  // matches no other node of its group, so it is the group's first match. Null in a small table.
  MapNode* Cursor() const { return m_index && !m_index->repeats ? m_index->cursor : nullptr; }
  // A walk by key starting at the first or last node (or at none).
  void SetCursor(MapNode* node) const;
  // The node the last lookup by a string key found, while no node has come or gone since: a string key
  // equal to its key (Value_Equal) finds it again. Null when there is none.
  MapNode* Memo() const { return m_memo; }
  void SetMemo(MapNode* node) const { m_memo = node; }
  // The nodes in iteration order, while a walk keeps them written down (Count() of them), else null.
  MapNode* const* WalkOrder() const { return m_index ? m_index->order : nullptr; }
  // A walk's step from a node to its neighbour `to` (its next when forward, else its previous): the cursor
  // moves there, and the nodes the coming steps give are fetched.
  void StepCursor(const MapNode* from, MapNode* to, bool forward) const;

 private:
  struct Index {
    // Open addressing over MapSlotWord words.
    uintptr_t* slots = nullptr;
    uint32_t slotMask = 0;
    uint32_t slotsTaken = 0;  // first nodes and deleted marks
    // Appends that need no change of form or slots first (fewer when removals came between: it is only
    // counted down, and recounted when it reaches 0).
    uint32_t room = 0;
    std::map<uint32_t, MapNode*> bucketLast;  // sparse: the last node of each non-empty bucket
    MapNode** lastOf = nullptr;                // dense: the same by bucket (null: empty)
    uint64_t* occupied = nullptr;              // dense: a bit per non-empty bucket
    MapNode* cursor = nullptr;                 // see Cursor
    bool repeats = false;                      // two nodes of one group have matched exactly
    bool scattered = false;                    // every key placed by its hash
    bool nearKeys = false;                     // a real key has been sought while placed by value
    // The nodes in iteration order, made for a long walk of a large table and dropped when a node comes
    // or goes (DS_MapWalk.cpp); null while there is none.
    MapNode** order = nullptr;
    uint32_t orderAt = 0;    // the place of the cursor in order, when order[orderAt] is the cursor
    uint32_t walkSteps = 0;  // walk steps since an order was last made or dropped
  };
  void buildIndex();
  // Moves the bucket ends from the tree into the arrays.
  void makeDense();
  MapNode* lastIn(uint32_t bucket) const;
  // Records the last node of a bucket (null: the bucket is empty).
  void setLast(uint32_t bucket, MapNode* node);
  void setLastSparse(uint32_t bucket, MapNode* node);
  // Enters a node that is already in the list, with this key, at its group's slot; it becomes the last
  // node of its group.
  void enter(MapNode* node, const SValue& key, uintptr_t* slot);
  // Links a node as the last of the group headed by a slot's word, noting an exact match of its key.
  void linkTwin(MapNode* node, const SValue& key, uintptr_t head);
  void rehash(uint32_t slotCount);
  // Whether the index's slots hold their keys in no useful order: no real key has been sought while
  // placed by value (reals placed by value lie in the order of their values, mostly the order they were
  // added and their nodes carved).
  bool byHashOnly() const { return m_index->scattered || !m_index->nearKeys; }
  // Enters every node of the list into emptied slots.
  void indexList();
  bool moveHead(uintptr_t head);
  bool placedByValue(const SValue& key) const { return Value_Kind(&key) == KIND_REAL && !m_index->scattered; }
  uint32_t startOf(uint32_t hash, const SValue& key) const {
    return placedByValue(key) ? MapSlotWord::nearStart(key.value.bits, hash, m_index->slotMask) : hashStart(hash);
  }
  // Keys go by blocks (MapSlotWord::blockStart) except among reals placed by value, whose runs blocks
  // would cross and send far.
  bool byBlocks() const { return m_index->scattered || !m_index->nearKeys; }
  // An index of fewer slots lies in a few cache lines whatever their order: its keys go by their hash
  // alone, where the runs of a block's keys would only lengthen the probes.
  static constexpr uint32_t kBlockSlots = 4096;
  uint32_t hashStart(uint32_t hash) const {
    return byBlocks() && m_index->slotMask >= kBlockSlots - 1 ? MapSlotWord::blockStart(hash, m_index->slotMask)
                                                              : MapSlotWord::slotStart(hash, m_index->slotMask);
  }
  uintptr_t* slotOf(uint32_t hash, const SValue& key) const {
    if (!placedByValue(key)) return hashSlotOf(hash);
    if (!m_index->nearKeys) seekNear();
    uint32_t start = MapSlotWord::nearStart(key.value.bits, hash, m_index->slotMask);
    uintptr_t* slot = nearSlotOf(start, hash, key.value.bits);
    uint32_t reach = static_cast<uint32_t>(slot - m_index->slots - start) & m_index->slotMask;
    return reach <= MapSlotWord::kNearReach ? slot : scatter(hash);
  }
  // The probe of a group of one hash (every key but the reals placed by value).
  uintptr_t* hashSlotOf(uint32_t hash) const {
    using namespace MapSlotWord;
    uintptr_t tag = tagOf(hash);
    bool byHash = m_index->scattered;
    for (uint32_t i = hashStart(hash);; i = (i + 1) & m_index->slotMask) {
      uintptr_t s = m_index->slots[i];
      if (!s) return &m_index->slots[i];
      if ((s & ~kAddressBits) == tag && s != kGone) {
        const MapNode* n = nodeOf(s);
        if (n->hash() == hash && (byHash || Value_Kind(&n->entry.key) != KIND_REAL)) return &m_index->slots[i];
      }
    }
  }
  // The probe of a real key placed by value from its first slot: its group holds the nodes with the same bits.
  uintptr_t* nearSlotOf(uint32_t start, uint32_t hash, uint64_t bits) const {
    using namespace MapSlotWord;
    uintptr_t tag = tagOf(hash);
    for (uint32_t i = start;; i = (i + 1) & m_index->slotMask) {
      uintptr_t s = m_index->slots[i];
      if (!s) return &m_index->slots[i];
      if ((s & ~kAddressBits) == tag && s != kGone) {
        const MapNode* n = nodeOf(s);
        if (n->entry.key.value.bits == bits && Value_Kind(&n->entry.key) == KIND_REAL) return &m_index->slots[i];
      }
    }
  }
  // Places every key by its hash from now on, and gives the probe of a hash again.
  uintptr_t* scatter(uint32_t hash) const;
  // Notes that a real key is sought while placed by value: keys by hash leave their blocks.
  void seekNear() const;
  MapNode* firstInList(uint32_t hash) const {
    for (MapNode* n = m_first; n; n = n->next)
      if (n->hash() == hash) return n;
    return nullptr;
  }
  // Whether one more node needs no change of form or slots first.
  bool hasRoom() const { return m_index ? m_index->room != 0 : m_count < kMapSmallEntries; }
  void makeRoom();
  // The first free slot of a node's probe (in slots that hold no deleted mark and no node of its group),
  // or null when a node placed by value would land far.
  uintptr_t* freeSlotOf(const MapNode* node) const;
  // The node the new node of a bucket follows (null: it becomes the first).
  MapNode* placeFor(uint32_t bucket) const {
    if (!m_index || !m_index->lastOf) return placeSparse(bucket);
    MapNode* n = m_index->lastOf[bucket];
    return n ? n : placeDense(bucket);
  }
  MapNode* placeSparse(uint32_t bucket) const;
  MapNode* placeDense(uint32_t bucket) const;
  void freeNodes();
  void drainList(void (*each)(MapEntry& entry, void* context), void* context);
  void drainHead(uintptr_t head, void (*each)(MapEntry& entry, void* context), void* context);
  // Drain's walk of a large index in the order of its nodes' addresses; false (nothing done) when the
  // sorting block cannot be had.
  bool drainByAddress(void (*each)(MapEntry& entry, void* context), void* context);
  void freeIndex();
  // Makes the walk order once a walk has gone far enough to pay for it; false when there is none then.
  bool orderForWalk() const;
  // Fills the walk order, the table's buckets followed side by side; false when the block cannot be had.
  bool makeOrder() const;
  // Drops the walk order: the nodes are about to change.
  void dropOrder();
  void noteChange() {
    if (m_index->order) dropOrder();
  }

  MapNode* m_first = nullptr;
  MapNode* m_last = nullptr;
  int32_t m_count = 0;
  uint32_t m_mask;
  Index* m_index = nullptr;
  mutable MapNode* m_memo = nullptr;  // see Memo
};
