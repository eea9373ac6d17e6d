// Self's variables read and written by name (the built-ins Code_Function_SetSelfByName marks), taken by the
// running loop where the call finds what the built-ins' common case takes.
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Interpreter_ByName_Internal.h"
#include "engine/code/Code_Interpreter_Calls_Internal.h"
#include "engine/code/Code_Interpreter_Machine_Internal.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "engine/core/VarStore/Variable_Scope.h"

namespace vmloop {

namespace {

// The text of a name argument, read through its lent marker; null for a value holding no text.
inline const char* nameText(const SValue* arg) {
  if (arg->kind == VM_KIND_LENT) arg = static_cast<const SValue*>(arg->value.ptr);
  return Value_Kind(arg) == KIND_STRING ? arg->value.text : nullptr;
}

// Where self's list keeps node among the nodes inside it, or -1.
[[gnu::noinline]] int32_t positionInside(CInstance* self, const SVariableNode* node) {
  const CVariableList* list = storedList(self, CVariableList::Changes());
  int32_t n = list ? (list->count < CVariableList::kInlineCount ? list->count : CVariableList::kInlineCount) : 0;
  for (int32_t p = 0; p < n; ++p)
    if (list->At(p) == node) return p;
  return -1;
}

// The node of self's user variable named by text for the by-name call at call, as Variable_InstanceNode
// finds it: first at the position among the nodes inside the list where the call's cache found it last
// (instances whose variables one code made hold them in one order). Null where the call's built-in is no
// longer the one marked or self's list holds no such variable. The cache keeps the entry of the recent
// names that answers the text (its target) and the position, for callByElementName.
[[gnu::always_inline]] inline SVariableNode* namedNode(CInstance* self, const VMOp* call, const char* text) {
  // A rebind after the decoding drops a mark, and the built-in bound then runs the call.
  if (entryWords().selfByName[call->b - 1] != call->a) return nullptr;
  int32_t id = Code_Variable_ResolveValueText(text);
  if (id < VARIABLE_LIST_MIN_ID) return nullptr;
  VMVarCache* cache = call->cache;
  cache->target = Code_Variable_RecentEntryOf(text);
  if (SVariableNode* node = heldNodeAt(self, cache->position, id)) return node;
  SVariableNode* node = Variable_InstanceNode(self, id);
  if (node) cache->position = positionInside(self, node);
  return node;
}

}  // namespace

bool callByName(VMExecContext* cx, const VMOp* op, VMSlot* sp) {
  CInstance* self = cx->self;
  const char* text = nameText(&sp->v);
  bool writes = op->b == 2;
  if (!self || !text || (writes && Value_Kind(&sp[1].v) != KIND_REAL)) return false;
  SVariableNode* node = namedNode(self, op, text);
  if (!node || !takesNode(node, writes)) return false;
  // The name is the stack's own unless lent; it was read, so it goes now.
  releaseValue(&sp->v);
  takeNode(node, writes, &sp[writes].v);
  return true;
}

bool steppedByName(VMExecContext* cx, const EntryWords& words, VMSlot* base, const VMOp* op) {
  // The set names the variable by the same element: nothing between the two reads stores.
  const VMOp* set = op + 9;
  if (words.selfByName[1] != set->a) return false;
  SValue* array = nullptr;
  SVariableNode* node = nodeNamedByElement(cx, words, base, op, op + 3, &array);
  if (!node || Value_Kind(&node->value) != KIND_REAL) return false;
  SValueArray* record = array->value.array;
  if (!record->owner) record->owner = array;
  ArrayIndexError.failed = false;
  node->value.value.real = steppedReal(op[4], node->value.value.real);
  enterBuiltIn(cx, set, words);
  return true;
}

}  // namespace vmloop
