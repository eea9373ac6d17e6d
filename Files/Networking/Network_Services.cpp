#include "Files/Networking/Network_Services.h"

#include "Files/Code/Code_Function.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Support/Platform_BuiltIns.h"

void InitNetworkingFunctions() {}
void InitSteamFunctions() {}
// The platform-service family: the mouse of each touch device.
void InitTobrinFunctions() {
  Code_Function_Register("device_mouse_check_button", F_DeviceMouseCheckButton, 2);
  Code_Function_Register("device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2);
  Code_Function_Register("device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2);
  Code_Function_Register("device_mouse_x", F_DeviceMouseX, 1);
  Code_Function_Register("device_mouse_y", F_DeviceMouseY, 1);
  InitVirtualKeyFunctions();
}
void Tobrin_Shutdown() {}
void Network_DestroyAll() {}
void Steam_Shutdown() {}
void Network_Process() {}
void Steam_Tick() {}
void Tobrin_Tick() {}
