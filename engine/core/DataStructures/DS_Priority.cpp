#include "engine/core/DataStructures/DS_Priority.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>
#include <utility>

#include "engine/core/DataStructures/DS_Internal.h"

// The slots whose priorities are plain reals of a finite single value, with that value as key, in a
// heap for each extreme asked for (by key, then by slot); the rest are only counted. The index answers
// only while nothing is left out of it and the precision is above 0; the comparison is then an order on
// the single values in which exactly equal values are the only ties that matter once the next distinct
// value is beyond the precision.
struct CDS_Priority::Order {
  // An item is its rank: the key as an ordered word (inverted for the highest-first heap) above the slot,
  // so that one comparison of ranks orders by key, then by slot. Each place has four children (4i + 1 to
  // 4i + 4): half the levels of a binary heap to move through.
  struct Heap {
    int32_t sign = 0;            // -1: lowest key first, 1: highest; 0: not built
    std::vector<uint64_t> items; // the heap of ranks
    std::vector<int32_t> at;     // by slot: its place in the heap
  };
  std::vector<float> key;     // by slot
  std::vector<uint8_t> keyed; // by slot: the key is set (the slot is in the heaps)
  int32_t outside = 0;
  Heap heaps[2];  // lowest, highest

  static uint64_t rank(const Heap& h, float f, int32_t slot) {
    uint32_t bits;
    float single = f == 0.0f ? 0.0f : f;  // both zeros tie, as they compare equal
    std::memcpy(&bits, &single, sizeof bits);
    uint32_t ordered = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    if (h.sign > 0) ordered = ~ordered;
    return static_cast<uint64_t>(ordered) << 32 | static_cast<uint32_t>(slot);
  }
  static int32_t slotOf(uint64_t item) { return static_cast<int32_t>(static_cast<uint32_t>(item)); }
  static void place(Heap& h, size_t i, uint64_t item) {
    h.items[i] = item;
    h.at[static_cast<size_t>(slotOf(item))] = static_cast<int32_t>(i);
  }
  static void up(Heap& h, size_t i) {
    uint64_t item = h.items[i];
    while (i > 0) {
      size_t parent = (i - 1) / 4;
      if (item >= h.items[parent]) break;
      place(h, i, h.items[parent]);
      i = parent;
    }
    place(h, i, item);
  }
  // The least child of place i, or n when i has none.
  static size_t leastChild(const uint64_t* items, size_t n, size_t i) {
    size_t child = 4 * i + 1;
    if (child >= n) return n;
    if (child + 4 <= n) {
      // Ranks never tie (each holds its slot): two pairs, then their winners.
      size_t a = items[child + 1] < items[child] ? child + 1 : child;
      size_t b = items[child + 3] < items[child + 2] ? child + 3 : child + 2;
      return items[b] < items[a] ? b : a;
    }
    size_t best = child;
    for (size_t k = child + 1; k < n; ++k)
      if (items[k] < items[best]) best = k;
    return best;
  }
  static void down(Heap& h, size_t i) {
    uint64_t item = h.items[i];
    const uint64_t* items = h.items.data();
    size_t n = h.items.size();
    for (size_t best; (best = leastChild(items, n, i)) < n && items[best] < item; i = best) place(h, i, items[best]);
    place(h, i, item);
  }
  // Place i is emptied and item put in: the hole goes down the least children to a leaf, where item
  // enters and rises. Item (the heap's old last) mostly belongs near the leaves, so this takes one
  // comparison a level fewer than sinking it from i.
  static void refill(Heap& h, size_t i, uint64_t item) {
    const uint64_t* items = h.items.data();
    size_t n = h.items.size();
    for (size_t best; (best = leastChild(items, n, i)) < n; i = best) place(h, i, items[best]);
    place(h, i, item);
    up(h, i);
  }
  void grow(int32_t slot) {
    size_t need = static_cast<size_t>(slot) + 1;
    if (key.size() < need) {
      key.resize(need);
      keyed.resize(need);
      for (Heap& h : heaps)
        if (h.sign) h.at.resize(need);
    }
  }
  void insert(int32_t slot, float f) {
    grow(slot);
    key[static_cast<size_t>(slot)] = f;
    keyed[static_cast<size_t>(slot)] = 1;
    for (Heap& h : heaps) {
      if (!h.sign) continue;
      h.items.push_back(rank(h, f, slot));
      up(h, h.items.size() - 1);
    }
  }
  void erase(int32_t slot) {
    keyed[static_cast<size_t>(slot)] = 0;
    for (Heap& h : heaps) {
      if (!h.sign) continue;
      size_t i = static_cast<size_t>(h.at[static_cast<size_t>(slot)]);
      uint64_t last = h.items.back();
      h.items.pop_back();
      if (i == h.items.size()) continue;
      refill(h, i, last);
    }
  }
  // The keyed entry of slot from now lives at the lower slot to.
  void rename(int32_t from, int32_t to) {
    key[static_cast<size_t>(to)] = key[static_cast<size_t>(from)];
    keyed[static_cast<size_t>(to)] = 1;
    keyed[static_cast<size_t>(from)] = 0;
    for (Heap& h : heaps) {
      if (!h.sign) continue;
      size_t i = static_cast<size_t>(h.at[static_cast<size_t>(from)]);
      place(h, i, (h.items[i] & ~uint64_t{0xffffffffu}) | static_cast<uint32_t>(to));
      up(h, i);
    }
  }
  bool isKeyed(int32_t slot) const {
    return static_cast<size_t>(slot) < keyed.size() && keyed[static_cast<size_t>(slot)];
  }
  // Keyed slot leaves and the keyed entry of the higher slot last takes its place: erase, then rename.
  // Where last's rank is a heap's final item, as it mostly is for the entry added last, the renamed rank
  // refills the place at once, one pass instead of two.
  void replaceByLast(int32_t slot, int32_t last) {
    key[static_cast<size_t>(slot)] = key[static_cast<size_t>(last)];
    keyed[static_cast<size_t>(last)] = 0;
    for (Heap& h : heaps) {
      if (!h.sign) continue;
      uint64_t back = h.items.back();
      size_t i = static_cast<size_t>(h.at[static_cast<size_t>(slot)]);
      if (slotOf(back) == last) {
        h.items.pop_back();
        refill(h, i, (back & ~uint64_t{0xffffffffu}) | static_cast<uint32_t>(slot));
        continue;
      }
      h.items.pop_back();
      if (i != h.items.size()) refill(h, i, back);
      size_t from = static_cast<size_t>(h.at[static_cast<size_t>(last)]);
      place(h, from, (h.items[from] & ~uint64_t{0xffffffffu}) | static_cast<uint32_t>(slot));
      up(h, from);
    }
  }
  Heap& built(int32_t sign) {
    Heap& h = heaps[sign < 0 ? 0 : 1];
    if (!h.sign) build(h, sign);
    return h;
  }
  [[gnu::noinline]] void build(Heap& h, int32_t sign) {
    h.sign = sign;
    h.at.assign(key.size(), 0);
    for (size_t slot = 0; slot < keyed.size(); ++slot) {
      if (!keyed[slot]) continue;
      h.items.push_back(rank(h, key[slot], static_cast<int32_t>(slot)));
      h.at[slot] = static_cast<int32_t>(h.items.size() - 1);
    }
    for (size_t i = h.items.size() / 4 + 1; i-- > 0;) down(h, i);
  }
  // Whether a key other than f lies within the precision of f: a walk from the top that skips the
  // subtrees whose root is already beyond it.
  bool otherWithin(const Heap& h, float f, double precision) const {
    std::vector<size_t> todo{0};
    while (!todo.empty()) {
      size_t i = todo.back();
      todo.pop_back();
      if (i >= h.items.size()) continue;
      float k = key[static_cast<size_t>(slotOf(h.items[i]))];
      float diff = k - f;
      if (std::fabs(static_cast<double>(diff)) >= precision) continue;
      if (k != f) return true;
      for (size_t k = 4 * i + 1; k <= 4 * i + 4; ++k) todo.push_back(k);
    }
    return false;
  }
};

