/*
 * Brings up the platform services and then registers built-ins for scripts. The order matters: the
 * locks exist before the achievement cache is loaded, and the platform's achievements are
 * initialised before their availability is read.
 */
#include "Files/Networking/Network_Services.h"

#include "Files/Code/Code_Function.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Networking/AchievementCache.h"
#include "Files/Networking/Tobrin_Tick.h"
#include "Files/Support/Platform.h"
#include "Files/Support/Platform_BuiltIns.h"

// The platform-service family: its locks and the achievement cache first, then the built-ins.
void InitTobrinFunctions() {
  AchievementCache_CreateLock();
  Tobrin_CreateCallbackLock();
  AchievementCache_Load();
  Platform_AchievementInit();
  // The login status starts out as the platform's availability answer, which is asked for only
  // after Platform_AchievementInit has run.
  Achievements_SetLoginStatus(Platform_AchievementsAvailable());
  // The last number is the argument count: the button checks take 2, the position calls below take
  // 1.
  Code_Function_Register("device_mouse_check_button", F_DeviceMouseCheckButton, 2);
  Code_Function_Register("device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2);
  Code_Function_Register("device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2);
  Code_Function_Register("device_mouse_x", F_DeviceMouseX, 1);
  Code_Function_Register("device_mouse_y", F_DeviceMouseY, 1);
  InitVirtualKeyFunctions();
}
