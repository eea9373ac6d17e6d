// Script calls whose callee computes a real from real arguments alone, out of the loop: which callees are
// such, and the value of a call of one computed without a frame, as the callee's fused ops would compute it.
#include "engine/code/Code_Interpreter_Machine_Internal.h"

namespace vmloop {

namespace {

// The most ops and local slots such a callee has (its locals are held apart while it runs).
constexpr int32_t kRealCalleeOps = 48;
constexpr int32_t kRealCalleeLocals = 8;

// The spans of the steps the value is computed by, each one fused form with the ops it stands for.
constexpr int32_t kArgumentsIntoLocalSpan = 4;  // the two arguments' pushes, their operation, the local's pop
constexpr int32_t kLocalBranchSpan = 4;         // the local's push, the constant, the comparison, the branch
constexpr int32_t kLocalNegateSpan = 3;         // the local's push, the negation, the pop
constexpr int32_t kFormReturnSpan = 4;          // the two pushes, the built-in's call, the return

bool isArgument(int32_t n, int64_t x) { return static_cast<int32_t>(x) >= 0 && static_cast<int32_t>(x) < n; }
bool isLocalSlot(int32_t slot) { return slot >= 0 && slot < kRealCalleeLocals; }

// The span of the step at op of a callee of n arguments (one of those the value is computed by, its fused ops as
// the loop runs them), 0 for any other op. returns: whether the step returns.
int32_t stepSpan(const VMOp* op, int32_t left, int32_t n, bool& returns) {
  returns = false;
  switch (op->kind) {
    case K_PUSH_ARGUMENT_ARITH: {
      // `local = argumentN op argumentM`, stored into the local at once (see argumentsIntoLocal).
      bool operation = op[2].kind == K_ADD_VV || (op[2].kind == K_BINARY && op[2].t1 == VM_TYPE_VARIABLE &&
                                                  op[2].t2 == VM_TYPE_VARIABLE &&
                                                  (op[2].a == static_cast<int32_t>(VM_SUB) ||
                                                   op[2].a == static_cast<int32_t>(VM_MUL)));
      bool ok = left >= kArgumentsIntoLocalSpan && op[1].kind == K_ARG_ARITH && operation &&
                (op[2].flags & (VM_FLAG_RETURNS | VM_FLAG_INTO_LOCAL)) == VM_FLAG_INTO_LOCAL &&
                op[3].kind == K_POP_LOCAL && isArgument(n, op->x.i) && isArgument(n, op[1].x.i) &&
                isLocalSlot(op[3].b);
      return ok ? kArgumentsIntoLocalSpan : 0;
    }
    case K_LOCAL_CMP_BRANCH:
      return left >= kLocalBranchSpan && isLocalSlot(op->b) && (op[3].kind == K_BT || op[3].kind == K_BF)
                 ? kLocalBranchSpan
                 : 0;
    case K_LOCAL_NEGATE:
      return left >= kLocalNegateSpan && isLocalSlot(op->b) ? kLocalNegateSpan : 0;
    case K_PUSH_ARGUMENT_LOCAL:
      // `return f(local, argumentN)` of a built-in's form for two reals, its value returned at once.
      returns = true;
      return left >= kFormReturnSpan && isArgument(n, op->x.i) && op[1].kind == K_PUSH_LOCAL && isLocalSlot(op[1].b) &&
                     op[2].kind == K_CALL_REALS_FORM && op[2].b == 2 && (op[2].flags & VM_FLAG_RETURNS) &&
                     op[3].kind == K_RET
                 ? kFormReturnSpan
                 : 0;
    default:
      return 0;
  }
}

}  // namespace

bool computesRealCallee(const VMProgram* callee, int32_t n) {
  if (!callee->ops || callee->count > kRealCalleeOps || n < 1 || !readsArgumentsInPlace(callee, n)) return false;
  const VMOp* ops = callee->ops;
  const int32_t count = callee->count;
  // The locals stored on every way to each op (branches go forward only, so the ops' order is the ways'
  // order), and whether a way reaches it at all.
  uint32_t stored[kRealCalleeOps + 1];
  bool reached[kRealCalleeOps + 1] = {};
  bool starts[kRealCalleeOps + 1] = {};
  for (uint32_t& s : stored) s = ~0u;
  stored[0] = 0;
  reached[0] = true;
  int32_t i = 0;
  bool fallsThrough = true;
  // Every op is a step or lies inside one; the last step returns, each branch goes forward to a step, and
  // each local a step reads was stored on every way there.
  while (i < count) {
    if (!fallsThrough && ops[i].kind == K_END && i + 1 == count) break;
    bool returns = false;
    const VMOp* op = ops + i;
    int32_t span = stepSpan(op, count - i, n, returns);
    if (span == 0) return false;
    starts[i] = true;
    uint32_t in = reached[i] ? stored[i] : ~0u;
    uint32_t read = op->kind == K_LOCAL_CMP_BRANCH || op->kind == K_LOCAL_NEGATE ? 1u << op->b
                    : op->kind == K_PUSH_ARGUMENT_LOCAL                       ? 1u << op[1].b
                                                                              : 0u;
    if (reached[i] && (in & read) != read) return false;
    uint32_t out = op->kind == K_PUSH_ARGUMENT_ARITH ? in | 1u << op[3].b : in;
    if (op->kind == K_LOCAL_CMP_BRANCH) {
      int32_t to = op[3].a;
      if (to <= i || to >= count) return false;
      if (reached[i]) {
        stored[to] &= out;
        reached[to] = true;
      }
    }
    fallsThrough = !returns;
    i += span;
    if (fallsThrough && reached[i - span] && i <= count) {
      stored[i] &= out;
      reached[i] = true;
    }
  }
  if (fallsThrough) return false;
  for (int32_t k = 0; k < count; ++k)
    if (ops[k].kind == K_LOCAL_CMP_BRANCH && starts[k] && !starts[ops[k + 3].a]) return false;
  return true;
}

bool realCalleeValue(const VMCallTarget* target, VMSlot* sp, int32_t n, const EntryWords& words) {
  // Plain reals, flags and all, in every argument: each local (only ever stored from them) is one then too.
  uint32_t kinds = sp[0].v.kind | sp[n >> 1].v.kind | sp[n - 1].v.kind;
  if (kinds != KIND_REAL) return false;
  // Its locals' reals as their stores leave them: every local read was stored before (computesRealCallee).
  double locals[kRealCalleeLocals];
  uint32_t branches = 0;
  const VMOp* ops = target->ops;
  const VMOp* op = ops;
  // A callee unfused since (a breakpoint armed in it) holds none of these kinds any more: its call runs.
  for (;;) {
    switch (op->kind) {
      case K_PUSH_ARGUMENT_ARITH: {
        double l = sp[op->x.i].v.value.real, r = sp[op[1].x.i].v.value.real;
        locals[op[3].b] = op[2].kind == K_ADD_VV ? l + r : op[2].a == VM_SUB ? l - r : l * r;
        op += kArgumentsIntoLocalSpan;
        break;
      }
      case K_LOCAL_CMP_BRANCH: {
        bool truth = compareReal(op->t2, locals[op->b] - op->x.d);
        ++branches;
        op = truth == (op->t1 != 0) ? ops + op[3].a : op + kLocalBranchSpan;
        break;
      }
      case K_LOCAL_NEGATE:
        locals[op->b] = -locals[op->b];
        op += kLocalNegateSpan;
        break;
      case K_PUSH_ARGUMENT_LOCAL: {
        // The two pushes as they leave their values and the form on them, as K_CALL_REALS_FORM calls it (the
        // unfusing that would change that kind changes this one too).
        const VMOp* call = op + 2;
        BuiltInRealsForm form = (*words.realsForms)[call->a];
        if (!form || *words.profiling) return false;
        const SValue* argument = &sp[op->x.i].v;
        SValue pushed[2];
        storeRealWhole(&pushed[0], locals[op[1].b]);
        copyWhole(&pushed[1], argument);
        double r;
        if (!form(&r, 2, pushed)) return false;
        // The branches counted as the callee's own tests count them, none of them one that pumps the messages.
        if ((gVM.branches & 4095u) + branches >= 4096u) return false;
        gVM.branches += branches;
        *words.currentBuiltIn = call->a;
        SValue* to = &sp[n - 1].v;
        to->value.real = r;
        to->extra = argument->extra;
        to->kind = KIND_REAL;
        return true;
      }
      default:
        return false;
    }
  }
}

}  // namespace vmloop
