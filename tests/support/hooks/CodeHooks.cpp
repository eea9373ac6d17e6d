// The code library's part of the hooks: the built-in being called, the fatal and run-time error reports,
// scripts by name; and the error state and built-in table it keeps between tests.
#include "engine/code/Code_Constant.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Script.h"
#include "engine/code/VM_Entry.h"
#include "support/TestHooks.h"

void TestHooks_code(STestHooks* h) {
  TestHooks_core(h);
  h->core.currentBuiltInName = VM_CurrentBuiltInName;
  h->core.fatalError = VM_ReportFatalError;
  h->core.runtimeError = Error_ShowRuntime;
  h->kinds[kFindScript] = {Script_Count, [](int32_t i) { return Script_Exists(i) ? Script_GetName(i) : nullptr; },
                           false};
  h->freeKept[kKeptError] = Error_FreeState;         // the last error text is kept on purpose between reports
  h->freeKept[kKeptBuiltIns] = Code_Function_Clear;  // loading a header registers every built-in family
  TestHooks_InstallCode(h);
}

void TestHooks_InstallCode(STestHooks* h) {
  Core_SetHooks(&h->core);
  Buffer_SetTableHooks(&h->buffers);
  int32_t count = 0;
  for (const CodeResourceKind& kind : h->kinds)
    if (kind.count) h->kindList[count++] = kind;
  Code_Constant_SetResourceKinds(h->kindList, count);
  Error_SetHooks(&h->errors);
}
