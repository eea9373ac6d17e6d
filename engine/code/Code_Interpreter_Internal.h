// What the interpreter's files share: the value stack's slot, the decoded form of a bytecode buffer
// (checked once, then run without further decoding), and the handlers kept out of the dispatch loop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Bytecode.h"
#include "engine/code/Code_Interpreter.h"

class CCode;
class CInstance;
class CVariableList;
class VMBuffer;

// One slot of the value stack. Every value takes one slot whatever its type; the instructions say
// how to read it. A `with` record takes two: {saved self, saved other} below {list, cursor}, where a
// null list means the cursor is the one instance still to visit (or null).
union VMSlot {
  SValue v;
  double d;
  float f;
  int32_t i;
  int64_t l;
  char* s;
  struct {
    void* first;
    void* second;
  } pair;
};
static_assert(sizeof(VMSlot) == 16);

// The abstract type of a `with` record in the checker's type stack.
inline constexpr uint8_t VM_TYPE_ENV = 14;
// The kind of a stack v that stands for a local lent to a built-in call (value.ptr: the local's value);
// no value of a script has it, and releasing it frees nothing.
inline constexpr uint32_t VM_KIND_LENT = 0x00FFFFFEu;
// The t2 of a K_PUSH_ARGUMENT whose value only an argument of the read-only built-in call that takes it
// reads, with only pushes and arithmetic between them: a text is lent (a marker of kind VM_KIND_LENT naming
// the argument's slot), as K_PUSH_LOCAL_LENT lends a local; the K_PUSH_ARGUMENTS_TWO it may begin keeps it
// for its fall-back. No other fused form gives its t2 this value.
inline constexpr uint8_t VM_ARGUMENT_LENT = 0xFF;
// The t2 of a `local = argumentN` store (a K_ARGUMENT_ALIAS) whose local is the argument's slot itself: the
// decoder found that the code writes no argument, runs the store at most once, stores into no other local
// and touches this one elsewhere only by reading its elements through its slot (see
// code_decode::MarkAliasedLocals). The store points the local's cache entry at the argument's slot and adds
// no local; VM_ShowAliasedLocals adds them where an error report or a pause shows the locals. Unfusing
// leaves the mark on the K_PUSH_ARGUMENT (whose push looks only for VM_ARGUMENT_LENT), for a call that
// stored so before its program was unfused.
inline constexpr uint8_t VM_ARGUMENT_ALIASED = 0xFE;

