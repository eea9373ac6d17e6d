// Checks a bytecode buffer once and decodes it for the dispatch loop. Bytecode from a data file or a
// debugger has not been through our compiler, so everything the loop would otherwise trust is proved
// here: every instruction and operand lies inside the code, branches land on instructions, argument
// counts, string indices, variable ids and function ids lie inside their tables, and every path
// reaches each instruction with the same types on the stack (so no handler reads a value as a type
// it was not pushed as, and no pop goes below the code's own stack).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Decode_Internal.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/Extension.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Stack entries recorded over all instructions of one code: far beyond what compiled code reaches
// (its stack is a few values deep), small enough that checking hostile words stays cheap.
constexpr size_t kMaxRecordedState = size_t{1} << 24;

// The decoded instructions start on a cache line, so that no 32-byte instruction straddles two: where
// the heap happened to put them otherwise decided whether a tight loop ran fast or 20% slower. The line
// before them holds their program (VM_ProgramOfOps), so that the loop and its frames keep the
// instructions alone.
constexpr size_t kOpsHead = 64;
VMOp* allocateOps(size_t count, VMProgram* program) {
  size_t bytes = kOpsHead + ((sizeof(VMOp) * count + 63) & ~size_t{63});
  auto* block = static_cast<uint8_t*>(std::aligned_alloc(64, bytes));
  if (!block) MemoryManager::OutOfMemory();
  std::memcpy(block + kOpsHead - sizeof program, &program, sizeof program);
  return reinterpret_cast<VMOp*>(block + kOpsHead);
}
void freeOps(VMOp* ops) {
  if (ops) std::free(reinterpret_cast<uint8_t*>(ops) - kOpsHead);
}

const char* const kErrorMessages[] = {
    "DoConv :: Execution Error",
    "Pop :: Execution Error - Instruction malformed",
    "Pop :: Execution Engine",
    "DoCall :: Execution Engine type error",
    "call to non-existent extension function",
};
enum ErrorIndex : int32_t { E_CONV, E_POP_MALFORMED, E_POP_ENGINE, E_CALL_TYPE, E_EXTENSION };

bool isValueType(uint32_t t) { return t <= VM_TYPE_STRING; }
// Types whose slot owns nothing and holds 4 bytes.
bool isSmall(uint32_t t) { return t == VM_TYPE_FLOAT || t == VM_TYPE_INT || t == VM_TYPE_BOOL; }
bool isWide(uint32_t t) { return t == VM_TYPE_DOUBLE || t == VM_TYPE_LONG; }
int32_t slotsOf(uint8_t t) { return t == VM_TYPE_ENV ? 2 : 1; }

constexpr bool isKnownOpcode(uint32_t op) {
  return (op >= VM_CONV && op <= VM_SGT) || op == VM_POP || op == VM_DUP || op == VM_RET || op == VM_EXIT ||
         op == VM_POPZ || op == VM_B || op == VM_BT || op == VM_BF || op == VM_PUSHENV || op == VM_POPENV ||
         op == VM_PUSH || op == VM_CALL || op == VM_BREAK;
}

// Whether each opcode (a word's top byte) is one the loop runs, looked up once a word.
struct OpcodeTable {
  bool known[256];
  constexpr OpcodeTable() : known{} {
    for (uint32_t op = 0; op < 256; ++op) known[op] = isKnownOpcode(op);
  }
};
constexpr OpcodeTable kOpcodes;

bool knownOpcode(uint32_t op) { return kOpcodes.known[op & 0xFF]; }

bool validVariable(int32_t id) {
  if (id < VARIABLE_LIST_MIN_ID) return id < Variable_BuiltInCount();
  return id >= VARIABLE_USER_BASE && id - VARIABLE_USER_BASE < Variable_NameCount();
}

using code_decode::TypeStack;

class Checker {
 public:
  Checker(VMBuffer* buffer, VMProgram* program) : m_buffer(buffer), m_program(program) {}

