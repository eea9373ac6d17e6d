// Which `local = argumentN` stores may leave the local as the argument's slot itself: the store then points
// the local's cache entry at the slot, and neither a local nor a count of a record is made or given back.
// The slot holds its value, unchanged, for the whole call, so that every read of the local through its
// cache entry finds what a copy would hold. That holds only while the code keeps to this:
// - it writes no argument nor any variable but its locals, calls nothing and has no `with`: nothing it runs
//   can change the argument's slot;
// - every store into a local is such a store, each local has one, and each runs once, before anything
//   else: no branch lies before it and none leads back to it or above, and the local is not touched before;
// - the local is read only by element reads through its slot (never whole, never by its name, which would
//   look for it in the list of locals).
// The ops are read as the checker left them before fusing (FindAliasCandidates) and then as fused
// (MarkAliasedLocals), with nothing allocated, so that decoding other codes is left as it was.
// Then the list of locals stays empty through the call, and VM_ShowAliasedLocals can fill it in the order
// the stores ran wherever an error report or a pause shows it. A code outside these runs its stores as ever.
#include "engine/code/Code_Decode_Internal.h"

namespace code_decode {
namespace {

bool isBranch(uint8_t kind) {
  return kind == K_B || kind == K_BT || kind == K_BF || kind == K_PUSHENV || kind == K_POPENV ||
         kind == K_POPENV_BREAK;
}

bool codeAllowsAliases(const VMProgram* program) {
  for (int32_t i = 0; i < program->count; ++i) {
    switch (program->ops[i].kind) {
      case K_POP_VAR:
      case K_CALL_BUILTIN:
      case K_CALL_BY_NAME:
      case K_CALL_SCRIPT:
      case K_CALL_EXTENSION:
      case K_PUSHENV:
      case K_POPENV:
      case K_POPENV_BREAK:
      case K_PUSH_LOCAL_TEXT:
      case K_ADD_TEXT:
        return false;
      default:
        break;
    }
  }
  return true;
}

// Whether the store at `at` (a whole push of an argument, then the whole pop into the local) runs once
// before any branch and its local is touched after it only by pushes with an index; those are kept in
// `found` for MarkAliasedLocals to see that fusing made each an element read through the local's slot.
bool storeMayAlias(const VMProgram* program, int32_t at, AliasCandidates* found) {
  const VMOp& pop = program->ops[at + 1];
  for (int32_t i = 0; i < program->count; ++i) {
    const VMOp& op = program->ops[i];
    if (isBranch(op.kind) && (i < at || op.a <= at + 1)) return false;
    if (i == at + 1) continue;
    bool touches = ((op.kind == K_PUSH_VAR || op.kind == K_POP_VAR) && op.a == pop.a) ||
                   ((op.kind == K_PUSH_LOCAL || op.kind == K_POP_LOCAL) && (op.b == pop.b || op.a == pop.a));
    if (!touches) continue;
    bool indexed = (op.kind == K_PUSH_LOCAL || op.kind == K_PUSH_VAR) && (op.flags & VM_FLAG_INDEX) && i > at + 1;
    if (!indexed || found->readCount == AliasCandidates::kMostReads) return false;
    found->reads[found->readCount] = i;
    found->readOf[found->readCount++] = static_cast<int8_t>(found->storeCount);
  }
  return true;
}

}  // namespace

void FindAliasCandidates(const VMProgram* program, AliasCandidates* found) {
  *found = AliasCandidates{};
  if (program->localCount == 0 || !codeAllowsAliases(program)) return;
  for (int32_t i = 0; i < program->count; ++i) {
    if (program->ops[i].kind != K_POP_LOCAL) continue;
    // Every store into a local must be one that may alias, or none of them does.
    if (i == 0 || program->ops[i - 1].kind != K_PUSH_ARGUMENT || found->storeCount == AliasCandidates::kMostStores ||
        !storeMayAlias(program, i - 1, found)) {
      *found = AliasCandidates{};
      return;
    }
    found->stores[found->storeCount++] = i - 1;
  }
}

void MarkAliasedLocals(VMProgram* program, const AliasCandidates& found) {
  if (found.storeCount == 0) return;
  for (int32_t k = 0; k < found.storeCount; ++k)
    if (program->ops[found.stores[k]].kind != K_ARGUMENT_TO_LOCAL) return;
  // Each push with an index of such a local must have become a K_PUSH_LOCAL by its slot, whose fused forms
  // read the element through the cache entry (a K_PUSH_VAR would look for the local by its name).
  for (int32_t r = 0; r < found.readCount; ++r) {
    const VMOp& read = program->ops[found.reads[r]];
    const VMOp& pop = program->ops[found.stores[found.readOf[r]] + 1];
    if (read.kind != K_PUSH_LOCAL || !(read.flags & VM_FLAG_INDEX) || read.b != pop.b || read.a != pop.a) return;
  }
  for (int32_t k = 0; k < found.storeCount; ++k) {
    program->ops[found.stores[k]].kind = K_ARGUMENT_ALIAS;
    program->ops[found.stores[k]].t2 = VM_ARGUMENT_ALIASED;
  }
}

}  // namespace code_decode
