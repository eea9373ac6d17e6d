#include "engine/code/Code_Tree.h"

#include <algorithm>

#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr size_t kListStep = 512;

// A list of pointers in tracked memory that starts at 512 entries and grows by 512.
struct PointerList {
  STreeNode** items = nullptr;
  size_t count = 0;
  size_t capacity = 0;

  ~PointerList() { MEM_FREE(items); }
  void Push(STreeNode* p) {
    if (count == capacity) {
      capacity += kListStep;
      MemoryManager::ResizeRef(items, sizeof(STreeNode*) * capacity, __FILE__, __LINE__);
    }
    items[count++] = p;
  }
};

}  // namespace

void Code_FreeTree(STreeNode* root, bool freeRoot) {
  if (!root) return;
  PointerList arrays;
  PointerList pending;
  pending.Push(root);
  while (pending.count > 0) {
    STreeNode* node = pending.items[--pending.count];
    if (!node->children) continue;
    arrays.Push(node->children);
    for (int32_t i = 0; i < node->count; ++i) {
      Value_Free(&node->children[i].value);
      pending.Push(&node->children[i]);
    }
  }
  // An array reached twice is freed once.
  std::sort(arrays.items, arrays.items + arrays.count);
  STreeNode** last = std::unique(arrays.items, arrays.items + arrays.count);
  for (STreeNode** a = arrays.items; a != last; ++a) MEM_FREE(*a);
  Value_Free(&root->value);
  root->children = nullptr;
  root->count = 0;
  if (freeRoot) MEM_FREE(root);
}

void Code_ResetNode(STreeNode* node, int32_t position) {
  if (!node) return;
  Code_FreeTree(node, false);
  Value_SetReal(&node->value, 0.0);
  node->kind = NODE_EMPTY;
  node->id = 0;
  node->scope = 0;
  node->count = 0;
  node->children = nullptr;
  node->position = position;
}