// Decoded instruction kinds: the dispatch index of the loop.
enum VMKind : uint8_t {
  K_PUSH_CONST,     // x: the 8 payload bytes (d, l, i, f)
  K_PUSH_STRING,    // x.s: the text (null for none); a new copy is pushed
  K_PUSH_LOCAL,     // a: id, b: local slot; flags: index popped
  K_PUSH_GLOBAL,    // a: id
  K_PUSH_VAR,       // a: id, b: target (when fixed); flags
  K_POP_LOCAL,      // a: id, b: local slot; t2: value type
  K_POP_VAR,        // a: id, b: target; t1: v or i; t2: value type; flags
  K_POP_SWAP,       // the move form that exchanges the top two slots
  K_DUP,            // t1: type, a: count
  K_CONV,           // t1 -> t2
  K_CONV_V_B,
  K_BINARY,         // a: opcode; t1 right, t2 left
  K_ADD_VV,
  K_ADD_IV,         // left v, right i
  K_SUB_IV,
  K_ADD_II,
  K_COMPARE,        // a: opcode
  K_CMP_IV,         // left v, right i; a: opcode
  K_UNARY,          // a: opcode; t1
  K_CALL_BUILTIN,   // a: index, b: argument count, x.i: the arguments that may be lent (bit k: argument k)
  K_CALL_SCRIPT,    // a: script index, b: argument count, x.p: its entry of the program's call targets
  K_RET,            // t1: type; b: cleanup record
  K_EXIT,           // b: cleanup record
  K_POPZ,           // t1
  K_B,              // a: target op
  K_BT,
  K_BF,
  K_PUSHENV,        // a: target op
  K_POPENV,         // a: target op
  K_POPENV_BREAK,
  K_BREAKPOINT,     // break with field 0
  K_INDEX_CHECK,    // break with field 0xFFFF
  K_NOP,
  K_ERROR,          // a: message index; the instruction always fails
  K_END,            // the end of the code; b: cleanup record
  K_PUSH_LOCAL_TEXT,  // a push of a local that a later add appends to in place (as K_PUSH_LOCAL)
  K_ADD_TEXT,         // that add; b: the local's slot; the local's pop follows it and stores the text back
  K_CALL_EXTENSION,   // a: extension function id, b: argument count
  // Fused forms of four instructions, set on the first one (a push of a local: a, b as K_PUSH_LOCAL,
  // which the fused form falls back to when its operands are not reals); the other three keep their
  // own forms, for branches that land among them.
  K_LOCAL_ADD_CONST,   // local += constant (x.d)
  K_LOCAL_CMP_BRANCH,  // branch on local <compare t2> constant (x.d); t1: 1 for bt, 0 for bf
  K_LOCAL_ADD_LOCAL,   // local += another local (x.i: its slot)
  K_MUL_IV,            // left v, right i
  K_MOD_IV,
  // argumentN read whole (x.i: N; a, b as K_PUSH_VAR, which it falls back to). The high word of x holds
  // the byte offset of its slot in the slots' block (argumentSlotWord), which the fused forms of the push
  // keep with x.i and read the slot by.
  K_PUSH_ARGUMENT,
  K_CONV_V_I,          // conv.v.i with reals inline (K_CONV otherwise)
  K_CONV_I_V,
  // Fused forms of a local array element's access by a local index: the push of the local scope
  // (kept as a K_PUSH_CONST of -7, which the fused form falls back to), the push of the index
  // local, its conversion to an i, and the push or pop of the element. a: the index local's slot,
  // b: the array local's slot.
  // t2 VM_ELEMENTS_COMPARED: the K_LOAD_ELEMENT, the K_CMP_VV and the K_BT or K_BF right after it, as
  // `if (a[q] < a[p])` tests two elements: the branch taken on the comparison at once where both elements are
  // reals or both texts, nothing pushed. t2 VM_ELEMENT_COPIED: the K_STORE_ELEMENT right after it, as
  // `b[k] = a[q]` copies an element: a value owning nothing stored as the store stores it, a text copied into
  // the element it replaces in place, nothing pushed. Anything else the single reads take.
  K_LOAD_ELEMENT,
  K_STORE_ELEMENT,   // the value stored lies below the index
  // Fused forms on a K_PUSH_ARGUMENT (which they fall back to when the argument is no real); the
  // other instructions keep their forms and give the constant, the comparison and the branch.
  K_ARG_ADD_CONST,    // argumentN + or - an int constant
  K_ARG_CMP_BRANCH,   // branch on argumentN <compare> an int constant
  // A K_LOCAL_ADD_CONST followed by a b back to a K_LOCAL_CMP_BRANCH on the same local: the step of
  // a counted loop, run without dispatching the b and the test.
  K_LOCAL_STEP_LOOP,
  // local += element: a K_PUSH_LOCAL (a, b as such, which it falls back to), a K_LOAD_ELEMENT and
  // its three, an add and the pop into the same local.
  K_LOCAL_ADD_ELEMENT,
  // local += constant text: a K_PUSH_LOCAL_TEXT (a, b as such, which it falls back to; x.l: the
  // text's length), the K_PUSH_STRING of the text, its K_ADD_TEXT and the pop into the local.
  K_LOCAL_APPEND_TEXT,
  // An int constant's push (x as K_PUSH_CONST, which it falls back to when the value below is no real)
  // with the add, sub, mul, mod or comparison (t2: its opcode) that takes it and the v below it.
  K_CONST_ADD,
  K_CONST_SUB,
  K_CONST_MUL,
  K_CONST_MOD,
  K_CONST_COMPARE,
  // A whole local's push (a, b as K_PUSH_LOCAL, which it falls back to when the local is no real)
  // with a K_CONST_ADD or K_CONST_SUB after it (x.d: the signed constant), or a K_CONST_MUL (x.d: it).
  K_LOCAL_PLUS_CONST,
  K_LOCAL_TIMES_CONST,
  // A whole local's push (a, b as K_PUSH_LOCAL, which it falls back to) stored by the K_STORE_ELEMENT
  // after it: local array element = local.
  K_LOCAL_TO_ELEMENT,
  // A K_LOCAL_STEP_LOOP whose test is local < constant, left by a bf when false: a `for` loop's
  // step and test (the same fields).
  K_LOCAL_STEP_LOOP_LT,
  // A K_ARG_CMP_BRANCH whose test is argumentN < constant, left by a bf when false.
  K_ARG_CMP_BRANCH_LT,
  // A counted loop's body of one fused form, run with the step form right after it (K_LOCAL_STEP_LOOP,
  // _LT or _LOCAL) as one loop (the form falls back to its body's own fused form: a, b, x as that form).
  K_LOOP_ADD_LOCAL,    // a K_LOCAL_ADD_LOCAL
  K_LOOP_TO_ELEMENT,   // a K_LOCAL_TO_ELEMENT
  K_LOOP_ADD_ELEMENT,  // a K_LOCAL_ADD_ELEMENT
  // A comparison of two v's (K_COMPARE, which it falls back to when they are not both reals).
  K_CMP_VV,
  // Branch on local <compare t2> another local (x.i: its slot) or an argument (x.i: -1 - N for argumentN);
  // t1: 1 for bt, 0 for bf. The push of the first local (a, b as K_PUSH_LOCAL, which it falls back to), the
  // second's push (a K_PUSH_LOCAL or K_PUSH_ARGUMENT), the K_CMP_VV and the branch.
  K_LOCAL_CMP_LOCAL_BRANCH,
  // A K_LOCAL_STEP_LOOP whose test is a K_LOCAL_CMP_LOCAL_BRANCH: the b's x.i holds the limit's slot
  // (x.d of the other step forms holds the constant), its b the test's target.
  K_LOCAL_STEP_LOOP_LOCAL,
  // The end of a `repeat` turn: an int constant's push (x as K_PUSH_CONST, which it falls back to), the
  // sub.i.i that takes it from the count, the count's dup, its conv to a bool and the bt back to the body.
  K_REPEAT_STEP,
  // A switch's case test: the dup of the switch value (a, t1 as K_DUP, which it falls back to when the
  // value is no real), the K_CONST_COMPARE for equality with its int constant, or the push of a real
  // constant and the K_COMPARE for equality of the v with it, and the bt to the clause; x.d: that constant
  // as a real.
  K_CASE_BRANCH,
  // A K_CONST_COMPARE (x, t2 as such, which it falls back to when the value below is no real) whose
  // result the bt or bf after it takes: the branch on the comparison.
  K_CONST_CMP_BRANCH,
  // An element of an instance's or the global array by a local index: the push of the scope constant (x
  // as K_PUSH_CONST, which the form falls back to), the push of the index local (a: its slot), its
  // conversion to an i and the push or pop of the element (its variable access's cache is the one used).
  K_LOAD_VAR_ELEMENT,
  K_STORE_VAR_ELEMENT,  // the value stored lies below the scope
  // A local 2-D array's element by two local indices: the push of the local scope (a K_PUSH_CONST of -7,
  // which the form falls back to), the first index local's push and conversion, the row stride's push and
  // mul.i.i, the second index local's push and conversion, the add.i.i and the push or pop of the element.
  K_LOAD_ELEMENT_2D,
  K_STORE_ELEMENT_2D,  // the value stored lies below the scope
  // Two whole locals' pushes (a, b as K_PUSH_LOCAL for the first, which the form falls back to when either
  // is no real) and the add, sub or mul of the two v's after them.
  K_LOCAL_LOCAL_ARITH,
  // An int or real constant's push and its conversion to a v right after it (x: the constant; the conversion's
  // x.d: it as a real), as a real v.
  K_CONST_REAL,
  // A whole local's push (a, b as K_PUSH_LOCAL) or an argument's (as K_PUSH_ARGUMENT), which the form
  // falls back to when the operand or the v below it is no real, taken as the right operand by the add,
  // sub or mul of two v's right after it.
  K_LOCAL_ARITH,
  K_ARG_ARITH,
  // A whole built-in variable of self or other (a, b as K_PUSH_VAR, which it falls back to when there is no
  // such instance) whose getter only reads a float of the instance: x.i, the float's byte offset.
  K_PUSH_FLOAT_FIELD,
  // A whole store to a built-in variable of self or other (a, b, t1, t2 as K_POP_VAR, which it falls back
  // to for a value that is no number and when there is no such instance) whose setter is a plain store:
  // of a float (x.i, its byte offset) or of a coordinate of the position (x.s, the table entry).
  K_POP_FLOAT_FIELD,
  K_POP_POSITION,
  // A K_CALL_BUILTIN of one argument (a, b as such, which it falls back to when the argument is no real,
  // the built-in has no real form any more, or the call trace or the profiler is on) whose built-in had a
  // real form when decoded.
  K_CALL_REAL,
  // A 2-D array element of a local, an instance or the globals by two indices that are each a whole local
  // or a local plus a constant (K_LOCAL_PLUS_CONST): the push of the scope constant (x as K_PUSH_CONST,
  // which the form falls back to), the row's index, its conversion, the stride's push and mul.i.i, the
  // column's index, its conversion, the add.i.i and the push or pop of the element. a: the column index's
  // offset from this op, b: the access's (its variable access's cache is the one used). A K_LOAD_GRID whose
  // t2 is 2 or more starts a run of that many by the same two index locals on the same array, each after
  // the first added by the K_ADD_VV right after it: their sum is pushed at once.
  K_LOAD_GRID,
  K_STORE_GRID,  // the value stored lies below the scope
  // A K_BINARY and, or or xor of two bools (the parts of a condition).
  K_BOOL_BINARY,
  // Branch on argumentN <ordering> argumentM: the two K_PUSH_ARGUMENTs (the first's x.i: N, which the form
  // falls back to when either is no real), the K_CMP_VV and the bt or bf after them.
  K_ARG_CMP_ARG_BRANCH,
  // A whole push of a local whose value only an argument of the K_CALL_BUILTIN that takes it reads (a, b as
  // K_PUSH_LOCAL, which it falls back to for an array or a missing local): a marker of kind VM_KIND_LENT
  // naming the variable takes the value's place, and the call reads the variable through it uncopied.
  K_PUSH_LOCAL_LENT,
  // local += a local 2-D array's element by two local indices: a K_PUSH_LOCAL or K_PUSH_LOCAL_TEXT (a, b as
  // such, which it falls back to), a K_LOAD_ELEMENT_2D and its eight, an add and the pop into the same local.
  K_LOCAL_ADD_ELEMENT_2D,
  // Counted loops of one 2-D element statement, as K_LOOP_ADD_ELEMENT (the form falls back to its body's
  // own fused form): local += element (a K_LOCAL_ADD_ELEMENT_2D), and element = local op local (a
  // K_LOCAL_LOCAL_ARITH whose result the K_STORE_ELEMENT_2D after it stores).
  K_LOOP_ADD_ELEMENT_2D,
  K_LOOP_ARITH_TO_ELEMENT_2D,
  // A text constant's push (x.s, as K_PUSH_STRING, which it falls back to when the operand below is no
  // text) taken as the right operand by the K_COMPARE of texts right after it: compared where it lies.
  K_TEXT_CONST_COMPARE,
  // A K_CALL_BUILTIN (a, b, x as such, which it falls back to) of a built-in with a text form whose
  // result the whole store into a local right after it (a K_POP_LOCAL of a v) takes: the form writes it
  // into the local.
  K_CALL_TEXT_INTO,
  // `return argumentN` from a script call: a K_PUSH_ARGUMENT (x.i: N, which it falls back to) whose next
  // instruction returns the value with nothing else to release.
  K_RETURN_ARGUMENT,
  // Counted loops of one statement on an instance's or the global array by a local index, as
  // K_LOOP_ADD_ELEMENT (the form falls back to its body's first op): element = local (a K_PUSH_LOCAL and
  // the K_STORE_VAR_ELEMENT after it), and local += element (a K_PUSH_LOCAL or K_PUSH_LOCAL_TEXT, a
  // K_LOAD_VAR_ELEMENT and its three, an add and the pop into the same local).
  K_LOOP_TO_VAR_ELEMENT,
  K_LOOP_ADD_VAR_ELEMENT,
  // A scan `while (element < local) index += constant` on an instance's or the global array: a
  // K_LOAD_VAR_ELEMENT (as such, which it falls back to) whose element the whole push of a local, a K_CMP_VV
  // and a bt or bf test, the K_LOCAL_ADD_CONST of its index local and the b back to it.
  K_SCAN_VAR_ELEMENT,
  // A K_CALL_BUILTIN (a, b, x as such, which it falls back to) of a built-in with a text form whose
  // result the whole store into a variable of the lists right after it (a K_POP_VAR of a v) takes: the
  // form writes it into the variable's node.
  K_CALL_TEXT_INTO_VAR,
  // A whole push of a variable of the lists (a, b as K_PUSH_VAR, which it falls back to when the variable
  // is missing or holds no text), the push of a text constant and the K_COMPARE of texts right after it:
  // the variable's text compared where it lies with the constant where it lies.
  K_VAR_TEXT_CONST_COMPARE,
  // A whole push of a variable of the lists whose value only an argument of the read-only built-in call
  // that takes it reads, with only pushes and arithmetic between them (a, b as K_PUSH_VAR, or K_PUSH_GLOBAL
  // for the global scope, which it falls back to for an array or a missing variable): a lent marker naming
  // the node's value, as K_PUSH_LOCAL_LENT.
  K_PUSH_VAR_LENT,
  // A branch on (local op local) mod an int constant compared for equality with an int constant: a
  // K_LOCAL_LOCAL_ARITH (a, b as such, which the form falls back to), the K_CONST_MOD tested by the
  // K_CONST_CMP_BRANCH after it and the bt or bf; t1: 1 for an inequality, | 2 for a bt.
  K_LOCALS_MOD_BRANCH,
  // local += local op local: a K_PUSH_LOCAL or K_PUSH_LOCAL_TEXT (a, b as such, which the form falls back
  // to; t1: 1 for the text push), a K_LOCAL_LOCAL_ARITH and its two, the add and the pop into the same local.
  K_LOCAL_ADD_ARITH,
  // Fused forms on a whole K_PUSH_LOCAL (a, b as such, which they fall back to when a value is no real or
  // owns something): a comparison of the local with an int constant (a K_CONST_COMPARE after it) or with
  // another whole local (its push and a K_CMP_VV) giving the bool; t1: 1 when the K_BOOL_BINARY right
  // after takes it with the bool below.
  K_LOCAL_CMP_CONST,
  K_LOCAL_CMP_LOCAL,
  // The last x.i (2 or 3) arguments of the K_CALL_BUILTIN after them, each a whole push of a local,
  // placed at once before the call.
  K_CALL_LOCALS,
  // A counted loop whose body is a K_LOCALS_MOD_BRANCH that skips to the step and the K_LOCAL_ADD_ARITH it
  // guards, run with the step after them as one loop (as K_LOOP_ADD_LOCAL; the form falls back to the
  // K_LOCALS_MOD_BRANCH: a, b, t1 as such).
  K_LOOP_MOD_ADD,
  // A K_ARG_CMP_ARG_BRANCH (as such, which it falls back to) whose branch falls through to a
  // K_RETURN_ARGUMENT: when the branch is not taken the argument goes to the caller's result slot at once.
  K_ARG_TEST_RETURN,
  // Two K_PUSH_ARGUMENTs in a row (the first's x.i: N, which the form falls back to when either is no
  // real), as a call's arguments are pushed.
  K_PUSH_ARGUMENTS_TWO,
  // A K_PUSH_FLOAT_FIELD (as such, which it falls back to) whose real the K_CONST_CMP_BRANCH right after
  // it takes: the branch on the field compared with the int constant.
  K_FIELD_CMP_BRANCH,
  // A text constant's push (x.s, as K_PUSH_STRING, which it falls back to) and its conversion to a v (the
  // K_CONV after it, whose x.p holds the constant as a value kept with the program), taken as an argument
  // by a K_CALL_BUILTIN of a built-in that only reads it: a marker of kind VM_KIND_LENT to that value.
  K_PUSH_STRING_LENT,
  // A whole push of a variable of the lists that a later add appends to in place (a, b, cache as the
  // K_PUSH_VAR or, for the global scope, K_PUSH_GLOBAL it falls back to for a variable missing or holding
  // no text): a marker naming the node's value, as K_PUSH_LOCAL_TEXT.
  K_PUSH_VAR_TEXT,
  // The add (a K_BINARY or K_ADD_VV of a v, which it falls back to as a K_BINARY) of `variable += text`
  // after a K_PUSH_VAR_TEXT, before the whole store into the same variable.
  K_ADD_VAR_TEXT,
  // A K_CALL_LOCALS of three (as such, which it falls back to) whose K_CALL_BUILTIN has a three-real form:
  // with three real locals the form's real is pushed and the call is passed over.
  K_CALL_THREE_REALS,
  // The same for a K_CALL_BUILTIN of four arguments with a four-real form, the first pushed a real already
  // on the stack: the form's real takes its place.
  K_CALL_FOUR_REALS,
  // A K_DUP of one v (as such, which it falls back to for a value holding no text) before a
  // K_TEXT_CONST_COMPARE, as a switch tests its value against a case's text: the value is compared where it
  // lies, uncopied, and the truth pushed above it.
  K_DUP_TEXT_CONST_COMPARE,
  // A K_DUP_TEXT_CONST_COMPARE of `==` whose K_BT follows its comparison, as a switch tests a case's text:
  // consecutive ones run as one chain of tests on the value's text, each counted as its branch.
  K_TEXT_CASE_BRANCH,
  // A K_PUSH_LOCAL of an element by an int index (as such, which it falls back to for an element holding
  // no text) whose value only a chain of K_TEXT_CASE_BRANCH ending at a K_B reads: the element's text is
  // tested where it lies and a real stands for it on the stack until the switch drops it.
  K_PUSH_ELEMENT_CASES,
  // A K_B (as such, which it falls back to when the value owns a block) onto a K_POPZ that drops no text
  // (t1: its type), as a switch's break leaves it: the branch and the drop at once, on to the op after it.
  K_B_POPZ,
  // A whole local's push (a, b as K_PUSH_LOCAL, which it falls back to when the local is no real), the
  // K_CONST_MOD after it (op[1].x.i: the constant) and the K_CONV_V_I of the result, as an index of an
  // element is computed: the int pushed at once. With t2 1 the K_CONST_MOD's v is left instead, for
  // whatever takes it (a switch's case tests, a call's argument, an operation).
  K_LOCAL_MOD_INDEX,
  // A real constant's push (x as K_PUSH_CONST, which it falls back to when the value below is no real) with
  // the add, sub, mul or div (t2: its opcode; a divisor never near 0) of the K_BINARY that takes it and the v below.
  K_CONST_REAL_ARITH,
  // A K_PUSH_ARGUMENT (x.i: N, as such, which it falls back to when either argument is no real) whose value
  // the K_ARG_ARITH right after it takes as its left operand: the run of operations begins at once.
  K_PUSH_ARGUMENT_ARITH,
  // A lent push of a local (t2: 1) or of a variable of the lists (t2: 0), as the K_PUSH_LOCAL_LENT or
  // K_PUSH_VAR_LENT it falls back to (while the call trace or the profiler is on too), whose value the
  // K_CALL_BUILTIN of one argument after it measures (a built-in marked as giving its first row's length):
  // the length read from the array itself. A K_CMP_VV and the bt or bf after the call take it at once, and
  // so does a K_CONV_V_I as an index; an append to the same local within its first row's room is stored.
  // With t2 & 2 it is the test of a loop of one summing body (see loopToLength), of this span; with t2 & 4
  // the conversion and the indexed store into the same local (an append) follow the call. With t2 & 8 the call
  // is of two arguments to a built-in marked as giving a row's length, the row's index lent by the push right
  // before: that row's length is read from the array and the index dropped (a K_CMP_VV and the bt or bf
  // after the call take it at once).
  K_ARRAY_LENGTH,
  // A whole push of a local (a, b as K_PUSH_LOCAL, which the form falls back to) whose id the K_CONV_V_I
  // after it gives the whole read or store through it right after that (a K_PUSH_VAR or K_POP_VAR whose
  // target is popped): `o.x` and `o.x = value` with o a local. The read takes a real variable of the lists
  // (t1 0) or a built-in that is a float of the instance (t1 1, x.i its byte offset); the store a real v
  // over a variable of the lists that holds nothing to release. Both only for the instance the
  // interpreter kept for the id and the variable at the position the access's cache holds.
  K_LOCAL_ID_PUSH_VAR,
  K_LOCAL_ID_POP_VAR,
  // A K_CALL_SCRIPT (as such, which it falls back to) whose target found a callee of a form
  // (VMCallTarget::steps): the call's value computed at once. Made by the call when it finds its target,
  // never by the decoder.
  K_CALL_FORM,
  // `local = local`: a whole local's push (a, b as K_PUSH_LOCAL, which it falls back to when either local
  // owns a block or is not found yet) and the whole pop of a v into a local right after it: the value's
  // words are stored as the pop stores what the push left.
  K_LOCAL_COPY,
  // `local = -local`: a whole local's push (a, b as K_PUSH_LOCAL, which it falls back to when the local is
  // no real or not found yet), the negation of the v and the whole pop into the same local: the real is
  // negated where it lies, its words kept, as the pop stores what the negation left.
  K_LOCAL_NEGATE,
  // A K_CALL_BUILTIN (a, b, x as such, which it falls back to when the built-in has no form for reals any
  // more or its form declines, an argument is no real and the form takes reals only, or the call trace or
  // the profiler is on) of two arguments whose built-in had a form for reals when decoded, or of one or two
  // whose form reads any kind: the form's real put in the result's slot at once, the arguments the stack
  // owns released.
  K_CALL_REALS_FORM,
  // A counted loop whose body is a K_LOCAL_ADD_ARITH (a, b, t1 as such, which the form falls back to) right
  // before the step: run with the step after it as one loop (as K_LOOP_ADD_LOCAL).
  K_LOOP_ADD_ARITH,
  // An argument's push (x as K_PUSH_ARGUMENT, which it falls back to when the argument owns a block) and
  // the whole push of a local right after it (the K_PUSH_LOCAL kept, which the argument's push then runs
  // into): both pushed at once where the local is found and owns nothing either, as the arguments of
  // f(local, argument1) are pushed.
  K_PUSH_ARGUMENT_LOCAL,
  // Two K_CONST_REALs in a row (x as the first's, which the form falls back to), as a call's constant
  // arguments are pushed: both pushed at once.
  K_CONST_REALS_TWO,
  // The local scope's push (x as K_PUSH_CONST, which the form falls back to), the int constant index's push
  // (a: the index, of the first row) and the K_PUSH_LOCAL of that element (b: its slot), as `p[0]` is read:
  // the element of the local's array pushed at once, an array element as one more reference to its record.
  K_LOAD_CONST_ELEMENT,
  // `local = argumentN`: an argument's whole push (x as K_PUSH_ARGUMENT, which the form falls back to when the
  // argument holds a text or the local owns a block or cannot be added at once) and the whole pop of a v into
  // a local right after it: the value stored as the pop stores what the push left, an array as one more
  // reference to its record.
  K_ARGUMENT_TO_LOCAL,
  // Two K_LOAD_CONST_ELEMENTs (the first's fields as such, which the form falls back to when either element
  // is no real) and the K_CMP_VV right after them, as `p[0] < q[0]` is compared: the truth pushed at once.
  K_CONST_ELEMENTS_COMPARE,
  // `argument[k]` with an int constant k of 0 to 15: the push of the scope (self, other or a globalvar
  // name; x as K_PUSH_CONST, which the form falls back to when k is not below the argument count, the slot
  // owns a block or there is no instance of the scope), the push of k and the K_PUSH_VAR of `argument`
  // after them: the slot pushed whole at once, as argumentk is.
  K_PUSH_ARGUMENT_AT,
  // `argument_count` read whole (a, b as K_PUSH_VAR, which it falls back to when there is no instance of
  // the scope): the count of the running code's argument window.
  K_PUSH_ARGUMENT_COUNT,
  // A K_ARGUMENT_TO_LOCAL marked VM_ARGUMENT_ALIASED (its fields as such): the local's cache entry pointed at
  // the argument's slot, no local added (see code_decode::MarkAliasedLocals).
  K_ARGUMENT_ALIAS,
  // A K_CALL_BUILTIN (a, b, x as such, which it falls back to) of the built-in that runs a script by index
  // (Code_Function_RunsScriptByIndex), of 1 to 16 arguments, none of them lent: while the index is a real
  // that rounds to a script the interpreter runs, and nothing watches or reports calls apart (the call
  // trace, the profiler, breakpoints, a step, an error hook, the debugger evaluating, the limit of nested
  // executions), the script is entered as a script call of this loop with the arguments after the index,
  // its frame marked as one that the call-stack walkers end at and that counts as a nested execution.
  // op->cache->owner: the op's VMIndexCalls, the targets of the scripts it ran last.
  K_CALL_SCRIPT_INDEX,
  // Three K_CONST_ELEMENTS_COMPAREs in a row (the first's fields as such, which the form falls back to when
  // any of the six elements is no real) and the two K_BOOL_BINARYs right after them, as
  // `p[0] < q[0] || (p[0] == q[0] && p[1] < q[1])` orders two records: the second logic op taken on the
  // last two truths, the first on the first truth and that, and only the result pushed. With t2's
  // VM_LOGIC_CONVERTED the conversion of the truth to a v right after them is made too, as a script returns
  // the truth; with its VM_LOGIC_ORDERS the ops are that very ordering of two locals' records.
  K_CONST_ELEMENTS_LOGIC,
  // Two K_LOAD_ELEMENTs in a row of one local's array (the first's fields as such, which the form falls back
  // to when either element is no array or no branch of the first row) whose values the K_CALL_SCRIPT right
  // after them takes as arguments, as `f(a[q], a[p])` passes two records: both pushed at once, one more
  // reference each to its record.
  K_LOAD_ELEMENTS_TWO,
  // A K_CALL_SCRIPT (as such, which it falls back to) whose target found a callee that reads its arguments
  // where the call pushed them (see Machine::findTarget): while they are reals, no placement.
  K_CALL_IN_PLACE,
  // A K_CALL_BUILTIN (a, b, x as such, which it falls back to) of the built-in that reads self's variable
  // by name (b 1) or writes it (b 2) (Code_Function_SetSelfByName): while nobody traces or profiles calls,
  // a text name of a user variable that self's list holds, a real to read or a real written over a value
  // that owns nothing, done at once as the built-in does it (see callByName).
  K_CALL_BY_NAME,
  // A K_LOAD_CONST_ELEMENT (as such, which it falls back to) whose element only the K_CALL_BY_NAME right
  // after it reads, as its name: where the element is a text, the call's common case done at once on it,
  // without the element's push (see callByElementName).
  K_CALL_BY_ELEMENT_NAME,
  // A K_CONST_REAL (as such, which it falls back to at depth 0) whose conversion the K_RET of a v with
  // nothing to release follows, as a script returns a constant: the real stored in the caller's result
  // slot at once.
  K_RETURN_REAL,
  // A K_BOOL_BINARY (as such; the debugger runs it and the K_BF after it apart) whose truth only the K_BF
  // right after it takes: the branch taken on the two truths without the push between.
  K_BOOL_BRANCH,
  // A K_PUSH_ARGUMENT_COUNT (as such, which it falls back to) whose count only the K_CONST_COMPARE right
  // after it reads, as `argument_count > 1`: the truth pushed at once.
  K_ARGUMENT_COUNT_COMPARE,
  // A K_PUSH_ARGUMENT_AT (as such, which it falls back to when the slot holds no real) whose value only the
  // K_CONST_COMPARE right after it reads, as `argument[1] > 3`: the truth pushed at once.
  K_ARGUMENT_AT_COMPARE,
  // `argumentN[k]` with an int constant k of the first row: the push of the scope (self, other or a globalvar
  // name; x as K_PUSH_CONST, which the form falls back to when there is no instance of the scope, the slot
  // holds no plain array or the element owns something), the push of k and the indexed K_PUSH_VAR of
  // argumentN after them. a: k, b: N. The element pushed at once, as the general read copies it.
  K_LOAD_ARGUMENT_ELEMENT,
  // Three comparisons of two K_LOAD_ARGUMENT_ELEMENTs each (the K_CMP_VV after each pair) and the two
  // K_BOOL_BINARYs right after them, as K_CONST_ELEMENTS_LOGIC combines those of locals' elements (the same
  // layout and t2; the first read's fields as such, which the form falls back to when any of the six elements
  // is no real), as `argument0[0] < argument1[0] || (argument0[0] == argument1[0] && argument0[1] <
  // argument1[1])` orders two records.
  K_ARGUMENT_ELEMENTS_LOGIC,
  // `argumentN[i]` with a local i: the push of the scope (self, other or a globalvar name; x as K_PUSH_CONST,
  // which the form falls back to when there is no instance of the scope, the local holds no real, the index
  // is past the first row or its element, the slot holds no plain array or the element owns something), the
  // push of i, its conversion and the indexed K_PUSH_VAR of argumentN after them. a: i's slot, b: N. The
  // element pushed at once, as the general read copies it.
  K_LOAD_ARGUMENT_AT_LOCAL,
  // A K_CALL_BUILTIN (a, b, x as such) whose result only the K_POPZ of a v right after it drops, as a
  // built-in called as a statement: the call made and its result released at once, the drop passed over.
  K_CALL_BUILTIN_DROPPED,
  // A whole local's push (a, b as K_PUSH_LOCAL, or as K_PUSH_LOCAL_TEXT with t1 1, which it falls back to when
  // the local is no real or the instance is missing), the K_PUSH_FLOAT_FIELD after it, the add of the two and
  // the pop back into the local, as `s += x`: the field added into the local in one step.
  K_LOCAL_ADD_FIELD,
  // A whole push of a local (a, b as K_PUSH_LOCAL, or as K_PUSH_LOCAL_LENT with t2 & 1, which it falls back
  // to), then the whole push of another local or a text constant's lent push and its conversion (t2 & 2),
  // and the K_CALL_REALS_FORM of two arguments that takes both, with nothing flagged after it and no branch
  // landing among them, as `ds_map_find_value(m, key)` or `string_pos(" ", t)`: both values read where they
  // lie by the form, its real pushed at once.
  K_CALL_FORM_OF_LOCAL,
  // The same two whole pushes of locals (t2 & 1 as such) before a K_CALL_BUILTIN of three arguments whose
  // built-in had a form for reals reading any kind when decoded, or a K_CALL_BUILTIN_DROPPED of one (t2 & 4),
  // the third argument the value below them, as `ds_map_replace(m, key, value)`: the three read where they
  // lie by the form, its real put in the third's slot (or dropped with the K_POPZ after the call).
  K_CALL_FORM_OVER_VALUE,
  // A counted loop whose body is `local += argumentN[i]`: a whole local's push (a, b as K_PUSH_LOCAL, or as
  // K_PUSH_LOCAL_TEXT when the add is a K_ADD_TEXT, which it falls back to), the K_LOAD_ARGUMENT_AT_LOCAL and
  // its three, the add and the pop into the same local, right before the step: run with the step after it as
  // one loop (as K_LOOP_ADD_VAR_ELEMENT).
  K_LOOP_ADD_ARGUMENT_ELEMENT,
  // A K_LOAD_ARGUMENT_AT_LOCAL (its fields as such, which it falls back to when the element or the local is
  // no real) whose element the K_CMP_VV right after a whole local's push (a K_PUSH_LOCAL) compares with that
  // local, for the bt or bf after it, as `if (argument0[i] > m)`: the branch taken on the two reals at once.
  K_ARGUMENT_ELEMENT_BRANCH,
  // A K_ARRAY_LENGTH of the first row (of none of its marks) whose push is a lent K_PUSH_ARGUMENT (x as such,
  // t2 0, which it falls back to, copying a text, when the argument holds no array, or the call trace or the
  // profiler is on): the length read from the argument's array, tested at once by a K_CMP_VV and the bt or bf
  // after the call, or pushed.
  K_ARGUMENT_LENGTH,
  // A K_LOAD_ARGUMENT_AT_LOCAL (its fields as such, which it falls back to when the local is not found yet or
  // holds something to release) whose element the whole pop of a v into a local right after it stores, as
  // `m = argument0[i]`: the element stored as the pop stores what the read left.
  K_ARGUMENT_ELEMENT_TO_LOCAL,
  // `variable op= constant` on a variable of the lists of self or other: a whole K_PUSH_VAR (a, b as such,
  // which the form falls back to when the variable is missing or holds no real), the K_CONST_ADD, _SUB,
  // _MUL or _REAL_ARITH after it whose result the whole K_POP_VAR into the same variable takes: the real
  // stepped where it lies, the three passed over.
  K_VAR_STEP,
  // `a = a op b` or `b = a op b` on two variables of the lists of self or other: the two whole K_PUSH_VARs
  // (the first's a, b as such, which the form falls back to when either is missing or holds no real), the
  // K_ADD_VV or the K_BINARY add, sub or mul of two v's after them whose result the whole K_POP_VAR into
  // one of the two takes: the real stored where it lies, the four passed over.
  K_VAR_ARITH_VAR,
  // `x += v` on a coordinate of the position of self or other: a K_PUSH_FLOAT_FIELD (as such, which the form
  // falls back to when there is no such instance or the variable is missing or holds no real), the whole
  // K_PUSH_VAR of a variable of the lists of self or other, the K_ADD_VV after them and the K_POP_POSITION of
  // the same instance that takes the sum: the coordinate stored as its setter stores it, the four passed over.
  K_FIELD_ADD_VAR,
  // A K_POP_LOCAL of a v (a, b as such, which it falls back to when the value or the local's value is no
  // real) that a script's or a built-in's call leaves its result to, and the K_LOCAL_CMP_BRANCH
  // on the same local right after it (no branch landing on it), as `st = f(); if (st == c)`: the real stored
  // and tested in one step.
  K_POP_LOCAL_CMP_BRANCH,
  // A K_CALL_SCRIPT (as such; it falls back to the K_CALL_IN_PLACE its callee takes too) whose callee
  // computes a real from real arguments alone (see computesRealCallee): the value computed without a frame
  // where the whole call would find room at once and every value it reads is a real. Made by the call when it
  // finds its target, never by the decoder.
  K_CALL_OF_REALS,
  // A K_POP_LOCAL_CMP_BRANCH whose test is an equality (`st = f(); if (st == c)`): the operator decided when
  // it was made, the test that of == alone.
  K_POP_LOCAL_EQ_BRANCH,
  // A K_PUSH_CONST of the local scope (as such, which it falls back to) that the K_PUSH_ELEMENT_CASES after
  // the K_LOCAL_MOD_INDEX right after it drops as its target, no branch landing between them, as
  // `switch (names[i mod 5])` tests an element: the index computed and the element's text tested at once,
  // the real that stands for the element pushed.
  K_MOD_ELEMENT_CASES,
  // A K_CALL_SCRIPT of one argument (as such) whose callee reads that argument only through pushes and
  // built-ins of reals and calls no script (see readsArgumentsInPlace): a local's text or the text element of a
  // local's array pushed right before it is lent (a VM_KIND_LENT marker), and the callee reads that text in
  // the argument's slot, where the call pushed it, with nothing to release at the return. Any other argument
  // takes the K_CALL_IN_PLACE. Made by the call when it finds its target, never by the decoder.
  K_CALL_LENT_TEXT,
  // K_LOCAL_CMP_LOCAL_BRANCH whose operator (<, <=, >=, > in that order) the decoder decided: its t2 keeps
  // it, the label tests that operator alone.
  K_LOCAL_LT_LOCAL_BRANCH,
  K_LOCAL_LE_LOCAL_BRANCH,
  K_LOCAL_GE_LOCAL_BRANCH,
  K_LOCAL_GT_LOCAL_BRANCH,
  // `x += argumentN` on a coordinate of the position of self or other: a K_PUSH_FLOAT_FIELD (as such, which the
  // form falls back to when there is no such instance or the argument holds no real), the K_ARG_ARITH of the
  // argument, the K_ADD_VV after them and the K_POP_POSITION of the same instance that takes the sum: the
  // coordinate stored as its setter stores it, the four passed over.
  K_FIELD_ADD_ARG,
  // A K_PUSH_FLOAT_FIELD (as such, which it falls back to at depth 0 and when there is no such instance) whose
  // real the K_RET of a v with nothing to release right after it returns, as a script returns `x`: the real
  // stored in the caller's result slot at once.
  K_RETURN_FIELD,
  // A K_CALL_FORM_OF_LOCAL (its fields as such, which it falls back to) whose call the K_CONV_V_B and the bt or
  // bf right after it take (no branch landing on them), as `if (ds_map_exists(m, key))`: the branch taken on
  // the truth of the form's real at once, nothing pushed.
  K_CALL_FORM_OF_LOCAL_BRANCH,
  // A K_ARGUMENT_COUNT_COMPARE marked VM_TESTS_GUARDED_ABOVE or VM_TESTS_GUARDED_EQUAL (its fields as such,
  // which it falls back to) whose argument's index is at least the count's constant k, as
  // `argument_count > 1 && argument[1] > 3`: the argument found below the count makes the count's test true,
  // so that only the argument's is made, by its one operator.
  K_ARGUMENT_ABOVE_GUARDED,
  K_ARGUMENT_EQUAL_GUARDED,
  K_COUNT
};
inline constexpr int32_t kLengthLoopBodySpan = 7;
// The marks of a K_CONST_ELEMENTS_LOGIC's t2: the conversion after the logic ops made in the same step, and
// the ops a plain ordering of two locals' records (see K_CONST_ELEMENTS_LOGIC).
inline constexpr uint8_t VM_LOGIC_CONVERTED = 1;
inline constexpr uint8_t VM_LOGIC_ORDERS = 2;
// The t2 of a K_CALL_REALS_FORM marked VM_FLAG_TESTED that is the test of a loop of two built-ins' forms
// (see loopOfForms): `for (; counter < measure(list); counter += constant) sum += read(list, counter)`.
inline constexpr uint8_t VM_FORM_LOOP = 1;
// Where such a loop's step lies after the first op of its body.
inline constexpr int32_t kFormLoopStep = 6;
// The marks of a K_LOAD_ELEMENT's t2: the comparison and branch, or the store, it runs with (see K_LOAD_ELEMENT).
inline constexpr uint8_t VM_ELEMENTS_COMPARED = 1;
inline constexpr uint8_t VM_ELEMENT_COPIED = 2;
// The t2 of a K_ARGUMENT_COUNT_COMPARE is 0 or one of these marks. The t2 of one whose truth and that of the K_ARGUMENT_AT_COMPARE right after its
// comparison the K_BOOL_BRANCH after that joins, as `argument_count > 1 && argument[1] > 3` tests an
// argument that may be missing: both tests and the branch made in one step where the argument is a real
// below the count.
inline constexpr uint8_t VM_TESTS_JOINED = 1;
// Such a join where the count's test is `argument_count > k` and the join an and: the count's test made on
// the ints.
inline constexpr uint8_t VM_TESTS_GUARDED = 2;
// Such a join whose argument's test is `argument[k] > c`, or `argument[k] == c`: the operator decided.
inline constexpr uint8_t VM_TESTS_GUARDED_ABOVE = 3;
inline constexpr uint8_t VM_TESTS_GUARDED_EQUAL = 4;
// The marks of a K_CALL_BY_ELEMENT_NAME's t2: the variable it reads stepped by the constant's arithmetic
// after the read and written back by the same name, the set's result dropped (see steppedByName); or the
// variable read added into the local that the K_ADD_TEXT of a v and the K_POP_LOCAL after the call store
// (see callByElementName).
inline constexpr uint8_t VM_NAME_STEPPED = 1;
inline constexpr uint8_t VM_NAME_ADDED = 2;

