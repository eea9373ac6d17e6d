// Entry points of the compiled game code used by the runtime, until code execution completes them.
#include "Files/Code/VM_Entry.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

namespace {
VMFatalErrorHook gHook = nullptr;
const char* gBuiltInName = "";
}  // namespace

void VM_FatalError(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (gHook) {
    gHook(buf);
    return;
  }
  LogConsole->Output("FATAL ERROR: %s\n", buf);
}

VMFatalErrorHook VM_SetFatalErrorHook(VMFatalErrorHook hook) {
  VMFatalErrorHook old = gHook;
  gHook = hook;
  return old;
}

char* VM_DupString(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s) + 1;
  char* out = static_cast<char*>(MEM_ALLOC(n));
  std::memcpy(out, s, n);
  return out;
}

char* VM_ConcatStrings(const char* a, const char* b) {
  if (!a && !b) return nullptr;
  size_t na = a ? std::strlen(a) : 0, nb = b ? std::strlen(b) : 0;
  char* out = static_cast<char*>(MEM_ALLOC(na + nb + 1));
  if (na) std::memcpy(out, a, na);
  if (nb) std::memcpy(out + na, b, nb);
  return out;
}

const char* VM_CurrentBuiltInName() { return gBuiltInName; }
void VM_SetCurrentBuiltInName(const char* name) { gBuiltInName = name ? name : ""; }
