#include "engine/core/VarStore/VariableList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The index slot an id starts its probe at: user ids run consecutively, so the low bits spread them.
inline int32_t slotOf(int32_t id, int32_t mask) { return static_cast<int32_t>(static_cast<uint32_t>(id) & static_cast<uint32_t>(mask)); }

// The index slots a list of count nodes needs: kept at most three quarters full.
inline int32_t roomFor(int32_t count) { return count + count / 3 + 2; }

// The number of chunk pointers the table has room for while it holds count chunks (count > 0).
inline size_t tableRoom(int32_t count) {
  size_t room = 2;
  while (room < static_cast<size_t>(count)) room *= 2;
  return room;
}

}  // namespace

uint64_t CVariableList::s_changes = 1;

void CVariableList::releaseLong() {
  releaseValues();
  releaseRoom();
}

void CVariableList::releaseRoom() {
  for (int32_t j = 0; j < chunkCount; ++j) release(chunks[j], sizeof(SVariableNode) * chunkNodes(j));
  if (chunks) release(chunks, sizeof(SVariableNode*) * tableRoom(chunkCount));
  chunks = nullptr;
  chunkCount = 0;
  if (index || spareIndex) {  // most lists never grow long enough for one
    size_t size = sizeof(int32_t) << indexBits;
    release(index, size);
    release(spareIndex, size);
    index = nullptr;
    spareIndex = nullptr;
  }
  indexBits = 0;
}

// The room beyond the inline nodes comes from the small-block pool (no block header): a list's chunks,
// its table of chunks and its index are released with the sizes they were made with.
void* CVariableList::allocate(size_t size) const {
  return untracked ? std::malloc(size) : MemoryManager::AllocateSmall(size, true);
}

void CVariableList::release(void* block, size_t size) const {
  if (!block) return;
  if (untracked) std::free(block);
  else MemoryManager::ReleaseSmall(block, size);
}

void* CVariableList::operator new(size_t size) { return MEM_ALLOC(size); }

void CVariableList::operator delete(void* p) { MEM_FREE(p); }

void CVariableList::Clear() {
  NoteChange();
  releaseValues();
  releaseRoom();
}

void CVariableList::releaseValues() {
  // Nodes past the count are never read: one that owns nothing is left as it is.
  for (int32_t p = 0; p < count; ++p) {
    SValue* v = &At(p)->value;
    if (Value_KindHoldsBlock(Value_Kind(v))) Value_FreeBlock(v);
  }
  // An empty list is short: its index is set aside, so that short lists never test for one.
  if (index) {
    spareIndex = index;
    index = nullptr;
  }
  count = 0;
}

void CVariableList::releaseShort(int32_t from) {
  for (int32_t p = from; p < count; ++p) {
    SValue* v = &nodes[p].value;
    // A record that other values still hold (the common local at a script's return) gives up its count
    // alone: the node, past the count once the list is empty, is never read again, and an add writes it
    // whole without a release.
    if (Value_LetGoShared(v)) continue;
    if (Value_KindHoldsBlock(Value_Kind(v))) Value_Free(v);
  }
  count = 0;
}

bool CVariableList::ReadMissing(SValue* out) {
  if (Option_Word(kOptUninitialisedAreErrors) != 0) {
    Value_SetReal(out, VARIABLE_UNINITIALISED_VALUE);
    return false;
  }
  Value_SetReal(out, 0.0);
  return true;
}

int32_t CVariableList::indexed(int32_t id) const {
  const int32_t mask = indexMask();
  for (int32_t s = slotOf(id, mask);; s = (s + 1) & mask) {
    int32_t p = index[s];
    if (p < 0) return -1;
    if (At(p)->id == id) return p;
  }
}

int32_t CVariableList::scanChunks(int32_t id) const {
  for (int32_t p = kInlineCount; p < count; ++p)
    if (At(p)->id == id) return p;
  return -1;
}

void CVariableList::reindex() {
  uint8_t bits = 5;
  while ((1 << bits) < roomFor(count)) ++bits;
  int32_t size = 1 << bits;
  if (!index) {
    index = spareIndex;
    spareIndex = nullptr;
  }
  if (bits != indexBits || !index) {
    release(index, sizeof(int32_t) * static_cast<size_t>(indexMask() + 1));
    index = static_cast<int32_t*>(allocate(sizeof(int32_t) * static_cast<size_t>(size)));
    indexBits = bits;
  }
  std::memset(index, 0xFF, sizeof(int32_t) * static_cast<size_t>(size));
  const int32_t mask = size - 1;
  for (int32_t p = 0; p < count; ++p) {
    int32_t s = slotOf(At(p)->id, mask);
    while (index[s] >= 0) s = (s + 1) & mask;
    index[s] = p;
  }
}

