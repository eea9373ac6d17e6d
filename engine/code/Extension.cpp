// Preparing the extension packages and calling their functions: the id tables (call kind, library
// definition, compiled code per function id), the calls of the interpreter and the tree executor, and
// the initialisation and finalisation functions at game start and end.
#include "engine/code/Extension.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_Constant.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Execute.h"
#include "engine/code/DLL.h"
#include "engine/code/Extension_Internal.h"
#include "engine/code/Script.h"
#include "engine/code/Script_Access.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Three parallel arrays indexed by function id, so a call needs no search through the packages.
// highest is the last valid index, not a count, and a null callKind means that no tables exist.
// The table owns the objects in code, while libraryId holds definition ids given by DLL_Define.
struct IdTables {
  int32_t highest = 0;
  int32_t* callKind = nullptr;
  int32_t* libraryId = nullptr;
  CCode** code = nullptr;
};
IdTables gIds;

// Assigning a fresh IdTables puts callKind back to null, so validId refuses every id until
// makeTables runs again.
void freeTables() {
  if (gIds.code)
    for (int32_t i = 0; i <= gIds.highest; ++i) delete gIds.code[i];
  std::free(gIds.callKind);
  std::free(gIds.libraryId);
  std::free(gIds.code);
  gIds = IdTables{};
}

// Allocates highest + 1 entries: a highest id of 7 needs 8. A zeroed callKind equals
// EXTENSION_CALL_LIBRARY, so an id that nothing binds counts as a library call. Its libraryId must
// therefore start at -1, which DLL_Call answers with real 0.
void makeTables(int32_t highest) {
  freeTables();
  gIds.highest = highest;
  size_t n = static_cast<size_t>(highest) + 1;
  gIds.callKind = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  gIds.libraryId = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  gIds.code = static_cast<CCode**>(std::calloc(n, sizeof(CCode*)));
  for (size_t i = 0; i < n; ++i) gIds.libraryId[i] = -1;
}

// The callKind test is needed because highest is 0 both without tables and with tables that hold
// just id 0.
bool validId(int32_t id) { return gIds.callKind && id >= 0 && id <= gIds.highest; }

// A file name from the data file that may name a library: a plain name in the game folder, never a
// path that climbs out of it or starts elsewhere.
bool plainFileName(const char* name) {
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return !std::strchr(name, '/') && !std::strchr(name, '\\');
}

// The visitor's result is ignored and the walk runs to its end, so a caller that wants to stop
// early keeps its own flag, as Extension_Prepare does with ok.
template <typename Visit>
void forEachFunction(Visit visit) {
  CExtensionPackage** packages = Extension_Packages();
  for (int32_t p = 0; p < Extension_PackageCount(); ++p) {
    CExtensionPackage* package = packages[p];
    if (!package) continue;
    for (int32_t f = 0; f < package->fileCount; ++f)
      for (int32_t k = 0; k < package->files[f]->functionCount; ++k)
        visit(package, package->files[f], package->files[f]->functions[k]);
  }
}

// Gives false just for a script that does not compile; a negative id is passed over as success.
// When two functions share an id, the one bound later sets the call kind, whereas FindFunctionById
// gives the earlier one.
bool bindFunction(CExtensionPackage* package, CExtensionFile* file, CExtensionFunction* f) {
  if (!validId(f->id)) return true;
  switch (file->kind) {
    case EXTENSION_FILE_LIBRARY: {
      int32_t types[DLL_MAX_ARGUMENTS] = {};
      for (int32_t i = 0; i < DLL_MAX_ARGUMENTS; ++i)
        types[i] = f->ArgumentType(i) == 1 ? DLL_TYPE_STRING : DLL_TYPE_REAL;
      // A library named by a path (folders, "..", an absolute name) is not loaded.
      if (plainFileName(file->fileName))
        gIds.libraryId[f->id] = DLL_Define(file->fileName, f->externalName, f->callKind == 12 ? DLL_CDECL : DLL_STDCALL,
                                           f->argumentCount, types, f->returnType == 1 ? DLL_TYPE_STRING : DLL_TYPE_REAL);
      // Set even when the file name was refused or DLL_Define gave -1: calls then succeed with
      // real 0, and preparation goes on.
      gIds.callKind[f->id] = EXTENSION_CALL_LIBRARY;
      return true;
    }
    case EXTENSION_FILE_SCRIPT: {
      if (!f->scriptText) return true;
      CCode* code = CCode::ConstructFromText(f->scriptText, false);
      MEM_FREE(f->scriptText);
      f->scriptText = nullptr;
      char name[512];
      std::snprintf(name, sizeof name, "Extension.%s.%s", package->name ? package->name : "", f->name ? f->name : "");
      if (!code->Compile(name)) {
        const char* last = Error_LastText() ? Error_LastText() : "";
        const char* packageName = package->name ? package->name : "";
        // The 64 extra bytes cover the fixed wording: 39 characters before the package name, a
        // newline and the terminator make 41.
        size_t size = std::strlen(last) + std::strlen(packageName) + 64;
        char* report = static_cast<char*>(std::malloc(size));
        std::snprintf(report, size, "COMPILATION ERROR in extension package %s\n%s", packageName, last);
        Error_Show(report, true);
        std::free(report);
        delete code;
        return false;
      }
      // An earlier function with the same id may have left its code here, and the table is its
      // owner.
      delete gIds.code[f->id];
      gIds.code[f->id] = code;
      gIds.callKind[f->id] = EXTENSION_CALL_SCRIPT;
      return true;
    }
    case EXTENSION_FILE_LOG:
      MEM_FREE(f->scriptText);
      f->scriptText = nullptr;
      gIds.callKind[f->id] = EXTENSION_CALL_LOG;
      return true;
    default:
      return true;
  }
}

