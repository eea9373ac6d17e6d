// The decoder's passes over a checked code: each turns a run of instructions the loop would dispatch one
// by one into a fused form that does their work at once (falling back to the first instruction's own
// form where a value is not of the kind it expects), and the way back to the single forms for the
// debugger.
#include <cmath>
#include <cstring>
#include <memory_resource>
#include <vector>

#include "engine/code/Code.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_Decode_Fuser_Internal.h"
#include "engine/code/Code_Function.h"

namespace code_decode {

void Fuser::Run() {
  // Instructions no path reaches never run; they keep their decoded form. No pass changes a branch, so
  // the instructions branches land on are found once for all of them.
  m_entered = branchTargets(m_kinds);
  markArgumentReads();
  markLocalArrays();
  markAppends();
  markFusions();
  markConstantOperands();
  markLoops();
  markReturnsAndWith();
  markConstantValues();
  markOperandArithmetic();
  markFloatReads();
  markPlainStores();
  markStoresIntoVariables();
  markRealCalls();
  markGrids(m_entered);
  markLentArguments(m_entered);
  markTextComparisons(m_entered);
  markTextStores();
  markLocalArithmeticTests();
  markVariableAppends(m_entered);
  markArgumentTestReturns();
  markFieldBranches(m_entered);
  markStoresIntoPositions();
  numberCalls();
  markThreeRealCalls();
  markSelfVariables();
  markBreakDrops();
  markModIndices();
  markArrayLengths();
  markLocalCopies();
  markIdAccesses(m_entered);
  markArgumentLocalPushes();
  markConstantChains();
  markStoresIntoLocals();
  markRealsFormCalls();
  markConstantIndexReads();
  markArgumentElementLogic();
  markElementArgumentPairs();
  markElementComparisons();
  markElementCopies();
  markScriptRunsByIndex();
  markSelfByNameCalls();
  markLogicBranches();
  markArgumentComparisons();
  markFieldSums();
  markDroppedCalls();
  markFormLoops();
  markFormCallsOfLocals();
  markVariableSteps();
  markVariableArithmetic();
  markFieldSumsOfVariables();
  markStoredTests();
  markModElementCases();
  markFieldSumsOfArguments();
  markReturnedFields();
}

std::vector<bool> Fuser::branchTargets(uint64_t (&kinds)[4]) const {
  std::vector<bool> entered(static_cast<size_t>(m_program->count) + 1, false);
  uint64_t words[4] = {};
  for (int32_t i = 0; i < m_program->count; ++i) {
    const VMOp& op = m_program->ops[i];
    words[op.kind >> 6] |= uint64_t{1} << (op.kind & 63);
    bool branch = op.kind == K_B || op.kind == K_BT || op.kind == K_BF || op.kind == K_PUSHENV || op.kind == K_POPENV;
    if (branch && op.a >= 0 && op.a <= m_program->count) entered[static_cast<size_t>(op.a)] = true;
  }
  for (int32_t k = 0; k < 4; ++k) kinds[k] = words[k];
  return entered;
}

void Fuser::markLocalArrays() {
  VMOp* ops = m_program->ops;
  const std::vector<bool>& entered = m_entered;
  for (int32_t k = 0; k < m_program->count; ++k) {
    VMOp& op = ops[k];
    bool push = op.kind == K_PUSH_VAR, pop = op.kind == K_POP_VAR && op.t1 == VM_TYPE_VARIABLE;
    if ((!push && !pop) || !m_states[k] || op.a < VARIABLE_LIST_MIN_ID) continue;
    if (op.flags != (VM_FLAG_INDEX | VM_FLAG_TARGET_POPPED)) continue;
    size_t size = m_states[k]->size();
    if (size < 2 || !holdsConstant(k, size - 2, SCOPE_LOCAL, entered)) continue;
    op.kind = push ? K_PUSH_LOCAL : K_POP_LOCAL;
    op.flags = VM_FLAG_INDEX | VM_FLAG_TARGET_SKIPPED;
    m_readsLocalElements = m_readsLocalElements || push;
    op.b = localSlot(op.a);
  }
}

void Fuser::markAppends() {
  if (!hasLocals()) return;  // an append pushes and pops a local
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i < m_program->count; ++i) {
    const VMOp& push = ops[i];
    if (push.kind != K_PUSH_LOCAL || (push.flags & VM_FLAG_INDEX) || !m_states[i]) continue;
    size_t depth = m_states[i]->size();
    for (int32_t k = i + 1; k + 1 < m_program->count && k - i <= 64; ++k) {
      const VMOp& op = ops[k];
      if (!m_states[k] || m_states[k]->size() < depth + 1 || (k > i + 1 && m_states[k]->size() < depth + 2)) break;
      if (k > i + 1 && m_states[k]->size() == depth + 2 && (op.kind == K_BINARY || op.kind == K_ADD_VV) &&
          op.a == static_cast<int32_t>(VM_ADD) && op.t2 == VM_TYPE_VARIABLE) {
        const VMOp& pop = ops[k + 1];
        if (pop.kind == K_POP_LOCAL && pop.a == push.a && !(pop.flags & VM_FLAG_INDEX) && m_states[k + 1] &&
            m_states[k + 1]->size() == depth + 1) {
          ops[i].kind = K_PUSH_LOCAL_TEXT;
          ops[k].kind = K_ADD_TEXT;
          ops[k].b = push.b;
        }
        break;
      }
      bool plain = op.kind == K_PUSH_CONST || op.kind == K_PUSH_STRING || op.kind == K_PUSH_LOCAL ||
                   op.kind == K_PUSH_GLOBAL || op.kind == K_PUSH_VAR || op.kind == K_PUSH_ARGUMENT || op.kind == K_CONV || op.kind == K_CONV_V_B || op.kind == K_CONV_V_I || op.kind == K_CONV_I_V ||
                   op.kind == K_BINARY || op.kind == K_ADD_VV || op.kind == K_ADD_IV || op.kind == K_SUB_IV ||
                   op.kind == K_ADD_II || op.kind == K_COMPARE || op.kind == K_CMP_IV || op.kind == K_CMP_VV || op.kind == K_UNARY ||
                   op.kind == K_CALL_BUILTIN || op.kind == K_CALL_SCRIPT || op.kind == K_CALL_EXTENSION || op.kind == K_NOP ||
                   op.kind == K_INDEX_CHECK;
      if (!plain) break;
    }
  }
}

