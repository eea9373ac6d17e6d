/*
 * Releases parse trees and hands out the memory they can be built in. Trees whose child arrays are
 * separate memory manager blocks go through Code_FreeTree, while trees carved from an arena go
 * through Code_FreeArenaTree, which releases values only. Both walk with a list of pending nodes
 * instead of recursion, so deep nesting cannot exhaust the call stack. The arena does not release
 * node values, so a tree has to be released before its arena is deleted.
 */
#include "engine/code/Code_Tree.h"

#include <algorithm>

#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr size_t kListStep = 512;
constexpr size_t kInlineItems = 64;

// A list of pointers: the first 64 in the list itself, then in tracked memory that starts at 512
// entries and grows by 512.
struct PointerList {
  STreeNode* inlineItems[kInlineItems];
  STreeNode** items = inlineItems;
  size_t count = 0;
  size_t capacity = kInlineItems;

  PointerList() = default;
  PointerList(const PointerList&) = delete;
  PointerList& operator=(const PointerList&) = delete;
  ~PointerList() {
    if (items != inlineItems) MEM_FREE(items);
  }
  void Push(STreeNode* p) {
    if (count == capacity) grow();
    items[count++] = p;
  }

 private:
  void grow() {
    size_t grown = capacity < kListStep ? kListStep : capacity + kListStep;
    // The inline array is part of the list itself and cannot be resized as a block, so the first
    // growth copies its 64 entries out; capacity goes 64, 512, 1024.
    if (items == inlineItems) {
      auto* moved = static_cast<STreeNode**>(MEM_ALLOC_NOCLEAR(sizeof(STreeNode*) * grown));
      std::copy(inlineItems, inlineItems + count, moved);
      items = moved;
    } else {
      MemoryManager::ResizeRef(items, sizeof(STreeNode*) * grown, __FILE__, __LINE__);
    }
    capacity = grown;
  }
};

}  // namespace

void Code_FreeTree(STreeNode* root, bool freeRoot) {
  if (!root) return;
  if (!root->children) {
    Value_Free(&root->value);
    root->count = 0;
    if (freeRoot) MEM_FREE(root);
    return;
  }
  PointerList arrays;
  PointerList pending;
  pending.Push(root);
  while (pending.count > 0) {
    STreeNode* node = pending.items[--pending.count];
    if (!node->children) continue;
    // Arrays are only noted here and freed after the walk, because pending still points at nodes
    // inside them.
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

CTreeArena::~CTreeArena() {
  while (m_chunks) {
    // The link lies inside the chunk, so it is read before the chunk is released.
    Link* next = m_chunks->next;
    MemoryManager::ReleaseSmallOf<kChunkBytes>(m_chunks);
    m_chunks = next;
  }
  while (m_blocks) {
    Link* next = m_blocks->next;
    MEM_FREE(m_blocks);
    m_blocks = next;
  }
}

void* CTreeArena::operator new(size_t) { return MemoryManager::AllocateSmallOf<sizeof(CTreeArena)>(); }
void CTreeArena::operator delete(void* p) { MemoryManager::ReleaseSmallOf<sizeof(CTreeArena)>(p); }

STreeNode* CTreeArena::Take(int32_t n) {
  if (n > kChunkNodes) return ownBlock(n);
  // Before the first chunk both pointers are null, so the difference is 0 and a chunk is made.
  // Nodes left in the current chunk are given up: a request for 2 with 1 left opens a new one.
  STreeNode* nodes = m_end - m_free >= n ? m_free : newChunk();
  m_free = nodes + n;
  return nodes;
}

STreeNode* CTreeArena::newChunk() {
  auto* chunk = static_cast<Link*>(MemoryManager::AllocateSmallOf<kChunkBytes>());
  chunk->next = m_chunks;
  m_chunks = chunk;
  auto* nodes = reinterpret_cast<STreeNode*>(reinterpret_cast<char*>(chunk) + kHead);
  m_end = nodes + kChunkNodes;
  return nodes;
}

STreeNode* CTreeArena::ownBlock(int32_t n) {
  auto* block = static_cast<Link*>(MEM_ALLOC_NOCLEAR(kHead + sizeof(STreeNode) * static_cast<size_t>(n)));
  block->next = m_blocks;
  m_blocks = block;
  return reinterpret_cast<STreeNode*>(reinterpret_cast<char*>(block) + kHead);
}

void Code_FreeArenaTree(STreeNode* root) {
  if (!root) return;
  PointerList pending;
  pending.Push(root);
  while (pending.count > 0) {
    STreeNode* node = pending.items[--pending.count];
    for (int32_t i = 0; i < node->count; ++i) {
      STreeNode* child = &node->children[i];
      if (Value_Kind(&child->value) != KIND_REAL) Value_Free(&child->value);  // a real owns nothing
      if (child->children) pending.Push(child);
    }
  }
  Value_Free(&root->value);
  // Inner nodes keep their old pointers; cutting the root off ends access to them.
  root->children = nullptr;
  root->count = 0;
  root->room = 0;
}
