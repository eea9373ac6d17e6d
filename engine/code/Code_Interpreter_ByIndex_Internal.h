// Scripts run by index entered as script calls of the running loop: the common entry, made inside the
// loop (Code_Interpreter_LoopCalls.inc), and the way apart for every other call (Code_Interpreter_ByIndex.cpp).
#pragma once

#include "engine/code/Code_Interpreter_Machine_Internal.h"

namespace vmloop {

// The frame f of the call of target entered, its n arguments placed (the slots above them cleared where
// clears), counted as a nested execution.
[[gnu::always_inline]] inline void enterTarget(VMExecContext* cx, const VMOp* op, VMSlot* sp, VMSlot* base,
                                               const VMOp* ops, const VMCallTarget* target, Frame* f,
                                               int32_t n, bool clears) {
  enterFrame(cx, f, target->code, ops, op,
             reinterpret_cast<VMSlot*>(reinterpret_cast<uint8_t*>(sp) + target->resultBytes), base, gVM.arguments);
  SArgumentSlots* arguments = argumentsBelow(f);
  placeArguments(arguments, sp + 1, n, clears);
  gVM.arguments = arguments;
  cx->locals = nullptr;
  *gVM.errorFlag = false;  // as VM_ExecCode starts every run
  ++gVM.nesting;
}

// Every call that the common way of enterByIndex leaves: asked again from the start.
[[gnu::noinline]] const VMCallTarget* enterApart(VMExecContext* cx, const VMOp* op, VMSlot* sp, VMSlot* base,
                                                 const VMOp* ops, const uint8_t* framesFloor,
                                                 const VMSlot* valuesFloor);

// The call of a K_CALL_SCRIPT_INDEX at op (its first argument at sp, in the running code of instructions
// ops and frame of base) entered as a script call of the loop, as K_CALL_SCRIPT enters one, where the index
// names a script the interpreter runs and nothing watches (see indexTarget), and the regions have room (the
// frame floor and the values' floor the loop keeps): its frame marked as one entered by index, counted as a
// nested execution, and counted named (so that its leave takes leaveNames, which counts it back and clears
// the mark), its names left to fill where every frame below was counted named. Gives the target entered,
// whose ops the loop goes on in, its base baseBytes above sp; null where the built-in must run the call.
// Made inside the loop: a call of a function of its own cost more than the loop's registers it freed.
[[gnu::always_inline]] inline const VMCallTarget* enterByIndex(VMExecContext* cx, const VMOp* op, VMSlot* sp,
                                                               VMSlot* base, const VMOp* ops,
                                                               const uint8_t* framesFloor, const VMSlot* valuesFloor) {
  // The common call, made without a call of enterApart (so that it keeps fewer registers): a whole index of
  // a target found in this generation, nothing watching, room at once, a callee with nothing to make
  // ready, no slots of the last call placed there to clear, and every frame below counted named.
  // enterApart takes every other (an index of -0 or a fraction too, whose bits match no entry's).
  const SValue* index = &sp->v;
  if (Value_Kind(index) != KIND_REAL || anythingWatches(gVM.watchers) || gVM.nesting >= kMaxNestedExecutions)
    return enterApart(cx, op, sp, base, ops, framesFloor, valuesFloor);
  const auto* calls = static_cast<const VMIndexCalls*>(op->cache->owner);
  const VMCallTarget* target = nullptr;
  for (int32_t k = 0; k < VM_INDEX_TARGETS; ++k)
    if (calls->reals[k] == index->value.bits) {
      target = &calls->targets[k];
      break;
    }
  Frame* f = reinterpret_cast<Frame*>(cx->frame) - 1;
  int32_t n = op->b - 1;
  if (!target || target->generation != gVM.generation || cx->frame < framesFloor ||
      reinterpret_cast<const uint8_t*>(sp) - reinterpret_cast<const uint8_t*>(valuesFloor) < target->stackBytes ||
      target->prepare != VM_PREPARE_NONE || cx->namedDepth != cx->depth || argumentsBelow(f)->high > n)
    return enterApart(cx, op, sp, base, ops, framesFloor, valuesFloor);
  // The slots of the last call placed there are no more than n (tested above): none to clear.
  enterTarget(cx, op, sp, base, ops, target, f, n, false);
  f->call.enteredByIndex = kIndexNamesPending;
  cx->namedDepth = cx->depth;
  return target;
}

}  // namespace vmloop
