// The time-line table: loading from TMLN, compiling, adding and deleting time lines.
#include <cstdio>

#include "engine/core/Base/Common.h"
#include "engine/world/Object/Event.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/world/Timeline/TimeLine.h"

namespace {

struct TimeLineTable {
  cARRAY_CLASS<CTimeLine> lines;  // a null slot is a missing time line
  cARRAY_MEMORY names;            // names of loaded time lines point into the data
};
TimeLineTable gTable;

// Lets go of a time line: freed now, or when its running moments return.
void release(CTimeLine* line) {
  if (!line) return;
  if (line->IsRunning())
    line->MarkDeleted();
  else
    delete line;
}

// Empties both arrays; running time lines are only marked.
void clearTable() {
  int32_t count = gTable.lines.GetLength();
  for (int32_t i = 0; i < count; ++i) {
    release(gTable.lines.Get(i));
    gTable.lines.Set(i, nullptr);
  }
  gTable.lines.SetLength(0);
  gTable.names.SetLength(0);
}

}  // namespace

void TimeLine_Init() { clearTable(); }

bool TimeLine_Load(const DataChunk& chunk) {
  clearTable();
  DataView& view = Loader_View();
  if (!view.Ok()) return false;
  if (chunk.size == 0) return true;
  uint64_t end = static_cast<uint64_t>(chunk.offset) + chunk.size;
  uint32_t n = view.ListCount(chunk.offset, end, "time line list");
  if (!view.Ok()) return false;
  gTable.lines.SetLength(static_cast<int32_t>(n));
  gTable.names.SetLength(static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n && view.Ok(); ++i) {
    uint32_t at = view.ListEntry(chunk.offset, i, sizeof(DataFileRecords::Timeline), "time line");
    if (at == 0) continue;
    CTimeLine* line = new CTimeLine();
    gTable.lines.Set(static_cast<int32_t>(i), line);
    if (!line->Load(view, at, end)) break;
    const char* name = view.TextAt(at + offsetof(DataFileRecords::Timeline, nameText), "time line name");
    gTable.names.Set(static_cast<int32_t>(i), const_cast<char*>(name));
  }
  if (view.Ok()) return true;
  clearTable();
  return false;
}

bool TimeLine_Prepare() {
  int32_t count = gTable.lines.GetLength();
  for (int32_t i = 0; i < count; ++i) {
    CTimeLine* line = gTable.lines.Get(i);
    if (!line) continue;
    Event_Context().objectIndex = i;
    if (!line->Compile()) return false;
  }
  return true;
}

int32_t TimeLine_Count() { return gTable.lines.GetLength(); }

bool TimeLine_Exists(int32_t index) { return gTable.lines.Get(index) != nullptr; }

CTimeLine* TimeLine_Get(int32_t index) { return gTable.lines.Get(index); }

const char* TimeLine_GetName(int32_t index) {
  if (!TimeLine_Exists(index)) return "<undefined>";
  const char* name = gTable.names.Get(index);
  return name ? name : "";
}

int32_t TimeLine_Add() {
  int32_t index = gTable.lines.GetLength();
  char name[32];
  std::snprintf(name, sizeof name, TIMELINE_NEW_NAME_FORMAT, index);
  gTable.lines.InsertAt(index, new CTimeLine());
  gTable.names.InsertAt(index, String_Duplicate(name));
  return index;
}

bool TimeLine_Delete(int32_t index) {
  CTimeLine* line = gTable.lines.Get(index);
  if (!line) return false;
  // The slot lets go of the time line first, so the array removal cannot free a running one.
  gTable.lines.Set(index, nullptr);
  release(line);
  gTable.lines.DeleteAt(index);
  gTable.names.DeleteAt(index);
  return true;
}

void TimeLine_Free() { clearTable(); }
