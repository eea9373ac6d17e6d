// The ini built-ins over one open ini document at a time, and the registry built-ins over a list kept
// in memory only (nothing is read from or written to any system store).
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/RealText.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_File.h"
#include "engine/builtins/Function/Function_File_Internal.h"
#include "engine/core/Files/IniFile.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr const char* kNoIniToRead = "Trying to read from undefined INI file";
constexpr const char* kNoIniToChange = "Trying to change undefined INI file";

// An entry of the in-memory registry, a singly linked list in order of first writing. The entry
// and both strings come from the memory manager and are released together in File_RegistryClear.
struct RegistryEntry {
  char* name;   // owned
  char* value;  // owned
  RegistryEntry* next;
};

// The flag parsed belongs to current and must be false whenever a named document has just been
// opened. The registry's head and tail are either both null or both set.
struct IniState {
  IniFile* current = nullptr;
  bool parsed = false;  // a named document is read on first use
  RegistryEntry* registryHead = nullptr;
  RegistryEntry* registryTail = nullptr;
};

IniState& state() {
  static IniState s;
  return s;
}

// The open document, read on its first use; null after reporting message when none is open.
IniFile* openIni(const char* message) {
  IniState& s = state();
  if (!s.current) {
    // A null message makes the check silent, which closeIni relies on.
    if (message) File_Report(message);
    return nullptr;
  }
  if (!s.parsed) {
    s.current->Parse();
    s.parsed = true;
  }
  return s.current;
}

// Closes the open document: its text is built (and written when it changed and has a name). Gives the
// text, or null when none was open.
char* closeIni() {
  IniState& s = state();
  if (!s.current) return nullptr;
  // Reads a named document that was opened but never used. Without this, Flush would build its
  // text from a document whose contents had not been loaded.
  openIni(nullptr);
  // The text is taken before the document is deleted and belongs to the caller, who must release
  // it with MEM_FREE.
  char* text = s.current->Flush();
  delete s.current;
  s.current = nullptr;
  s.parsed = false;
  return text;
}

// Names match without regard to case, so "Score" and "score" are one entry. The name must not be
// null, since strcasecmp does not accept it.
RegistryEntry* findEntry(const char* name) {
  for (RegistryEntry* e = state().registryHead; e; e = e->next)
    if (strcasecmp(e->name, name) == 0) return e;
  return nullptr;
}

void registryWrite(const char* name, const char* value) {
  RegistryEntry* e = findEntry(name);
  if (!e) {
    // The memory is raw, so the whole entry is assigned at once. The null value matters: the
    // shared code below frees the old value before it stores the new one.
    e = static_cast<RegistryEntry*>(MEM_ALLOC(sizeof(RegistryEntry)));
    *e = RegistryEntry{String_Duplicate(name), nullptr, nullptr};
    IniState& s = state();
    if (s.registryTail)
      s.registryTail->next = e;
    else
      s.registryHead = e;
    s.registryTail = e;
  }
  // The old text is freed before the new one is copied, so value must not point into this entry's
  // own text.
  MEM_FREE(e->value);
  e->value = String_Duplicate(value);
}

bool bothTexts(const SValue* args) { return Value_TextOrNull(&args[0]) && Value_TextOrNull(&args[1]); }

// atof of a value: a whole number of up to 15 digits with a sign and nothing after it but a point and
// zeros (as ini_write_real writes whole numbers) is exact in a double, so it is read directly; any other
// text takes atof.
double readReal(const char* value) {
  const char* at = value;
  bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  const char* digits = at;
  // The loop takes at most 16 digits, so whole stays below 10^16 and cannot overflow. The 16th
  // digit is read only to show that the number is too long for the direct way.
  int64_t whole = 0;
  while (*at >= '0' && *at <= '9' && at - digits < 16) whole = whole * 10 + (*at++ - '0');
  size_t count = static_cast<size_t>(at - digits);
  if (*at == '.')
    for (++at; *at == '0';) ++at;
  // "-120.000000" has three digits, and the zeros after the point run to the end, so it gives -120
  // directly. "1.5" stops at the 5 and goes to atof, as do empty text, leading spaces and
  // exponents.
  if (count == 0 || count > 15 || *at) return std::atof(value);
  auto real = static_cast<double>(whole);
  // The sign is applied to the double and not to the integer, so "-0.000000" gives negative zero
  // just as atof does.
  return negative ? -real : real;
}

}  // namespace

