// The fixture the tests that run one code text on both executors share: a world of five instances and the
// scripts of the script-level tests, and a run of a program on either executor in a fresh world.
#pragma once
#include "debug/bytecode/BytecodeTestSupport.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/code/Code_Bytecode.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/Script.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/TextRecord.h"
#include "engine/core/Platform/MemoryManager.h"

namespace bothtest {

using namespace bytecodetest;

// The worlds of the tree-executor tests in one: self 100001 (object 0), other 100002 (object 1),
// 100003 (object 2, a child of object 1), 100004 (object 1) and 100005 (object 1, deactivated), each
// holding its id in n; and the scripts of their script tests.
class Both : public BytecodeTest {
 protected:
  void SetUp() override {
    BytecodeTest::SetUp();
    world->Add(100003, 2, {1});
    world->Add(100004, 1);
    world->Deactivate(world->Add(100005, 1));
    int32_t n = Code_Variable_Resolve("n");
    for (FakeInstance* f : world->owned) {
      SValue id{};
      Value_SetReal(&id, f->id);
      f->vars->Write(n, -1, &id);
    }
    GameDescription game;
    game.scripts = {
        ScriptDesc{"scr_add", {"return argument0 + argument1", -1}},
        ScriptDesc{"scr_fib", {"if (argument0 < 2) return argument0;\n"
                               "return scr_fib(argument0 - 1) + scr_fib(argument0 - 2)",
                               -1}},
        ScriptDesc{"scr_args", {"print(argument0, argument1, argument2)", -1}},
        ScriptDesc{"scr_nest", {"a = scr_add(argument0, 1); print(argument0, a); return a", -1}},
        ScriptDesc{"scr_deep", {"if (argument0 <= 0) return 0; return scr_deep(argument0 - 1) + 1", -1}},
        ScriptDesc{"scr_count", {"return argument_count", -1}},
        // Returns whose value goes straight to the caller's slot, and ones inside a `with` that must not.
        ScriptDesc{"scr_id", {"return argument0", -1}},
        ScriptDesc{"scr_with_ret", {"with (self) { if (argument0 > 0) return argument0 + 1; return argument0; } return -1", -1}},
        ScriptDesc{"scr_exit", {"print('in'); exit; print('never')", -1}},
        // Leaves from inside a `with` that swapped self and other; the caller must find its own again.
        ScriptDesc{"scr_with_other", {"with (other) { if (argument0) return n; exit } return -1", -1}},
        // Writes slots beyond the arguments it was given; its caller must find its own slots again.
        ScriptDesc{"scr_clobber", {"argument3 = 'c'; argument[5] = 5; argument0 = argument0 + 'z'; return argument0", -1}},
        ScriptDesc{"scr_outer", {"print(scr_clobber(argument1), argument0, argument1, argument2, argument3, argument5); "
                                 "print(scr_count(argument0), argument_count, scr_add(argument2, argument2))", -1}},
        // Arguments as the right operands of the arithmetic after their pushes.
        ScriptDesc{"scr_mix", {"return argument0 * argument1 - argument2 + argument0", -1}},
        ScriptDesc{"scr_sum3", {"return argument0 + argument1 + argument2", -1}},
        // Whole codes of one run of argument operations, which a call of real arguments computes at once:
        // an argument twice, the longest run taken so, and one operation longer than that.
        ScriptDesc{"scr_sq", {"return argument0 * argument0", -1}},
        ScriptDesc{"scr_run8", {"return ((argument0 - argument1) * argument2 + argument3 - argument4) * argument5 + "
                                "argument6 - argument7", -1}},
        ScriptDesc{"scr_run9", {"return argument0 + argument1 + argument2 + argument3 + argument4 + argument5 + "
                                "argument6 + argument7 + argument8", -1}},
        // A sub or a mul returned from the fused form of its argument or local operand.
        ScriptDesc{"scr_prod", {"var t; t = argument2; if (argument0 > 0) return argument0 * argument1; "
                                "if (argument0 < 0) return t - argument1; return argument1 - argument2 * argument0", -1}},
        // Calls of 0 to 8 arguments, a `with` inside a call and arrays of self reached from a call.
        ScriptDesc{"scr_zero", {"return 7", -1}},
        ScriptDesc{"scr_four", {"return argument0 + argument1 * 2 - argument2 + argument3", -1}},
        ScriptDesc{"scr_five", {"return argument0 * argument4 - argument1 + argument2 + argument3", -1}},
        ScriptDesc{"scr_six", {"return argument0 + argument1 + argument2 - argument3 + argument4 * argument5", -1}},
        ScriptDesc{"scr_seven", {"return argument0 + argument6 - argument1 + argument2 - argument3 + argument4 + argument5", -1}},
        ScriptDesc{"scr_eight", {"return argument0 - argument1 + argument2 * 2 - argument3 + argument4 + argument5 - "
                                 "argument6 + argument7", -1}},
        ScriptDesc{"scr_with_add", {"with (other) ov += argument0; return argument0 + 1", -1}},
        // Branches on two arguments compared, recursion with calls as the arguments.
        ScriptDesc{"scr_max", {"if (argument0 > argument1) return argument0; return argument1", -1}},
        ScriptDesc{"scr_tak", {"if (argument1 >= argument0) return argument2; return scr_tak(scr_tak(argument0 - 1, "
                               "argument1, argument2), scr_tak(argument1 - 1, argument2, argument0), "
                               "scr_tak(argument2 - 1, argument0, argument1))", -1}},
        // Each ordering and equality of two arguments as a branch.
        ScriptDesc{"scr_order", {"var t; t = 0; if (argument0 < argument1) t += 1; if (argument0 <= argument1) t += 2; "
                                 "if (argument0 > argument1) t += 4; if (argument0 >= argument1) t += 8; "
                                 "if (argument0 == argument1) t += 16; if (argument0 != argument1) t += 32; "
                                 "do t += 64 until (argument1 < argument0 || t > 200); return t", -1}},
        // Reads slots beyond its arguments: each call finds them zero, whatever the call before wrote there.
        ScriptDesc{"scr_beyond", {"return argument0 + argument2 * 10 + argument5 * 100 + argument_count * 1000", -1}},
        // Returns an argument straight from a branch on two others, on either side of each test.
        ScriptDesc{"scr_pick", {"if (argument0 >= argument1) return argument2; if (argument1 > argument0) return argument3; "
                                "return 'neither'", -1}},
        ScriptDesc{"scr_arr_sum", {"var t; t = arr[argument0] + ig[1, argument0 mod 2]; ig[2, 1] = t; return t", -1}},
        // Each ordering of two arguments as a branch of either sense, for NaN too.
        ScriptDesc{"scr_ordering", {"var t; t = 0; if (argument0 < argument1) t += 1; if (argument0 <= argument1) t += 2; "
                                    "if (argument0 > argument1 || argument1 > 5) t += 4; "
                                    "if (argument0 >= argument1 || argument1 > 5) t += 8; return t", -1}},
        // Locals set before they are read, in an order that changes from call to call, texts and arrays held in
        // locals, more locals than a short list holds, and recursion with each depth's own locals. They use only
        // names the scripts above use, so that the ids the error texts below show stay.
        ScriptDesc{"scr_lrec", {"var a, t; a = argument0; if (a <= 0) return ''; t = string(a) + 'x'; "
                                "a = scr_lrec(a - 1); a += t; return a", -1}},
        ScriptDesc{"scr_lmix", {"var a, t, n, ov, ig; if (argument0 mod 2) { a = 5; n = a; } else { n = 1; a = n; } "
                                "n += a; t = argument0 * 2; ov = 'q' + string(argument1); with (self) ig = t + n; "
                                "a = arr; a[0] = t; if (argument0 mod 3 == 0) ig = ov; "
                                "return string(t) + string(ig) + ov + string(a[0])", -1}},
        // Loops bounded by an argument, counted either way and tested alone, for NaN too; an argument's text
        // lent to a read-only built-in and copied to a script; an int on the left of the arithmetic.
        ScriptDesc{"scr_upto", {"var a, t; t = 0; for (a = 0; a < argument0; a += 1) t += a * a; "
                                "for (a = argument1; a >= argument0; a -= 2) t += a; a = 0; "
                                "while (a <= argument1) a += 1.5; return t + a", -1}},
        ScriptDesc{"scr_texts", {"return string(argument0) + string(argument1) + scr_id(argument0) + "
                                 "string(5 + argument2 * 2) + string(1 - argument2)", -1}},
        // A local set, negated where it lies and passed on, called again and again at one depth.
        ScriptDesc{"scr_gap", {"var t; t = argument0 - argument1; if (t < 0) t = -t; return scr_max(t, argument2)", -1}},
        // A built-in's value for reals returned at once, where its form takes the arguments and where it leaves
        // them to the built-in (a fraction, a long text).
        ScriptDesc{"scr_duo", {"var t; t = argument0 - argument1; if (t < 0) t = -t; return duo(t, argument2)", -1}},
        ScriptDesc{"scr_tally", {"return tally2(argument0, argument1)", -1}},
        // An argument and a local pushed together, where either may hold a text.
        ScriptDesc{"scr_pair", {"var t; t = argument0; return duo(t, argument1) + duo(argument1, t)", -1}},
        // Runs of operations on arguments and locals stored into locals: a first store, one over a text, one
        // over an array, and one into a list longer than it keeps inside; and into instances' variables.
        ScriptDesc{"scr_into", {"var a, t, n, ov, ig; t = 'x' + string(argument0); t = argument0 - argument1; "
                                "a = t * argument1; n = argument0 + argument1 + argument2; ov = a - argument0; "
                                "ov = ov * argument2; ig = n * argument2; a = arr; a = ig - argument1; "
                                "return string(t) + ',' + "
                                "string(a) + ',' + string(n) + ',' + string(ov) + ',' + string(ig)", -1}},
        ScriptDesc{"scr_bump", {"n += argument0; with (other) ov -= argument1; return n", -1}},
        // Texts of a local array passed on at each depth of a recursion, one of them to a script that changes it.
        ScriptDesc{"scr_tdeep", {"var a; if (argument1 <= 0) return argument0; a[0] = argument0 + 'x'; a[1] = argument0; "
                                 "return scr_tdeep(a[0], argument1 - 1) + scr_clobber(a[1])", -1}},
        // Records held in arrays: made and returned, written through the argument and through a local copy of it,
        // stored whole into locals (the second written, then stored over the first), and two compared as a sort
        // compares them.
        ScriptDesc{"scr_rec2", {"var a; a[0] = argument0; a[1] = argument1; return a", -1}},
        ScriptDesc{"scr_apoke", {"argument0[1] = 9; return argument0[0] + argument0[1]", -1}},
        // Two records ordered by their fields read through the arguments, and a 2-D argument read by cells.
        ScriptDesc{"scr_fields", {"return argument0[0] < argument1[0] || (argument0[0] == argument1[0] && "
                                  "argument0[1] < argument1[1])", -1}},
        ScriptDesc{"scr_cell", {"return argument0[1, 2] * 10 + argument0[0] + argument1[0]", -1}},
        // A field read through the argument alone, and one read before the callee writes its argument.
        ScriptDesc{"scr_second", {"return argument0[1]", -1}},
        ScriptDesc{"scr_mixed", {"return argument0[1] >= argument1[0] && (argument0[0] != argument1[1] || "
                                 "argument0[1] > argument1[1])", -1}},
        ScriptDesc{"scr_rpoke", {"var t; t = argument0[0]; argument0[1] = 9; return t + argument0[1]", -1}},
        ScriptDesc{"scr_lpoke", {"var a; a = argument0; a[0] = 7; return a[0] + a[1]", -1}},
        ScriptDesc{"scr_tpoke", {"var t; t = argument0; argument0[1] = 9; return t[1]", -1}},
        ScriptDesc{"scr_pass", {"return scr_before(argument0, argument1)", -1}},
        ScriptDesc{"scr_wrap", {"var a; a = 1; a = scr_rec2(argument0, a); return a", -1}},
        ScriptDesc{"scr_keep", {"var a, t; a = argument0; t = argument1; t[0] = 8; a = t; return a[0] + argument1[0]", -1}},
        ScriptDesc{"scr_before", {"var a, t; a = argument0; t = argument1; "
                                  "return a[0] < t[0] || (a[0] == t[0] && a[1] < t[1])", -1}},
        // A record made and returned by the second of two locals, the first a real; and one stored whole into a
        // callee's second local and written there.
        ScriptDesc{"scr_rec2n", {"var n, a; n = argument1; a[0] = argument0; a[1] = n; return a", -1}},
        ScriptDesc{"scr_lpoke2", {"var n, a; n = 7; a = argument0; a[0] = n; return a[0] + a[1]", -1}},
        // A record stored from an argument into a local that then leaves the call whole, that a loop stores
        // twice, whose argument is written after the store, and one read by elements only before an exit.
        ScriptDesc{"scr_bret", {"var a; a = argument0; return a", -1}},
        ScriptDesc{"scr_bloop", {"var a, t, n; t = 0; for (n = 0; n < 2; n += 1) { a = argument0; t += a[0]; } return t",
                                 -1}},
        ScriptDesc{"scr_bwrite", {"var a; a = argument0; argument0 = 0; return a[1]", -1}},
        ScriptDesc{"scr_bexit", {"var a; a = argument0; if (a[0] > 1) exit; return a[1]", -1}},
        // Runs the script of its first argument by index, then reads its own slots beyond its count.
        // Its arguments by a constant index and by a variable one, as a state machine's scripts read them;
        // called directly and by script_execute, always with two arguments or more.
        ScriptDesc{"scr_argk", {"var j; j = argument[0] mod 2; if (argument[1] > 3) return argument[0] * 10; "
                                "return argument[1] * 100 + argument[j]", -1}},
        ScriptDesc{"scr_run_then", {"var t; t = script_execute(argument0, argument1); "
                                    "return string(t) + string(argument3) + string(argument5)", -1}},
        // Fails for a second argument of 0, after it made a local and a text.
        ScriptDesc{"scr_fail", {"var u, t; u = argument0; t = 'a'; t += 'b'; return u / argument1", -1}},
        // Orders two records as scr_before does, its locals taking the arguments the other way round.
        ScriptDesc{"scr_after", {"var a, t; t = argument0; a = argument1; "
                                 "return a[0] < t[0] || (a[0] == t[0] && a[1] < t[1])", -1}},
        // The six comparisons of an argument with a constant, by a constant index and by name, as truths and as
        // branches.
        ScriptDesc{"scr_cmp6", {"var t; t = string(argument[1] < 3) + string(argument[1] <= 3) + string(argument[1] == 3) + "
                                "string(argument[1] != 3) + string(argument[1] >= 3) + string(argument[1] > 3); "
                                "if (argument0 < 3) t += 'a'; if (argument0 <= 3) t += 'b'; if (argument0 == 3) t += 'c'; "
                                "if (argument0 != 3) t += 'd'; if (argument0 >= 3) t += 'e'; if (argument0 > 3) t += 'f'; "
                                "return t", -1}},
        // An argument's element at an index a local holds: one read, a sum up to a count, and a read before the
        // callee writes its argument at that index.
        ScriptDesc{"scr_at", {"var t; t = argument1; return argument0[t]", -1}},
        ScriptDesc{"scr_total", {"var t, n; n = 0; for (t = 0; t < argument1; t += 1) n += argument0[t]; return n", -1}},
        ScriptDesc{"scr_ipoke", {"var a, t; t = 1; a = argument0[t]; argument0[t] = 9; return a + argument0[t]", -1}},
        // The same sum at an index the counter is not, and onto a text; the largest element up to the argument's
        // length.
        ScriptDesc{"scr_total_at", {"var t, n, j; n = 0; j = argument2; for (t = 0; t < argument1; t += 1) n += argument0[j]; return n", -1}},
        ScriptDesc{"scr_join", {"var t, n; n = ''; for (t = 0; t < argument1; t += 1) n += argument0[t]; return n", -1}},
        ScriptDesc{"scr_longest", {"var t, n; n = -1; for (t = 0; t < array_length_1d(argument0); t += 1) "
                                   "if (argument0[t] > n) n = argument0[t]; return n", -1}},
        // Arguments read as argument[k] and compared, as a state of a state machine reads them.
        ScriptDesc{"scr_state_at", {"if (argument[1] > 3) return argument[1] * 10 + argument[0]; return argument[0] - argument[1]", -1}},
        // Reads an argument where a run by index pushed it, whatever it holds.
        ScriptDesc{"scr_middle", {"return argument[1]", -1}},
        // Orders two records as scr_fields does, reading them through other and the other way round.
        ScriptDesc{"scr_ofields", {"return other.argument1[0] < other.argument0[0] || (other.argument1[0] == other.argument0[0] && "
                                   "other.argument1[1] < other.argument0[1])", -1}},
        // The count's test and an argument's, joined by each logic op for a branch, as a state machine's states
        // test them; the same read through other, and with the two reads through different instances.
        ScriptDesc{"scr_tjoin", {"if (argument_count > 1 && argument[1] > 3) return 1; if (argument_count < 2 || "
                                 "argument[0] == 2) return 2; if ((argument_count >= 3) ^^ (argument[1] < 2)) return 3; "
                                 "return 4", -1}},
        ScriptDesc{"scr_tjoin_other", {"if (other.argument_count > 2 && other.argument[1] > 3) return 3; "
                                       "if (other.argument_count > 1 && other.argument[1] > 3) return 1; return 2", -1}},
        ScriptDesc{"scr_tjoin_apart", {"if (argument_count > 1 && other.argument[1] > 3) return 1; "
                                       "if (other.argument_count >= 1 || argument[0] == 7) return 2; return 3", -1}},
        // A text argument only read, by forms that take it and by one that declines a long text; one written
        // by the callee; the caller's variable changed by the callee through self and through other; and a
        // callee failing after it read its argument.
        ScriptDesc{"scr_tread", {"return tally(argument0) + tally2(argument0, 'ab') + tally2('e', argument0)", -1}},
        ScriptDesc{"scr_twrite", {"argument0 += 'w'; return tally(argument0) + tally(argument0)", -1}},
        ScriptDesc{"scr_tself", {"ig[0] = 'changed'; return tally(argument0) + tally(ig[0])", -1}},
        ScriptDesc{"scr_tother", {"with (other) ov = 'far'; return tally(argument0)", -1}},
        ScriptDesc{"scr_tfail", {"return tally(argument0) + argument0 * 2", -1}},
        ScriptDesc{"scr_tcopy", {"var t; t = argument0 + 'z'; return tally(t) * 10 + tally(argument0)", -1}},
        // Coordinates of self and other moved by the arguments, one of them wrapped back, and one of self set
        // from other's and an argument.
        ScriptDesc{"scr_move_by", {"px += argument0; if (px > 4) px -= 4; other.px += argument1; "
                                   "py = other.py + argument0; return px", -1}},
        // Joins whose argument's test is by ==: two whose argument's index makes the count's test true (one
        // through other), one whose count's constant is above the index.
        ScriptDesc{"scr_tjoin_equal", {"if (argument_count > 0 && argument[0] == 2) return 1; "
                                       "if (argument_count > 1 && argument[0] == 3) return 2; "
                                       "if (other.argument_count > 1 && other.argument[1] == 0) return 3; return 4", -1}},
    };
    RegisterFloatVariables();
    ASSERT_TRUE(LoadGame(game));
    ASSERT_TRUE(Script_Load(Loader_Chunk("SCPT")));
    Code_Function_Register("string", StringOf, 1);
    Code_Function_SetReadsOnly("string");
    Code_Function_SetTextForm("string", StringOfInto);
    Code_Function_Register("nothing", Nothing, 0);
    Code_Function_Register("array_length_1d", ArrayLength, 1);
    Code_Function_SetReadsOnly("array_length_1d");
    Code_Function_SetMeasuresFirstRow("array_length_1d");
    Code_Function_Register("array_length_2d", RowLength, 2);
    Code_Function_SetReadsOnly("array_length_2d");
    Code_Function_SetMeasuresRow("array_length_2d");
    Code_Function_Register("is_undefined", IsUndefined, 1);
    Code_Function_Register("not_a_number", NotANumber, 0);
    Code_Function_Register("sign_bit", SignBit, 1);
    Code_Function_Register("int64", Int64Of, 1);
    Code_Function_Register("trio", Trio, 3);
    Code_Function_SetThreeRealForm("trio", TrioOfReals);
    Code_Function_Register("quartet", Quartet, 4);
    Code_Function_SetFourRealForm("quartet", QuartetOfReals);
    Code_Function_Register("duo", Duo, 2);
    Code_Function_Register("script_execute", ScriptRun, -1);
    Code_Function_SetRunsScriptByIndex("script_execute");
    Code_Function_SetRealsForm("duo", DuoOfReals);
    Code_Function_Register("twice", Twice, 1);
    Code_Function_SetRealsForm("twice", TwiceOfReals);
    for (const char* name : {"tally", "tally2"}) {
      Code_Function_Register(name, Tally, name[5] ? 2 : 1);
      Code_Function_SetRealsForm(name, TallyRead);
      Code_Function_SetFormReadsAnyKind(name);
      Code_Function_SetReadsOnly(name);
    }
  }

