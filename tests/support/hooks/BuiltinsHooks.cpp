// The script library's part of the hooks: the asynchronous saves and loads of deleted buffers.
#include "engine/builtins/Function/Function_Buffer.h"
#include "support/TestHooks.h"

void TestHooks_builtins(STestHooks* h) {
  TestHooks_debug(h);
  h->buffers.forgetBuffer = AsyncSaveLoad_ForgetBuffer;
  h->buffers.resetGroups = AsyncSaveLoad_ResetGroup;
  TestHooks_InstallRun(h);
}
