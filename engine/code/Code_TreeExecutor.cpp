/*
 * Runs a parse tree directly, without translating it first. Code_TreeExecute builds a TreeRun on
 * the stack, which holds the current self and other, the locals and the caller's result value.
 * Statement methods return a status code that travels up through the nested statements until a
 * loop, a switch or the end of the run takes it; expression methods fill an SValue and return kOk
 * or kError. A variable access is first resolved into a Target and then read or written by scope.
 * The script depth counter is shared by nested runs.
 */
#include "engine/code/Code_TreeExecutor.h"

#include <cfloat>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/ValueTreeOps.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Tokenizer.h"
#include "engine/code/Code_Tree.h"
#include "engine/code/VM_Entry.h"
#include "engine/code/Extension.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/code/Script.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/VarStore/Variable_Hooks.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/Profiler/Profiler.h"

namespace {

// Statement status codes.
constexpr int32_t kOk = 0;
constexpr int32_t kError = -1;
constexpr int32_t kExit = -2;  // also after "return"
constexpr int32_t kBreak = -3;
constexpr int32_t kContinue = -4;

constexpr int32_t kMaxArguments = 16;
// Script calls made by the tree executor that may be open at once, so that endless recursion in game
// code ends with an error instead of overflowing the stack.
constexpr int32_t kMaxScriptDepth = 1000;
// Kept outside TreeRun because a called script may run as a tree with a TreeRun of its own.
int32_t gScriptDepth = 0;

// Where a variable access goes: a scope code, an object index or an instance id, and the element
// (-1 for the whole value).
struct Target {
  int32_t scope;
  int32_t element;
};

// With the game option set, a read that fails gives real 0 without an error (the opposite of what
// the option means to the variable lists).
bool failedReadsGiveZero() { return Option_Word(kOptUninitialisedAreErrors) != 0; }

// A real used as a loop condition is false below 0.5 once converted to single precision.
bool belowHalfAsFloat(double x) {
  // NaN counts as true here, so a while loop goes on with it. The range tests come before the cast
  // because converting a double outside the float range is undefined.
  if (x != x) return false;
  if (x >= static_cast<double>(FLT_MAX)) return false;
  if (x <= -static_cast<double>(FLT_MAX)) return true;
  // The cast rounds first: 0.49999999999 becomes 0.5f and counts as true, while 0.4999 stays below
  // and counts as false.
  return static_cast<float>(x) < 0.5f;
}

bool isReal(const SValue* v) { return Value_Kind(v) == KIND_REAL; }

// Releases a value that owns memory; any other value is about to be overwritten as it is.
inline void release(SValue* v) {
  uint32_t kind = Value_Kind(v);
  if (kind == KIND_STRING || kind == KIND_ARRAY) Value_Free(v);
}

// Stores a string value without text in place of an empty text.
void dropEmptyText(SValue* v) {
  if (Value_Kind(v) == KIND_STRING && v->value.text && !v->value.text[0]) {
    MEM_FREE(v->value.text);
    v->value.text = nullptr;
  }
}

// Switch labels match values of the same kind: reals of the same number, strings of the same bytes (a
// string without text reads as the empty text).
bool labelMatches(const SValue* value, const SValue* label) {
  if (Value_Kind(value) != Value_Kind(label)) return false;
  // Numbers compare exactly, without a tolerance: a value of 0.1 + 0.2 does not match a label of
  // 0.3, and NaN matches no label.
  if (isReal(value)) return value->value.real == label->value.real;
  if (Value_Kind(value) != KIND_STRING) return false;
  const char* a = value->value.text ? value->value.text : "";
  const char* b = label->value.text ? label->value.text : "";
  return std::strcmp(a, b) == 0;
}

// The binary operator of a compound assignment.
int32_t operatorOfAssignment(int32_t op) {
  switch (op) {
    case TOKEN_PLUS_ASSIGN: return VALUE_OP_PLUS;
    case TOKEN_MINUS_ASSIGN: return VALUE_OP_MINUS;
    case TOKEN_TIMES_ASSIGN: return VALUE_OP_TIMES;
    case TOKEN_DIVIDE_ASSIGN: return VALUE_OP_DIVIDE;
    case TOKEN_OR_ASSIGN: return VALUE_OP_BIT_OR;
    case TOKEN_AND_ASSIGN: return VALUE_OP_BIT_AND;
    default: return VALUE_OP_BIT_XOR;
  }
}

// The instances a `with` visits, collected before the first visit so that the body may create and
// destroy instances freely; each is checked again when its turn comes.
struct InstanceList {
  CInstance** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  InstanceList() = default;
  InstanceList(const InstanceList&) = delete;
  InstanceList& operator=(const InstanceList&) = delete;
  ~InstanceList() { MEM_FREE(items); }

