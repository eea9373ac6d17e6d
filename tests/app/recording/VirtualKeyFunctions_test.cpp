// The virtual-key built-ins: handles are table positions + 1, and bad handles are reported.
#include <gtest/gtest.h>

#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_VirtualKey.h"
#include "engine/input/IO_VirtualKeys.h"
#include "support/BuiltInCaller.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::Text;

// Each test starts from an emptied and freshly made key table with just this family of built-ins
// registered. TearDown frees the table and the registrations again, so no handle or function name
// carries over to another test.
class VirtualKeyFunctions : public testing::Test {
 protected:
  void SetUp() override {
    IO_FreeVirtualKeys();
    IO_MakeVirtualKeys();
    InitVirtualKeyFunctions();
    builtintest::ResetErrors();
  }
  void TearDown() override {
    IO_FreeVirtualKeys();
    Code_Function_Clear();
    builtintest::ResetErrors();
  }
};

TEST_F(VirtualKeyFunctions, AddShowHideAndDelete) {
  // Fractions are cut off, not rounded: 10.7 and 30.9 are stored as 10 and 30, so right is 10 + 30
  // = 40. Rounding would give 11, 31 and 42.
  EXPECT_EQ(Call("virtual_key_add", {Real(10.7), Real(20), Real(30.9), Real(40), Real(65)}).real(), 1);
  // k points at the table entry of handle 1, so the later flag checks see what show, hide and
  // delete did to it.
  const SVirtualKey* k = IO_GetVirtualKey(0);
  EXPECT_EQ(k->x, 10);
  EXPECT_EQ(k->width, 30);
  EXPECT_EQ(k->right, 40);
  EXPECT_EQ(k->bottom, 60);
  EXPECT_EQ(k->keyCode, 65);
  EXPECT_EQ(k->flags, VIRTUAL_KEY_IN_USE) << "in use, not shown";
  EXPECT_EQ(Call("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(66)}).real(), 2);

  Call("virtual_key_show", {Real(1)});
  EXPECT_EQ(k->flags, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_SHOWN);
  Call("virtual_key_hide", {Real(1)});
  EXPECT_EQ(k->flags, VIRTUAL_KEY_IN_USE);
  // Clearing the flags is what frees the entry; the next add then takes position 0 again and gives
  // handle 1, although handle 2 is still in use.
  Call("virtual_key_delete", {Real(1)});
  EXPECT_EQ(k->flags, 0);
  EXPECT_EQ(Call("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(67)}).real(), 1) << "reused";
  EXPECT_EQ(builtintest::TakeError(), "");

  // A full table gives 0.
  for (int i = 2; i < IO_VIRTUAL_KEY_MAX; ++i) Call("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(1)});
  // Handles 1 and 2 are in use before the loop, which adds the other IO_VIRTUAL_KEY_MAX - 2.
  // Handles start at 1, so 0 cannot be mistaken for a key.
  EXPECT_EQ(Call("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(1)}).real(), 0);
}

TEST_F(VirtualKeyFunctions, BadArgumentsAndHandlesAreReported) {
  Call("virtual_key_add", {Real(0), Real(0), Real(1), Real(1)});
  EXPECT_NE(builtintest::TakeError().find("Illegal argument count"), std::string::npos);
  Call("virtual_key_add", {Real(0), Text("x"), Real(1), Real(1), Real(1)});
  EXPECT_NE(builtintest::TakeError().find("Illegal argument type"), std::string::npos);
  for (const char* name : {"virtual_key_show", "virtual_key_hide", "virtual_key_delete"}) {
    SCOPED_TRACE(name);
    // 0 and IO_VIRTUAL_KEY_MAX + 1 are the nearest values on either side of the valid handles.
    Call(name, {Real(0)});
    EXPECT_NE(builtintest::TakeError().find("Illegal virtual key handle"), std::string::npos);
    Call(name, {Real(IO_VIRTUAL_KEY_MAX + 1)});
    EXPECT_NE(builtintest::TakeError().find("Illegal virtual key handle"), std::string::npos);
    Call(name, {Text("1")});
    EXPECT_NE(builtintest::TakeError().find("Illegal argument"), std::string::npos);
    Call(name, {Real(1), Real(1)});
    EXPECT_NE(builtintest::TakeError().find("Illegal argument count"), std::string::npos);
  }
  // Refused calls must leave the table untouched; an entry taken by one of the failed adds would
  // show up here.
  for (int32_t i = 0; i < IO_VIRTUAL_KEY_MAX; ++i) EXPECT_EQ(IO_GetVirtualKey(i)->flags, 0);
}

}  // namespace
