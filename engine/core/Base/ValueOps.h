// Operators on script values. Two families: the arithmetic helpers and text builder of the compiled
// game code (a wrong kind is a fatal run-time error), and the unary and binary operators of the tree
// executor (errors recorded against the code object at the expression's source position).
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"

class CCode;

// Compiled-code helpers. Each overwrites dst without releasing it (dst must be released or unused),
// leaves its operands unchanged and returns dst.
SValue* Value_Mul(SValue* dst, const SValue* a, const SValue* b);
SValue* Value_MulInt(SValue* dst, const SValue* a, int32_t n);
SValue* Value_RealMul(SValue* dst, double x, const SValue* a);
SValue* Value_Sub(SValue* dst, const SValue* a, const SValue* b);
SValue* Value_SubInt(SValue* dst, const SValue* a, int32_t n);
SValue* Value_SubReal(SValue* dst, const SValue* a, double x);
SValue* Value_RealSub(SValue* dst, double x, const SValue* a);
SValue* Value_Add(SValue* dst, const SValue* a, const SValue* b);
SValue* Value_AddInt(SValue* dst, const SValue* a, int32_t n);
SValue* Value_AddReal(SValue* dst, const SValue* a, double x);
SValue* Value_IntAdd(SValue* dst, int32_t n, const SValue* a);
SValue* Value_RealAdd(SValue* dst, double x, const SValue* a);
SValue* Value_Div(SValue* dst, const SValue* a, const SValue* b);
SValue* Value_DivReal(SValue* dst, const SValue* a, double x);

// The growable text of the compiled code's string expressions. Starts all zero; the owner frees text
// with Code_Free.
struct CStringBuilder {
  char* text;
  int32_t capacity;
  int32_t length;

  // Appends a C string (null appends nothing); returns the builder so that appends chain.
  CStringBuilder& Append(const char* text);
};
static_assert(offsetof(CStringBuilder, text) == 0);
static_assert(offsetof(CStringBuilder, capacity) == 8);
static_assert(offsetof(CStringBuilder, length) == 12);
static_assert(sizeof(CStringBuilder) == 16);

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