void logCall(int32_t id, int32_t argc) {
  DebugConsole->Output("Calling ext func   %d with %d arguments\n", id, argc);
}

}  // namespace

bool Extension_Prepare() {
  CExtensionPackage** packages = Extension_Packages();
  for (int32_t p = 0; p < Extension_PackageCount(); ++p) {
    CExtensionPackage* package = packages[p];
    if (!package) continue;
    // The package goes before its constants are defined. Its slot becomes null instead of being
    // closed up, so the other packages keep their indices.
    if (package->folder && std::strcmp(package->folder, "TobrinGames") == 0) {
      delete package;
      packages[p] = nullptr;
      continue;
    }
    for (int32_t f = 0; f < package->fileCount; ++f) {
      CExtensionFile* file = package->files[f];
      for (int32_t c = 0; c < file->constantCount; ++c)
        Code_Constant_DefineUser(file->constants[c]->name, file->constants[c]->value);
    }
  }
  // The tables are sized by a full walk first, because ids need not be in order: 3, 9 and 4 give 9
  // and so 10 entries. The constants of all packages are defined by now, before the first script
  // is compiled.
  int32_t highest = 0;
  forEachFunction([&](CExtensionPackage*, CExtensionFile*, CExtensionFunction* f) {
    if (f->id > highest) highest = f->id;
  });
  makeTables(highest);
  bool ok = true;
  forEachFunction([&](CExtensionPackage* package, CExtensionFile* file, CExtensionFunction* f) {
    // After the first failure the remaining functions are visited but not bound.
    if (ok) ok = bindFunction(package, file, f);
  });
  return ok;
}

int32_t Extension_HighestId() { return gIds.highest; }

int32_t Extension_FindFunction(const char* name) {
  if (!name) return -1;
  CExtensionPackage** packages = Extension_Packages();
  for (int32_t p = 0; p < Extension_PackageCount(); ++p)
    if (packages[p])
      if (CExtensionFunction* f = packages[p]->FindFunction(name)) return f->id;
  return -1;
}

int32_t Extension_GetFunctionArgCount(int32_t id) {
  CExtensionPackage** packages = Extension_Packages();
  for (int32_t p = 0; p < Extension_PackageCount(); ++p)
    if (packages[p])
      if (CExtensionFunction* f = packages[p]->FindFunctionById(id)) return f->argumentCount;
  return -100;
}

// The caller owns the copy and releases it with MEM_FREE, as Extension_Call does.
char* Extension_GetFunctionName(int32_t id) {
  CExtensionPackage** packages = Extension_Packages();
  for (int32_t p = 0; p < Extension_PackageCount(); ++p)
    if (packages[p])
      if (CExtensionFunction* f = packages[p]->FindFunctionById(id); f && f->name && *f->name)
        return String_Duplicate(f->name);
  return nullptr;
}

bool Extension_CallById(int32_t id, int32_t argc, SValue* args, SValue* result) {
  if (!validId(id)) return false;
  switch (gIds.callKind[id]) {
    case EXTENSION_CALL_LIBRARY:
      DLL_Call(gIds.libraryId[id], argc, args, result);
      return true;
    // A logged call leaves result as the caller passed it.
    case EXTENSION_CALL_LOG:
      logCall(id, argc);
      return true;
    default:
      return false;
  }
}

// A script function takes its arguments from the shared slots of Code_Arguments, so the call
// borrows them: save, fill, execute, release, restore. The saved values live on the stack, which
// lets a script call another extension function without losing its own arguments.
bool Extension_Call(int32_t id, CInstance* self, CInstance* other, int32_t argc, const SArgumentList* list,
                    SValue* result) {
  if (!validId(id)) return false;
  SValue* values = list ? list->values : nullptr;
  int32_t kind = gIds.callKind[id];
  if (kind != EXTENSION_CALL_SCRIPT) return Extension_CallById(id, argc, values, result);
  CCode* code = gIds.code[id];
  if (!code) return false;
  SValue* slots = Code_Arguments();
  SValue saved[kArgumentSlots];
  // The slots are moved out as raw bytes, not copied as values: whatever they own belongs to saved
  // until the second memcpy moves it back. Freeing the slots before they are refilled would
  // destroy the outer call's arguments.
  std::memcpy(static_cast<void*>(saved), slots, sizeof saved);
  // Arguments beyond kArgumentSlots are dropped, and slots without an argument read as real 0.
  int32_t n = argc < kArgumentSlots ? argc : kArgumentSlots;
  for (int32_t i = 0; i < kArgumentSlots; ++i) Value_SetReal(&slots[i], 0.0);
  for (int32_t i = 0; i < n && values; ++i) Value_Copy(&slots[i], &values[i]);
  bool ok = Code_ExecuteErrorString(self, other, code, result);
  if (!ok) {
    char* name = Extension_GetFunctionName(id);
    char text[1024];
    // The old error text is read into a local buffer before Error_SetLastText replaces it; a
    // longer message is cut at 1023 characters.
    std::snprintf(text, sizeof text, "In extension function %s: \n%s", name ? name : "",
                  Error_LastText() ? Error_LastText() : "");
    MEM_FREE(name);
    Error_SetLastText(text);
  }
  // Releases this call's copies, which must happen before the saved bytes overwrite them.
  for (int32_t i = 0; i < kArgumentSlots; ++i) Value_Free(&slots[i]);
  std::memcpy(static_cast<void*>(slots), saved, sizeof saved);
  return ok;
}


void Extension_Free() {
  freeTables();
  Extension_SetPackageCount(0);
}
