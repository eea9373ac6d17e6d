// Array elements reached straight on their records: the plain element of an index (real or int) for a
// read or a write in place, the first row without a division, and the append within a row's room.
#pragma once
#include "engine/code/Code_Interpreter_Access_Internal.h"

namespace vmloop {

// The element index row * stride + column of two reals, converted and wrapped as the instructions do.
inline int32_t index2d(const SValue* row, int32_t stride, const SValue* column) {
  auto r = static_cast<uint32_t>(Convert_RealToInt32(row->value.real));
  auto c = static_cast<uint32_t>(Convert_RealToInt32(column->value.real));
  return static_cast<int32_t>(r * static_cast<uint32_t>(stride) + c);
}

// One more reference to an array value's record, as the general read's copy takes it (the record's owner
// is left to the caller).
[[gnu::always_inline]] inline void takeArrayReference(SValue* to, const SValue* array) {
  to->value = array->value;
  to->kind = KIND_ARRAY;
  if (to->value.array) ++to->value.array->refCount;
}

// A whole read of the array a variable holds: the variable becomes its record's owner where the record has
// none (as the general read makes it), and the read takes one more reference.
[[gnu::always_inline]] inline void readWholeArray(SValue* to, SValue* holder) {
  ArrayIndexError.failed = false;
  if (holder->value.array && !holder->value.array->owner) holder->value.array->owner = holder;
  takeArrayReference(to, holder);
}

// The element at index of an array value when it exists, whatever it holds; else null. As any read
// does, it makes the value the owner of a record that has none. An index of the first row (the unsigned
// test refuses a negative one) is reached without the row's division.
inline const SValue* elementInPlace(SValue* holder, int32_t index) {
  if (Value_Kind(holder) != KIND_ARRAY) return nullptr;
  SValueArray* record = holder->value.array;
  if (!record) return nullptr;
  int32_t row = 0, column = index;
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(VALUE_ARRAY_ROW_STRIDE)) [[unlikely]] {
    if (index < 0) return nullptr;
    row = index / VALUE_ARRAY_ROW_STRIDE;
    column = index - row * VALUE_ARRAY_ROW_STRIDE;
  }
  if (row >= record->rowCount || column >= record->rows[row].length) return nullptr;
  if (!record->owner) record->owner = holder;
  return &record->rows[row].elements[column];
}

// Counts the branches of the case tests up to the one at offset (each four instructions on) and gives true,
// unless one of them would be the count at which the loop takes its messages: then false, nothing counted.
inline bool countsBranches(ptrdiff_t offset) {
  uint32_t links = static_cast<uint32_t>(offset) / 4 + 1;  // offset is never negative
  if ((gVM.branches & 4095u) + links >= 4096u) return false;
  gVM.branches += links;
  return true;
}

// Whether text, whose first byte is that of the case text c of length n, is c: the bytes after the first, up
// to and with c's terminator, the same. A shorter text differs at its own terminator, where the test stops.
[[gnu::always_inline]] inline bool sameAfterFirst(const char* text, const char* c, int32_t n) {
  for (int32_t k = 1; k <= n; ++k)
    if (text[k] != c[k]) return false;
  return true;
}

// Where a switch goes on from the chain of K_TEXT_CASE_BRANCH at link for a text (null for the empty text):
// the target of the first case that is the text, else the op after the chain, its tests counted as their
// branches; null when that count would reach the loop's message turn. Each link's t2 holds the first byte
// of its case's text, tested before the rest is, and its b the text's length.
[[gnu::always_inline]] inline const VMOp* casesNext(const char* text, const VMOp* link, const VMOp* ops) {
  if (!text) text = "";
  const auto first = static_cast<uint8_t>(text[0]);
  const VMOp* at = link;
  for (;; at += 4) {
    if (first == at->t2 && sameAfterFirst(text, at[1].x.s, at->b)) {
      return countsBranches(at - link) ? ops + at[3].a : nullptr;
    }
    if (at[4].kind != K_TEXT_CASE_BRANCH) return countsBranches(at - link) ? at + 4 : nullptr;
  }
}
[[gnu::noinline]] inline const VMOp* textCasesNext(const char* text, const VMOp* link, const VMOp* ops) {
  return casesNext(text, link, ops);
}

// The same for the text element at index of an array local; null where no text element is there (a missing
// local among them).
[[gnu::noinline]] inline const VMOp* elementCasesNext(SValue* holder, int32_t index, const VMOp* link, const VMOp* ops) {
  const SValue* element = holder ? elementInPlace(holder, index) : nullptr;
  if (!element || Value_Kind(element) != KIND_STRING) return nullptr;
  return casesNext(element->value.text, link, ops);
}

// Where a switch goes on from the chain of K_CASE_BRANCH at link for a real: the target of the first case
// within the tolerance of the value, else the op after the chain, its tests counted as their branches at
// once; null when that count would reach the loop's message turn, which the tests one by one take.
[[gnu::always_inline]] inline const VMOp* realCasesNext(double value, const VMOp* link, const VMOp* ops) {
  const double e = MathEpsilon;
  const VMOp* at = link;
  while (!(std::fabs(value - at->x.d) < e)) {
    at += 4;
    if (at->kind != K_CASE_BRANCH) return countsBranches(at - 4 - link) ? at : nullptr;
  }
  return countsBranches(at - link) ? ops + at[3].a : nullptr;
}

// The element at index of an array value when it exists and owns nothing, so that a plain copy
// reads it; else null. As any read does, it makes the value the owner of a record that has none.
inline SValue* plainElement(SValue* holder, int32_t index) {
  if (Value_Kind(holder) != KIND_ARRAY || index < 0) return nullptr;
  SValueArray* record = holder->value.array;
  if (!record) return nullptr;
  int32_t row = index < VALUE_ARRAY_ROW_STRIDE ? 0 : index / VALUE_ARRAY_ROW_STRIDE;
  int32_t column = index - row * VALUE_ARRAY_ROW_STRIDE;
  if (row >= record->rowCount || column >= record->rows[row].length) return nullptr;
  SValue* element = &record->rows[row].elements[column];
  if (!ownsNothing(Value_Kind(element))) return nullptr;
  if (!record->owner) record->owner = holder;
  return element;
}

