/*
 * Connects script calls to the desktop: mouse devices, program priority, window title, clipboard
 * and the native window and device pointers. Most functions read their arguments through small
 * helpers that turn a missing or non-numeric argument into 0, make one platform call and write its
 * answer into the result. Push notifications and the Windows 8 names have no working
 * implementation; they are registered so that the names exist, and calling one logs a line and
 * returns 0. The two Init functions do only that registration, while the other functions are
 * registered by other families.
 */
#include "engine/builtins/Function/Function_Platform.h"

#include <string>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"
#include "engine/render/Graphics_API/Graphics_View.h"
#include "engine/input/IO_State.h"
#include "engine/core/System/Platform.h"
#include "engine/core/System/Platform_Priority.h"
#include "Host/Window/Clipboard.h"
#include "Host/Window/Window.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

struct Win8Entry {
  const char* name;
  int32_t argc;
};

// Only the name and the argument count differ per row, since one function answers for all of them.
constexpr Win8Entry kWin8Table[] = {
    {"win8_livetile_tile_notification", 4},
    {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1},
    {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1},
    {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6},
    {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3},
    {"win8_share_screenshot", 2},
    {"win8_share_file", 3},
    {"win8_share_url", 3},
    {"win8_share_text", 3},
    {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3},
    {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4},
    {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1},
    {"win8_search_enable", 1},
    {"win8_search_disable", 0},
    {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0},
    {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1},
    {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1},
    {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1},
    {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1},
    {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};
static_assert(sizeof kWin8Table / sizeof kWin8Table[0] == 33);

// A numeric argument's value; 0 for anything else.
double argReal(int32_t argc, const SValue* args, int32_t i) {
  // Covers a short call and a null argument array, so the built-ins using it need no count check
  // of their own.
  if (i >= argc || !args) return 0.0;
  return Value_RealOrZero(&args[i]);
}

int32_t argRound(int32_t argc, const SValue* args, int32_t i) { return Convert_RoundToInt32(argReal(argc, args, i)); }

// The order is swapped on the way: argument 1 goes to the test first and argument 0 second. The
// three mouse-button built-ins differ only in the test they pass.
void mouseButton(SValue& result, int32_t argc, const SValue* args, bool (*test)(int32_t, int32_t)) {
  bool on = test(argRound(argc, args, 1), argRound(argc, args, 0));
  Value_SetReal(&result, on ? 1.0 : 0.0);
}

}  // namespace

BUILTIN(F_DeviceMouseCheckButton) {
  mouseButton(result, argc, args, IO_CheckMouseButton);
}

BUILTIN(F_DeviceMouseCheckButtonPressed) {
  mouseButton(result, argc, args, IO_CheckMouseButtonPressed);
}

BUILTIN(F_DeviceMouseCheckButtonReleased) {
  mouseButton(result, argc, args, IO_CheckMouseButtonReleased);
}

BUILTIN(F_DeviceMouseX) {
  Value_SetReal(&result, GR_View_DeviceMouseX(argRound(argc, args, 0)));
}

BUILTIN(F_DeviceMouseY) {
  Value_SetReal(&result, GR_View_DeviceMouseY(argRound(argc, args, 0)));
}

BUILTIN(F_SetProgramPriority) {
  Platform_SetProgramPriority(argRound(argc, args, 0));
}

BUILTIN(F_SetApplicationTitle) {
  // A missing or non-string argument leaves the title alone, without a message.
  if (argc >= 1 && Value_Kind(&args[0]) == KIND_STRING) Window_SetTitle(args[0].value.text);
}

BUILTIN(F_ClipboardHasText) {
  Value_SetReal(&result, Clipboard_HasText() ? 1.0 : 0.0);
}

// The offered text; the empty string when none is offered; a string without text when the offered
// text could not be read.
BUILTIN(F_ClipboardGetText) {
  std::string text;
  switch (Clipboard_GetText(&text)) {
    case ClipboardRead::Text:
      Value_SetString(&result, text.c_str());
      break;
    case ClipboardRead::None:
      Value_SetString(&result, "");
      break;
    case ClipboardRead::Unreadable:
      Value_SetStringOwned(&result, nullptr);
      break;
  }
}

// A string is put on the clipboard as it is; any other value as its text form.
BUILTIN(F_ClipboardSetText) {
  if (argc < 1) return;
  const SValue& value = args[0];
  if (Value_Kind(&value) == KIND_STRING) {
    // A string value can hold a null pointer; it is treated as empty text, so the clipboard call
    // and the test of the first character below both get a real string.
    const char* text = value.value.text ? value.value.text : "";
    Clipboard_SetText(text);
    if (!*text) Value_SetReal(&result, 0.0);
    return;
  }
  // The text form is a separate buffer owned by this function, so it is freed once the clipboard
  // call has returned.
  char* text = Value_ToText(&value);
  Clipboard_SetText(text);
  MEM_FREE(text);
}

BUILTIN(F_WindowHandle) {
  Value_SetPtr(&result, Platform_GetWindowHandle());
}

BUILTIN(F_WindowDevice) {
  Value_SetPtr(&result, Platform_GetDevice3D());
}

BUILTIN(F_PushLocalNotification) {
  DebugConsole->Output("Push notification functionality not supported on this platform\n");
  Value_SetReal(&result, 0.0);
}

BUILTIN(F_Win8Unsupported) {
  // Every win8_ name ends here, whatever its arguments; they are not read.
  DebugConsole->Output("Windows8 functionality not supported\n");
  Value_SetReal(&result, 0.0);
}

void InitPushFunctions() {
  DebugConsole->Output("InitPushFunctions...\n");
  Code_Function_Register("push_local_notification", F_PushLocalNotification, 4);
}

void InitWin8Functions() {
  // Each name keeps its own argument count although the shared function ignores the arguments.
  for (const Win8Entry& entry : kWin8Table) Code_Function_Register(entry.name, F_Win8Unsupported, entry.argc);
}
