// The decoder's passes over the accesses of variables, texts and calls: stores that take a result at once,
// pushes lent to the built-ins that only read them, text comparisons and appends, and the forms of
// script calls and their arguments.
#include <bit>
#include <cstring>
#include <vector>

#include "engine/code/Code.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_Decode_Fuser_Internal.h"
#include "engine/code/Code_Function.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"

namespace code_decode {

void Fuser::markFloatReads() {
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

void Fuser::markArgumentReads() {
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i < m_program->count; ++i) {
    VMOp& op = ops[i];
    if (op.kind != K_PUSH_VAR || op.a < 0 || op.a >= VARIABLE_LIST_MIN_ID) continue;
    const SBuiltInVariable* entry = Variable_GetBuiltIn(op.a);
    if (!entry || !entry->name) continue;
    if (op.flags == 0 && (op.b == SCOPE_SELF || op.b == SCOPE_OTHER || op.b == SCOPE_GLOBALVAR) &&
        std::strcmp(entry->name, "argument_count") == 0) {
      op.kind = K_PUSH_ARGUMENT_COUNT;
      continue;
    }
    // The pushes of the scope (self, other or a globalvar name, which no built-in variable is) and of the
    // index (an int constant) right before, which no branch passes over: argument[k] naming one of the slots,
    // or argumentN[k] of the first row.
    if (op.flags != (VM_FLAG_INDEX | VM_FLAG_TARGET_POPPED) || i < 2 || m_entered[i] || m_entered[i - 1] ||
        !m_states[i - 2])
      continue;
    VMOp& scope = ops[i - 2];
    const VMOp& index = ops[i - 1];
    bool named = scope.kind == K_PUSH_CONST && scope.t1 == VM_TYPE_INT &&
                 (scope.x.i == SCOPE_SELF || scope.x.i == SCOPE_OTHER || scope.x.i == SCOPE_GLOBALVAR);
    if (!named || index.kind != K_PUSH_CONST || index.t1 != VM_TYPE_INT || index.x.i < 0) continue;
    if (std::strcmp(entry->name, "argument") == 0) {
      if (index.x.i < kArgumentSlots) scope.kind = K_PUSH_ARGUMENT_AT;
      continue;
    }
    int32_t slot = Code_ArgumentSlotOfVariable(op.a);
    if (slot < 0 || index.x.i >= VALUE_ARRAY_ROW_STRIDE) continue;
    scope.kind = K_LOAD_ARGUMENT_ELEMENT;
    scope.a = index.x.i;
    scope.b = slot;
  }
}

void Fuser::markPlainStores() {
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

void Fuser::markStoresIntoVariables() {
  VMOp* ops = m_program->ops;
  auto plainStore = [&](int32_t k) {
    const VMOp& pop = ops[k];
    return k < m_program->count && m_states[k] && pop.kind == K_POP_VAR && pop.flags == 0 &&
           pop.t1 == VM_TYPE_VARIABLE && pop.t2 == VM_TYPE_VARIABLE && pop.a >= VARIABLE_LIST_MIN_ID;
  };
  for (int32_t i = 0; i < m_program->count; ++i) {
    VMOp& op = ops[i];
    bool constant = op.kind == K_CONST_ADD || op.kind == K_CONST_SUB || op.kind == K_CONST_MUL ||
                    op.kind == K_CONST_MOD || op.kind == K_CONST_REAL_ARITH;
    bool sum = op.kind == K_ADD_VV || (op.kind == K_BINARY && (op.t1 == VM_TYPE_VARIABLE || op.t2 == VM_TYPE_VARIABLE));
    if (sum && op.flags == 0 && m_states[i] && plainStore(i + 1)) op.flags = VM_FLAG_INTO_VAR;
    else if (constant && op.flags == 0 && plainStore(i + 2)) op.flags = VM_FLAG_INTO_VAR;
  }
}

void Fuser::markRealCalls() {
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i < m_program->count; ++i) {
    VMOp& op = ops[i];
    if (op.kind == K_CALL_BUILTIN && op.b == 1 && Code_Function_RealForm(op.a)) op.kind = K_CALL_REAL;
  }
}

void Fuser::markRealsFormCalls() {
  // Last of the passes: those before it look for the calls as K_CALL_BUILTIN, and the fused forms that
  // run such a call go to its whole form by label, not by its kind.
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i < m_program->count; ++i) {
    VMOp& op = ops[i];
    if (op.kind != K_CALL_BUILTIN || !Code_Function_RealsForm(op.a)) continue;
    if (op.b != 2 && op.b != 1) continue;
    op.kind = K_CALL_REALS_FORM;
    // What takes the form's real right after it: a return with nothing to release (the real goes straight
    // back), a comparison with the value below and its branch, a drop, or an add into a local.
    const VMOp* next = i + 1 < m_program->count ? &ops[i + 1] : nullptr;
    const VMOp* after = i + 2 < m_program->count ? &ops[i + 2] : nullptr;
    if (!next) continue;
    if (next->kind == K_RET && next->t1 == VM_TYPE_VARIABLE && next->b < 0)
      op.flags |= VM_FLAG_RETURNS;
    else if (next->kind == K_CMP_VV && after && (after->kind == K_BT || after->kind == K_BF))
      op.flags |= VM_FLAG_TESTED;
    else if (next->kind == K_POPZ && next->t1 == VM_TYPE_VARIABLE)
      op.flags |= VM_FLAG_DROPPED;
    else if (next->kind == K_ADD_TEXT && next->t1 == VM_TYPE_VARIABLE && after && after->kind == K_POP_LOCAL)
      op.flags |= VM_FLAG_ADDED_TO_LOCAL;
  }
}

