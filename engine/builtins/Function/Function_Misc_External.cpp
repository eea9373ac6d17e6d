// Defining, calling and freeing functions of external libraries from scripts: the argument checks and
// messages of the built-ins in front of the external-library layer.
#include "engine/code/DLL.h"
#include "engine/builtins/Function/Function_Misc_Internal.h"

namespace {

// The result of every definition that did not happen.
constexpr double kNoFunction = -1.0;

// The library or function name of an argument; "" for an argument that holds no text.
const char* nameOf(const SValue& arg) {
  const char* text = Misc_ArgText(arg);
  return text ? text : "";
}

// Defines the function and gives its id, or reports the failure and gives -1.
void define(SValue& result, const SValue& dll, const SValue& name, int32_t callType, int32_t count,
            const int32_t* types, int32_t resultType) {
  int32_t id = DLL_Define(nameOf(dll), nameOf(name), callType, count, types, resultType);
  if (id == -1) Misc_Report("Error defining an external function.");
  Value_SetReal(&result, id);
}

// A declared type of an argument or result: 1 (text) when it rounds to 1, else 0 (real).
int32_t typeOf(const SValue& arg) { return Misc_ArgRound(arg) == DLL_TYPE_STRING ? DLL_TYPE_STRING : DLL_TYPE_REAL; }

// external_define1 to external_define4: (dll, name, type 1 ... type K, result type), cdecl.
template <int K>
void defineWithTypes(SValue& result, int32_t argc, SValue* args) {
  Value_SetReal(&result, kNoFunction);
  if (argc != K + 3) return;
  int32_t types[DLL_MAX_ARGUMENTS] = {};
  for (int i = 0; i < K; ++i) types[i] = typeOf(args[2 + i]);
  define(result, args[0], args[1], DLL_CDECL, K, types, typeOf(args[2 + K]));
}

// external_define0 and external_define5 to external_define8: (dll, name, result type), K reals, cdecl.
template <int K>
void defineReals(SValue& result, int32_t argc, SValue* args) {
  Value_SetReal(&result, kNoFunction);
  if (argc != 3) return;
  int32_t types[DLL_MAX_ARGUMENTS] = {};
  define(result, args[0], args[1], DLL_CDECL, K, types, typeOf(args[2]));
}

}  // namespace

// (dll, name, call type, result type, n, type 1 ... type n). A failed check reports its message and
// gives -1, so that the failure is never taken for the id 0.
BUILTIN(F_ExternalDefine) {
  Value_SetReal(&result, kNoFunction);
  int32_t count = argc >= 5 ? Misc_ArgRound(args[4]) : -1;
  if (argc < 5 || count < 0 || static_cast<int64_t>(count) + 5 != argc) {
    Misc_Report("Wrong number of arguments to external_define()");
    return;
  }
  if (count > DLL_MAX_ARGUMENTS) {
    Misc_Report("DLL functions can have at most 16 arguments");
    return;
  }
  int32_t types[DLL_MAX_ARGUMENTS] = {};
  for (int32_t i = 0; i < count; ++i) {
    int32_t type = Misc_ArgRound(args[5 + i]);
    if (count > DLL_MAX_STRING_ARGUMENTS && type != DLL_TYPE_REAL) {
      Misc_Report("DLL functions with more than 4 arguments cannot have string arguments");
      return;
    }
    types[i] = type == DLL_TYPE_STRING ? DLL_TYPE_STRING : DLL_TYPE_REAL;
  }
  define(result, args[0], args[1], Misc_ArgRound(args[2]), count, types, typeOf(args[3]));
}

// (id, arguments…); also the body of external_call0 to external_call8. More arguments than any library
// function takes give real 0 without a call.
BUILTIN(F_ExternalCall) {
  if (argc < 1 || argc - 1 > DLL_MAX_ARGUMENTS) return;
  DLL_Call(Misc_ArgRound(args[0]), argc - 1, args + 1, &result);
}

BUILTIN(F_ExternalFree) {
  if (argc < 1) return;
  if (const char* name = Misc_ArgText(args[0])) DLL_Free(name);
}

BUILTIN(F_ExternalDefine0) { defineReals<0>(result, argc, args); }
BUILTIN(F_ExternalDefine1) { defineWithTypes<1>(result, argc, args); }
BUILTIN(F_ExternalDefine2) { defineWithTypes<2>(result, argc, args); }
BUILTIN(F_ExternalDefine3) { defineWithTypes<3>(result, argc, args); }
BUILTIN(F_ExternalDefine4) { defineWithTypes<4>(result, argc, args); }
BUILTIN(F_ExternalDefine5) { defineReals<5>(result, argc, args); }
BUILTIN(F_ExternalDefine6) { defineReals<6>(result, argc, args); }
BUILTIN(F_ExternalDefine7) { defineReals<7>(result, argc, args); }
BUILTIN(F_ExternalDefine8) { defineReals<8>(result, argc, args); }
