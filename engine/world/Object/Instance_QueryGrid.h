// The instance queries' broad phase: a uniform grid over the boxes and positions of the instances of one
// walk (an object's all-instances list or a room's active list), in the walk's order. It answers which
// instance meeting a rectangle a match accepts first in walk order (or any one such), and which alive
// instance is nearest to or furthest from a point with the walk's tie rule, so that a query through it
// gives exactly the plain walk's answer.
//
// It stays current through the box-change log: every instance whose clean box turns dirty is logged, and
// each query first takes the logged instances it holds (their boxes and positions read again, a moved box
// put into the cells it now covers at once, so that many moves between queries cost each a few cells and
// the grid is made again only after about half its entries moved). A change of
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
  // Of the instances whose boxes may meet the rectangle [minX, maxX] x [minY, maxY] as a box test does
  // (a box covers [left, right + 1) x [top, bottom + 1)), the first in walk order that match(instance)
  // accepts, or null; finite or infinite bounds only. match is asked in walk order up to that one.
  template <typename Match>
  CInstance* First(double minX, double minY, double maxX, double maxY, Match match) {
    return first(minX, minY, maxX, maxY, &Ask<Match>, &match);
  }
  // The same rectangle and match, for a caller that only asks whether there is one: some instance that
  // match accepts (not always the first of the walk), or null. Stops at the first it finds.
  template <typename Match>
  CInstance* Any(double minX, double minY, double maxX, double maxY, Match match) {
    return any(minX, minY, maxX, maxY, &Ask<Match>, &match);
  }
  // The alive instance at the least (nearer) or greatest squared distance from the point, the first in
  // walk order among equals; nearer never takes a distance of `nearLimit` or more. Null when none.
  CInstance* Best(float x, float y, bool nearer, double nearLimit);

 private:
  struct Entry {
    CInstance* instance;
    SInstanceBox box;
    float x, y;
    uint32_t stamp;
    uint8_t loose;  // moved since binning (its binned cells may be stale): kRecentLoose or kPlacedLoose
    bool skeleton;  // its box follows its animation: a candidate for every rectangle
    bool binnedSkeleton;
    bool binnedAlways;  // binned among the skeletons and wide boxes: a candidate wherever it moves
    SInstanceBox binnedBox;  // the box and position its cells were made from
    float binnedX, binnedY;
  };
  // Where a loose entry is held, kept beside the entries (made when one first turns loose).
  // A loose entry is first in m_recent (tested on every query), then in m_loose and in its cells.
  static constexpr uint8_t kRecentLoose = 1, kPlacedLoose = 2;
  struct LooseState {
    int32_t looseAt = -1;                      // its place in m_loose, or -1
    int32_t ec0 = -1, ec1 = 0, er0 = 0, er1 = 0;  // the box cells whose extra items hold it (ec0 -1: none)
    bool looseWide = false;  // loose with a box of very many cells (or a skeleton): in m_always
  };
  // A run of entry indexes in walk order: a cell's items, the wide boxes or the loose entries.
  struct Run {
    const int32_t* at;
    const int32_t* end;
  };
  using MatchCall = bool (*)(void* match, CInstance* instance);
  template <typename Match>
  static bool Ask(void* match, CInstance* instance) {
    return (*static_cast<Match*>(match))(instance);
  }
  CInstance* first(double minX, double minY, double maxX, double maxY, MatchCall call, void* match);
  CInstance* any(double minX, double minY, double maxX, double maxY, MatchCall call, void* match);
  CInstance* firstSorted(double minX, double minY, double maxX, double maxY, MatchCall call, void* match);
  // The first entry (in cells, then wide boxes, then loose entries) whose current box meets the rectangle
  // and that `accept` takes, each entry asked once; -1 when none.
  template <typename Accept>
  int32_t firstAsked(double minX, double minY, double maxX, double maxY, Accept accept);
  void unloose(int32_t index);
  // Puts a loose entry where its current box lies: its box cells' extra items, or m_always.
  void place(int32_t index);
  void clearExtra(int32_t index);
  LooseState& state(int32_t index);
  void begin(uint64_t version);
  void add(CInstance* instance);
  void finish();
  void bin();
  int32_t find(const CInstance* instance) const;
  int64_t column(int64_t x) const;
  int64_t row(int64_t y) const;
  // The columns and rows of box cells a (widened) query rectangle may touch, each span inclusive.
  struct CellSpan {
    int64_t c0, c1, r0, r1;
  };
  CellSpan spanOf(double minX, double minY, double maxX, double maxY) const;
  // The box cells a box covers, each span inclusive.
  CellSpan cellsOf(const SInstanceBox& b) const;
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
  std::vector<int32_t> m_always;      // skeletons and boxes of very many cells (at binning or since), in walk order
  std::vector<int32_t> m_outside;     // entries whose position lay outside the cells (or was not finite)
  std::vector<int32_t> m_loose;       // loose entries put into cells, in no order (positions asked from here)
  std::vector<int32_t> m_recent;      // loose entries not yet put into cells, in walk order (a few)
  std::vector<std::vector<int32_t>> m_extra;  // per box cell, loose entries moved into it, in walk order
  bool m_extraUsed = false;
  std::vector<LooseState> m_state;  // per entry once one turned loose since binning, else empty
  std::vector<int32_t> m_order;
  std::vector<Run> m_runs;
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
