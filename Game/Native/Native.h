// The layer the game's native functions are written in, so that each event reads close to the script it
// was translated from:
//   Val             a script value owned by the native code (copies duplicate strings and share arrays).
//   + - * /         the game code's operators (strings join with +); Div, Mod the integer operators.
//   Eq Lt Gt Le Ge  comparisons of reals with the runtime's tolerance; Truth the "greater than 0.5" test.
//   Get / Set       a variable slot of self or other; GetOf / SetOf the same through an instance id, an
//                   object index or all (a read that finds no instance leaves the value undefined).
//   Var             a built-in variable (x, y, image_index, ...) resolved by name once.
//   Global          a global value slot.
//   With            the `with` statement over a target.
//   BuiltIn         a built-in function called by name, resolved once into its table index.
//   CallScript      a script of the game with its arguments in the global argument slots.
//   IdOf, Find      an instance's id, and the live instance with an id.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <string>

#include "engine/core/Base/Value.h"
#include "engine/code/Code.h"
#include "engine/code/VM_Entry.h"
#include "engine/core/VarStore/Variable_Scope.h"
#include "Game/Native/GameVariables.h"

class CInstance;

namespace gm {

class Val {
 public:
  Val() { Value_SetUndefined(&m_v); }
  Val(double x) { Value_SetReal(&m_v, x); }
  Val(int x) { Value_SetReal(&m_v, x); }
  Val(const char* text);
  Val(const std::string& text) : Val(text.c_str()) {}
  // Copies a raw value (strings duplicated, arrays shared).
  static Val From(const SValue* raw);
  Val(const Val& other);
  Val(Val&& other) noexcept;
  Val& operator=(const Val& other);
  Val& operator=(Val&& other) noexcept;
  ~Val() { Value_Free(&m_v); }

  SValue* Raw() { return &m_v; }
  const SValue* Raw() const { return &m_v; }
  uint32_t Kind() const { return Value_Kind(&m_v); }
  bool IsString() const { return Kind() == KIND_STRING; }
  bool IsUndefined() const { return Kind() == KIND_UNDEFINED; }
  // The number (0 for a string, an array or undefined).
  double Real() const { return Value_RealOrZero(&m_v); }
  // The number truncated toward zero, as 32-bit x86 converts it.
  int32_t Int() const;
  // The text form of `string` (a string as it is, a whole real without fraction).
  std::string Text() const;
  // An element of an array value (real 0 outside the array).
  Val operator[](int32_t index) const;

 private:
  SValue m_v;
};

Val operator+(const Val& a, const Val& b);
Val operator-(const Val& a, const Val& b);
Val operator*(const Val& a, const Val& b);
Val operator/(const Val& a, const Val& b);
// `div`: both truncated to integers, the quotient truncated toward zero.
Val Div(const Val& a, const Val& b);
// `mod`: the remainder with the sign of a.
Val Mod(const Val& a, const Val& b);

// Comparisons of the game code: reals within the runtime's epsilon; strings byte-wise; anything else is
// false (an undefined value compares false with everything).
bool Eq(const Val& a, const Val& b);
bool Lt(const Val& a, const Val& b);
bool Gt(const Val& a, const Val& b);
bool Le(const Val& a, const Val& b);
bool Ge(const Val& a, const Val& b);
inline bool Ne(const Val& a, const Val& b) { return !Eq(a, b); }
// The game code's tests of signals, flags and links: a real greater than 0.5.
inline bool Truth(const Val& v) { return v.Real() > 0.5; }

// Instance variable slots of self or other.
Val Get(CInstance* instance, V slot, int32_t index = VALUE_WHOLE);
void Set(CInstance* instance, V slot, const Val& value, int32_t index = VALUE_WHOLE);
// Through a target: an instance id, an object index (reads the first live instance, writes every one)
// or all (-3). noone and other negative codes read nothing and write nothing.
Val GetOf(const Val& target, V slot, int32_t index = VALUE_WHOLE);
void SetOf(const Val& target, V slot, const Val& value, int32_t index = VALUE_WHOLE);

// A built-in variable, resolved by name the first time it is used.
class Var {
 public:
  explicit constexpr Var(const char* name) : m_name(name) {}
  int32_t Id() const;
  const char* Name() const { return m_name; }

 private:
  const char* m_name;
  mutable int32_t m_id = -2;
};
Val Get(CInstance* instance, const Var& var, int32_t index = VALUE_WHOLE);
// False when the variable is read-only (the write is ignored).
bool Set(CInstance* instance, const Var& var, const Val& value, int32_t index = VALUE_WHOLE);
Val GetOf(const Val& target, const Var& var, int32_t index = VALUE_WHOLE);
void SetOf(const Val& target, const Var& var, const Val& value, int32_t index = VALUE_WHOLE);

// Global value slots.
Val Global(G slot, int32_t index = VALUE_WHOLE);
void SetGlobal(G slot, const Val& value, int32_t index = VALUE_WHOLE);

// The `with` statement: runs body once for every instance of the target (newest first), with self the
// visited instance and other the instance that ran it; self and other are put back afterwards. A body
// that returns bool stops the walk by returning false (`break`).
template <class Body>
void With(const Val& target, CInstance*& self, CInstance*& other, Body body) {
  SWithIterator it;
  int32_t count = VM_WithBegin(&it, &self, &other, target.Int());
  if (count > 0) {
    do {
      if constexpr (std::is_same_v<decltype(body()), bool>) {
        if (!body()) break;
      } else {
        body();
      }
    } while (VM_WithNext(&it, &self));
  }
  VM_WithEnd(&it, &self, &other);
}

// A built-in function by name, resolved into its table index on the first call.
class BuiltIn {
 public:
  explicit constexpr BuiltIn(const char* name) : m_name(name) {}
  Val operator()(CInstance* self, CInstance* other, std::initializer_list<Val> args = {}) const;
  int32_t Index() const;

 private:
  const char* m_name;
  mutable int32_t m_index = -2;
};

// Calls a script of the game: the arguments go into the global argument slots (the caller's are kept
// and put back after), the count into argument_count.
Val CallScript(CompiledScriptFn script, CInstance* self, CInstance* other, std::initializer_list<Val> args = {});

// The instance's id.
int32_t IdOf(const CInstance* instance);
// The instance with that id (active or deactivated), null when there is none.
CInstance* Find(int32_t id);
// The object the instance belongs to.
int32_t ObjectOf(const CInstance* instance);

// The script's arguments as the callee sees them.
Val Argument(SValue** args, int32_t index);

}  // namespace gm
