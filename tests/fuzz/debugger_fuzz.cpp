// Arbitrary bytes as what a debugger client sends in one read: every request is recognised, bounded
// by the bytes that arrived and answered (or refused) without a crash, a read outside the bytes or a
// leak. Expressions inside run only when the bytecode check accepts them.
#include <cstddef>
#include <cstdint>

#include "engine/code/Code_Function.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/debug/Debug_Dump.h"
#include "engine/debug/Debug_Protocol.h"
#include "engine/debug/Debug_Services.h"
#include "engine/debug/Debug_Wire.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/app/Kestrun.h"

namespace {

int gPumps = 0;
BUILTIN(noOp) {}
void ignoreError(const char*) {}
void pump() {
  if (++gPumps >= 4) VM_RequestStop();
}
void discard(const uint8_t*, size_t, void*) {}

void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  Runner_InstallHooks();
  Code_Function_Register("f", noOp, -1);
  Code_Variable_LookupOrAdd("a");
  Variable_CreateGlobals();
  VM_SetErrorHook(ignoreError);
  VM_SetMessagePump(pump);
  Debug_SetConsoleCapture(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUpOnce();
  gPumps = 0;
  // A few structures of each kind for the readers and the setter to find.
  DS_ListCreate();
  DS_StackCreate();
  DS_QueueCreate();
  DS_GridCreate(3, 2);
  DS_PriorityCreate();
  Buffer_Create(1500, 1, 1);
  DebugWriter reply;
  Debug_HandleRequests(data, size, &reply, discard, nullptr);
  VM_ClearBreakpoints();
  VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
  DS_FreeAll();
  Buffer_FreeAll();
  Debug_FreeConsoleText();
  return 0;
}