void Fuser::markFormLoops() {
  VMOp* ops = m_program->ops;
  for (int32_t c = 2; c + 3 + kFormLoopStep + 4 < m_program->count; ++c) {
    VMOp& call = ops[c];
    if (call.kind != K_CALL_REALS_FORM || call.b != 1 || !(call.flags & VM_FLAG_TESTED)) continue;
    const int32_t test = c - 2, body = c + 3, step = body + kFormLoopStep;
    const VMOp &counter = ops[test], &list = ops[test + 1], &sum = ops[body], &read = ops[body + 3];
    bool loop = counter.kind == K_PUSH_LOCAL && counter.flags == 0 && list.kind == K_PUSH_LOCAL && list.flags == 0 &&
                ops[c + 2].kind == K_BF && ops[c + 2].a == step + 5 && sum.kind == K_PUSH_LOCAL_TEXT &&
                sum.flags == 0 && ops[body + 1].kind == K_CALL_LOCALS && ops[body + 1].x.i == 2 &&
                ops[body + 2].kind == K_PUSH_LOCAL && read.kind == K_CALL_REALS_FORM && read.b == 2 &&
                (read.flags & VM_FLAG_ADDED_TO_LOCAL) && ops[body + 4].b == sum.b && ops[body + 5].b == sum.b &&
                ops[step].kind == K_LOCAL_ADD_CONST && ops[step].b == counter.b && ops[step + 4].kind == K_B &&
                ops[step + 4].a == test;
    for (int32_t k = test + 1; k <= step + 4 && loop; ++k) loop = !m_entered[static_cast<size_t>(k)];
    if (loop) call.t2 = VM_FORM_LOOP;
  }
}

void Fuser::markFormCallsOfLocals() {
  VMOp* ops = m_program->ops;
  auto wholeLocal = [&](const VMOp& op) {
    return (op.kind == K_PUSH_LOCAL || op.kind == K_PUSH_LOCAL_LENT) && op.flags == 0;
  };
  for (int32_t i = 0; i + 2 < m_program->count; ++i) {
    VMOp& push = ops[i];
    if (!wholeLocal(push) || !m_states[i] || !plainAt(i + 1)) continue;
    int32_t text = ops[i + 1].kind == K_PUSH_STRING_LENT ? 1 : 0;
    if (!text && !wholeLocal(ops[i + 1])) continue;
    const VMOp& over = ops[i + 2];
    bool dropped = over.kind == K_CALL_BUILTIN_DROPPED;
    if (!text && plainAt(i + 2) && (over.kind == K_CALL_BUILTIN || dropped) && over.b == 3 && over.flags == 0 &&
        Code_Function_RealsForm(over.a) && Code_Function_FormReadsAnyKind(over.a)) {
      push.t2 = static_cast<uint8_t>((push.kind == K_PUSH_LOCAL_LENT ? 1 : 0) | (dropped ? 4 : 0));
      push.kind = K_CALL_FORM_OVER_VALUE;
      continue;
    }
    int32_t c = i + 2 + text;
    if (c >= m_program->count || !plainAt(c) || (text && !plainAt(i + 2))) continue;
    const VMOp& call = ops[c];
    if (call.kind != K_CALL_REALS_FORM || call.b != 2 || call.flags != 0) continue;
    push.t2 = static_cast<uint8_t>((push.kind == K_PUSH_LOCAL_LENT ? 1 : 0) | (text ? 2 : 0));
    bool tested = c + 2 < m_program->count && ops[c + 1].kind == K_CONV_V_B && plainAt(c + 1) &&
                  (ops[c + 2].kind == K_BT || ops[c + 2].kind == K_BF) && !m_entered[static_cast<size_t>(c) + 2];
    push.kind = tested ? K_CALL_FORM_OF_LOCAL_BRANCH : K_CALL_FORM_OF_LOCAL;
  }
}

void Fuser::markStoredTests() {
  if (!hasLocals()) return;
  VMOp* ops = m_program->ops;
  // Calls whose run leaves the result in its slot for the pop and never looks at the instruction after it.
  auto leavesResult = [](const VMOp& call) {
    return call.kind == K_CALL_SCRIPT || call.kind == K_CALL_SCRIPT_INDEX || call.kind == K_CALL_BUILTIN ||
           call.kind == K_CALL_REAL || (call.kind == K_CALL_REALS_FORM && !(call.flags & VM_FORM_TAKEN));
  };
  for (int32_t i = 1; i + 1 < m_program->count; ++i) {
    VMOp& pop = ops[i];
    const VMOp& test = ops[i + 1];
    if (pop.kind == K_POP_LOCAL && pop.flags == 0 && pop.t2 == VM_TYPE_VARIABLE && leavesResult(ops[i - 1]) &&
        test.kind == K_LOCAL_CMP_BRANCH && test.b == pop.b && test.a == pop.a &&
        !m_entered[static_cast<size_t>(i) + 1])
      pop.kind = test.t2 == VM_SEQ ? K_POP_LOCAL_EQ_BRANCH : K_POP_LOCAL_CMP_BRANCH;
  }
}

