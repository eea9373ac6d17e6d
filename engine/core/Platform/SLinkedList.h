// SLinkedList<T>: a doubly linked list of pointers in order of addition. Nodes come from the tracking
// allocator, or from its small-block pool for a list made with pooled nodes (lists that grow and shrink
// with every instance); the values belong to their owners. A node whose value is null ends an iteration.
// A list may follow another that holds the same values in the same order: it then shows that list's
// nodes and holds none of its own, so one node serves both. A list may also be told that its values each
// carry a node of their own (CarryNodes): adding a value whose node is free takes that node instead of
// making one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/Platform/MemoryManager.h"

template <typename T>
class SLinkedList {
 public:
  struct Node {
    Node* next;
    Node* prev;
    T* value;
  };

  // A walk from the first node to the last. The value last returned may be removed before Next is
  // called; removing any other node during a walk is not allowed.
  class Iterator {
   public:
    explicit Iterator(const SLinkedList* list) : m_list(list) {}
    // Restarts the walk; the first value, or null when the list is empty.
    T* First() {
      m_following = m_list ? m_list->shown().m_first : nullptr;
      return Next();
    }
    // The next value, or null when the walk is over (or reached a null value).
    T* Next() {
      Node* n = m_following;
      if (!n) return nullptr;
      m_following = n->next;
      return n->value;
    }

   private:
    const SLinkedList* m_list;
    Node* m_following = nullptr;
  };

  SLinkedList() = default;
  // Pooled nodes: made and freed only by the list itself (main thread), never passed to MEM_FREE.
  explicit SLinkedList(bool pooledNodes) : m_pooled(pooledNodes) {}
  // Frees the nodes; the values are left to their owners.
  ~SLinkedList() { Clear(); }
  SLinkedList(const SLinkedList&) = delete;
  SLinkedList& operator=(const SLinkedList&) = delete;

  // Shows the nodes of `source` from now on (its own are freed); Add, Remove and Clear on this list then
  // change nothing, as whoever changes `source` changes what this list shows.
  void Follow(const SLinkedList* source) {
    Clear();
    m_follow = source;
    ++m_changes;
    ++m_removals;
  }
  // Stops following: takes nodes of its own holding what it showed, in the same order.
  void Unfollow() {
    const SLinkedList* source = m_follow;
    if (!source) return;
    m_changes += source->m_changes + 1;
    m_removals += source->m_removals + 1;
    m_follow = nullptr;
    for (Node* n = source->m_first; n; n = n->next) Add(n->value);
  }
  bool Following() const { return m_follow != nullptr; }

  // From now on every value added carries a node of its own `offset` bytes into it, free while its value
  // is null (as a value made for this list starts it): Add takes that node while it is free, and a node
  // taken so leaving the list is not freed but made free again. Set while the list has no nodes.
  void CarryNodes(ptrdiff_t offset) { m_carried = offset; }

  // Appends a node holding the value; returns it (null, adding nothing, while following).
  Node* Add(T* value) {
    if (m_follow) return nullptr;
    Node* n = m_carried >= 0 && value ? carriedBy(value) : nullptr;
    if (!n || n->value) n = newNode();
    n->value = value;
    n->prev = m_last;
    n->next = nullptr;
    if (m_last)
      m_last->next = n;
    else
      m_first = n;
    m_last = n;
    ++m_count;
    ++m_changes;
    return n;
  }

  // The first node holding the value, or null.
  Node* FindNode(const T* value) const {
    for (Node* n = shown().m_first; n; n = n->next)
      if (n->value == value) return n;
    return nullptr;
  }
  bool Contains(const T* value) const { return FindNode(value) != nullptr; }

  // Unlinks and frees the first node holding the value; false when no node holds it.
  bool Remove(const T* value) {
    if (m_follow) return false;
    Node* n = FindNode(value);
    if (!n) return false;
    RemoveNode(n);
    return true;
  }

  // Unlinks and frees a node of this list.
  void RemoveNode(Node* n) {
    if (m_follow) return;
    if (n->prev)
      n->prev->next = n->next;
    else
      m_first = n->next;
    if (n->next)
      n->next->prev = n->prev;
    else
      m_last = n->prev;
    --m_count;
    ++m_changes;
    ++m_removals;
    freeNode(n);
  }

  // Frees every node (a following list has none).
  void Clear() {
    for (Node* n = m_first; n;) {
      Node* next = n->next;
      freeNode(n);
      n = next;
    }
    m_first = m_last = nullptr;
    m_count = 0;
    ++m_changes;
    ++m_removals;
  }

  int32_t GetCount() const { return shown().m_count; }
  // Grows with every change of what the list shows (adding, removing, clearing, following or not).
  uint64_t Changes() const { return m_changes + (m_follow ? m_follow->m_changes : 0); }
  // Grows with every change other than an append (removing, clearing, following or not): while it stays,
  // every node shown before is still shown, in the same order, and new values came only after them.
  uint64_t Removals() const { return m_removals + (m_follow ? m_follow->m_removals : 0); }
  Node* GetFirst() const { return shown().m_first; }
  Node* GetLast() const { return shown().m_last; }
  Iterator Begin() const { return Iterator(this); }

 private:
  const SLinkedList& shown() const { return m_follow ? *m_follow : *this; }
  Node* carriedBy(const T* value) const {
    return reinterpret_cast<Node*>(const_cast<char*>(reinterpret_cast<const char*>(value)) + m_carried);
  }
  Node* newNode() {
    return static_cast<Node*>(m_pooled ? MemoryManager::AllocateSmallOf<sizeof(Node)>()
                                       : MEM_ALLOC_NOCLEAR(sizeof(Node)));
  }
  void freeNode(Node* n) {
    if (m_carried >= 0 && n->value && carriedBy(n->value) == n)
      n->value = nullptr;
    else if (m_pooled)
      MemoryManager::ReleaseSmallOf<sizeof(Node)>(n);
    else
      MEM_FREE(n);
  }

  Node* m_first = nullptr;
  Node* m_last = nullptr;
  int32_t m_count = 0;
  uint64_t m_changes = 0;
  uint64_t m_removals = 0;
  bool m_pooled = false;
  ptrdiff_t m_carried = -1;  // see CarryNodes
  const SLinkedList* m_follow = nullptr;
};
