// The map and priority-queue built-ins through the built-in table: bucket counts, the add, set and
// replace rules, iteration, the text form, owned children, priority order, and the secure map files
// with the machine identity they are bound to.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Digest.h"
#include "engine/builtins/Function/Function_DS.h"
#include "engine/code/Code_Function.h"
#include "engine/core/DataStructures/Function_DS_Json.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/System/MachineId.h"
#include "engine/app/Kestrun.h"
#include "engine/core/Platform/MemoryManager.h"
#include "app/dsfns/DSFnsTestSupport.h"
#include "support/SaveAreaFixture.h"
#include "support/TestSupport.h"

namespace {

using namespace dsfnstest;

// Readers shared by the map, priority, JSON and secure file tests. DSSecureFiles derives from this
// class, so a change here reaches its tests as well.
class DSMaps : public DSFamilyTest {
 protected:
  // Reads through Num, so it fits values that are reals; texts are read with Str. An absent key
  // gives 0, the same as a stored 0, so tests that must tell them apart ask ds_map_exists.
  static double Find(double map, SValue key) { return Num("ds_map_find_value", {Real(map), key}); }
  // The text of a key that a find built-in gives; "" for real 0.
  static std::string Key(const char* name, std::vector<SValue> args) {
    // A find built-in answers real 0 when there is no further key, and that becomes the empty
    // string which ends a walking loop. The text is copied into a std::string, so it outlives the
    // Call.
    Call c(name, std::move(args));
    return c.isText() ? c.text() : std::string();
  }
};

TEST_F(DSMaps, BucketCountsAreRaisedToAPowerOfTwo) {
  struct Case {
    std::vector<SValue> args;
    int32_t buckets;
  } cases[] = {{{}, 4096},          {{Real(0)}, 1},        {{Real(-5)}, 1},     {{Real(0.9)}, 1},
               {{Real(5)}, 8},      {{Real(8.9)}, 8},      {{Real(1000)}, 1024}, {{Real(1e12)}, 1 << 22},
               {{Real(NAN)}, 1},    {{Text("9")}, 4096},   {{Real(2), Real(3)}, 4096}};
  for (Case& c : cases) {
    double h = Num("ds_map_create", c.args);
    // An assertion that ends the test, since the next line reads through the pointer.
    ASSERT_NE(DS_MapAt(static_cast<int32_t>(h)), nullptr);
    EXPECT_EQ(DS_MapAt(static_cast<int32_t>(h))->BucketCount(), c.buckets) << h;
  }
  // Every bucket of a small map is used: five keys in a map of 5 (raised to 8) are all found.
  double m = Num("ds_map_create", {Real(5)});
  // Forty keys are more than the eight starting buckets, so lookups must hold up when keys share a
  // bucket or the map grows. Each value is twice its key, so finding a neighbour's entry shows up:
  // key 7 must read 14.
  for (int i = 0; i < 40; ++i) Call("ds_map_add", {Real(m), Real(i), Real(i * 2)});
  for (int i = 0; i < 40; ++i) EXPECT_EQ(Find(m, Real(i)), i * 2);
}

// The steps run in order on one map, and each row counts on what the earlier ones left. For "a":
// add stores 1, a second add is refused with 0, set stores 3 and answers 0, set_pre answers the
// new 5, and set_post answers the old 5 while storing 6. For the absent "c", set_post has no old
// value and answers the new 7. Replace answers 1 for a present key and 0 for an absent one, which
// it still adds.
TEST_F(DSMaps, AddSetAndReplaceFollowTheirRules) {
  double m = New("ds_map_create");
  struct Step {
    const char* name;
    const char* key;
    double value;
    double result;  // the built-in's result
    double after;   // the key's value afterwards
  } steps[] = {
      {"ds_map_add", "a", 1, 1, 1},      {"ds_map_add", "a", 2, 0, 1},     {"ds_map_set", "a", 3, 0, 3},
      {"ds_map_set", "b", 4, 0, 4},      {"ds_map_set_pre", "a", 5, 5, 5}, {"ds_map_set_post", "a", 6, 5, 6},
      {"ds_map_set_post", "c", 7, 7, 7}, {"ds_map_replace", "a", 8, 1, 8}, {"ds_map_replace", "d", 9, 0, 9},
  };
  for (const Step& s : steps) {
    // The result is checked before the value is read back, because the lookup is a separate call
    // made after the step has changed the map.
    EXPECT_EQ(Num(s.name, {Real(m), Text(s.key), Real(s.value)}), s.result) << s.name << " " << s.key;
    EXPECT_EQ(Find(m, Text(s.key)), s.after) << s.name << " " << s.key;
  }
  // The four keys are a, b, c and d; "d" counts because replacing an absent key adds it.
  EXPECT_EQ(Num("ds_map_size", {Real(m)}), 4);
  // set_pre gives the value even when the map is missing.
  EXPECT_EQ(Num("ds_map_set_pre", {Real(m + 1), Text("x"), Real(3)}), 3);
  EXPECT_TRUE(Reported(kMissing, false));
  // Absent and zero both read 0; exists tells them apart. Reals match within the math epsilon.
  Call("ds_map_set", {Real(m), Real(1), Real(0)});
  EXPECT_EQ(Find(m, Real(1)), 0);
  EXPECT_EQ(Find(m, Text("zz")), 0);
  EXPECT_EQ(Num("ds_map_exists", {Real(m), Real(1)}), 1);
  EXPECT_EQ(Num("ds_map_exists", {Real(m), Text("zz")}), 0);
  Call("ds_map_delete", {Real(m), Text("a")});
  EXPECT_EQ(Num("ds_map_exists", {Real(m), Text("a")}), 0);
  // Deleting "a" leaves b, c, d and the real key 1, so the map is not yet empty.
  EXPECT_EQ(Num("ds_map_empty", {Real(m)}), 0);
  Call("ds_map_clear", {Real(m)});
  EXPECT_EQ(Num("ds_map_empty", {Real(m)}), 1);
  EXPECT_TRUE(NothingReported());
}

// A form is a shortcut that writes a real through a pointer and returns true, or returns false to
// leave the work to the whole call. Declining must leave the output untouched and report nothing.
// The answers column says whether the form answers, not whether the key is found: an absent key is
// answered with 0, while a text value is declined because it does not fit a double. Handles that
// are destroyed, fractional, negative, out of range or text are declined too.
TEST_F(DSMaps, FormsOfLookupsGiveWhatTheWholeCallsGive) {
  double map = New("ds_map_create");
  Num("ds_map_add", {Real(map), Text("a"), Real(1)});
  Num("ds_map_add", {Real(map), Text("b"), Text("text")});
  Num("ds_map_add", {Real(map), Real(3), Real(4)});
  Num("ds_map_add_list", {Real(map), Text("d"), Real(New("ds_list_create"))});  // a marked value
  // Created and destroyed so that its number was once a real handle, which differs from the rows
  // whose number was never given out.
  double gone = New("ds_map_create");
  Num("ds_map_destroy", {Real(gone)});
  struct Case {
    const char* name;
    std::vector<SValue> args;
    bool answers;
  } cases[] = {
      {"ds_map_exists", {Real(map), Text("a")}, true},      {"ds_map_find_value", {Real(map), Text("a")}, true},
      {"ds_map_exists", {Real(map), Text("b")}, true},      {"ds_map_find_value", {Real(map), Text("b")}, false},
      {"ds_map_exists", {Real(map), Real(3)}, true},        {"ds_map_find_value", {Real(map), Real(3)}, true},
      {"ds_map_exists", {Real(map), Text("3")}, true},      {"ds_map_find_value", {Real(map), Text("3")}, true},
      {"ds_map_find_value", {Real(map), Text("d")}, true},  {"ds_map_exists", {Real(map), NoText()}, true},
      {"ds_map_find_value", {Real(map), Text("zz")}, true},  // absent: 0
      {"ds_map_exists", {Real(gone), Text("a")}, false},    {"ds_map_find_value", {Real(gone), Text("a")}, false},
      {"ds_map_exists", {Real(map + 0.5), Text("a")}, false}, {"ds_map_exists", {Real(-1), Text("a")}, false},
      {"ds_map_find_value", {Real(map + 1000), Text("a")}, false},
      {"ds_map_find_value", {Text("0"), Text("a")}, false},
  };
  for (const Case& c : cases) {
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Resolve(c.name, &id));
    ASSERT_TRUE(Code_Function_FormReadsAnyKind(id)) << c.name;
    BuiltInRealsForm form = Code_Function_RealsForm(id);
    ASSERT_NE(form, nullptr) << c.name;
    // No stored value or result here is -7, so finding it afterwards shows that the form did not
    // write.
    double out = -7;
    // The form works on the case's own arguments, which are still needed afterwards for the
    // comparison and for the final freeing.
    bool answered = form(&out, static_cast<int32_t>(c.args.size()), c.args.data());
    EXPECT_EQ(answered, c.answers) << c.name << " " << &c - cases;
    EXPECT_TRUE(NothingReported()) << c.name;
    if (!answered) {
      EXPECT_EQ(out, -7) << c.name;
      continue;
    }
    // The whole call is given copies because the originals stay with the case table and are freed
    // once after the loop. The vector starts with zeroed values, so Value_Copy writes into clean
    // slots.
    std::vector<SValue> copies(c.args.size());
    for (size_t k = 0; k < copies.size(); ++k) Value_Copy(&copies[k], &c.args[k]);
    EXPECT_EQ(out, Num(c.name, std::move(copies))) << c.name << " " << &c - cases;
  }
  // This loop takes the cases by non-const reference because Value_Free changes the values it is
  // given.
  for (Case& c : cases)
    for (SValue& v : c.args) Value_Free(&v);
}

