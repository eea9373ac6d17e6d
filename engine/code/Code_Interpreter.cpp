// The interpreter's entry points and its dispatch loop. Each buffer is checked and decoded once
// (Code_Decode.cpp); the loop then runs the decoded instructions with one indirect jump each, values
// unboxed in 16-byte slots, locals reached through a per-call cache of their list nodes, and script
// calls made without leaving the loop. Frames of script calls lie in a region of their own in the
// layout the error reports walk.
#include "engine/code/Code_Interpreter.h"

#include "engine/code/Code_Interpreter_ByIndex_Internal.h"
#include "engine/code/Code_Interpreter_ByName_Internal.h"
#include "engine/code/Code_Interpreter_Calls_Internal.h"
#include "engine/code/Code_Interpreter_Elements_Internal.h"
#include "engine/code/Code_Interpreter_With_Internal.h"

namespace vmloop {

bool Machine::Loop(SValue* result, VMProgram* program, VMSlot* sp, VMSlot* base,
                   int32_t savedArgumentCount) {
  VMExecContext* cx = m_context;
  if (program->cacheSlots > 0)
    std::memset(static_cast<void*>(base), 0, sizeof(VMSlot) * static_cast<size_t>(cacheSlots(program)));
  sp = base;
  cx->stackBase = m_level->frames.base;
  cx->stackSize = static_cast<int32_t>(m_level->frames.size);
  cx->frame = framesEnd() - kFrameTail;
  cx->depth = 0;
  cx->namedDepth = 0;
  cx->pc = 0;
  cx->locals = program->localCount ? VM_NewLocals() : nullptr;
  const VMOp* ops = program->ops;
  const VMOp* op = ops;
  // Below these a script call grows the regions: its frame and one more must fit below the caller's.
  const uint8_t* framesFloor = m_framesBase + 2 * sizeof(Frame);
  const VMSlot* valuesFloor = m_valuesBase;
  // The argument slots are reached through the interpreter's state each time: a register held for them
  // all through the loop costs the other instructions more than the reloads cost the argument instructions.
  const EntryWords& words = entryWords();
  auto stepping = [&words] { return *words.stepKind >= 0; };
  bool trace = *words.callTrace != 0;
  if (trace) framesFloor = callFloor(m_framesBase, true);
  bool rearm = false;
  bool failed = false;

  static const void* const normal[] = {
      &&L_PUSH_CONST, &&L_PUSH_STRING, &&L_PUSH_LOCAL, &&L_PUSH_GLOBAL, &&L_PUSH_VAR, &&L_POP_LOCAL,
      &&L_POP_VAR, &&L_POP_SWAP, &&L_DUP, &&L_CONV, &&L_CONV_V_B, &&L_BINARY, &&L_ADD_VV, &&L_ADD_IV,
      &&L_SUB_IV, &&L_ADD_II, &&L_COMPARE, &&L_CMP_IV, &&L_UNARY, &&L_CALL_BUILTIN, &&L_CALL_SCRIPT,
      &&L_RET, &&L_EXIT, &&L_POPZ, &&L_B, &&L_BT, &&L_BF, &&L_PUSHENV, &&L_POPENV, &&L_POPENV_BREAK,
      &&L_BREAKPOINT, &&L_INDEX_CHECK, &&L_NOP, &&L_ERROR, &&L_END, &&L_PUSH_LOCAL_TEXT, &&L_ADD_TEXT, &&L_CALL_EXTENSION, &&L_LOCAL_ADD_CONST, &&L_LOCAL_CMP_BRANCH,
      &&L_LOCAL_ADD_LOCAL, &&L_MUL_IV, &&L_MOD_IV, &&L_PUSH_ARGUMENT, &&L_CONV_V_I, &&L_CONV_I_V, &&L_LOAD_ELEMENT, &&L_STORE_ELEMENT, &&L_ARG_ADD_CONST, &&L_ARG_CMP_BRANCH, &&L_LOCAL_STEP_LOOP, &&L_LOCAL_ADD_ELEMENT, &&L_LOCAL_APPEND_TEXT, &&L_CONST_ADD, &&L_CONST_SUB, &&L_CONST_MUL, &&L_CONST_MOD, &&L_CONST_COMPARE, &&L_LOCAL_PLUS_CONST, &&L_LOCAL_TIMES_CONST, &&L_LOCAL_TO_ELEMENT,
      &&L_LOCAL_STEP_LOOP_LT, &&L_ARG_CMP_BRANCH_LT, &&L_LOOP_ADD_LOCAL, &&L_LOOP_TO_ELEMENT, &&L_LOOP_ADD_ELEMENT,
      &&L_CMP_VV, &&L_LOCAL_CMP_LOCAL_BRANCH, &&L_LOCAL_STEP_LOOP_LOCAL, &&L_REPEAT_STEP,
      &&L_CASE_BRANCH, &&L_CONST_CMP_BRANCH, &&L_LOAD_VAR_ELEMENT, &&L_STORE_VAR_ELEMENT,
      &&L_LOAD_ELEMENT_2D, &&L_STORE_ELEMENT_2D, &&L_LOCAL_LOCAL_ARITH, &&L_CONST_REAL,
      &&L_LOCAL_ARITH, &&L_ARG_ARITH, &&L_PUSH_FLOAT_FIELD, &&L_POP_FLOAT_FIELD,
      &&L_POP_POSITION, &&L_CALL_REAL, &&L_LOAD_GRID, &&L_STORE_GRID, &&L_BOOL_BINARY, &&L_ARG_CMP_ARG_BRANCH,
      &&L_PUSH_LOCAL_LENT, &&L_LOCAL_ADD_ELEMENT_2D, &&L_LOOP_ADD_ELEMENT_2D, &&L_LOOP_ARITH_TO_ELEMENT_2D,
      &&L_TEXT_CONST_COMPARE, &&L_CALL_TEXT_INTO, &&L_RETURN_ARGUMENT, &&L_LOOP_TO_VAR_ELEMENT,
      &&L_LOOP_ADD_VAR_ELEMENT, &&L_SCAN_VAR_ELEMENT, &&L_CALL_TEXT_INTO_VAR, &&L_VAR_TEXT_CONST_COMPARE,
      &&L_PUSH_VAR_LENT,
      &&L_LOCALS_MOD_BRANCH, &&L_LOCAL_ADD_ARITH, &&L_LOCAL_CMP_CONST, &&L_LOCAL_CMP_LOCAL, &&L_CALL_LOCALS,
      &&L_LOOP_MOD_ADD, &&L_ARG_TEST_RETURN, &&L_PUSH_ARGUMENTS_TWO, &&L_FIELD_CMP_BRANCH, &&L_PUSH_STRING_LENT, &&L_PUSH_VAR_TEXT, &&L_ADD_VAR_TEXT,
      &&L_CALL_THREE_REALS, &&L_CALL_FOUR_REALS,
      &&L_DUP_TEXT_CONST_COMPARE, &&L_TEXT_CASE_BRANCH,
      &&L_PUSH_ELEMENT_CASES, &&L_B_POPZ, &&L_LOCAL_MOD_INDEX, &&L_CONST_REAL_ARITH,
      &&L_PUSH_ARGUMENT_ARITH, &&L_ARRAY_LENGTH,
      &&L_LOCAL_ID_PUSH_VAR, &&L_LOCAL_ID_POP_VAR, &&L_CALL_FORM, &&L_LOCAL_COPY, &&L_LOCAL_NEGATE,
      &&L_CALL_REALS_FORM, &&L_LOOP_ADD_ARITH, &&L_PUSH_ARGUMENT_LOCAL,
      &&L_CONST_REALS_TWO, &&L_LOAD_CONST_ELEMENT, &&L_ARGUMENT_TO_LOCAL,
      &&L_CONST_ELEMENTS_COMPARE, &&L_PUSH_ARGUMENT_AT, &&L_PUSH_ARGUMENT_COUNT,
      &&L_ARGUMENT_ALIAS, &&L_CALL_SCRIPT_INDEX, &&L_CONST_ELEMENTS_LOGIC,
      &&L_LOAD_ELEMENTS_TWO, &&L_CALL_IN_PLACE, &&L_CALL_BY_NAME,
      &&L_CALL_BY_ELEMENT_NAME, &&L_RETURN_REAL, &&L_BOOL_BRANCH,
      &&L_ARGUMENT_COUNT_COMPARE, &&L_ARGUMENT_AT_COMPARE,
      &&L_LOAD_ARGUMENT_ELEMENT, &&L_ARGUMENT_ELEMENTS_LOGIC,
      &&L_LOAD_ARGUMENT_AT_LOCAL, &&L_CALL_BUILTIN_DROPPED, &&L_LOCAL_ADD_FIELD,
      &&L_CALL_FORM_OF_LOCAL, &&L_CALL_FORM_OVER_VALUE,
      &&L_LOOP_ADD_ARGUMENT_ELEMENT, &&L_ARGUMENT_ELEMENT_BRANCH, &&L_ARGUMENT_LENGTH,
      &&L_ARGUMENT_ELEMENT_TO_LOCAL, &&L_VAR_STEP, &&L_VAR_ARITH_VAR, &&L_FIELD_ADD_VAR,
      &&L_POP_LOCAL_CMP_BRANCH, &&L_CALL_OF_REALS, &&L_POP_LOCAL_EQ_BRANCH,
      &&L_MOD_ELEMENT_CASES, &&L_CALL_LENT_TEXT,
      &&L_LOCAL_LT_LOCAL_BRANCH, &&L_LOCAL_LE_LOCAL_BRANCH, &&L_LOCAL_GE_LOCAL_BRANCH, &&L_LOCAL_GT_LOCAL_BRANCH,
      &&L_FIELD_ADD_ARG, &&L_RETURN_FIELD, &&L_CALL_FORM_OF_LOCAL_BRANCH,
      &&L_ARGUMENT_ABOVE_GUARDED, &&L_ARGUMENT_EQUAL_GUARDED};
  // One label for each kind, in the kinds' order: a kind without its label would jump to null.
  static_assert(sizeof(normal) / sizeof(normal[0]) == K_COUNT);
  static const void* debugTable[K_COUNT];
  if (!debugTable[0])
    for (const void*& entry : debugTable) entry = &&L_DEBUG;
  const void* const* table = stepping() ? debugTable : normal;
  SValue returned{};
  double computed = 0;
  VMCallTarget* callTarget = nullptr;  // the script call's, from its first instruction to its entry
  const VMOp* calleeStart = nullptr;   // where an in-place call's callee begins (its first op or further)

#define DISPATCH() goto* table[op->kind]
#define NEXT() \
  do {         \
    ++op;      \
    DISPATCH(); \
  } while (0)
#define JUMP(index)         \
  do {                      \
    op = ops + (index);     \
    DISPATCH();             \
  } while (0)
#define COUNT_BRANCH()                                                 \
  do {                                                                 \
    if ((++gVM.branches & 4095u) == 0) {                               \
      cx->pc = op->pc;                                                 \
      pumpMessages();                                                  \
      gVM.running = cx;                                                \
      if (gVM.stopRequested) FAIL();                                   \
      table = (stepping() || rearm) ? debugTable : normal;             \
    }                                                                  \
  } while (0)
#define FAIL() goto abort
// Counts the branch at op and takes it when truth (a bool already decided) is its sense: a bt jumps on true.
#define TAKE_BRANCH(truth)                        \
  do {                                            \
    COUNT_BRANCH();                               \
    if ((truth) == (op->kind == K_BT)) JUMP(op->a); \
    NEXT();                                       \
  } while (0)
  DISPATCH();

L_DEBUG:
  // A text lent to a call that runs unfused is the copy the push makes for it then.
  if (op->kind == K_CALL_LENT_TEXT && sp->v.kind == VM_KIND_LENT) copyLentArgument(cx, sp);
  if (rearm) {
    rearm = false;
    VM_ArmBreakpoints();
  }
  if (stepping() && stepStops(cx, op)) rearm = true;
  table = (stepping() || rearm) ? debugTable : normal;
  // While stepping, fused forms run as their single instructions.
  goto* normal[VM_UnfusedKind(op)];

#include "engine/code/Code_Interpreter_LoopCounted.inc"

#include "engine/code/Code_Interpreter_LoopElements.inc"

#include "engine/code/Code_Interpreter_LoopVariables.inc"

#include "engine/code/Code_Interpreter_LoopArithmetic.inc"

#include "engine/code/Code_Interpreter_LoopCalls.inc"

L_CASE_BRANCH: {
  if (Value_Kind(&sp->v) != KIND_REAL) goto L_DUP;
  // The case tests of a switch follow one another: they run here at once, or where their count reaches
  // the messages' turn one after the other, each counted as its branch, until one is taken, the tests end
  // or the debugger's table takes over.
  const double value = sp->v.value.real;
  if (const VMOp* next = realCasesNext(value, op, ops)) JUMP(next - ops);
  do {
    bool truth = std::fabs(value - op->x.d) < MathEpsilon;
    op += 3;
    COUNT_BRANCH();
    if (truth) JUMP(op->a);
    ++op;
  } while (op->kind == K_CASE_BRANCH && table == normal);
  DISPATCH();
}

L_TEXT_CASE_BRANCH: {
  // The text cases of a switch, tested as one instruction (op[1]: a case's text, op[3]: its bt), their
  // branches counted at once unless the count reaches the messages' turn, which the single ones take.
  const VMOp* next = Value_Kind(&sp->v) == KIND_STRING ? textCasesNext(sp->v.value.text, op, ops) : nullptr;
  if (!next) goto L_DUP;
  op = next;
  DISPATCH();
}

L_PUSH_ELEMENT_CASES: {
  const VMOp* next = elementCasesNext(cached(base, op->b), sp->i, op + 1, ops);
  if (!next) goto L_PUSH_LOCAL;
  sp += (op->flags & VM_FLAG_TARGET_SKIPPED) ? 1 : 0;
  sp->v.kind = KIND_REAL;
  sp->v.value.real = 0;
  op = next;
  DISPATCH();
}

L_MOD_ELEMENT_CASES: {
  // The local's mod (op[1]) goes straight to the tests of the element (op[5]: its push), and the real that
  // stands for the element takes the target's slot, which that push would have dropped.
  const SValue* slot = cached(base, op[1].b);
  const VMOp* cases = op + 5;
  const VMOp* next = slot && Value_Kind(slot) == KIND_REAL
                         ? elementCasesNext(cached(base, cases->b), modIndexOf(slot->value.real, op[2].x.i), cases + 1, ops)
                         : nullptr;
  if (!next) goto L_PUSH_CONST;
  --sp;
  sp->v.kind = KIND_REAL;
  sp->v.value.real = 0;
  op = next;
  DISPATCH();
}

L_CONST_CMP_BRANCH: {
  if (Value_Kind(&sp->v) != KIND_REAL) goto L_PUSH_CONST;
  bool truth = compareReal(op->t2, sp->v.value.real - op->x.i);
  ++sp;
  op += 2;
  TAKE_BRANCH(truth);
}

L_FIELD_CMP_BRANCH: {
  // The field's push and the branch on its comparison after it, as the two leave it (t1: the test).
  CInstance* instance = op->b == SCOPE_OTHER ? cx->other : cx->self;
  if (!instance) goto L_PUSH_FLOAT_FIELD;
  ArrayIndexError.failed = false;
  double diff = static_cast<double>(floatField(instance, op->x.i)) - op[1].x.i;
  uint32_t test = op->t1;
  op += 3;
  COUNT_BRANCH();
  // The two common tests each beside its own branch.
  if (test == VM_FIELD_TEST_ABOVE) {
    if (!(diff > MathEpsilon)) JUMP(op->a);
  } else if (test == VM_FIELD_TEST_BELOW) {
    if (!(diff < -MathEpsilon)) JUMP(op->a);
  } else if (compareReal(op[-2].t2, diff) == (op->kind == K_BT)) {
    JUMP(op->a);
  }
  NEXT();
}

L_B:
  COUNT_BRANCH();
  JUMP(op->a);

L_B_POPZ:
  // The single ones take a value that owns a block, and the count that reaches the messages' turn.
  if ((op->t1 == VM_TYPE_VARIABLE && !ownsNothing(Value_Kind(&sp->v))) || ((gVM.branches + 1) & 4095u) == 0) goto L_B;
  ++gVM.branches;
  ++sp;
  JUMP(op->a + 1);

L_BT: {
  COUNT_BRANCH();
  int32_t value = (sp++)->i;
  if (value != 0) JUMP(op->a);
  NEXT();
}

L_BF: {
  COUNT_BRANCH();
  int32_t value = (sp++)->i;
  if (value == 0) JUMP(op->a);
  NEXT();
}

L_PUSHENV: {
  int32_t target = sp->i;
  if (target == SCOPE_OTHER) {
    // Other visited in place, the most common `with`: its record is made here.
    sp = enterOther(cx, sp);
    NEXT();
  }
  bool skip = false;
  cx->pc = op->pc;
  VMSlot* top = sp + 1;
  if (!beginWith(cx, target, top, &skip)) FAIL();
  sp = top;
  if (skip) JUMP(op->a);
  NEXT();
}

L_POPENV:
  if (nextInBlock(cx, sp)) JUMP(op->a);
  if (!leavesInPlace(cx, sp) && nextWith(cx, sp)) JUMP(op->a);
  sp += 2;
  NEXT();

L_POPENV_BREAK:
  endWith(cx, sp);
  sp += 2;
  NEXT();

L_BREAKPOINT:
  cx->pc = op->pc;
  VM_BreakpointStop(cx);
  gVM.running = cx;
  // A break word of the code itself (no breakpoint behind it) only stops.
  if (op->kind == K_BREAKPOINT) NEXT();
  rearm = true;
  table = debugTable;
  goto* normal[op->kind];

L_INDEX_CHECK:
  if (sp->i < 0 || sp->i > VALUE_ARRAY_ROW_STRIDE - 1) {
    cx->pc = op->pc;
    if (sp->i < 0) VM_Error(cx, "Array index must be +'ve");
    else VM_Error(cx, "Array index must be < %d", VALUE_ARRAY_ROW_STRIDE);
    FAIL();
  }
  NEXT();

L_NOP:
  NEXT();

L_ARGUMENT_ALIAS:
  // A local that only reads elements of the argument reads them in the argument's slot.
  cached(base, op[1].b) = &gVM.arguments->slots[op->x.i];
  op += 2;
  DISPATCH();

L_ERROR:
  cx->pc = op->pc;
  VM_Error(cx, "%s", VM_ErrorMessage(op->a));
  FAIL();

abort:
  unwind(VM_ProgramOfOps(ops), op, sp, base);

done:
  if (rearm) VM_ArmBreakpoints();
  if (gVM.kept.held) [[unlikely]] freeKeptTexts(&gVM.kept);
  if (cx->locals) VM_ReleaseLocals();
  cx->arguments->count = savedArgumentCount;
  leaveLevel();
  return true;

#undef DISPATCH
#undef NEXT
#undef JUMP
#undef COUNT_BRANCH
#undef FAIL
#undef TAKE_BRANCH
}

}  // namespace vmloop

