// Calls into functions of native libraries: a definition names the library, the function, its calling
// convention, its argument types and its result type and gives an id; calls go by that id; freeing a
// library makes every definition from it inert. Main thread only.
#pragma once
#include <cstdint>

struct SValue;

// The most arguments a library function can take; more than DLL_MAX_STRING_ARGUMENTS only when every
// argument is a real.
inline constexpr int32_t DLL_MAX_ARGUMENTS = 16;
inline constexpr int32_t DLL_MAX_STRING_ARGUMENTS = 4;
// Calling conventions and argument / result types, as scripts pass them.
inline constexpr int32_t DLL_CDECL = 0;
inline constexpr int32_t DLL_STDCALL = 1;
inline constexpr int32_t DLL_TYPE_REAL = 0;
inline constexpr int32_t DLL_TYPE_STRING = 1;

// Defines a function of a library, found by its plain file name in the game folder (names with folders,
// "." or ".." are refused): argumentTypes holds argumentCount entries (DLL_TYPE_REAL or
// DLL_TYPE_STRING). Gives the new definition's id, or -1 when the definition fails (too many arguments,
// strings among more than 4, a library that does not load, a function that is not found). Reports
// nothing itself.
int32_t DLL_Define(const char* libraryName, const char* functionName, int32_t callingConvention, int32_t argumentCount,
                   const int32_t* argumentTypes, int32_t resultType);
// Calls definition id with argumentCount values; result becomes real 0 first, then the function's real
// or string result. An unknown id, a count other than the definition's, a value whose kind is not its
// declared type, a freed library or the no-external-calls setting (-ext) leave real 0.
void DLL_Call(int32_t id, int32_t argumentCount, const SValue* arguments, SValue* result);
// Frees the library that definitions loaded under that name (or from that path); later calls of its
// definitions give real 0, and a new definition loads it again.
void DLL_Free(const char* libraryName);
// Shut-down: forgets every definition (libraries still loaded stay loaded).
void DLL_Shutdown();
