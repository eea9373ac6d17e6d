// The way back from the decoder's fused forms to the single instructions they start with, which the
// debugger runs: a breakpoint or a pending step sees every instruction of the code as written.
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/core/VarStore/Variable_Scope.h"

// Maps a decoded slot to the kind of the first single instruction it stands for, without changing
// the slot. Where a push has a number form and a text form, the choice comes from an operand of
// the slot or from the add instruction further along, so op must point into the program's array
// and not at a lone copy. None of the kinds it returns from a case is itself a case, so a second
// pass leaves the result as it is.
uint8_t VM_UnfusedKind(const VMOp* op) {
  switch (op->kind) {
    case K_LOCAL_ADD_LOCAL:
    case K_LOOP_ADD_LOCAL:
    case K_LOCAL_ADD_FIELD:
      // A nonzero t1 picks the text form of the push, zero the plain one.
      return op->t1 ? K_PUSH_LOCAL_TEXT : K_PUSH_LOCAL;
    case K_LOCAL_ADD_ELEMENT:
    case K_LOOP_ADD_ELEMENT:
      // These forms don't look at t1: the kind of the add five slots on tells whether text is
      // being added. VM_Unfuse walks upward, so while it handles slot 20, slot 25 still has the
      // kind it was decoded with.
      return op[5].kind == K_ADD_TEXT ? K_PUSH_LOCAL_TEXT : K_PUSH_LOCAL;
    case K_LOCAL_ADD_ELEMENT_2D:
    case K_LOOP_ADD_ELEMENT_2D:
      // Two subscripts make the sequence longer, so the deciding add stands ten slots on instead
      // of five.
      return op[10].kind == K_ADD_TEXT ? K_PUSH_LOCAL_TEXT : K_PUSH_LOCAL;
    case K_LOOP_ARITH_TO_ELEMENT_2D:
    case K_LOOP_TO_VAR_ELEMENT:
      return K_PUSH_LOCAL;
    case K_LOOP_ADD_VAR_ELEMENT:
    case K_LOOP_ADD_ARGUMENT_ELEMENT:
      return op[5].kind == K_ADD_TEXT ? K_PUSH_LOCAL_TEXT : K_PUSH_LOCAL;
    case K_LOCAL_ADD_CONST:
    case K_LOCAL_CMP_BRANCH:
    case K_LOCAL_STEP_LOOP:
    case K_LOCAL_STEP_LOOP_LT:
    case K_LOCAL_STEP_LOOP_LOCAL:
    case K_LOCAL_CMP_LOCAL_BRANCH:
    case K_LOCAL_LT_LOCAL_BRANCH:
    case K_LOCAL_LE_LOCAL_BRANCH:
    case K_LOCAL_GE_LOCAL_BRANCH:
    case K_LOCAL_GT_LOCAL_BRANCH:
    case K_LOCAL_PLUS_CONST:
    case K_LOCAL_TIMES_CONST:
    case K_LOCAL_TO_ELEMENT:
    case K_LOOP_TO_ELEMENT:
    case K_LOCAL_LOCAL_ARITH:
    case K_LOCAL_ARITH:
    case K_LOCALS_MOD_BRANCH:
    case K_LOOP_MOD_ADD:
    case K_LOCAL_CMP_CONST:
    case K_LOCAL_CMP_LOCAL:
    case K_CALL_LOCALS:
    case K_CALL_THREE_REALS:
    case K_CALL_FOUR_REALS:
      // No operand is consulted for this group: each of these forms goes back to the plain push of
      // a local, never to the text push.
      return K_PUSH_LOCAL;
    case K_LOCAL_ADD_ARITH:
    case K_LOOP_ADD_ARITH:
      return op->t1 ? K_PUSH_LOCAL_TEXT : K_PUSH_LOCAL;
    case K_LOAD_ELEMENT:
    case K_LOAD_ELEMENTS_TWO:
    case K_LOAD_CONST_ELEMENT:
    case K_CONST_ELEMENTS_COMPARE:
    case K_CALL_BY_ELEMENT_NAME:
    case K_CONST_ELEMENTS_LOGIC:
    case K_STORE_ELEMENT:
    case K_CONST_ADD:
    case K_CONST_SUB:
    case K_CONST_MUL:
    case K_CONST_MOD:
    case K_CONST_REAL_ARITH:
    case K_CONST_COMPARE:
    case K_PUSH_ARGUMENT_AT:
    case K_ARGUMENT_AT_COMPARE:
    case K_LOAD_ARGUMENT_ELEMENT:
    case K_LOAD_ARGUMENT_AT_LOCAL:
    case K_ARGUMENT_ELEMENT_BRANCH:
    case K_ARGUMENT_ELEMENT_TO_LOCAL:
    case K_ARGUMENT_ELEMENTS_LOGIC:
    case K_REPEAT_STEP:
      return K_PUSH_CONST;
    case K_CASE_BRANCH:
      return K_DUP;
    case K_CONST_CMP_BRANCH:
    case K_CONST_REAL:
    case K_RETURN_REAL:
    case K_CONST_REALS_TWO:
    case K_LOAD_VAR_ELEMENT:
    case K_SCAN_VAR_ELEMENT:
    case K_STORE_VAR_ELEMENT:
    case K_LOAD_ELEMENT_2D:
    case K_STORE_ELEMENT_2D:
    case K_LOAD_GRID:
    case K_STORE_GRID:
      return K_PUSH_CONST;
    case K_ARG_ADD_CONST:
    case K_ARG_CMP_BRANCH:
    case K_ARG_CMP_BRANCH_LT:
    case K_ARG_ARITH:
    case K_ARG_CMP_ARG_BRANCH:
    case K_RETURN_ARGUMENT:
    case K_ARG_TEST_RETURN:
    case K_PUSH_ARGUMENTS_TWO:
    case K_PUSH_ARGUMENT_ARITH:
    case K_PUSH_ARGUMENT_LOCAL:
    case K_ARGUMENT_TO_LOCAL:
    case K_ARGUMENT_ALIAS:
      return K_PUSH_ARGUMENT;
    case K_LOCAL_APPEND_TEXT:
      return K_PUSH_LOCAL_TEXT;
    case K_PUSH_LOCAL_LENT:
    case K_PUSH_ELEMENT_CASES:
    case K_CALL_FORM_OF_LOCAL:
    case K_CALL_FORM_OVER_VALUE:
    case K_CALL_FORM_OF_LOCAL_BRANCH:
      return K_PUSH_LOCAL;
    case K_TEXT_CONST_COMPARE:
    case K_PUSH_STRING_LENT:
      return K_PUSH_STRING;
    case K_MOD_ELEMENT_CASES:
      return K_PUSH_CONST;
    case K_CALL_TEXT_INTO:
    case K_CALL_BUILTIN_DROPPED:
      return K_CALL_BUILTIN;
    case K_CALL_TEXT_INTO_VAR:
    case K_CALL_REALS_FORM:
    case K_CALL_SCRIPT_INDEX:
    case K_CALL_BY_NAME:
      return K_CALL_BUILTIN;
    case K_CALL_FORM:
    case K_CALL_IN_PLACE:
    case K_CALL_OF_REALS:
    case K_CALL_LENT_TEXT:
      return K_CALL_SCRIPT;
    case K_VAR_TEXT_CONST_COMPARE:
    case K_PUSH_ARGUMENT_COUNT:
    case K_ARGUMENT_COUNT_COMPARE:
    case K_ARGUMENT_ABOVE_GUARDED:
    case K_ARGUMENT_EQUAL_GUARDED:
    case K_VAR_STEP:
    case K_VAR_ARITH_VAR:
      return K_PUSH_VAR;
    case K_DUP_TEXT_CONST_COMPARE:
    case K_TEXT_CASE_BRANCH:
      return K_DUP;
    case K_B_POPZ:
      return K_B;
    case K_BOOL_BRANCH:
      return K_BOOL_BINARY;
    case K_LOCAL_MOD_INDEX:
    case K_LOCAL_ID_PUSH_VAR:
    case K_LOCAL_ID_POP_VAR:
    case K_LOCAL_COPY:
    case K_LOCAL_NEGATE:
      return K_PUSH_LOCAL;
    case K_FIELD_CMP_BRANCH:
    case K_FIELD_ADD_VAR:
    case K_FIELD_ADD_ARG:
    case K_RETURN_FIELD:
      return K_PUSH_FLOAT_FIELD;
    case K_POP_LOCAL_CMP_BRANCH:
    case K_POP_LOCAL_EQ_BRANCH:
      return K_POP_LOCAL;
    case K_PUSH_VAR_LENT:
      // The scope in b picks between the two variable pushes, since globals have a push kind of
      // their own.
      return op->b == SCOPE_GLOBAL ? K_PUSH_GLOBAL : K_PUSH_VAR;
    case K_PUSH_VAR_TEXT:
      return op->b == SCOPE_GLOBAL ? K_PUSH_GLOBAL : K_PUSH_VAR;
    case K_ARGUMENT_LENGTH:
      return K_PUSH_ARGUMENT;
    case K_ARRAY_LENGTH:
      // The low bit of t2 is tested before the scope. With t2 = 1 the result is K_PUSH_LOCAL
      // whatever b holds; with t2 = 2 the bit is clear and b decides between global and variable.
      return (op->t2 & 1) ? K_PUSH_LOCAL : op->b == SCOPE_GLOBAL ? K_PUSH_GLOBAL : K_PUSH_VAR;
    default:
      // A kind without a case is already single and comes back unchanged. A new fused kind needs a
      // case above, or it would stay fused under the debugger.
      return op->kind;
  }
}