  bool Run() {
    m_words = m_buffer->size / 4;
    if (m_buffer->size % 4 != 0) return fail(0, "the code is not a whole number of words");
    if (m_words > 0 && !m_buffer->data) return fail(0, "the code has no words");
    if (!scanInstructions()) return false;
    m_states.assign(static_cast<size_t>(m_program->count) + 1, nullptr);
    m_stateStore.reserve(static_cast<size_t>(m_program->count) + 1);
    if (!reach(0, TypeStack{})) return false;
    TypeStack s;
    while (!m_work.empty()) {
      int32_t index = m_work.back();
      m_work.pop_back();
      s = *m_states[index];
      // A run of instructions that each lead only to the next is followed with the one stack.
      do index = step(index, s);
      while (index >= 0);
      if (index == kFailed) return false;
    }
    code_decode::AliasCandidates aliases;
    code_decode::FindAliasCandidates(m_program, &aliases);
    code_decode::FuseInstructions(m_program, m_states, m_locals, &m_room);
    code_decode::MarkAliasedLocals(m_program, aliases);
    m_program->cacheSlots = (m_program->localCount + 1) / 2;
    m_program->stackNeed = m_program->cacheSlots + m_program->maxSlots + 1 + 8;
    return true;
  }

  std::string why;

 private:
  // Out of the checking functions, which then keep small frames: the message's text is built only here.
  [[gnu::cold, gnu::noinline]] bool fail(int32_t offset, const char* message) {
    char at[32];
    std::snprintf(at, sizeof at, " (at byte %d)", offset);
    why = std::string(message) + at;
    return false;
  }

  uint32_t word(int32_t index) const { return m_buffer->data[index]; }

  // Pass 1: the instruction starts and each instruction's decoded form, without types.
  bool scanInstructions() {
    // The op of each word is gathered here first: the program keeps it in one block with the ops'
    // entry states, whose count is known only at the end.
    std::pmr::vector<int32_t> opAtWord(static_cast<size_t>(m_words) + 1, -1, &m_room);
    m_program->words = m_words;
    std::pmr::vector<VMOp> ops(&m_room);
    ops.reserve(static_cast<size_t>(m_words) + 1);
    int32_t at = 0;
    while (at < m_words) {
      uint32_t w = word(at);
      uint32_t op = VM_OpcodeOf(w);
      if (!knownOpcode(op)) return fail(at * 4, "unknown opcode");
      int32_t length = 1;
      if (VM_HasOperand(w)) length += VM_OperandSize(VM_Type1(w)) / 4;
      if (at + length > m_words) return fail(at * 4, "the operand lies outside the code");
      opAtWord[at] = static_cast<int32_t>(ops.size());
      VMOp decoded{};
      decoded.pc = at * 4;
      decoded.t1 = static_cast<uint8_t>(VM_Type1(w));
      decoded.t2 = static_cast<uint8_t>(VM_Type2(w));
      // An operand is one word or two; each size is copied as a fixed one.
      if (length == 2) std::memcpy(&decoded.x.bits, &m_buffer->data[at + 1], 4);
      if (length == 3) std::memcpy(&decoded.x.bits, &m_buffer->data[at + 1], 8);
      ops.push_back(decoded);
      at += length;
    }
    opAtWord[m_words] = static_cast<int32_t>(ops.size());
    VMOp end{};
    end.kind = K_END;
    end.pc = m_words * 4;
    ops.push_back(end);
    m_program->count = static_cast<int32_t>(ops.size()) - 1;
    m_program->ops = allocateOps(ops.size(), m_program);
    std::memcpy(m_program->ops, ops.data(), sizeof(VMOp) * ops.size());
    auto* block = static_cast<int32_t*>(MEM_ALLOC_NOCLEAR(sizeof(int32_t) * (opAtWord.size() + ops.size())));
    std::memcpy(block, opAtWord.data(), sizeof(int32_t) * opAtWord.size());
    m_program->opAtWord = block;
    m_program->entryState = block + opAtWord.size();
    std::memset(m_program->entryState, 0xFF, sizeof(int32_t) * ops.size());  // all -1: unreached
    return true;
  }

  // The op index of a branch target; -1 when it is not an instruction (the end counts as one).
  int32_t target(const VMOp& op, int32_t distance) const {
    int64_t to = op.pc / 4 + static_cast<int64_t>(distance);
    if (to < 0 || to > m_words) return -1;
    return m_program->opAtWord[to];
  }

  // What step gives besides the next instruction to follow: the path ends here, or the check failed.
  static constexpr int32_t kPathDone = -1;
  static constexpr int32_t kFailed = -2;