// ds_map_replace's form replaces or adds as the whole call does, on one map and its twin, and leaves a map
// that does not exist to the call.
TEST_F(DSMaps, TheFormOfReplaceChangesTheMapAsTheWholeCallDoes) {
  // The form works on map and the whole call on twin, so the same final checks on both show that
  // the two routes agree.
  double map = New("ds_map_create"), twin = New("ds_map_create");
  for (double m : {map, twin}) {
    Num("ds_map_add", {Real(m), Text("a"), Real(1)});
    Num("ds_map_add", {Real(m), Text("b"), Text("text")});
  }
  int32_t id = -1;
  ASSERT_TRUE(Code_Function_Resolve("ds_map_replace", &id));
  ASSERT_TRUE(Code_Function_FormReadsAnyKind(id));
  BuiltInRealsForm form = Code_Function_RealsForm(id);
  ASSERT_NE(form, nullptr);
  // Gives the whole call its own key and value, since the ones in the case table are used by the
  // form first and freed at the end of the test.
  auto copied = [](const SValue& v) {
    SValue copy{};
    Value_Copy(&copy, &v);
    return copy;
  };
  // The rows build on each other: "a" goes from 1 to 5 to "word", "b" turns from text into 6, and
  // "c" and the real key 3 are added. A text value is no obstacle here, unlike in
  // ds_map_find_value's form, because the result is only 1 for replaced or 0 for added.
  struct Case {
    SValue key, value;
    double result;
  } cases[] = {{Text("a"), Real(5), 1}, {Text("b"), Real(6), 1}, {Text("a"), Text("word"), 1},
               {Text("c"), Real(7), 0}, {Real(3), Text("three"), 0}};
  for (Case& c : cases) {
    double out = -7;
    // These are plain struct copies that share their text with the case table, so they are not
    // freed here; freeing them as well would release the same text twice.
    SValue args[3] = {Real(map), c.key, c.value};
    ASSERT_TRUE(form(&out, 3, args));
    EXPECT_EQ(out, c.result) << &c - cases;
    EXPECT_EQ(Num("ds_map_replace", {Real(twin), copied(c.key), copied(c.value)}), c.result);
  }
  for (double m : {map, twin}) {
    EXPECT_EQ(Str("ds_map_find_value", {Real(m), Text("a")}), "word");
    EXPECT_EQ(Find(m, Text("b")), 6);
    EXPECT_EQ(Find(m, Text("c")), 7);
    EXPECT_EQ(Str("ds_map_find_value", {Real(m), Real(3)}), "three");
    EXPECT_EQ(Num("ds_map_size", {Real(m)}), 4);
  }
  double out = -7;
  // The handle after the last map created, which no map holds. The form must decline without
  // writing, so the -7 stays.
  SValue missing[3] = {Real(twin + 1), Text("a"), Real(1)};
  EXPECT_FALSE(form(&out, 3, missing));
  EXPECT_EQ(out, -7);
  EXPECT_TRUE(NothingReported());
  // Frees the table's originals only after both maps have been read.
  for (Case& c : cases) Value_Free(&c.key), Value_Free(&c.value);
  for (SValue& v : missing) Value_Free(&v);
}

