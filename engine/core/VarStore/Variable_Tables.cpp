// The tables of the variable module: user-variable names, built-in variables, and the globals with
// their globalvar flags.
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/TextRecord.h"
#include "engine/core/Buffer/Buffer.h"
#include "engine/core/VarStore/VariableList.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/Platform/NameIndex.h"

namespace {

// The names in id order, plus an open-addressing index of positions (-1 free) kept at most half full.
char** gNames = nullptr;
int32_t gNameCount = 0;
int32_t gNameCapacity = 0;
int32_t* gSlots = nullptr;
int32_t gSlotCount = 0;  // a power of two, or 0

// The slot that holds the name whose NameIndex::Hash is h, or the free slot where it would go.
int32_t findSlotHashed(const char* name, uint32_t h) {
  uint32_t mask = static_cast<uint32_t>(gSlotCount) - 1;
  uint32_t i = h & mask;
  while (gSlots[i] >= 0 && std::strcmp(gNames[gSlots[i]], name) != 0) i = (i + 1) & mask;
  return static_cast<int32_t>(i);
}

int32_t findSlot(const char* name) { return findSlotHashed(name, NameIndex::Hash(name)); }

void rebuildIndex(int32_t slotCount) {
  MEM_FREE(gSlots);
  gSlots = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(slotCount)));
  gSlotCount = slotCount;
  for (int32_t i = 0; i < gSlotCount; ++i) gSlots[i] = -1;
  for (int32_t n = 0; n < gNameCount; ++n) gSlots[findSlot(gNames[n])] = n;
}

int32_t append(const char* name) {
  if (gNameCount == gNameCapacity) {
    gNameCapacity = gNameCapacity ? gNameCapacity * 2 : 256;
    MemoryManager::ResizeRef(gNames, sizeof(char*) * static_cast<size_t>(gNameCapacity), __FILE__, __LINE__);
  }
  gNames[gNameCount] = String_Duplicate(name);
  ++gNameCount;
  if (2 * gNameCount > gSlotCount) {
    rebuildIndex(gSlotCount ? gSlotCount * 2 : 512);
  } else {
    gSlots[findSlot(name)] = gNameCount - 1;
  }
  return gNameCount - 1;
}

// The last few names resolved, by where the caller's text lay: a by-name built-in is mostly given the
// same text (a constant, or one element of a names array) call after call. An entry answers only when
// the text there still equals the name it was resolved from, so text freed or rewritten there since is
// resolved again. An id only changes when the tables are cleared or a built-in variable is registered
// (it may take a user name's place), and those forget the entries.
// A value's text (a tracked block) resolved here also gets a stamp in its block's record (TextRecord.h)
// where the record knew nothing of it: while the record still holds the stamp, the text was neither
// written over nor freed, so the entry answers on the address and the stamp, without the compare.
using RecentName = SRecentName;
constexpr int32_t kRecentNames = VARIABLE_RECENT_NAMES;
RecentName gRecent[kRecentNames];
int32_t gRecentNext = 0;
uint32_t gLastStamp = 0;  // the last stamp given (without its form bits); stamps restart once they wrap

void forgetRecent() {
  for (RecentName& recent : gRecent) recent = RecentName{};
  gRecentNext = 0;
}

// Stamps the block of a value's text for the entry that resolved it, where its record knows nothing of
// the text or holds a stamp of this table's (an entry given up since, or one the new stamp outdates).
void stampText(RecentName& recent, const char* text) {
  uint32_t word = MemoryManager::BlockSize(text) ? *TextRecord_Word(text) : 1;
  if (word != 0 && (word & TEXT_RECORD_NAME_STAMP) != TEXT_RECORD_NAME_STAMP) {
    recent.unstamped = true;
    return;
  }
  if (gLastStamp == TEXT_RECORD_STAMP_LIMIT) {
    // No entry keeps a stamp given before the wrap; the one at hand is resolved again next time.
    forgetRecent();
    gLastStamp = 0;
    return;
  }
  recent.stamp = TEXT_RECORD_NAME_STAMP | ++gLastStamp;
  *TextRecord_Word(text) = recent.stamp;
}

}  // namespace

int32_t Code_Variable_Lookup(const char* name) {
  if (!name || !gSlotCount) return -1;
  int32_t position = gSlots[findSlot(name)];
  return position < 0 ? -1 : VARIABLE_USER_BASE + position;
}

int32_t Code_Variable_LookupOrAdd(const char* name) {
  if (!name) return -1;
  int32_t id = Code_Variable_Lookup(name);
  if (id >= 0) return id;
  return VARIABLE_USER_BASE + append(name);
}

const char* Code_Variable_GetName(int32_t id) {
  if (id < VARIABLE_USER_BASE) return Variable_BuiltInName(id);
  int32_t position = id - VARIABLE_USER_BASE;
  if (position >= gNameCount) return "<unknown variable>";
  return gNames[position];
}