// The text is not needed here and is dropped; with no open document the pointer freed is null.
void File_IniClose() { MEM_FREE(closeIni()); }

void File_RegistryClear() {
  IniState& s = state();
  for (RegistryEntry* e = s.registryHead; e;) {
    // The link is read before the entry that holds it is freed.
    RegistryEntry* next = e->next;
    MEM_FREE(e->name);
    MEM_FREE(e->value);
    MEM_FREE(e);
    e = next;
  }
  // The tail must be reset with the head, or the next write would link its entry to freed memory.
  s.registryHead = s.registryTail = nullptr;
}

// A null name leaves the open document as it is. Otherwise that document is closed first, which
// flushes its changes, and the new one is read only when openIni is next called.
void F_IniOpen_Direct(const char* name) {
  if (!name) return;
  File_IniClose();
  state().current = new IniFile(name, false);
}

// The default is used both when no document is open and when the key is missing. A key whose text
// is not a number gives 0 from atof, not the default.
double F_IniReadReal_Direct(const char* section, const char* key, double def) {
  IniFile* ini = openIni(kNoIniToRead);
  if (!ini) return def;
  const char* value = ini->ReadString(section, key, nullptr);
  return value ? readReal(value) : def;
}

void F_IniWriteReal_Direct(const char* section, const char* key, double value) {
  IniFile* ini = openIni(kNoIniToRead);
  if (!ini) return;
  char text[256];
  size_t length = 0;
  // RealText_FixedSix gives a length and no terminator, so the terminator is added here. When it
  // declines the value, snprintf writes the text in the "%f" form.
  if (RealText_FixedSix(value, text, &length)) text[length] = '\0';
  else std::snprintf(text, sizeof text, "%f", value);
  ini->WriteString(section, key, text);
}

BUILTIN(F_IniOpen) {
  // Arguments are checked before anything is closed, so a bad call leaves the current document
  // open.
  const char* name = argc == 1 ? Value_TextOrNull(&args[0]) : nullptr;
  if (!name) {
    Error_ShowRuntime("invalid parameter", true);
    return;
  }
  F_IniOpen_Direct(name);
}

BUILTIN(F_IniOpenFromString) {
  File_IniClose();
  IniState& s = state();
  // The document has no name, so closing it gives its text but writes no file. It is parsed at
  // once and marked so, which keeps openIni from parsing it a second time.
  s.current = new IniFile(nullptr, false);
  s.current->OpenFromString(File_ArgName(args[0]));
  s.current->Parse();
  s.parsed = true;
}

BUILTIN(F_IniClose) {
  // With no document open the answer is "". The text from closeIni is owned here and is freed once
  // result has been set.
  char* text = closeIni();
  Value_SetString(&result, text ? text : "");
  MEM_FREE(text);
}

BUILTIN(F_IniReadString) {
  // The document is checked before the arguments: with none open result is left untouched, while
  // wrong arguments give an empty string.
  IniFile* ini = openIni(kNoIniToRead);
  if (!ini) return;
  const char* section = argc == 3 ? Value_TextOrNull(&args[0]) : nullptr;
  const char* key = argc == 3 ? Value_TextOrNull(&args[1]) : nullptr;
  double number = 0;
  bool realDefault = argc == 3 && Value_Number(&args[2], &number);
  const char* textDefault = argc == 3 ? Value_TextOrNull(&args[2]) : nullptr;
  if (!section || !key || (!realDefault && !textDefault)) {
    File_Report("ini_read_string wrong type of arguments");
    Value_SetString(&result, "");
    return;
  }
  const char* value = ini->ReadString(section, key, nullptr);
  // The stored text wins, then a text default, then a numeric one. The numeric default is written
  // as a whole number, and 32 characters are ample for the longest, "-2147483648".
  if (value) {
    Value_SetString(&result, value);
  } else if (textDefault) {
    Value_SetString(&result, textDefault);
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "%d", Convert_RealToInt32(number));
    Value_SetString(&result, text);
  }
}

