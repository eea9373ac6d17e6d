/*
 * Turns a parsed syntax tree into words of bytecode, with a second buffer that maps code offsets
 * to text offsets. Statements and expressions walk the tree recursively and append instructions
 * through emitOp, while m_types mirrors the kinds of the values that the code will have on the
 * stack when it runs. That mirror decides which conversions are emitted and how many values a jump
 * has to drop, so pushType and popType must keep step with the instructions. Jumps go through
 * labels: a branch to a place not reached yet is noted and patched once its label is placed.
 * Finish comes last, for it hands both buffers to the caller.
 */
#include "engine/code/Code_Generator.h"

#include <cmath>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/code/Code_Bytecode.h"
#include "engine/code/Code_Tokenizer.h"
#include "engine/code/Code_Tree.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Slot sizes that choose nothing any more but are kept for the type stack's "larger" rule of
// compound operators: d and l 8, v 16, the others 4.
bool isComparison(int32_t op) {
  // A plain = inside an expression is a comparison too, so it counts here. The range test relies
  // on the comparison tokens standing side by side in the token enumeration.
  return op == TOKEN_ASSIGN || (op >= TOKEN_LESS && op <= TOKEN_GREATER);
}

// Logical and bitwise operators share an opcode: the operand types set by binary (bool or int)
// tell them apart. A token without a case of its own comes out as a right shift, so a new operator
// needs a row here.
uint32_t opcodeOf(int32_t op) {
  switch (op) {
    case TOKEN_ASSIGN:
    case TOKEN_EQUAL: return VM_SEQ;
    case TOKEN_LESS: return VM_SLT;
    case TOKEN_LESS_EQUAL: return VM_SLE;
    case TOKEN_NOT_EQUAL: return VM_SNE;
    case TOKEN_GREATER_EQUAL: return VM_SGE;
    case TOKEN_GREATER: return VM_SGT;
    case TOKEN_AND:
    case TOKEN_BIT_AND: return VM_AND;
    case TOKEN_OR:
    case TOKEN_BIT_OR: return VM_OR;
    case TOKEN_XOR:
    case TOKEN_BIT_XOR: return VM_XOR;
    case TOKEN_PLUS: return VM_ADD;
    case TOKEN_MINUS: return VM_SUB;
    case TOKEN_TIMES: return VM_MUL;
    case TOKEN_DIVIDE: return VM_DIV;
    case TOKEN_DIV: return VM_REM;
    case TOKEN_MOD: return VM_MOD;
    case TOKEN_SHIFT_LEFT: return VM_SHL;
    default: return VM_SHR;
  }
}

bool isLogical(int32_t op) { return op == TOKEN_AND || op == TOKEN_OR || op == TOKEN_XOR; }
bool isArithmetic(int32_t op) {
  return op == TOKEN_PLUS || op == TOKEN_MINUS || op == TOKEN_TIMES || op == TOKEN_DIVIDE || op == TOKEN_DIV ||
         op == TOKEN_MOD;
}
bool isBitwise(int32_t op) {
  return op == TOKEN_BIT_OR || op == TOKEN_BIT_AND || op == TOKEN_BIT_XOR || op == TOKEN_SHIFT_LEFT ||
         op == TOKEN_SHIFT_RIGHT;
}

// switchStatement pairs labels with clauses by order, so this must accept the same node kinds as
// its first pass.
bool isLabel(const STreeNode* node) {
  return node->kind == NODE_CASE || node->kind == NODE_CASE_CONSTANT || node->kind == NODE_DEFAULT;
}

}  // namespace

// The capacity is in bytes. Zero or less becomes 4, so there is room for one word and something to
// double later.
VMWriteBuffer::VMWriteBuffer(int32_t capacity)
    : VMBuffer(static_cast<uint32_t*>(MEM_ALLOC(capacity > 0 ? static_cast<size_t>(capacity) : 4)),
               capacity > 0 ? capacity : 4, true) {}

