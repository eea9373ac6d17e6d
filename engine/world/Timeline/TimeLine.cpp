// CTimeLine: the moments of one time line and their operations.
#include <algorithm>

#include "engine/world/Object/Event.h"
#include "engine/world/Timeline/TimeLine.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Allocated events lie at even addresses, which leaves the lowest bit free to mark a script.
bool isScript(TimeLineAction action) { return (action & 1u) != 0; }
// Script 5 is stored as 11, and script 0 as 1, which keeps it distinct from 0, the value for no
// action.
TimeLineAction scriptAction(int32_t script) {
  return static_cast<TimeLineAction>(static_cast<uint32_t>(script)) * 2u + 1u;
}
// Gives null for both an empty action and a script, so callers can delete or compile the result
// without testing the kind first.
CEvent* eventOf(TimeLineAction action) {
  return action == 0 || isScript(action) ? nullptr : reinterpret_cast<CEvent*>(action);
}

}  // namespace

void* CTimeLine::operator new(size_t size) { return MEM_ALLOC(size); }
void CTimeLine::operator delete(void* p) { MEM_FREE(p); }

CTimeLine::CTimeLine() = default;

CTimeLine::~CTimeLine() {
  // Reset first so that Clear deletes events at once instead of setting them aside; freeDropped
  // then handles those set aside earlier.
  m_running = 0;
  Clear();
  freeDropped();
}

int32_t CTimeLine::FindMoment(int32_t time) const {
  int32_t count = GetMomentCount();
  const int32_t* times = m_times.GetData();
  int32_t i = static_cast<int32_t>(std::lower_bound(times, times + count, time) - times);
  return i < count && times[i] == time ? i : -1;
}

// Compares as doubles, so a position between two steps works. With times 10, 20, 30, both 15 and
// 20 give index 1, and 30.5 gives 3.
int32_t CTimeLine::FirstMomentAtOrAfter(double x) const {
  int32_t count = GetMomentCount();
  const int32_t* times = m_times.GetData();
  if (count == 0) return 0;
  auto at = std::lower_bound(times, times + count, x, [](int32_t t, double v) { return static_cast<double>(t) < v; });
  return static_cast<int32_t>(at - times);
}

// Finds the first time above x and steps back one. With times 10, 20, 30, position 15 gives 0, 20
// gives 1, and 5 gives -1.
int32_t CTimeLine::LastMomentAtOrBefore(double x) const {
  int32_t count = GetMomentCount();
  const int32_t* times = m_times.GetData();
  if (count == 0) return -1;
  auto after = std::upper_bound(times, times + count, x, [](double v, int32_t t) { return v < static_cast<double>(t); });
  return static_cast<int32_t>(after - times) - 1;
}

void CTimeLine::AddMoment(int32_t time, int32_t script) {
  if (FindMoment(time) >= 0) return;
  int32_t count = GetMomentCount();
  const int32_t* times = m_times.GetData();
  // Finds the first later time, so adding 20 to 10 and 30 inserts at index 1. Both arrays take the
  // same index, or times and actions would no longer match.
  int32_t at = count == 0 ? 0 : static_cast<int32_t>(std::lower_bound(times, times + count, time) - times);
  m_times.InsertAt(at, time);
  m_actions.InsertAt(at, scriptAction(script));
}

void CTimeLine::SetMomentScript(int32_t time, int32_t script) {
  int32_t i = FindMoment(time);
  if (i < 0) return;
  // The new action is stored before the old one is released, so the list never refers to an event
  // that has been deleted.
  TimeLineAction previous = m_actions.Get(i);
  m_actions.Set(i, scriptAction(script));
  releaseAction(previous);
}

void CTimeLine::DeleteMoment(int32_t time) {
  int32_t i = FindMoment(time);
  if (i < 0) return;
  TimeLineAction action = m_actions.Get(i);
  m_actions.DeleteAt(i);
  m_times.DeleteAt(i);
  releaseAction(action);
}