  void Push(CInstance* instance) {
    if (count == capacity) {
      capacity = capacity ? capacity * 2 : 16;
      MemoryManager::ResizeRef(items, sizeof(CInstance*) * static_cast<size_t>(capacity), __FILE__, __LINE__);
    }
    items[count++] = instance;
  }
  static bool Collect(CInstance* instance, void* context) {
    static_cast<InstanceList*>(context)->Push(instance);
    return true;
  }
};

bool isLive(const CInstance* instance) {
  const SVariableHooks& world = Variable_Hooks();
  return instance && !world.isDestroyed(instance) && !world.isDeactivated(instance);
}

// The state of one tree run: {self, other, locals, code} and the result value.
class TreeRun {
 public:
  TreeRun(CCode* code, CInstance* self, CInstance* other, SValue* result)
      : m_code(code), m_self(self), m_other(other), m_result(result) {}
  ~TreeRun() { delete m_locals; }
  TreeRun(const TreeRun&) = delete;
  TreeRun& operator=(const TreeRun&) = delete;

  // An empty program succeeds and leaves the result as the caller passed it. Any other root must
  // be a block, so even a single statement has to arrive wrapped in one.
  int32_t Program(const STreeNode* root) {
    if (root->kind == NODE_EMPTY_PROGRAM) return kOk;
    if (root->kind != NODE_BLOCK) return fail(root, "This is not a program.");
    return statements(root, 0);
  }

  // Computes an expression into out, whose old content is released first, so out must be
  // initialised and must not be a value the expression still needs. After kError out may hold a
  // partial value, such as the left operand, which the caller has to release.
  int32_t Evaluate(const STreeNode* node, SValue* out) {
    release(out);
    switch (node->kind) {
      case NODE_CONSTANT:
        if (Value_Kind(&node->value) == KIND_STRING && (!node->value.value.text || !node->value.value.text[0]))
          Value_SetStringOwned(out, nullptr);
        else
          Value_Copy(out, &node->value);
        return kOk;
      case NODE_CALL:
        return call(node, out);
      case NODE_VARIABLE:
      case NODE_VARIABLE_SCOPED:
        return readNode(node, out);
      case NODE_UNARY: {
        if (node->count < 1 || Evaluate(&node->children[0], out) != kOk) return kError;
        return Code_Operator_Unary(m_code, node->position, node->id, out) ? kOk : kError;
      }
      case NODE_BINARY: {
        // The left operand is built in out and the result replaces it there. The right operand is
        // evaluated whenever the left one succeeds, whatever the operator, so there is no
        // short-circuit and its side effects take place.
        if (node->count < 2 || Evaluate(&node->children[0], out) != kOk) return kError;
        SValue right{};
        int32_t status = evaluateTemporary(&node->children[1], &right);
        if (status == kOk && !Code_Operator_Binary(m_code, node->children[1].position, node->id, out, &right))
          status = kError;
        Value_Free(&right);
        return status;
      }
      default:
        return fail(node, "(Sub-)expression expected.");
    }
  }

 private:
  int32_t fail(const STreeNode* node, const char* message) {
    Error_Compile(m_code, node->position, message);
    return kError;
  }

  // Evaluates into a temporary of the caller, which is left released when the evaluation fails.
  int32_t evaluateTemporary(const STreeNode* node, SValue* out) {
    int32_t status = Evaluate(node, out);
    if (status != kOk) Value_Free(out);
    return status;
  }

