/*
 * Keeps the table of built-in functions, in which a function is known by its index, along with
 * optional alternative forms and mark bits for each entry. Registering appends an entry and
 * indexes its name; the setters then look the entry up by that name, so they take effect only
 * after it is registered. Resolving maps a name to one range of ids shared by scripts, extension
 * functions and built-ins. The arrays move when they grow, so the Word functions give out the
 * addresses of the pointers and counters themselves.
 */
#include "engine/code/Code_Function.h"

#include <cstdio>
#include <cstring>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Extension_Access.h"
#include "engine/code/Code_Constant.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/Platform/NameIndex.h"

namespace {

// Entries added per growth; pointers into the arrays must not be held across a registration, which
// may move them.
constexpr int32_t kGrowth = 500;

// Entries are only appended, so an index stays valid until Code_Function_Clear, while an entry's
// address lasts only until the next growth.
SBuiltInFunction* gTable = nullptr;
// capacity entries, beside the table's, then capacity text forms, three-real forms and four-real forms,
// then capacity bytes: whether the entry reads its arguments only
BuiltInRealForm* gRealForms = nullptr;
// A block of its own, so growing it needs no shifting of runs.
BuiltInRealsForm* gRealsForms = nullptr;  // capacity entries
int32_t gCount = 0;
// Also fixes where each run starts inside the gRealForms block, so it can't change without moving
// those runs.
int32_t gCapacity = 0;
// A stored copy of a computed address: it has to be refreshed whenever the block or the capacity
// changes.
uint8_t* gMarks = nullptr;  // the marks' bytes, 4 * capacity forms past the real forms (readsOnlyFlags)
BuiltInTextForm* gTextForms = nullptr;  // the text forms, capacity forms past the real forms (textForms)
int32_t gScriptRunner = -1;  // the entry that runs a script by index (Code_Function_SetRunsScriptByIndex)
int32_t gSelfByName[2] = {-1, -1};  // the entries that read and write self's variable by name

// With a capacity of 500 the text forms start at slot 500, the three-real forms at 1000, the
// four-real forms at 1500 and the mark bytes right after slot 1999.
BuiltInTextForm* textForms() { return reinterpret_cast<BuiltInTextForm*>(gRealForms + gCapacity); }
// The lending flags of each entry.
constexpr uint8_t kReadsOnly = 1;
constexpr uint8_t kTakesLentConstants = 2;
constexpr uint8_t kGivesText = 4;
// This mark and the next two take their bits from shared constants, which must not overlap the
// bits written out here.
constexpr uint8_t kMeasuresFirstRow = FUNCTION_MARK_FIRST_ROW;
constexpr uint8_t kMeasuresRow = FUNCTION_MARK_ROW;
constexpr uint8_t kFormReadsAnyKind = FUNCTION_MARK_ANY_KIND;
constexpr uint8_t kReadsName = 64;
// The top bit of the byte; a ninth mark would need a wider type for the marks and for the block's
// size.
constexpr uint8_t kReadsAfterHandle = 128;
BuiltInThreeRealForm* threeRealForms() { return reinterpret_cast<BuiltInThreeRealForm*>(textForms() + gCapacity); }
BuiltInFourRealForm* fourRealForms() { return reinterpret_cast<BuiltInFourRealForm*>(threeRealForms() + gCapacity); }
uint8_t* readsOnlyFlags() { return reinterpret_cast<uint8_t*>(fourRealForms() + gCapacity); }
// The block is sized and its old runs are located in units of BuiltInRealForm, which holds only
// while the other forms have the same size.
static_assert(sizeof(BuiltInTextForm) == sizeof(BuiltInRealForm));
static_assert(sizeof(BuiltInThreeRealForm) == sizeof(BuiltInRealForm));
static_assert(sizeof(BuiltInFourRealForm) == sizeof(BuiltInRealForm));

// The index stores positions only and calls back here to compare the name in the table; the unused
// first parameter is its context pointer, passed as null.
bool entryNamed(const void*, int32_t position, const char* name, size_t length) {
  return NameIndex::Equal(gTable[position].name, name, length);
}

// Entry names to the first entry of each.
NameIndex gIndex;

// Negative when no built-in has the name. The name must not be null, since it is measured first.
int32_t findBuiltIn(const char* name) {
  return gIndex.Find(name, std::strlen(name), entryNamed, nullptr).position;
}

// Sets the form of the built-in called name in forms (one per entry), when there is such a built-in.
template <class Form>
void setForm(Form* forms, const char* name, Form form) {
  if (!name) return;
  int32_t index = findBuiltIn(name);
  // An unknown name is ignored.
  if (index >= 0) forms[index] = form;
}

// The form of entry index in forms; null for an index outside the table.
template <class Form>
Form formAt(const Form* forms, int32_t index) {
  // The bound is the count, not the capacity: slots past the count haven't been set by a
  // registration.
  return index >= 0 && index < gCount ? forms[index] : nullptr;
}

// A null or empty prefix shows the message alone, otherwise "prefix: message" cut to 255
// characters. The report is not fatal.
void reportArgError(const char* prefix, const char* message) {
  if (!prefix || !*prefix) {
    Error_ShowRuntime(message, false);
    return;
  }
  char text[256];
  std::snprintf(text, sizeof text, "%s: %s", prefix, message);
  Error_ShowRuntime(text, false);
}

// 'n' takes a real or either integer kind, while 'r' takes a real only. A letter not listed
// accepts every kind.
bool kindMatches(char want, const SValue* arg) {
  uint32_t kind = Value_Kind(arg);
  switch (want) {
    case 'r': return kind == KIND_REAL;
    case 's': return kind == KIND_STRING;
    case 'a': return kind == KIND_ARRAY;
    case 'p': return kind == KIND_PTR;
    case 'n': return kind == KIND_REAL || kind == KIND_INT32 || kind == KIND_INT64;
    default: return true;
  }
}

}  // namespace

