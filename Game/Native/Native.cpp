/*
 * Lets native game code work with script values, variables, functions and scripts through owning
 * Val objects. Reads fill a fresh Val and writes hand the engine a private copy, so the caller's
 * value is not given away. Variables and built-in functions named by text are looked up once and
 * their index is kept in the object. Script calls share one global set of argument slots, which is
 * saved before a call and restored after it.
 */
#include "Game/Native/Native.h"

#include <cmath>
#include <cstring>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/ValueOps.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_Function.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/core/Platform/MemoryManager.h"

namespace gm {
namespace {

// The slot of an instance for a whole read or write; null when the instance has no such slot.
SValue* slotOf(CInstance* instance, V slot) {
  auto i = static_cast<int32_t>(slot);
  SValue* slots = instance ? instance->Slots() : nullptr;
  if (!slots || i < 0 || i >= instance->SlotCount()) return nullptr;
  return &slots[i];
}

// Real arithmetic through the runtime's operators, which report kind errors themselves.
using BinaryOp = SValue* (*)(SValue*, const SValue*, const SValue*);
Val binary(BinaryOp op, const Val& a, const Val& b) {
  Val out(0.0);
  Value_Free(out.Raw());
  op(out.Raw(), a.Raw(), b.Raw());
  return out;
}

// -1, 0 or 1 for two values of one comparable kind; 2 when they cannot be ordered.
int order(const Val& a, const Val& b) {
  double x = 0, y = 0;
  if (Value_Number(a.Raw(), &x) && Value_Number(b.Raw(), &y)) {
    // Numbers closer together than MathEpsilon count as equal, so Lt and Gt are both false for
    // them while Le and Ge are true.
    double d = x - y;
    if (d < -MathEpsilon) return -1;
    if (d > MathEpsilon) return 1;
    return 0;
  }
  if (a.IsString() && b.IsString()) {
    int c = std::strcmp(Value_TextOrNull(a.Raw()), Value_TextOrNull(b.Raw()));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // A mixed pair such as a string and a number ends here. 2 matches none of the five comparisons,
  // so each is false, and Ne, being the negation of Eq, is true.
  return 2;
}

}  // namespace

Val::Val(const char* text) {
  Value_SetReal(&m_v, 0);
  Value_SetString(&m_v, text ? text : "");
}

Val Val::From(const SValue* raw) {
  Val v(0.0);
  // A null pointer leaves the real 0 set above.
  if (raw) Value_Copy(&v.m_v, raw);
  return v;
}

Val::Val(const Val& other) {
  // m_v holds no valid value until this line, and Value_Copy is then given an initialized
  // destination.
  Value_SetReal(&m_v, 0);
  Value_Copy(&m_v, &other.m_v);
}

// Takes the raw value over without duplicating it; the source becomes undefined so that its
// destructor does not release the same storage.
Val::Val(Val&& other) noexcept : m_v(other.m_v) { Value_SetUndefined(&other.m_v); }

Val& Val::operator=(const Val& other) {
  if (this != &other) {
    // The copy is finished before the move releases the old value.
    Val copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Val& Val::operator=(Val&& other) noexcept {
  if (this != &other) {
    Value_Free(&m_v);
    m_v = other.m_v;
    Value_SetUndefined(&other.m_v);
  }
  return *this;
}

int32_t Val::Int() const { return Convert_RealToInt32(Real()); }

std::string Val::Text() const {
  if (IsString()) return Value_TextOrNull(&m_v);
  // Value_ToText hands back a buffer that is released here once its text is in out.
  char* text = Value_ToText(&m_v);
  std::string out = text ? text : "";
  MEM_FREE(text);
  return out;
}

Val Val::operator[](int32_t index) const {
  Val out(0.0);
  Value_ReadElement(out.Raw(), const_cast<SValue*>(&m_v), index);
  return out;
}

Val operator+(const Val& a, const Val& b) { return binary(Value_Add, a, b); }
Val operator-(const Val& a, const Val& b) { return binary(Value_Sub, a, b); }
Val operator*(const Val& a, const Val& b) { return binary(Value_Mul, a, b); }
Val operator/(const Val& a, const Val& b) { return binary(Value_Div, a, b); }

Val Div(const Val& a, const Val& b) {
  // Truncation comes before the zero test: Div(7.9, 2.9) is 7 / 2 = 3, while Div(5, 0.5) has a
  // divisor of 0 and gives 0.
  int64_t x = Convert_RealToInt64(a.Real()), y = Convert_RealToInt64(b.Real());
  if (y == 0) return Val(0.0);
  return Val(static_cast<double>(x / y));
}

Val Mod(const Val& a, const Val& b) {
  double y = b.Real();
  // The operands are not truncated: Mod(5.5, 2) is 1.5 and Mod(-7, 3) is -1. A zero divisor gives
  // 0 where fmod would give NaN.
  return Val(y == 0 ? 0.0 : std::fmod(a.Real(), y));
}

bool Eq(const Val& a, const Val& b) { return order(a, b) == 0; }
bool Lt(const Val& a, const Val& b) { return order(a, b) == -1; }
bool Gt(const Val& a, const Val& b) { return order(a, b) == 1; }
bool Le(const Val& a, const Val& b) {
  int o = order(a, b);
  return o == -1 || o == 0;
}
bool Ge(const Val& a, const Val& b) {
  int o = order(a, b);
  return o == 1 || o == 0;
}

Val Get(CInstance* instance, V slot, int32_t index) {
  // A null instance or a slot out of range therefore reads as real 0, unlike GetOf, whose result
  // starts as undefined.
  Val out(0.0);
  if (SValue* s = slotOf(instance, slot)) Value_ReadElement(out.Raw(), s, index);
  return out;
}

void Set(CInstance* instance, V slot, const Val& value, int32_t index) {
  if (SValue* s = slotOf(instance, slot)) {
    Val copy(value);
    Value_WriteElement(s, copy.Raw(), index);
  }
}

Val GetOf(const Val& target, V slot, int32_t index) {
  Val out;
  Variable_ReadSlotScoped(target.Int(), static_cast<int32_t>(slot), index, out.Raw());
  return out;
}

void SetOf(const Val& target, V slot, const Val& value, int32_t index) {
  Val copy(value);
  Variable_WriteSlotScoped(target.Int(), static_cast<int32_t>(slot), index, copy.Raw());
}

int32_t Var::Id() const {
  // -2 means not looked up yet. The callers in this file treat a negative id as an unknown
  // variable.
  if (m_id == -2) m_id = Variable_FindBuiltIn(m_name);
  return m_id;
}

Val Get(CInstance* instance, const Var& var, int32_t index) {
  Val out(0.0);
  if (instance && var.Id() >= 0) Variable_ReadInstance(instance, var.Id(), index, out.Raw());
  return out;
}

bool Set(CInstance* instance, const Var& var, const Val& value, int32_t index) {
  // False is also the answer for a null instance or an unknown name.
  if (!instance || var.Id() < 0) return false;
  Val copy(value);
  return Variable_WriteInstance(instance, var.Id(), index, copy.Raw());
}

Val GetOf(const Val& target, const Var& var, int32_t index) {
  Val out;
  if (var.Id() >= 0) Variable_ReadScoped(target.Int(), var.Id(), index, out.Raw());
  return out;
}

void SetOf(const Val& target, const Var& var, const Val& value, int32_t index) {
  if (var.Id() < 0) return;
  Val copy(value);
  Variable_WriteScoped(target.Int(), var.Id(), index, copy.Raw());
}

Val Global(G slot, int32_t index) {
  Val out(0.0);
  auto i = static_cast<int32_t>(slot);
  if (i >= 0 && i < static_cast<int32_t>(G::Count)) Value_ReadElement(out.Raw(), &GameGlobals()[i], index);
  return out;
}

void SetGlobal(G slot, const Val& value, int32_t index) {
  auto i = static_cast<int32_t>(slot);
  if (i < 0 || i >= static_cast<int32_t>(G::Count)) return;
  Val copy(value);
  Value_WriteElement(&GameGlobals()[i], copy.Raw(), index);
}

int32_t BuiltIn::Index() const {
  if (m_index == -2) {
    int32_t id = -1;
    // A failed lookup is stored as -1, so it is not repeated on later calls.
    m_index = Code_Function_Resolve(m_name, &id) ? id : -1;
  }
  return m_index;
}

Val BuiltIn::operator()(CInstance* self, CInstance* other, std::initializer_list<Val> args) const {
  Val result(0.0);
  // This call also fills m_index, which is used directly further down.
  if (Index() < 0) {
    VM_FatalError("Unknown built-in function %s", m_name);
    return result;
  }
  // Holds borrowed pointers to the values in args, which outlive the call. Arguments after the
  // sixteenth are dropped.
  const SValue* raw[16] = {};
  int32_t argc = 0;
  for (const Val& a : args) {
    if (argc == 16) break;
    raw[argc++] = a.Raw();
  }
  VM_CallBuiltin(m_index, self, other, result.Raw(), argc, raw);
  return result;
}

Val CallScript(CompiledScriptFn script, CInstance* self, CInstance* other, std::initializer_list<Val> args) {
  SValue* slots = Code_Arguments();
  SValue saved[kArgumentSlots];
  // Moves the caller's arguments out bit by bit, ownership included. That is why the slots are
  // then set to 0 without a Value_Free, which would release what saved still holds.
  std::memcpy(saved, slots, sizeof saved);
  int32_t savedCount = Code_GetArgumentCount();
  int32_t argc = 0;
  for (int32_t i = 0; i < kArgumentSlots; ++i) Value_SetReal(&slots[i], 0);
  for (const Val& a : args) {
    if (argc == kArgumentSlots) break;
    Value_Copy(&slots[argc++], a.Raw());
  }
  Code_SetArgumentCount(argc);
  Val result(0.0);
  if (script) script(self, other, result.Raw(), argc, Code_ArgumentPointers());
  // Releases the callee's arguments first; the copy back would otherwise overwrite them
  // unreleased.
  for (int32_t i = 0; i < kArgumentSlots; ++i) Value_Free(&slots[i]);
  std::memcpy(slots, saved, sizeof saved);
  Code_SetArgumentCount(savedCount);
  return result;
}

Val Argument(SValue** args, int32_t index) {
  // An index outside the slots reads as real 0.
  if (!args || index < 0 || index >= kArgumentSlots) return Val(0.0);
  return Val::From(args[index]);
}

int32_t IdOf(const CInstance* instance) { return instance->id; }

CInstance* Find(int32_t id) { return Instance_Get(id); }

int32_t ObjectOf(const CInstance* instance) { return Instance_GetObjectIndex(instance); }

}  // namespace gm