  // Runs the node's children from first on; the result is freed before each.
  int32_t statements(const STreeNode* node, int32_t first) {
    for (int32_t i = first; i < node->count; ++i) {
      Value_Free(m_result);
      int32_t status = statement(&node->children[i]);
      // Any status but kOk ends the block at once, so break, continue and exit reach the enclosing
      // loop, switch or run without further statements.
      if (status != kOk) return status;
    }
    return kOk;
  }

  int32_t statement(const STreeNode* node) {
    switch (node->kind) {
      case NODE_CALL: return call(node, m_result);
      case NODE_IF: return ifStatement(node);
      case NODE_WHILE: return whileStatement(node);
      case NODE_DO: return doStatement(node);
      case NODE_FOR: return forStatement(node);
      case NODE_REPEAT: return repeatStatement(node);
      case NODE_WITH: return withStatement(node);
      case NODE_SWITCH: return switchStatement(node);
      case NODE_EXIT: return kExit;
      // The returned value goes straight into m_result, and kExit makes each enclosing statement
      // return without touching it again, so it is still there when the run ends.
      case NODE_RETURN: return Evaluate(&node->children[0], m_result) == kOk ? kExit : kError;
      case NODE_BREAK: return kBreak;
      case NODE_CONTINUE: return kContinue;
      // switchStatement skips its own labels, so a label arrives here only when it stands
      // elsewhere, for instance inside a block nested in a switch body.
      case NODE_CASE:
      case NODE_CASE_CONSTANT: return fail(node, "Case statement only allowed inside switch statement.");
      case NODE_DEFAULT: return fail(node, "Default statement only allowed inside switch statement.");
      case NODE_VAR: return kOk;
      case NODE_GLOBALVAR:
        for (int32_t i = 0; i < node->count; ++i) Variable_DeclareGlobal(node->children[i].id);
        return kOk;
      case NODE_ASSIGN: return assignment(node);
      case NODE_BLOCK: return statements(node, 0);
      default: return fail(node, "Statement expected.");
    }
  }

  // Evaluates a condition into the result; false (after an error with the message) when not a real.
  bool condition(const STreeNode* node, const char* message, double* out) {
    if (Evaluate(node, m_result) != kOk) return false;
    if (!isReal(m_result)) {
      fail(node, message);
      return false;
    }
    *out = m_result->value.real;
    return true;
  }

  int32_t ifStatement(const STreeNode* node) {
    double x = 0;
    if (!condition(&node->children[0], "Expression expected", &x)) return kError;
    // The test is strict and on the double, unlike the one in the loops: exactly 0.5 takes the
    // else path here but keeps a while loop running. NaN also takes the else path.
    if (x > 0.5) return statement(&node->children[1]);
    return node->count > 2 ? statement(&node->children[2]) : kOk;
  }

  int32_t whileStatement(const STreeNode* node) {
    for (;;) {
      double x = 0;
      if (!condition(&node->children[0], "bool expression expected", &x)) return kError;
      if (belowHalfAsFloat(x)) return kOk;
      Value_Free(m_result);
      int32_t status = statement(&node->children[1]);
      // Break is used up here and continue moves on to the next test; exit and errors pass on to
      // the caller.
      if (status == kBreak) return kOk;
      if (status != kOk && status != kContinue) return status;
    }
  }

  int32_t doStatement(const STreeNode* node) {
    for (;;) {
      int32_t status = statement(&node->children[0]);
      if (status == kBreak) return kOk;
      if (status != kOk && status != kContinue) return status;
      double x = 0;
      if (!condition(&node->children[1], "bool expression expected", &x)) return kError;
      // The condition works as an until: the loop ends once it is true. A continue in the body
      // still reaches this test.
      if (!belowHalfAsFloat(x)) return kOk;
    }
  }

  int32_t forStatement(const STreeNode* node) {
    int32_t status = statement(&node->children[0]);
    while (status == kOk) {
      double x = 0;
      if (!condition(&node->children[1], "Expression expected", &x)) return kError;
      if (belowHalfAsFloat(x)) return kOk;
      Value_Free(m_result);
      // The body is child 3 and runs before the step, which is child 2. Continue still runs the
      // step, since only break, exit and errors leave early.
      status = statement(&node->children[3]);
      if (status == kBreak) return kOk;
      if (status != kOk && status != kContinue) return status;
      status = statement(&node->children[2]);
    }
    return status;
  }