TEST_F(DSMaps, IterationWalksBucketsInOrder) {
  double one = New("ds_map_create");
  Call("ds_map_add", {Real(one), Text("k"), Real(1)});
  EXPECT_EQ(Str("ds_map_find_first", {Real(one)}), "k");
  // The only key has no neighbour on either side, and the answer is then the real 0 instead of a
  // key.
  EXPECT_EQ(Num("ds_map_find_next", {Real(one), Text("k")}), 0);
  EXPECT_EQ(Num("ds_map_find_previous", {Real(one), Text("k")}), 0);
  // With one bucket the order is the insertion order.
  double m = Num("ds_map_create", {Real(1)});
  const char* keys[] = {"d", "a", "c", "b"};
  for (const char* k : keys) Call("ds_map_add", {Real(m), Text(k), Real(0)});
  std::vector<std::string> walked;
  // The limit of 10 keeps the test from hanging if find_next ever went round in a circle; the
  // comparison below would then fail instead.
  for (std::string k = Key("ds_map_find_first", {Real(m)}); !k.empty() && walked.size() < 10;
       k = Key("ds_map_find_next", {Real(m), Text(k.c_str())}))
    walked.push_back(k);
  EXPECT_EQ(walked, (std::vector<std::string>{"d", "a", "c", "b"}));
  EXPECT_EQ(Str("ds_map_find_last", {Real(m)}), "b");
  EXPECT_EQ(Str("ds_map_find_previous", {Real(m), Text("c")}), "a");
  // A key that is not in the map has no place to continue from, so the answer is 0, as at the end
  // of a walk.
  EXPECT_EQ(Num("ds_map_find_next", {Real(m), Text("zz")}), 0);
  // Keys are matched exactly: a real key 1 is not found as 1 + 1e-17.
  double r = New("ds_map_create");
  // The next double above 1 is about 1 + 2.2e-16, so 1 + 1e-17 rounds to exactly 1. The lookup
  // below is therefore given the stored key itself and reads 5.
  Call("ds_map_add", {Real(r), Real(1), Real(5)});
  EXPECT_EQ(Num("ds_map_find_first", {Real(r)}), 1);
  EXPECT_EQ(Find(r, Real(1 + 1e-17)), 5);
  double empty = New("ds_map_create");
  EXPECT_EQ(Num("ds_map_find_first", {Real(empty)}), 0);
  EXPECT_EQ(Num("ds_map_find_last", {Real(empty)}), 0);
}

