// The built-in function table: every script-callable function of the engine, registered at start-up by
// one routine per family. A built-in's table index is fixed once the families are registered. Function
// ids: 0 to 99999 a built-in (its index), 100000 to 499999 a script (100000 + its index), 500000 and up
// an extension function (500000 + its id).
#pragma once
#include <cstddef>
#include <cstdint>

class CInstance;
struct SValue;

// The signature of every built-in: the caller passes a result cleared to real 0 and releases the
// arguments afterwards.
using BuiltInFunction = void (*)(SValue& result, CInstance* self, CInstance* other, int32_t argc, SValue* args);
// Declares or defines a built-in of that signature (a built-in need not use every parameter); every
// built-in is written with it. Adding one: write `BUILTIN(F_Name) { ... }` in its family's
// Function_<Family>.cpp and add the row {"script_name", F_Name, argc} to that family's SBuiltInEntry
// table, which the family's Init...Functions registers at start-up in table order. With a fixed argc the
// compiler refuses a call with another count ("Wrong number of arguments to function or script."); with
// -1 the built-in checks its own arguments through the shared checks below, which report "Illegal
// argument count" and "Illegal argument type".
#define BUILTIN(name)                                                                                       \
  void name([[maybe_unused]] SValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
            [[maybe_unused]] int32_t argc, [[maybe_unused]] SValue* args)

inline constexpr int32_t kBuiltInNameSize = 64;  // at most 63 characters and the terminator

struct SBuiltInFunction {
  char name[kBuiltInNameSize];
  BuiltInFunction fn;
  int32_t argc;       // -1 for any number
  int32_t callCount;  // calls counted by the tree executor; -1 until the first counted call
};
static_assert(offsetof(SBuiltInFunction, name) == 0);
static_assert(offsetof(SBuiltInFunction, fn) == 64);
static_assert(offsetof(SBuiltInFunction, argc) == 72);
static_assert(offsetof(SBuiltInFunction, callCount) == 76);

inline constexpr int32_t FUNCTION_SCRIPT_BASE = 100000;
inline constexpr int32_t FUNCTION_EXTENSION_BASE = 500000;
// The argument count given for an id that names no function.
inline constexpr int32_t FUNCTION_ARGC_NONE = -100;