void Fuser::markModElementCases() {
  if (!hasLocals()) return;
  VMOp* ops = m_program->ops;
  for (int32_t i = 1; i + 4 < m_program->count; ++i) {
    VMOp& target = ops[i - 1];
    const VMOp& cases = ops[i + 4];
    bool joined = target.kind == K_PUSH_CONST && target.t1 == VM_TYPE_INT && target.x.i == SCOPE_LOCAL &&
                  ops[i].kind == K_LOCAL_MOD_INDEX && ops[i].t2 == 0 && cases.kind == K_PUSH_ELEMENT_CASES &&
                  (cases.flags & VM_FLAG_TARGET_SKIPPED);
    for (int32_t k = i; k <= i + 4 && joined; ++k) joined = !m_entered[static_cast<size_t>(k)];
    if (joined) target.kind = K_MOD_ELEMENT_CASES;
  }
}

void Fuser::markArrayLengths() {
  VMOp* ops = m_program->ops;
  for (int32_t c = 1; c < m_program->count; ++c) {
    const VMOp& call = ops[c];
    VMOp& push = ops[c - 1];
    if (call.kind != K_CALL_BUILTIN || !(call.x.i & 1) || m_entered[static_cast<size_t>(c)]) continue;
    if (push.kind == K_PUSH_ARGUMENT && push.t2 == VM_ARGUMENT_LENT && call.b == 1 &&
        Code_Function_MeasuresFirstRow(call.a)) {
      // An argument's first row, measured where the argument lies.
      push.kind = K_ARGUMENT_LENGTH;
      push.t2 = 0;
      continue;
    }
    if (push.kind != K_PUSH_LOCAL_LENT && push.kind != K_PUSH_VAR_LENT) continue;
    // A row's measure: the row's index lent by the push right before, no branch landing between (t2 & 8).
    if (call.b == 2 && c >= 2 && Code_Function_MeasuresRow(call.a) && (call.x.i & 2) &&
        ops[c - 2].kind == K_PUSH_LOCAL_LENT && !m_entered[static_cast<size_t>(c) - 1]) {
      push.t2 = (push.kind == K_PUSH_LOCAL_LENT ? 1 : 0) | 8;
      push.kind = K_ARRAY_LENGTH;
      continue;
    }
    if (call.b != 1 || !Code_Function_MeasuresFirstRow(call.a)) continue;
    push.t2 = push.kind == K_PUSH_LOCAL_LENT ? 1 : 0;
    push.kind = K_ARRAY_LENGTH;
    if (summedToLength(c - 1)) push.t2 |= 2;
    // An append: the length's conversion and the indexed store into the same local by the local scope.
    const VMOp& store = ops[c + 2 < m_program->count ? c + 2 : c];
    if ((push.t2 & 1) && ops[c + 1].kind == K_CONV_V_I && store.kind == K_POP_LOCAL && store.b == push.b &&
        store.flags == (VM_FLAG_INDEX | VM_FLAG_TARGET_SKIPPED) && store.t2 == VM_TYPE_VARIABLE &&
        !m_entered[static_cast<size_t>(c) + 1] && !m_entered[static_cast<size_t>(c) + 2])
      push.t2 |= 4;
  }
}

bool Fuser::summedToLength(int32_t m) const {
  const VMOp* ops = m_program->ops;
  int32_t body = m + 4, step = body + kLengthLoopBodySpan;
  if (m < 1 || step + 4 >= m_program->count) return false;
  const VMOp& counter = ops[m - 1];
  const VMOp& back = ops[step + 4];
  if (counter.kind != K_PUSH_LOCAL || counter.flags != 0 || ops[m + 2].kind != K_CMP_VV || ops[m + 3].kind != K_BF ||
      ops[m + 3].a != step + 5 || ops[step].kind != K_LOCAL_ADD_CONST || ops[step].b != counter.b ||
      back.kind != K_B || back.a != m - 1)
    return false;
  bool sums = ops[body].kind == K_LOCAL_ADD_ELEMENT || (addsVarElement(body) && ops[body + 1].t2 == 0);
  for (int32_t k = m; k <= step + 4 && sums; ++k) sums = !m_entered[static_cast<size_t>(k)];
  return sums;
}

