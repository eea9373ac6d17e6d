// The general reads and writes of locals and variables, out of the loop: texts and arrays of locals,
// elements by computed indices, built-in variables' getters and setters, and the variable lists' own
// reads and writes. Each gives the stack's new top, or null after a reported error.
#include "engine/code/Code_Interpreter_Elements_Internal.h"

#include <cstring>

#include "engine/code/Code.h"
#include "engine/code/Code_Arguments.h"
#include "engine/core/Base/TextRecord.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/core/VarStore/Variable_Hooks.h"

namespace vmloop {

namespace {

// A copy of text (not null) in a block of its own, for a push of the code running at depth: the block
// kept for the callee's depth (see KeptTexts) when it is large enough, else a fresh one.
char* copyTextForCall(const char* text, int32_t depth) {
  size_t need = !text[0] ? 1 : !text[1] ? 2 : std::strlen(text) + 1;
  KeptTexts& kept = gVM.kept;
  auto at = static_cast<uint32_t>(depth + 1);
  if (at >= kKeptDepths) return static_cast<char*>(std::memcpy(MEM_ALLOC_NOCLEAR(need), text, need));
  uint64_t forgotten = MemoryManager::ForgottenBlocks();
  char* block = nullptr;
  size_t size = 0;
  if (kept.held >> at & 1) {
    block = kept.blocks[at];
    kept.held &= ~(1u << at);
    // 0 for an interior or foreign address, which is no block to write into.
    size = block == kept.handed[at] && kept.stamps[at] == forgotten ? kept.handedSizes[at]
                                                                     : MemoryManager::BlockSize(block);
    if (size < need || size > kKeptLargest) [[unlikely]] {
      // The one made instead is kept after the call.
      MEM_FREE(block);
      block = nullptr;
      forgotten = MemoryManager::ForgottenBlocks();
    }
  }
  if (block) {
    // The block's record spoke of its old text.
    *TextRecord_Word(block) = 0;
  } else {
    block = static_cast<char*>(MEM_ALLOC_NOCLEAR(need));
    size = need;
  }
  kept.handed[at] = block;
  kept.handedSizes[at] = static_cast<uint32_t>(size);
  kept.stamps[at] = forgotten;
  return static_cast<char*>(std::memcpy(block, text, need));
}

// The element at index of a local's array that a store may replace in place whatever it holds: the local
// is its record's owner or the only holder and the element exists. Null where the general write is needed.
[[gnu::always_inline]] inline SValue* elementToReplace(SValue* slot, int32_t index) {
  if (Value_Kind(slot) != KIND_ARRAY) return nullptr;
  const SValueArray* record = slot->value.array;
  if (!record || (record->owner != slot && record->refCount != 1)) return nullptr;
  return const_cast<SValue*>(elementInPlace(slot, index));
}

// An array value the stack owns, moved into a local whole, into its element that exists or into the first
// row's room past its end (an array of records appended to, the room between reading as real zeros): what was
// there is released where it lies (so that a record it owned forgets it), and the stack's reference becomes the
// variable's. False, with nothing done, where the general write is needed.
bool moveArrayIntoLocal(SValue* slot, int32_t index, const SValue* value) {
  SValue* to = index == VALUE_WHOLE ? slot : elementToReplace(slot, index);
  if (to) {
    releaseValue(to);
  } else if (index == VALUE_WHOLE || static_cast<uint32_t>(index) >= static_cast<uint32_t>(VALUE_ARRAY_ROW_STRIDE) ||
             !(to = firstRowRoom(slot, index))) {
    return false;
  }
  to->value = value->value;
  to->kind = value->kind;
  return true;
}

// The element at index of a new record made for a local that holds no array, for the first store of a value
// that owns nothing into it, where the record's own room takes the index: as the general write makes it, the
// local the record's owner, one row reaching the index, the room before it read as real zeros. Null for any
// other local or index.
SValue* firstStoreOfRecord(SValue* slot, int32_t index) {
  if (!ownsNothing(Value_Kind(slot)) || static_cast<uint32_t>(index) >= static_cast<uint32_t>(VALUE_ARRAY_INLINE_ELEMENTS))
    return nullptr;
  SValueArray* record = ValueArray_New(slot);
  std::memset(static_cast<void*>(record->inlineElements), 0, sizeof(record->inlineElements));
  record->inlineRow = SValueArrayRow{index + 1, VALUE_ARRAY_INLINE_ELEMENTS, record->inlineElements};
  record->rows = &record->inlineRow;
  record->rowCount = 1;
  slot->value.bits = 0;
  slot->value.array = record;
  slot->kind = KIND_ARRAY;
  ArrayIndexError.failed = false;
  return &record->inlineElements[index];
}

// The push of a local the general way: a whole local that owns something, an element by any index, a local
// not found yet.
[[gnu::noinline]] VMSlot* pushLocalGeneral(VMExecContext* cx, VMSlot* base, const VMOp* op, VMSlot* sp) {
  int32_t index = VALUE_WHOLE;
  VMSlot* at = sp;
  if (op->flags & VM_FLAG_INDEX) index = (at++)->i;
  if (op->flags & VM_FLAG_TARGET_SKIPPED) ++at;
  SValue* slot = cached(base, op->b);
  if (!slot) {
    SVariableNode* node = cx->locals->Find(op->a);
    if (node) slot = cached(base, op->b) = &node->value;
  }
  if (op->flags == 0 && op[1].kind == K_CALL_LENT_TEXT && slot && Value_Kind(slot) == KIND_STRING && slot->value.text) {
    // A whole local's text, lent as an element is to a call whose callee only reads it.
    --sp;
    sp->v.value.ptr = slot;
    sp->v.kind = VM_KIND_LENT;
    return sp;
  }
  SValue value;
  if (slot && index == VALUE_WHOLE && ownsNothing(Value_Kind(slot))) {
    value = *slot;
  } else if (slot && index == VALUE_WHOLE && slot->kind == KIND_ARRAY) {
    readWholeArray(&value, slot);
  } else if (const SValue* element = slot && index != VALUE_WHOLE ? elementInPlace(slot, index) : nullptr) {
    // An element that exists is copied as the general read copies it (a text into a block of its own),
    // without looking for it a second time.
    if (ownsNothing(Value_Kind(element))) {
      value = *element;
    } else if (element->kind == KIND_ARRAY) {
      ArrayIndexError.failed = false;
      takeArrayReference(&value, element);
    } else if (Value_Kind(element) == KIND_STRING && element->value.text) {
      // A text, most often an argument of the call that follows: into the block its depth kept.
      ArrayIndexError.failed = false;
      Value_SetReal(&value, 0.0);
      value.kind = element->kind;
      value.value.text = copyTextForCall(element->value.text, cx->depth);
    } else {
      ArrayIndexError.failed = false;
      Value_SetReal(&value, 0.0);
      Value_Copy(&value, element);
    }
  } else if (!readLocal(cx, op, slot, index, &value)) {
    return nullptr;
  }
  sp = at - 1;
  sp->v = value;
  return sp;
}

// The text element (its text not null) that a push would leave at to appended where it lies to the text
// the stack owns above it, the left operand of the K_ADD_VV after the push, unless a step is pending:
// to then holds a string without text, which the add appends as nothing, so that its sum is the one it
// would make. False, nothing done, where the left operand is no such text.
[[gnu::noinline]] bool appendedToLeft(VMSlot* to, const SValue* element) {
  SValue* left = &to[1].v;
  if (Value_Kind(left) != KIND_STRING || !left->value.text || stepPending()) return false;
  VM_AppendToSum(left, element->value.text, std::strlen(element->value.text));
  to->v.value.bits = 0;
  to->v.kind = KIND_STRING;
  return true;
}

}  // namespace

// An element of the first row of a local's array, the common element read apart (a constant index, an
// element that owns something), is pushed here without the general push's frame: a value that owns nothing
// as it lies, an array as one more reference to its record, a text as the general push copies it.
VMSlot* pushLocalApart(VMExecContext* cx, VMSlot* base, const VMOp* op, VMSlot* sp) {
  SValue* slot = cached(base, op->b);
  if (!(op->flags & VM_FLAG_INDEX) || !slot || slot->kind != KIND_ARRAY) return pushLocalGeneral(cx, base, op, sp);
  auto column = static_cast<uint32_t>(sp->i);
  SValueArray* record = slot->value.array;
  const SValue* element = column < VALUE_ARRAY_ROW_STRIDE && record ? firstRowElement(record, column) : nullptr;
  if (!element) return pushLocalGeneral(cx, base, op, sp);
  uint32_t kind = element->kind;
  if (!ownsNothing(Value_Kind(element)) && kind != KIND_ARRAY && (kind != KIND_STRING || !element->value.text))
    return pushLocalGeneral(cx, base, op, sp);
  if (!record->owner) record->owner = slot;
  VMSlot* to = op->flags & VM_FLAG_TARGET_SKIPPED ? sp + 1 : sp;
  if (ownsNothing(Value_Kind(element))) {
    to->v = *element;
    return to;
  }
  ArrayIndexError.failed = false;
  if (kind == KIND_ARRAY) {
    takeArrayReference(&to->v, element);
  } else if (op[1].kind == K_ADD_VV && appendedToLeft(to, element)) {
    // Added at once to the text below it: the add after the push adds nothing more.
  } else if (op[1].kind == K_CALL_LENT_TEXT) {
    // The argument of a call whose callee only reads it: lent, the call copying it where it cannot lend.
    to->v.value.ptr = const_cast<SValue*>(element);
    to->v.kind = VM_KIND_LENT;
  } else {
    // A text, most often an argument of the call that follows: into the block its depth kept.
    to->v.value.bits = 0;
    to->v.value.text = copyTextForCall(element->value.text, cx->depth);
    to->v.kind = kind;
  }
  return to;
}

void copyLentArgument(const VMExecContext* cx, VMSlot* sp) {
  const auto* element = static_cast<const SValue*>(sp->v.value.ptr);
  sp->v.value.bits = 0;
  sp->v.value.text = copyTextForCall(element->value.text, cx->depth);
  sp->v.kind = element->kind;
}

bool lendTextElement(SValue* holder, int64_t column, VMSlot* to) {
  SValueArray* record = holder ? unflaggedRecord(holder) : nullptr;
  if (!record || static_cast<uint64_t>(column) >= VALUE_ARRAY_ROW_STRIDE) return false;
  SValue* element = firstRowElement(record, column);
  if (!element || Value_Kind(element) != KIND_STRING || !element->value.text) return false;
  if (!record->owner) record->owner = holder;
  ArrayIndexError.failed = false;
  to->v.value.ptr = element;
  to->v.kind = VM_KIND_LENT;
  return true;
}

VMSlot* lendVarElement(VMExecContext* cx, const VMOp* op, double index, VMSlot* sp) {
  const VMOp* access = op + 3;
  int64_t column = firstRowColumn(index);
  SVariableNode* node = column >= 0 ? directNode(cx, access->cache, op->x.i, access->a, false) : nullptr;
  return node && lendTextElement(&node->value, column, sp - 1) ? sp - 1 : nullptr;
}

VMSlot* popLocalApart(VMExecContext* cx, VMSlot* base, const VMOp* op, VMSlot* sp) {
  VMSlot* at = sp;
  int32_t index = (op->flags & VM_FLAG_INDEX) ? (at++)->i : VALUE_WHOLE;
  if (op->flags & VM_FLAG_TARGET_SKIPPED) ++at;
  SValue* slot = cached(base, op->b);
  if (!slot) slot = cached(base, op->b) = &cx->locals->FindOrAdd(op->a)->value;
  SValue value;
  if (op->t2 == VM_TYPE_VARIABLE) value = at->v;
  else VM_SlotToValue(op->t2, at, &value);
  if (index == VALUE_WHOLE && Value_Kind(&value) != KIND_ARRAY && Value_Kind(slot) != KIND_ARRAY) {
    // The value moves into the variable.
    releaseValue(slot);
    slot->value = value.value;
    slot->kind = value.kind;
    return at + 1;
  }
  if (ownsNothing(Value_Kind(&value))) {
    // Into the record in place, or the first element of a record made for it (as a script makes a record).
    SValue* element = storeSlot(slot, index);
    if (!element && index != VALUE_WHOLE) element = firstStoreOfRecord(slot, index);
    if (element) {
      element->value = value.value;
      element->kind = value.kind;
      return at + 1;
    }
  }
  if (value.kind == KIND_ARRAY && op->t2 == VM_TYPE_VARIABLE && moveArrayIntoLocal(slot, index, &value)) {
    ArrayIndexError.failed = false;
    return at + 1;
  }
  if (!writeLocalElement(cx, op, slot, index, &value)) {
    std::memset(static_cast<void*>(at), 0, sizeof(VMSlot));
    return nullptr;
  }
  return at + 1;
}

VMSlot* constElementApart(const SValue* element, const VMOp* op, VMSlot* sp) {
  // The lent text first: the name a by-name built-in reads, most often.
  uint32_t kind = Value_Kind(element);
  if (kind == KIND_STRING && element->value.text && (op[2].flags & VM_FLAG_LENT_ELEMENT)) {
    ArrayIndexError.failed = false;
    --sp;
    sp->v.value.ptr = const_cast<SValue*>(element);
    sp->v.kind = VM_KIND_LENT;
    return sp;
  }
  if (ownsNothing(kind)) {
    --sp;
    copyFields(&sp->v, element);
    return sp;
  }
  if (element->kind != KIND_ARRAY) return nullptr;
  ArrayIndexError.failed = false;
  --sp;
  takeArrayReference(&sp->v, element);
  return sp;
}

namespace {

// A text the stack owns moved into the element at column of a local's array: over an element that exists and
// holds a text or nothing to release (the text given back), or into the first row's room past its end.
bool moveTextIntoElement(SValue* holder, int32_t column, const SValue* value) {
  SValue* to = elementToReplace(holder, column);
  if (to && !ownsNothing(Value_Kind(to)) && Value_Kind(to) != KIND_STRING) return false;
  if (to) releaseValue(to);
  else if (!(to = firstRowRoom(holder, column))) return false;
  to->value = value->value;
  to->kind = value->kind;
  return true;
}

}  // namespace

bool moveIntoElement(SValue* holder, double index, const SValue* value) {
  int64_t column = firstRowColumn(index);
  if (column < 0) return false;
  if (value->kind == KIND_ARRAY ? !moveArrayIntoLocal(holder, static_cast<int32_t>(column), value)
                                : Value_Kind(value) != KIND_STRING ||
                                      !moveTextIntoElement(holder, static_cast<int32_t>(column), value))
    return false;
  ArrayIndexError.failed = false;
  return true;
}

namespace {

// The element of a local's array that the K_STORE_ELEMENT at store would replace in place with an array: where
// its index local holds a real of the first row and the element exists in a record the local writes in place.
[[gnu::always_inline]] inline SValue* storedElement(VMSlot* base, const VMOp* store) {
  if (store->kind != K_STORE_ELEMENT) return nullptr;
  const SValue* index = cached(base, store->a);
  SValue* holder = cached(base, store->b);
  if (!index || !holder || Value_Kind(index) != KIND_REAL) return nullptr;
  int64_t column = firstRowColumn(index->value.real);
  return column < 0 ? nullptr : elementToReplace(holder, static_cast<int32_t>(column));
}

}  // namespace

namespace {

// A text element that a K_LOAD_ELEMENT at op read (element), taken by what follows without a copy: lent to
// the read-only built-in that takes it (its push so marked) and to the K_CMP_VV right after it or after the
// K_LOAD_ELEMENT right after it (a comparison reads lent texts where they lie, and resolves them for any
// other operand), or stored into the element the K_STORE_ELEMENT after it replaces in place (its old block
// reused where large enough, as the store's copy reuses it). Two texts so compared for a K_BT or K_BF right
// after the comparison leave its truth in the lent slot, which is popped (sp + 1 given back). Null, nothing
// done, for anything else.
[[gnu::noinline]] VMSlot* takeTextElement(VMSlot* base, const VMOp* op, const SValue* element, VMSlot* sp) {
  if (Value_Kind(element) != KIND_STRING || !element->value.text) return nullptr;
  const VMOp* then = op + 4;
  bool compared = then->kind == K_CMP_VV || (then->kind == K_LOAD_ELEMENT && op[8].kind == K_CMP_VV);
  if (!compared && !(op[3].flags & VM_FLAG_LENT_ELEMENT)) {
    SValue* to = then->kind == K_STORE_ELEMENT ? storedElement(base, then) : nullptr;
    if (!to || (!ownsNothing(Value_Kind(to)) && Value_Kind(to) != KIND_STRING)) return nullptr;
    ArrayIndexError.failed = false;
    Value_CopyText(to, element);
    return sp;
  }
  ArrayIndexError.failed = false;
  const auto* left = static_cast<const SValue*>(sp->v.value.ptr);
  if (then->kind == K_CMP_VV && sp->v.kind == VM_KIND_LENT && Value_Kind(left) == KIND_STRING && left->value.text) {
    // A lent text on the left (the element before, most often): the order of the two texts as two reals,
    // which the K_CMP_VV compares as it would the texts, without reading them again.
    int order = textOrder(left->value.text, element->value.text);
    double sign = order < 0 ? -1.0 : order > 0 ? 1.0 : 0.0;
    if (op[5].kind == K_BT || op[5].kind == K_BF) {
      // The branch after the comparison takes its truth at once: left in the lent slot, which is popped.
      sp->i = compareReal(static_cast<uint32_t>(then->a), sign);
      return sp + 1;
    }
    Value_SetReal(&sp->v, sign);
    --sp;
    Value_SetReal(&sp->v, 0.0);
    return sp;
  }
  --sp;
  sp->v.value.ptr = const_cast<SValue*>(element);
  sp->v.kind = VM_KIND_LENT;
  return sp;
}

// An array element that a K_LOAD_ELEMENT at op read for the K_STORE_ELEMENT right after it, as
// loadElementApart takes it.
[[gnu::noinline]] VMSlot* arrayElementStored(VMSlot* base, const VMOp* op, const SValue* element, VMSlot* sp) {
  SValue taken;
  takeArrayReference(&taken, element);
  // The store's own order: the reference taken, then what the element held released where it lies (a record
  // that other values still hold, as a merge pass replaces them, only given up at once).
  if (SValue* to = storedElement(base, op + 4)) {
    if (!Value_LetGoShared(to)) releaseValue(to);
    to->value = taken.value;
    to->kind = taken.kind;
    return sp;
  }
  --sp;
  sp->v.value = taken.value;
  sp->v.kind = taken.kind;
  return sp;
}

}  // namespace

VMSlot* loadElementApart(VMSlot* base, const VMOp* op, const SValue* element, VMSlot* sp) {
  if (element->kind != KIND_ARRAY) return takeTextElement(base, op, element, sp);
  ArrayIndexError.failed = false;
  if (op[4].kind == K_STORE_ELEMENT) return arrayElementStored(base, op, element, sp);
  // Pushed (as a call's argument, most often): one more reference to its record.
  --sp;
  takeArrayReference(&sp->v, element);
  return sp;
}

VMSlot* pushTwoArrayElements(VMSlot* base, const VMOp* op, VMSlot* sp) {
  const SValue *left, *right;
  if (!twoArrayElements(base, op, &left, &right)) return nullptr;
  ArrayIndexError.failed = false;
  takeArrayReference(&sp[-1].v, left);
  takeArrayReference(&sp[-2].v, right);
  return sp - 2;
}

VMSlot* constElementsCompared(VMSlot* base, const VMOp* op, VMSlot* sp) {
  const SValue* left = constElementReal(base, op);
  const SValue* right = left ? constElementReal(base, op + 3) : nullptr;
  if (!right) return nullptr;
  --sp;
  sp->i = compareReal(op[6].a, left->value.real - right->value.real);
  return sp;
}

namespace {

// The truth a K_BOOL_BINARY of opcode leaves for the truths x and y, each 0 or 1.
[[gnu::always_inline]] inline int32_t logicOf(int32_t opcode, int32_t x, int32_t y) {
  if (opcode == VM_AND) return x & y;
  if (opcode == VM_OR) return x | y;
  return x ^ y;
}

// The real element at column of a record's first row, or null.
[[gnu::always_inline]] inline const SValue* realAt(const SValueArray* record, int32_t column) {
  const SValueArrayRow* rows = record->rows;
  if (!rows || column >= rows->length) return nullptr;
  const SValue* element = &rows->elements[column];
  return Value_Kind(element) == KIND_REAL ? element : nullptr;
}

// The record of a K_LOAD_CONST_ELEMENT's local claimed as the read claims it, or null where the local holds
// no plain array.
// The truth of the logic ops pushed as they leave it, or as the conversion fused after them makes it a v.
[[gnu::always_inline]] inline VMSlot* pushedTruth(const VMOp* op, VMSlot* sp, bool truth) {
  --sp;
  if (!(op->t2 & VM_LOGIC_CONVERTED)) {
    sp->i = truth;
    return sp;
  }
  sp->pair = {nullptr, nullptr};
  Value_SetReal(&sp->v, truth ? 1.0 : 0.0);
  return sp;
}

[[gnu::always_inline]] inline SValueArray* claimedRecord(VMSlot* base, const VMOp* read) {
  SValue* array = cached(base, read->b);
  SValueArray* record = array ? unflaggedRecord(array) : nullptr;
  if (record && !record->owner) [[unlikely]] record->owner = array;
  return record;
}

}  // namespace

VMSlot* recordsOrdered(VMSlot* base, const VMOp* op, VMSlot* sp) {
  // The reads' order: the left first element, the right one (its record claimed only after the left one
  // proved a real), then the second elements.
  SValueArray* leftRecord = claimedRecord(base, op);
  const SValue* left = leftRecord ? realAt(leftRecord, op->a) : nullptr;
  SValueArray* rightRecord = left ? claimedRecord(base, op + 3) : nullptr;
  const SValue* right = rightRecord ? realAt(rightRecord, op[3].a) : nullptr;
  const SValue* leftNext = right ? realAt(leftRecord, op[14].a) : nullptr;
  const SValue* rightNext = leftNext ? realAt(rightRecord, op[17].a) : nullptr;
  if (!rightNext) return nullptr;
  bool result = recordBefore(left->value.real - right->value.real, leftNext->value.real - rightNext->value.real);
  return pushedTruth(op, sp, result);
}

[[gnu::flatten]] VMSlot* constElementsLogic(VMSlot* base, const VMOp* op, VMSlot* sp) {
  double difference[3];
  if (op[7].b == op->b && op[14].b == op->b && op[10].b == op[3].b && op[17].b == op[3].b) {
    // The comparisons of two locals' elements (most often): each record found once, in the reads' order of
    // claims (the right one only after the first left element proved a real).
    SValueArray* leftRecord = claimedRecord(base, op);
    const SValue* left = leftRecord ? realAt(leftRecord, op->a) : nullptr;
    SValueArray* rightRecord = left ? claimedRecord(base, op + 3) : nullptr;
    const SValue* right = rightRecord ? realAt(rightRecord, op[3].a) : nullptr;
    if (!right) return nullptr;
    difference[0] = left->value.real - right->value.real;
    for (int32_t k = 1; k < 3; ++k) {
      left = realAt(leftRecord, op[7 * k].a);
      right = realAt(rightRecord, op[7 * k + 3].a);
      if (!left || !right) return nullptr;
      difference[k] = left->value.real - right->value.real;
    }
  } else {
    // The six reads in their order, so that a record is claimed where the reads claim it.
    for (int32_t k = 0; k < 3; ++k) {
      const SValue* left = constElementReal(base, op + 7 * k);
      const SValue* right = left ? constElementReal(base, op + 7 * k + 3) : nullptr;
      if (!right) return nullptr;
      difference[k] = left->value.real - right->value.real;
    }
  }
  int32_t truth[3];
  for (int32_t k = 0; k < 3; ++k) truth[k] = compareReal(op[7 * k + 6].a, difference[k]);
  return pushedTruth(op, sp, logicOf(op[22].a, truth[0], logicOf(op[21].a, truth[1], truth[2])) != 0);
}

namespace {

// The real element at column of the first row of the plain array a slot holds, or null; the record claimed by
// the slot where it has no owner, as argumentElement claims it.
[[gnu::always_inline]] inline const SValue* argumentRecordReal(SValue* slot, int32_t column, SValueArray** record) {
  *record = unflaggedRecord(slot);
  const SValue* element = *record ? realAt(*record, column) : nullptr;
  if (element && !(*record)->owner) [[unlikely]] (*record)->owner = slot;
  return element;
}

}  // namespace

VMSlot* argumentRecordsOrdered(const VMExecContext* cx, const VMOp* op, VMSlot* sp) {
  // The reads' order of claims: the right record only after the left one's first element proved a real.
  if (!(op->x.i == SCOPE_OTHER ? cx->other : cx->self)) return nullptr;
  SValue* slots = gVM.arguments->slots;
  SValueArray *leftRecord, *rightRecord;
  const SValue* left = argumentRecordReal(&slots[op->b], op->a, &leftRecord);
  const SValue* right = left ? argumentRecordReal(&slots[op[3].b], op[3].a, &rightRecord) : nullptr;
  const SValue* leftNext = right ? realAt(leftRecord, op[14].a) : nullptr;
  const SValue* rightNext = leftNext ? realAt(rightRecord, op[17].a) : nullptr;
  if (!rightNext) return nullptr;
  bool result = recordBefore(left->value.real - right->value.real, leftNext->value.real - rightNext->value.real);
  ArrayIndexError.failed = false;
  return pushedTruth(op, sp, result);
}

VMSlot* argumentElementsLogic(const VMExecContext* cx, const VMOp* op, VMSlot* sp) {
  SArgumentSlots* window = gVM.arguments;
  int32_t truth[3];
  for (int32_t k = 0; k < 3; ++k) {
    const SValue* left = argumentElement<true>(cx, window, op + 7 * k);
    const SValue* right = left ? argumentElement<true>(cx, window, op + 7 * k + 3) : nullptr;
    if (!right) return nullptr;
    truth[k] = compareReal(op[7 * k + 6].a, left->value.real - right->value.real);
  }
  ArrayIndexError.failed = false;
  return pushedTruth(op, sp, logicOf(op[22].a, truth[0], logicOf(op[21].a, truth[1], truth[2])) != 0);
}

VMSlot* pushArgumentArray(VMSlot* sp, SValue* slot) {
  --sp;
  readWholeArray(&sp->v, slot);
  return sp;
}

VMSlot* pushGlobalApart(VMExecContext* cx, const VMOp* op, VMSlot* sp) {
  SValue value;
  Value_SetReal(&value, 0.0);
  cx->pc = op->pc;
  if (!VM_ReadVariable(cx, SCOPE_GLOBAL, op->a, VALUE_WHOLE, &value)) return nullptr;
  --sp;
  sp->v = value;
  return sp;
}

bool appendToLocalText(uint32_t rightType, VMSlot* sp, SValue* slot) {
  const char* more = nullptr;
  bool isText = true;
  if (rightType == VM_TYPE_STRING) more = sp[0].s;
  else if (rightType == VM_TYPE_VARIABLE && Value_Kind(&sp[0].v) == KIND_STRING) more = sp[0].v.value.text;
  else isText = false;
  if (isText && Value_Kind(slot) == KIND_STRING) {
    VM_AppendText(slot, more, more ? std::strlen(more) : 0);
    VM_ReleaseSlot(rightType, sp);
    copyFields(&sp[1].v, slot);
    slot->value.bits = 0;
    slot->kind = KIND_REAL;
    return true;
  }
  // Not text after all: the add gets its copy of the variable.
  Value_SetReal(&sp[1].v, 0.0);
  Value_Copy(&sp[1].v, slot);
  return false;
}

namespace {

// The float field of an instance that a built-in variable read as a float names, as the real its getter
// would give.
double floatFieldOf(const CInstance* instance, const SBuiltInVariable* entry) {
  float field;
  std::memcpy(&field, reinterpret_cast<const char*>(instance) + entry->floatOffset, sizeof field);
  return field;
}

// The node of a variable of the lists in a live instance an id names (added with real 0 after the others
// when missing and `add`, as the list's write adds it), or null.
SVariableNode* nodeThroughId(const VMOp* op, int32_t target, bool add) {
  CInstance* instance = instanceOfId(target);
  CVariableList* list = instance ? listOf(instance) : nullptr;
  if (!list) return nullptr;
  // A hint only, kept for the next instance (the node found is checked by its id): instances whose
  // variables one code made hold each at the same position.
  int32_t* near = &op->cache->position;
  return add ? list->FindOrAddNear(op->a, near) : list->FindNear(op->a, near);
}

// A whole read through an instance id of a real variable or a float built-in, as the general read gives
// it; false, with nothing done, for any other read.
bool readsThroughId(const VMOp* op, int32_t target, SValue* out) {
  if (op->a >= VARIABLE_LIST_MIN_ID) {
    const SVariableNode* node = nodeThroughId(op, target, false);
    if (!node || Value_Kind(&node->value) != KIND_REAL) return false;
    copyFields(out, &node->value);
    return true;
  }
  CInstance* instance = op->a >= 0 ? instanceOfId(target) : nullptr;
  const SBuiltInVariable* entry = instance ? builtInEntry(op->cache, op->a) : nullptr;
  if (!entry || !entry->readsFloat) return false;
  Value_SetReal(out, floatFieldOf(instance, entry));
  return true;
}

// Keeps the instance as what looking the id up in the world in use gives, while the world and its words
// stay.
void keepInstanceOfId(int32_t id, CInstance* instance);

// keepInstanceOfId once the world's fields were read at the present change count; out of line, so that
// the common way saves nothing around a call.
[[gnu::noinline]] void keepAfterReading(int32_t id, CInstance* instance) {
  readWorldFields(CVariableList::Changes());
  keepInstanceOfId(id, instance);
}

void keepInstanceOfId(int32_t id, CInstance* instance) {
  uint64_t changes = CVariableList::Changes();
  if (changes != gVM.fieldChanges) [[unlikely]]
    return keepAfterReading(id, instance);
  // An id below the instances' never matches the kept one (0 while none is kept).
  if (id < SCOPE_INSTANCE_BASE || !gVM.idWord) return;
  auto& found = gVM.idFound;
  found.instance = instance;
  found.idChanges = *gVM.idWord;
  found.marks = *gVM.marksWord;
  found.listChanges = changes;
  found.id = id;
}

VMSlot* pushVarGeneral(VMExecContext* cx, const VMOp* op, VMSlot* sp);
VMSlot* popVarGeneral(VMExecContext* cx, const VMOp* op, VMSlot* sp);

// A whole read through an id popped from the top slot (`o.x`) of a real variable or a float built-in of the
// instance kept for the id, into that slot, as the general read gives it; every other read the general way.
// Its own path makes no call but that one.
VMSlot* pushThroughId(VMExecContext* cx, const VMOp* op, VMSlot* sp) {
  const CInstance* instance = keptInstanceOf(sp->i);
  if (instance && op->a >= VARIABLE_LIST_MIN_ID) {
    const SVariableNode* node = heldNodeAt(instance, op->cache->position, op->a);
    if (node && Value_Kind(&node->value) == KIND_REAL) {
      ArrayIndexError.failed = false;
      copyFields(&sp->v, &node->value);
      return sp;
    }
  } else if (instance && op->a >= 0 && op->cache->target == kBuiltInEntry) {
    const auto* entry = reinterpret_cast<const SBuiltInVariable*>(op->cache->node);
    if (entry->readsFloat) {
      ArrayIndexError.failed = false;
      Value_SetReal(&sp->v, floatFieldOf(instance, entry));
      return sp;
    }
  }
  return pushVarGeneral(cx, op, sp);
}

// A real v stored through an id popped from the top slot (the value lies below it) over a real variable of
// the instance kept for the id, as the list's write stores it; every other store the general way.
VMSlot* popThroughId(VMExecContext* cx, const VMOp* op, VMSlot* sp) {
  const CInstance* instance = keptInstanceOf(sp->i);
  bool real = op->t1 == VM_TYPE_VARIABLE && op->t2 == VM_TYPE_VARIABLE && Value_Kind(&sp[1].v) == KIND_REAL;
  SVariableNode* node = instance && real && op->a >= VARIABLE_LIST_MIN_ID
                            ? heldNodeAt(instance, op->cache->position, op->a)
                            : nullptr;
  if (node && ownsNothing(Value_Kind(&node->value))) {
    ArrayIndexError.failed = false;
    node->value.value = sp[1].v.value;
    node->value.kind = sp[1].v.kind;
    return sp + 2;
  }
  return popVarGeneral(cx, op, sp);
}

}  // namespace

CInstance* instanceOfIdLookedUp(int32_t target) {
  if (target < SCOPE_INSTANCE_BASE) return nullptr;
  const SVariableHooks& world = Variable_Hooks();
  CInstance* instance = world.findInstance(target);
  if (!instance || world.isDestroyed(instance)) return nullptr;
  keepInstanceOfId(target, instance);
  return instance;
}

bool storedIntoNewList(const VMOp* op, const VMSlot* sp, const CInstance* kept) {
  auto* instance = const_cast<CInstance*>(kept);
  if (storedList(instance, CVariableList::Changes())) return false;
  CVariableList* list = Variable_Hooks().variableList(instance);
  if (!list || list->count != 0) return false;
  SVariableNode* node = list->AppendShort(op[2].a);
  op[2].cache->position = 0;
  ArrayIndexError.failed = false;
  node->value.value = sp->v.value;
  node->value.kind = sp->v.kind;
  return true;
}

bool storedThroughLocalId(const VMOp* op, const VMSlot* sp, const SValue* local, const CInstance* kept) {
  // The loop keeps an instance only for a real local and stores only a real through it.
  if (!local || Value_Kind(local) != KIND_REAL || Value_Kind(&sp->v) != KIND_REAL) return false;
  CInstance* instance =
      kept ? const_cast<CInstance*>(kept) : instanceOfIdLookedUp(Convert_RealToInt32(local->value.real));
  CVariableList* list = instance ? listOf(instance) : nullptr;
  if (!list) return false;
  // The pop's own access (two ops on) holds the variable and the position hint of its cache, as in
  // nodeThroughId.
  SVariableNode* node = list->FindOrAddNear(op[2].a, &op[2].cache->position);
  if (!node || !ownsNothing(Value_Kind(&node->value))) return false;
  ArrayIndexError.failed = false;
  node->value.value = sp->v.value;
  node->value.kind = sp->v.kind;
  return true;
}

CInstance* instanceThroughLocalId(const SValue* local) {
  if (!local || Value_Kind(local) != KIND_REAL) return nullptr;
  return instanceOfId(Convert_RealToInt32(local->value.real));
}

SVariableNode* realNodeThroughLocalId(const VMOp* op, const SValue* local) {
  CVariableList* list = listOf(instanceThroughLocalId(local));
  // The read's own access (two ops on) holds the variable and the position hint, as in nodeThroughId.
  SVariableNode* node = list ? list->FindNear(op[2].a, &op[2].cache->position) : nullptr;
  return node && Value_Kind(&node->value) == KIND_REAL ? node : nullptr;
}

}  // namespace vmloop

