// Arbitrary bytes as the words of a CODE chunk entry: they are checked first, and only words the
// check accepts run. No crash, no read outside the words or the stack, no leak; endless loops are
// ended through the interpreter's stop request.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/code/Code.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Generator.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/code/VM_Entry.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/app/Kestrun.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

int gPumps = 0;

BUILTIN(noOp) {}
void ignoreError(const char*) {}
// A fatal error ends the program by design (indexing a value that is no array, say): here the run is
// stopped instead, so that the rest of the input is still run for memory faults.
void stopOnFatal(const char*) { VM_RequestStop(); }
// A long run is stopped after a few message pumps (each is 4096 branches).
void pump() {
  if (++gPumps >= 4) VM_RequestStop();
}

void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  Runner_InstallHooks();
  Code_Function_Register("f", noOp, -1);
  Code_Function_Register("g", noOp, 2);
  Code_Variable_LookupOrAdd("a");
  Code_Variable_LookupOrAdd("b");
  Variable_CreateGlobals();
  VM_SetErrorHook(ignoreError);
  VM_SetFatalErrorHook(stopOnFatal);
  VM_SetMessagePump(pump);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUpOnce();
  size_t words = size / 4;
  auto* buffer = new VMWriteBuffer(16);
  for (size_t i = 0; i < words; ++i) {
    uint32_t w;
    std::memcpy(&w, data + 4 * i, 4);
    buffer->Emit(w);
  }
  buffer->AddString("text");
  buffer->AddString(nullptr);
  buffer->size = buffer->position;
  const char* why = nullptr;
  if (VM_CheckBytecode(buffer, &why)) {
    gPumps = 0;
    SValue result{};
    VM_Exec("fuzz", nullptr, nullptr, buffer, &result, nullptr, nullptr);
    Value_Free(&result);
  }
  delete buffer;
  Error_ClearFlag();
  return 0;
}