// The same for a write in place: only where the holder needs no copy of the record first.
inline SValue* plainElementForWrite(SValue* holder, int32_t index) {
  if (Value_Kind(holder) != KIND_ARRAY) return nullptr;
  SValueArray* record = holder->value.array;
  if (!record || (record->owner != holder && record->refCount != 1)) return nullptr;
  return plainElement(holder, index);
}

// The limit a counted loop's step tests its counter against: the constant its b holds, or for
// K_LOCAL_STEP_LOOP_LOCAL the real in the local whose slot the b holds (*local: that local, else null);
// false when that local holds no real.
[[gnu::always_inline]] inline bool stepLimit(VMSlot* base, const VMOp* step, double* limit, const SValue** local) {
  *local = nullptr;
  if (step->kind != K_LOCAL_STEP_LOOP_LOCAL) {
    *limit = step[4].x.d;
    return true;
  }
  const SValue* slot = comparedWith(base, step[4].x.i);
  if (!slot || Value_Kind(slot) != KIND_REAL) return false;
  *local = slot;
  *limit = slot->value.real;
  return true;
}

// The element unless it owns something; out of line, so that the compiler keeps the real test before
// it apart instead of folding the two into the longer one.
[[gnu::noinline]] inline SValue* unlessOwning(SValue* element) { return ownsNothing(Value_Kind(element)) ? element : nullptr; }

// The element at a column (0 or more, below the row stride) of a record's first row whatever it holds, or
// null where the row does not reach it. A record's rows block is null exactly while it has no row.
[[gnu::always_inline]] inline SValue* firstRowElement(const SValueArray* record, int64_t column) {
  const SValueArrayRow* rows = record->rows;
  if (!rows || static_cast<int32_t>(column) >= rows->length) return nullptr;
  return &rows->elements[column];
}

// The element at a column of a record's first row when the row reaches it and the element owns nothing,
// else null. A record's rows block is null exactly while it has no row, so the block stands for the row
// count. A real element, the common one, is taken on a single test, which a caller's own test of the
// kind then repeats at no cost. firstRowElement's test is written out here: through a call of it, the
// compiler tests the element found twice in the loop's reads.
[[gnu::always_inline]] inline SValue* plainFirstRowElement(const SValueArray* record, int64_t column) {
  const SValueArrayRow* rows = record->rows;
  if (!rows || static_cast<int32_t>(column) >= rows->length) return nullptr;
  SValue* element = &rows->elements[column];
  if (Value_Kind(element) == KIND_REAL) [[likely]] return element;
  return unlessOwning(element);
}

// The column of a real index that falls in the first row, or -1. The processor's 64-bit truncating
// conversion gives the column without a sign extension; anything out of the first row, NaN included,
// fails the one unsigned test.
[[gnu::always_inline]] inline int64_t firstRowColumn(double index) {
  int64_t column = _mm_cvttsd_si64(_mm_set_sd(index));
  return static_cast<uint64_t>(column) < VALUE_ARRAY_ROW_STRIDE ? column : -1;
}

// An index outside the first row as the general lookup takes it: Convert_RealToInt32's truncation
// (INT32_MIN out of range).
inline int32_t realIndex(double index) { return _mm_cvttsd_si32(_mm_set_sd(index)); }

// The record of a holder whose whole kind word is KIND_ARRAY, else null. A holder carrying flag bits (a
// copy of a data structure's value) is left to the general way.
[[gnu::always_inline]] inline SValueArray* unflaggedRecord(const SValue* holder) {
  return holder->kind == KIND_ARRAY ? holder->value.array : nullptr;
}

// The real element a K_LOAD_CONST_ELEMENT at op reads (its record's owner claimed as that read claims it), or
// null where it reads anything else.
[[gnu::always_inline]] inline const SValue* constElementReal(VMSlot* base, const VMOp* op) {
  SValue* array = cached(base, op->b);
  SValueArray* record = array ? unflaggedRecord(array) : nullptr;
  if (!record) return nullptr;
  if (!record->owner) [[unlikely]] record->owner = array;
  const SValueArrayRow* rows = record->rows;
  if (!rows || op->a >= rows->length) return nullptr;
  const SValue* element = &rows->elements[op->a];
  return Value_Kind(element) == KIND_REAL ? element : nullptr;
}

// The element a K_LOAD_ARGUMENT_ELEMENT at read takes, as the general read of argumentN[k] finds it: for self or
// other while that instance is there, in the plain array the slot holds, owning nothing (a real only, with
// reals), the record claimed by the slot where the record has no owner; else null.
template <bool kRealsOnly>
[[gnu::always_inline]] inline const SValue* argumentElement(const VMExecContext* cx, SArgumentSlots* window,
                                                            const VMOp* read) {
  if (!(read->x.i == SCOPE_OTHER ? cx->other : cx->self)) return nullptr;
  SValue* holder = &window->slots[read->b];
  SValueArray* record = unflaggedRecord(holder);
  const SValueArrayRow* rows = record ? record->rows : nullptr;
  if (!rows || read->a >= rows->length) return nullptr;
  const SValue* element = &rows->elements[read->a];
  if (kRealsOnly ? Value_Kind(element) != KIND_REAL : !ownsNothing(Value_Kind(element))) return nullptr;
  if (!record->owner) [[unlikely]] record->owner = holder;
  return element;
}

// The element a K_LOAD_ARGUMENT_AT_LOCAL at read takes, as argumentElement takes it at a constant index: at
// the column of the first row its index local's real gives; null where the local holds no real.
[[gnu::always_inline]] inline const SValue* argumentElementAtLocal(const VMExecContext* cx, VMSlot* base,
                                                                   SArgumentSlots* window, const VMOp* read) {
  const SValue* index = cached(base, read->a);
  if (!index || Value_Kind(index) != KIND_REAL || !(read->x.i == SCOPE_OTHER ? cx->other : cx->self)) return nullptr;
  int64_t column = firstRowColumn(index->value.real);
  SValue* holder = &window->slots[read->b];
  SValueArray* record = unflaggedRecord(holder);
  if (column < 0 || !record) return nullptr;
  SValue* element = firstRowElement(record, column);
  if (!element || !ownsNothing(Value_Kind(element))) return nullptr;
  if (!record->owner) [[unlikely]] record->owner = holder;
  return element;
}