// Makes room for that many more bytes by doubling: a full buffer of 64 bytes asked for 4 more
// becomes 128. The block moves when it grows, so a pointer or reference into data must not be held
// across an emit.
void VMWriteBuffer::Reserve(int32_t bytes) {
  if (size - position >= bytes) return;
  int32_t capacity = size > 0 ? size : 4;
  while (capacity - position < bytes) capacity *= 2;
  auto* block = static_cast<uint32_t*>(MEM_ALLOC(static_cast<size_t>(capacity)));
  // Just the bytes up to position have been written; the rest of the old block holds nothing worth
  // copying.
  std::memcpy(block, data, static_cast<size_t>(position));
  MEM_FREE(data);
  data = block;
  size = capacity;
}

void VMWriteBuffer::Emit(uint32_t word) {
  Reserve(4);
  // position counts bytes while data is indexed in words, so position must stay a multiple of 4.
  data[position / 4] = word;
  position += 4;
}

void VMWriteBuffer::EmitDouble(double value) {
  uint32_t words[2];
  // Copies the bits unchanged, in the machine's own word order; the two words have to be joined
  // again in that same order when read.
  std::memcpy(words, &value, 8);
  Emit(words[0]);
  Emit(words[1]);
}

void VMWriteBuffer::EmitInt(int32_t value) { Emit(static_cast<uint32_t>(value)); }

void VMWriteBuffer::EmitLong(int64_t value) {
  uint32_t words[2];
  std::memcpy(words, &value, 8);
  Emit(words[0]);
  Emit(words[1]);
}

// Gives the text's index in this buffer's string list, which the push instruction carries instead
// of the text. The list grows by 16 places whenever the count reaches a multiple of 16 (0, 16,
// 32), and equal texts are not merged.
int32_t VMWriteBuffer::AddString(const char* text) {
  if (stringCount % 16 == 0)
    MemoryManager::ResizeRef(strings, sizeof(char*) * static_cast<size_t>(stringCount + 16), __FILE__, __LINE__);
  strings[stringCount] = String_Duplicate(text);
  return stringCount++;
}

// The type stack starts with room for what everyday code reaches, so that it does not grow step by step.
VMCodeGenerator::VMCodeGenerator() : m_code(new VMWriteBuffer(256)), m_debug(new VMWriteBuffer(64)) { m_types.reserve(32); }

// After Finish both pointers are null and nothing is deleted here; a generator dropped before
// Finish frees its own buffers.
VMCodeGenerator::~VMCodeGenerator() {
  delete m_code;
  delete m_debug;
}

void VMCodeGenerator::Finish(VMBuffer** bytecode, VMBuffer** debug) {
  // The size shrinks from the room allocated to the bytes written, so that a reader stops at the
  // last instruction instead of running into unused space.
  m_code->size = m_code->position;
  m_debug->size = m_debug->position;
  *bytecode = m_code;
  *debug = m_debug;
  // The caller owns the buffers from here on. Nothing may be emitted afterwards, since the
  // emitting methods use these pointers without a test.
  m_code = nullptr;
  m_debug = nullptr;
}

void VMCodeGenerator::markSource(int32_t textOffset) {
  // Debug entries {code offset, text offset} rise in code offset; a statement that emitted nothing
  // gives its entry to the next one.
  int32_t at = m_code->position;
  // An entry is two words, so the last one's code offset is the second word from the end: with two
  // entries position is 16, and words 2 and 3 are looked at. An equal offset means that no code
  // came since, and the text offset is replaced.
  if (m_debug->position >= 8 && static_cast<int32_t>(m_debug->data[m_debug->position / 4 - 2]) == at) {
    m_debug->data[m_debug->position / 4 - 1] = static_cast<uint32_t>(textOffset < 0 ? 0 : textOffset);
    return;
  }
  m_debug->Emit(static_cast<uint32_t>(at));
  m_debug->Emit(static_cast<uint32_t>(textOffset < 0 ? 0 : textOffset));
}

void VMCodeGenerator::emitOp(uint32_t op, uint32_t t1, uint32_t t2, uint32_t field) {
  m_code->Emit(VM_Word(op, t1, t2, field));
}

// Records that the code just emitted leaves a value of this type on the stack; m_maxDepth keeps
// the deepest the mirror has been.
void VMCodeGenerator::pushType(uint32_t type) {
  m_types.push_back(static_cast<uint8_t>(type));
  if (static_cast<int32_t>(m_types.size()) > m_maxDepth) m_maxDepth = static_cast<int32_t>(m_types.size());
}

