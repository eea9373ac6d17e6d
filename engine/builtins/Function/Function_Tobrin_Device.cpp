// The platform family's built-ins that do real work here: addresses, system information, the GUI size
// and mouse positions converted to it, raw device positions, pause and focus, base64 and digests, the
// operating-system switches, the application surface and the run of another game.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/builtins/Function/Library_Services.h"
#include "engine/core/Base/CommandLine.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Digest.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Timing.h"
#include "engine/core/Base/Value.h"
#include "engine/render/VertexBuffer/Buffer_Vertex.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_DS.h"
#include "engine/builtins/Function/Function_Tobrin_Internal.h"
#include "engine/render/Graphics_API/Graphics_Display.h"
#include "engine/render/Graphics_API/Graphics_Gui.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/input/IO_Main.h"
#include "engine/net/Networking/Tobrin_Tick.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/assets/RoomDraw/Assets_Room.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/System/Platform.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

bool isReal(const SValue& v) { return Value_Kind(&v) == KIND_REAL; }
bool isString(const SValue& v) { return Value_Kind(&v) == KIND_STRING; }

bool countIs(int32_t argc, int32_t expected) {
  if (argc == expected) return true;
  Code_Function_ErrorArgCount();
  return false;
}

// One real argument whose value is taken as a switch (on > 0.5); false when there is not exactly one.
bool oneSwitch(int32_t argc, const SValue* args, bool* on) {
  if (argc != 1 || !isReal(args[0])) return false;
  *on = args[0].value.real > 0.5;
  return true;
}

// The device of the raw-position built-ins: the argument truncated, -1 outside 0 to 9.
int32_t deviceOf(const SValue& v) {
  int32_t device = Convert_RealToInt32(Value_RealOrZero(&v));
  return device >= 0 && device < IO_MOUSE_DEVICES ? device : -1;
}

// The mouse position of a device converted to the GUI: floor(gui / client × raw) in single precision.
void mouseToGui(SValue& result, int32_t argc, const SValue* args, bool vertical, const char* usage) {
  if (argc != 1 || !isReal(args[0])) {
    Error_Show(usage, false);
    return;
  }
  int32_t device = deviceOf(args[0]);
  if (device < 0) return;
  float client = static_cast<float>(vertical ? Platform_GetClientHeight() : Platform_GetClientWidth());
  float gui = static_cast<float>(vertical ? GR_Gui_GetHeight() : GR_Gui_GetWidth());
  float raw = static_cast<float>(vertical ? IO_GetDeviceMouseY(device) : IO_GetDeviceMouseX(device));
  if (client <= 0) return;  // no client area yet: the position stays 0 rather than a division by zero
  Value_SetReal(&result, std::floor(gui / client * raw));
}

// The text of the only argument of the encodings and digests; null when there is not exactly one
// string (digests also refuse a string without text).
const char* onlyText(int32_t argc, const SValue* args, bool needText) {
  if (argc != 1 || !isString(args[0])) return nullptr;
  if (!args[0].value.text) return needText ? nullptr : "";
  return args[0].value.text;
}

// The text as UTF-16 code units, lowest byte first: sequences of one to three bytes each give one unit.
std::string utf16Bytes(const char* text) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c = *p;
    if (c >= 0xE0 && p[1] && p[2]) {
      c = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      p += 3;
    } else if (c >= 0xC0 && p[1]) {
      c = ((c & 0x1F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else {
      p += 1;
    }
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return out;
}

std::string md5Hex(const void* bytes, size_t length) {
  SMD5Context context;
  MD5_Init(&context);
  MD5_Update(&context, bytes, static_cast<uint32_t>(length));
  MD5_Final(&context);
  char hex[33] = {};
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
  return hex;
}

std::string sha1Hex(const void* bytes, size_t length) {
  SSHA1Context context;
  SHA1_Reset(&context);
  SHA1_Input(&context, bytes, static_cast<uint32_t>(length));
  if (!SHA1_Result(&context)) return "";
  char hex[41] = {};
  for (int i = 0; i < 5; ++i) std::snprintf(hex + 8 * i, 9, "%08x", context.H[i]);
  return hex;
}

// A file of the save area, else of the game's folder, whole; false when it is in neither.
bool readGameFile(const char* name, std::string* out) {
  int32_t size = 0;
  void* bytes = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size) : nullptr;
  if (!bytes && LoadSave_BundleFileExists(name)) bytes = LoadSave_ReadBundleFile(name, &size);
  if (!bytes) return false;
  out->assign(static_cast<const char*>(bytes), static_cast<size_t>(size));
  MEM_FREE(bytes);
  return true;
}

using DigestFn = std::string (*)(const void*, size_t);

void digestOfText(SValue& result, int32_t argc, const SValue* args, DigestFn digest, bool unicode) {
  const char* text = onlyText(argc, args, true);
  if (!text) {
    Value_SetString(&result, "");
    return;
  }
  if (!unicode) {
    Value_SetString(&result, digest(text, std::strlen(text)).c_str());
    return;
  }
  std::string bytes = utf16Bytes(text);
  Value_SetString(&result, digest(bytes.data(), bytes.size()).c_str());
}

void digestOfFile(SValue& result, int32_t argc, const SValue* args, DigestFn digest) {
  const char* name = onlyText(argc, args, true);
  std::string bytes;
  if (!name || !readGameFile(name, &bytes)) {
    Value_SetString(&result, "");
    return;
  }
  Value_SetString(&result, digest(bytes.data(), bytes.size()).c_str());
}

// player_run's path of a name: the save area when the file is there, else the game's folder when it is
// there, else the save area.
std::string runPath(const char* name) {
  char path[1024] = {};
  if (LoadSave_SaveFileExists(name) && LoadSave_FindSavePath(path, sizeof path, name)) return path;
  if (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(path, sizeof path, name)) return path;
  LoadSave_FindSavePath(path, sizeof path, name);
  return path;
}

}  // namespace

