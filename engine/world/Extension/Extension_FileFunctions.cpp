// The extension files' initialisation and finalisation functions, run with a temporary instance as
// self and other when the game starts and ends.
#include "engine/world/Extension/Extension_Calls.h"

#include <cstdio>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Extension.h"
#include "engine/world/Object/Instance.h"
#include "engine/code/Script.h"
#include "engine/code/Script_Access.h"

namespace {

// Runs a file's initialisation or finalisation function; false after the fatal report.
bool runFileFunction(int32_t package, const char* name, const char* missing, bool freeResult) {
  // Made anew for each function; success and failure both fall through to the end, where it is
  // destroyed.
  CInstance* temporary = Instance_CreateTemporary();
  SValue values[kArgumentSlots] = {};
  SArgumentList list{0, values};
  SValue result{};
  bool ok = true;
  int32_t script = Script_Find(name);
  // A script of this name takes precedence; the package's own functions are searched only when no
  // script is found.
  if (script >= 0) {
    if (!Script_Execute(script, temporary, temporary, 0, &result, &list)) {
      // The last error text may be null, and an empty report is shown then.
      Error_Show(Error_LastText() ? Error_LastText() : "", true);
      ok = false;
    }
  } else if (int32_t id = 0; Extension_PackageFunction(package, name, &id)) {
    if (freeResult) Value_Free(&result);
    // Only the lookup decides success on this path: nothing the called function returns can make
    // ok false.
    Extension_CallById(id, 0, values, &result);
  } else {
    char report[1200];
    // missing is the format and must hold exactly one %s, filled by name; a report longer than
    // 1199 characters is cut.
    std::snprintf(report, sizeof report, missing, name);
    Error_Show(report, true);
    ok = false;
  }
  // The function's return value is not used, only released, also after a failure.
  Value_Free(&result);
  Instance_DestroyTemporary(temporary);
  return ok;
}

bool runFileFunctions(bool initialisation) {
  for (int32_t p = 0; p < Extension_PackageCount(); ++p) {
    for (int32_t f = 0; f < Extension_FileCount(p); ++f) {
      const char* name = Extension_FileFunction(p, f, initialisation);
      // A file that names no such function is passed over and does not count as a failure.
      if (!name || !*name) continue;
      // The first failure ends both loops, so the remaining files and packages are not run.
      if (!runFileFunction(p, name,
                           initialisation ? "Could not locate initialization function %s"
                                          : "Could not locate finalization function %s",
                           !initialisation))
        return false;
    }
  }
  return true;
}

}  // namespace

bool Extension_CallInitFunctions() { return runFileFunctions(true); }
bool Extension_CallFinalFunctions() { return runFileFunctions(false); }
