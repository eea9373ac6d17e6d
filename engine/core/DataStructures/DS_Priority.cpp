#include "engine/core/DataStructures/DS_Priority.h"

#include <climits>
#include <cmath>
#include <set>
#include <utility>

#include "engine/core/DataStructures/DS_Internal.h"

// The slots whose priorities are plain reals of a finite single value, by (that value, slot); the rest are
// only counted. The index answers only while nothing is left out of it and the precision is above 0;
// the comparison is then an order on the single values in which exactly equal values are the only ties
// that matter once the next distinct value is beyond the precision.
struct CDS_Priority::Order {
  std::set<std::pair<float, int32_t>> slots;
  int32_t outside = 0;
};

namespace {

bool ordered(const SValue* priority, float* single) {
  if (priority->kind != KIND_REAL) return false;
  *single = DS_SingleOf(priority->value.real);
  return std::isfinite(*single);
}

}  // namespace

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::enter(int32_t slot) {
  if (!m_order) return;
  float f;
  if (ordered(&priorities[slot], &f))
    m_order->slots.emplace(f, slot);
  else
    ++m_order->outside;
}

void CDS_Priority::leave(int32_t slot) {
  if (!m_order) return;
  float f;
  if (ordered(&priorities[slot], &f))
    m_order->slots.erase({f, slot});
  else
    --m_order->outside;
}

void CDS_Priority::moved(int32_t from, int32_t to) {
  if (!m_order) return;
  float f;
  if (!ordered(&priorities[to], &f)) return;
  m_order->slots.erase({f, from});
  m_order->slots.emplace(f, to);
}

void CDS_Priority::Add(const SValue* value, const SValue* priority) {
  SValue v = {};
  SValue p = {};
  Value_Copy(&v, value);
  Value_Copy(&p, priority);
  if (count == valueCapacity) {
    DS_GrowSlots(values, static_cast<int64_t>(count) + 16);
    valueCapacity = count + 16;
  }
  if (count >= priorityCapacity) {
    DS_GrowSlots(priorities, static_cast<int64_t>(count) + 16);
    priorityCapacity = count + 16;
  }
  Value_Free(&values[count]);
  Value_Free(&priorities[count]);
  values[count].value = v.value;
  values[count].kind = v.kind;
  priorities[count].value = p.value;
  priorities[count].kind = p.kind;
  enter(count);
  ++count;
}

int32_t CDS_Priority::findValue(const SValue* value) const {
  for (int32_t i = 0; i < count; ++i)
    if (DS_CompareValues(&values[i], value) == 0) return i;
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
  const auto& slots = m_order->slots;
  if (m_order->outside > 0 || DS_GetPrecision() <= 0 || slots.empty()) return scanExtreme(sign);
  // The first slot of the extreme value wins when the nearest other value lies beyond the precision.
  if (sign < 0) {
    auto top = slots.begin();
    auto other = slots.upper_bound({top->first, INT32_MAX});
    if (other == slots.end() || DS_CompareValues(&priorities[other->second], &priorities[top->second]) == 1)
      return top->second;
  } else {
    auto top = slots.lower_bound({slots.rbegin()->first, INT32_MIN});
    if (top == slots.begin() || DS_CompareValues(&priorities[std::prev(top)->second], &priorities[top->second]) == -1)
      return top->second;
  }
  return scanExtreme(sign);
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
  DS_CopyOut(out, &values[i]);
  int32_t last = count - 1;
  leave(i);
  DS_ReleaseSlot(&values[i]);
  DS_ReleaseSlot(&priorities[i]);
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
    moved(last, i);
  }
  --count;
}

void CDS_Priority::DeleteMin(SValue* out) { deleteExtreme(out, -1); }

void CDS_Priority::DeleteMax(SValue* out) { deleteExtreme(out, 1); }

void CDS_Priority::Clear() {
  delete m_order;
  m_order = nullptr;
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
