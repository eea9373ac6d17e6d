// The profiler: while a debugger asks for it, every profiled item of a frame (built-in calls, code
// runs, runner sections) enters and leaves a call tree of nodes keyed by (kind, id) with call counts
// and times; each frame appends a sample of that tree, and the status reply carries the profile and
// starts it again. Times are whole microseconds, with the profiler's own cost taken out.
#pragma once
#include <cstdint>

class DebugWriter;

// Kinds of profiled items, and the runner sections of kind 6.
inline constexpr int32_t kProfileBuiltIn = 0;
inline constexpr int32_t kProfileCode = 1;
inline constexpr int32_t kProfileSection = 6;
inline constexpr int32_t kProfileFrameWait = 20;
inline constexpr int32_t kProfileGameStep = 21;

// Whether profiling is active this frame: every call site tests it before Enter and Leave.
bool ProfilerActive();
// Where that is kept, for a caller that tests it on every run of a code without a call.
const bool* Profiler_ActiveWord();

class CProfiler {
 public:
  static void Init();
  static void Shutdown();
  static void SetEnabled(bool enabled);
  static void SetPaused(bool paused);
  static void BeginFrame();
  static void RecordFrame();
  static void BeginStep();
  static void EndStep();
  static void Enter(int32_t kind, int32_t id);
  static void Leave();
  // Appends the profile (a lone s32 0 while a frame is in progress or before any frame) and resets.
  static void WriteToBuffer(DebugWriter* out);
  // The same profile as little-endian words handed one by one to the sink.
  using ProfileWordSink = void (*)(void* context, uint32_t word);
  static void TakeProfile(ProfileWordSink sink, void* context);
  static void Reset();
  // The profiler's own time in the last active frame, published at BeginFrame.
  static int64_t PublishedOverhead();
  // The clock the profiler reads (tests replace it; null puts Timing_Microseconds back).
  static void SetClock(int64_t (*now)());
};

// The profiler's frame: whether profiling is on, its frame start and end, its own time in microseconds
// (subtracted from the tick's elapsed time), a profiled item, and its start when a debugger is waited for.
bool Profiler_IsOn();
void Profiler_BeginFrame();
void Profiler_EndFrame();
int64_t Profiler_OwnTime();
void Profiler_BeginStep(const char* name);
void Profiler_EndStep();
void Profiler_Init();