  // Reaches the instruction with the state and queues it when it was not reached before.
  bool reach(int32_t index, const TypeStack& state) {
    if (m_states[index]) {
      if (*m_states[index] != state) return fail(m_program->ops[index].pc, "the stack differs between paths");
      return true;
    }
    if (!record(index, state)) return false;
    m_work.push_back(index);
    return true;
  }

  // reach for the one instruction a step leads to: a newly reached one is given back to be stepped at
  // once instead of queued (the order of steps stays that of the queue).
  int32_t follow(int32_t index, const TypeStack& state) {
    if (m_states[index]) {
      if (*m_states[index] == state) return kPathDone;
      fail(m_program->ops[index].pc, "the stack differs between paths");
      return kFailed;
    }
    return record(index, state) ? index : kFailed;
  }

  // Keeps the state an instruction is first reached with.
  bool record(int32_t index, const TypeStack& state) {
    int32_t slots = 0;
    for (uint8_t t : state) slots += slotsOf(t);
    if (slots > m_program->maxSlots) m_program->maxSlots = slots;
    if (slots > 1 << 20) return fail(m_program->ops[index].pc, "the stack grows without bound");
    // Every instruction keeps the stack it starts with, and the records of what to release copy it
    // again: a short code that piles up a deep stack would otherwise take gigabytes to check.
    m_stateTotal += state.size();
    if (m_stateTotal > kMaxRecordedState) return fail(m_program->ops[index].pc, "the stack grows without bound");
    // An instruction's state is stored once (reserved for them all above), so the store never moves.
    m_stateStore.push_back(state);
    m_states[index] = &m_stateStore.back();
    return true;
  }

  // Records what lies on the stack where the code leaves (below a returned value).
  int32_t cleanupRecord(const TypeStack& state, size_t keep) {
    size_t n = state.size() - keep;
    if (n == 0 && m_emptyRecord >= 0) return m_emptyRecord;  // records are only read: one empty one serves all
    int32_t at = m_program->cleanupSize;
    if (n == 0) m_emptyRecord = at;
    size_t need = static_cast<size_t>(at) + n + 1;
    if (need > m_cleanupCapacity) {
      // Grown by half again each time: one record an instruction, so growing by each record's size
      // copied the whole list over and over. The first room holds short stacks for every instruction.
      size_t first = 4 * (static_cast<size_t>(m_program->count) + 1);
      m_cleanupCapacity = std::max({need, m_cleanupCapacity + m_cleanupCapacity / 2, m_cleanupCapacity ? 0 : first});
      MemoryManager::ResizeRef(m_program->cleanups, m_cleanupCapacity, __FILE__, __LINE__);
    }
    for (size_t i = 0; i < n; ++i) m_program->cleanups[at + static_cast<int32_t>(i)] = state[i];
    m_program->cleanups[at + static_cast<int32_t>(n)] = 0xFF;
    m_program->cleanupSize = at + static_cast<int32_t>(n) + 1;
    return at;
  }

  bool pop(TypeStack& s, uint8_t expected, const VMOp& op) {
    if (s.empty() || s.back() != expected) return fail(op.pc, "the stack does not hold the type the instruction takes");
    s.pop_back();
    return true;
  }

  bool popVariableAddress(TypeStack& s, VMOp& op, uint32_t reference) {
    int32_t id = static_cast<int32_t>(reference & VM_VAR_ID_MASK);
    if (!validVariable(id)) return fail(op.pc, "the variable id lies outside the variable tables");
    op.a = id;
    op.flags = 0;
    if (!(reference & VM_VAR_NO_INDEX)) {
      op.flags |= VM_FLAG_INDEX;
      if (!pop(s, VM_TYPE_INT, op)) return false;
    }
    if (reference & VM_VAR_FIELD_TARGET) {
      op.b = VM_Field(word(op.pc / 4)) + ((reference & VM_VAR_INSTANCE) ? SCOPE_INSTANCE_BASE : 0);
    } else {
      op.flags |= VM_FLAG_TARGET_POPPED;
      if (!pop(s, VM_TYPE_INT, op)) return false;
    }
    return true;
  }

  int32_t localSlot(int32_t id) { return code_decode::LocalSlot(m_locals, m_program, id); }

  void error(VMOp& op, int32_t message) {
    op.kind = K_ERROR;
    op.a = message;
  }

