// The collision dispatcher's broad phase: a uniform grid over the boxes of one object's instances that
// answers which of them may touch a box, in the order of the object's list, and keeps itself current as
// boxes move while collision events run.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/world/Object/Instance.h"
#include "engine/core/Platform/SLinkedList.h"

class CCollisionGrid {
 public:
  struct Candidate {
    CInstance* instance;
    int32_t order;  // the place in the object's list when the grid was built
  };

  // Indexes every instance of the list, each box made ready; skeleton instances, whose boxes follow
  // their animation, are candidates for every box.
  void Build(const SLinkedList<CInstance>& list);
  // The instances whose boxes overlap `box` and whose order is greater than `after`, in list order.
  void Query(const SInstanceBox& box, int32_t after, std::vector<Candidate>* out);
  // Indexes again, where their boxes now are, the grid's instances among those whose boxes changed.
  void Update(const std::vector<CInstance*>& changed);

 private:
  struct Entry {
    CInstance* instance;
    SInstanceBox box;
    uint32_t stamp;
  };
  struct Node {
    int32_t entry, next;
  };
  int32_t column(int64_t x) const;
  int32_t row(int64_t y) const;
  void insert(int32_t entry);

  std::vector<Entry> m_entries;
  std::vector<int32_t> m_always;  // entries tested against every box
  std::vector<int32_t> m_heads;   // per cell, the first node or -1
  std::vector<Node> m_nodes;
  std::unordered_map<const CInstance*, int32_t> m_index;
  int64_t m_left = 0, m_top = 0, m_cell = 1;
  int32_t m_columns = 0, m_rows = 0;
  uint32_t m_stamp = 0;
};