  // Built-in variables of the fake instances whose setters are plain stores, marked as such: plain (a
  // float), px and py (a position: a move marks the box, an unchanged position does not), and boxes, whose
  // read counts the marks so far and leaves the box clean.
  static void RegisterFloatVariables() {
    Variable_RegisterBuiltIn("plain", GetField<&FakeInstance::plain>, SetPlain);
    Variable_MarkBuiltInFloat(offsetof(FakeInstance, plain));
    Variable_MarkBuiltInStore(BUILTIN_STORE_FLOAT, offsetof(FakeInstance, plain));
    Variable_RegisterBuiltIn("px", GetField<&FakeInstance::posX>, SetPosition<true>);
    Variable_MarkBuiltInFloat(offsetof(FakeInstance, posX));
    Variable_MarkBuiltInStore(BUILTIN_STORE_POSITION, offsetof(FakeInstance, posX), offsetof(FakeInstance, posY),
                              offsetof(FakeInstance, boxDirty), MarkBox);
    Variable_RegisterBuiltIn("py", GetField<&FakeInstance::posY>, SetPosition<false>);
    Variable_MarkBuiltInStore(BUILTIN_STORE_POSITION, offsetof(FakeInstance, posY), offsetof(FakeInstance, posX),
                              offsetof(FakeInstance, boxDirty), MarkBox);
    Variable_RegisterBuiltIn("boxes", GetBoxes, nullptr);
    // argument[k] as the library's: the slot's copy, or a write of the whole slot; an index past the count
    // reads nothing here (the library stops with an error there).
    Variable_RegisterBuiltIn("argument", GetArgument, SetArgument);
  }
  static bool GetArgument(CInstance*, int32_t k, SValue* out) {
    if (k < 0 || k >= Code_GetArgumentCount() || k >= kArgumentSlots) return false;
    Value_SetReal(out, 0.0);
    Value_Copy(out, &Code_ArgumentsForRead()[k]);
    return true;
  }
  static bool SetArgument(CInstance*, int32_t k, const SValue* value) {
    if (!value) return false;
    Value_WriteElement(&Code_Arguments()[k >= 0 && k < kArgumentSlots ? k : 0], const_cast<SValue*>(value),
                       VALUE_WHOLE);
    return true;
  }
  template <float FakeInstance::*Field>
  static bool GetField(CInstance* self, int32_t, SValue* out) {
    if (!self) return false;
    Value_SetReal(out, AsFake(self)->*Field);
    return true;
  }
  static bool SetPlain(CInstance* self, int32_t, const SValue* value) {
    double x;
    if (!self || !Value_Number(value, &x)) return false;
    AsFake(self)->plain = Variable_ToSingle(x);
    return true;
  }
  template <bool X>
  static bool SetPosition(CInstance* self, int32_t, const SValue* value) {
    double number;
    if (!self || !Value_Number(value, &number)) return false;
    FakeInstance* f = AsFake(self);
    float x = X ? Variable_ToSingle(number) : f->posX, y = X ? f->posY : Variable_ToSingle(number);
    if (x == f->posX && y == f->posY) return true;
    f->posX = x;
    f->posY = y;
    if (!f->boxDirty) MarkBox(self);
    return true;
  }
  static void MarkBox(CInstance* self) {
    AsFake(self)->boxDirty = true;
    ++AsFake(self)->boxMarks;
  }
  static bool GetBoxes(CInstance* self, int32_t, SValue* out) {
    if (!self) return false;
    AsFake(self)->boxDirty = false;
    Value_SetReal(out, AsFake(self)->boxMarks);
    return true;
  }