// Changes the mirror alone and emits nothing. An empty mirror gives VM_TYPE_NONE instead of
// failing.
uint32_t VMCodeGenerator::popType() {
  if (m_types.empty()) return VM_TYPE_NONE;
  uint32_t type = m_types.back();
  m_types.pop_back();
  return type;
}

uint32_t VMCodeGenerator::topType() const { return m_types.empty() ? uint32_t{VM_TYPE_NONE} : m_types.back(); }

// Reaches just the value on top, and emits nothing when the type fits already. An operand that
// needs converting must therefore be converted before the next one is pushed over it.
void VMCodeGenerator::convert(uint32_t to) {
  uint32_t from = topType();
  if (from == to) return;
  emitOp(VM_CONV, from, to);
  popType();
  pushType(to);
}

void VMCodeGenerator::pushInt(int32_t value) {
  emitOp(VM_PUSH, VM_TYPE_INT, 0);
  m_code->EmitInt(value);
  pushType(VM_TYPE_INT);
}

// Labels are held by pointer while nested statements create more of them, so a label must never
// move. The first kInlineLabels lie inside the generator, and later ones are allocated one by one,
// so that growth of m_moreLabels moves the pointers and not the labels.
VMCodeGenerator::Label* VMCodeGenerator::newLabel(const char* name) {
  Label* label;
  if (m_labelCount < kInlineLabels) {
    label = &m_firstLabels[m_labelCount];
  } else {
    m_moreLabels.push_back(std::make_unique<Label>());
    label = m_moreLabels.back().get();
  }
  ++m_labelCount;
  label->name = name;
  return label;
}

// Waiting branches are chained by index rather than by address, because m_morePending may move its
// entries when it grows.
VMCodeGenerator::PendingBranch& VMCodeGenerator::pendingAt(int32_t entry) {
  return entry < kInlinePending ? m_firstPending[entry] : m_morePending[static_cast<size_t>(entry - kInlinePending)];
}

// Fixes the label at the current position and walks its chain of waiting branches, putting in the
// distance each one lacked.
void VMCodeGenerator::place(Label* label) {
  label->offset = m_code->position;
  label->placed = true;
  for (int32_t entry = label->pending; entry >= 0;) {
    const PendingBranch& waiting = pendingAt(entry);
    uint32_t& word = m_code->data[waiting.at / 4];
    // The distance is in words, counted from the branch itself: a branch at byte 8 to a label at
    // byte 24 gets 4. The opcode is read back from the word, so one chain may mix kinds of branch.
    word = VM_BranchWord(VM_OpcodeOf(word), (label->offset - waiting.at) / 4);
    entry = waiting.next;
  }
  label->pending = -1;
}

// Emits a branch and leaves the type mirror alone, so a caller pops the condition's type itself.
void VMCodeGenerator::branch(uint32_t op, Label* label) {
  int32_t at = m_code->position;
  // A placed label lies behind, so its distance is known and negative or zero: from byte 40 back
  // to byte 8 it is -8.
  if (label->placed) {
    m_code->Emit(VM_BranchWord(op, (label->offset - at) / 4));
    return;
  }
  // The new entry goes to the head of the label's chain, and the distance 0 emitted below stands
  // until place fills it in.
  PendingBranch waiting{at, label->pending};
  if (m_pendingCount < kInlinePending) m_firstPending[m_pendingCount] = waiting;
  else m_morePending.push_back(waiting);
  label->pending = m_pendingCount++;
  m_code->Emit(VM_BranchWord(op, 0));
}

void VMCodeGenerator::GenerateProgram(const STreeNode* root) {
  // A null root or one that is no block produces no code.
  if (root && root->kind == NODE_BLOCK) {
    for (int32_t i = 0; i < root->count; ++i) statement(&root->children[i]);
  }
}

void VMCodeGenerator::GenerateExpression(const STreeNode* root) {
  if (root) expression(root);
  // The result stays on the stack as a variable value, whatever type the expression had.
  convert(VM_TYPE_VARIABLE);
}

void VMCodeGenerator::expression(const STreeNode* node) {
  switch (node->kind) {
    case NODE_CONSTANT: constant(node); break;
    case NODE_VARIABLE:
    case NODE_VARIABLE_SCOPED: variableRead(node); break;
    case NODE_CALL: call(node); break;
    case NODE_UNARY: unary(node); break;
    case NODE_BINARY: binary(node); break;
    default: break;
  }
}

