// Text forms: the exact texts written, round trips of every structure and every value kind, and texts
// that do not follow the form.
#include <cstring>
#include <functional>

#include "DSTestSupport.h"
#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/DataStructures/DS_Priority.h"
#include "engine/core/DataStructures/DS_Queue.h"
#include "engine/core/DataStructures/DS_Stack.h"
#include "engine/core/DataStructures/DS_TextForm.h"
#include "engine/core/Files/Stream.h"

namespace {

using DSTextForm = DSTest;

// Hex pieces of the binary form.
std::string hexBytes(const void* p, size_t n) {
  // Upper-case digits matter, because the readers reject lower-case ones. Bytes go out in memory
  // order, high half first, so the int 101 (0x65) becomes 65000000 on a little-endian machine.
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    auto b = static_cast<const uint8_t*>(p)[i];
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}
std::string I(int32_t v) { return hexBytes(&v, 4); }
// A real is the kind word 0 and the eight bytes of the double: R(1) is 00000000 followed by
// 000000000000F03F.
std::string R(double v) { return I(0) + hexBytes(&v, 8); }
// A string is the kind word 1, a byte count and the bytes without a terminator: S("ab") is
// 01000000, 02000000, 6162.
std::string S(const std::string& t) { return I(1) + I(static_cast<int32_t>(t.size())) + hexBytes(t.data(), t.size()); }

// Works for any structure with a WriteToString that hands back its text through a pointer, so the
// map's separate text form goes through it as well.
template <typename T>
std::string written(const T& s) {
  char* text = nullptr;
  s.WriteToString(&text);
  return takeText(text);
}

TEST_F(DSTextForm, StackAndListTexts) {
  CDS_Stack stack;
  // Written out literally, not built with I, so that the helpers themselves are checked: 0x65 is
  // the stack's id 101, followed by a count of 0. The list text below starts with 0x12D, which is
  // 301.
  EXPECT_EQ(written(stack), "6500000000000000");
  CDS_List list;
  Val one(1.0);
  list.Add(one.get());
  EXPECT_EQ(written(list), "2D0100000100000000000000000000000000F03F");
  Val s("ab");
  stack.Push(one.get());
  stack.Push(s.get());
  // Entries are written from the bottom of the stack to the top.
  EXPECT_EQ(written(stack), I(101) + I(2) + R(1) + S("ab"));
}

TEST_F(DSTextForm, QueueTextHoldsEverySlot) {
  CDS_Queue q;
  Val a(1.0), b(2.0), c(3.0);
  q.Enqueue(a.get());
  q.Enqueue(b.get());
  q.Enqueue(c.get());
  q.Dequeue();
  // The header is id, tail, head, capacity. All 16 slots follow, including the dequeued 1 in slot
  // 0, because head and tail are slot indexes and would point at the wrong entries if slots were
  // dropped.
  std::string expected = I(201) + I(3) + I(1) + I(16) + R(1) + R(2) + R(3);
  for (int i = 0; i < 13; ++i) expected += R(0);
  EXPECT_EQ(written(q), expected);
}

TEST_F(DSTextForm, PriorityAndGridTexts) {
  CDS_Priority p;
  Val seven(7.0), two(2.0);
  p.Add(seven.get(), two.get());
  // Priorities come before values, so the priority 2 precedes the value 7.
  EXPECT_EQ(written(p), I(501) + I(1) + R(2) + R(7));

  CDS_Grid g(2, 3);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 3; ++y) {
      // The cell value encodes its position, 10 * x + y, so the expected text shows the order: the
      // whole column x = 0 first, then 10, 11, 12 for x = 1.
      Val v(10.0 * x + y);
      g.SetCell(x, y, v.get());
    }
  EXPECT_EQ(written(g), I(601) + I(2) + I(3) + R(0) + R(1) + R(2) + R(10) + R(11) + R(12));
}