// Rewrites the program in place, one slot at a time, and keeps the number and position of the
// slots. Only the kind, an argument's lent mark in t2 and one flag bit change; the fused forms are
// not kept, so nothing here can bring them back.
void VM_Unfuse(VMProgram* program) {
  if (!program || !program->ops) return;
  // The program owns its plan and lives on after this, so the pointer is cleared with the delete
  // to keep it from dangling. Setting realPlanAsked along with the null pointer records the
  // question as settled, with no plan as the answer.
  delete program->realPlan;
  program->realPlan = nullptr;
  program->realPlanAsked = true;
  // Every slot is visited, not just the heads of fused sequences, because a slot inside one
  // sequence can carry a fused kind of its own.
  for (int32_t i = 0; i < program->count; ++i) {
    VMOp& op = program->ops[i];
    // The kind is replaced before the two tests below, which look at the new kind. A
    // K_ARGUMENT_TO_LOCAL slot, for instance, is K_PUSH_ARGUMENT by then and has its t2 checked
    // too. Clearing t2 any earlier would take away the bit that K_ARRAY_LENGTH is resolved by.
    op.kind = VM_UnfusedKind(&op);
    // An argument's push copies its text again, as the other lent pushes do unfused.
    if (op.kind == K_PUSH_ARGUMENT && op.t2 == VM_ARGUMENT_LENT) op.t2 = 0;
    // Only the lent-element bit is taken out; the other flags of the push stay. The cast brings
    // the complement, which is computed as an int, back to the width of the flags.
    if (op.kind == K_PUSH_LOCAL || op.kind == K_PUSH_VAR) op.flags &= static_cast<uint8_t>(~VM_FLAG_LENT_ELEMENT);
  }
}