  int32_t repeatStatement(const STreeNode* node) {
    double x = 0;
    if (!condition(&node->children[0], "Repeat count must be a number", &x)) return kError;
    // The count is evaluated and rounded once, so the body cannot change it by altering variables;
    // zero or a negative count runs nothing.
    int32_t rounds = Convert_RoundToInt32(x);
    for (int32_t i = 0; i < rounds; ++i) {
      Value_Free(m_result);
      int32_t status = statement(&node->children[1]);
      if (status == kBreak) return kOk;
      if (status != kOk && status != kContinue) return status;
    }
    return kOk;
  }

  // Runs the body for each selected instance in turn, with other set to the self outside: if A
  // runs a with over B, the body sees self B and other A. Targets from SCOPE_INSTANCE_BASE up are
  // instance ids, lower ones from 0 up are object indices, and negative ones are scope codes.
  int32_t withStatement(const STreeNode* node) {
    SValue value{};
    if (evaluateTemporary(&node->children[0], &value) != kOk) return kError;
    bool real = isReal(&value);
    double x = value.value.real;
    Value_Free(&value);
    if (!real) return fail(&node->children[0], "Object id expected");
    int32_t target = Convert_RoundToInt32(x);
    const SVariableHooks& world = Variable_Hooks();
    InstanceList list;
    if (target >= SCOPE_INSTANCE_BASE) {
      CInstance* instance = world.findInstance(target);
      if (isLive(instance)) list.Push(instance);
    } else if (target >= 0) {
      if (CObject* object = world.findObject(target)) world.forEachOfObject(object, InstanceList::Collect, &list);
    } else if (target == SCOPE_ALL) {
      world.forEachActive(InstanceList::Collect, &list);
    } else if (target == SCOPE_OTHER) {
      list.Push(m_other);
    } else if (target == SCOPE_NOONE) {
      return kOk;
    } else if (target == SCOPE_GLOBAL) {
      return fail(&node->children[0], "Cannot use global in with statement.");
    } else if (target == SCOPE_LOCAL) {
      return fail(&node->children[0], "Cannot use local in with statement.");
    } else {
      list.Push(m_self);
    }
    // Instances found by id, by object or through SCOPE_ALL are checked again before each visit,
    // as an earlier body may have destroyed or deactivated them. Self and other are visited
    // without that check.
    bool walked = target >= 0 || target == SCOPE_ALL;
    CInstance* savedSelf = m_self;
    CInstance* savedOther = m_other;
    int32_t status = kOk;
    for (int32_t i = 0; i < list.count; ++i) {
      if (walked && !isLive(list.items[i])) continue;
      m_self = list.items[i];
      m_other = savedSelf;
      Value_Free(m_result);
      status = statement(&node->children[1]);
      // Self and other are restored before the status is looked at, so each way out of the loop
      // leaves the run with its own instances. Break ends the whole walk, not just one visit.
      m_self = savedSelf;
      m_other = savedOther;
      if (status == kBreak) return kOk;
      if (status != kOk && status != kContinue) return status;
    }
    // If the last visit ended in continue, the status is still kContinue and must not reach an
    // enclosing loop.
    return status == kContinue ? kOk : status;
  }

