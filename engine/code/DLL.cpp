// The table of external function definitions and the calls made through it. Libraries load only from
// the game folder and only by a plain file name, once per path; a call checks its argument kinds
// against the definition before anything reaches the library.
#include "engine/code/DLL.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Value.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/LinuxGlue/ExternalLibrary.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

struct SDLLFunction {
  std::string path;   // the library file that was loaded
  std::string name;   // the library name as given to the definition
  void* module = nullptr;
  std::string functionName;
  void* entry = nullptr;
  int32_t callingConvention = DLL_CDECL;
  int32_t argumentCount = 0;
  int32_t argumentTypes[DLL_MAX_ARGUMENTS] = {};
  int32_t resultType = DLL_TYPE_REAL;
};

std::vector<SDLLFunction*> gDefinitions;

// The path of a library in the game folder, or "" for a name that is not a plain file name (folders,
// "." and "..", absolute paths) or that names no file there. The path always has a folder, so the
// loader never searches the system's library path.
std::string libraryPath(const char* name) {
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return "";
  if (std::strchr(name, '/') || std::strchr(name, '\\')) return "";
  const char* folder = GetGameDirectory();
  std::string path = folder && *folder ? std::string(folder) : std::string("./");
  if (path.back() != '/') path += '/';
  path += name;
  if (path.size() > 1023) return "";
  return path;
}

// The module loaded for a path by an earlier definition, if it is still loaded.
void* loadedModule(const std::string& path) {
  for (auto it = gDefinitions.rbegin(); it != gDefinitions.rend(); ++it)
    if ((*it)->path == path) return (*it)->module;
  return nullptr;
}

// Fills the call's arguments in the definition's forms; false when a value's kind does not match its
// declared type (a real where a text is declared is never passed as a pointer).
bool takeArguments(const SDLLFunction& f, const SValue* values, ExternalArgument* out) {
  for (int32_t i = 0; i < f.argumentCount; ++i) {
    const SValue& v = values[i];
    uint32_t kind = Value_Kind(&v);
    out[i] = ExternalArgument{false, 0.0, nullptr};
    if (f.argumentTypes[i] == DLL_TYPE_STRING) {
      if (kind != KIND_STRING) return false;
      out[i].isText = true;
      out[i].text = v.value.text ? v.value.text : "";
    } else if (kind == KIND_REAL) {
      out[i].real = v.value.real;
    } else if (kind == KIND_INT32) {
      out[i].real = v.value.i32;
    } else if (kind == KIND_INT64) {
      out[i].real = static_cast<double>(v.value.i64);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int32_t DLL_Define(const char* libraryName, const char* functionName, int32_t callingConvention, int32_t argumentCount,
                   const int32_t* argumentTypes, int32_t resultType) {
  if (argumentCount < 0 || argumentCount > DLL_MAX_ARGUMENTS || !functionName) return -1;
  if (argumentCount > 0 && !argumentTypes) return -1;
  if (argumentCount > DLL_MAX_STRING_ARGUMENTS)
    for (int32_t i = 0; i < argumentCount; ++i)
      if (argumentTypes[i] != DLL_TYPE_REAL) return -1;
  std::string path = libraryPath(libraryName);
  if (path.empty()) return -1;
  void* module = loadedModule(path);
  if (!module) module = ExternalLibrary_Open(path.c_str());
  if (!module) return -1;
  void* entry = ExternalLibrary_Symbol(module, functionName);
  if (!entry) {
    // Exports of the other calling convention carry their argument bytes in a decorated name.
    int32_t bytes = 0;
    for (int32_t i = 0; i < argumentCount; ++i) bytes += argumentTypes[i] == DLL_TYPE_STRING ? 4 : 8;
    std::string decorated = "_" + std::string(functionName) + "@" + std::to_string(bytes);
    entry = ExternalLibrary_Symbol(module, decorated.c_str());
  }
  if (!entry) return -1;
  auto* f = new SDLLFunction;
  f->path = path;
  f->name = libraryName;
  f->module = module;
  f->functionName = functionName;
  f->entry = entry;
  f->callingConvention = callingConvention;
  f->argumentCount = argumentCount;
  for (int32_t i = 0; i < argumentCount; ++i)
    f->argumentTypes[i] = argumentTypes[i] == DLL_TYPE_STRING ? DLL_TYPE_STRING : DLL_TYPE_REAL;
  f->resultType = resultType == DLL_TYPE_STRING ? DLL_TYPE_STRING : DLL_TYPE_REAL;
  gDefinitions.push_back(f);
  return static_cast<int32_t>(gDefinitions.size()) - 1;
}

void DLL_Call(int32_t id, int32_t argumentCount, const SValue* arguments, SValue* result) {
  if (!result) return;
  Value_Free(result);
  Value_SetReal(result, 0.0);
  if (id < 0 || id >= static_cast<int32_t>(gDefinitions.size())) return;
  const SDLLFunction& f = *gDefinitions[static_cast<size_t>(id)];
  if (argumentCount != f.argumentCount || !f.module || !f.entry) return;
  if (argumentCount > 0 && !arguments) return;
  ExternalArgument values[DLL_MAX_ARGUMENTS];
  if (!takeArguments(f, arguments, values)) return;
  if (Runner_Settings().externalCallsOff) return;
  bool text = f.resultType == DLL_TYPE_STRING;
  double real = 0.0;
  const char* returned = nullptr;
  if (!ExternalLibrary_Call(f.entry, argumentCount, values, text, &real, &returned)) return;
  if (text) Value_SetStringOwned(result, returned ? String_Duplicate(returned) : nullptr);
  else Value_SetReal(result, real);
}

void DLL_Free(const char* libraryName) {
  if (!libraryName) return;
  bool freed = false;
  for (SDLLFunction* f : gDefinitions) {
    if (!f->module || (f->path != libraryName && f->name != libraryName)) continue;
    if (!freed) ExternalLibrary_Close(f->module);
    freed = true;
    f->module = nullptr;
  }
}

void DLL_Shutdown() {
  for (SDLLFunction* f : gDefinitions) delete f;
  gDefinitions.clear();
  gDefinitions.shrink_to_fit();
}
