// CDS_Stack: the script stack, values stored inline in one block of slots.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

class CDS_Stack {
 public:
  CDS_Stack() = default;
  virtual ~CDS_Stack();
  CDS_Stack(const CDS_Stack&) = delete;
  CDS_Stack& operator=(const CDS_Stack&) = delete;

  // Copies the value onto the top (the block grows by 16 slots when full).
  void Push(const SValue* value);
  // Removes the top and gives its slot, which keeps the value until overwritten; null when empty.
  SValue* Pop();
  SValue* Top();
  bool Empty() const { return count == 0; }
  int32_t Size() const { return count; }
  // Releases every slot; count and capacity become 0, the block is kept.
  void Clear();
  // Becomes a copy of other, slot for slot (null other: Clear).
  void Copy(const CDS_Stack* other);
  // The text form (a new block the caller frees); reading gives false and leaves the stack as it was
  // for a text that is not a stack's.
  void WriteToString(char** out) const;
  bool ReadFromString(const char* text);

  int32_t count = 0;     // values held
  int32_t capacity = 0;  // slots that may hold values (live or left over)
  SValue* items = nullptr;
};
