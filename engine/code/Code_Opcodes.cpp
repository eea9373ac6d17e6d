// The data, conversion, arithmetic, logic and comparison handlers of the bytecode interpreter for
// every pair of operand types, with their error messages. The dispatch loop runs the common cases
// itself and comes here for the rest. A handler that reports an error leaves its operands on the
// stack as they were, so that the execution can be unwound.
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/TextRecord.h"
#include "engine/code/Code_Interpreter_Internal.h"
#include "engine/code/VM_Entry.h"
#include "engine/core/VarStore/Variable.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// An operand after unwrapping: its type (d, i, l, s, b, f, or v when unwrapping failed) and value.
struct Operand {
  uint32_t type;
  // Lets VM_DoConv tell a v that already holds the wanted type from a plain slot of that type,
  // which is an error there.
  bool wasVariable;
  double d;
  int64_t l;
  int32_t i;
  float f;
  // Borrowed from the slot, not copied, so the slot may be released only after the last use of the
  // operand.
  const char* s;
};

// Unwraps a slot of a type; false after the unwrapping error was reported.
bool unwrap(uint32_t type, VMSlot* slot, Operand* out, VMExecContext* context, bool forMul) {
  *out = Operand{type, false, 0, 0, 0, 0, nullptr};
  switch (type) {
    case VM_TYPE_DOUBLE: out->d = slot->d; return true;
    case VM_TYPE_FLOAT: out->f = slot->f; return true;
    case VM_TYPE_INT:
    case VM_TYPE_BOOL: out->i = slot->i; return true;
    case VM_TYPE_LONG: out->l = slot->l; return true;
    case VM_TYPE_STRING: out->s = slot->s; return true;
    default: break;
  }
  out->wasVariable = true;
  // The slot is a v, so the kind stored in the value decides the operand's type. Only real, text,
  // int64 and int32 kinds pass; each other kind reports its error here, and the caller only has to
  // set its failure flag.
  switch (Value_Kind(&slot->v)) {
    case KIND_REAL: out->type = VM_TYPE_DOUBLE; out->d = slot->v.value.real; return true;
    case KIND_STRING: out->type = VM_TYPE_STRING; out->s = slot->v.value.text; return true;
    case KIND_INT64: out->type = VM_TYPE_LONG; out->l = slot->v.value.i64; return true;
    case KIND_INT32: out->type = VM_TYPE_INT; out->i = slot->v.value.i32; return true;
    case KIND_ARRAY: VM_Error(context, "illegal array use"); return false;
    case KIND_UNDEFINED: VM_Error(context, "undefined value"); return false;
    case KIND_PTR: VM_Error(context, "illegal pointer use"); return false;
    default: VM_Error(context, forMul ? "Variable is malformed" : "Malformed variable"); return false;
  }
}

// Floats and bools do not count as numeric, so compute turns them away from arithmetic; a pair of
// bools is accepted by and, or and xor alone.
bool isNumeric(uint32_t t) { return t == VM_TYPE_DOUBLE || t == VM_TYPE_INT || t == VM_TYPE_LONG; }
double asDouble(const Operand& o) {
  // A long beyond 2^53 in size may lose its low digits here, as a double has 53 bits of precision.
  return o.type == VM_TYPE_DOUBLE ? o.d : o.type == VM_TYPE_LONG ? static_cast<double>(o.l) : o.i;
}
int64_t asLong(const Operand& o) {
  return o.type == VM_TYPE_DOUBLE ? Convert_RealToInt64(o.d) : o.type == VM_TYPE_LONG ? o.l : o.i;
}

// A computed result: its type (d, l, i, b or s) and value; s results own their text.
struct Result {
  uint32_t type;
  double d;
  int64_t l;
  int32_t i;
  char* s;
};
Result real(double x) { return Result{VM_TYPE_DOUBLE, x, 0, 0, nullptr}; }
Result i64(int64_t x) { return Result{VM_TYPE_LONG, 0, x, 0, nullptr}; }
Result i32(int32_t x) { return Result{VM_TYPE_INT, 0, 0, x, nullptr}; }
Result text(char* s) { return Result{VM_TYPE_STRING, 0, 0, 0, s}; }

