// The cARRAY family: growable arrays with a length, their storage from the tracking allocator.
//   cARRAY_CLASS<T>            pointers to owned objects (deleted when released)
//   cARRAY_CLASS_NO_DELETE<T>  pointers to objects owned elsewhere
//   cARRAY_MEMORY              pointers to owned memory blocks (only tracked blocks are released, so
//                              entries may point into other storage such as the loaded data file)
//   cARRAY_STRUCTURE<T>        plain values stored in place
// Storage never shrinks and fresh slots read as zero. Shrinking to a non-zero length neither releases nor
// clears the entries beyond it: they stay held by the array and come back when it grows again, and
// SetLength(0) (or destruction) releases every entry the storage holds.
#pragma once
#include <cstdint>
#include <type_traits>

#include "engine/core/Platform/MemoryManager.h"

// Release policies of the family: what happens to an entry the array lets go of.
template <typename T>
struct cARRAY_DISPOSE_DELETE {
  static void Dispose(T* entry) { delete entry; }
};
struct cARRAY_DISPOSE_NONE {
  template <typename E>
  static void Dispose(const E&) {}
};
struct cARRAY_DISPOSE_RELEASE {
  static void Dispose(char* entry) {
    if (MemoryManager::IsTracked(entry)) MEM_FREE(entry);
  }
};

template <typename E, typename Policy>
class cARRAY_BASE {
 public:
  cARRAY_BASE() = default;
  ~cARRAY_BASE() { SetLength(0); }
  cARRAY_BASE(const cARRAY_BASE&) = delete;
  cARRAY_BASE& operator=(const cARRAY_BASE&) = delete;

  int32_t GetLength() const { return m_length; }
  E* GetData() const { return m_array; }

  // Resizes to n entries. n > 0: storage grows as needed (new entries zero), entries beyond a smaller n
  // are kept as they are. n == 0: every entry the storage holds is released and the storage freed.
  // A negative n changes nothing.
  void SetLength(int32_t n) {
    if (n < 0) return;
    if (n == 0) {
      releaseAll();
      return;
    }
    MemoryManager::ResizeRef(m_array, sizeof(E) * static_cast<size_t>(n), __FILE__, __LINE__);
    m_length = n;
  }

  // The entry at index, or a zero entry outside 0 .. length - 1.
  E Get(int32_t index) const { return index >= 0 && index < m_length ? m_array[index] : E{}; }
  // Stores value at index (the previous entry is not released); false outside 0 .. length - 1.
  bool Set(int32_t index, E value) {
    if (index < 0 || index >= m_length) return false;
    m_array[index] = value;
    return true;
  }
  // Unchecked access; index must be below the length.
  E& operator[](int32_t index) { return m_array[index]; }
  const E& operator[](int32_t index) const { return m_array[index]; }

  // Grows the length by one, moves the entries from index on up by one and stores value at index.
  // An entry held beyond the old length in that slot is released first. False (nothing changes) unless
  // 0 <= index <= length.
  bool InsertAt(int32_t index, E value) {
    if (index < 0 || index > m_length) return false;
    int32_t old = m_length;
    if constexpr (kOwnsEntries) {
      if (capacity() > old) Policy::Dispose(m_array[old]);
    }
    SetLength(old + 1);
    for (int32_t i = old; i > index; --i) m_array[i] = m_array[i - 1];
    m_array[index] = value;
    return true;
  }

  // Releases the entry at index, moves the entries after it down by one and shortens the length by one;
  // the slot vacated at the end reads zero. False (nothing changes) unless 0 <= index < length.
  bool DeleteAt(int32_t index) {
    if (index < 0 || index >= m_length) return false;
    Policy::Dispose(m_array[index]);
    for (int32_t i = index + 1; i < m_length; ++i) m_array[i - 1] = m_array[i];
    --m_length;
    m_array[m_length] = E{};
    return true;
  }

 protected:
  int32_t m_length = 0;
  E* m_array = nullptr;

 private:
  static constexpr bool kOwnsEntries = !std::is_same_v<Policy, cARRAY_DISPOSE_NONE>;

  // Slots in the storage: every slot ever inside the length (the storage grows to exact sizes).
  int32_t capacity() const {
    return static_cast<int32_t>(MemoryManager::BlockSize(m_array) / sizeof(E));
  }
  void releaseAll() {
    if constexpr (kOwnsEntries) {
      int32_t slots = capacity();
      for (int32_t i = 0; i < slots; ++i) {
        if (m_array[i]) Policy::Dispose(m_array[i]);
      }
    }
    MEM_FREE(m_array);
    m_array = nullptr;
    m_length = 0;
  }
};

template <typename T>
class cARRAY_CLASS : public cARRAY_BASE<T*, cARRAY_DISPOSE_DELETE<T>> {};

template <typename T>
class cARRAY_CLASS_NO_DELETE : public cARRAY_BASE<T*, cARRAY_DISPOSE_NONE> {};

class cARRAY_MEMORY : public cARRAY_BASE<char*, cARRAY_DISPOSE_RELEASE> {};

template <typename T>
class cARRAY_STRUCTURE : public cARRAY_BASE<T, cARRAY_DISPOSE_NONE> {
  static_assert(std::is_trivially_copyable_v<T>, "cARRAY_STRUCTURE holds plain values");
};
