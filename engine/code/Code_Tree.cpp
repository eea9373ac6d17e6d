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

CTreeArena::CTreeArena(int32_t nodes) : m_nextSize(nodes > 16 ? static_cast<size_t>(nodes) : 16) {}

CTreeArena::~CTreeArena() {
  while (m_chunks) {
    Chunk* next = m_chunks->next;
    MEM_FREE(m_chunks);
    m_chunks = next;
  }
}

void* CTreeArena::operator new(size_t size) { return MEM_ALLOC(size); }
void CTreeArena::operator delete(void* p) { MEM_FREE(p); }

STreeNode* CTreeArena::Take(int32_t n) {
  STreeNode* nodes = m_end - m_free >= n ? m_free : grow(n);
  m_free = nodes + n;
  return nodes;
}

STreeNode* CTreeArena::grow(int32_t n) {
  size_t size = std::max(m_nextSize, static_cast<size_t>(n));
  // The nodes follow the chunk's record, which keeps them on the alignment of a node.
  constexpr size_t kHead = (sizeof(Chunk) + alignof(STreeNode) - 1) / alignof(STreeNode) * alignof(STreeNode);
  auto* chunk = static_cast<Chunk*>(MEM_ALLOC_NOCLEAR(kHead + sizeof(STreeNode) * size));
  chunk->next = m_chunks;
  chunk->size = size;
  m_chunks = chunk;
  m_nextSize = size * 2;
  auto* nodes = reinterpret_cast<STreeNode*>(reinterpret_cast<char*>(chunk) + kHead);
  m_end = nodes + size;
  return nodes;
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
  root->children = nullptr;
  root->count = 0;
  root->room = 0;
}
