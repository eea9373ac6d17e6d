/*
 * Manages the single debug window object and forwards the tick's profiler calls to CProfiler.
 * Profiler_BeginStep notes in a flag which kind of step it opened and Profiler_EndStep reads it to
 * close the same kind, so steps must be paired and cannot nest.
 */
#include "Files/Debug/Debug_Frame.h"

#include <cstring>
#include <new>

#include "Files/Debug/Profiler.h"

#include "Platform/MemoryManager.h"

namespace {
CDebugForm* gForm = nullptr;
bool gGameStep = false;
}  // namespace

void CDebugForm::Update() {}
void CDebugForm::Close() {}

CDebugForm* DebugForm_Get() { return gForm; }

CDebugForm* DebugForm_Create() {
  // Constructed in place on a MEM_ALLOC block, which is why DebugForm_Delete calls the destructor
  // itself and then uses MEM_FREE.
  if (!gForm) gForm = new (MEM_ALLOC(sizeof(CDebugForm))) CDebugForm();
  return gForm;
}

void DebugForm_Delete() {
  if (!gForm) return;
  gForm->Close();
  gForm->~CDebugForm();
  MEM_FREE(gForm);
  gForm = nullptr;
}

bool Profiler_IsOn() { return ProfilerActive(); }
void Profiler_BeginFrame() { CProfiler::BeginFrame(); }
void Profiler_EndFrame() { CProfiler::RecordFrame(); }
int64_t Profiler_OwnTime() { return CProfiler::PublishedOverhead(); }

// The tick's two timed steps follow one another: the frame wait, then the game step.
void Profiler_BeginStep(const char* name) {
  if (!ProfilerActive()) return;
  // Only the exact name "Frame" marks the game step; any other name, null included, is timed as
  // the frame wait.
  gGameStep = name && std::strcmp(name, "Frame") == 0;
  if (gGameStep)
    CProfiler::BeginStep();
  else
    CProfiler::Enter(kProfileSection, kProfileFrameWait);
}

void Profiler_EndStep() {
  if (!ProfilerActive()) return;
  if (gGameStep)
    CProfiler::EndStep();
  else
    CProfiler::Leave();
}

void Profiler_Init() { CProfiler::Init(); }
