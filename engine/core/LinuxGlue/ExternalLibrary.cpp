// External libraries through the dynamic loader, and their calls through libffi: any signature of
// doubles and text pointers is described at the call and made with the platform's one C convention.
#include "engine/core/LinuxGlue/ExternalLibrary.h"

#include <dlfcn.h>
#include <ffi.h>

#include <cstring>

void* ExternalLibrary_Open(const char* path) {
  // A name without a slash would make dlopen search the system's library folders, so it is
  // refused.
  if (!path || !std::strchr(path, '/')) return nullptr;
  // RTLD_NOW resolves the library's undefined functions while loading, so a missing one fails here
  // and not in the middle of a call. RTLD_LOCAL keeps its names from satisfying libraries loaded
  // later.
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* ExternalLibrary_Symbol(void* library, const char* name) {
  if (!library || !name || !*name) return nullptr;
  return dlsym(library, name);
}

void ExternalLibrary_Close(void* library) {
  if (library) dlclose(library);
}

bool ExternalLibrary_Call(void* entry, int32_t count, const ExternalArgument* arguments, bool resultIsText,
                          double* real, const char** text) {
  constexpr int32_t kMost = 16;
  if (!entry || count < 0 || count > kMost || (count > 0 && !arguments)) return false;
  ffi_type* types[kMost];
  void* values[kMost];
  for (int32_t i = 0; i < count; ++i) {
    types[i] = arguments[i].isText ? &ffi_type_pointer : &ffi_type_double;
    // libffi takes the address of each value, not the value; these point into the caller's array,
    // which must stay in place until the call returns.
    values[i] = arguments[i].isText ? const_cast<void*>(static_cast<const void*>(&arguments[i].text))
                                    : const_cast<void*>(static_cast<const void*>(&arguments[i].real));
  }
  ffi_cif cif;
  ffi_type* returns = resultIsText ? &ffi_type_pointer : &ffi_type_double;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), returns, types) != FFI_OK) return false;
  // One zeroed buffer serves both result kinds, with ffi_arg keeping it at least as large as
  // libffi's own result word.
  union {
    double d;
    void* p;
    ffi_arg word;
  } out{};
  ffi_call(&cif, reinterpret_cast<void (*)()>(entry), &out, values);
  if (resultIsText) {
    // The pointer is handed on as returned; the text is not copied here.
    if (text) *text = static_cast<const char*>(out.p);
  } else if (real) {
    *real = out.d;
  }
  return true;
}
