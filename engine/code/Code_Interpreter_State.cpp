// The interpreter's state and what reaches it from outside the loop: the running context and its
// names, execution errors, the locals pool, start-up, and the decoded forms kept with buffers.
#include "engine/code/Code_Interpreter_Machine_Internal.h"

namespace vmloop {

InterpreterState gVM;

}  // namespace vmloop

using namespace vmloop;

void vmloop::settleInPlaceArguments() {
  SArgumentSlots* pushed = gVM.arguments;
  const VMExecContext* cx = gVM.running;
  if (!pushed->inPlace || !cx || cx->depth == 0) return;
  // The slots the call would have placed them in: the running call's, below its frame, which hold only
  // released values (left at or above their count in use, cleared here).
  SArgumentSlots* own = argumentsBelow(reinterpret_cast<Frame*>(cx->frame));
  for (int32_t i = 0; i < own->high; ++i) own->slots[i] = SValue{};
  for (int32_t i = 0; i < pushed->count; ++i) own->slots[i] = pushed->slots[i];
  own->count = pushed->count;
  own->high = pushed->count;
  own->owning = 0;
  own->inPlace = 0;
  gVM.arguments = own;
}

void VM_FillNames(VMExecContext* cx) {
  if (!cx) return;
  uint8_t* framesEnd = cx->stackBase + cx->stackSize;
  auto frameAt = [framesEnd](int32_t depth) {
    return reinterpret_cast<Frame*>(framesEnd - kFrameTail - static_cast<size_t>(depth) * sizeof(Frame));
  };
  // The frames of scripts run by index whose names were left to fill lie at the top of those counted
  // named (each was entered with every frame below it counted so): they are filled first.
  int32_t from = cx->namedDepth + 1;
  while (from > 1 && frameAt(from - 1)->call.enteredByIndex == kIndexNamesPending) --from;
  if (from > cx->depth) return;
  for (int32_t depth = from; depth <= cx->depth; ++depth) {
    Frame* f = frameAt(depth);
    nameFrame(cx, f, depth);
    if (f->call.enteredByIndex == kIndexNamesPending) f->call.enteredByIndex = kIndexNamed;
  }
  cx->namedDepth = cx->depth;
}

void VM_ShowAliasedLocals(VMExecContext* cx) {
  VM_FillNames(cx);
  const VMProgram* program = cx && cx->bytecode ? cx->bytecode->program : nullptr;
  if (!program || !program->ops || !gVM.arguments) return;
  // The marked stores run first of all, in order, and each before any op at a later pc runs.
  for (int32_t i = 0; i + 1 < program->count && program->ops[i].pc < cx->pc; ++i) {
    const VMOp& op = program->ops[i];
    bool aliased = (op.kind == K_ARGUMENT_ALIAS || op.kind == K_PUSH_ARGUMENT) && op.t2 == VM_ARGUMENT_ALIASED;
    if (!aliased) continue;
    if (!cx->locals) cx->locals = VM_NewLocals();
    if (cx->locals->Find(program->ops[i + 1].a)) continue;
    SVariableNode* node = cx->locals->FindOrAdd(program->ops[i + 1].a);
    if (node) Value_Copy(&node->value, &gVM.arguments->slots[op.x.i]);
  }
}

VMExecContext* VM_CurrentContext() {
  // A script call switches only the code; the names, words and size are taken from it here.
  VMExecContext* cx = gVM.running;
  VM_FillNames(cx);
  if (cx && cx->bytecode) {
    cx->code = cx->bytecode->data;
    cx->codeSize = cx->bytecode->size;
  }
  return cx;
}
void VM_SetCurrentContext(VMExecContext* context) { gVM.running = context; }
void VM_SetMessagePump(void (*pump)()) { gVM.pump = pump; }
void VM_RequestStop() { gVM.stopRequested = true; }
void VM_SetDebugHooks(const VMDebugHooks* hooks) { gVM.debug = hooks ? *hooks : VMDebugHooks{}; }
const VMDebugHooks& VM_DebugHooks() { return gVM.debug; }

VMErrorHook VM_SetErrorHook(VMErrorHook hook) {
  VMErrorHook old = gVM.errorHook;
  gVM.errorHook = hook;
  Runner_Settings().errorHookSet = hook != nullptr;
  return old;
}

void VM_Error(VMExecContext* context, const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  if (format)
    std::vsnprintf(message, sizeof message, format, args);
  else
    message[0] = '\0';
  va_end(args);
  if (context) gVM.running = context;
  if (Error_DebuggerEvaluating()) {
    Error_SetFlag();
    return;
  }
  VM_ShowAliasedLocals(gVM.running);
  if (gVM.errorHook) {
    Error_SetFlag();
    gVM.errorHook(message);
    return;
  }
  Error_ShowRuntime(message, true);
  std::exit(-1);
}

namespace vmloop {

CVariableList* newKeptLocals() {
  CVariableList* list = ::new (std::malloc(sizeof(CVariableList))) CVariableList();
  list->KeepOutsideTotals();
  return list;
}

}  // namespace vmloop

CVariableList* VM_NewLocals() {
  LocalsPool& pool = gVM.locals;
  if (pool.count == pool.capacity) {
    int32_t capacity = pool.capacity ? pool.capacity * 2 : 16;
    auto* grown = static_cast<CVariableList**>(std::calloc(static_cast<size_t>(capacity), sizeof(CVariableList*)));
    if (pool.lists) std::memcpy(grown, pool.lists, sizeof(CVariableList*) * static_cast<size_t>(pool.capacity));
    std::free(pool.lists);
    pool.lists = grown;
    pool.capacity = capacity;
  }
  CVariableList*& list = pool.lists[pool.count++];
  // The pool's lists live until shut-down, outside the tracked totals of any one run.
  if (!list) {
    list = newKeptLocals();
  } else if (list->count > 0) list->ClearLocals();
  return list;
}

void VM_ReleaseLocals() {
  LocalsPool& pool = gVM.locals;
  if (pool.count == 0) return;
  CVariableList* list = pool.lists[--pool.count];
  if (list->count > 0) list->ClearLocals();
}

void VM_Init() {
  VM_ClearBreakpoints();
  gVM.branches = 0;
}

VMProgram* VM_Decode(VMBuffer* buffer, const char** why) {
  if (!buffer) return nullptr;
  if (!buffer->program) {
    // The words are decoded as the code's own: armed breakpoints are taken out for the moment.
    bool armed = VM_BreakpointCount() > 0;
    if (armed) VM_DisarmBreakpoints();
    buffer->program = VM_DecodeWords(buffer, why);
    if (armed) VM_ArmBreakpoints();
  }
  if (why) *why = buffer->program->why;
  return buffer->program->refused ? nullptr : buffer->program;
}

bool VM_CheckBytecode(VMBuffer* buffer, const char** why) { return VM_Decode(buffer, why) != nullptr; }

void VM_ForgetBuffer(VMBuffer* buffer) {
  // Whatever a script call found may have been this buffer's code: every call looks again.
  ++gVM.generation;
  for (VMProgram* program = gVM.found; program; program = program->nextFound) {
    for (int32_t i = 0; i < program->callCount; ++i)
      program->calls[i].stackBytes = program->calls[i].inPlaceNeedBytes = INT64_MAX;
    program->found = false;
  }
  gVM.found = nullptr;
  VM_ForgetBreakpoints(buffer);
  VM_FreeProgram(buffer->program);
  buffer->program = nullptr;
}
