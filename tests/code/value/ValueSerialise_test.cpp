/*
 * Checks the binary form of values by writing them to a buffer with Value_Serialise and reading
 * them back with Value_Deserialise, which needs the position set back to the start in between.
 * Each value begins with a four-byte kind word, flags included; reals, strings and arrays add a
 * payload, while the other kinds tested store nothing more. The later tests feed hand-made bytes
 * with impossible counts or extreme nesting and check that reading ends with bounded memory and
 * depth.
 */
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/Buffer/Buffer.h"
#include "ValueTestSupport.h"

namespace {

using namespace valuetest;

class ValueSerialiseTest : public ValueTest {
 protected:
  // Takes the bytes up to the current position, so it has to be called after writing and before
  // any Seek.
  static std::vector<uint8_t> bytes(const IBuffer& b) { return std::vector<uint8_t>(b.data, b.data + b.position); }
};

TEST_F(ValueSerialiseTest, EveryKindRoundTrips) {
  struct Case {
    const char* name;
    std::function<void(SValue*)> make;
    // False for kinds of which only the kind word is written; these come back with a zero payload.
    bool keepsPayload;
  } cases[] = {
      {"real", [](SValue* v) { *v = real(-2.75); }, true},
      {"flagged real", [](SValue* v) { *v = real(8); v->kind |= VALUE_FLAG_DS_MAP | VALUE_FLAG_DS_LIST; }, true},
      {"string", [](SValue* v) { *v = str("h\xC3\xA9llo"); }, true},
      {"empty string", [](SValue* v) { *v = str(""); }, true},
      {"string without text", [](SValue* v) { *v = str(nullptr); }, true},
      {"int32", [](SValue* v) { *v = i32(77); }, false},
      {"int64", [](SValue* v) { *v = i64(1LL << 40); }, false},
      {"pointer", [](SValue* v) { *v = ptr(0x1234ull); }, false},
      {"undefined", [](SValue* v) { *v = undefinedValue(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SValue v;
    c.make(&v);
    // Starting at one byte forces the buffer to grow during the write.
    Buffer_Standard buffer(1, BUFFER_GROW, 1);
    Value_Serialise(&v, &buffer);
    buffer.Seek(0, 0);
    SValue out = {};
    Value_Deserialise(&out, &buffer);
    EXPECT_EQ(out.kind, v.kind);
    if (c.keepsPayload) {
      EXPECT_TRUE(Value_Equal(&out, &v));
      if (Value_Kind(&v) == KIND_STRING && v.value.text) {
        // Both values are freed below, so the text read back must be a separate block.
        EXPECT_NE(out.value.text, v.value.text);
      }
    } else {
      EXPECT_EQ(out.value.bits, 0u) << "only the kind is kept";
    }
    Value_Free(&out);
    Value_Free(&v);
  }
}

TEST_F(ValueSerialiseTest, ArraysKeepRaggedRowsAndNestedValues) {
  SValue v;
  buildArray(&v, {{1, 2, 3}, {}, {4}});
  SValue inner;
  buildArray(&inner, {{5, 6}});
  SValue word = str("w");
  // Index 1 replaces the 2 with a nested array, and 64001 is row 2, column 1, which lengthens the
  // last row to two elements.
  Value_WriteElement(&v, &inner, 1);
  Value_WriteElement(&v, &word, 64001);
  Buffer_Standard buffer(4, BUFFER_GROW, 4);
  Value_Serialise(&v, &buffer);
  buffer.Seek(0, 0);
  SValue out = {};
  Value_Deserialise(&out, &buffer);
  ASSERT_EQ(Value_Kind(&out), static_cast<uint32_t>(KIND_ARRAY));
  const SValueArray* record = out.value.array;
  EXPECT_EQ(record->refCount, 1);
  EXPECT_EQ(record->owner, &out);
  ASSERT_EQ(record->rowCount, 3);
  EXPECT_EQ(record->rows[0].length, 3);
  EXPECT_EQ(record->rows[1].length, 0);
  EXPECT_EQ(record->rows[2].length, 2);
  // Rows are printed without a separator, so the 3 that ends row 0 and the 4 that starts row 2
  // appear as 34.
  EXPECT_EQ(text(out), "{ 1,{ 5,6 },34,w }");
  EXPECT_NE(record->rows[0].elements[1].value.array, inner.value.array) << "a nested array is rebuilt";
  Value_Free(&out);
  Value_Free(&v);
  Value_Free(&inner);
  Value_Free(&word);
}

// Numbers are little-endian. The 1 x 1 array reads as kind 2, row count 1, row length 1, then the
// element as a complete value: kind 0 and the eight bytes of 1.0. A string without text is written
// as one character with code 4, which keeps it apart from an empty string.
TEST_F(ValueSerialiseTest, BinaryFormIsTheKindThenThePayload) {
  struct Case {
    const char* name;
    std::function<void(SValue*)> make;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"real", [](SValue* v) { *v = real(2.5); }, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0x40}},
      {"flags", [](SValue* v) { *v = undefinedValue(); v->kind |= VALUE_FLAG_DS_MAP; }, {5, 0, 0, 0x80}},
      {"string", [](SValue* v) { *v = str("ab"); }, {1, 0, 0, 0, 'a', 'b', 0}},
      {"string without text", [](SValue* v) { *v = str(nullptr); }, {1, 0, 0, 0, 4, 0}},
      {"int32", [](SValue* v) { *v = i32(-1); }, {4, 0, 0, 0}},
      {"array 1 x 1", [](SValue* v) { buildArray(v, {{1}}); },
       {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"array without record", [](SValue* v) { *v = ofKind(KIND_ARRAY); }, {2, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SValue v;
    c.make(&v);
    Buffer_Standard buffer(1, BUFFER_GROW, 1);
    Value_Serialise(&v, &buffer);
    EXPECT_EQ(bytes(buffer), c.expected);
    Value_Free(&v);
  }
}

// An array without a record still writes a row count of 0. Without those four bytes the reader
// would take the next value's kind as the count and lose its place.
TEST_F(ValueSerialiseTest, AnArrayWithoutRecordKeepsTheReaderInStep) {
  SValue none = ofKind(KIND_ARRAY), after = real(3);
  Buffer_Standard buffer(1, BUFFER_GROW, 1);
  Value_Serialise(&none, &buffer);
  Value_Serialise(&after, &buffer);
  buffer.Seek(0, 0);
  SValue a = {}, b = {};
  Value_Deserialise(&a, &buffer);
  Value_Deserialise(&b, &buffer);
  EXPECT_EQ(text(a), "{  }");
  EXPECT_EQ(b.value.real, 3.0);
  Value_Free(&a);
}

// The counts are 2147483647, -1, an oversized row length, and one row whose length is cut off.
// Each has to end as an array that prints empty, without room being reserved for the claimed
// count.
TEST_F(ValueSerialiseTest, CorruptCountsNeverAllocateBeyondTheInput) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {"huge row count", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, "{  }"},
      {"negative row count", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "{  }"},
      {"huge row length", {2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, "{  }"},
      {"truncated", {2, 0, 0, 0, 1, 0, 0, 0}, "{  }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer_Standard buffer(static_cast<int32_t>(c.bytes.size()), BUFFER_FIXED, 1);
    std::memcpy(buffer.data, c.bytes.data(), c.bytes.size());
    // Counted after the buffer exists, so the difference covers only what reading allocates.
    int32_t blocks = MemoryManager::TotalBlocks();
    SValue out = {};
    Value_Deserialise(&out, &buffer);
    EXPECT_LE(MemoryManager::TotalBlocks() - blocks, 3);
    EXPECT_EQ(text(out), c.text);
    Value_Free(&out);
  }
}

TEST_F(ValueSerialiseTest, ANestingWrapBufferEndsWithinItsSize) {
  // Every 12 bytes say "an array of one row of one element" and wrap round forever.
  const uint8_t cycle[12] = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  // A wrapping buffer never runs out of bytes, so reaching the end cannot stop the nesting; the
  // reader needs a limit of its own, or this call would not return.
  Buffer_Standard buffer(12, BUFFER_WRAP, 1);
  std::memcpy(buffer.data, cycle, sizeof cycle);
  SValue out = {};
  Value_Deserialise(&out, &buffer);
  EXPECT_EQ(Value_Kind(&out), static_cast<uint32_t>(KIND_ARRAY));
  Value_Free(&out);
}

TEST_F(ValueSerialiseTest, DeepNestingStopsBeforeTheStackRunsOut) {
  // 100,000 levels of "an array of one row of one element": far deeper than any real value.
  const uint8_t level[12] = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const int32_t levels = 100000;
  Buffer_Standard buffer(levels * 12 + 12, BUFFER_FIXED, 1);
  for (int32_t i = 0; i < levels; ++i) std::memcpy(buffer.data + 12 * i, level, sizeof level);
  SValue out = {};
  Value_Deserialise(&out, &buffer);
  int32_t depth = 0;
  // Follows the first element downwards for as long as it is an array with a filled first row. The
  // order of the tests matters, since each one makes the next access valid.
  for (const SValue* v = &out; Value_Kind(v) == KIND_ARRAY && v->value.array->rowCount > 0 &&
                               v->value.array->rows[0].length > 0;
       v = &v->value.array->rows[0].elements[0])
    ++depth;
  // The input goes on far beyond this, so the count shows the reader's own nesting limit and not
  // the end of the data.
  EXPECT_EQ(depth, 256);
  Value_Free(&out);
}

}  // namespace
