// The native side of external library calls: loading a library from a path, finding a function in it,
// and calling that function with doubles and text pointers in order, giving a double or a pointer.
// Main thread only.
#pragma once
#include <cstdint>

// Loads the library at path (a path with a folder: nothing is looked up on the system's search path);
// null when it does not load.
void* ExternalLibrary_Open(const char* path);
// The address of an exported name; null when there is none.
void* ExternalLibrary_Symbol(void* library, const char* name);
// Unloads a library.
void ExternalLibrary_Close(void* library);

// One argument of a call: a double, or a NUL-terminated text.
struct ExternalArgument {
  bool isText;
  double real;
  const char* text;
};

// Calls entry with count arguments (at most 16), in order; the result is a double (*real) or a pointer
// (*text) as resultIsText says. False when the call could not be prepared (it was then not made).
bool ExternalLibrary_Call(void* entry, int32_t count, const ExternalArgument* arguments, bool resultIsText,
                          double* real, const char** text);