  static BUILTIN(Nothing) { Value_SetUndefined(&result); }
  // script_execute as the library's: the script of the first argument (rounded to the nearest index) run
  // with the others where they lie, the argument count set for the call. Marked as such, so that the
  // interpreter enters the script as its own call where it can, and the tree executor calls this.
  static BUILTIN(ScriptRun) {
    int32_t passed = argc - 1, count = Code_GetArgumentCount();
    Code_SetArgumentCount(passed);
    SValue value{};
    SArgumentList list{passed, args + 1};
    Script_Execute(Convert_RoundToInt32(args[0].value.real), self, other, passed, &value, &list);
    Code_SetArgumentCount(count);
    Value_Free(&result);
    result = value;
  }
  // The first row's length of an array (0 for anything else), and whether a value is undefined.
  static BUILTIN(ArrayLength) {
    const SValueArray* record = Value_Kind(&args[0]) == KIND_ARRAY ? args[0].value.array : nullptr;
    Value_SetReal(&result, record && record->rowCount > 0 ? record->rows[0].length : 0);
  }
  // The length of a row of an array (0 for anything else, and for an index that is no real).
  static BUILTIN(RowLength) {
    const SValueArray* record = Value_Kind(&args[0]) == KIND_ARRAY ? args[0].value.array : nullptr;
    int32_t row = Value_Kind(&args[1]) == KIND_REAL ? Convert_RealToInt32(args[1].value.real) : -1;
    Value_SetReal(&result, record && row >= 0 && row < record->rowCount ? record->rows[row].length : 0);
  }
  static BUILTIN(IsUndefined) { Value_SetReal(&result, Value_Kind(&args[0]) == KIND_UNDEFINED ? 1 : 0); }
  static BUILTIN(NotANumber) { Value_SetReal(&result, std::nan("")); }
  // 1 for a real whose sign bit is set (-0 too), else 0: the sign of a zero, which printing does not show.
  static BUILTIN(SignBit) { Value_SetReal(&result, Value_Kind(&args[0]) == KIND_REAL && std::signbit(args[0].value.real)); }
  // A real argument as an int64 value (0 for anything else).
  static BUILTIN(Int64Of) {
    Value_SetInt64(&result, argc > 0 && Value_Kind(&args[0]) == KIND_REAL ? static_cast<int64_t>(args[0].value.real) : 0);
  }
  // The three numbers as the digits of one (a text counts as 0); its three-real form leaves a first
  // argument that is not whole to the built-in.
  static BUILTIN(Trio) {
    double d[3] = {};
    for (int k = 0; k < 3; ++k)
      if (Value_Kind(&args[k]) == KIND_REAL) d[k] = args[k].value.real;
    Value_SetReal(&result, d[0] * 100 + d[1] * 10 + d[2]);
  }
  static bool TrioOfReals(double* out, double a, double b, double c) {
    if (a != std::floor(a)) return false;
    *out = a * 100 + b * 10 + c;
    return true;
  }
  // The same with four digits; the form leaves a second argument that is not whole to the built-in.
  static BUILTIN(Quartet) {
    double d[4] = {};
    for (int k = 0; k < 4; ++k)
      if (Value_Kind(&args[k]) == KIND_REAL) d[k] = args[k].value.real;
    Value_SetReal(&result, d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3]);
  }
  static bool QuartetOfReals(double* out, double a, double b, double c, double d) {
    if (b != std::floor(b)) return false;
    *out = a * 1000 + b * 100 + c * 10 + d;
    return true;
  }

