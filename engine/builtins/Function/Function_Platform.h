// The built-ins of the platform layer that act on the desktop directly: mouse devices, the program's
// scheduling priority, the window title, the clipboard, the window handle and device, and the
// registration of the unsupported push-notification and Windows 8 built-ins.
//
// Other families register most of these: the Misc family the window, priority, title and clipboard
// built-ins, the "Tobrin.." family the mouse-device built-ins (also under their Tobrin_ names).
#pragma once
#include <cstdint>

#include "engine/code/Code_Function.h"

class CInstance;
struct SValue;

BUILTIN(F_DeviceMouseCheckButton);
BUILTIN(F_DeviceMouseCheckButtonPressed);
BUILTIN(F_DeviceMouseCheckButtonReleased);
BUILTIN(F_DeviceMouseX);
BUILTIN(F_DeviceMouseY);
BUILTIN(F_SetProgramPriority);
BUILTIN(F_SetApplicationTitle);
BUILTIN(F_ClipboardHasText);
BUILTIN(F_ClipboardGetText);
BUILTIN(F_ClipboardSetText);
BUILTIN(F_WindowHandle);
BUILTIN(F_WindowDevice);
BUILTIN(F_PushLocalNotification);
BUILTIN(F_Win8Unsupported);

// Logs "InitPushFunctions..." and registers push_local_notification (4 arguments).
void InitPushFunctions();
// Registers the 33 win8_* built-ins, all bound to F_Win8Unsupported.
void InitWin8Functions();

