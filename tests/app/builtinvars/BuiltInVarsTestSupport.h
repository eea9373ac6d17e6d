// Fixture of the built-in variable tests: the frame tests' world (a data file written by the data writer,
// the game started on demand) with the engine's built-in variables registered, and reads and writes by
// name through the table's getters and setters. Fatal errors of the value helpers are collected instead of
// ending the process.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_Error.h"
#include "engine/code/VM_Entry.h"
#include "engine/debug/Debug_Overlay.h"
#include "engine/render/Graphics_API/Graphics_Variables.h"
#include "engine/input/IO_Main.h"
#include "engine/net/IAP/IAP_Data.h"
#include "engine/physics/Physics_Body.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/Platform/MemoryManager.h"
#include "app/frame/FrameTestSupport.h"

namespace builtinvarstest {

inline std::vector<std::string> gFatal;

inline void collectFatal(const char* message) { gFatal.emplace_back(message); }

inline SValue Real(double x) {
  SValue v{};
  Value_SetReal(&v, x);
  return v;
}

class BuiltInVarTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Variable_BuiltIn_Init();
    gFatal.clear();
    m_savedHook = VM_SetFatalErrorHook(collectFatal);
  }

  void TearDown() override {
    VM_SetFatalErrorHook(m_savedHook);
    Code_FreeArguments();
    Code_SetArgumentCount(0);
    IO_ResetState();
    GR_View_SetCurrent(0);
    GR_Display_SetAA(0);
    IAP_SetDataMap(-1);
    FrameTest::TearDown();
  }

  // The entry of a registered variable; fails the test when there is none.
  static const SBuiltInVariable* Entry(const char* name) {
    const SBuiltInVariable* entry = Variable_GetBuiltIn(Variable_FindBuiltIn(name));
    EXPECT_NE(entry, nullptr) << name;
    return entry;
  }

  // Reads a variable; ok receives the getter's result. Strings come back in text.
  static bool Read(const char* name, CInstance* self, int32_t index, SValue* out) {
    const SBuiltInVariable* entry = Entry(name);
    return entry && entry->getter(self, index, out);
  }

  // The real a variable reads; NaN (and a failure) when the getter fails or gives another kind.
  static double Get(const char* name, CInstance* self = nullptr, int32_t index = -1) {
    SValue v{};
    bool ok = Read(name, self, index, &v);
    EXPECT_TRUE(ok) << name;
    EXPECT_EQ(Value_Kind(&v), KIND_REAL) << name;
    double x = ok && Value_Kind(&v) == KIND_REAL ? v.value.real : std::nan("");
    Value_Free(&v);
    return x;
  }

  // The text a string variable reads; "<no text>" for a string without text.
  static std::string Text(const char* name, CInstance* self = nullptr, int32_t index = -1) {
    SValue v{};
    bool ok = Read(name, self, index, &v);
    EXPECT_TRUE(ok) << name;
    EXPECT_EQ(Value_Kind(&v), KIND_STRING) << name;
    std::string text = Value_Kind(&v) != KIND_STRING ? "<not a string>" : v.value.text ? v.value.text : "<no text>";
    Value_Free(&v);
    return text;
  }

  // Assigns a value through the setter; false for a read-only variable or a refused value.
  static bool Set(const char* name, const SValue& value, CInstance* self = nullptr, int32_t index = -1) {
    const SBuiltInVariable* entry = Entry(name);
    return entry && entry->setter && entry->setter(self, index, &value);
  }
  static bool Set(const char* name, double x, CInstance* self = nullptr, int32_t index = -1) {
    return Set(name, Real(x), self, index);
  }
  static bool SetText(const char* name, const char* text, CInstance* self = nullptr, int32_t index = -1) {
    SValue v{};
    Value_SetString(&v, text);
    bool ok = Set(name, v, self, index);
    Value_Free(&v);
    return ok;
  }

  static std::string LastError() { return Error_LastShown() ? Error_LastShown() : ""; }

 private:
  VMFatalErrorHook m_savedHook = nullptr;
};

}  // namespace builtinvarstest