// The two records of one local's array that the reads of K_LOAD_ELEMENTS_TWO at op take by two real indices
// (op's, then op[4]'s), the record claimed by the first read as it claims it; false where either index or
// element is anything else, which the single reads take.
[[gnu::always_inline]] inline bool twoArrayElements(VMSlot* base, const VMOp* op, const SValue** first,
                                                    const SValue** second) {
  SValue* array = cached(base, op->b);
  const SValue* firstIndex = cached(base, op->a);
  const SValue* secondIndex = cached(base, op[4].a);
  if (!array || !firstIndex || !secondIndex) return false;
  // Both indices reals whose kind words carry no flags: one test of the two.
  static_assert(KIND_REAL == 0);
  SValueArray* record = unflaggedRecord(array);
  if ((firstIndex->kind | secondIndex->kind) != 0 || !record) return false;
  // The columns as unsigned: a negative index or one out of range (truncated to INT64_MIN) lies past any row.
  auto firstColumn = static_cast<uint64_t>(_mm_cvttsd_si64(_mm_set_sd(firstIndex->value.real)));
  auto secondColumn = static_cast<uint64_t>(_mm_cvttsd_si64(_mm_set_sd(secondIndex->value.real)));
  constexpr auto kStride = static_cast<uint64_t>(VALUE_ARRAY_ROW_STRIDE);
  if (firstColumn >= kStride) return false;
  // Claimed by the first read, as it claims it, before its element is looked at.
  if (!record->owner) [[unlikely]] record->owner = array;
  const SValueArrayRow* row = record->rows;
  if (!row || secondColumn >= kStride) return false;
  auto length = static_cast<uint64_t>(static_cast<uint32_t>(row->length));
  if (firstColumn >= length || secondColumn >= length) return false;
  *first = &row->elements[firstColumn];
  *second = &row->elements[secondColumn];
  return (((*first)->kind ^ KIND_ARRAY) | ((*second)->kind ^ KIND_ARRAY)) == 0;
}

// Whether a record comes before another by two real fields, from the differences of the first fields and
// of the second ones: the first less, or equal within the tolerance and the second less.
inline bool recordBefore(double firstDifference, double nextDifference) {
  const double e = MathEpsilon;
  return firstDifference < -e || (firstDifference > -e && firstDifference < e && nextDifference < -e);
}

// plainElement at an index given as a real: an index of the first row is reached without the row's
// division; any other goes the general way. The record's owner is claimed before the element is looked
// at: where no plain element is found, the general read that follows claims it all the same.
inline SValue* plainElementAtReal(SValue* holder, double index) {
  int64_t column = firstRowColumn(index);
  if (column < 0) [[unlikely]] return plainElement(holder, realIndex(index));
  SValueArray* record = unflaggedRecord(holder);
  if (!record) return nullptr;
  if (!record->owner) [[unlikely]] record->owner = holder;
  return plainFirstRowElement(record, column);
}

// The element at a real index of the first row of a holder's array whatever it holds, the record's owner claimed
// as plainElementAtReal claims it; null for any other index and where the row does not reach it.
[[gnu::always_inline]] inline SValue* firstRowElementAtReal(SValue* holder, double index) {
  int64_t column = firstRowColumn(index);
  SValueArray* record = unflaggedRecord(holder);
  if (column < 0 || !record) return nullptr;
  if (!record->owner) [[unlikely]] record->owner = holder;
  return firstRowElement(record, column);
}

// The element a K_LOAD_ELEMENT reads at a real index on its own way: any of the first row (firstRowElementAtReal),
// a plain one of a later row (plainElement); null otherwise.
[[gnu::always_inline]] inline SValue* elementAtReal(SValue* holder, double index) {
  if (firstRowColumn(index) < 0) [[unlikely]] return plainElement(holder, realIndex(index));
  return firstRowElementAtReal(holder, index);
}

// The element a K_LOAD_ELEMENT at op reads (elementAtReal) where its index local holds a real, else null.
[[gnu::always_inline]] inline const SValue* loadedElement(VMSlot* base, const VMOp* op) {
  const SValue* index = cached(base, op->a);
  SValue* array = cached(base, op->b);
  if (!index || !array || Value_Kind(index) != KIND_REAL) return nullptr;
  return elementAtReal(array, index->value.real);
}

// The element of the first row that the K_STORE_ELEMENT at store replaces in place whatever it holds: its index
// local holds a plain real of the first row, its local a plain array that it owns or holds alone, and the
// element exists (the record claimed as the store claims it). Null where the store's own way is needed. A
// record's rows block is null exactly while it has no row; the column is taken unsigned, so that a negative
// index or one out of range (truncated to INT64_MIN) lies past any row.
[[gnu::always_inline]] inline SValue* replacedFirstRowElement(VMSlot* base, const VMOp* store) {
  const SValue* index = cached(base, store->a);
  SValue* holder = cached(base, store->b);
  if (!index || !holder || index->kind != KIND_REAL) return nullptr;
  SValueArray* record = unflaggedRecord(holder);
  auto column = static_cast<uint64_t>(_mm_cvttsd_si64(_mm_set_sd(index->value.real)));
  const SValueArrayRow* row = record ? record->rows : nullptr;
  if (column >= static_cast<uint64_t>(VALUE_ARRAY_ROW_STRIDE) || !row ||
      column >= static_cast<uint64_t>(static_cast<uint32_t>(row->length)) ||
      (record->owner != holder && record->refCount != 1))
    return nullptr;
  if (!record->owner) record->owner = holder;
  return &row->elements[column];
}