using namespace vmloop;

void VM_Interpret(VMExecContext* context, SValue* result) {
  if (!context || !context->bytecode) return;
  if (gVM.nesting == 0) gVM.stopRequested = false;
  if (gVM.nesting >= kMaxNestedExecutions) {
    Dialogs_MessageBox(context->name ? context->name : "", "Stack overflow...");
    return;
  }
  context->code = context->bytecode->data;
  context->codeSize = context->bytecode->size;
  Machine& machine = gVM.machines[gVM.nesting++];
  machine.enter(gVM.running);
  gVM.running = context;
  machine.RunOther(context, result);
}

namespace {

// A run of a code that the entry leaves to the general path: profiled, traced, not decoded yet, refused
// or nested too deep.
[[gnu::noinline]] bool execCodeApart(CInstance* self, CInstance* other, const CCode* code, SValue* result) {
  bool profiled = ProfilerActive();
  if (profiled) CProfiler::Enter(kProfileCode, code->codeIndex);
  VM_Exec(code->name, self, other, code->bytecode, result, code->debugInfo, code->text);
  if (profiled && ProfilerActive()) CProfiler::Leave();
  return true;
}

// Sets every field of a fresh context by name: a cleared whole would be one long string store on each
// entry. code and codeSize stay empty until the decoded form is known.
inline void startContext(VMExecContext* cx, const char* name, CInstance* self, CInstance* other, VMBuffer* bytecode,
                         VMBuffer* debugInfo, const char* text) {
  cx->stackBase = nullptr;
  cx->locals = nullptr;
  cx->self = self;
  cx->other = other;
  cx->code = nullptr;
  cx->frame = nullptr;
  cx->bytecode = bytecode;
  cx->name = name;
  cx->debugInfo = debugInfo;
  cx->text = text;
  cx->stackSize = 0;
  cx->pc = 0;
  cx->depth = 0;
  cx->codeSize = 0;
  cx->namedDepth = 0;
}

// The run of program decoded from code's bytecode at the level of nesting, in the context the level's
// machine keeps. The machine puts the running execution and the nesting back at the end, so that the
// run is the last thing done here.
[[gnu::always_inline]] inline bool runAtLevel(CInstance* self, CInstance* other, const CCode* code, SValue* result,
                                              VMProgram* program, int32_t nesting) {
  // The fields the loop sets at its start (its stack, frames, depths, pc and locals) are left to it.
  Machine& machine = gVM.machines[nesting];
  VMExecContext& context = *machine.ownContext();
  VMBuffer* bytecode = code->bytecode;
  context.self = self;
  context.other = other;
  context.bytecode = bytecode;
  context.name = code->name;
  context.debugInfo = code->debugInfo;
  context.text = code->text;
  context.code = bytecode->data;
  context.codeSize = bytecode->size;
  machine.enter(gVM.running);
  gVM.running = &context;
  gVM.nesting = nesting + 1;
  return machine.Run(result, program);
}

// The entry's way when self's list is not the one asked for last and the world does not keep it in
// place (or its words moved): asked of the world, then run.
[[gnu::noinline]] bool runAskingList(CInstance* self, CInstance* other, const CCode* code, SValue* result) {
  uint64_t changes = CVariableList::Changes();
  if (CVariableList* list = vmloop::storedList(self, changes)) {
    gVM.listOwner = self;
    gVM.ownerList = list;
    gVM.listChanges = changes;
  } else if (CVariableList* asked = Variable_Hooks().variableList(self)) {
    gVM.listOwner = self;
    gVM.ownerList = asked;
    gVM.listChanges = CVariableList::Changes();
  }
  return runAtLevel(self, other, code, result, code->bytecode->program, gVM.nesting);
}

}  // namespace

