// A small array lives in its record's own block: its first row and first few elements there, the
// elements moving to a block of their own when the row grows past them.
#include "ValueTestSupport.h"

#include "engine/core/Buffer/Buffer.h"

namespace {

using namespace valuetest;

class ValueArrayInlineTest : public ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    bytesBefore = MemoryManager::TotalBytes();
  }
  void TearDown() override {
    EXPECT_EQ(MemoryManager::TotalBytes(), bytesBefore) << "every block given back";
    ValueTest::TearDown();
  }
  static bool isInline(const SValue& v) {
    const SValueArray* a = v.value.array;
    return a->rows == &a->inlineRow && a->rows[0].elements == a->inlineElements;
  }
  static std::string textOf(const SValue& v) {
    char* t = Value_ToText(&v);
    std::string s = t ? t : "";
    MEM_FREE(t);
    return s;
  }
  static void append(SValue* v, int32_t index, double x) {
    SValue r = real(x);
    Value_WriteElement(v, &r, index);
  }
  int64_t bytesBefore = 0;
};

// A record of a few elements is one block of 40 bytes plus its inline room, whatever the order of the
// writes; growing past the room moves the row out and keeps every element.
TEST_F(ValueArrayInlineTest, ARowGrowsFromTheRecordIntoABlockOfItsOwn) {
  SValue v = undefinedValue();
  int64_t before = MemoryManager::TotalBytes();
  append(&v, 2, 3);
  append(&v, 0, 1);
  EXPECT_TRUE(isInline(v));
  EXPECT_EQ(MemoryManager::TotalBytes() - before, static_cast<int64_t>(sizeof(SValueArray)));
  for (int32_t i = 0; i < VALUE_ARRAY_INLINE_ELEMENTS; ++i) append(&v, i, i + 1);
  EXPECT_TRUE(isInline(v));
  EXPECT_EQ(v.value.array->rows[0].capacity, VALUE_ARRAY_INLINE_ELEMENTS);
  for (int32_t i = VALUE_ARRAY_INLINE_ELEMENTS; i < 1000; ++i) {
    append(&v, i, i + 1);
    ASSERT_FALSE(isInline(v)) << i;
  }
  const SValueArrayRow& row = v.value.array->rows[0];
  ASSERT_EQ(row.length, 1000);
  for (int32_t i = 0; i < 1000; ++i) ASSERT_EQ(row.elements[i].value.real, i + 1.0) << i;
  Value_Free(&v);
}

// A shared small array: the holder that is not the owner copies it before a write, inside the room or
// past it, and the other holder keeps what it had.
TEST_F(ValueArrayInlineTest, ASharedSmallArrayIsCopiedBeforeAWrite) {
  for (int32_t index : {1, VALUE_ARRAY_INLINE_ELEMENTS, 40}) {
    SCOPED_TRACE(index);
    SValue a = undefinedValue(), b = undefinedValue();
    append(&a, 0, 7);
    append(&a, 1, 8);
    Value_Copy(&b, &a);
    ASSERT_EQ(a.value.array, b.value.array);
    append(&b, index, 9);
    ASSERT_NE(a.value.array, b.value.array);
    EXPECT_EQ(textOf(a), "{ 7,8 }");
    EXPECT_EQ(b.value.array->rows[0].length, index + 1);
    EXPECT_EQ(b.value.array->rows[0].elements[index].value.real, 9.0);
    EXPECT_EQ(b.value.array->owner, &b);
    EXPECT_TRUE(isInline(a));
    Value_Free(&a);
    Value_Free(&b);
  }
}