inline constexpr uint8_t VM_FLAG_INDEX = 1;         // an array index is popped
inline constexpr uint8_t VM_FLAG_TARGET_POPPED = 2;  // the target is popped
// A local's access whose popped target the decoder proved to be the constant local scope: the
// target's slot is popped and not read.
inline constexpr uint8_t VM_FLAG_TARGET_SKIPPED = 4;
// A K_RETURN_ARGUMENT, K_ADD_VV or K_CALL_REALS_FORM whose next instruction returns the value it leaves,
// with nothing else to release.
inline constexpr uint8_t VM_FLAG_RETURNS = 8;
// The same bit on a K_PUSH_LOCAL of an element by a constant index (the third op of a K_LOAD_CONST_ELEMENT)
// or by a local index (the fourth of a K_LOAD_ELEMENT)
// that only an argument of the K_CALL_BUILTIN after it reads, with nothing between that can store or call:
// the form lends an element holding a text (a marker of kind VM_KIND_LENT naming it), as K_PUSH_LOCAL_LENT
// lends a whole local; the push itself copies it as ever.
inline constexpr uint8_t VM_FLAG_LENT_ELEMENT = 8;
// A K_CONST_ADD, _SUB, _MUL, _MOD or _REAL_ARITH whose result the K_CONST_CMP_BRANCH right after it takes; or
// a K_CALL_REALS_FORM whose real the K_CMP_VV with the value below its arguments and the bt or bf right after
// it take.
inline constexpr uint8_t VM_FLAG_TESTED = 16;
// The same bit on a K_ADD_VV or K_BINARY of a v that ends a run of operand forms (K_ARG_ARITH, K_LOCAL_ARITH):
// its real result goes into the local that the plain K_POP_LOCAL of a v right after it names.
inline constexpr uint8_t VM_FLAG_INTO_LOCAL = 16;
// A K_ADD_VV, a K_BINARY of a v, or a K_CONST_ADD, _SUB, _MUL, _MOD or _REAL_ARITH, whose real result the whole store of a variable of
// the lists right after it (a K_POP_VAR of a v) takes; or a K_ADD_VV or K_BINARY of a v whose real the K_POP_POSITION
// of a v right after it takes.
inline constexpr uint8_t VM_FLAG_INTO_VAR = 32;
// A K_CONST_ADD, _SUB, _MUL, _MOD or _REAL_ARITH whose real result the K_ADD_TEXT after its operation
// (`local +=` it) takes; or a K_CALL_REALS_FORM whose real the K_ADD_TEXT of a v and the K_POP_LOCAL right
// after it take.
inline constexpr uint8_t VM_FLAG_ADDED_TO_LOCAL = 64;
// A K_CALL_REALS_FORM whose real the K_POPZ of a v right after it drops.
inline constexpr uint8_t VM_FLAG_DROPPED = 32;
// The flags of a K_CALL_REALS_FORM that name what takes its real: one of them at most.
inline constexpr uint8_t VM_FORM_TAKEN = VM_FLAG_RETURNS | VM_FLAG_TESTED | VM_FLAG_DROPPED | VM_FLAG_ADDED_TO_LOCAL;
// A K_CONST_ADD, _SUB, _MUL, _MOD or _REAL_ARITH whose real result the K_CONST_ADD or K_CONST_SUB right after
// its operation takes (`x * 0.5 + 1`).
inline constexpr uint8_t VM_FLAG_CHAINED = 128;

