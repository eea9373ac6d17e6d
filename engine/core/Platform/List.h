// List<T>: a set-like vector of pointers. Each pointer is held at most once, in order of first addition;
// the storage doubles when full, comes from the tracking allocator and never shrinks.
#pragma once
#include <cstdint>

#include "engine/core/Platform/MemoryManager.h"

template <typename T>
class List {
 public:
  // The capacity is allocated on the first Add; a capacity below 1 starts at kDefaultCapacity.
  explicit List(int32_t capacity = kDefaultCapacity)
      : m_capacity(capacity > 0 ? capacity : kDefaultCapacity) {}
  ~List() { MEM_FREE(m_items); }
  List(const List&) = delete;
  List& operator=(const List&) = delete;

  static constexpr int32_t kDefaultCapacity = 32;

  // Appends the item unless it is already listed; returns its index either way.
  int32_t Add(T* item) {
    if (!m_items) {
      MemoryManager::ResizeRef(m_items, sizeof(T*) * static_cast<size_t>(m_capacity), __FILE__, __LINE__);
    } else if (m_count == m_capacity) {
      // The list grows when full even when the item turns out to be listed already.
      m_capacity *= 2;
      MemoryManager::ResizeRef(m_items, sizeof(T*) * static_cast<size_t>(m_capacity), __FILE__, __LINE__);
    }
    int32_t at = IndexOf(item);
    if (at >= 0) return at;
    m_items[m_count] = item;
    return m_count++;
  }

  // The index of the item, or -1.
  int32_t IndexOf(const T* item) const {
    for (int32_t i = 0; i < m_count; ++i)
      if (m_items[i] == item) return i;
    return -1;
  }
  bool Contains(const T* item) const { return IndexOf(item) >= 0; }

  // Removes the item, keeping the order of the others; false when it is not listed.
  bool Remove(const T* item) {
    int32_t at = IndexOf(item);
    if (at < 0) return false;
    for (int32_t i = at + 1; i < m_count; ++i) m_items[i - 1] = m_items[i];
    m_items[--m_count] = nullptr;
    return true;
  }

  // Empties the list; the storage is kept.
  void Clear() { m_count = 0; }

  int32_t GetCount() const { return m_count; }
  int32_t GetCapacity() const { return m_capacity; }
  // The item at index, or null outside 0 .. count - 1.
  T* Get(int32_t index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }
  // Unchecked access; index must be below the count.
  T* operator[](int32_t index) const { return m_items[index]; }

 private:
  T** m_items = nullptr;
  int32_t m_capacity;
  int32_t m_count = 0;
};
