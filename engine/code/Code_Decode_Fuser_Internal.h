// The decoder's passes over a checked code, shared by the files that hold them: each pass turns a run
// of instructions the loop would dispatch one by one into a fused form that does their work at once.
#pragma once
#include <cstdint>
#include <memory_resource>
#include <vector>

#include "engine/code/Code_Decode_Internal.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"

namespace code_decode {

// Runs the passes over one code, in the order Run gives.
class Fuser {
 public:
  Fuser(VMProgram* program, const std::pmr::vector<TypeStack*>& states, std::pmr::vector<int32_t>& locals,
        std::pmr::memory_resource* room)
      : m_program(program), m_states(states), m_locals(locals), m_room(*room) {}

  void Run();

 private:
  int32_t localSlot(int32_t id) { return code_decode::LocalSlot(m_locals, m_program, id); }

  // How far down the stack an instruction reaches, as the number of entries below the top it
  // reads or replaces; -1 for instructions whose reach is not tracked.
  int32_t depthReached(const VMOp& op) const {
    switch (op.kind) {
      case K_PUSH_CONST: case K_PUSH_STRING: case K_PUSH_GLOBAL: case K_PUSH_ARGUMENT: case K_NOP:
      case K_PUSH_LOCAL_LENT:
        return 0;
      case K_PUSH_LOCAL: case K_PUSH_VAR:
        return ((op.flags & VM_FLAG_INDEX) ? 1 : 0) + ((op.flags & VM_FLAG_TARGET_POPPED) ? 1 : 0);
      case K_CONV: case K_CONV_V_B: case K_CONV_V_I: case K_CONV_I_V: case K_UNARY: case K_INDEX_CHECK:
        return 1;
      case K_BINARY: case K_ADD_VV: case K_ADD_IV: case K_SUB_IV: case K_ADD_II: case K_COMPARE: case K_CMP_IV:
      case K_CMP_VV:
        return 2;
      case K_CALL_BUILTIN: case K_CALL_SCRIPT: case K_CALL_EXTENSION: case K_CALL_REAL: case K_CALL_REALS_FORM:
      case K_CALL_BY_NAME:
        return op.b;
      default:
        return -1;
    }
  }

  // The instruction that pushed the stack entry at position at when instruction k runs, or -1 when a
  // branch lands between them, it lies more than 64 instructions back, or an instruction between them
  // reads down to that entry. A fused instruction is read as the single one it starts with.
  int32_t pusherOf(int32_t k, size_t at, const std::vector<bool>& entered) const {
    for (int32_t j = k - 1; j >= 0 && k - j <= 64; --j) {
      if (!m_states[j] || entered[static_cast<size_t>(j) + 1]) return -1;
      const VMOp& op = m_program->ops[j];
      size_t size = m_states[j]->size();
      if (size == at) return j;
      VMOp single = op;
      single.kind = VM_UnfusedKind(&op);
      int32_t down = depthReached(single);
      if (size < at || down < 0 || size - static_cast<size_t>(down) <= at) return -1;
    }
    return -1;
  }

  // Whether the stack entry at position at when instruction k runs is the int constant value, pushed
  // on the way to k.
  bool holdsConstant(int32_t k, size_t at, int32_t value, const std::vector<bool>& entered) const {
    int32_t j = pusherOf(k, at, entered);
    if (j < 0) return false;
    const VMOp& op = m_program->ops[j];
    return op.kind == K_PUSH_CONST && op.t1 == VM_TYPE_INT && op.x.i == value;
  }

  // Per instruction: whether a branch lands on it; and in kinds, one bit for each kind the code has.
  std::vector<bool> branchTargets(uint64_t (&kinds)[4]) const;

  // A local array element is addressed with the local scope pushed as its target: such accesses
  // become local ones that drop the target's slot unread.
  void markLocalArrays();

