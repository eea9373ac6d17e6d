#include "Files/Code/Code_Interpreter.h"

#include <cstdio>

#include "Files/Code/Code_ErrorReport.h"

namespace {
VMExecContext* gRunning = nullptr;
}  // namespace

VMExecContext* VM_CurrentContext() { return gRunning; }

void VM_SetCurrentContext(VMExecContext* context) { gRunning = context; }

// Bytecode cannot run yet: the run is reported as an error instead of passing for success.
void VM_Exec(const char* name, CInstance*, CInstance*, VMBuffer*, SValue*, VMBuffer*, const char*) {
  char message[512];
  std::snprintf(message, sizeof message, "The bytecode interpreter is not available to run %s.",
                name ? name : "<null>");
  Error_ShowRuntime(message, false);
}
