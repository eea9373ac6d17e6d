// The operating-system variables: the platform code 0 (os_windows, the code the game expects), the
// platform layer's device (-1) and system version, not a browser (-1), and the window's client size.
#include "engine/net/Networking/OS_Variables.h"

#include <cstdlib>

#include "engine/core/Base/Value.h"
#include "engine/core/System/Platform.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"

namespace {

// Shared by the getters below; the integers the platform layer returns fit a double exactly.
bool getReal(SValue* out, double x) {
  Value_SetReal(out, x);
  return true;
}

bool getOsType(CInstance*, int32_t, SValue* out) { return getReal(out, 0.0); }
bool getOsDevice(CInstance*, int32_t, SValue* out) { return getReal(out, Platform_GetDevice()); }
bool getOsVersion(CInstance*, int32_t, SValue* out) { return getReal(out, Platform_GetOSVersion()); }

bool getOsBrowser(CInstance*, int32_t, SValue* out) { return getReal(out, -1.0); }
bool getBrowserWidth(CInstance*, int32_t, SValue* out) { return getReal(out, Platform_GetClientWidth()); }
bool getBrowserHeight(CInstance*, int32_t, SValue* out) { return getReal(out, Platform_GetClientHeight()); }

}  // namespace

int32_t OS_VersionFromRelease(const char* release) {
  // strtol would accept leading spaces and a sign, so the first character has to be a digit.
  if (!release || *release < '0' || *release > '9') return -1;
  char* end = nullptr;
  long major = std::strtol(release, &end, 10);
  long minor = 0;
  // The minor part is optional: "10" gives 10 × 65536 = 655360, while "5.15.0" gives 327680 + 15 =
  // 327695. Whatever follows the minor number is ignored.
  if (*end == '.' && end[1] >= '0' && end[1] <= '9') minor = std::strtol(end + 1, nullptr, 10);
  // These limits keep the two halves apart and the result within int32: 32767 × 65536 + 65535 is
  // 2147483647, the largest value. Numbers too long for strtol come back as the largest long and
  // fail here as well.
  if (major > 32767 || minor > 65535) return -1;
  return static_cast<int32_t>(major * 65536 + minor);
}

void InitOSVariables() {
  Variable_RegisterBuiltIn("os_type", getOsType, nullptr);
  Variable_RegisterBuiltIn("os_device", getOsDevice, nullptr);
  Variable_RegisterBuiltIn("os_version", getOsVersion, nullptr);
  Variable_RegisterBuiltIn("os_browser", getOsBrowser, nullptr);
  Variable_RegisterBuiltIn("browser_width", getBrowserWidth, nullptr);
  Variable_RegisterBuiltIn("browser_height", getBrowserHeight, nullptr);
}