  // Finds `local += text` as a push of the local, a value computed above it without branches or
  // moves, an add onto the local's value, and a pop into the same local. The push then leaves a
  // marker instead of a copy of the text, and the add appends to the variable itself.
  void markAppends();

  // Marks the four-instruction forms that run as one in the common case: adding an int constant to a
  // local, comparing a local with an int constant and branching, and adding one local to another.
  void markFusions();

  // Two locals' arithmetic taken by a mod tested for equality and a branch, `local += local op local`,
  // comparisons of a local giving a bool, and the pushes of locals that end a built-in call's arguments.
  // After the passes that read the single forms of the pushes.
  void markLocalArithmeticTests();

  // The length of a grid index at op i: a whole local (1) or a local plus a constant (3); 0 for anything else.
  int32_t gridIndexLength(int32_t i) const;

  // Finds the 2-D element accesses of K_LOAD_GRID and K_STORE_GRID that no other form took, where no
  // branch lands inside them and the stride is the rows' own.
  void markGrids(const std::vector<bool>& entered);
  // Finds the runs of grid reads that the first K_LOAD_GRID of each sums, where no branch lands inside them.
  void markGridSums(const std::vector<bool>& entered);
  // Finds the swaps t = a[i]; a[i] = a[j]; a[j] = t of an instance's or the global array by index locals
  // (t a local apart from both), where no branch lands inside them: their first K_LOAD_VAR_ELEMENT's t2 is 1.
  void markElementSwaps();

  // A counted loop whose body is one fused form (local += local, local += element, element = local, and
  // on 2-D elements local += element, element = local op local; the same two 1-D statements on an
  // instance's or the global array) followed by its step-and-test: the body's first instruction becomes a
  // form that runs the body, the step and the test over and over without dispatching. The step keeps its
  // own form for the body's fall-backs, and the loop is entered through the body as before. Last, the
  // scans of an instance's or the global array.
  void markLoops();

  // Whether the ops at i are local += an instance's or the global element by a local index: the local's
  // whole push (or its push for texts), a K_LOAD_VAR_ELEMENT (or the load given, as a
  // K_LOAD_ARGUMENT_AT_LOCAL) and its three, the add and the pop into the same local.
  bool addsVarElement(int32_t i, uint8_t load = K_LOAD_VAR_ELEMENT) const;

  // The built-in variable a whole (unindexed) push or pop of self, other or a globalvar name reaches, or
  // null when the op reaches none.
  static const SBuiltInVariable* wholeBuiltIn(const VMOp& op) {
    if (op.flags != 0 || op.a < 0 || op.a >= VARIABLE_LIST_MIN_ID) return nullptr;
    if (op.b != SCOPE_SELF && op.b != SCOPE_OTHER && op.b != SCOPE_GLOBALVAR) return nullptr;
    return Variable_GetBuiltIn(op.a);
  }

  // Reads of `argument` at an int constant index of one of the slots and of `argument_count`, found
  // before every other pass so that none takes the index's push into a form of its own.
  void markArgumentReads();

  // Reads of built-in variables that are plain floats of the instance, left as single pushes by every
  // other pass: the float's offset is found now, once.
  void markFloatReads();

  // Whole stores to built-in variables whose setters are plain stores of a float or of a coordinate, left
  // as single pops by every other pass.
  void markPlainStores();

  // A sum or another arithmetic of a v, or an int constant's arithmetic, whose result the whole store of a variable of the lists
  // right after it takes: the fused form stores it there at once.
  void markStoresIntoVariables();

  // Calls of one argument to built-ins with a real form, left as single calls by every other pass.
  void markRealCalls();
  void markRealsFormCalls();
  // The test of a loop of two forms for reals, marked VM_FORM_LOOP (see loopOfForms); after every pass.
  void markFormLoops();
  // A call of two arguments through its form for reals whose arguments are a whole local's push and, after
  // it, another's or a text constant's: K_CALL_FORM_OF_LOCAL on the first push; a call of three of a form
  // reading any kind, the third below two such locals: K_CALL_FORM_OVER_VALUE. After markFormLoops, whose
  // loops keep their pushes, and markDroppedCalls.
  void markFormCallsOfLocals();

