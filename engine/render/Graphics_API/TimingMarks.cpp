/*
 * Times nested sections in a fixed table, with a stack of pointers to the marks still open.
 * Beginning a section appends a mark and pushes it; ending one pops the innermost and stamps its
 * end. While the started flag is clear, the next begin or frame close resets everything first.
 */
#include "engine/render/Graphics_API/TimingMarks.h"

#include "engine/core/Base/Timing.h"
#include "engine/render/Graphics_API/Textures.h"

namespace {

constexpr int32_t kMaxMarks = 1024;
constexpr int32_t kMaxOpenMarks = 42;

struct Marks {
  TimingMarkRecord marks[kMaxMarks];
  int32_t markCount = 0;
  TimingMarkRecord* open[kMaxOpenMarks] = {};
  int32_t depth = 0;
  uint64_t frameStart = 0;
  bool started = false;
};
Marks gMarks;

}  // namespace

void TimingMark_Reset() {
  gMarks.depth = 0;
  // Must be set before the TimingMark_Begin below, which calls back into this function while the
  // flag is clear and would recurse without end.
  gMarks.started = true;
  gMarks.frameStart = static_cast<uint64_t>(Timing_Microseconds());
  gMarks.markCount = 0;
  Textures_ResetSwapCount();
  TimingMark_Begin(0xFF000080u, "Total");
}

void TimingMark_Begin(uint32_t colour, const char* label) {
  if (!gMarks.started) TimingMark_Reset();
  // Beyond the mark table, or with every open slot taken, the mark is not recorded.
  if (gMarks.markCount >= kMaxMarks || gMarks.depth >= kMaxOpenMarks) return;
  TimingMarkRecord& m = gMarks.marks[gMarks.markCount++];
  m.start = static_cast<uint64_t>(Timing_Microseconds());
  // A mark that is never ended has zero length instead of a stale end.
  m.end = m.start;
  m.colour = colour;
  m.label = label;
  gMarks.open[gMarks.depth++] = &m;
}

void TimingMark_End() {
  if (gMarks.depth <= 0) return;
  gMarks.open[--gMarks.depth]->end = static_cast<uint64_t>(Timing_Microseconds());
}

const TimingMarkRecord* TimingMark_Marks(int32_t* count, uint64_t* frameStart) {
  *count = gMarks.markCount;
  *frameStart = gMarks.frameStart;
  return gMarks.marks;
}

void TimingMark_Restart() {
  gMarks.depth = 0;
  gMarks.started = false;
}

const TimingMarkRecord& TimingMark_CloseFrame() {
  if (!gMarks.started) TimingMark_Reset();
  // Once the nested sections have ended, the mark stamped here is "Total".
  if (gMarks.depth > 0) gMarks.open[gMarks.depth - 1]->end = static_cast<uint64_t>(Timing_Microseconds());
  gMarks.depth = 0;
  return gMarks.marks[0];
}

void TimingMark_FinishFrame() { gMarks.started = false; }