  // Works in two passes: the first finds the child to start at, the second runs the statements
  // from there on and skips labels, so cases fall through. With labels 1, 2, 3 and the value 2,
  // the statements after label 2 and after label 3 both run unless a break comes between.
  int32_t switchStatement(const STreeNode* node) {
    SValue value{};
    if (evaluateTemporary(&node->children[0], &value) != kOk) return kError;
    int32_t start = -1;
    for (int32_t i = 1; i < node->count && start < 0; ++i) {
      const STreeNode* label = &node->children[i];
      if (label->kind == NODE_CASE) {
        SValue test{};
        int32_t status = evaluateTemporary(&label->children[0], &test);
        bool match = status == kOk && labelMatches(&value, &test);
        Value_Free(&test);
        if (status != kOk) {
          Value_Free(&value);
          return kError;
        }
        if (match) start = i;
      } else if (label->kind == NODE_CASE_CONSTANT) {
        if (labelMatches(&value, &label->children[0].value)) start = i;
      } else if (label->kind == NODE_DEFAULT) {
        start = i;
      }
    }
    Value_Free(&value);
    if (start < 0) return kOk;
    for (int32_t i = start; i < node->count; ++i) {
      int32_t kind = node->children[i].kind;
      if (kind == NODE_CASE || kind == NODE_CASE_CONSTANT || kind == NODE_DEFAULT) continue;
      Value_Free(m_result);
      int32_t status = statement(&node->children[i]);
      if (status == kBreak) return kOk;
      // Continue is not used up here, so it goes on to the loop around the switch.
      if (status != kOk) return status;
    }
    return kOk;
  }

  // Evaluates the arguments from left to right and stops at the first failure. args starts zeroed,
  // so the loop that frees it can also cover entries that were never filled.
  int32_t call(const STreeNode* node, SValue* out) {
    SValue args[kMaxArguments] = {};
    int32_t argc = node->count < kMaxArguments ? node->count : kMaxArguments;
    int32_t status = kOk;
    for (int32_t i = 0; i < argc && status == kOk; ++i) status = Evaluate(&node->children[i], &args[i]);
    if (status == kOk) status = callFunction(node, argc, args, out);
    for (SValue& arg : args) Value_Free(&arg);
    return status;
  }

  // The range of id picks the callee: below FUNCTION_SCRIPT_BASE a built-in, below
  // FUNCTION_EXTENSION_BASE a script, from there on an extension function. The base is subtracted
  // from the last two to get their own index. out starts as real 0, which is also what a built-in
  // id without a function gives, with no error.
  int32_t callFunction(const STreeNode* node, int32_t argc, SValue* args, SValue* out) {
    int32_t id = node->id;
    Value_Free(out);
    Value_SetReal(out, 0.0);
    if (id < FUNCTION_SCRIPT_BASE) {
      SBuiltInFunction* entry = Code_Function_Get(id);
      if (!entry || !entry->fn) return kOk;
      ++entry->callCount;
      VM_SetCurrentBuiltInName(entry->name);
      if (ProfilerActive()) {
        CProfiler::Enter(kProfileBuiltIn, id);
        entry->fn(*out, m_self, m_other, argc, args);
        // The profiler is asked again, so Leave is skipped if profiling stopped during the call.
        if (ProfilerActive()) CProfiler::Leave();
      } else {
        entry->fn(*out, m_self, m_other, argc, args);
      }
      return kOk;
    }
    if (id < FUNCTION_EXTENSION_BASE) {
      // The test comes before the counter is raised, so 1000 calls may be open and the next one
      // fails. The counter and the argument count are put back after a failed script too.
      if (gScriptDepth >= kMaxScriptDepth) return fail(node, "Script calls nested too deeply.");
      SArgumentList list{argc, args};
      ++gScriptDepth;
      int32_t savedCount = Code_GetArgumentCount();  // argument_count belongs to the running script
      Code_SetArgumentCount(argc);
      bool ok = Script_Execute(id - FUNCTION_SCRIPT_BASE, m_self, m_other, argc, out, &list);
      Code_SetArgumentCount(savedCount);
      --gScriptDepth;
      return ok ? kOk : kError;
    }
    SArgumentList list{argc, args};
    return Extension_Call(id - FUNCTION_EXTENSION_BASE, m_self, m_other, argc, &list, out) ? kOk : kError;
  }

  // An array index: a real, rounded, from 0 to 31999.
  int32_t arrayIndex(const STreeNode* node, int32_t* out) {
    SValue value{};
    if (evaluateTemporary(node, &value) != kOk) return kError;
    bool real = isReal(&value);
    double x = value.value.real;
    Value_Free(&value);
    if (!real) return fail(node, "Wrong type of array index");
    *out = Convert_RoundToInt32(x);
    if (*out < 0) return fail(node, "Negative array index");
    if (*out >= VALUE_ARRAY_ROW_STRIDE) return fail(node, "Array index >= 32000");
    return kOk;
  }

