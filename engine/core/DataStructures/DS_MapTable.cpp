#include "engine/core/DataStructures/DS_MapTable.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/DataStructures/DS_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

using MapSlotWord::kGone;
using MapSlotWord::nodeOf;
using MapSlotWord::slotWord;

namespace {

// The nodes come from the memory manager's pool, one size for each room after the entry (see
// MapNode_InsideRoom).
template <size_t Room>
MapNode* carveNode() {
  return static_cast<MapNode*>(MemoryManager::AllocateSmallOf<sizeof(MapNode) + Room>());
}

// A node for a string key whose text fits inside it (MapKey_InsideBytes gave bytes), the text copied in.
[[gnu::noinline]] MapNode* newNodeWithText(const SValue& key, size_t bytes) {
  size_t room = MapNode_InsideRoom(bytes);
  MapNode* node = room == 8 ? carveNode<8>() : room == 24 ? carveNode<24>() : carveNode<40>();
  char* inside = reinterpret_cast<char*>(node + 1);
  std::memcpy(inside, key.value.text, bytes);
  inside[room - 1] = '\0';  // see MapNode_RoomOf
  node->entry.key.value.text = inside;
  node->entry.key.kind = key.kind;
  return node;
}

// A node for a key, its key zeroed or, when the text fits, the text copied inside.
inline MapNode* newNode(const SValue& key) {
  if (size_t bytes = MapKey_InsideBytes(key)) return newNodeWithText(key, bytes);
  MapNode* node = carveNode<0>();
  node->entry.key = SValue{};
  return node;
}

[[gnu::noinline]] void freeNodeWithText(MapNode* n) {
  switch (MapNode_RoomOf(&n->entry)) {
    case 8:
      return MemoryManager::ReleaseSmallOf<sizeof(MapNode) + 8>(n);
    case 24:
      return MemoryManager::ReleaseSmallOf<sizeof(MapNode) + 24>(n);
    default:
      return MemoryManager::ReleaseSmallOf<sizeof(MapNode) + 40>(n);
  }
}

// Frees a node whose entry has been released (a key inside it never is: it gives the node's size).
inline void freeNode(MapNode* n) {
  if (MapEntry_KeyInside(&n->entry)) return freeNodeWithText(n);
  MemoryManager::ReleaseSmallOf<sizeof(MapNode)>(n);
}

}  // namespace

MapTable::MapTable(int32_t bucketCount) : m_mask(static_cast<uint32_t>(bucketCount - 1)) {}

MapTable::~MapTable() { freeNodes(); }

// The walks below fetch the next node while the current one is handled: in a large table the nodes of
// one bucket lie far apart.
void MapTable::freeNodes() {
  for (MapNode* n = m_first; n;) {
    MapNode* next = n->next;
    __builtin_prefetch(next);
    freeNode(n);
    n = next;
  }
  m_first = m_last = nullptr;
  m_count = 0;
  m_memo = nullptr;
  freeIndex();
}

namespace {

// Starts fetching the block header of a value's text, which its release reads (the address is only
// fetched, never read, so a text without a block is harmless).
void fetchHeader(const SValue& v) {
  if (Value_Kind(&v) != KIND_STRING) return;
  uintptr_t header = reinterpret_cast<uintptr_t>(v.value.text) - MemoryManager::kHeaderSize;
  __builtin_prefetch(reinterpret_cast<const void*>(header));
}

}  // namespace

// Fetches the node two ahead and the text headers of the next one (itself fetched a turn before).
void MapTable::drainList(void (*each)(MapEntry& entry, void* context), void* context) {
  if (m_first) __builtin_prefetch(m_first->next);
  for (MapNode* n = m_first; n;) {
    MapNode* next = n->next;
    if (next) {
      __builtin_prefetch(next->next);
      fetchHeader(next->entry.key);
      fetchHeader(next->entry.value);
    }
    each(n->entry, context);
    freeNode(n);
    n = next;
  }
}

