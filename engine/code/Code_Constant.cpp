#include "engine/code/Code_Constant.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Value.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/code/Code_NameMemo.h"
#include "engine/code/Script.h"
#include "engine/code/Script_Access.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/core/VarStore/Variable_Names.h"
#include "engine/core/Platform/MemoryManager.h"
#include "engine/core/Platform/NameIndex.h"

namespace {

// Two parallel arrays; entries are only ever appended.
char** gNames = nullptr;
SValue* gValues = nullptr;
int32_t gCount = 0;
int32_t gCapacity = 0;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (lowerAscii(*a) != lowerAscii(*b)) return false;
  return *a == *b;
}

bool constantNamed(const void*, int32_t position, const char* name, size_t length) {
  return NameIndex::Equal(gNames[position], name, length);
}

// Constant names to the newest entry of each, and what the identifiers compiled so far named (with the
// count of built-in variables when that memo was begun).
struct NameIndexes {
  NameIndex constants;
  NameMemo compiled;
  int32_t builtInVariables = -1;
};
NameIndexes gIndexes;

// The newest constant of exactly that name (hash: NameIndex::Hash of it), or -1.
int32_t findExact(const char* name, size_t length, uint32_t hash) {
  return gIndexes.constants.FindHashed(name, length, hash, constantNamed, nullptr).position;
}

// Whether the resource in a slot of the kind answers to the first length bytes of name.
bool resourceNamed(const void* owner, int32_t position, const char* name, size_t length) {
  const auto* kind = static_cast<const CodeResourceKind*>(owner);
  const char* own = kind->name(position);
  if (!kind->extension) return NameIndex::Equal(own, name, length);
  return own && std::strncmp(own, name, length) == 0 && own[length] == '.';
}

// The name index of one kind and how many of its table's slots it has taken in.
struct KindNames {
  NameIndex index;
  int32_t indexed = 0;

  void forget() {
    index.Clear();
    indexed = 0;
  }
  // Takes in the slots from the last one taken up to count; a name keeps its lowest slot.
  void takeIn(const CodeResourceKind& kind, int32_t count) {
    for (int32_t i = indexed; i < count; ++i) {
      const char* own = kind.name(i);
      if (!own) continue;
      if (!kind.extension) {
        index.Insert(own, std::strlen(own), i, true, resourceNamed, &kind);
        continue;
      }
      for (const char* dot = std::strchr(own, '.'); dot; dot = std::strchr(dot + 1, '.'))
        index.Insert(own, static_cast<size_t>(dot - own), i, true, resourceNamed, &kind);
    }
    indexed = count;
  }
  // Takes in what the table gained or lost since the last look; true when its size changed.
  bool update(const CodeResourceKind& kind) {
    int32_t count = kind.count();
    if (count == indexed) return false;
    if (count < indexed) forget();
    takeIn(kind, count);
    return true;
  }
  // The lowest slot of the kind whose resource has the name (hash: NameIndex::Hash of it), or -1, as
  // the index stands after the last update.
  int32_t probe(const CodeResourceKind& kind, const char* name, size_t length, uint32_t hash) {
    NameIndex::Probe probe = index.FindHashed(name, length, hash, resourceNamed, &kind);
    if (probe.position >= 0 || !probe.stale) return probe.position;
    // A slot indexed under this name was emptied or renamed: the kind is taken in again.
    int32_t count = indexed;
    forget();
    takeIn(kind, count);
    return index.Find(name, length, resourceNamed, &kind).position;
  }
  int32_t find(const CodeResourceKind& kind, const char* name, size_t length, uint32_t hash) {
    update(kind);
    return probe(kind, name, length, hash);
  }
};

const char* scriptName(int32_t index) { return Script_Exists(index) ? Script_GetName(index) : nullptr; }

// Until start-up installs the asset kinds, identifiers name scripts only.
constexpr CodeResourceKind kScriptsOnly[] = {{Script_Count, scriptName, false}};
const CodeResourceKind* gKinds = kScriptsOnly;
int32_t gKindCount = 1;
constexpr int32_t kMaxKinds = 16;
KindNames gKindNames[kMaxKinds];
// Scripts by name for function calls, apart from the identifiers' kinds.
KindNames gScriptNames;

// The index of the first resource of that name, kinds in resolution order; -1 when none. The name is
// hashed once for every kind's index.
int32_t findResource(const char* name, size_t length, uint32_t hash) {
  for (int32_t i = 0; i < gKindCount; ++i) {
    int32_t index = gKindNames[i].find(gKinds[i], name, length, hash);
    if (index >= 0) return index;
  }
  return -1;
}