TEST_F(DSTextForm, MapTexts) {
  // A map entry is type:key:value, with commas between entries. The type digit adds 1 for a string
  // key and 2 for a string value. Strings are the hex of their bytes; reals are the hex of the
  // double from its highest byte down, with trailing zero bytes cut, so 1.0 (3FF0000000000000)
  // becomes 3FF0.
  struct Case {
    const char* name;
    void (*fill)(CDS_Map&);
    const char* text;
  } cases[] = {
      {"empty", [](CDS_Map&) {}, ""},
      {"string key", [](CDS_Map& m) { m.AddKeyValue("a", 1, nullptr); }, "1:61:3FF0"},
      {"string value",
       [](CDS_Map& m) {
         Val k(1.0), v("b");
         m.Add(k.get(), v.get());
       },
       "2:3FF0:62"},
      {"zeros",
       [](CDS_Map& m) {
         // Every byte of 0.0 is zero, so nothing is left after the cut and both fields are empty.
         Val k(0.0), v(0.0);
         m.Add(k.get(), v.get());
       },
       "0::"},
      {"both strings, two entries in one bucket",
       [](CDS_Map& m) {
         m.AddKeyValue("x", 0, "y");
         m.AddKeyValue("z", 0.5, nullptr);
       },
       "3:78:79,1:7A:3FE0"},
      {"reals",
       [](CDS_Map& m) {
         // 0.1 needs all eight bytes, while negative zero keeps just its sign byte, 80.
         Val k(0.1), v(-0.0);
         m.Add(k.get(), v.get());
       },
       "0:3FB999999999999A:80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDS_Map map(1);
    c.fill(map);
    EXPECT_EQ(written(map), c.text);
    // Writing the map that was read must give the same text, which also shows that two entries in
    // one bucket keep their order.
    CDS_Map back(1);
    EXPECT_TRUE(back.ReadFromString(c.text));
    EXPECT_EQ(written(back), c.text);
  }
}

TEST_F(DSTextForm, MapTextNamingAKeyTwiceGivesTwoEntries) {
  CDS_Map map;
  map.AddKeyValue("old", 1, nullptr);
  // Reading replaces the old contents but does not merge equal keys: a comes in with 1.0 and again
  // with 2.0, both entries stay, and Find gives the first.
  EXPECT_TRUE(map.ReadFromString("1:61:3FF0,1:61:4000"));
  EXPECT_EQ(map.Size(), 2);
  Val a("a"), old("old");
  EXPECT_EQ(realOf(&map.Find(a.get())->value), 1);
  EXPECT_FALSE(map.Exists(old.get()));
  EXPECT_TRUE(map.ReadFromString("1:61:3FF0,"));  // a trailing separator ends the text
  EXPECT_EQ(map.Size(), 1);
  // A null text reads as an empty one: it succeeds and leaves no entries.
  EXPECT_TRUE(map.ReadFromString(nullptr));
  EXPECT_TRUE(map.Empty());
}

TEST_F(DSTextForm, MapTextKeepsNoMarks) {
  CDS_Map map(1);
  Val k("m"), marked;
  Val::Marked(marked, 2, VALUE_FLAG_DS_MAP);
  map.Add(k.get(), marked.get());
  // The value is written as the plain real 2.0, whose one non-zero byte is 40. The type digit has
  // no room for the mark, so the value reads back as an ordinary real.
  EXPECT_EQ(written(map), "1:6D:40");
  CDS_Map back;
  EXPECT_TRUE(back.ReadFromString("1:6D:40"));
  EXPECT_EQ(back.Find(k.get())->value.kind, static_cast<uint32_t>(KIND_REAL));
}

TEST_F(DSTextForm, HexRealsAndStrings) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1, "3FF0"}, {0.5, "3FE0"}, {-0.0, "80"}, {0, ""}, {0.1, "3FB999999999999A"}};
  for (const auto& c : cases) {
    char buffer[20];
    char* end = DS_WriteHexReal(buffer, c.value);
    EXPECT_EQ(std::string(buffer, end), c.text);
    const char* cursor = c.text;
    double back = DS_ReadHexReal(&cursor);
    // Compares bytes instead of using ==, which would accept 0.0 where -0.0 was written.
    EXPECT_EQ(std::memcmp(&back, &c.value, 8), 0) << c.text;
    // The cursor must end on the terminator, since the map reader relies on it to find the next
    // separator.
    EXPECT_EQ(cursor, c.text + std::strlen(c.text));
  }
  const char* text = "616263:rest";
  EXPECT_EQ(takeText(DS_ReadHexString(&text)), "abc");
  // The string reader stops at the first character that is not a digit and leaves the cursor on
  // it, here the colon.
  EXPECT_STREQ(text, ":rest");
  const char* lower = "6a";
  // The lower-case a is no digit, so the pair is incomplete and the result is empty.
  EXPECT_EQ(takeText(DS_ReadHexString(&lower)), "");
}