// The two elements that the K_LOAD_ELEMENT at op marked VM_ELEMENTS_COMPARED and the one after it read, as
// loadedElement reads each; false where either is not found. Two real indices of the first row of one local's
// array, as a merge compares two of its elements, reach the record once (claimed as the first read claims it).
[[gnu::always_inline]] inline bool comparedElements(VMSlot* base, const VMOp* op, const SValue** left,
                                                    const SValue** right) {
  SValue* array = cached(base, op->b);
  const SValue* first = cached(base, op->a);
  const SValue* second = cached(base, op[4].a);
  SValueArray* record = array && op[4].b == op->b ? unflaggedRecord(array) : nullptr;
  static_assert(KIND_REAL == 0);
  if (record && first && second && (first->kind | second->kind) == 0) {
    // The columns as unsigned: a negative index or one out of range (truncated to INT64_MIN) lies past any row.
    auto firstColumn = static_cast<uint64_t>(_mm_cvttsd_si64(_mm_set_sd(first->value.real)));
    auto secondColumn = static_cast<uint64_t>(_mm_cvttsd_si64(_mm_set_sd(second->value.real)));
    constexpr auto kStride = static_cast<uint64_t>(VALUE_ARRAY_ROW_STRIDE);
    if (firstColumn < kStride && secondColumn < kStride) {
      if (!record->owner) [[unlikely]] record->owner = array;
      const SValueArrayRow* row = record->rows;
      auto length = row ? static_cast<uint64_t>(static_cast<uint32_t>(row->length)) : 0;
      if (firstColumn >= length || secondColumn >= length) return false;
      *left = &row->elements[firstColumn];
      *right = &row->elements[secondColumn];
      return true;
    }
  }
  *left = loadedElement(base, op);
  *right = *left ? loadedElement(base, op + 4) : nullptr;
  return *right != nullptr;
}

// The plain element a K_LOAD_VAR_ELEMENT at op reads at index: its variable found through the access op
// three after it, as that access finds it (never added); null where either is not found.
[[gnu::always_inline]] inline SValue* varElementAt(const VMExecContext* cx, const VMOp* op, double index) {
  const VMOp* access = op + 3;
  SVariableNode* node = directNode(cx, access->cache, op->x.i, access->a, false);
  return node ? plainElementAtReal(&node->value, index) : nullptr;
}

// Whether a holder that is not its record's owner may still write in place: the only holder may, and it
// claims a record without owner (as the general write that follows a miss does).
[[gnu::noinline]] inline bool mayWriteAsOnlyHolder(SValueArray* record, SValue* holder) {
  if (record->refCount != 1) return false;
  if (!record->owner) record->owner = holder;
  return true;
}

// The same for a write in place, as plainElementForWrite.
inline SValue* plainElementForWriteAtReal(SValue* holder, double index) {
  int64_t column = firstRowColumn(index);
  if (column < 0) [[unlikely]] return plainElementForWrite(holder, realIndex(index));
  SValueArray* record = unflaggedRecord(holder);
  if (!record) return nullptr;
  if (__builtin_expect(record->owner != holder, 0) && !mayWriteAsOnlyHolder(record, holder)) return nullptr;
  return plainFirstRowElement(record, column);
}

// The slot at a column past the end of a holder's first row that the row's room already holds, where
// the holder writes in place; the row is lengthened to take it (the room between reads as real zeros).
// Null otherwise.
inline SValue* firstRowRoom(SValue* holder, int32_t column) {
  SValueArray* record = unflaggedRecord(holder);
  if (!record || (record->owner != holder && !mayWriteAsOnlyHolder(record, holder))) return nullptr;
  SValueArrayRow* row = record->rows;
  if (!row || column < row->length || column >= row->capacity) return nullptr;
  row->length = column + 1;
  return &row->elements[column];
}

// The slot that a value owning nothing is stored into at once at index of any row, where the holder writes
// in place: an element that owns nothing, or one within the row's room past its end (the row lengthens to
// it; the room between reads as real zeros). Null where the general write is needed.
[[gnu::noinline]] inline SValue* slotInRowRoom(SValue* holder, int32_t index) {
  SValueArray* record = unflaggedRecord(holder);
  if (!record || index < 0 || (record->owner != holder && !mayWriteAsOnlyHolder(record, holder))) return nullptr;
  int32_t row = index / VALUE_ARRAY_ROW_STRIDE, column = index - row * VALUE_ARRAY_ROW_STRIDE;
  if (row >= record->rowCount || column >= record->rows[row].capacity) return nullptr;
  SValueArrayRow& r = record->rows[row];
  if (column >= r.length) r.length = column + 1;
  else if (!ownsNothing(Value_Kind(&r.elements[column]))) return nullptr;
  return &r.elements[column];
}

// The slot right past the end of a row of a record that its holder writes in place, where the row's room
// holds it: the row is lengthened to take it, as a row grown one element at a time is. Null otherwise.
[[gnu::always_inline]] inline SValue* appendInRowRoom(SValueArray* record, int32_t index) {
  if (index < 0) return nullptr;
  int32_t row = index / VALUE_ARRAY_ROW_STRIDE, column = index - row * VALUE_ARRAY_ROW_STRIDE;
  if (row >= record->rowCount) return nullptr;
  SValueArrayRow& r = record->rows[row];
  if (column != r.length || column >= r.capacity) return nullptr;
  r.length = column + 1;
  return &r.elements[column];
}

// plainElementForWrite, or else the room past the row's end (firstRowRoom for the first row, without the
// division), for a store of a value that owns nothing.
inline SValue* storeSlot(SValue* holder, int32_t index) {
  if (SValue* element = plainElementForWrite(holder, index)) return element;
  if (index < 0) return nullptr;
  return index < VALUE_ARRAY_ROW_STRIDE ? firstRowRoom(holder, index) : slotInRowRoom(holder, index);
}

// plainElementForWriteAtReal, or else the room past the row's end at the index's int (firstRowRoom in the
// first row), as an array grown one element at a time or past its first row is written; null otherwise.
[[gnu::always_inline]] inline SValue* storeSlotAtReal(SValue* holder, double index) {
  if (SValue* element = plainElementForWriteAtReal(holder, index)) return element;
  if (int64_t column = firstRowColumn(index); column >= 0) return firstRowRoom(holder, static_cast<int32_t>(column));
  if (!(index >= 0.0 && index < 2147483648.0)) return nullptr;
  return slotInRowRoom(holder, static_cast<int32_t>(index));
}

