// Hash<T>: integer keys to object pointers, in a fixed number of bucket chains.
// A key's bucket is key AND mask (mask = bucket count - 1); every chain keeps its nodes in insertion
// order and keys are not made unique. Iteration visits the buckets in ascending order and each chain from
// first to last node, so it is ordered by key modulo the bucket count, not by insertion.
// Buckets and nodes come from the tracking allocator (nodes from its small-block pool for a hash made
// with pooled nodes, which only the hash itself frees), except the nodes a caller lends it (Link); the
// hash never locks (main thread only).
#pragma once
#include <cstdint>

#include "engine/core/Platform/MemoryManager.h"

// What Delete and Clear do with a removed value.
enum HashDeleteMode : int {
  HASH_KEEP_VALUE = 0,     // the value is left to its owner
  HASH_DELETE_VALUE = 1,   // the value object is deleted (destructor run)
  HASH_RELEASE_VALUE = 2,  // the value's memory is released to the memory manager
};

template <typename T>
class Hash {
 public:
  struct Node {
    Node* prev;
    Node* next;
    int32_t key;
    bool lent;  // the caller's node (Link): never freed, its value cleared when it leaves
    T* value;
  };
  struct Bucket {
    Node* first;
    Node* last;
  };

  // A walk over every node in iteration order. The node last returned may be deleted before Next is
  // called; any other change to the hash during a walk ends in undefined order.
  class Iterator {
   public:
    explicit Iterator(const Hash* hash) : m_hash(hash) {}
    // Restarts the walk; the first value, or null when the hash is empty.
    T* First() {
      m_bucket = 0;
      m_node = nullptr;
      m_following = seek(nullptr);
      return Next();
    }
    // The next value, or null when the walk is over.
    T* Next() {
      m_node = m_following;
      if (!m_node) return nullptr;
      m_following = seek(m_node);
      return m_node->value;
    }
    // The node of the value last returned (null before First and after the end).
    Node* GetNode() const { return m_node; }
    int32_t GetKey() const { return m_node ? m_node->key : 0; }

   private:
    // The node after `from` in iteration order (from null: the first node), moving m_bucket along.
    Node* seek(const Node* from) {
      if (!m_hash || !m_hash->buckets) return nullptr;
      if (from && from->next) return from->next;
      int32_t b = from ? m_bucket + 1 : m_bucket;
      for (; b <= m_hash->mask; ++b) {
        if (Node* n = m_hash->buckets[b].first) {
          m_bucket = b;
          return n;
        }
      }
      m_bucket = b;
      return nullptr;
    }

    const Hash* m_hash;
    int32_t m_bucket = 0;
    Node* m_node = nullptr;
    Node* m_following = nullptr;
  };

  // bucketCount should be a power of two; any count of 1 or more keeps every bucket index inside the
  // array (counts below 1 are taken as 1).
  explicit Hash(int32_t bucketCount, bool pooledNodes = false) : m_pooled(pooledNodes) {
    if (bucketCount < 1) bucketCount = 1;
    mask = bucketCount - 1;
    count = 0;
    buckets = static_cast<Bucket*>(MEM_ALLOC(sizeof(Bucket) * static_cast<size_t>(bucketCount)));
  }
  // Frees the nodes and the buckets; values are left to their owners (Clear first to delete them).
  ~Hash() {
    for (int32_t i = 0; buckets && i <= mask; ++i) {
      for (Node* n = buckets[i].first; n;) {
        Node* next = n->next;
        freeNode(n);
        n = next;
      }
    }
    MEM_FREE(buckets);
  }
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;

  int32_t BucketOf(int32_t key) const { return key & mask; }
  int32_t GetCount() const { return count; }

  // Appends a node at the end of the key's bucket (after any node with the same key); returns it.
  Node* Insert(int32_t key, T* value) {
    Node* n = static_cast<Node*>(m_pooled ? MemoryManager::AllocateSmallOf<sizeof(Node)>()
                                          : MEM_ALLOC_NOCLEAR(sizeof(Node)));
    n->lent = false;
    return append(n, key, value);
  }

  // The same with a node of the caller's, not in any hash (a value's own node, say, made with a null
  // value): the hash makes none. Leaving the hash (DeleteNode, Clear, the destructor) it is not freed;
  // its value is set to null, which tells its owner it is free again.
  Node* Link(Node* n, int32_t key, T* value) {
    n->lent = true;
    return append(n, key, value);
  }

  // The first node of the key's bucket that has the key, or null.
  Node* FindNode(int32_t key) const {
    for (Node* n = buckets[BucketOf(key)].first; n; n = n->next)
      if (n->key == key) return n;
    return nullptr;
  }

  // The value of the first node with the key, or null.
  T* Find(int32_t key) const {
    Node* n = FindNode(key);
    return n ? n->value : nullptr;
  }

  // Removes the first node with the key, disposing of its value by mode; false when the key is absent.
  bool Delete(int32_t key, int mode) {
    Node* n = FindNode(key);
    if (!n) return false;
    DeleteNode(n, mode);
    return true;
  }

  // Unlinks and frees a node of this hash, disposing of its value by mode.
  void DeleteNode(Node* n, int mode) {
    Bucket& b = buckets[BucketOf(n->key)];
    if (n->prev)
      n->prev->next = n->next;
    else
      b.first = n->next;
    if (n->next)
      n->next->prev = n->prev;
    else
      b.last = n->prev;
    --count;
    T* value = n->value;
    freeNode(n);
    disposeValue(value, mode);
  }

  // Removes every node, bucket by bucket, disposing of each value by mode; the buckets are kept.
  void Clear(int mode) {
    if (!buckets) return;
    for (int32_t i = 0; i <= mask; ++i) {
      Node* n = buckets[i].first;
      buckets[i].first = buckets[i].last = nullptr;
      while (n) {
        Node* next = n->next;
        T* value = n->value;
        freeNode(n);
        disposeValue(value, mode);
        n = next;
      }
    }
    count = 0;
  }

  // A walk positioned before the first entry.
  Iterator Begin() const { return Iterator(this); }

  Bucket* buckets;
  int32_t mask;
  int32_t count;

 private:
  Node* append(Node* n, int32_t key, T* value) {
    n->key = key;
    n->value = value;
    Bucket& b = buckets[BucketOf(key)];
    n->prev = b.last;
    n->next = nullptr;
    if (b.last)
      b.last->next = n;
    else
      b.first = n;
    b.last = n;
    ++count;
    return n;
  }

  void freeNode(Node* n) {
    if (n->lent)
      n->value = nullptr;
    else if (m_pooled)
      MemoryManager::ReleaseSmallOf<sizeof(Node)>(n);
    else
      MEM_FREE(n);
  }
  bool m_pooled;

  static void disposeValue(T* value, int mode) {
    if (!value) return;
    if (mode == HASH_DELETE_VALUE)
      delete value;
    else if (mode == HASH_RELEASE_VALUE)
      MEM_FREE(const_cast<void*>(static_cast<const void*>(value)));
  }
};