// The t1 of a K_FIELD_CMP_BRANCH: its test, the field against the int constant c with the tolerance e.
inline constexpr uint8_t VM_FIELD_TEST_ANY = 0;    // the comparison's opcode, the branch's sense
inline constexpr uint8_t VM_FIELD_TEST_ABOVE = 1;  // a bf after field > c: jumps unless field - c > e
inline constexpr uint8_t VM_FIELD_TEST_BELOW = 2;  // a bf after field < c: jumps unless field - c < -e

struct VMVarCache;

struct VMOp {
  uint8_t kind;
  uint8_t t1;
  uint8_t t2;
  uint8_t flags;
  int32_t a;
  int32_t b;
  int32_t pc;  // byte offset of the instruction word
  union {
    double d;
    int64_t l;
    int32_t i;
    float f;
    const char* s;
    const void* p;
    uint64_t bits;
  } x;
  // What the op's variable access found last (its entry of the program's variables), reached without
  // the program; the op takes 32 bytes, so that an op's index is a shift away from its address.
  VMVarCache* cache;
};
static_assert(sizeof(VMOp) == 32);

// The x of a K_PUSH_ARGUMENT of argumentN: N, and above it the byte offset of slot N from the start of
// the slots' block (SArgumentSlots, whose slots follow a 16-byte head), which a read adds to the block's
// address at once.
inline constexpr uint64_t argumentSlotWord(int32_t n) {
  return static_cast<uint32_t>(n) | static_cast<uint64_t>(16 + 16 * static_cast<uint32_t>(n)) << 32;
}

