// Script calls whose callee computes a real from real arguments alone, out of the loop: which callees are
// such, the steps on an array of reals their code comes to, and the value of a call of one computed by those
// steps without a frame, as the callee's instructions would compute it.
#include "engine/code/Code_Interpreter_Machine_Internal.h"

#include "engine/code/Code_Function.h"

#include <cstring>

namespace vmloop {

namespace {

// The codes of a VMRealStep: into = left op right, and the rest.
enum : uint8_t {
  R_MOVE,  // into = left
  R_ADD,
  R_SUB,
  R_MUL,
  R_DIV,
  R_NEGATE,   // into = -left
  R_COMPARE,  // into = 1 or 0, left compared with right by opcode index
  R_TRUE,     // to where that comparison holds
  R_FALSE,    // to where it does not
  R_NONZERO,  // to where left is not 0
  R_ZERO,     // to where it is
  R_JUMP,
  R_FORM,   // into = the one-real form of built-in index of left
  R_FORMS,  // into = the reals form of built-in index of count reals: left, right, third
  R_RETURN,  // left
  // The same operations and forms returning what they compute.
  R_ADD_RETURN,
  R_SUB_RETURN,
  R_MUL_RETURN,
  R_FORM_RETURN,
  R_FORMS_RETURN,
};

// Where the reals of a run lie: its arguments, its locals, its stack by depth, its constants.
constexpr int32_t kArguments = 3;
constexpr int32_t kLocals = 8;
constexpr int32_t kDepth = 8;
constexpr int32_t kFirstLocal = kArguments;
constexpr int32_t kFirstDepth = kFirstLocal + kLocals;
constexpr int32_t kFirstConstant = kFirstDepth + kDepth;
constexpr int32_t kReals = kFirstConstant + VM_REAL_CONSTANTS;

// What a value on the code's stack is, as its instructions type it: all of them hold reals here.
enum : uint8_t { T_DOUBLE, T_INT, T_BOOL, T_VARIABLE, T_NONE = 0xFF };

uint8_t typeOf(uint8_t vmType) {
  switch (vmType) {
    case VM_TYPE_DOUBLE: return T_DOUBLE;
    case VM_TYPE_INT: return T_INT;
    case VM_TYPE_BOOL: return T_BOOL;
    case VM_TYPE_VARIABLE: return T_VARIABLE;
    default: return T_NONE;
  }
}

// The built-ins whose forms change nothing, so that a run may still give up after calling them.
bool changesNothing(int32_t index, bool reals) {
  const SBuiltInFunction* f = Code_Function_Get(index);
  if (!f) return false;
  if (!reals) return std::strcmp(f->name, "random") != 0;
  for (const char* name : {"min", "max", "min3", "max3", "clamp", "lerp", "point_distance", "point_direction"})
    if (std::strcmp(f->name, name) == 0) return true;
  return false;
}

// A value on the code's stack: the real it is (until it is placed at its depth), or a comparison not made yet.
struct Entry {
  uint8_t type = T_NONE;
  uint8_t real = 0;
  bool compared = false;  // left and right compared by opcode
  uint8_t left = 0, right = 0;
  int32_t opcode = 0;
};

// The state of the code's stack and locals on the ways into an op; where ways join, each value is at its depth.
struct Way {
  bool reached = false;
  int32_t depth = 0;
  Entry stack[kDepth];
  uint32_t stored = 0;
};

class Planner {
 public:
  Planner(const VMProgram* callee, VMRealPlan* plan) : m_ops(callee->ops), m_count(callee->count), m_plan(plan) {}

  bool run() {
    if (m_count > VM_REAL_STEPS) return false;
    Way ways[VM_REAL_STEPS + 1];
    int32_t stepOf[VM_REAL_STEPS + 1];
    ways[0].reached = true;
    for (int32_t i = 0; i < m_count; ++i) {
      stepOf[i] = m_plan->count;
      if (!ways[i].reached) continue;  // after a return or a jump, and no branch's target
      m_way = ways[i];
      m_next = true;
      if (!step(m_ops[i], i, ways)) return false;
      if (m_next && ways[i + 1].reached && !placeAll()) return false;
      if (m_next && !join(ways[i + 1])) return false;
    }
    if (ways[m_count].reached) return false;  // falls off the end
    for (int32_t k = 0; k < m_plan->count; ++k) {
      VMRealStep& s = m_plan->steps[k];
      if (s.code >= R_TRUE && s.code <= R_JUMP) s.to = static_cast<int16_t>(stepOf[s.to]);
    }
    return m_plan->count > 0;
  }