  // The whole pushes of locals that are arguments of calls to built-ins that only read them: the value
  // reaches the call's slot untouched (straight-line code that no branch enters, no instruction reaching
  // down to it in between), so the push may lend the variable instead of a copy. Last of the passes that
  // change pushes, and reckoned on each instruction's single form, which fused forms run as. Text constants
  // converted for such calls, and for calls of built-ins that copy what they keep, are lent as well.
  void markLentArguments(const std::vector<bool>& entered);
  // The push of an element of a local's array by a constant index of its first row that leaves its value
  // where the local scope's push (at push, of the entry at position at) lay, right before instruction c;
  // else push.
  int32_t elementOverScope(int32_t push, int32_t c, size_t at) const;

  // The push of a text constant whose conversion to a v right after it made the stack entry at position
  // at when instruction k runs, or -1: as pusherOf, with the conversion the last instruction to touch it.
  int32_t textConstantOf(int32_t k, size_t at, const std::vector<bool>& entered) const;

  // The whole pushes of locals that only the comparison taking them reads, lent as to the read-only
  // built-ins; then the pushes of text constants that the comparison of texts right after them takes
  // as its right operand, fused with it.
  void markTextComparisons(const std::vector<bool>& entered);

  // The branches onto the drop of a value that is no text, as a switch's breaks reach the drop of its value:
  // the drop is done by the branch. Last of the passes, so that the others see the plain branches.
  void markBreakDrops();

  // A whole local's push, its mod by an int constant and the result's conversion to an int, as `a[i mod n]`
  // computes its index, or the switch whose case tests take the result: one form. After the other passes, so that the three keep their last forms.
  void markModIndices();

  // The lent pushes of a local or a variable measured by the call of a first row's length right after them
  // (no branch landing on the call): the length is read from the array. Last of the passes, so that the
  // others see the lent pushes and the call.
  void markArrayLengths();
  // Whether the K_ARRAY_LENGTH at m is the test `counter < length` of a loop whose body is one sum of an
  // element into a local (see loopToLength), its step a K_LOCAL_ADD_CONST of the counter and a b back to
  // the counter's push before m, with no branch landing inside.
  bool summedToLength(int32_t m) const;

