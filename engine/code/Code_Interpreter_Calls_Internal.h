// What the dispatch loop's built-in calls share: the lent arguments read for a call and the others
// released after it, the built-in recorded as the one being called, and a text form's store.
#pragma once
#include "engine/code/Code_Interpreter_Access_Internal.h"

namespace vmloop {

// Records the built-in of the call op as the one being called, and where it is called.
[[gnu::always_inline]] inline void enterBuiltIn(VMExecContext* cx, const VMOp* op, const EntryWords& words) {
  cx->pc = op->pc;
  *words.currentBuiltIn = op->a;
}

// Puts the variables' own values in the slots from sp that hold lent arguments among those of mask (bit
// k for sp[k]): no copy made, so none is to be released. Gives the mask of those that were lent. Nothing
// between the pushes and the call can change a local, and the built-in only reads them.
[[gnu::always_inline]] inline uint32_t takeLent(VMSlot* sp, uint32_t mask) {
  // Most built-ins lend nothing; the first argument, the one most lend (a by-name built-in's name), is
  // taken on its own where it is the only one, and else without the loop's setup.
  if (!mask) return 0;
  if (mask == 1) {
    if (sp->v.kind != VM_KIND_LENT) return 0;
    copyFields(&sp->v, static_cast<const SValue*>(sp->v.value.ptr));
    return 1;
  }
  uint32_t lent = mask;
  if (mask & 1) {
    if (sp->v.kind == VM_KIND_LENT) copyFields(&sp->v, static_cast<const SValue*>(sp->v.value.ptr));
    else lent &= ~1u;
  }
  for (uint32_t left = mask & ~1u; left; left &= left - 1) {
    VMSlot* at = sp + __builtin_ctz(left);
    if (at->v.kind == VM_KIND_LENT) copyFields(&at->v, static_cast<const SValue*>(at->v.value.ptr));
    else lent &= ~(left & -left);
  }
  return lent;
}

// Calls the built-in entry (of index id) with the n values from args into value, apart from the loop
// when traced or profiled; the running context is the loop's again after it.
[[gnu::always_inline]] inline void callBuiltIn(SBuiltInFunction* entry, int32_t id, SValue& value, VMExecContext* cx,
                                               int32_t n, SValue* args, bool trace, bool apart) {
  if (apart) [[unlikely]] {
    callApart(entry, id, value, cx, n, args, trace);
  } else {
    entry->fn(value, cx->self, cx->other, n, args);
  }
  gVM.running = cx;
}

// A built-in's form for real arguments giving the call's real into the slot of its result: true when
// every one of the n arguments from sp is a real and the form took them; false, with nothing done, for
// the whole call to run. Out of the loop, whose registers then stay as the whole call leaves them.
[[gnu::always_inline]] inline bool callFormOfReals(BuiltInRealsForm form, VMSlot* sp, int32_t n) {
  // The one or two arguments most calls have are tested without a loop's setup.
  if (n <= 2) {
    if ((n > 0 ? sp[0].v.kind : KIND_REAL) != KIND_REAL || (n > 1 ? sp[1].v.kind : KIND_REAL) != KIND_REAL) return false;
  } else {
    for (int32_t k = 0; k < n; ++k)
      if (sp[k].v.kind != KIND_REAL) return false;
  }
  double r;
  if (!form(&r, n, &sp->v)) return false;
  Value_SetReal(&sp[n - 1].v, r);
  return true;
}

// Puts the lent marker of the variable's value back in a slot (as the push of a lent local leaves it).
[[gnu::always_inline]] inline void lendAgain(SValue* slot, const SValue* variable) {
  slot->value.ptr = const_cast<SValue*>(variable);
  slot->kind = VM_KIND_LENT;
}

// The real of a form for reals that reads any kind (its built-in still so marked) from the one or two
// arguments from sp, read through their lent markers; the arguments the stack owns are released after.
// False, with nothing done, where the form takes reals only or declines.
[[gnu::always_inline]] inline bool formOfValues(BuiltInRealsForm form, const EntryWords& words, const VMOp* op,
                                                VMSlot* sp, double* r) {
  const uint8_t* marks = *words.marks;
  if (!(marks[op->a] & FUNCTION_MARK_ANY_KIND)) return false;
  // A single argument is read where it lies (the lent variable's own value); of two, a lent one is
  // copied over its marker, which a declining form gets back, so that the form reads both in the slots.
  const SValue* first = &sp[0].v;
  bool firstLent = first->kind == VM_KIND_LENT;
  if (firstLent) first = static_cast<const SValue*>(first->value.ptr);
  if (op->b == 1) {
    if (!form(r, 1, first)) return false;
    if (!firstLent) releaseValue(&sp[0].v);
    return true;
  }
  const SValue* second = &sp[1].v;
  bool secondLent = second->kind == VM_KIND_LENT;
  if (secondLent) second = static_cast<const SValue*>(second->value.ptr);
  if (firstLent) copyFields(&sp[0].v, first);
  if (secondLent) copyFields(&sp[1].v, second);
  if (!form(r, 2, &sp->v)) [[unlikely]] {
    if (firstLent) lendAgain(&sp[0].v, first);
    if (secondLent) lendAgain(&sp[1].v, second);
    return false;
  }
  if (!firstLent) releaseValue(&sp[0].v);
  if (!secondLent) releaseValue(&sp[1].v);
  return true;
}

// The real of the form for reals of the call op from its two arguments where they lie (the first, then the
// second): false, with nothing done, where there is no form, the form takes reals only and either is none,
// or it declines.
[[gnu::always_inline]] inline bool formOfTwo(const EntryWords& words, const VMOp* call, const SValue* first,
                                             const SValue* second, double* r) {
  BuiltInRealsForm form = (*words.realsForms)[call->a];
  if (!form) return false;
  const uint8_t* marks = *words.marks;
  if ((first->kind | second->kind) != KIND_REAL && !(marks[call->a] & FUNCTION_MARK_ANY_KIND)) return false;
  SValue args[2];
  copyFields(&args[0], first);
  copyFields(&args[1], second);
  return form(r, 2, args);
}

// formOfTwo for the call of a K_CALL_FORM_OF_LOCAL at op (or of its branch's kind) on the local pushed first,
// its second argument, and what is pushed after it; false as formOfTwo, and where either local is not found.
[[gnu::always_inline]] inline bool formOfLocals(const EntryWords& words, VMSlot* base, const VMOp* op,
                                                const VMOp* call, double* r) {
  const SValue* second = cached(base, op->b);
  const SValue* first = op->t2 & 2 ? static_cast<const SValue*>(op[2].x.p) : cached(base, op[1].b);
  return first && second && formOfTwo(words, call, first, second, r);
}

// formOfTwo for a call of three arguments, the third the value at sp (read through its marker when lent),
// which is released after a form that took it where the stack owns it.
[[gnu::always_inline]] inline bool formOverValue(const EntryWords& words, const VMOp* call, const SValue* first,
                                                 const SValue* second, VMSlot* sp, double* r) {
  BuiltInRealsForm form = (*words.realsForms)[call->a];
  const uint8_t* marks = *words.marks;
  if (!form || !(marks[call->a] & FUNCTION_MARK_ANY_KIND)) return false;
  bool lent = sp->v.kind == VM_KIND_LENT;
  SValue args[3];
  copyFields(&args[0], first);
  copyFields(&args[1], second);
  copyFields(&args[2], lent ? static_cast<const SValue*>(sp->v.value.ptr) : &sp->v);
  if (!form(r, 3, args)) return false;
  if (!lent) releaseValue(&sp->v);
  return true;
}

// The text form of the built-in of index id (checked when decoding), read without a call.
[[gnu::always_inline]] inline BuiltInTextForm textFormOf(const EntryWords& words, int32_t id) {
  return (*words.textForms)[id];
}

// Releases the n arguments from sp after a call but those of lent (bit k for sp[k]).
[[gnu::always_inline]] inline void releaseArgumentsBut(VMSlot* sp, int32_t n, uint32_t lent) {
  // The kind is tested first: an argument that owns no block, the common one, costs that one test. The
  // up to four arguments most calls have are tested without a loop's setup, one or two (a lent name and a
  // value, most often) without even the count's tests.
  auto release = [sp, lent](int32_t k) {
    if (!ownsNothing(Value_Kind(&sp[k].v)) && !(lent >> k & 1)) [[unlikely]] Value_Free(&sp[k].v);
  };
  if (n == 1) {
    if (!lent && !ownsNothing(Value_Kind(&sp->v))) [[unlikely]] Value_Free(&sp->v);
    return;
  }
  if (n == 2) {
    release(0);
    release(1);
    return;
  }
  if (n <= 4) {
    for (int32_t k = 0; k < 4; ++k) {
      if (k >= n) return;
      release(k);
    }
    return;
  }
  for (int32_t k = 0; k < n; ++k) release(k);
}

// The whole call of the built-in of the call op on the n arguments from sp into value (a real 0 before the
// call): the lent ones read where they lie, the others released after it.
[[gnu::always_inline]] inline void callBuiltInLent(VMExecContext* cx, const VMOp* op, const EntryWords& words,
                                                   VMSlot* sp, int32_t n, bool trace, SValue& value) {
  SBuiltInFunction* entry = *words.builtIns + op->a;
  uint32_t lent = takeLent(sp, static_cast<uint32_t>(op->x.i));
  Value_SetReal(&value, 0.0);
  callBuiltIn(entry, op->a, value, cx, n, &sp->v, trace, trace || *words.profiling);
  releaseArgumentsBut(sp, n, lent);
}

// The text form writing its result into `into` from the n arguments from sp, read where they lie (a
// lent local's own value); the arguments the stack owns are released after. False, with nothing
// released, where the form declines (the general call then runs).
// Out of the loop, whose labels then keep their registers (Code_Interpreter_Apart.cpp).
[[gnu::noinline]] bool textFormInto(BuiltInTextForm form, SValue* into, VMSlot* sp, int32_t n);

// The value of a script call of n arguments from sp by its callee's form (VMCallTarget::steps), into the
// slot of its result (the last argument's), as the callee's run of operations would give it: true where
// the callee is still fused (a breakpoint armed in it unfuses all of it) and every argument is a real,
// the code then having nothing to report or release; false, with nothing done, for the call to run it.
[[gnu::always_inline]] inline bool formValue(const VMCallTarget* target, VMSlot* sp, int32_t n) {
  if (target->ops[0].kind != K_PUSH_ARGUMENT_ARITH) return false;
  // A form reads an argument, so the call passes one at least, and takes one operation at least. One
  // argument's kind is read alone; of two or three, the middle and the last are joined to it without a
  // loop; more are joined by a loop.
  uint32_t kinds = sp[0].v.kind;
  if (n > 1) {
    if (n <= 3) {
      kinds |= sp[n >> 1].v.kind | sp[n - 1].v.kind;
    } else {
      for (int32_t k = 1; k < n; ++k) {
        kinds |= sp[k].v.kind;
        asm("" : "+r"(kinds));  // a test per argument, without a wide loop's setup
      }
    }
  }
  if ((kinds & VALUE_KIND_MASK) != KIND_REAL) return false;
  // As the run leaves it: an add keeps the left value's words, a sub or a mul makes a plain real.
  const SValue* left = &sp[target->formArgs[0]].v;
  double value = left->value.real;
  uint32_t extra = left->extra, kind = left->kind;
  const int32_t steps = target->steps;
  if (target->formAdds) {
    // Adds alone, in the run's order: the left value's words stay.
    for (int32_t k = 1; k <= steps; ++k) value += sp[target->formArgs[k]].v.value.real;
  } else {
    int32_t k = 0;
    do {
      double right = sp[target->formArgs[k + 1]].v.value.real;
      if (target->formOps[k] == VM_ADD) {
        value += right;
      } else {
        value = target->formOps[k] == VM_SUB ? value - right : value * right;
        kind = KIND_REAL;
      }
    } while (++k < steps);
  }
  SValue* to = &sp[n - 1].v;
  to->value.real = value;
  to->extra = extra;
  to->kind = kind;
  return true;
}

}  // namespace vmloop