int32_t Variable_NameCount() { return gNameCount; }

void Variable_FreeNames() {
  forgetRecent();
  for (int32_t i = 0; i < gNameCount; ++i) MEM_FREE(gNames[i]);
  MEM_FREE(gNames);
  MEM_FREE(gSlots);
  gNames = nullptr;
  gSlots = nullptr;
  gNameCount = gNameCapacity = gSlotCount = 0;
}

namespace {

SBuiltInVariable gBuiltIns[kMaxBuiltInVariables];
int32_t gBuiltInCount = 0;

bool builtInNamed(const void*, int32_t position, const char* name, size_t length) {
  return NameIndex::Equal(gBuiltIns[position].name, name, length);
}

// Built-in variable names to the first entry of each.
NameIndex gBuiltInIndex;

// The full resolve, out of line so that an answer from the recent names costs no more than its test.
[[gnu::noinline]] int32_t resolveAndRemember(const char* name) {
  size_t length = 0;
  uint32_t h = NameIndex::HashText(name, &length);
  int32_t id = gBuiltInIndex.FindHashed(name, length, h, builtInNamed, nullptr).position;
  const char* kept = nullptr;
  if (id >= 0) {
    kept = gBuiltIns[id].name;
  } else {
    int32_t position = gSlotCount ? gSlots[findSlotHashed(name, h)] : -1;
    if (position < 0) position = append(name);
    id = VARIABLE_USER_BASE + position;
    kept = gNames[position];
  }
  gRecent[gRecentNext] = RecentName{name, kept, id, 0, false};
  gRecentNext = (gRecentNext + 1) % kRecentNames;
  return id;
}

// Code_Variable_ResolveValueText past its stamped entries: an entry the compare confirms, else the full
// resolve, and the text's block stamped for the entry either gives.
[[gnu::noinline]] int32_t resolveValueText(const char* text) {
  for (RecentName& recent : gRecent) {
    if (recent.text == text && std::strcmp(recent.name, text) == 0) {
      if (!recent.unstamped) stampText(recent, text);
      return recent.id;
    }
  }
  int32_t entry = gRecentNext;
  int32_t id = resolveAndRemember(text);
  stampText(gRecent[entry], text);
  return id;
}

}  // namespace

void Variable_RegisterBuiltIn(const char* name, BuiltInGetter getter, BuiltInSetter setter) {
  if (gBuiltInCount >= kMaxBuiltInVariables) {
    MessageBoxUTF8("INTERNAL ERROR: Adding too many variables");
    return;
  }
  forgetRecent();
  SBuiltInVariable& entry = gBuiltIns[gBuiltInCount++];
  entry.name = String_Duplicate(name ? name : "");
  entry.getter = getter;
  entry.setter = setter;
  entry.canSet = setter != nullptr;
  entry.readsFloat = false;
  entry.floatOffset = 0;
  entry.storeKind = BUILTIN_STORE_CALL;
  entry.storeOffset = entry.pairOffset = entry.boxDirtyOffset = -1;
  entry.markBox = nullptr;
  gBuiltInIndex.Insert(entry.name, std::strlen(entry.name), gBuiltInCount - 1, true, builtInNamed, nullptr);
}

void Variable_MarkBuiltInStore(BuiltInStoreKind kind, int32_t storeOffset, int32_t pairOffset, int32_t boxDirtyOffset,
                               BuiltInBoxMark markBox) {
  if (gBuiltInCount == 0 || storeOffset < 0) return;
  if (kind == BUILTIN_STORE_POSITION && (pairOffset < 0 || boxDirtyOffset < 0 || !markBox)) return;
  SBuiltInVariable& entry = gBuiltIns[gBuiltInCount - 1];
  entry.storeKind = kind;
  entry.storeOffset = storeOffset;
  entry.pairOffset = pairOffset;
  entry.boxDirtyOffset = boxDirtyOffset;
  entry.markBox = markBox;
}

void Variable_MarkBuiltInFloat(int32_t floatOffset) {
  if (gBuiltInCount == 0 || floatOffset < 0) return;
  SBuiltInVariable& entry = gBuiltIns[gBuiltInCount - 1];
  entry.readsFloat = true;
  entry.floatOffset = floatOffset;
}

int32_t Variable_FindBuiltIn(const char* name) {
  if (!name) return -1;
  return gBuiltInIndex.Find(name, std::strlen(name), builtInNamed, nullptr).position;
}

// A name is measured and hashed once for both indexes (they hash alike), as scripts that reach
// variables by name resolve a name on every call. The recent answers are tried first (see above).
int32_t Code_Variable_Resolve(const char* name) {
  if (!name) return -1;
  for (const RecentName& recent : gRecent)
    if (recent.text == name && std::strcmp(recent.name, name) == 0) return recent.id;
  return resolveAndRemember(name);
}