// The slots holding plain reals whose singles are whole and finite, by single: how many hold it and the
// first of them (-1 while it is to be found again). Two such singles compare equal only when they are
// the same while the precision lies in (0, 1], so a search by one finds its first slot here once no
// plain real of a finite fraction is held (those are only counted). Made by the first such search.
struct CDS_Priority::Values {
  struct Entry {
    int32_t count;
    int32_t first;
  };
  std::unordered_map<uint32_t, Entry> bySingle;
  int32_t fractions = 0;
};

namespace {

// DS_SingleOf: within the single range the hardware conversion is its own.
float singleOf(double x) { return std::fabs(x) <= FLT_MAX ? static_cast<float>(x) : DS_SingleOf(x); }

bool ordered(const SValue* priority, float* single) {
  if (priority->kind != KIND_REAL) return false;
  *single = singleOf(priority->value.real);
  return std::isfinite(*single);
}

enum class ValueForm { Other, Whole, Fraction };

// How the value index holds a value: a plain real of a whole finite single by that single's word (both
// zeros one word), one of a finite fraction only counted, anything else (which never compares equal to
// a real) not at all.
ValueForm valueForm(const SValue* v, uint32_t* word) {
  if (v->kind != KIND_REAL) return ValueForm::Other;
  float single = singleOf(v->value.real);
  if (!std::isfinite(single)) return ValueForm::Other;
  if (std::trunc(single) != single) return ValueForm::Fraction;
  float canonical = single == 0.0f ? 0.0f : single;
  std::memcpy(word, &canonical, sizeof *word);
  return ValueForm::Whole;
}

// A plain value into a slot past the count, which may still hold a left-over text or array.
void storePlain(SValue* slot, const SValue& v) {
  if (Value_KindHoldsBlock(Value_Kind(slot))) Value_Free(slot);
  slot->value = v.value;
  slot->kind = v.kind;
}

bool plain(const SValue* v) {
  uint32_t kind = Value_Kind(v);
  return kind == KIND_REAL || kind == KIND_INT64 || kind == KIND_INT32 || kind == KIND_PTR;
}

}  // namespace

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::enter(int32_t slot) {
  if (!m_order) return;
  float f;
  if (ordered(&priorities[slot], &f))
    m_order->insert(slot, f);
  else
    ++m_order->outside;
}

