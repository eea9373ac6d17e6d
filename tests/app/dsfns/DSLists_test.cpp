// The "DS.." family through the built-in table: its registration, handles, the general built-ins, and
// the stack, queue and list built-ins with their text forms and ownership marks.
#include <string>
#include <vector>

#include "engine/core/Base/Random.h"
#include "engine/builtins/Function/Function_DS.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "app/dsfns/DSFnsTestSupport.h"

namespace {

using namespace dsfnstest;

// Checks the family's registration, its handle rules and the stack, queue and list built-ins by
// calling them by name and comparing results, reports and text forms. Most tests create structures
// with New, change them through Call and read them back through Num, Str or, for whole lists,
// Reals. Literal handles such as 0 in the calls depend on each test starting with empty tables,
// which the fixture's DS_FreeAll provides. Tests that end in NothingReported cover the steps
// before it as well, so a silent no-op is told apart from a reported one.
class DSLists : public DSFamilyTest {
 protected:
  // The reals of a list, in order (a non-real element fails the test).
  static std::vector<double> Reals(double list) {
    std::vector<double> out;
    int32_t n = static_cast<int32_t>(Num("ds_list_size", {Real(list)}));
    for (int32_t i = 0; i < n; ++i) out.push_back(Num("ds_list_find_value", {Real(list), Real(i)}));
    return out;
  }
};

// The forms for real arguments that loops reach give what the whole calls give for the same reals, with
// the same effect on the structure, and leave missing structures (and their report), fractions and texts
// to the whole calls; each form's effect is checked against a twin structure that the whole calls change.
TEST_F(DSLists, FormsForRealsGiveWhatTheWholeCallsGive) {
  // Keep the creation order. The loop picks a twin by handle number alone, so a list and a
  // priority queue that share a number need twins that share one as well.
  double list = New("ds_list_create"), twin = New("ds_list_create");
  double pq = New("ds_priority_create"), pqTwin = New("ds_priority_create");
  double texts = New("ds_list_create");
  // Created after the other lists and destroyed at once. A list created later would take this
  // slot, and the cases on it would then find a structure instead of a gap.
  double gone = New("ds_list_create");  // a slot below the table's count left empty
  Num("ds_list_destroy", {Real(gone)});
  // Both start as 4, -2.5, so a form and a whole call work from the same state from the first case
  // on.
  for (double l : {list, twin}) Num("ds_list_add", {Real(l), Real(4), Real(-2.5)});
  Num("ds_list_add", {Real(texts), Real(1), Text("t")});
  // Stacks and queues number their handles apart from lists: their twins are named in the case.
  double st = New("ds_stack_create"), stTwin = New("ds_stack_create"), stText = New("ds_stack_create");
  double qu = New("ds_queue_create"), quTwin = New("ds_queue_create"), quText = New("ds_queue_create");
  // The last value pushed is on top, so the text comes second here. A queue gives out its first
  // value, so below the text comes first.
  Num("ds_stack_push", {Real(stText), Real(1), Text("t")});  // a text on top
  Num("ds_queue_enqueue", {Real(quText), Text("t"), Real(1)});  // a text at the head
  struct Case {
    const char* name;
    std::vector<double> reals;  // the first is the structure: the form's own, mirrored to the twin's
    bool answers;
    // -1 stands for no twin given; the loop then compares the handle with list and pq.
    double twin = -1;  // the twin's handle, where the structure is a stack or a queue
  } cases[] = {
      {"ds_list_size", {list}, true},
      {"ds_list_find_value", {list, 1}, true},
      {"ds_list_find_value", {list, 2}, true},  // past the end: 0
      {"ds_list_find_value", {list, -1}, true},
      {"ds_list_find_value", {texts, 0}, true},
      {"ds_list_find_value", {texts, 1}, false},  // a text
      {"ds_list_find_value", {list, 0.5}, false},
      {"ds_list_add", {list, 7, 8}, true},
      {"ds_list_size", {list}, true},
      {"ds_list_add", {list}, false},
      {"ds_list_size", {list + 0.5}, false},
      {"ds_list_size", {list + 9}, false},
      {"ds_list_size", {-1}, false},
      {"ds_list_size", {gone}, false},
      {"ds_list_add", {gone, 1}, false},
      {"ds_list_find_value", {gone, 0}, false},
      // Adds up to the end of the first block (16 slots), reads about its end, and adds that grow it.
      {"ds_list_add", {list, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true},
      {"ds_list_find_value", {list, 15}, true},
      {"ds_list_find_value", {list, 16}, true},
      {"ds_list_add", {list, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, true},
      {"ds_list_find_value", {list, 32}, true},
      {"ds_list_size", {list}, true},
      {"ds_priority_empty", {pq}, true},
      {"ds_priority_add", {pq, 5, 2}, true},
      {"ds_priority_add", {pq, 6, 1}, true},
      {"ds_priority_empty", {pq}, true},
      {"ds_priority_empty", {pq + 9}, false},
      {"ds_priority_add", {pq + 0.5, 1, 1}, false},
      {"ds_stack_empty", {st}, true, stTwin},
      {"ds_stack_push", {st, 3, -4.5}, true, stTwin},
      {"ds_stack_empty", {st}, true, stTwin},
      {"ds_stack_pop", {st}, true, stTwin},
      {"ds_stack_pop", {stText}, false},
      {"ds_stack_push", {st}, false},
      {"ds_stack_pop", {st}, true, stTwin},
      {"ds_stack_pop", {st}, true, stTwin},  // empty: 0
      {"ds_stack_pop", {st + 0.5}, false},
      {"ds_stack_push", {st + 9, 1}, false},
      {"ds_queue_empty", {qu}, true, quTwin},
      {"ds_queue_enqueue", {qu, 5, 6}, true, quTwin},
      {"ds_queue_dequeue", {qu}, true, quTwin},
      {"ds_queue_dequeue", {quText}, false},
      {"ds_queue_empty", {qu}, true, quTwin},
      {"ds_queue_dequeue", {qu}, true, quTwin},
      {"ds_queue_dequeue", {qu}, true, quTwin},  // empty: 0
      {"ds_queue_enqueue", {qu + 0.5, 1}, false},
  };
  // The cases run as one script on shared structures, so their order matters. The list grows from
  // 2 to 4 values, then to 16, where index 15 is the last value and 16 is past the end, and then
  // by 17 more to 33, which makes index 32 the last one.
  for (const Case& c : cases) {
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Resolve(c.name, &id));
    BuiltInRealsForm form = Code_Function_RealsForm(id);
    ASSERT_NE(form, nullptr) << c.name;
    std::vector<SValue> args, twinArgs;
    for (double r : c.reals) args.push_back(Real(r)), twinArgs.push_back(Real(r));
    // Handles without a twin, such as texts, stay as they are. That is harmless because the
    // answered cases on them just read.
    if (c.twin >= 0) twinArgs[0] = Real(c.twin);
    else if (c.reals[0] == list) twinArgs[0] = Real(twin);
    else if (c.reals[0] == pq) twinArgs[0] = Real(pqTwin);
    // A marker that none of the answered cases produces, so a form that declines but still writes
    // its output is caught.
    double out = -7;
    bool answered = form(&out, static_cast<int32_t>(args.size()), args.data());
    EXPECT_EQ(answered, c.answers) << c.name << " " << c.reals.size();
    // Checked before the twin's call, so a report can come from nothing but the form. Where the
    // form declines, reporting is left to the whole call.
    EXPECT_TRUE(NothingReported()) << c.name;
    if (!answered) {
      EXPECT_EQ(out, -7) << c.name;
      continue;
    }
    // The twin changes in this line, after the form has changed its own structure, so both are
    // level again before the next case.
    EXPECT_EQ(out, Num(c.name, twinArgs)) << c.name << " " << c.reals.size();
  }
  EXPECT_EQ(Reals(list), Reals(twin));
  // Value 6 was added with priority 1 and value 5 with priority 2, so 6 leaves first. This shows
  // that the form keeps value and priority in the right order.
  EXPECT_EQ(Num("ds_priority_delete_min", {Real(pq)}), 6);
  EXPECT_EQ(Num("ds_priority_delete_min", {Real(pq)}), 5);
  EXPECT_EQ(Num("ds_priority_empty", {Real(pq)}), 1);
  EXPECT_EQ(Num("ds_stack_size", {Real(st)}), 0);
  EXPECT_EQ(Num("ds_queue_size", {Real(qu)}), 0);
  // The declined takes took nothing.
  EXPECT_EQ(Num("ds_stack_size", {Real(stText)}), 2);
  EXPECT_EQ(Num("ds_queue_size", {Real(quText)}), 2);
}

TEST_F(DSLists, RegistersTheFamilyInOrderWithItsCounts) {
  // The fixture clears the table before registering the family, so the count covers these
  // built-ins alone and the indexes run from 0 to 127. Adding, removing or moving an entry changes
  // the indexes below.
  ASSERT_EQ(Code_Function_Count(), 128);
  struct Case {
    int32_t index;
    const char* name;
    // -1 marks a built-in that takes a varying number of arguments, such as a push of several
    // values.
    int32_t argc;
  } cases[] = {{0, "ds_set_precision", 1},    {2, "ds_stack_create", 0},       {8, "ds_stack_push", -1},
               {19, "ds_queue_enqueue", -1},  {25, "ds_list_create", 0},       {31, "ds_list_add", -1},
               {45, "ds_list_read", 2},       {46, "ds_map_create", -1},       {70, "ds_map_secure_save", 2},
               {71, "ds_map_secure_load", 1}, {72, "ds_priority_create", 0},   {87, "ds_priority_read", 2},
               {88, "ds_grid_create", 2},     {95, "ds_grid_set", 4},          {106, "ds_grid_set_grid_region", 8},
               {109, "ds_grid_get", 3},       {125, "ds_grid_sort", 3},        {127, "ds_grid_read", 2}};
  for (const Case& c : cases) {
    const SBuiltInFunction* entry = Code_Function_Get(c.index);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, c.name);
    EXPECT_EQ(entry->argc, c.argc) << c.name;
  }
}

TEST_F(DSLists, HandlesTakeTheLowestFreeSlotAndRoundHalvesToEven) {
  EXPECT_EQ(New("ds_stack_create"), 0);
  EXPECT_EQ(New("ds_stack_create"), 1);
  EXPECT_EQ(New("ds_stack_create"), 2);
  Call("ds_stack_destroy", {Real(0)});
  // The freed slot 0 is reused before a new slot 3 is opened, so an old handle can come to mean a
  // new structure.
  EXPECT_EQ(New("ds_stack_create"), 0);
  // 0.5 is stack 0, 1.5 stack 2, 2.5 stack 2.
  Call("ds_stack_push", {Real(0), Real(10)});
  Call("ds_stack_push", {Real(2), Real(30)});
  EXPECT_EQ(Num("ds_stack_top", {Real(0.5)}), 10);
  // Stack 1 stays empty, so a 1.5 that went to stack 1 would give 0 here and not 30.
  EXPECT_EQ(Num("ds_stack_top", {Real(1.5)}), 30);
  EXPECT_EQ(Num("ds_stack_top", {Real(2.5)}), 30);
  // Push truncates: 0.9 pushes onto stack 0 while pop(0.9) pops stack 1.
  Call("ds_stack_push", {Real(0.9), Real(7)});
  EXPECT_EQ(Num("ds_stack_size", {Real(0)}), 2);
  EXPECT_EQ(Num("ds_stack_size", {Real(1)}), 0);
  EXPECT_EQ(Num("ds_stack_pop", {Real(0.9)}), 0);
  EXPECT_TRUE(NothingReported());
}

TEST_F(DSLists, MissingHandlesReportAndChangeNothing) {
  // Gives stack 0 a valid handle, so the push without values below is reported for its missing
  // values and not for its handle.
  New("ds_stack_create");
  struct Case {
    const char* name;
    std::vector<SValue> args;
  } cases[] = {
      {"ds_stack_size", {Real(3)}},
      {"ds_stack_size", {Real(-1)}},
      {"ds_stack_size", {Text("0")}},
      {"ds_stack_size", {Real(1e300)}},
      {"ds_queue_dequeue", {Real(0)}},
      {"ds_list_add", {Real(0), Real(1)}},
      {"ds_stack_push", {Real(0)}},  // nothing to push counts as missing
      {"ds_list_add", {Real(0)}},
      {"ds_stack_copy", {Real(0), Real(1)}},
      {"ds_priority_find_min", {Real(0)}},
  };
  for (Case& c : cases) {
    // A missing structure yields 0 along with the report, the same value that an empty stack or
    // queue gives without one.
    Call call(c.name, c.args);
    EXPECT_EQ(call.real(), 0) << c.name;
    EXPECT_TRUE(Reported(kMissing, false)) << c.name;
  }
  // The copy from missing stack 1 and the push without values both named stack 0, which is still
  // empty.
  EXPECT_EQ(Num("ds_stack_size", {Real(0)}), 0);
  // Enqueue with nothing to enqueue is silent whatever the handle.
  Call("ds_queue_enqueue", {Real(5)});
  EXPECT_TRUE(NothingReported());
  // Too few arguments for a fixed count.
  Call("ds_list_insert", {Real(0), Real(1)});
  EXPECT_TRUE(Reported("Illegal argument count", false));
}

TEST_F(DSLists, DestroyingTwiceReportsExceptForListsInsideTheTable) {
  double s = New("ds_stack_create");
  Call("ds_stack_destroy", {Real(s)});
  // A destroyed stack counts as missing at once, so the second call reports.
  Call("ds_stack_destroy", {Real(s)});
  EXPECT_TRUE(Reported(kMissing, false));
  double l = New("ds_list_create");
  Call("ds_list_destroy", {Real(l)});
  // For lists the report depends on the slot number: an emptied slot below the table's size is
  // passed over silently, while l + 1 lies beyond the table and is reported.
  Call("ds_list_destroy", {Real(l)});
  EXPECT_TRUE(NothingReported());
  Call("ds_list_destroy", {Real(l + 1)});
  EXPECT_TRUE(Reported(kMissing, false));
}

TEST_F(DSLists, ExistsKnowsEveryKindAndNeverReports) {
  // Indexed by kind - 1. The gap is kind 5, the grid, which needs a width and a height and so
  // cannot go through New.
  const char* creators[] = {"ds_map_create", "ds_list_create", "ds_stack_create", "ds_queue_create", nullptr,
                            "ds_priority_create"};
  for (int kind = 1; kind <= 6; ++kind) {
    double h = kind == 5 ? Num("ds_grid_create", {Real(2), Real(2)}) : New(creators[kind - 1]);
    EXPECT_EQ(Num("ds_exists", {Real(h), Real(kind)}), 1) << kind;
    EXPECT_EQ(Num("ds_exists", {Real(h), Real(7)}), 0);
    // Each structure is the first of its kind, so the next handle is free. A kind of 7 names no
    // table and gives 0 even for a handle in use.
    EXPECT_EQ(Num("ds_exists", {Real(h + 1), Real(kind)}), 0);
  }
  EXPECT_EQ(Num("ds_exists", {Real(0), Real(2.5)}), 1);  // kind 2.5 rounds to 2
  Call("ds_list_destroy", {Real(0)});
  EXPECT_EQ(Num("ds_exists", {Real(0), Real(2)}), 0);
  EXPECT_EQ(Num("ds_exists", {Text("0"), Real(2)}), 0);
  EXPECT_TRUE(NothingReported());
}

TEST_F(DSLists, StacksPushInArgumentOrderAndCopy) {
  double s = New("ds_stack_create");
  Call("ds_stack_push", {Real(s), Real(1), Real(2), Text("three")});
  // Top leaves the value in place, so the pop below it finds the same "three".
  EXPECT_EQ(Str("ds_stack_top", {Real(s)}), "three");
  EXPECT_EQ(Str("ds_stack_pop", {Real(s)}), "three");
  EXPECT_EQ(Num("ds_stack_pop", {Real(s)}), 2);
  EXPECT_EQ(Num("ds_stack_empty", {Real(s)}), 0);
  double t = New("ds_stack_create");
  Call("ds_stack_copy", {Real(t), Real(s)});
  EXPECT_EQ(Num("ds_stack_size", {Real(t)}), 1);
  // The copy was made while s held one value. Emptying s afterwards must not reach t, whose top is
  // still 1.
  EXPECT_EQ(Num("ds_stack_pop", {Real(s)}), 1);
  EXPECT_EQ(Num("ds_stack_pop", {Real(s)}), 0);  // empty
  EXPECT_EQ(Num("ds_stack_top", {Real(s)}), 0);
  EXPECT_EQ(Num("ds_stack_empty", {Real(s)}), 1);
  EXPECT_EQ(Num("ds_stack_top", {Real(t)}), 1);
  Call("ds_stack_clear", {Real(t)});
  EXPECT_EQ(Num("ds_stack_size", {Real(t)}), 0);
}

TEST_F(DSLists, QueuesKeepTheirPositionsThroughTheTextForm) {
  double q = New("ds_queue_create");
  Call("ds_queue_enqueue", {Real(q), Real(1), Real(2), Real(3)});
  EXPECT_EQ(Num("ds_queue_head", {Real(q)}), 1);
  EXPECT_EQ(Num("ds_queue_tail", {Real(q)}), 3);
  EXPECT_EQ(Num("ds_queue_dequeue", {Real(q)}), 1);
  // Written after a dequeue on purpose, so that head is 1 and the text has to carry positions as
  // well as values. The size is tail - head = 2.
  std::string text = Str("ds_queue_write", {Real(q)});
  // 201, tail 3, head 1, capacity 16, then 16 slots (the dequeued value still in slot 0).
  EXPECT_EQ(text.substr(0, 32), "C9000000030000000100000010000000");
  // Four header fields of 8 digits each, then 24 digits for each of the 16 slots, used or not.
  EXPECT_EQ(text.size(), 32u + 16u * 24u);
  double r = New("ds_queue_create");
  Call("ds_queue_read", {Real(r), Text(text.c_str())});
  EXPECT_EQ(Num("ds_queue_size", {Real(r)}), 2);
  EXPECT_EQ(Num("ds_queue_head", {Real(r)}), 2);
  // Writing the restored queue gives the same text, so the spent slot and both positions came
  // through, not just the two waiting values.
  EXPECT_EQ(Str("ds_queue_write", {Real(r)}), text);
  double c = New("ds_queue_create");
  Call("ds_queue_copy", {Real(c), Real(q)});
  EXPECT_EQ(Num("ds_queue_dequeue", {Real(c)}), 2);
  EXPECT_EQ(Num("ds_queue_dequeue", {Real(c)}), 3);
  EXPECT_EQ(Num("ds_queue_dequeue", {Real(c)}), 0);
  EXPECT_EQ(Num("ds_queue_empty", {Real(c)}), 1);
  // The copy was drained, yet the source still holds its two values.
  EXPECT_EQ(Num("ds_queue_size", {Real(q)}), 2);
}

TEST_F(DSLists, ReadersTakeOnlyTheirOwnForm) {
  double s = New("ds_stack_create");
  double l = New("ds_list_create");
  // 101 is 0x65, written lowest byte first, followed by a count of 0. The list form below starts
  // with 301, or 0x12D, then the count 1, the kind 0 and the double 1.
  EXPECT_EQ(Str("ds_stack_write", {Real(s)}), "6500000000000000");
  Call("ds_list_add", {Real(l), Real(1)});
  std::string listText = Str("ds_list_write", {Real(l)});
  EXPECT_EQ(listText, "2D0100000100000000000000000000000000F03F");
  Call("ds_stack_push", {Real(s), Real(9)});
  // A reader compares the leading number with its own, so the list's text leaves the 9 on the
  // stack.
  Call("ds_stack_read", {Real(s), Text(listText.c_str())});
  EXPECT_EQ(Num("ds_stack_top", {Real(s)}), 9);
  // Not a string, or a string without text: nothing.
  Call("ds_list_read", {Real(l), Real(0)});
  Call("ds_list_read", {Real(l), NoText()});
  EXPECT_EQ(Reals(l), std::vector<double>{1});
  double m = New("ds_list_create");
  Call("ds_list_add", {Real(m), Text("x"), Real(2.5)});
  // A valid text replaces the contents: the old 1 is gone and "x" is at position 0.
  Call("ds_list_read", {Real(l), Text(Str("ds_list_write", {Real(m)}).c_str())});
  EXPECT_EQ(Str("ds_list_find_value", {Real(l), Real(0)}), "x");
  EXPECT_EQ(Num("ds_list_find_value", {Real(l), Real(1)}), 2.5);
  // An empty stack's text is a valid form, so reading it clears the stack. Compare the refused
  // texts above, which change nothing.
  Call("ds_stack_read", {Real(s), Text("6500000000000000")});
  EXPECT_EQ(Num("ds_stack_size", {Real(s)}), 0);
  EXPECT_TRUE(NothingReported());
}

TEST_F(DSLists, ListPositionsFollowTheirRows) {
  double l = New("ds_list_create");
  // Setting past the end of an empty list fills positions 0 to 4 with 0 before storing the 9.
  Call("ds_list_set", {Real(l), Real(5), Real(9)});
  EXPECT_EQ(Reals(l), (std::vector<double>{0, 0, 0, 0, 0, 9}));
  Call("ds_list_insert", {Real(l), Real(6), Real(7)});   // at size: appends
  Call("ds_list_insert", {Real(l), Real(8), Real(8)});   // past size: nothing
  Call("ds_list_insert", {Real(l), Real(-1), Real(8)});  // negative: nothing
  Call("ds_list_insert", {Real(l), Real(0.5), Real(1)}); // 0.5 rounds to 0
  EXPECT_EQ(Reals(l), (std::vector<double>{1, 0, 0, 0, 0, 0, 9, 7}));
  Call("ds_list_set", {Real(l), Real(-1), Real(3)});
  Call("ds_list_set", {Real(l), Real(1e9), Text("far")});  // past what any block can hold: nothing
  Call("ds_list_replace", {Real(l), Real(8), Real(3)});
  Call("ds_list_replace", {Real(l), Real(1), Real(2)});
  Call("ds_list_delete", {Real(l), Real(7)});
  // The first delete took the last of eight values, so position 7 is now past the end and this
  // call does nothing. The delete at 2 then closes the gap, and six values remain.
  Call("ds_list_delete", {Real(l), Real(7)});
  Call("ds_list_delete", {Real(l), Real(2)});
  EXPECT_EQ(Reals(l), (std::vector<double>{1, 2, 0, 0, 0, 9}));
  // The pre form gives the new value and the post form the old one. At position 9 there was no old
  // value, so the result is 0 and the list grows from 6 to 10.
  EXPECT_EQ(Num("ds_list_set_pre", {Real(l), Real(0), Real(5)}), 5);
  EXPECT_EQ(Num("ds_list_set_post", {Real(l), Real(0), Real(6)}), 5);
  EXPECT_EQ(Num("ds_list_set_post", {Real(l), Real(9), Real(6)}), 0);  // a new position
  EXPECT_EQ(Num("ds_list_size", {Real(l)}), 10);
  EXPECT_EQ(Num("ds_list_find_value", {Real(l), Real(10)}), 0);
  EXPECT_EQ(Num("ds_list_find_value", {Real(l), Real(-1)}), 0);
  EXPECT_EQ(Num("ds_list_empty", {Real(l)}), 0);
  Call("ds_list_clear", {Real(l)});
  EXPECT_EQ(Num("ds_list_empty", {Real(l)}), 1);
  // A text as position is an error, unlike positions out of range, which are ignored silently.
  Call("ds_list_set", {Real(l), Text("1"), Real(1)});
  EXPECT_TRUE(Reported("Illegal argument type", false));
}

TEST_F(DSLists, FindIndexComparesInSinglePrecisionAndByKind) {
  double l = New("ds_list_create");
  // 16777216 is 2^24, above which single precision cannot hold each whole number: 16777217 rounds
  // back to it and matches. The text "1" sits in front of the reals to show that a search for the
  // real 1 does not stop at it.
  Call("ds_list_add", {Real(l), Text("1"), Real(0.1), Real(16777216), Text("b")});
  struct Case {
    SValue v;
    double index;
  } cases[] = {{Real(0.1000000001), 1}, {Real(1), -1},   {Text("1"), 0}, {Real(16777217), 2},
               {Text("b"), 3},          {Real(0.11), -1}, {Text("c"), -1}};
  for (Case& c : cases) EXPECT_EQ(Num("ds_list_find_index", {Real(l), c.v}), c.index);
  // The handle is truncated: 0.9 is list 0.
  EXPECT_EQ(Num("ds_list_find_index", {Real(l + 0.9), Real(0.1)}), 1);
  // With precision 0 no two reals are equal.
  Call("ds_set_precision", {Real(0)});
  // Even the very value that was stored is not found, so the comparison asks for a difference
  // strictly below the precision.
  EXPECT_EQ(Num("ds_list_find_index", {Real(l), Real(0.1)}), -1);
  Call("ds_set_precision", {Real(-0.5)});
  // The sign is dropped: 0.4 and 0.1 differ by 0.3, which is below 0.5. A precision kept at -0.5
  // could not match anything.
  EXPECT_EQ(Num("ds_list_find_index", {Real(l), Real(0.4)}), 1);
}

// A list of reals equal under the ds comparison but told apart by their exact values.
TEST_F(DSLists, SortIsStableAscendingAndReversesEqualsDescending) {
  const double first = 2, second = 2.0000000001;
  double l = New("ds_list_create");
  Call("ds_list_add", {Real(l), Real(first), Real(1), Real(second)});
  // The direction is rounded up from 0.5 here, so 0.5 ascends and 0.49 descends. ds_grid_sort
  // treats 0.5 as descending, so the two must not share this conversion.
  Call("ds_list_sort", {Real(l), Real(0.5)});
  EXPECT_EQ(Reals(l), (std::vector<double>{1, first, second}));
  double d = New("ds_list_create");
  Call("ds_list_add", {Real(d), Real(1), Real(first), Real(second)});
  Call("ds_list_sort", {Real(d), Real(0.49)});
  // Descending is the exact reverse of the stable ascending order, so the two equal values trade
  // places: second now comes before first.
  EXPECT_EQ(Reals(d), (std::vector<double>{second, first, 1}));
  double mixed = New("ds_list_create");
  Call("ds_list_add", {Real(mixed), Real(2), Real(1), Text("s"), Real(1)});
  Call("ds_list_sort", {Real(mixed), Real(1)});
  // Reals come before texts in a list: 1, 1, 2, "s". The grid sort puts texts first.
  EXPECT_EQ(Str("ds_list_find_value", {Real(mixed), Real(3)}), "s");
  EXPECT_EQ(Num("ds_list_find_value", {Real(mixed), Real(2)}), 2);
}

TEST_F(DSLists, ShuffleKeepsTheElements) {
  Random_SetSeed(1234);
  double l = New("ds_list_create");
  std::vector<double> before;
  for (int i = 0; i < 20; ++i) {
    Call("ds_list_add", {Real(l), Real(i)});
    before.push_back(i);
  }
  Call("ds_list_shuffle", {Real(l)});
  std::vector<double> after = Reals(l);
  // Holds because the seed is fixed; with a random one the starting order could come out again.
  // The values were added in rising order, so sorting the result must give them back.
  EXPECT_NE(after, before);
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  double empty = New("ds_list_create");
  Call("ds_list_shuffle", {Real(empty)});
  EXPECT_EQ(Num("ds_list_size", {Real(empty)}), 0);
}

TEST_F(DSLists, MarkedElementsDieWithTheirListAndAreHandedOutPlain) {
  double l = New("ds_list_create");
  double m = New("ds_list_create");
  double map = New("ds_map_create");
  // The handles go in as plain reals. The list owns nothing until the marks below are set, so
  // without them destroying it would leave m and map alive.
  Call("ds_list_add", {Real(l), Real(m), Real(map), Text("t")});
  Call mark("ds_list_mark_as_list", {Real(l), Real(0)});
  // The mark is internal: the element is returned as an ordinary real, so callers can use the
  // handle as before.
  EXPECT_EQ(mark.kind(), static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(mark.real(), m);
  EXPECT_EQ(Num("ds_list_mark_as_map", {Real(l), Real(1)}), map);
  EXPECT_EQ(Num("ds_list_mark_as_list", {Real(l), Real(3)}), 0);  // outside the list
  EXPECT_EQ(Str("ds_list_mark_as_map", {Real(l), Real(2)}), "t");  // a string is not marked
  Call value("ds_list_find_value", {Real(l), Real(0)});
  EXPECT_EQ(value.kind(), static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(Num("ds_list_find_index", {Real(l), Real(m)}), -1);  // marked: not compared as a real
  EXPECT_EQ(Num("ds_list_find_index", {Real(l), Text("t")}), 2);
  // Takes both marked children with it. The text at position 2 was not marked and needs no such
  // step.
  Call("ds_list_destroy", {Real(l)});
  EXPECT_EQ(Num("ds_exists", {Real(m), Real(2)}), 0);
  EXPECT_EQ(Num("ds_exists", {Real(map), Real(1)}), 0);
  EXPECT_TRUE(NothingReported());
}

TEST_F(DSLists, CopiedListsOwnTheirOwnChildren) {
  double a = New("ds_list_create");
  double child = New("ds_list_create");
  Call("ds_list_add", {Real(child), Real(42)});
  Call("ds_list_add", {Real(a), Real(child)});
  // Marked before the copy is made, since it is the mark that tells the copy to duplicate the
  // child and not just its number.
  Call("ds_list_mark_as_list", {Real(a), Real(0)});
  double b = New("ds_list_create");
  Call("ds_list_copy", {Real(b), Real(a)});
  double copied = Num("ds_list_find_value", {Real(b), Real(0)});
  // If both lists held the same child, destroying the first would leave the second with a dead
  // handle, and destroying the second would hit it again.
  EXPECT_NE(copied, child);
  EXPECT_EQ(Num("ds_list_find_value", {Real(copied), Real(0)}), 42);
  Call("ds_list_destroy", {Real(a)});
  EXPECT_EQ(Num("ds_exists", {Real(child), Real(2)}), 0);
  // Each destroy removes one child: child goes with a, while copied lives on until b is destroyed.
  EXPECT_EQ(Num("ds_exists", {Real(copied), Real(2)}), 1);
  Call("ds_list_destroy", {Real(b)});
  EXPECT_EQ(Num("ds_exists", {Real(copied), Real(2)}), 0);
  EXPECT_TRUE(NothingReported());
}

TEST_F(DSLists, ListsThatOwnThemselvesAreDestroyedOnce) {
  double self = New("ds_list_create");
  Call("ds_list_add", {Real(self), Real(self)});
  // The list now owns itself. Destroying it has to cut the link before following it, or the walk
  // would not end.
  Call("ds_list_mark_as_list", {Real(self), Real(0)});
  double a = New("ds_list_create");
  double b = New("ds_list_create");
  Call("ds_list_add", {Real(a), Real(b)});
  Call("ds_list_add", {Real(b), Real(a)});
  Call("ds_list_mark_as_list", {Real(a), Real(0)});
  Call("ds_list_mark_as_list", {Real(b), Real(0)});
  double copy = New("ds_list_create");
  // Follows a to b and back to a, so the copy must stop at a list it is already copying.
  Call("ds_list_copy", {Real(copy), Real(a)});
  Call("ds_list_destroy", {Real(self)});
  // Clearing a destroys b, whose own element points back to a. The list being cleared must survive
  // that: the size read below finds an empty list, and a missing one would have been reported.
  Call("ds_list_clear", {Real(a)});
  EXPECT_EQ(Num("ds_exists", {Real(self), Real(2)}), 0);
  EXPECT_EQ(Num("ds_exists", {Real(b), Real(2)}), 0);
  EXPECT_EQ(Num("ds_list_size", {Real(a)}), 0);
  // Whatever shape the copied ring has, freeing it must also end without a report.
  Call("ds_list_destroy", {Real(copy)});
  EXPECT_TRUE(NothingReported());
}

}  // namespace
