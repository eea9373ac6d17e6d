// Stacks, queues and priority queues.
#include "DSTestSupport.h"
#include "engine/core/DataStructures/DS_Priority.h"
#include "engine/core/DataStructures/DS_Queue.h"
#include "engine/core/DataStructures/DS_Stack.h"

namespace {

using DSStructures = DSTest;

// ---- Stack ----

TEST_F(DSStructures, StackPushPopTopAndLeftOvers) {
  CDS_Stack s;
  EXPECT_TRUE(s.Empty());
  // An empty stack answers Pop and Top with null, so there is no slot to read until something is
  // pushed.
  EXPECT_EQ(s.Pop(), nullptr);
  EXPECT_EQ(s.Top(), nullptr);
  Val a(1.0), b("two");
  s.Push(a.get());
  s.Push(b.get());
  EXPECT_EQ(s.Size(), 2);
  EXPECT_EQ(s.capacity, 16);
  EXPECT_EQ(textOf(s.Top()), "two");
  // Pop lowers the size and hands back a pointer to the slot itself, so the value can be read
  // until a later push lands there.
  SValue* popped = s.Pop();
  EXPECT_EQ(textOf(popped), "two");  // the slot keeps the value
  EXPECT_EQ(s.Size(), 1);
  s.Push(a.get());  // overwrites the left-over string
  EXPECT_EQ(realOf(s.Top()), 1);
  // The size is 2 here, so fifteen more pushes make 17, one more than the 16 slots, and the room
  // doubles to 32.
  for (int i = 0; i < 15; ++i) s.Push(a.get());
  EXPECT_EQ(s.Size(), 17);
  EXPECT_EQ(s.capacity, 32);
  s.Clear();
  EXPECT_TRUE(s.Empty());
  EXPECT_EQ(s.capacity, 0);
  // Clear gave the slots back, so this push has to allocate again from capacity 0.
  s.Push(b.get());
  EXPECT_EQ(textOf(s.Top()), "two");
}

TEST_F(DSStructures, StackCopyTakesEverySlot) {
  CDS_Stack s, t;
  Val a("a"), b("b");
  s.Push(a.get());
  s.Push(b.get());
  s.Pop();
  // Gives t contents of its own, so that Copy has something to replace.
  t.Push(b.get());
  t.Copy(&s);
  EXPECT_EQ(t.Size(), 1);
  EXPECT_EQ(t.capacity, 16);
  EXPECT_EQ(textOf(&t.items[1]), "b");  // the left-over slot too
  // Different text pointers show that the copy duplicated the string; sharing one would let both
  // stacks free it.
  EXPECT_NE(t.items[0].value.text, s.items[0].value.text);
  // Copying a stack onto itself must keep its entry, which clearing the target first would lose. A
  // null source, below, empties the target.
  t.Copy(&t);
  EXPECT_EQ(t.Size(), 1);
  t.Copy(nullptr);
  EXPECT_TRUE(t.Empty());
}

// ---- Queue ----

TEST_F(DSStructures, QueueEnqueueDequeueHeadTail) {
  CDS_Queue q;
  EXPECT_EQ(q.Dequeue(), nullptr);
  EXPECT_EQ(q.Head(), nullptr);
  EXPECT_EQ(q.Tail(), nullptr);
  Val a(1.0), b("b"), c(3.0);
  q.Enqueue(a.get());
  q.Enqueue(b.get());
  q.Enqueue(c.get());
  EXPECT_EQ(q.Size(), 3);
  EXPECT_EQ(realOf(q.Head()), 1);
  EXPECT_EQ(realOf(q.Tail()), 3);
  EXPECT_EQ(realOf(q.Dequeue()), 1);
  EXPECT_EQ(textOf(q.Head()), "b");
  // Dequeue advances head and leaves tail alone: three entries went in and one came out, so slots
  // 1 and 2 are live.
  EXPECT_EQ(q.head, 1);
  EXPECT_EQ(q.tail, 3);
  q.Clear();
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.capacity, 0);
}

TEST_F(DSStructures, QueueCompactsOnTheSeventeenthDequeueOfTwenty) {
  CDS_Queue q;
  for (int i = 0; i < 20; ++i) {
    Val v(static_cast<double>(i));
    q.Enqueue(v.get());
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(realOf(q.Dequeue()), i);
  EXPECT_EQ(q.head, 16);
  // This dequeue compacts the queue: entries 17 to 19 move down to slots 0 to 2, giving head 0 and
  // tail 3. The pointer it returns must still read 16 after the move.
  SValue* seventeenth = q.Dequeue();
  EXPECT_EQ(q.head, 0);
  EXPECT_EQ(q.tail, 3);
  EXPECT_EQ(realOf(seventeenth), 16);
  EXPECT_EQ(realOf(q.Head()), 17);
  EXPECT_EQ(realOf(q.Tail()), 19);
}

TEST_F(DSStructures, QueueCompactionLeavesEveryStringInOneSlot) {
  // Strings moved down must not stay behind in their old slots: refilling and clearing the queue would
  // then free them twice.
  CDS_Queue q;
  char text[8];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(text, sizeof text, "s%d", i);
    Val v(text);
    q.Enqueue(v.get());
  }
  for (int i = 0; i < 30; ++i) EXPECT_EQ(textOf(q.Dequeue()), "s" + std::to_string(i));
  EXPECT_EQ(q.tail, 19);  // compacted on the 21st dequeue
  // Walks the whole capacity rather than head to tail, because slots outside the live range can
  // hold strings too.
  for (int i = 0; i < q.capacity; ++i) {
    for (int j = i + 1; j < q.capacity; ++j) {
      if (Value_Kind(&q.items[i]) == KIND_STRING && Value_Kind(&q.items[j]) == KIND_STRING) {
        ASSERT_NE(q.items[i].value.text, q.items[j].value.text) << i << " " << j;
      }
    }
  }
  for (int i = 0; i < 40; ++i) {
    Val v("refill");
    q.Enqueue(v.get());
  }
  // Entries s30 to s39 were still queued before the refill, so they must come out first and in
  // order; the refill strings follow until Dequeue returns null.
  int first = 30;
  while (SValue* v = q.Dequeue()) {
    if (first < 40) {
      EXPECT_EQ(textOf(v), "s" + std::to_string(first++));
    }
  }
  q.Clear();
}

