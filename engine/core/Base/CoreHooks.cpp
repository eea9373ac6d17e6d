/*
 * Keeps one table of callbacks through which the core reaches higher layers without calling them
 * directly. Each wrapper tests its own hook and falls back to a default when it is unset.
 */
#include "engine/core/Base/CoreHooks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Host/Window/Window.h"

namespace {
SCoreHooks gHooks = {};
}  // namespace

// The whole table is replaced, so a hook left null is cleared, not kept.
void Core_SetHooks(const SCoreHooks* hooks) { gHooks = hooks ? *hooks : SCoreHooks{}; }

const SCoreHooks& Core_Hooks() { return gHooks; }

void ProcessMessages() {
  if (gHooks.pumpMessages) gHooks.pumpMessages();
}

void PostQuit() { Window_PostQuit(); }

const char* Core_CurrentBuiltInName() {
  return gHooks.currentBuiltInName ? gHooks.currentBuiltInName() : "";
}

void Core_RuntimeError(const char* message, bool fatal) {
  if (gHooks.runtimeError) {
    gHooks.runtimeError(message, fatal);
    return;
  }
  // The fatal flag has no effect here; unlike Core_FatalError, this fallback returns.
  std::fprintf(stderr, "%s\n", message ? message : "");
}

void Core_FatalError(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (gHooks.fatalError) {
    gHooks.fatalError(message);
    return;
  }
  std::fprintf(stderr, "%s\n", message);
  std::exit(1);
}