bool parseDecimal(const char* text, double* out) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (!isDigit(*p) && !(*p == '.' && isDigit(p[1]))) return false;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;
  char* end = nullptr;
  errno = 0;
  double x = std::strtod(text, &end);
  if (*end != '\0') return false;
  *out = x;
  return true;
}

bool parseHex(const char* text, double* out) {
  const char* p = text;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (*p == '$') {
    ++p;
  } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
  } else {
    return false;
  }
  if (!*p) return false;
  double x = 0.0;
  for (; *p; ++p) {
    char c = lowerAscii(*p);
    int digit = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    x = x * 16.0 + digit;
  }
  *out = negative ? -x : x;
  return true;
}

}  // namespace

void Code_Constant_Add(const char* name, const SValue* value) {
  if (gCount == gCapacity) {
    gCapacity = gCapacity ? gCapacity * 2 : 512;
    MemoryManager::ResizeRef(gNames, sizeof(char*) * static_cast<size_t>(gCapacity), __FILE__, __LINE__);
    MemoryManager::ResizeRef(gValues, sizeof(SValue) * static_cast<size_t>(gCapacity), __FILE__, __LINE__);
  }
  gNames[gCount] = String_Duplicate(name ? name : "");
  SValue* slot = &gValues[gCount];
  *slot = SValue{};
  if (value) Value_Copy(slot, value);
  gIndexes.compiled.Clear();  // a constant may now hide an older one or a variable
  gIndexes.constants.Insert(gNames[gCount], std::strlen(gNames[gCount]), gCount, false, constantNamed, nullptr);
  ++gCount;
}

void Code_Constant_AddReal(const char* name, double number) {
  SValue value = {};
  Value_SetReal(&value, number);
  Code_Constant_Add(name, &value);
}

bool Code_Constant_IsValidName(const char* name) {
  if (!name || !(isLetter(*name) || *name == '_')) return false;
  for (const char* p = name + 1; *p; ++p)
    if (!(isLetter(*p) || isDigit(*p) || *p == '_')) return false;
  return true;
}

void Code_Constant_SetResourceKinds(const CodeResourceKind* kinds, int32_t count) {
  bool given = kinds && count > 0;
  gKinds = given ? kinds : kScriptsOnly;
  gKindCount = given ? (count < kMaxKinds ? count : kMaxKinds) : 1;
  Code_Constant_ForgetResourceNames();
}

void Code_Constant_ForgetResourceNames() {
  for (KindNames& names : gKindNames) names.forget();
  gScriptNames.forget();
  gIndexes.compiled.Clear();
}

int32_t Code_Constant_FindScript(const char* name) {
  if (!name) return -1;
  size_t length = std::strlen(name);
  return gScriptNames.find(kScriptsOnly[0], name, length, NameIndex::Hash(name, length));
}

int32_t Code_Constant_FindScriptHashed(const char* name, size_t length, uint32_t hash) {
  return gScriptNames.find(kScriptsOnly[0], name, length, hash);
}

bool Code_Constant_Resolve(const char* name, SValue* out) {
  Value_SetReal(out, 0.0);
  if (!name) return false;
  size_t length = std::strlen(name);
  uint32_t hash = NameIndex::Hash(name, length);
  int32_t index = findResource(name, length, hash);
  if (index >= 0) {
    Value_SetReal(out, index);
    return true;
  }
  int32_t i = findExact(name, length, hash);
  if (i < 0) return false;
  Value_Copy(out, &gValues[i]);
  return true;
}

void Code_Constant_TakeInResources() {
  bool changed = false;
  for (int32_t i = 0; i < gKindCount; ++i) changed |= gKindNames[i].update(gKinds[i]);
  int32_t builtIns = Variable_BuiltInCount();
  if (changed || builtIns != gIndexes.builtInVariables) gIndexes.compiled.Clear();
  gIndexes.builtInVariables = builtIns;
}

namespace {

// What the name answers now: the first resource, else the newest constant, else its variable.
NameMemo::Answer answerName(const char* name, size_t length, uint32_t hash) {
  NameMemo::Answer answer;
  for (int32_t i = 0; i < gKindCount; ++i) {
    int32_t slot = gKindNames[i].probe(gKinds[i], name, length, hash);
    if (slot >= 0) return NameMemo::Answer{i, slot, -1};
  }
  int32_t constant = findExact(name, length, hash);
  if (constant >= 0) return NameMemo::Answer{NameMemo::kConstant, constant, -1};
  answer.variable = Code_Variable_Resolve(name);
  return answer;
}

// Whether a recorded answer still holds: the resource's slot still has the name, the variable id still
// names it (variable tables are emptied between games). Constants only ever grow, which empties the memo.
bool stillAnswers(const NameMemo::Answer& answer, const char* name, size_t length) {
  if (answer.kind >= 0) return resourceNamed(&gKinds[answer.kind], answer.slot, name, length);
  if (answer.kind == NameMemo::kConstant) return true;
  return std::strcmp(Code_Variable_GetName(answer.variable), name) == 0;
}

}  // namespace