void CDS_Priority::leave(int32_t slot) {
  if (!m_order) return;
  if (static_cast<size_t>(slot) < m_order->keyed.size() && m_order->keyed[static_cast<size_t>(slot)])
    m_order->erase(slot);
  else
    --m_order->outside;
}

void CDS_Priority::moved(int32_t from, int32_t to) {
  if (!m_order) return;
  if (static_cast<size_t>(from) < m_order->keyed.size() && m_order->keyed[static_cast<size_t>(from)])
    m_order->rename(from, to);
}

void CDS_Priority::valueEntered(int32_t slot) {
  if (!m_values) return;
  uint32_t word;
  ValueForm form = valueForm(&values[slot], &word);
  if (form == ValueForm::Fraction) ++m_values->fractions;
  if (form != ValueForm::Whole) return;
  // A slot entering is the highest, so a first slot already known stays the first.
  auto [at, added] = m_values->bySingle.try_emplace(word, Values::Entry{1, slot});
  if (!added) ++at->second.count;
}

void CDS_Priority::valueLeft(int32_t slot) {
  if (!m_values) return;
  uint32_t word;
  ValueForm form = valueForm(&values[slot], &word);
  if (form == ValueForm::Fraction) --m_values->fractions;
  if (form != ValueForm::Whole) return;
  auto at = m_values->bySingle.find(word);
  if (--at->second.count == 0) m_values->bySingle.erase(at);
  else if (at->second.first == slot) at->second.first = -1;
}

void CDS_Priority::valuesRemoving(int32_t i, int32_t last) {
  valueLeft(i);
  uint32_t word;
  if (i == last || valueForm(&values[last], &word) != ValueForm::Whole) return;
  Values::Entry& e = m_values->bySingle.find(word)->second;
  // The last slot's value moves into i: the first of several lies below the last, or is to be found again.
  if (e.first == last || e.first > i) e.first = i;
}

void CDS_Priority::roomForOneMore() {
  if (count == valueCapacity) {
    DS_GrowSlots(values, static_cast<int64_t>(count) + 16);
    valueCapacity = count + 16;
  }
  if (count >= priorityCapacity) {
    DS_GrowSlots(priorities, static_cast<int64_t>(count) + 16);
    priorityCapacity = count + 16;
  }
}

