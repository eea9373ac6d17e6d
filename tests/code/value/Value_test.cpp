/*
 * Covers the life of a value: copying, deep copying, comparing and freeing, then the getters that
 * read built-in arguments and the conversions from real to integer. Strings are owned one text per
 * value, while arrays share a counted record, so the copy tests follow block addresses and
 * reference counts as well as contents. The getter tests rely on the fixture's hook, which records
 * a fatal error and lets the call return. The conversion and layout tests need no fixture.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/core/Base/Convert.h"
#include "ValueTestSupport.h"

namespace {

using namespace valuetest;

struct KindCase {
  const char* name;
  std::function<SValue()> make;
  // False for arrays, vec and matrix even though the copy is faithful, because Value_Equal never
  // finds those kinds equal.
  bool equalToCopy;  // Value_Equal(copy, original)
};

// The flagged real shows that a flag beside the kind is copied with it and does not disturb
// equality.
const KindCase kKinds[] = {
    {"real", [] { return real(3.5); }, true},
    {"flagged real", [] { SValue v = real(2); v.kind |= VALUE_FLAG_DS_MAP; return v; }, true},
    {"string", [] { return str("abc"); }, true},
    {"empty string", [] { return str(""); }, true},
    {"string without text", [] { return str(nullptr); }, true},
    {"array", [] { return realArray({{1, 2}, {3}}); }, false},
    {"array without record", [] { return ofKind(KIND_ARRAY); }, false},
    {"int64", [] { return i64(0x123456789LL); }, true},
    {"int32", [] { return i32(-7); }, true},
    {"undefined", [] { return undefinedValue(); }, true},
    {"pointer", [] { return ptr(0x1122334455667788ull); }, true},
    {"vec", [] { return ofKind(KIND_VEC); }, false},
    {"matrix", [] { return ofKind(KIND_MATRIX); }, false},
};

class ValueCore : public ValueTest {};

TEST_F(ValueCore, CopyKeepsKindWordAndPayloadOfEveryKindAndFreeClearsIt) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    SValue src = c.make();
    // Source and target get different marks, so the checks can tell a target that kept its own
    // extra from one that took the source's.
    src.extra = 0x1111;
    SValue dst = undefinedValue();
    dst.extra = 0x2222;
    Value_Copy(&dst, &src);
    EXPECT_EQ(dst.kind, src.kind);
    EXPECT_EQ(dst.extra, 0x2222u) << "extra is not copied";
    EXPECT_EQ(Value_Equal(&dst, &src), c.equalToCopy);
    // Value_Kind is used in place of the raw kind word so that the flagged real reaches the
    // KIND_REAL case.
    switch (Value_Kind(&src)) {
      case KIND_STRING:
        if (src.value.text) {
          EXPECT_NE(dst.value.text, src.value.text) << "each value owns its text";
          EXPECT_STREQ(dst.value.text, src.value.text);
        } else {
          EXPECT_EQ(dst.value.text, nullptr);
        }
        break;
      case KIND_ARRAY:
        // An array copy shares the record and adds one to its count: one for src and one for dst.
        // The record is never duplicated here.
        EXPECT_EQ(dst.value.array, src.value.array);
        if (src.value.array) {
          EXPECT_EQ(src.value.array->refCount, 2);
        }
        break;
      // For these kinds all the payload bits are compared, so a copy that lost the upper half of
      // an int64 or a pointer would fail.
      case KIND_REAL:
      case KIND_INT64:
      case KIND_INT32:
      case KIND_PTR:
        EXPECT_EQ(dst.value.bits, src.value.bits);
        break;
      default:
        break;
    }
    Value_Free(&dst);
    EXPECT_EQ(dst.kind, static_cast<uint32_t>(KIND_UNDEFINED));
    EXPECT_EQ(dst.value.bits, 0u) << "the whole payload is cleared";
    EXPECT_EQ(dst.extra, 0x2222u);
    // Freeing the copy drops only its own share; the record stays alive for src, with the count
    // back at 1.
    if (Value_Kind(&src) == KIND_ARRAY && src.value.array) {
      EXPECT_EQ(src.value.array->refCount, 1);
    }
    Value_Free(&src);
    EXPECT_EQ(src.kind, static_cast<uint32_t>(KIND_UNDEFINED)) << "flags cleared too";
  }
}

TEST_F(ValueCore, CopyOfStringReusesALargeEnoughBlockAndReplacesASmallOne) {
  SValue dst = str("a much longer text");
  // The address is kept to prove reuse: this block holds 18 characters and a terminator, and
  // "tiny" needs only 5 bytes.
  char* block = dst.value.text;
  SValue shortText = str("tiny");
  Value_Copy(&dst, &shortText);
  EXPECT_EQ(dst.value.text, block);
  EXPECT_STREQ(dst.value.text, "tiny");
  // One character and none, written over the longer text before them: each ends where it should.
  for (const char* text : {"x", "", "ab"}) {
    SValue shorter = str(text);
    Value_Copy(&dst, &shorter);
    EXPECT_EQ(dst.value.text, block);
    EXPECT_STREQ(dst.value.text, text);
    Value_Free(&shorter);
  }
  SValue longText = str("this text does not fit in the old block");
  Value_Copy(&dst, &longText);
  EXPECT_STREQ(dst.value.text, "this text does not fit in the old block");
  // The new block is exactly as large as needed, here 39 characters and the terminator, 40 bytes.
  EXPECT_EQ(MemoryManager::BlockSize(dst.value.text), std::strlen(dst.value.text) + 1);
  // Copying a string without text does not keep the block for later use: the target ends with a
  // null pointer.
  SValue none = str(nullptr);
  Value_Copy(&dst, &none);
  EXPECT_EQ(dst.value.text, nullptr);
  Value_Free(&shortText);
  Value_Free(&longText);
  Value_Free(&dst);
}

TEST_F(ValueCore, CopyOfEveryShortLengthWritesEachByteAndTheTerminatorOverALongerText) {
  // The lengths about the copy's word sizes, each over a block full of other bytes, so that a byte
  // missed or written past the terminator shows.
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
  for (size_t length = 0; length <= 20; ++length) {
    SValue dst = str("ZZZZZZZZZZZZZZZZZZZZZZZZ");
    char* block = dst.value.text;
    SValue src = str(alphabet.substr(0, length).c_str());
    Value_Copy(&dst, &src);
    EXPECT_EQ(dst.value.text, block) << length;
    EXPECT_EQ(std::string(dst.value.text), alphabet.substr(0, length)) << length;
    // The byte after the new terminator must be untouched. At the longest length, 20, the
    // terminator is at index 20 and index 21 still holds a Z of the old text.
    EXPECT_EQ(dst.value.text[length + 1], length + 1 < 24 ? 'Z' : '\0') << length;
    EXPECT_STREQ(src.value.text, alphabet.substr(0, length).c_str());
    Value_Free(&src);
    Value_Free(&dst);
  }
}

TEST_F(ValueCore, CopyOverAStringOfAnotherKindGivesTheTextBack) {
  SValue dst = str("held");
  SValue r = real(4);
  // The copy has to release "held" itself, since the real takes its place in the payload and
  // nothing else points to the text. Afterwards neither value owns memory, so there is nothing to
  // free.
  Value_Copy(&dst, &r);
  EXPECT_EQ(dst.kind, static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(dst.value.real, 4.0);
}

// A deep copy gets its own record with a count of 1 and itself as owner, and leaves the count of
// the source alone. Only the elements are copied, each in the ordinary way, so an array inside is
// shared.
TEST_F(ValueCore, DeepCopyDuplicatesTheTopLevelOnly) {
  SValue inner = realArray({{7}});
  SValue outer = realArray({{1}});
  Value_WriteElement(&outer, &inner, 1);
  SValue deep = undefinedValue();
  Value_DeepCopy(&deep, &outer);
  ASSERT_NE(deep.value.array, outer.value.array);
  EXPECT_EQ(deep.value.array->refCount, 1);
  EXPECT_EQ(deep.value.array->owner, &deep);
  EXPECT_EQ(outer.value.array->refCount, 1);
  EXPECT_EQ(deep.value.array->rows[0].elements[1].value.array, inner.value.array) << "nested arrays stay shared";
  // The three holders are inner itself, the element in outer and the element in deep.
  EXPECT_EQ(inner.value.array->refCount, 3);
  Value_Free(&deep);
  Value_Free(&outer);
  Value_Free(&inner);
}

// The fixture sets MathEpsilon to 1e-16. 0.1 + 0.2 and 0.3 differ by about 5.6e-17 and count as
// equal, while 1 and the next double differ by about 2.2e-16 and do not. Kinds are not converted:
// real 5 and int32 5 are different. An empty text and a missing one differ as well.
TEST_F(ValueCore, EqualityFollowsTheRulesOfEachKind) {
  struct Case {
    const char* name;
    std::function<SValue()> a, b;
    bool equal;
  } cases[] = {
      {"0.1+0.2 vs 0.3", [] { return real(0.1 + 0.2); }, [] { return real(0.3); }, true},
      {"1 vs next double", [] { return real(1); }, [] { return real(std::nextafter(1.0, 2.0)); }, false},
      {"NaN", [] { return real(NAN); }, [] { return real(NAN); }, false},
      {"real vs flagged real", [] { return real(5); }, [] { SValue v = real(5); v.kind |= VALUE_FLAG_DS_LIST; return v; }, true},
      {"real vs int32", [] { return real(5); }, [] { return i32(5); }, false},
      {"equal texts", [] { return str("ab"); }, [] { return str("ab"); }, true},
      {"different texts", [] { return str("ab"); }, [] { return str("ac"); }, false},
      {"two without text", [] { return str(nullptr); }, [] { return str(nullptr); }, true},
      {"empty vs without text", [] { return str(""); }, [] { return str(nullptr); }, false},
      {"undefined", [] { return undefinedValue(); }, [] { return undefinedValue(); }, true},
      {"int64 equal", [] { return i64(-5); }, [] { return i64(-5); }, true},
      {"int64 high half differs", [] { return i64(0x100000000LL); }, [] { return i64(0); }, false},
      {"int32 equal", [] { return i32(9); }, [] { return i32(9); }, true},
      {"int32 differs", [] { return i32(9); }, [] { return i32(8); }, false},
      {"pointer equal", [] { return ptr(0xABCD00001234ull); }, [] { return ptr(0xABCD00001234ull); }, true},
      {"pointer high half differs", [] { return ptr(0x100001234ull); }, [] { return ptr(0x1234ull); }, false},
      {"vec", [] { return ofKind(KIND_VEC); }, [] { return ofKind(KIND_VEC); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SValue a = c.a(), b = c.b();
    EXPECT_EQ(Value_Equal(&a, &b), c.equal);
    // Equality must not depend on the order of the operands, so each pair is tried both ways.
    EXPECT_EQ(Value_Equal(&b, &a), c.equal);
    Value_Free(&a);
    Value_Free(&b);
  }
}

// Two reals are equal when their distance is below the epsilon, not at it. The distance of 1 and
// 1.25 is exactly 0.25, so it fails at 0.25 and passes at 0.5. MathEpsilon is global, and the
// fixture's TearDown puts it back.
TEST_F(ValueCore, RealEqualityUsesTheCurrentEpsilonStrictly) {
  SValue one = real(1), alsoOne = real(1), near = real(1.25);
  MathEpsilon = 0;
  EXPECT_FALSE(Value_Equal(&one, &alsoOne)) << "with an epsilon of 0 no two reals are equal";
  MathEpsilon = 0.25;
  EXPECT_FALSE(Value_Equal(&one, &near));
  MathEpsilon = 0.5;
  EXPECT_TRUE(Value_Equal(&one, &near));
}

TEST_F(ValueCore, ArraysAreNeverEqualNotEvenSharingOneRecord) {
  SValue a = realArray({{1}});
  SValue b = undefinedValue();
  Value_Copy(&b, &a);
  EXPECT_FALSE(Value_Equal(&a, &b));
  Value_Free(&b);
  Value_Free(&a);
}

// A wrong kind is reported, and the getter then returns a fallback: -1 from Value_ArgPtrOrInt, 0
// from Value_ArgInt. Wide integers and pointers are cut to their low 32 bits, so 0x100000005 gives
// 5. Reals are truncated, and those out of range give INT32_MIN with no error.
TEST_F(ValueCore, ArgumentGettersConvertOrReportTheWrongKind) {
  VM_SetCurrentBuiltInName("buffer_poke");
  struct Case {
    const char* name;
    std::function<SValue()> make;
    int32_t ptrOrInt, integer;
    const char* ptrOrIntError;
    const char* intError;
  } cases[] = {
      {"real", [] { return real(3.9); }, 3, 3, nullptr, nullptr},
      {"negative real", [] { return real(-3.9); }, -3, -3, nullptr, nullptr},
      {"huge real", [] { return real(1e10); }, INT32_MIN, INT32_MIN, nullptr, nullptr},
      {"NaN", [] { return real(NAN); }, INT32_MIN, INT32_MIN, nullptr, nullptr},
      {"int64", [] { return i64(0x100000005LL); }, 5, 5, nullptr, nullptr},
      {"int32", [] { return i32(-2); }, -2, -2, nullptr, nullptr},
      {"pointer", [] { return ptr(0xAB0000001234ull); }, 0x1234, 0,
       nullptr, "buffer_poke argument 2 incorrect type expecting a Number"},
      {"string", [] { return str("7"); }, -1, 0,
       "buffer_poke argument 2 incorrect type expecting a Number or Pointer",
       "buffer_poke argument 2 incorrect type expecting a Number"},
      {"undefined", [] { return undefinedValue(); }, -1, 0,
       "buffer_poke argument 2 incorrect type expecting a Number or Pointer",
       "buffer_poke argument 2 incorrect type expecting a Number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Index 1 is the value under test; the messages count from one and call it argument 2.
    SValue args[2] = {real(0), c.make()};
    fatalErrors().clear();
    EXPECT_EQ(Value_ArgPtrOrInt(args, 1), c.ptrOrInt);
    EXPECT_EQ(fatalErrors(), c.ptrOrIntError ? std::vector<std::string>{c.ptrOrIntError} : std::vector<std::string>{});
    // Cleared between the getters because they report with different words, and the whole list is
    // compared to prove one report or none.
    fatalErrors().clear();
    EXPECT_EQ(Value_ArgInt(args, 1), c.integer);
    EXPECT_EQ(fatalErrors(), c.intError ? std::vector<std::string>{c.intError} : std::vector<std::string>{});
    Value_Free(&args[1]);
  }
}

TEST_F(ValueCore, StringGetterBorrowsTheTextOrReports) {
  VM_SetCurrentBuiltInName("string_length");
  SValue args[2] = {str("hello"), real(1)};
  // The very pointer of the argument is returned, not a copy. The caller must not free it and may
  // use it only while the argument keeps its text.
  EXPECT_EQ(Value_ArgString(args, 0), args[0].value.text);
  EXPECT_TRUE(fatalErrors().empty());
  EXPECT_EQ(Value_ArgString(args, 1), nullptr);
  EXPECT_EQ(fatalErrors(), std::vector<std::string>{"string_length argument 2 incorrect type expecting a String"});
  Value_Free(&args[0]);
}

// Out of range and NaN give the smallest integer, as the x86 conversion instructions do. Rounding
// can leave the range where truncation does not: 2147483647.9 truncates to 2147483647 but rounds
// to 2147483648, so round32 is INT32_MIN. Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives
// 4.
TEST(Convert, RealToIntegerGivesTheX86ResultOutOfRange) {
  struct Case {
    double x;
    int32_t trunc32;
    int64_t trunc64;
    int32_t round32;
  } cases[] = {
      {2.5, 2, 2, 2},
      {3.5, 3, 3, 4},
      {-7.0, -7, -7, -7},
      {-0.0, 0, 0, 0},
      {2147483647.0, 2147483647, 2147483647, 2147483647},
      {-2147483648.0, INT32_MIN, -2147483648LL, INT32_MIN},
      {4294967296.0, INT32_MIN, 4294967296LL, INT32_MIN},
      {-2.5, -2, -2, -2},
      {-3.7, -3, -3, -4},
      {0.5, 0, 0, 0},
      {1.5, 1, 1, 2},
      {2147483647.9, 2147483647, 2147483647, INT32_MIN},
      {-2147483648.9, INT32_MIN, -2147483648LL, INT32_MIN},
      {-2147483648.4, INT32_MIN, -2147483648LL, INT32_MIN},
      {2147483648.0, INT32_MIN, 2147483648LL, INT32_MIN},
      {1e19, INT32_MIN, INT64_MIN, INT32_MIN},
      {-1e19, INT32_MIN, INT64_MIN, INT32_MIN},
      {NAN, INT32_MIN, INT64_MIN, INT32_MIN},
      {INFINITY, INT32_MIN, INT64_MIN, INT32_MIN},
      {-INFINITY, INT32_MIN, INT64_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Convert_RealToInt32(c.x), c.trunc32);
    EXPECT_EQ(Convert_RealToInt64(c.x), c.trunc64);
    EXPECT_EQ(Convert_RoundToInt32(c.x), c.round32);
  }
  EXPECT_EQ(Convert_RoundToInt64(9.5), 10);
  EXPECT_EQ(Convert_RoundToInt64(1e300), INT64_MIN);
  EXPECT_EQ(Convert_RoundHalfEven(-0.5), 0.0);
  // This is 2^52 + 1. Doubles of that size have no fraction, so rounding must return the number
  // unchanged, its odd last digit included.
  EXPECT_EQ(Convert_RoundHalfEven(4503599627370497.0), 4503599627370497.0);
}

// Memory filled with zeros can be used as a value without further setup. The comparison needs a
// MathEpsilon above 0, since with 0 no two reals are equal.
TEST(ValueLayout, ZeroBytesAreTheRealZero) {
  SValue v;
  std::memset(&v, 0, sizeof v);
  SValue zero = real(0);
  EXPECT_TRUE(Value_Equal(&v, &zero));
  EXPECT_EQ(Value_Kind(&v), static_cast<uint32_t>(KIND_REAL));
}

}  // namespace
