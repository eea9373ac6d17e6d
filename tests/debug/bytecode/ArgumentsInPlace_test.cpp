// Script calls whose callees read the arguments where the caller pushed them: what they compute, the
// calls that must place their arguments instead, and what the call stack shows of such a caller.
#include "debug/bytecode/BytecodeTestSupport.h"
#include "debug/bytecode/ScriptCallKinds.h"

#include "engine/code/Code_Function.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/Script.h"
#include "engine/core/Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace bytecodetest;

using ArgumentsInPlace = BytecodeTest;

// Each case's call reads its arguments in place or places them, and gives the same value either way: an
// argument at or above the count reads as 0 (not the caller's value pushed before the arguments), a text
// argument is placed (and released), and a callee that runs a built-in or writes an argument is placed.
// The lesser of two reals, as a built-in with a form for reals (which only computes its value).
BUILTIN(Lesser) { Value_SetReal(&result, std::min(args[0].value.real, args[1].value.real)); }
bool lesserOfReals(double* out, int32_t, const SValue* args) {
  *out = std::min(args[0].value.real, args[1].value.real);
  return true;
}

TEST_F(ArgumentsInPlace, CallsGiveTheirValuesWhereverTheArgumentsLie) {
  Code_Function_Register("lesser", Lesser, 2);
  Code_Function_SetRealsForm("lesser", lesserOfReals);
  GameDescription game;
  game.scripts = {
      ScriptDesc{"tak",
                 {"if (argument1 >= argument0) return argument2; "
                  "return tak(tak(argument0 - 1, argument1, argument2), "
                  "tak(argument1 - 1, argument2, argument0), tak(argument2 - 1, argument0, argument1));",
                  -1}},
      ScriptDesc{"third", {"if (argument0 > 0) return argument2; return argument1;", -1}},
      ScriptDesc{"pick", {"if (argument1 > 0) return argument0; return pick(argument0, argument1 + 1);", -1}},
      ScriptDesc{"absolute", {"if (argument0 < 0) { print('neg'); return -argument0; } return argument0;", -1}},
      ScriptDesc{"bump", {"argument0 += 1; if (argument0 > 2) return argument0; return argument1;", -1}},
      // Locals of their own and a built-in of reals read beside the arguments where they lie.
      ScriptDesc{"gap", {"var d; d = argument0 - argument1; if (d < 0) d = -d; return lesser(d, argument2);", -1}},
      ScriptDesc{"spread",
                 {"var lo, hi; lo = lesser(argument0, argument1); hi = argument0 + argument1 - lo; "
                  "return gap(hi, lo, 100) * 10 + lo;",
                  -1}},
      ScriptDesc{"shown", {"var d; d = argument0; print(d); return d + 1;", -1}},
  };
  ASSERT_TRUE(LoadScripts(game));
  struct Case {
    const char* source;
    const char* printed;
    int kind;  // the kind the call took
  };
  const Case cases[] = {
      {"print(tak(18, 12, 6))", "7\n", K_CALL_IN_PLACE},
      {"print(third(1, 5), 8)", "0 8\n", K_CALL_SCRIPT},
      {"print(pick('abc', 0) + 'd', pick(4, 0))", "abcd 4\n", K_CALL_IN_PLACE},
      {"print(absolute(-3) + 7)", "neg\n10\n", K_CALL_SCRIPT},
      {"print(bump(2, 9) + 100)", "103\n", K_CALL_SCRIPT},
      {"print(gap(3, 10, 5) + gap(10, 3, 9), gap(2, 2, 1))", "12 0\n", K_CALL_OF_REALS},
      {"print(spread(7, 2))", "52\n", K_CALL_IN_PLACE},
      {"print(shown(4))", "4\n5\n", K_CALL_SCRIPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The first run of a call finds its callee and places the arguments; the second takes the kind found.
    EXPECT_EQ(KindAfterTwoRuns(c.source, c.printed, [&](CCode* code) { return Printed(code); }), c.kind);
  }
}

// A text among the arguments of a call whose callee only reads them is placed, not read in place, so
// that the return releases it: the blocks a loop of such calls leaves do not grow with its turns, with the
// text in each position the result does not overwrite.
TEST_F(ArgumentsInPlace, TextArgumentsAreReleasedByTheReturn) {
  GameDescription game;
  // Its call of itself keeps it from a form that the caller would compute without entering it.
  game.scripts = {ScriptDesc{"first", {"if (argument0 < 0) return first(0, 0); return argument0;", -1}}};
  ASSERT_TRUE(LoadScripts(game));
  for (const char* call : {"first(k, t + 'u')", "first(k, k, t + 'u')"}) {
    SCOPED_TRACE(call);
    auto blocksLeft = [&](int turns) {
      std::string source = "var t, k, s; t = 'a text longer than a slot holds inside'; s = 0; for (k = 0; k < " +
                           std::to_string(turns) + "; k += 1) s += " + call + "; print(s);";
      int64_t before = MemoryManager::TotalBlocks();
      RunBytecode(source.c_str());
      return MemoryManager::TotalBlocks() - before;
    };
    blocksLeft(1);
    EXPECT_EQ(blocksLeft(200), blocksLeft(20));
    // The call is one whose callee reads reals in place, so the test above went through its kinds' test.
    std::string twice = std::string("var t, k; t = 'a text'; k = 1; repeat (2) ") + call + ";";
    CCode* code = CCode::ConstructFromText(twice.c_str(), false);
    ASSERT_TRUE(code->Compile("Object.obj.Step.0"));
    Printed(code);
    EXPECT_EQ(ScriptCallKinds(code), std::vector<int>{K_CALL_IN_PLACE});
    delete code;
  }
}

// A caller that reads its arguments in place shows them as its callee's frame's caller's, also after
// the call stack grew under it.
std::vector<std::string> gShownInPlace;
BUILTIN(ShowInPlace) {
  std::string shown;
  const VMExecContext* context = VM_CurrentContext();
  const uint8_t* end = context->stackBase + context->stackSize;
  const uint8_t* at = context->frame;
  for (int32_t i = 0; i < context->depth && i < 2; ++i) {
    VMCallFrame frame;
    std::memcpy(&frame, at, sizeof frame);
    shown += "(";
    for (int32_t a = 0; a < frame.arguments.count; ++a)
      shown += (a ? "," : "") + std::to_string(static_cast<int>(frame.arguments.slots[a].value.real));
    shown += ")";
    at = end - frame.frameOffset;
  }
  gShownInPlace.push_back(shown);
  Value_SetReal(&result, 0);
}

TEST_F(ArgumentsInPlace, ACallerReadingInPlaceShowsItsArguments) {
  Code_Function_Register("show_in_place", ShowInPlace, 0);
  GameDescription game;
  game.scripts = {ScriptDesc{"inner", {"show_in_place(); return argument0", -1}},
                  ScriptDesc{"outer", {"return inner(argument0 + argument1, argument1) + argument0", -1}},
                  ScriptDesc{"down",
                             {"if (argument0 > 0) return down(argument0 - 1, argument1 + 1); "
                              "return outer(argument1, argument0)",
                              -1}}};
  ASSERT_TRUE(LoadScripts(game));
  gShownInPlace.clear();
  EXPECT_EQ(RunBytecode("print(outer(1, 10), down(5000, 2))"), "12 10004\n");
  // print's arguments are computed last first.
  EXPECT_EQ(gShownInPlace, (std::vector<std::string>{"(5002,0)(0,5002)", "(1,10)()"}));
}

}  // namespace
