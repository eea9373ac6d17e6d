// Self's variables read and written by name where the loop takes the call itself: what the by-name
// calls of Code_Interpreter_ByName.cpp and the loop's K_CALL_BY_ELEMENT_NAME share.
#pragma once
#include "engine/code/Code_Interpreter_Access_Internal.h"
#include "engine/code/Code_Interpreter_Calls_Internal.h"

namespace vmloop {

// Whether the built-ins' common case takes node: a real to read, or a value owning nothing to write over.
[[gnu::always_inline]] inline bool takesNode(const SVariableNode* node, bool writes) {
  uint32_t kind = Value_Kind(&node->value);
  return writes ? ownsNothing(kind) : kind == KIND_REAL;
}

// The call done as the built-in does it: the real at slot written into node and slot left the call's real
// 0 (the node keeps its extra word), or node's real read into slot with an extra word of 0.
[[gnu::always_inline]] inline void takeNode(SVariableNode* node, bool writes, SValue* slot) {
  ArrayIndexError.failed = false;
  if (writes) {
    node->value.kind = slot->kind;
    node->value.value.bits = slot->value.bits;
    Value_SetReal(slot, 0.0);
    return;
  }
  slot->value.bits = node->value.value.bits;
  slot->extra = 0;
  slot->kind = node->value.kind;
}

// The top and the op to go on at after a by-name call the loop took; nulls where it did not.
struct VMNamedCall {
  VMSlot* top = nullptr;
  const VMOp* next = nullptr;
};

// The node of self's user variable that the text element read by the K_CALL_BY_ELEMENT_NAME at op names
// for the by-name call call (op[3], or a later one reading the same element), where the call's cache names
// the entry of the recent names that answers the text and the position of the node among the nodes inside
// self's list; *array is then the local holding the element's record. Null otherwise.
[[gnu::always_inline]] inline SVariableNode* nodeNamedByElement(const VMExecContext* cx, const EntryWords& words,
                                                                VMSlot* base, const VMOp* op, const VMOp* call,
                                                                SValue** array) {
  CInstance* self = cx->self;
  SValue* local = cached(base, op->b);
  if (!local || local->kind != KIND_ARRAY || !self) return nullptr;
  SValueArray* record = local->value.array;
  const SValueArrayRow* rows = record ? record->rows : nullptr;
  // A row's elements are there wherever its length reaches.
  if (!rows || op->a >= rows->length) return nullptr;
  const SValue* element = &rows->elements[op->a];
  if (Value_Kind(element) != KIND_STRING || words.selfByName[call->b - 1] != call->a) return nullptr;
  // A text of no characters' block (a null text) is no entry's text.
  VMVarCache* cache = call->cache;
  int32_t id = Code_Variable_RecentId(words.recentNames, cache->target, element->value.text);
  *array = local;
  return id >= VARIABLE_LIST_MIN_ID ? heldNodeAt(self, cache->position, id) : nullptr;
}

// A K_CALL_BY_ELEMENT_NAME marked VM_NAME_STEPPED (`variable_local_set(n, variable_local_get(n) + c)`) at
// op done at once where both calls' common cases take it: the real of self's variable stepped by the
// arithmetic at op[4] where it lies, the set recorded as the built-in called last. False, with nothing
// done, for the read and the calls to run.
[[gnu::noinline]] bool steppedByName(VMExecContext* cx, const EntryWords& words, VMSlot* base, const VMOp* op);

// The common case of a K_CALL_BY_ELEMENT_NAME at op (see callByName), its name the text element that the
// K_LOAD_CONST_ELEMENT it starts with reads (its record's owner claimed as that read claims it) and its
// call op[3], whose other argument (the written real) lies at sp: taken where nodeNamedByElement finds the
// node, and the call recorded as the built-in called. A written call's result dropped right after it is
// dropped too, and a read marked VM_NAME_ADDED is added into its local where the add would store it at
// once; one marked VM_NAME_STEPPED is stepped where steppedByName takes it. Nulls, with nothing done, for
// the element's read and the call to run (the call's own way keeps what it finds in its cache).
[[gnu::always_inline]] inline VMNamedCall callByElementName(VMExecContext* cx, const EntryWords& words,
                                                            VMSlot* base, const VMOp* op, VMSlot* sp) {
  if (op->t2 == VM_NAME_STEPPED && steppedByName(cx, words, base, op)) return {sp, op + 11};
  const VMOp* call = op + 3;
  bool writes = call->b == 2;
  if (writes && Value_Kind(&sp->v) != KIND_REAL) return {};
  SValue* array = nullptr;
  SVariableNode* node = nodeNamedByElement(cx, words, base, op, call, &array);
  if (!node || !takesNode(node, writes)) return {};
  SValueArray* record = array->value.array;
  if (!record->owner) record->owner = array;
  if (op->t2 == VM_NAME_ADDED) {
    // Added to the real below into a local that holds nothing to release, as the add and its pop leave it.
    SValue* into = cached(base, call[1].b);
    if (Value_Kind(&sp->v) == KIND_REAL && into && ownsNothing(Value_Kind(into))) {
      ArrayIndexError.failed = false;
      into->value.real = sp->v.value.real + node->value.value.real;
      into->kind = sp->v.kind;
      enterBuiltIn(cx, call, words);
      return {sp + 1, call + 3};
    }
  }
  if (!writes) --sp;
  takeNode(node, writes, &sp->v);
  enterBuiltIn(cx, call, words);
  if (writes && call[1].kind == K_POPZ && call[1].t1 == VM_TYPE_VARIABLE) return {sp + 1, call + 2};
  return {sp, call + 1};
}

}  // namespace vmloop