// The value a K_ARRAY_LENGTH at op measures: the local's, or the node's of the variable of the lists; null
// when the local is not cached yet or the variable is missing.
[[gnu::always_inline]] inline SValue* measuredHolder(const VMExecContext* cx, VMSlot* base, const VMOp* op) {
  if (op->t2 & 1) return cached(base, op->b);
  SVariableNode* node = directNode(cx, op->cache, op->b, op->a, false);
  if (!node) return nullptr;
  ArrayIndexError.failed = false;
  return &node->value;
}

// The argument's slot that a K_ARGUMENT_LENGTH at op measures while it holds an array, as its
// push would read it whole; null otherwise.
[[gnu::always_inline]] inline const SValue* argumentArray(const SArgumentSlots* arguments, const VMOp* op) {
  const SValue* slot = argumentOf(arguments, op);
  return slot->kind == KIND_ARRAY ? slot : nullptr;
}

// Whether the built-in of index id (checked when decoding) still gives its argument's first row's length:
// its marks are read beside its forms, so that a rebind since is seen.
[[gnu::always_inline]] inline bool measuresFirstRow(const EntryWords& words, int32_t id) {
  const uint8_t* marks = *words.marks;
  return marks[id] & FUNCTION_MARK_FIRST_ROW;
}

// The same for the built-in that gives a row's length.
[[gnu::always_inline]] inline bool measuresRow(const EntryWords& words, int32_t id) {
  const uint8_t* marks = *words.marks;
  return marks[id] & FUNCTION_MARK_ROW;
}

// The length of a holder's row at an index (a lent marker naming a local, or the value itself) as the built-in
// that measures rows gives it; false, with nothing given, for an index that is no real.
inline bool rowLengthOf(const SValue* holder, const SValue* index, double* length) {
  if (index->kind == VM_KIND_LENT) index = static_cast<const SValue*>(index->value.ptr);
  if (Value_Kind(index) != KIND_REAL) return false;
  const SValueArray* record = Value_Kind(holder) == KIND_ARRAY ? holder->value.array : nullptr;
  int32_t row = Convert_RealToInt32(index->value.real);
  *length = record && row >= 0 && row < record->rowCount ? record->rows[row].length : 0;
  return true;
}

// The length of a value's first row as the measuring built-in gives it: 0 for a value that is no array and
// for an array without rows (whose rows block is null).
[[gnu::always_inline]] inline int32_t firstRowLength(const SValue* holder) {
  if (Value_Kind(holder) != KIND_ARRAY || !holder->value.array) return 0;
  const SValueArrayRow* rows = holder->value.array->rows;
  return rows ? rows->length : 0;
}

// The slot that `local[length] = value` takes at once after a K_ARRAY_LENGTH of that local whose length's
// conversion, conv, the decoder found followed by the indexed store into the same local by the local scope
// (t2 & 4): of a value (the slot below the scope's, at sp[1]) that owns nothing, within the room of the first
// row past its end; null otherwise.
[[gnu::always_inline]] inline SValue* appendSlot(VMSlot* base, const VMOp* conv, const VMSlot* sp, int32_t length) {
  if (!(conv[-2].t2 & 4) || length >= VALUE_ARRAY_ROW_STRIDE || !ownsNothing(Value_Kind(&sp[1].v))) return nullptr;
  return firstRowRoom(cached(base, conv[1].b), length);
}

// A value that owns nothing stored into a local's element where no plain slot of the first row takes it (an
// append, a new or shared array, an element that owns something, a later row): an append within the row's
// room at once, the rest of the first row as the general store does it; false, with nothing done, for an
// index outside the first row that no slot of its row takes.
[[gnu::noinline]] inline bool writeElementApart(SValue* array, double index, const SValue* value) {
  if (!(index >= 0.0 && index < VALUE_ARRAY_ROW_STRIDE)) {
    SValue* slot = index >= 0.0 && index < 2147483648.0 ? slotInRowRoom(array, static_cast<int32_t>(index)) : nullptr;
    if (!slot) return false;
    slot->value = value->value;
    slot->kind = value->kind;
    return true;
  }
  int32_t column = static_cast<int32_t>(index);
  if (SValue* slot = firstRowRoom(array, column)) {
    slot->value = value->value;
    slot->kind = value->kind;
    return true;
  }
  SValue copy = *value;
  Value_WriteElement(array, &copy, column);
  return true;
}

// A value that owns nothing stored into an array's element at a real index: in place, or appended within
// the first row's room or the general way (see writeElementApart); false, with nothing done, for an index
// outside the first row that no plain slot takes.
[[gnu::always_inline]] inline bool storeElementAtReal(SValue* array, double index, const SValue* value) {
  SValue* element = plainElementForWriteAtReal(array, index);
  if (!element) return writeElementApart(array, index, value);
  element->value = value->value;
  element->kind = value->kind;
  return true;
}

// An element that owns nothing (from) stored by the K_STORE_ELEMENT at store as it stores a value (see
// storeElementAtReal); false, nothing done, where its index local holds no real or the store declines.
[[gnu::always_inline]] inline bool plainElementStored(VMSlot* base, const VMOp* store, const SValue* from) {
  // Stored from a copy of its words: a store that grows the array may move the element read.
  SValue value;
  value.value = from->value;
  value.kind = from->kind;
  const SValue* index = cached(base, store->a);
  SValue* array = cached(base, store->b);
  return index && array && Value_Kind(index) == KIND_REAL && storeElementAtReal(array, index->value.real, &value);
}

// The array a K_LOAD_GRID or K_STORE_GRID op reaches: a local's value, or the variable of self, other or
// the globals its access's cache finds; null where the access goes the general way.
[[gnu::always_inline]] inline SValue* gridHolder(const VMExecContext* cx, VMSlot* base, const VMOp* op) {
  const VMOp* access = op + op->b;
  if (op->x.i == SCOPE_LOCAL) return cached(base, access->b);
  SVariableNode* node = directNode(cx, access->cache, op->x.i, access->a, false);
  return node ? &node->value : nullptr;
}

