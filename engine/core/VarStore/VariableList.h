// Variable lists: the variables of one instance, the global variables, or the locals of a running code.
// Nodes sit in insertion order: the first few inside the list itself, the rest in chunks that never move
// (two of each size, the size doubling after each pair: 4, 4, 8, 8, 16, ...), so a node found stays where
// it is until the list is cleared or destroyed, and a growing list takes its room in small steps. A short
// list is searched by a scan; a longer one keeps an index of positions by id beside its nodes (only while
// it holds more than kScanLimit nodes: an emptied list sets its index's room aside).
// Walks that files and scripts see (copies, the save form, dumps) visit the nodes in the order of the
// 64-bucket table lists once kept: bucket (id % 64) ascending, and the newest first within a bucket.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Base/Value.h"

struct tagIConsole;
class IBuffer;

// Ids from this one up live in variable lists; smaller ids name built-in variables.
inline constexpr int32_t VARIABLE_LIST_MIN_ID = 10000;
// The id of the first user variable: 100000 plus the position of its name in the name table.
inline constexpr int32_t VARIABLE_USER_BASE = 100000;
// The value a missing variable reads as when uninitialised variables are errors.
inline constexpr double VARIABLE_UNINITIALISED_VALUE = 12345678.9;

// A variable: its value, with its id kept in the value's extra word, which no store, copy or release of
// a value touches (writers of a variable's value set its payload and kind only, never the whole value).
struct SVariableNode {
  union {
    SValue value;
    struct {
      SValuePayload payloadOfValue;
      int32_t id;  // value.extra
      uint32_t kindOfValue;
    };
  };
};
static_assert(sizeof(SVariableNode) == sizeof(SValue));
static_assert(offsetof(SVariableNode, id) == offsetof(SValue, extra));

class CVariableList {
 public:
  // The order walks visit is bucket by bucket of this many buckets.
  static constexpr int32_t kBucketCount = 64;
  // Nodes kept inside the list; chunks 2k and 2k + 1 hold kInlineCount << k more each.
  static constexpr int32_t kInlineCount = 4;
  // Lists longer than this keep an index.
  static constexpr int32_t kScanLimit = 16;

  CVariableList() = default;
  ~CVariableList() {
    NoteChange();
    if (chunks || index || spareIndex) {
      releaseLong();
      return;
    }
    // A list that never grew past its inline nodes (an instance's few variables, mostly): nothing to give
    // back but the blocks its values hold.
    for (int32_t p = 0; p < count; ++p)
      if (Value_KindHoldsBlock(Value_Kind(&nodes[p].value))) Value_FreeBlock(&nodes[p].value);
  }
  CVariableList(const CVariableList&) = delete;
  CVariableList& operator=(const CVariableList&) = delete;

  // Lists live in tracked memory.
  static void* operator new(size_t size);
  static void operator delete(void* p);
  // For a list that lives outside the tracked totals (kept until shut-down): its chunks and index are
  // taken from the plain heap too. Called while the list is empty.
  void KeepOutsideTotals() { untracked = true; }

  // Releases every value and empties the list, giving back the room beyond the nodes kept inside.
  void Clear();
  // Clear for a list whose nodes no access keeps between runs (a running code's locals): not counted as
  // a change, so the accesses that keep nodes of the instances' and the global lists keep them. The
  // room is kept for the next run's locals. A few nodes that own nothing (reals, mostly) are dropped
  // without a release each, and a record other values still hold gives up its count alone: nothing reads a
  // node past the count, and an add writes a node whole.
  void ClearLocals() {
    if (count == 1) {  // the one local of most calls, tested without a loop's setup
      SValue* v = &nodes[0].value;
      if (Value_KindHoldsBlock(Value_Kind(v)) && !Value_LetGoShared(v)) return releaseShort(0);
      count = 0;
      return;
    }
    if (count <= kInlineCount) {  // a list this short keeps no index
      // A text or a record's last count goes to releaseShort, from its node on.
      for (int32_t p = 0; p < count; ++p) {
        SValue* v = &nodes[p].value;
        if (Value_KindHoldsBlock(Value_Kind(v)) && !Value_LetGoShared(v)) return releaseShort(p);
      }
      count = 0;
      return;
    }
    releaseValues();
  }
  // Reads element index of variable id into out (overwritten without release). A missing variable
  // reads as real 0 (true), or as 12345678.9 (false) when uninitialised variables are errors.
  bool Read(int32_t id, int32_t index, SValue* out);
  // Writes value to element index of variable id, adding the variable (real 0) when missing.
  void Write(int32_t id, int32_t index, SValue* value);

