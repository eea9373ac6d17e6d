// The counted loops of one fused body (see K_LOOP_ADD_LOCAL), out of the dispatch loop: the body, then
// the step of the counter and its test against the limit, with the counter (and a sum) held in
// registers. They are written back at one place when the loop is left: at its end, when the messages
// are due (the step's own path then pumps them, the counter stepped and the two branches not yet
// counted) or when a turn's body needs the general way (its own fused form then runs it, and the step
// after it). Each turn counts the step's two branches as the step does.
#include "engine/code/Code_Interpreter_Calls_Internal.h"
#include "engine/code/Code_Interpreter_Elements_Internal.h"

namespace vmloop {

namespace {

#define LOOP_BEGIN(span)                                                                             \
  const VMOp* step = op + (span);                                                                   \
  SValue* counter = cached(base, step->b);                                                          \
  if (!counter || Value_Kind(counter) != KIND_REAL) return kLoopGeneral;                            \
  /* A limit in a local is a real that is not the counter; each form checks it is none it writes. */ \
  double limit;                                                                                     \
  const SValue* limitLocal;                                                                         \
  if (!stepLimit(base, step, &limit, &limitLocal) || limitLocal == counter) return kLoopGeneral;    \
  double c = counter->value.real;                                                                   \
  const double increment = step->x.d, e = MathEpsilon;                                              \
  const uint32_t test = step->t2;                                                                   \
  const bool leaveOn = step->t1 != 0, lessThan = test == VM_SLT && !leaveOn;                        \
  uint32_t branches = gVM.branches;                                                                 \
  LoopExit leftBy
// The `<` test is written out for the loops of that test: through compareReal the element loops run
// measurably slower.
#define LOOP_STEP(leave)                                                       \
  c += increment;                                                              \
  branches += 2;                                                               \
  if ((branches & 4095u) <= 1) {                                               \
    branches -= 2;                                                             \
    leftBy = kLoopPump;                                                        \
    goto leave;                                                                \
  }                                                                            \
  if (lessThan ? !(limit - c > e) : compareReal(test, c - limit) == leaveOn) { \
    leftBy = kLoopDone;                                                        \
    goto leave;                                                                \
  }
#define LOOP_LEAVE(leave, store) \
  leave:                         \
  store;                         \
  counter->value.real = c;       \
  gVM.branches = branches;       \
  return leftBy

}  // namespace

LoopExit loopAddLocal(VMSlot* base, const VMOp* op) {
  SValue* sum = cached(base, op->b);
  const SValue* from = cached(base, op->x.i);
  if (!sum || !from || Value_Kind(sum) != KIND_REAL || Value_Kind(from) != KIND_REAL) return kLoopGeneral;
  LOOP_BEGIN(kLoopAddLocalSpan);
  if (sum == counter || from == sum || sum == limitLocal) return kLoopGeneral;
  double total = sum->value.real;
  if (from == counter) {
    for (;;) {
      total += c;
      LOOP_STEP(addLocalLeave);
    }
  }
  {
    // The local added is neither the sum nor the counter: nothing changes it in the loop.
    const double added = from->value.real;
    for (;;) {
      total += added;
      LOOP_STEP(addLocalLeave);
    }
  }
  LOOP_LEAVE(addLocalLeave, sum->value.real = total);
}

LoopExit loopAddElement(VMSlot* base, const VMOp* op) {
  SValue* sum = cached(base, op->b);
  const SValue* index = cached(base, op[1].a);
  SValue* array = cached(base, op[1].b);
  if (!sum || !index || !array || Value_Kind(sum) != KIND_REAL || Value_Kind(index) != KIND_REAL) return kLoopGeneral;
  LOOP_BEGIN(kLoopAddElementSpan);
  // The array is none of the reals; the index is the counter or, neither sum nor counter, unchanging.
  if (sum == counter || sum == index || array == sum || array == counter || array == index || sum == limitLocal ||
      array == limitLocal)
    return kLoopGeneral;
  const bool byCounter = index == counter;
  const double fixedIndex = index->value.real;
  double total = sum->value.real;
  for (;;) {
    const SValue* element = plainElementAtReal(array, byCounter ? c : fixedIndex);
    if (!element || Value_Kind(element) != KIND_REAL) {
      leftBy = kLoopGeneral;
      goto addElementLeave;
    }
    total += element->value.real;
    LOOP_STEP(addElementLeave);
  }
  LOOP_LEAVE(addElementLeave, sum->value.real = total);
}

LoopExit loopToElement(VMSlot* base, const VMOp* op) {
  const SValue* value = cached(base, op->b);
  const VMOp* store = op + 1;
  const SValue* index = cached(base, store->a);
  SValue* array = cached(base, store->b);
  if (!value || !index || !array || !ownsNothing(Value_Kind(value)) || Value_Kind(index) != KIND_REAL)
    return kLoopGeneral;
  LOOP_BEGIN(kLoopToElementSpan);
  if (array == counter || array == value || array == index || array == limitLocal) return kLoopGeneral;
  // The value and the index are each the counter or, not being the array, unchanging.
  const bool indexByCounter = index == counter;
  const bool valueByCounter = value == counter;
  const double fixedIndex = index->value.real;
  SValue stored = *value;
  for (;;) {
    const double at = indexByCounter ? c : fixedIndex;
    if (valueByCounter) stored.value.real = c;
    if (!storeElementAtReal(array, at, &stored)) {
      leftBy = kLoopGeneral;
      goto toElementLeave;
    }
    LOOP_STEP(toElementLeave);
  }
  LOOP_LEAVE(toElementLeave, (void)0);
}

namespace {

// The record of a 2-D element loop's array local when the loop may read it (and, for a write, write it in
// place: the local owns it or is its only holder), else null.
SValueArray* loopRecord(SValue* array, bool write) {
  if (Value_Kind(array) != KIND_ARRAY) return nullptr;
  SValueArray* record = array->value.array;
  if (!record || (write && record->owner != array && record->refCount != 1)) return nullptr;
  return record;
}

// A number written through the general write where a loop's element is missing, growing the array as that
// write does; the record to go on with, or null where the write failed (the general path then reports it)
// or the array is no longer writable in place.
[[gnu::noinline]] SValueArray* growElement(SValue* array, int32_t index, double real, uint32_t kind) {
  if (SValue* slot = index >= 0 ? slotInRowRoom(array, index) : nullptr) {
    slot->value.real = real;
    slot->kind = kind;
    return array->value.array;
  }
  SValue value{};
  value.value.real = real;
  value.kind = kind;
  ArrayIndexError.failed = false;
  Value_WriteElement(array, &value, index);
  if (ArrayIndexError.failed) return nullptr;
  return loopRecord(array, true);
}

}  // namespace

LoopExit loopAddElement2D(VMSlot* base, const VMOp* op) {
  SValue* sum = cached(base, op->b);
  const VMOp* load = op + 1;
  const SValue* row = cached(base, load[1].b);
  const SValue* column = cached(base, load[5].b);
  SValue* array = cached(base, load[8].b);
  if (!sum || !row || !column || !array || Value_Kind(sum) != KIND_REAL || Value_Kind(row) != KIND_REAL ||
      Value_Kind(column) != KIND_REAL)
    return kLoopGeneral;
  SValueArray* record = loopRecord(array, false);
  if (!record) return kLoopGeneral;
  LOOP_BEGIN(kLoop2DSpan);
  // The indices are each the counter or, neither sum nor counter, unchanging (the array is no real).
  if (sum == counter || sum == row || sum == column || sum == limitLocal) return kLoopGeneral;
  const LoopElement2D reach(base, load, counter, record);
  double total = sum->value.real;
  for (;;) {
    const SValue* element = reach.at(c);
    if (!element || Value_Kind(element) != KIND_REAL) {
      leftBy = kLoopGeneral;
      goto addElement2DLeave;
    }
    if (!record->owner) [[unlikely]] record->owner = array;
    total += element->value.real;
    LOOP_STEP(addElement2DLeave);
  }
  LOOP_LEAVE(addElement2DLeave, sum->value.real = total);
}

LoopExit loopArithToElement2D(VMSlot* base, const VMOp* op) {
  const SValue* left = cached(base, op->b);
  const SValue* right = cached(base, op[1].b);
  const VMOp* store = op + 3;
  const SValue* row = cached(base, store[1].b);
  const SValue* column = cached(base, store[5].b);
  SValue* array = cached(base, store[8].b);
  if (!left || !right || !row || !column || !array || Value_Kind(left) != KIND_REAL ||
      Value_Kind(right) != KIND_REAL || Value_Kind(row) != KIND_REAL || Value_Kind(column) != KIND_REAL)
    return kLoopGeneral;
  SValueArray* record = loopRecord(array, true);
  if (!record) return kLoopGeneral;
  LOOP_BEGIN(kLoop2DSpan);
  // Only the element is written: every local the turn reads is the counter or unchanging.
  LoopElement2D reach(base, store, counter, record);
  const bool leftByCounter = left == counter, rightByCounter = right == counter;
  const double fixedLeft = left->value.real, fixedRight = right->value.real;
  const int32_t arith = op[2].a;
  // As the arithmetic leaves its result: an add of two v's with the left value's kind word, else a plain real.
  const uint32_t kind = op[2].kind == K_ADD_VV ? left->kind : static_cast<uint32_t>(KIND_REAL);
  for (;;) {
    const double x = leftByCounter ? c : fixedLeft, y = rightByCounter ? c : fixedRight;
    const double result = arith == VM_ADD ? x + y : arith == VM_SUB ? x - y : x * y;
    SValue* element = reach.at(c);
    // Past the row's end: within its room the row lengthens where it lies (no row moves), at once where the
    // turn appends to it (the record, written only here, stays writable in place).
    if (!element) [[unlikely]] element = appendInRowRoom(record, reach.index(c));
    if (!element) [[unlikely]] element = slotInRowRoom(array, reach.index(c));
    if (!element) [[unlikely]] {
      // Else the array grows as the general write grows it, and the loop goes on.
      record = growElement(array, reach.index(c), result, kind);
      if (!record) {
        leftBy = kLoopGeneral;
        goto arithToElement2DLeave;
      }
      reach = LoopElement2D(base, store, counter, record);
      LOOP_STEP(arithToElement2DLeave);
      continue;
    }
    if (!ownsNothing(Value_Kind(element))) {
      leftBy = kLoopGeneral;
      goto arithToElement2DLeave;
    }
    if (!record->owner) [[unlikely]] record->owner = array;
    element->value.real = result;
    element->kind = kind;
    LOOP_STEP(arithToElement2DLeave);
  }
  LOOP_LEAVE(arithToElement2DLeave, (void)0);
}

LoopExit loopToVarElement(const VMExecContext* cx, VMSlot* base, const VMOp* op) {
  const SValue* value = cached(base, op->b);
  const VMOp* store = op + 1;
  const SValue* index = cached(base, store->a);
  if (!value || !index || !ownsNothing(Value_Kind(value)) || Value_Kind(index) != KIND_REAL) return kLoopGeneral;
  LOOP_BEGIN(kLoopToVarElementSpan);
  SVariableNode* node = directNode(cx, store[3].cache, store->x.i, store[3].a, false);
  if (!node) return kLoopGeneral;
  // The value and the index are each the counter or unchanging: only the variable's elements are written.
  const bool indexByCounter = index == counter;
  const bool valueByCounter = value == counter;
  const double fixedIndex = index->value.real;
  SValue stored = *value;
  const LoopRows reach(&node->value, true);
  ArrayIndexError.failed = false;
  for (;;) {
    SValue* element = reach.at(indexByCounter ? c : fixedIndex);
    if (!element) {
      leftBy = kLoopGeneral;
      goto toVarElementLeave;
    }
    if (valueByCounter) stored.value.real = c;
    element->value = stored.value;
    element->kind = stored.kind;
    LOOP_STEP(toVarElementLeave);
  }
  LOOP_LEAVE(toVarElementLeave, (void)0);
}

LoopExit loopAddVarElement(const VMExecContext* cx, VMSlot* base, const VMOp* op) {
  SValue* sum = cached(base, op->b);
  const VMOp* load = op + 1;
  const SValue* index = cached(base, load->a);
  if (!sum || !index || Value_Kind(sum) != KIND_REAL || Value_Kind(index) != KIND_REAL) return kLoopGeneral;
  LOOP_BEGIN(kLoopAddVarElementSpan);
  // The index is the counter or, neither sum nor counter, unchanging.
  if (sum == counter || sum == index || sum == limitLocal) return kLoopGeneral;
  SVariableNode* node = directNode(cx, load[3].cache, load->x.i, load[3].a, false);
  if (!node) return kLoopGeneral;
  const bool byCounter = index == counter;
  const double fixedIndex = index->value.real;
  double total = sum->value.real;
  const LoopRows reach(&node->value, false);
  ArrayIndexError.failed = false;
  for (;;) {
    const SValue* element = reach.at(byCounter ? c : fixedIndex);
    if (!element || Value_Kind(element) != KIND_REAL) {
      leftBy = kLoopGeneral;
      goto addVarElementLeave;
    }
    total += element->value.real;
    LOOP_STEP(addVarElementLeave);
  }
  LOOP_LEAVE(addVarElementLeave, sum->value.real = total);
}

LoopExit loopAddArgumentElement(const VMExecContext* cx, VMSlot* base, const VMOp* op) {
  SValue* sum = cached(base, op->b);
  const VMOp* load = op + 1;
  const SValue* index = cached(base, load->a);
  if (!sum || !index || Value_Kind(sum) != KIND_REAL || Value_Kind(index) != KIND_REAL) return kLoopGeneral;
  // The element's read as K_LOAD_ARGUMENT_AT_LOCAL takes it: for self or other while that instance is there,
  // in the plain array the slot holds, its record claimed by the slot where it has no owner.
  SValue* holder = &gVM.arguments->slots[load->b];
  SValueArray* record = unflaggedRecord(holder);
  if (!record || !(load->x.i == SCOPE_OTHER ? cx->other : cx->self)) return kLoopGeneral;
  LOOP_BEGIN(kLoopAddVarElementSpan);
  // The index is the counter or, neither sum nor counter, unchanging.
  if (sum == counter || sum == index || sum == limitLocal) return kLoopGeneral;
  if (!record->owner) [[unlikely]] record->owner = holder;
  const bool byCounter = index == counter;
  const double fixedIndex = index->value.real;
  double total = sum->value.real;
  // Nothing in a turn grows or moves the first row: it is reached once.
  const SValue* elements = record->rows ? record->rows->elements : nullptr;
  const int64_t length = record->rows ? record->rows->length : 0;
  ArrayIndexError.failed = false;
  for (;;) {
    int64_t column = firstRowColumn(byCounter ? c : fixedIndex);
    if (column < 0 || column >= length || Value_Kind(&elements[column]) != KIND_REAL) {
      leftBy = kLoopGeneral;
      goto addArgumentElementLeave;
    }
    total += elements[column].value.real;
    LOOP_STEP(addArgumentElementLeave);
  }
  LOOP_LEAVE(addArgumentElementLeave, sum->value.real = total);
}

LoopExit loopToLength(const VMExecContext* cx, VMSlot* base, const VMOp* body, uint32_t test, double length) {
  const bool local = body->kind == K_LOCAL_ADD_ELEMENT;
  const VMOp* step = body + kLengthLoopBodySpan;
  SValue* sum = cached(base, body->b);
  SValue* counter = cached(base, step->b);
  const SValue* index = cached(base, body[1].a);
  SVariableNode* node = local ? nullptr : directNode(cx, body[4].cache, body[1].x.i, body[4].a, false);
  SValue* array = local ? cached(base, body[1].b) : node ? &node->value : nullptr;
  if (!sum || !counter || !index || !array || ((sum->kind | counter->kind | index->kind) & VALUE_KIND_MASK) != KIND_REAL)
    return kLoopGeneral;
  // The array is none of the reals; the index is the counter or, neither sum nor counter, unchanging.
  if (sum == counter || sum == index || array == sum || array == counter || array == index) return kLoopGeneral;
  const bool byCounter = index == counter;
  const double fixedIndex = index->value.real, limit = length, increment = step->x.d, e = MathEpsilon;
  const bool leaveOn = false, lessThan = test == VM_SLT;
  double c = counter->value.real;
  uint32_t branches = gVM.branches;
  LoopExit leftBy;
  const LoopRows reach(array, false);
  if (!local) ArrayIndexError.failed = false;
  double total = sum->value.real;
  for (;;) {
    const SValue* element = reach.at(byCounter ? c : fixedIndex);
    if (!element || Value_Kind(element) != KIND_REAL) {
      leftBy = kLoopGeneral;
      goto toLengthLeave;
    }
    total += element->value.real;
    LOOP_STEP(toLengthLeave);
  }
  LOOP_LEAVE(toLengthLeave, sum->value.real = total);
}

namespace {

// The turns of a scan (see scanVarElement) for one comparison, known when compiled for the common ones
// (0: the comparison given).
template <uint32_t kComparison>
[[gnu::always_inline]] inline LoopExit scanTurns(const LoopRows& reach, uint32_t comparison, bool leaveOn,
                                                 double limit, double increment, double* at, uint32_t* branches) {
  const uint32_t test = kComparison == 0 ? comparison : kComparison;
  double index = *at;
  uint32_t counted = *branches;
  LoopExit leftBy = kLoopGeneral;
  while (((counted + 2) & 4095u) > 1) {
    const SValue* element = reach.at(index);
    if (!element || Value_Kind(element) != KIND_REAL) break;
    if (compareReal(test, element->value.real - limit) == leaveOn) {
      ++counted;
      leftBy = kLoopDone;
      break;
    }
    index += increment;
    counted += 2;
  }
  *at = index;
  *branches = counted;
  return leftBy;
}

}  // namespace

LoopExit scanVarElement(const VMExecContext* cx, VMSlot* base, const VMOp* op) {
  SValue* index = cached(base, op->a);
  const SValue* bound = cached(base, op[4].b);
  if (!index || !bound || Value_Kind(index) != KIND_REAL || Value_Kind(bound) != KIND_REAL || index == bound)
    return kLoopGeneral;
  SVariableNode* node = directNode(cx, op[3].cache, op->x.i, op[3].a, false);
  if (!node) return kLoopGeneral;
  // Only the index local changes: the bound and the array stay as they are.
  const LoopRows reach(&node->value, false);
  const auto comparison = static_cast<uint32_t>(op[5].a);
  const bool leaveOn = op[6].kind == K_BT;
  const double limit = bound->value.real, increment = op[7].x.d;
  double at = index->value.real;
  uint32_t branches = gVM.branches;
  ArrayIndexError.failed = false;
  LoopExit leftBy;
  switch (comparison) {
    case VM_SLT: leftBy = scanTurns<VM_SLT>(reach, comparison, leaveOn, limit, increment, &at, &branches); break;
    case VM_SGT: leftBy = scanTurns<VM_SGT>(reach, comparison, leaveOn, limit, increment, &at, &branches); break;
    default: leftBy = scanTurns<0>(reach, comparison, leaveOn, limit, increment, &at, &branches); break;
  }
  index->value.real = at;
  gVM.branches = branches;
  return leftBy;
}

namespace {

[[gnu::always_inline]] inline double localsArithmetic(int32_t opcode, double x, double y) {
  return opcode == VM_ADD ? x + y : opcode == VM_SUB ? x - y : x * y;
}

}  // namespace

LoopExit loopModAdd(VMSlot* base, const VMOp* op) {
  // The test's two locals at op and op + 1, the sum's push and its two locals at op + 8 to op + 10.
  const VMOp* add = op + 8;
  const SValue* testLeft = cached(base, op->b);
  const SValue* testRight = cached(base, op[1].b);
  SValue* sum = cached(base, add->b);
  const SValue* addLeft = cached(base, add[1].b);
  const SValue* addRight = cached(base, add[2].b);
  if (!testLeft || !testRight || !sum || !addLeft || !addRight || Value_Kind(testLeft) != KIND_REAL ||
      Value_Kind(testRight) != KIND_REAL || Value_Kind(sum) != KIND_REAL || Value_Kind(addLeft) != KIND_REAL ||
      Value_Kind(addRight) != KIND_REAL)
    return kLoopGeneral;
  LOOP_BEGIN(kLoopModAddSpan);
  // Only the sum and the counter change: every operand is the counter or a local that stays as it is.
  if (sum == counter || sum == limitLocal || sum == testLeft || sum == testRight || sum == addLeft || sum == addRight)
    return kLoopGeneral;
  const int32_t testOpcode = op[2].a, addOpcode = add[3].a, divisor = op[3].x.i;
  const double compared = op[5].x.i;
  const bool inequality = (op->t1 & 1) != 0, bodyOnTrue = (op->t1 & 2) == 0;
  const bool leftCounts = testLeft == counter, rightCounts = testRight == counter;
  const bool addLeftCounts = addLeft == counter, addRightCounts = addRight == counter;
  const double left = testLeft->value.real, right = testRight->value.real;
  const double addedLeft = addLeft->value.real, addedRight = addRight->value.real;
  double total = sum->value.real;
  for (;;) {
    // The test's branch is the one the messages are due at: the turn goes the general way.
    if (((branches + 1) & 4095u) == 0) {
      leftBy = kLoopGeneral;
      goto modAddLeave;
    }
    ++branches;
    double r = localsArithmetic(testOpcode, leftCounts ? c : left, rightCounts ? c : right);
    if (moduloTruth(inequality, realModInt(r, divisor) - compared, e) == bodyOnTrue)
      total += localsArithmetic(addOpcode, addLeftCounts ? c : addedLeft, addRightCounts ? c : addedRight);
    LOOP_STEP(modAddLeave);
  }
  LOOP_LEAVE(modAddLeave, sum->value.real = total);
}

LoopExit loopAddArith(VMSlot* base, const VMOp* op) {
  // The sum's push at op, its two locals at op + 1 and op + 2, the arithmetic's opcode at op + 3.
  SValue* sum = cached(base, op->b);
  const SValue* addLeft = cached(base, op[1].b);
  const SValue* addRight = cached(base, op[2].b);
  if (!sum || !addLeft || !addRight || ((sum->kind | addLeft->kind | addRight->kind) & VALUE_KIND_MASK) != KIND_REAL)
    return kLoopGeneral;
  LOOP_BEGIN(kLoopAddArithSpan);
  // Only the sum and the counter change: each operand is the counter or a local that stays as it is.
  if (sum == counter || sum == limitLocal || sum == addLeft || sum == addRight) return kLoopGeneral;
  const int32_t opcode = op[3].a;
  const bool leftCounts = addLeft == counter, rightCounts = addRight == counter;
  const double left = addLeft->value.real, right = addRight->value.real;
  double total = sum->value.real;
  if (lessThan && leftCounts && rightCounts && opcode == VM_MUL) {
    // The counter's squares summed up to a limit, written out: the turn then takes no test of its form.
    for (;;) {
      total += c * c;
      LOOP_STEP(addArithLeave);
    }
  }
  for (;;) {
    total += localsArithmetic(opcode, leftCounts ? c : left, rightCounts ? c : right);
    LOOP_STEP(addArithLeave);
  }
  LOOP_LEAVE(addArithLeave, sum->value.real = total);
}

#undef LOOP_BEGIN
#undef LOOP_STEP
#undef LOOP_LEAVE

const VMOp* loopOfForms(VMExecContext* cx, VMSlot* base, const VMOp* body, const VMOp* ops, const EntryWords& words) {
  const VMOp* test = body - 5;
  const VMOp* step = body + kFormLoopStep;
  BuiltInRealsForm measure = (*words.realsForms)[test[2].a], read = (*words.realsForms)[body[3].a];
  // The locals' values: the counter is the test's left operand too. No form makes or drops a local.
  SValue* sum = cached(base, body->b);
  SValue* counter = cached(base, step->b);
  const SValue* x = cached(base, body[2].b);
  const SValue* y = cached(base, body[1].b);
  const SValue* list = cached(base, test[1].b);
  if (!measure || !read || !sum || !counter || !x || !y || !list) return body;
  const uint32_t comparison = static_cast<uint32_t>(test[3].a);
  uint32_t branches = gVM.branches;
  const VMOp* next;
  for (;;) {
    // sum += read(x, y), as the body's pushes and the call's form take them: reals without marks.
    SValue args[2];
    double r;
    if (Value_Kind(sum) != KIND_REAL || (x->kind | y->kind) != KIND_REAL) {
      next = body;
      break;
    }
    copyFields(&args[0], x);
    copyFields(&args[1], y);
    if (!read(&r, 2, args)) {
      next = body;
      break;
    }
    enterBuiltIn(cx, body + 3, words);
    sum->value.real += r;
    if (Value_Kind(counter) != KIND_REAL) {
      next = step;
      break;
    }
    counter->value.real += step->x.d;
    // The b back and the test's bf are counted here unless the messages are due at one of them.
    if (((branches + 2) & 4095u) <= 1) {
      next = step + 4;
      break;
    }
    ++branches;
    // counter <test> measure(list), as the test's pushes and its call's form take them.
    if (list->kind != KIND_REAL) {
      next = test;
      break;
    }
    copyFields(&args[0], list);
    if (!measure(&r, 1, args)) {
      next = test;
      break;
    }
    enterBuiltIn(cx, test + 2, words);
    bool truth = compareReal(comparison, counter->value.real - r);
    ++branches;
    if (!truth) {
      next = ops + test[4].a;
      break;
    }
  }
  gVM.branches = branches;
  return next;
}

}  // namespace vmloop