  // Checks and decodes one instruction reached with the stack s (which it turns into the stack after
  // it); gives the next instruction when that is its only way on and was not reached before, else
  // kPathDone (the others queued), or kFailed.
  int32_t step(int32_t index, TypeStack& s) {
    bool ok = stepOne(index, s);
    if (!ok) return kFailed;
    if (m_next < 0) return kPathDone;
    return follow(m_next, s);
  }

  bool stepOne(int32_t index, TypeStack& s) {
    VMOp& op = m_program->ops[index];
    m_next = -1;
    m_program->entryState[index] = cleanupRecord(s, 0);
    if (op.kind == K_END) {
      op.b = cleanupRecord(s, 0);
      op.t1 = s.empty() ? uint8_t{VM_TYPE_NONE} : s.back();
      return true;
    }
    uint32_t w = word(op.pc / 4);
    uint32_t opcode = VM_OpcodeOf(w);
    uint32_t t1 = op.t1, t2 = op.t2;
    int32_t next = index + 1;
    switch (opcode) {
      case VM_CONV:
        if (!isValueType(t1) || !isValueType(t2) || (t1 == t2 && t1 != VM_TYPE_VARIABLE)) {
          error(op, E_CONV);
          return true;
        }
        if (!pop(s, static_cast<uint8_t>(t1), op)) return false;
        s.push_back(static_cast<uint8_t>(t2));
        op.kind = K_CONV;
        if (t1 == VM_TYPE_VARIABLE && t2 == VM_TYPE_BOOL) op.kind = K_CONV_V_B;
        if (t1 == VM_TYPE_VARIABLE && t2 == VM_TYPE_INT) op.kind = K_CONV_V_I;
        if (t1 == VM_TYPE_INT && t2 == VM_TYPE_VARIABLE) op.kind = K_CONV_I_V;
        break;
      case VM_NEG:
      case VM_NOT:
        op.kind = K_NOP;
        if (isValueType(t1)) {
          if (s.empty() || s.back() != t1) return fail(op.pc, "the stack does not hold the type the instruction takes");
          op.kind = K_UNARY;
          op.a = static_cast<int32_t>(opcode);
        }
        break;
      case VM_POP:
        if (!stepPop(s, op, w)) return false;
        if (op.kind == K_ERROR) return true;
        break;
      case VM_DUP: {
        uint32_t t = (w >> 16) & 0xFF;
        int32_t n = static_cast<int32_t>(w & 0xFFFF) + 1;
        op.kind = K_NOP;
        if (t > VM_TYPE_STRING) break;
        op.kind = K_DUP;
        op.t1 = static_cast<uint8_t>(t);
        op.a = n;
        if (t == VM_TYPE_VARIABLE || t == VM_TYPE_STRING) {
          if (s.empty() || s.back() != t) return fail(op.pc, "the stack does not hold the type the instruction takes");
          for (int32_t k = 0; k < n; ++k) s.push_back(static_cast<uint8_t>(t));
          break;
        }
        if (static_cast<int32_t>(s.size()) < n) return fail(op.pc, "dup reaches below the stack");
        size_t first = s.size() - static_cast<size_t>(n);
        for (size_t k = first; k < first + static_cast<size_t>(n); ++k) {
          bool fits = isWide(t) ? isWide(s[k]) : isSmall(s[k]);
          if (!fits) return fail(op.pc, "dup copies values it cannot copy");
        }
        for (size_t k = first; k < first + static_cast<size_t>(n); ++k) s.push_back(s[k]);
        break;
      }
      case VM_RET: {
        uint32_t t = (w >> 16) & 0xFF;
        op.kind = K_RET;
        op.t1 = static_cast<uint8_t>(t <= VM_TYPE_STRING ? t : VM_TYPE_NONE);
        if (t <= VM_TYPE_STRING && (s.empty() || s.back() != t))
          return fail(op.pc, "the stack does not hold the type the instruction takes");
        // No record (-1) when nothing lies below what is returned.
        op.b = s.size() > (t <= VM_TYPE_STRING ? 1u : 0u) ? cleanupRecord(s, t <= VM_TYPE_STRING ? 1 : 0) : -1;
        return true;
      }
      case VM_EXIT:
        op.kind = K_EXIT;
        op.b = s.empty() ? -1 : cleanupRecord(s, 0);
        return true;
      case VM_POPZ:
        op.kind = K_NOP;
        if (isValueType(t1)) {
          op.kind = K_POPZ;
          if (!pop(s, static_cast<uint8_t>(t1), op)) return false;
        }
        break;
      case VM_B:
      case VM_BT:
      case VM_BF:
      case VM_PUSHENV:
      case VM_POPENV:
        return stepBranch(s, op, w, index);
      case VM_PUSH:
        if (!stepPush(s, op, w)) return false;
        break;
      case VM_CALL:
        if (!stepCall(s, op, w)) return false;
        if (op.kind == K_ERROR) return true;
        break;
      case VM_BREAK: {
        int32_t field = static_cast<int32_t>(w & 0xFFFF);
        op.kind = field == 0 ? K_BREAKPOINT : field == 0xFFFF ? K_INDEX_CHECK : K_NOP;
        if (op.kind == K_INDEX_CHECK && (s.empty() || s.back() != VM_TYPE_INT))
          return fail(op.pc, "the index check needs an i on the stack");
        break;
      }
      default:  // the binary instructions
        if (!isValueType(t1) || !isValueType(t2)) return fail(op.pc, "a binary instruction of no value types");
        if (!pop(s, static_cast<uint8_t>(t1), op) || !pop(s, static_cast<uint8_t>(t2), op)) return false;
        s.push_back(static_cast<uint8_t>(VM_ResultType(opcode, t2, t1)));
        op.a = static_cast<int32_t>(opcode);
        op.kind = opcode >= VM_SLT ? K_COMPARE : K_BINARY;
        if (opcode == VM_ADD && t1 == VM_TYPE_VARIABLE && t2 == VM_TYPE_VARIABLE) op.kind = K_ADD_VV;
        if (opcode == VM_ADD && t1 == VM_TYPE_INT && t2 == VM_TYPE_VARIABLE) op.kind = K_ADD_IV;
        if (opcode == VM_SUB && t1 == VM_TYPE_INT && t2 == VM_TYPE_VARIABLE) op.kind = K_SUB_IV;
        if (opcode == VM_ADD && t1 == VM_TYPE_INT && t2 == VM_TYPE_INT) op.kind = K_ADD_II;
        if (opcode >= VM_SLT && t1 == VM_TYPE_INT && t2 == VM_TYPE_VARIABLE) op.kind = K_CMP_IV;
        if (opcode >= VM_SLT && t1 == VM_TYPE_VARIABLE && t2 == VM_TYPE_VARIABLE) op.kind = K_CMP_VV;
        break;
    }
    m_next = next;
    return true;
  }

