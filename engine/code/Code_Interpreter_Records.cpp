// Records held in a local's array, out of the loop: one copied into an element of another local's array, and two
// passed to a script whose whole code orders them (through locals or through its arguments), its truth given at
// once instead of the call.
#include "engine/code/Code_Interpreter_Elements_Internal.h"

#include <algorithm>

namespace vmloop {

namespace {

// Where the ordering callee's ops lie: its two argument aliases (each with its pop), the comparisons' form
// and the return of the truth it converts.
constexpr int32_t kOrderLogicAt = 4;
constexpr int32_t kOrderReturnAt = kOrderLogicAt + 24;
// The return after the form of a callee that reads the fields through its arguments, its first op.
constexpr int32_t kFieldsReturnAt = 24;

// The element to of arrayElementCopied given the record taken (one more reference already counted), where
// what it held is no record that others hold too: released the general way first.
[[gnu::noinline]] VMSlot* recordStoredOver(SValue* to, SValueArray* taken, VMSlot* sp) {
  releaseValue(to);
  to->value.array = taken;
  to->kind = KIND_ARRAY;
  return sp;
}

// The argument (0 or 1) that the callee's alias at op points the local of slot at, or -1.
int32_t aliasedArgument(const VMOp* alias, int32_t slot) {
  return alias[1].b == slot && (alias->x.i == 0 || alias->x.i == 1) ? alias->x.i : -1;
}

// The orders found for a callee's ordering form (logic, its comparisons) stored at to, with the row lengths the
// columns they read need.
void ordersFound(VMCallTarget* target, uint8_t* to, uint8_t orders, const VMOp* logic) {
  *to = orders;
  const int32_t columns[4] = {logic->a, logic[3].a, logic[14].a, logic[17].a};
  target->orderReach[0] = static_cast<int16_t>(std::max(columns[0], columns[2]) + 1);
  target->orderReach[1] = static_cast<int16_t>(std::max(columns[1], columns[3]) + 1);
}

// Whether op is the return of the truth of the comparisons' form before it, with nothing to release.
bool returnsTruth(const VMOp& op) { return op.kind == K_RET && op.t1 == VM_TYPE_VARIABLE && op.b < 0; }

// The orders of a callee whose whole code orders argument0 and argument1 by their fields read through
// them (the form, the return of its truth), or 0.
uint8_t fieldOrdersOf(const VMProgram* callee) {
  const VMOp* logic = callee->ops;
  if (callee->count <= kFieldsReturnAt || logic->kind != K_ARGUMENT_ELEMENTS_LOGIC ||
      logic->t2 != (VM_LOGIC_ORDERS | VM_LOGIC_CONVERTED) || !returnsTruth(logic[kFieldsReturnAt]))
    return 0;
  // The form reads each record through one argument (see argumentRecordsOrdered), in one scope.
  int32_t left = logic->b, right = logic[3].b;
  if ((left != 0 && left != 1) || (right != 0 && right != 1)) return 0;
  return static_cast<uint8_t>(VM_ORDERS_FORM | (left ? VM_ORDERS_LEFT_SECOND : 0) |
                              (right ? VM_ORDERS_RIGHT_SECOND : 0) | (logic->x.i == SCOPE_OTHER ? VM_ORDERS_OTHER : 0));
}

// arrayElementCopied's work, also made where an ordering call's branch lands on the copy.
[[gnu::always_inline]] inline VMSlot* elementCopiedFrom(VMSlot* base, const VMOp* op, const SValue* from, VMSlot* sp) {
  const VMOp* store = op + 4;
  SValue* to = from->kind == KIND_ARRAY && store->kind == K_STORE_ELEMENT ? replacedFirstRowElement(base, store) : nullptr;
  if (!to) return loadElementApart(base, op, from, sp);
  ArrayIndexError.failed = false;
  // In the store's own order: the reference taken, then what the element held released where it lies (a record
  // that other values still hold, as a merge pass replaces them, only given up at once).
  SValueArray* taken = from->value.array;
  if (taken) ++taken->refCount;
  if (!Value_LetGoShared(to)) return recordStoredOver(to, taken, sp);
  to->value.array = taken;
  to->kind = KIND_ARRAY;
  return sp;
}

}  // namespace

VMSlot* arrayElementCopied(VMSlot* base, const VMOp* op, const SValue* from, VMSlot* sp) {
  return elementCopiedFrom(base, op, from, sp);
}

void ordersOfCallee(const VMProgram* callee, int32_t n, VMCallTarget* target) {
  target->orders = 0;
  target->fieldOrders = 0;
  if (uint8_t fields = n >= 2 ? fieldOrdersOf(callee) : 0) return ordersFound(target, &target->fieldOrders, fields, callee->ops);
  if (n != 2 || callee->count <= kOrderReturnAt) return;
  const VMOp* ops = callee->ops;
  const VMOp& logic = ops[kOrderLogicAt];
  if (ops[0].kind != K_ARGUMENT_ALIAS || ops[2].kind != K_ARGUMENT_ALIAS || ops[1].b == ops[3].b ||
      logic.kind != K_CONST_ELEMENTS_LOGIC || logic.t2 != (VM_LOGIC_ORDERS | VM_LOGIC_CONVERTED) ||
      !returnsTruth(ops[kOrderReturnAt]))
    return;
  // The locals whose records the comparisons read (see recordsOrdered), each an alias of one argument.
  int32_t left = std::max(aliasedArgument(&ops[0], logic.b), aliasedArgument(&ops[2], logic.b));
  int32_t right = std::max(aliasedArgument(&ops[0], ops[kOrderLogicAt + 3].b), aliasedArgument(&ops[2], ops[kOrderLogicAt + 3].b));
  if (left < 0 || right < 0) return;
  ordersFound(target, &target->orders,
              static_cast<uint8_t>(VM_ORDERS_FORM | (left ? VM_ORDERS_LEFT_SECOND : 0) | (right ? VM_ORDERS_RIGHT_SECOND : 0)),
              &logic);
}

namespace {

// The truth of an ordering form (its orders and its comparisons, logic, given) for the two records the
// K_LOAD_ELEMENTS_TWO at op reads, as recordsOrderedByCall gives it.
[[gnu::always_inline]] inline int32_t recordsOrderedBy(VMSlot* base, const VMOp* op, const VMCallTarget* target,
                                                       uint8_t orders, const VMOp* logic, const SValue** read) {
  // The two reads as pushTwoArrayElements makes them (the caller's record claimed by the first). The arguments
  // are pushed last first: argument1 is the first read, argument0 the second. Each record is read where the
  // element holds it, as the callee reads it through its argument (whose reference and claim of the record its
  // return gives back).
  const SValue *argument1, *argument0;
  if (!twoArrayElements(base, op, &argument1, &argument0)) return -1;
  read[0] = argument1;
  read[1] = argument0;
  const SValueArray* leftRecord = ((orders & VM_ORDERS_LEFT_SECOND) ? argument1 : argument0)->value.array;
  const SValueArray* rightRecord = ((orders & VM_ORDERS_RIGHT_SECOND) ? argument1 : argument0)->value.array;
  if (!leftRecord || !rightRecord) return -1;
  // The four elements the comparisons read, each a real (nothing else is done here, so the order of the tests
  // is free): their columns lie in the first rows, their kind words together hold no other kind.
  const SValueArrayRow* leftRow = leftRecord->rows;
  const SValueArrayRow* rightRow = rightRecord->rows;
  if (!leftRow || !rightRow) return -1;
  if (target->orderReach[0] > leftRow->length || target->orderReach[1] > rightRow->length) return -1;
  const SValue* left = &leftRow->elements[logic->a];
  const SValue* right = &rightRow->elements[logic[3].a];
  const SValue* leftNext = &leftRow->elements[logic[14].a];
  const SValue* rightNext = &rightRow->elements[logic[17].a];
  if (((left->kind | leftNext->kind | right->kind | rightNext->kind) & VALUE_KIND_MASK) != KIND_REAL) return -1;
  ArrayIndexError.failed = false;
  return recordBefore(left->value.real - right->value.real, leftNext->value.real - rightNext->value.real);
}

}  // namespace

namespace {

// Where the truth (0 or 1) of the ordering call after the K_LOAD_ELEMENTS_TWO at two leads, the two elements its
// reads found in read, sp where the call leaves its value (see recordsOrderedByCall).
[[gnu::always_inline]] inline VMOrderedStep orderedStep(VMSlot* base, const VMOp* two, VMSlot* sp, int32_t truth,
                                                        const SValue* const* read, const VMOp* ops) {
  const VMOp* test = two + 9;
  const VMOp& branch = test[1];
  if (test->kind != K_CONV_V_B || (branch.kind != K_BT && branch.kind != K_BF) || ((gVM.branches + 1) & 4095u) == 0) {
    --sp;
    sp->pair = {nullptr, nullptr};
    Value_SetReal(&sp->v, truth);
    return {test, sp};
  }
  ++gVM.branches;
  const VMOp* landing = (truth != 0) == (branch.kind == K_BT) ? ops + branch.a : test + 2;
  if (landing->kind != K_LOAD_ELEMENT || landing->t2 != VM_ELEMENT_COPIED || landing->b != two->b) return {landing, sp};
  // The read of the same local's array by the same index local finds the element the call's reads found.
  const SValue* from = landing->a == two->a ? read[0] : landing->a == two[4].a ? read[1] : nullptr;
  VMSlot* pushed = from ? elementCopiedFrom(base, landing, from, sp) : nullptr;
  if (!pushed) return {landing, sp};
  return {landing + (pushed == sp ? 8 : 4), pushed};
}

}  // namespace

VMOrderedStep recordsOrderedByCall(VMSlot* base, const VMOp* op, const VMCallTarget* target, VMSlot* sp,
                                   const VMOp* ops) {
  // The callee as found (a breakpoint armed in it since leaves its ops unfused: the call runs then).
  const VMOp* logic = target->ops + kOrderLogicAt;
  const SValue* read[2];
  int32_t truth = logic->kind == K_CONST_ELEMENTS_LOGIC ? recordsOrderedBy(base, op, target, target->orders, logic, read) : -1;
  if (truth < 0) return {};
  return orderedStep(base, op, sp, truth, read, ops);
}

VMOrderedStep fieldsOrderedByCall(const VMExecContext* cx, VMSlot* base, const VMOp* op, VMSlot* sp,
                                  const VMCallTarget* target, const VMOp* ops) {
  // The callee as found; its reads through the arguments need their scope's instance. The arguments pushed
  // before the two records, which the callee never reads, go with the call where they own nothing.
  uint8_t orders = target->fieldOrders;
  if (target->ops->kind != K_ARGUMENT_ELEMENTS_LOGIC || !((orders & VM_ORDERS_OTHER) ? cx->other : cx->self)) return {};
  // Mostly one plain real beside them, taken by one test.
  static_assert(KIND_REAL == 0);
  const int32_t beside = op[8].b - 2;
  if (beside != 1 || sp->v.kind != KIND_REAL)
    for (int32_t k = 0; k < beside; ++k)
      if (!ownsNothing(Value_Kind(&sp[k].v))) return {};
  const SValue* read[2];
  int32_t truth = recordsOrderedBy(base, op, target, orders, target->ops, read);
  if (truth < 0) return {};
  return orderedStep(base, op, sp + beside, truth, read, ops);
}

}  // namespace vmloop
