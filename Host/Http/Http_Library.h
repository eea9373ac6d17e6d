// libcurl's entry points, loaded when the first HTTP session opens rather than with the program: a game
// that never makes a request does not load the library and the two dozen it depends on.
#pragma once
#include <curl/curl.h>

#include <cstddef>

struct HttpLibrary {
  CURLcode (*global_init)(long flags);
  void (*global_cleanup)();
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* curl);
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
  CURLcode (*easy_perform)(CURL* curl);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
};

// Loads the library and looks up every entry point, once per process (later calls answer the first one's
// result). On failure message (size bytes) receives the loader's text; the library stays loaded once loaded.
bool HttpLibrary_Load(char* message, size_t size);
// The entry points; only valid after HttpLibrary_Load returned true.
const HttpLibrary& HttpLibrary_Get();
