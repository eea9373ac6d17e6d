// The decoder's passes over a checked code: each turns a run of instructions the loop would dispatch one
// by one into a fused form that does their work at once (falling back to the first instruction's own
// form where a value is not of the kind it expects), and the way back to the single forms for the
// debugger.
#include <cstring>
#include <memory_resource>
#include <vector>

#include "engine/code/Code.h"
#include "engine/code/Code_Decode_Internal.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"

namespace {

using code_decode::TypeStack;

class Fuser {
 public:
  Fuser(VMProgram* program, const std::pmr::vector<TypeStack*>& states, std::pmr::vector<int32_t>& locals,
        std::pmr::memory_resource* room)
      : m_program(program), m_states(states), m_locals(locals), m_room(*room) {}

  void Run() {
    // Instructions no path reaches never run; they keep their decoded form. No pass changes a branch, so
    // the instructions branches land on are found once for all of them.
    m_entered = branchTargets(m_kinds);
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
    markSelfVariables();
    markArgumentTestReturns();
    markFieldBranches(m_entered);
    markStoresIntoPositions();
    numberCalls();
  }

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
      case K_CALL_BUILTIN: case K_CALL_SCRIPT: case K_CALL_EXTENSION: case K_CALL_REAL:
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
  std::vector<bool> branchTargets(uint64_t (&kinds)[2]) const {
    std::vector<bool> entered(static_cast<size_t>(m_program->count) + 1, false);
    uint64_t low = 0, high = 0;
    for (int32_t i = 0; i < m_program->count; ++i) {
      const VMOp& op = m_program->ops[i];
      (op.kind < 64 ? low : high) |= uint64_t{1} << (op.kind & 63);
      bool branch = op.kind == K_B || op.kind == K_BT || op.kind == K_BF || op.kind == K_PUSHENV || op.kind == K_POPENV;
      if (branch && op.a >= 0 && op.a <= m_program->count) entered[static_cast<size_t>(op.a)] = true;
    }
    kinds[0] = low;
    kinds[1] = high;
    return entered;
  }

  // A local array element is addressed with the local scope pushed as its target: such accesses
  // become local ones that drop the target's slot unread.
  void markLocalArrays() {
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
      op.b = localSlot(op.a);
    }
  }