BUILTIN(F_IniReadReal) {
  double def = 0;
  // Here the arguments are checked first; a missing document is reported later, inside
  // F_IniReadReal_Direct, which then gives the default.
  if (argc != 3 || !bothTexts(args) || Value_Kind(&args[2]) != KIND_REAL) {
    File_Report("ini_read_real wrong type of arguments");
    return;
  }
  def = args[2].value.real;
  Value_SetReal(&result, F_IniReadReal_Direct(Value_TextOrNull(&args[0]), Value_TextOrNull(&args[1]), def));
}

BUILTIN(F_IniWriteString) {
  IniFile* ini = openIni(kNoIniToRead);
  if (!ini) return;
  if (argc != 3 || !bothTexts(args) || !Value_TextOrNull(&args[2])) {
    File_Report("Wrong argument types for ini_write_string");
    return;
  }
  ini->WriteString(Value_TextOrNull(&args[0]), Value_TextOrNull(&args[1]), Value_TextOrNull(&args[2]));
}

BUILTIN(F_IniWriteReal) {
  // Called only for its report, so a missing document is named before any wrong argument. The
  // direct function below then finds the same document already parsed.
  if (!openIni(kNoIniToRead)) return;
  if (argc != 3 || !bothTexts(args) || Value_Kind(&args[2]) != KIND_REAL) {
    File_Report("Wrong argument types for ini_write_real");
    return;
  }
  F_IniWriteReal_Direct(Value_TextOrNull(&args[0]), Value_TextOrNull(&args[1]), args[2].value.real);
}

BUILTIN(F_IniKeyExists) {
  IniFile* ini = openIni(kNoIniToRead);
  if (ini) Value_SetReal(&result, ini->FindKey(File_ArgName(args[0]), File_ArgName(args[1])) ? 1 : 0);
}

BUILTIN(F_IniSectionExists) {
  IniFile* ini = openIni(kNoIniToRead);
  if (ini) Value_SetReal(&result, ini->FindSection(File_ArgName(args[0])) ? 1 : 0);
}

BUILTIN(F_IniKeyDelete) {
  if (IniFile* ini = openIni(kNoIniToChange)) ini->DeleteKey(File_ArgName(args[0]), File_ArgName(args[1]));
}

BUILTIN(F_IniSectionDelete) {
  if (IniFile* ini = openIni(kNoIniToChange)) ini->DeleteSection(File_ArgName(args[0]));
}

BUILTIN(F_RegistryWriteString) { registryWrite(File_ArgName(args[0]), File_ArgName(args[1])); }

BUILTIN(F_RegistryWriteReal) {
  // Large enough for any double in "%f" form: a sign, 309 digits, the point and six decimals make
  // 317 characters, plus the terminator.
  char text[400];
  std::snprintf(text, sizeof text, "%f", Value_RealOrZero(&args[1]));
  registryWrite(File_ArgName(args[0]), text);
}

BUILTIN(F_RegistryReadString) {
  RegistryEntry* e = findEntry(File_ArgName(args[0]));
  Value_SetString(&result, e ? e->value : "");
}

BUILTIN(F_RegistryReadReal) {
  // With no such entry result is left as it was. Text that is not a number reads as 0.
  if (RegistryEntry* e = findEntry(File_ArgName(args[0]))) Value_SetReal(&result, std::atof(e->value));
}

BUILTIN(F_RegistryExists) { Value_SetReal(&result, findEntry(File_ArgName(args[0])) ? 1 : 0); }

BUILTIN(F_RegistryNothing) {}

// Gives an empty string whatever the arguments are; the list in memory is not consulted.
BUILTIN(F_RegistryReadStringExt) { Value_SetString(&result, ""); }