// Each entry is kind:key:value. The kind adds 1 when the key is a text and 2 when the value is, so
// "ab" with "cd" has kind 3 and two reals have kind 0. Texts are the hex of their bytes. Reals are
// the hex of the double, highest byte first, with trailing zeros dropped: 1 is 3FF0000000000000
// and is written 3FF0, and 0 leaves nothing between the colons.
TEST_F(DSMaps, TextFormRoundTripsAndDropsRepeatedKeys) {
  struct Case {
    SValue key;
    SValue value;
    const char* text;
  } cases[] = {{Text("a"), Real(1), "1:61:3FF0"},
               {Real(1), Text("x"), "2:3FF0:78"},
               {Text("a"), Real(0), "1:61:"},
               {Real(0), Real(0), "0::"},
               {Text("ab"), Text("cd"), "3:6162:6364"}};
  for (Case& c : cases) {
    double m = New("ds_map_create");
    Call("ds_map_add", {Real(m), c.key, c.value});
    std::string text = Str("ds_map_write", {Real(m)});
    EXPECT_EQ(text, c.text);
    double back = New("ds_map_create");
    Call("ds_map_read", {Real(back), Text(text.c_str())});
    // Comparing the rewritten text checks the kinds of key and value as well as their contents,
    // since the leading number depends on them.
    EXPECT_EQ(Str("ds_map_write", {Real(back)}), text);
  }
  double m = New("ds_map_create");
  Call("ds_map_write", {Real(m)});
  EXPECT_EQ(Call("ds_map_write", {Real(m)}).text(), "");
  // A key named twice keeps its first value and appears once.
  Call("ds_map_read", {Real(m), Text("1:61:3FF0,1:61:4000")});
  EXPECT_EQ(Num("ds_map_size", {Real(m)}), 1);
  // The text names "a" first with 3FF0, which is 1, and then with 4000, which is 2; the first one
  // must win.
  EXPECT_EQ(Find(m, Text("a")), 1);
  // If the second "a" had been stored behind the first, one delete would uncover it and the key
  // would still exist.
  Call("ds_map_delete", {Real(m), Text("a")});
  EXPECT_EQ(Num("ds_map_exists", {Real(m), Text("a")}), 0);
  // Texts that do not follow the form leave the map alone: 17 digits for a real, lower case, no ":".
  Call("ds_map_add", {Real(m), Text("keep"), Real(3)});
  // The last two break other rules: 4 is outside the kinds 0 to 3, and a single hex digit is not a
  // whole byte. Each text is read into the same map, so the entry "keep" with 3, written 4008,
  // must survive every one of them.
  const char* bad[] = {"0:3FF000000000000001:1", "1:61:3ff0", "1:61", "4:61:3FF0", "1:6:3FF0"};
  for (const char* text : bad) {
    Call("ds_map_read", {Real(m), Text(text)});
    EXPECT_EQ(Str("ds_map_write", {Real(m)}), "1:6B656570:4008") << text;
  }
  // An empty text empties the map.
  Call("ds_map_read", {Real(m), Text("")});
  EXPECT_EQ(Num("ds_map_size", {Real(m)}), 0);
}