void Fuser::markLentArguments(const std::vector<bool>& entered) {
  VMOp* ops = m_program->ops;
  std::pmr::vector<int32_t> texts{&m_room};
  for (int32_t c = 0; c < m_program->count; ++c) {
    VMOp& call = ops[c];
    if (call.kind != K_CALL_BUILTIN || !m_states[c] || call.b < 1) continue;
    bool constants = Code_Function_TakesLentConstants(call.a), named = Code_Function_ReadsName(call.a);
    bool afterHandle = Code_Function_ReadsAfterHandle(call.a);
    if (!constants && !named && !afterHandle) continue;
    bool locals = Code_Function_ReadsOnly(call.a);
    size_t size = m_states[c]->size();
    int32_t n = call.b;
    if (size < static_cast<size_t>(n)) continue;
    uint32_t lent = 0;
    for (int32_t k = 0; k < n; ++k) {
      // A name argument (the first) is lent to a built-in that reads it first, whatever it does after.
      bool name = named && k == 0;
      size_t at = size - 1 - static_cast<size_t>(k);
      int32_t push = locals || name || (afterHandle && k > 0) ? pusherOf(c, at, entered) : -1;
      if (name && push >= 0) push = elementOverScope(push, c, at);
      if (locals && push < 0) push = varElementPusherOf(c, at, entered);
      VMOp* pushed = push >= 0 ? &ops[push] : nullptr;
      if (pushed && pushed->kind == K_PUSH_LOCAL && pushed->flags == 0) {
        pushed->kind = K_PUSH_LOCAL_LENT;
      } else if (name && pushed && pushed->kind == K_PUSH_LOCAL &&
                 pushed->flags == (VM_FLAG_INDEX | VM_FLAG_TARGET_SKIPPED) && quietBetween(push, c)) {
        // An element of a local's array, which nothing between can store into or free.
        pushed->flags |= VM_FLAG_LENT_ELEMENT;
      } else if (locals && pushed && pushed->kind == K_LOAD_ELEMENT && quietBetween(push, c)) {
        // An element of a local's array by a local index (the fused read's own push marked), which nothing
        // between can store into or free.
        ops[push + 3].flags |= VM_FLAG_LENT_ELEMENT;
      } else if (locals && pushed && pushed->kind == K_LOAD_VAR_ELEMENT && pushed->t2 == 0 && quietBetween(push + 3, c)) {
        // The same for an element of an instance's or the globals' array by a local index (its access marked;
        // the group's own reads before it run no code).
        ops[push + 3].flags |= VM_FLAG_LENT_ELEMENT;
      } else if (pushed && (pushed->kind == K_PUSH_VAR || (pushed->kind == K_PUSH_GLOBAL && pushed->b == SCOPE_GLOBAL)) &&
                 listVariable(*pushed) && quietBetween(push, c)) {
        // A variable of the lists, with nothing between that can run code, store or add a variable.
        pushed->kind = K_PUSH_VAR_LENT;
        noteVariable(*pushed);
      } else if (pushed && pushed->kind == K_PUSH_ARGUMENT && pushed->flags == 0 && quietBetween(push, c)) {
        // An argument's slot, which nothing between can store into.
        pushed->t2 = VM_ARGUMENT_LENT;
      } else if ((constants || name) && (push = textConstantOf(c, at, entered)) >= 0) {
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

int32_t Fuser::elementOverScope(int32_t push, int32_t c, size_t at) const {
  // The scope's push, an int constant's of the first row and the element's, which leaves its value where the
  // scope lay: the reading of `p[0]` that K_LOAD_CONST_ELEMENT takes.
  const VMOp* ops = m_program->ops;
  int32_t j = push + 2;
  if (j >= c || ops[push].kind != K_PUSH_CONST || ops[push].t1 != VM_TYPE_INT || ops[push].x.i != SCOPE_LOCAL)
    return push;
  const VMOp& index = ops[push + 1];
  bool column = index.kind == K_PUSH_CONST && index.t1 == VM_TYPE_INT && index.x.i >= 0 && index.x.i < VALUE_ARRAY_ROW_STRIDE;
  if (!column || !m_states[j] || !m_states[j + 1] || m_states[j]->size() != at + 2 || m_states[j + 1]->size() != at + 1)
    return push;
  return j;
}

int32_t Fuser::textConstantOf(int32_t k, size_t at, const std::vector<bool>& entered) const {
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

void Fuser::markTextComparisons(const std::vector<bool>& entered) {
  VMOp* ops = m_program->ops;
  // The lent pushes and the element cases are of locals, which only code with locals has.
  const int32_t withLocals = hasLocals() ? m_program->count : 0;
  for (int32_t c = 0; c < withLocals; ++c) {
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
      // A copy of the value below made right before only for this comparison: compared where it lies.
      VMOp& dup = ops[i > 0 ? i - 1 : i];
      if (i > 0 && compare.t2 == VM_TYPE_VARIABLE && dup.kind == K_DUP && dup.t1 == VM_TYPE_VARIABLE && dup.a == 1 &&
          !entered[static_cast<size_t>(i)] && !entered[static_cast<size_t>(i) + 1]) {
        // A case's test, its truth taken by the bt right after: one link of a chain of case tests.
        bool branch = i + 2 < m_program->count && ops[i + 2].kind == K_BT && compare.a == static_cast<int32_t>(VM_SEQ) &&
                      !entered[static_cast<size_t>(i) + 2];
        dup.kind = branch ? K_TEXT_CASE_BRANCH : K_DUP_TEXT_CONST_COMPARE;
        dup.t2 = ops[i].x.s ? static_cast<uint8_t>(ops[i].x.s[0]) : 0;  // the case text's first byte
        dup.b = ops[i].x.s ? static_cast<int32_t>(std::strlen(ops[i].x.s)) : 0;  // and its length
      }
    }
  }
  // A local's element that only such a chain of case tests reads, the chain left by a b.
  for (int32_t i = 0; i + 1 < withLocals; ++i) {
    VMOp& push = ops[i];
    if (push.kind != K_PUSH_LOCAL || !(push.flags & VM_FLAG_INDEX) || !m_states[i] || entered[static_cast<size_t>(i) + 1])
      continue;
    int32_t end = i + 1;
    while (end < m_program->count && ops[end].kind == K_TEXT_CASE_BRANCH && !entered[static_cast<size_t>(end)]) end += 4;
    if (end > i + 1 && end < m_program->count && ops[end].kind == K_B) push.kind = K_PUSH_ELEMENT_CASES;
  }
}

void Fuser::markBreakDrops() {
  if (!has(K_B)) return;
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i < m_program->count; ++i) {
    VMOp& branch = ops[i];
    if (branch.kind != K_B || !m_states[i] || branch.a < 0 || branch.a >= m_program->count) continue;
    const VMOp& drop = ops[branch.a];
    if (drop.kind != K_POPZ || drop.t1 == VM_TYPE_STRING || drop.t1 == VM_TYPE_ENV) continue;
    branch.kind = K_B_POPZ;
    branch.t1 = drop.t1;
  }
}

void Fuser::markModIndices() {
  if (!hasLocals()) return;  // the value taken by the mod is a local's
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 4 < m_program->count; ++i) {
    VMOp& push = ops[i];
    if (push.kind != K_PUSH_LOCAL || push.flags != 0 || !m_states[i]) continue;
    if (ops[i + 1].kind != K_CONST_MOD || ops[i + 1].flags != 0) continue;
    push.kind = K_LOCAL_MOD_INDEX;
    // Any other use of the value (a switch's test, an argument, an operand) takes it as the mod leaves it
    // (t2: 1).
    if (ops[i + 3].kind != K_CONV_V_I) push.t2 = 1;
  }
}

void Fuser::markTextStores() {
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

void Fuser::markVariableAppends(const std::vector<bool>& entered) {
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
      bool gives = call && (Code_Function_TextForm(op.a) || Code_Function_GivesText(op.a));
      texty = texty || gives || op.kind == K_PUSH_STRING;
    }
  }
}

int32_t Fuser::varElementPusherOf(int32_t k, size_t at, const std::vector<bool>& entered) const {
  for (int32_t j = k - 1; j >= 0 && k - j <= 64; --j) {
    if (!m_states[j] || entered[static_cast<size_t>(j) + 1]) return -1;
    const VMOp& op = m_program->ops[j];
    size_t size = m_states[j]->size();
    VMOp single = op;
    single.kind = VM_UnfusedKind(&op);
    int32_t down = depthReached(single);
    if (size <= at || down < 0) return -1;
    if (size - static_cast<size_t>(down) == at) {
      bool group = j >= 3 && m_program->ops[j - 3].kind == K_LOAD_VAR_ELEMENT && m_states[j - 3] &&
                   m_states[j - 3]->size() == at && !entered[static_cast<size_t>(j) - 2] &&
                   !entered[static_cast<size_t>(j) - 1] && !entered[static_cast<size_t>(j)];
      return group ? j - 3 : -1;
    }
    if (size - static_cast<size_t>(down) < at) return -1;
  }
  return -1;
}

bool Fuser::quietBetween(int32_t from, int32_t to) const {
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

int32_t Fuser::pushOf(int32_t k, size_t at, const std::vector<bool>& entered) const {
  int32_t j = pusherOf(k, at, entered);
  if (j < 0) return -1;
  const VMOp& op = m_program->ops[j];
  return op.kind == K_PUSH_LOCAL && op.flags == 0 ? j : -1;
}

void Fuser::markSelfVariables() {
  VMOp* ops = m_program->ops;
  // The first accesses of up to kShared variables (id and target); each later access of one takes its
  // entry, each reading it with its own id and target as every one of these forms does. Code whose `with`
  // changes self keeps an entry per access: one shared would follow self back and forth.
  bool share = !has(K_PUSHENV);
  constexpr int kShared = 8;
  uint64_t keys[kShared];
  VMVarCache* caches[kShared];
  int n = 0;
  for (int32_t i = 0; i < m_program->count; ++i) {
    VMOp& op = ops[i];
    if (op.a < VARIABLE_LIST_MIN_ID || op.flags != 0) continue;
    bool plain = op.kind == K_PUSH_VAR || op.kind == K_POP_VAR;
    if (plain && (op.b == SCOPE_SELF || op.b == SCOPE_GLOBALVAR)) m_program->selfVariables = true;
    bool whole = plain || op.kind == K_PUSH_VAR_LENT || op.kind == K_PUSH_VAR_TEXT || op.kind == K_VAR_TEXT_CONST_COMPARE;
    if (!whole || !share || op.b == SCOPE_GLOBAL) continue;
    uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(op.a)) << 32 | static_cast<uint32_t>(op.b);
    int k = 0;
    while (k < n && keys[k] != key) ++k;
    if (k < n) {
      op.cache = caches[k];
    } else if (n < kShared) {
      keys[n] = key;
      caches[n++] = op.cache;
    }
  }
}

void Fuser::markFieldBranches(const std::vector<bool>& entered) {
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 3 < m_program->count; ++i) {
    VMOp& read = ops[i];
    if (read.kind != K_PUSH_FLOAT_FIELD || ops[i + 1].kind != K_CONST_CMP_BRANCH) continue;
    if (entered[i + 1] || entered[i + 2] || entered[i + 3]) continue;
    read.kind = K_FIELD_CMP_BRANCH;
    // The `if (field > c)` and `if (field < c)` forms: a bf after the comparison.
    uint32_t opcode = ops[i + 1].t2;
    bool skips = ops[i + 3].kind == K_BF;
    read.t1 = !skips ? VM_FIELD_TEST_ANY : opcode == VM_SGT ? VM_FIELD_TEST_ABOVE : opcode == VM_SLT ? VM_FIELD_TEST_BELOW : VM_FIELD_TEST_ANY;
  }
}