// Returns the new count, which is one more than the new entry's index: the first call fills index
// 0 and returns 1.
int32_t Code_Function_Register(const char* name, BuiltInFunction fn, int32_t argc) {
  if (gCount == gCapacity) {
    int32_t old = gCapacity;
    // Raised before the moves, so the run accessors already give the new places; the old ones are
    // worked out from old.
    gCapacity += kGrowth;
    MemoryManager::ResizeRef(gTable, sizeof(SBuiltInFunction) * static_cast<size_t>(gCapacity), __FILE__, __LINE__);
    // Four forms and one mark byte per entry.
    MemoryManager::ResizeRef(gRealForms, (4 * sizeof(BuiltInRealForm) + 1) * static_cast<size_t>(gCapacity), __FILE__, __LINE__);
    MemoryManager::ResizeRef(gRealsForms, sizeof(BuiltInRealsForm) * static_cast<size_t>(gCapacity), __FILE__, __LINE__);
    // The flags, then the four-real, three-real and text forms, move up behind the grown runs of forms.
    std::memmove(readsOnlyFlags(), gRealForms + 4 * old, static_cast<size_t>(old));
    // The runs move from last to first because each new place can cover the next run's old one.
    // Growing from 500 to 1000 moves the text forms from slot 500 to 1000, where the three-real
    // forms were until the line before.
    std::memmove(fourRealForms(), gRealForms + 3 * old, sizeof(BuiltInFourRealForm) * static_cast<size_t>(old));
    std::memmove(threeRealForms(), gRealForms + 2 * old, sizeof(BuiltInThreeRealForm) * static_cast<size_t>(old));
    std::memmove(textForms(), gRealForms + old, sizeof(BuiltInTextForm) * static_cast<size_t>(old));
    // Both stored addresses came from the old block and capacity.
    gMarks = readsOnlyFlags();
    gTextForms = textForms();
  }
  // Each slot is cleared because growth leaves old contents behind: real-form slot 500 held the
  // first text form before the runs moved.
  gRealForms[gCount] = nullptr;
  textForms()[gCount] = nullptr;
  threeRealForms()[gCount] = nullptr;
  fourRealForms()[gCount] = nullptr;
  readsOnlyFlags()[gCount] = 0;
  gRealsForms[gCount] = nullptr;
  SBuiltInFunction& entry = gTable[gCount];
  // Zeroing the whole name ends it even when strncpy fills all the characters it may; longer names
  // are cut, and a null name becomes empty.
  std::memset(entry.name, 0, sizeof entry.name);
  if (name) std::strncpy(entry.name, name, kBuiltInNameSize - 1);
  entry.fn = fn;
  entry.argc = argc;
  entry.callCount = -1;
  // Indexes the stored name, so a cut name is found under its cut form. The entry has to be filled
  // in first, since the index compares names through the table.
  gIndex.Insert(entry.name, std::strlen(entry.name), gCount, true, entryNamed, nullptr);
  return ++gCount;
}

void Code_Function_RegisterTable(const SBuiltInEntry* table, size_t count) {
  for (size_t i = 0; i < count; ++i) Code_Function_Register(table[i].name, table[i].fn, table[i].argc);
}

