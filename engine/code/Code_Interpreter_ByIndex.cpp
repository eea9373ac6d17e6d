// Scripts run by index (the built-in Code_Function_RunsScriptByIndex names) entered as script calls of the
// running loop: the targets a call site keeps for the scripts it ran, and the mark of the frame entered.
#include <algorithm>
#include <bit>
#include <iterator>

#include "engine/code/Code_Interpreter_ByIndex_Internal.h"

namespace vmloop {

VMCallTarget* findIndexTarget(VMIndexCalls* calls, int32_t index, const VMOp* op) {
  CScript* script = Script_Get(index);
  CCode* code = script ? script->code : nullptr;
  // Only code that VM_ExecCode would run in a loop at once: decoded already and not refused.
  if (!Code_RunsOnInterpreter(code) || !code->bytecode->program || code->bytecode->program->refused) return nullptr;
  // The entry of the same script found before buffers were forgotten, else the next in turn.
  int32_t k = -1;
  for (int32_t j = 0; j < VM_INDEX_TARGETS; ++j)
    if (calls->index[j] == index) k = j;
  if (k < 0) k = static_cast<int32_t>(calls->next++ % VM_INDEX_TARGETS);
  // The callee's arguments follow the index, so its result slot is the call's last argument's, where the
  // built-in leaves its result: a script call's of b - 1 arguments.
  VMProgram* callee = code->bytecode->program;
  calls->targets[k] = plainCallTarget(code, callee, op->b);
  // A callee that reads its n arguments where they lie takes them so: above the index, whose slot holds
  // their words then; the fields of a call of n that pushed them from there, moved to count from the index.
  int32_t n = op->b - 1;
  VMCallTarget& target = calls->targets[k];
  target.inPlaceNeedBytes = INT64_MAX;
  if (readsArgumentsInPlace(callee, n)) {
    VMCallTarget above = plainCallTarget(code, callee, n);
    target.middleBytes = above.middleBytes + static_cast<int32_t>(sizeof(VMSlot));
    target.inPlaceBaseBytes = above.inPlaceBaseBytes + static_cast<int64_t>(sizeof(VMSlot));
    target.inPlaceNeedBytes = above.inPlaceNeedBytes - static_cast<int64_t>(sizeof(VMSlot));
    std::copy(std::begin(above.inPlaceWords), std::end(above.inPlaceWords), target.inPlaceWords);
  }
  if (target.prepare != VM_PREPARE_NONE) target.generation |= VM_INDEX_PREPARES;
  calls->index[k] = index;
  calls->reals[k] = std::bit_cast<uint64_t>(static_cast<double>(index));
  return &calls->targets[k];
}

namespace {

// The index a real names (as Convert_RoundToInt32 gives it): a whole one, the common index, is its own.
inline int32_t indexOf(double real) {
  int32_t whole = _mm_cvttsd_si32(_mm_set_sd(real));
  return static_cast<double>(whole) == real && whole != INT32_MIN ? whole : Convert_RoundToInt32(real);
}

// The target of a K_CALL_SCRIPT_INDEX at op whose first argument lies at sp: null where the call must go
// to the built-in (the index no real; calls traced or profiled; the debugger watching: a breakpoint, a
// step, an evaluation; an error hook set; the nested executions at their limit; or as findIndexTarget
// says). Every one of those is asked at each call: any of them may begin while the caller runs (the
// watchers' setters keep their word, which one test reads).
inline VMCallTarget* indexTarget(const VMOp* op, const VMSlot* sp) {
  if (Value_Kind(&sp->v) != KIND_REAL || anythingWatches(gVM.watchers) || gVM.nesting >= kMaxNestedExecutions)
    return nullptr;
  auto* calls = static_cast<VMIndexCalls*>(const_cast<void*>(op->cache->owner));
  int32_t index = indexOf(sp->v.value.real);
  for (int32_t k = 0; k < VM_INDEX_TARGETS; ++k)
    if (calls->index[k] == index && (calls->targets[k].generation & ~VM_INDEX_PREPARES) == gVM.generation)
      return &calls->targets[k];
  return findIndexTarget(calls, index, op);
}

}  // namespace

// Every call that the common way of enterByIndex leaves: asked again from the start.
const VMCallTarget* enterApart(VMExecContext* cx, const VMOp* op, VMSlot* sp, VMSlot* base, const VMOp* ops,
                               const uint8_t* framesFloor, const VMSlot* valuesFloor) {
  VMCallTarget* target = indexTarget(op, sp);
  if (!target || cx->frame < framesFloor ||
      reinterpret_cast<const uint8_t*>(sp) - reinterpret_cast<const uint8_t*>(valuesFloor) < target->stackBytes)
    return nullptr;
  Frame* f = reinterpret_cast<Frame*>(cx->frame) - 1;
  enterTarget(cx, op, sp, base, ops, target, f, op->b - 1, true);
  if (target->prepare != VM_PREPARE_NONE)
    prepareCallee(cx, target, f, reinterpret_cast<VMSlot*>(reinterpret_cast<uint8_t*>(sp) + target->baseBytes));
  // Most often every frame below was counted named (the outermost code's call): this one is counted too,
  // its names left for VM_FillNames to fill when somebody asks for them. Else all are filled now.
  if (cx->namedDepth == cx->depth - 1) {
    f->call.enteredByIndex = kIndexNamesPending;
    cx->namedDepth = cx->depth;
  } else {
    f->call.enteredByIndex = kIndexNamed;
    VM_FillNames(cx);
  }
  return target;
}

}  // namespace vmloop