  // Two digits, -1 for an argument that is no real; the form for real arguments leaves a first argument
  // that is not whole to the built-in.
  static BUILTIN(Duo) {
    double d[2] = {-1, -1};
    for (int k = 0; k < 2; ++k)
      if (Value_Kind(&args[k]) == KIND_REAL) d[k] = args[k].value.real;
    Value_SetReal(&result, d[0] * 10 + d[1]);
  }
  // Twice a real (-1 for any other value); its form leaves a fraction to the built-in.
  static BUILTIN(Twice) { Value_SetReal(&result, Value_Kind(&args[0]) == KIND_REAL ? 2 * args[0].value.real : -1); }
  static bool TwiceOfReals(double* out, int32_t, const SValue* args) {
    double a = args[0].value.real;
    if (a != std::floor(a)) return false;
    *out = 2 * a;
    return true;
  }
  static bool DuoOfReals(double* out, int32_t, const SValue* args) {
    double a = args[0].value.real;
    if (a != std::floor(a)) return false;
    *out = a * 10 + args[1].value.real;
    return true;
  }
  // A text's byte count plus 100 times the other's (a real counts as its value, any other value as -1);
  // its form reads any kind and leaves a second text longer than three bytes to the built-in.
  static double TallyOf(const SValue& v) {
    if (Value_Kind(&v) == KIND_REAL) return v.value.real;
    if (Value_Kind(&v) == KIND_STRING) return v.value.text ? static_cast<double>(std::strlen(v.value.text)) : 0;
    return -1;
  }
  static BUILTIN(Tally) { Value_SetReal(&result, TallyOf(args[0]) + 100 * (argc > 1 ? TallyOf(args[1]) : 0)); }
  static bool TallyRead(double* out, int32_t argc, const SValue* args) {
    if (argc > 1 && Value_Kind(&args[1]) == KIND_STRING && TallyOf(args[1]) > 3) return false;
    *out = TallyOf(args[0]) + 100 * (argc > 1 ? TallyOf(args[1]) : 0);
    return true;
  }