void Fuser::markStoresIntoPositions() {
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

void Fuser::orderArgumentComparison(VMOp& compare, int32_t left, int32_t right, bool jumpsWhenFalse) {
  auto opcode = static_cast<uint32_t>(compare.a);
  bool swapped = opcode == VM_SLT || opcode == VM_SGE;  // left - right < -e is right - left > e
  // The slots' byte offsets in the argument block.
  uint32_t first = static_cast<uint32_t>(swapped ? right : left) * static_cast<uint32_t>(sizeof(SValue));
  uint32_t second = static_cast<uint32_t>(swapped ? left : right) * static_cast<uint32_t>(sizeof(SValue));
  compare.x.bits = first | static_cast<uint64_t>(second) << 32;
  bool above = opcode == VM_SLT || opcode == VM_SGT;
  compare.b = (above ? 1 : 0) | (jumpsWhenFalse ? 2 : 0);
}

void Fuser::markArgumentTestReturns() {
  if (!has(K_PUSH_ARGUMENT)) return;  // both forms start with an argument's push
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 5 < m_program->count; ++i)
    if (ops[i].kind == K_ARG_CMP_ARG_BRANCH && ops[i + 4].kind == K_RETURN_ARGUMENT) ops[i].kind = K_ARG_TEST_RETURN;
  // Two plain argument pushes in a row; the second keeps its form for a branch that lands on it.
  for (int32_t i = 0; i + 1 < m_program->count; ++i)
    if (ops[i].kind == K_PUSH_ARGUMENT && ops[i].flags == 0 && ops[i + 1].kind == K_PUSH_ARGUMENT &&
        ops[i + 1].flags == 0 && m_states[i])
      ops[i].kind = K_PUSH_ARGUMENTS_TWO;
}

