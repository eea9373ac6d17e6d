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
// Then the list of locals stays empty through the call, and VM_ShowAliasedLocals can fill it in the order
// the stores ran wherever an error report or a pause shows it. A code outside these runs its stores as ever.
#include <algorithm>

#include "engine/code/Code_Decode_Internal.h"

namespace code_decode {
namespace {

bool isBranch(uint8_t kind) {
  return kind == K_B || kind == K_BT || kind == K_BF || kind == K_PUSHENV || kind == K_POPENV ||
         kind == K_POPENV_BREAK;
}

bool codeAllowsAliases(const std::pmr::vector<VMOp>& plain) {
  for (const VMOp& op : plain) {
    switch (op.kind) {
      case K_POP_VAR:
      case K_CALL_BUILTIN:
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
// before any branch and its local is touched nowhere else but by element reads through its slot after it.
// A read of `p[0]` is a K_PUSH_VAR under a popped scope as the checker leaves it, which fusing turns into a
// K_PUSH_LOCAL by the slot where it proved the scope the local one: only that form reads through the slot.
bool storeMayAlias(const std::pmr::vector<VMOp>& plain, const VMOp* fused, int32_t at) {
  const VMOp& pop = plain[at + 1];
  for (int32_t i = 0; i < static_cast<int32_t>(plain.size()); ++i) {
    const VMOp& op = plain[i];
    if (isBranch(op.kind) && (i < at || op.a <= at + 1)) return false;
    if (i == at + 1) continue;
    bool touches = ((op.kind == K_PUSH_VAR || op.kind == K_POP_VAR) && op.a == pop.a) ||
                   ((op.kind == K_PUSH_LOCAL || op.kind == K_POP_LOCAL) && (op.b == pop.b || op.a == pop.a));
    bool elementRead = fused[i].kind == K_PUSH_LOCAL && (fused[i].flags & VM_FLAG_INDEX) && fused[i].b == pop.b &&
                       fused[i].a == pop.a && i > at + 1;
    if (touches && !elementRead) return false;
  }
  return true;
}

}  // namespace

void MarkAliasedLocals(VMProgram* program, const std::pmr::vector<VMOp>& plain) {
  if (program->localCount == 0 || !codeAllowsAliases(plain)) return;
  std::pmr::vector<int32_t> stores(plain.get_allocator());
  for (int32_t i = 0; i + 1 < program->count; ++i) {
    if (plain[i + 1].kind != K_POP_LOCAL) continue;
    // Every store into a local must be one that may alias, or none of them does.
    if (program->ops[i].kind != K_ARGUMENT_TO_LOCAL || plain[i].kind != K_PUSH_ARGUMENT || !storeMayAlias(plain, program->ops, i))
      return;
    stores.push_back(i);
  }
  if (std::count_if(plain.begin(), plain.end(), [](const VMOp& op) { return op.kind == K_POP_LOCAL; }) !=
      static_cast<std::ptrdiff_t>(stores.size()))
    return;
  for (int32_t i : stores) program->ops[i].t2 = VM_ARGUMENT_ALIASED;
}

}  // namespace code_decode