void Fuser::markFusions() {
  VMOp* ops = m_program->ops;
  auto wholeLocal = [](const VMOp& op) { return op.kind == K_PUSH_LOCAL && !(op.flags & VM_FLAG_INDEX); };
  auto storesBack = [](const VMOp& pop, const VMOp& push) {
    return pop.kind == K_POP_LOCAL && pop.a == push.a && !(pop.flags & VM_FLAG_INDEX) && pop.t2 == VM_TYPE_VARIABLE;
  };
  // Each form of this loop starts with a local, and only code with locals has any.
  for (int32_t i = 0, n = m_program->localCount > 0 ? m_program->count : 0; i + 3 < n; ++i) {
    VMOp& first = ops[i];
    // A local += local that may also append texts keeps that form as its fall-back.
    bool text = first.kind == K_PUSH_LOCAL_TEXT && i + 2 < m_program->count && ops[i + 2].kind == K_ADD_TEXT &&
                ops[i + 1].kind == K_PUSH_LOCAL && !(ops[i + 1].flags & VM_FLAG_INDEX) && ops[i + 2].t1 == VM_TYPE_VARIABLE;
    if (text && m_states[i + 1] && m_states[i + 2] && m_states[i + 3] && storesBack(ops[i + 3], first)) {
      first.kind = K_LOCAL_ADD_LOCAL;
      first.x.bits = 0;
      first.x.i = ops[i + 1].b;
      first.t1 = 1;
      continue;
    }
    if (!wholeLocal(first) || !m_states[i] || !m_states[i + 1] || !m_states[i + 2] || !m_states[i + 3]) continue;
    const VMOp& second = ops[i + 1];
    const VMOp& third = ops[i + 2];
    const VMOp& fourth = ops[i + 3];
    bool intConstant = second.kind == K_PUSH_CONST && second.t1 == VM_TYPE_INT;
    if (intConstant && (third.kind == K_ADD_IV || third.kind == K_SUB_IV) && storesBack(fourth, first)) {
      first.kind = K_LOCAL_ADD_CONST;
      first.x.d = third.kind == K_ADD_IV ? static_cast<double>(second.x.i) : -static_cast<double>(second.x.i);
    } else if (intConstant && third.kind == K_CMP_IV && (fourth.kind == K_BT || fourth.kind == K_BF)) {
      first.kind = K_LOCAL_CMP_BRANCH;
      first.x.d = static_cast<double>(second.x.i);
      first.t2 = static_cast<uint8_t>(third.a);
      first.t1 = fourth.kind == K_BT ? 1 : 0;
    } else if (wholeLocal(second) && third.kind == K_ADD_VV && storesBack(fourth, first)) {
      first.kind = K_LOCAL_ADD_LOCAL;
      first.x.bits = 0;
      first.x.i = second.b;
      first.t1 = 0;
    } else if ((wholeLocal(second) || (second.kind == K_PUSH_ARGUMENT && second.flags == 0)) &&
               third.kind == K_CMP_VV && (fourth.kind == K_BT || fourth.kind == K_BF)) {
      // The other operand: a local's slot, or -1 - N for argumentN.
      first.kind = K_LOCAL_CMP_LOCAL_BRANCH;
      first.x.bits = 0;
      first.x.i = second.kind == K_PUSH_ARGUMENT ? -1 - second.x.i : second.b;
      first.t2 = static_cast<uint8_t>(third.a);
      first.t1 = fourth.kind == K_BT ? 1 : 0;
    }
  }
  for (int32_t i = 0, n = has(K_B) ? m_program->count : 0; i + 4 < n; ++i) {
    const VMOp& back = ops[i + 4];
    if (ops[i].kind != K_LOCAL_ADD_CONST || back.kind != K_B || back.a < 0 || back.a >= m_program->count) continue;
    const VMOp& test = ops[back.a];
    if ((test.kind != K_LOCAL_CMP_BRANCH && test.kind != K_LOCAL_CMP_LOCAL_BRANCH) || test.b != ops[i].b) continue;
    // The test travels with the step (its b keeps only its own target in a).
    if (test.kind == K_LOCAL_CMP_LOCAL_BRANCH) ops[i].kind = K_LOCAL_STEP_LOOP_LOCAL;
    else ops[i].kind = test.t2 == VM_SLT && test.t1 == 0 ? K_LOCAL_STEP_LOOP_LT : K_LOCAL_STEP_LOOP;
    ops[i].t1 = test.t1;
    ops[i].t2 = test.t2;
    ops[i + 4].x = test.x;
    ops[i + 4].b = ops[back.a + 3].a;
  }
  // A branch on two locals by an order takes the kind of its operator, whose label tests it alone (after the
  // steps above, which take such a test as it was made).
  for (int32_t i = 0, n = has(K_CMP_VV) ? m_program->count : 0; i < n; ++i) {
    VMOp& test = ops[i];
    if (test.kind != K_LOCAL_CMP_LOCAL_BRANCH) continue;
    if (test.t2 == VM_SLT) test.kind = K_LOCAL_LT_LOCAL_BRANCH;
    else if (test.t2 == VM_SLE) test.kind = K_LOCAL_LE_LOCAL_BRANCH;
    else if (test.t2 == VM_SGE) test.kind = K_LOCAL_GE_LOCAL_BRANCH;
    else if (test.t2 == VM_SGT) test.kind = K_LOCAL_GT_LOCAL_BRANCH;
  }
  const std::vector<bool>& entered = m_entered;
  for (int32_t i = 0, n = has(K_DUP) ? m_program->count : 0; i + 4 < n; ++i) {
    // The end of a `repeat` turn: count -= constant, and back to the body while the count is not 0.
    const VMOp& sub = ops[i + 1];
    const VMOp& dup = ops[i + 2];
    const VMOp& conv = ops[i + 3];
    if (ops[i].kind != K_PUSH_CONST || ops[i].t1 != VM_TYPE_INT || !m_states[i] || sub.kind != K_BINARY ||
        sub.a != static_cast<int32_t>(VM_SUB) || sub.t1 != VM_TYPE_INT || sub.t2 != VM_TYPE_INT ||
        dup.kind != K_DUP || dup.t1 != VM_TYPE_INT || dup.a != 1 || conv.kind != K_CONV ||
        conv.t1 != VM_TYPE_INT || conv.t2 != VM_TYPE_BOOL || ops[i + 4].kind != K_BT || entered[i + 1] ||
        entered[i + 2] || entered[i + 3] || entered[i + 4])
      continue;
    ops[i].kind = K_REPEAT_STEP;
  }
  for (int32_t i = 0, n = has(K_PUSH_ARGUMENT) ? m_program->count : 0; i + 3 < n; ++i) {
    VMOp& first = ops[i];
    if (first.kind != K_PUSH_ARGUMENT || ops[i + 1].kind != K_PUSH_CONST || ops[i + 1].t1 != VM_TYPE_INT ||
        entered[i + 1] || entered[i + 2] || !m_states[i])
      continue;
    uint8_t third = ops[i + 2].kind;
    if (third == K_ADD_IV || third == K_SUB_IV) {
      first.kind = K_ARG_ADD_CONST;
      // The constant with the operation's sign, in the arithmetic op's word its own form leaves unread.
      double constant = static_cast<double>(ops[i + 1].x.i);
      ops[i + 2].x.d = third == K_ADD_IV ? constant : -constant;
    } else if (third == K_CMP_IV && (ops[i + 3].kind == K_BT || ops[i + 3].kind == K_BF) && !entered[i + 3])
      first.kind = ops[i + 2].a == VM_SLT && ops[i + 3].kind == K_BF ? K_ARG_CMP_BRANCH_LT : K_ARG_CMP_BRANCH;
  }
  for (int32_t i = 0, n = has(K_PUSH_ARGUMENT) ? m_program->count : 0; i + 3 < n; ++i) {
    VMOp& first = ops[i];
    const VMOp& second = ops[i + 1];
    if (first.kind != K_PUSH_ARGUMENT || first.flags != 0 || second.kind != K_PUSH_ARGUMENT || second.flags != 0 ||
        ops[i + 2].kind != K_CMP_VV || (ops[i + 3].kind != K_BT && ops[i + 3].kind != K_BF) || !m_states[i] ||
        entered[i + 1] || entered[i + 2] || entered[i + 3] || !orderingTest(ops[i + 2].a))
      continue;
    first.kind = K_ARG_CMP_ARG_BRANCH;
    orderArgumentComparison(ops[i + 2], first.x.i, second.x.i, ops[i + 3].kind == K_BF);
  }
  // The forms below read a local (as the index, the value or the sum), and only code with locals has any.
  const int32_t withLocals = hasLocals() ? m_program->count : 0;
  for (int32_t i = 0; i + 3 < withLocals; ++i) {
    VMOp& first = ops[i];
    const VMOp& access = ops[i + 3];
    bool scope = first.kind == K_PUSH_CONST && first.t1 == VM_TYPE_INT && first.x.i == SCOPE_LOCAL;
    if (!scope || !wholeLocal(ops[i + 1]) || ops[i + 2].kind != K_CONV_V_I || entered[i + 1] || entered[i + 2] ||
        entered[i + 3] || !m_states[i] || access.flags != (VM_FLAG_INDEX | VM_FLAG_TARGET_SKIPPED))
      continue;
    if (access.kind == K_PUSH_LOCAL) first.kind = K_LOAD_ELEMENT;
    else if (access.kind == K_POP_LOCAL && access.t2 == VM_TYPE_VARIABLE) first.kind = K_STORE_ELEMENT;
    else continue;
    first.a = ops[i + 1].b;
    first.b = access.b;
  }
  for (int32_t i = 0; i + 3 < withLocals; ++i) {
    VMOp& first = ops[i];
    const VMOp& access = ops[i + 3];
    bool scope = first.kind == K_PUSH_CONST && first.t1 == VM_TYPE_INT &&
                 (first.x.i == SCOPE_SELF || first.x.i == SCOPE_OTHER || first.x.i == SCOPE_GLOBAL ||
                  first.x.i == SCOPE_GLOBALVAR);
    if (!scope || !wholeLocal(ops[i + 1]) || ops[i + 2].kind != K_CONV_V_I || entered[i + 1] || entered[i + 2] ||
        entered[i + 3] || !m_states[i] || access.flags != (VM_FLAG_INDEX | VM_FLAG_TARGET_POPPED))
      continue;
    if (access.a < VARIABLE_LIST_MIN_ID) {
      // argumentN[i] of self, other or a globalvar name.
      bool read = access.kind == K_PUSH_VAR && first.x.i != SCOPE_GLOBAL;
      int32_t slot = read ? Code_ArgumentSlotOfVariable(access.a) : -1;
      if (slot < 0) continue;
      first.kind = K_LOAD_ARGUMENT_AT_LOCAL;
      first.a = ops[i + 1].b;
      first.b = slot;
      continue;
    }
    if (access.kind == K_PUSH_VAR) first.kind = K_LOAD_VAR_ELEMENT;
    else if (access.kind == K_POP_VAR && access.t1 == VM_TYPE_VARIABLE && access.t2 == VM_TYPE_VARIABLE)
      first.kind = K_STORE_VAR_ELEMENT;
    else continue;
    first.a = ops[i + 1].b;
    first.t2 = 0;
  }
  for (int32_t i = 0, n = has(K_ADD_II) ? m_program->count : 0; i + 8 < n; ++i) {
    VMOp& first = ops[i];
    const VMOp& stride = ops[i + 3];
    const VMOp& mul = ops[i + 4];
    const VMOp& access = ops[i + 8];
    bool scope = first.kind == K_PUSH_CONST && first.t1 == VM_TYPE_INT && first.x.i == SCOPE_LOCAL;
    if (!scope || !m_states[i] || !wholeLocal(ops[i + 1]) || ops[i + 2].kind != K_CONV_V_I ||
        stride.kind != K_PUSH_CONST || stride.t1 != VM_TYPE_INT || mul.kind != K_BINARY ||
        mul.a != static_cast<int32_t>(VM_MUL) || mul.t1 != VM_TYPE_INT || mul.t2 != VM_TYPE_INT ||
        !wholeLocal(ops[i + 5]) || ops[i + 6].kind != K_CONV_V_I || ops[i + 7].kind != K_ADD_II ||
        access.flags != (VM_FLAG_INDEX | VM_FLAG_TARGET_SKIPPED))
      continue;
    bool landed = false;
    for (int32_t k = i + 1; k <= i + 8; ++k) landed = landed || entered[k];
    if (landed) continue;
    if (access.kind == K_PUSH_LOCAL) first.kind = K_LOAD_ELEMENT_2D;
    else if (access.kind == K_POP_LOCAL && access.t2 == VM_TYPE_VARIABLE) first.kind = K_STORE_ELEMENT_2D;
  }
  // Arithmetic on two whole locals, where no other form took the first push.
  for (int32_t i = 0; i + 2 < withLocals; ++i) {
    VMOp& first = ops[i];
    const VMOp& arith = ops[i + 2];
    if (first.kind != K_PUSH_LOCAL || first.flags != 0 || ops[i + 1].kind != K_PUSH_LOCAL || ops[i + 1].flags != 0 ||
        !m_states[i] || entered[i + 1] || entered[i + 2])
      continue;
    bool vv = (arith.kind == K_ADD_VV || arith.kind == K_BINARY) && arith.t1 == VM_TYPE_VARIABLE &&
              arith.t2 == VM_TYPE_VARIABLE && arith.flags == 0;
    if (!vv || (arith.a != static_cast<int32_t>(VM_ADD) && arith.a != static_cast<int32_t>(VM_SUB) &&
                arith.a != static_cast<int32_t>(VM_MUL)))
      continue;
    first.kind = K_LOCAL_LOCAL_ARITH;
  }
  for (int32_t i = 0; i + 6 < withLocals; ++i) {
    // The add may have been marked to append texts in place (with its push): that stays the fall-back.
    bool text = ops[i].kind == K_PUSH_LOCAL_TEXT && ops[i + 5].kind == K_ADD_TEXT && ops[i + 5].t1 == VM_TYPE_VARIABLE;
    bool add = wholeLocal(ops[i]) && ops[i + 5].kind == K_ADD_VV;
    if ((text || add) && ops[i + 1].kind == K_LOAD_ELEMENT && storesBack(ops[i + 6], ops[i]) && m_states[i])
      ops[i].kind = K_LOCAL_ADD_ELEMENT;
  }
  for (int32_t i = 0, n = has(K_ADD_II) ? m_program->count : 0; i + 11 < n; ++i) {
    // The same on a 2-D element: the push, the nine of the element's load, the add and the pop.
    bool text =
        ops[i].kind == K_PUSH_LOCAL_TEXT && ops[i + 10].kind == K_ADD_TEXT && ops[i + 10].t1 == VM_TYPE_VARIABLE;
    bool add = wholeLocal(ops[i]) && ops[i + 10].kind == K_ADD_VV;
    if ((text || add) && ops[i + 1].kind == K_LOAD_ELEMENT_2D && storesBack(ops[i + 11], ops[i]) && m_states[i])
      ops[i].kind = K_LOCAL_ADD_ELEMENT_2D;
  }
  for (int32_t i = 0; i + 3 < withLocals; ++i) {
    VMOp& first = ops[i];
    const VMOp& add = ops[i + 2];
    if (first.kind != K_PUSH_LOCAL_TEXT || ops[i + 1].kind != K_PUSH_STRING || add.kind != K_ADD_TEXT ||
        add.t1 != VM_TYPE_STRING || add.b != first.b || !storesBack(ops[i + 3], first) || !m_states[i])
      continue;
    first.kind = K_LOCAL_APPEND_TEXT;
    first.x.l = ops[i + 1].x.s ? static_cast<int64_t>(std::strlen(ops[i + 1].x.s)) : 0;
  }
  for (int32_t i = 0; i < m_program->count; ++i) {
    VMOp& op = ops[i];
    if (op.kind != K_BINARY || op.t1 != VM_TYPE_INT || op.t2 != VM_TYPE_VARIABLE) continue;
    if (op.a == static_cast<int32_t>(VM_MUL)) op.kind = K_MUL_IV;
    if (op.a == static_cast<int32_t>(VM_MOD)) op.kind = K_MOD_IV;
  }
  for (int32_t i = 0; i < m_program->count; ++i) {
    VMOp& op = ops[i];
    bool logical = op.a == static_cast<int32_t>(VM_AND) || op.a == static_cast<int32_t>(VM_OR) ||
                   op.a == static_cast<int32_t>(VM_XOR);
    if (op.kind == K_BINARY && logical && op.t1 == VM_TYPE_BOOL && op.t2 == VM_TYPE_BOOL) op.kind = K_BOOL_BINARY;
  }
}

