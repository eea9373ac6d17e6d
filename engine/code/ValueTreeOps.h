// The unary and binary operators of the tree executor and the constant folder; an error is recorded
// against the code object at the expression's source position.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

class CCode;

// Operator codes of the run-time compiler that the tree executor's operators accept.
enum ValueOperator : int32_t {
  VALUE_OP_ASSIGN_EQUAL = 101,
  VALUE_OP_AND = 201,
  VALUE_OP_OR = 202,
  VALUE_OP_NOT = 203,
  VALUE_OP_LESS = 204,
  VALUE_OP_LESS_EQUAL = 205,
  VALUE_OP_EQUAL = 206,
  VALUE_OP_NOT_EQUAL = 207,
  VALUE_OP_GREATER_EQUAL = 208,
  VALUE_OP_GREATER = 209,
  VALUE_OP_PLUS = 210,
  VALUE_OP_MINUS = 211,
  VALUE_OP_TIMES = 212,
  VALUE_OP_DIVIDE = 213,
  VALUE_OP_DIV = 214,
  VALUE_OP_MOD = 215,
  VALUE_OP_XOR_LOGICAL = 216,
  VALUE_OP_BIT_OR = 217,
  VALUE_OP_BIT_AND = 218,
  VALUE_OP_BIT_XOR = 219,
  VALUE_OP_BIT_NOT = 220,
  VALUE_OP_SHIFT_LEFT = 221,
  VALUE_OP_SHIFT_RIGHT = 222,
};

// Applies a unary operator to a real value in place; false after an error recorded with Error_Compile.
bool Code_Operator_Unary(CCode* code, int position, int op, SValue* value);
// Applies a binary operator; the result replaces left, right is unchanged. False after an error
// recorded with Error_Compile, the operands then keeping what they held.
bool Code_Operator_Binary(CCode* code, int position, int op, SValue* left, const SValue* right);