  bool stepPop(TypeStack& s, VMOp& op, uint32_t w) {
    uint32_t t1 = op.t1, t2 = op.t2;
    if (t1 == VM_TYPE_NONE) {
      // The move form: only the exchange of the top value with an equal-sized value below it.
      int32_t bytes = 4 * static_cast<int8_t>(w & 0xFF);
      int32_t move = static_cast<int8_t>((w >> 8) & 0xFF);
      uint32_t size = t2 == VM_TYPE_VARIABLE ? 16 : isWide(t2) ? 8 : 4;
      if (move != 0 || bytes != static_cast<int32_t>(size) || s.size() < 2 || s.back() != t2 ||
          s[s.size() - 2] == VM_TYPE_ENV || (isWide(t2) != isWide(s[s.size() - 2])) ||
          ((t2 == VM_TYPE_VARIABLE) != (s[s.size() - 2] == VM_TYPE_VARIABLE)))
        return fail(op.pc, "a move form of pop that is not an exchange");
      std::swap(s[s.size() - 1], s[s.size() - 2]);
      op.kind = K_POP_SWAP;
      return true;
    }
    if (t1 != VM_TYPE_VARIABLE && t1 != VM_TYPE_INT) {
      error(op, E_POP_MALFORMED);
      return true;
    }
    if (!isValueType(t2) || t2 == VM_TYPE_FLOAT) {
      error(op, E_POP_ENGINE);
      return true;
    }
    uint32_t reference = static_cast<uint32_t>(op.x.i);
    if (t1 == VM_TYPE_INT && !pop(s, static_cast<uint8_t>(t2), op)) return false;
    if (!popVariableAddress(s, op, reference)) return false;
    if (t1 == VM_TYPE_VARIABLE && !pop(s, static_cast<uint8_t>(t2), op)) return false;
    op.kind = K_POP_VAR;
    // The local form reads an index above the value: the form whose value lies on top stays general.
    bool indexAboveValue = t1 == VM_TYPE_VARIABLE || !(op.flags & VM_FLAG_INDEX);
    if (!(op.flags & VM_FLAG_TARGET_POPPED) && op.b == SCOPE_LOCAL && op.a >= VARIABLE_LIST_MIN_ID && indexAboveValue) {
      op.kind = K_POP_LOCAL;
      op.b = localSlot(op.a);
    }
    return true;
  }