void Fuser::markLocalArithmeticTests() {
  if (m_program->localCount == 0) return;  // every form here starts from a local's
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 7 < m_program->count; ++i) {
    VMOp& first = ops[i];
    const VMOp& mod = ops[i + 3];
    const VMOp& test = ops[i + 5];
    const VMOp& branch = ops[i + 7];
    if (first.kind != K_LOCAL_LOCAL_ARITH || mod.kind != K_CONST_MOD || mod.flags != VM_FLAG_TESTED ||
        test.kind != K_CONST_CMP_BRANCH || (test.t2 != VM_SEQ && test.t2 != VM_SNE) ||
        (branch.kind != K_BT && branch.kind != K_BF))
      continue;
    first.kind = K_LOCALS_MOD_BRANCH;
    first.t1 = static_cast<uint8_t>((test.t2 == VM_SNE ? 1 : 0) | (branch.kind == K_BT ? 2 : 0));
  }
  for (int32_t i = 0; i + 5 < m_program->count; ++i) {
    VMOp& first = ops[i];
    const VMOp& add = ops[i + 4];
    const VMOp& pop = ops[i + 5];
    bool text = first.kind == K_PUSH_LOCAL_TEXT && add.kind == K_ADD_TEXT && add.t1 == VM_TYPE_VARIABLE;
    bool plain = first.kind == K_PUSH_LOCAL && first.flags == 0 && add.kind == K_ADD_VV && add.flags == 0;
    if ((!text && !plain) || ops[i + 1].kind != K_LOCAL_LOCAL_ARITH || !m_states[i] || pop.kind != K_POP_LOCAL ||
        pop.a != first.a || pop.flags != 0 || pop.t2 != VM_TYPE_VARIABLE)
      continue;
    first.kind = K_LOCAL_ADD_ARITH;
    first.t1 = text ? 1 : 0;
  }
  auto wholeLocal = [&](int32_t i) { return ops[i].kind == K_PUSH_LOCAL && ops[i].flags == 0 && m_states[i]; };
  for (int32_t i = 0; i + 2 < m_program->count; ++i) {
    if (!wholeLocal(i)) continue;
    int32_t span = 0;
    if (ops[i + 1].kind == K_CONST_COMPARE && m_states[i + 1]) {
      ops[i].kind = K_LOCAL_CMP_CONST;
      span = 3;
    } else if (wholeLocal(i + 1) && ops[i + 2].kind == K_CMP_VV) {
      ops[i].kind = K_LOCAL_CMP_LOCAL;
      span = 3;
    } else {
      continue;
    }
    const VMOp& logic = ops[i + span];
    ops[i].t1 = i + span < m_program->count && logic.kind == K_BOOL_BINARY ? 1 : 0;
  }
  for (int32_t c = 1; c < m_program->count; ++c) {
    if (ops[c].kind != K_CALL_BUILTIN || !m_states[c]) continue;
    int32_t n = 0;
    while (n < 3 && n < ops[c].b && c - n - 1 >= 0 && wholeLocal(c - n - 1)) ++n;
    if (n < 2) continue;
    ops[c - n].kind = K_CALL_LOCALS;
    ops[c - n].x.bits = 0;
    ops[c - n].x.i = n;
  }
  for (int32_t s = 0; s + 4 < m_program->count; ++s) {
    if (ops[s].kind != K_LOCAL_STEP_LOOP_LT && ops[s].kind != K_LOCAL_STEP_LOOP && ops[s].kind != K_LOCAL_STEP_LOOP_LOCAL)
      continue;
    int32_t body = ops[s + 4].a + 4;  // where the step jumps back to
    // The test's eight ops and the sum's six, then the step; or the sum's six alone, when the sum is none of
    // the locals the turn reads (the loop would refuse it turn after turn).
    if (body >= 0 && body + 14 == s && ops[body].kind == K_LOCALS_MOD_BRANCH && ops[body + 7].a == s &&
        ops[body + 8].kind == K_LOCAL_ADD_ARITH)
      ops[body].kind = K_LOOP_MOD_ADD;
    else if (body >= 0 && body + 6 == s && ops[body].kind == K_LOCAL_ADD_ARITH) {
      const int32_t sum = ops[body].b;
      bool limitIsSum = ops[s].kind == K_LOCAL_STEP_LOOP_LOCAL && ops[s + 4].x.i == sum;
      if (sum != ops[s].b && sum != ops[body + 1].b && sum != ops[body + 2].b && !limitIsSum)
        ops[body].kind = K_LOOP_ADD_ARITH;
    }
  }
}

