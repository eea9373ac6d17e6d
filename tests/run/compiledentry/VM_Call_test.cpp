#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"
#include "engine/code/VM_Entry.h"
#include "engine/core/Platform/MemoryManager.h"
#include "run/code/CodeTestSupport.h"

namespace {

std::vector<std::string> gFatal;
void recordFatal(const char* message) { gFatal.push_back(message); }

// What the last built-in call saw.
struct Seen {
  int32_t argc = -1;
  const SValue* args = nullptr;
  std::vector<std::string> texts;  // each argument as text (reals in %g)
  uint32_t resultKindOnEntry = 0;
  std::string currentName;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  int32_t arrayRefCount = 0;
};
Seen gSeen;

std::string textOf(const SValue& v) {
  switch (Value_Kind(&v)) {
    case KIND_REAL: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", v.value.real);
      return buf;
    }
    case KIND_STRING: return v.value.text ? v.value.text : "<null>";
    case KIND_ARRAY: return "<array>";
    default: return "<other>";
  }
}

// Records what it was given, then overwrites every argument it got: the caller's values must not change.
BUILTIN(recordingBuiltIn) {
  gSeen = Seen{};
  gSeen.argc = argc;
  gSeen.args = args;
  gSeen.self = self;
  gSeen.other = other;
  gSeen.resultKindOnEntry = Value_Kind(&result);
  gSeen.currentName = VM_CurrentBuiltInName();
  for (int32_t i = 0; i < argc; ++i) {
    gSeen.texts.push_back(textOf(args[i]));
    if (Value_Kind(&args[i]) == KIND_ARRAY) gSeen.arrayRefCount = args[i].value.array->refCount;
    Value_Free(&args[i]);
    Value_SetString(&args[i], "changed");
  }
  // The result is written over whatever the caller left in it.
  Value_Free(&result);
  Value_SetReal(&result, argc);
}

// Checks its own count and kinds the way the built-in families do.
BUILTIN(checkingBuiltIn) {
  if (!Code_Function_CheckArgs(argc, args, "rr")) return;
  Value_SetReal(&result, args[0].value.real + args[1].value.real);
}

// Reads its first argument as a text through the shared argument getter.
BUILTIN(stringArgBuiltIn) {
  Value_SetString(&result, Value_ArgString(args, 0));
}

class CallTest : public codetest::CodeTest {
 protected:
  void SetUp() override {
    CodeTest::SetUp();
    // The test's own built-ins stand alone in the table.
    Code_Function_Clear();
    previous_ = VM_SetFatalErrorHook(recordFatal);
    gFatal.clear();
    recording_ = Code_Function_Register("test_record", recordingBuiltIn, -1) - 1;
    checking_ = Code_Function_Register("test_check", checkingBuiltIn, 2) - 1;
    stringArg_ = Code_Function_Register("test_string_arg", stringArgBuiltIn, 1) - 1;
  }
  void TearDown() override {
    VM_SetFatalErrorHook(previous_);
    VM_SetCurrentBuiltInName(nullptr);
    Code_Function_Clear();
    gSeen = Seen{};
    CodeTest::TearDown();
  }

  VMFatalErrorHook previous_ = nullptr;
  int32_t recording_ = -1;
  int32_t checking_ = -1;
  int32_t stringArg_ = -1;
};

