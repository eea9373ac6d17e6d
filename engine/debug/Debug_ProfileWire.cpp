// The profile on the debugger's wire.
#include "engine/debug/Debug_Wire.h"
#include "engine/core/Profiler/Profiler.h"

void CProfiler::WriteToBuffer(DebugWriter* out) {
  TakeProfile([](void* context, uint32_t word) { static_cast<DebugWriter*>(context)->U32(word); }, out);
}