int32_t Code_Variable_ResolveValueText(const char* text) {
  for (const RecentName& recent : gRecent)
    if (recent.text == text && recent.stamp && *TextRecord_Word(text) == recent.stamp) return recent.id;
  return resolveValueText(text);
}

const SRecentName* Code_Variable_RecentNames() { return gRecent; }

int32_t Code_Variable_RecentEntryOf(const char* text) {
  for (int32_t k = 0; k < kRecentNames; ++k)
    if (Code_Variable_RecentId(gRecent, k, text) >= 0) return k;
  return -1;
}

const char* Variable_BuiltInName(int32_t index) {
  if (index < 0 || index >= gBuiltInCount) return "<unknown built-in variable>";
  return gBuiltIns[index].name;
}

const SBuiltInVariable* Variable_GetBuiltIn(int32_t index) {
  if (index < 0 || index >= gBuiltInCount) return nullptr;
  return &gBuiltIns[index];
}

int32_t Variable_BuiltInCount() { return gBuiltInCount; }

void Variable_ClearBuiltIns() {
  forgetRecent();
  for (int32_t i = 0; i < gBuiltInCount; ++i) MEM_FREE(gBuiltIns[i].name);
  std::memset(gBuiltIns, 0, sizeof gBuiltIns);
  gBuiltInCount = 0;
  gBuiltInIndex.Clear();
}

namespace {

constexpr int32_t kInitialFlags = 10000;
constexpr int32_t kFlagGrowth = 1000;

CVariableList* gGlobals = nullptr;
uint8_t* gFlags = nullptr;
int32_t gFlagCount = 0;

// Resizes the flag array to count entries, new ones cleared.
void resizeFlags(int32_t count) {
  CVariableList::NoteChange();
  if (count <= 0) {
    MEM_FREE(gFlags);
    gFlags = nullptr;
    gFlagCount = 0;
    return;
  }
  auto* flags = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(count)));
  if (gFlags) std::memcpy(flags, gFlags, static_cast<size_t>(count < gFlagCount ? count : gFlagCount));
  MEM_FREE(gFlags);
  gFlags = flags;
  gFlagCount = count;
}

void writeS32(IBuffer* buffer, int32_t n) {
  Value_SetReal(&buffer->scratch, n);
  buffer->Write(BUFFER_S32, &buffer->scratch.value);
}

int32_t readS32(IBuffer* buffer) {
  buffer->Read(BUFFER_S32, &buffer->scratch);
  return Convert_RealToInt32(buffer->scratch.value.real);
}

}  // namespace

CVariableList* Variable_Globals() {
  if (!gGlobals) gGlobals = new CVariableList();
  return gGlobals;
}

bool Variable_ReadGlobal(int32_t id, int32_t index, SValue* out) { return Variable_Globals()->Read(id, index, out); }

void Variable_WriteGlobal(int32_t id, int32_t index, SValue* value) { Variable_Globals()->Write(id, index, value); }

bool Variable_IsGlobalVar(int32_t id) {
  int32_t n = id - VARIABLE_USER_BASE;
  return id >= VARIABLE_USER_BASE && n < gFlagCount && gFlags[n] != 0;
}

void Variable_DeclareGlobal(int32_t id) {
  if (id < VARIABLE_USER_BASE) return;
  int32_t n = id - VARIABLE_USER_BASE;
  if (n >= gFlagCount) {
    int32_t count = gFlagCount;
    while (count <= n) count += kFlagGrowth;
    resizeFlags(count);
  }
  gFlags[n] = 1;
  CVariableList::NoteChange();
  Variable_Globals()->FindOrAdd(id);
}

void Variable_CreateGlobals() {
  delete gGlobals;
  gGlobals = new CVariableList();
  resizeFlags(0);
  resizeFlags(kInitialFlags);
}

int32_t Variable_GlobalVarFlagCount() { return gFlagCount; }

void Variable_SaveGlobals(IBuffer* buffer) {
  if (!buffer) return;
  Variable_Globals()->Serialise(buffer);
  writeS32(buffer, gFlagCount);
  for (int32_t i = 0; i < gFlagCount; ++i) writeS32(buffer, gFlags[i]);
}

void Variable_LoadGlobals(IBuffer* buffer) {
  if (!buffer) return;
  Variable_Globals()->Deserialise(buffer);
  int32_t stored = readS32(buffer);
  // A count that the remaining bytes cannot hold comes from damaged data: keep what is there.
  int32_t available = (buffer->kind == BUFFER_WRAP ? buffer->size : buffer->size - buffer->position) / 4;
  if (stored > available) stored = available;
  resizeFlags(0);
  resizeFlags(stored);
  for (int32_t i = 0; i < stored; ++i) gFlags[i] = readS32(buffer) != 0 ? 1 : 0;
}

void Variable_Free() {
  Variable_ClearBuiltIns();
  delete gGlobals;
  gGlobals = nullptr;
  resizeFlags(0);
  Variable_FreeNames();
}