  // Finds `local += text` as a push of the local, a value computed above it without branches or
  // moves, an add onto the local's value, and a pop into the same local. The push then leaves a
  // marker instead of a copy of the text, and the add appends to the variable itself.
  void markAppends() {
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

  // Marks the four-instruction forms that run as one in the common case: adding an int constant to a
  // local, comparing a local with an int constant and branching, and adding one local to another.
  void markFusions() {
    VMOp* ops = m_program->ops;
    auto wholeLocal = [](const VMOp& op) { return op.kind == K_PUSH_LOCAL && !(op.flags & VM_FLAG_INDEX); };
    auto storesBack = [](const VMOp& pop, const VMOp& push) {
      return pop.kind == K_POP_LOCAL && pop.a == push.a && !(pop.flags & VM_FLAG_INDEX) && pop.t2 == VM_TYPE_VARIABLE;
    };
    for (int32_t i = 0; i + 3 < m_program->count; ++i) {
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
      } else if (wholeLocal(second) && third.kind == K_CMP_VV && (fourth.kind == K_BT || fourth.kind == K_BF)) {
        first.kind = K_LOCAL_CMP_LOCAL_BRANCH;
        first.x.bits = 0;
        first.x.i = second.b;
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
    for (int32_t i = 0; i + 3 < m_program->count; ++i) {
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
    for (int32_t i = 0; i + 3 < m_program->count; ++i) {
      VMOp& first = ops[i];
      const VMOp& access = ops[i + 3];
      bool scope = first.kind == K_PUSH_CONST && first.t1 == VM_TYPE_INT &&
                   (first.x.i == SCOPE_SELF || first.x.i == SCOPE_OTHER || first.x.i == SCOPE_GLOBAL ||
                    first.x.i == SCOPE_GLOBALVAR);
      if (!scope || !wholeLocal(ops[i + 1]) || ops[i + 2].kind != K_CONV_V_I || entered[i + 1] || entered[i + 2] ||
          entered[i + 3] || !m_states[i] || access.flags != (VM_FLAG_INDEX | VM_FLAG_TARGET_POPPED) ||
          access.a < VARIABLE_LIST_MIN_ID)
        continue;
      if (access.kind == K_PUSH_VAR) first.kind = K_LOAD_VAR_ELEMENT;
      else if (access.kind == K_POP_VAR && access.t1 == VM_TYPE_VARIABLE && access.t2 == VM_TYPE_VARIABLE)
        first.kind = K_STORE_VAR_ELEMENT;
      else continue;
      first.a = ops[i + 1].b;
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
    for (int32_t i = 0; i + 2 < m_program->count; ++i) {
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
    for (int32_t i = 0; i + 6 < m_program->count; ++i) {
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
    for (int32_t i = 0; i + 3 < m_program->count; ++i) {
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

  // Two locals' arithmetic taken by a mod tested for equality and a branch, `local += local op local`,
  // comparisons of a local giving a bool, and the pushes of locals that end a built-in call's arguments.
  // After the passes that read the single forms of the pushes.
  void markLocalArithmeticTests() {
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
      // The test's eight ops and the sum's six, then the step.
      if (body >= 0 && body + 14 == s && ops[body].kind == K_LOCALS_MOD_BRANCH && ops[body + 7].a == s &&
          ops[body + 8].kind == K_LOCAL_ADD_ARITH)
        ops[body].kind = K_LOOP_MOD_ADD;
    }
  }

  // The length of a grid index at op i: a whole local (1) or a local plus a constant (3); 0 for anything else.
  int32_t gridIndexLength(int32_t i) const {
    const VMOp& op = m_program->ops[i];
    if (op.kind == K_PUSH_LOCAL && op.flags == 0) return 1;
    if (op.kind == K_LOCAL_PLUS_CONST && op.flags == 0) return 3;
    return 0;
  }

  // Finds the 2-D element accesses of K_LOAD_GRID and K_STORE_GRID that no other form took, where no
  // branch lands inside them.
  void markGrids(const std::vector<bool>& entered) {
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
          stride.t1 != VM_TYPE_INT || mul.kind != K_BINARY || mul.a != static_cast<int32_t>(VM_MUL) ||
          mul.t1 != VM_TYPE_INT || mul.t2 != VM_TYPE_INT)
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
    }
  }

  // A counted loop whose body is one fused form (local += local, local += element, element = local, and
  // on 2-D elements local += element, element = local op local; the same two 1-D statements on an
  // instance's or the global array) followed by its step-and-test: the body's first instruction becomes a
  // form that runs the body, the step and the test over and over without dispatching. The step keeps its
  // own form for the body's fall-backs, and the loop is entered through the body as before. Last, the
  // scans of an instance's or the global array.
  void markLoops() {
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
  }

  // Whether the ops at i are local += an instance's or the global element by a local index: the local's
  // whole push (or its push for texts), a K_LOAD_VAR_ELEMENT and its three, the add and the pop into the
  // same local.
  bool addsVarElement(int32_t i) const {
    const VMOp* ops = m_program->ops;
    const VMOp& push = ops[i];
    const VMOp& add = ops[i + 5];
    const VMOp& pop = ops[i + 6];
    if (ops[i + 1].kind != K_LOAD_VAR_ELEMENT || pop.kind != K_POP_LOCAL || pop.a != push.a || pop.flags != 0 ||
        pop.t2 != VM_TYPE_VARIABLE || push.flags != 0)
      return false;
    bool text = push.kind == K_PUSH_LOCAL_TEXT && add.kind == K_ADD_TEXT && add.t1 == VM_TYPE_VARIABLE;
    return text || (push.kind == K_PUSH_LOCAL && add.kind == K_ADD_VV && add.flags == 0);
  }

  // The built-in variable a whole (unindexed) push or pop of self, other or a globalvar name reaches, or
  // null when the op reaches none.
  static const SBuiltInVariable* wholeBuiltIn(const VMOp& op) {
    if (op.flags != 0 || op.a < 0 || op.a >= VARIABLE_LIST_MIN_ID) return nullptr;
    if (op.b != SCOPE_SELF && op.b != SCOPE_OTHER && op.b != SCOPE_GLOBALVAR) return nullptr;
    return Variable_GetBuiltIn(op.a);
  }

  // Reads of built-in variables that are plain floats of the instance, left as single pushes by every
  // other pass: the float's offset is found now, once.
  void markFloatReads() {
    VMOp* ops = m_program->ops;
    for (int32_t i = 0; i < m_program->count; ++i) {
      VMOp& op = ops[i];
      if (op.kind != K_PUSH_VAR) continue;
      const SBuiltInVariable* entry = wholeBuiltIn(op);
      if (!entry || !entry->readsFloat) continue;
      op.kind = K_PUSH_FLOAT_FIELD;
      op.x.bits = 0;
      op.x.i = entry->floatOffset;
    }
  }

  // Whole stores to built-in variables whose setters are plain stores of a float or of a coordinate, left
  // as single pops by every other pass.
  void markPlainStores() {
    VMOp* ops = m_program->ops;
    for (int32_t i = 0; i < m_program->count; ++i) {
      VMOp& op = ops[i];
      if (op.kind != K_POP_VAR) continue;
      const SBuiltInVariable* entry = wholeBuiltIn(op);
      if (!entry || !entry->setter) continue;
      if (entry->storeKind == BUILTIN_STORE_FLOAT) {
        op.kind = K_POP_FLOAT_FIELD;
        op.x.bits = 0;
        op.x.i = entry->storeOffset;
      } else if (entry->storeKind == BUILTIN_STORE_POSITION) {
        op.kind = K_POP_POSITION;
        op.x.p = entry;
      }
    }
  }

  // A sum or another arithmetic of a v, or an int constant's arithmetic, whose result the whole store of a variable of the lists
  // right after it takes: the fused form stores it there at once.
  void markStoresIntoVariables() {
    VMOp* ops = m_program->ops;
    auto plainStore = [&](int32_t k) {
      const VMOp& pop = ops[k];
      return k < m_program->count && m_states[k] && pop.kind == K_POP_VAR && pop.flags == 0 &&
             pop.t1 == VM_TYPE_VARIABLE && pop.t2 == VM_TYPE_VARIABLE && pop.a >= VARIABLE_LIST_MIN_ID;
    };
    for (int32_t i = 0; i < m_program->count; ++i) {
      VMOp& op = ops[i];
      bool constant = op.kind == K_CONST_ADD || op.kind == K_CONST_SUB || op.kind == K_CONST_MUL || op.kind == K_CONST_MOD;
      bool sum = op.kind == K_ADD_VV || (op.kind == K_BINARY && (op.t1 == VM_TYPE_VARIABLE || op.t2 == VM_TYPE_VARIABLE));
      if (sum && op.flags == 0 && m_states[i] && plainStore(i + 1)) op.flags = VM_FLAG_INTO_VAR;
      else if (constant && op.flags == 0 && plainStore(i + 2)) op.flags = VM_FLAG_INTO_VAR;
    }
  }

  // Calls of one argument to built-ins with a real form, left as single calls by every other pass.
  void markRealCalls() {
    VMOp* ops = m_program->ops;
    for (int32_t i = 0; i < m_program->count; ++i) {
      VMOp& op = ops[i];
      if (op.kind == K_CALL_BUILTIN && op.b == 1 && Code_Function_RealForm(op.a)) op.kind = K_CALL_REAL;
    }
  }

  // The whole pushes of locals that are arguments of calls to built-ins that only read them: the value
  // reaches the call's slot untouched (straight-line code that no branch enters, no instruction reaching
  // down to it in between), so the push may lend the variable instead of a copy. Last of the passes that
  // change pushes, and reckoned on each instruction's single form, which fused forms run as. Text constants
  // converted for such calls, and for calls of built-ins that copy what they keep, are lent as well.
  void markLentArguments(const std::vector<bool>& entered) {
    VMOp* ops = m_program->ops;
    std::pmr::vector<int32_t> texts{&m_room};
    for (int32_t c = 0; c < m_program->count; ++c) {
      VMOp& call = ops[c];
      if (call.kind != K_CALL_BUILTIN || !m_states[c] || call.b < 1 || !Code_Function_TakesLentConstants(call.a))
        continue;
      bool locals = Code_Function_ReadsOnly(call.a);
      size_t size = m_states[c]->size();
      int32_t n = call.b;
      if (size < static_cast<size_t>(n)) continue;
      uint32_t lent = 0;
      for (int32_t k = 0; k < n; ++k) {
        size_t at = size - 1 - static_cast<size_t>(k);
        int32_t push = locals ? pusherOf(c, at, entered) : -1;
        VMOp* pushed = push >= 0 ? &ops[push] : nullptr;
        if (pushed && pushed->kind == K_PUSH_LOCAL && pushed->flags == 0) {
          pushed->kind = K_PUSH_LOCAL_LENT;
        } else if (pushed && (pushed->kind == K_PUSH_VAR || (pushed->kind == K_PUSH_GLOBAL && pushed->b == SCOPE_GLOBAL)) &&
                   listVariable(*pushed) && quietBetween(push, c)) {
          // A variable of the lists, with nothing between that can run code, store or add a variable.
          pushed->kind = K_PUSH_VAR_LENT;
          noteVariable(*pushed);
        } else if ((push = textConstantOf(c, at, entered)) >= 0) {
          texts.push_back(push);
        } else {
          continue;
        }
        lent |= 1u << k;
      }
      call.x.bits = 0;
      call.x.i = static_cast<int32_t>(lent);
    }
    if (texts.empty()) return;
    // Each lent constant's value, pointed at by its conversion (which runs only when the push is unfused).
    m_program->lentTexts = static_cast<SValue*>(MEM_ALLOC_NOCLEAR(sizeof(SValue) * texts.size()));
    for (size_t t = 0; t < texts.size(); ++t) {
      VMOp& push = ops[texts[t]];
      SValue* value = &m_program->lentTexts[t];
      *value = SValue{};
      Value_SetStringOwned(value, const_cast<char*>(push.x.s));
      push.kind = K_PUSH_STRING_LENT;
      ops[texts[t] + 1].x.p = value;
    }
  }

  // The push of a text constant whose conversion to a v right after it made the stack entry at position
  // at when instruction k runs, or -1: as pusherOf, with the conversion the last instruction to touch it.
  int32_t textConstantOf(int32_t k, size_t at, const std::vector<bool>& entered) const {
    for (int32_t j = k - 1; j >= 1 && k - j <= 64; --j) {
      if (!m_states[j] || entered[static_cast<size_t>(j) + 1]) return -1;
      const VMOp& op = m_program->ops[j];
      size_t size = m_states[j]->size();
      if (size == at + 1 && op.kind == K_CONV && op.t1 == VM_TYPE_STRING && op.t2 == VM_TYPE_VARIABLE) {
        const VMOp& push = m_program->ops[j - 1];
        if (entered[static_cast<size_t>(j)] || !m_states[j - 1] || m_states[j - 1]->size() != at) return -1;
        return push.kind == K_PUSH_STRING && push.x.s ? j - 1 : -1;
      }
      VMOp single = op;
      single.kind = VM_UnfusedKind(&op);
      int32_t down = depthReached(single);
      if (size <= at || down < 0 || size - static_cast<size_t>(down) <= at) return -1;
    }
    return -1;
  }

  // The whole pushes of locals that only the comparison taking them reads, lent as to the read-only
  // built-ins; then the pushes of text constants that the comparison of texts right after them takes
  // as its right operand, fused with it.
  void markTextComparisons(const std::vector<bool>& entered) {
    VMOp* ops = m_program->ops;
    for (int32_t c = 0; c < m_program->count; ++c) {
      const VMOp& compare = ops[c];
      if ((compare.kind != K_COMPARE && compare.kind != K_CMP_VV) || !m_states[c]) continue;
      size_t size = m_states[c]->size();
      if (size < 2) continue;
      // Only beside an operand that is a text for certain: a comparison of two v's is mostly of reals.
      for (size_t k = 0; k < 2; ++k) {
        if ((k == 0 ? compare.t1 : compare.t2) != VM_TYPE_VARIABLE || (k == 0 ? compare.t2 : compare.t1) != VM_TYPE_STRING)
          continue;
        int32_t push = pushOf(c, size - 1 - k, entered);
        if (push >= 0) ops[push].kind = K_PUSH_LOCAL_LENT;
      }
    }
    for (int32_t i = 0; i + 1 < m_program->count; ++i) {
      const VMOp& compare = ops[i + 1];
      if (ops[i].kind == K_PUSH_STRING && compare.kind == K_COMPARE && compare.t1 == VM_TYPE_STRING &&
          (compare.t2 == VM_TYPE_VARIABLE || compare.t2 == VM_TYPE_STRING)) {
        ops[i].kind = K_TEXT_CONST_COMPARE;
        // A whole variable of the lists pushed right before: compared where it lies.
        VMOp& pushed = ops[i > 0 ? i - 1 : i];
        if (i > 0 && compare.t2 == VM_TYPE_VARIABLE && pushed.kind == K_PUSH_VAR && listVariable(pushed) && m_states[i - 1]) {
          pushed.kind = K_VAR_TEXT_CONST_COMPARE;
          noteVariable(pushed);
        }
      }
    }
  }

  // Calls of built-ins with a text form whose result the whole store into a local right after them takes.
  void markTextStores() {
    VMOp* ops = m_program->ops;
    for (int32_t c = 0; c + 1 < m_program->count; ++c) {
      const VMOp& pop = ops[c + 1];
      if (ops[c].kind == K_CALL_BUILTIN && m_states[c] && Code_Function_TextForm(ops[c].a) && ops[c].b <= 4 &&
          pop.kind == K_POP_LOCAL && pop.flags == 0 && pop.t2 == VM_TYPE_VARIABLE && m_states[c + 1])
        ops[c].kind = K_CALL_TEXT_INTO;
      // The same store into a variable of the lists.
      else if (ops[c].kind == K_CALL_BUILTIN && pop.kind == K_POP_VAR && listVariable(pop) && pop.t2 == VM_TYPE_VARIABLE &&
               m_states[c] && m_states[c + 1] && ops[c].b <= 4 && Code_Function_TextForm(ops[c].a))
        ops[c].kind = K_CALL_TEXT_INTO_VAR;
    }
  }

  // Finds `variable += text` on a variable of the lists (of an instance or the globals) as a whole push of it, a value computed above it
  // with only pushes, arithmetic and read-only built-ins between (none of which can change a variable),
  // an add onto its value and the whole store into the same variable: the push then leaves a marker
  // naming the node's value and the add appends to the text where it lies, as markAppends for locals.
  void markVariableAppends(const std::vector<bool>& entered) {
    VMOp* ops = m_program->ops;
    for (int32_t i = 0; i < m_program->count; ++i) {
      const VMOp& push = ops[i];
      bool global = push.kind == K_PUSH_GLOBAL && push.b == SCOPE_GLOBAL;
      if ((push.kind != K_PUSH_VAR && !global) || !listVariable(push) || !m_states[i]) continue;
      size_t depth = m_states[i]->size();
      bool texty = false;
      for (int32_t k = i + 1; k + 1 < m_program->count && k - i <= 64; ++k) {
        const VMOp& op = ops[k];
        if (!m_states[k] || entered[static_cast<size_t>(k)] || m_states[k]->size() < depth + 1 ||
            (k > i + 1 && m_states[k]->size() < depth + 2))
          break;
        if (k > i + 1 && m_states[k]->size() == depth + 2 && (op.kind == K_BINARY || op.kind == K_ADD_VV) &&
            (op.flags & ~VM_FLAG_INTO_VAR) == 0 && op.a == static_cast<int32_t>(VM_ADD) && op.t2 == VM_TYPE_VARIABLE) {
          const VMOp& pop = ops[k + 1];
          if (texty && pop.kind == K_POP_VAR && listVariable(pop) && pop.a == push.a && pop.b == push.b && pop.t2 == VM_TYPE_VARIABLE &&
              !entered[static_cast<size_t>(k) + 1] && m_states[k + 1] && m_states[k + 1]->size() == depth + 1) {
            ops[i].kind = K_PUSH_VAR_TEXT;
            ops[k].kind = K_ADD_VAR_TEXT;
            noteVariable(push);
          }
          break;
        }
        // Only single instructions (a lent push runs as one), and a text constant or a call of a built-in
        // that gives texts among them: a sum of reals keeps the forms the loops and stores give it.
        bool single = op.kind == VM_UnfusedKind(&op) || op.kind == K_PUSH_LOCAL_LENT || op.kind == K_PUSH_VAR_LENT;
        bool call = op.kind == K_CALL_BUILTIN && Code_Function_ReadsOnly(op.a);
        if (!single || (!call && !quietBetween(k - 1, k + 1))) break;
        texty = texty || (call && Code_Function_TextForm(op.a)) || op.kind == K_PUSH_STRING;
      }
    }
  }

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
  bool quietBetween(int32_t from, int32_t to) const {
    for (int32_t j = from + 1; j < to; ++j) {
      const VMOp& op = m_program->ops[j];
      switch (VM_UnfusedKind(&op)) {
        case K_PUSH_CONST:
        case K_PUSH_STRING:
        case K_PUSH_LOCAL:
        case K_PUSH_ARGUMENT:
        case K_CONV:
        case K_CONV_V_B:
        case K_CONV_V_I:
        case K_CONV_I_V:
        case K_BINARY:
        case K_ADD_VV:
        case K_ADD_IV:
        case K_SUB_IV:
        case K_ADD_II:
        case K_MUL_IV:
        case K_MOD_IV:
          break;
        case K_PUSH_VAR:
          if (!listVariable(op)) return false;
          break;
        default:
          return false;
      }
    }
    return true;
  }

  // The whole push of a local whose value is the stack entry at position at when instruction k runs, or -1.
  int32_t pushOf(int32_t k, size_t at, const std::vector<bool>& entered) const {
    int32_t j = pusherOf(k, at, entered);
    if (j < 0) return -1;
    const VMOp& op = m_program->ops[j];
    return op.kind == K_PUSH_LOCAL && op.flags == 0 ? j : -1;
  }

  // Marks code that reaches a variable of self's list by a whole push or pop, so that a run asks for the
  // list on entry.
  void markSelfVariables() {
    const VMOp* ops = m_program->ops;
    for (int32_t i = 0; i < m_program->count; ++i) {
      const VMOp& op = ops[i];
      if ((op.kind == K_PUSH_VAR || op.kind == K_POP_VAR) && op.flags == 0 && op.a >= VARIABLE_LIST_MIN_ID &&
          (op.b == SCOPE_SELF || op.b == SCOPE_GLOBALVAR))
        m_program->selfVariables = true;
    }
  }

  // The reads of float fields that the branch on a comparison with an int constant right after them
  // takes (no branch entering between the read and the branch).
  void markFieldBranches(const std::vector<bool>& entered) {
    VMOp* ops = m_program->ops;
    for (int32_t i = 0; i + 3 < m_program->count; ++i) {
      VMOp& read = ops[i];
      if (read.kind != K_PUSH_FLOAT_FIELD || ops[i + 1].kind != K_CONST_CMP_BRANCH) continue;
      if (entered[i + 1] || entered[i + 2] || entered[i + 3]) continue;
      read.kind = K_FIELD_CMP_BRANCH;
    }
  }

  // A sum of v's whose real the whole store of a coordinate right after it takes: the sum's fused form
  // stores it there at once.
  void markStoresIntoPositions() {
    VMOp* ops = m_program->ops;
    for (int32_t i = 0; i + 1 < m_program->count; ++i) {
      VMOp& op = ops[i];
      const VMOp& pop = ops[i + 1];
      bool sum = op.kind == K_ADD_VV || (op.kind == K_BINARY && (op.t1 == VM_TYPE_VARIABLE || op.t2 == VM_TYPE_VARIABLE));
      if (sum && op.flags == 0 && m_states[i] && m_states[i + 1] && pop.kind == K_POP_POSITION && pop.flags == 0 &&
          pop.t1 == VM_TYPE_VARIABLE && pop.t2 == VM_TYPE_VARIABLE)
        op.flags = VM_FLAG_INTO_VAR;
    }
  }

  static bool orderingTest(int32_t opcode) {
    return opcode == VM_SLT || opcode == VM_SLE || opcode == VM_SGE || opcode == VM_SGT;
  }

  // The comparison op of two arguments' branch on an ordering (left and right the slots of its first and
  // second push) given the slots in the order that makes the test one of x > e or x <= e on their
  // difference x (x.l: the first slot, then the second above 32 bits), and in b that test and whether the
  // branch jumps on its failing: 1 for x > e, | 2 for a jump when false.
  static void orderArgumentComparison(VMOp& compare, int32_t left, int32_t right, bool jumpsWhenFalse) {
    auto opcode = static_cast<uint32_t>(compare.a);
    bool swapped = opcode == VM_SLT || opcode == VM_SGE;  // left - right < -e is right - left > e
    // The slots' byte offsets in the argument block.
    uint32_t first = static_cast<uint32_t>(swapped ? right : left) * static_cast<uint32_t>(sizeof(SValue));
    uint32_t second = static_cast<uint32_t>(swapped ? left : right) * static_cast<uint32_t>(sizeof(SValue));
    compare.x.bits = first | static_cast<uint64_t>(second) << 32;
    bool above = opcode == VM_SLT || opcode == VM_SGT;
    compare.b = (above ? 1 : 0) | (jumpsWhenFalse ? 2 : 0);
  }

  // A branch on two arguments that falls through to `return argumentN` returns from its own op, and two
  // argument pushes in a row run as one.
  void markArgumentTestReturns() {
    VMOp* ops = m_program->ops;
    for (int32_t i = 0; i + 5 < m_program->count; ++i)
      if (ops[i].kind == K_ARG_CMP_ARG_BRANCH && ops[i + 4].kind == K_RETURN_ARGUMENT) ops[i].kind = K_ARG_TEST_RETURN;
    // Two plain argument pushes in a row; the second keeps its form for a branch that lands on it.
    for (int32_t i = 0; i + 1 < m_program->count; ++i)
      if (ops[i].kind == K_PUSH_ARGUMENT && ops[i].flags == 0 && ops[i + 1].kind == K_PUSH_ARGUMENT &&
          ops[i + 1].flags == 0 && m_states[i])
        ops[i].kind = K_PUSH_ARGUMENTS_TWO;
  }

  // Gives each script call its entry in the program's table of call targets (all empty).
  void numberCalls() {
    VMOp* ops = m_program->ops;
    int32_t n = 0;
    for (int32_t i = 0; i < m_program->count; ++i)
      if (ops[i].kind == K_CALL_SCRIPT) ++n;
    m_program->callCount = n;
    if (n > 0) m_program->calls = static_cast<VMCallTarget*>(MEM_ALLOC(sizeof(VMCallTarget) * static_cast<size_t>(n)));
    for (int32_t i = 0, k = 0; i < m_program->count; ++i)
      if (ops[i].kind == K_CALL_SCRIPT) ops[i].x.p = &m_program->calls[k++];
    m_program->variables =
        static_cast<VMVarCache*>(MEM_ALLOC(sizeof(VMVarCache) * static_cast<size_t>(m_program->count + 1)));
    for (int32_t i = 0; i <= m_program->count; ++i) ops[i].cache = &m_program->variables[i];
  }

  // Marks code whose `with` changes self and other, and the values the next instruction returns.
  void markReturnsAndWith() {
    VMOp* ops = m_program->ops;
    for (int32_t i = 0; i < m_program->count; ++i) {
      if (ops[i].kind == K_PUSHENV || ops[i].kind == K_POPENV || ops[i].kind == K_POPENV_BREAK)
        m_program->changesSelf = true;
      bool returns = i + 1 < m_program->count && ops[i + 1].kind == K_RET && ops[i + 1].t1 == VM_TYPE_VARIABLE &&
                     ops[i + 1].b < 0;
      if (returns && (ops[i].kind == K_PUSH_ARGUMENT || ops[i].kind == K_ADD_VV)) ops[i].flags |= VM_FLAG_RETURNS;
      if (returns && ops[i].kind == K_PUSH_ARGUMENT) ops[i].kind = K_RETURN_ARGUMENT;
    }
  }

  // An int constant pushed and made a v at once (a literal argument or value). Last of the passes, so
  // that every other form finds the plain push it looks for.
  void markConstantValues() {
    VMOp* ops = m_program->ops;
    for (int32_t i = 0; i + 1 < m_program->count; ++i) {
      VMOp& push = ops[i];
      if (push.kind == K_PUSH_CONST && push.t1 == VM_TYPE_INT && m_states[i] && ops[i + 1].kind == K_CONV_I_V)
        push.kind = K_CONST_REAL;
    }
  }

  // A whole local or an argument pushed as the right operand of the add, sub or mul of two v's right
  // after it. Last of the passes, so that the other forms find the plain pushes they look for.
  void markOperandArithmetic() {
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
  }

  // An int constant pushed for the arithmetic or comparison right after it, on a v.
  void markConstantOperands() {
    VMOp* ops = m_program->ops;
    for (int32_t i = 0; i + 1 < m_program->count; ++i) {
      VMOp& push = ops[i];
      const VMOp& next = ops[i + 1];
      if (push.kind != K_PUSH_CONST || push.t1 != VM_TYPE_INT || !m_states[i]) continue;
      switch (next.kind) {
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
                        push.kind == K_CONST_MOD;
      if (arithmetic && i + 2 < m_program->count && pop.kind == K_POP_LOCAL && pop.flags == 0 &&
          pop.t2 == VM_TYPE_VARIABLE && m_states[i + 2]) {
        push.flags = 1;
        push.b = pop.b;
      }
    }
    // A switch's case test against an int constant: the dup, the fused comparison and the bt.
    const std::vector<bool>& entered = m_entered;
    for (int32_t i = 0, n = has(K_DUP) ? m_program->count : 0; i + 3 < n; ++i) {
      VMOp& dup = ops[i];
      if (dup.kind != K_DUP || dup.t1 != VM_TYPE_VARIABLE || dup.a != 1 || !m_states[i]) continue;
      if (ops[i + 1].kind != K_CONST_COMPARE || ops[i + 1].t2 != VM_SEQ || ops[i + 3].kind != K_BT) continue;
      if (entered[i + 1] || entered[i + 2] || entered[i + 3]) continue;
      dup.kind = K_CASE_BRANCH;
      dup.x.d = static_cast<double>(ops[i + 1].x.i);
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
                      arithmetic.kind == K_CONST_MUL || arithmetic.kind == K_CONST_MOD;
      if (constant && arithmetic.flags == 0 && ops[i + 2].kind == K_CONST_CMP_BRANCH) arithmetic.flags = VM_FLAG_TESTED;
    }
    for (int32_t i = 0; i + 2 < m_program->count; ++i) {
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

  VMProgram* m_program;
  const std::pmr::vector<TypeStack*>& m_states;
  std::pmr::vector<int32_t>& m_locals;
  std::pmr::memory_resource& m_room;
  std::vector<bool> m_entered;  // per instruction: whether a branch lands on it
  // The kinds the decoded instructions have before the passes, one bit each: a pass that needs a kind no
  // pass makes (a branch, a dup, an argument's push, an int sum) is skipped when the code has none.
  uint64_t m_kinds[2] = {};
  static_assert(K_COUNT <= 128);
  bool has(uint8_t kind) const { return (m_kinds[kind >> 6] >> (kind & 63)) & 1; }
};

}  // namespace

void code_decode::FuseInstructions(VMProgram* program, const std::pmr::vector<TypeStack*>& states,
                                   std::pmr::vector<int32_t>& locals, std::pmr::memory_resource* room) {
  Fuser(program, states, locals, room).Run();
}
