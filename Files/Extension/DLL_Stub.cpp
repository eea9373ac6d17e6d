// The external-library layer until native libraries can be loaded: every definition fails, every call
// gives real 0 and freeing does nothing.
#include "Files/Base/Value.h"
#include "Files/Extension/DLL.h"

int32_t DLL_Define(const char*, const char*, int32_t, int32_t, const int32_t*, int32_t) { return -1; }

void DLL_Call(int32_t, int32_t, const SValue*, SValue* result) {
  if (result) Value_SetReal(result, 0.0);
}

void DLL_Free(const char*) {}