  // `local = local` and `local = argumentN`: a whole local's or argument's push and the whole pop into a local
  // right after it. Last of the passes, so that every other form finds the plain push it looks for.
  void markLocalCopies();
  // An argument's push and a whole local's push right after it, after every pass that looks for either.
  void markArgumentLocalPushes();
  // Flags a constant's operation whose result the next constant's add or sub takes (VM_FLAG_CHAINED), and
  // makes a constant argument's push followed by another a K_CONST_REALS_TWO.
  void markConstantChains();
  // The read of a local's element by an int constant index of the first row (the local scope's push, the
  // index's and the indexed K_PUSH_LOCAL, no branch landing inside): one K_LOAD_CONST_ELEMENT. Last of the
  // passes, so that every other form finds the plain pushes it looks for. Two such reads compared by the K_CMP_VV
  // right after them (no branch landing on the second or the comparison): one K_CONST_ELEMENTS_COMPARE; three
  // of those and the two logic ops after them (no branch landing inside): one K_CONST_ELEMENTS_LOGIC.
  void markConstantIndexReads();
  // Three comparisons of two K_LOAD_ARGUMENT_ELEMENTs each and the two logic ops right after them (no branch
  // landing inside): one K_ARGUMENT_ELEMENTS_LOGIC, as markConstantIndexReads combines reads of locals.
  void markArgumentElementLogic();
  // The two logic ops at i + 21 and i + 22 after three comparisons from i, no branch landing inside: the first
  // op made kind, with VM_LOGIC_CONVERTED where the conversion of the truth to a v follows; false otherwise.
  bool markLogicOfThree(int32_t i, VMKind kind);
  // Two reads of elements of one local's array by local indices right before a script call (no branch landing
  // on the second or the call), as `f(a[q], a[p])` passes two records: one K_LOAD_ELEMENTS_TWO.
  void markElementArgumentPairs();
  // Two reads of elements by local indices, a comparison of the two and a branch on it (no branch landing
  // on the second read, the comparison or the branch), as `if (a[q] < a[p])`: the first marked VM_ELEMENTS_COMPARED.
  void markElementComparisons();
  // A read of an element by a local index and the store of it into an element right after (no branch landing
  // on the store), as `b[k] = a[q]`: the read marked VM_ELEMENT_COPIED.
  void markElementCopies();
  // The calls of the built-in that runs a script by index, of 1 to 16 arguments none of which is lent, made
  // K_CALL_SCRIPT_INDEX, each given its entry of the program's VMIndexCalls (through its variables entry's
  // owner, which a call's variables entry has free). After every pass that looks for the call as
  // K_CALL_BUILTIN.
  void markScriptRunsByIndex();
  // The calls of the built-ins that read and write self's variable by name, of their own argument counts:
  // K_CALL_BY_NAME; a K_LOAD_CONST_ELEMENT that lends its element to one as its name, K_CALL_BY_ELEMENT_NAME.
  // After every pass that looks for a K_CALL_BUILTIN or a K_LOAD_CONST_ELEMENT.
  void markSelfByNameCalls();
  // Whether the K_CALL_BY_ELEMENT_NAME at i reads self's variable for a constant's arithmetic on it written
  // back by the same element's name, its result dropped (none of the ten ops after it a branch's target).
  bool stepsByName(int32_t i) const;
  // Whether the one at i reads self's variable for the add of a v into a local right after the call, as
  // `s += variable_local_get(n)` (none of the five ops after it a branch's target).
  bool addsByName(int32_t i) const;
  // A sum, difference or product that ends a run of operand forms and whose real the plain pop of a v into
  // a local right after it takes: flagged VM_FLAG_INTO_LOCAL, so the run stores it there at once.
  void markStoresIntoLocals();

  // Calls of built-ins with a text form whose result the whole store into a local right after them takes.
  void markTextStores();

  // Finds `variable += text` on a variable of the lists (of an instance or the globals) as a whole push of it, a value computed above it
  // with only pushes, arithmetic and read-only built-ins between (none of which can change a variable),
  // an add onto its value and the whole store into the same variable: the push then leaves a marker
  // naming the node's value and the add appends to the text where it lies, as markAppends for locals.
  void markVariableAppends(const std::vector<bool>& entered);

  // A whole access of a variable of the lists, which an instance's (or the globals') node holds.
  static bool listVariable(const VMOp& op) {
    return op.flags == 0 && op.a >= VARIABLE_LIST_MIN_ID && (op.kind != K_POP_VAR || op.t1 == VM_TYPE_VARIABLE);
  }

  // Notes a lent or fused access of a variable of the lists, which markSelfVariables does not see as such.
  void noteVariable(const VMOp& op) {
    if (op.b == SCOPE_SELF || op.b == SCOPE_GLOBALVAR) m_program->selfVariables = true;
  }

  // Whether every instruction after from and before to only pushes or computes: no call, store, branch or
  // change of scope.
  bool quietBetween(int32_t from, int32_t to) const;
  // The K_LOAD_VAR_ELEMENT whose group (its access the group's last instruction, which reads down to the
  // scope and index it pushed) pushed the stack entry at position at when instruction k runs, found as
  // pusherOf finds a single pusher; -1 otherwise.
  int32_t varElementPusherOf(int32_t k, size_t at, const std::vector<bool>& entered) const;

  // The whole push of a local whose value is the stack entry at position at when instruction k runs, or -1.
  int32_t pushOf(int32_t k, size_t at, const std::vector<bool>& entered) const;