  bool stepPush(TypeStack& s, VMOp& op, uint32_t w) {
    switch (op.t1) {
      case VM_TYPE_DOUBLE:
      case VM_TYPE_LONG:
      case VM_TYPE_INT:
      case VM_TYPE_BOOL:
      case VM_TYPE_FLOAT:
        op.kind = K_PUSH_CONST;
        s.push_back(op.t1);
        return true;
      case VM_TYPE_NONE:
        op.kind = K_PUSH_CONST;
        op.x.bits = 0;
        op.x.i = VM_Field(w);
        op.t1 = VM_TYPE_INT;
        s.push_back(VM_TYPE_INT);
        return true;
      case VM_TYPE_STRING: {
        uint32_t at = static_cast<uint32_t>(op.x.i);
        op.kind = K_PUSH_STRING;
        if (m_buffer->strings) {
          if (at >= static_cast<uint32_t>(m_buffer->stringCount)) return fail(op.pc, "the string index lies outside the string list");
          op.x.s = m_buffer->strings[at];
        } else {
          if (at >= Loader_StringCount()) return fail(op.pc, "the string index lies outside the string list");
          op.x.s = Loader_String(at);
        }
        s.push_back(VM_TYPE_STRING);
        return true;
      }
      case VM_TYPE_VARIABLE: {
        if (!popVariableAddress(s, op, static_cast<uint32_t>(op.x.i))) return false;
        op.kind = K_PUSH_VAR;
        if (!(op.flags & VM_FLAG_TARGET_POPPED)) {
          if (op.b == SCOPE_LOCAL && op.a >= VARIABLE_LIST_MIN_ID) {
            op.kind = K_PUSH_LOCAL;
            op.b = localSlot(op.a);
          } else if (op.b == SCOPE_GLOBAL && !(op.flags & VM_FLAG_INDEX)) {
            op.kind = K_PUSH_GLOBAL;
          } else if ((op.b == SCOPE_SELF || op.b == SCOPE_OTHER || op.b == SCOPE_GLOBALVAR) &&
                     !(op.flags & VM_FLAG_INDEX) && Code_ArgumentSlotOfVariable(op.a) >= 0) {
            // argumentN reads its slot whatever the instance.
            op.kind = K_PUSH_ARGUMENT;
            op.t2 = 0;
            op.x.bits = argumentSlotWord(Code_ArgumentSlotOfVariable(op.a));
          }
        }
        s.push_back(VM_TYPE_VARIABLE);
        return true;
      }
      case VM_TYPE_DEBUG_STRING:
        return fail(op.pc, "no debugger string table is installed");
      default:
        op.kind = K_NOP;
        return true;
    }
  }

  bool stepCall(TypeStack& s, VMOp& op, uint32_t w) {
    if (op.t1 != VM_TYPE_INT) {
      error(op, E_CALL_TYPE);
      return true;
    }
    int32_t n = static_cast<int32_t>(w & 0xFFFF);
    int32_t id = op.x.i;
    if (n > 16) return fail(op.pc, "more than 16 arguments");
    for (int32_t k = 0; k < n; ++k)
      if (!pop(s, VM_TYPE_VARIABLE, op)) return false;
    s.push_back(VM_TYPE_VARIABLE);
    op.b = n;
    if (id < 0) return fail(op.pc, "the function id lies outside the function tables");
    if (id < FUNCTION_SCRIPT_BASE) {
      SBuiltInFunction* entry = Code_Function_Get(id);
      if (!entry || !entry->fn) return fail(op.pc, "the function id lies outside the function tables");
      if (entry->argc >= 0 && entry->argc != n) return fail(op.pc, "the argument count differs from the function's");
      op.kind = K_CALL_BUILTIN;
      op.a = id;
      op.x.bits = 0;  // no argument lent yet
    } else if (id < FUNCTION_EXTENSION_BASE) {
      op.kind = K_CALL_SCRIPT;
      op.a = id - FUNCTION_SCRIPT_BASE;
    } else if (id - FUNCTION_EXTENSION_BASE <= Extension_HighestId()) {
      op.kind = K_CALL_EXTENSION;
      op.a = id - FUNCTION_EXTENSION_BASE;
    } else {
      error(op, E_EXTENSION);
    }
    return true;
  }

