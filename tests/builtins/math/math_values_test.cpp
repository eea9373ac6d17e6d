// The math family's table, value-kind tests, array helpers and random numbers.
#include <set>

#include "engine/core/Base/Random.h"
#include "engine/builtins/Function/Function_Math_Internal.h"
#include "builtins/math/MathTestSupport.h"

namespace {

using namespace mathtest;

// Checks built-in functions mostly by calling them by name through Call, with a few direct C++
// entry points compared against the same expectations. The array tests build an ArrayVar, pass
// shared values of it to the functions and then read its rows directly to see what was stored. The
// random tests set a seed, work out the expected number from the generator, set the same seed
// again and make the call. The generator and ArrayIndexError are global state, so the order of
// seeding, clearing and calling decides what a check means.
class MathValues : public MathFamilyTest {};

TEST_F(MathValues, RegistersTheFamilyInOrderWithItsCounts) {
  // A different count would shift the positions tested below, so the test stops here. Adding or
  // moving a function means updating this number and the indices in the table.
  ASSERT_EQ(Code_Function_Count(), 102);
  // An argc of -1 stands for a variable number of arguments, as with choose, which is called below
  // with none, two and three.
  struct Case {
    int32_t index;
    const char* name;
    int32_t argc;
  } cases[] = {{0, "is_real", 1},          {14, "array_get_2D", 3},     {18, "array_set_2D", 4},
               {20, "array_set_2D_post", 4}, {25, "choose", -1},         {27, "random_get_seed", 0},
               {28, "randomize", 0},        {29, "abs", 1},              {59, "min", -1},
               {63, "mean", -1},            {64, "median", -1},          {68, "point_distance_3d", 6},
               {77, "angle_difference", 2}, {78, "real", 1},             {87, "string_copy", 3},
               {101, "string_count", 2}};
  for (const Case& c : cases) {
    const SBuiltInFunction* entry = Code_Function_Get(c.index);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, c.name);
    EXPECT_EQ(entry->argc, c.argc) << c.name;
  }
}

TEST_F(MathValues, KindTestsCompareTheWholeKindWord) {
  SValue vec{};
  vec.kind = KIND_VEC;
  SValue matrix{};
  matrix.kind = KIND_MATRIX;
  SValue ptr{};
  Value_SetPtr(&ptr, &vec);
  SValue int32{};
  Value_SetInt32(&int32, 3);
  SValue owned = Real(2);
  // One extra flag bit in the kind word is enough for is_real to answer 0, although the value
  // still holds the number 2.
  owned.kind |= VALUE_FLAG_DS_LIST;
  // One vector kind satisfies both is_vec3 and is_vec4, and a string value without text still
  // counts as a string.
  struct Case {
    const char* name;
    SValue arg;
    double expected;
  } cases[] = {
      {"is_real", Real(1), 1},       {"is_real", Text("1"), 0},    {"is_real", owned, 0},
      {"is_string", Text("a"), 1},   {"is_string", NoText(), 1},   {"is_string", Real(0), 0},
      {"is_int64", Int64(5), 1},     {"is_int32", int32, 1},       {"is_int32", Int64(5), 0},
      {"is_undefined", Undefined(), 1}, {"is_ptr", ptr, 1},        {"is_vec3", vec, 1},
      {"is_vec4", vec, 1},           {"is_matrix", matrix, 1},     {"is_matrix", vec, 0},
      {"is_array", Real(0), 0},
  };
  for (Case& c : cases) EXPECT_EQ(Call(c.name, {c.arg}).real(), c.expected) << c.name;
}

// An array variable of the test with rows of the given lengths, element (i, j) holding i * 100 + j.
class ArrayVar {
 public:
  // An empty row must not be the last one (later rows create it).
  explicit ArrayVar(std::initializer_list<int32_t> rowLengths) {
    v.kind = KIND_ARRAY;
    v.value.array = ValueArray_New(&v);
    int32_t i = 0;
    for (int32_t length : rowLengths) {
      for (int32_t j = 0; j < length; ++j) {
        SValue x = Real(i * 100 + j);
        // Row and column are packed into one index, row * VALUE_ARRAY_ROW_STRIDE + column, the
        // same form that array_get takes from scripts.
        ValueArray_SetElement(&v, &x, i * VALUE_ARRAY_ROW_STRIDE + j);
      }
      ++i;
    }
  }
  ~ArrayVar() { Value_Free(&v); }
  // A value sharing the record, as a script passes the variable.
  SValue Share() {
    SValue s{};
    Value_Copy(&s, &v);
    return s;
  }
  // There is no bounds check here: test RowLength first, as the array_set test does before it
  // reads index 4.
  const SValue& At(int32_t i, int32_t j) const { return v.value.array->rows[i].elements[j]; }
  int32_t RowLength(int32_t i) const { return v.value.array->rows[i].length; }
  SValue v{};
};