void Fuser::markLocalCopies() {
  if (!hasLocals()) return;  // every form here pops into a local
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 1 < m_program->count; ++i) {
    const VMOp& push = ops[i];
    const VMOp& pop = ops[i + 1];
    if (push.kind == K_PUSH_LOCAL && push.flags == 0 && m_states[i] && pop.kind == K_POP_LOCAL && pop.flags == 0 &&
        pop.t2 == VM_TYPE_VARIABLE && m_states[i + 1])
      ops[i].kind = K_LOCAL_COPY;
    else if (push.kind == K_PUSH_ARGUMENT && push.flags == 0 && m_states[i] && pop.kind == K_POP_LOCAL &&
             pop.flags == 0 && pop.t2 == VM_TYPE_VARIABLE && m_states[i + 1])
      ops[i].kind = K_ARGUMENT_TO_LOCAL;
  }
  for (int32_t i = 0; i + 2 < m_program->count; ++i) {
    const VMOp& push = ops[i];
    const VMOp& negate = ops[i + 1];
    const VMOp& pop = ops[i + 2];
    if (push.kind == K_PUSH_LOCAL && push.flags == 0 && m_states[i] && negate.kind == K_UNARY &&
        negate.a == static_cast<int32_t>(VM_NEG) && negate.t1 == VM_TYPE_VARIABLE && m_states[i + 1] &&
        pop.kind == K_POP_LOCAL && pop.flags == 0 && pop.t2 == VM_TYPE_VARIABLE && pop.b == push.b && m_states[i + 2])
      ops[i].kind = K_LOCAL_NEGATE;
  }
}

void Fuser::markArgumentLocalPushes() {
  if (!hasLocals()) return;
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 1 < m_program->count; ++i) {
    const VMOp& local = ops[i + 1];
    // An argument whose text is lent to the built-in keeps its own push, which lends it.
    if (ops[i].kind == K_PUSH_ARGUMENT && ops[i].t2 != VM_ARGUMENT_LENT && m_states[i] && local.kind == K_PUSH_LOCAL &&
        local.flags == 0 && m_states[i + 1])
      ops[i].kind = K_PUSH_ARGUMENT_LOCAL;
  }
}

void Fuser::markConstantChains() {
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 2 < m_program->count; ++i) {
    VMOp& first = ops[i];
    const VMOp& next = ops[i + 2];
    if (first.flags != 0 || !m_states[i] || !m_states[i + 2]) continue;
    bool arithmetic = first.kind == K_CONST_ADD || first.kind == K_CONST_SUB || first.kind == K_CONST_MUL ||
                      first.kind == K_CONST_MOD || first.kind == K_CONST_REAL_ARITH;
    // An operation whose result the next constant's add or sub takes, and two constant arguments' pushes.
    if (arithmetic && (next.kind == K_CONST_ADD || next.kind == K_CONST_SUB)) first.flags = VM_FLAG_CHAINED;
    if (first.kind == K_CONST_REAL && next.kind == K_CONST_REAL) first.kind = K_CONST_REALS_TWO;
  }
}

namespace {

// Whether the three comparisons and two logic ops from op are `p[i] < q[j] || (p[i] == q[j] && p[k] < q[l])`
// of two locals p and q (the same two in each comparison).
bool ordersRecords(const VMOp* op) {
  bool locals = op[7].b == op->b && op[14].b == op->b && op[10].b == op[3].b && op[17].b == op[3].b;
  bool fields = op[7].a == op->a && op[10].a == op[3].a;
  bool opcodes = op[6].a == static_cast<int32_t>(VM_SLT) && op[13].a == static_cast<int32_t>(VM_SEQ) &&
                 op[20].a == static_cast<int32_t>(VM_SLT) && op[21].a == static_cast<int32_t>(VM_AND) &&
                 op[22].a == static_cast<int32_t>(VM_OR);
  return locals && fields && opcodes;
}

}  // namespace

