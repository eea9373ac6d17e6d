// What the core asks of the layers above it: the message pump, the window's part in dialogs, the
// debugger's feed of console lines and the fatal report of a value error. Start-up installs them
// (Runner_InstallHooks); until then each call does the plain thing its comment names. Main thread only.
#pragma once
#include <cstdint>

struct SCoreHooks {
  void (*pumpMessages)();                    // keeps the window answering; nothing when unset
  void (*prepareForDialog)();                // leaves full screen before a dialog opens
  const char* (*windowCaption)();            // the title of message boxes; "" when unset
  void (*setWindowColour)(uint32_t colour);  // the window's backdrop from the game options
  int (*windowWidth)();                      // the game's window size from its header; 0 when unset
  int (*windowHeight)();
  void (*consoleLine)(const char* line);     // each console line, for the debugger's windows
  const char* (*currentBuiltInName)();       // the built-in being called, named in argument errors
  void (*fatalError)(const char* message);   // a fatal value error; unset: printed, and the process ends
  void (*runtimeError)(const char* message, bool fatal);  // the run-time error report; unset: printed
};

// Installs the hooks (copied; null clears them all).
void Core_SetHooks(const SCoreHooks* hooks);
const SCoreHooks& Core_Hooks();

// Runs the installed message pump once.
void ProcessMessages();
// Asks the window to close; the message pump then ends the run.
void PostQuit();
// The name of the built-in being called, for argument errors ("" when none).
const char* Core_CurrentBuiltInName();
// Reports a run-time error (a missing data structure, say) through the installed report.
void Core_RuntimeError(const char* message, bool fatal);
// Reports a fatal error of the value core (formatted into 1024 bytes, a longer text cut) through the
// installed report; callers that return go on with their default result.
void Core_FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