  static BUILTIN(StringOf) {
    Value_SetStringOwned(&result, Value_ToText(&args[0]));
  }
  // Its text form: the text written over the variable's own block where it fits.
  static bool StringOfInto(SValue* into, int32_t, const SValue* args) {
    char* text = Value_ToText(&args[0]);
    char* old = Value_Kind(into) == KIND_STRING ? into->value.text : nullptr;
    size_t n = std::strlen(text);
    if (old && MemoryManager::BlockSize(old) > n) {
      std::memcpy(old, text, n + 1);
      *TextRecord_Word(old) = 0;
      MEM_FREE(text);
      return true;
    }
    Value_Free(into);
    Value_SetStringOwned(into, text);
    return true;
  }

  // Runs a program in a fresh world on one executor; the scripts are compiled for it too.
  std::string RunOn(bool bytecode, const char* source) {
    TearDown();
    SetUp();
    Runner_Settings().runtimeCodeOnBytecode = bytecode ? 1 : 0;
    if (!Script_Prepare()) return "scripts did not compile: " + compilertest::LastError();
    std::string out = RunBytecode(source);
    return out;
  }

  // Runs a program on the bytecode interpreter of the present world with no error hook, under which
  // scripts run by index are entered as frames of the running loop.
  std::string RunWithoutErrorHook(const char* source) {
    VMErrorHook hook = VM_SetErrorHook(nullptr);
    std::string out = RunBytecode(source);
    VM_SetErrorHook(hook);
    return out;
  }
};

