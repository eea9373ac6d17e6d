// Scripts run by index entered as script calls of the running loop: the common entry, made inside the
// loop (Code_Interpreter_LoopCalls.inc), and the way apart for every other call (Code_Interpreter_ByIndex.cpp).
#pragma once

#include "engine/code/Code_Interpreter_Machine_Internal.h"

namespace vmloop {

// The mark set in the generation of a VMIndexCalls target whose callee needs something made ready, so that
// the common entry's one test of the generation turns it to enterApart, which masks the mark off.
inline constexpr uint64_t VM_INDEX_PREPARES = uint64_t{1} << 63;

// Counts the call of target entered (its frame f made running) as a nested execution started.
[[gnu::always_inline]] inline void countEntered(VMExecContext* cx) {
  cx->locals = nullptr;
  *gVM.errorFlag = false;  // as VM_ExecCode starts every run
  ++gVM.nesting;
}

// The frame f of the call of target entered, its n arguments placed (the slots above them cleared where
// clears), counted as a nested execution.
[[gnu::always_inline]] inline void enterTarget(VMExecContext* cx, const VMOp* op, VMSlot* sp, VMSlot* base,
                                               const VMOp* ops, const VMCallTarget* target, Frame* f,
                                               int32_t n, bool clears) {
  enterFrame(cx, f, target->code, ops, op, slotAt(sp, target->resultBytes), base, gVM.arguments);
  SArgumentSlots* arguments = argumentsBelow(f);
  placeArguments(arguments, sp + 1, n, clears);
  gVM.arguments = arguments;
  countEntered(cx);
}

// Whether a call by index of target (the index at sp) takes the one to three arguments above the index
// where they lie: all reals (the first, the middle and the last) and the callee's stack fits below the
// index's slot, which holds their words then, above floor. The target's fields count from the index.
[[gnu::always_inline]] inline bool takesAboveIndex(const VMCallTarget* target, const VMSlot* sp, const VMSlot* floor) {
  // The room first: a callee that does not read them so has none (INT64_MAX), and no slots above the
  // index to look at where the call passes none.
  const auto* at = reinterpret_cast<const uint8_t*>(sp);
  if (at - reinterpret_cast<const uint8_t*>(floor) < target->inPlaceNeedBytes) return false;
  uint32_t kinds = sp[1].v.kind | reinterpret_cast<const SValue*>(at + target->middleBytes)->kind |
                   reinterpret_cast<const SValue*>(at + target->resultBytes)->kind;
  return (kinds & VALUE_KIND_MASK) == KIND_REAL;
}

// Every call that the common way of enterByIndex leaves: asked again from the start.
[[gnu::noinline]] const VMCallTarget* enterApart(VMExecContext* cx, const VMOp* op, VMSlot* sp, VMSlot* base,
                                                 const VMOp* ops, const uint8_t* framesFloor,
                                                 const VMSlot* valuesFloor);

// enterApart's call, baseBytes its target's base (a call it enters has its arguments placed).
[[gnu::always_inline]] inline const VMCallTarget* enteredApart(VMExecContext* cx, const VMOp* op, VMSlot* sp,
                                                               VMSlot* base, const VMOp* ops,
                                                               const uint8_t* framesFloor,
                                                               const VMSlot* valuesFloor, int64_t& baseBytes) {
  const VMCallTarget* target = enterApart(cx, op, sp, base, ops, framesFloor, valuesFloor);
  if (target) baseBytes = target->baseBytes;
  return target;
}

// The call of a K_CALL_SCRIPT_INDEX at op (its first argument at sp, in the running code of instructions
// ops and frame of base) entered as a script call of the loop, as K_CALL_SCRIPT enters one, where the index
// names a script the interpreter runs and nothing watches (see indexTarget), and the regions have room (the
// frame floor and the values' floor the loop keeps): its frame marked as one entered by index, counted as a
// nested execution, and counted named (so that its leave takes leaveNames, which counts it back and clears
// the mark), its names left to fill where every frame below was counted named. Gives the target entered,
// whose ops the loop goes on in, its base baseBytes above sp (its arguments left where they lie where the
// callee reads them so); null where the built-in must run the call.
// Made inside the loop: a call of a function of its own cost more than the loop's registers it freed.
[[gnu::always_inline]] inline const VMCallTarget* enterByIndex(VMExecContext* cx, const VMOp* op, VMSlot* sp,
                                                               VMSlot* base, const VMOp* ops,
                                                               const uint8_t* framesFloor, const VMSlot* valuesFloor,
                                                               int64_t& baseBytes) {
  // The common call, made without a call of enterApart (so that it keeps fewer registers): a whole index of
  // a target found in this generation, nothing watching, room at once, a callee with nothing to make
  // ready, no slots of the last call placed there to clear, and every frame below counted named.
  // enterApart takes every other (an index of -0 or a fraction too, whose bits match no entry's).
  const SValue* index = &sp->v;
  if (Value_Kind(index) != KIND_REAL || anythingWatches(gVM.watchers) || gVM.nesting >= kMaxNestedExecutions)
    return enteredApart(cx, op, sp, base, ops, framesFloor, valuesFloor, baseBytes);
  const auto* calls = static_cast<const VMIndexCalls*>(op->cache->owner);
  // Walked by pointers, so that each match gives its entry's address at once rather than its number.
  const VMCallTarget* target = nullptr;
  const uint64_t* real = calls->reals;
  for (const VMCallTarget* entry = calls->targets; entry != calls->targets + VM_INDEX_TARGETS; ++entry, ++real)
    if (*real == index->value.bits) {
      target = entry;
      break;
    }
  // A target whose callee needs something made ready fails the generation's test (VM_INDEX_PREPARES).
  Frame* f = reinterpret_cast<Frame*>(cx->frame) - 1;
  if (!target || target->generation != gVM.generation || cx->frame < framesFloor || cx->namedDepth != cx->depth)
    return enteredApart(cx, op, sp, base, ops, framesFloor, valuesFloor, baseBytes);
  if (takesAboveIndex(target, sp, valuesFloor)) {
    // The arguments stay where they were pushed: nothing to place, nor slots of the last call to clear.
    enterFrame(cx, f, target->code, ops, op, slotAt(sp, target->resultBytes), base, gVM.arguments);
    gVM.arguments = argumentsInPlace(target, sp + 1, f);
    countEntered(cx);
    baseBytes = target->inPlaceBaseBytes;
  } else {
    int32_t n = op->b - 1;
    if (reinterpret_cast<const uint8_t*>(sp) - reinterpret_cast<const uint8_t*>(valuesFloor) < target->stackBytes ||
        argumentsBelow(f)->high > n)
      return enteredApart(cx, op, sp, base, ops, framesFloor, valuesFloor, baseBytes);
    // The slots of the last call placed there are no more than n (tested above): none to clear.
    enterTarget(cx, op, sp, base, ops, target, f, n, false);
    baseBytes = target->baseBytes;
  }
  // Counted named as every frame below was (tested above): one more than before, as the depth is.
  f->call.enteredByIndex = kIndexNamesPending;
  ++cx->namedDepth;
  return target;
}

}  // namespace vmloop