  // Works out where an access goes before anything is read or written. A scoped node has its scope
  // ready and addresses the whole value; otherwise the scope expression, row and column are
  // evaluated in that order.
  int32_t target(const STreeNode* node, Target* out) {
    out->element = VALUE_WHOLE;
    if (node->kind == NODE_VARIABLE_SCOPED) {
      out->scope = node->scope;
      return kOk;
    }
    SValue scope{};
    if (evaluateTemporary(&node->children[0], &scope) != kOk) return kError;
    bool real = isReal(&scope);
    double x = scope.value.real;
    Value_Free(&scope);
    if (!real) return fail(&node->children[0], "Wrong type of variable index");
    out->scope = Convert_RoundToInt32(x);
    if (node->count < 2) return kOk;
    int32_t row = 0;
    if (arrayIndex(&node->children[1], &row) != kOk) return kError;
    out->element = row;
    if (node->count < 3) return kOk;
    int32_t column = 0;
    if (arrayIndex(&node->children[2], &column) != kOk) return kError;
    // Row and column share one number: [2, 5] becomes 2 * 32000 + 5 = 64005. The bounds in
    // arrayIndex keep a column from spilling into the next row and the largest element,
    // 1023999999, within int32_t. A single index i addresses the same element as [0, i].
    out->element = row * VALUE_ARRAY_ROW_STRIDE + column;
    return kOk;
  }

  // A read with the element handed to the routine of the scope.
  bool readFrom(int32_t scope, int32_t id, int32_t element, SValue* out) {
    switch (scope) {
      case SCOPE_LOCAL:
        // The local list appears with the first local write, so before that each local read fails.
        return m_locals && m_locals->Read(id, element, out);
      case SCOPE_GLOBALVAR:
        // A name declared global goes to the globals, any other to self; write makes the same
        // choice, and the two must stay in step.
        if (Variable_IsGlobalVar(id)) return Variable_ReadGlobal(id, element, out);
        return Variable_ReadInstance(m_self, id, element, out);
      case SCOPE_GLOBAL:
        return Variable_ReadGlobal(id, element, out);
      case SCOPE_NOONE:
        return false;
      case SCOPE_OTHER:
        return Variable_ReadInstance(m_other, id, element, out);
      case SCOPE_SELF:
        return Variable_ReadInstance(m_self, id, element, out);
      default:
        return Variable_ReadScoped(scope, id, element, out);
    }
  }

  // A user variable's element is taken from its whole value, so that indexing a value that is not an
  // array fails like an index out of bounds; built-in variables take the element themselves.
  bool readVariable(const Target& t, int32_t id, SValue* out) {
    if (t.element == VALUE_WHOLE || id < VARIABLE_LIST_MIN_ID) return readFrom(t.scope, id, t.element, out);
    SValue whole{};
    bool ok = readFrom(t.scope, id, VALUE_WHOLE, &whole) && Value_Kind(&whole) == KIND_ARRAY &&
              Value_ReadElement(out, &whole, t.element);
    Value_Free(&whole);
    return ok;
  }

  // Reports the failed read of a variable; with the game option set, the value is real 0 instead.
  int32_t failedRead(const STreeNode* node, int32_t id, const Target& t, SValue* out) {
    Value_Free(out);
    Value_SetReal(out, 0.0);
    if (failedReadsGiveZero()) return kOk;
    char* message = ConcatStrings(nullptr, "Unknown variable ", Code_Variable_GetName(id),
                                  t.element != VALUE_WHOLE ? " or array index out of bounds" : nullptr);
    fail(node, message);
    MEM_FREE(message);
    return kError;
  }

  int32_t readNode(const STreeNode* node, SValue* out) {
    Target t{};
    if (target(node, &t) != kOk) return kError;
    if (readVariable(t, node->id, out)) return kOk;
    return failedRead(node, node->id, t, out);
  }

