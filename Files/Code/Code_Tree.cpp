/*
 * Releases parse trees with an explicit stack instead of recursion, so deep nesting cannot exhaust
 * the call stack. Code_ResetNode frees a node's old contents through Code_FreeTree before
 * rewriting its fields, so it needs an initialised node, not raw memory.
 */
#include "Files/Code/Code_Tree.h"

#include <unordered_set>
#include <vector>

#include "Platform/MemoryManager.h"

void Code_FreeTree(STreeNode* root, bool freeRoot) {
  if (!root) return;
  // Every child array is listed once, so a shared array is neither walked nor freed twice.
  std::unordered_set<STreeNode*> seen;
  std::vector<STreeNode*> arrays;
  std::vector<STreeNode*> pending{root};
  while (!pending.empty()) {
    STreeNode* node = pending.back();
    pending.pop_back();
    if (!node->children || !seen.insert(node->children).second) continue;
    arrays.push_back(node->children);
    for (int32_t i = 0; i < node->count; ++i) {
      Value_Free(&node->children[i].value);
      pending.push_back(&node->children[i]);
    }
  }
  // The arrays are freed only after the walk, because the pending entries point into them.
  for (STreeNode* block : arrays) MEM_FREE(block);
  Value_Free(&root->value);
  root->children = nullptr;
  root->count = 0;
  // With freeRoot set, root itself must be a block from MEM_ALLOC.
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