  // The node at a position (0: the oldest); position < count.
  SVariableNode* At(int32_t position) const {
    if (position < kInlineCount) return const_cast<SVariableNode*>(&nodes[position]);
    return atChunk(position);
  }
  // The position of id, or -1.
  int32_t PositionOf(int32_t id) const {
    if (index) return indexed(id);
    int32_t n = count < kInlineCount ? count : kInlineCount;
    for (int32_t p = 0; p < n; ++p)
      if (nodes[p].id == id) return p;
    return count > kInlineCount ? scanChunks(id) : -1;
  }
  // Find in a list of at most kInlineCount nodes, which keeps no index: the nodes inside scanned alone.
  SVariableNode* FindShort(int32_t id) const {
    for (int32_t p = 0; p < count; ++p)
      if (nodes[p].id == id) return const_cast<SVariableNode*>(&nodes[p]);
    return nullptr;
  }
  // The node of id, or null.
  SVariableNode* Find(int32_t id) const {
    int32_t p = PositionOf(id);
    return p >= 0 ? At(p) : nullptr;
  }
  // Find, first trying the node at *position (a hint from an earlier search, any value); *position is
  // set to where id was found. Lists made by the same code hold their variables at the same positions.
  SVariableNode* FindNear(int32_t id, int32_t* position) const {
    int32_t p = *position;
    if (static_cast<uint32_t>(p) < static_cast<uint32_t>(count)) {
      SVariableNode* node = At(p);
      if (node->id == id) return node;
    }
    p = PositionOf(id);
    if (p < 0) return nullptr;
    *position = p;
    return At(p);
  }
  // The node of id, added with real 0 after the others when missing.
  SVariableNode* FindOrAdd(int32_t id) {
    SVariableNode* node = Find(id);
    return node ? node : add(id);
  }
  // FindOrAdd with a position hint, as FindNear.
  SVariableNode* FindOrAddNear(int32_t id, int32_t* position) {
    int32_t hint = *position;
    if (static_cast<uint32_t>(hint) < static_cast<uint32_t>(count)) {
      // Where the access found it last (another instance with the same variables): one node read.
      SVariableNode* node = At(hint);
      if (node->id == id) return node;
    }
    if (count < kInlineCount && !index) {
      // A short list (a new instance's first variables): its few nodes scanned, a missing id appended in
      // place.
      for (int32_t p = 0; p < count; ++p) {
        if (nodes[p].id == id) {
          *position = p;
          return &nodes[p];
        }
      }
      *position = count;
      SVariableNode* node = &nodes[count++];
      Value_SetReal(&node->value, 0.0);
      node->id = id;
      return node;
    }
    SVariableNode* node = FindNear(id, position);
    if (node) return node;
    *position = count;
    return add(id);
  }
  // FindOrAdd for a list of fewer nodes than it keeps inside (a call's locals, mostly; no index then): its
  // nodes scanned, a missing id appended in place. Null, with nothing done, for any other list.
  SVariableNode* FindOrAddShort(int32_t id) {
    if (count >= kInlineCount) return nullptr;
    for (int32_t p = 0; p < count; ++p)
      if (nodes[p].id == id) return &nodes[p];
    SVariableNode* node = &nodes[count++];
    Value_SetReal(&node->value, 0.0);
    node->id = id;
    return node;
  }
  // The node of id appended to a list of fewer nodes than it keeps inside, which does not hold id yet, for a
  // store that writes its value and kind at once (nothing reads the list before). Null, with nothing done,
  // for any other list or where id is there.
  SVariableNode* AppendShort(int32_t id) {
    if (count == 0) {  // a call's first local: nothing to search, and a list this short keeps no index
      count = 1;
      nodes[0].id = id;
      return &nodes[0];
    }
    if (count >= kInlineCount) return nullptr;
    for (int32_t p = 0; p < count; ++p)
      if (nodes[p].id == id) return nullptr;
    SVariableNode* node = &nodes[count++];
    node->id = id;
    return node;
  }
  // The nodes in the order of the walks below: bucket (BucketOf) ascending, the newest first in each.
  void BucketOrder(std::vector<const SVariableNode*>* out) const;
  // Replaces the contents with deep copies of other's variables, added in other's bucket order.
  void CopyFrom(const CVariableList& other);
  // The save form: count (s32), then per node in bucket order its name (string) and its value's binary
  // form.
  void Serialise(IBuffer* buffer) const;
  // Clears, then reads the save form, mapping names to ids; unknown names are logged and skipped.
  void Deserialise(IBuffer* buffer);
  // Prints "name(id) = value" lines in bucket order.
  void DebugPrint(tagIConsole* console) const;

