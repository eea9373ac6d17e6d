// The fixture of the tree-executor tests: a small world of fake instances (self 100001 of object 0,
// other 100002 of object 1), the built-ins print (records the text forms of its arguments, one line per
// call), tick (counts its calls) and destroy (marks a fake instance destroyed), a read-only built-in
// variable fps and the argument variables, and a runner that compiles a text and runs it.
#pragma once
#include <string>
#include <utility>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_Execute.h"
#include "engine/core/Platform/MemoryManager.h"
#include "run/code/CodeTestSupport.h"
#include "code/compiler/CompilerTestSupport.h"
#include "core/variables/VariableWorld.h"

namespace treeexectest {

inline std::string gPrinted;
inline int gTicks = 0;

inline BUILTIN(Print) {
  for (int32_t i = 0; i < argc; ++i) {
    char* text = Value_ToText(&args[i]);
    gPrinted += (i ? " " : "") + std::string(text);
    MEM_FREE(text);
  }
  gPrinted += "\n";
}

inline BUILTIN(Tick) { Value_SetReal(&result, ++gTicks); }

inline BUILTIN(Destroy) {
  if (argc < 1 || Value_Kind(&args[0]) != KIND_REAL) return;
  if (CInstance* i = Variable_Hooks().findInstance(static_cast<int32_t>(args[0].value.real))) FakeWorld::Destroy(AsFake(i));
}

inline bool ReadFps(CInstance*, int32_t, SValue* out) {
  Value_SetReal(out, 60);
  return true;
}

// argumentN reads and writes global argument slot N.
template <int N>
bool ReadArgument(CInstance*, int32_t index, SValue* out) {
  return Value_ReadElement(out, &Code_Arguments()[N], index);
}
template <int N>
bool WriteArgument(CInstance*, int32_t index, const SValue* value) {
  SValue copy{};
  Value_Copy(&copy, value);
  Value_WriteElement(&Code_Arguments()[N], &copy, index);
  Value_Free(&copy);
  return true;
}

template <int... N>
void RegisterArguments(std::integer_sequence<int, N...>) {
  (Variable_RegisterBuiltIn(("argument" + std::to_string(N)).c_str(), ReadArgument<N>, WriteArgument<N>), ...);
}

class TreeExecTest : public codetest::CodeTest {
 protected:
  void SetUp() override {
    codetest::CodeTest::SetUp();
    Runner_Settings().runtimeCodeOnBytecode = 0;  // these are the tree executor's own tests (-oldexec)
    savedOption = Option_Get().words[kOptUninitialisedAreErrors / 4];
    gPrinted.clear();
    gTicks = 0;
    world = new FakeWorld();
    self = world->Add(100001, 0);
    other = world->Add(100002, 1);
    printIndex = Code_Function_Register("print", Print, -1) - 1;
    tickIndex = Code_Function_Register("tick", Tick, 0) - 1;
    Code_Function_Register("destroy", Destroy, 1);
    Variable_RegisterBuiltIn("fps", ReadFps, nullptr);
    RegisterArguments(std::make_integer_sequence<int, 16>{});
    Code_Constant_AddReal("global", -5);
    Code_Constant_AddReal("self", -1);
    Code_Constant_AddReal("other", -2);
    Code_Constant_AddReal("all", -3);
    Code_Constant_AddReal("noone", -4);
  }
  void TearDown() override {
    delete world;
    world = nullptr;
    Code_FreeArguments();
    Option_Get().words[kOptUninitialisedAreErrors / 4] = savedOption;
    codetest::CodeTest::TearDown();
    Code_Constant_Free();
    Code_Function_Clear();
  }
  static void SetUninitialisedAreErrors(bool on) { Option_Get().words[kOptUninitialisedAreErrors / 4] = on ? 1 : 0; }

  // Compiles a program and runs it for self and other; what print printed, or "compile error: ..." /
  // "run error: ..." with the last error text after the printed lines.
  std::string Run(const char* source, const char* name = "Object.obj.Step.0") {
    gPrinted.clear();
    CCode* code = CCode::ConstructFromText(source, false);
    std::string out;
    if (!code->Compile(name)) {
      out = "compile error: " + compilertest::LastError();
    } else {
      SValue result{};
      bool ok = Code_Execute(AsInstance(self), AsInstance(other), code, &result);
      out = gPrinted + (ok ? "" : "run error: " + compilertest::LastError());
      Value_Free(&result);
    }
    delete code;
    return out;
  }

  // The text form of an instance's variable, or "<none>".
  static std::string VariableOf(FakeInstance* instance, const char* name) {
    int32_t id = Code_Variable_Lookup(name);
    SVariableNode* node = id >= 0 && instance->vars ? instance->vars->Find(id) : nullptr;
    if (!node) return "<none>";
    char* text = Value_ToText(&node->value);
    std::string out = text;
    MEM_FREE(text);
    return out;
  }

  FakeWorld* world = nullptr;
  FakeInstance* self = nullptr;
  FakeInstance* other = nullptr;
  int32_t printIndex = -1;
  int32_t tickIndex = -1;
  uint32_t savedOption = 0;
};

// The run-error text of a one-line program.
inline std::string RunError(const char* source, int position, const char* message) {
  return "run error: " + compilertest::ProgramError(1, source, position, message);
}

}  // namespace treeexectest