// A child is stored as a real handle plus a mark in the value's kind, and the mark is what makes
// the map own it. Handles are checked before they are stored, so a number without a list or map
// behind it is refused and reported.
TEST_F(DSMaps, ChildrenMustExistAndDieWithTheirMap) {
  double m = New("ds_map_create");
  double l = New("ds_list_create");
  double inner = New("ds_map_create");
  EXPECT_EQ(Num("ds_map_add_list", {Real(m), Text("k"), Real(99)}), 0);
  EXPECT_TRUE(Reported("Invalid list index for value", false));
  // A handle given as text is refused, even when its digits would name a list.
  EXPECT_EQ(Num("ds_map_add_list", {Real(m), Text("k"), Text("0")}), 0);
  EXPECT_TRUE(Reported("Invalid list index for value", false));
  EXPECT_EQ(Num("ds_map_replace_map", {Real(m), Text("k"), Real(l + 5)}), 0);
  EXPECT_TRUE(Reported("Invalid map index for value", false));
  EXPECT_EQ(Num("ds_map_add_list", {Real(m), Text("k"), Real(l)}), 1);
  EXPECT_EQ(Num("ds_map_add_list", {Real(m), Text("k"), Real(l)}), 0);  // present: not added
  EXPECT_EQ(Num("ds_map_replace_map", {Real(m), Text("n"), Real(inner)}), 0);  // absent: added
  Call plain("ds_map_find_value", {Real(m), Text("k")});
  // Scripts see an ordinary real, while the stored entry, read directly further down, still
  // carries the mark.
  EXPECT_EQ(plain.value().kind, static_cast<uint32_t>(KIND_REAL)) << "read out without its mark";
  EXPECT_EQ(plain.real(), l);
  // Stored with their marks.
  SValue keys[] = {Text("k"), Text("n")};
  const uint32_t marks[] = {VALUE_FLAG_DS_LIST, VALUE_FLAG_DS_MAP};
  for (int i = 0; i < 2; ++i) {
    MapEntry* e = DS_MapAt(static_cast<int32_t>(m))->Find(&keys[i]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value.kind, KIND_REAL | marks[i]);
    // The test made these key texts itself and frees them; the entry belongs to the map and is
    // left alone.
    Value_Free(&keys[i]);
  }
  // A copy owns copies of the children.
  double c = New("ds_map_create");
  // The copy is deep: the list under "k" gets a new handle, so the two maps never own the same
  // child.
  Call("ds_map_copy", {Real(c), Real(m)});
  double copied = Find(c, Text("k"));
  EXPECT_NE(copied, l);
  EXPECT_EQ(Num("ds_exists", {Real(copied), Real(2)}), 1);
  // Destroying m takes l and inner with it, but the copied list lives on because c owns that one.
  // In ds_exists, 2 asks for a list and 1 for a map.
  Call("ds_map_destroy", {Real(m)});
  EXPECT_EQ(Num("ds_exists", {Real(l), Real(2)}), 0);
  EXPECT_EQ(Num("ds_exists", {Real(inner), Real(1)}), 0);
  EXPECT_EQ(Num("ds_exists", {Real(copied), Real(2)}), 1);
  EXPECT_TRUE(NothingReported());
  // Destroying again: an empty slot inside the table is silent; outside it reports.
  Call("ds_map_destroy", {Real(m)});
  EXPECT_TRUE(NothingReported());
  Call("ds_map_destroy", {Real(50)});
  EXPECT_TRUE(Reported(kMissing, false));
}

// The queue is an array searched from the front, and the last element fills a deleted place. It
// starts as a5 b1 c1 d5. Deleting the minimum b gives a5 d5 c1, and deleting the maximum a, which
// stands before d, gives c1 d5. Raising c to 9 makes it the maximum, and deleting it leaves only
// d.
TEST_F(DSMaps, PriorityQueuesTakeTheFirstOfEqualExtremes) {
  double pq = New("ds_priority_create");
  Call("ds_priority_add", {Real(pq), Text("a"), Real(5)});
  Call("ds_priority_add", {Real(pq), Text("b"), Real(1)});
  Call("ds_priority_add", {Real(pq), Text("c"), Real(1)});
  Call("ds_priority_add", {Real(pq), Text("d"), Real(5)});
  EXPECT_EQ(Str("ds_priority_find_min", {Real(pq)}), "b");
  EXPECT_EQ(Str("ds_priority_find_max", {Real(pq)}), "a");
  EXPECT_EQ(Str("ds_priority_delete_min", {Real(pq)}), "b");  // d moves into b's place
  EXPECT_EQ(Str("ds_priority_find_min", {Real(pq)}), "c");
  EXPECT_EQ(Str("ds_priority_delete_max", {Real(pq)}), "a");  // c moves into a's place
  EXPECT_EQ(Str("ds_priority_find_max", {Real(pq)}), "d");
  EXPECT_EQ(Num("ds_priority_find_priority", {Real(pq), Text("c")}), 1);
  EXPECT_EQ(Num("ds_priority_find_priority", {Real(pq), Text("zz")}), 0);
  Call("ds_priority_change_priority", {Real(pq), Text("c"), Real(9)});
  EXPECT_EQ(Str("ds_priority_find_max", {Real(pq)}), "c");
  Call("ds_priority_delete_value", {Real(pq), Text("c")});
  EXPECT_EQ(Num("ds_priority_size", {Real(pq)}), 1);
  double copy = New("ds_priority_create");
  Call("ds_priority_copy", {Real(copy), Real(pq)});
  Call("ds_priority_clear", {Real(pq)});
  EXPECT_EQ(Num("ds_priority_empty", {Real(pq)}), 1);
  EXPECT_EQ(Num("ds_priority_find_min", {Real(pq)}), 0);
  EXPECT_EQ(Num("ds_priority_delete_max", {Real(pq)}), 0);
  // The copy still holds d after its source was cleared, so the two queues share no entries.
  EXPECT_EQ(Str("ds_priority_find_min", {Real(copy)}), "d");
  Call("ds_priority_destroy", {Real(copy)});
  // A second destroy of a queue is reported, whereas ds_map_destroy stays silent on an emptied
  // slot.
  Call("ds_priority_destroy", {Real(copy)});
  EXPECT_TRUE(Reported(kMissing, false));
}