BUILTIN(F_UrlOpen) {
  // The registered counts of the _ext and _full forms differ; each opens its first argument.
  if (argc < 1) {
    Code_Function_ErrorArgCount();
    return;
  }
  if (!isString(args[0])) {
    Code_Function_ErrorArgType();
    return;
  }
  const char* url = args[0].value.text ? args[0].value.text : "";
  if (strncasecmp(url, "file:/", 6) == 0) return;
  Platform_OpenURL(url);
}

BUILTIN(F_UrlGetDomain) {
  Value_SetString(&result, "localhost");
}

BUILTIN(F_GetTimer) {
  if (countIs(argc, 0)) Value_SetReal(&result, static_cast<double>(Timing_Microseconds()));
}

BUILTIN(F_TobrinGetPlatform) { countIs(argc, 0); }

BUILTIN(F_TobrinGetDevice) {
  if (countIs(argc, 0)) Value_SetReal(&result, Platform_GetDevice());
}

BUILTIN(F_TobrinGetCPUDetails) {
  if (countIs(argc, 0)) Value_SetReal(&result, Platform_GetCPUDetails());
}

BUILTIN(F_OsGetConfig) {
  const char* config = countIs(argc, 0) ? Loader_ConfigName() : nullptr;
  Value_SetString(&result, config ? config : "");
}

BUILTIN(F_OsGetInfo) {
  Value_SetReal(&result, Platform_GetOSInfo());
}

BUILTIN(F_OsGetLanguage) {
  const char* language = Platform_GetLanguage();
  Value_SetString(&result, language ? language : "");
}

BUILTIN(F_OsGetRegion) {
  char* region = Platform_GetRegion();
  if (region)
    Value_SetStringOwned(&result, region);
  else
    Value_SetString(&result, "");
}

BUILTIN(F_CodeIsCompiled) {
  if (countIs(argc, 0)) Value_SetReal(&result, 1);
}

BUILTIN(F_DisplayGetDpiX) {
  Value_SetReal(&result, Platform_GetDpiX());
}

BUILTIN(F_DisplayGetDpiY) {
  Value_SetReal(&result, Platform_GetDpiY());
}

BUILTIN(F_DisplaySetGuiSize) {
  if (argc < 2) return;  // the two sizes are read; fewer leave the settings alone
  GR_Gui_SetSize(Convert_RealToInt32(Value_RealOrZero(&args[0])), Convert_RealToInt32(Value_RealOrZero(&args[1])));
  if (RoomDraw_InGUIEvents()) Room_SetGUIProjection();  // what the GUI events draw next takes the new size
}

BUILTIN(F_DisplaySetGuiMaximise) {
  float values[4] = {};
  int32_t count = argc < 4 ? argc : 4;
  for (int32_t i = 0; i < count; ++i) values[i] = static_cast<float>(Value_RealOrZero(&args[i]));
  GR_Gui_SetMaximise(count, values);
  if (RoomDraw_InGUIEvents()) Room_SetGUIProjection();
}

BUILTIN(F_DisplayGetGuiWidth) {
  Value_SetReal(&result, GR_Gui_GetWidth());
}

BUILTIN(F_DisplayGetGuiHeight) {
  Value_SetReal(&result, GR_Gui_GetHeight());
}

BUILTIN(F_DeviceMouseXToGui) {
  mouseToGui(result, argc, args, false, "Too few arguments to device_mouse_x_to_gui()");
}

BUILTIN(F_DeviceMouseYToGui) {
  mouseToGui(result, argc, args, true, "Too few arguments to device_mouse_y_to_gui()");
}

BUILTIN(F_DeviceMouseRawX) {
  int32_t device = argc >= 1 ? deviceOf(args[0]) : -1;
  if (device >= 0) Value_SetReal(&result, IO_GetDeviceMouseX(device));
}

