// Reading and writing global variables and variables of self by name, as whole values or as elements of
// one- and two-dimensional arrays.
#include "engine/builtins/Function/Function_Misc_Internal.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/VarStore/Variable_Hooks.h"

namespace {

// Where an access goes: the globals or self.
enum class Scope { Global, Local };

// The id of a name argument, -1 when the argument holds no text. An unknown name gets a new id.
int32_t idOf(const SValue& arg) {
  // Misc_ArgText's test, here without its call: a string without text names "".
  if (Value_Kind(&arg) != KIND_STRING) return -1;
  return arg.value.text ? Code_Variable_ResolveValueText(arg.value.text) : Code_Variable_Resolve("");
}

// The element index of indices args[0 .. dims-1]: i, or i * 32000 + j. Reports "Array index >= 32000"
// for an index of 32000 or more; false then, and (silently) for a negative index.
bool elementOf(const SValue* indices, int dims, int32_t* index) {
  int32_t parts[2] = {0, 0};
  for (int d = 0; d < dims; ++d) {
    parts[d] = Misc_ArgRound(indices[d]);
    if (parts[d] >= VALUE_ARRAY_ROW_STRIDE) {
      Misc_Report("Array index >= 32000");
      return false;
    }
  }
  for (int d = 0; d < dims; ++d)
    if (parts[d] < 0) return false;
  *index = dims == 1 ? parts[0] : parts[0] * VALUE_ARRAY_ROW_STRIDE + parts[1];
  return true;
}

// Reads variable id (element index) into the result; the result stays real 0 when there is none.
void read(Scope scope, CInstance* self, int32_t id, int32_t index, SValue& result) {
  if (id < 0) return;
  SValue value{};
  bool found =
      scope == Scope::Global ? Variable_ReadGlobal(id, index, &value) : Variable_ReadInstance(self, id, index, &value);
  if (found) {
    // The result is the call's real 0 unless a hook left more in it.
    if (Value_KindHoldsBlock(Value_Kind(&result))) Value_Free(&result);
    result = value;
  } else {
    Value_Free(&value);
  }
}

void write(Scope scope, CInstance* self, int32_t id, int32_t index, SValue* value) {
  if (id < 0) return;
  if (scope == Scope::Global)
    Variable_WriteGlobal(id, index, value);
  else
    Variable_WriteInstance(self, id, index, value);
}

// The get forms: (name, dims indices).
template <Scope S, int Dims>
void get(SValue& result, CInstance* self, int32_t argc, SValue* args) {
  if (argc < 1 + Dims) return;
  int32_t index = VALUE_WHOLE;
  if (Dims > 0 && !elementOf(args + 1, Dims, &index)) return;
  read(S, self, idOf(args[0]), index, result);
}

// The set forms: (name, dims indices, value).
template <Scope S, int Dims>
void set(CInstance* self, int32_t argc, SValue* args) {
  if (argc < 2 + Dims) return;
  int32_t index = VALUE_WHOLE;
  if (Dims > 0 && !elementOf(args + 1, Dims, &index)) return;
  write(S, self, idOf(args[0]), index, &args[1 + Dims]);
}

// The whole read and write of self's variable id by name where the common case below does not hold, out
// of line so that the common case saves few registers.
[[gnu::noinline]] void readOfSelf(SValue& result, CInstance* self, int32_t id) {
  read(Scope::Local, self, id, VALUE_WHOLE, result);
}
[[gnu::noinline]] void writeOfSelf(CInstance* self, int32_t id, SValue* value) {
  write(Scope::Local, self, id, VALUE_WHOLE, value);
}

}  // namespace

// A global exists when the global list holds it; a never-written name does not exist, whatever a read of
// it would give.
BUILTIN(F_VariableGlobalExists) {
  if (argc < 1) return;
  int32_t id = idOf(args[0]);
  Value_SetReal(&result, id >= 0 && Variable_Globals()->Find(id) ? 1.0 : 0.0);
}

// Built-in variables always exist; a user variable when self's list holds it.
BUILTIN(F_VariableLocalExists) {
  if (argc < 1) return;
  int32_t id = idOf(args[0]);
  bool exists = false;
  if (id >= 0 && id < VARIABLE_LIST_MIN_ID) {
    exists = true;
  } else if (id >= VARIABLE_LIST_MIN_ID && self) {
    CVariableList* list = Variable_Hooks().variableList(self);
    exists = list && list->Find(id);
  }
  Value_SetReal(&result, exists ? 1.0 : 0.0);
}

BUILTIN(F_VariableGlobalGet) { get<Scope::Global, 0>(result, self, argc, args); }
BUILTIN(F_VariableGlobalArrayGet) { get<Scope::Global, 1>(result, self, argc, args); }
BUILTIN(F_VariableGlobalArray2Get) { get<Scope::Global, 2>(result, self, argc, args); }
BUILTIN(F_VariableGlobalSet) { set<Scope::Global, 0>(self, argc, args); }
BUILTIN(F_VariableGlobalArraySet) { set<Scope::Global, 1>(self, argc, args); }
BUILTIN(F_VariableGlobalArray2Set) { set<Scope::Global, 2>(self, argc, args); }
// The common read by name, a whole real of self's given by a text, as read() leaves it through the
// list's read: the result (the call's real 0) takes the value with an extra word of 0.
BUILTIN(F_VariableLocalGet) {
  if (argc < 1 || !self || Value_Kind(&args[0]) != KIND_STRING || !args[0].value.text)
    return get<Scope::Local, 0>(result, self, argc, args);
  int32_t id = Code_Variable_ResolveValueText(args[0].value.text);
  SVariableNode* node = id >= VARIABLE_LIST_MIN_ID ? Variable_InstanceNode(self, id) : nullptr;
  if (!node || Value_Kind(&node->value) != KIND_REAL || Value_KindHoldsBlock(Value_Kind(&result)))
    return readOfSelf(result, self, id);
  ArrayIndexError.failed = false;
  result.value.bits = node->value.value.bits;
  result.extra = 0;
  result.kind = node->value.kind;
}
BUILTIN(F_VariableLocalArrayGet) { get<Scope::Local, 1>(result, self, argc, args); }
BUILTIN(F_VariableLocalArray2Get) { get<Scope::Local, 2>(result, self, argc, args); }
// The common write by name, a whole real over a value of self's that owns nothing, as the list's write
// leaves it (the node keeps its extra word).
BUILTIN(F_VariableLocalSet) {
  if (argc < 2 || !self || Value_Kind(&args[0]) != KIND_STRING || !args[0].value.text ||
      Value_Kind(&args[1]) != KIND_REAL)
    return set<Scope::Local, 0>(self, argc, args);
  int32_t id = Code_Variable_ResolveValueText(args[0].value.text);
  SVariableNode* node = id >= VARIABLE_LIST_MIN_ID ? Variable_InstanceNode(self, id) : nullptr;
  if (!node || Value_KindHoldsBlock(Value_Kind(&node->value))) return writeOfSelf(self, id, &args[1]);
  ArrayIndexError.failed = false;
  node->value.kind = args[1].kind;
  node->value.value.bits = args[1].value.bits;
}
BUILTIN(F_VariableLocalArraySet) { set<Scope::Local, 1>(self, argc, args); }
BUILTIN(F_VariableLocalArray2Set) { set<Scope::Local, 2>(self, argc, args); }