// The same world with argument_count the library's variable too (the count of the running script), so that
// the decoder takes it and argument[k] as the interpreter's own reads.
class BothCounted : public Both {
 protected:
  void SetUp() override {
    Both::SetUp();
    Variable_RegisterBuiltIn("argument_count", GetArgumentCount, nullptr);
  }
  static bool GetArgumentCount(CInstance*, int32_t, SValue* out) {
    Value_SetReal(out, Code_GetArgumentCount());
    return true;
  }

  // The kinds a script's code took when it last ran: {count tests, argument tests, of them joined, guarded,
  // of those the ones testing the argument alone}; -1s for a script not run on the interpreter.
  static std::array<int, 5> ArgumentTestKinds(const char* script) {
    const VMProgram* program = nullptr;
    for (int32_t k = 0; k < Script_Count() && !program; ++k) {
      CCode* code = std::strcmp(Script_GetName(k), script) == 0 ? Script_Get(k)->GetCode() : nullptr;
      program = code && code->bytecode ? code->bytecode->program : nullptr;
    }
    if (!program) return {-1, -1, -1, -1, -1};
    std::array<int, 5> counts{};
    for (int32_t i = 0; i < program->count; ++i) {
      const VMOp& op = program->ops[i];
      bool alone = op.kind == K_ARGUMENT_ABOVE_GUARDED || op.kind == K_ARGUMENT_EQUAL_GUARDED;
      counts[0] += op.kind == K_ARGUMENT_COUNT_COMPARE || alone;
      counts[1] += op.kind == K_ARGUMENT_AT_COMPARE;
      counts[2] += op.kind == K_ARGUMENT_COUNT_COMPARE && op.t2 == VM_TESTS_JOINED;
      counts[3] += (op.kind == K_ARGUMENT_COUNT_COMPARE || alone) && op.t2 >= VM_TESTS_GUARDED;  // any guarded mark
      counts[4] += alone;
    }
    return counts;
  }
};

}  // namespace bothtest
