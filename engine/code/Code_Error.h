// Showing errors: the error dialog and its text layout, the last shown error (error_last), the
// error-occurred flag (error_occurred), and the end of the game after a fatal error.
#pragma once
#include <cstdint>

class CInstance;
struct SValue;

// Shows a finished error text: the dialog (unless -noerrors), the log line "ERROR!!! :: %s\n", the last
// shown error and the error-occurred flag. A fatal error, or one the user aborts, or any error when the
// game option to abort on all errors is on, ends the game: room change -400, the quit message, and a
// process exit code of 1 (a game that ended on an error does not report success). Once a fatal error
// has been shown, every later call is ignored.
void Error_Show(const char* text, bool fatal);
// Lays the text out and shows the error dialog (Abort, and Ignore when canIgnore); true for Abort.
// With a remote debugger connected the text goes to the debugger instead and the result is false.
bool Error_ShowDialog(const char* text, bool canIgnore);
// The dialog's layout of a text as a new tracked block: "\r\n", 43 '_', "\r\n", then the text with
// every line ended by "\r\n" (a CR or LF ends a line and takes one CR or LF directly after it along),
// each tab as 7 spaces, the last line without a line end.
char* Error_LayoutDialogText(const char* text);

// Answers the error dialog: given the laid-out text and whether Ignore is offered, true for Abort.
using ErrorDialogHandler = bool (*)(const char* laidOutText, bool canIgnore);
// Installs a handler (null restores the default) and returns the previous one. The default shows a
// message box when a display exists; headless it takes the default answer at once (Abort for a fatal
// error, Ignore otherwise), never blocking.
ErrorDialogHandler Error_SetDialogHandler(ErrorDialogHandler handler);

// What showing an error asks of the layers above the code; start-up installs them (Runner_InstallHooks).
struct SErrorHooks {
  int (*showForm)(const char* laidOutText, bool canIgnore);  // the error window: Abort (1) or Ignore (0)
  bool (*debuggerConnected)();                             // a remote debugger takes the errors
  void (*waitAtError)(const char* laidOutText);            // hands the error to the debugger and waits
  void (*clearInput)();                                    // lets go of keys and buttons held down
  void (*quitRoom)();                                      // ends the game at the next room change
};
// Installs the hooks (copied; null clears them). Unset, the dialog takes its default answer at once
// (Abort for a fatal error, Ignore otherwise) and the rest does nothing.
void Error_SetHooks(const SErrorHooks* hooks);

// The last text given to Error_Show (null when none) and its replacement (a copy; null clears it).
const char* Error_LastShown();
void Error_SetLastShown(const char* text);
bool Error_Occurred();
bool Error_FatalShown();
// Set by the remote debugger while it evaluates a watch expression: Error_Show then writes no log line.
bool Error_DebuggerEvaluating();
// Where that state is kept, for a test without a call.
const bool* Error_DebuggerEvaluatingWord();
void Error_SetDebuggerEvaluating(bool evaluating);

// The built-in variables error_occurred (1 or 0; set by a number of 0.5 or more) and error_last (the
// last shown error as a string; a value without text clears it), as getter and setter of the
// built-in variable table.
bool Error_GetOccurredVariable(CInstance* self, int32_t arrayIndex, SValue* out);
bool Error_SetOccurredVariable(CInstance* self, int32_t arrayIndex, const SValue* value);
bool Error_GetLastVariable(CInstance* self, int32_t arrayIndex, SValue* out);
bool Error_SetLastVariable(CInstance* self, int32_t arrayIndex, const SValue* value);

// Frees the last shown error and clears error occurred, fatal shown and the debugger flag; part of
// Error_FreeState.
void Error_FreeShown();
// Error_FreeState: clears the whole error state.
void Error_ResetState();