bool Code_Constant_ResolveName(const char* name, SValue* out, int32_t* variable) {
  Value_SetReal(out, 0.0);
  size_t length = std::strlen(name);
  uint32_t hash = NameIndex::Hash(name, length);
  NameMemo::Answer* known = gIndexes.compiled.Find(name, length, hash);
  NameMemo::Answer answer;
  if (known && stillAnswers(*known, name, length)) {
    answer = *known;
  } else {
    answer = answerName(name, length, hash);
    if (known) *known = answer;
    else gIndexes.compiled.Add(name, length, answer);
  }
  if (answer.kind >= 0) {
    Value_SetReal(out, answer.slot);
    return true;
  }
  if (answer.kind == NameMemo::kConstant) {
    Value_Copy(out, &gValues[answer.slot]);
    return true;
  }
  *variable = answer.variable;
  return false;
}

const SValue* Code_Constant_FindNoCase(const char* name) {
  if (!name) return nullptr;
  for (int32_t i = gCount - 1; i >= 0; --i)
    if (equalNoCase(gNames[i], name)) return &gValues[i];
  return nullptr;
}

bool Code_Constant_ParseValue(const char* text, SValue* out) {
  char* trimmed = nullptr;
  VCL_AssignTrim(&trimmed, text ? text : "");
  const char* t = trimmed ? trimmed : "";
  size_t length = std::strlen(t);
  double number = 0.0;
  bool ok = true;
  if (length == 0) {
    Value_SetReal(out, 0.0);
  } else if (parseDecimal(t, &number) || parseHex(t, &number)) {
    Value_SetReal(out, number);
  } else if (length >= 2 && (t[0] == '"' || t[0] == '\'') && t[length - 1] == t[0]) {
    char* inner = static_cast<char*>(MEM_ALLOC(length - 1));
    std::memcpy(inner, t + 1, length - 2);
    Value_SetStringOwned(out, inner);
  } else if (Code_Constant_IsValidName(t)) {
    ok = Code_Constant_Resolve(t, out);
  } else {
    Value_SetReal(out, 0.0);
    ok = false;
  }
  MEM_FREE(trimmed);
  return ok;
}

bool Code_Constant_DefineUser(const char* nameText, const char* valueText) {
  char* name = nullptr;
  VCL_AssignTrim(&name, nameText ? nameText : "");
  bool valid = name && Code_Constant_IsValidName(name);
  if (valid) {
    SValue value = {};
    if (!Code_Constant_ParseValue(valueText, &value))
      DebugConsole->Output("WARNING: Constant %s has a value that cannot be read: \"%s\"; it is 0\n", name,
                           valueText);
    Code_Constant_Add(name, &value);
    Value_Free(&value);
  } else {
    char* message = ConcatStrings(nullptr, "Constant name ", name, "  is not valid.");
    MessageBoxUTF8(message);
    MEM_FREE(message);
  }
  MEM_FREE(name);
  return valid;
}

bool Code_Constant_Prepare() {
  Code_Constant_ForgetResourceNames();
  const GameOptions& options = Option_Get();
  for (int32_t i = 0; i < options.constantCount; ++i) {
    const char* value = options.constantValues ? options.constantValues[i] : nullptr;
    if (!Code_Constant_DefineUser(options.constantNames ? options.constantNames[i] : nullptr, value))
      return false;
  }
  return true;
}

void Code_Constant_Free() {
  for (int32_t i = 0; i < gCount; ++i) {
    MEM_FREE(gNames[i]);
    Value_Free(&gValues[i]);
  }
  MEM_FREE(gNames);
  MEM_FREE(gValues);
  gNames = nullptr;
  gValues = nullptr;
  gCount = 0;
  gCapacity = 0;
  gIndexes.constants.Clear();
  Code_Constant_ForgetResourceNames();
}

int32_t Code_Constant_Count() { return gCount; }

const char* Code_Constant_Name(int32_t i) { return i >= 0 && i < gCount ? gNames[i] : nullptr; }