void Fuser::markConstantIndexReads() {
  if (!m_readsLocalElements) return;
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 2 < m_program->count; ++i) {
    VMOp& first = ops[i];
    const VMOp& index = ops[i + 1];
    const VMOp& access = ops[i + 2];
    bool scope = first.kind == K_PUSH_CONST && first.t1 == VM_TYPE_INT && first.x.i == SCOPE_LOCAL;
    bool column = index.kind == K_PUSH_CONST && index.t1 == VM_TYPE_INT && index.x.i >= 0 &&
                  index.x.i < VALUE_ARRAY_ROW_STRIDE;
    // A lent element's push keeps its mark for the form to lend it by where it holds a text.
    if (!scope || !column || access.kind != K_PUSH_LOCAL ||
        (access.flags & ~VM_FLAG_LENT_ELEMENT) != (VM_FLAG_INDEX | VM_FLAG_TARGET_SKIPPED) || !m_states[i] || m_entered[i + 1] ||
        m_entered[i + 2])
      continue;
    first.kind = K_LOAD_CONST_ELEMENT;
    first.a = index.x.i;
    first.b = access.b;
  }
  for (int32_t i = 0; i + 6 < m_program->count; ++i) {
    if (ops[i].kind == K_LOAD_CONST_ELEMENT && ops[i + 3].kind == K_LOAD_CONST_ELEMENT && ops[i + 6].kind == K_CMP_VV &&
        !m_entered[i + 3] && !m_entered[i + 6])
      ops[i].kind = K_CONST_ELEMENTS_COMPARE;
  }
  // Three such comparisons combined by the two logic ops right after them, none of them a branch's target.
  for (int32_t i = 0; i + 22 < m_program->count; ++i) {
    bool compares = ops[i].kind == K_CONST_ELEMENTS_COMPARE && ops[i + 7].kind == K_CONST_ELEMENTS_COMPARE &&
                    ops[i + 14].kind == K_CONST_ELEMENTS_COMPARE;
    if (!compares || !markLogicOfThree(i, K_CONST_ELEMENTS_LOGIC)) continue;
    if (ordersRecords(&ops[i])) ops[i].t2 |= VM_LOGIC_ORDERS;
  }
}

bool Fuser::markLogicOfThree(int32_t i, VMKind kind) {
  VMOp* ops = m_program->ops;
  if (ops[i + 21].kind != K_BOOL_BINARY || ops[i + 22].kind != K_BOOL_BINARY) return false;
  for (int32_t k = i + 1; k <= i + 22; ++k)
    if (m_entered[static_cast<size_t>(k)]) return false;
  ops[i].kind = kind;
  // The truth made a v by the conversion right after, as a script returns it: made so at once.
  const VMOp* conversion = i + 23 < m_program->count ? &ops[i + 23] : nullptr;
  if (conversion && conversion->kind == K_CONV && conversion->t1 == VM_TYPE_BOOL && conversion->t2 == VM_TYPE_VARIABLE &&
      !m_entered[static_cast<size_t>(i + 23)])
    ops[i].t2 = VM_LOGIC_CONVERTED;
  return true;
}

void Fuser::markArgumentElementLogic() {
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; has(K_PUSH_VAR) && i + 22 < m_program->count; ++i) {
    bool reads = true;
    for (int32_t k = 0; k < 3; ++k)
      reads = reads && ops[i + 7 * k].kind == K_LOAD_ARGUMENT_ELEMENT && ops[i + 7 * k + 3].kind == K_LOAD_ARGUMENT_ELEMENT &&
              ops[i + 7 * k + 6].kind == K_CMP_VV;
    if (!reads || !markLogicOfThree(i, K_ARGUMENT_ELEMENTS_LOGIC)) continue;
    // Two records ordered through the same instance's arguments: each record found once.
    bool oneScope = true;
    for (int32_t k : {3, 7, 10, 14, 17}) oneScope = oneScope && ops[i + k].x.i == ops[i].x.i;
    if (oneScope && ordersRecords(&ops[i])) ops[i].t2 |= VM_LOGIC_ORDERS;
  }
}

void Fuser::markElementArgumentPairs() {
  if (!hasLocals()) return;  // the reads are of locals' arrays by locals
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 8 < m_program->count; ++i) {
    if (ops[i].kind == K_LOAD_ELEMENT && ops[i + 4].kind == K_LOAD_ELEMENT && ops[i + 4].b == ops[i].b &&
        ops[i + 8].kind == K_CALL_SCRIPT && !m_entered[static_cast<size_t>(i + 4)] && !m_entered[static_cast<size_t>(i + 8)])
      ops[i].kind = K_LOAD_ELEMENTS_TWO;
  }
}

void Fuser::markElementComparisons() {
  if (!hasLocals()) return;  // the reads are of locals' arrays by locals
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 9 < m_program->count; ++i) {
    const VMOp& branch = ops[i + 9];
    if (ops[i].kind == K_LOAD_ELEMENT && ops[i + 4].kind == K_LOAD_ELEMENT && ops[i + 8].kind == K_CMP_VV &&
        (branch.kind == K_BT || branch.kind == K_BF) && !m_entered[static_cast<size_t>(i + 4)] &&
        !m_entered[static_cast<size_t>(i + 8)] && !m_entered[static_cast<size_t>(i + 9)])
      ops[i].t2 = VM_ELEMENTS_COMPARED;
  }
  for (int32_t i = 0; i + 6 < m_program->count; ++i) {
    // An argument's element by a local index compared with a local for a branch.
    const VMOp& local = ops[i + 4];
    const VMOp& branch = ops[i + 6];
    if (ops[i].kind == K_LOAD_ARGUMENT_AT_LOCAL && local.kind == K_PUSH_LOCAL && local.flags == 0 &&
        ops[i + 5].kind == K_CMP_VV && (branch.kind == K_BT || branch.kind == K_BF) &&
        !m_entered[static_cast<size_t>(i + 4)] && !m_entered[static_cast<size_t>(i + 5)] &&
        !m_entered[static_cast<size_t>(i + 6)])
      ops[i].kind = K_ARGUMENT_ELEMENT_BRANCH;
    // Or stored whole into a local.
    const VMOp& pop = ops[i + 4];
    if (ops[i].kind == K_LOAD_ARGUMENT_AT_LOCAL && pop.kind == K_POP_LOCAL && pop.flags == 0 &&
        pop.t2 == VM_TYPE_VARIABLE && !m_entered[static_cast<size_t>(i + 4)])
      ops[i].kind = K_ARGUMENT_ELEMENT_TO_LOCAL;
  }
}

void Fuser::markElementCopies() {
  if (!hasLocals()) return;  // the read and the store are of locals' arrays by locals
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 4 < m_program->count; ++i) {
    if (ops[i].kind == K_LOAD_ELEMENT && ops[i + 4].kind == K_STORE_ELEMENT && !m_entered[static_cast<size_t>(i + 4)])
      ops[i].t2 = VM_ELEMENT_COPIED;
  }
}

void Fuser::markStoresIntoLocals() {
  if (!hasLocals()) return;  // the operand forms are a local's or an argument's, and the pop is into a local
  VMOp* ops = m_program->ops;
  for (int32_t i = 1; i + 1 < m_program->count; ++i) {
    VMOp& arithmetic = ops[i];
    const VMOp& operand = ops[i - 1];
    const VMOp& pop = ops[i + 1];
    bool value = arithmetic.kind == K_ADD_VV ||
                 (arithmetic.kind == K_BINARY && arithmetic.t1 == VM_TYPE_VARIABLE && arithmetic.t2 == VM_TYPE_VARIABLE &&
                  (arithmetic.a == static_cast<int32_t>(VM_SUB) || arithmetic.a == static_cast<int32_t>(VM_MUL)));
    // Reached only from its operand's form (no branch lands on it), so its own label never sees the flag.
    if (!value || arithmetic.flags != 0 || !m_states[i] || m_entered[static_cast<size_t>(i)] ||
        (operand.kind != K_ARG_ARITH && operand.kind != K_LOCAL_ARITH) || !m_states[i - 1])
      continue;
    if (pop.kind == K_POP_LOCAL && pop.flags == 0 && pop.t2 == VM_TYPE_VARIABLE && m_states[i + 1])
      arithmetic.flags = VM_FLAG_INTO_LOCAL;
  }
}