void VMCodeGenerator::constant(const STreeNode* node) {
  const SValue* value = &node->value;
  // A text is pushed as its index in the string list; a constant that is neither text nor real
  // emits nothing.
  if (Value_Kind(value) == KIND_STRING) {
    emitOp(VM_PUSH, VM_TYPE_STRING, 0);
    m_code->EmitInt(m_code->AddString(value->value.text));
    pushType(VM_TYPE_STRING);
    return;
  }
  if (Value_Kind(value) != KIND_REAL) return;
  double x = value->value.real;
  // A whole number is one whose 64-bit integer converts back to the same double.
  bool whole = std::isfinite(x) && x >= -9223372036854775808.0 && x < 9223372036854775808.0 &&
               static_cast<double>(static_cast<int64_t>(x)) == x;
  // The smallest form that holds the number is chosen: 5 fits the instruction's own 16-bit field,
  // 40000 takes one operand word, 3000000000 takes two as a long, and 0.5 takes two as a double.
  // The type pushed is what later conversions go by.
  if (whole && x >= -32768 && x <= 32767) {
    emitOp(VM_PUSH, VM_TYPE_NONE, 0, static_cast<uint32_t>(static_cast<int32_t>(x)));
    pushType(VM_TYPE_INT);
  } else if (whole && x >= INT32_MIN && x <= INT32_MAX) {
    pushInt(static_cast<int32_t>(x));
  } else if (whole) {
    emitOp(VM_PUSH, VM_TYPE_LONG, 0);
    m_code->EmitLong(static_cast<int64_t>(x));
    pushType(VM_TYPE_LONG);
  } else {
    emitOp(VM_PUSH, VM_TYPE_DOUBLE, 0);
    m_code->EmitDouble(x);
    pushType(VM_TYPE_DOUBLE);
  }
}

// Works out the short form of a scoped variable, where the target sits in the instruction's field.
// Scopes from SCOPE_INSTANCE_BASE up are stored less that base and flagged with VM_VAR_INSTANCE.
// On false the callers ignore both outputs.
bool VMCodeGenerator::scopeField(int32_t scope, int32_t* field, uint32_t* bits) {
  if (scope >= SCOPE_INSTANCE_BASE) {
    *field = scope - SCOPE_INSTANCE_BASE;
    *bits = VM_VAR_FIELD_TARGET | VM_VAR_INSTANCE;
  } else {
    *field = scope;
    *bits = VM_VAR_FIELD_TARGET;
  }
  // A target outside the signed 16-bit field would address another target: such a variable takes
  // the form with the target on the stack instead.
  return *field >= -32768 && *field <= 32767;
}

// Emits what a variable needs on the stack, first the target and then the index if there is one,
// and gives the operand word for the push or pop that follows. That instruction consumes these
// values, so their types are already off the mirror on return.
uint32_t VMCodeGenerator::variableAddress(const STreeNode* node) {
  uint32_t word = static_cast<uint32_t>(node->id) & VM_VAR_ID_MASK;
  if (node->kind == NODE_VARIABLE_SCOPED) {
    pushInt(node->scope);
    popType();
    return word | VM_VAR_NO_INDEX;
  }
  if (node->count > 0) expression(&node->children[0]);
  convert(VM_TYPE_INT);
  popType();
  if (node->count < 2) return word | VM_VAR_NO_INDEX;
  expression(&node->children[1]);
  convert(VM_TYPE_INT);
  // Two indices are folded into one, the first times the row stride plus the second: [2, 3]
  // becomes 2 * VALUE_ARRAY_ROW_STRIDE + 3. Each step takes two ints and leaves one, hence a
  // single popType after it.
  if (node->count > 2) {
    pushInt(VALUE_ARRAY_ROW_STRIDE);
    emitOp(VM_MUL, VM_TYPE_INT, VM_TYPE_INT);
    popType();
    expression(&node->children[2]);
    convert(VM_TYPE_INT);
    emitOp(VM_ADD, VM_TYPE_INT, VM_TYPE_INT);
    popType();
  }
  popType();
  return word;
}