// The most operations a script call's form of its callee takes (see VMCallTarget).
inline constexpr int32_t VM_FORM_STEPS = 7;

// What a script call makes ready for its callee: nothing (no locals, no cache), its frame's own list of
// locals and a cache of one slot (the callee of one or two locals), or its list and a larger cache.
inline constexpr uint8_t VM_PREPARE_NONE = 0;
inline constexpr uint8_t VM_PREPARE_ONE_SLOT = 1;
inline constexpr uint8_t VM_PREPARE_ANY = 2;

// What a script call found for its script: the code and its decoded form, valid while no buffer has
// been forgotten since (generation: the interpreter's count of forgotten buffers then, never 0). Until
// the call finds it, and from when a buffer is forgotten, stackBytes is INT64_MAX: the call's room test
// then fails, and its slow way looks again.
struct VMCallTarget {
  uint64_t generation;
  CCode* code;
  struct VMProgram* program;
  int64_t stackBytes;  // the program's stackNeed, in bytes of slots
  const struct VMOp* ops;  // the program's
  int64_t resultBytes;     // from the call's top slot to its result slot (its last argument's)
  int64_t baseBytes;       // from the call's top slot to the callee's base (its cache below the result slot)
  int32_t cacheSlots;      // the program's
  uint8_t prepare;         // what the call makes ready for the callee (VM_PREPARE_...)
  // A callee whose whole code returns a run of adds, subs and muls of the call's arguments (see
  // Machine::findTarget): steps operations, the left operand argument formArgs[0], the
  // right one of operation k formArgs[k + 1], its opcode formOps[k]. 0 steps: no such form.
  uint8_t steps;
  uint8_t formArgs[VM_FORM_STEPS + 1];
  uint8_t formOps[VM_FORM_STEPS];
  bool formAdds;  // every operation of the form an add
  // For a call that leaves its arguments where it pushed them (K_CALL_IN_PLACE): from its top slot to its
  // middle argument's and to the callee's base (below the slot of the arguments' words, and the cache),
  // and the room the call needs below its top, the callee's stack with it (INT64_MAX while stackBytes is,
  // so that the call finds its target again).
  int32_t middleBytes;
  int64_t inPlaceBaseBytes;
  int64_t inPlaceNeedBytes;
  int32_t inPlaceWords[4];  // the words of its arguments' slots (SArgumentSlots), in their order
  // For a call of two arguments whose callee's whole code orders two records, each an argument aliased to a
  // local (see ordersOfCallee): VM_ORDERS_FORM, with which argument each of the records is; 0 otherwise.
  uint8_t orders;
  // For a call of two arguments or more whose callee's whole code orders the first two by their fields read
  // through the arguments: the marks of orders, with VM_ORDERS_OTHER where it reads other's; 0 otherwise.
  uint8_t fieldOrders;
  // For an ordering form: the row length each record needs for the columns its comparisons read (the left
  // one's, the right one's).
  int16_t orderReach[2];
};
// Two cache lines, stepped over by a shift where a call site holds several (VMIndexCalls).
static_assert(sizeof(VMCallTarget) == 128);
// The marks of a VMCallTarget's orders: the form found, the left record argument1 (else argument0), the right
// record argument1.
inline constexpr uint8_t VM_ORDERS_FORM = 1;
inline constexpr uint8_t VM_ORDERS_LEFT_SECOND = 2;
inline constexpr uint8_t VM_ORDERS_RIGHT_SECOND = 4;
// The mark of fieldOrders for a callee that reads other's arguments (else self's).
inline constexpr uint8_t VM_ORDERS_OTHER = 8;

