// Lists: adding, inserting, setting, deleting, finding, sorting and shuffling.
#include <cstring>
#include <random>

#include "DSTestSupport.h"
#include "engine/core/Base/Random.h"
#include "engine/core/DataStructures/DS_List.h"

namespace {

using DSList = DSTest;

// These lists are local objects with no index in the table, so they are freed at the end of their
// scope.
void addReals(CDS_List& list, std::initializer_list<double> values) {
  for (double x : values) {
    Val v(x);
    list.Add(v.get());
  }
}

std::vector<double> realsOf(CDS_List& list) {
  std::vector<double> out;
  for (int32_t i = 0; i < list.Size(); ++i) out.push_back(realOf(list.FindValue(i)));
  return out;
}

TEST_F(DSList, AddGrowsBySixteenThenByAnEighth) {
  CDS_List list;
  Val v(1.0);
  std::vector<int32_t> capacities;
  // The 183rd add is the first one past a capacity of 182, so the loop stops right after the last
  // expected growth.
  for (int i = 0; i < 183; ++i) {
    list.Add(v.get());
    if (capacities.empty() || capacities.back() != list.capacity) capacities.push_back(list.capacity);
  }
  // The step is 16 or an eighth of the capacity, whichever is larger. Up to 128 that is 16; then
  // 144 + 18 = 162, 162 + 20 = 182 and 182 + 22 = 204, with the eighth rounded down.
  std::vector<int32_t> expected = {16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204};
  EXPECT_EQ(capacities, expected);
}

TEST_F(DSList, InsertSetReplaceDelete) {
  CDS_List list;
  addReals(list, {1, 2, 3});
  Val nine(9.0), s("s");
  list.Insert(3, nine.get());  // at count: appends
  list.Insert(5, nine.get());  // past count: nothing
  list.Insert(-1, nine.get());
  list.Insert(0, s.get());
  // The list is now "s", 1, 2, 3, 9: the insert at 5 came when the count was 4, and the one at -1
  // is ignored as well.
  ASSERT_EQ(list.Size(), 5);
  EXPECT_EQ(textOf(list.FindValue(0)), "s");
  EXPECT_EQ(realOf(list.FindValue(4)), 9);

  list.Replace(1, s.get());
  list.Replace(5, s.get());
  EXPECT_EQ(textOf(list.FindValue(1)), "s");
  list.Delete(0);
  list.Delete(7);
  ASSERT_EQ(list.Size(), 4);
  EXPECT_EQ(textOf(list.FindValue(0)), "s");
  // This reads the raw slot just past the count. Delete must reset it, since a stale text pointer
  // left there would be a second reference to a moved value.
  EXPECT_EQ(realOf(&list.items[4]), 0);  // the vacated slot
  // FindValue checks against the count and not the capacity, so the vacated slot can't be reached
  // through it.
  EXPECT_EQ(list.FindValue(4), nullptr);
  EXPECT_EQ(list.FindValue(-1), nullptr);
}

TEST_F(DSList, SetPastTheEndFillsWithZeros) {
  CDS_List list;
  Val s("v"), out;
  // A negative index is refused with a null result; otherwise Set returns the pointer it was given
  // for the old value.
  EXPECT_EQ(list.Set(-1, s.get(), out.p()), nullptr);
  EXPECT_EQ(list.Set(5, s.get(), out.p()), out.p());
  EXPECT_EQ(realOf(out.get()), 0);  // the old value
  ASSERT_EQ(list.Size(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(realOf(list.FindValue(i)), 0);
  EXPECT_EQ(textOf(list.FindValue(5)), "v");
  // Setting index 5 needs 6 slots, and 16 spare ones are added: 6 + 16 = 22.
  EXPECT_EQ(list.capacity, 22);
  Val t("w"), old;
  list.Set(5, t.get(), old.p());
  // The old text is still readable after being replaced, as Set handed it to the caller before
  // storing the new value.
  EXPECT_EQ(textOf(old.get()), "v");
  EXPECT_EQ(textOf(list.FindValue(5)), "w");
  list.Set(2, t.get());
  EXPECT_EQ(textOf(list.FindValue(2)), "w");
}

TEST_F(DSList, FindIndexUsesThePrecision) {
  CDS_List list;
  addReals(list, {5, 0.1, 0.1});
  Val s("x"), close(0.1 + 1e-9), far(0.2);
  list.Add(s.get());
  // 0.1 and 0.1 + 1e-9 round to the same float; of the two matches the first index is returned.
  EXPECT_EQ(list.FindIndex(close.get()), 1);
  EXPECT_EQ(list.FindIndex(far.get()), -1);
  EXPECT_EQ(list.FindIndex(s.get()), 3);
  DS_SetPrecision(0);
  // With precision 0 no two reals compare equal, so a search for a real finds nothing.
  EXPECT_EQ(list.FindIndex(close.get()), -1);
  DS_SetPrecision(0.15);
  // The distance from 0.2 to 0.1 is 0.1, below 0.15, while 5 at index 0 is too far away.
  EXPECT_EQ(list.FindIndex(far.get()), 1);
}

TEST_F(DSList, SortOrdersRealsBeforeStrings) {
  CDS_List list;
  addReals(list, {2, 1});
  Val s("a");
  list.Add(s.get());
  addReals(list, {1});
  list.Sort(true);
  EXPECT_EQ(realOf(list.FindValue(0)), 1);
  EXPECT_EQ(realOf(list.FindValue(1)), 1);
  EXPECT_EQ(realOf(list.FindValue(2)), 2);
  EXPECT_EQ(textOf(list.FindValue(3)), "a");
  list.Sort(false);
  EXPECT_EQ(textOf(list.FindValue(0)), "a");
  EXPECT_EQ(realOf(list.FindValue(1)), 2);
}

// Equal values (0.1 and 0.1 + 1e-9 round to one float) show where they end up.
TEST_F(DSList, SortKeepsEqualsAscendingAndReversesThemDescending) {
  // The three are distinct doubles but one float. The sort can't tell them apart, while the exact
  // comparison of the results can.
  const double a = 0.1, b = 0.1 + 1e-9, c = 0.1 + 2e-9;
  struct Case {
    const char* name;
    double precision;
    bool ascending;
    std::vector<double> expected;
  } cases[] = {
      {"ascending", 1e-8, true, {a, b, c, 7}},
      {"descending", 1e-8, false, {7, c, b, a}},
      {"ascending, precision 0", 0, true, {c, b, a, 7}},
      {"descending, precision 0", 0, false, {7, a, b, c}},
  };
  // At 1e-8 equals compare as 0: ascending leaves them in place, and descending swaps each new one
  // ahead of the earlier ones. At precision 0 they compare as 1, which turns both outcomes round.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    DS_SetPrecision(k.precision);
    CDS_List list;
    addReals(list, {a, 7, b, c});
    list.Sort(k.ascending);
    EXPECT_EQ(realsOf(list), k.expected);
  }
}

// The insertion sort the list's order is defined by, over raw slots.
void referenceSort(std::vector<SValue>& v, bool ascending) {
  for (size_t i = 1; i < v.size(); ++i) {
    for (size_t j = i; j > 0; --j) {
      int32_t c = DS_CompareValues(&v[j - 1], &v[j]);
      // Ascending moves a value forward only on 1, descending on anything but 1. A result of 0 is
      // thus treated differently in the two directions, which is what reverses equals.
      if (ascending ? c != 1 : c == 1) break;
      std::swap(v[j - 1], v[j]);
    }
  }
}

TEST_F(DSList, SortMatchesTheInsertionSortOnMixedLists) {
  // The fixed seed gives the same lists on every run, so a reported round can be repeated.
  std::mt19937 rng(1234);
  // Short words, and long ones that share their first eight or sixteen bytes or end within them.
  const char* words[] = {"a", "b", "ab", "", "zz", "\xC3\xA9", "abcdefgh", "abcdefghi", "abcdefg",
                         "abcdefgh\xC3\xA9", "abcdefghij", "abcdefghia", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9z",
                         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "abcdefghijklmnop", "abcdefghijklmnopq",
                         "abcdefghijklmno", "abcdefghijklmnoq", "abcdefghijklmnop\xC3\xA9", "abcdefghijklmnopa"};
  constexpr uint32_t kWords = sizeof words / sizeof words[0];
  for (int round = 0; round < 400; ++round) {
    double precision = round % 4 == 0 ? 0 : (round % 4 == 1 ? 0.5 : 1e-8);
    DS_SetPrecision(precision);
    CDS_List list;
    int n = 1 + static_cast<int>(rng() % 40);
    // The precision goes by round modulo 4 and the mix by round modulo 5, so every pairing comes
    // up within 20 rounds.
    int mix = round % 5;  // 0 reals with ties, 1 tiny reals, 2 strings, 3 mixed, 4 with odd kinds
    for (int i = 0; i < n; ++i) {
      Val v;
      // For the tiny reals equality doesn't carry over: at 1e-8, 0 equals 6e-9 and 6e-9 equals
      // 12e-9, yet 0 is below 12e-9. The result then depends on the exact steps of the insertion
      // sort, which a faster method has to reproduce.
      uint32_t r = rng();
      // Values are 0 to 6, and an odd draw adds 1e-9 or makes the zero negative. Such ties compare
      // alike but differ in their bytes, so a swapped pair shows.
      if (mix == 0 || (mix >= 3 && r % 3 == 0))  // both zeros among them
        Value_SetReal(v.p(), r % 7 == 0 ? (r % 2 ? -0.0 : 0.0) : static_cast<double>(r % 7) + (r % 2 ? 1e-9 : 0));
      else if (mix == 1)
        Value_SetReal(v.p(), (r % 1000) * 1e-9);
      else if (mix == 4 && r % 5 == 0)
        Value_SetString(v.p(), nullptr);
      else if (mix == 4 && r % 5 == 1)
        Val::Marked(v, 1, VALUE_FLAG_DS_MAP);
      else
        Value_SetString(v.p(), words[r % kWords]);
      list.Add(v.get());
    }
    for (bool ascending : {true, false}) {
      // The slots are copied with their text pointers and not the texts. Comparing bytes therefore
      // also tells which of several equal strings landed where. The second pass starts from the
      // ascending result.
      std::vector<SValue> expected(list.items, list.items + list.count);
      referenceSort(expected, ascending);
      list.Sort(ascending);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(std::memcmp(&expected[i], &list.items[i], sizeof(SValue)), 0)
            << "round " << round << " ascending " << ascending << " at " << i;
      }
    }
    // The marked reals are plain data here: drop the marks before the list clears.
    for (int i = 0; i < n; ++i) list.items[i].kind &= ~VALUE_FLAG_DS_MAP;
  }
}

TEST_F(DSList, ShuffleKeepsTheValues) {
  CDS_List empty, one;
  // A list with no value or just one has nothing to swap, and both must pass through unchanged.
  empty.Shuffle();
  addReals(one, {4});
  one.Shuffle();
  EXPECT_EQ(realsOf(one), std::vector<double>{4});

  // With a fixed seed the order is the same on each run, so the last check can't fail by the 1 in
  // 40,320 chance of drawing the sorted order.
  Random_SetSeed(42);
  CDS_List list;
  addReals(list, {1, 2, 3, 4, 5, 6, 7, 8});
  list.Shuffle();
  std::vector<double> shuffled = realsOf(list);
  std::vector<double> sorted = shuffled;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_NE(shuffled, sorted);
}

TEST_F(DSList, ClearAndCopy) {
  CDS_List list, copy;
  addReals(list, {1, 2});
  Val s("s");
  list.Add(s.get());
  copy.Copy(&list);
  EXPECT_EQ(copy.Size(), 3);
  EXPECT_EQ(copy.capacity, list.capacity);
  EXPECT_EQ(textOf(copy.FindValue(2)), "s");
  // The copy has its own text block, as each list frees its texts when cleared.
  EXPECT_NE(copy.FindValue(2)->value.text, list.FindValue(2)->value.text);
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.capacity, 16);
  // Copying from null empties the target.
  copy.Copy(nullptr);
  EXPECT_TRUE(copy.Empty());
}