SVariableNode* CVariableList::add(int32_t id) {
  int32_t p = count;
  if (p >= kInlineCount) {
    int32_t chunk;
    uint32_t offset;
    chunkOf(p, &chunk, &offset);
    if (chunk == chunkCount) addChunk();
  }
  ++count;
  SVariableNode* node = At(p);
  Value_SetReal(&node->value, 0.0);
  node->id = id;
  if (index && roomFor(count) <= indexMask() + 1) {
    const int32_t mask = indexMask();
    int32_t s = slotOf(id, mask);
    while (index[s] >= 0) s = (s + 1) & mask;
    index[s] = p;
  } else if (count > kScanLimit) {
    reindex();
  }
  return node;
}

void CVariableList::addChunk() {
  // The table of chunks has room for a power of two of them (at least 2); it moves as it grows, the
  // chunks themselves never do.
  if (chunkCount >= 2 && (chunkCount & (chunkCount - 1)) == 0) {
    auto* grown = static_cast<SVariableNode**>(allocate(sizeof(SVariableNode*) * static_cast<size_t>(2 * chunkCount)));
    std::memcpy(grown, chunks, sizeof(SVariableNode*) * static_cast<size_t>(chunkCount));
    release(chunks, sizeof(SVariableNode*) * static_cast<size_t>(chunkCount));
    chunks = grown;
  } else if (!chunks) {
    chunks = static_cast<SVariableNode**>(allocate(sizeof(SVariableNode*) * 2));
  }
  chunks[chunkCount] = static_cast<SVariableNode*>(allocate(sizeof(SVariableNode) * chunkNodes(chunkCount)));
  ++chunkCount;
}

bool CVariableList::Read(int32_t id, int32_t index, SValue* out) {
  ArrayIndexError.failed = false;
  SVariableNode* node = Find(id);
  if (!node) return ReadMissing(out);
  const SValue* value = &node->value;
  if (index == VALUE_WHOLE && Value_Kind(value) == KIND_REAL && Value_Kind(out) != KIND_STRING) {
    // A whole real, the common read by name, as the copy would give it (out keeps its extra word).
    out->kind = value->kind;
    out->value.bits = value->value.bits;
    return true;
  }
  return Value_ReadElement(out, &node->value, index);
}

void CVariableList::Write(int32_t id, int32_t index, SValue* value) {
  ArrayIndexError.failed = false;
  SValue* to = &FindOrAdd(id)->value;
  if (index == VALUE_WHOLE && Value_Kind(value) == KIND_REAL && !Value_KindHoldsBlock(Value_Kind(to))) {
    // A whole real over a value that owns nothing, the common write by name, as the element write
    // leaves it (the node keeps its extra word).
    to->kind = value->kind;
    to->value.bits = value->value.bits;
    return;
  }
  Value_WriteElement(to, value, index);
}

void CVariableList::BucketOrder(std::vector<const SVariableNode*>* out) const {
  out->clear();
  out->reserve(static_cast<size_t>(count));
  for (int32_t p = count - 1; p >= 0; --p) out->push_back(At(p));
  std::stable_sort(out->begin(), out->end(), [](const SVariableNode* a, const SVariableNode* b) {
    return BucketOf(a->id) < BucketOf(b->id);
  });
}

void CVariableList::CopyFrom(const CVariableList& other) {
  if (&other == this) return;
  Clear();
  std::vector<const SVariableNode*> order;
  other.BucketOrder(&order);
  for (const SVariableNode* node : order) {
    SVariableNode* copy = FindOrAdd(node->id);
    Value_DeepCopy(&copy->value, &node->value);
  }
}

void CVariableList::DebugPrint(tagIConsole* console) const {
  if (!console) return;
  std::vector<const SVariableNode*> order;
  BucketOrder(&order);
  for (const SVariableNode* node : order) {
    console->Output("%s(%d) = ", Code_Variable_GetName(node->id), node->id);
    Value_DebugPrint(console, &node->value);
    console->Output("\n");
  }
}

void CVariableList::Serialise(IBuffer* buffer) const {
  if (!buffer) return;
  Value_SetReal(&buffer->scratch, count);
  buffer->Write(BUFFER_S32, &buffer->scratch.value);
  std::vector<const SVariableNode*> order;
  BucketOrder(&order);
  for (const SVariableNode* node : order) {
    buffer->WriteString(Code_Variable_GetName(node->id));
    Value_Serialise(&node->value, buffer);
  }
}

void CVariableList::Deserialise(IBuffer* buffer) {
  Clear();
  if (!buffer) return;
  buffer->Read(BUFFER_S32, &buffer->scratch);
  int32_t stored = Convert_RealToInt32(buffer->scratch.value.real);
  for (int32_t i = 0; i < stored; ++i) {
    char* name = buffer->ReadString();
    // Names are never null in a save: a null one means the data ran out.
    if (!name) break;
    int32_t id = Code_Variable_Lookup(name);
    if (id < 0) {
      DebugConsole->Output("WARNING: Load game failed to find variable \"%s\"\n", name);
      SValue dropped = {};
      Value_Deserialise(&dropped, buffer);
      Value_Free(&dropped);
    } else {
      SVariableNode* node = FindOrAdd(id);
      Value_Free(&node->value);
      Value_Deserialise(&node->value, buffer);
    }
    MEM_FREE(name);
  }
}