TEST_F(MathValues, ArrayLengthsAndHeight) {
  ArrayVar a({3, 0, 5});
  // An array value that has no record yet must count as length 0.
  SValue empty{};
  empty.kind = KIND_ARRAY;
  EXPECT_EQ(Call("array_length_1d", {a.Share()}).real(), 3);
  EXPECT_EQ(Call("array_length_1d", {empty}).real(), 0);
  EXPECT_EQ(Call("array_length_1d", {Real(4)}).real(), 0);
  EXPECT_EQ(Call("array_height_2d", {a.Share()}).real(), 3);
  EXPECT_EQ(Call("array_height_2d", {Text("abc")}).real(), 0);
  // The row number is cut towards zero: 2.9 reads row 2 with length 5, and -0.5 reads row 0 with
  // length 3. Rows -1 and 3 do not exist and give 0.
  struct Case {
    double row;
    double expected;
  } rows[] = {{0, 3}, {1, 0}, {2, 5}, {2.9, 5}, {3, 0}, {-1, 0}, {-0.5, 3}};
  for (const Case& c : rows) EXPECT_EQ(Call("array_length_2d", {a.Share(), Real(c.row)}).real(), c.expected) << c.row;
  EXPECT_EQ(Call("array_length_2d", {a.Share(), Text("1")}).real(), 0);
}

TEST_F(MathValues, ArrayGetCopiesElementsAndMarksIndexErrors) {
  ArrayVar a({3, 2});
  ArrayIndexError = {};
  EXPECT_EQ(Call("array_get", {a.Share(), Real(2.7)}).real(), 2);
  EXPECT_EQ(Call("array_get_2D", {a.Share(), Real(1), Real(1)}).real(), 101);
  EXPECT_FALSE(ArrayIndexError.failed);

  // A one-dimensional index is split into row and column: 3 is column 3 of row 0, one past its
  // end; -1 stays in row 0 as column -1; 64000 is column 0 of row 2, beyond the two rows.
  struct Case {
    double index;
    int32_t row, column;
  } outside[] = {{3, 0, 3}, {-1, 0, -1}, {64000, 2, 0}};
  for (const Case& c : outside) {
    // Cleared for each case, so that a failure left by the previous one cannot satisfy the check.
    ArrayIndexError = {};
    EXPECT_EQ(Call("array_get", {a.Share(), Real(c.index)}).real(), 0) << c.index;
    EXPECT_TRUE(ArrayIndexError.failed) << c.index;
    EXPECT_EQ(ArrayIndexError.row, c.row);
    EXPECT_EQ(ArrayIndexError.column, c.column);
    EXPECT_EQ(ArrayIndexError.rowCount, 2);
  }
  // Wrong arguments also give 0 but must leave the error mark unset; only an index outside the
  // array sets it.
  ArrayIndexError = {};
  EXPECT_EQ(Call("array_get", {Real(3), Real(0)}).real(), 0) << "a non-array gives 0 silently";
  EXPECT_EQ(Call("array_get", {a.Share(), Text("0")}).real(), 0);
  EXPECT_EQ(Call("array_get_2D", {a.Share(), Real(0)}).real(), 0) << "wrong count";
  EXPECT_FALSE(ArrayIndexError.failed);
}