// The row and column of a K_LOAD_GRID or K_STORE_GRID op, as its instructions compute them: each a local's
// real plus the constant of a K_LOCAL_PLUS_CONST, converted to an int; false when either local holds no real.
[[gnu::always_inline]] inline bool gridIndex(VMSlot* base, const VMOp* op, int32_t* row, int32_t* column) {
  const VMOp* rowOp = op + 1;
  const VMOp* columnOp = op + op->a;
  const SValue* r = cached(base, rowOp->b);
  const SValue* c = cached(base, columnOp->b);
  if (!r || !c || ((r->kind | c->kind) & VALUE_KIND_MASK) != KIND_REAL) return false;
  double x = r->value.real, y = c->value.real;
  if (rowOp->kind == K_LOCAL_PLUS_CONST) x += rowOp->x.d;
  if (columnOp->kind == K_LOCAL_PLUS_CONST) y += columnOp->x.d;
  *row = realIndex(x);
  *column = realIndex(y);
  return true;
}

// The element index row * stride + column of a grid access (the stride is the rows' own), wrapping as the
// instructions' int arithmetic does.
inline int32_t gridFlatIndex(int32_t row, int32_t column) {
  return static_cast<int32_t>(static_cast<uint32_t>(row) * static_cast<uint32_t>(VALUE_ARRAY_ROW_STRIDE) +
                              static_cast<uint32_t>(column));
}

// The element at a row and a column of a record whose rows hold them, where the column lies within the
// stride and row * stride + column cannot wrap (so that it names that very row and column); else null.
[[gnu::always_inline]] inline SValue* gridRowElement(const SValueArray* record, int32_t row, int32_t column,
                                                      bool* inRows) {
  *inRows = static_cast<uint32_t>(column) < VALUE_ARRAY_ROW_STRIDE &&
            static_cast<uint32_t>(row) < static_cast<uint32_t>(record->rowCount) &&
            row < INT32_MAX / VALUE_ARRAY_ROW_STRIDE;
  if (!*inRows) [[unlikely]] return nullptr;
  const SValueArrayRow& r = record->rows[row];
  return column < r.length ? &r.elements[column] : nullptr;
}

// plainElement at row * stride + column: a row and column the record holds are reached without the
// division; any other index goes the general way. The owner is claimed as plainElementAtReal claims it.
[[gnu::always_inline]] inline SValue* gridElement(SValue* holder, int32_t row, int32_t column) {
  SValueArray* record = unflaggedRecord(holder);
  if (!record) return plainElement(holder, gridFlatIndex(row, column));
  bool inRows;
  SValue* element = gridRowElement(record, row, column, &inRows);
  if (!inRows) return plainElement(holder, gridFlatIndex(row, column));
  if (!record->owner) [[unlikely]] record->owner = holder;
  if (!element || Value_Kind(element) == KIND_REAL) [[likely]] return element;
  return unlessOwning(element);
}

// The same for a write in place, as plainElementForWrite.
[[gnu::always_inline]] inline SValue* gridElementForWrite(SValue* holder, int32_t row, int32_t column) {
  SValueArray* record = unflaggedRecord(holder);
  if (!record) return plainElementForWrite(holder, gridFlatIndex(row, column));
  if (__builtin_expect(record->owner != holder, 0) && !mayWriteAsOnlyHolder(record, holder)) return nullptr;
  return gridElement(holder, row, column);
}

// The element a grid read at op reaches in a record by the reals of its two index locals, when it is a real
// the rows hold at that row and column; else null.
[[gnu::always_inline]] inline const SValue* gridRealAt(const SValueArray* record, const VMOp* op, double row,
                                                       double column) {
  const VMOp* rowOp = op + 1;
  const VMOp* columnOp = op + op->a;
  if (rowOp->kind == K_LOCAL_PLUS_CONST) row += rowOp->x.d;
  if (columnOp->kind == K_LOCAL_PLUS_CONST) column += columnOp->x.d;
  bool inRows;
  const SValue* element = gridRowElement(record, realIndex(row), realIndex(column), &inRows);
  return element && Value_Kind(element) == KIND_REAL ? element : nullptr;
}

// The reads of a K_SUM_GRID at op on a holder, summed left to right as the adds after them sum them: the
// first element (whose words the sum keeps) and the sum; the op after the last add, or null when an index
// local holds no real or a read finds no real element at its row and column (the reads' own forms then
// take them).
[[gnu::always_inline]] inline const VMOp* gridSum(SValue* holder, VMSlot* base, const VMOp* op,
                                                  const SValue** first, double* sum) {
  const SValue* r = cached(base, op[1].b);
  const SValue* c = cached(base, op[op->a].b);
  SValueArray* record = unflaggedRecord(holder);
  if (!r || !c || ((r->kind | c->kind) & VALUE_KIND_MASK) != KIND_REAL || !record) return nullptr;
  if (!record->owner) [[unlikely]] record->owner = holder;
  double row = r->value.real, column = c->value.real;
  const SValue* element = gridRealAt(record, op, row, column);
  if (!element) return nullptr;
  *first = element;
  double total = element->value.real;
  int32_t reads = op->t2;
  op += op->b + 1;
  while (--reads > 0) {
    element = gridRealAt(record, op, row, column);
    if (!element) return nullptr;
    total += element->value.real;
    op += op->b + 2;  // past the read and its add
  }
  *sum = total;
  return op;
}

