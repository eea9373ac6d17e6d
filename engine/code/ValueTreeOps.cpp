/*
 * Applies one unary or binary operator to values in place: the left operand is also where the
 * result goes. The two entry points at the end sort the operator code into comparison, logical,
 * arithmetic, bitwise or string work, and the helpers check the operand kinds before they touch
 * the left value. A failure is recorded against the code object and position and comes back as
 * false, with the left operand still holding its old value. Since results replace operands, string
 * helpers must finish reading or release the old text before overwriting it.
 */
#include "engine/code/ValueTreeOps.h"

#include <cmath>
#include <cstring>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/TextRecord.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Tests the kind word itself, while setReal asks Value_Kind.
bool isReal(const SValue* v) { return v->kind == KIND_REAL; }
bool isString(const SValue* v) { return v->kind == KIND_STRING; }
// The threshold is 0.5, not non-zero: 0.4 and -1 both count as false, and so does NaN.
bool truth(double x) { return x >= 0.5; }

// Records the error against the code object and gives false.
bool fail(CCode* code, int position, const char* message) {
  Error_Compile(code, position, message);
  return false;
}

// Releases what left holds and makes it the given real.
void setReal(SValue* left, double x) {
  // Must come before the bits are overwritten, or the pointer to the old text or array would be
  // lost.
  if (Value_Kind(left) == KIND_STRING || Value_Kind(left) == KIND_ARRAY) Value_Free(left);
  left->value.bits = 0;
  left->value.real = x;
  left->kind = KIND_REAL;
}

// -1, 0 or 1 from a byte-wise comparison with unsigned bytes; a string without text is "".
int compareTexts(const char* a, const char* b) {
  int c = std::strcmp(a ? a : "", b ? b : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Reduces both kinds to a difference d whose sign decides the operator: "a" against "b" gives d =
// -1, so < yields 1. Mixed kinds are an error even for equality. Reals are compared without
// tolerance, and a NaN operand makes d NaN, for which only "not equal" holds.
bool compare(CCode* code, int position, int op, SValue* left, const SValue* right) {
  if (left->kind != right->kind) return fail(code, position, "Cannot compare arguments.");
  double d;
  if (isReal(left))
    d = left->value.real - right->value.real;
  else if (isString(left))
    d = compareTexts(left->value.text, right->value.text);
  else
    return fail(code, position, "Cannot compare arguments.");
  bool result = false;
  switch (op) {
    case VALUE_OP_ASSIGN_EQUAL:
    case VALUE_OP_EQUAL: result = d == 0; break;
    case VALUE_OP_NOT_EQUAL: result = d != 0; break;
    case VALUE_OP_LESS: result = d < 0; break;
    case VALUE_OP_LESS_EQUAL: result = d <= 0; break;
    case VALUE_OP_GREATER_EQUAL: result = d >= 0; break;
    // Stands for VALUE_OP_GREATER, the one comparison code left of those Code_Operator_Binary
    // sends here.
    default: result = d > 0; break;
  }
  // Comes last because it may free the text that was just compared.
  setReal(left, result ? 1.0 : 0.0);
  return true;
}

// Left's text followed by right's, in left's block grown by half again when it is too small (so that a
// chain of + stays linear); two empty texts leave a string without text. right may be left itself.
void concatenate(SValue* left, const SValue* right) {
  char* block = left->value.text;
  size_t ln = block ? std::strlen(block) : 0;
  const char* more = right->value.text ? right->value.text : "";
  size_t rn = std::strlen(more);
  if (ln + rn == 0) {
    // The kind stays string with a null text, which the helpers here read as "".
    MEM_FREE(block);
    left->value.bits = 0;
    return;
  }
  size_t need = ln + rn + 1;
  size_t have = MemoryManager::BlockSize(block);
  if (have >= need) {
    // memmove because right may be left: for "ab" + itself, three bytes go from offset 0 to offset
    // 2, so source and target share the byte at offset 2.
    std::memmove(block + ln, more, rn + 1);
    *TextRecord_Word(block) = 0;  // the record spoke of the shorter text
    return;
  }
  // With have 16, a need of 20 gets 24 bytes, while a need of 40 gets exactly 40.
  size_t size = have + have / 2 > need ? have + have / 2 : need;
  auto* grown = static_cast<char*>(MEM_ALLOC_NOCLEAR(size));
  if (ln) std::memcpy(grown, block, ln);
  std::memcpy(grown + ln, more, rn + 1);
  // Freed only after both copies, since more may point into this same block.
  MEM_FREE(block);
  left->value.bits = 0;
  left->value.text = grown;
}

// The right text repeated round(count) times as a new string in left (a real before).
void repeat(SValue* left, const SValue* right) {
  int32_t times = Convert_RoundToInt32(left->value.real);
  const char* unit = right->value.text ? right->value.text : "";
  size_t n = std::strlen(unit);
  // Multiplied in 64 bits, so 3 bytes times 1000000000 stays 3000000000 and meets the limit below
  // instead of wrapping. A count of zero or less gives an empty string.
  int64_t total = times > 0 ? static_cast<int64_t>(n) * times : 0;
  if (total >= 0x7FFFFFF0) MemoryManager::OutOfMemory();
  auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(total) + 1));
  // An empty unit makes total 0, so the loop never starts; otherwise its step of 0 would never
  // end.
  for (int64_t i = 0; i < total; i += static_cast<int64_t>(n)) std::memcpy(text + i, unit, n);
  text[total] = '\0';
  left->value.bits = 0;
  left->value.text = text;
  left->kind = KIND_STRING;
}

