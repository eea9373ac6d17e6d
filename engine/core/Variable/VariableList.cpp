/*
 * Stores each variable in two linked lists at once: a bucket chain for finding it by id, and one
 * whole-list chain that lets Clear reach every node without scanning buckets. Reads only look up,
 * while writes, copies and loads go through FindOrAdd, which takes its nodes from NewNode. All
 * lists share one spare chain, used without a lock, so a node cleared from one list may next serve
 * another. FreeSpareNodes returns only what is spare at that moment.
 */
#include "engine/core/Variable/VariableList.h"

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/core/Variable/Variable_Names.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Spare nodes, linked through nextInList.
SVariableNode* gSpareNodes = nullptr;

}  // namespace

// Starts at 1 and only goes up, so a kept count of 0 matches no current count.
uint64_t CVariableList::s_changes = 1;

CVariableList::CVariableList() : buckets{}, list(nullptr), count(0) {}

CVariableList::~CVariableList() { Clear(); }

void* CVariableList::operator new(size_t size) { return MEM_ALLOC(size); }

void CVariableList::operator delete(void* p) { MEM_FREE(p); }

void CVariableList::Clear() {
  // Counted because the nodes below may soon hold other variables, and a kept node pointer would
  // then reach the wrong value.
  NoteChange();
  SVariableNode* node = list;
  while (node) {
    SVariableNode* next = node->nextInList;
    Value_Free(&node->value);
    node->nextInBucket = nullptr;
    node->nextInList = gSpareNodes;
    gSpareNodes = node;
    node = next;
  }
  for (SVariableNode*& head : buckets) head = nullptr;
  list = nullptr;
  count = 0;
}

SVariableNode* CVariableList::NewNode(int32_t id) {
  SVariableNode* node = gSpareNodes;
  if (node) {
    gSpareNodes = node->nextInList;
  } else {
    node = static_cast<SVariableNode*>(MEM_ALLOC(sizeof(SVariableNode)));
  }
  node->nextInBucket = nullptr;
  node->nextInList = nullptr;
  // A recycled node's value was already freed by Clear, so setting it to 0 here loses nothing.
  Value_SetReal(&node->value, 0.0);
  node->value.extra = 0;
  node->id = id;
  return node;
}

void CVariableList::FreeSpareNodes() {
  while (gSpareNodes) {
    SVariableNode* next = gSpareNodes->nextInList;
    MEM_FREE(gSpareNodes);
    gSpareNodes = next;
  }
}

bool CVariableList::ReadMissing(SValue* out) {
  if (Option_Word(kOptUninitialisedAreErrors) != 0) {
    Value_SetReal(out, VARIABLE_UNINITIALISED_VALUE);
    return false;
  }
  Value_SetReal(out, 0.0);
  return true;
}

SVariableNode* CVariableList::FindOrAdd(int32_t id) {
  SVariableNode* node = Find(id);
  if (node) return node;
  node = NewNode(id);
  // Ids 100000 and 100064 both leave 32 when divided by 64, so they share bucket 32 and Find tells
  // them apart by id.
  SVariableNode*& head = buckets[BucketOf(id)];
  node->nextInBucket = head;
  head = node;
  node->nextInList = list;
  list = node;
  ++count;
  return node;
}

bool CVariableList::Read(int32_t id, int32_t index, SValue* out) {
  ArrayIndexError.failed = false;
  SVariableNode* node = Find(id);
  if (node) return Value_ReadElement(out, &node->value, index);
  return ReadMissing(out);
}

void CVariableList::Write(int32_t id, int32_t index, SValue* value) {
  ArrayIndexError.failed = false;
  Value_WriteElement(&FindOrAdd(id)->value, value, index);
}

void CVariableList::CopyFrom(const CVariableList& other) {
  // Clear would empty the source before the loop could read it.
  if (&other == this) return;
  Clear();
  for (SVariableNode* const& head : other.buckets) {
    for (const SVariableNode* node = head; node; node = node->nextInBucket) {
      // Each node goes to the front of its bucket, so a chain A, B, C comes out as C, B, A in the
      // copy.
      SVariableNode* copy = FindOrAdd(node->id);
      Value_DeepCopy(&copy->value, &node->value);
    }
  }
}

void CVariableList::DebugPrint(tagIConsole* console) const {
  if (!console) return;
  for (SVariableNode* const& head : buckets) {
    for (const SVariableNode* node = head; node; node = node->nextInBucket) {
      console->Output("%s(%d) = ", Code_Variable_GetName(node->id), node->id);
      Value_DebugPrint(console, &node->value);
      console->Output("\n");
    }
  }
}

void CVariableList::Serialise(IBuffer* buffer) const {
  if (!buffer) return;
  Value_SetReal(&buffer->scratch, count);
  buffer->Write(BUFFER_S32, &buffer->scratch.value);
  for (SVariableNode* const& head : buckets) {
    for (const SVariableNode* node = head; node; node = node->nextInBucket) {
      buffer->WriteString(Code_Variable_GetName(node->id));
      Value_Serialise(&node->value, buffer);
    }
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
      // The value of an unknown name must still be read, or the next name would be taken from the
      // middle of it.
      SValue dropped = {};
      Value_Deserialise(&dropped, buffer);
      Value_Free(&dropped);
    } else {
      SVariableNode* node = FindOrAdd(id);
      // When a name occurs twice the later value wins, and the earlier one is released here.
      Value_Free(&node->value);
      Value_Deserialise(&node->value, buffer);
    }
    MEM_FREE(name);
  }
}
