// The loop's slow paths, out of its function: built-in calls traced or profiled, the arguments of a text
// form, the message pump, the release of a stack's record, the general reads and writes of locals, the
// append of texts, the general comparison and the stop of a step.
#include "engine/code/Code_Interpreter_Calls_Internal.h"

namespace vmloop {

// A built-in call while the call trace is on or a debugger profiles (out of the dispatch loop): traced,
// and timed as a profiled item.
[[gnu::noinline]] void callApart(SBuiltInFunction* entry, int32_t id, SValue& value, VMExecContext* cx, int32_t n,
                                 SValue* args, bool trace) {
  if (trace) DebugConsole->Output("func call = %s\n", entry->name);
  if (!ProfilerActive()) {
    entry->fn(value, cx->self, cx->other, n, args);
    return;
  }
  CProfiler::Enter(kProfileBuiltIn, id);
  entry->fn(value, cx->self, cx->other, n, args);
  if (ProfilerActive()) CProfiler::Leave();
}

// Three arguments (a text, a position and a count, the most common) are read in their slots: a lent one
// has the variable's value copied over its marker, which a declining form gets back; fewer or more are
// copied aside, lent ones read through their markers.
bool textFormInto(BuiltInTextForm form, SValue* into, VMSlot* sp, int32_t n) {
  // A text and two reals, the most common: only the text may be lent, and only it may be the stack's to
  // release.
  if (n == 3 && (sp[1].v.kind | sp[2].v.kind) == KIND_REAL) {
    const SValue* lent = sp->v.kind == VM_KIND_LENT ? static_cast<const SValue*>(sp->v.value.ptr) : nullptr;
    if (lent) copyFields(&sp->v, lent);
    if (form(into, 3, &sp->v)) [[likely]] {
      if (!lent) releaseValue(&sp->v);
      return true;
    }
    if (lent) lendAgain(&sp->v, lent);
    return false;
  }
  if (n == 3) {
    const SValue* lent[3];
    for (int32_t k = 0; k < 3; ++k) {
      lent[k] = sp[k].v.kind == VM_KIND_LENT ? static_cast<const SValue*>(sp[k].v.value.ptr) : nullptr;
      if (lent[k]) copyFields(&sp[k].v, lent[k]);
    }
    if (!form(into, 3, &sp->v)) [[unlikely]] {
      for (int32_t k = 0; k < 3; ++k)
        if (lent[k]) lendAgain(&sp[k].v, lent[k]);
      return false;
    }
    for (int32_t k = 0; k < 3; ++k)
      if (!lent[k]) releaseValue(&sp[k].v);
    return true;
  }
  SValue read[4] = {};  // at most four arguments: the decoder forms these calls for no more
  for (int32_t k = 0; k < n; ++k) {
    const SValue* at = &sp[k].v;
    copyFields(&read[k], at->kind == VM_KIND_LENT ? static_cast<const SValue*>(at->value.ptr) : at);
  }
  if (!form(into, n, read)) return false;
  for (int32_t k = 0; k < n; ++k)
    if (sp[k].v.kind != VM_KIND_LENT) releaseValue(&sp[k].v);
  return true;
}

[[gnu::noinline]] void traceCall(const CCode* code) {
  DebugConsole->Output("script call = %s\n", code->name ? code->name : "");
}

void pumpMessages() {
  if (gVM.pump) gVM.pump();
  else ProcessMessages();
  if (gVM.debug.update && gVM.debug.serverRunning && gVM.debug.serverRunning()) gVM.debug.update();
}

// Releases the slots of a cleanup record from base downwards; skip drops that many entries from the
// record's top (values already moved away).
void releaseRecord(const VMProgram* program, int32_t record, VMSlot* base, int32_t skip) {
  if (record < 0 || !program->cleanups || program->cleanups[record] == 0xFF) return;
  const uint8_t* types = program->cleanups + record;
  int32_t n = 0;
  while (types[n] != 0xFF) ++n;
  n -= skip;
  VMSlot* slot = base;
  for (int32_t k = 0; k < n; ++k) {
    uint8_t t = types[k];
    if (t == VM_TYPE_ENV) {
      slot -= 2;
      MEM_FREE(slot[0].pair.first);  // the collected list of the list form
    } else {
      slot -= 1;
      VM_ReleaseSlot(t, slot);
    }
  }
}

// A local's value or element read the general way; false after a reported error.
bool readLocal(VMExecContext* cx, const VMOp* op, SValue* slot, int32_t index, SValue* value) {
  ArrayIndexError.failed = false;
  Value_SetReal(value, 0.0);
  bool ok = slot ? Value_ReadElement(value, slot, index) : CVariableList::ReadMissing(value);
  if (ok) return true;
  Value_Free(value);
  cx->pc = op->pc;
  if (ArrayIndexError.failed)
    VM_Error(cx, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
             ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount, ArrayIndexError.rowLength,
             SCOPE_LOCAL, Code_Variable_GetName(op->a), op->a, index);
  else
    VM_Error(cx, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", SCOPE_LOCAL, Code_Variable_GetName(op->a),
             op->a, index);
  return false;
}

// A value stored into a local's element the general way (value is consumed); false after a
// reported error.
bool writeLocalElement(VMExecContext* cx, const VMOp* op, SValue* slot, int32_t index, SValue* value) {
  ArrayIndexError.failed = false;
  Value_WriteElement(slot, value, index);
  Value_Free(value);
  if (!ArrayIndexError.failed) return true;
  cx->pc = op->pc;
  VM_Error(cx, "Pop :: Execution Error - Variable index out of range %s", Code_Variable_GetName(op->a));
  return false;
}

// The sum of a text the stack owns (the left v) and a text (the right slot of a type), appended to the
// left one where it lies: the same new text the general add makes, without a block made and the left
// one freed. False, with nothing done, for any other operands.
[[gnu::noinline]] bool appendTextSum(uint32_t rightType, VMSlot* sp) {
  SValue* left = &sp[1].v;
  if (Value_Kind(left) != KIND_STRING || !left->value.text) return false;
  const char* more;
  if (rightType == VM_TYPE_STRING) more = sp[0].s;
  else if (rightType == VM_TYPE_VARIABLE && Value_Kind(&sp[0].v) == KIND_STRING) more = sp[0].v.value.text;
  else return false;
  // A string without text, as the push of a text appended to the left one at once leaves it, adds nothing
  // and owns nothing to release.
  if (more) {
    VM_AppendToSum(left, more, std::strlen(more));
    VM_ReleaseSlot(rightType, sp);
  }
  left->kind = KIND_STRING;
  return true;
}

VMSlot* dupApart(uint32_t type, int32_t n, VMSlot* sp) {
  for (int32_t k = 0; k < n; ++k) {
    --sp;
    if (type == VM_TYPE_STRING) {
      sp->s = VM_DupString(sp[1].s);
    } else if (Value_Kind(&sp[1].v) == KIND_REAL) {
      copyFields(&sp->v, &sp[1].v);
    } else {
      Value_SetReal(&sp->v, 0.0);
      Value_Copy(&sp->v, &sp[1].v);
    }
  }
  return sp;
}

VMSlot* scriptWithoutCode(int32_t n, VMSlot* sp) {
  for (int32_t k = 0; k < n; ++k) releaseValue(&sp[k].v);
  sp += n - 1;
  Value_SetReal(&sp->v, 0.0);
  return sp;
}

namespace {

// mod or div of a real by a real or an int, placed as the general operation places its real; false, with
// nothing done, for other operands or a divisor the general operation refuses with its error.
bool realModOrDiv(const VMOp* op, VMSlot* sp) {
  double left, right, r;
  if (!realOperand(op->t2, &sp[1], &left)) return false;
  if (op->t1 == VM_TYPE_INT) right = sp[0].i;
  else if (!realOperand(op->t1, &sp[0], &right)) return false;
  if (!VM_RealModOrDiv(static_cast<uint32_t>(op->a), left, right, &r)) return false;
  if (op->t1 == VM_TYPE_VARIABLE || op->t2 == VM_TYPE_VARIABLE) Value_SetReal(&sp[1].v, r);
  else sp[1].d = r;
  return true;
}

}  // namespace

VMSlot* binaryApart(const VMOp* op, VMSlot* sp, VMExecContext* cx, bool* failed) {
  // A text added to a text the stack owns is appended to it where it lies: the sum is the same new
  // text the general add would make, without a block made and the left one freed.
  if (op->a == VM_ADD && op->t2 == VM_TYPE_VARIABLE && appendTextSum(op->t1, sp)) return sp + 1;
  if ((op->a == VM_MOD || op->a == VM_REM) && realModOrDiv(op, sp)) return sp + 1;
  return VM_DoBinary(static_cast<uint32_t>(op->a), op->t1, op->t2, sp, cx, failed);
}

VMSlot* compareApart(const VMOp* op, VMSlot* sp, VMExecContext* cx, bool* failed) {
  if (op->t1 == VM_TYPE_VARIABLE) VM_ResolveLent(sp);
  if (op->t2 == VM_TYPE_VARIABLE) VM_ResolveLent(sp + 1);
  return VM_DoCompare(static_cast<uint32_t>(op->a), op->t1, op->t2, sp, cx, failed);
}

bool stepStops(VMExecContext* cx, const VMOp* op) {
  cx->pc = op->pc;
  if (!VM_StepShouldStop(cx)) return false;
  VM_BreakpointStop(cx);
  gVM.running = cx;
  return true;
}

}  // namespace vmloop
