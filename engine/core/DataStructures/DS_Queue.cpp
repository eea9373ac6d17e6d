#include "engine/core/DataStructures/DS_Queue.h"

#include <cstring>

#include "engine/core/DataStructures/DS_Internal.h"

CDS_Queue::~CDS_Queue() { DS_FreeSlots(items, capacity); }

void CDS_Queue::Enqueue(const SValue* value) {
  // A real into a slot that holds no block is its bits, as the copy below would give.
  if (Value_Kind(value) == KIND_REAL && tail < capacity && !Value_KindHoldsBlock(Value_Kind(&items[tail]))) {
    SValue* slot = &items[tail++];
    slot->value.bits = value->value.bits;
    slot->kind = value->kind;
    return;
  }
  SValue copy = {};
  Value_Copy(&copy, value);
  if (tail == capacity) {
    DS_GrowSlots(items, static_cast<int64_t>(tail) + 16);
    capacity = tail + 16;
  }
  SValue* slot = &items[tail++];
  Value_Free(slot);
  slot->value = copy.value;
  slot->kind = copy.kind;
}

SValue* CDS_Queue::Dequeue() {
  if (head == tail) return nullptr;
  int32_t taken = head++;
  if (head > 16 && head > tail / 2) {
    // Live values move down to slot 0; head > tail / 2 keeps the target below the slot just taken.
    // The values left in the target slots are released first and the vacated slots end as real 0, so
    // every slot owns what it holds.
    int32_t live = tail - head;
    for (int32_t i = 0; i < live; ++i) DS_ReleaseSlot(&items[i]);
    std::memcpy(static_cast<void*>(items), &items[head], sizeof(SValue) * static_cast<size_t>(live));
    for (int32_t i = head; i < tail; ++i) {
      items[i].value.bits = 0;
      items[i].kind = KIND_REAL;
    }
    tail = live;
    head = 0;
  }
  return &items[taken];
}

SValue* CDS_Queue::Head() { return head < tail ? &items[head] : nullptr; }

SValue* CDS_Queue::Tail() { return head < tail ? &items[tail - 1] : nullptr; }

void CDS_Queue::Clear() {
  for (int32_t i = 0; i < capacity; ++i) DS_ReleaseSlot(&items[i]);
  tail = 0;
  head = 0;
  capacity = 0;
}

void CDS_Queue::Copy(const CDS_Queue* other) {
  if (other == this) return;
  Clear();
  if (!other || other->capacity <= 0) return;
  DS_GrowSlots(items, other->capacity);
  for (int32_t i = 0; i < other->capacity; ++i) Value_Copy(&items[i], &other->items[i]);
  tail = other->tail;
  head = other->head;
  capacity = other->capacity;
}