 private:
  static uint8_t at(int32_t depth) { return static_cast<uint8_t>(kFirstDepth + depth); }

  bool join(Way& into) const {
    if (!into.reached) {
      into = m_way;
      return true;
    }
    if (into.depth != m_way.depth) return false;
    for (int32_t k = 0; k < m_way.depth; ++k)
      if (into.stack[k].type != m_way.stack[k].type) return false;
    into.stored &= m_way.stored;
    return true;
  }
  bool emit(uint8_t code, uint8_t into, uint8_t left = 0, uint8_t right = 0, int32_t index = 0) {
    if (m_plan->count >= VM_REAL_STEPS) return false;
    m_plan->steps[m_plan->count++] = VMRealStep{code, 0, into, left, right, 0, 0, index};
    return true;
  }
  bool push(uint8_t type, uint8_t real) {
    if (m_way.depth >= kDepth) return false;
    Entry& e = m_way.stack[m_way.depth++];
    e = Entry{};
    e.type = type;
    e.real = real;
    return true;
  }
  const Entry* top(int32_t k = 0) const { return m_way.depth > k ? &m_way.stack[m_way.depth - 1 - k] : nullptr; }
  uint8_t typeAt(int32_t k) const {
    return m_way.depth > k ? m_way.stack[m_way.depth - 1 - k].type : static_cast<uint8_t>(T_NONE);
  }
  // The value at depth put where it lies at its depth (a comparison made).
  bool place(int32_t depth) {
    Entry& e = m_way.stack[depth];
    if (e.compared) {
      e.compared = false;
      e.real = at(depth);
      return emit(R_COMPARE, e.real, e.left, e.right, e.opcode);
    }
    if (e.real == at(depth)) return true;
    uint8_t from = e.real;
    e.real = at(depth);
    return emit(R_MOVE, e.real, from);
  }
  bool placeAll() {
    for (int32_t k = 0; k < m_way.depth; ++k)
      if (!place(k)) return false;
    return true;
  }
  // A step that may give up: only while nothing has been changed that a run of the call would change again.
  bool mayGiveUp() const { return !m_changed; }

  uint8_t constant(double value) {
    for (int32_t k = 0; k < m_plan->constants; ++k)
      if (std::memcmp(&m_plan->constant[k], &value, sizeof value) == 0) return static_cast<uint8_t>(kFirstConstant + k);
    if (m_plan->constants >= VM_REAL_CONSTANTS) return 0xFF;
    m_plan->constant[m_plan->constants] = value;
    return static_cast<uint8_t>(kFirstConstant + m_plan->constants++);
  }

  bool operation(const VMOp& op) {
    uint8_t right = typeAt(0), left = typeAt(1);
    if (right != typeOf(op.t1) || left != typeOf(op.t2) || right == T_BOOL || left == T_BOOL) return false;
    if (top(0)->compared || top(1)->compared) return false;
    uint8_t l = top(1)->real, r = top(0)->real;
    int32_t depth = m_way.depth - 2;
    if (op.a >= static_cast<int32_t>(VM_SLT) && op.a <= static_cast<int32_t>(VM_SGT)) {
      if (right != T_VARIABLE && left != T_VARIABLE) return false;
      m_way.depth -= 2;
      if (!push(T_BOOL, at(depth))) return false;
      Entry& e = m_way.stack[depth];
      e.compared = true;
      e.left = l;
      e.right = r;
      e.opcode = op.a;
      return true;
    }
    if (right == T_INT && left == T_INT) return false;
    uint8_t code = 0xFF;
    if (op.a == VM_ADD) code = R_ADD;
    if (op.a == VM_SUB) code = R_SUB;
    if (op.a == VM_MUL) code = R_MUL;
    if (op.a == VM_DIV) code = R_DIV;
    if (code == 0xFF || (code == R_DIV && !mayGiveUp())) return false;
    m_way.depth -= 2;
    return push(right == T_VARIABLE || left == T_VARIABLE ? T_VARIABLE : T_DOUBLE, at(depth)) &&
           emit(code, at(depth), l, r);
  }