// What a K_CALL_SCRIPT_INDEX found for the last scripts it ran (one call site often runs several, as a
// state machine does): index[k] the script of targets[k] (-1: none), valid while its generation stays,
// and reals[k] the bits of index[k] as a real, which the index a call passes matches without a
// conversion (no two entries hold one index). next: the entry the next script found replaces.
inline constexpr int32_t VM_INDEX_TARGETS = 4;
struct VMIndexCalls {
  int32_t index[VM_INDEX_TARGETS];
  uint64_t reals[VM_INDEX_TARGETS];
  uint32_t next;
  VMCallTarget targets[VM_INDEX_TARGETS];
};

// What a variable access found last: the node of the variable in the list of owner (the instance, or
// null for the global list) under a target, valid while the lists' change count is still `changes`; and
// its position in that list, where the next instance made by the same code most likely holds it too.
struct VMVarCache {
  const void* owner;
  struct SVariableNode* node;
  uint64_t changes;  // 0: nothing found yet
  int32_t target;
  int32_t position;  // a hint, any value; -1 for a node of the globals
  bool global;       // the node is the global list's, the same whichever instance runs the access
};

// The decoded form of one bytecode buffer, made at its first run and kept with the buffer.
// The steps of a callee that computes a real from real arguments alone (see computesRealCallee), on an array
// of reals that holds its arguments, its locals, the values its stack holds at each depth and its constants:
// each step computes an operation, a comparison, a move or a built-in's form of some of them into one, branches
// forward to a step or returns one.
struct VMRealStep {
  uint8_t code;     // what the step does (the codes of Code_Interpreter_RealCallee.cpp)
  uint8_t count;    // the values a form takes
  uint8_t into;     // the reals the step reads and the one it writes
  uint8_t left;
  uint8_t right;
  uint8_t third;
  int16_t to;       // a branch's step
  int32_t index;    // the comparison's opcode or the built-in
};
inline constexpr int32_t VM_REAL_STEPS = 48;
inline constexpr int32_t VM_REAL_CONSTANTS = 8;
struct VMRealPlan {
  int32_t count = 0;
  int32_t arguments = 0;  // one more than the highest argument read
  int32_t branches = 0;   // the most branches a run takes (all go forward)
  int32_t constants = 0;
  double constant[VM_REAL_CONSTANTS] = {};
  VMRealStep steps[VM_REAL_STEPS];
};

