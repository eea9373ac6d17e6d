#include "engine/code/Code_Execute.h"

#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/code/Code_TreeExecutor.h"
#include "engine/core/Profiler/Profiler.h"

namespace {

bool executeCode(CInstance* self, CInstance* other, CCode* code, SValue* result) {
  if (code->kind == CODE_KIND_CONSTANT) {
    Value_Free(result);
    Value_Copy(result, &code->constant);
    return true;
  }
  if (code->compiledEntry) {
    Code_EventFunction(code->compiledEntry)(self, other);
    return true;
  }
  if (code->bytecode) {
    // The interpreter reports its own errors.
    VM_Exec(code->name, self, other, code->bytecode, result, code->debugInfo, code->text);
    return true;
  }
  // Code compiled from text runs on the tree executor under -oldexec, and also without it while the
  // bytecode generator is not available.
  if (Runner_Settings().runtimeCodeOnBytecode && !code->RunsOnTree()) return true;
  if (!code->compiled) {
    Error_Compile(code, 0, "Internal Error: Executing non-compiled code->");
    return false;
  }
  if (!self || !other) {
    Error_Compile(code, 0, "Internal Error: Executing code for nil instance.");
    return false;
  }
  if (code->kind == CODE_KIND_PROGRAM) Value_Free(result);
  return Code_TreeExecute(code, self, other, result);
}

// Every other run: constants, compiled code and code on the tree executor.
[[gnu::noinline]] bool executeApart(CInstance* self, CInstance* other, CCode* code, SValue* result) {
  Error_ClearFlag();
  if (!code) return true;
  bool profiled = ProfilerActive();
  if (profiled) CProfiler::Enter(kProfileCode, code->codeIndex);
  bool ok = executeCode(self, other, code, result);
  if (profiled && ProfilerActive()) CProfiler::Leave();
  return ok;
}

}  // namespace

// Every run of a code object is a profiled item while a debugger profiles.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, SValue* result) {
  // Code on the interpreter, the common case, goes there straight.
  if (Code_RunsOnInterpreter(code)) return VM_ExecCode(self, other, code, result);
  return executeApart(self, other, code, result);
}

bool Code_ExecuteReportError(CInstance* self, CInstance* other, CCode* code, SValue* result) {
  bool ok = Code_Execute(self, other, code, result);
  if (!ok) {
    Error_ShowRuntime(Error_LastText(), false);
    Error_ClearFlag();
  }
  return ok;
}

bool Code_ExecuteReportErrorNoResult(CInstance* self, CInstance* other, CCode* code) {
  if (Code_RunsOnInterpreter(code)) return VM_ExecCode(self, other, code, nullptr);
  SValue result{};
  bool ok = Code_ExecuteReportError(self, other, code, &result);
  Value_Free(&result);
  return ok;
}

bool Code_ExecuteErrorString(CInstance* self, CInstance* other, CCode* code, SValue* result) {
  bool ok = Code_Execute(self, other, code, result);
  if (!ok) {
    Value_Free(result);
    Value_SetString(result, "ERROR");
  }
  return ok;
}