TEST_F(MathValues, ArraySetWritesTheCallersRecordInPlace) {
  ArrayVar a({2});
  // A second holder of the record, kept across the store. If array_set copied a shared record
  // before writing, the pointer comparison below would fail.
  SValue shared = a.Share();
  {
    Call set("array_set", {a.Share(), Real(4), Text("x")});
    EXPECT_EQ(set.real(), 0);
  }
  ASSERT_EQ(a.RowLength(0), 5) << "the row grows to hold index 4";
  EXPECT_STREQ(a.At(0, 4).value.text, "x");
  // Index 3 was never written; growing the row from 2 to 5 elements has to fill the gap with
  // reals.
  EXPECT_EQ(Value_Kind(&a.At(0, 3)), static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(shared.value.array, a.v.value.array) << "no copy on write";

  {
    Call pre("array_set_pre", {a.Share(), Real(0), Real(7)});
    EXPECT_EQ(pre.real(), 7);
  }
  {
    Call post("array_set_post", {a.Share(), Real(1), Real(9)});
    EXPECT_EQ(post.real(), 1) << "the element before the store";
  }
  EXPECT_EQ(a.At(0, 0).value.real, 7);
  EXPECT_EQ(a.At(0, 1).value.real, 9);

  {
    // Only row 0 exists at this point. Reading the old element fails and marks the error, yet the
    // store still goes ahead and creates row 2.
    Call post("array_set_2D_post", {a.Share(), Real(2), Real(1), Text("new")});
    EXPECT_EQ(post.real(), 0) << "an element outside reads as 0";
    EXPECT_TRUE(ArrayIndexError.failed);
  }
  EXPECT_STREQ(a.At(2, 1).value.text, "new");
  {
    // The pre form returns the value just stored, where the post form returns the element it
    // replaced.
    Call pre("array_set_2D_pre", {a.Share(), Real(1), Real(0), Text("pre")});
    EXPECT_EQ(pre.text(), "pre");
  }
  Call("array_set_2D", {a.Share(), Real(1), Real(2), Real(12)});
  EXPECT_EQ(a.At(1, 2).value.real, 12);
  Value_Free(&shared);
}

// A target that is no array, or a missing value argument, gives 0, reports nothing and leaves the
// array as it was.
TEST_F(MathValues, ArraySetIgnoresWrongArguments) {
  ArrayVar a({1});
  EXPECT_EQ(Call("array_set_post", {Real(3), Real(0), Real(1)}).real(), 0);
  EXPECT_EQ(Call("array_set_pre", {Text("s"), Real(0), Real(1)}).real(), 0);
  EXPECT_EQ(Call("array_set", {a.Share(), Real(0)}).real(), 0);
  EXPECT_EQ(Call("array_set_2D", {a.Share(), Real(0), Real(0)}).real(), 0);
  EXPECT_EQ(a.RowLength(0), 1);
  EXPECT_EQ(a.At(0, 0).value.real, 0);
  EXPECT_TRUE(NothingReported());
}

TEST_F(MathValues, RandomNumbersFollowTheGenerator) {
  Random_SetSeed(1234);
  double r = Random_Real(1.0);
  Random_SetSeed(1234);
  EXPECT_EQ(Call("random", {Real(10)}).real(), r * 10);
  Random_SetSeed(1234);
  // The bounds may come in either order: 5 and 2 give the lower bound 2 and a width of 3.
  EXPECT_EQ(Call("random_range", {Real(5), Real(2)}).real(), r * 3 + 2);
  Random_SetSeed(1234);
  EXPECT_EQ(F_Random_Direct(-4), r * -4);

  // irandom draws a 63-bit number from two words, low word first.
  Random_SetSeed(99);
  uint64_t low = Random_Next();
  // Clearing the top bit keeps the combined number below 2^63, so it is never negative as a signed
  // integer.
  uint64_t high = Random_Next() & 0x7FFFFFFF;
  uint64_t big = (high << 32) | low;
  Random_SetSeed(99);
  // The upper bound is included, hence the remainder by 1000001 for irandom(1000000).
  EXPECT_EQ(Call("irandom", {Real(1000000)}).real(), static_cast<double>(big % 1000001));
  Random_SetSeed(99);
  EXPECT_EQ(Call("irandom", {Real(-1000000)}).real(), -static_cast<double>(big % 1000001));
  Random_SetSeed(99);
  // The distance from -20 to 10.5 is 30.5, cut to 30, which leaves 31 possible values counted up
  // from -20.
  EXPECT_EQ(Call("irandom_range", {Real(10.5), Real(-20)}).real(), -20 + static_cast<double>(big % 31));
  Random_SetSeed(99);
  // The magnitude 2^63 does not fit a signed 64-bit integer. The remainder by 2^63 + 1 leaves big
  // unchanged, so the result is -big.
  EXPECT_EQ(static_cast<double>(Math_RandomInt64(INT64_MIN)), -static_cast<double>(big)) << "the lowest integer has a magnitude";
  EXPECT_EQ(Math_RandomInt64(0), 0);
}

TEST_F(MathValues, RandomIntegerRanges) {
  // The sets must match exactly, so a missing value fails as much as a stray one.
  // irandom_range(1.5, 3) gives 1 and 2 but not 3: the distance 1.5 is cut to 1, whereas cutting
  // the bounds first would allow 1 to 3.
  struct Case {
    const char* name;
    std::vector<double> args;
    std::set<double> values;
  } cases[] = {
      {"irandom", {5}, {0, 1, 2, 3, 4, 5}},
      {"irandom", {5.5}, {0, 1, 2, 3, 4, 5}},
      {"irandom", {-3}, {-3, -2, -1, 0}},
      {"irandom", {0}, {0}},
      {"irandom_range", {1.5, 3}, {1, 2}},
      {"irandom_range", {3, 1.5}, {1, 2}},
      {"irandom_range", {-2, 2}, {-2, -1, 0, 1, 2}},
  };
  // A fixed seed makes the 400 draws of each case the same on every run.
  Random_SetSeed(5);
  for (const Case& c : cases) {
    std::set<double> seen;
    for (int i = 0; i < 400; ++i) {
      std::vector<SValue> args;
      for (double x : c.args) args.push_back(Real(x));
      seen.insert(Call(c.name, args).real());
    }
    EXPECT_EQ(seen, c.values) << c.name << "(" << c.args[0] << ")";
  }
}

TEST_F(MathValues, ChoosePicksAnArgumentOfAnyKind) {
  EXPECT_EQ(Call("choose", {}).real(), 0);
  Random_SetSeed(77);
  // choose takes one generator word modulo the argument count, so the same seed foretells which
  // argument it picks.
  uint32_t k = Random_Next() % 3;
  Random_SetSeed(77);
  Call picked("choose", {Text("a"), Text("b"), Real(3)});
  if (k == 2) {
    EXPECT_EQ(picked.real(), 3);
  } else {
    EXPECT_EQ(picked.text(), k == 0 ? "a" : "b");
  }
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) seen.insert(Call("choose", {Text("a"), Text("b")}).text());
  EXPECT_EQ(seen, (std::set<std::string>{"a", "b"}));

  SValue values[2] = {Text("x"), Real(8)};
  SValue* pointers[2] = {&values[0], &values[1]};
  Random_SetSeed(77);
  uint32_t direct = Random_Next() % 2;
  Random_SetSeed(77);
  SValue out{};
  F_Choose_Direct(&out, 2, pointers);
  EXPECT_EQ(Value_Equal(&out, &values[direct]), true);
  // The result is released separately from the argument it was chosen from; values[1] is a plain
  // number and is not freed.
  Value_Free(&out);
  Value_Free(&values[0]);
}