TEST_F(DSMaps, PriorityTextFormHoldsPrioritiesThenValues) {
  double pq = New("ds_priority_create");
  Call("ds_priority_add", {Real(pq), Real(7), Real(2)});
  std::string text = Str("ds_priority_write", {Real(pq)});
  // The doubles are written lowest byte first, unlike in the text form of maps: the priority 2
  // ends in 0040 and comes before the value 7, which ends in 1C40.
  EXPECT_EQ(text, "F501000001000000000000000000000000000040000000000000000000001C40");
  double back = New("ds_priority_create");
  // An entry placed beforehand shows that the refused text changes nothing: the size stays 1.
  Call("ds_priority_add", {Real(back), Real(1), Real(1)});
  Call("ds_priority_read", {Real(back), Text("6500000000000000")});  // a stack's text: nothing
  EXPECT_EQ(Num("ds_priority_size", {Real(back)}), 1);
  Call("ds_priority_read", {Real(back), Text(text.c_str())});
  EXPECT_EQ(Num("ds_priority_find_max", {Real(back)}), 7);
  EXPECT_EQ(Num("ds_priority_find_priority", {Real(back), Real(7)}), 2);
}

TEST_F(DSMaps, JsonTextOfNestedMapsAndLists) {
  // One bucket makes the members come out in the order they were added, which the exact text below
  // depends on.
  double m = Num("ds_map_create", {Real(1)});
  double l = New("ds_list_create");
  Call("ds_list_add", {Real(l), Real(1), Text("two")});
  Call("ds_map_add", {Real(m), Text("a"), Real(1)});
  Call("ds_map_add", {Real(m), Real(5.7), Text("x/y")});
  Call("ds_map_add_list", {Real(m), Text("l"), Real(l)});
  Call("ds_map_add", {Real(m), Text("u"), Undefined()});
  SValue json = {};
  Json_MapToText(static_cast<int32_t>(m), &json);
  // Reals are written with six decimals, the real key 5.7 is cut to "5", the slash is escaped and
  // undefined becomes null. The list is written as an array because its value carries the list
  // mark.
  EXPECT_STREQ(json.value.text, "{ \"a\": 1.000000, \"5\": \"x\\/y\", \"l\": [ 1.000000, \"two\" ], \"u\": null }");
  int32_t back = Json_TextToMap(json.value.text, -1);
  ASSERT_GE(back, 0);
  EXPECT_EQ(Find(back, Text("a")), 1);
  EXPECT_EQ(Num("ds_map_exists", {Real(back), Text("u")}), 0);  // a null member is left out
  double nested = Find(back, Text("l"));
  EXPECT_EQ(Str("ds_list_find_value", {Real(nested), Real(1)}), "two");
  Value_Free(&json);
  // A map that owns itself is written once; the cycle becomes null.
  double self = New("ds_map_create");
  // The map is its own child here, so a writer that followed children blindly would never finish.
  Call("ds_map_add_map", {Real(self), Text("me"), Real(self)});
  Json_MapToText(static_cast<int32_t>(self), &json);
  EXPECT_STREQ(json.value.text, "{ \"me\": null }");
  Value_Free(&json);
  // The top level must be an object, so an array gives -1, and so does the text on the next line
  // that breaks off before its value.
  EXPECT_EQ(Json_TextToMap("[1, 2]", -1), -1);
  EXPECT_EQ(Json_TextToMap("{ \"a\": ", -1), -1);
  // The decoder marks the children it builds, so destroying the decoded map also removes its
  // nested list.
  Call("ds_map_destroy", {Real(back)});
  EXPECT_EQ(Num("ds_exists", {Real(nested), Real(2)}), 0);
}