struct VMProgram {
  VMOp* ops = nullptr;          // count instructions, then the end marker
  int32_t count = 0;
  int32_t* opAtWord = nullptr;  // per code word: the op it starts, -1 for an operand word
  int32_t words = 0;
  int32_t maxSlots = 0;         // the deepest the code's own stack gets, in slots
  int32_t localCount = 0;       // local variables addressed by slot
  int32_t cacheSlots = 0;       // stack slots the cache of local nodes takes: (localCount + 1) / 2
  int32_t stackNeed = 0;        // free slots a call of the code must find: cache, stack, result and 8
  uint8_t* cleanups = nullptr;  // type lists (bottom first, ended by 0xFF) of stacks to release
  int32_t cleanupSize = 0;
  int32_t* entryState = nullptr;  // per op: its stack on entry, as a cleanup record; -1 unreached
  VMCallTarget* calls = nullptr;  // per script call op (its x.i), what it last found
  VMVarCache* variables = nullptr;  // per op, the node its variable access last found
  int32_t callCount = 0;
  VMIndexCalls* indexCalls = nullptr;  // per K_CALL_SCRIPT_INDEX, the scripts it ran last
  VMProgram* nextFound = nullptr;  // the interpreter's list of programs whose calls found their targets
  bool found = false;              // on that list
  bool changesSelf = false;     // a `with` in the code: self and other change while it runs
  bool selfVariables = false;   // a whole push or pop of a variable of self's list in the code
  bool refused = false;
  char* why = nullptr;          // the reason a buffer was refused
  SValue* lentTexts = nullptr;  // the text constants lent to built-ins, as values that own nothing
  // The steps a call computes the code's real by where it is such a callee, made on the first call that asks
  // (realPlanAsked); gone once the code is unfused, so that such calls run it from then on.
  VMRealPlan* realPlan = nullptr;
  bool realPlanAsked = false;
};

