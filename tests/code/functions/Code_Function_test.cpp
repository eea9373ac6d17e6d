// The built-in function table: registration and growth, rebinding, resolution of names to ids, argument
// counts by id range, and the shared argument-check helper with its messages.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"

namespace {

// Two distinct functions, so that comparing pointers tells which one an entry is bound to.
BUILTIN(fnA) { Value_SetReal(&result, 1); }
BUILTIN(fnB) { Value_SetReal(&result, 2); }

class FunctionTableTest : public testing::Test {
 protected:
  // The table is shared by the whole program, so entries left by another test would shift the ids
  // and counts; TearDown clears it again for the tests that follow.
  void SetUp() override { Code_Function_Clear(); }
  void TearDown() override { Code_Function_Clear(); }
};

TEST_F(FunctionTableTest, RegisterAppendsAndGrowsByFiveHundred) {
  // Register returns the new number of entries, not the id: the first entry has id 0 and gives 1,
  // and f500 with id 500 gives 501.
  EXPECT_EQ(Code_Function_Register("first", fnA, 2), 1);
  EXPECT_EQ(Code_Function_Capacity(), 500);
  // Adds f1 to f499, filling the 500 places exactly; the next registration is the one that grows
  // the table.
  for (int i = 1; i < 500; ++i) Code_Function_Register(("f" + std::to_string(i)).c_str(), fnB, -1);
  EXPECT_EQ(Code_Function_Capacity(), 500);
  EXPECT_EQ(Code_Function_Register("f500", fnB, 3), 501);
  EXPECT_EQ(Code_Function_Capacity(), 1000);
  const SBuiltInFunction* first = Code_Function_Get(0);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "first");
  EXPECT_EQ(first->fn, fnA);
  EXPECT_EQ(first->argc, 2);
  EXPECT_EQ(first->callCount, -1);
  EXPECT_STREQ(Code_Function_Get(499)->name, "f499");
  EXPECT_EQ(Code_Function_Get(500)->argc, 3);
  // The limit is the number of entries, not the capacity, so id 501 gives null although there is
  // room for 1000.
  EXPECT_EQ(Code_Function_Get(501), nullptr);
  EXPECT_EQ(Code_Function_Get(-1), nullptr);
}

TEST_F(FunctionTableTest, LongNamesAreCutTo63Characters) {
  std::string longName(80, 'n');
  Code_Function_Register(longName.c_str(), fnA, 0);
  EXPECT_EQ(std::string(Code_Function_Get(0)->name), std::string(63, 'n'));
  // Starts at a value that is no valid id, so the check for 0 cannot pass by accident.
  int32_t id = -5;
  EXPECT_TRUE(Code_Function_Resolve(std::string(63, 'n').c_str(), &id));
  EXPECT_EQ(id, 0);
}

TEST_F(FunctionTableTest, RebindPointsTheFirstEqualNameElsewhere) {
  Code_Function_Register("twice", fnA, 1);
  Code_Function_Register("twice", fnA, 1);
  Code_Function_Rebind("twice", fnB);
  EXPECT_EQ(Code_Function_Get(0)->fn, fnB);
  EXPECT_EQ(Code_Function_Get(1)->fn, fnA);
  Code_Function_Rebind("absent", fnB);
  // Names are compared with case, so this matches nothing; an unmatched rebind also adds no entry.
  Code_Function_Rebind("Twice", fnA);
  EXPECT_EQ(Code_Function_Get(0)->fn, fnB);
  EXPECT_EQ(Code_Function_Count(), 2);
}

TEST_F(FunctionTableTest, ResolveFindsTheFirstBuiltInByExactName) {
  Code_Function_Register("abs", fnA, 1);
  Code_Function_Register("sign", fnA, 1);
  // Gets id 2, but looking up abs must keep giving 0.
  Code_Function_Register("abs", fnB, 1);
  struct Case {
    const char* name;
    bool ok;
    int32_t id;
  } cases[] = {{"abs", true, 0}, {"sign", true, 1}, {"ABS", false, -1}, {"", false, -1}, {nullptr, false, -1},
               {"nothing", false, -1}};
  for (const Case& c : cases) {
    // The odd start value shows that a failed lookup writes -1 instead of leaving the id alone.
    int32_t id = 12345;
    EXPECT_EQ(Code_Function_Resolve(c.name, &id), c.ok) << (c.name ? c.name : "(null)");
    EXPECT_EQ(id, c.id);
  }
}

TEST_F(FunctionTableTest, ArgCountByIdRange) {
  Code_Function_Register("any", fnA, -1);
  Code_Function_Register("two", fnA, 2);
  // Ids 0 and 1 return their registered counts. From 100000 to 499999 the answer is -1, and other
  // ids without an entry give -100, with both edges of the range tested.
  struct Case {
    int32_t id;
    int32_t argc;
  } cases[] = {{0, -1},     {1, 2},          {2, -100},      {-1, -100},     {99999, -100},
               {100000, -1}, {499999, -1},   {500000, -100}, {INT32_MIN, -100}};
  for (const Case& c : cases) EXPECT_EQ(Code_Function_ArgCount(c.id), c.argc) << c.id;
}

TEST(FunctionArgCheckTest, ReportsTheFirstFailureWithItsPrefix) {
  SValue args[3] = {};
  Value_SetReal(&args[0], 1);
  Value_SetString(&args[1], "text");
  Value_SetInt64(&args[2], 7);
  // The length of kinds is the expected count, and its letters are matched in order: r takes a
  // real, s a string, n the int64 here, and * accepts the string. An int64 is refused for r. A
  // prefix is put before the message with a colon.
  struct Case {
    int32_t argc;
    const char* kinds;
    const char* prefix;
    bool ok;
    const char* message;
  } cases[] = {
      {3, "rsn", nullptr, true, nullptr},
      {3, "r*n", nullptr, true, nullptr},
      {2, "rsn", nullptr, false, "Illegal argument count"},
      {3, "rrn", nullptr, false, "Illegal argument type"},
      {3, "rsr", "buffer_create", false, "buffer_create: Illegal argument type"},
      {1, "", "buffer_get_address", false, "buffer_get_address: Illegal argument count"},
      {0, "", nullptr, true, nullptr},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    bool ok = Code_Function_CheckArgs(c.argc, args, c.kinds, c.prefix);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, c.ok) << c.kinds;
    if (c.message) {
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
      EXPECT_EQ(log.find("FATAL"), std::string::npos) << "argument errors are not fatal";
    } else {
      // A successful check must print nothing at all.
      EXPECT_EQ(log, "");
    }
  }
  // The arguments are plain values without a destructor, so the string is released by hand.
  Value_Free(&args[1]);
}

}  // namespace