void Fuser::numberCalls() {
  VMOp* ops = m_program->ops;
  int32_t count = m_program->count;
  m_program->variables = static_cast<VMVarCache*>(MEM_ALLOC(sizeof(VMVarCache) * static_cast<size_t>(count + 1)));
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    ops[i].cache = &m_program->variables[i];
    n += ops[i].kind == K_CALL_SCRIPT;
  }
  ops[count].cache = &m_program->variables[count];
  m_program->callCount = n;
  if (n == 0) return;
  m_program->calls = static_cast<VMCallTarget*>(MEM_ALLOC(sizeof(VMCallTarget) * static_cast<size_t>(n)));
  for (int32_t i = 0, k = 0; k < n; ++i)
    if (ops[i].kind == K_CALL_SCRIPT) {
      m_program->calls[k].stackBytes = INT64_MAX;  // nothing found yet
      m_program->calls[k].inPlaceNeedBytes = INT64_MAX;
      ops[i].x.p = &m_program->calls[k++];
    }
}

void Fuser::markScriptRunsByIndex() {
  VMOp* ops = m_program->ops;
  auto runsByIndex = [](const VMOp& op) {
    return op.kind == K_CALL_BUILTIN && op.b >= 1 && op.b <= kArgumentSlots && op.x.i == 0 &&
           Code_Function_RunsScriptByIndex(op.a);
  };
  int32_t n = 0;
  for (int32_t i = 0; i < m_program->count; ++i) n += runsByIndex(ops[i]);
  if (n == 0) return;
  auto* calls = static_cast<VMIndexCalls*>(MEM_ALLOC(sizeof(VMIndexCalls) * static_cast<size_t>(n)));
  m_program->indexCalls = calls;
  for (int32_t i = 0; i < m_program->count; ++i) {
    if (!runsByIndex(ops[i])) continue;
    for (int32_t& index : calls->index) index = -1;
    for (uint64_t& real : calls->reals) real = std::bit_cast<uint64_t>(-1.0);
    calls->next = 0;
    ops[i].cache->owner = calls++;
    ops[i].kind = K_CALL_SCRIPT_INDEX;
  }
}

void Fuser::markThreeRealCalls() {
  if (!hasLocals()) return;  // the calls' arguments are pushed as locals
  VMOp* ops = m_program->ops;
  for (int32_t c = 3; c < m_program->count; ++c) {
    VMOp& first = ops[c - 3];
    if (ops[c].kind != K_CALL_BUILTIN || first.kind != K_CALL_LOCALS || first.x.i != 3) continue;
    if (ops[c].b == 3 && Code_Function_ThreeRealForm(ops[c].a)) first.kind = K_CALL_THREE_REALS;
    if (ops[c].b == 4 && Code_Function_FourRealForm(ops[c].a)) first.kind = K_CALL_FOUR_REALS;
  }
}

bool Fuser::stepsBack(int32_t i, const std::vector<bool>& entered) const {
  const VMOp* ops = m_program->ops;
  if (i + 8 > m_program->count) return false;
  for (int32_t k = i + 3; k <= i + 7; ++k)
    if (entered[static_cast<size_t>(k)]) return false;
  const VMOp &step = ops[i + 3], &push = ops[i + 5], &store = ops[i + 7];
  bool constant = step.kind == K_CONST_ADD || step.kind == K_CONST_SUB || step.kind == K_CONST_MUL ||
                  step.kind == K_CONST_REAL_ARITH;
  return constant && step.flags == 0 && push.kind == K_PUSH_LOCAL && push.flags == 0 && push.a == ops[i].a &&
         push.b == ops[i].b && ops[i + 6].kind == K_CONV_V_I && store.kind == K_POP_VAR &&
         store.flags == VM_FLAG_TARGET_POPPED && store.t1 == VM_TYPE_VARIABLE && store.t2 == VM_TYPE_VARIABLE &&
         store.a == ops[i + 2].a;
}