// ---- Round trips ----

// A value of each kind, made into a fresh value; check says what reading it back must give.
struct KindCase {
  const char* name;
  std::function<void(SValue*)> make;
  std::function<void(const SValue*)> check;
};

void makeArray(SValue* v) {
  // Starts from a real; the first element write turns it into an array. An index is row *
  // VALUE_ARRAY_ROW_STRIDE + column, so the writes below give row 0 three elements with a gap at
  // 1, leave row 1 empty, and put a string without text and a nested array in row 2.
  Value_SetReal(v, 0);
  Val one(1.0), text("in array"), none;
  Value_SetString(none.p(), nullptr);
  Value_WriteElement(v, one.p(), 0);
  Value_WriteElement(v, text.p(), 2);
  Value_WriteElement(v, none.p(), VALUE_ARRAY_ROW_STRIDE * 2);
  Val inner;
  Value_SetReal(inner.p(), 0);
  Value_WriteElement(inner.p(), one.p(), 1);
  Value_WriteElement(v, inner.p(), VALUE_ARRAY_ROW_STRIDE * 2 + 1);
}

void checkArray(const SValue* v) {
  ASSERT_EQ(v->kind, static_cast<uint32_t>(KIND_ARRAY));
  const SValueArray* a = v->value.array;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->refCount, 1);
  // The owner must be the very slot where the value ended up. A reader that built the array in a
  // temporary and moved it without correcting the owner would fail here.
  EXPECT_EQ(a->owner, v);
  ASSERT_EQ(a->rowCount, 3);
  ASSERT_EQ(a->rows[0].length, 3);
  EXPECT_EQ(realOf(&a->rows[0].elements[0]), 1);
  // The element skipped by makeArray comes back as real 0.
  EXPECT_EQ(realOf(&a->rows[0].elements[1]), 0);
  EXPECT_EQ(textOf(&a->rows[0].elements[2]), "in array");
  EXPECT_EQ(a->rows[1].length, 0);
  ASSERT_EQ(a->rows[2].length, 2);
  EXPECT_EQ(a->rows[2].elements[0].value.text, nullptr);
  const SValue* inner = &a->rows[2].elements[1];
  ASSERT_EQ(Value_Kind(inner), KIND_ARRAY);
  ASSERT_EQ(inner->value.array->rowCount, 1);
  EXPECT_EQ(realOf(&inner->value.array->rows[0].elements[1]), 1);
}

