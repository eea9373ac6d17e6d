// NameMemo: identifiers compiled before and what each named (a resource kind and slot, a constant, or a
// variable id), so that a name met again is answered by one probe. It keeps its own copies of the names;
// its owner checks each answer against the tables before trusting it and forgets them all when the
// tables change in a way an answer cannot notice.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Platform/NameIndex.h"

class NameMemo {
 public:
  static constexpr int32_t kConstant = -1;  // slot: the constant's entry
  static constexpr int32_t kNone = -2;      // no resource or constant: variable holds the variable id
  struct Answer {
    int32_t kind = kNone;  // a resource kind's position in resolution order, or kConstant / kNone
    int32_t slot = -1;
    int32_t variable = -1;
  };

  // The answer recorded for the first length bytes of name (h: NameIndex::Hash of them), or null.
  Answer* Find(const char* name, size_t length, uint32_t h) {
    int32_t at = m_index.FindHashed(name, length, h, named, this).position;
    return at < 0 ? nullptr : &m_entries[static_cast<size_t>(at)].answer;
  }
  // Records the answer for a name Find did not know; past kMaxNames names the memo starts again.
  void Add(const char* name, size_t length, const Answer& answer) {
    if (m_entries.size() >= kMaxNames) Clear();
    m_entries.push_back(Entry{static_cast<uint32_t>(m_text.size()), static_cast<uint32_t>(length), answer});
    m_text.append(name, length);
    m_index.Insert(name, length, static_cast<int32_t>(m_entries.size() - 1), true, named, this);
  }
  void Clear() {
    if (m_entries.empty()) return;
    m_index.Clear();
    m_entries.clear();
    m_text.clear();
  }

 private:
  static constexpr size_t kMaxNames = size_t{1} << 16;
  struct Entry {
    uint32_t text;  // where the name starts in m_text
    uint32_t length;
    Answer answer;
  };

  static bool named(const void* owner, int32_t position, const char* name, size_t length) {
    const auto* memo = static_cast<const NameMemo*>(owner);
    const Entry& e = memo->m_entries[static_cast<size_t>(position)];
    return e.length == length && std::memcmp(memo->m_text.data() + e.text, name, length) == 0;
  }

  NameIndex m_index;
  std::vector<Entry> m_entries;
  std::string m_text;
};
