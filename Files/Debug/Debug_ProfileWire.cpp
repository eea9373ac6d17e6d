// The profile on the debugger's wire.
#include "Files/Debug/Debug_Wire.h"
#include "Files/Debug/Profiler.h"

void CProfiler::WriteToBuffer(DebugWriter* out) {
  TakeProfile([](void* context, uint32_t word) { static_cast<DebugWriter*>(context)->U32(word); }, out);
}