std::vector<KindCase> kindCases() {
  // For kinds whose payload is not written: the 77 or the pointer is gone after reading, so the
  // kind must match and the bits must be zero. The kind is captured by value because the check
  // outlives this call.
  auto kindOnly = [](uint32_t kind) {
    return [kind](const SValue* v) {
      EXPECT_EQ(v->kind, kind);
      EXPECT_EQ(v->value.bits, 0u);
    };
  };
  return {
      {"real", [](SValue* v) { Value_SetReal(v, -2.5); }, [](const SValue* v) { EXPECT_EQ(realOf(v), -2.5); }},
      {"string", [](SValue* v) { Value_SetString(v, "h\xC3\xA9llo"); },
       [](const SValue* v) { EXPECT_EQ(textOf(v), "h\xC3\xA9llo"); }},
      {"empty string", [](SValue* v) { Value_SetString(v, ""); },
       [](const SValue* v) {
         EXPECT_EQ(v->kind, static_cast<uint32_t>(KIND_STRING));
         // An empty string comes back without a text block, so readers of the field must expect
         // null.
         EXPECT_EQ(v->value.text, nullptr);
       }},
      {"array", makeArray, checkArray},
      {"empty array", [](SValue* v) { v->kind = KIND_ARRAY; },
       [](const SValue* v) {
         ASSERT_EQ(v->kind, static_cast<uint32_t>(KIND_ARRAY));
         // The source had the array kind without any rows; reading gives it a real record with
         // zero rows.
         EXPECT_EQ(v->value.array->rowCount, 0);
       }},
      {"int32", [](SValue* v) { Value_SetInt32(v, 77); }, kindOnly(KIND_INT32)},
      {"int64", [](SValue* v) { Value_SetInt64(v, 77); }, kindOnly(KIND_INT64)},
      {"pointer", [](SValue* v) { Value_SetPtr(v, v); }, kindOnly(KIND_PTR)},
      {"undefined", [](SValue* v) { Value_SetUndefined(v); }, kindOnly(KIND_UNDEFINED)},
      {"marked map",
       [](SValue* v) {
         Value_SetReal(v, 3);
         // With a mark the kind word is written alone, so the 3 is lost and a plain real 0 comes
         // back, without the flag.
         v->kind |= VALUE_FLAG_DS_MAP;
       },
       kindOnly(KIND_REAL)},
      {"marked list",
       [](SValue* v) {
         Value_SetReal(v, 3);
         v->kind |= VALUE_FLAG_DS_LIST;
       },
       kindOnly(KIND_REAL)},
  };
}

TEST_F(DSTextForm, EveryValueKindRoundTripsThroughEveryStructure) {
  for (const auto& k : kindCases()) {
    SCOPED_TRACE(k.name);
    Val v, priority(1.0);
    k.make(v.p());

    CDS_Stack stack, stackBack;
    stack.Push(v.get());
    ASSERT_TRUE(stackBack.ReadFromString(written(stack).c_str()));
    ASSERT_EQ(stackBack.Size(), 1);
    k.check(stackBack.Top());

    CDS_Queue queue, queueBack;
    queue.Enqueue(v.get());
    ASSERT_TRUE(queueBack.ReadFromString(written(queue).c_str()));
    // The capacity comes from the header, so one entry still gets 16 slots, whereas the list below
    // ends up with room for exactly its one entry.
    EXPECT_EQ(queueBack.capacity, 16);
    k.check(queueBack.Head());

    CDS_List list, listBack;
    list.Add(v.get());
    ASSERT_TRUE(listBack.ReadFromString(written(list).c_str()));
    k.check(listBack.FindValue(0));
    EXPECT_EQ(listBack.capacity, 1);

    CDS_Priority pq, pqBack;
    pq.Add(v.get(), priority.get());
    // Swaps the roles, so the value under test is also stored and read back as a priority.
    pq.Add(priority.get(), v.get());
    ASSERT_TRUE(pqBack.ReadFromString(written(pq).c_str()));
    ASSERT_EQ(pqBack.Size(), 2);
    k.check(&pqBack.values[0]);
    k.check(&pqBack.priorities[1]);

    // The target starts at 1 by 1, so the read has to resize it to the 2 by 2 of the text.
    CDS_Grid grid(2, 2), gridBack(1, 1);
    grid.SetCell(1, 0, v.get());
    ASSERT_TRUE(gridBack.ReadFromString(written(grid).c_str()));
    ASSERT_EQ(gridBack.width, 2);
    k.check(gridBack.GetCell(1, 0));
    EXPECT_EQ(realOf(gridBack.GetCell(0, 1)), 0);
  }
}

TEST_F(DSTextForm, MarksReadBackNeverOwnAnything) {
  int32_t unrelated = DS_MapCreate();
  CDS_List list;
  Val marked;
  Val::Marked(marked, unrelated, VALUE_FLAG_DS_MAP);
  // Written as its kind word alone: the bytes 00 00 00 80.
  CDS_List source;
  source.Add(marked.get());
  std::string text = written(source);
  EXPECT_EQ(text, I(301) + I(1) + "00000080");
  source.items[0].kind = KIND_REAL;  // not this test's to destroy
  ASSERT_TRUE(list.ReadFromString(text.c_str()));
  // If the flag survived reading, Clear would treat the value as a map held by the list and
  // destroy something the list was never given.
  EXPECT_FALSE(DS_IsMarked(list.FindValue(0)));
  list.Clear();
  EXPECT_TRUE(DS_Exists(unrelated, DS_KIND_MAP));
}