  // Marks code that reaches a variable of self's list by a whole push or pop, so that a run asks for the
  // list on entry; and lets the whole accesses of one variable of the lists under one fixed target share
  // one entry of the program's variables, so that what one found for an instance the others find at once.
  // After numberCalls, which gives each op its entry.
  void markSelfVariables();

  // The reads of float fields that the branch on a comparison with an int constant right after them
  // takes (no branch entering between the read and the branch); the read's t1 gets the test's form.
  void markFieldBranches(const std::vector<bool>& entered);

  // A sum of v's whose real the whole store of a coordinate right after it takes: the sum's fused form
  // stores it there at once.
  void markStoresIntoPositions();

  static bool orderingTest(int32_t opcode) {
    return opcode == VM_SLT || opcode == VM_SLE || opcode == VM_SGE || opcode == VM_SGT;
  }

  // The comparison op of two arguments' branch on an ordering (left and right the slots of its first and
  // second push) given the slots in the order that makes the test one of x > e or x <= e on their
  // difference x (x.l: the first slot, then the second above 32 bits), and in b that test and whether the
  // branch jumps on its failing: 1 for x > e, | 2 for a jump when false.
  static void orderArgumentComparison(VMOp& compare, int32_t left, int32_t right, bool jumpsWhenFalse);

  // A branch on two arguments that falls through to `return argumentN` returns from its own op, and two
  // argument pushes in a row run as one.
  void markArgumentTestReturns();

  // A whole local's push, its conversion to an id and the whole read or store through it (`o.x`,
  // `o.x = value`), where no branch lands after the push: one form. Last of the passes, so that every
  // other form finds the plain push it looks for.
  void markIdAccesses(const std::vector<bool>& entered);
  // Whether the read through an id at i is of `o.x += c` (or -=, *= by a constant): the constant's
  // arithmetic, the same local's push and conversion, and the whole store of the same variable through it,
  // where no branch lands.
  bool stepsBack(int32_t i, const std::vector<bool>& entered) const;
  // Whether the read through an id at i is the right operand of `local += o.x`: the K_ADD_TEXT of a v
  // into a local and its pop follow, where no branch lands.
  bool addsIntoLocal(int32_t i, const std::vector<bool>& entered) const;

  // Gives each script call its entry in the program's table of call targets (all empty).
  void numberCalls();

  // Marks code whose `with` changes self and other, and the values the next instruction returns.
  void markReturnsAndWith();

  // An int or real constant pushed and made a v at once (a literal argument or value), K_RETURN_REAL where
  // the return of that value follows. After the passes that look for the plain push (the fusions, the
  // constants' operands, the loops, the returns and `with`), so that they still find it.
  void markConstantValues();
  // Whether instruction i is the return of the v on top with nothing to release.
  bool returnsValue(int32_t i) const {
    const VMOp* ops = m_program->ops;
    return i < m_program->count && ops[i].kind == K_RET && ops[i].t1 == VM_TYPE_VARIABLE && ops[i].b < 0;
  }
  // A logic op whose truth only the bf right after it takes (no branch landing on the bf): K_BOOL_BRANCH.
  // After every pass that looks for a K_BOOL_BINARY.
  void markLogicBranches();
  // A read of argument_count or of argument[k] whose value only the comparison with a constant right after
  // it takes (no branch landing on the comparison): K_ARGUMENT_COUNT_COMPARE, K_ARGUMENT_AT_COMPARE; and a
  // count's test joined with the argument's after it by a K_BOOL_BRANCH (VM_TESTS_JOINED, VM_TESTS_GUARDED
  // and the two marks of its argument's operator for `argument_count > k && ...`). After
  // markLogicBranches.
  void markArgumentComparisons();
  // A whole local += a float field of self or other, its four instructions with no branch landing among
  // them: K_LOCAL_ADD_FIELD.
  void markFieldSums();
  // Last of all, so that the passes before it find the calls as K_CALL_BUILTIN: a plain call whose result
  // the drop after it takes becomes a K_CALL_BUILTIN_DROPPED.
  void markDroppedCalls();
  // The store of a call's result into a whole local that the test of the same local against a constant and
  // its branch take right after it (no branch landing on the test): K_POP_LOCAL_CMP_BRANCH, or
  // K_POP_LOCAL_EQ_BRANCH for a test of equality. After every
  // pass, so that the forms that store into a local find its pop as a K_POP_LOCAL.
  void markStoredTests();
  // The push of the local scope as the target of an element a chain of text cases tests at a local's mod by a
  // constant, the mod and the element's push right after it and no branch landing on them:
  // K_MOD_ELEMENT_CASES.
  void markModElementCases();