// Both operands must be exact reals; otherwise records message.
bool needReals(CCode* code, int position, const SValue* left, const SValue* right, const char* message) {
  if (isReal(left) && isReal(right)) return true;
  return fail(code, position, message);
}

// Both operands arrive already evaluated, so nothing is short-circuited: a right operand of the
// wrong kind fails even when left alone would decide the result.
bool logical(CCode* code, int position, int op, SValue* left, const SValue* right) {
  const char* message = op == VALUE_OP_AND  ? "Wrong type of arguments for &&."
                        : op == VALUE_OP_OR ? "Wrong type of arguments for ||."
                                            : "Wrong type of arguments for ^^.";
  if (!needReals(code, position, left, right, message)) return false;
  bool a = truth(left->value.real);
  bool b = truth(right->value.real);
  bool result = op == VALUE_OP_AND ? (a && b) : op == VALUE_OP_OR ? (a || b) : (a != b);
  left->value.real = result ? 1.0 : 0.0;
  return true;
}

bool bitwise(CCode* code, int position, int op, SValue* left, const SValue* right) {
  // Indexed by distance from VALUE_OP_BIT_OR, so the order must follow the operator codes; the
  // null fills a code that Code_Operator_Binary does not route here.
  static const char* const messages[] = {"Wrong type of arguments for |.", "Wrong type of arguments for &.",
                                         "Wrong type of arguments for ^.", nullptr,
                                         "Wrong type of arguments for <<.", "Wrong type of arguments for >>."};
  if (!needReals(code, position, left, right, messages[op - VALUE_OP_BIT_OR])) return false;
  int32_t a = Convert_RoundToInt32(left->value.real);
  int32_t b = Convert_RoundToInt32(right->value.real);
  int32_t result;
  switch (op) {
    case VALUE_OP_BIT_OR: result = a | b; break;
    case VALUE_OP_BIT_AND: result = a & b; break;
    case VALUE_OP_BIT_XOR: result = a ^ b; break;
    // Shifts as unsigned, so bits may move into or past the sign bit without undefined behaviour.
    // The count uses its low five bits: 1 << 33 shifts by 1 and gives 2.
    case VALUE_OP_SHIFT_LEFT: result = static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)); break;
    // The signed shift keeps the sign: -8 >> 1 is -4.
    default: result = a >> (b & 31); break;
  }
  left->value.real = result;
  return true;
}