TEST_F(DSTextForm, AnArrayHoldingItselfIsWrittenFinitely) {
  Val a;
  Value_SetReal(a.p(), 0);
  Val one(1.0);
  Value_WriteElement(a.p(), one.p(), 0);
  // Store the record inside itself (the owner writes in place).
  SValue* slot = Value_ElementForWrite(a.p(), 1);
  ASSERT_NE(slot, nullptr);
  slot->kind = KIND_ARRAY;
  slot->value.array = a.v.value.array;
  // The slot is now a second holder of the record, so the count is raised by hand as a copy would
  // do.
  ++a.v.value.array->refCount;
  CStream s;
  DS_WriteValue(&s, a.get());
  // The sum is array kind, row count, row length, the real 1 (4 + 8), then the inner array's kind
  // and a row count of 0. The record met again inside itself is thus written as an empty array, 32
  // bytes in all.
  EXPECT_EQ(s.GetPosition(), 4 + 4 + 4 + 12 + 4 + 4);
  // Break the cycle before the record is released.
  slot->kind = KIND_REAL;
  slot->value.bits = 0;
  // Takes back the extra count, leaving the one that belongs to the outer value.
  --a.v.value.array->refCount;
}

// ---- Malformed texts ----

std::string deepArray(int depth) {
  std::string s;
  // One level is the array kind 2, one row and one element, which is the next level; a real 0
  // closes the innermost. Depth 2 gives 2,1,1,2,1,1 and then the real.
  for (int i = 0; i < depth; ++i) s += I(2) + I(1) + I(1);
  return s + R(0);
}

TEST_F(DSTextForm, BadBinaryTextsLeaveTheStructureAsItWas) {
  const std::string oneValue = R(1);
  // Apart from the wrong id and unreadable texts, these cases break a count, length or depth.
  // Sizes must be checked against what is left of the text before they are used, or 0x7FFFFFFF
  // would ask for an enormous block.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"wrong kind id", I(101) + I(1) + oneValue},
      {"no count", I(301)},
      {"half a count", I(301) + "0100"},
      {"negative count", I(301) + I(-1)},
      {"count beyond the text", I(301) + I(2) + oneValue},
      {"huge count", I(301) + I(0x7FFFFFFF) + oneValue},
      {"real cut short", I(301) + I(1) + I(0) + "000000"},
      {"string length beyond the text", I(301) + I(1) + I(1) + I(5) + "6162"},
      {"negative string length", I(301) + I(1) + I(1) + I(-4) + "61626364"},
      {"negative row count", I(301) + I(1) + I(2) + I(-1)},
      {"row count beyond the text", I(301) + I(1) + I(2) + I(1000)},
      {"row length beyond the text", I(301) + I(1) + I(2) + I(1) + I(1000) + oneValue},
      {"negative row length", I(301) + I(1) + I(2) + I(1) + I(-2)},
      {"too deep", I(301) + I(1) + deepArray(DS_TEXT_MAX_DEPTH + 1)},
      {"empty", ""},
      {"not hex", "zzzzzzzz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDS_List list;
    Val keep("keep");
    // A list with contents shows whether a failed read cleared or partly filled it; the new
    // contents may replace the old once the whole text has been accepted.
    list.Add(keep.get());
    std::string before = written(list);
    EXPECT_FALSE(list.ReadFromString(c.text.c_str()));
    EXPECT_EQ(written(list), before);
  }
  CDS_List deep;
  // Exactly the maximum depth is still accepted, which with the case one level deeper pins the
  // limit from both sides.
  EXPECT_TRUE(deep.ReadFromString((I(301) + I(1) + deepArray(DS_TEXT_MAX_DEPTH)).c_str()));
}