bool Fuser::addsIntoLocal(int32_t i, const std::vector<bool>& entered) const {
  const VMOp* ops = m_program->ops;
  return i + 5 <= m_program->count && !entered[static_cast<size_t>(i) + 3] && !entered[static_cast<size_t>(i) + 4] &&
         ops[i + 3].kind == K_ADD_TEXT && ops[i + 3].t1 == VM_TYPE_VARIABLE && ops[i + 4].kind == K_POP_LOCAL;
}

void Fuser::markIdAccesses(const std::vector<bool>& entered) {
  if (!hasLocals()) return;  // the id is a local's
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 2 < m_program->count; ++i) {
    VMOp& push = ops[i];
    const VMOp& access = ops[i + 2];
    if (push.kind != K_PUSH_LOCAL || push.flags != 0 || !m_states[i] || ops[i + 1].kind != K_CONV_V_I ||
        entered[static_cast<size_t>(i) + 1] || entered[static_cast<size_t>(i) + 2] ||
        access.flags != VM_FLAG_TARGET_POPPED)
      continue;
    if (access.kind == K_POP_VAR) {
      if (access.t1 == VM_TYPE_VARIABLE && access.t2 == VM_TYPE_VARIABLE && access.a >= VARIABLE_LIST_MIN_ID)
        push.kind = K_LOCAL_ID_POP_VAR;
      continue;
    }
    if (access.kind != K_PUSH_VAR || access.a < 0) continue;
    if (access.a >= VARIABLE_LIST_MIN_ID) {
      push.kind = K_LOCAL_ID_PUSH_VAR;
      push.t1 = stepsBack(i, entered) ? 2 : addsIntoLocal(i, entered) ? 4 : 0;
      continue;
    }
    // A built-in read as a float of the instance: its offset found now, once.
    const SBuiltInVariable* entry = Variable_GetBuiltIn(access.a);
    if (!entry || !entry->readsFloat) continue;
    push.kind = K_LOCAL_ID_PUSH_VAR;
    push.t1 = addsIntoLocal(i, entered) ? 5 : 1;
    push.x.bits = 0;
    push.x.i = entry->floatOffset;
  }
}

void Fuser::markSelfByNameCalls() {
  const int32_t* marked = Code_Function_SelfByNameWords();
  if (!has(K_CALL_BUILTIN) || (marked[0] < 0 && marked[1] < 0)) return;
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i < m_program->count; ++i) {
    VMOp& op = ops[i];
    if (op.kind != K_CALL_BUILTIN || op.b < 1 || op.b > 2 || marked[op.b - 1] != op.a) continue;
    op.kind = K_CALL_BY_NAME;
    // A name lent from an element read by a constant index right before the call.
    if (i >= 3 && ops[i - 3].kind == K_LOAD_CONST_ELEMENT && (ops[i - 1].flags & VM_FLAG_LENT_ELEMENT) && (op.x.i & 1))
      ops[i - 3].kind = K_CALL_BY_ELEMENT_NAME;
  }
  // `variable_local_set(n, variable_local_get(n) + c)` with n the same element, and `s += variable_local_get(n)`:
  // the read marked to step the variable where it lies, or to add it into the local.
  for (int32_t i = 0; i + 5 < m_program->count; ++i) {
    if (ops[i].kind != K_CALL_BY_ELEMENT_NAME) continue;
    if (i + 10 < m_program->count && stepsByName(i)) ops[i].t2 = VM_NAME_STEPPED;
    else if (addsByName(i)) ops[i].t2 = VM_NAME_ADDED;
  }
}

bool Fuser::addsByName(int32_t i) const {
  const VMOp* ops = m_program->ops;
  for (int32_t k = i + 1; k <= i + 5; ++k)
    if (m_entered[static_cast<size_t>(k)]) return false;
  const VMOp &get = ops[i + 3], &add = ops[i + 4], &pop = ops[i + 5];
  return get.kind == K_CALL_BY_NAME && get.b == 1 && add.kind == K_ADD_TEXT && add.t1 == VM_TYPE_VARIABLE &&
         pop.kind == K_POP_LOCAL && pop.flags == 0 && pop.b == add.b;
}

bool Fuser::stepsByName(int32_t i) const {
  const VMOp* ops = m_program->ops;
  for (int32_t k = i + 1; k <= i + 10; ++k)
    if (m_entered[static_cast<size_t>(k)]) return false;
  const VMOp &read = ops[i], &get = ops[i + 3], &step = ops[i + 4], &name = ops[i + 6], &set = ops[i + 9];
  bool constant = step.kind == K_CONST_ADD || step.kind == K_CONST_SUB || step.kind == K_CONST_MUL ||
                  step.kind == K_CONST_REAL_ARITH;
  return read.kind == K_CALL_BY_ELEMENT_NAME && get.kind == K_CALL_BY_NAME && get.b == 1 && constant &&
         step.flags == 0 && name.kind == K_CALL_BY_ELEMENT_NAME && name.a == read.a && name.b == read.b &&
         set.kind == K_CALL_BY_NAME && set.b == 2 && ops[i + 10].kind == K_POPZ && ops[i + 10].t1 == VM_TYPE_VARIABLE;
}