// Swaps the function but keeps the index and argument count, so ids resolved earlier reach the new
// function. Forms, marks and special roles described the old function and are dropped; they have
// to be set again after this call.
void Code_Function_Rebind(const char* name, BuiltInFunction fn) {
  if (!name) return;
  int32_t index = findBuiltIn(name);
  if (index < 0) return;
  gTable[index].fn = fn;
  gRealForms[index] = nullptr;
  textForms()[index] = nullptr;
  threeRealForms()[index] = nullptr;
  fourRealForms()[index] = nullptr;
  readsOnlyFlags()[index] = 0;
  gRealsForms[index] = nullptr;
  if (gScriptRunner == index) gScriptRunner = -1;
  for (int32_t& entry : gSelfByName)
    if (entry == index) entry = -1;
}

namespace {

// Sets a mark of the built-in of that name (nothing for an unknown name).
void setMark(const char* name, uint8_t mark) {
  if (!name) return;
  int32_t index = findBuiltIn(name);
  // Adds to the marks already set; only Code_Function_Rebind takes marks off a live entry.
  if (index >= 0) readsOnlyFlags()[index] |= mark;
}

// Whether the built-in at index carries any of the marks.
bool hasMark(int32_t index, uint8_t marks) { return index >= 0 && index < gCount && (readsOnlyFlags()[index] & marks); }

}  // namespace

// One entry holds this role: a later call replaces it, and an unknown or null name leaves it as it
// was.
void Code_Function_SetRunsScriptByIndex(const char* name) {
  int32_t index = name ? findBuiltIn(name) : -1;
  if (index >= 0) gScriptRunner = index;
}

// Without the sign test, an unresolved index of -1 would match an unset runner.
bool Code_Function_RunsScriptByIndex(int32_t index) { return index >= 0 && index == gScriptRunner; }

// Slot 0 is the reader and slot 1 the writer; a null or unknown name leaves its slot unchanged.
void Code_Function_SetSelfByName(const char* reader, const char* writer) {
  int32_t index = reader ? findBuiltIn(reader) : -1;
  if (index >= 0) gSelfByName[0] = index;
  index = writer ? findBuiltIn(writer) : -1;
  if (index >= 0) gSelfByName[1] = index;
}

const int32_t* Code_Function_SelfByNameWords() { return gSelfByName; }

void Code_Function_SetReadsOnly(const char* name) { setMark(name, kReadsOnly); }

bool Code_Function_ReadsOnly(int32_t index) { return hasMark(index, kReadsOnly); }

void Code_Function_SetTakesLentConstants(const char* name) { setMark(name, kTakesLentConstants); }

// Either mark is enough: a built-in that only reads its arguments also counts as taking lent
// constants.
bool Code_Function_TakesLentConstants(int32_t index) { return hasMark(index, kReadsOnly | kTakesLentConstants); }

void Code_Function_SetReadsName(const char* name) { setMark(name, kReadsName); }

bool Code_Function_ReadsName(int32_t index) { return hasMark(index, kReadsName); }

void Code_Function_SetReadsAfterHandle(const char* name) { setMark(name, kReadsAfterHandle); }

bool Code_Function_ReadsAfterHandle(int32_t index) { return hasMark(index, kReadsAfterHandle); }

void Code_Function_SetGivesText(const char* name) { setMark(name, kGivesText); }

bool Code_Function_GivesText(int32_t index) { return hasMark(index, kGivesText); }

void Code_Function_SetMeasuresFirstRow(const char* name) { setMark(name, kMeasuresFirstRow); }

bool Code_Function_MeasuresFirstRow(int32_t index) { return hasMark(index, kMeasuresFirstRow); }

void Code_Function_SetMeasuresRow(const char* name) { setMark(name, kMeasuresRow); }

bool Code_Function_MeasuresRow(int32_t index) { return hasMark(index, kMeasuresRow); }

void Code_Function_SetFormReadsAnyKind(const char* name) { setMark(name, kFormReadsAnyKind); }

bool Code_Function_FormReadsAnyKind(int32_t index) { return hasMark(index, kFormReadsAnyKind); }

void Code_Function_SetRealForm(const char* name, BuiltInRealForm form) { setForm(gRealForms, name, form); }

BuiltInRealForm Code_Function_RealForm(int32_t index) { return formAt(gRealForms, index); }

// Gives the address of the pointer, so a holder that loads through it each time still finds the
// array after a growth or a clear.
BuiltInRealForm* const* Code_Function_RealFormsWord() { return &gRealForms; }

void Code_Function_SetTextForm(const char* name, BuiltInTextForm form) { setForm(textForms(), name, form); }

BuiltInTextForm Code_Function_TextForm(int32_t index) { return formAt(textForms(), index); }

void Code_Function_SetThreeRealForm(const char* name, BuiltInThreeRealForm form) { setForm(threeRealForms(), name, form); }

BuiltInThreeRealForm Code_Function_ThreeRealForm(int32_t index) { return formAt(threeRealForms(), index); }

