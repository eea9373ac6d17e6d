// Variable lists: the variables of one instance, the global variables, or the locals of a running code,
// keyed by variable id in 64 bucket chains. Nodes are only ever removed all together; spare nodes wait on
// one program-wide free list and are reused before any new one is allocated.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/Base/Value.h"

struct tagIConsole;
class IBuffer;

// Ids from this one up live in variable lists; smaller ids name built-in variables.
inline constexpr int32_t VARIABLE_LIST_MIN_ID = 10000;
// The id of the first user variable: 100000 plus the position of its name in the name table.
inline constexpr int32_t VARIABLE_USER_BASE = 100000;
// The value a missing variable reads as when uninitialised variables are errors.
inline constexpr double VARIABLE_UNINITIALISED_VALUE = 12345678.9;

struct SVariableNode {
  SVariableNode* nextInBucket;  // next node of the same bucket
  SVariableNode* nextInList;    // next node of the whole list (or of the free list)
  SValue value;
  int32_t id;
};

class CVariableList {
 public:
  static constexpr int32_t kBucketCount = 64;

  CVariableList();
  virtual ~CVariableList();
  CVariableList(const CVariableList&) = delete;
  CVariableList& operator=(const CVariableList&) = delete;

  // Lists live in tracked memory.
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // Releases every value and moves every node to the free list.
  void Clear();
  // Clear for a list whose nodes no access keeps between runs (a running code's locals): not counted as
  // a change, so the accesses that keep nodes of the instances' and the global lists keep them.
  void ClearLocals();
  // Reads element index of variable id into out (overwritten without release). A missing variable
  // reads as real 0 (true), or as 12345678.9 (false) when uninitialised variables are errors.
  bool Read(int32_t id, int32_t index, SValue* out);
  // Writes value to element index of variable id, adding the variable (real 0) when missing.
  void Write(int32_t id, int32_t index, SValue* value);
  // The node of id, or null.
  SVariableNode* Find(int32_t id) const {
    for (SVariableNode* node = buckets[BucketOf(id)]; node; node = node->nextInBucket)
      if (node->id == id) return node;
    return nullptr;
  }
  // The node of id, added with real 0 at the front of its bucket and of the list when missing.
  SVariableNode* FindOrAdd(int32_t id);
  // Replaces the contents with deep copies of other's variables (bucket by bucket, in chain order).
  void CopyFrom(const CVariableList& other);
  // The save form: count (s32), then per node its name (string) and its value's binary form.
  void Serialise(IBuffer* buffer) const;
  // Clears, then reads the save form, mapping names to ids; unknown names are logged and skipped.
  void Deserialise(IBuffer* buffer);
  // Prints "name(id) = value" lines, bucket by bucket, in chain order.
  void DebugPrint(tagIConsole* console) const;

  // A node from the free list or a new one: value real 0, links cleared.
  static SVariableNode* NewNode(int32_t id);
  // Returns the spare nodes to the memory manager (shut-down).
  static void FreeSpareNodes();
  // Fills out for a missing variable: real 0 and true, or 12345678.9 and false when the game option
  // makes uninitialised variables errors.
  static bool ReadMissing(SValue* out);

  // The bucket of an id (ids are never negative; a negative one still lands inside the table).
  static int32_t BucketOf(int32_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id) % kBucketCount); }

  // Counts every change that can take a variable's node away from the access that found it: a list
  // cleared or destroyed, a name declared globalvar, the globalvar flags or the instance world replaced.
  // Code that keeps a node between accesses keeps the count with it and looks again when it moved on.
  static uint64_t Changes() { return s_changes; }
  static void NoteChange() { ++s_changes; }

  SVariableNode* buckets[kBucketCount];
  SVariableNode* list;  // every node, newest first
  int32_t count;

 private:
  void releaseNodes();

  static uint64_t s_changes;
};