int32_t Fuser::gridIndexLength(int32_t i) const {
  const VMOp& op = m_program->ops[i];
  if (op.kind == K_PUSH_LOCAL && op.flags == 0) return 1;
  if (op.kind == K_LOCAL_PLUS_CONST && op.flags == 0) return 3;
  return 0;
}

void Fuser::markGrids(const std::vector<bool>& entered) {
  VMOp* ops = m_program->ops;
  int32_t count = has(K_ADD_II) ? m_program->count : 0;  // a 2-D index sums its parts
  for (int32_t i = 0; i + 10 < count; ++i) {
    VMOp& first = ops[i];
    if (first.kind != K_PUSH_CONST || first.t1 != VM_TYPE_INT || !m_states[i]) continue;
    int32_t scope = first.x.i;
    bool local = scope == SCOPE_LOCAL;
    if (!local && scope != SCOPE_SELF && scope != SCOPE_OTHER && scope != SCOPE_GLOBAL && scope != SCOPE_GLOBALVAR)
      continue;
    int32_t rowLength = gridIndexLength(i + 1);
    if (rowLength == 0) continue;
    int32_t conv = i + 1 + rowLength, column = conv + 3;
    if (column + 3 >= count) continue;
    const VMOp& stride = ops[conv + 1];
    const VMOp& mul = ops[conv + 2];
    int32_t columnLength = gridIndexLength(column);
    if (columnLength == 0 || ops[conv].kind != K_CONV_V_I || stride.kind != K_PUSH_CONST ||
        stride.t1 != VM_TYPE_INT || stride.x.i != VALUE_ARRAY_ROW_STRIDE || mul.kind != K_BINARY ||
        mul.a != static_cast<int32_t>(VM_MUL) || mul.t1 != VM_TYPE_INT || mul.t2 != VM_TYPE_INT)
      continue;
    int32_t columnConv = column + columnLength, at = columnConv + 2;
    if (at >= count || ops[columnConv].kind != K_CONV_V_I || ops[columnConv + 1].kind != K_ADD_II) continue;
    const VMOp& access = ops[at];
    bool load, store;
    if (local) {
      if (access.flags != (VM_FLAG_INDEX | VM_FLAG_TARGET_SKIPPED)) continue;
      load = access.kind == K_PUSH_LOCAL;
      store = access.kind == K_POP_LOCAL;
    } else {
      if (access.flags != (VM_FLAG_INDEX | VM_FLAG_TARGET_POPPED) || access.a < VARIABLE_LIST_MIN_ID) continue;
      load = access.kind == K_PUSH_VAR;
      store = access.kind == K_POP_VAR && access.t1 == VM_TYPE_VARIABLE;
    }
    if (!load && !store) continue;
    bool landed = false;
    for (int32_t k = i + 1; k <= at; ++k) landed = landed || entered[k];
    if (landed) continue;
    first.kind = load ? K_LOAD_GRID : K_STORE_GRID;
    first.a = column - i;
    first.b = at - i;
    first.t2 = 0;
  }
  markGridSums(entered);
}

void Fuser::markGridSums(const std::vector<bool>& entered) {
  VMOp* ops = m_program->ops;
  int32_t count = has(K_ADD_VV) ? m_program->count : 0;  // each read after the first is added
  auto same = [&](const VMOp& first, const VMOp& next) {
    if (next.kind != K_LOAD_GRID || next.x.i != first.x.i) return false;
    const VMOp& access = (&first)[first.b];
    const VMOp& other = (&next)[next.b];
    return (&next)[1].b == (&first)[1].b && (&next)[next.a].b == (&first)[first.a].b &&
           (first.x.i == SCOPE_LOCAL ? other.b == access.b : other.a == access.a);
  };
  for (int32_t i = 0; i < count; ++i) {
    VMOp& first = ops[i];
    if (first.kind != K_LOAD_GRID) continue;
    int32_t reads = 1, end = i + first.b + 1;
    // Each next read is followed by its add; the sum ends at the first op that is neither.
    while (reads < 255 && end < count && same(first, ops[end])) {
      int32_t add = end + ops[end].b + 1;
      if (add >= count || ops[add].kind != K_ADD_VV || ops[add].flags != 0) break;
      bool landed = false;
      for (int32_t k = end; k <= add; ++k) landed = landed || entered[k];
      if (landed) break;
      ++reads;
      end = add + 1;
    }
    if (reads < 2) continue;
    first.t2 = static_cast<uint8_t>(reads);
    i = end - 1;
  }
}

void Fuser::markLoops() {
  VMOp* ops = m_program->ops;
  if (!has(K_B)) return;  // every loop form ends in one
  for (int32_t s = 0; s + 4 < m_program->count; ++s) {
    if (ops[s].kind != K_LOCAL_STEP_LOOP_LT && ops[s].kind != K_LOCAL_STEP_LOOP && ops[s].kind != K_LOCAL_STEP_LOOP_LOCAL)
      continue;
    int32_t body = ops[s + 4].a + 4;  // where the step jumps back to: the instruction after the test
    if (body < 0 || body >= s) continue;
    VMOp& first = ops[body];
    if (first.kind == K_LOCAL_ADD_LOCAL && body + 4 == s) first.kind = K_LOOP_ADD_LOCAL;
    else if (first.kind == K_LOCAL_TO_ELEMENT && body + 5 == s) first.kind = K_LOOP_TO_ELEMENT;
    else if (first.kind == K_LOCAL_ADD_ELEMENT && body + 7 == s) first.kind = K_LOOP_ADD_ELEMENT;
    else if (first.kind == K_LOCAL_ADD_ELEMENT_2D && body + 12 == s) first.kind = K_LOOP_ADD_ELEMENT_2D;
    else if (first.kind == K_LOCAL_LOCAL_ARITH && ops[body + 3].kind == K_STORE_ELEMENT_2D && body + 12 == s)
      first.kind = K_LOOP_ARITH_TO_ELEMENT_2D;
    else if (first.kind == K_PUSH_LOCAL && first.flags == 0 && ops[body + 1].kind == K_STORE_VAR_ELEMENT &&
             body + 5 == s)
      first.kind = K_LOOP_TO_VAR_ELEMENT;
    else if (body + 7 == s && addsVarElement(body))
      first.kind = K_LOOP_ADD_VAR_ELEMENT;
    else if (body + 7 == s && addsVarElement(body, K_LOAD_ARGUMENT_AT_LOCAL))
      first.kind = K_LOOP_ADD_ARGUMENT_ELEMENT;
  }
  for (int32_t i = 0; i + 11 < m_program->count; ++i) {
    const VMOp& test = ops[i + 6];
    const VMOp& add = ops[i + 7];
    if (ops[i].kind != K_LOAD_VAR_ELEMENT || ops[i + 4].kind != K_PUSH_LOCAL || ops[i + 4].flags != 0 ||
        ops[i + 5].kind != K_CMP_VV || (test.kind != K_BT && test.kind != K_BF) || add.kind != K_LOCAL_ADD_CONST ||
        add.b != ops[i].a || ops[i + 11].kind != K_B || ops[i + 11].a != i)
      continue;
    ops[i].kind = K_SCAN_VAR_ELEMENT;
  }
  markElementSwaps();
}