// Hands over a hash's first node and its twins.
void MapTable::drainHead(uintptr_t head, void (*each)(MapEntry& entry, void* context), void* context) {
  for (MapNode* n = nodeOf(head); n;) {
    MapNode* twin = n->twin;
    each(n->entry, context);
    freeNode(n);
    n = twin;
  }
}

namespace {

// The group heads of an index in the order of their nodes' addresses, by pages (a counting sort of the
// slot words, which reads no node); null when there is none or the block cannot be had.
uintptr_t* headsByAddress(const uintptr_t* slots, uint32_t slotCount, uint32_t* headCount) {
  uintptr_t low = UINTPTR_MAX, high = 0;
  uint32_t heads = 0;
  *headCount = 0;
  for (uint32_t i = 0; i < slotCount; ++i) {
    if (slots[i] <= kGone) continue;
    uintptr_t a = slots[i] & MapSlotWord::kAddressBits;
    low = a < low ? a : low;
    high = a > high ? a : high;
    ++heads;
  }
  if (heads == 0) return nullptr;
  int shift = 12;
  while (((high - low) >> shift) >= (uintptr_t{1} << 16)) ++shift;
  size_t pages = static_cast<size_t>((high - low) >> shift) + 1;
  auto* sorted = static_cast<uintptr_t*>(MemoryManager::TryAllocate(
      sizeof(uintptr_t) * heads + sizeof(uint32_t) * (pages + 1), __FILE__, __LINE__, false));
  if (!sorted) return nullptr;
  auto* start = reinterpret_cast<uint32_t*>(sorted + heads);
  std::memset(start, 0, sizeof(uint32_t) * (pages + 1));
  for (uint32_t i = 0; i < slotCount; ++i)
    if (slots[i] > kGone) ++start[(((slots[i] & MapSlotWord::kAddressBits) - low) >> shift) + 1];
  for (size_t p = 1; p <= pages; ++p) start[p] += start[p - 1];
  for (uint32_t i = 0; i < slotCount; ++i)
    if (slots[i] > kGone) sorted[start[((slots[i] & MapSlotWord::kAddressBits) - low) >> shift]++] = slots[i];
  *headCount = heads;
  return sorted;
}

// Indexes from this many slots are drained by address.
constexpr uint32_t kByAddressSlots = uint32_t{1} << 16;

}  // namespace

// A large table goes by its nodes' addresses: they were carved one after another, and their texts made
// beside them, so both are read as streams rather than at random.
bool MapTable::drainByAddress(void (*each)(MapEntry& entry, void* context), void* context) {
  uint32_t heads = 0;
  uintptr_t* sorted = headsByAddress(m_index->slots, m_index->slotMask + 1, &heads);
  if (!sorted) return heads == 0;
  // The nodes of one page come in no particular order: each is fetched some turns ahead, and its texts'
  // headers half as far ahead.
  constexpr uint32_t kAhead = 16;
  uint32_t i = 0;
  for (; i + kAhead < heads; ++i) {
    __builtin_prefetch(nodeOf(sorted[i + kAhead]));
    const MapNode* soon = nodeOf(sorted[i + kAhead / 2]);
    fetchHeader(soon->entry.key);
    fetchHeader(soon->entry.value);
    drainHead(sorted[i], each, context);
  }
  for (; i < heads; ++i) drainHead(sorted[i], each, context);
  MEM_FREE(sorted);
  return true;
}

// An indexed table goes by its slots, which name the scattered nodes without a walk from node to node (a
// large one by their addresses, above): each node is fetched some slots ahead of its turn, and its texts'
// headers half as far ahead.
void MapTable::Drain(void (*each)(MapEntry& entry, void* context), void* context) {
  bool byAddress =
      m_index && m_index->slotMask + 1 >= kByAddressSlots && byHashOnly() && drainByAddress(each, context);
  if (!m_index) {
    drainList(each, context);
  } else if (!byAddress) {
    const uintptr_t* slots = m_index->slots;
    uint32_t count = m_index->slotMask + 1;
    constexpr uint32_t kAhead = 16;
    uint32_t i = 0;
    for (; i + kAhead < count; ++i) {
      if (slots[i + kAhead] > kGone) __builtin_prefetch(nodeOf(slots[i + kAhead]));
      if (slots[i + kAhead / 2] > kGone) {
        const MapNode* soon = nodeOf(slots[i + kAhead / 2]);
        fetchHeader(soon->entry.key);
        fetchHeader(soon->entry.value);
      }
      if (slots[i] > kGone) drainHead(slots[i], each, context);
    }
    for (; i < count; ++i)
      if (slots[i] > kGone) drainHead(slots[i], each, context);
  }
  m_first = m_last = nullptr;
  m_count = 0;
  m_memo = nullptr;
  freeIndex();
}