TEST_F(CallTest, BuiltInWorksOnCopiesOfItsArguments) {
  SValue number{}, text{}, array{}, result{};
  Value_SetReal(&number, 2.5);
  Value_SetString(&text, "abc");
  SValue element{};
  Value_SetReal(&element, 7);
  array.kind = KIND_ARRAY;
  array.value.array = ValueArray_New(&array);
  ValueArray_SetElement(&array, &element, 0);
  ASSERT_EQ(Value_Kind(&array), KIND_ARRAY);
  const SValue* args[] = {&number, &text, &array};
  auto* self = reinterpret_cast<CInstance*>(0x10);
  auto* other = reinterpret_cast<CInstance*>(0x20);
  Value_SetString(&result, "old");

  EXPECT_EQ(VM_CallBuiltin(recording_, self, other, &result, 3, args), &result);
  EXPECT_EQ(gSeen.argc, 3);
  EXPECT_EQ(gSeen.texts, (std::vector<std::string>{"2.5", "abc", "<array>"}));
  EXPECT_EQ(gSeen.self, self);
  EXPECT_EQ(gSeen.other, other);
  // The result reaches the built-in as the caller left it; arrays are shared, not copied.
  EXPECT_EQ(gSeen.resultKindOnEntry, KIND_STRING);
  EXPECT_EQ(gSeen.arrayRefCount, 2);
  EXPECT_EQ(gSeen.currentName, "test_record");
  EXPECT_EQ(Value_Kind(&result), KIND_REAL);
  EXPECT_EQ(result.value.real, 3.0);
  // The caller's values are untouched and the array's count is back.
  EXPECT_EQ(number.value.real, 2.5);
  EXPECT_STREQ(text.value.text, "abc");
  EXPECT_EQ(array.value.array->refCount, 1);
  EXPECT_EQ(gFatal.size(), 0u);
  Value_Free(&text);
  Value_Free(&array);
}

TEST_F(CallTest, ArgumentCountIsPassedAsGivenAndNeverCompared) {
  SValue result{};
  // No arguments: a valid, empty array all the same.
  VM_CallBuiltin(recording_, nullptr, nullptr, &result, 0, nullptr);
  EXPECT_EQ(gSeen.argc, 0);
  EXPECT_NE(gSeen.args, nullptr);
  EXPECT_EQ(result.value.real, 0.0);
  // A negative count calls with no arguments.
  VM_CallBuiltin(recording_, nullptr, nullptr, &result, -3, nullptr);
  EXPECT_EQ(gSeen.argc, 0);

  // The entry's count (2) is not compared: the built-in gets what was passed and reports it itself.
  SValue a{}, b{}, c{};
  Value_SetReal(&a, 1);
  Value_SetReal(&b, 2);
  Value_SetReal(&c, 4);
  const SValue* three[] = {&a, &b, &c};
  Value_SetReal(&result, -1);
  VM_CallBuiltin(checking_, nullptr, nullptr, &result, 3, three);
  EXPECT_EQ(result.value.real, -1.0);
  ASSERT_NE(Error_LastShown(), nullptr);
  EXPECT_NE(std::strstr(Error_LastShown(), "Illegal argument count"), nullptr) << Error_LastShown();
  Error_SetLastShown(nullptr);
  VM_CallBuiltin(checking_, nullptr, nullptr, &result, 1, three);
  EXPECT_NE(std::strstr(Error_LastShown(), "Illegal argument count"), nullptr);
  VM_CallBuiltin(checking_, nullptr, nullptr, &result, 2, three);
  EXPECT_EQ(result.value.real, 3.0);
  EXPECT_EQ(gFatal.size(), 0u);
}

TEST_F(CallTest, CurrentBuiltInNamesTheCalledEntry) {
  SValue number{}, result{};
  Value_SetReal(&number, 1);
  const SValue* args[] = {&number};
  VM_CallBuiltin(stringArg_, nullptr, nullptr, &result, 1, args);
  ASSERT_EQ(gFatal.size(), 1u);
  EXPECT_EQ(gFatal[0], "test_string_arg argument 1 incorrect type expecting a String");
  EXPECT_EQ(VM_CurrentBuiltIn(), Code_Function_Get(stringArg_));
  Value_Free(&result);

  // Growing the table keeps the recorded entry right.
  for (int i = 0; i < 600; ++i) Code_Function_Register("filler", recordingBuiltIn, 0);
  EXPECT_STREQ(VM_CurrentBuiltInName(), "test_string_arg");
  VM_SetCurrentBuiltInName("by_name");
  EXPECT_EQ(VM_CurrentBuiltIn(), nullptr);
  EXPECT_STREQ(VM_CurrentBuiltInName(), "by_name");
  VM_SetCurrentBuiltIn(checking_);
  EXPECT_STREQ(VM_CurrentBuiltInName(), "test_check");
  // A table emptied under a recorded index names nothing.
  Code_Function_Clear();
  EXPECT_EQ(VM_CurrentBuiltIn(), nullptr);
  EXPECT_STREQ(VM_CurrentBuiltInName(), "");
}

