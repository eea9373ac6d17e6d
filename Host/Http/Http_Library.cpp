/*
 * Loads libcurl at run time and fills a table with its functions. HttpLibrary_Load does the work
 * on its first call and repeats the stored result afterwards, a failure included. HttpLibrary_Get
 * loads nothing, so its pointers are usable only after a load that returned true.
 */
#include "Host/Http/Http_Library.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

struct Loaded {
  std::once_flag once;
  bool ok = false;
  char error[256] = {};
  HttpLibrary calls = {};
};

// Built on first use, which C++ makes safe between threads.
Loaded& loaded() {
  static Loaded l;
  return l;
}

// Looks one entry point up into slot; false (with the text in error) when the library lacks it.
template <typename F>
bool lookUp(void* library, const char* name, F* slot, Loaded& l) {
  *slot = reinterpret_cast<F>(dlsym(library, name));
  if (*slot) return true;
  std::snprintf(l.error, sizeof l.error, "%s has no %s", kLibraryName, name);
  return false;
}

void load(Loaded& l) {
  // RTLD_NOW resolves symbols here, so a broken library fails now and not in mid-transfer. The
  // handle is never closed, which keeps the pointers valid.
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    std::snprintf(l.error, sizeof l.error, "cannot load %s: %s", kLibraryName, why ? why : "unknown error");
    return;
  }
  HttpLibrary& c = l.calls;
  // The chain stops at the first missing function, so error names that one.
  l.ok = lookUp(library, "curl_global_init", &c.global_init, l) &&
         lookUp(library, "curl_global_cleanup", &c.global_cleanup, l) &&
         lookUp(library, "curl_easy_init", &c.easy_init, l) &&
         lookUp(library, "curl_easy_cleanup", &c.easy_cleanup, l) &&
         lookUp(library, "curl_easy_setopt", &c.easy_setopt, l) &&
         lookUp(library, "curl_easy_getinfo", &c.easy_getinfo, l) &&
         lookUp(library, "curl_easy_perform", &c.easy_perform, l) &&
         lookUp(library, "curl_easy_strerror", &c.easy_strerror, l) &&
         lookUp(library, "curl_slist_append", &c.slist_append, l) &&
         lookUp(library, "curl_slist_free_all", &c.slist_free_all, l);
}

}  // namespace

bool HttpLibrary_Load(char* message, size_t size) {
  Loaded& l = loaded();
  std::call_once(l.once, [&l] { load(l); });
  // Each failed call copies the saved text, cut to size.
  if (!l.ok && message && size > 0) std::snprintf(message, size, "%s", l.error);
  return l.ok;
}

const HttpLibrary& HttpLibrary_Get() { return loaded().calls; }