// Signed overflow is undefined in C++, so these helpers calculate in unsigned and convert back:
// INT32_MAX + 1 becomes INT32_MIN.
int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int64_t wrapAdd64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t wrapSub64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
int64_t wrapMul64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }
// Integer quotient and remainder truncated toward 0; the one overflowing case wraps as x86 would not
// trap here.
int32_t quotient32(int32_t a, int32_t b) { return (a == INT32_MIN && b == -1) ? INT32_MIN : a / b; }
int64_t quotient64(int64_t a, int64_t b) { return (a == INT64_MIN && b == -1) ? INT64_MIN : a / b; }
// Any number divided by -1 leaves 0, and answering so directly avoids INT32_MIN % -1, which
// overflows. Like the quotients, this needs a divisor already known not to be 0.
int32_t remainder32(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
int64_t remainder64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

bool anyDouble(const Operand& a, const Operand& b) { return a.type == VM_TYPE_DOUBLE || b.type == VM_TYPE_DOUBLE; }
bool bothInt(const Operand& a, const Operand& b) { return a.type == VM_TYPE_INT && b.type == VM_TYPE_INT; }
bool hasText(const Operand& a, const Operand& b) { return a.type == VM_TYPE_STRING || b.type == VM_TYPE_STRING; }

const char* name(uint32_t opcode) {
  switch (opcode) {
    case VM_MUL: return "DoMul";
    case VM_DIV: return "DoDiv";
    case VM_REM: return "DoRem";
    case VM_MOD: return "DoMod";
    case VM_ADD: return "DoAdd";
    case VM_SUB: return "DoSub";
    case VM_AND: return "DoAnd";
    case VM_OR: return "DoOr";
    case VM_XOR: return "DoXor";
    case VM_SHL: return "DoShl";
    default: return "DoShr";
  }
}

// Returns a newly allocated text in every case, even for a count of 0 or less or an empty source,
// because the result slot will own it.
char* repeatText(const char* s, double count) {
  int64_t n = Convert_RealToInt64(count);
  size_t length = s ? std::strlen(s) : 0;
  if (n <= 0 || length == 0) return VM_DupString("");
  // Caps the result at 2^31 bytes, dividing rather than multiplying so that the test itself cannot
  // overflow. A text of 3 bytes is repeated at most 715827882 times.
  if (static_cast<uint64_t>(n) > (static_cast<uint64_t>(1) << 31) / length) n = static_cast<int64_t>((1u << 31) / length);
  auto* out = static_cast<char*>(MEM_ALLOC_NOCLEAR(length * static_cast<size_t>(n) + 1));
  for (int64_t k = 0; k < n; ++k) std::memcpy(out + length * static_cast<size_t>(k), s, length);
  out[length * static_cast<size_t>(n)] = '\0';
  return out;
}

int64_t shift64(int64_t value, int64_t count, bool left) {
  // Only the low 8 bits of the count matter: 256 shifts by 0, while -1 becomes 255 and shifts
  // everything out. Counts from 64 up are answered separately because C++ leaves such shifts
  // undefined; a right shift then leaves just the sign, 0 or -1.
  uint32_t n = static_cast<uint32_t>(count) & 0xFF;
  if (n >= 64) return left ? 0 : (value < 0 ? -1 : 0);
  return left ? static_cast<int64_t>(static_cast<uint64_t>(value) << n) : value >> n;
}
int32_t shift32(int32_t value, int64_t count, bool left) {
  // The count is taken modulo 32, so 33 shifts by 1. This differs from shift64, where a count past
  // the width empties the value.
  uint32_t n = static_cast<uint32_t>(count) & 31;
  return left ? static_cast<int32_t>(static_cast<uint32_t>(value) << n) : value >> n;
}

// Computes a binary instruction on an unwrapped pair; false (nothing allocated) after an error.
bool compute(uint32_t opcode, const Operand& a, const Operand& b, Result* r, VMExecContext* context) {
  bool numeric = isNumeric(a.type) && isNumeric(b.type);
  // Texts have a meaning only for add (joining) and mul (repeating), so the other operators refuse
  // them here with a message of their own.
  if (opcode != VM_ADD && opcode != VM_MUL && hasText(a, b)) {
    VM_Error(context, "%s :: Execution Engine - Cannot operate on string type", name(opcode));
    return false;
  }
  switch (opcode) {
    case VM_ADD:
      if (a.type == VM_TYPE_STRING && b.type == VM_TYPE_STRING) {
        char* joined = VM_ConcatStrings(a.s, b.s);
        *r = text(joined ? joined : VM_DupString(""));
        return true;
      }
      // A text paired with a number leaves the switch for the general error. For numbers, a double
      // on either side gives a real, two ints stay 32-bit and wrap, and the remaining pairs widen
      // to 64 bits; sub, mul, div and mod choose their result type the same way.
      if (!numeric) break;
      *r = anyDouble(a, b) ? real(asDouble(a) + asDouble(b)) : bothInt(a, b) ? i32(wrapAdd(a.i, b.i)) : i64(wrapAdd64(asLong(a), asLong(b)));
      return true;
    case VM_SUB:
      if (!numeric) {
        VM_Error(context, "DoSub:: Execution Error");
        return false;
      }
      *r = anyDouble(a, b) ? real(asDouble(a) - asDouble(b)) : bothInt(a, b) ? i32(wrapSub(a.i, b.i)) : i64(wrapSub64(asLong(a), asLong(b)));
      return true;
    case VM_MUL:
      // The count must be the left operand, and a double or an int: 3 * "ab" gives "ababab",
      // whereas a text on the left or a long count ends in the general error.
      if (b.type == VM_TYPE_STRING && (a.type == VM_TYPE_DOUBLE || a.type == VM_TYPE_INT)) {
        *r = text(repeatText(b.s, asDouble(a)));
        return true;
      }
      if (!numeric) break;
      *r = anyDouble(a, b) ? real(asDouble(a) * asDouble(b)) : bothInt(a, b) ? i32(wrapMul(a.i, b.i)) : i64(wrapMul64(asLong(a), asLong(b)));
      return true;
    case VM_DIV:
      if (!numeric) break;
      // A real divisor within 1e-10 of zero counts as zero, an integer one only when it is exactly
      // 0. Two ints divide as integers, so 7 / 2 gives 3, while 7.0 / 2 gives 3.5.
      if (b.type == VM_TYPE_DOUBLE ? std::fabs(b.d) < 1e-10 : asLong(b) == 0) {
        VM_Error(context, "DoDiv :: Divide by zero");
        return false;
      }
      *r = anyDouble(a, b) ? real(asDouble(a) / asDouble(b)) : bothInt(a, b) ? i32(quotient32(a.i, b.i)) : i64(quotient64(asLong(a), asLong(b)));
      return true;
    case VM_REM: {
      if (!numeric) break;
      // This instruction yields the whole quotient, so -7 and 2 give -3. A real divisor is tested
      // after conversion, since the converted number is what gets divided by.
      if (b.type == VM_TYPE_DOUBLE ? Convert_RealToInt64(b.d) == 0 : asLong(b) == 0) {
        VM_Error(context, "DoRem :: Divide by zero");
        return false;
      }
      if (a.type == VM_TYPE_INT && b.type == VM_TYPE_DOUBLE) {
        // An int over a double divides in 32 bits, a different conversion from the one tested
        // above, so zero has to be ruled out again.
        int32_t divisor = Convert_RealToInt32(b.d);
        if (divisor == 0) {
          VM_Error(context, "DoRem :: Divide by zero");
          return false;
        }
        *r = real(quotient32(a.i, divisor));
      } else if (anyDouble(a, b)) {
        *r = real(static_cast<double>(quotient64(asLong(a), asLong(b))));
      } else {
        *r = bothInt(a, b) ? i32(quotient32(a.i, b.i)) : i64(quotient64(asLong(a), asLong(b)));
      }
      return true;
    }
    case VM_MOD:
      if (!numeric) break;
      // The remainder takes the sign of the left operand in both the real and the integer form: -7
      // mod 3 is -1.
      if (b.type == VM_TYPE_DOUBLE ? std::fabs(b.d) < 1e-10 : asLong(b) == 0) {
        VM_Error(context, "DoMod :: Divide by zero");
        return false;
      }
      *r = anyDouble(a, b) ? real(std::fmod(asDouble(a), asDouble(b))) : bothInt(a, b) ? i32(remainder32(a.i, b.i)) : i64(remainder64(asLong(a), asLong(b)));
      return true;
    case VM_AND:
    case VM_OR:
    case VM_XOR:
      if (a.type == VM_TYPE_BOOL && b.type == VM_TYPE_BOOL) {
        // For and and or an operand is true when it equals 1; xor compares whether each is
        // nonzero. The result keeps the bool type.
        int32_t x = opcode == VM_AND ? (a.i == 1 && b.i == 1) : opcode == VM_OR ? (a.i == 1 || b.i == 1) : ((a.i != 0) != (b.i != 0));
        *r = Result{VM_TYPE_BOOL, 0, 0, x, nullptr};
        return true;
      }
      if (!numeric) break;
      {
        // Both operands are widened to 64 bits with their sign, so cutting the result of two ints
        // back to 32 bits loses nothing: 6 and 3 give 2 for and, 7 for or, 5 for xor.
        int64_t x = asLong(a), y = asLong(b);
        int64_t z = opcode == VM_AND ? (x & y) : opcode == VM_OR ? (x | y) : (x ^ y);
        *r = anyDouble(a, b) ? real(static_cast<double>(z)) : bothInt(a, b) ? i32(static_cast<int32_t>(z)) : i64(z);
      }
      return true;
    case VM_SHL:
    case VM_SHR: {
      if (!numeric) break;
      bool left = opcode == VM_SHL;
      // An int shifted by a real count still follows the 32-bit rule (count modulo 32) but gives a
      // real. With a real on the left the 64-bit rule applies.
      if (a.type == VM_TYPE_INT && b.type == VM_TYPE_DOUBLE) *r = real(shift32(a.i, Convert_RealToInt64(b.d), left));
      else if (anyDouble(a, b)) *r = real(static_cast<double>(shift64(asLong(a), asLong(b), left)));
      else if (bothInt(a, b)) *r = i32(shift32(a.i, b.i, left));
      else *r = i64(shift64(asLong(a), asLong(b), left));
      return true;
    }
    default:
      break;
  }
  // Reached by type pairs the operator does not accept, and by opcodes with no case above.
  VM_Error(context, "%s :: Execution Error", name(opcode));
  return false;
}

// Writes a result into a slot: its own type, or a v of the matching kind.
void place(VMSlot* slot, const Result& r, bool asVariable) {
  // A plain slot carries no type of its own, so only the payload is written and the instruction's
  // types must tell later code how to read it.
  if (!asVariable) {
    switch (r.type) {
      case VM_TYPE_DOUBLE: slot->d = r.d; break;
      case VM_TYPE_LONG: slot->l = r.l; break;
      case VM_TYPE_STRING: slot->s = r.s; break;
      default: slot->i = r.i; break;
    }
    return;
  }
  // The value takes over an owned text here. Bool results share the default branch and so become
  // an int32 kind.
  switch (r.type) {
    case VM_TYPE_DOUBLE: Value_SetReal(&slot->v, r.d); break;
    case VM_TYPE_LONG: Value_SetInt64(&slot->v, r.l); break;
    case VM_TYPE_STRING: Value_SetStringOwned(&slot->v, r.s); break;
    default: Value_SetInt32(&slot->v, r.i); break;
  }
}

int compareTexts(const char* a, const char* b) {
  // Null and empty texts are equal to each other. A null against a non-empty text gives 1 on
  // whichever side it stands, and strcmp is reached only with two real pointers.
  bool emptyA = !a || !*a, emptyB = !b || !*b;
  if (emptyA && emptyB) return 0;
  if (!a || !b) return 1;
  int c = std::strcmp(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

char* formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* formatText(const char* format, ...) {
  // Large enough for what the callers print: a 64-bit integer needs at most 20 characters and %g
  // fewer still.
  char buffer[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return VM_DupString(buffer);
}

int64_t parseLong(const char* s) {
  // Reads leading decimal digits and ignores the rest, so "12abc" is 12 and a text without a
  // number is 0. The result is held to the 32-bit range even when a long is wanted: "5000000000"
  // gives 2147483647.
  long long x = std::strtoll(s ? s : "", nullptr, 10);
  if (x > INT32_MAX) return INT32_MAX;
  if (x < INT32_MIN) return INT32_MIN;
  return x;
}

}  // namespace

void VM_ReleaseSlot(uint32_t type, VMSlot* slot) {
  // Texts and values are the types that own memory; for the others there is nothing to do.
  // Clearing the pointer keeps the slot from referring to freed text.
  if (type == VM_TYPE_STRING) {
    MEM_FREE(slot->s);
    slot->s = nullptr;
  } else if (type == VM_TYPE_VARIABLE) {
    Value_Free(&slot->v);
  }
}

// Moves the slot's content into out: a text is handed over and a v assigned as it stands, so the
// caller must not release the slot as well.
void VM_SlotToValue(uint32_t type, VMSlot* slot, SValue* out) {
  double number;
  if (VM_SlotNumber(type, slot, &number)) Value_SetReal(out, number);
  else if (type == VM_TYPE_STRING) Value_SetStringOwned(out, slot->s);
  else if (type == VM_TYPE_VARIABLE) *out = slot->v;
  else Value_SetReal(out, 0.0);
}

// Works on two reals without touching the stack. False means the divisor counts as zero; nothing
// is reported and *r is left unset, so the caller has to deal with it. Any opcode other than
// VM_MOD gives the whole quotient.
bool VM_RealModOrDiv(uint32_t opcode, double left, double right, double* r) {
  if (opcode == VM_MOD) {
    if (std::fabs(right) < 1e-10) return false;
    // Whole operands below 2^53 have fmod's exact remainder in the integer one, of the left's sign.
    if (std::fabs(left) < 9007199254740992.0 && std::fabs(right) < 9007199254740992.0) {
      auto a = static_cast<int64_t>(left), b = static_cast<int64_t>(right);
      // Converting back proves both operands whole. The divisor b cannot be 0 here, because a
      // whole number that passed the 1e-10 test is at least 1 in size.
      if (static_cast<double>(a) == left && static_cast<double>(b) == right) {
        // The sign of a zero remainder has to be restored, since an integer 0 has none: -6 mod 3
        // gives -0.0, just as fmod would.
        int64_t m = a % b;
        *r = m == 0 ? std::copysign(0.0, left) : static_cast<double>(m);
        return true;
      }
    }
    *r = std::fmod(left, right);
    return true;
  }
  // The zero test follows the conversion, as in the VM_REM case of compute.
  int64_t divisor = Convert_RealToInt64(right);
  if (divisor == 0) return false;
  *r = static_cast<double>(quotient64(Convert_RealToInt64(left), divisor));
  return true;
}

// Takes the right operand from sp[0] and the left from sp[1], leaves the result in the left's slot
// and returns sp + 1 as the new top, as the stack grows downwards. On an error it returns sp
// unchanged. *failed is only ever set, so the caller must clear it beforehand.
VMSlot* VM_DoBinary(uint32_t opcode, uint32_t right, uint32_t left, VMSlot* sp, VMExecContext* context, bool* failed) {
  Operand a, b;
  // The left operand is unwrapped first, and a failure skips the right one, so just one error is
  // reported.
  if (!unwrap(left, &sp[1], &a, context, opcode == VM_MUL) || !unwrap(right, &sp[0], &b, context, opcode == VM_MUL)) {
    *failed = true;
    return sp;
  }
  Result r{};
  if (!compute(opcode, a, b, &r, context)) {
    *failed = true;
    return sp;
  }
  // The operands' texts are borrowed from these slots, so release has to wait for compute, yet
  // come before place overwrites the left slot.
  VM_ReleaseSlot(right, &sp[0]);
  VM_ReleaseSlot(left, &sp[1]);
  // If either operand was a v the result is a v too, whatever type the calculation gave.
  place(&sp[1], r, left == VM_TYPE_VARIABLE || right == VM_TYPE_VARIABLE);
  return sp + 1;
}

bool VM_CompareTexts(uint32_t opcode, const char* left, const char* right) {
  // The default case is greater-than, so any opcode not listed is treated as that.
  int order = compareTexts(left, right);
  switch (opcode) {
    case VM_SLT: return order < 0;
    case VM_SLE: return order <= 0;
    case VM_SEQ: return order == 0;
    case VM_SNE: return order != 0;
    case VM_SGE: return order >= 0;
    default: return order > 0;
  }
}

void VM_ResolveLent(VMSlot* slot) {
  // A lent slot holds a pointer to another value instead of a value of its own. This replaces it
  // with a copy the slot owns; slots of other kinds are left as they are.
  if (slot->v.kind != VM_KIND_LENT) return;
  const auto* local = static_cast<const SValue*>(slot->v.value.ptr);
  // The pointer was read out beforehand because this wipes it. Value_Copy then starts from an
  // empty value rather than one marked as lent.
  slot->v = SValue{};
  Value_Copy(&slot->v, local);
}

// Uses the same stack layout and failure rule as VM_DoBinary. Two texts are ordered by their
// bytes; other accepted pairs are reduced to a difference, which is then held against MathEpsilon.
VMSlot* VM_DoCompare(uint32_t opcode, uint32_t right, uint32_t left, VMSlot* sp, VMExecContext* context, bool* failed) {
  Operand a, b;
  if (!unwrap(left, &sp[1], &a, context, false) || !unwrap(right, &sp[0], &b, context, false)) {
    *failed = true;
    return sp;
  }
  int32_t truth = 0;
  if (a.type == VM_TYPE_STRING && b.type == VM_TYPE_STRING) {
    truth = VM_CompareTexts(opcode, a.s, b.s);
  } else {
    bool intLike = (a.type == VM_TYPE_INT || a.type == VM_TYPE_BOOL) && (b.type == VM_TYPE_INT || b.type == VM_TYPE_BOOL);
    bool doubleBool = (a.type == VM_TYPE_DOUBLE && b.type == VM_TYPE_BOOL) || (a.type == VM_TYPE_BOOL && b.type == VM_TYPE_DOUBLE);
    double diff = 0;
    if (intLike) {
      diff = wrapSub(a.i, b.i);
    } else if (doubleBool) {
      double x = a.type == VM_TYPE_BOOL ? a.i : a.d, y = b.type == VM_TYPE_BOOL ? b.i : b.d;
      // A bool against a real compares the difference after conversion to an integer, not the raw
      // one.
      diff = Convert_RealToInt32(x - y);
    } else if (isNumeric(a.type) && isNumeric(b.type)) {
      // Two integers are subtracted before the change to double, which keeps close large values
      // apart: 2^53 + 1 and 2^53 differ by 1 here, but would be equal as doubles.
      diff = anyDouble(a, b) ? asDouble(a) - asDouble(b) : static_cast<double>(wrapSub64(asLong(a), asLong(b)));
    } else {
      // Floats, a text against a number, and a long against a bool all end here, with both
      // operands still on the stack.
      VM_Error(context, "DoSet :: Invalid comparison type");
      *failed = true;
      return sp;
    }
    // Differences smaller than the tolerance count as equal. Were it 0.01, a difference of 0.005
    // would make SEQ, SLE and SGE true, and SLT, SNE and SGT false.
    double e = MathEpsilon;
    switch (opcode) {
      case VM_SLT: truth = diff < -e; break;
      case VM_SLE: truth = diff <= e; break;
      case VM_SEQ: truth = diff > -e && diff < e; break;
      case VM_SNE: truth = diff < -e || diff > e; break;
      case VM_SGE: truth = diff >= -e; break;
      default: truth = diff > e; break;
    }
  }
  // Both slots may refer to the very same text; clearing one pointer makes sure it is freed once.
  if (right == VM_TYPE_STRING && left == VM_TYPE_STRING && sp[0].s == sp[1].s) sp[0].s = nullptr;
  VM_ReleaseSlot(right, &sp[0]);
  VM_ReleaseSlot(left, &sp[1]);
  // The outcome is a plain 0 or 1 in the integer field, even when the operands were v slots, so it
  // can be written only after the left slot is released.
  sp[1].i = truth;
  return sp + 1;
}

// Changes the top slot in place, so its type stays the same. VM_NEG negates; any other opcode
// means not.
void VM_DoUnary(uint32_t opcode, uint32_t type, VMSlot* top, VMExecContext* context, bool* failed) {
  bool negate = opcode == VM_NEG;
  switch (type) {
    case VM_TYPE_DOUBLE:
      // Not on a real is the bitwise complement of its integer conversion, stored back as a real:
      // 5.0 becomes -6.0.
      top->d = negate ? -top->d : static_cast<double>(~Convert_RealToInt64(top->d));
      return;
    case VM_TYPE_FLOAT:
      top->f = negate ? -top->f : static_cast<float>(~Convert_RealToInt32(top->f));
      return;
    case VM_TYPE_INT:
      // Subtracting with wrap leaves INT32_MIN as it is, where a plain minus would overflow.
      top->i = negate ? wrapSub(0, top->i) : ~top->i;
      return;
    case VM_TYPE_BOOL:
      // For a bool, not is logical and gives 0 or 1, unlike the int case, where not 1 is -2.
      // Negating a bool of 1 gives -1.
      top->i = negate ? wrapSub(0, top->i) : (top->i == 0 ? 1 : 0);
      return;
    case VM_TYPE_LONG:
      top->l = negate ? wrapSub64(0, top->l) : ~top->l;
      return;
    case VM_TYPE_STRING:
      VM_Error(context, negate ? "DoNeg :: Execution Engine - Cannot operate on string type"
                               : "DoNot :: Execution Engine - Cannot operate on string type");
      *failed = true;
      return;
    default:
      break;
  }
  SValue* v = &top->v;
  // A v is changed inside the value and keeps its kind. The numeric kinds return at once; the rest
  // report an error and fall out of the switch to set *failed.
  switch (Value_Kind(v)) {
    case KIND_REAL:
      v->value.real = negate ? -v->value.real : static_cast<double>(~Convert_RealToInt64(v->value.real));
      return;
    case KIND_INT64:
      v->value.i64 = negate ? wrapSub64(0, v->value.i64) : ~v->value.i64;
      return;
    case KIND_INT32:
      v->value.i32 = negate ? wrapSub(0, v->value.i32) : ~v->value.i32;
      return;
    case KIND_STRING:
      VM_Error(context, negate ? "DoNeg :: Execution Engine - Cannot operate on string type"
                               : "DoNot :: Execution Engine - Cannot operate on string type");
      break;
    case KIND_ARRAY: VM_Error(context, "illegal array use"); break;
    case KIND_UNDEFINED: VM_Error(context, negate ? "undefined value" : "Malformed variable"); break;
    case KIND_PTR: VM_Error(context, negate ? "illegal pointer use" : "Malformed variable"); break;
    default: VM_Error(context, "Malformed variable"); break;
  }
  *failed = true;
}

// Converts the top slot in place. Values are first unwrapped, so a v converts by the kind it
// holds; in the switches on the target type for numbers and bools, the default branch stands for a
// text.
void VM_DoConv(uint32_t from, uint32_t to, VMSlot* top, VMExecContext* context, bool* failed) {
  if (from == VM_TYPE_VARIABLE && to == VM_TYPE_VARIABLE) {
    // A v normalises: texts and reals stay, integers become reals.
    uint32_t kind = Value_Kind(&top->v);
    if (kind == KIND_INT64) Value_SetReal(&top->v, static_cast<double>(top->v.value.i64));
    else if (kind == KIND_INT32) Value_SetReal(&top->v, top->v.value.i32);
    else if (kind != KIND_REAL && kind != KIND_STRING) {
      Operand ignored;
      // Called just for the error message it reports: the kinds left over here are ones unwrap
      // refuses.
      unwrap(VM_TYPE_VARIABLE, top, &ignored, context, false);
      *failed = true;
    }
    return;
  }
  Operand o;
  if (!unwrap(from, top, &o, context, false)) {
    *failed = true;
    return;
  }
  // Built apart from the slot, because the source text or value in top is still needed while
  // converting.
  VMSlot out{};
  if (o.type == to) {
    // A pair of one type is an error, but a v already holding the type is simply unwrapped.
    if (!o.wasVariable) {
      VM_Error(context, "DoConv :: Execution Error");
      *failed = true;
      return;
    }
    // No release follows: a text moves on to the new slot and the numbers own no memory.
    switch (to) {
      case VM_TYPE_DOUBLE: out.d = o.d; break;
      case VM_TYPE_LONG: out.l = o.l; break;
      case VM_TYPE_STRING: out.s = top->v.value.text; break;  // the text moves
      default: out.i = o.i; break;
    }
    *top = out;
    return;
  }
  switch (o.type) {
    case VM_TYPE_DOUBLE:
      switch (to) {
        case VM_TYPE_FLOAT: out.f = static_cast<float>(o.d); break;
        case VM_TYPE_INT: out.i = Convert_RealToInt32(o.d); break;
        case VM_TYPE_LONG: out.l = Convert_RealToInt64(o.d); break;
        // A real is true only above one half: 0.5 and all negative numbers give 0. Integers below
        // are true whenever they are not 0.
        case VM_TYPE_BOOL: out.i = o.d > 0.5; break;
        case VM_TYPE_VARIABLE: Value_SetReal(&out.v, o.d); break;
        // %g keeps six significant digits, so 1234567 becomes "1.23457e+06".
        default: out.s = formatText("%g", o.d); break;
      }
      break;
    case VM_TYPE_FLOAT:
      switch (to) {
        case VM_TYPE_DOUBLE: out.d = Convert_RealToInt32(o.f); break;
        case VM_TYPE_INT: out.i = Convert_RealToInt32(o.f); break;
        case VM_TYPE_LONG: out.l = Convert_RealToInt64(o.f); break;
        case VM_TYPE_BOOL: out.i = o.f > 0.5f; break;
        case VM_TYPE_VARIABLE: Value_SetReal(&out.v, o.f); break;
        default: out.s = formatText("%g", static_cast<double>(o.f)); break;
      }
      break;
    case VM_TYPE_INT:
      switch (to) {
        case VM_TYPE_DOUBLE: out.d = o.i; break;
        case VM_TYPE_FLOAT: out.f = static_cast<float>(o.i); break;
        case VM_TYPE_LONG: out.l = o.i; break;
        case VM_TYPE_BOOL: out.i = o.i != 0; break;
        // Integers enter a v as reals, in line with the v to v case at the top.
        case VM_TYPE_VARIABLE: Value_SetReal(&out.v, o.i); break;
        default: out.s = formatText("%d", o.i); break;
      }
      break;
    case VM_TYPE_LONG:
      switch (to) {
        case VM_TYPE_DOUBLE: out.d = static_cast<double>(o.l); break;
        case VM_TYPE_FLOAT: out.f = static_cast<float>(o.l); break;
        // Keeps the low 32 bits: 4294967297 becomes 1.
        case VM_TYPE_INT: out.i = static_cast<int32_t>(o.l); break;
        case VM_TYPE_BOOL: out.i = o.l != 0; break;
        case VM_TYPE_VARIABLE: Value_SetReal(&out.v, static_cast<double>(o.l)); break;
        default: out.s = formatText("%" PRId64, o.l); break;
      }
      break;
    case VM_TYPE_BOOL:
      switch (to) {
        // Any nonzero bool is brought to exactly 1 in every target type.
        case VM_TYPE_DOUBLE: out.d = o.i != 0 ? 1.0 : 0.0; break;
        case VM_TYPE_FLOAT: out.f = o.i != 0 ? 1.0f : 0.0f; break;
        case VM_TYPE_INT: out.i = o.i != 0; break;
        case VM_TYPE_LONG: out.l = o.i != 0; break;
        case VM_TYPE_VARIABLE: Value_SetReal(&out.v, o.i != 0 ? 1.0 : 0.0); break;
        default: out.s = VM_DupString(o.i != 0 ? "true" : "false"); break;
      }
      break;
    default: {  // a text
      const char* s = o.s ? o.s : "";
      switch (to) {
        // atof gives 0 for a text that does not start with a number.
        case VM_TYPE_DOUBLE: out.d = std::atof(s); break;
        case VM_TYPE_FLOAT: out.f = static_cast<float>(std::atof(s)); break;
        case VM_TYPE_INT: out.i = static_cast<int32_t>(parseLong(s)); break;
        case VM_TYPE_LONG: out.l = parseLong(s); break;
        // Only the exact text "true" counts; "True" and "1" give 0.
        case VM_TYPE_BOOL: out.i = std::strcmp(s, "true") == 0; break;
        // The source must be a plain text slot here, as v to v was settled at the top, so top->s
        // is valid.
        default: Value_SetStringOwned(&out.v, top->s); break;  // the text moves into the v
      }
      bool moved = to == VM_TYPE_VARIABLE;
      // A moved text now belongs to the new value, and releasing the slot would free it while
      // still in use.
      if (!moved) VM_ReleaseSlot(from, top);
      *top = out;
      return;
    }
  }
  VM_ReleaseSlot(from, top);
  *top = out;
}

// Reads one variable, or an array element, into out. On failure the error is reported and out is
// freed, so the caller gets nothing to release.
bool VM_ReadVariable(VMExecContext* context, int32_t target, int32_t id, int32_t index, SValue* out) {
  // This flag is shared, so an earlier failure must be cleared or it would select the wrong
  // message below.
  ArrayIndexError.failed = false;
  // Gives out a valid value before anything can fail: reading from SCOPE_NOONE returns this 0, and
  // Value_Free below can rely on it.
  Value_SetReal(out, 0.0);
  bool ok = false;
  switch (target) {
    // Without a locals table the read fails; unlike a write, it does not create one.
    case SCOPE_LOCAL: ok = context->locals && context->locals->Read(id, index, out); break;
    case SCOPE_GLOBALVAR:
      // The id decides: a declared global is read from the globals, any other from the current
      // instance.
      ok = Variable_IsGlobalVar(id) ? Variable_ReadGlobal(id, index, out) : Variable_ReadInstance(context->self, id, index, out);
      break;
    case SCOPE_GLOBAL: ok = Variable_ReadGlobal(id, index, out); break;
    case SCOPE_NOONE: return true;
    case SCOPE_OTHER: ok = Variable_ReadInstance(context->other, id, index, out); break;
    case SCOPE_SELF: ok = Variable_ReadInstance(context->self, id, index, out); break;
    default: ok = Variable_ReadScoped(target, id, index, out); break;
  }
  if (ok) return true;
  int32_t element = index;
  if (ArrayIndexError.failed) {
    VM_Error(context, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
             ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount, ArrayIndexError.rowLength, target,
             Code_Variable_GetName(id), id, element);
  } else {
    VM_Error(context, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", target, Code_Variable_GetName(id), id, element);
  }
  Value_Free(out);
  return false;
}

bool VM_WriteVariable(VMExecContext* context, int32_t target, int32_t id, int32_t index, SValue* value) {
  ArrayIndexError.failed = false;
  bool ok = true;
  // Tells whether ok carries an answer. The local and global writes give none, so their failures
  // show only in ArrayIndexError.
  bool tested = true;
  if (target >= 0 || target == SCOPE_ALL) {
    ok = Variable_WriteScoped(target, id, index, value);
  } else if (target == SCOPE_LOCAL) {
    // The table of locals is made on the first write to one.
    if (!context->locals) context->locals = VM_NewLocals();
    context->locals->Write(id, index, value);
    tested = false;
  } else if (target == SCOPE_GLOBALVAR && Variable_IsGlobalVar(id)) {
    Variable_WriteGlobal(id, index, value);
    tested = false;
  } else if (target == SCOPE_GLOBAL) {
    Variable_WriteGlobal(id, index, value);
    tested = false;
  } else if (target == SCOPE_OTHER) {
    ok = Variable_WriteInstance(context->other, id, index, value);
  } else if (target == SCOPE_SELF || target == SCOPE_GLOBALVAR) {
    ok = Variable_WriteInstance(context->self, id, index, value);
  } else {
    // Negative targets with no branch above, SCOPE_NOONE among them, cannot be written to.
    VM_Error(context, "Pop :: Execution Error - Variable references invalid object (%d).%s", target, Code_Variable_GetName(id));
    return false;
  }
  if (tested && !ok) {
    if (ArrayIndexError.failed)
      VM_Error(context, "Pop :: Execution Error - Variable index out of range %s", Code_Variable_GetName(id));
    else
      VM_Error(context, "Pop :: Execution Error - Variable set failed %s - read only variable?", Code_Variable_GetName(id));
    return false;
  }
  // Catches an index error from the writes that return no result, and from one that reported
  // success.
  if (ArrayIndexError.failed) {
    VM_Error(context, "Pop :: Execution Error - Variable index out of range %s", Code_Variable_GetName(id));
    return false;
  }
  return true;
}

namespace {

bool allOneByte(const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (static_cast<uint8_t>(bytes[i]) >= 0x80) return false;
  return true;
}

}  // namespace

namespace {

// Whether the block grows within its slot to hold need bytes: to the next multiple of 16 where the slot has
// that room, so that the next short appends find it large enough without asking the slot again.
bool growsInSlot(char* block, size_t need) {
  // A need of 20 bytes asks for 32 first and falls back to exactly 20. When need is already a
  // multiple of 16, the second question would repeat the first and is skipped.
  size_t rounded = (need + 15) & ~static_cast<size_t>(15);
  return MemoryManager::HoldsOrGrows(block, rounded) || (rounded != need && MemoryManager::HoldsOrGrows(block, need));
}

// The append of VM_AppendText; a block too small for the sum grows to it within its slot first where
// inSlot and the slot has the room.
template <bool inSlot>
inline void appendText(SValue* variable, const char* more, size_t moreLength) {
  // Adding nothing leaves the variable untouched, even if its text pointer is null.
  if (moreLength == 0) return;
  char* block = variable->value.text;
  size_t have = block ? MemoryManager::BlockSize(block) : 0;
  bool oneByte = false;
  // A recorded length saves scanning the text, which matters when a long text grows by many short
  // appends. Without a record the length is measured and the one-byte mark is dropped, as the old
  // bytes were not examined.
  size_t length = have ? TextRecord_Bytes(block, have, &oneByte) : TEXT_RECORD_NONE;
  if (length == TEXT_RECORD_NONE) {
    length = block ? std::strlen(block) : 0;
    oneByte = false;
  }
  oneByte = (oneByte || length == 0) && allOneByte(more, moreLength);
  size_t need = length + moreLength + 1;
  if (have >= need || (inSlot && have && growsInSlot(block, need))) {
    // memmove, because the added bytes may lie in this same block, as when a text is appended to
    // itself.
    std::memmove(block + length, more, moreLength);
    block[length + moreLength] = '\0';
    *TextRecord_Word(block) = TextRecord_Length(length + moreLength, oneByte);
    return;
  }
  // Grows by at least half to spare repeated copying: a block of 100 bytes needing 120 becomes
  // 150, while one needing 200 becomes 200.
  size_t size = have + have / 2 > need ? have + have / 2 : need;
  auto* grown = static_cast<char*>(MEM_ALLOC_NOCLEAR(size));
  if (length) std::memcpy(grown, block, length);
  std::memcpy(grown + length, more, moreLength);
  grown[length + moreLength] = '\0';
  *TextRecord_Word(grown) = TextRecord_Length(length + moreLength, oneByte);
  // Freed only after both copies, since the added bytes may come from the old block.
  MEM_FREE(block);
  variable->value.text = grown;
}

}  // namespace

// The length of the text an append wrote goes to its block's text record (TextRecord.h), with the
// one-byte mark while the text was so marked (or empty) and the added bytes are each below 0x80.
void VM_AppendText(SValue* variable, const char* more, size_t moreLength) {
  // Appends in place when the block is already large enough, and otherwise moves to a new one. The
  // variable must hold a text, as its kind is not checked.
  appendText<false>(variable, more, moreLength);
}

// Differs in first trying to enlarge the block where it lies, which avoids a copy when its slot
// has room.
void VM_AppendToSum(SValue* sum, const char* more, size_t moreLength) { appendText<true>(sum, more, moreLength); }