void MapTable::freeIndex() {
  if (m_index) {
    MEM_FREE(m_index->slots);
    MEM_FREE(m_index->lastOf);
    MEM_FREE(m_index->occupied);
    MEM_FREE(m_index->order);
    delete m_index;
    m_index = nullptr;
  }
}

void MapTable::Reset() { freeNodes(); }

void MapTable::Swap(MapTable& other) {
  std::swap(m_first, other.m_first);
  std::swap(m_last, other.m_last);
  std::swap(m_count, other.m_count);
  std::swap(m_mask, other.m_mask);
  std::swap(m_index, other.m_index);
  m_memo = other.m_memo = nullptr;
}

uintptr_t* MapTable::freeSlotOf(const MapNode* node) const {
  uint32_t start = startOf(node->hash(), node->entry.key);
  uint32_t i = start;
  while (m_index->slots[i]) i = (i + 1) & m_index->slotMask;
  // Keys by blocks may crowd a real that no one has sought yet: it is placed again when first sought.
  if (((i - start) & m_index->slotMask) > MapSlotWord::kNearReach && placedByValue(node->entry.key) && !byBlocks())
    return nullptr;
  return &m_index->slots[i];
}

void MapTable::seekNear() const {
  m_index->nearKeys = true;
  if (!m_index->scattered) const_cast<MapTable*>(this)->indexList();
}

uintptr_t* MapTable::scatter(uint32_t hash) const {
  m_index->scattered = true;
  const_cast<MapTable*>(this)->indexList();
  return hashSlotOf(hash);
}

namespace {

inline constexpr size_t kHugePage = size_t{2} << 20;

// Zeroed slots; from 2 MB on, asked to lie in huge pages where they can (a probe reads a slot at random)
// before they are cleared.
uintptr_t* newSlots(uint32_t count) {
  size_t bytes = sizeof(uintptr_t) * count;
  if (bytes < kHugePage) return static_cast<uintptr_t*>(MEM_ALLOC(bytes));
  auto* slots = static_cast<uintptr_t*>(MEM_ALLOC_NOCLEAR(bytes));
  DS_AdviseHugePages(slots, bytes);
  std::memset(slots, 0, bytes);
  return slots;
}

}  // namespace

// The first index of a table holds too few nodes for one placed by value to land far.
static_assert(kMapSmallEntries <= static_cast<int32_t>(MapSlotWord::kNearReach));

void MapTable::indexList() {
  std::memset(m_index->slots, 0, sizeof(uintptr_t) * (m_index->slotMask + 1));
  m_index->slotsTaken = 0;
  // Twins are linked in iteration order, which is their insertion order within the group.
  for (MapNode* n = m_first; n; n = n->next) n->twin = nullptr;
  for (MapNode* n = m_first; n; n = n->next)
    enter(n, n->entry.key,
          placedByValue(n->entry.key)
                 ? nearSlotOf(startOf(n->hash(), n->entry.key), n->hash(), n->entry.key.value.bits)
                 : hashSlotOf(n->hash()));
}

MapNode* MapTable::NextWithHash(const MapNode* node) const {
  if (m_index) return node->twin;
  for (MapNode* n = node->next; n; n = n->next)
    if (n->hash() == node->hash()) return n;
  return nullptr;
}

