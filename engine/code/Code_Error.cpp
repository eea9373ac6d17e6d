/*
 * Takes a finished error text through the dialog, the log and the stored last error, and ends the
 * game when the error is fatal or the user aborts. Error_Show drives this: it asks
 * Error_ShowDialog for the answer, which goes to the debugger or to the installed dialog handler,
 * then records the text and flags in one shared state. The error variables read and write that
 * same state. Calls to the layers above go through hooks that may be unset, so each is tested
 * before use.
 */
#include "engine/code/Code_Error.h"

#include <string>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/core/Base/CoreHooks.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Without a display a queued answer or the default is taken at once; the text reaches the log through Error_Show.
SErrorHooks gHooks = {};

// Only an answer of 1 from the form counts as Abort. Without a form, an error that can be ignored
// gives false and one that can't gives true.
bool defaultDialog(const char* laidOutText, bool canIgnore) {
  return gHooks.showForm ? gHooks.showForm(laidOutText, canIgnore) == 1 : !canIgnore;
}

void prepareForDialog() {
  if (Core_Hooks().prepareForDialog) Core_Hooks().prepareForDialog();
}

// The member defaults are the start-up state, and Error_FreeShown goes back to them by assigning a
// fresh object. lastShown is an owned copy, so it has to be freed before such an assignment.
struct ShownState {
  char* lastShown = nullptr;
  bool occurred = false;
  bool fatalShown = false;
  bool evaluating = false;
  ErrorDialogHandler dialog = defaultDialog;
};
ShownState gShown;

double numberOf(const SValue* v) { return Value_RealOrZero(v); }

}  // namespace

void Error_SetHooks(const SErrorHooks* hooks) { gHooks = hooks ? *hooks : SErrorHooks{}; }

void Error_Show(const char* text, bool fatal) {
  if (gShown.fatalShown) return;
  // Raised before the dialog, so that Ignore is not offered for an error that will end the game
  // anyway.
  if (Option_Word(kOptAbortOnAllErrors) != 0) fatal = true;
  prepareForDialog();
  if (Runner_Settings().showErrorDialogs) {
    if (fatal) {
      // The answer is dropped here because the game ends whatever is chosen.
      Error_ShowDialog(text, false);
    } else if (Error_ShowDialog(text, true)) {
      fatal = true;
    }
  }
  // Keys and buttons held when the dialog appeared must not stay down.
  if (gHooks.clearInput) gHooks.clearInput();
  Error_SetLastShown(text);
  if (!gShown.evaluating) LogConsole->Output("ERROR!!! :: %s\n", text ? text : "");
  gShown.occurred = true;
  if (fatal) {
    gShown.fatalShown = true;
    if (gHooks.quitRoom) gHooks.quitRoom();
    PostQuit();
    RunSettings& settings = Runner_Settings();
    // An exit code set earlier is kept: 3 stays 3, and only 0 becomes 1.
    if (settings.exitCode == 0) settings.exitCode = 1;
  }
}

bool Error_ShowDialog(const char* text, bool canIgnore) {
  prepareForDialog();
  char* laidOut = Error_LayoutDialogText(text);
  bool abort = false;
  if (gHooks.debuggerConnected && gHooks.debuggerConnected()) {
    if (gHooks.waitAtError) gHooks.waitAtError(laidOut);
  } else {
    abort = gShown.dialog(laidOut, canIgnore);
  }
  // The laid-out text is released here, so a handler or debugger hook that needs it after
  // returning must copy it.
  MEM_FREE(laidOut);
  return abort;
}

char* Error_LayoutDialogText(const char* text) {
  std::string out = "\r\n" + std::string(43, '_') + "\r\n";
  for (const char* c = text ? text : ""; *c; ++c) {
    if (*c == '\r' || *c == '\n') {
      out += "\r\n";
      // Looking at c[1] stays in bounds, as *c is not the terminator. "a\r\nb" gives one line end,
      // and so does "a\n\nb"; three LFs in a row give two.
      if (c[1] == '\r' || c[1] == '\n') ++c;
    } else if (*c == '\t') {
      out.append(7, ' ');
    } else {
      out += *c;
    }
  }
  return String_Duplicate(out.c_str());
}

ErrorDialogHandler Error_SetDialogHandler(ErrorDialogHandler handler) {
  ErrorDialogHandler old = gShown.dialog;
  // Never stores null, which lets Error_ShowDialog call the handler without a test.
  gShown.dialog = handler ? handler : defaultDialog;
  return old;
}

const char* Error_LastShown() { return gShown.lastShown; }

void Error_SetLastShown(const char* text) {
  // Copied before the old text is freed, so passing in the pointer from Error_LastShown works.
  char* copy = text ? String_Duplicate(text) : nullptr;
  MEM_FREE(gShown.lastShown);
  gShown.lastShown = copy;
}

bool Error_Occurred() { return gShown.occurred; }
bool Error_FatalShown() { return gShown.fatalShown; }
bool Error_DebuggerEvaluating() { return gShown.evaluating; }
// The address stays valid for the whole run, since a reset assigns into gShown in place.
const bool* Error_DebuggerEvaluatingWord() { return &gShown.evaluating; }
void Error_SetDebuggerEvaluating(bool evaluating) {
  gShown.evaluating = evaluating;
  // The state is held twice, here and in the run settings; both must change together, as they do
  // in Error_FreeShown.
  Runner_Settings().debuggerEvaluating = evaluating;
}

bool Error_GetOccurredVariable(CInstance*, int32_t, SValue* out) {
  Value_SetReal(out, gShown.occurred ? 1.0 : 0.0);
  return true;
}

bool Error_SetOccurredVariable(CInstance*, int32_t, const SValue* value) {
  gShown.occurred = value && numberOf(value) >= 0.5;
  return true;
}

bool Error_GetLastVariable(CInstance*, int32_t, SValue* out) {
  Value_SetString(out, gShown.lastShown);
  return true;
}

bool Error_SetLastVariable(CInstance*, int32_t, const SValue* value) {
  if (!value) {
    Error_SetLastShown(nullptr);
  } else if (Value_Kind(value) == KIND_STRING) {
    Error_SetLastShown(value->value.text);
  } else {
    char* text = Value_ToText(value);
    Error_SetLastShown(text);
    // Error_SetLastShown has made its own copy, so the converted text is freed here.
    MEM_FREE(text);
  }
  return true;
}

void Error_FreeShown() {
  MEM_FREE(gShown.lastShown);
  // The installed handler is carried over the reset; the hooks lie outside this state and stay as
  // well.
  ErrorDialogHandler dialog = gShown.dialog;
  gShown = ShownState{};
  Runner_Settings().debuggerEvaluating = 0;
  gShown.dialog = dialog;
}

void Error_ResetState() { Error_FreeState(); }