void CDS_Priority::Add(const SValue* value, const SValue* priority) {
  // Plain values are read before the blocks grow and stored as they are, without a copy of a text.
  if (plain(value) && plain(priority)) {
    SValue v = *value;
    SValue p = *priority;
    roomForOneMore();
    storePlain(&values[count], v);
    storePlain(&priorities[count], p);
    enter(count);
    valueEntered(count);
    ++count;
    return;
  }
  SValue v = {};
  SValue p = {};
  Value_Copy(&v, value);
  Value_Copy(&p, priority);
  roomForOneMore();
  Value_Free(&values[count]);
  Value_Free(&priorities[count]);
  values[count].value = v.value;
  values[count].kind = v.kind;
  priorities[count].value = p.value;
  priorities[count].kind = p.kind;
  enter(count);
  valueEntered(count);
  ++count;
}

int32_t CDS_Priority::findValue(const SValue* value) {
  uint32_t word;
  double precision = DS_GetPrecision();
  if (precision > 0 && precision <= 1 && count > 0 && valueForm(value, &word) == ValueForm::Whole) {
    if (!m_values) {
      m_values = new Values;
      for (int32_t i = 0; i < count; ++i) valueEntered(i);
    }
    if (m_values->fractions == 0) {
      auto at = m_values->bySingle.find(word);
      if (at == m_values->bySingle.end()) return -1;
      if (at->second.first < 0) at->second.first = scanValue(value);
      return at->second.first;
    }
  }
  return scanValue(value);
}

int32_t CDS_Priority::scanValue(const SValue* value) const {
  // DS_CompareValues gives 0 only for two reals whose singles lie within the precision and for two
  // equal texts: the query's kind picks the one test each slot needs.
  if (value->kind == KIND_REAL) {
    float single = singleOf(value->value.real);
    double precision = DS_GetPrecision();
    for (int32_t i = 0; i < count; ++i) {
      if (values[i].kind != KIND_REAL) continue;
      float diff = singleOf(values[i].value.real) - single;
      if (std::fabs(static_cast<double>(diff)) < precision) return i;
    }
    return -1;
  }
  if (value->kind != KIND_STRING || !value->value.text) return -1;
  for (int32_t i = 0; i < count; ++i)
    if (values[i].kind == KIND_STRING && values[i].value.text && std::strcmp(values[i].value.text, value->value.text) == 0)
      return i;
  return -1;
}

void CDS_Priority::ChangePriority(const SValue* value, const SValue* priority) {
  int32_t i = findValue(value);
  if (i < 0) return;
  leave(i);
  DS_CopyIntoSlot(&priorities[i], priority);
  enter(i);
}

SValue* CDS_Priority::FindPriority(const SValue* value) {
  int32_t i = findValue(value);
  return i >= 0 ? &priorities[i] : nullptr;
}

void CDS_Priority::DeleteValue(const SValue* value) {
  int32_t i = findValue(value);
  if (i < 0) return;
  int32_t last = count - 1;
  leave(i);
  if (m_values) [[unlikely]] valuesRemoving(i, last);
  // The last entry's copies take the place; the last slots keep their own values as left-overs.
  if (i != last) {
    DS_CopyIntoSlot(&values[i], &values[last]);
    DS_CopyIntoSlot(&priorities[i], &priorities[last]);
    moved(last, i);
  }
  --count;
}

// The first slot of the lowest (sign -1) or highest (1) priority by DS_CompareValues.
int32_t CDS_Priority::findExtreme(int32_t sign) {
  if (count <= 0) return -1;
  if (!m_order) {
    m_order = new Order;
    for (int32_t i = 0; i < count; ++i) enter(i);
  }
  double precision = DS_GetPrecision();
  if (m_order->outside > 0 || precision <= 0) return scanExtreme(sign);
  const Order::Heap& heap = m_order->built(sign);
  if (heap.items.empty()) return scanExtreme(sign);
  // The first slot of the extreme value wins when the nearest other value lies beyond the precision:
  // surely so when the next single after it does.
  int32_t top = Order::slotOf(heap.items[0]);
  // The slot is read next (its key here, its entry and its place in the index by a deletion): its lines
  // are fetched together rather than one after another.
  size_t at = static_cast<size_t>(top);
  __builtin_prefetch(&values[top]);
  __builtin_prefetch(&priorities[top]);
  __builtin_prefetch(&m_order->keyed[at]);
  __builtin_prefetch(&heap.at[at]);
  float f = m_order->key[at];
  // A nonzero single's neighbours lie at least |f| * 2^-24 away.
  if (std::fabs(static_cast<double>(f)) * 0x1p-24 >= precision) return top;
  float step = std::nextafter(f, sign < 0 ? HUGE_VALF : -HUGE_VALF) - f;
  if (std::fabs(static_cast<double>(step)) >= precision) return top;
  return m_order->otherWithin(heap, f, precision) ? scanExtreme(sign) : top;
}

