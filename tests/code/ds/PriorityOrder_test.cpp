// Priority extremes against a model of the required scan (the first slot whose priority is strictly
// lower, or higher, than the candidate's): ties of equal priorities, priorities closer than the precision,
// a precision of 0, strings among reals, after deletes, changes, copies and reads.
#include <algorithm>
#include <cmath>
#include <random>

#include "DSTestSupport.h"
#include "engine/core/DataStructures/DS_Priority.h"

namespace {

using DSPriorityOrder = DSTest;

struct Entry {
  double value;
  bool textPriority;
  double priority;
};

void make(SValue* v, bool text, double x) {
  *v = SValue{};
  if (text) {
    std::string t = "p" + std::to_string(static_cast<int>(x));
    Value_SetString(v, t.c_str());
  } else {
    Value_SetReal(v, x);
  }
}

// The slots the scan keeps, computed on the model's own values with the same comparison.
int32_t modelExtreme(const std::vector<Entry>& model, int sign) {
  if (model.empty()) return -1;
  int32_t best = 0;
  for (int32_t i = 1; i < static_cast<int32_t>(model.size()); ++i) {
    Val a, b;
    make(a.p(), model[i].textPriority, model[i].priority);
    make(b.p(), model[best].textPriority, model[best].priority);
    if (DS_CompareValues(a.get(), b.get()) == sign) best = i;
  }
  return best;
}

void expectExtremes(CDS_Priority& q, const std::vector<Entry>& model, const char* where) {
  ASSERT_EQ(q.Size(), static_cast<int32_t>(model.size())) << where;
  for (int sign : {-1, 1}) {
    int32_t i = modelExtreme(model, sign);
    SValue* got = sign < 0 ? q.FindMin() : q.FindMax();
    if (i < 0) {
      EXPECT_EQ(got, nullptr) << where;
    } else {
      ASSERT_NE(got, nullptr) << where;
      EXPECT_EQ(got->value.real, model[i].value) << where << (sign < 0 ? " min" : " max");
    }
  }
}

// The slot the queue's find by value takes: the first whose value compares equal, or -1.
int32_t modelFind(const std::vector<Entry>& model, double value) {
  Val v(value);
  for (int32_t i = 0; i < static_cast<int32_t>(model.size()); ++i) {
    Val m(model[i].value);
    if (DS_CompareValues(m.get(), v.get()) == 0) return i;
  }
  return -1;
}

void removeLikeTheQueue(std::vector<Entry>& model, int32_t i) {
  model[i] = model.back();
  model.pop_back();
}

void runMix(uint32_t seed, double precision, int textEvery, double scale = 1) {
  DS_SetPrecision(precision);
  std::mt19937 rng(seed);
  CDS_Priority q;
  std::vector<Entry> model;
  double nextValue = 0;
  for (int step = 0; step < 1500; ++step) {
    int op = static_cast<int>(rng() % 10);
    if (op < 5 || model.empty()) {
      // Whole numbers give exact ties; a few land within 1e-9 of one another.
      double p = static_cast<double>(rng() % 12) * scale;
      if (rng() % 4 == 0) p += static_cast<double>(rng() % 3) * 4e-9;
      bool text = textEvery > 0 && rng() % textEvery == 0;
      Val v(nextValue), pr;
      make(pr.p(), text, p);
      q.Add(v.get(), pr.get());
      model.push_back({nextValue, text, p});
      nextValue += 1;
    } else if (op < 7) {
      Val out;
      int sign = op == 5 ? -1 : 1;
      int32_t i = modelExtreme(model, sign);
      if (sign < 0)
        q.DeleteMin(out.p());
      else
        q.DeleteMax(out.p());
      EXPECT_EQ(out.v.value.real, model[i].value) << "seed " << seed << " step " << step;
      removeLikeTheQueue(model, i);
    } else if (op < 8) {
      Val v(model[rng() % model.size()].value);
      q.DeleteValue(v.get());
      int32_t i = modelFind(model, v.v.value.real);
      if (i >= 0) removeLikeTheQueue(model, i);
    } else if (op < 9) {
      double p = static_cast<double>(rng() % 12) * scale;
      Val v(model[rng() % model.size()].value), pr(p);
      q.ChangePriority(v.get(), pr.get());
      int32_t i = modelFind(model, v.v.value.real);
      if (i >= 0) model[i] = {model[i].value, false, p};
    } else {
      CDS_Priority copy;
      copy.Copy(&q);
      char* text = nullptr;
      copy.WriteToString(&text);
      CDS_Priority read;
      ASSERT_TRUE(read.ReadFromString(text));
      MEM_FREE(text);
      expectExtremes(copy, model, "copy");
      expectExtremes(read, model, "read");
    }
    expectExtremes(q, model, "queue");
    if (testing::Test::HasFailure()) return;
  }
}

TEST_F(DSPriorityOrder, MatchesTheScanWithTiesAndNearTies) { runMix(1, DS_DEFAULT_PRECISION, 0); }

TEST_F(DSPriorityOrder, MatchesTheScanWithStringPriorities) { runMix(2, DS_DEFAULT_PRECISION, 9); }

TEST_F(DSPriorityOrder, MatchesTheScanAtPrecisionZero) { runMix(3, 0, 0); }

TEST_F(DSPriorityOrder, MatchesTheScanAtACoarsePrecision) { runMix(4, 2.5, 0); }

// Below 1/8 the singles lie closer together than the precision, so near ties are looked for in the heap.
TEST_F(DSPriorityOrder, MatchesTheScanWhereSinglesAreCloserThanThePrecision) {
  runMix(5, DS_DEFAULT_PRECISION, 0, 1.0 / 128);
}

// Negative priorities order below positive ones, and -0 ties with 0 (0 times a negative scale gives -0).
TEST_F(DSPriorityOrder, MatchesTheScanWithNegativePrioritiesAndBothZeros) {
  runMix(6, DS_DEFAULT_PRECISION, 0, -1.5);
  runMix(7, 0, 0, -1.5);
}

// Written out: equal priorities give the first slot for both extremes; a delete moves the last in.
TEST_F(DSPriorityOrder, TiesGoToTheFirstSlot) {
  CDS_Priority q;
  const std::pair<double, double> entries[] = {{10, 3}, {11, 1}, {12, 3}, {13, 1}, {14, 3}};
  for (auto [v, p] : entries) {
    Val value(v), priority(p);
    q.Add(value.get(), priority.get());
  }
  EXPECT_EQ(realOf(q.FindMin()), 11);
  EXPECT_EQ(realOf(q.FindMax()), 10);
  Val out;
  q.DeleteMin(out.p());  // 11 goes; 14 moves into slot 1: 10, 14, 12, 13
  EXPECT_EQ(realOf(out.get()), 11);
  EXPECT_EQ(realOf(q.FindMin()), 13);
  EXPECT_EQ(realOf(q.FindMax()), 10);
  q.DeleteMax(out.p());  // 10 goes; 13 moves into slot 0: 13, 14, 12
  EXPECT_EQ(realOf(out.get()), 10);
  EXPECT_EQ(realOf(q.FindMax()), 14);
  Val thirteen(13), five(5);
  q.ChangePriority(thirteen.get(), five.get());
  EXPECT_EQ(realOf(q.FindMax()), 13);
  EXPECT_EQ(realOf(q.FindMin()), 14);
}

// A search by value (find_priority, change_priority, delete_value) takes the first slot whose value
// compares equal, against the same search over DS_CompareValues, for queries of every kind.
TEST_F(DSPriorityOrder, ValueSearchesTakeTheFirstSlotThatComparesEqual) {
  CDS_Priority q;
  std::vector<Val> stored(12);
  Value_SetReal(stored[0].p(), 1);
  Value_SetReal(stored[1].p(), 2 + 5e-8);
  Value_SetReal(stored[2].p(), 2);
  Value_SetString(stored[3].p(), "a");
  Val::Marked(stored[4], 7, VALUE_FLAG_DS_MAP);
  Value_SetInt64(stored[5].p(), 3);
  Value_SetString(stored[6].p(), nullptr);
  Value_SetString(stored[7].p(), "b");
  Value_SetReal(stored[8].p(), std::nan(""));
  Value_SetReal(stored[9].p(), 3e38);
  Value_SetReal(stored[10].p(), -0.0);
  Value_SetReal(stored[11].p(), 1e39);
  for (size_t i = 0; i < stored.size(); ++i) {
    Val priority(static_cast<double>(i));
    q.Add(stored[i].get(), priority.get());
  }
  std::vector<Val> queries(13);
  Value_SetReal(queries[0].p(), 2);
  Value_SetReal(queries[1].p(), 1 - 4e-8);
  Value_SetString(queries[2].p(), "a");
  Value_SetString(queries[3].p(), "b");
  Value_SetString(queries[4].p(), "c");
  Value_SetInt64(queries[5].p(), 3);
  Val::Marked(queries[6], 7, VALUE_FLAG_DS_MAP);
  Value_SetReal(queries[7].p(), 7);
  Value_SetReal(queries[8].p(), std::nan(""));
  Value_SetReal(queries[9].p(), 3.0000001e38);
  Value_SetReal(queries[10].p(), 0.0);
  Value_SetReal(queries[11].p(), 1e39);
  Value_SetString(queries[12].p(), nullptr);
  for (double precision : {DS_DEFAULT_PRECISION, 0.0, 0.5, 3.0}) {
    DS_SetPrecision(precision);
    for (size_t k = 0; k < queries.size(); ++k) {
      int32_t expected = -1;
      for (int32_t i = 0; i < q.Size() && expected < 0; ++i)
        if (DS_CompareValues(&q.values[i], queries[k].get()) == 0) expected = i;
      SValue* found = q.FindPriority(queries[k].get());
      EXPECT_EQ(found ? static_cast<int32_t>(found->value.real) : -1, expected)
          << "query " << k << " precision " << precision;
    }
  }
  for (auto& v : queries) v.v.kind &= ~VALUE_FLAG_DS_MAP;
  stored[4].v.kind &= ~VALUE_FLAG_DS_MAP;
}

// Searches by value against the same search over DS_CompareValues while equal values come and go, slots
// move, fractions enter and leave, the debugger writes a value and the precision changes.
TEST_F(DSPriorityOrder, ValueSearchesFollowRepeatedValuesAndMovedSlots) {
  std::mt19937 rng(11);
  CDS_Priority q;
  std::vector<double> priorities;  // by slot, as the queue keeps them: each distinct
  auto pick = [&](Val& v) {
    uint32_t r = rng() % 12;
    if (r < 7) Value_SetReal(v.p(), static_cast<double>(r % 4) * (r % 2 ? 1 : -1));
    else if (r == 7) Value_SetReal(v.p(), 2.25);
    else if (r == 8) Value_SetReal(v.p(), -0.0);
    else if (r == 9) Value_SetReal(v.p(), 2 + 1e-9);
    else if (r == 10) Value_SetString(v.p(), "s");
    else Value_SetInt64(v.p(), 1);
  };
  auto expectedFirst = [&](const SValue* query) {
    for (int32_t i = 0; i < q.Size(); ++i)
      if (DS_CompareValues(&q.values[i], query) == 0) return i;
    return -1;
  };
  for (int step = 0; step < 4000; ++step) {
    if (step % 500 == 250) DS_SetPrecision(step % 1000 == 250 ? 0.5 : DS_DEFAULT_PRECISION);
    uint32_t op = rng() % 8;
    Val v;
    pick(v);
    if (op < 3 || q.Size() == 0) {
      Val priority(static_cast<double>(step));
      q.Add(v.get(), priority.get());
      priorities.push_back(step);
    } else if (op == 3) {
      Val out;
      int32_t i = static_cast<int32_t>(std::min_element(priorities.begin(), priorities.end()) - priorities.begin());
      q.DeleteMin(out.p());
      priorities[static_cast<size_t>(i)] = priorities.back();
      priorities.pop_back();
    } else if (op == 4) {
      int32_t i = expectedFirst(v.get());
      q.DeleteValue(v.get());
      if (i >= 0) {
        priorities[static_cast<size_t>(i)] = priorities.back();
        priorities.pop_back();
      }
    } else if (op == 5) {
      ASSERT_TRUE(q.SetValue(static_cast<int32_t>(rng() % static_cast<uint32_t>(q.Size())), v.get()));
    } else {
      int32_t i = expectedFirst(v.get());
      SValue* found = q.FindPriority(v.get());
      ASSERT_EQ(found ? found->value.real : -1.0, i >= 0 ? priorities[static_cast<size_t>(i)] : -1.0) << "step " << step;
    }
    ASSERT_EQ(q.Size(), static_cast<int32_t>(priorities.size()));
  }
}

// Written out: within a coarse precision a fraction held before a whole value is the first equal one.
TEST_F(DSPriorityOrder, AFractionWithinThePrecisionOfAWholeValueComesFirst) {
  DS_SetPrecision(0.5);
  CDS_Priority q;
  const std::pair<double, double> entries[] = {{7, 0}, {2.25, 1}, {2, 2}, {2, 3}};
  for (auto [v, p] : entries) {
    Val value(v), priority(p);
    q.Add(value.get(), priority.get());
  }
  Val two(2), fraction(2.25);
  EXPECT_EQ(realOf(q.FindPriority(two.get())), 1);
  q.DeleteValue(fraction.get());  // the second 2 moves into slot 1
  EXPECT_EQ(realOf(q.FindPriority(two.get())), 3);
  q.DeleteValue(two.get());
  EXPECT_EQ(realOf(q.FindPriority(two.get())), 2);
}

}  // namespace
