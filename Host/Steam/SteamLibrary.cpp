/*
 * Wraps dlopen, dlsym and dlclose in a heap-allocated handle. Loading creates it, finding looks
 * symbols up through it, and unloading closes the library and frees it, so neither may be used
 * afterwards.
 */
#include "Host/Steam/SteamLibrary.h"

#include <dlfcn.h>

#include <cstdio>

struct HostSteamLibrary {
  void* handle;
};

HostSteamLibrary* HostSteam_Load(const char* name, char* error, size_t errorSize) {
  void* handle = name ? dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!handle) {
    // Without a name dlopen never ran, hence the fallback text.
    const char* why = dlerror();
    if (error && errorSize) std::snprintf(error, errorSize, "%s", why ? why : "no library name");
    return nullptr;
  }
  return new HostSteamLibrary{handle};
}

void* HostSteam_Find(HostSteamLibrary* library, const char* symbol) {
  return library && symbol ? dlsym(library->handle, symbol) : nullptr;
}

void HostSteam_Unload(HostSteamLibrary* library) {
  if (!library) return;
  dlclose(library->handle);
  delete library;
}
