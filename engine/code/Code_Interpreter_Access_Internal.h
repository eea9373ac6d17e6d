// The variable access caches of the loop: the cache of local nodes at a code's stack base, the list of
// the instance asked for last, and each access's entry of the program's variables.
#pragma once
#include "engine/code/Code_Interpreter_Machine_Internal.h"

namespace vmloop {

// The cache of local nodes lies at the running code's stack base: the node of a local slot, or null
// until the local is first found.
[[gnu::always_inline]] inline SValue*& cached(VMSlot* base, int32_t slot) { return reinterpret_cast<SValue**>(base)[slot]; }

inline bool ownsNothing(uint32_t kind) { return !Value_KindHoldsBlock(kind); }

// The whole store of the real on top into a local that holds a real, its real given; false, with nothing
// done, for a local not found yet or either value no real.
[[gnu::always_inline]] inline bool storesRealPopped(SValue* whole, const VMSlot* sp, double* value) {
  static_assert(KIND_REAL == 0);
  if (!whole || ((whole->kind | sp->v.kind) & VALUE_KIND_MASK) != KIND_REAL) return false;
  *value = sp->v.value.real;
  whole->value = sp->v.value;
  whole->kind = sp->v.kind;
  return true;
}

// The other operand of a test of a local against another local (x, its slot, 0 or more) or against an
// argument (x, -1 - N for argumentN): its value, or null for a local not found yet.
[[gnu::always_inline]] inline const SValue* comparedWith(VMSlot* base, int32_t x) {
  return x >= 0 ? cached(base, x) : &gVM.arguments->slots[-1 - x];
}

// The variable list of the instance whose whole variable an access reaches directly: a variable of the
// lists (not a built-in one) of self, of other, or of self under the scope that means self unless the
// name is declared globalvar. Null for every other access, which goes the general way.
// The list pointer a (non-null) instance holds where the world says it lies, null when the world keeps
// none or the list is not made yet; changes is the lists' change count now.
[[gnu::noinline]] inline void readWorldFields(uint64_t changes) {
  const SVariableHooks& world = Variable_Hooks();
  gVM.listField = world.listField;
  bool words = world.idChanges && world.destroyMarks;
  gVM.idWord = words ? world.idChanges : nullptr;
  gVM.marksWord = words ? world.destroyMarks : nullptr;
  gVM.fieldChanges = changes;
}
inline CVariableList* storedList(CInstance* instance, uint64_t changes) {
  if (changes != gVM.fieldChanges) [[unlikely]] readWorldFields(changes);
  if (!gVM.listField) return nullptr;
  return *reinterpret_cast<CVariableList* const*>(reinterpret_cast<const char*>(instance) + gVM.listField);
}

// The variable list of an instance (null for none), through the list last asked for.
inline CVariableList* listOf(CInstance* instance) {
  if (!instance) return nullptr;
  // A list is only ever taken from its instance by destroying it, which counts as a change.
  uint64_t changes = CVariableList::Changes();
  if (instance == gVM.listOwner && changes == gVM.listChanges) return gVM.ownerList;
  CVariableList* list = storedList(instance, changes);
  if (!list) list = Variable_Hooks().variableList(instance);
  if (list) {
    gVM.listOwner = instance;
    gVM.ownerList = list;
    gVM.listChanges = changes;
  }
  return list;
}

// Makes the list an instance holds (when the world keeps it in place) the one asked for last, as listOf
// would on its first access: the next instance of a `with` then reaches its variables inline.
inline void askForListOf(CInstance* instance) {
  uint64_t changes = CVariableList::Changes();
  if (instance == gVM.listOwner && changes == gVM.listChanges) return;
  if (CVariableList* list = storedList(instance, changes)) {
    gVM.listOwner = instance;
    gVM.ownerList = list;
    gVM.listChanges = changes;
  }
}

inline CVariableList* instanceList(const VMExecContext* cx, int32_t target, int32_t id) {
  if (id < VARIABLE_LIST_MIN_ID) return nullptr;
  if (target == SCOPE_SELF || (target == SCOPE_GLOBALVAR && !Variable_IsGlobalVar(id))) return listOf(cx->self);
  if (target == SCOPE_OTHER) return listOf(cx->other);
  return nullptr;
}

// The real an operand slot of a type holds: a d, or a v whose kind is real.
[[gnu::always_inline]] inline bool realOperand(uint32_t type, const VMSlot* slot, double* out) {
  if (type == VM_TYPE_DOUBLE) {
    *out = slot->d;
    return true;
  }
  if (type == VM_TYPE_VARIABLE && Value_Kind(&slot->v) == KIND_REAL) {
    *out = slot->v.value.real;
    return true;
  }
  return false;
}

// The list an element access reaches directly: the instance list of instanceList, or the global list for
// the global scope and for a globalvar name under the scope that means self. Null for every other access.
inline CVariableList* directList(const VMExecContext* cx, int32_t target, int32_t id) {
  if (id < VARIABLE_LIST_MIN_ID) return nullptr;
  if (target == SCOPE_GLOBAL || (target == SCOPE_GLOBALVAR && Variable_IsGlobalVar(id))) return Variable_Globals();
  return instanceList(cx, target, id);
}

// directNode after its cache missed and the access must be resolved again.
[[gnu::noinline]] inline SVariableNode* directNodeMissed(const VMExecContext* cx, VMVarCache* cache, const void* owner,
                                                  uint64_t changes, int32_t target, int32_t id, bool add) {
  CVariableList* list = directList(cx, target, id);
  if (!list) return nullptr;
  int32_t position = cache->position;
  SVariableNode* node = add ? list->FindOrAddNear(id, &position) : list->FindNear(id, &position);
  // A node of the globals keeps no position: no instance's list is searched at it.
  bool global = list == Variable_Globals();
  if (node) *cache = VMVarCache{owner, node, changes, target, global ? -1 : position, global};
  return node;
}

// The owner of the list an access of a target reaches: other, self, or none for the globals.
[[gnu::always_inline]] inline const void* accessOwner(const VMExecContext* cx, int32_t target) {
  return target == SCOPE_OTHER ? static_cast<const void*>(cx->other)
         : target == SCOPE_GLOBAL ? nullptr
                                  : static_cast<const void*>(cx->self);
}

// The node of an access resolved as last time (nothing was declared globalvar since) for another instance
// (owner): in its list, most often the one asked for last, near where the cache found it.
[[gnu::noinline]] inline SVariableNode* directNodeOfAnother(VMVarCache* cache, const void* owner, uint64_t changes,
                                                            int32_t id, bool add) {
  auto* instance = static_cast<CInstance*>(const_cast<void*>(owner));
  CVariableList* list = instance == gVM.listOwner && changes == gVM.listChanges ? gVM.ownerList : listOf(instance);
  if (!list) return nullptr;
  SVariableNode* node = add ? list->FindOrAddNear(id, &cache->position) : list->FindNear(id, &cache->position);
  if (node) {
    cache->owner = owner;
    cache->node = node;
  }
  return node;
}

// directNode past its cache's hit and the first nodes it tries inline. Another instance whose list the run
// asked for last and that holds the variable where the instance the cache found it in held it (instances
// whose variables one code made, in one order) gives the node at that position without a call, so nothing
// is saved around it.
[[gnu::noinline]] inline SVariableNode* directNodeApart(const VMExecContext* cx, VMVarCache* cache, int32_t target,
                                                        int32_t id, bool add) {
  uint64_t changes = CVariableList::Changes();
  if (cache->changes == changes && cache->target == target) {
    if (cache->global) return cache->node;
    const void* owner = accessOwner(cx, target);
    // Another instance's list (the next one a `with` visits) is taken here, once, for the position test.
    const CVariableList* list = owner == gVM.listOwner && changes == gVM.listChanges
                                    ? gVM.ownerList
                                    : listOf(static_cast<CInstance*>(const_cast<void*>(owner)));
    if (!list) return nullptr;
    auto position = static_cast<uint32_t>(cache->position);
    if (position < static_cast<uint32_t>(list->count)) {
      SVariableNode* node = list->At(static_cast<int32_t>(position));
      if (node->id == id) {
        cache->owner = owner;
        cache->node = node;
        return node;
      }
    }
    return directNodeOfAnother(cache, owner, changes, id, add);
  }
  if (id < VARIABLE_LIST_MIN_ID) return nullptr;
  return directNodeMissed(cx, cache, accessOwner(cx, target), changes, target, id, add);
}

// The node of the variable an access reaches directly (see directList), as the access's cache last found
// it while the same instance is asked for and no node can have moved since; else looked up (and added
// when `add`) and kept. Null when the access does not go directly or the variable is missing. fixed: the
// access is a whole one of its op's own target (flags 0), the only target its cache is ever filled for.
[[gnu::always_inline]] inline SVariableNode* directNode(const VMExecContext* cx, VMVarCache* cache, int32_t target,
                                                        int32_t id, bool add, bool fixed = false) {
  // Only a variable of the lists fills the cache with the change count (a built-in's entry keeps 0).
  uint64_t changes = CVariableList::Changes();
  const void* owner = accessOwner(cx, target);
  if (cache->changes == changes && (fixed || cache->target == target)) [[likely]] {
    if (cache->owner == owner) [[likely]]
      return cache->node;
    // Another instance, the one whose list the run asked for last, holding the variable among its first
    // nodes where the cache found it (instances whose variables one code made, in one order). The list
    // asked for last was asked for at this change count too: the cache's fill asked for a list at it, and
    // the count never goes back, so the owner alone names the list.
    auto position = static_cast<uint32_t>(cache->position);
    if (owner == gVM.listOwner && position < static_cast<uint32_t>(CVariableList::kInlineCount)) {
      const CVariableList* list = gVM.ownerList;
      SVariableNode* node = list->At(static_cast<int32_t>(position));
      if (position < static_cast<uint32_t>(list->count) && node->id == id) {
        // Kept for the other accesses of the variable that share the cache.
        cache->owner = owner;
        cache->node = node;
        return node;
      }
    }
  }
  return directNodeApart(cx, cache, target, id, add);
}

// The mark of an access's cache that holds a built-in variable's table entry (a target no access has).
constexpr int32_t kBuiltInEntry = INT32_MIN;

// The built-in variable entry of a built-in id (0 .. VARIABLE_LIST_MIN_ID - 1), kept in the access's cache:
// the table's entries never move, so the entry found once stays the entry of this id, its functions read
// when called.
inline const SBuiltInVariable* builtInEntry(VMVarCache* cache, int32_t id) {
  if (cache->target == kBuiltInEntry) return reinterpret_cast<const SBuiltInVariable*>(cache->node);
  const SBuiltInVariable* entry = Variable_GetBuiltIn(id);
  if (entry) *cache = VMVarCache{nullptr, reinterpret_cast<SVariableNode*>(const_cast<SBuiltInVariable*>(entry)), 0, kBuiltInEntry, 0, false};
  return entry;
}

// The built-in variable entry a whole access of self or other reaches (with *instance the instance), or
// null for every other access, which goes the general way.
inline const SBuiltInVariable* builtInOf(const VMExecContext* cx, VMVarCache* cache, int32_t target, int32_t id,
                                         CInstance** instance) {
  if (id < 0 || id >= VARIABLE_LIST_MIN_ID) return nullptr;
  if (target == SCOPE_SELF || target == SCOPE_GLOBALVAR) *instance = cx->self;  // no built-in is a globalvar
  else if (target == SCOPE_OTHER) *instance = cx->other;
  else return nullptr;
  if (!*instance) return nullptr;
  return builtInEntry(cache, id);
}

// The instance last seen for an id (see VM_NoteInstanceOfId) while the world's words say that looking the
// id up gives it again and that it is still not destroyed; null otherwise.
[[gnu::always_inline]] inline CInstance* keptInstanceOf(int32_t target) {
  const auto& found = gVM.idFound;
  // The kept id is 0 while none is kept, and no target through an id is. The count unchanged since the
  // instance was kept, the words are those it was kept with (and were there).
  bool kept = target == found.id && CVariableList::Changes() == found.listChanges &&
              *gVM.idWord == found.idChanges && *gVM.marksWord == found.marks;
  return kept ? found.instance : nullptr;
}

// The instance kept for the id a local holds (see keptInstanceOf), as the local's push and its conversion
// to an int give the id: null for a local not found yet or holding no real.
[[gnu::always_inline]] inline CInstance* keptInstanceOfLocal(const SValue* local) {
  if (!local || Value_Kind(local) != KIND_REAL) return nullptr;
  return keptInstanceOf(Convert_RealToInt32(local->value.real));
}

// The live instance a whole access through an instance id reaches (as the general way finds it: looked up
// and not destroyed), or null; the kept one without the lookup.
[[gnu::noinline]] CInstance* instanceOfIdLookedUp(int32_t target);
[[gnu::always_inline]] inline CInstance* instanceOfId(int32_t target) {
  CInstance* instance = keptInstanceOf(target);
  return instance ? instance : instanceOfIdLookedUp(target);
}

// The node at a position hint in the list an instance holds in place (see storedList), when it holds id
// there; null otherwise (no list yet, the field's offset not read at this change count, another node).
[[gnu::always_inline]] inline SVariableNode* heldNodeAt(const CInstance* instance, int32_t position, int32_t id) {
  if (CVariableList::Changes() != gVM.fieldChanges || !gVM.listField) return nullptr;
  const CVariableList* list =
      *reinterpret_cast<CVariableList* const*>(reinterpret_cast<const char*>(instance) + gVM.listField);
  if (!list || static_cast<uint32_t>(position) >= static_cast<uint32_t>(CVariableList::kInlineCount) ||
      position >= list->count)
    return nullptr;
  SVariableNode* node = list->At(position);
  return node->id == id ? node : nullptr;
}

// A real after the arithmetic of a K_CONST_ADD, _SUB, _MUL or _REAL_ARITH, as its own label computes it.
[[gnu::always_inline]] inline double steppedReal(const VMOp& step, double v) {
  switch (step.kind) {
    case K_CONST_ADD: return v + step.x.i;
    case K_CONST_SUB: return v - step.x.i;
    case K_CONST_MUL: return v * step.x.i;
    default:
      return step.t2 == VM_MUL ? v * step.x.d
             : step.t2 == VM_ADD ? v + step.x.d
             : step.t2 == VM_SUB ? v - step.x.d : v / step.x.d;
  }
}

static_assert(offsetof(VMOp, b) == offsetof(VMOp, a) + 4);
// The result of a K_VAR_ARITH_VAR's operation on the reals of its two nodes, stored as the store after it
// leaves it: into the node of the variable it names, with the kind the sum's left operand has, or a real's.
[[gnu::always_inline]] inline void storeVarsArithmetic(const VMOp* op, SVariableNode* left, const SVariableNode* right) {
  // The store names the first variable when its id and target (a and b, side by side) are the first push's.
  uint64_t first, stored;
  std::memcpy(&first, &op->a, sizeof first);
  std::memcpy(&stored, &op[3].a, sizeof stored);
  SVariableNode* into = stored == first ? left : const_cast<SVariableNode*>(right);
  double l = left->value.value.real, r = right->value.value.real;
  if (op[2].kind == K_ADD_VV) {
    into->value.kind = left->value.kind;
    into->value.value.real = l + r;
    return;
  }
  into->value.value.bits = 0;
  into->value.value.real = op[2].a == VM_ADD ? l + r : op[2].a == VM_SUB ? l - r : l * r;
  into->value.kind = KIND_REAL;
}

// A real right operand added into a local as a K_ADD_TEXT of a v and its pop leave it, when the left operand
// on the top slot is a real and the local holds nothing to release; false, with nothing done, otherwise.
[[gnu::always_inline]] inline bool addedIntoLocal(SValue* local, const VMSlot* sp, double right) {
  if (Value_Kind(&sp->v) != KIND_REAL || !local || !ownsNothing(Value_Kind(local))) return false;
  local->value.real = sp->v.value.real + right;
  local->kind = sp->v.kind;
  return true;
}

// A read through an id pushed to slot to: the node's value as it lies, or a float built-in's real where
// node is null.
[[gnu::always_inline]] inline void pushIdRead(VMSlot* to, const SVariableNode* node, double read) {
  if (node) copyFields(&to->v, &node->value);
  else Value_SetReal(&to->v, read);
}

// The number a whole store of a built-in takes from the top slot of a type: a real value or a number of
// a typed slot; false for anything else (which the setter converts or refuses itself).
[[gnu::always_inline]] inline bool storedNumber(uint32_t type, const VMSlot* slot, double* out) {
  if (type == VM_TYPE_VARIABLE) {
    if (Value_Kind(&slot->v) != KIND_REAL) return false;
    *out = slot->v.value.real;
    return true;
  }
  return VM_SlotNumber(type, slot, out);
}

inline void releaseValue(SValue* v) {
  if (!ownsNothing(Value_Kind(v))) Value_Free(v);
}

// Whether a K_ADD_TEXT op (`local +=` a value) adds a real to a real whole local: its own right operand is
// a v, the value below the top is a real, the local holds nothing to release and its pop follows.
[[gnu::always_inline]] inline bool addsToRealLocal(VMSlot* base, const VMOp* op, const VMSlot* sp) {
  const SValue* slot = cached(base, op->b);
  return op->t1 == VM_TYPE_VARIABLE && Value_Kind(&sp[1].v) == KIND_REAL && slot && ownsNothing(Value_Kind(slot)) &&
         op[1].kind == K_POP_LOCAL;
}

// The node of a local at its first store in a call with few locals, for a store of its value and kind
// that follows at once: appended after the others and cached. Null where the list is longer or already
// holds the local (a store by name made it), which the general way takes.
[[gnu::always_inline]] inline SValue* newLocal(VMExecContext* cx, VMSlot* base, int32_t slot, int32_t id) {
  SVariableNode* node = cx->locals->AppendShort(id);
  return node ? (cached(base, slot) = &node->value) : nullptr;
}

// The push of the argument left, the K_ARG_ARITH of the argument right and their operation (op + 2, a
// K_ADD_VV or a sub or a mul), stored by the pop into a local after it (op + 3) as the run would store
// them: an add keeps the left value's kind word, a sub or a mul makes a plain real. False, with nothing
// done, where the local owns something or takes the general way at its first store.
[[gnu::always_inline]] inline bool argumentsIntoLocal(VMExecContext* cx, VMSlot* base, const VMOp* op,
                                                      const SValue* left, const SValue* right) {
  const VMOp* pop = op + 3;
  SValue* whole = cached(base, pop->b);
  if (whole ? !ownsNothing(Value_Kind(whole)) : (whole = newLocal(cx, base, pop->b, pop->a)) == nullptr)
    return false;
  const VMOp* arithmetic = op + 2;
  double l = left->value.real, r = right->value.real;
  if (arithmetic->kind == K_ADD_VV) {
    whole->value.real = l + r;
    whole->kind = left->kind;
  } else {
    whole->value.real = arithmetic->a == VM_SUB ? l - r : l * r;
    whole->kind = KIND_REAL;
  }
  return true;
}

// Whether an array v that a whole store takes moves into the local with the stack's reference, as the
// general pop moves it: one whose kind word carries no flags. The access it ends counts as one that found
// its element.
[[gnu::always_inline]] inline bool movesArray(const SValue* v) {
  if (v->kind != KIND_ARRAY) return false;
  ArrayIndexError.failed = false;
  return true;
}

// The whole store of a local's pop on its fast path into its node whole (not null): a v moves into a local
// holding nothing to release (an array with the stack's reference, see movesArray), a number of a typed slot
// (a constant, a comparison) is stored as its real. False, with nothing done, for any other store.
[[gnu::always_inline]] inline bool storesIntoLocal(SValue* whole, uint32_t type, const VMSlot* sp) {
  if (!ownsNothing(Value_Kind(whole))) return false;
  if (type == VM_TYPE_VARIABLE) {
    if (Value_Kind(&sp->v) == KIND_ARRAY && !movesArray(&sp->v)) return false;
    whole->value = sp->v.value;
    whole->kind = sp->v.kind;
    return true;
  }
  double number;
  if (!VM_SlotNumber(type, sp, &number)) return false;
  Value_SetReal(whole, number);
  return true;
}

// The first store of a local's pop in a call with few locals, on its fast path: the value storesIntoLocal
// takes, stored into the local's node appended for it (in the order of the first stores, as the general
// way adds them). False, with nothing done, for any other value or list, or where the list holds the local.
[[gnu::always_inline]] inline bool storesIntoNewLocal(VMExecContext* cx, VMSlot* base, const VMOp* op,
                                                      const VMSlot* sp) {
  double number = 0;
  if (op->t2 == VM_TYPE_VARIABLE ? Value_Kind(&sp->v) == KIND_ARRAY && !movesArray(&sp->v)
                                 : !VM_SlotNumber(op->t2, sp, &number))
    return false;
  SValue* whole = newLocal(cx, base, op->b, op->a);
  if (!whole) return false;
  if (op->t2 == VM_TYPE_VARIABLE) {
    whole->value = sp->v.value;
    whole->kind = sp->v.kind;
  } else {
    Value_SetReal(whole, number);
  }
  return true;
}

// The whole store of a real (or a number of a typed slot, as its real) over a variable of the lists
// that an access reaches directly and that holds nothing to release, as the list's write stores it.
// False, with nothing done, for any other store.
[[gnu::always_inline]] inline bool storesIntoVar(const VMExecContext* cx, const VMOp* op, const VMSlot* sp) {
  double number = 0;
  bool real = op->t2 == VM_TYPE_VARIABLE ? Value_Kind(&sp->v) == KIND_REAL : VM_SlotNumber(op->t2, sp, &number);
  SVariableNode* node = real ? directNode(cx, op->cache, op->b, op->a, true, true) : nullptr;
  if (!node || !ownsNothing(Value_Kind(&node->value))) return false;
  if (op->t2 == VM_TYPE_VARIABLE) {
    node->value.value = sp->v.value;
    node->value.kind = sp->v.kind;
  } else {
    Value_SetReal(&node->value, number);
  }
  return true;
}

// The whole store of a text of a v over a variable of the lists that an access reaches directly and that
// holds no array: the list's write of a copy, without the copy (the text the variable held is released).
// False, with nothing done, for any other store.
[[gnu::always_inline]] inline bool movesTextIntoVar(const VMExecContext* cx, const VMOp* op, const VMSlot* sp) {
  if (op->t2 != VM_TYPE_VARIABLE || Value_Kind(&sp->v) != KIND_STRING) return false;
  SVariableNode* node = directNode(cx, op->cache, op->b, op->a, true, true);
  if (!node || Value_Kind(&node->value) == KIND_ARRAY) return false;
  if (Value_Kind(&node->value) == KIND_STRING) Value_Free(&node->value);
  // The node keeps its id in the value's spare word.
  node->value.value = sp->v.value;
  node->value.kind = sp->v.kind;
  return true;
}

// The float an instance holds at a byte offset.
[[gnu::always_inline]] inline float floatField(const CInstance* instance, int32_t offset) {
  float field;
  std::memcpy(&field, reinterpret_cast<const char*>(instance) + offset, sizeof field);
  return field;
}

// A coordinate stored as the setter of a position stores it: an unchanged position stays as it is, and a
// changed one marks the box for recomputing.
[[gnu::always_inline]] inline void storePosition(CInstance* instance, const SBuiltInVariable* entry, double number) {
  char* bytes = reinterpret_cast<char*>(instance);
  float field = Variable_ToSingle(number), old, pair;
  std::memcpy(&old, bytes + entry->storeOffset, sizeof old);
  std::memcpy(&pair, bytes + entry->pairOffset, sizeof pair);
  if (field == old && pair == pair) return;
  std::memcpy(bytes + entry->storeOffset, &field, sizeof field);
  bool boxDirty;
  std::memcpy(&boxDirty, bytes + entry->boxDirtyOffset, sizeof boxDirty);
  if (!boxDirty) entry->markBox(instance);
}

}  // namespace vmloop