  bool write(const Target& t, int32_t id, SValue* value) {
    switch (t.scope) {
      case SCOPE_LOCAL:
        if (!m_locals) m_locals = new CVariableList();
        m_locals->Write(id, t.element, value);
        return true;
      case SCOPE_GLOBALVAR:
        if (!Variable_IsGlobalVar(id)) return Variable_WriteInstance(m_self, id, t.element, value);
        Variable_WriteGlobal(id, t.element, value);
        return true;
      case SCOPE_GLOBAL:
        Variable_WriteGlobal(id, t.element, value);
        return true;
      case SCOPE_OTHER:
        return Variable_WriteInstance(m_other, id, t.element, value);
      case SCOPE_SELF:
        return Variable_WriteInstance(m_self, id, t.element, value);
      case SCOPE_NOONE:
        return false;
      default:
        return Variable_WriteScoped(t.scope, id, t.element, value);
    }
  }

  // The value of a user variable held in the locals or in self's variable list; null otherwise.
  SValue* listSlot(const Target& t, int32_t id) {
    // Built-in variables have ids below VARIABLE_LIST_MIN_ID and take the ordinary read and write
    // path.
    if (id < VARIABLE_LIST_MIN_ID) return nullptr;
    CVariableList* list = nullptr;
    if (t.scope == SCOPE_LOCAL) list = m_locals;
    else if (t.scope == SCOPE_SELF && m_self) list = Variable_Hooks().variableList(m_self);
    SVariableNode* found = list ? list->Find(id) : nullptr;
    return found ? &found->value : nullptr;
  }

  int32_t assignment(const STreeNode* node) {
    const STreeNode* variable = &node->children[0];
    Target t{};
    // The target, with its index expressions, is worked out before the right side: in a[f()] =
    // g(), f runs first.
    if (target(variable, &t) != kOk) return kError;
    SValue value{};
    if (evaluateTemporary(&node->children[1], &value) != kOk) return kError;
    // The slot is looked up only after the right side has been evaluated, because that may run
    // scripts that change the variable list.
    if (node->id == TOKEN_PLUS_ASSIGN && t.element == VALUE_WHOLE && Value_Kind(&value) == KIND_STRING) {
      // Appending to a string variable of a list works on the variable itself, so that building a text
      // piece by piece costs the new piece, not a copy of the whole text each time.
      if (SValue* slot = listSlot(t, variable->id); slot && Value_Kind(slot) == KIND_STRING) {
        bool ok = Code_Operator_Binary(m_code, node->position, VALUE_OP_PLUS, slot, &value);
        Value_Free(&value);
        return ok ? kOk : kError;
      }
    }
    if (node->id != TOKEN_ASSIGN) {
      // Compound forms read the current value after the right side is evaluated and use it as the
      // left operand: x -= 3 with x at 10 gives 10 - 3 = 7.
      SValue current{};
      if (!readVariable(t, variable->id, &current)) {
        Value_Free(&value);
        return failedRead(variable, variable->id, t, &current);
      }
      bool ok = Code_Operator_Binary(m_code, node->position, operatorOfAssignment(node->id), &current, &value);
      Value_Free(&value);
      // This hands ownership from current to value, so current is not released itself and freeing
      // value is enough.
      value = current;
      if (!ok) {
        Value_Free(&value);
        return kError;
      }
    }
    dropEmptyText(&value);
    bool ok = write(t, variable->id, &value);
    Value_Free(&value);
    return ok ? kOk : fail(node, "Cannot assign to the variable");
  }

  CCode* m_code;
  CInstance* m_self;
  CInstance* m_other;
  SValue* m_result;
  CVariableList* m_locals = nullptr;
};

}  // namespace

bool Code_TreeExecute(CCode* code, CInstance* self, CInstance* other, SValue* result) {
  if (!code || !result) return false;
  TreeRun run(code, self, other, result);
  int32_t status = code->kind == CODE_KIND_EXPRESSION ? run.Evaluate(&code->tree, result) : run.Program(&code->tree);
  // Any status but kError counts as success, so a run ended by exit or return gives true.
  return status != kError;
}