void VMCodeGenerator::variableRead(const STreeNode* node) {
  int32_t field = 0;
  uint32_t bits = 0;
  if (node->kind == NODE_VARIABLE_SCOPED && scopeField(node->scope, &field, &bits)) {
    emitOp(VM_PUSH, VM_TYPE_VARIABLE, 0, static_cast<uint32_t>(field));
    m_code->Emit((static_cast<uint32_t>(node->id) & VM_VAR_ID_MASK) | bits | VM_VAR_NO_INDEX);
  } else {
    uint32_t word = variableAddress(node);
    emitOp(VM_PUSH, VM_TYPE_VARIABLE, 0);
    m_code->Emit(word);
  }
  pushType(VM_TYPE_VARIABLE);
}

// The value must already be on the stack with its type popped from the mirror. A target and index
// pushed here lie above it, and valueType tells the pop what lies beneath them.
void VMCodeGenerator::variableStore(const STreeNode* variable, uint32_t valueType) {
  int32_t field = 0;
  uint32_t bits = 0;
  if (variable->kind == NODE_VARIABLE_SCOPED && scopeField(variable->scope, &field, &bits)) {
    emitOp(VM_POP, VM_TYPE_VARIABLE, valueType, static_cast<uint32_t>(field));
    m_code->Emit((static_cast<uint32_t>(variable->id) & VM_VAR_ID_MASK) | bits | VM_VAR_NO_INDEX);
    return;
  }
  uint32_t word = variableAddress(variable);
  emitOp(VM_POP, VM_TYPE_VARIABLE, valueType);
  m_code->Emit(word);
}

void VMCodeGenerator::call(const STreeNode* node) {
  // Arguments are pushed from the last to the first, so the first ends on top: f(a, b) evaluates
  // b, then a, then calls with count 2. Calls nested in arguments therefore run from right to
  // left.
  for (int32_t i = node->count - 1; i >= 0; --i) {
    expression(&node->children[i]);
    convert(VM_TYPE_VARIABLE);
  }
  for (int32_t i = 0; i < node->count; ++i) popType();
  emitOp(VM_CALL, VM_TYPE_INT, 0, static_cast<uint32_t>(node->count));
  m_code->EmitInt(node->id);
  pushType(VM_TYPE_VARIABLE);
}

// Works on the value in place, so the mirror keeps one entry for it. An operator without a case
// leaves its operand as it is.
void VMCodeGenerator::unary(const STreeNode* node) {
  if (node->count > 0) expression(&node->children[0]);
  uint32_t type = topType();
  switch (node->id) {
    case TOKEN_NOT:
      // Numbers and variables become bool first, for VM_NOT is used both for logical and for
      // bitwise negation and the type chooses which. A text goes through unconverted.
      if (type == VM_TYPE_DOUBLE || type == VM_TYPE_FLOAT || type == VM_TYPE_INT || type == VM_TYPE_LONG ||
          type == VM_TYPE_VARIABLE)
        convert(VM_TYPE_BOOL);
      emitOp(VM_NOT, topType(), 0);
      break;
    case TOKEN_MINUS:
      emitOp(VM_NEG, type, 0);
      break;
    case TOKEN_BIT_NOT:
      if (type == VM_TYPE_DOUBLE || type == VM_TYPE_FLOAT || type == VM_TYPE_VARIABLE) convert(VM_TYPE_INT);
      emitOp(VM_NOT, topType(), 0);
      break;
    default:
      break;
  }
}

void VMCodeGenerator::binary(const STreeNode* node) {
  int32_t op = node->id;
  // Runs for the left operand completely before the right one, since convert reaches just the top
  // of the stack. Both operands are evaluated in all cases, logical operators included: there is
  // no branch that skips the right side. Comparisons take their operands unconverted.
  auto operand = [&](const STreeNode* child) {
    expression(child);
    uint32_t type = topType();
    if (isLogical(op) && type != VM_TYPE_BOOL) convert(VM_TYPE_BOOL);
    if (isArithmetic(op) && type == VM_TYPE_BOOL) convert(VM_TYPE_INT);
    if (isBitwise(op) && type != VM_TYPE_INT) convert(VM_TYPE_INT);
  };
  if (node->count > 0) operand(&node->children[0]);
  if (node->count > 1) operand(&node->children[1]);
  uint32_t right = popType();
  uint32_t left = popType();
  uint32_t opcode = opcodeOf(op);
  // The right operand is on top of the stack, so its type comes first in the instruction, while
  // VM_ResultType takes the left one first.
  emitOp(opcode, right, left);
  pushType(isComparison(op) ? VM_TYPE_BOOL : VM_ResultType(opcode, left, right));
}