TEST_F(DSStructures, QueueCopyTakesAllSlots) {
  CDS_Queue q, r;
  for (int i = 0; i < 16; ++i) {
    Val v(static_cast<double>(i));
    q.Enqueue(v.get());
  }
  EXPECT_EQ(q.capacity, 16);
  q.Dequeue();
  // The dequeued 0 in slot 0 comes along with head 1 and tail 16, so a slot index means the same
  // in both queues.
  r.Copy(&q);
  EXPECT_EQ(r.capacity, 16);
  EXPECT_EQ(r.head, 1);
  EXPECT_EQ(r.tail, 16);
  EXPECT_EQ(realOf(&r.items[0]), 0);
  EXPECT_EQ(realOf(r.Tail()), 15);
}

// ---- Priority queue ----

// A priority queue of (value, priority) pairs; values are strings.
void fill(CDS_Priority& p, std::initializer_list<std::pair<const char*, double>> entries) {
  for (auto [value, priority] : entries) {
    Val v(value), pr(priority);
    p.Add(v.get(), pr.get());
  }
}

TEST_F(DSStructures, PriorityDeleteMinTakesTheFirstLowestAndMovesTheLastIn) {
  CDS_Priority p;
  // b and c tie at priority 1 and the earlier one, b, is taken. The last entry, c, then moves into
  // index 1 with its priority, and slot 2 is reset to real 0.
  fill(p, {{"a", 3}, {"b", 1}, {"c", 1}});
  Val out;
  p.DeleteMin(out.p());
  EXPECT_EQ(textOf(out.get()), "b");
  ASSERT_EQ(p.Size(), 2);
  EXPECT_EQ(textOf(&p.values[0]), "a");
  EXPECT_EQ(textOf(&p.values[1]), "c");
  EXPECT_EQ(realOf(&p.priorities[1]), 1);
  EXPECT_EQ(realOf(&p.values[2]), 0);  // the vacated slot
}

TEST_F(DSStructures, PriorityFindsAndDeletesByValue) {
  CDS_Priority p;
  EXPECT_EQ(p.FindMin(), nullptr);
  EXPECT_EQ(p.FindMax(), nullptr);
  Val out;
  // Deleting from an empty queue still writes the output, as real 0.
  p.DeleteMax(out.p());
  EXPECT_EQ(realOf(out.get()), 0);
  fill(p, {{"a", 5}, {"b", 9}, {"c", 9}, {"d", -2}});
  EXPECT_EQ(textOf(p.FindMax()), "b");
  EXPECT_EQ(textOf(p.FindMin()), "d");
  Val c("c"), x("x"), seven(7.0), hundred(100.0);
  EXPECT_EQ(realOf(p.FindPriority(c.get())), 9);
  EXPECT_EQ(p.FindPriority(x.get()), nullptr);
  p.ChangePriority(c.get(), hundred.get());
  EXPECT_EQ(textOf(p.FindMax()), "c");
  p.DeleteValue(c.get());
  EXPECT_EQ(p.Size(), 3);
  EXPECT_EQ(textOf(p.FindMax()), "b");
  p.DeleteValue(x.get());
  EXPECT_EQ(p.Size(), 3);
  p.DeleteMax(out.p());
  EXPECT_EQ(textOf(out.get()), "b");
  // Frees the string that out received before the next delete writes into the same value.
  Value_Free(out.p());
  p.DeleteMin(out.p());
  EXPECT_EQ(textOf(out.get()), "d");
  EXPECT_EQ(p.Size(), 1);
  p.DeleteValue(seven.get());
  Val a("a");
  p.DeleteValue(a.get());  // the last entry
  EXPECT_TRUE(p.Empty());
}

TEST_F(DSStructures, PriorityGrowsCopiesAndClears) {
  CDS_Priority p, q;
  for (int i = 0; i < 20; ++i) {
    // Priorities run against the values: 0 gets 20 and 19 gets 1, so FindMin answers 19 and
    // FindMax answers 0.
    Val v(static_cast<double>(i)), pr(static_cast<double>(20 - i));
    p.Add(v.get(), pr.get());
  }
  EXPECT_EQ(p.valueCapacity, 32);
  EXPECT_EQ(p.priorityCapacity, 32);
  q.Copy(&p);
  EXPECT_EQ(q.Size(), 20);
  EXPECT_EQ(realOf(q.FindMin()), 19);
  p.Clear();
  EXPECT_EQ(p.valueCapacity, 0);
  EXPECT_EQ(p.values, nullptr);
  // The copy still answers after the original was cleared, so the two share no storage.
  EXPECT_EQ(realOf(q.FindMax()), 0);
}

}  // namespace
