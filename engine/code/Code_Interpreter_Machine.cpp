// The machine's work beside its loop: growing the value and frame regions, finding a script call's
// target, the stack overflow, unwinding the frames after an error, and the first run of a program.
#include "engine/code/Code_Interpreter_Machine_Internal.h"

namespace vmloop {

namespace {

// Releases a text argument: its block is kept for the running callee's depth when that place is free,
// else freed. The slot reads as Value_Free leaves it.
inline void releaseTextArgument(SValue* v) {
  char* text = v->value.text;
  v->kind = KIND_UNDEFINED;
  v->value.bits = 0;
  KeptTexts& kept = gVM.kept;
  const VMExecContext* running = gVM.running;
  auto depth = static_cast<uint32_t>(running ? running->depth : -1);
  if (text && depth < kKeptDepths && !(kept.held >> depth & 1)) {
    kept.blocks[depth] = text;
    kept.held |= 1u << depth;
    return;
  }
  MEM_FREE(text);
}

// An argument-slots pointer into a region that moved from [from, to) by shift bytes, moved with it.
void followMove(SArgumentSlots*& arguments, const uint8_t* from, const uint8_t* to, uintptr_t shift) {
  auto* at = reinterpret_cast<uint8_t*>(arguments);
  if (at >= from && at < to) arguments = reinterpret_cast<SArgumentSlots*>(at + shift);
}

}  // namespace

void releaseOwnedArguments(SArgumentSlots* arguments) {
  static_assert(KIND_ARRAY == KIND_STRING + 1);
  for (SValue *v = arguments->slots, *end = v + arguments->high; v < end; ++v) {
    uint32_t kind = Value_Kind(v);
    // One test passes the slots that own nothing, most of those in use.
    if (kind - KIND_STRING > 1) continue;
    if (kind == KIND_STRING) releaseTextArgument(v);
    else Value_FreeBlock(v);
  }
}

void freeKeptTexts(KeptTexts* kept) {
  if (gVM.nesting != 1) return;  // a nested execution leaves them to the outermost one
  for (uint32_t d = 0; d < kKeptDepths; ++d)
    if (kept->held >> d & 1) MEM_FREE(kept->blocks[d]);
  kept->held = 0;
}

bool Machine::ensureValues(VMSlot*& sp, VMSlot*& base, int64_t slotsBelow, int32_t depth) {
  int64_t free = sp - reinterpret_cast<VMSlot*>(m_level->values.base);
  if (free >= slotsBelow + 8) return true;
  VMSlot* end = reinterpret_cast<VMSlot*>(m_level->values.end());
  int64_t spOff = end - sp, baseOff = end - base;
  size_t need = static_cast<size_t>(spOff + slotsBelow + 64) * sizeof(VMSlot);
  uintptr_t shift = 0;
  const uint8_t* before = m_level->values.base;
  if (!m_level->values.grow(need, &shift)) return false;
  regionsMoved();
  // Arguments read where their call pushed them moved with the values.
  const auto* endBefore = reinterpret_cast<const uint8_t*>(end);
  followMove(gVM.arguments, before, endBefore, shift);
  for (int32_t d = 1; d <= depth; ++d) followMove(frameAt(d)->callerArguments, before, endBefore, shift);
  // The region keeps its contents at its end: every slot kept its distance from the end.
  VMSlot* moved = valuesEnd();
  for (int32_t d = 1; d <= depth; ++d) {
    Frame* f = frameAt(d);
    f->result = reinterpret_cast<VMSlot*>(reinterpret_cast<uintptr_t>(f->result) + shift);
    f->base = reinterpret_cast<VMSlot*>(reinterpret_cast<uintptr_t>(f->base) + shift);
  }
  sp = moved - spOff;
  base = moved - baseOff;
  return true;
}

bool Machine::ensureFrames(int32_t depth) {
  size_t need = kFrameTail + static_cast<size_t>(depth + 1) * sizeof(Frame);
  if (m_level->frames.size >= need) return true;
  if (!m_level->frames.grow(need)) return false;
  regionsMoved();
  m_context->stackBase = m_level->frames.base;
  m_context->stackSize = static_cast<int32_t>(m_level->frames.size);
  m_context->frame = reinterpret_cast<uint8_t*>(m_context->depth > 0 ? frameAt(m_context->depth) : nullptr);
  if (m_context->depth == 0) m_context->frame = framesEnd() - kFrameTail;
  return true;
}

namespace {

// The opcode of an operation that the callee's run of argument operations takes (an add, a sub or a
// mul of two values), or -1 for any other op.
int32_t runOperation(const VMOp& op) {
  if (op.kind == K_ADD_VV) return VM_ADD;
  bool values = op.t1 == VM_TYPE_VARIABLE && op.t2 == VM_TYPE_VARIABLE;
  if (op.kind == K_BINARY && values && (op.a == static_cast<int32_t>(VM_SUB) || op.a == static_cast<int32_t>(VM_MUL)))
    return op.a;
  return -1;
}

// Fills the form of a callee whose whole code is one run of operations on arguments, as the loop runs
// it from K_PUSH_ARGUMENT_ARITH: each K_ARG_ARITH with the add, sub or mul after it, the last one
// flagged as returning the value (so a K_RET of it follows). Every argument it reads is one of the n
// that the call passes; the callee makes no locals and has no cache. Any other code has no form.
void formOfCallee(const VMProgram* callee, int32_t n, VMCallTarget* target) {
  const VMOp* ops = callee->ops;
  target->steps = 0;
  if (callee->count < 4 || ops[0].kind != K_PUSH_ARGUMENT_ARITH || callee->localCount || callee->cacheSlots) return;
  VMCallTarget form = *target;
  form.formArgs[0] = static_cast<uint8_t>(ops[0].x.i);
  for (int32_t i = 1, steps = 0; i + 1 < callee->count && steps < VM_FORM_STEPS; i += 2) {
    int32_t opcode = runOperation(ops[i + 1]);
    if (ops[i].kind != K_ARG_ARITH || opcode < 0) return;
    form.formArgs[steps + 1] = static_cast<uint8_t>(ops[i].x.i);
    form.formOps[steps++] = static_cast<uint8_t>(opcode);
    if (ops[i + 1].flags & VM_FLAG_RETURNS) {
      for (int32_t k = 0; k <= steps; ++k)
        if (form.formArgs[k] >= n) return;
      form.steps = static_cast<uint8_t>(steps);
      form.formAdds = true;
      for (int32_t k = 0; k < steps; ++k) form.formAdds = form.formAdds && form.formOps[k] == VM_ADD;
      *target = form;
      return;
    }
  }
}

}  // namespace

// Whether a callee can read the n arguments (one to three) of a call where the call pushed them: every
// instruction (as the debugger runs it) is one of those below, which read the arguments below n alone,
// write none, alias none to a local, and run no built-in but one of reals (which only computes its value),
// extension or nested execution that could read or write the running code's slots through another view;
// script calls place their own arguments. Its locals lie in their list, apart from the slots. A callee
// that borrows a text argument (lent) also pushes text constants, which the stack owns, and calls no script.
bool readsArgumentsInPlace(const VMProgram* callee, int32_t n, bool lent) {
  if (n < 1 || n > 3) return false;  // the counts the call's test of their kinds reads without a loop
  for (int32_t i = 0; i < callee->count; ++i) {
    const VMOp& op = callee->ops[i];
    switch (VM_UnfusedKind(&op)) {
      case K_PUSH_STRING:
        if (!lent || (op.kind != K_PUSH_STRING && op.kind != K_PUSH_STRING_LENT)) return false;
        break;
      case K_CALL_SCRIPT:
        if (lent) return false;
        break;
      case K_PUSH_ARGUMENT:
        if (op.x.i < 0 || op.x.i >= n || op.kind == K_ARGUMENT_ALIAS || op.t2 == VM_ARGUMENT_ALIASED) return false;
        break;
      case K_CALL_BUILTIN:
        if (op.kind != K_CALL_BUILTIN && op.kind != K_CALL_REALS_FORM && op.kind != K_CALL_REAL) return false;
        if (!Code_Function_RealsForm(op.a)) return false;
        break;
      case K_CALL_REAL:
        if (!Code_Function_RealForm(op.a)) return false;
        break;
      case K_PUSH_LOCAL: case K_POP_LOCAL:
        break;
      case K_PUSH_VAR:
        // argument_count, which reads the count of the slots in use (the pushed ones' words keep it too), and
        // the read of argument[k] that an element push of the slots begins; the general way of either moves
        // the slots first.
        if (op.kind == K_PUSH_ARGUMENT_COUNT || op.kind == K_ARGUMENT_COUNT_COMPARE || op.kind == K_ARGUMENT_ABOVE_GUARDED ||
            op.kind == K_ARGUMENT_EQUAL_GUARDED)
          break;
        if (op.kind != K_PUSH_VAR || i < 2 ||
            (callee->ops[i - 2].kind != K_PUSH_ARGUMENT_AT && callee->ops[i - 2].kind != K_ARGUMENT_AT_COMPARE))
          return false;
        break;
      case K_PUSH_CONST: case K_DUP: case K_CONV: case K_CONV_V_B: case K_CONV_V_I: case K_CONV_I_V:
      case K_BINARY: case K_ADD_VV: case K_ADD_IV: case K_SUB_IV: case K_ADD_II: case K_MUL_IV: case K_MOD_IV:
      case K_COMPARE: case K_CMP_IV: case K_CMP_VV: case K_UNARY: case K_BOOL_BINARY:
      case K_RET: case K_EXIT: case K_END: case K_POPZ: case K_B: case K_BT: case K_BF: case K_NOP:
        break;
      default:
        return false;
    }
  }
  return true;
}

VMCallTarget plainCallTarget(CCode* code, VMProgram* callee, int32_t slots) {
  // What the call makes ready for the callee (VM_PREPARE_...): a cache is there for locals only
  // ((localCount + 1) / 2 slots).
  uint8_t prepare = callee->localCount == 0     ? VM_PREPARE_NONE
                    : callee->cacheSlots == 1 ? VM_PREPARE_ONE_SLOT
                                              : VM_PREPARE_ANY;
  // A call of no arguments still gets a result slot: the one above its top, as for n - 1 arguments.
  int64_t resultBytes = static_cast<int64_t>(slots - 1) * int64_t{sizeof(VMSlot)};
  int64_t stackBytes = static_cast<int64_t>(callee->stackNeed) * int64_t{sizeof(VMSlot)};
  return VMCallTarget{gVM.generation,
                      code,
                      callee,
                      stackBytes,
                      callee->ops,
                      resultBytes,
                      resultBytes - static_cast<int64_t>(callee->cacheSlots) * int64_t{sizeof(VMSlot)},
                      callee->cacheSlots,
                      prepare,
                      0,
                      {},
                      {},
                      false,
                      (slots >> 1) * static_cast<int32_t>(sizeof(VMSlot)),
                      -static_cast<int64_t>(callee->cacheSlots + 1) * int64_t{sizeof(VMSlot)},
                      static_cast<int64_t>(slots + 1) * int64_t{sizeof(VMSlot)} + stackBytes,
                      {slots, slots, 0, 1},
                      0,
                      0,
                      {}};
}

int32_t Machine::findTarget(const VMOp* op, VMCallTarget* target, VMProgram* caller) {
  VMExecContext* cx = m_context;
  cx->pc = op->pc;
  CScript* script = Script_Get(op->a);
  if (!script) {
    VM_Error(cx, "call to non-existent script\n");
    return -1;
  }
  CCode* code = script->code;
  if (!code || !code->bytecode) return 1;
  const char* why = nullptr;
  VMProgram* callee = VM_Decode(code->bytecode, &why);
  if (!callee) {
    VM_Error(cx, "Bytecode of %s refused: %s", code->name ? code->name : "<null>", why ? why : "");
    return -1;
  }
  *target = plainCallTarget(code, callee, op->b);
  // The call of a callee of a form computes its value from then on (while the debugger runs the code
  // unfused, the call it falls back to); any other goes back to the whole call.
  formOfCallee(callee, op->b, target);
  ordersOfCallee(callee, op->b, target);
  // Any other callee that reads its arguments where they lie takes them so.
  // A callee of one argument that borrows it takes a text element lent where the push before lends it.
  if (op->kind == K_CALL_SCRIPT || op->kind == K_CALL_FORM || op->kind == K_CALL_IN_PLACE ||
      op->kind == K_CALL_OF_REALS || op->kind == K_CALL_LENT_TEXT)
    const_cast<VMOp*>(op)->kind = target->steps                                                ? K_CALL_FORM
                                  : computesRealCallee(callee, op->b)                         ? K_CALL_OF_REALS
                                  : op->b == 1 && readsArgumentsInPlace(callee, 1, true)      ? K_CALL_LENT_TEXT
                                  : readsArgumentsInPlace(callee, op->b)                      ? K_CALL_IN_PLACE
                                                                                              : K_CALL_SCRIPT;
  if (!caller->found) {
    caller->found = true;
    caller->nextFound = gVM.found;
    gVM.found = caller;
  }
  return 0;
}

bool Machine::roomForCall(VMSlot*& sp, VMSlot*& base, const VMProgram* callee, const VMOp* op) {
  m_context->pc = op->pc;
  const uint8_t* framesBefore = m_framesBase;
  const uint8_t* framesEndBefore = m_framesEnd;
  bool room = ensureFrames(m_context->depth + 1);
  // The running call's arguments moved with the frames (the unwinding after an overflow reads them), and
  // so did those of each caller from depth 1 up placed in frames; the outermost code's did not, nor did
  // those read where their call pushed them.
  if (m_framesBase != framesBefore) {
    auto shift = static_cast<uintptr_t>(m_framesEnd - framesEndBefore);
    followMove(gVM.arguments, framesBefore, framesEndBefore, shift);
    for (int32_t d = 1; d <= m_context->depth; ++d) followMove(frameAt(d)->callerArguments, framesBefore, framesEndBefore, shift);
  }
  if (room && ensureValues(sp, base, callee->stackNeed - 8, m_context->depth)) return true;
  stackOverflow();
  return false;
}

void Machine::stackOverflow() {
  VM_FillNames(m_context);
  Dialogs_MessageBox(m_context->name ? m_context->name : "", "Stack overflow...");
}

void Machine::unwind(VMProgram* program, const VMOp* op, VMSlot* sp, VMSlot* base) {
  (void)sp;
  VMExecContext* cx = m_context;
  releaseRecord(program, program->entryState[op - program->ops], base, 0);
  while (cx->depth > 0) {
    Frame* f = frameAt(cx->depth);
    int32_t callOp = static_cast<int32_t>(f->resume - 1 - f->ops);
    leaveLocals(cx, f);
    releaseArguments(gVM.arguments);
    argumentsAt(f->callerArguments);
    cx->self = f->call.self;
    cx->other = f->call.other;
    cx->locals = f->call.locals;
    if (cx->namedDepth == cx->depth) leaveNames(cx, f);
    program = VM_ProgramOfOps(f->ops);
    releaseRecord(program, program->entryState[callOp], f->base, f->resume[-1].b);
    --cx->depth;
  }
}

void Machine::Run(SValue* result) {
  VMExecContext* cx = m_context;
  const char* why = nullptr;
  VMProgram* program = VM_Decode(cx->bytecode, &why);
  if (!program) {
    VM_Error(cx, "Bytecode of %s refused: %s", cx->name ? cx->name : "<null>", why ? why : "");
    leaveLevel();
    return;
  }
  Run(result, program);
}

bool Machine::runMakingRoom(SValue* result, VMProgram* program) {
  if (makeRoom(program)) return Run(result, program);
  // The state the loop would have set at its start, for the report.
  m_context->stackBase = nullptr;
  m_context->stackSize = 0;
  m_context->frame = nullptr;
  m_context->locals = nullptr;
  m_context->pc = 0;
  m_context->depth = 0;
  m_context->namedDepth = 0;
  stackOverflow();
  leaveLevel();
  return true;
}

bool Machine::makeRoom(const VMProgram* program) {
  if (!m_level->values.base) m_level->values.grow(16384);
  regionsMoved();
  VMSlot* sp = valuesEnd();
  VMSlot* base = sp - cacheSlots(program);
  bool framesFit = m_level->frames.size >= kFrameTail + sizeof(Frame);
  return ensureValues(sp, base, cacheSlots(program) + program->maxSlots, 0) && (framesFit || ensureFrames(0));
}

}  // namespace vmloop