  bool branch(const VMOp& op, int32_t i, bool truth, Way* ways) {
    if (op.a <= i || op.a >= m_count || typeAt(0) != T_BOOL) return false;
    Entry e = *top();
    --m_way.depth;
    if (!placeAll()) return false;
    bool made = e.compared ? emit(truth ? R_TRUE : R_FALSE, 0, e.left, e.right, e.opcode)
                           : emit(truth ? R_NONZERO : R_ZERO, 0, e.real);
    return made && jumpsTo(op.a, ways);
  }
  bool jumpsTo(int32_t to, Way* ways) {
    ++m_plan->branches;
    m_targets[to] = true;
    m_plan->steps[m_plan->count - 1].to = static_cast<int16_t>(to);  // the op, its step found at the end
    return join(ways[to]);
  }

  bool step(const VMOp& op, int32_t i, Way* ways) {
    switch (VM_UnfusedKind(&op)) {
      case K_NOP:
        return true;
      case K_PUSH_CONST: {
        uint8_t real = op.t1 == VM_TYPE_DOUBLE ? constant(op.x.d)
                       : op.t1 == VM_TYPE_INT  ? constant(static_cast<double>(op.x.i))
                                               : static_cast<uint8_t>(0xFF);
        return real != 0xFF && push(typeOf(op.t1), real);
      }
      case K_PUSH_ARGUMENT:
        if (op.kind == K_ARGUMENT_ALIAS || op.t1 != VM_TYPE_VARIABLE || op.x.i < 0 || op.x.i >= kArguments) return false;
        if (op.x.i >= m_plan->arguments) m_plan->arguments = op.x.i + 1;
        return push(T_VARIABLE, static_cast<uint8_t>(op.x.i));
      case K_PUSH_LOCAL:
        if (op.b < 0 || op.b >= kLocals || !(m_way.stored & (1u << op.b))) return false;
        return push(T_VARIABLE, static_cast<uint8_t>(kFirstLocal + op.b));
      case K_POP_LOCAL: {
        if (op.b < 0 || op.b >= kLocals || typeAt(0) != T_VARIABLE || top()->compared) return false;
        auto local = static_cast<uint8_t>(kFirstLocal + op.b);
        uint8_t from = top()->real;
        --m_way.depth;
        // A value below still read from the local keeps the real it had.
        for (int32_t k = 0; k < m_way.depth; ++k)
          if (!m_way.stack[k].compared && m_way.stack[k].real == local && !place(k)) return false;
        m_way.stored |= 1u << op.b;
        // The step that computed the value at its depth computes it into the local instead.
        VMRealStep* last = m_plan->count > 0 ? &m_plan->steps[m_plan->count - 1] : nullptr;
        if (from == at(m_way.depth) && last && last->into == from && last->code != R_RETURN &&
            (last->code < R_TRUE || last->code > R_JUMP)) {
          last->into = local;
          return true;
        }
        return emit(R_MOVE, local, from);
      }
      case K_POPZ:
        if (m_way.depth < 1) return false;
        --m_way.depth;
        return true;
      case K_CONV:
      case K_CONV_I_V: {
        uint8_t from = typeOf(op.t1), to = typeOf(op.t2);
        bool same = (to == T_VARIABLE && from != T_VARIABLE && from != T_NONE) || (from == T_INT && to == T_DOUBLE);
        if (!same || typeAt(0) != from) return false;
        if (!place(m_way.depth - 1)) return false;
        m_way.stack[m_way.depth - 1].type = to;
        return true;
      }
      case K_BINARY: case K_ADD_VV: case K_ADD_IV: case K_SUB_IV: case K_MUL_IV:
      case K_COMPARE: case K_CMP_VV: case K_CMP_IV:
        return operation(op);
      case K_UNARY: {
        if (op.a != VM_NEG || op.t1 != VM_TYPE_VARIABLE || typeAt(0) != T_VARIABLE || top()->compared) return false;
        uint8_t from = top()->real, into = at(m_way.depth - 1);
        m_way.stack[m_way.depth - 1].real = into;
        return emit(R_NEGATE, into, from);
      }
      case K_CALL_REAL: {
        if (op.b != 1 || typeAt(0) != T_VARIABLE || top()->compared || !Code_Function_RealForm(op.a)) return false;
        if (!changesNothing(op.a, false)) m_changed = true;
        uint8_t from = top()->real, into = at(m_way.depth - 1);
        m_way.stack[m_way.depth - 1].real = into;
        return emit(R_FORM, into, from, 0, op.a);
      }
      case K_CALL_BUILTIN: {
        if (op.kind != K_CALL_BUILTIN && op.kind != K_CALL_REALS_FORM) return false;
        if (op.b < 1 || op.b > 3 || !Code_Function_RealsForm(op.a) || !mayGiveUp()) return false;
        uint8_t reals[3] = {};
        for (int32_t k = 0; k < op.b; ++k) {
          if (typeAt(k) != T_VARIABLE || top(k)->compared) return false;
          reals[k] = top(k)->real;
        }
        if (!changesNothing(op.a, true)) m_changed = true;
        m_way.depth -= op.b;
        uint8_t into = at(m_way.depth);
        if (!push(T_VARIABLE, into) || !emit(R_FORMS, into, reals[0], reals[1], op.a)) return false;
        m_plan->steps[m_plan->count - 1].third = reals[2];
        m_plan->steps[m_plan->count - 1].count = static_cast<uint8_t>(op.b);
        return true;
      }
      case K_BT: return branch(op, i, true, ways);
      case K_BF: return branch(op, i, false, ways);
      case K_B:
        if (op.a <= i || op.a >= m_count || !placeAll() || !emit(R_JUMP, 0)) return false;
        m_next = false;
        return jumpsTo(op.a, ways);
      case K_RET:
        if (op.t1 != VM_TYPE_VARIABLE || m_way.depth != 1 || typeAt(0) != T_VARIABLE || top()->compared) return false;
        m_next = false;
        return returns(i, top()->real);
      default:
        return false;
    }
  }

