/*
 * Exercises arrays held in an SValue: how one int32 index picks a row and a column, how rows grow,
 * and how several values share one array record. Tests build a value with buildArray or by writing
 * into an undefined one, act on it through the Value_ calls, and then look straight into the
 * record's rows, refCount and owner. The owner is the address of the SValue that may write in
 * place, so tests act on the variable itself and not on a struct copy of it. Index -1 means the
 * whole value when reading and writing. Index failures are read from the shared ArrayIndexError,
 * cleared by hand where the failed flag matters.
 */
#include "ValueTestSupport.h"

namespace {

using namespace valuetest;

class ValueArrayTest : public ValueTest {
 protected:
  // No checks here: v must hold an array with a record and r must be below its rowCount, so tests
  // assert the row count or know the shape first.
  static const SValueArrayRow& row(const SValue& v, int r) { return v.value.array->rows[r]; }
  // Takes the real payload without looking at the element's kind, so the result means something
  // only for real elements.
  static double at(const SValue& v, int r, int c) { return row(v, r).elements[c].value.real; }
};

// A row spans 32000 columns, so row = index / 32000 and column = index % 32000. Index 64001 gives
// row 2, column 1: three rows, the last with length 2. Index 31999 is the last column of row 0 and
// 32000 the first of row 1.
TEST_F(ValueArrayTest, IndexSplitsIntoRowAndColumn) {
  struct Case {
    int32_t index;
    int32_t rows, rowLength;  // shape after writing into an undefined value; rowLength of the last row
  } cases[] = {{0, 1, 1}, {31999, 1, 32000}, {32000, 2, 1}, {64001, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    SValue v = undefinedValue();
    SValue x = real(9);
    Value_WriteElement(&v, &x, c.index);
    ASSERT_EQ(Value_Kind(&v), static_cast<uint32_t>(KIND_ARRAY));
    EXPECT_EQ(v.value.array->rowCount, c.rows);
    EXPECT_EQ(row(v, c.rows - 1).length, c.rowLength);
    EXPECT_EQ(at(v, c.rows - 1, c.rowLength - 1), 9.0);
    Value_Free(&v);
  }
}

// Index 32005 is row 1, column 5. Row 0 has to exist but stays empty, and row 1 gets length 6,
// with columns 0 to 4 filled with real zeros rather than undefined values.
TEST_F(ValueArrayTest, WritingFarElementGrowsRaggedRowsOfZeros) {
  SValue v = undefinedValue();
  SValue x = real(5);
  Value_WriteElement(&v, &x, 32005);
  ASSERT_EQ(v.value.array->rowCount, 2);
  EXPECT_EQ(row(v, 0).length, 0);
  EXPECT_EQ(row(v, 1).length, 6);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(row(v, 1).elements[c].kind, static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(at(v, 1, c), 0.0);
  }
  EXPECT_EQ(at(v, 1, 5), 5.0);
  // The value that caused the record to be made is its owner and, so far, its one holder.
  EXPECT_EQ(v.value.array->owner, &v);
  EXPECT_EQ(v.value.array->refCount, 1);
  Value_Free(&v);
}

// Division truncates toward zero, so -5 gives row 0, column -5, and the existing row's length 2 is
// reported. -32001 gives row -1, column -1; there is no such row, which a rowLength of -1
// expresses. Index -1 is not among the cases, as it means the whole value.
TEST_F(ValueArrayTest, NegativeRowOrColumnStoresNothingAndRecordsTheError) {
  struct Case {
    int32_t index;
    int32_t row, column, rowLength;
  } cases[] = {{-5, 0, -5, 2}, {-32001, -1, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    SValue v;
  buildArray(&v, {{1, 2}});
    SValue x = real(9);
    // Cleared for each case, so that a true flag after the write comes from this index and not
    // from the case before.
    ArrayIndexError.failed = false;
    Value_WriteElement(&v, &x, c.index);
    EXPECT_TRUE(ArrayIndexError.failed);
    EXPECT_EQ(ArrayIndexError.row, c.row);
    EXPECT_EQ(ArrayIndexError.column, c.column);
    EXPECT_EQ(ArrayIndexError.rowCount, 1);
    EXPECT_EQ(ArrayIndexError.rowLength, c.rowLength);
    EXPECT_EQ(text(v), "{ 1,2 }");
    // The slot getter answers a bad index with null, so callers have to test the pointer before
    // they store through it.
    EXPECT_EQ(Value_ElementForWrite(&v, c.index), nullptr);
    Value_Free(&v);
  }
}

// The cases cover each way to miss in rows of length 3 and 1: column 3 is one past row 0, 32001 is
// one past row 1, 64000 names row 2 where rowCount is 2 (hence rowLength -1), and -5 is a negative
// column in row 0.
TEST_F(ValueArrayTest, ReadingOutsideGivesRealZeroFalseAndTheError) {
  SValue v;
  buildArray(&v, {{1, 2, 3}, {4}});
  struct Case {
    int32_t index;
    int32_t row, column, rowLength;
  } cases[] = {{3, 0, 3, 3}, {32001, 1, 1, 1}, {64000, 2, 0, -1}, {-5, 0, -5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The output starts with leftovers to show that a failed read overwrites kind and payload. Its
    // text is released first, so nothing is lost when the pointer is overwritten.
    SValue out = str("stale");
    Value_Free(&out);
    out.extra = 77;
    ArrayIndexError.failed = false;
    EXPECT_FALSE(Value_ReadElement(&out, &v, c.index));
    EXPECT_EQ(out.kind, 0u);
    EXPECT_EQ(out.value.bits, 0u);
    EXPECT_TRUE(ArrayIndexError.failed);
    EXPECT_EQ(ArrayIndexError.row, c.row);
    EXPECT_EQ(ArrayIndexError.column, c.column);
    EXPECT_EQ(ArrayIndexError.rowCount, 2);
    EXPECT_EQ(ArrayIndexError.rowLength, c.rowLength);
  }
  SValue out = undefinedValue();
  // Index 32000 is row 1, column 0, the single element 4. This is the counterpart to the failures
  // above.
  EXPECT_TRUE(Value_ReadElement(&out, &v, 32000));
  EXPECT_EQ(out.value.real, 4.0);
  Value_Free(&v);
}

// A value can have the array kind and yet no record. Reading it must fail like an array of zero
// rows instead of following the missing record.
TEST_F(ValueArrayTest, ReadingAnArrayWithoutRecordFailsWithRowCountZero) {
  SValue v = ofKind(KIND_ARRAY);
  SValue out = undefinedValue();
  EXPECT_FALSE(Value_ReadElement(&out, &v, 0));
  EXPECT_EQ(ArrayIndexError.rowCount, 0);
  EXPECT_EQ(ArrayIndexError.rowLength, -1);
}

TEST_F(ValueArrayTest, IndexingAValueThatIsNotAnArrayIsFatalButStillCopies) {
  SValue s = str("text");
  SValue out = undefinedValue();
  // The error is reported, but the read still returns true and gives the whole value as if no
  // index had been used.
  EXPECT_TRUE(Value_ReadElement(&out, &s, 3));
  EXPECT_EQ(fatalErrors(), std::vector<std::string>{"trying to index variable that is not an array"});
  EXPECT_STREQ(out.value.text, "text");
  Value_Free(&out);
  // Emptied so that the next check speaks only for the read with index -1, which is legal on a
  // value that is not an array.
  fatalErrors().clear();
  EXPECT_TRUE(Value_ReadElement(&out, &s, -1));
  EXPECT_TRUE(fatalErrors().empty());
  Value_Free(&out);
  Value_Free(&s);
}

// c := a, then writes through the owner and through the other holder.
TEST_F(ValueArrayTest, OwnerWritesInPlaceOtherHoldersCopyFirst) {
  SValue a;
  buildArray(&a, {{1, 2}});
  SValue c = undefinedValue();
  // Index -1 assigns the whole array. Both values now point at one record, and a stays its owner.
  Value_WriteElement(&c, &a, -1);
  ASSERT_EQ(c.value.array, a.value.array);
  EXPECT_EQ(a.value.array->refCount, 2);

  SValue ten = real(10);
  Value_WriteElement(&a, &ten, 0);
  EXPECT_EQ(c.value.array, a.value.array) << "the owner writes in place";
  EXPECT_EQ(text(c), "{ 10,2 }");

  SValue twenty = real(20);
  // c is not the owner, so it first moves to a duplicate of its own. The old record falls back to
  // one holder and a does not see the 20.
  Value_WriteElement(&c, &twenty, 0);
  ASSERT_NE(c.value.array, a.value.array);
  EXPECT_EQ(c.value.array->owner, &c);
  EXPECT_EQ(c.value.array->refCount, 1);
  EXPECT_EQ(a.value.array->refCount, 1);
  EXPECT_EQ(a.value.array->owner, &a);
  EXPECT_EQ(text(a), "{ 10,2 }");
  EXPECT_EQ(text(c), "{ 20,2 }");
  Value_Free(&a);
  Value_Free(&c);
}

// Appends that land in the spare room of a shared row: the owner's lengthen the shared record, another
// holder's copy it first; a text appended into the room goes the general way and is released with it.
TEST_F(ValueArrayTest, AppendsIntoTheRoomOfASharedRow) {
  SValue a = undefinedValue();
  // Eleven single appends make the row grow in steps. The capacity checked below must reach 14 so
  // that indices 11, 12 and 13 land in spare room without another growth.
  for (int32_t i = 0; i < 11; ++i) {
    SValue x = real(i);
    Value_WriteElement(&a, &x, i);
  }
  ASSERT_GE(row(a, 0).capacity, 14) << "the row's growth leaves room";
  SValue c = undefinedValue();
  Value_Copy(&c, &a);
  SValue eleven = real(11);
  // Length is kept in the shared record, so an append by the owner also lengthens the array that c
  // sees.
  Value_WriteElement(&a, &eleven, 11);
  EXPECT_EQ(c.value.array, a.value.array);
  EXPECT_EQ(row(c, 0).length, 12);
  EXPECT_EQ(at(c, 0, 11), 11.0);

  SValue twelve = real(12);
  // There is room at column 12, but it belongs to the shared record. c has to copy before it
  // appends, or a would grow to 13 as well.
  Value_WriteElement(&c, &twelve, 12);
  ASSERT_NE(c.value.array, a.value.array);
  EXPECT_EQ(row(a, 0).length, 12);
  EXPECT_EQ(row(c, 0).length, 13);
  EXPECT_EQ(at(c, 0, 12), 12.0);

  SValue t = str("thirteen");
  // a still has length 12, because c's append went into its own copy. Writing index 13 skips
  // column 12, which therefore reads 0 in the text below.
  Value_WriteElement(&a, &t, 13);
  EXPECT_EQ(text(a), "{ 0,1,2,3,4,5,6,7,8,9,10,11,0,thirteen }");
  EXPECT_EQ(a.value.array->owner, &a);
  Value_Free(&t);
  Value_Free(&a);
  Value_Free(&c);
}

TEST_F(ValueArrayTest, SeveralHoldersAndAFreedOwner) {
  SValue a;
  buildArray(&a, {{1, 2, 3}});
  SValue b = undefinedValue(), c = undefinedValue(), d = undefinedValue();
  Value_Copy(&b, &a);
  Value_Copy(&c, &a);
  // Kept as a bare pointer to recognise the record later. It stays valid after a is freed because
  // b and c still hold it.
  SValueArray* record = a.value.array;
  EXPECT_EQ(record->refCount, 3);

  Value_Free(&a);
  EXPECT_EQ(record->refCount, 2);
  EXPECT_EQ(record->owner, nullptr) << "freeing the owner leaves the record alive without owner";
  EXPECT_EQ(text(b), "{ 1,2,3 }");

  // The next value that reads it whole becomes its owner.
  EXPECT_TRUE(Value_ReadElement(&d, &b, -1));
  EXPECT_EQ(record->owner, &b);
  EXPECT_EQ(record->refCount, 3);

  SValue nine = real(9);
  // b owns the record by now, so its write stays in place even with three holders, and c and d
  // both see the 9.
  Value_WriteElement(&b, &nine, 1);
  EXPECT_EQ(b.value.array, record);
  EXPECT_EQ(text(c), "{ 1,9,3 }");
  EXPECT_EQ(text(d), "{ 1,9,3 }");

  // A holder that is not the owner copies: the others keep the shared record.
  SValue seven = real(7);
  Value_WriteElement(&c, &seven, 2);
  EXPECT_NE(c.value.array, record);
  EXPECT_EQ(record->refCount, 2);
  EXPECT_EQ(text(c), "{ 1,9,7 }");
  EXPECT_EQ(text(d), "{ 1,9,3 }");

  // Freeing the owner again leaves the record without one, this time with d as the single holder.
  Value_Free(&b);
  EXPECT_EQ(record->owner, nullptr);
  EXPECT_EQ(record->refCount, 1);
  // The last holder of a record without owner claims it on its first write, in place.
  Value_WriteElement(&d, &seven, 0);
  EXPECT_EQ(d.value.array, record);
  EXPECT_EQ(record->owner, &d);
  EXPECT_EQ(text(d), "{ 7,9,3 }");
  Value_Free(&c);
  Value_Free(&d);
}

// Reading one element claims an ownerless record just as reading the whole value does.
TEST_F(ValueArrayTest, ElementReadOfARecordWithoutOwnerClaimsIt) {
  SValue a;
  buildArray(&a, {{1}});
  SValue b = undefinedValue(), out = undefinedValue();
  Value_Copy(&b, &a);
  Value_Free(&a);
  EXPECT_TRUE(Value_ReadElement(&out, &b, 0));
  EXPECT_EQ(b.value.array->owner, &b);
  Value_Free(&b);
}

TEST_F(ValueArrayTest, AssigningAnArrayToAnArrayClaimsASourceWithoutOwner) {
  SValue a;
  buildArray(&a, {{1}});
  SValue b = undefinedValue();
  Value_Copy(&b, &a);
  Value_Free(&a);
  SValue dst;
  buildArray(&dst, {{5}});
  // The source b becomes the owner, not the destination. dst is only a second holder, so a later
  // write through it would copy first.
  Value_WriteElement(&dst, &b, -1);
  EXPECT_EQ(dst.value.array, b.value.array);
  EXPECT_EQ(b.value.array->owner, &b);
  EXPECT_EQ(b.value.array->refCount, 2);
  Value_Free(&dst);
  Value_Free(&b);
}

// The caller stores through the returned slot after the call, when no copy can be made any more. A
// shared record therefore has to be split beforehand, for the owner too, unlike with
// Value_WriteElement.
TEST_F(ValueArrayTest, ElementForWriteCopiesASharedRecordEvenForTheOwner) {
  SValue a;
  buildArray(&a, {{1, 2}});
  SValue c = undefinedValue();
  Value_Copy(&c, &a);
  SValueArray* shared = a.value.array;
  SValue* slot = Value_ElementForWrite(&a, 3);
  ASSERT_NE(slot, nullptr);
  // Setting the payload alone is enough, since a newly grown slot is already a real. Index 3 in a
  // row of two also creates column 2 as 0.
  slot->value.real = 8;
  EXPECT_NE(a.value.array, shared);
  EXPECT_EQ(a.value.array->owner, &a);
  EXPECT_EQ(shared->refCount, 1);
  // a was the owner and has moved to its copy, so the old record is left to c with no owner.
  EXPECT_EQ(shared->owner, nullptr);
  EXPECT_EQ(text(a), "{ 1,2,0,8 }");
  EXPECT_EQ(text(c), "{ 1,2 }");
  // Not shared any more: the slot is handed out in place.
  SValueArray* own = a.value.array;
  Value_ElementForWrite(&a, 0)->value.real = 3;
  EXPECT_EQ(a.value.array, own);
  EXPECT_EQ(text(a), "{ 3,2,0,8 }");
  Value_Free(&a);
  Value_Free(&c);
}

TEST_F(ValueArrayTest, ElementForWriteTurnsAnyValueIntoAnArray) {
  SValue s = str("was text");
  // The text gives way to a new array. Index 32001 is row 1, column 1, hence two rows and a second
  // row of length 2.
  SValue* slot = Value_ElementForWrite(&s, 32001);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(Value_Kind(&s), static_cast<uint32_t>(KIND_ARRAY));
  EXPECT_EQ(s.value.array->owner, &s);
  EXPECT_EQ(s.value.array->rowCount, 2);
  EXPECT_EQ(s.value.array->rows[1].length, 2);
  Value_Free(&s);
}

TEST_F(ValueArrayTest, StoringReleasesTheOldElement) {
  SValue a = undefinedValue();
  SValue t1 = str("first"), t2 = str("second");
  Value_WriteElement(&a, &t1, 0);
  Value_WriteElement(&a, &t2, 0);
  EXPECT_EQ(text(a), "{ second }");
  SValue r = real(1);
  ValueArray_SetElement(&a, &r, 1);
  EXPECT_EQ(text(a), "{ second,1 }");
  Value_Free(&t1);
  Value_Free(&t2);
  Value_Free(&a);
}

TEST_F(ValueArrayTest, AssigningAnElementToItsOwnArrayIsSafe) {
  SValue a = undefinedValue();
  SValue t = str("inner");
  Value_WriteElement(&a, &t, 0);
  // The source element lies inside the very record that this assignment replaces. Its text has to
  // be taken over before the record is released, or the copy would read freed memory.
  Value_WriteElement(&a, &a.value.array->rows[0].elements[0], -1);
  EXPECT_EQ(Value_Kind(&a), static_cast<uint32_t>(KIND_STRING));
  EXPECT_STREQ(a.value.text, "inner");
  // An element copied to a position that makes its row move.
  SValue b;
  buildArray(&b, {{4}});
  // Index 5000 is far past the row's single element, so the row has to grow while the source still
  // points into its old place. The value must be fetched before that place goes away.
  Value_WriteElement(&b, &b.value.array->rows[0].elements[0], 5000);
  EXPECT_EQ(b.value.array->rows[0].elements[5000].value.real, 4.0);
  Value_Free(&a);
  Value_Free(&b);
  Value_Free(&t);
}

// A nested record stores the address of the slot that owns it. When the outer row moves to a
// larger block, that address has to be updated, or the slot would no longer count as the owner.
TEST_F(ValueArrayTest, ANestedOwnerFollowsItsSlotWhenTheRowMoves) {
  SValue outer = undefinedValue();
  SValue one = real(1);
  SValue* slot = Value_ElementForWrite(&outer, 0);
  Value_WriteElement(slot, &one, 0);
  SValueArray* nested = slot->value.array;
  EXPECT_EQ(nested->owner, slot);
  // From here on slot may point into the old block, so the element is reached through outer again.
  Value_WriteElement(&outer, &one, 4000);
  EXPECT_EQ(nested->owner, &outer.value.array->rows[0].elements[0]);
  // The nested array's owner still writes in place after the move.
  SValue holder = undefinedValue();
  Value_Copy(&holder, &outer.value.array->rows[0].elements[0]);
  SValue two = real(2);
  // With a stale owner address this write would make a copy and holder would still show 1.
  Value_WriteElement(&outer.value.array->rows[0].elements[0], &two, 0);
  EXPECT_EQ(text(holder), "{ 2 }");
  Value_Free(&holder);
  Value_Free(&outer);
}

TEST_F(ValueArrayTest, DuplicateKeepsShapeAndNullGivesNull) {
  SValue a;
  buildArray(&a, {{1, 2}, {}, {3}});
  SValue owner = undefinedValue();
  // The duplicate only records the owner's address. The test attaches it to owner by hand further
  // down, so that text and Value_Free can work on it.
  SValueArray* copy = ValueArray_Duplicate(a.value.array, &owner);
  EXPECT_EQ(copy->refCount, 1);
  EXPECT_EQ(copy->owner, &owner);
  EXPECT_EQ(copy->rowCount, 3);
  EXPECT_EQ(copy->rows[0].length, 2);
  EXPECT_EQ(copy->rows[1].length, 0);
  EXPECT_EQ(copy->rows[2].length, 1);
  owner.kind = KIND_ARRAY;
  owner.value.array = copy;
  // The text form puts no separator between rows: "1,2", an empty row and "3" run together as
  // 1,23.
  EXPECT_EQ(text(owner), "{ 1,23 }");
  Value_Free(&owner);
  Value_Free(&a);
  EXPECT_EQ(ValueArray_Duplicate(nullptr, nullptr), nullptr);
}

// Appends reuse the room a row's growth left; the room the row records never passes its block (the
// record's inline room while the row fits there), and
// a duplicate's rows (made to length) grow again before they take more.
TEST_F(ValueArrayTest, AppendsWithinARowsRoomKeepEveryValueAndTheGapsZero) {
  SValue v = undefinedValue();
  int32_t length = 0;
  // Indices divisible by 7 are followed by a jump of 3, so 0 goes to 3 and 7 to 10. Columns 1, 2,
  // 8, 9 and so on are never written and must read as zero.
  for (int32_t i = 0; i < 1000; i += (i % 7 == 0 ? 3 : 1)) {
    length = i + 1;
    SValue x = real(i + 1);
    Value_WriteElement(&v, &x, i);
    const SValueArrayRow& r = row(v, 0);
    ASSERT_GE(r.capacity, r.length);
    // A small row lives inside the record itself and has a fixed capacity. Once it has its own
    // block, the capacity in bytes may not exceed the size of that block.
    if (r.elements == v.value.array->inlineElements)
      ASSERT_EQ(r.capacity, VALUE_ARRAY_INLINE_ELEMENTS);
    else
      ASSERT_LE(static_cast<size_t>(r.capacity) * sizeof(SValue), MemoryManager::BlockSize(r.elements));
  }
  SValue copy = undefinedValue();
  Value_Copy(&copy, &v);  // shared: the copy's first write takes a duplicate made to length
  for (int32_t i = length; i < 1200; ++i) {
    SValue x = real(i + 1);
    Value_WriteElement(&copy, &x, i);
  }
  EXPECT_EQ(row(v, 0).length, length);
  EXPECT_EQ(row(copy, 0).length, 1200);
  // Replays the writing loop's steps: a column that i reaches holds c + 1, the others are gaps.
  int32_t i = 0, expectedZeroes = 0;
  for (int32_t c = 0; c < length; ++c) {
    if (c == i) {
      EXPECT_EQ(at(v, 0, c), c + 1.0) << c;
      EXPECT_EQ(at(copy, 0, c), c + 1.0) << c;
      i += (i % 7 == 0 ? 3 : 1);
    } else {
      EXPECT_EQ(at(v, 0, c), 0.0) << c;
      EXPECT_EQ(at(copy, 0, c), 0.0) << c;
      ++expectedZeroes;
    }
  }
  // Guards the test itself: without gaps the zero checks above would prove nothing.
  EXPECT_GT(expectedZeroes, 0);
  for (int32_t c = length; c < 1200; ++c) EXPECT_EQ(at(copy, 0, c), c + 1.0) << c;
  Value_Free(&copy);
  Value_Free(&v);
}

}  // namespace