TEST_F(DSMaps, JsonNestingIsBoundedBothWays) {
  // A chain of 520 maps: what lies deeper than the decoder reads is written as null, so the text loads.
  double outer = Num("ds_map_create", {Real(1)});
  double at = outer;
  // Each round hangs a new map under the previous one and steps into it, which makes 521 maps
  // counting the outer one.
  for (int i = 0; i < 520; ++i) {
    double inner = Num("ds_map_create", {Real(1)});
    Call("ds_map_add_map", {Real(at), Text("n"), Real(inner)});
    at = inner;
  }
  SValue json = {};
  Json_MapToText(static_cast<int32_t>(outer), &json);
  std::string text = json.value.text;
  Value_Free(&json);
  // One opening brace is written per map, so 512 levels are kept and the map below them becomes
  // null.
  EXPECT_EQ(std::count(text.begin(), text.end(), '{'), 512);
  EXPECT_NE(text.find("\"n\": null"), std::string::npos);
  int32_t back = Json_TextToMap(text.c_str(), -1);
  EXPECT_GE(back, 0);
  std::string deeper;
  for (int i = 0; i < 600; ++i) deeper += "{\"n\":";
  deeper += "1" + std::string(600, '}');
  // Reading does not shorten what is too deep: 600 levels make the whole text fail with -1.
  EXPECT_EQ(Json_TextToMap(deeper.c_str(), -1), -1);
}

TEST(MachineIdentity, ReadsTheIdentifierFileOrSaysNotSupported) {
  TempDir dir;
  struct Case {
    const char* content;  // null: no file
    const char* identity;
  } cases[] = {{"3d1219c7c4c5404aaa1f6d2a48adfda4\n", "3d1219c7c4c5404aaa1f6d2a48adfda4"},
               {"  abc \r\n", "abc"},
               {"", "NOT SUPPORTED"},
               {"\n\n", "NOT SUPPORTED"},
               {nullptr, "NOT SUPPORTED"}};
  for (const Case& c : cases) {
    std::string path = dir.file("machine-id");
    // Removes the file of the previous row, so that the row without content really meets a missing
    // file.
    std::filesystem::remove(path);
    if (c.content) WriteFileText(path, c.content);
    // The returned text belongs to the caller and is freed each time, including when it says NOT
    // SUPPORTED.
    char* id = Platform_ReadMachineId(path.c_str());
    EXPECT_STREQ(id, c.identity);
    MEM_FREE(id);
  }
  WriteFileText(dir.file("long"), std::string(5000, 'x'));
  char* id = Platform_ReadMachineId(dir.file("long").c_str());
  // An overlong identifier is cut to 1024 characters instead of being refused.
  EXPECT_EQ(std::strlen(id), 1024u);
  MEM_FREE(id);
  char* mine = Platform_GetMachineId();
  char* direct = Platform_ReadMachineId("/etc/machine-id");
  // Compares two reads of the same file instead of a fixed text, so the test holds on machines
  // with or without that file.
  EXPECT_STREQ(mine, direct);
  MEM_FREE(mine);
  MEM_FREE(direct);
}

// Secure files are written and read in the save folder, so each test runs inside its own set of
// folders. They are entered after the base set-up and left before the base tear-down, in reverse
// order.
class DSSecureFiles : public DSMaps {
 protected:
  void SetUp() override {
    DSMaps::SetUp();
    folders.Enter();
  }
  void TearDown() override {
    folders.Leave();
    DSMaps::TearDown();
  }
  static std::string Header(const char* id) {
    // Eighty characters of header and the ending zero byte, which the conversion to std::string
    // relies on.
    char header[81];
    DS_MapSecureHeader(id, header);
    return header;
  }
  SaveAreaFolders folders;
  // These references bind to members of folders, so folders must stay declared before them.
  const std::string& game = folders.game;
  const std::string& save = folders.save;
};

