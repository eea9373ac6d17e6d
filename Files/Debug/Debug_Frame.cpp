#include "Files/Debug/Debug_Frame.h"

#include <new>

#include "Platform/MemoryManager.h"

namespace {
CDebugForm* gForm = nullptr;
}  // namespace

void TimingMark_Begin(uint32_t, const char*) {}
void TimingMark_End() {}

void CDebugForm::Update() {}
void CDebugForm::Close() {}

CDebugForm* DebugForm_Get() { return gForm; }

CDebugForm* DebugForm_Create() {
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

bool Profiler_IsOn() { return false; }
void Profiler_BeginFrame() {}
void Profiler_EndFrame() {}
int64_t Profiler_OwnTime() { return 0; }
void Profiler_BeginStep(const char*) {}
void Profiler_EndStep() {}
void Profiler_Init() {}