TEST_F(CallTest, IndexWithoutEntryIsAFatalError) {
  SValue result{};
  Value_SetReal(&result, 9);
  for (int32_t index : {-1, 3, INT32_MAX}) {
    gFatal.clear();
    EXPECT_EQ(VM_CallBuiltin(index, nullptr, nullptr, &result, 0, nullptr), &result);
    ASSERT_EQ(gFatal.size(), 1u);
    EXPECT_EQ(gFatal[0], "call to non-existent built-in function " + std::to_string(index));
    EXPECT_EQ(result.value.real, 9.0);
  }
}

TEST_F(CallTest, FatalErrorFormatsIntoOneKilobyte) {
  VM_FatalError("%s argument %d incorrect", "abs", 2);
  ASSERT_EQ(gFatal.size(), 1u);
  EXPECT_EQ(gFatal[0], "abs argument 2 incorrect");
  // A longer text is cut to the buffer.
  std::string wide(3000, 'x');
  VM_FatalError("%s", wide.c_str());
  ASSERT_EQ(gFatal.size(), 2u);
  EXPECT_EQ(gFatal[1], std::string(1023, 'x'));
}

TEST_F(CallTest, FatalErrorWhileTheDebuggerEvaluatesOnlySetsTheFlag) {
  Error_ClearFlag();
  Error_SetDebuggerEvaluating(true);
  VM_FatalError("unseen %d", 1);
  Error_SetDebuggerEvaluating(false);
  EXPECT_TRUE(Error_Flag());
  EXPECT_TRUE(gFatal.empty());
  EXPECT_EQ(Error_LastShown(), nullptr);
}

TEST_F(CallTest, FatalErrorEndsTheProcessWithExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  VM_SetFatalErrorHook(nullptr);
  EXPECT_EXIT(VM_FatalError("trying to index variable that is not an array"), testing::ExitedWithCode(1), "");
}

TEST(VMStrings, DupAndConcatMakeNewTrackedStrings) {
  EXPECT_EQ(VM_DupString(nullptr), nullptr);
  char* empty = VM_DupString("");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(MemoryManager::IsTracked(empty));
  EXPECT_EQ(MemoryManager::BlockSize(empty), 1u);
  EXPECT_EQ(empty[0], '\0');
  MEM_FREE(empty);

  const char* source = "h\xC3\xA9llo";
  char* copy = VM_DupString(source);
  EXPECT_NE(copy, source);
  EXPECT_STREQ(copy, source);
  MEM_FREE(copy);

  struct Case {
    const char* a;
    const char* b;
    const char* joined;  // null: no string
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr}, {"ab", nullptr, "ab"}, {nullptr, "cd", "cd"}, {"ab", "cd", "abcd"},
      {"", "", ""},                {"", "cd", "cd"},      {"ab", "", "ab"},
  };
  for (const Case& c : cases) {
    std::string a = c.a ? c.a : "", b = c.b ? c.b : "";
    char* joined = VM_ConcatStrings(c.a, c.b);
    if (!c.joined) {
      EXPECT_EQ(joined, nullptr);
      continue;
    }
    ASSERT_NE(joined, nullptr);
    EXPECT_STREQ(joined, c.joined);
    EXPECT_NE(joined, c.a);
    EXPECT_NE(joined, c.b);
    EXPECT_TRUE(MemoryManager::IsTracked(joined));
    EXPECT_EQ(MemoryManager::BlockSize(joined), std::strlen(c.joined) + 1);
    if (c.a) {
      EXPECT_EQ(a, c.a);
    }
    if (c.b) {
      EXPECT_EQ(b, c.b);
    }
    MEM_FREE(joined);
  }

  // The result can be handed to a value, which then owns it.
  SValue v{};
  Value_SetStringOwned(&v, VM_ConcatStrings("x", "y"));
  EXPECT_STREQ(v.value.text, "xy");
  Value_Free(&v);
}

}  // namespace