int32_t CDS_Priority::scanExtreme(int32_t sign) const {
  if (count <= 0) return -1;
  int32_t best = 0;
  for (int32_t i = 1; i < count; ++i)
    if (DS_CompareValues(&priorities[i], &priorities[best]) == sign) best = i;
  return best;
}

SValue* CDS_Priority::FindMin() {
  int32_t i = findExtreme(-1);
  return i >= 0 ? &values[i] : nullptr;
}

SValue* CDS_Priority::FindMax() {
  int32_t i = findExtreme(1);
  return i >= 0 ? &values[i] : nullptr;
}

void CDS_Priority::deleteExtreme(SValue* out, int32_t sign) {
  Value_SetReal(out, 0.0);
  int32_t i = findExtreme(sign);
  if (i < 0) return;
  int32_t last = count - 1;
  bool replaced = m_order && i != last && m_order->isKeyed(i) && m_order->isKeyed(last);
  if (replaced) m_order->replaceByLast(i, last);
  else leave(i);
  if (m_values) [[unlikely]] valuesRemoving(i, last);
  if ((values[i].kind | priorities[i].kind) == KIND_REAL) {
    // Two plain reals: the value's bits are the copy, and neither slot holds anything to release.
    out->value.bits = values[i].value.bits;
  } else {
    DS_CopyOut(out, &values[i]);
    DS_ReleaseSlot(&values[i]);
    DS_ReleaseSlot(&priorities[i]);
  }
  if (i != last) {
    // The last entry's bytes move in; its old slots are left as reals 0.
    values[i].value = values[last].value;
    values[i].kind = values[last].kind;
    priorities[i].value = priorities[last].value;
    priorities[i].kind = priorities[last].kind;
    values[last].value.bits = 0;
    values[last].kind = KIND_REAL;
    priorities[last].value.bits = 0;
    priorities[last].kind = KIND_REAL;
    if (!replaced) moved(last, i);
  }
  --count;
}

bool CDS_Priority::SetValue(int32_t index, const SValue* value) {
  if (index < 0 || index >= count) return false;
  valueLeft(index);
  Value_Free(&values[index]);
  Value_Copy(&values[index], value);
  valueEntered(index);
  return true;
}

void CDS_Priority::DeleteMin(SValue* out) { deleteExtreme(out, -1); }

void CDS_Priority::DeleteMax(SValue* out) { deleteExtreme(out, 1); }

void CDS_Priority::Clear() {
  delete m_order;
  m_order = nullptr;
  delete m_values;
  m_values = nullptr;
  DS_FreeSlots(values, valueCapacity);
  DS_FreeSlots(priorities, priorityCapacity);
  count = 0;
  valueCapacity = 0;
  priorityCapacity = 0;
}

void CDS_Priority::Copy(const CDS_Priority* other) {
  if (other == this) return;
  Clear();
  if (!other) return;
  if (other->valueCapacity > 0) {
    DS_GrowSlots(values, other->valueCapacity);
    for (int32_t i = 0; i < other->valueCapacity; ++i) Value_Copy(&values[i], &other->values[i]);
  }
  if (other->priorityCapacity > 0) {
    DS_GrowSlots(priorities, other->priorityCapacity);
    for (int32_t i = 0; i < other->priorityCapacity; ++i) Value_Copy(&priorities[i], &other->priorities[i]);
  }
  count = other->count;
  valueCapacity = other->valueCapacity;
  priorityCapacity = other->priorityCapacity;
}