// Moves a slot's word of the old slots into the new ones (a free slot or a deleted mark moves nothing);
// false when it would land far.
bool MapTable::moveHead(uintptr_t head) {
  if (head <= kGone) return true;
  uintptr_t* slot = freeSlotOf(nodeOf(head));
  if (!slot) return false;
  *slot = head;
  ++m_index->slotsTaken;
  return true;
}

void MapTable::rehash(uint32_t slotCount) {
  uintptr_t* old = m_index->slots;
  uint32_t oldCount = old ? m_index->slotMask + 1 : 0;
  m_index->slots = newSlots(slotCount);
  m_index->slotMask = slotCount - 1;
  m_index->slotsTaken = 0;
  if (!old) return indexList();
  // Each hash's first node moves with its twins; the deleted marks stay behind. The nodes lie scattered,
  // so each is fetched some slots ahead of its move, and its new slot half as far ahead.
  // The fetching loop stops kAhead short of the end; the rest moves without fetching.
  constexpr uint32_t kAhead = 16;
  // A node placed by value that would land far sends the whole index by hash.
  uint32_t i = 0;
  bool near = true;
  for (; near && i + kAhead < oldCount; ++i) {
    if (old[i + kAhead] > kGone) __builtin_prefetch(nodeOf(old[i + kAhead]));
    if (old[i + kAhead / 2] > kGone) {
      const MapNode* soon = nodeOf(old[i + kAhead / 2]);
      __builtin_prefetch(&m_index->slots[startOf(soon->hash(), soon->entry.key)], 1);
    }
    near = moveHead(old[i]);
  }
  for (; near && i < oldCount; ++i) near = moveHead(old[i]);
  MEM_FREE(old);
  if (!near) {
    m_index->scattered = true;
    indexList();
  }
}

void MapTable::enter(MapNode* node, const SValue& key, uintptr_t* slot) {
  if (*slot) return linkTwin(node, key, *slot);
  *slot = slotWord(node);
  ++m_index->slotsTaken;
}

[[gnu::noinline]] void MapTable::linkTwin(MapNode* node, const SValue& key, uintptr_t head) {
  MapNode* t = nodeOf(head);
  for (;; t = t->twin) {
    if (!m_index->repeats && MapKeysMatch(&t->entry.key, &key)) m_index->repeats = true;
    if (!t->twin) break;
  }
  t->twin = node;
}

void MapTable::buildIndex() {
  m_index = new Index;
  for (MapNode* n = m_first; n; n = n->next) m_index->bucketLast[BucketOf(n->hash())] = n;
  rehash(64);
}

namespace {

// The slots an index of a size may hold, first nodes and deleted marks together: half. Keys start in
// runs, consecutive whole numbers placed by value two slots apart and texts of one stem in a block of 16
// (MapSlotWord::blockStart); at half full such runs seldom meet, and the free slots between them end a
// search for an absent key within a line or two.
uint32_t slotLimit(uint32_t size) { return size / 2; }

// Whether a table of count entries keeps its bucket ends in arrays (at most 16 buckets an entry).
bool dense(int64_t count, uint32_t mask) { return (static_cast<int64_t>(mask) + 1) <= count * 16; }

}  // namespace

void MapTable::makeDense() {
  size_t buckets = static_cast<size_t>(m_mask) + 1;
  m_index->lastOf = static_cast<MapNode**>(MEM_ALLOC(sizeof(MapNode*) * buckets));
  m_index->occupied = static_cast<uint64_t*>(MEM_ALLOC(sizeof(uint64_t) * ((buckets + 63) / 64)));
  for (const auto& [bucket, node] : m_index->bucketLast) setLast(bucket, node);
  m_index->bucketLast.clear();
}

MapNode* MapTable::lastIn(uint32_t bucket) const {
  if (m_index->lastOf) return m_index->lastOf[bucket];
  auto it = m_index->bucketLast.find(bucket);
  return it == m_index->bucketLast.end() ? nullptr : it->second;
}

[[gnu::noinline]] void MapTable::setLastSparse(uint32_t bucket, MapNode* node) {
  if (node)
    m_index->bucketLast[bucket] = node;
  else
    m_index->bucketLast.erase(bucket);
}