BUILTIN(F_DeviceMouseRawY) {
  int32_t device = argc >= 1 ? deviceOf(args[0]) : -1;
  if (device >= 0) Value_SetReal(&result, IO_GetDeviceMouseY(device));
}

// Nothing tilts the device on this platform: the values stay 0.
BUILTIN(F_DeviceGetTiltX) { countIs(argc, 0); }
BUILTIN(F_DeviceGetTiltY) { countIs(argc, 0); }
BUILTIN(F_DeviceGetTiltZ) { countIs(argc, 0); }
BUILTIN(F_DeviceIsKeypadOpen) {}

BUILTIN(F_OsIsPaused) {
  if (countIs(argc, 0)) Value_SetReal(&result, Tobrin_OSPaused() ? 1 : 0);
}

BUILTIN(F_WindowHasFocus) { Value_SetReal(&result, 1); }

BUILTIN(F_Base64Encode) {
  const char* text = onlyText(argc, args, false);
  if (!text) {
    Value_SetString(&result, "");
    return;
  }
  size_t length = std::strlen(text);
  char* out = static_cast<char*>(MEM_ALLOC(4 * ((length + 2) / 3) + 1));
  Base64_Encode(text, static_cast<int32_t>(length), out);
  Value_SetStringOwned(&result, out);
}

BUILTIN(F_Base64Decode) {
  const char* text = onlyText(argc, args, false);
  if (!text) {
    Value_SetString(&result, "");
    return;
  }
  int32_t size = static_cast<int32_t>(std::strlen(text) / 4 * 3 + 4);
  char* out = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(size)));
  Base64_Decode(text, size, out, true);
  Value_SetStringOwned(&result, out);
}

BUILTIN(F_Md5StringUnicode) {
  digestOfText(result, argc, args, md5Hex, true);
}

BUILTIN(F_Md5StringUtf8) {
  digestOfText(result, argc, args, md5Hex, false);
}

BUILTIN(F_Md5File) {
  digestOfFile(result, argc, args, md5Hex);
}

BUILTIN(F_Sha1StringUnicode) {
  digestOfText(result, argc, args, sha1Hex, true);
}

BUILTIN(F_Sha1StringUtf8) {
  digestOfText(result, argc, args, sha1Hex, false);
}

BUILTIN(F_Sha1File) {
  digestOfFile(result, argc, args, sha1Hex);
}

BUILTIN(F_OsIsNetworkConnected) {
  Value_SetReal(&result, Platform_IsNetworkConnected() ? 1 : 0);
}

BUILTIN(F_OsPowersaveEnable) {
  bool on = false;
  if (oneSwitch(argc, args, &on)) Platform_PowerSaveEnable(on);
}

BUILTIN(F_OsLockOrientation) {
  bool on = false;
  if (oneSwitch(argc, args, &on)) Platform_LockOrientation(on);
}

BUILTIN(F_KscReleaseMode) {
  bool on = false;
  if (!oneSwitch(argc, args, &on)) {
    Error_Show("Too few arguments to ksc_release_mode()", false);
    return;
  }
  // Release mode leaves out the grid and vertex format checks.
  DS_SetGridChecks(!on);
  VertexBuilder_SetChecked(!on);
}

BUILTIN(F_ApplicationSurfaceDrawEnable) {
  bool on = false;
  if (!oneSwitch(argc, args, &on)) {
    Error_Show(argc != 1 ? "Illegal argument count" : "Illegal argument type", false);
    return;
  }
  GR_AppSurface_SetDrawEnabled(on);
}

BUILTIN(F_ApplicationGetPosition) {
  int edges[4] = {};
  GR_Window_GetAppSurfaceRect(&edges[0], &edges[1], &edges[2], &edges[3]);
  for (int32_t i = 3; i >= 0; --i) {
    SValue element{};
    Value_SetReal(&element, edges[i]);
    Value_WriteElement(&result, &element, i);
  }
}

BUILTIN(F_ApplicationSurfaceEnable) {
  if (argc >= 1) GR_AppSurface_SetEnabled(Value_RealOrZero(&args[0]) > 0.5);
}

BUILTIN(F_ApplicationSurfaceIsEnabled) {
  Value_SetReal(&result, GR_AppSurface_IsEnabled() ? 1 : 0);
}

BUILTIN(F_PlayerRun) {
  if (argc != 2) {
    Error_Show("Incorrect arguments to player_run()", false);
    return;
  }
  const char* game = Value_TextOrNull(&args[0]);
  const char* exit = Value_TextOrNull(&args[1]);
  std::string gamePath = runPath(game ? game : "");
  std::string exitPath;
  if (exit && *exit && (LoadSave_SaveFileExists(exit) || LoadSave_BundleFileExists(exit))) exitPath = runPath(exit);
  if (exitPath.empty()) {
    const char* running = Runner_Settings().gameFileName;
    exitPath = running ? running : "";
  }
  Runner_SetPendingSwitch(gamePath.c_str(), exitPath.c_str());
}
