// CDS_Queue: the script queue, live values in slots head .. tail - 1 of one block.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

class CDS_Queue {
 public:
  CDS_Queue() = default;
  virtual ~CDS_Queue();
  CDS_Queue(const CDS_Queue&) = delete;
  CDS_Queue& operator=(const CDS_Queue&) = delete;

  // Copies the value into slot tail (the block grows to tail + 16 slots when full).
  void Enqueue(const SValue* value);
  // Gives the slot of the value removed from the head (it keeps the value until overwritten), or null.
  // Once head is past 16 and past half of tail, the live values move down to slot 0.
  SValue* Dequeue();
  SValue* Head();
  SValue* Tail();
  bool Empty() const { return tail == head; }
  int32_t Size() const { return tail - head; }
  // Releases every slot; tail, head and capacity become 0, the block is kept.
  void Clear();
  // Becomes a copy of other, slot for slot (null other: Clear).
  void Copy(const CDS_Queue* other);
  void WriteToString(char** out) const;
  bool ReadFromString(const char* text);

  // Invariant: 0 <= head <= tail <= capacity.
  int32_t tail = 0;      // slot of the next value to enqueue
  int32_t head = 0;      // slot of the next value to dequeue
  int32_t capacity = 0;  // slots of items
  SValue* items = nullptr;
};
