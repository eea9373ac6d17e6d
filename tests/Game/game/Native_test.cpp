// The layer the game's native code is written in: the value rules, variables of self, of an id and of an
// object, `with`, built-ins called by name and scripts with their arguments, on the running game.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/world/Object/Instance.h"
#include "Game/Harness/GameHarness.h"
#include "Game/Native/GameVariables.h"

namespace {

using gm::Val;

// Object indices. The two buttons' indices are also passed directly as targets to GetOf, SetOf and
// With, in place of an instance id.
constexpr int32_t kFpsButton = 48;
constexpr int32_t kClearButton = 47;
constexpr int32_t kTitle2 = 43;

// Two entries of one name would give the game's code two slots for one variable.
TEST(Native, EveryGameVariableNameIsListedOnce) {
  // The lists become plain arrays first: one assertion in a loop, not one expanded per name.
#define GAME_VARIABLE_NAME(name, text) text,
  // The macro turns each list entry into its name's text and a comma, so the list expands to the
  // initializer of an array.
  const char* const instanceNames[] = {GAME_INSTANCE_VARIABLES(GAME_VARIABLE_NAME)};
  const char* const globalNames[] = {GAME_GLOBAL_VARIABLES(GAME_VARIABLE_NAME)};
#undef GAME_VARIABLE_NAME
  for (const auto& names : {std::vector<std::string>(std::begin(instanceNames), std::end(instanceNames)),
                            std::vector<std::string>(std::begin(globalNames), std::end(globalNames))}) {
    // A new set for each list: a name may stand once among the instance variables and once among
    // the globals.
    std::set<std::string> seen;
    // insert reports false in second when the name is already there, and the message then prints
    // that name.
    for (const std::string& text : names) EXPECT_TRUE(seen.insert(text).second) << text;
  }
}

TEST(Native, ValuesFollowTheGameCodesRules) {
  GameHarness game;  // the built-ins and the value operators need a loaded game
  ASSERT_TRUE(game.Start());
  EXPECT_EQ((Val("test") + Val(12).Text() + Val(".s")).Text(), "test12.s");
  EXPECT_EQ((Val("id:") + Val(100004.0).Text()).Text(), "id:100004");
  EXPECT_DOUBLE_EQ((Val(7) - Val(2.5)).Real(), 4.5);
  // Division cuts toward zero and the remainder keeps the sign of the left side: -3 div 8 is 0
  // with -3 left over. Fractions work too: 7.9 div 2.2 is 3, leaving about 1.3.
  const struct {
    double a, b, div, mod;
  } integer[] = {{-3, 8, 0, -3}, {-8, 8, -1, 0}, {17, 5, 3, 2}, {7.9, 2.2, 3, 7.9 - 2.2 * 3}};
  for (auto c : integer) {
    EXPECT_DOUBLE_EQ(gm::Div(c.a, c.b).Real(), c.div) << c.a << " div " << c.b;
    EXPECT_NEAR(gm::Mod(c.a, c.b).Real(), c.mod, 1e-12) << c.a << " mod " << c.b;
  }
  // As doubles the two sides differ in their last bits, so this holds only because the comparison
  // has a tolerance.
  EXPECT_TRUE(gm::Eq(0.1 + 0.2, 0.3));
  EXPECT_TRUE(gm::Lt(1, 2));
  EXPECT_TRUE(gm::Ge(2, 2));
  EXPECT_FALSE(gm::Gt(2, 2));
  EXPECT_TRUE(gm::Eq("ab", "ab"));
  EXPECT_TRUE(gm::Lt("ab", "b"));
  // Text and number are not converted to each other, and an undefined value is not equal to 0.
  EXPECT_FALSE(gm::Eq("1", 1));
  EXPECT_FALSE(gm::Eq(Val(), 0));
  // A number counts as true only above one half, so 0.5 itself is false.
  EXPECT_FALSE(gm::Truth(0.5));
  EXPECT_TRUE(gm::Truth(0.51));
  // Conversion cuts toward zero, and a number far outside the 32-bit range gives the lowest
  // integer.
  EXPECT_EQ(Val(-2.7).Int(), -2);
  EXPECT_EQ(Val(1e300).Int(), INT32_MIN);
}

TEST(Native, VariablesOfSelfAnIdAndAnObject) {
  GameHarness game;
  ASSERT_TRUE(game.Start());
  CInstance* fps = game.Instances(kFpsButton).at(0);
  CInstance* clr = game.Instances(kClearButton).at(0);
  EXPECT_DOUBLE_EQ(gm::Get(fps, V::s).Real(), 0) << "a slot never assigned reads real 0";
  // The value comes before the index: element 3 becomes 5, and element 0, which was not assigned,
  // still reads 0.
  gm::Set(fps, V::p, 5, 3);
  EXPECT_DOUBLE_EQ(gm::Get(fps, V::p, 3).Real(), 5);
  EXPECT_DOUBLE_EQ(gm::Get(fps, V::p, 0).Real(), 0);
  gm::Set(fps, V::str, "on");
  EXPECT_EQ(gm::Get(fps, V::str).Text(), "on");

  // An instance can be reached by its id or by its object's index; both reads below must find the
  // value stored here.
  gm::SetOf(clr->id, V::s, 1);
  EXPECT_DOUBLE_EQ(gm::GetOf(clr->id, V::s).Real(), 1);
  EXPECT_DOUBLE_EQ(gm::GetOf(kClearButton, V::s).Real(), 1);
  gm::SetOf(kFpsButton, V::o, 9);
  EXPECT_DOUBLE_EQ(gm::Get(fps, V::o).Real(), 9);
  // A missing target gives undefined, which differs from the real 0 of an unassigned slot on an
  // existing instance.
  EXPECT_TRUE(gm::GetOf(-4, V::o).IsUndefined()) << "noone reads nothing";
  EXPECT_TRUE(gm::GetOf(999999, V::o).IsUndefined()) << "no such instance";

  // A built-in variable, named by text at run time; it goes through the same Get, Set and GetOf as
  // the game's own variables.
  gm::Var x("x");
  EXPECT_DOUBLE_EQ(gm::Get(clr, x).Real(), 768);
  EXPECT_TRUE(gm::Set(clr, x, 700));
  EXPECT_DOUBLE_EQ(gm::GetOf(kClearButton, x).Real(), 700);
  EXPECT_FALSE(gm::Set(clr, gm::Var("id"), 5)) << "read-only";

  gm::SetGlobal(G::ntest, 12);
  gm::SetGlobal(G::Z64, "abc");
  EXPECT_DOUBLE_EQ(game.Global(G::ntest).Real(), 12);
  EXPECT_EQ(game.Global(G::Z64).Text(), "abc");
  // The enumerator ends in an underscore because compl is a reserved word in C++; the lookup uses
  // the game's spelling without it.
  EXPECT_EQ(GameGlobal_Find("compl"), static_cast<int32_t>(G::compl_));
}

TEST(Native, WithVisitsTheTargetsInstancesWithOtherTheCaller) {
  GameHarness game;
  ASSERT_TRUE(game.Start());
  CInstance* self = game.Instances(kTitle2).at(0);
  CInstance* other = nullptr;
  // With rebinds self and other while it runs and restores them afterwards, so the original caller
  // is kept apart for comparison.
  CInstance* caller = self;
  std::vector<int32_t> visited;
  // The target -3 stands for all instances. This body returns nothing, so the visit runs to the
  // end.
  gm::With(-3, self, other, [&] {
    visited.push_back(self->id);
    EXPECT_EQ(other, caller);
  });
  EXPECT_EQ(visited.size(), 5u);  // the four instances placed in the first room and the title's fade
  EXPECT_EQ(self, caller);
  EXPECT_EQ(other, nullptr);

  int runs = 0;
  // The first run returns 1 < 2, which continues; the second returns 2 < 2, which stops, although
  // five instances were available.
  gm::With(-3, self, other, [&] { return ++runs < 2; });
  EXPECT_EQ(runs, 2) << "returning false breaks";
  gm::With(kFpsButton, self, other, [&] { gm::Set(self, V::n, 3); });
  EXPECT_DOUBLE_EQ(gm::Get(game.Instances(kFpsButton).at(0), V::n).Real(), 3);
  gm::With(-4, self, other, [&] { ADD_FAILURE() << "noone visits nothing"; });
}

// A script in the native calling form. Adding 100 for each argument makes the count visible in the
// result: 3 and 4 give 200 + 7 = 207.
SValue* addArguments(CInstance*, CInstance*, SValue* result, int argc, SValue** args) {
  Value_Free(result);
  Value_SetReal(result, argc * 100 + gm::Argument(args, 0).Real() + gm::Argument(args, 1).Real());
  return result;
}

TEST(Native, BuiltInsByNameAndScriptsWithArguments) {
  GameHarness game;
  ASSERT_TRUE(game.Start());
  CInstance* self = game.Instances(kTitle2).at(0);
  static const gm::BuiltIn abs("abs");
  static const gm::BuiltIn string("string");
  EXPECT_DOUBLE_EQ(abs(self, self, {-4.5}).Real(), 4.5);
  // An index of 0 or more shows that the name was found among the built-ins.
  EXPECT_GE(abs.Index(), 0);
  EXPECT_EQ(string(self, self, {42}).Text(), "42");
  EXPECT_DOUBLE_EQ(gm::CallScript(addArguments, self, self, {3, 4}).Real(), 207);
  // Without arguments the count is 0 and both reads inside the script give 0.
  EXPECT_DOUBLE_EQ(gm::CallScript(addArguments, self, self).Real(), 0);
}

}  // namespace