// A saved file is the 80-character header made from the machine identity, followed by the Base64
// of the map's JSON text with its zero byte. The test takes the file apart by hand first and then
// loads it through the built-in.
TEST_F(DSSecureFiles, SaveAndLoadOnTheSameMachine) {
  double m = New("ds_map_create");
  double l = New("ds_list_create");
  double inner = New("ds_map_create");
  Call("ds_list_add", {Real(l), Real(3), Text("x")});
  Call("ds_map_add", {Real(inner), Text("deep"), Real(-2.5)});
  Call("ds_map_add", {Real(m), Text("score"), Real(1234)});
  Call("ds_map_add", {Real(m), Text("name"), Text("caf\xc3\xa9 \"q\"")});
  Call("ds_map_add_list", {Real(m), Text("list"), Real(l)});
  Call("ds_map_add_map", {Real(m), Text("map"), Real(inner)});
  Call("ds_map_secure_save", {Real(m), Text("progress.dat")});
  EXPECT_TRUE(NothingReported());

  std::string bytes = ReadFileText(save + "/progress.dat");
  char* id = Platform_GetMachineId();
  EXPECT_EQ(bytes.substr(0, 80), Header(id));
  MEM_FREE(id);
  // Base64 turns four characters into at most three bytes, so a buffer as long as the file is
  // large enough.
  std::vector<char> decoded(bytes.size());
  Base64_Decode(bytes.c_str() + 80, static_cast<int32_t>(decoded.size()), decoded.data(), true);
  // The string ends at the zero byte that was encoded along with the text.
  std::string json(decoded.data());
  EXPECT_NE(json.find("\"score\": 1234.000000"), std::string::npos) << json;
  // Base64 gives four characters for every three bytes begun: a text of 10 characters is 11 bytes
  // with its zero, which makes 4 groups and 16 characters.
  EXPECT_EQ(bytes.size(), 80 + 4 * ((json.size() + 1 + 2) / 3));  // the text and its zero byte

  double loaded = Num("ds_map_secure_load", {Text("progress.dat")});
  ASSERT_GE(loaded, 0);
  EXPECT_EQ(Find(loaded, Text("score")), 1234);
  EXPECT_EQ(Str("ds_map_find_value", {Real(loaded), Text("name")}), "caf\xc3\xa9 \"q\"");
  double list = Find(loaded, Text("list"));
  double map = Find(loaded, Text("map"));
  EXPECT_EQ(Num("ds_list_find_value", {Real(list), Real(0)}), 3);
  EXPECT_EQ(Str("ds_list_find_value", {Real(list), Real(1)}), "x");
  EXPECT_EQ(Find(map, Text("deep")), -2.5);
  // The loaded map owns the list and map made for it, so both go when it is destroyed.
  Call("ds_map_destroy", {Real(loaded)});
  EXPECT_EQ(Num("ds_exists", {Real(list), Real(2)}), 0);
  EXPECT_EQ(Num("ds_exists", {Real(map), Real(1)}), 0);
}

TEST_F(DSSecureFiles, FilesOfOtherMachinesOrEditedHeadersDoNotLoad) {
  double m = New("ds_map_create");
  Call("ds_map_add", {Real(m), Text("a"), Real(1)});
  Call("ds_map_secure_save", {Real(m), Text("s.dat")});
  std::string bytes = ReadFileText(save + "/s.dat");
  ASSERT_GT(bytes.size(), 80u);
  EXPECT_NE(Header("another machine"), bytes.substr(0, 80));

  std::string edited = bytes;
  // Picks whichever digit is not already there, so the header is sure to change.
  edited[5] = edited[5] == '0' ? '1' : '0';
  WriteFileText(save + "/edited.dat", edited);
  // The body is unchanged and the header is well formed, so only the identity behind it can make
  // the load fail.
  WriteFileText(save + "/other.dat", Header("another machine") + bytes.substr(80));
  WriteFileText(save + "/short.dat", bytes.substr(0, 40));
  // The header is right here, so the load gets past it and must fail on the body.
  WriteFileText(save + "/garbage.dat", bytes.substr(0, 80) + "bm90IGpzb24=");
  const char* names[] = {"edited.dat", "other.dat", "short.dat", "garbage.dat", "missing.dat"};
  for (const char* name : names) EXPECT_EQ(Num("ds_map_secure_load", {Text(name)}), -1) << name;
  EXPECT_EQ(Num("ds_map_secure_load", {Real(1)}), -1);
  // The untouched file loads and gets handle 1, the one after m, which shows that no failed load
  // left a map behind.
  EXPECT_EQ(Num("ds_map_secure_load", {Text("s.dat")}), 1);
  // A failed load tells the script only through -1; nothing is reported.
  EXPECT_TRUE(NothingReported());
}

TEST_F(DSSecureFiles, SavingAMissingMapWritesNothing) {
  // This test has created no map yet, so handle 3 names nothing, and the save must stop before it
  // makes a file.
  Call("ds_map_secure_save", {Real(3), Text("none.dat")});
  EXPECT_TRUE(Reported(kMissing, false));
  EXPECT_FALSE(std::filesystem::exists(save + "/none.dat"));
  double m = New("ds_map_create");
  // Here the map is real and the file name is not a text, which gives a different report.
  Call("ds_map_secure_save", {Real(m), Real(5)});
  EXPECT_TRUE(Reported("Illegal argument type", false));
}

}  // namespace