// A second row moves the rows out of the record; row 0 keeps its elements in the record's room until
// it outgrows it, and a row written only past row 0 never takes the room.
TEST_F(ValueArrayInlineTest, TwoDimensionalArraysKeepRowZeroInTheRoom) {
  SValue v = undefinedValue();
  append(&v, 1, 2);
  append(&v, VALUE_ARRAY_ROW_STRIDE + 3, 5);
  const SValueArray* a = v.value.array;
  ASSERT_EQ(a->rowCount, 2);
  EXPECT_NE(a->rows, &a->inlineRow);
  EXPECT_EQ(a->rows[0].elements, a->inlineElements);
  EXPECT_EQ(a->rows[1].length, 4);
  EXPECT_EQ(a->rows[1].elements[3].value.real, 5.0);
  append(&v, 12, 4);
  EXPECT_NE(a->rows[0].elements, a->inlineElements);
  EXPECT_EQ(a->rows[0].elements[1].value.real, 2.0);
  EXPECT_EQ(a->rows[0].elements[12].value.real, 4.0);
  Value_Free(&v);

  SValue w = undefinedValue();
  append(&w, 2 * VALUE_ARRAY_ROW_STRIDE, 1);
  append(&w, 0, 6);
  EXPECT_EQ(w.value.array->rows[0].elements, w.value.array->inlineElements);
  EXPECT_EQ(w.value.array->rows[0].elements[0].value.real, 6.0);
  EXPECT_EQ(w.value.array->rows[1].length, 0);
  EXPECT_EQ(w.value.array->rows[2].elements[0].value.real, 1.0);
  Value_Free(&w);
}

// Nested arrays held in the room follow it out: their owner is their new slot, and a write through it
// stays in place.
TEST_F(ValueArrayInlineTest, NestedArraysFollowTheirSlotsOutOfTheRoom) {
  SValue outer = undefinedValue(), inner = undefinedValue();
  append(&inner, 0, 1);
  Value_WriteElement(&outer, &inner, 0);
  Value_Free(&inner);
  SValue* slot = &outer.value.array->rows[0].elements[0];
  SValue held = {};
  Value_ReadElement(&held, slot, 0);  // the slot claims its record
  ASSERT_EQ(slot->value.array->owner, slot);
  for (int32_t i = 1; i < 20; ++i) append(&outer, i, i);
  SValue* moved = &outer.value.array->rows[0].elements[0];
  ASSERT_NE(moved, slot);
  EXPECT_EQ(moved->value.array->owner, moved);
  SValueArray* record = moved->value.array;
  append(moved, 1, 2);
  EXPECT_EQ(moved->value.array, record) << "the owner writes in place";
  EXPECT_EQ(textOf(*moved), "{ 1,2 }");
  Value_Free(&outer);
}

// An array emptied (its holder given another value) gives every block back; a duplicate, a saved and
// read copy and empty rows keep their shape and their room.
TEST_F(ValueArrayInlineTest, EmptiedCopiedAndReadBackArrays) {
  SValue v = undefinedValue();
  append(&v, 3, 1);
  SValue s = str("text");
  Value_WriteElement(&v, &s, 1);
  Value_Free(&s);
  SValue zero = real(0);
  Value_WriteElement(&v, &zero, VALUE_WHOLE);
  EXPECT_EQ(Value_Kind(&v), static_cast<uint32_t>(KIND_REAL));

  SValue a = undefinedValue(), deep = undefinedValue(), back = undefinedValue();
  for (int32_t i = 0; i < 3; ++i) append(&a, i, i);
  append(&a, 2 * VALUE_ARRAY_ROW_STRIDE + 9, 9);
  Value_DeepCopy(&deep, &a);
  EXPECT_NE(deep.value.array, a.value.array);
  EXPECT_EQ(deep.value.array->rows[0].elements, deep.value.array->inlineElements);
  EXPECT_EQ(textOf(deep), textOf(a));
  {
    Buffer_Standard buffer(1, BUFFER_GROW, 1);
    Value_Serialise(&a, &buffer);
    buffer.Seek(0, 0);
    Value_Deserialise(&back, &buffer);
  }
  EXPECT_EQ(textOf(back), textOf(a));
  EXPECT_EQ(back.value.array->rows[0].elements, back.value.array->inlineElements);
  EXPECT_EQ(back.value.array->rows[1].length, 0);
  EXPECT_EQ(back.value.array->rows[2].length, 10);
  Value_Free(&a);
  Value_Free(&deep);
  Value_Free(&back);
}

}  // namespace