// The program whose decoded instructions begin at ops (its VMProgram::ops), kept just before them.
inline VMProgram* VM_ProgramOfOps(const VMOp* ops) {
  VMProgram* program;
  std::memcpy(&program, reinterpret_cast<const uint8_t*>(ops) - sizeof program, sizeof program);
  return program;
}

// Checks and decodes a buffer's words (the buffer's breakpoints must be disarmed); a refused buffer
// gives a program marked refused, with the reason in *why.
VMProgram* VM_DecodeWords(VMBuffer* buffer, const char** why);
// The decoded form kept with a buffer, made on first use; null when the buffer was refused, with
// the reason in *why.
VMProgram* VM_Decode(VMBuffer* buffer, const char** why);
// The kind of the single instruction a fused form starts with (the kind itself for any other form).
uint8_t VM_UnfusedKind(const VMOp* op);
// Puts the fused four-instruction forms back to their single instructions (before a breakpoint is
// armed in the code, so that no fused form runs past one).
void VM_Unfuse(VMProgram* program);
// Frees a decoded form.
void VM_FreeProgram(VMProgram* program);
// Appends moreLength bytes of text to the string value of a variable in place, growing its block by
// half again when it is full. The block remembers the length an append left, so that building a text
// piece by piece costs the new piece, not a measure or a copy of the whole.
void VM_AppendText(SValue* variable, const char* more, size_t moreLength);
// The same for a sum the stack owns, which most often starts as a short copy: a block too small for it
// first grows within its slot where the slot has the room.
void VM_AppendToSum(SValue* sum, const char* more, size_t moreLength);
// The messages of K_ERROR instructions.
const char* VM_ErrorMessage(int32_t index);

// Out-of-line handlers. Each works on the stack top sp (slots) and gives the new top; on an error it
// calls VM_Error and sets *failed.
VMSlot* VM_DoBinary(uint32_t opcode, uint32_t right, uint32_t left, VMSlot* sp, VMExecContext* context, bool* failed);
// mod (VM_MOD) or div (VM_REM) of two reals as VM_DoBinary computes them; false, with nothing computed,
// for a divisor it refuses with its error.
bool VM_RealModOrDiv(uint32_t opcode, double left, double right, double* r);
VMSlot* VM_DoCompare(uint32_t opcode, uint32_t right, uint32_t left, VMSlot* sp, VMExecContext* context, bool* failed);
void VM_DoUnary(uint32_t opcode, uint32_t type, VMSlot* top, VMExecContext* context, bool* failed);
void VM_DoConv(uint32_t from, uint32_t to, VMSlot* top, VMExecContext* context, bool* failed);
// Reads a variable into out (released), by target; false after a reported error.
bool VM_ReadVariable(VMExecContext* context, int32_t target, int32_t id, int32_t index, SValue* out);
// Stores value (left to the caller to free) into a variable; false after a reported error.
bool VM_WriteVariable(VMExecContext* context, int32_t target, int32_t id, int32_t index, SValue* value);
// The real a slot of a number type holds, as the value a store of it makes: false for a v, a text and
// every other type.
[[gnu::always_inline]] inline bool VM_SlotNumber(uint32_t type, const VMSlot* slot, double* out) {
  switch (type) {
    case VM_TYPE_DOUBLE: *out = slot->d; return true;
    case VM_TYPE_INT: *out = slot->i; return true;
    case VM_TYPE_BOOL: *out = slot->i != 0 ? 1.0 : 0.0; return true;
    case VM_TYPE_FLOAT: *out = slot->f; return true;
    case VM_TYPE_LONG: *out = static_cast<double>(slot->l); return true;
    default: return false;
  }
}
// Makes a value of a typed slot (v slots are moved).
void VM_SlotToValue(uint32_t type, VMSlot* slot, SValue* out);
// Releases what a slot of a type owns.
void VM_ReleaseSlot(uint32_t type, VMSlot* slot);
// Whether a comparison's operand of a type is a text: an s, a v holding a string, or a lent local holding
// one. Gives the text (null reads as empty) and whether the slot owns it.
[[gnu::always_inline]] inline bool VM_TextOperand(uint32_t type, const VMSlot* slot, const char** text, bool* owned) {
  if (type == VM_TYPE_STRING) {
    *text = slot->s;
    *owned = true;
    return true;
  }
  if (type != VM_TYPE_VARIABLE) return false;
  const SValue* v = &slot->v;
  *owned = v->kind != VM_KIND_LENT;
  if (!*owned) v = static_cast<const SValue*>(v->value.ptr);
  if (Value_Kind(v) != KIND_STRING) return false;
  *text = v->value.text;
  return true;
}
// The truth of a comparison (its opcode) of two texts; null reads as empty.
bool VM_CompareTexts(uint32_t opcode, const char* left, const char* right);
// The same, with equality and inequality decided here (most unequal texts at their first byte).
[[gnu::always_inline]] inline bool VM_CompareTextsInline(uint32_t opcode, const char* left, const char* right) {
  if (opcode != VM_SEQ && opcode != VM_SNE) return VM_CompareTexts(opcode, left, right);
  if (!left) left = "";
  if (!right) right = "";
  bool equal = left[0] == right[0] && (left[0] == '\0' || std::strcmp(left + 1, right + 1) == 0);
  return equal == (opcode == VM_SEQ);
}
// Puts a copy of the local that a lent marker names in the marker's slot; any other slot stays.
void VM_ResolveLent(VMSlot* slot);

// Fills the names of the running code and those the frames keep of their callers, up to the
// context's depth (see VMExecContext).
void VM_FillNames(VMExecContext* context);
// Adds to the running code's locals those its stores left as their argument's slot (VM_ARGUMENT_ALIASED),
// each as a copy of the argument, in the order the stores ran: an error report or a pause then shows them
// as the plain store leaves them. Reads of them go on through the slot, which the copy equals.
void VM_ShowAliasedLocals(VMExecContext* context);

// The debugger's side of breakpoints and stepping.
// Where the step's kind is kept (VM_STEP_NONE when none is pending): the loop tests it without a call.
const int32_t* VM_StepKindWord();
// Where the count of breakpoints held is kept (VM_BreakpointCount()): the loop tests it without a call.
const int32_t* VM_BreakpointCountWord();
// The step test before an instruction at pc of the running code; true when it must stop there.
bool VM_StepShouldStop(VMExecContext* context);
// The hooks the debugger installed.
const VMDebugHooks& VM_DebugHooks();
// The stop of a breakpoint or a step: pauses and waits for the debugger.
void VM_BreakpointStop(VMExecContext* context);
// Removes every breakpoint of a buffer that is going away.
void VM_ForgetBreakpoints(const VMBuffer* buffer);
