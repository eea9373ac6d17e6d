// NameIndex: names to non-negative positions of a table its owner keeps, in one flat open-addressed
// table (linear probing) of {full hash, position}. It holds no text: a probe asks the owner for the name
// at a position, so names stay where the owner keeps them. Finding a name takes constant time on average;
// the table doubles when it is half full. Positions are only added, or all forgotten at once.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

class NameIndex {
 public:
  // What a lookup met besides its answer: whether a position's name no longer hashes to what it was
  // indexed under (the owner renamed or emptied it behind the index).
  struct Probe {
    int32_t position = -1;
    bool stale = false;
  };

  static uint32_t Hash(const char* name, size_t length) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
      h ^= static_cast<unsigned char>(name[i]);
      h *= 16777619u;
    }
    return h;
  }
  static uint32_t Hash(const char* name) { return Hash(name, std::strlen(name)); }
  // Hash(name) in the same pass that measures name: length receives its byte count.
  static uint32_t HashText(const char* name, size_t* length) {
    uint32_t h = 2166136261u;
    size_t n = 0;
    for (; name[n]; ++n) {
      h ^= static_cast<unsigned char>(name[n]);
      h *= 16777619u;
    }
    *length = n;
    return h;
  }

  // The position indexed under the first length bytes of name whose name matches (match(owner,
  // position, name, length)), or -1.
  template <typename Match>
  Probe Find(const char* name, size_t length, Match match, const void* owner) const {
    if (m_slots.empty()) return Probe{};
    return FindHashed(name, length, Hash(name, length), match, owner);
  }
  // Find for a caller that asks several indexes for one name: h is Hash(name, length).
  template <typename Match>
  Probe FindHashed(const char* name, size_t length, uint32_t h, Match match, const void* owner) const {
    Probe probe;
    if (m_slots.empty()) return probe;
    for (uint32_t i = h & m_mask;; i = (i + 1) & m_mask) {
      const Slot& s = m_slots[i];
      if (s.position < 0) return probe;
      if (s.hash != h) continue;
      if (match(owner, s.position, name, length)) {
        probe.position = s.position;
        return probe;
      }
      probe.stale = true;  // a different name under the same full hash: renamed, or a rare collision
    }
  }

  // Indexes position under the first length bytes of name. When a position is already indexed under an
  // equal name (match), it stays (keepFirst) or gives way to the new one.
  template <typename Match>
  void Insert(const char* name, size_t length, int32_t position, bool keepFirst, Match match, const void* owner) {
    if ((m_used + 1) * 2 > static_cast<int32_t>(m_slots.size())) grow();
    uint32_t h = Hash(name, length);
    for (uint32_t i = h & m_mask;; i = (i + 1) & m_mask) {
      Slot& s = m_slots[i];
      if (s.position < 0) {
        s = Slot{h, position};
        ++m_used;
        return;
      }
      if (s.hash == h && match(owner, s.position, name, length)) {
        if (!keepFirst) s.position = position;
        return;
      }
    }
  }

  // Forgets every position and gives the room back.
  void Clear() {
    std::vector<Slot>().swap(m_slots);
    m_mask = 0;
    m_used = 0;
  }
  int32_t Count() const { return m_used; }

  // The usual match: the owner's whole name at the position equals the first length bytes of name.
  static bool Equal(const char* own, const char* name, size_t length) {
    return own && std::strncmp(own, name, length) == 0 && own[length] == '\0';
  }

 private:
  struct Slot {
    uint32_t hash;
    int32_t position;  // -1: free
  };

  void grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    size_t size = old.empty() ? 64 : old.size() * 2;
    m_slots.assign(size, Slot{0, -1});
    m_mask = static_cast<uint32_t>(size - 1);
    for (const Slot& s : old) {
      if (s.position < 0) continue;
      uint32_t i = s.hash & m_mask;
      while (m_slots[i].position >= 0) i = (i + 1) & m_mask;
      m_slots[i] = s;
    }
  }

  std::vector<Slot> m_slots;
  uint32_t m_mask = 0;
  int32_t m_used = 0;
};