TEST_F(MathValues, ChooseIndexStaysBelowTheCount) {
  // 16777219 rounds up to 16777220 in single precision: drawn as the last index it would be one past.
  const int32_t count = 16777220;
  Random_SetSeed(3);
  int64_t draws = 0;
  // Find the draw that gives count - 1, then replay the generator up to it.
  for (;;) {
    ++draws;
    if (Random_Next() % count == static_cast<uint32_t>(count - 1)) break;
    // The wanted index turns up about once in 16.8 million draws, so this limit allows roughly 24
    // times that before giving up.
    ASSERT_LT(draws, 400000000) << "no draw of the last index";
  }
  Random_SetSeed(3);
  // Starting at 1 skips one draw fewer than were counted, which leaves the matching draw for
  // Math_ChooseIndex.
  for (int64_t i = 1; i < draws; ++i) Random_Next();
  EXPECT_EQ(Math_ChooseIndex(count), count - 1);
}

TEST_F(MathValues, SeedsAreStoredAsUnsigned32Bits) {
  // The fraction is cut first and the rest wraps modulo 2^32: 4294967297.9 becomes 4294967297 and
  // then 1, and -2.5 becomes -2 and then 4294967294.
  struct Case {
    double seed;
    double expected;
  } cases[] = {{7, 7}, {-1, 4294967295.0}, {3e9, 3e9}, {4294967297.9, 1}, {-2.5, 4294967294.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call("random_set_seed", {Real(c.seed)}).real(), 0);
    EXPECT_EQ(Call("random_get_seed", {}).real(), c.expected) << c.seed;
  }
  Random_SetSeed(42);
  double first = Random_Real(1.0);
  Call("random_set_seed", {Real(42)});
  EXPECT_EQ(Call("random", {Real(1)}).real(), first);

  double seed = Call("randomize", {}).real();
  EXPECT_EQ(seed, static_cast<double>(static_cast<int32_t>(seed)));
  // randomize returns the seed as a signed number and random_get_seed the same 32 bits as
  // unsigned: a returned -5 would be read back as 4294967291.
  EXPECT_EQ(Call("random_get_seed", {}).real(), static_cast<double>(static_cast<uint32_t>(static_cast<int32_t>(seed))));
}

}  // namespace