void Code_Function_SetFourRealForm(const char* name, BuiltInFourRealForm form) { setForm(fourRealForms(), name, form); }

BuiltInFourRealForm Code_Function_FourRealForm(int32_t index) { return formAt(fourRealForms(), index); }

void Code_Function_SetRealsForm(const char* name, BuiltInRealsForm form) { setForm(gRealsForms, name, form); }

BuiltInRealsForm Code_Function_RealsForm(int32_t index) { return formAt(gRealsForms, index); }

BuiltInRealsForm* const* Code_Function_RealsFormsWord() { return &gRealsForms; }

// Scripts are tried first, then extension functions, then built-ins, so a script hides a built-in
// of the same name. An empty, null or unknown name yields -1 and false.
bool Code_Function_Resolve(const char* name, int32_t* id) {
  int32_t found = -1;
  if (name && *name) {
    // The name is measured and hashed once for the scripts' index and the built-ins'.
    size_t length = std::strlen(name);
    uint32_t hash = NameIndex::Hash(name, length);
    int32_t index = Code_Constant_FindScriptHashed(name, length, hash);
    if (index >= 0) {
      // The base keeps the kinds apart in one number: script 3 becomes FUNCTION_SCRIPT_BASE + 3,
      // while a built-in's id is its plain index.
      found = FUNCTION_SCRIPT_BASE + index;
    } else if ((index = Extension_FindFunction(name)) >= 0) {
      found = FUNCTION_EXTENSION_BASE + index;
    } else {
      found = gIndex.FindHashed(name, length, hash, entryNamed, nullptr).position;
    }
  }
  // A null id is allowed, for a caller that only asks whether the name exists.
  if (id) *id = found;
  return found >= 0;
}

// The ranges are tested from the highest base down, because an extension id also passes the script
// test. Scripts give -1, and ids that name nothing give FUNCTION_ARGC_NONE.
int32_t Code_Function_ArgCount(int32_t id) {
  if (id < 0) return FUNCTION_ARGC_NONE;
  if (id >= FUNCTION_EXTENSION_BASE) return Extension_GetFunctionArgCount(id - FUNCTION_EXTENSION_BASE);
  if (id >= FUNCTION_SCRIPT_BASE) return -1;
  if (id >= gCount) return FUNCTION_ARGC_NONE;
  return gTable[id].argc;
}

// Null outside the table; the pointer holds until the next registration that grows it.
SBuiltInFunction* Code_Function_Get(int32_t index) {
  if (index < 0 || index >= gCount) return nullptr;
  return &gTable[index];
}

SBuiltInFunction* const* Code_Function_TableWord() { return &gTable; }

int32_t Code_Function_Count() { return gCount; }

int32_t Code_Function_Capacity() { return gCapacity; }

// A reader that computes run offsets in the forms block itself needs this value along with the
// block's address.
const int32_t* Code_Function_CapacityWord() { return &gCapacity; }

const uint8_t* const* Code_Function_MarksWord() { return &gMarks; }

BuiltInTextForm* const* Code_Function_TextFormsWord() { return &gTextForms; }

// Back to the starting state: with count and capacity both 0, the next registration allocates
// afresh. The name index goes too, since its positions refer to the freed table.
void Code_Function_Clear() {
  MEM_FREE(gTable);
  gTable = nullptr;
  MEM_FREE(gRealForms);
  gRealForms = nullptr;
  gMarks = nullptr;
  gTextForms = nullptr;
  MEM_FREE(gRealsForms);
  gRealsForms = nullptr;
  gCount = 0;
  gCapacity = 0;
  gScriptRunner = -1;
  gSelfByName[0] = gSelfByName[1] = -1;
  gIndex.Clear();
}

void Code_Function_ErrorArgCount(const char* prefix) { reportArgError(prefix, "Illegal argument count"); }

void Code_Function_ErrorArgType(const char* prefix) { reportArgError(prefix, "Illegal argument type"); }

// Takes one letter per argument, null counting as none. The count is checked first, which keeps
// the letter lookup inside the string: "rs" with three arguments reports the count and looks at no
// kinds.
bool Code_Function_CheckArgs(int32_t argc, const SValue* args, const char* kinds, const char* prefix) {
  const char* want = kinds ? kinds : "";
  if (argc != static_cast<int32_t>(std::strlen(want))) {
    Code_Function_ErrorArgCount(prefix);
    return false;
  }
  for (int32_t i = 0; i < argc; ++i) {
    if (!kindMatches(want[i], &args[i])) {
      // Stops at the first mismatch, so a bad call gives one report.
      Code_Function_ErrorArgType(prefix);
      return false;
    }
  }
  return true;
}