void CTimeLine::Clear() {
  int32_t count = GetMomentCount();
  for (int32_t i = 0; i < count; ++i) releaseAction(m_actions.Get(i));
  m_actions.SetLength(0);
  m_times.SetLength(0);
}

bool CTimeLine::Load(DataView& view, uint32_t recordOffset, uint64_t end) {
  Clear();
  uint64_t pairs = static_cast<uint64_t>(recordOffset) + sizeof(DataFileRecords::Timeline);
  // Testing the start of the pairs against the end first keeps the subtraction below from
  // wrapping.
  if (pairs > end || !view.Record(recordOffset, sizeof(DataFileRecords::Timeline), "time line")) {
    view.Fail("time line: record outside its chunk at offset " + std::to_string(recordOffset));
    return false;
  }
  uint32_t n = view.U32(recordOffset + offsetof(DataFileRecords::Timeline, momentCount), "time line");
  // Dividing the space left avoids multiplying an unchecked count. With 100 bytes left and pairs
  // of 8 bytes, at most 12 moments are accepted.
  if (n > (end - pairs) / sizeof(DataFileRecords::Moment) || !view.Record(pairs, n * uint64_t{8}, "time line moments")) {
    view.Fail("time line: moment count runs past its chunk at offset " + std::to_string(recordOffset));
    return false;
  }
  m_times.SetLength(static_cast<int32_t>(n));
  m_actions.SetLength(static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t at = pairs + uint64_t{8} * i;
    // Times are stored in record order without sorting, so the record must list them ascending for
    // the binary searches to work.
    m_times.Set(static_cast<int32_t>(i), view.S32(at + offsetof(DataFileRecords::Moment, time), "moment"));
    uint32_t eventOffset = view.U32(at + offsetof(DataFileRecords::Moment, eventOffset), "moment");
    if (eventOffset == 0) continue;
    CEvent* event = new CEvent();
    // Stored before its own load, so if that fails the time line already owns the event and Clear
    // or the destructor frees it.
    m_actions.Set(static_cast<int32_t>(i), reinterpret_cast<TimeLineAction>(event));
    if (!event->Load(eventOffset)) return false;
  }
  return view.Ok();
}

bool CTimeLine::Compile() {
  SEventContext& context = Event_Context();
  context.type = EVENT_TYPE_TIMELINE;
  int32_t count = GetMomentCount();
  for (int32_t i = 0; i < count; ++i) {
    CEvent* event = eventOf(m_actions.Get(i));
    if (!event) continue;
    // Set before each compile, so the event is compiled under its own moment's time. Script
    // moments have nothing to compile and are skipped.
    context.number = m_times.Get(i);
    if (!event->Compile()) return false;
  }
  return true;
}

// Runs can nest: with two running, the first return only lowers the count to 1 and frees nothing.
// After a true result the object no longer exists, and the caller must not touch it.
bool CTimeLine::EndRun() {
  if (m_running > 0) --m_running;
  if (m_running > 0) return false;
  freeDropped();
  if (!m_deleted) return false;
  delete this;
  return true;
}

void CTimeLine::releaseAction(TimeLineAction action) {
  CEvent* event = eventOf(action);
  if (!event) return;
  if (m_running == 0) {
    delete event;
    return;
  }
  // A running moment may be this very event: keep it until the outermost run returns.
  if (m_droppedCount == m_dropped.GetLength()) m_dropped.SetLength(m_droppedCount + 4);
  // The array's length is its capacity, grown by 4 at a time, while the separate counter says how
  // many entries are in use. The fifth dropped event therefore raises the length from 4 to 8.
  m_dropped.Set(m_droppedCount++, event);
}

void CTimeLine::freeDropped() {
  for (int32_t i = 0; i < m_droppedCount; ++i) delete m_dropped.Get(i);
  m_droppedCount = 0;
  m_dropped.SetLength(0);
}
