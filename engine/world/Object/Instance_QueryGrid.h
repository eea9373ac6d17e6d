// The instance queries' broad phase: a uniform grid over the boxes and positions of the instances of one
// walk (an object's all-instances list or a room's active list), in the walk's order. It answers which
// instances may meet a rectangle, in walk order, and which alive instance is nearest to or furthest from a
// point with the walk's tie rule, so that a query through it gives exactly the plain walk's answer.
//
// It stays current through the box-change log: every instance whose clean box turns dirty is logged, and
// each query first takes the logged instances it holds (their boxes and positions read again). A change of
// the list itself (its version) or a log that was cut short (its epoch) makes it build again from the walk.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/world/Object/Instance.h"

class CInstanceQueryGrid {
 public:
  // Whether the grid was built from the walk in this version and has every logged change since.
  bool Current(uint64_t version) const;
  // Indexes the instances `walk` gives, in that order: walk(visit) calls visit(instance) for each.
  template <typename Walk>
  void Build(uint64_t version, Walk walk) {
    begin(version);
    walk([this](CInstance* instance) { add(instance); });
    finish();
  }
  // Takes the logged box changes of the instances it holds.
  void Refresh();
  // The instances whose boxes may meet the rectangle [minX, maxX] x [minY, maxY] as a box test does
  // (a box covers [left, right + 1) x [top, bottom + 1)), in walk order; finite or infinite bounds only.
  const std::vector<CInstance*>& Meeting(double minX, double minY, double maxX, double maxY);
  // The alive instance at the least (nearer) or greatest squared distance from the point, the first in
  // walk order among equals; nearer never takes a distance of `nearLimit` or more. Null when none.
  CInstance* Best(float x, float y, bool nearer, double nearLimit);

 private:
  struct Entry {
    CInstance* instance;
    SInstanceBox box;
    float x, y;
    uint32_t stamp;
    bool loose;     // moved since binning: its cells are stale, it is tested on every query
    bool skeleton;  // its box follows its animation: a candidate for every rectangle
  };
  void begin(uint64_t version);
  void add(CInstance* instance);
  void finish();
  void bin();
  int32_t find(const CInstance* instance) const;
  int64_t column(int64_t x) const;
  int64_t row(int64_t y) const;
  bool pointCell(const Entry& e, int64_t* c, int64_t* r) const;
  template <typename Visit>
  void ring(int64_t qc, int64_t qr, int64_t r, Visit visit) const;
  uint32_t nextStamp();

  std::vector<Entry> m_entries;
  std::vector<int32_t> m_slots;       // open addressing by instance address: entry index or -1
  std::vector<int32_t> m_boxStart;    // per cell, where its box items begin (one more at the end)
  std::vector<int32_t> m_boxItems;    // entry indexes by cell, each cell in walk order
  std::vector<int32_t> m_pointStart;  // the same for positions
  std::vector<int32_t> m_pointItems;
  std::vector<int32_t> m_always;      // skeletons and boxes of very many cells, in walk order
  std::vector<int32_t> m_outside;     // entries whose position lay outside the cells (or was not finite)
  std::vector<int32_t> m_loose;       // loose entries
  std::vector<CInstance*> m_found;
  std::vector<int32_t> m_order;
  uint64_t m_version = 0;
  uint64_t m_epoch = 0;
  size_t m_logRead = 0;
  bool m_built = false;
  int64_t m_left = 0, m_top = 0, m_cell = 1, m_columns = 0, m_rows = 0;            // box cells
  int64_t m_pLeft = 0, m_pTop = 0, m_pCell = 1, m_pColumns = 0, m_pRows = 0;  // position cells
  uint32_t m_stamp = 0;
};

// Targets with at least this many instances are asked through their grid (32 unless set; 0 asks every
// target through it, a huge value none).
int32_t Instance_QueryGridThreshold();
void Instance_SetQueryGridThreshold(int32_t count);