  // Fills out for a missing variable: real 0 and true, or 12345678.9 and false when the game option
  // makes uninitialised variables errors.
  static bool ReadMissing(SValue* out);

  // The bucket of an id in the walks' order (ids are never negative; a negative one still lands inside).
  static int32_t BucketOf(int32_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id) % kBucketCount); }

  // Counts every change that can take a variable's node away from the access that found it: a list
  // cleared or destroyed, a name declared globalvar, the globalvar flags or the instance world replaced.
  // Code that keeps a node between accesses keeps the count with it and looks again when it moved on.
  static uint64_t Changes() { return s_changes; }
  static void NoteChange() { ++s_changes; }

  int32_t count = 0;

 private:
  // Laid out so that the count and the first two nodes share the first cache line.

  // The chunk holding a position past the inline nodes, and the position's place in it. With q =
  // position + kInlineCount, the pair of chunks k covers q in [2 kInlineCount << k, 4 kInlineCount << k).
  static void chunkOf(int32_t position, int32_t* chunk, uint32_t* offset) {
    static_assert(kInlineCount == 4);
    auto q = static_cast<uint32_t>(position + kInlineCount);
    int32_t k = 31 - __builtin_clz(q) - 3;
    uint32_t half = static_cast<uint32_t>(kInlineCount) << k;
    uint32_t o = q - 2 * half;
    bool second = o >= half;
    *chunk = 2 * k + (second ? 1 : 0);
    *offset = second ? o - half : o;
  }
  static size_t chunkNodes(int32_t chunk) { return static_cast<size_t>(kInlineCount) << (chunk / 2); }
  SVariableNode* atChunk(int32_t position) const {
    int32_t chunk;
    uint32_t offset;
    chunkOf(position, &chunk, &offset);
    return &chunks[chunk][offset];
  }
  int32_t indexed(int32_t id) const;
  int32_t scanChunks(int32_t id) const;
  SVariableNode* add(int32_t id);
  void reindex();
  void addChunk();
  void releaseValues();
  // The values' blocks and the room of a list that grew past its inline nodes.
  void releaseLong();
  // releaseValues for a list of at most kInlineCount nodes (no index), whose nodes before `from` own
  // nothing.
  void releaseShort(int32_t from);
  void releaseRoom();
  void* allocate(size_t size) const;
  void release(void* block, size_t size) const;

  // The index's size minus one (0 without an index): its size is a power of two, kept as its exponent.
  int32_t indexMask() const { return static_cast<int32_t>((1u << indexBits) - 1u); }

  // The small fields share the word after the count, so that an instance's list takes 96 bytes.
  uint8_t indexBits = 0;              // log2 of the index's size (of the index set aside, while so)
  uint8_t chunkCount = 0;             // chunks made (at most about 56); kept by ClearLocals for the next run
  bool untracked = false;             // chunks and index come from the plain heap
  SVariableNode nodes[kInlineCount];  // the first nodes
  int32_t* index = nullptr;           // positions by id (open addressing), -1 free; null while short
  int32_t* spareIndex = nullptr;      // the room of an index set aside when the list was emptied (its
                                      // size from indexBits), taken again when it grows long once more
  SVariableNode** chunks = nullptr;   // the chunks made so far (room for a power of two, at least 2)

  static uint64_t s_changes;
};
static_assert(sizeof(CVariableList) <= 96, "an instance's list stays within 96 bytes");