inline void MapTable::setLast(uint32_t bucket, MapNode* node) {
  if (!m_index->lastOf) return setLastSparse(bucket, node);
  m_index->lastOf[bucket] = node;
  uint64_t bit = uint64_t{1} << (bucket & 63);
  if (node)
    m_index->occupied[bucket >> 6] |= bit;
  else
    m_index->occupied[bucket >> 6] &= ~bit;
}

[[gnu::noinline]] MapNode* MapTable::placeSparse(uint32_t bucket) const {
  if (!m_index) {
    MapNode* n = m_last;
    while (n && BucketOf(n->hash()) > bucket) n = n->prev;
    return n;
  }
  const auto& last = m_index->bucketLast;
  auto it = last.upper_bound(bucket);
  return it == last.begin() ? nullptr : std::prev(it)->second;
}

// The nearest non-empty bucket at or below this one in the arrays: the bits under this bucket's in its
// word, then whole words.
MapNode* MapTable::placeDense(uint32_t bucket) const {
  int64_t word = bucket >> 6;
  uint64_t below = m_index->occupied[word] & ((uint64_t{1} << (bucket & 63)) - 1);
  while (!below && --word >= 0) below = m_index->occupied[word];
  if (!below) return nullptr;
  return m_index->lastOf[word * 64 + 63 - __builtin_clzll(below)];
}

void MapTable::makeRoom() {
  if (!m_index && m_count >= kMapSmallEntries) buildIndex();
  if (!m_index) return;
  if (!m_index->lastOf && dense(m_count + 1, m_mask)) makeDense();
  uint32_t size = m_index->slotMask + 1;
  if (m_index->slotsTaken + 1 > slotLimit(size)) {
    rehash(static_cast<uint64_t>(m_count + 1) * 2 > size ? size * 2 : size);
    size = m_index->slotMask + 1;
  }
  // Slots before the next rehash, and entries before the bucket ends move into the arrays.
  uint32_t limit = slotLimit(size);
  uint32_t room = limit > m_index->slotsTaken ? limit - m_index->slotsTaken : 1;
  if (!m_index->lastOf) {
    int64_t denseAt = (static_cast<int64_t>(m_mask) + 1 + 15) / 16 - 1;
    room = static_cast<uint32_t>(std::min<int64_t>(room, denseAt - m_count));
  }
  m_index->room = room;
}

MapNode* MapTable::AppendAt(uint32_t hash, const SValue& key, uintptr_t* slot) {
  m_memo = nullptr;
  MapNode* node = newNode(key);
  node->twin = nullptr;
  node->entry.key.extra = hash;
  node->entry.value = SValue{};
  uint32_t bucket = BucketOf(hash);
  MapNode* after = placeFor(bucket);
  node->prev = after;
  node->next = after ? after->next : m_first;
  if (node->next)
    node->next->prev = node;
  else
    m_last = node;
  if (after)
    after->next = node;
  else
    m_first = node;
  ++m_count;
  if (m_index) {
    noteChange();
    --m_index->room;
    setLast(bucket, node);
    enter(node, key, slot);
  }
  return node;
}

void MapTable::RemoveAt(MapNode* node, uintptr_t* slot) {
  m_memo = nullptr;
  if (m_index) {
    noteChange();
    if (m_index->cursor == node) m_index->cursor = nullptr;
    if (nodeOf(*slot) == node) {
      *slot = node->twin ? slotWord(node->twin) : kGone;
    } else {
      MapNode* t = nodeOf(*slot);
      while (t->twin != node) t = t->twin;
      t->twin = node->twin;
    }
    uint32_t bucket = BucketOf(node->hash());
    if (lastIn(bucket) == node)
      setLast(bucket, node->prev && BucketOf(node->prev->hash()) == bucket ? node->prev : nullptr);
  }
  if (node->prev)
    node->prev->next = node->next;
  else
    m_first = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    m_last = node->prev;
  --m_count;
  freeNode(node);
}