// A list used as a queue: deletes of the first value, inserts at 0, sets past the end, sorts, copies and
// the text form, checked against a plain vector after every step, texts included so leaks show.
TEST_F(DSList, DeletesOfTheFirstValueKeepEveryOperationsResult) {
  std::mt19937 rng(7);
  CDS_List list;
  std::vector<std::string> model;  // "" for a real 0, "r<x>" for a real, otherwise the text
  auto put = [](const std::string& m, Val& v) {
    if (m[0] == 'r') Value_SetReal(&v.v, std::stod(m.substr(1)));
    else Value_SetString(&v.v, m.c_str());
  };
  auto check = [&](const CDS_List& l, int step) {
    ASSERT_EQ(l.count, static_cast<int32_t>(model.size())) << step;
    for (size_t i = 0; i < model.size(); ++i) {
      // The raw slots are read here instead of going through FindValue, so the values must start
      // at items[0] even after many deletes at the front.
      const SValue& v = l.items[i];
      std::string got = Value_Kind(&v) == KIND_STRING ? std::string(v.value.text)
                        : v.value.real == 0                ? std::string("")
                                                           : "r" + std::to_string(static_cast<int>(v.value.real));
      ASSERT_EQ(got, model[i]) << "step " << step << " index " << i;
    }
  };
  for (int step = 0; step < 6000; ++step) {
    int op = static_cast<int>(rng() % 100);
    // Adding 1 to the step keeps a random real from being 0, since the model reserves the empty
    // string for the zeros that Set fills in.
    std::string m = rng() % 2 ? "t" + std::to_string(step) : "r" + std::to_string(step + 1);
    Val v;
    put(m, v);
    if (op < 40) {
      list.Add(v.get());
      model.push_back(m);
    } else if (op < 75) {
      // This also runs on an empty list, where the delete must do nothing.
      list.Delete(0);
      if (!model.empty()) model.erase(model.begin());
    } else if (op < 85) {
      list.Insert(0, v.get());
      model.insert(model.begin(), m);
    } else if (op < 88) {
      // The index lies 0 to 19 places past the end. At 0 the Set is a plain append; beyond that,
      // the gap is filled with zeros, which the resize mirrors in the model.
      int32_t at = static_cast<int32_t>(model.size() + rng() % 20);
      list.Set(at, v.get());
      model.resize(static_cast<size_t>(at), "");
      model.push_back(m);
    } else if (op < 91 && !model.empty()) {
      // An empty list can't take this branch, because the modulo would divide by zero; such a step
      // falls through to the copy and text check.
      int32_t at = static_cast<int32_t>(rng() % model.size());
      list.Delete(at);
      model.erase(model.begin() + at);
    } else if (op < 93) {
      CDS_List copy;
      copy.Copy(&list);
      check(copy, step);
      char* text = nullptr;
      list.WriteToString(&text);
      CDS_List read;
      ASSERT_TRUE(read.ReadFromString(text));
      // WriteToString allocates the text and leaves it to the caller to free.
      MEM_FREE(text);
      check(read, step);
    } else if (op < 94) {
      list.Clear();
      model.clear();
    } else {
      list.Add(v.get());
      model.push_back(m);
    }
    check(list, step);
  }
}

// A queue of steady length keeps a block of bounded size however many values pass through it.
TEST_F(DSList, AQueueOfSteadyLengthKeepsItsBlock) {
  CDS_List list;
  Val v(3.0);
  for (int i = 0; i < 100; ++i) list.Add(v.get());
  // The baseline is taken once the list has its working length, so only growth caused by the
  // traffic counts.
  int64_t before = MemoryManager::TotalBytes();
  for (int i = 0; i < 200000; ++i) {
    list.Add(v.get());
    list.Delete(0);
  }
  EXPECT_EQ(list.Size(), 100);
  // 200,000 values of at least 8 bytes come to 1.6 million bytes or more, so the limit fails if
  // the slots freed at the front are not used again.
  EXPECT_LT(MemoryManager::TotalBytes() - before, 16 * 1024);
}

}  // namespace