// The swap t = a[i]; a[i] = a[j]; a[j] = t at op (a K_LOAD_VAR_ELEMENT whose t2 is 1) on elements that own
// nothing, over a local t that owns nothing, each written in place as the single forms write it (value and
// kind); false, with nothing done, where any of them would go the general way.
[[gnu::always_inline]] inline bool swapVarElements(const VMExecContext* cx, VMSlot* base, const VMOp* op) {
  const SValue* i = cached(base, op->a);
  const SValue* j = cached(base, op[5].a);
  SValue* t = cached(base, op[4].b);
  if (!i || !j || !t || ((i->kind | j->kind) & VALUE_KIND_MASK) != KIND_REAL || !ownsNothing(Value_Kind(t)))
    return false;
  SVariableNode* node = directNode(cx, op[3].cache, op->x.i, op[3].a, false);
  SValue* left = node ? plainElementForWriteAtReal(&node->value, i->value.real) : nullptr;
  SValue* right = left ? plainElementForWriteAtReal(&node->value, j->value.real) : nullptr;
  if (!right) return false;
  t->value = left->value;
  t->kind = left->kind;
  left->value = right->value;
  left->kind = right->kind;
  right->value = t->value;
  right->kind = t->kind;
  return true;
}

// Stores the top slot of a type into an element that owns nothing as the general store does: a v that
// owns nothing moves, a number becomes its real; false, with nothing done, for anything else.
[[gnu::always_inline]] inline bool storeGridValue(uint32_t type, const VMSlot* top, SValue* element) {
  SValue value;
  double number;
  if (type == VM_TYPE_VARIABLE) {
    if (!ownsNothing(Value_Kind(&top->v))) return false;
    value = top->v;
  } else if (VM_SlotNumber(type, top, &number)) {
    Value_SetReal(&value, number);
  } else {
    return false;
  }
  element->value = value.value;
  element->kind = value.kind;
  return true;
}

// Whether the ops at op push a whole local, compare two v's and branch on the result, with the value and
// the local both reals; *truth: the comparison of the value with the local.
[[gnu::always_inline]] inline bool realTestedAgainstLocal(VMSlot* base, const VMOp* op, const SValue* value,
                                                          bool* truth) {
  if (op->kind != K_PUSH_LOCAL || op[1].kind != K_CMP_VV || Value_Kind(value) != KIND_REAL) return false;
  const SValue* local = cached(base, op->b);
  if (op->flags != 0 || !local || Value_Kind(local) != KIND_REAL || (op[2].kind != K_BT && op[2].kind != K_BF))
    return false;
  *truth = compareReal(static_cast<uint32_t>(op[1].a), value->value.real - local->value.real);
  return true;
}

// The element at an index of a record as plainElement finds it, whatever it holds; null outside the rows.
[[gnu::always_inline]] inline SValue* recordElement(const SValueArray* record, int32_t index) {
  if (index < 0) return nullptr;
  int32_t row = index < VALUE_ARRAY_ROW_STRIDE ? 0 : index / VALUE_ARRAY_ROW_STRIDE;
  int32_t column = index - row * VALUE_ARRAY_ROW_STRIDE;
  if (row >= record->rowCount || column >= record->rows[row].length) return nullptr;
  return &record->rows[row].elements[column];
}

// The element a turn of a 2-D element loop reaches: the row and the column each the loop's counter or a
// local the loop leaves as it is, combined as index2d does. An unchanging row that the record holds is
// reached once, before the loop; each turn then only tests its column against that row's length.
class LoopElement2D {
 public:
  // The indices of an element op (K_LOAD_ELEMENT_2D, K_STORE_ELEMENT_2D), for a counter at counter.
  LoopElement2D(VMSlot* base, const VMOp* access, const SValue* counter, const SValueArray* record)
      : m_record(record), m_stride(static_cast<uint32_t>(access[3].x.i)) {
    const SValue* row = cached(base, access[1].b);
    const SValue* column = cached(base, access[5].b);
    m_rowByCounter = row == counter;
    m_columnByCounter = column == counter;
    m_column = column->value.real;
    int32_t r = Convert_RealToInt32(row->value.real);
    m_rowPart = static_cast<uint32_t>(r) * m_stride;
    if (!m_rowByCounter && m_stride == VALUE_ARRAY_ROW_STRIDE && r >= 0 && r < record->rowCount &&
        r < INT32_MAX / VALUE_ARRAY_ROW_STRIDE)
      m_row = &record->rows[r];
  }

  [[gnu::always_inline]] SValue* at(double counter) const {
    auto c = static_cast<uint32_t>(Convert_RealToInt32(m_columnByCounter ? counter : m_column));
    if (m_row && c < static_cast<uint32_t>(m_row->length)) [[likely]] return &m_row->elements[c];
    uint32_t rowPart = m_rowByCounter ? static_cast<uint32_t>(Convert_RealToInt32(counter)) * m_stride : m_rowPart;
    return recordElement(m_record, static_cast<int32_t>(rowPart + c));
  }

  // The whole index of the element a turn reaches, as the general write takes it.
  int32_t index(double counter) const {
    auto c = static_cast<uint32_t>(Convert_RealToInt32(m_columnByCounter ? counter : m_column));
    uint32_t rowPart = m_rowByCounter ? static_cast<uint32_t>(Convert_RealToInt32(counter)) * m_stride : m_rowPart;
    return static_cast<int32_t>(rowPart + c);
  }

 private:
  const SValueArray* m_record;
  const SValueArrayRow* m_row = nullptr;
  uint32_t m_stride;
  uint32_t m_rowPart;
  double m_column;
  bool m_rowByCounter;
  bool m_columnByCounter;
};

// The elements of an array holder as a loop that changes nothing but elements reaches them by real
// indices: the record and its rows taken once (claimed and, for a write, found writable in place as
// plainElementAtReal and plainElementForWriteAtReal find them), each turn then only the index's tests; an
// index outside the rows, or a holder that has none, goes their way.
class LoopRows {
 public:
  LoopRows(SValue* holder, bool write) : m_holder(holder), m_write(write) {
    SValueArray* record = unflaggedRecord(holder);
    if (!record || !record->rows) return;
    if (write && record->owner != holder && !mayWriteAsOnlyHolder(record, holder)) return;
    if (!record->owner) record->owner = holder;
    m_rows = record->rows;
    m_first = m_rows->elements;
    m_firstLength = static_cast<uint64_t>(m_rows->length);
    m_span = static_cast<uint64_t>(record->rowCount) * VALUE_ARRAY_ROW_STRIDE;
  }