void Fuser::markElementSwaps() {
  VMOp* ops = m_program->ops;
  if (!has(K_PUSH_VAR) || !has(K_POP_VAR)) return;  // a swap reads and writes its array
  auto element = [&](int32_t k, uint8_t kind, int32_t scope, int32_t id) {
    return ops[k].kind == kind && ops[k].x.i == scope && ops[k + 3].a == id;
  };
  for (int32_t i = 0; i + 18 <= m_program->count; ++i) {
    const VMOp& first = ops[i];
    if (first.kind != K_LOAD_VAR_ELEMENT) continue;
    const VMOp& pop = ops[i + 4];
    const VMOp& push = ops[i + 13];
    int32_t scope = first.x.i, id = ops[i + 3].a, left = first.a, right = ops[i + 5].a;
    if (pop.kind != K_POP_LOCAL || pop.flags != 0 || pop.t2 != VM_TYPE_VARIABLE || push.kind != K_PUSH_LOCAL ||
        push.flags != 0 || push.b != pop.b || pop.b == left || pop.b == right ||
        !element(i + 5, K_LOAD_VAR_ELEMENT, scope, id) || !element(i + 9, K_STORE_VAR_ELEMENT, scope, id) ||
        !element(i + 14, K_STORE_VAR_ELEMENT, scope, id) || ops[i + 9].a != left || ops[i + 14].a != right)
      continue;
    bool landed = false;
    for (int32_t k = i + 1; k < i + 18; ++k) landed = landed || m_entered[k];
    if (!landed) ops[i].t2 = 1;
  }
}

bool Fuser::addsVarElement(int32_t i, uint8_t load) const {
  const VMOp* ops = m_program->ops;
  const VMOp& push = ops[i];
  const VMOp& add = ops[i + 5];
  const VMOp& pop = ops[i + 6];
  if (ops[i + 1].kind != load || pop.kind != K_POP_LOCAL || pop.a != push.a || pop.flags != 0 ||
      pop.t2 != VM_TYPE_VARIABLE || push.flags != 0)
    return false;
  bool text = push.kind == K_PUSH_LOCAL_TEXT && add.kind == K_ADD_TEXT && add.t1 == VM_TYPE_VARIABLE;
  return text || (push.kind == K_PUSH_LOCAL && add.kind == K_ADD_VV && add.flags == 0);
}

void Fuser::markReturnsAndWith() {
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i < m_program->count; ++i) {
    if (ops[i].kind == K_PUSHENV || ops[i].kind == K_POPENV || ops[i].kind == K_POPENV_BREAK)
      m_program->changesSelf = true;
    bool returns = returnsValue(i + 1);
    // A sub or a mul of two values returns from its operand's fused form (as an add does).
    bool product = ops[i].kind == K_BINARY && ops[i].t1 == VM_TYPE_VARIABLE && ops[i].t2 == VM_TYPE_VARIABLE &&
                   (ops[i].a == static_cast<int32_t>(VM_SUB) || ops[i].a == static_cast<int32_t>(VM_MUL));
    if (returns && (ops[i].kind == K_PUSH_ARGUMENT || ops[i].kind == K_ADD_VV || product))
      ops[i].flags |= VM_FLAG_RETURNS;
    if (returns && ops[i].kind == K_PUSH_ARGUMENT) ops[i].kind = K_RETURN_ARGUMENT;
  }
}

void Fuser::markConstantValues() {
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 1 < m_program->count; ++i) {
    VMOp& push = ops[i];
    const VMOp& conv = ops[i + 1];
    bool real = push.t1 == VM_TYPE_DOUBLE && conv.kind == K_CONV && conv.t1 == VM_TYPE_DOUBLE &&
                conv.t2 == VM_TYPE_VARIABLE;
    if (push.kind == K_PUSH_CONST && m_states[i] && ((push.t1 == VM_TYPE_INT && conv.kind == K_CONV_I_V) || real)) {
      push.kind = returnsValue(i + 2) ? K_RETURN_REAL : K_CONST_REAL;
      // The real pushed, made once here (the conversion reads no x).
      ops[i + 1].x.d = real ? push.x.d : push.x.i;
    }
  }
}

void Fuser::markLogicBranches() {
  if (!has(K_BF)) return;
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 1 < m_program->count; ++i)
    if (ops[i].kind == K_BOOL_BINARY && m_states[i] && ops[i + 1].kind == K_BF && !m_entered[static_cast<size_t>(i) + 1])
      ops[i].kind = K_BOOL_BRANCH;
}

void Fuser::markArgumentComparisons() {
  VMOp* ops = m_program->ops;
  auto compares = [&](int32_t i) {
    return i < m_program->count && ops[i].kind == K_CONST_COMPARE && plainAt(i);
  };
  for (int32_t i = 0; i < m_program->count; ++i) {
    if (ops[i].kind == K_PUSH_ARGUMENT_COUNT && compares(i + 1)) {
      ops[i].kind = K_ARGUMENT_COUNT_COMPARE;
      ops[i].t2 = 0;
    }
    if (ops[i].kind == K_PUSH_ARGUMENT_AT && compares(i + 3)) ops[i].kind = K_ARGUMENT_AT_COMPARE;
  }
  // The count's test, the argument's after it and the logic op's branch after that, none of the two last
  // landed on by a branch (the logic branch's own bf is not), both of one scope (other, or self for the
  // rest), whose instance the count's test then finds for both.
  for (int32_t i = 0; i + 8 < m_program->count; ++i)
    if (ops[i].kind == K_ARGUMENT_COUNT_COMPARE && ops[i + 3].kind == K_ARGUMENT_AT_COMPARE &&
        ops[i + 8].kind == K_BOOL_BRANCH && !m_entered[static_cast<size_t>(i) + 3] &&
        !m_entered[static_cast<size_t>(i) + 8] && (ops[i].b == SCOPE_OTHER) == (ops[i + 3].x.i == SCOPE_OTHER)) {
      uint8_t argumentTest = ops[i + 6].t2;
      uint8_t guarded = argumentTest == VM_SGT ? VM_TESTS_GUARDED_ABOVE
                        : argumentTest == VM_SEQ ? VM_TESTS_GUARDED_EQUAL : VM_TESTS_GUARDED;
      ops[i].t2 = ops[i + 1].t2 == VM_SGT && ops[i + 8].a == VM_AND ? guarded : VM_TESTS_JOINED;
      // An argument at an index of at least k, found below the count, has the count above k.
      if (ops[i].t2 >= VM_TESTS_GUARDED_ABOVE && ops[i + 4].x.i >= ops[i + 1].x.i)
        ops[i].kind = ops[i].t2 == VM_TESTS_GUARDED_ABOVE ? K_ARGUMENT_ABOVE_GUARDED : K_ARGUMENT_EQUAL_GUARDED;
    }
}

void Fuser::markFieldSums() {
  if (!hasLocals() || !has(K_PUSH_VAR)) return;  // the field's read was a K_PUSH_VAR when the kinds were noted
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 3 < m_program->count; ++i) {
    VMOp& push = ops[i];
    const VMOp& add = ops[i + 2];
    const VMOp& pop = ops[i + 3];
    if (push.flags != 0 || !m_states[i] || ops[i + 1].kind != K_PUSH_FLOAT_FIELD || !plainAt(i + 1) || !plainAt(i + 2) ||
        !plainAt(i + 3))
      continue;
    bool text = push.kind == K_PUSH_LOCAL_TEXT && add.kind == K_ADD_TEXT && add.t1 == VM_TYPE_VARIABLE;
    bool real = push.kind == K_PUSH_LOCAL && add.kind == K_ADD_VV;
    if (!(text || real) || pop.kind != K_POP_LOCAL || pop.a != push.a || pop.flags != 0 || pop.t2 != VM_TYPE_VARIABLE)
      continue;
    push.kind = K_LOCAL_ADD_FIELD;
    push.t1 = text ? 1 : 0;
  }
}

void Fuser::markDroppedCalls() {
  if (!has(K_POPZ)) return;
  VMOp* ops = m_program->ops;
  for (int32_t c = 0; c + 1 < m_program->count; ++c) {
    const VMOp& drop = ops[c + 1];
    if (ops[c].kind != K_CALL_BUILTIN || !m_states[c] || drop.kind != K_POPZ || drop.t1 != VM_TYPE_VARIABLE ||
        !m_states[c + 1] || m_entered[static_cast<size_t>(c) + 1])
      continue;
    ops[c].kind = K_CALL_BUILTIN_DROPPED;
  }
}

