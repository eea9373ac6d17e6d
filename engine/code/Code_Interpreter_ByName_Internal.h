// Self's variables read and written by name where the loop takes the call itself: what the by-name
// calls of Code_Interpreter_ByName.cpp and the loop's K_CALL_BY_ELEMENT_NAME share.
#pragma once
#include "engine/code/Code_Interpreter_Access_Internal.h"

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

// The common case of a K_CALL_BY_ELEMENT_NAME at op (see callByName), its name the text element that the
// K_LOAD_CONST_ELEMENT it starts with reads (its record's owner claimed as that read claims it) and its
// call op[3], whose other argument (the written real) lies at sp: taken where the call's cache names the
// entry of the recent names that answers the text and the position of the variable's node among the nodes
// inside self's list. A written call's result dropped right after it is dropped too. Nulls, with nothing
// done, for the element's read and the call to run (the call's own way keeps what it finds in its cache).
[[gnu::always_inline]] inline VMNamedCall callByElementName(const VMExecContext* cx, const EntryWords& words,
                                                            VMSlot* base, const VMOp* op, VMSlot* sp) {
  CInstance* self = cx->self;
  SValue* array = cached(base, op->b);
  if (!array || array->kind != KIND_ARRAY || !self) return {};
  SValueArray* record = array->value.array;
  const SValueArrayRow* rows = record ? record->rows : nullptr;
  // A row's elements are there wherever its length reaches.
  if (!rows || op->a >= rows->length) return {};
  const SValue* element = &rows->elements[op->a];
  const VMOp* call = op + 3;
  bool writes = call->b == 2;
  if (Value_Kind(element) != KIND_STRING || (writes && Value_Kind(&sp->v) != KIND_REAL) ||
      words.selfByName[call->b - 1] != call->a)
    return {};
  // A text of no characters' block (a null text) is no entry's text.
  VMVarCache* cache = call->cache;
  int32_t id = Code_Variable_RecentId(words.recentNames, cache->target, element->value.text);
  SVariableNode* node = id >= VARIABLE_LIST_MIN_ID ? heldNodeAt(self, cache->position, id) : nullptr;
  if (!node || !takesNode(node, writes)) return {};
  if (!record->owner) record->owner = array;
  if (!writes) --sp;
  takeNode(node, writes, &sp->v);
  if (writes && call[1].kind == K_POPZ && call[1].t1 == VM_TYPE_VARIABLE) return {sp + 1, call + 2};
  return {sp, call + 1};
}

}  // namespace vmloop