bool arithmetic(CCode* code, int position, int op, SValue* left, const SValue* right) {
  double& l = left->value.real;
  // Read before the kinds are checked, so r means something only once needReals has passed.
  double r = right->value.real;
  switch (op) {
    case VALUE_OP_MINUS:
      if (!needReals(code, position, left, right, "Wrong type of arguments to -.")) return false;
      l = l - r;
      return true;
    case VALUE_OP_DIVIDE:
      if (!needReals(code, position, left, right, "Wrong type of arguments to /.")) return false;
      if (r == 0) return fail(code, position, "Division by 0.");
      l = l / r;
      return true;
    case VALUE_OP_DIV: {
      if (!needReals(code, position, left, right, "Wrong type of arguments to div.")) return false;
      int64_t a = Convert_RealToInt32(l);
      int64_t b = Convert_RealToInt32(r);
      // The test of b catches a non-zero divisor that becomes 0 as an integer, which would trap in
      // the division below.
      if (r == 0 || b == 0) return fail(code, position, "Division by 0.");
      // In 64 bits, so that -2147483648 div -1 gives 2147483648 instead of trapping.
      l = static_cast<double>(a / b);
      return true;
    }
    default:
      if (!needReals(code, position, left, right, "Wrong type of arguments to mod.")) return false;
      if (r == 0) return fail(code, position, "Modulo by 0.");
      // Works on the unconverted reals, unlike div, and the result takes the sign of left: -7 mod
      // 3 is -7 - 3 * -2 = -1, and 5.5 mod 2 is 1.5.
      l = l - r * std::trunc(l / r);
      return true;
  }
}

}  // namespace

bool Code_Operator_Unary(CCode* code, int position, int op, SValue* value) {
  if (!isReal(value)) return fail(code, position, "Wrong type of arguments to unary operator.");
  double& x = value->value.real;
  switch (op) {
    case VALUE_OP_NOT:
      x = x >= 0.5 ? 0.0 : 1.0;
      return true;
    case VALUE_OP_PLUS:
      return true;
    case VALUE_OP_MINUS:
      // Subtracting from -0.0 flips the sign of zero too: 0 becomes -0.0, where 0.0 - x would
      // leave 0.
      x = -0.0 - x;
      return true;
    case VALUE_OP_BIT_NOT:
      // The complement is taken on 32 bits and stored back as a real: 5 gives -6.
      x = ~Convert_RoundToInt32(x);
      return true;
    default:
      return fail(code, position, "Internal error: unknown unary operator.");
  }
}

// Numbers and strings are never converted into each other here: + needs two operands of the same
// kind.
bool Code_Operator_Binary(CCode* code, int position, int op, SValue* left, const SValue* right) {
  switch (op) {
    case VALUE_OP_ASSIGN_EQUAL:
    case VALUE_OP_LESS:
    case VALUE_OP_LESS_EQUAL:
    case VALUE_OP_EQUAL:
    case VALUE_OP_NOT_EQUAL:
    case VALUE_OP_GREATER_EQUAL:
    case VALUE_OP_GREATER:
      return compare(code, position, op, left, right);
    case VALUE_OP_AND:
    case VALUE_OP_OR:
    case VALUE_OP_XOR_LOGICAL:
      return logical(code, position, op, left, right);
    case VALUE_OP_PLUS:
      if (isReal(left) && isReal(right)) {
        left->value.real += right->value.real;
        return true;
      }
      if (isString(left) && isString(right)) {
        concatenate(left, right);
        return true;
      }
      return fail(code, position, "Wrong type of arguments to +.");
    case VALUE_OP_TIMES:
      if (isReal(left) && isReal(right)) {
        left->value.real *= right->value.real;
        return true;
      }
      // Only the order real * string repeats: 3 * "ab" gives "ababab", while "ab" * 3 is an error.
      if (isReal(left) && isString(right)) {
        repeat(left, right);
        return true;
      }
      return fail(code, position, "Wrong type of arguments to *.");
    case VALUE_OP_MINUS:
    case VALUE_OP_DIVIDE:
    case VALUE_OP_DIV:
    case VALUE_OP_MOD:
      return arithmetic(code, position, op, left, right);
    case VALUE_OP_BIT_OR:
    case VALUE_OP_BIT_AND:
    case VALUE_OP_BIT_XOR:
    case VALUE_OP_SHIFT_LEFT:
    case VALUE_OP_SHIFT_RIGHT:
      return bitwise(code, position, op, left, right);
    default:
      return fail(code, position, "Internal error: unknown binary operator.");
  }
}