  [[gnu::always_inline]] SValue* at(double index) const {
    // A truncation of the index that falls in the rows is the general lookup's index too; the first row
    // (no longer than the stride) is tested on its own.
    auto i = static_cast<uint64_t>(_mm_cvttsd_si64(_mm_set_sd(index)));
    SValue* element;
    if (i < m_firstLength) [[likely]] {
      element = &m_first[i];
    } else if (i >= VALUE_ARRAY_ROW_STRIDE && i < m_span) {
      uint64_t row = i / VALUE_ARRAY_ROW_STRIDE;
      uint64_t column = i - row * VALUE_ARRAY_ROW_STRIDE;
      const SValueArrayRow& r = m_rows[row];
      if (static_cast<int32_t>(column) >= r.length) return apart(index);
      element = &r.elements[column];
    } else {
      return apart(index);
    }
    if (Value_Kind(element) == KIND_REAL) [[likely]] return element;
    return unlessOwning(element);
  }

 private:
  SValue* apart(double index) const {
    return m_write ? plainElementForWriteAtReal(m_holder, index) : plainElementAtReal(m_holder, index);
  }

  SValue* m_holder;
  const SValueArrayRow* m_rows = nullptr;
  SValue* m_first = nullptr;
  uint64_t m_firstLength = 0;
  uint64_t m_span = 0;
  bool m_write;
};

// How a fused counted loop (Code_Interpreter_Loops.cpp) was left: at its end, when the messages are due
// (the step's own path then pumps them) or for the general way (its body's own fused form then runs the
// turn, or the whole loop when it could not start).
enum LoopExit { kLoopDone, kLoopPump, kLoopGeneral };
// Where the step of each fused loop lies after its first op.
constexpr int32_t kLoopAddLocalSpan = 4, kLoopAddElementSpan = 7, kLoopToElementSpan = 5, kLoop2DSpan = 12;
// The loops of K_LOOP_ADD_LOCAL, K_LOOP_ADD_ELEMENT and K_LOOP_TO_ELEMENT at op.
[[gnu::noinline]] LoopExit loopAddLocal(VMSlot* base, const VMOp* op);
[[gnu::noinline]] LoopExit loopAddElement(VMSlot* base, const VMOp* op);
[[gnu::noinline]] LoopExit loopToElement(VMSlot* base, const VMOp* op);
// The loops of K_LOOP_ADD_ELEMENT_2D and K_LOOP_ARITH_TO_ELEMENT_2D at op.
[[gnu::noinline]] LoopExit loopAddElement2D(VMSlot* base, const VMOp* op);
[[gnu::noinline]] LoopExit loopArithToElement2D(VMSlot* base, const VMOp* op);
// The loops of K_LOOP_TO_VAR_ELEMENT and K_LOOP_ADD_VAR_ELEMENT at op: the variable's node is reached
// once, before the first turn (nothing in a turn adds or moves a variable).
constexpr int32_t kLoopToVarElementSpan = 5, kLoopAddVarElementSpan = 7;
[[gnu::noinline]] LoopExit loopToVarElement(const VMExecContext* cx, VMSlot* base, const VMOp* op);
[[gnu::noinline]] LoopExit loopAddVarElement(const VMExecContext* cx, VMSlot* base, const VMOp* op);
// The loop of K_LOOP_ADD_ARGUMENT_ELEMENT at op (of K_LOOP_ADD_VAR_ELEMENT's span): the argument's record is
// reached once, before the first turn (nothing in a turn stores into an argument or an array).
[[gnu::noinline]] LoopExit loopAddArgumentElement(const VMExecContext* cx, VMSlot* base, const VMOp* op);
// The truth of a K_LOCALS_MOD_BRANCH's test (an inequality or an equality) of diff, the remainder less
// the constant, under the tolerance e, as compareReal gives it.
[[gnu::always_inline]] inline bool moduloTruth(bool inequality, double diff, double e) {
  return inequality ? diff < -e || diff > e : diff > -e && diff < e;
}
// The loop of K_LOOP_MOD_ADD at op.
constexpr int32_t kLoopModAddSpan = 14;
[[gnu::noinline]] LoopExit loopModAdd(VMSlot* base, const VMOp* op);
// The loop of K_LOOP_ADD_ARITH at op.
constexpr int32_t kLoopAddArithSpan = 6;
[[gnu::noinline]] LoopExit loopAddArith(VMSlot* base, const VMOp* op);
// The loop `for (; counter < length; counter += constant) sum += element` entered at the first op of its
// body, a K_LOCAL_ADD_ELEMENT or a sum of an instance's or the global element (as K_LOOP_ADD_VAR_ELEMENT's),
// after its test on a K_ARRAY_LENGTH (t2 & 2) found the counter below the length: the turns run with the
// length unchanged (no body of the two changes an array), each counting the two branches as the loop's own
// instructions do. The step's K_LOCAL_ADD_CONST follows the body; the b back to the test follows the step.
[[gnu::noinline]] LoopExit loopToLength(const VMExecContext* cx, VMSlot* base, const VMOp* body, uint32_t test,
                                        double length);
// The loop `for (; counter <test> measure(list); counter += constant) sum += read(x, y)` of two built-ins'
// forms for reals, entered at the first op of its body after its test (a K_CALL_REALS_FORM of one argument
// marked VM_FORM_LOOP, the counter and the list pushed whole before it) found it goes on: the turns run while
// the four locals hold plain reals and both forms take them, each call recorded and the two branches counted
// as the loop's own instructions do. Gives the op at which the single instructions go on.
[[gnu::noinline]] const VMOp* loopOfForms(VMExecContext* cx, VMSlot* base, const VMOp* body, const VMOp* ops,
                                          const EntryWords& words);
// The scan of K_SCAN_VAR_ELEMENT at op, turn after turn while neither of a turn's two branches is the one
// the messages are due at: kLoopDone when its test left it (that branch counted), else kLoopGeneral with
// the next turn to run the general way.
[[gnu::noinline]] LoopExit scanVarElement(const VMExecContext* cx, VMSlot* base, const VMOp* op);

}  // namespace vmloop
