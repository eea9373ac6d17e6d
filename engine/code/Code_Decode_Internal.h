// What the bytecode checker hands the decoder's passes: the types on the stack where an instruction
// starts, and the numbering of a code's locals.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory_resource>
#include <vector>

#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace code_decode {

// The types on the stack where an instruction starts: up to kInline entries in the object itself (a
// compiled code's stack is a few values deep), on the heap beyond that, so that recording and copying a
// state makes no call to the allocator.
class TypeStack {
 public:
  TypeStack() = default;
  TypeStack(const TypeStack& other) { append(other); }
  TypeStack& operator=(const TypeStack& other) {
    if (this != &other) {
      m_size = 0;
      append(other);
    }
    return *this;
  }
  ~TypeStack() {
    if (m_data != m_inline) std::free(m_data);
  }

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  uint8_t& operator[](size_t i) { return m_data[i]; }
  uint8_t operator[](size_t i) const { return m_data[i]; }
  uint8_t& back() { return m_data[m_size - 1]; }
  uint8_t back() const { return m_data[m_size - 1]; }
  const uint8_t* begin() const { return m_data; }
  const uint8_t* end() const { return m_data + m_size; }
  void push_back(uint8_t t) {
    if (m_size == m_capacity) reserve(m_capacity * 2);
    m_data[m_size++] = t;
  }
  void pop_back() { --m_size; }
  bool operator==(const TypeStack& other) const {
    return m_size == other.m_size && std::memcmp(m_data, other.m_data, m_size) == 0;
  }
  bool operator!=(const TypeStack& other) const { return !(*this == other); }

 private:
  static constexpr uint32_t kInline = 48;

  void append(const TypeStack& other) {
    if (m_size == 0 && other.m_size <= kInline && m_data == m_inline) {
      // A short stack is copied as the whole inline room, a fixed size the compiler copies in place:
      // the other's room holds at least kInline bytes, inline or on the heap.
      std::memcpy(m_inline, other.m_data, kInline);
      m_size = other.m_size;
      return;
    }
    if (m_size + other.m_size > m_capacity) reserve(m_size + other.m_size);
    std::memcpy(m_data + m_size, other.m_data, other.m_size);
    m_size += other.m_size;
  }
  void reserve(size_t capacity) {
    auto* data = static_cast<uint8_t*>(std::malloc(capacity));
    if (!data) MemoryManager::OutOfMemory();
    std::memcpy(data, m_data, m_size);
    if (m_data != m_inline) std::free(m_data);
    m_data = data;
    m_capacity = static_cast<uint32_t>(capacity);
  }

  uint8_t* m_data = m_inline;
  uint32_t m_size = 0;
  uint32_t m_capacity = kInline;
  uint8_t m_inline[kInline];
};

// The slot of the local with this id, numbered in the order locals are first met.
inline int32_t LocalSlot(std::pmr::vector<int32_t>& locals, VMProgram* program, int32_t id) {
  for (size_t i = 0; i < locals.size(); ++i)
    if (locals[i] == id) return static_cast<int32_t>(i);
  locals.push_back(id);
  program->localCount = static_cast<int32_t>(locals.size());
  return program->localCount - 1;
}

// Turns runs of a checked code's instructions into the loop's fused forms. states: per instruction, the
// types on the stack where it starts (null where no path reaches it); room: for the passes' tables.
void FuseInstructions(VMProgram* program, const std::pmr::vector<TypeStack*>& states,
                      std::pmr::vector<int32_t>& locals, std::pmr::memory_resource* room);

// The `local = argumentN` stores of a code that may leave their locals as the arguments' slots, found in the
// ops as the checker left them, and the pushes with an index of those locals (each with its store's place).
// See Code_Decode_Alias.cpp for what the code must keep to.
struct AliasCandidates {
  static constexpr int32_t kMostStores = 4;
  static constexpr int32_t kMostReads = 16;
  int32_t stores[kMostStores];
  int32_t reads[kMostReads];
  int8_t readOf[kMostReads];
  int32_t storeCount = 0;
  int32_t readCount = 0;
};
void FindAliasCandidates(const VMProgram* program, AliasCandidates* found);
// After fusing: marks the candidates' stores (K_ARGUMENT_ALIAS, VM_ARGUMENT_ALIASED) where each became a
// K_ARGUMENT_TO_LOCAL and each push with an index a K_PUSH_LOCAL by the local's slot.
void MarkAliasedLocals(VMProgram* program, const AliasCandidates& found);

}  // namespace code_decode