  // A whole local or an argument pushed as the right operand of the add, sub or mul of two v's right
  // after it. Last of the passes, so that the other forms find the plain pushes they look for.
  void markOperandArithmetic();

  // An int constant pushed for the arithmetic or comparison right after it, on a v.
  void markConstantOperands();

  // Three locals placed at once for a built-in with a three-real form, or above one more argument for a
  // built-in with a four-real form: the call runs through the form.
  void markThreeRealCalls();

  // `variable op= constant` on a whole variable of the lists of self or other, its push, the constant's
  // add, sub, mul or real operation stored into the variable and the store, with no branch landing among
  // them: K_VAR_STEP. After markStoresIntoVariables, which marks the operation's store.
  void markVariableSteps();
  // `a = a op b` and `b = a op b` of two whole variables of the lists of self or other, their pushes, the add,
  // sub or mul of the two v's stored into a variable and the store, with no branch landing among them:
  // K_VAR_ARITH_VAR. After markStoresIntoVariables.
  void markVariableArithmetic();
  // A coordinate of self's or other's position added to by a whole variable of the lists (`x += v`), its float
  // read, the variable's, the add and the coordinate's store of the same instance, with no branch landing
  // among them: K_FIELD_ADD_VAR. After markStoresIntoPositions.
  void markFieldSumsOfVariables();
  // A coordinate of self's or other's position added to by an argument (`x += argumentN`), its float read, the
  // argument's right operand, the add and the coordinate's store of the same instance, with no branch landing
  // among them: K_FIELD_ADD_ARG. After markOperandArithmetic and markStoresIntoPositions.
  void markFieldSumsOfArguments();
  // A float field of self or other read for the return of a v with nothing to release right after it (no branch
  // landing on the return): K_RETURN_FIELD. After every pass that looks for a K_PUSH_FLOAT_FIELD.
  void markReturnedFields();

  // Whether instruction k is reached (its types are known) and no branch lands on it.
  bool plainAt(int32_t k) const { return m_states[k] && !m_entered[static_cast<size_t>(k)]; }
  bool plainVariableRead(const VMOp& push) const;
  bool plainVariableStore(int32_t k, int32_t a, int32_t b) const;

  VMProgram* m_program;
  const std::pmr::vector<TypeStack*>& m_states;
  std::pmr::vector<int32_t>& m_locals;
  std::pmr::memory_resource& m_room;
  std::vector<bool> m_entered;  // per instruction: whether a branch lands on it
  bool m_readsLocalElements = false;  // whether markLocalArrays made an element read of a local
  // The kinds the decoded instructions have before the passes, one bit each: a pass that needs a kind no
  // pass makes (a branch, a dup, an argument's push, an int sum) is skipped when the code has none.
  uint64_t m_kinds[4] = {};
  static_assert(K_COUNT <= 256);
  bool has(uint8_t kind) const { return (m_kinds[kind >> 6] >> (kind & 63)) & 1; }
  // Whether the code has locals: every push or pop of a local, and so every form built on one, names a
  // slot, which the checker and the local arrays' pass count in localCount.
  bool hasLocals() const { return m_program->localCount > 0; }
};

}  // namespace code_decode
