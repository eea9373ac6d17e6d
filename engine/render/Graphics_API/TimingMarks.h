// The named timing sections of a frame ("Total", "IO&Tobrin", "Update", "Draw", "Scroll", …): nested
// marks with their start and end in microseconds, which the debug overlay draws as bars. The scene's
// start resets them; the end of the frame closes them.
#pragma once
#include <cstdint>

// The frame's marks: reset at the scene's start (then "Total" opens), nested begin and end.
void TimingMark_Reset();
void TimingMark_Begin(uint32_t colour, const char* label);
void TimingMark_End();

struct TimingMarkRecord {
  uint64_t start = 0;
  uint64_t end = 0;
  uint32_t colour = 0;
  const char* label = nullptr;
};
// The marks of the frame so far, the count and the frame's start.
const TimingMarkRecord* TimingMark_Marks(int32_t* count, uint64_t* frameStart);

// Forgets the open marks; the next mark starts a new frame (graphics start).
void TimingMark_Restart();
// The end of the frame: starts the marks when none were made, ends the innermost open mark now and
// forgets the open ones; the frame's first mark ("Total").
const TimingMarkRecord& TimingMark_CloseFrame();
// After the frame's marks were used: the next mark starts a new frame.
void TimingMark_FinishFrame();
