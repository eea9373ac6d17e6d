/*
 * Shows a run-time error and asks again until an answer ends the dialog: Abort returns 1, and
 * Ignore returns 0 when it is offered.
 */
#include "engine/debug/ErrorForm.h"

#include <chrono>
#include <string>
#include <thread>

#include "Host/Dialogs/Dialogs.h"
#include "Host/Window/Clipboard.h"
#include "engine/core/Base/CoreHooks.h"

namespace {

constexpr int kAbort = 3;
constexpr int kIgnore = 4;
constexpr int kCopy = 1063;
constexpr int kClear = 1064;

}  // namespace

void ErrorForm_Init() {}

int ErrorForm_Show(const char* text, bool canIgnore) {
  // The pauses let a visible window repaint; without a display there is nothing to wait for.
  bool pause = !Dialogs_IsHeadless();
  for (int i = 0; i < 2; ++i) {
    if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ProcessMessages();
  }
  const DialogButton withIgnore[] = {{kAbort, "Abort"}, {kIgnore, "Ignore"}, {kCopy, "Copy"}, {kClear, "Clear"}};
  const DialogButton withoutIgnore[] = {{kAbort, "Abort"}, {kCopy, "Copy"}, {kClear, "Clear"}};
  const DialogButton* buttons = canIgnore ? withIgnore : withoutIgnore;
  int count = canIgnore ? 4 : 3;
  // Tells whether there is still a text to copy; a null text starts without one.
  bool held = text != nullptr;
  std::string shown = text ? text : "";
  for (;;) {
    int chosen = Dialogs_ChooseButton(DialogKind::Error, "Code Error...", shown.c_str(), buttons, count,
                                      canIgnore ? kIgnore : kAbort);
    if (chosen == kAbort) return 1;
    // Ignore counts only when its button was offered; otherwise the dialog is shown again.
    if (chosen == kIgnore && canIgnore) return 0;
    if (chosen == kCopy && held) Clipboard_SetText(text);
    if (chosen == kClear) {
      // The caller's text pointer is still valid after Clear, so this flag is what stops a later
      // Copy.
      held = false;
      shown = " ";
    }
  }
}
