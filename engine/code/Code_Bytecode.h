// The bytecode instruction format shared by the generator, the interpreter, the data file's CODE chunk
// and the debugger: 32-bit little-endian words, the opcode byte in bits 24-31, the second type in bits
// 20-23, the first type in bits 16-19 and a 16-bit field (or, for branches, a signed 24-bit distance in
// words) below. Bit 6 of the opcode byte means an operand follows, sized by the first type.
#pragma once
#include <cstdint>

enum VMType : uint32_t {
  VM_TYPE_DOUBLE = 0,    // d
  VM_TYPE_FLOAT = 1,     // f
  VM_TYPE_INT = 2,       // i
  VM_TYPE_LONG = 3,      // l
  VM_TYPE_BOOL = 4,      // b
  VM_TYPE_VARIABLE = 5,  // v: a whole SValue
  VM_TYPE_STRING = 6,    // s: an owned text
  VM_TYPE_DEBUG_STRING = 7,  // push only: a text of the debugger's string table
  VM_TYPE_NONE = 15,     // e: as push's first type, the 16-bit field pushed as an i
};

enum VMOpcode : uint32_t {
  VM_CONV = 0x03,
  VM_MUL = 0x04,
  VM_DIV = 0x05,
  VM_REM = 0x06,
  VM_MOD = 0x07,
  VM_ADD = 0x08,
  VM_SUB = 0x09,
  VM_AND = 0x0A,
  VM_OR = 0x0B,
  VM_XOR = 0x0C,
  VM_NEG = 0x0D,
  VM_NOT = 0x0E,
  VM_SHL = 0x0F,
  VM_SHR = 0x10,
  VM_SLT = 0x11,
  VM_SLE = 0x12,
  VM_SEQ = 0x13,
  VM_SNE = 0x14,
  VM_SGE = 0x15,
  VM_SGT = 0x16,
  VM_POP = 0x41,
  VM_DUP = 0x82,
  VM_RET = 0x9D,
  VM_EXIT = 0x9E,
  VM_POPZ = 0x9F,
  VM_B = 0xB7,
  VM_BT = 0xB8,
  VM_BF = 0xB9,
  VM_PUSHENV = 0xBB,
  VM_POPENV = 0xBC,
  VM_PUSH = 0xC0,
  VM_CALL = 0xDA,
  VM_BREAK = 0xFF,
};

// The variable reference of push.v and pop: the id in bits 0-28; bit 29 the target is the 16-bit
// field (else popped); bit 30 add 100000 to it; bit 31 no array index (else popped).
inline constexpr uint32_t VM_VAR_ID_MASK = 0x1FFFFFFFu;
inline constexpr uint32_t VM_VAR_FIELD_TARGET = 0x20000000u;
inline constexpr uint32_t VM_VAR_INSTANCE = 0x40000000u;
inline constexpr uint32_t VM_VAR_NO_INDEX = 0x80000000u;

// The break word of a breakpoint, and the bits 16-23 of popenv's form that leaves a `with` at once.
inline constexpr uint32_t VM_BREAK_WORD = 0xFFFF0000u;
inline constexpr uint32_t VM_STEP_BREAK_WORD = 0xFF0F0000u;
inline constexpr uint32_t VM_POPENV_BREAK_TYPES = 0xF0;

inline constexpr uint32_t VM_Word(uint32_t op, uint32_t t1, uint32_t t2, uint32_t field) {
  return (op << 24) | ((t2 & 15) << 20) | ((t1 & 15) << 16) | (field & 0xFFFF);
}
inline constexpr uint32_t VM_BranchWord(uint32_t op, int32_t distance) {
  return (op << 24) | (static_cast<uint32_t>(distance) & 0xFFFFFF);
}
inline constexpr uint32_t VM_OpcodeOf(uint32_t word) { return word >> 24; }
inline constexpr uint32_t VM_Type1(uint32_t word) { return (word >> 16) & 15; }
inline constexpr uint32_t VM_Type2(uint32_t word) { return (word >> 20) & 15; }
inline constexpr int32_t VM_Field(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
inline constexpr int32_t VM_Distance(uint32_t word) { return static_cast<int32_t>(word << 8) >> 8; }
// The operand size in bytes that follows a word with bit 6 of its opcode byte set, by first type.
inline constexpr int32_t VM_OperandSize(uint32_t type) {
  constexpr int32_t sizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  return sizes[type & 15];
}
inline constexpr bool VM_HasOperand(uint32_t word) { return (word >> 24) & 0x40; }

// The type of the value a binary instruction leaves, from the static types of its left and right
// operands: a b for comparisons; a v when either operand is a v; a text for text results (add on two
// texts, mul of a number by a text); otherwise a d when either is a d, an l when either is an l, a b
// for logic on two b, else an i. Pairs the interpreter refuses give a d (they never complete).
inline constexpr uint32_t VM_ResultType(uint32_t op, uint32_t left, uint32_t right) {
  if (op >= VM_SLT && op <= VM_SGT) return VM_TYPE_BOOL;
  if (left == VM_TYPE_VARIABLE || right == VM_TYPE_VARIABLE) return VM_TYPE_VARIABLE;
  if (op == VM_ADD && left == VM_TYPE_STRING && right == VM_TYPE_STRING) return VM_TYPE_STRING;
  if (op == VM_MUL && right == VM_TYPE_STRING && (left == VM_TYPE_DOUBLE || left == VM_TYPE_INT))
    return VM_TYPE_STRING;
  if ((op == VM_AND || op == VM_OR || op == VM_XOR) && left == VM_TYPE_BOOL && right == VM_TYPE_BOOL)
    return VM_TYPE_BOOL;
  if (left == VM_TYPE_DOUBLE || right == VM_TYPE_DOUBLE) return VM_TYPE_DOUBLE;
  if (left == VM_TYPE_LONG || right == VM_TYPE_LONG) return VM_TYPE_LONG;
  if (left == VM_TYPE_INT && right == VM_TYPE_INT) return VM_TYPE_INT;
  return VM_TYPE_DOUBLE;
}
