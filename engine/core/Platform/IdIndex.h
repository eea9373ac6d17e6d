// IdIndex<V>: integer keys to a value and a count, in one flat open-addressed table (linear probing,
// backward-shift removal, no tombstones). Finding, adding and removing a key take constant time on
// average whatever the number of keys; the table doubles when it is half full and never shrinks.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/Platform/MemoryManager.h"

template <typename V>
class IdIndex {
 public:
  struct Entry {
    int32_t key;
    int32_t count;  // 0: the slot is free
    V value;
  };

  IdIndex() = default;
  ~IdIndex() { std::free(m_slots); }
  IdIndex(const IdIndex&) = delete;
  IdIndex& operator=(const IdIndex&) = delete;

  // The key's entry, or null.
  Entry* Find(int32_t key) const {
    if (!m_slots) return nullptr;
    for (uint32_t i = slotOf(key);; i = (i + 1) & m_mask) {
      Entry& e = m_slots[i];
      if (e.count == 0) return nullptr;
      if (e.key == key) return &e;
    }
  }

  // The key's entry, made with count 0 and a value-initialised value when it is new.
  Entry* FindOrAdd(int32_t key) {
    if ((m_used + 1) * 2 > m_mask + 1) grow();
    for (uint32_t i = slotOf(key);; i = (i + 1) & m_mask) {
      Entry& e = m_slots[i];
      if (e.count == 0) {
        e.key = key;
        e.value = V{};
        ++m_used;
        return &e;  // the caller sets count to 1 or more; a count left at 0 frees the slot again
      }
      if (e.key == key) return &e;
    }
  }

  // The count of keys held.
  uint32_t Count() const { return m_used; }

  // Makes room for `more` keys beyond those held, so that adding them does not grow the table step by
  // step (each step moving every key again).
  void Reserve(uint32_t more) {
    uint64_t needed = (static_cast<uint64_t>(m_used) + more) * 2;
    uint64_t size = m_slots ? m_mask + 1 : 64;
    while (size < needed) size *= 2;
    if (size > (uint64_t{1} << 31)) return;  // beyond any table a program could fill
    if (!m_slots || size > m_mask + 1) growTo(static_cast<uint32_t>(size));
  }

  // Starts fetching the slot where the key would be found or added, for a caller that knows which keys
  // come next (ids are handed out one after another); it changes nothing.
  void Prefetch(int32_t key) const {
    if (m_slots) MemoryManager::PrefetchForWrite(&m_slots[slotOf(key)]);
  }

  // Frees an entry of this table, moving later entries of the run back into the gap.
  void Remove(Entry* entry) {
    uint32_t hole = static_cast<uint32_t>(entry - m_slots);
    m_slots[hole].count = 0;
    --m_used;
    for (uint32_t i = (hole + 1) & m_mask; m_slots[i].count != 0; i = (i + 1) & m_mask) {
      uint32_t home = slotOf(m_slots[i].key);
      // The entry may move to the hole when its home slot is not in the cyclic range (hole, i].
      bool between = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
      if (between) continue;
      m_slots[hole] = m_slots[i];
      m_slots[i].count = 0;
      hole = i;
    }
  }

  void Clear() {
    if (m_slots) std::memset(m_slots, 0, sizeof(Entry) * (m_mask + 1));
    m_used = 0;
  }

 private:
  // Keys folded onto themselves by shifted copies, on even slots: a run of consecutive keys (ids are
  // handed out one after another) lands on neighbouring even slots with a free slot between each, so a
  // removal finds the end of its run at once, while keys that differ only in high bits still spread.
  uint32_t slotOf(int32_t key) const {
    uint32_t k = static_cast<uint32_t>(key);
    return ((k ^ (k >> 11) ^ (k >> 22)) << 1) & m_mask;
  }

  // Out of line, so that FindOrAdd's common path saves no registers for it.
  [[gnu::noinline]] void grow() { growTo(m_slots ? (m_mask + 1) * 2 : 64); }

  void growTo(uint32_t size) {
    uint32_t oldSize = m_slots ? m_mask + 1 : 0;
    Entry* old = m_slots;
    m_slots = static_cast<Entry*>(std::calloc(size, sizeof(Entry)));
    if (!m_slots) MemoryManager::OutOfMemory();
    m_mask = size - 1;
    m_used = 0;
    for (uint32_t i = 0; i < oldSize; ++i) {
      if (old[i].count == 0) continue;
      Entry* e = FindOrAdd(old[i].key);
      *e = old[i];
    }
    std::free(old);
  }

  Entry* m_slots = nullptr;
  uint32_t m_mask = 0;
  uint32_t m_used = 0;
};