void Fuser::markOperandArithmetic() {
  if (m_program->localCount == 0 && !has(K_PUSH_ARGUMENT)) return;  // a local's or an argument's operand only
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 1 < m_program->count; ++i) {
    VMOp& push = ops[i];
    const VMOp& next = ops[i + 1];
    bool local = push.kind == K_PUSH_LOCAL && push.flags == 0;
    if ((!local && push.kind != K_PUSH_ARGUMENT) || !m_states[i] || !m_states[i + 1]) continue;
    bool twoValues = next.t1 == VM_TYPE_VARIABLE && next.t2 == VM_TYPE_VARIABLE;
    bool arithmetic = next.kind == K_ADD_VV ||
                      (next.kind == K_BINARY && twoValues && (next.a == static_cast<int32_t>(VM_SUB) ||
                                                              next.a == static_cast<int32_t>(VM_MUL)));
    if (arithmetic) push.kind = local ? K_LOCAL_ARITH : K_ARG_ARITH;
  }
  // An argument pushed as the left operand of an argument's operation; the operation keeps its form for a
  // branch that lands on it.
  for (int32_t i = 0; i + 1 < m_program->count; ++i)
    if (ops[i].kind == K_PUSH_ARGUMENT && ops[i].flags == 0 && ops[i + 1].kind == K_ARG_ARITH && m_states[i])
      ops[i].kind = K_PUSH_ARGUMENT_ARITH;
}

// Whether next is the add, sub, mul or div of a v (left) by the real constant push pushes (right), with
// a divisor that cannot fail.
static bool realConstantOperand(const VMOp& push, const VMOp& next) {
  if (next.kind != K_BINARY || next.t1 != VM_TYPE_DOUBLE || next.t2 != VM_TYPE_VARIABLE) return false;
  if (next.a == static_cast<int32_t>(VM_DIV)) return std::fabs(push.x.d) >= 1e-10;
  return next.a == static_cast<int32_t>(VM_ADD) || next.a == static_cast<int32_t>(VM_SUB) ||
         next.a == static_cast<int32_t>(VM_MUL);
}

void Fuser::markConstantOperands() {
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 1 < m_program->count; ++i) {
    VMOp& push = ops[i];
    const VMOp& next = ops[i + 1];
    if (push.kind != K_PUSH_CONST || !m_states[i]) continue;
    if (push.t1 == VM_TYPE_DOUBLE && realConstantOperand(push, next) && !m_entered[i + 1]) {
      push.kind = K_CONST_REAL_ARITH;
      push.t2 = static_cast<uint8_t>(next.a);
    }
    if (push.t1 == VM_TYPE_INT) switch (next.kind) {
      case K_ADD_IV: push.kind = K_CONST_ADD; break;
      case K_SUB_IV: push.kind = K_CONST_SUB; break;
      case K_MUL_IV: push.kind = K_CONST_MUL; break;
      case K_MOD_IV:
        if (push.x.i != 0) push.kind = K_CONST_MOD;
        break;
      case K_CMP_IV:
        push.kind = K_CONST_COMPARE;
        push.t2 = static_cast<uint8_t>(next.a);
        break;
      default: break;
    }
    // A result stored straight into a whole local: the fused form stores it (flags, b: the slot).
    const VMOp& pop = ops[i + 2];
    bool arithmetic = push.kind == K_CONST_ADD || push.kind == K_CONST_SUB || push.kind == K_CONST_MUL ||
                      push.kind == K_CONST_MOD || push.kind == K_CONST_REAL_ARITH;
    if (arithmetic && i + 2 < m_program->count && pop.kind == K_POP_LOCAL && pop.flags == 0 &&
        pop.t2 == VM_TYPE_VARIABLE && m_states[i + 2]) {
      push.flags = 1;
      push.b = pop.b;
    } else if (arithmetic && i + 2 < m_program->count && pop.kind == K_ADD_TEXT && pop.t1 == VM_TYPE_VARIABLE &&
               plainAt(i + 2)) {
      push.flags = VM_FLAG_ADDED_TO_LOCAL;
    }
  }
  // A switch's case test against an int constant (the dup, the fused comparison and the bt) or a real one
  // (the dup, the constant's push, the comparison of a v with it and the bt), which compare a real value
  // with the constant alike.
  const std::vector<bool>& entered = m_entered;
  for (int32_t i = 0, n = has(K_DUP) ? m_program->count : 0; i + 3 < n; ++i) {
    VMOp& dup = ops[i];
    if (dup.kind != K_DUP || dup.t1 != VM_TYPE_VARIABLE || dup.a != 1 || !m_states[i]) continue;
    const VMOp& constant = ops[i + 1];
    const VMOp& compare = ops[i + 2];
    bool whole = constant.kind == K_CONST_COMPARE && constant.t2 == VM_SEQ;
    bool real = constant.kind == K_PUSH_CONST && constant.t1 == VM_TYPE_DOUBLE && compare.kind == K_COMPARE &&
                compare.a == static_cast<int32_t>(VM_SEQ) && compare.t1 == VM_TYPE_DOUBLE &&
                compare.t2 == VM_TYPE_VARIABLE;
    if ((!whole && !real) || ops[i + 3].kind != K_BT) continue;
    if (entered[i + 1] || entered[i + 2] || entered[i + 3]) continue;
    dup.kind = K_CASE_BRANCH;
    dup.x.d = whole ? static_cast<double>(constant.x.i) : constant.x.d;
  }
  // A comparison with an int constant taken by a branch.
  for (int32_t i = 0; i + 2 < m_program->count; ++i) {
    VMOp& push = ops[i];
    if (push.kind != K_CONST_COMPARE || (ops[i + 2].kind != K_BT && ops[i + 2].kind != K_BF)) continue;
    if (entered[i + 1] || entered[i + 2]) continue;
    push.kind = K_CONST_CMP_BRANCH;
  }
  // An int constant's arithmetic whose result such a comparison takes.
  for (int32_t i = 0; i + 2 < m_program->count; ++i) {
    VMOp& arithmetic = ops[i];
    bool constant = arithmetic.kind == K_CONST_ADD || arithmetic.kind == K_CONST_SUB ||
                    arithmetic.kind == K_CONST_MUL || arithmetic.kind == K_CONST_MOD ||
                    arithmetic.kind == K_CONST_REAL_ARITH;
    if (constant && arithmetic.flags == 0 && ops[i + 2].kind == K_CONST_CMP_BRANCH) arithmetic.flags = VM_FLAG_TESTED;
  }
  for (int32_t i = 0, n = hasLocals() ? m_program->count : 0; i + 2 < n; ++i) {
    VMOp& push = ops[i];
    const VMOp& next = ops[i + 1];
    if (push.kind != K_PUSH_LOCAL || push.flags != 0 || !m_states[i]) continue;
    if (next.kind == K_CONST_ADD || next.kind == K_CONST_SUB) {
      push.kind = K_LOCAL_PLUS_CONST;
      push.x.d = next.kind == K_CONST_ADD ? static_cast<double>(next.x.i) : -static_cast<double>(next.x.i);
    } else if (next.kind == K_CONST_MUL) {
      push.kind = K_LOCAL_TIMES_CONST;
      push.x.d = static_cast<double>(next.x.i);
    } else if (next.kind == K_STORE_ELEMENT) {
      push.kind = K_LOCAL_TO_ELEMENT;
    }
  }
}

}  // namespace code_decode

void code_decode::FuseInstructions(VMProgram* program, const std::pmr::vector<TypeStack*>& states,
                                   std::pmr::vector<int32_t>& locals, std::pmr::memory_resource* room) {
  Fuser(program, states, locals, room).Run();
}