void VMCodeGenerator::assignment(const STreeNode* node) {
  if (node->count < 2) return;
  const STreeNode* variable = &node->children[0];
  if (node->id == TOKEN_ASSIGN) {
    // The value is evaluated before the target and index of the variable it goes to.
    expression(&node->children[1]);
    variableStore(variable, popType());
    return;
  }
  // A compound assignment reads the variable, applies the operator and stores the result. The read
  // uses up the target and index, so variableStore emits them again.
  variableRead(variable);
  expression(&node->children[1]);
  uint32_t type = topType();
  uint32_t opcode = VM_ADD;
  switch (node->id) {
    case TOKEN_PLUS_ASSIGN: opcode = VM_ADD; break;
    case TOKEN_MINUS_ASSIGN: opcode = VM_SUB; break;
    case TOKEN_TIMES_ASSIGN: opcode = VM_MUL; break;
    case TOKEN_DIVIDE_ASSIGN: opcode = VM_DIV; break;
    case TOKEN_OR_ASSIGN: opcode = VM_OR; break;
    case TOKEN_AND_ASSIGN: opcode = VM_AND; break;
    default: opcode = VM_XOR; break;
  }
  if (opcode == VM_OR || opcode == VM_AND || opcode == VM_XOR) {
    // Bitwise forms keep an int or a long and convert anything else to int; the arithmetic forms
    // below convert just a bool.
    if (type != VM_TYPE_INT && type != VM_TYPE_LONG) convert(VM_TYPE_INT);
  } else if (type == VM_TYPE_BOOL) {
    convert(VM_TYPE_INT);
  }
  uint32_t right = popType();
  popType();
  emitOp(opcode, right, VM_TYPE_VARIABLE);
  variableStore(variable, VM_TYPE_VARIABLE);
}

void VMCodeGenerator::statement(const STreeNode* node) {
  // A block gets no entry of its own, since the statements inside mark themselves.
  if (node->kind != NODE_BLOCK) markSource(node->position);
  switch (node->kind) {
    case NODE_CALL:
      call(node);
      // A call leaves a result even when nobody uses it; without this pop the stack would grow
      // with each such statement.
      emitOp(VM_POPZ, popType(), 0);
      break;
    case NODE_ASSIGN: assignment(node); break;
    case NODE_IF: ifStatement(node); break;
    case NODE_WHILE: whileStatement(node); break;
    case NODE_DO: doStatement(node); break;
    case NODE_FOR: forStatement(node); break;
    case NODE_REPEAT: repeatStatement(node); break;
    case NODE_WITH: withStatement(node); break;
    case NODE_SWITCH: switchStatement(node); break;
    case NODE_BREAK: breakStatement(); break;
    case NODE_CONTINUE: continueStatement(); break;
    case NODE_EXIT: emitOp(VM_EXIT, VM_TYPE_INT, 0); break;
    case NODE_RETURN:
      if (node->count > 0) expression(&node->children[0]);
      convert(VM_TYPE_VARIABLE);
      popType();
      emitOp(VM_RET, VM_TYPE_VARIABLE, 0);
      break;
    case NODE_GLOBALVAR:
      // Takes effect while the code is being generated and emits nothing, so the names are
      // declared even if running never reaches the statement.
      for (int32_t i = 0; i < node->count; ++i) Variable_DeclareGlobal(node->children[i].id);
      break;
    case NODE_BLOCK:
      for (int32_t i = 0; i < node->count; ++i) statement(&node->children[i]);
      break;
    default: break;
  }
}

// A false condition jumps to the else part, or straight past the body when there is none. The
// branch to the end is emitted just where an else part has to be jumped over.
void VMCodeGenerator::ifStatement(const STreeNode* node) {
  Label* elseLabel = newLabel("Else");
  Label* end = newLabel("End");
  expression(&node->children[0]);
  convert(VM_TYPE_BOOL);
  popType();
  branch(VM_BF, elseLabel);
  statement(&node->children[1]);
  if (node->count > 2) {
    branch(VM_B, end);
    place(elseLabel);
    statement(&node->children[2]);
  } else {
    place(elseLabel);
  }
  place(end);
}

