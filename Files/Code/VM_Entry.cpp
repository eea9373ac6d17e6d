/*
 * Sends each fatal error to the first taker that applies: the debugger's evaluation, an installed
 * hook, or the report that ends the process. It also builds tracked string copies and remembers
 * the current built-in's name.
 */
#include "Files/Code/VM_Entry.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorEntry.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Platform/MemoryManager.h"

namespace {
VMFatalErrorHook gFatalErrorHook = nullptr;
const char* gCurrentBuiltInName = "";
}  // namespace

void VM_FatalError(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format ? format : "", args);
  va_end(args);
  // Checked before the hook, so an error during debugger evaluation reaches neither hook nor
  // report, and its text is dropped.
  if (Error_DebuggerEvaluating()) {
    Error_SetFlag();
    return;
  }
  if (gFatalErrorHook) {
    gFatalErrorHook(message);
    return;
  }
  Error_ShowRuntime(message, true);
  // The program ends at once; a run that ended on an error exits with 1, never with success.
  std::exit(1);
}

VMFatalErrorHook VM_SetFatalErrorHook(VMFatalErrorHook hook) {
  VMFatalErrorHook old = gFatalErrorHook;
  gFatalErrorHook = hook;
  return old;
}

char* VM_DupString(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s);
  auto* out = static_cast<char*>(MEM_ALLOC(n + 1));
  std::memcpy(out, s, n + 1);
  return out;
}

char* VM_ConcatStrings(const char* a, const char* b) {
  if (!a) return VM_DupString(b);
  if (!b) return VM_DupString(a);
  size_t na = std::strlen(a);
  size_t nb = std::strlen(b);
  auto* out = static_cast<char*>(MEM_ALLOC(na + nb + 1));
  std::memcpy(out, a, na);
  // The extra byte brings b's terminator along: "ab" and "cde" copy 2 and then 4 bytes into a
  // block of 6.
  std::memcpy(out + na, b, nb + 1);
  return out;
}

const char* VM_CurrentBuiltInName() { return gCurrentBuiltInName; }

// Only the pointer is kept, so the name must stay valid while it is current.
void VM_SetCurrentBuiltInName(const char* name) { gCurrentBuiltInName = name ? name : ""; }