  bool stepBranch(TypeStack& s, VMOp& op, uint32_t w, int32_t index) {
    uint32_t opcode = VM_OpcodeOf(w);
    if (opcode == VM_POPENV && ((w >> 16) & 0xFF) == VM_POPENV_BREAK_TYPES) {
      op.kind = K_POPENV_BREAK;
      if (!pop(s, VM_TYPE_ENV, op)) return false;
      return reach(index + 1, s);
    }
    int32_t to = target(op, VM_Distance(w));
    if (to < 0) return fail(op.pc, "the branch target is not an instruction of the code");
    op.a = to;
    switch (opcode) {
      case VM_B:
        op.kind = K_B;
        return reach(to, s);
      case VM_BT:
      case VM_BF:
        op.kind = opcode == VM_BT ? K_BT : K_BF;
        if (s.empty() || !(s.back() == VM_TYPE_BOOL || s.back() == VM_TYPE_INT))
          return fail(op.pc, "the branch tests no b or i");
        s.pop_back();
        return reach(to, s) && reach(index + 1, s);
      case VM_PUSHENV:
        op.kind = K_PUSHENV;
        if (!pop(s, VM_TYPE_INT, op)) return false;
        s.push_back(VM_TYPE_ENV);
        return reach(to, s) && reach(index + 1, s);
      default: {
        op.kind = K_POPENV;
        if (s.empty() || s.back() != VM_TYPE_ENV) return fail(op.pc, "popenv without a with record");
        if (!reach(to, s)) return false;
        s.pop_back();
        return reach(index + 1, s);
      }
    }
  }

  VMBuffer* m_buffer;
  VMProgram* m_program;
  int32_t m_words = 0;
  // The check's own tables come from room on the decoder's frame while they fit, and from the heap
  // beyond; all of it goes when the check ends.
  alignas(std::max_align_t) char m_roomBytes[8 * 1024];
  std::pmr::monotonic_buffer_resource m_room{m_roomBytes, sizeof m_roomBytes};
  std::pmr::vector<TypeStack*> m_states{&m_room};
  std::pmr::vector<TypeStack> m_stateStore{&m_room};
  std::pmr::vector<int32_t> m_work{&m_room};
  size_t m_stateTotal = 0;
  int32_t m_emptyRecord = -1;  // the record of an empty stack, once written
  int32_t m_next = -1;  // the one instruction the last step leads to, or -1
  size_t m_cleanupCapacity = 0;
  std::pmr::vector<int32_t> m_locals{&m_room};
};

}  // namespace

const char* VM_ErrorMessage(int32_t index) {
  constexpr int32_t count = sizeof kErrorMessages / sizeof kErrorMessages[0];
  return index >= 0 && index < count ? kErrorMessages[index] : "";
}

void VM_FreeProgram(VMProgram* program) {
  if (!program) return;
  freeOps(program->ops);
  MEM_FREE(program->opAtWord);  // and the entry states behind it
  MEM_FREE(program->cleanups);
  MEM_FREE(program->why);
  MEM_FREE(program->calls);
  MEM_FREE(program->indexCalls);
  MEM_FREE(program->variables);
  MEM_FREE(program->lentTexts);
  delete program->realPlan;
  delete program;
}

VMProgram* VM_DecodeWords(VMBuffer* buffer, const char** why) {
  auto* program = new VMProgram();
  Checker checker(buffer, program);
  if (!checker.Run()) {
    freeOps(program->ops);
    MEM_FREE(program->opAtWord);  // and the entry states behind it
    MEM_FREE(program->cleanups);
    program->entryState = nullptr;
    program->ops = nullptr;
    program->opAtWord = nullptr;
    program->cleanups = nullptr;
    program->refused = true;
    program->why = String_DuplicateRange(checker.why.data(), checker.why.size());
  }
  if (why) *why = program->why;
  return program;
}
