// The built-ins of the platform layer that act on the desktop directly: mouse devices, the program's
// scheduling priority, the window title, the clipboard, the window handle and device, and the
// registration of the unsupported push-notification and Windows 8 built-ins.
//
// Other families register most of these: the Misc family the window, priority, title and clipboard
// built-ins, the "Tobrin.." family the mouse-device built-ins (also under their Tobrin_ names).
#pragma once
#include <cstdint>

#include "engine/code/Code/Code_Function.h"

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

#undef PLATFORM_BUILTIN

// Logs "InitPushFunctions..." and registers push_local_notification (4 arguments).
void InitPushFunctions();
// Registers the 33 win8_* built-ins, all bound to F_Win8Unsupported.
void InitWin8Functions();
// The push-notification events of the frame: none on this platform.
void Push_ProcessEvents();

// The scheduling the program asks for at a set_program_priority level. Real-time scheduling is never
// asked for: level 3 gets what level 2 gets. Everything runs under the normal time-sharing policy with
// the nice value below (lower is more CPU time; -20 to 19).
enum class ProcessClass { Idle, Normal, High };
enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest };
struct SProgramPriority {
  ProcessClass processClass;
  ThreadPriority thread;
  int32_t nice;
};
// The level (already rounded): 1 normal/above normal, 2 and 3 high/highest, -1 normal/below normal,
// -2 normal/lowest, -3 idle/idle, anything else normal/normal.
SProgramPriority Platform_PriorityForLevel(int32_t level);
// Gives the calling thread the level's nice value; false when the system refused (lowering the nice
// value needs the privilege to).
bool Platform_SetProgramPriority(int32_t level);