// Every call the fast way makes is its last: nothing of the caller's registers is kept across it.
bool VM_ExecCode(CInstance* self, CInstance* other, const CCode* code, SValue* result) {
  *gVM.errorFlag = false;
  VMProgram* program = code->bytecode->program;
  int32_t nesting = gVM.nesting;
  if (*gVM.profiling || *gVM.watchers || !program || program->refused || nesting >= kMaxNestedExecutions)
      [[unlikely]]
    return execCodeApart(self, other, code, result);
  if (nesting == 0) gVM.stopRequested = false;
  if (program->selfVariables && self) {
    uint64_t changes = CVariableList::Changes();
    if (self != gVM.listOwner || changes != gVM.listChanges) {
      // The world's words as they were read last and the list in place: the list taken at once.
      CVariableList* list = nullptr;
      if (changes != gVM.fieldChanges || !gVM.listField ||
          !(list = *reinterpret_cast<CVariableList* const*>(reinterpret_cast<const char*>(self) + gVM.listField)))
          [[unlikely]]
        return runAskingList(self, other, code, result);
      gVM.listOwner = self;
      gVM.ownerList = list;
      gVM.listChanges = changes;
    }
  }
  return runAtLevel(self, other, code, result, program, nesting);
}

void VM_Exec(const char* name, CInstance* self, CInstance* other, VMBuffer* bytecode, SValue* result,
             VMBuffer* debugInfo, const char* text) {
  if (Runner_Settings().callTrace) DebugConsole->Output("script = %s\n", name ? name : "");
  VMExecContext context;
  startContext(&context, name, self, other, bytecode, debugInfo, text);
  VM_Interpret(&context, result);
}