void VM_NoteInstanceOfId(int32_t id, CInstance* instance) { vmloop::keepInstanceOfId(id, instance); }

namespace vmloop {

VMSlot* pushArgumentText(const VMOp* op, VMSlot* sp, const SValue* slot) {
  ArrayIndexError.failed = false;
  --sp;
  if ((op->kind == K_PUSH_ARGUMENT || op->kind == K_PUSH_ARGUMENTS_TWO) && op->t2 == VM_ARGUMENT_LENT) {
    sp->v.value.ptr = const_cast<SValue*>(slot);
    sp->v.kind = VM_KIND_LENT;
    return sp;
  }
  Value_SetReal(&sp->v, 0.0);  // the copy would reuse a text that the stack slot held before
  Value_Copy(&sp->v, slot);
  return sp;
}

VMSlot* pushVarApart(VMExecContext* cx, const VMOp* op, VMSlot* sp) {
  // A whole access through a popped id takes a short way of its own, out of the general one's frame.
  if (op->flags == VM_FLAG_TARGET_POPPED) return pushThroughId(cx, op, sp);
  // So does an argument's whole push that found an array there (x.i: N), most often a record passed on.
  if (op->flags == 0 &&
      (op->kind == K_PUSH_ARGUMENT || op->kind == K_PUSH_ARGUMENTS_TWO || op->kind == K_PUSH_ARGUMENT_LOCAL ||
       op->kind == K_ARGUMENT_TO_LOCAL)) {
    SValue* slot = &gVM.arguments->slots[op->x.i];
    if (slot->kind == KIND_ARRAY) return pushArgumentArray(sp, slot);
  }
  return pushVarGeneral(cx, op, sp);
}

VMSlot* popVarApart(VMExecContext* cx, const VMOp* op, VMSlot* sp) {
  if (op->flags == VM_FLAG_TARGET_POPPED) return popThroughId(cx, op, sp);
  return popVarGeneral(cx, op, sp);
}

namespace {

// The slot of argumentN (variable id) read through self (named alone, or as self.) or other while that
// instance is there, as its getter reads it; null for any other variable or scope.
SValue* argumentHolder(const VMExecContext* cx, int32_t id, int32_t target) {
  bool ofSelf = target == SCOPE_SELF || (target == SCOPE_GLOBALVAR && !Variable_IsGlobalVar(id));
  if (id >= VARIABLE_LIST_MIN_ID || !(ofSelf ? cx->self : target == SCOPE_OTHER ? cx->other : nullptr)) return nullptr;
  int32_t slot = Code_ArgumentSlotOfVariable(id);
  return slot >= 0 ? &Code_ArgumentsForRead()[slot] : nullptr;
}

[[gnu::noinline]] VMSlot* pushVarGeneral(VMExecContext* cx, const VMOp* op, VMSlot* sp) {
  if (op->flags == 0 && op->a < VARIABLE_LIST_MIN_ID) {
    // A built-in variable's getter, called as the general read calls it (which runs it again on failure).
    CInstance* instance = nullptr;
    const SBuiltInVariable* entry = builtInOf(cx, op->cache, op->b, op->a, &instance);
    if (entry && entry->readsFloat) {
      ArrayIndexError.failed = false;
      --sp;
      Value_SetReal(&sp->v, floatFieldOf(instance, entry));
      return sp;
    }
    if (entry && entry->getter) {
      cx->pc = op->pc;
      ArrayIndexError.failed = false;
      --sp;  // the getter writes the new top itself
      Value_SetReal(&sp->v, 0.0);
      if (entry->getter(instance, VALUE_WHOLE, &sp->v)) return sp;
      Value_Free(&sp->v);
      ++sp;
    }
  }
  VMSlot* at = sp;
  int32_t index = (op->flags & VM_FLAG_INDEX) ? (at++)->i : VALUE_WHOLE;
  int32_t target = (op->flags & VM_FLAG_TARGET_POPPED) ? (at++)->i : op->b;
  if (index != VALUE_WHOLE) {
    // An element that exists and owns nothing is copied as the list's read would copy it, or as argumentN's
    // getter reads it from its slot (for self or other where that instance is there).
    SVariableNode* node = op->a >= VARIABLE_LIST_MIN_ID ? directNode(cx, op->cache, target, op->a, false) : nullptr;
    SValue* holder = node ? &node->value : argumentHolder(cx, op->a, target);
    if (SValue* element = holder ? plainElement(holder, index) : nullptr) {
      ArrayIndexError.failed = false;
      sp = at - 1;
      copyFields(&sp->v, element);
      return sp;
    }
  }
  SValue value;
  if (index == VALUE_WHOLE && readsThroughId(op, target, &value)) {
    ArrayIndexError.failed = false;
    sp = at - 1;
    sp->v = value;
    return sp;
  }
  cx->pc = op->pc;
  if (!VM_ReadVariable(cx, target, op->a, index, &value)) return nullptr;
  sp = at - 1;
  sp->v = value;
  return sp;
}

[[gnu::noinline]] VMSlot* popVarGeneral(VMExecContext* cx, const VMOp* op, VMSlot* sp) {
  if (op->flags == 0 && op->a < VARIABLE_LIST_MIN_ID) {
    // A built-in variable's setter, called and checked as the general write calls and checks it.
    CInstance* instance = nullptr;
    const SBuiltInVariable* entry = builtInOf(cx, op->cache, op->b, op->a, &instance);
    if (entry && entry->setter) {
      SValue value;
      // Field by field: the slot was just written that way, and a whole copy would wait for the stores.
      if (op->t2 == VM_TYPE_VARIABLE) copyFields(&value, &sp->v);
      else VM_SlotToValue(op->t2, sp, &value);
      cx->pc = op->pc;
      ArrayIndexError.failed = false;
      bool ok = entry->setter(instance, VALUE_WHOLE, &value);
      if (!ownsNothing(Value_Kind(&value))) Value_Free(&value);
      if (!ok || ArrayIndexError.failed) {
        if (ArrayIndexError.failed)
          VM_Error(cx, "Pop :: Execution Error - Variable index out of range %s", Code_Variable_GetName(op->a));
        else
          VM_Error(cx, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                   Code_Variable_GetName(op->a));
        std::memset(static_cast<void*>(sp), 0, sizeof(VMSlot));
        return nullptr;
      }
      return sp + 1;
    }
  }
  VMSlot* at = sp;
  VMSlot* valueSlot = nullptr;
  if (op->t1 == VM_TYPE_INT) valueSlot = at++;
  int32_t index = (op->flags & VM_FLAG_INDEX) ? (at++)->i : VALUE_WHOLE;
  int32_t target = (op->flags & VM_FLAG_TARGET_POPPED) ? (at++)->i : op->b;
  if (!valueSlot) valueSlot = at++;
  if (index != VALUE_WHOLE && op->t2 == VM_TYPE_VARIABLE && ownsNothing(Value_Kind(&valueSlot->v))) {
    // A value that owns nothing stored over an existing element of an array this holder owns: in place,
    // as the list's element write stores it.
    SVariableNode* node = directNode(cx, op->cache, target, op->a, false);
    if (SValue* element = node ? plainElementForWrite(&node->value, index) : nullptr) {
      ArrayIndexError.failed = false;
      element->value = valueSlot->v.value;
      element->kind = valueSlot->v.kind;
      return at;
    }
  }
  if (index == VALUE_WHOLE && op->t2 == VM_TYPE_VARIABLE && Value_Kind(&valueSlot->v) == KIND_REAL &&
      op->a >= VARIABLE_LIST_MIN_ID) {
    // A real stored through an instance id over a variable that holds nothing to release (or a new one),
    // as the list's write stores it.
    SVariableNode* node = nodeThroughId(op, target, true);
    if (node && ownsNothing(Value_Kind(&node->value))) {
      ArrayIndexError.failed = false;
      node->value.value = valueSlot->v.value;
      node->value.kind = valueSlot->v.kind;
      return at;
    }
  }
  SValue value;
  VM_SlotToValue(op->t2, valueSlot, &value);
  cx->pc = op->pc;
  bool ok = VM_WriteVariable(cx, target, op->a, index, &value);
  Value_Free(&value);
  if (!ok) {
    std::memset(static_cast<void*>(valueSlot), 0, sizeof(VMSlot));
    return nullptr;
  }
  return at;
}

}  // namespace

}  // namespace vmloop