// A whole read of a variable of the lists of self or other (as K_PUSH_VAR reads it at once).
bool Fuser::plainVariableRead(const VMOp& push) const {
  bool self = push.b == SCOPE_SELF || push.b == SCOPE_OTHER || push.b == SCOPE_GLOBALVAR;
  return push.kind == K_PUSH_VAR && push.flags == 0 && push.a >= VARIABLE_LIST_MIN_ID && self;
}

// The whole store of a v into the variable of the lists at a and b, with no branch landing on it.
bool Fuser::plainVariableStore(int32_t k, int32_t a, int32_t b) const {
  const VMOp& pop = m_program->ops[k];
  return plainAt(k) && pop.kind == K_POP_VAR && pop.flags == 0 &&
         pop.t1 == VM_TYPE_VARIABLE && pop.t2 == VM_TYPE_VARIABLE && pop.a == a && pop.b == b;
}

void Fuser::markVariableSteps() {
  if (!has(K_PUSH_VAR) || !has(K_POP_VAR)) return;
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 3 < m_program->count; ++i) {
    VMOp& push = ops[i];
    const VMOp& step = ops[i + 1];
    bool constant = step.kind == K_CONST_ADD || step.kind == K_CONST_SUB || step.kind == K_CONST_MUL ||
                    step.kind == K_CONST_REAL_ARITH;
    if (plainVariableRead(push) && m_states[i] && constant && step.flags == VM_FLAG_INTO_VAR && plainAt(i + 1) &&
        plainAt(i + 2) && plainVariableStore(i + 3, push.a, push.b))
      push.kind = K_VAR_STEP;
  }
}

void Fuser::markVariableArithmetic() {
  if (!has(K_PUSH_VAR) || !has(K_POP_VAR)) return;
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 3 < m_program->count; ++i) {
    VMOp& push = ops[i];
    const VMOp &second = ops[i + 1], &arith = ops[i + 2];
    bool vs = arith.t1 == VM_TYPE_VARIABLE && arith.t2 == VM_TYPE_VARIABLE;
    bool operation = arith.kind == K_ADD_VV ||
                     (arith.kind == K_BINARY && vs && (arith.a == static_cast<int32_t>(VM_ADD) ||
                                                       arith.a == static_cast<int32_t>(VM_SUB) ||
                                                       arith.a == static_cast<int32_t>(VM_MUL)));
    if (!plainVariableRead(push) || !m_states[i] || !plainVariableRead(second) || !m_states[i + 1] ||
        m_entered[static_cast<size_t>(i) + 1] || !operation || arith.flags != VM_FLAG_INTO_VAR ||
        !m_states[i + 2] || m_entered[static_cast<size_t>(i) + 2])
      continue;
    if (plainVariableStore(i + 3, push.a, push.b) || plainVariableStore(i + 3, second.a, second.b))
      push.kind = K_VAR_ARITH_VAR;
  }
}

void Fuser::markFieldSumsOfVariables() {
  if (!has(K_PUSH_VAR) || !has(K_POP_VAR)) return;  // the field's read and the store were these when noted
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 3 < m_program->count; ++i) {
    VMOp& read = ops[i];
    const VMOp &add = ops[i + 2], &pop = ops[i + 3];
    if (read.kind == K_PUSH_FLOAT_FIELD && m_states[i] && plainVariableRead(ops[i + 1]) && plainAt(i + 1) &&
        add.kind == K_ADD_VV && add.flags == VM_FLAG_INTO_VAR && plainAt(i + 2) && plainAt(i + 3) &&
        pop.kind == K_POP_POSITION && pop.flags == 0 && pop.t1 == VM_TYPE_VARIABLE && pop.t2 == VM_TYPE_VARIABLE &&
        pop.b == read.b)
      read.kind = K_FIELD_ADD_VAR;
  }
}

void Fuser::markFieldSumsOfArguments() {
  if (!has(K_PUSH_VAR) || !has(K_POP_VAR) || !has(K_PUSH_ARGUMENT)) return;  // the three as first noted
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 3 < m_program->count; ++i) {
    VMOp& read = ops[i];
    const VMOp &argument = ops[i + 1], &add = ops[i + 2], &pop = ops[i + 3];
    if (read.kind == K_PUSH_FLOAT_FIELD && m_states[i] && argument.kind == K_ARG_ARITH && plainAt(i + 1) &&
        add.kind == K_ADD_VV && add.flags == VM_FLAG_INTO_VAR && plainAt(i + 2) && plainAt(i + 3) &&
        pop.kind == K_POP_POSITION && pop.flags == 0 && pop.t1 == VM_TYPE_VARIABLE && pop.t2 == VM_TYPE_VARIABLE &&
        pop.b == read.b)
      read.kind = K_FIELD_ADD_ARG;
  }
}

void Fuser::markReturnedFields() {
  if (!has(K_PUSH_VAR) || !has(K_RET)) return;
  VMOp* ops = m_program->ops;
  for (int32_t i = 0; i + 1 < m_program->count; ++i)
    if (ops[i].kind == K_PUSH_FLOAT_FIELD && m_states[i] && plainAt(i + 1) && returnsValue(i + 1))
      ops[i].kind = K_RETURN_FIELD;
}

}  // namespace code_decode