// Appends an entry (the name copied, cut to 63 characters; callCount -1) and gives the new count.
int32_t Code_Function_Register(const char* name, BuiltInFunction fn, int32_t argc);
// One row of a family's registration table.
struct SBuiltInEntry {
  const char* name;
  BuiltInFunction fn;
  int32_t argc;
};
// Registers a family's rows in table order.
void Code_Function_RegisterTable(const SBuiltInEntry* table, size_t count);
template <size_t N>
void Code_Function_RegisterTable(const SBuiltInEntry (&table)[N]) {
  Code_Function_RegisterTable(table, N);
}
// Points the first entry named exactly so at another implementation; nothing when there is none. The
// entry's forms (below) are dropped.
void Code_Function_Rebind(const char* name, BuiltInFunction fn);
// A built-in's form for one real argument that gives a real, kept beside the table (one per entry, null
// for none): the interpreter calls it without making values when the argument is a real. It gives what
// the entry's implementation gives for that argument, runs no code and reports no error.
using BuiltInRealForm = double (*)(double x);
// Marks the first entry named exactly so as the one that runs the script whose index (a real, rounded to
// the nearest) is its first argument, with the arguments after it, on the caller's self and other, and gives
// the script's result: the interpreter may then enter such a script as one of its own script calls. One
// entry at most carries the mark (the last so marked); a rebind drops it.
void Code_Function_SetRunsScriptByIndex(const char* name);
// Whether the entry at index is the one so marked.
bool Code_Function_RunsScriptByIndex(int32_t index);
// Marks the first entries named exactly so as the ones that read (reader: name) and write (writer: name,
// value) self's variable named by a text, and that for a user variable self's list holds do only this: the
// reader gives a real the variable holds, with an extra word of 0; the writer stores a real over a value
// that owns nothing, the node's extra word kept, and gives a real 0; both leave the last array index error
// cleared. The interpreter may then do that common case itself. One entry of each at most; a rebind drops it.
void Code_Function_SetSelfByName(const char* reader, const char* writer);
// Where the reader's index and the writer's are kept, in that order (-1 for none), for the interpreter to
// read without a call; the words never move.
const int32_t* Code_Function_SelfByNameWords();
// Marks the first entry named exactly so as one that only reads its arguments: it neither changes nor
// keeps nor frees them and runs no code, so the interpreter may lend it the values of variables without
// copying them. Nothing when there is none; a rebind drops the mark.
void Code_Function_SetReadsOnly(const char* name);
// Whether the entry at index is so marked (false outside the table).
bool Code_Function_ReadsOnly(int32_t index);
// Marks the first entry named exactly so as one that copies what it keeps of its arguments, frees none and
// runs no code, so the interpreter may lend it text constants (variables are pushed as before: lending
// one costs a real argument more than it saves). Nothing when there is none; a rebind drops the mark.
void Code_Function_SetTakesLentConstants(const char* name);
// Whether text constants may be lent to the entry at index: marked so, or as reading only.
bool Code_Function_TakesLentConstants(int32_t index);
// Marks the first entry named exactly so as one that reads its first argument (a name) before it changes
// any variable, and neither keeps nor frees it: the interpreter may lend that argument (a variable, an
// element of a local's array or a text constant) uncopied. Its other arguments are pushed as before (but
// as Code_Function_SetReadsOnly lends them, where the entry is marked so too), for it may store them and
// change variables. Nothing when there is none; a rebind drops the mark.
void Code_Function_SetReadsName(const char* name);
// Whether the entry at index is so marked (false outside the table).
bool Code_Function_ReadsName(int32_t index);
// Marks the first entry named exactly so as one that only reads its arguments after the first (a
// structure's handle), as Code_Function_SetReadsOnly says: the interpreter may lend it the variables given
// there (a key, a value it copies), while the handle, a real, is pushed as before, for lending a real costs
// more than it saves. Nothing when there is none; a rebind drops the mark.
void Code_Function_SetReadsAfterHandle(const char* name);
// Whether the entry at index is so marked (false outside the table).
bool Code_Function_ReadsAfterHandle(int32_t index);
// Marks the first entry named exactly so as one that gives a text, so that the interpreter may take an add
// of its result for an append to a text variable (each result is still looked at before it is appended).
// Nothing when there is none; a rebind drops the mark.
void Code_Function_SetGivesText(const char* name);
// Whether the entry at index is so marked (false outside the table).
bool Code_Function_GivesText(int32_t index);
// Marks the first entry named exactly so as one that gives, for its one argument, the length of an array's
// first row as a real (0 for a value that is no array and for an array without rows), runs no code and
// reports no error, so that the interpreter may read the length from the array itself. Nothing when there
// is none; a rebind drops the mark.
void Code_Function_SetMeasuresFirstRow(const char* name);
// Whether the entry at index is so marked (false outside the table).
bool Code_Function_MeasuresFirstRow(int32_t index);
// That mark's bit in the entries' marks: one byte per entry, lying 4 * capacity forms past the real forms'
// address (see Code_Function_CapacityWord).
inline constexpr uint8_t FUNCTION_MARK_FIRST_ROW = 8;
// Marks the first entry named exactly so as one that gives, for its two arguments (an array, a row's index),
// the length of that row as a real (0 for a value that is no array, an index that is no real and a row the
// array lacks; the index converted to an int as the instructions convert it), runs no code and reports no
// error; as Code_Function_SetMeasuresFirstRow.
void Code_Function_SetMeasuresRow(const char* name);
bool Code_Function_MeasuresRow(int32_t index);
inline constexpr uint8_t FUNCTION_MARK_ROW = 16;
// Marks the first entry named exactly so as one whose form for reals (Code_Function_SetRealsForm) takes
// arguments of any kind, which it only reads, and gives what the entry gives for them: the interpreter may
// call it for texts too. Nothing when there is none; a rebind drops the mark.
void Code_Function_SetFormReadsAnyKind(const char* name);
bool Code_Function_FormReadsAnyKind(int32_t index);
inline constexpr uint8_t FUNCTION_MARK_ANY_KIND = 32;
// Gives the first entry named exactly so a real form; nothing when there is none.
void Code_Function_SetRealForm(const char* name, BuiltInRealForm form);
// The real form of the entry at index, or null (none, or outside the table).
BuiltInRealForm Code_Function_RealForm(int32_t index);
// Where the real forms' address is kept (the word never moves; the forms move with the table).
BuiltInRealForm* const* Code_Function_RealFormsWord();
// A built-in's form that stores its text result straight into a variable's value (released or reused:
// the text goes into the variable's own block where it fits), kept beside the table (null for none).
// It gives what the entry's implementation gives for the same arguments, which it only reads, and runs
// no code; false, with nothing changed, for arguments it leaves to the implementation.
using BuiltInTextForm = bool (*)(SValue* into, int32_t argc, const SValue* args);
// Gives the first entry named exactly so a text form; nothing when there is none.
void Code_Function_SetTextForm(const char* name, BuiltInTextForm form);
// The text form of the entry at index, or null (none, or outside the table).
BuiltInTextForm Code_Function_TextForm(int32_t index);
// A built-in's form for three real arguments that gives a real, kept beside the table (null for none): it
// gives what the entry's implementation gives for those arguments, runs no code and reports no error;
// false, with out unchanged, for arguments it leaves to the implementation.
using BuiltInThreeRealForm = bool (*)(double* out, double a, double b, double c);
// Gives the first entry named exactly so a three-real form; nothing when there is none.
void Code_Function_SetThreeRealForm(const char* name, BuiltInThreeRealForm form);
// The three-real form of the entry at index, or null (none, or outside the table).
BuiltInThreeRealForm Code_Function_ThreeRealForm(int32_t index);
// The same for four real arguments.
using BuiltInFourRealForm = bool (*)(double* out, double a, double b, double c, double d);
void Code_Function_SetFourRealForm(const char* name, BuiltInFourRealForm form);
BuiltInFourRealForm Code_Function_FourRealForm(int32_t index);
// A built-in's form for calls whose arguments are all reals, kept beside the table (null for none): while
// nobody traces or profiles, the interpreter calls it instead of the entry and writes the real it gives
// where the call's result goes, without values made or released. It gives what the entry's implementation
// gives for those arguments, runs no code and reports no error; false, with out unchanged and nothing
// done, for arguments it leaves to the implementation.
using BuiltInRealsForm = bool (*)(double* out, int32_t argc, const SValue* args);
// Gives the first entry named exactly so a form for real arguments; nothing when there is none.
void Code_Function_SetRealsForm(const char* name, BuiltInRealsForm form);
// The form for real arguments of the entry at index, or null (none, or outside the table).
BuiltInRealsForm Code_Function_RealsForm(int32_t index);
// Where those forms' address is kept (the word never moves; the forms move with the table).
BuiltInRealsForm* const* Code_Function_RealsFormsWord();
// Where the table's capacity is kept: the text forms lie capacity entries past the real forms' address,
// the three-real forms 2 * capacity, the four-real forms 3 * capacity, the marks' bytes 4 * capacity, so that the interpreter
// reads an entry it checked when decoding without a call.
const int32_t* Code_Function_CapacityWord();
// Where the marks' address is kept (the word never moves; the marks move with the table), so that a test
// of an entry's mark reads one word instead of working the address out from the forms' and the capacity.
const uint8_t* const* Code_Function_MarksWord();
// The same for the text forms' address.
BuiltInTextForm* const* Code_Function_TextFormsWord();
// The id of a name: a script, then an extension function, then the first built-in of that name
// (case-sensitive). False and -1 for a null or empty name and for an unknown one.
bool Code_Function_Resolve(const char* name, int32_t* id);
// The argument count of a function id: a built-in's argc, -1 for a script, an extension function's
// count; -100 for an id that names nothing.
int32_t Code_Function_ArgCount(int32_t id);
// The entry at index, or null outside the table.
SBuiltInFunction* Code_Function_Get(int32_t index);
// Where the table's address is kept (the word never moves; the table does when it grows): the interpreter
// reads an entry it checked when decoding through it, without a call.
SBuiltInFunction* const* Code_Function_TableWord();
int32_t Code_Function_Count();
// The number of entries the table has room for (it grows by 500 at a time).
int32_t Code_Function_Capacity();
// Frees the table; count and capacity 0 (shut-down).
void Code_Function_Clear();

// The shared argument checks of built-ins. Each reports through the run-time error report as a
// non-fatal error; with a prefix the text is "<prefix>: <message>".
// Reports "Illegal argument count".
void Code_Function_ErrorArgCount(const char* prefix = nullptr);
// Reports "Illegal argument type".
void Code_Function_ErrorArgType(const char* prefix = nullptr);
// Checks a call's count and the kinds of its arguments against kinds, one letter per argument:
// 'r' real, 's' string, 'a' array, 'p' pointer, 'n' any number (real, int32 or int64), '*' anything.
// Reports the first failure (the count first) and gives false; true when all match.
bool Code_Function_CheckArgs(int32_t argc, const SValue* args, const char* kinds, const char* prefix = nullptr);