  // The return of real at op i: the step before it computing real returns it at once where no branch goes
  // to the return.
  bool returns(int32_t i, uint8_t real) {
    VMRealStep* last = m_plan->count > 0 ? &m_plan->steps[m_plan->count - 1] : nullptr;
    if (last && !m_targets[i] && last->into == real && real == at(0)) {
      uint8_t fused = last->code == R_ADD     ? R_ADD_RETURN
                      : last->code == R_SUB   ? R_SUB_RETURN
                      : last->code == R_MUL   ? R_MUL_RETURN
                      : last->code == R_FORM  ? R_FORM_RETURN
                      : last->code == R_FORMS ? R_FORMS_RETURN
                                              : R_RETURN;
      if (fused != R_RETURN) {
        last->code = fused;
        return true;
      }
    }
    return emit(R_RETURN, 0, real);
  }

  bool m_targets[VM_REAL_STEPS + 1] = {};
  const VMOp* m_ops;
  int32_t m_count;
  VMRealPlan* m_plan;
  Way m_way;
  bool m_next = true;
  bool m_changed = false;  // a built-in that changes something was called on some way here
};

}  // namespace

namespace {

// The built-in's form for reals of step s called on the step's values into *out, noted as the built-in
// running; false where it has no such form or the form declines.
[[gnu::always_inline]] inline bool stepRealsForm(const VMRealStep* s, const double* v, const EntryWords& words,
                                                 double* out) {
  BuiltInRealsForm form = (*words.realsForms)[s->index];
  if (!form) return false;
  SValue pushed[3];
  storeRealWhole(&pushed[0], v[s->left]);
  storeRealWhole(&pushed[1], v[s->right]);
  storeRealWhole(&pushed[2], v[s->third]);
  if (!form(out, s->count, pushed)) return false;
  *words.currentBuiltIn = s->index;
  return true;
}

}  // namespace

bool computesRealCallee(VMProgram* callee, int32_t n) {
  if (!callee->realPlanAsked) {
    callee->realPlanAsked = true;
    auto* plan = new VMRealPlan();
    if (callee->ops && Planner(callee, plan).run()) callee->realPlan = plan;
    else delete plan;
  }
  return callee->realPlan && n >= 1 && callee->realPlan->arguments <= n && readsArgumentsInPlace(callee, n);
}

bool realCalleeValue(const VMCallTarget* target, VMSlot* sp, int32_t n, const EntryWords& words) {
  // A callee unfused since (a breakpoint armed in it) has no steps any more: its call runs.
  const VMRealPlan* plan = target->program->realPlan;
  if (!plan || *words.profiling) return false;
  // Plain reals, flags and all, in every argument (one to three).
  uint32_t kinds = sp[0].v.kind | sp[n >> 1].v.kind | sp[n - 1].v.kind;
  if (kinds != KIND_REAL) return false;
  // The branches counted as the callee's own tests count them, none of them one that pumps the messages.
  if ((gVM.branches & 4095u) + static_cast<uint32_t>(plan->branches) >= 4096u) return false;
  double v[kReals];
  v[0] = sp[0].v.value.real;
  if (plan->arguments > 1) v[1] = sp[1].v.value.real;
  if (plan->arguments > 2) v[2] = sp[2].v.value.real;
  // The constants, most often one or two.
  if (plan->constants <= 2) std::memcpy(v + kFirstConstant, plan->constant, 2 * sizeof(double));
  else std::memcpy(v + kFirstConstant, plan->constant, sizeof plan->constant);
  uint32_t branches = 0;
  double r;
  const VMRealStep* steps = plan->steps;
  const VMRealStep* s = steps;
  // Each step goes straight to the next one's label (in the order of the codes).
  static const void* const labels[] = {&&move, &&add, &&sub, &&mul, &&divide, &&negate, &&compare, &&holds,
                                       &&holdsNot, &&nonzero, &&zero, &&jump, &&form, &&forms, &&returns,
                                       &&addReturn, &&subReturn, &&mulReturn, &&formReturn, &&formsReturn};
#define NEXT_STEP() goto* labels[(++s)->code]
#define JUMP_STEP() goto* labels[(s = steps + s->to)->code]
  goto* labels[s->code];
move:
  v[s->into] = v[s->left];
  NEXT_STEP();
add:
  v[s->into] = v[s->left] + v[s->right];
  NEXT_STEP();
sub:
  v[s->into] = v[s->left] - v[s->right];
  NEXT_STEP();
mul:
  v[s->into] = v[s->left] * v[s->right];
  NEXT_STEP();
divide:
  if (!realArithmetic(VM_DIV, v[s->left], v[s->right], &v[s->into])) return false;
  NEXT_STEP();
negate:
  v[s->into] = -v[s->left];
  NEXT_STEP();
compare:
  v[s->into] = compareReal(static_cast<uint32_t>(s->index), v[s->left] - v[s->right]) ? 1.0 : 0.0;
  NEXT_STEP();
holds:
  ++branches;
  if (compareReal(static_cast<uint32_t>(s->index), v[s->left] - v[s->right])) JUMP_STEP();
  NEXT_STEP();
holdsNot:
  ++branches;
  if (!compareReal(static_cast<uint32_t>(s->index), v[s->left] - v[s->right])) JUMP_STEP();
  NEXT_STEP();
nonzero:
  ++branches;
  if (v[s->left] != 0) JUMP_STEP();
  NEXT_STEP();
zero:
  ++branches;
  if (v[s->left] == 0) JUMP_STEP();
  NEXT_STEP();
jump:
  ++branches;
  JUMP_STEP();
form: {
  BuiltInRealForm form = (*words.realForms)[s->index];
  if (!form) return false;
  v[s->into] = form(v[s->left]);
  *words.currentBuiltIn = s->index;
  NEXT_STEP();
}
forms:
  if (!stepRealsForm(s, v, words, &v[s->into])) return false;
  NEXT_STEP();
addReturn:
  r = v[s->left] + v[s->right];
  goto done;
subReturn:
  r = v[s->left] - v[s->right];
  goto done;
mulReturn:
  r = v[s->left] * v[s->right];
  goto done;
formReturn: {
  BuiltInRealForm form = (*words.realForms)[s->index];
  if (!form) return false;
  r = form(v[s->left]);
  *words.currentBuiltIn = s->index;
  goto done;
}
formsReturn:
  if (!stepRealsForm(s, v, words, &r)) return false;
  goto done;
returns:
  r = v[s->left];
done: {
#undef NEXT_STEP
#undef JUMP_STEP
  gVM.branches += branches;
  SValue* to = &sp[n - 1].v;
  uint32_t extra = sp[0].v.extra;
  to->value.real = r;
  to->extra = extra;
  to->kind = KIND_REAL;
  return true;
}
}

}  // namespace vmloop
