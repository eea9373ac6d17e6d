#include "engine/core/DataStructures/DS_MapTable.h"

#include <cstring>
#include <utility>

#include "engine/core/Platform/MemoryManager.h"

namespace {

MapNode* const kGone = reinterpret_cast<MapNode*>(uintptr_t{1});

uint32_t slotStart(uint32_t hash, uint32_t slotMask) { return (hash * 0x9E3779B1u) & slotMask; }

}  // namespace

MapTable::MapTable(int32_t bucketCount) : m_mask(static_cast<uint32_t>(bucketCount - 1)) {}

MapTable::~MapTable() { freeNodes(); }

void MapTable::freeNodes() {
  for (MapNode* n = m_first; n;) {
    MapNode* next = n->next;
    MemoryManager::ReleaseSmallOf<sizeof(MapNode)>(n);
    n = next;
  }
  m_first = m_last = nullptr;
  m_count = 0;
  if (m_index) {
    MEM_FREE(m_index->slots);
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
}

MapNode** MapTable::slotOf(uint32_t hash) const {
  for (uint32_t i = slotStart(hash, m_index->slotMask);; i = (i + 1) & m_index->slotMask) {
    MapNode* s = m_index->slots[i];
    if (!s || (s != kGone && s->hash == hash)) return &m_index->slots[i];
  }
}

MapNode* MapTable::FirstWithHash(uint32_t hash) const {
  if (m_index) return *slotOf(hash);
  for (MapNode* n = m_first; n; n = n->next)
    if (n->hash == hash) return n;
  return nullptr;
}

MapNode* MapTable::NextWithHash(const MapNode* node) const {
  if (m_index) return node->twin;
  for (MapNode* n = node->next; n; n = n->next)
    if (n->hash == node->hash) return n;
  return nullptr;
}

void MapTable::rehash(uint32_t slotCount) {
  MEM_FREE(m_index->slots);
  m_index->slots = static_cast<MapNode**>(MEM_ALLOC(sizeof(MapNode*) * slotCount));
  m_index->slotMask = slotCount - 1;
  m_index->slotsTaken = 0;
  // Twins are relinked in iteration order, which is their insertion order within the hash.
  for (MapNode* n = m_first; n; n = n->next) n->twin = nullptr;
  for (MapNode* n = m_first; n; n = n->next) indexNode(n);
}

// Enters a node that is already in the list; it becomes the last node with its hash.
void MapTable::indexNode(MapNode* node) {
  MapNode** slot = slotOf(node->hash);
  if (!*slot) {
    *slot = node;
    ++m_index->slotsTaken;
    return;
  }
  MapNode* t = *slot;
  while (t->twin) t = t->twin;
  t->twin = node;
}

void MapTable::buildIndex() {
  m_index = new Index;
  for (MapNode* n = m_first; n; n = n->next) m_index->bucketLast[BucketOf(n->hash)] = n;
  rehash(64);
}

MapNode* MapTable::placeFor(uint32_t bucket) const {
  if (!m_index) {
    MapNode* n = m_last;
    while (n && BucketOf(n->hash) > bucket) n = n->prev;
    return n;
  }
  const auto& last = m_index->bucketLast;
  auto it = last.upper_bound(bucket);
  return it == last.begin() ? nullptr : std::prev(it)->second;
}

MapNode* MapTable::Append(uint32_t hash) {
  if (!m_index && m_count >= kMapSmallEntries) buildIndex();
  if (m_index && (m_index->slotsTaken + 1) * 2 > m_index->slotMask + 1) {
    uint32_t size = m_index->slotMask + 1;
    rehash(static_cast<uint32_t>(m_count + 1) * 4 > size ? size * 2 : size);
  }
  auto* node = static_cast<MapNode*>(MemoryManager::AllocateSmallOf<sizeof(MapNode)>());
  std::memset(node, 0, sizeof *node);
  node->hash = hash;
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
    m_index->bucketLast[bucket] = node;
    indexNode(node);
  }
  return node;
}

void MapTable::Remove(MapNode* node) {
  if (m_index) {
    MapNode** slot = slotOf(node->hash);
    if (*slot == node) {
      *slot = node->twin ? node->twin : kGone;
    } else {
      MapNode* t = *slot;
      while (t->twin != node) t = t->twin;
      t->twin = node->twin;
    }
    uint32_t bucket = BucketOf(node->hash);
    auto it = m_index->bucketLast.find(bucket);
    if (it->second == node) {
      if (node->prev && BucketOf(node->prev->hash) == bucket)
        it->second = node->prev;
      else
        m_index->bucketLast.erase(it);
    }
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
  MemoryManager::ReleaseSmallOf<sizeof(MapNode)>(node);
}
