// Time lines: resources listing moments (times in steps, each with the code of an event or a direct call
// of a script), the table loaded from the TMLN chunk, compiling the moments at start-up, and the
// per-step pass that advances every instance's time-line position by its speed and performs the moments
// it passes.
//
// A time line whose moment is running is never freed under it: deleting it (or its moments, or
// clearing it) while one of its moments runs takes it out of the table at once and frees what was
// dropped when the outermost of its running moments returns.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/DataView/DataFileRecords.h"
#include "engine/core/DataView/DataView.h"
#include "engine/world/Timeline/TimeLine_Access.h"
#include "engine/core/Platform/cARRAY.h"

class CEvent;
class CInstance;

// A moment action: a CEvent address (always even) or a script reference, script index x 2 + 1.
using TimeLineAction = uintptr_t;
// The format of generated time-line names, with the new index.
inline constexpr const char* TIMELINE_NEW_NAME_FORMAT = "__newtimeline%d";

// A TMLN record is DataFileRecords::Timeline followed by its DataFileRecords::Moment pairs.

class CTimeLine {
 public:
  CTimeLine();
  // Clear; every dropped event is freed.
  virtual ~CTimeLine();
  CTimeLine(const CTimeLine&) = delete;
  CTimeLine& operator=(const CTimeLine&) = delete;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  int32_t GetMomentCount() const { return m_times.GetLength(); }
  // The time of moment i; 0 outside the moments.
  int32_t GetMomentTime(int32_t i) const { return m_times.Get(i); }
  // The action of moment i; 0 outside the moments.
  TimeLineAction GetMomentEvent(int32_t i) const { return m_actions.Get(i); }
  // The index of the moment with exactly this time; -1 when none.
  int32_t FindMoment(int32_t time) const;
  // 0 with no moments; the count when x is above the last time; else the first index with time >= x.
  int32_t FirstMomentAtOrAfter(double x) const;
  // -1 with no moments or when x is below the first time; else the last index with time <= x.
  int32_t LastMomentAtOrBefore(double x) const;
  // Inserts a moment calling a script, keeping the times ascending; nothing when the time exists.
  void AddMoment(int32_t time, int32_t script);
  // The moment with exactly this time calls the script instead of its previous action.
  void SetMomentScript(int32_t time, int32_t script);
  // Removes the moment with exactly this time (its event is freed); nothing when none.
  void DeleteMoment(int32_t time);
  // Drops every moment; the count becomes 0.
  void Clear();
  // Clear, then reads the moments of a TMLN record at a file offset of the view; the record and its
  // moment pairs must lie before end (the chunk's end), each moment's event is read by CEvent::Load
  // (an event offset of 0 gives a moment without action). False (the view records why) when damaged.
  bool Load(DataView& view, uint32_t recordOffset, uint64_t end);
  // Compiles each moment's event in order with the event type 100000 and the moment's time as the
  // event number (the caller sets the event object); false at the first failure.
  bool Compile();

  // Marks a moment of this time line as running / returned; the outermost return frees what was
  // dropped meanwhile, and the time line itself when it was deleted from the table meanwhile.
  void BeginRun() { ++m_running; }
  // True when the time line was freed by this call.
  bool EndRun();
  bool IsRunning() const { return m_running > 0; }
  // Set when the table let go of the time line while it was running.
  bool IsDeleted() const { return m_deleted; }
  void MarkDeleted() { m_deleted = true; }

  const CTimeLine* identity = this;

 private:
  // Frees an action now, or after the running moments return.
  void releaseAction(TimeLineAction action);
  void freeDropped();

  cARRAY_STRUCTURE<TimeLineAction> m_actions;
  cARRAY_STRUCTURE<int32_t> m_times;  // ascending; the same length as m_actions
  cARRAY_STRUCTURE<CEvent*> m_dropped;
  int32_t m_droppedCount = 0;
  int32_t m_running = 0;
  bool m_deleted = false;
};

// The table.

// Empties the table (the loader's second pass, before TMLN is read).
void TimeLine_Init();
// Reads the TMLN chunk {count, count record offsets; 0 for a missing time line}. Names point into the
// data. False (the view records why, the table left empty) for a damaged chunk; an empty or absent
// chunk gives an empty table.
bool TimeLine_Load(const DataChunk& chunk);
// Compiles every moment of every time line in index order (the event object set to its index); false
// at the first failure.
bool TimeLine_Prepare();
int32_t TimeLine_Count();
bool TimeLine_Exists(int32_t index);
// The time line under the index; null when missing.
CTimeLine* TimeLine_Get(int32_t index);
// The name; "<undefined>" for a missing index.
const char* TimeLine_GetName(int32_t index);
// Appends an empty time line named "__newtimeline<index>"; returns the index.
int32_t TimeLine_Add();
// Removes the time line and its name; later ones move down one index. False when it did not exist.
// A running time line is freed when its running moments return.
bool TimeLine_Delete(int32_t index);
// Frees every time line and name (shut-down; Runner_UnloadGame does the same).
void TimeLine_Free();

// Running moments.

// Performs moment k of time line tl for self and other with the event globals set to (100000, the
// moment's time, tl); nothing while a room change is pending or when there is no such action.
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t tl, int32_t k);
// Whether some active instance of the current room runs a time line (the frame calls the step only then).
bool TimeLine_AnyRunning();
// The per-step pass over the room's active list: advances each running instance's position by its
// speed and performs the moments passed, in the direction of travel; loops when asked.
void TimeLine_Step();