// The condition is tested at the top, and continue returns to it. The depth stored with each
// target is the number of values that belong below the loop.
void VMCodeGenerator::whileStatement(const STreeNode* node) {
  Label* end = newLabel("End");
  Label* repeat = newLabel("Repeat");
  int32_t depth = static_cast<int32_t>(m_types.size());
  place(repeat);
  expression(&node->children[0]);
  convert(VM_TYPE_BOOL);
  popType();
  branch(VM_BF, end);
  m_break.push_back({end, depth});
  m_continue.push_back({repeat, depth});
  statement(&node->children[1]);
  m_break.pop_back();
  m_continue.pop_back();
  branch(VM_B, repeat);
  place(end);
}

void VMCodeGenerator::doStatement(const STreeNode* node) {
  Label* end = newLabel("End");
  Label* repeat = newLabel("Repeat");
  Label* next = newLabel("Repeat");
  int32_t depth = static_cast<int32_t>(m_types.size());
  place(repeat);
  m_break.push_back({end, depth});
  m_continue.push_back({next, depth});
  statement(&node->children[0]);
  m_break.pop_back();
  m_continue.pop_back();
  // continue lands here, before the condition, so it still tests whether to go round again. The
  // loop repeats while the condition is false.
  place(next);
  expression(&node->children[1]);
  convert(VM_TYPE_BOOL);
  popType();
  branch(VM_BF, repeat);
  place(end);
}

// Children are the start, the condition, the step and the body, in that order. The body is emitted
// before the step, so that it runs on into the step and continue can jump there.
void VMCodeGenerator::forStatement(const STreeNode* node) {
  Label* end = newLabel("End");
  Label* start = newLabel("Start");
  Label* repeat = newLabel("Repeat");
  int32_t depth = static_cast<int32_t>(m_types.size());
  statement(&node->children[0]);
  place(start);
  expression(&node->children[1]);
  convert(VM_TYPE_BOOL);
  popType();
  branch(VM_BF, end);
  m_break.push_back({end, depth});
  m_continue.push_back({repeat, depth});
  statement(&node->children[3]);
  m_break.pop_back();
  m_continue.pop_back();
  place(repeat);
  statement(&node->children[2]);
  branch(VM_B, start);
  place(end);
}

// The remaining count lives on the stack under the body: repeat (3) holds 3, 2, 1 during the three
// rounds and ends at 0. A count of 0 or less skips the body.
void VMCodeGenerator::repeatStatement(const STreeNode* node) {
  Label* end = newLabel("End");
  Label* repeat = newLabel("Repeat");
  Label* next = newLabel("Repeat");
  expression(&node->children[0]);
  convert(VM_TYPE_INT);
  emitOp(VM_DUP, VM_TYPE_INT, 0);
  pushType(VM_TYPE_INT);
  pushInt(0);
  emitOp(VM_SLE, VM_TYPE_INT, VM_TYPE_INT);
  popType();
  popType();
  branch(VM_BT, end);
  // Taken after the count was pushed, so that continue drops values above the count but keeps the
  // count itself.
  int32_t depth = static_cast<int32_t>(m_types.size());
  place(repeat);
  m_break.push_back({end, depth});
  m_continue.push_back({next, depth});
  statement(&node->children[1]);
  m_break.pop_back();
  m_continue.pop_back();
  place(next);
  pushInt(1);
  emitOp(VM_SUB, VM_TYPE_INT, VM_TYPE_INT);
  popType();
  // The copy is turned into a bool and used up by the branch, so neither step touches the mirror;
  // the count stays for the next round.
  emitOp(VM_DUP, VM_TYPE_INT, 0);
  emitOp(VM_CONV, VM_TYPE_INT, VM_TYPE_BOOL);
  branch(VM_BT, repeat);
  place(end);
  // A skipped loop, a finished one and a break all arrive with the count still on the stack, so
  // this one pop serves all three.
  emitOp(VM_POPZ, popType(), 0);
}

