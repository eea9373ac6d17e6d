// CDS_List: the script list, values stored inline in one block of slots. A list owns the maps and
// lists that its marked values name (DS_IsMarked): clearing or destroying it destroys them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/Base/Value.h"
#include "engine/core/DataStructures/DS_Internal.h"

class CDS_List {
 public:
  CDS_List() = default;
  // Clears (destroying owned structures) and frees the block.
  virtual ~CDS_List();
  // Lists live in the tracking allocator's small-block pool, which only the main thread uses.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;

  // Appends a copy (the block grows by 16 slots below 128, by capacity / 8 from there).
  void Add(const SValue* value);
  // Add of a real, written inline while the block has a free slot that holds no block (the common add of a
  // number); any other case goes through Add.
  void AddReal(const SValue* value) {
    if (!AddRealInRoom(value)) Add(value);
  }
  // The inline part of AddReal: true with the real appended, false with nothing done.
  bool AddRealInRoom(const SValue* value) {
    SValue* slot = items + count;
    if (count < capacity && Value_Kind(value) == KIND_REAL && !Value_KindHoldsBlock(Value_Kind(slot))) {
      slot->value = value->value;
      slot->kind = value->kind;
      ++count;
      return true;
    }
    return false;
  }
  // Appends the value itself, which is left real 0.
  void AddTaking(SValue* value);
  // Inserts a copy at 0 <= index <= count; anything else does nothing.
  void Insert(int32_t index, const SValue* value);
  // Stores a copy at index >= 0, extending the list with reals 0 as needed. out (released or fresh),
  // when given, first receives a copy of the old value (DS_CopyOut: without marks). Returns out; null,
  // with nothing stored, for an index past what the memory manager can hold.
  SValue* Set(int32_t index, const SValue* value, SValue* out = nullptr);
  // Stores a copy at 0 <= index < count.
  void Replace(int32_t index, const SValue* value);
  // Removes the value at 0 <= index < count (an owned structure is not destroyed). Removing the first
  // value moves no slot: the list starts one slot further into its block.
  void Delete(int32_t index);
  // The first index whose value compares equal (DS_CompareValues), or -1.
  int32_t FindIndex(const SValue* value) const;
  // The slot of index, or null outside 0 .. count - 1.
  SValue* FindValue(int32_t index) {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(count) ? &items[index] : nullptr;
  }
  bool Empty() const { return count == 0; }
  int32_t Size() const { return count; }
  // The result of an insertion sort by DS_CompareValues: ascending moves a value left past neighbours
  // that compare greater, descending past those that do not.
  void Sort(bool ascending);
  void Shuffle();
  // Destroys the owned structures, then releases every value; count becomes 0.
  void Clear();
  // Becomes a copy of other (null: Clear). Owned structures are copied too, so the two lists never own
  // the same structure; the structures this list owned before are left alone.
  void Copy(const CDS_List* other);
  void WriteToString(char** out) const;
  bool ReadFromString(const char* text);

  int32_t count = 0;
  int32_t capacity = 0;  // slots from items to the end of the block
  SValue* items = nullptr;
  SDSOwnerState owner;

 private:
  friend class CDS_Reaper;
  friend class CDS_Cloner;
  // Slots of the block before items, left by deletes of the first value; each is real 0.
  int32_t front = 0;
  SValue* block() const { return items - front; }
  // Frees the block with its values (structures they own are left alone); the list is empty.
  void freeBlock();
  // Gives the structures its values own to the reaper and frees the block with what the values hold, in one
  // pass over the block; the list is empty.
  void reapBlock(CDS_Reaper& reaper);
  // Gives the front slots back to the end of the list (moving the slots down); none are left.
  void takeBackFront();
  // Makes room for `slots` slots from items on; false, with the list as it was, when the memory manager
  // cannot provide them.
  bool tryReserve(int64_t slots);
  void growForAdd();
  // Copies every slot of other, marks included (no nested copies).
  void copySlots(const CDS_List* other);
};