TEST_F(DSTextForm, BadHeadersOfEachKind) {
  // Queue headers are tail, head, capacity after the id. The rule is 0 <= head <= tail <=
  // capacity: the first case has tail 1 and head 2, the second tail 3 in 2 slots.
  struct Case {
    const char* name;
    std::string text;
  } queueCases[] = {
      {"head past tail", I(201) + I(1) + I(2) + I(2) + R(0) + R(0)},
      {"tail past capacity", I(201) + I(3) + I(0) + I(2) + R(0) + R(0)},
      {"negative head", I(201) + I(0) + I(-1) + I(0)},
      {"missing capacity", I(201) + I(0) + I(0)},
  };
  for (const auto& c : queueCases) {
    SCOPED_TRACE(c.name);
    CDS_Queue q;
    Val v(5.0);
    q.Enqueue(v.get());
    std::string before = written(q);
    EXPECT_FALSE(q.ReadFromString(c.text.c_str()));
    EXPECT_EQ(written(q), before);
  }
  Case gridCases[] = {
      {"negative width", I(601) + I(-1) + I(2)},
      {"cells beyond the text", I(601) + I(0x10000) + I(0x10000) + R(0)},
      {"missing height", I(601) + I(1)},
      {"a stack's text", I(101) + I(0)},
  };
  // The oversized grid has 0x10000 * 0x10000 cells, which is 2^32 and wraps to 0 in 32 bits, so
  // the product has to be formed in a wider type to be refused.
  for (const auto& c : gridCases) {
    SCOPED_TRACE(c.name);
    CDS_Grid g(1, 1);
    std::string before = written(g);
    EXPECT_FALSE(g.ReadFromString(c.text.c_str()));
    EXPECT_EQ(written(g), before);
  }
  CDS_Priority p;
  Val v(1.0);
  p.Add(v.get(), v.get());
  std::string before = written(p);
  // A count of 2 needs two priorities and two values, but three reals are present.
  EXPECT_FALSE(p.ReadFromString((I(501) + I(2) + R(1) + R(2) + R(3)).c_str()));  // a value short
  EXPECT_EQ(written(p), before);
  CDS_Stack s;
  EXPECT_FALSE(s.ReadFromString((I(301) + I(0)).c_str()));          // a list's text
  EXPECT_TRUE(s.ReadFromString((I(101) + I(0) + "FFFF").c_str()));  // bytes after the form are ignored
  CDS_Grid empty(3, 3);
  EXPECT_TRUE(empty.ReadFromString((I(601) + I(4) + I(0)).c_str()));
  // A grid with no rows has no cells, so the width of 4 is dropped and both sides become 0.
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 0);
  EXPECT_TRUE(empty.ReadFromString((I(601) + I(0x7FFFFFFF) + I(0)).c_str()));  // no walk over empty columns
}

TEST_F(DSTextForm, BadMapTextsLeaveTheMapAsItWas) {
  // The form is strict inside an entry, although an empty text and a trailing comma are fine: a
  // further entry that has begun must be complete.
  const char* cases[] = {
      "4:61:3FF0",                // type digit beyond 3
      "1-61:3FF0",                // no ':' after the type
      "1:6:3FF0",                 // odd number of digits
      "1:61",                     // no value
      "1:61:3ff0",                // lower-case digits
      "0:112233445566778899:00",  // a real of 9 bytes
      "1:61:3FF0;",               // a stray character
      "1:61:3FF0,2",              // a cut entry
      "1:61,3FF0",                // ',' where ':' belongs
      ":",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    CDS_Map map;
    map.AddKeyValue("keep", 1, nullptr);
    std::string before = written(map);
    EXPECT_FALSE(map.ReadFromString(text));
    EXPECT_EQ(written(map), before);
  }
}

TEST_F(DSTextForm, ReadValueLeavesTheStreamAtACutValue) {
  CStream s;
  // Announces a string of 10 bytes but supplies 2, so the kind and length can be read before the
  // value turns out to be cut.
  s.FromHex((I(1) + I(10) + "6162").c_str());
  SValue v = {};
  EXPECT_FALSE(DS_ReadValue(&v, &s));
  // The stream goes back to the start of the value, not to the end of its header, and v keeps kind
  // 0, so no half-built string is left to free.
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(v.kind, 0u);
  CStream empty;
  EXPECT_FALSE(DS_ReadValue(&v, &empty));
}

}  // namespace