// VM_PUSHENV takes the target and holds the distance to VM_POPENV, which holds the distance back
// to the start of the body. continue jumps to that VM_POPENV.
void VMCodeGenerator::withStatement(const STreeNode* node) {
  Label* end = newLabel("End");
  Label* popEnv = newLabel("PopEnv");
  Label* start = newLabel("Start");
  expression(&node->children[0]);
  convert(VM_TYPE_INT);
  popType();
  branch(VM_PUSHENV, popEnv);
  int32_t depth = static_cast<int32_t>(m_types.size());
  place(start);
  m_break.push_back({end, depth});
  m_continue.push_back({popEnv, depth});
  statement(&node->children[1]);
  m_break.pop_back();
  m_continue.pop_back();
  place(popEnv);
  branch(VM_POPENV, start);
  // uses counts the break statements that chose this label, so it is known once the body has been
  // generated. A break needs its own form of VM_POPENV, and the normal way out must jump over it;
  // without a break neither is emitted.
  if (end->uses > 0) {
    Label* cleanUp = newLabel("CleanUpEnd");
    branch(VM_B, cleanUp);
    place(end);
    m_code->Emit(VM_POPENV << 24 | VM_POPENV_BREAK_TYPES << 16);
    place(cleanUp);
  } else {
    place(end);
  }
}

// Works in two passes: first the tests that branch to the clauses, then the bodies in source
// order, so a clause without a break runs on into the next. The switch value stays on the stack
// throughout.
void VMCodeGenerator::switchStatement(const STreeNode* node) {
  Label* end = newLabel("End");
  expression(&node->children[0]);
  uint32_t a = topType();
  int32_t depth = static_cast<int32_t>(m_types.size());
  // One label per case or default label of the body, in order.
  std::vector<Label*> clauses;
  for (int32_t i = 1; i < node->count; ++i) {
    const STreeNode* label = &node->children[i];
    if (label->kind == NODE_DEFAULT) {
      clauses.push_back(newLabel("Switch Default"));
      branch(VM_B, clauses.back());
      continue;
    }
    if (label->kind != NODE_CASE && label->kind != NODE_CASE_CONSTANT) continue;
    // The comparison uses up both its operands, so each test works on a copy and leaves the switch
    // value for the next one.
    emitOp(VM_DUP, a, 0);
    pushType(a);
    if (label->count > 0) expression(&label->children[0]);
    uint32_t e = popType();
    popType();
    emitOp(VM_SEQ, e, a);
    clauses.push_back(newLabel("Switch Clause"));
    branch(VM_BT, clauses.back());
  }
  // Reached when no case matched and no default took the branch.
  branch(VM_B, end);
  // Just m_break gets an entry: a continue inside a switch belongs to the loop around it.
  m_break.push_back({end, depth});
  size_t next = 0;
  for (int32_t i = 1; i < node->count; ++i) {
    const STreeNode* child = &node->children[i];
    if (isLabel(child)) {
      if (next < clauses.size()) place(clauses[next++]);
      continue;
    }
    statement(child);
  }
  while (next < clauses.size()) place(clauses[next++]);
  m_break.pop_back();
  place(end);
  // Each way to the end arrives with the switch value still there, so it is dropped once, here,
  // and not at the break.
  emitOp(VM_POPZ, popType(), 0);
}

void VMCodeGenerator::breakStatement() {
  // Outside a loop or switch a break emits nothing, and running goes on with the next statement.
  if (m_break.empty()) return;
  Target& target = m_break.back();
  ++target.label->uses;
  branch(VM_B, target.label);
}

void VMCodeGenerator::continueStatement() {
  // Without a loop there is nothing to continue: the code ends, as it does on the tree executor.
  if (m_continue.empty()) {
    emitOp(VM_EXIT, VM_TYPE_INT, 0);
    return;
  }
  // Values of switches between here and the loop are dropped before the jump.
  const Target& target = m_continue.back();
  // With a repeat count at index 0 and a switch value at index 1, the loop's depth is 1 and just
  // the switch value is popped. m_types itself keeps its entries, for the code after this jump is
  // still generated with those values in place.
  for (int32_t i = static_cast<int32_t>(m_types.size()) - 1; i >= target.depth; --i) emitOp(VM_POPZ, m_types[i], 0);
  branch(VM_B, target.label);
}
