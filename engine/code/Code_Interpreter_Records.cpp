// Records held in a local's array, out of the loop: one copied into an element of another local's array, and two
// passed to a script whose whole code orders them, its truth given at once instead of the call.
#include "engine/code/Code_Interpreter_Elements_Internal.h"

#include <algorithm>

namespace vmloop {

namespace {

// Where the ordering callee's ops lie: its two argument aliases (each with its pop), the comparisons' form
// and the return of the truth it converts.
constexpr int32_t kOrderLogicAt = 4;
constexpr int32_t kOrderReturnAt = kOrderLogicAt + 24;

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

}  // namespace

VMSlot* arrayElementCopied(VMSlot* base, const VMOp* op, const SValue* from, VMSlot* sp) {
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

void ordersOfCallee(const VMProgram* callee, int32_t n, VMCallTarget* target) {
  target->orders = 0;
  if (n != 2 || callee->count <= kOrderReturnAt) return;
  const VMOp* ops = callee->ops;
  const VMOp& logic = ops[kOrderLogicAt];
  const VMOp& ret = ops[kOrderReturnAt];
  if (ops[0].kind != K_ARGUMENT_ALIAS || ops[2].kind != K_ARGUMENT_ALIAS || ops[1].b == ops[3].b ||
      logic.kind != K_CONST_ELEMENTS_LOGIC || logic.t2 != (VM_LOGIC_ORDERS | VM_LOGIC_CONVERTED) || ret.kind != K_RET ||
      ret.t1 != VM_TYPE_VARIABLE || ret.b >= 0)
    return;
  // The locals whose records the comparisons read (see recordsOrdered), each an alias of one argument.
  int32_t left = std::max(aliasedArgument(&ops[0], logic.b), aliasedArgument(&ops[2], logic.b));
  int32_t right = std::max(aliasedArgument(&ops[0], ops[kOrderLogicAt + 3].b), aliasedArgument(&ops[2], ops[kOrderLogicAt + 3].b));
  if (left < 0 || right < 0) return;
  target->orders = static_cast<uint8_t>(VM_ORDERS_FORM | (left ? VM_ORDERS_LEFT_SECOND : 0) | (right ? VM_ORDERS_RIGHT_SECOND : 0));
}

int32_t recordsOrderedByCall(VMSlot* base, const VMOp* op, const VMCallTarget* target) {
  // The callee as found (a breakpoint armed in it since leaves its ops unfused: the call runs then).
  const VMOp* logic = target->ops + kOrderLogicAt;
  if (logic->kind != K_CONST_ELEMENTS_LOGIC) return -1;
  // The two reads as pushTwoArrayElements makes them (the caller's record claimed by the first). The arguments
  // are pushed last first: argument1 is the first read, argument0 the second. Each record is read where the
  // element holds it, as the callee reads it through its argument (whose reference and claim of the record its
  // return gives back).
  const SValue *argument1, *argument0;
  if (!twoArrayElements(base, op, &argument1, &argument0)) return -1;
  uint8_t orders = target->orders;
  const SValueArray* leftRecord = ((orders & VM_ORDERS_LEFT_SECOND) ? argument1 : argument0)->value.array;
  const SValueArray* rightRecord = ((orders & VM_ORDERS_RIGHT_SECOND) ? argument1 : argument0)->value.array;
  if (!leftRecord || !rightRecord) return -1;
  // The four elements the comparisons read, each a real (nothing else is done here, so the order of the tests
  // is free): their columns lie in the first rows, their kind words together hold no other kind.
  const SValueArrayRow* leftRow = leftRecord->rows;
  const SValueArrayRow* rightRow = rightRecord->rows;
  if (!leftRow || !rightRow) return -1;
  int32_t leftColumn = logic->a, leftNextColumn = logic[14].a;
  int32_t rightColumn = logic[3].a, rightNextColumn = logic[17].a;
  if (std::max(leftColumn, leftNextColumn) >= leftRow->length || std::max(rightColumn, rightNextColumn) >= rightRow->length)
    return -1;
  const SValue* left = &leftRow->elements[leftColumn];
  const SValue* leftNext = &leftRow->elements[leftNextColumn];
  const SValue* right = &rightRow->elements[rightColumn];
  const SValue* rightNext = &rightRow->elements[rightNextColumn];
  if (((left->kind | leftNext->kind | right->kind | rightNext->kind) & VALUE_KIND_MASK) != KIND_REAL) return -1;
  ArrayIndexError.failed = false;
  return recordBefore(left->value.real - right->value.real, leftNext->value.real - rightNext->value.real);
}

}  // namespace vmloop
