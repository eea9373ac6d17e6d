// Ini documents: parsing, lookups, changes and the text form.
#include "engine/core/Files/IniFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

char* copyText(const char* text) { return String_DuplicateRange(text, std::strlen(text)); }

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

bool isKeyTrail(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == ';'; }

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The quote a value is written in, or 0 when it reads back as it is without one (or cannot be quoted).
char quoteFor(const std::string& value) {
  // These are the values readKey would change if they stood bare: an empty one loses its key when
  // a line end follows, leading blanks are skipped, a leading quote is taken as the opening one,
  // and '#' or ';' starts a comment. Trailing blanks do not count, since readKey trims them inside
  // quotes too.
  bool needs = value.empty() || value[0] == ' ' || value[0] == '\t' || value[0] == '"' || value[0] == '\'';
  for (size_t i = 0; i < value.size() && !needs; ++i) needs = value[i] == '#' || value[i] == ';';
  if (!needs) return 0;
  if (value.find('"') == std::string::npos) return '"';
  if (value.find('\'') == std::string::npos) return '\'';
  return 0;
}

// The length of the text form of the sections.
size_t formLength(const IniSection* sections) {
  size_t n = 0;
  for (const IniSection* s = sections; s; s = s->next) {
    // The 4 covers the brackets and CR LF; the 3 for a key covers '=' and CR LF. Section A with
    // k=1 gives 5 + 5 = 10 bytes. Flush allocates by this sum, so a change to what it writes has
    // to be made here as well.
    n += s->name.size() + 4;
    for (const IniKey* k = s->keys; k; k = k->next)
      n += k->key.size() + k->value.size() + 3 + (quoteFor(k->value) ? 2 : 0);
  }
  return n;
}

// Unlinks the first entry of the list named name and gives it; the index entry of the name moves to the
// next entry of that name, or goes. Null when the name is not in the index.
template <typename Entry, typename NameOf>
Entry* unlinkFirst(Entry*& head, std::unordered_map<std::string_view, Entry*>& index, std::string_view name,
                   NameOf nameOfEntry) {
  auto found = index.find(name);
  if (found == index.end()) return nullptr;
  Entry* gone = found->second;
  Entry** link = &head;
  while (*link != gone) link = &(*link)->next;
  *link = gone->next;
  // Erased before the loop because emplace does nothing while the name is present, and because the
  // index key is a view into the name of gone, which the callers delete.
  index.erase(found);
  // The index refers to the entry nearest the front, so another of the same name can only come
  // after it.
  for (Entry* e = gone->next; e; e = e->next) {
    if (nameOfEntry(e) == name) {
      index.emplace(nameOfEntry(e), e);
      break;
    }
  }
  return gone;
}

}  // namespace

void* IniKey::operator new(size_t size) { return MEM_ALLOC(size); }
void IniKey::operator delete(void* p) { MEM_FREE(p); }
void* IniSection::operator new(size_t size) { return MEM_ALLOC(size); }
void IniSection::operator delete(void* p) { MEM_FREE(p); }
void* IniFile::operator new(size_t size) { return MEM_ALLOC(size); }
void IniFile::operator delete(void* p) { MEM_FREE(p); }

IniSection::~IniSection() {
  while (keys) {
    IniKey* next = keys->next;
    delete keys;
    keys = next;
  }
}

IniFile::IniFile(const char* name, bool loadNow) {
  Reset();
  if (name) fileName = copyText(name);
  if (loadNow) {
    loadText();
    Parse();
  }
}

IniFile::~IniFile() {
  freeSections();
  MEM_FREE(fileName);
  MEM_FREE(text);
}

// Frees nothing, so it suits only a document that owns no text, name or sections yet.
void IniFile::Reset() {
  fileName = nullptr;
  size = 0;
  sections = nullptr;
  sectionIndex.clear();
  position = 0;
  text = nullptr;
  line = 0;
  dirty = false;
}

void IniFile::freeSections() {
  while (sections) {
    IniSection* next = sections->next;
    delete sections;
    sections = next;
  }
  sectionIndex.clear();
}

// The newest section goes in front and takes over the index, so of two sections with one name the
// later is found. The older stays in the list. The old index entry is erased, not overwritten,
// because its key is a view into the older section's name and would dangle once that section is
// deleted.
void IniFile::pushSection(IniSection* section) {
  section->next = sections;
  sections = section;
  sectionIndex.erase(section->name);
  sectionIndex.emplace(section->name, section);
}

// Same scheme within a section: after k=1 and k=2 a lookup gives 2, while the first k stays in the
// list behind it.
void IniFile::pushKey(IniSection* s, IniKey* key) {
  key->next = s->keys;
  s->keys = key;
  s->index.erase(key->key);
  s->index.emplace(key->key, key);
}

// Reads the named file, save area first, else the game folder, and logs its contents.
void IniFile::loadText() {
  // Text already present is kept, which is how OpenFromBytes gets its own bytes parsed instead of
  // the file.
  if (!fileName || text) return;
  int32_t length = 0;
  void* data = nullptr;
  if (LoadSave_SaveFileExists(fileName)) data = LoadSave_ReadSaveFile(fileName, &length);
  else if (LoadSave_BundleFileExists(fileName)) data = LoadSave_ReadBundleFile(fileName, &length);
  if (!data) return;
  // The block read from the file has no terminator, so it grows by one byte; the cast comes before
  // the addition to keep it out of 32-bit range.
  text = static_cast<char*>(MEM_RESIZE(data, static_cast<size_t>(length) + 1));
  text[length] = '\0';
  size = length;
  DebugConsole->Output("%s file contents: %s\n", fileName, text);
}

bool IniFile::OpenFromString(const char* source) {
  if (!source) return false;
  return OpenFromBytes(source);
}

bool IniFile::OpenFromBytes(std::string_view bytes) {
  MEM_FREE(text);
  // Positions are 32-bit, so anything beyond INT32_MAX bytes is cut off.
  size_t n = std::min<size_t>(bytes.size(), INT32_MAX);
  text = String_DuplicateRange(bytes.data(), n);
  size = static_cast<int32_t>(n);
  return Parse();
}

// Passes blanks (tab, CR, LF, space) and comments ('#' or ';' to the line end), counting line ends.
void IniFile::skipBlanks() {
  while (position < size) {
    char c = text[position];
    if (c == '\n') {
      ++line;
      ++position;
    } else if (c == '\r') {
      // A CR before an LF is left for the LF to count, so CR LF is one line and a lone CR is one
      // too.
      if (position + 1 >= size || text[position + 1] != '\n') ++line;
      ++position;
    } else if (c == ' ' || c == '\t') {
      ++position;
    } else if (c == '#' || c == ';') {
      while (position < size && !isLineEnd(text[position])) ++position;
    } else {
      break;
    }
  }
}

// A header: everything up to the next '[' is passed over; the name runs to the next ']' untrimmed.
IniSection* IniFile::readSection() {
  // Comments are passed first, so a '[' inside one at this point does not open a section.
  skipBlanks();
  while (position < size && text[position] != '[') ++position;
  if (position >= size) return nullptr;
  int32_t start = ++position;
  while (position < size && text[position] != ']') ++position;
  // A header without its ']' leaves position at the end, which also ends the parse.
  if (position >= size) return nullptr;
  auto* section = new IniSection;
  section->name.assign(text + start, static_cast<size_t>(position - start));
  ++position;
  return section;
}

// A key line; null at the end, at a '[', without '=', or when the value would start on a later line.
IniKey* IniFile::readKey() {
  // Each null return leaves position at the end, on a '[' or past an '='. The loop in Parse relies
  // on this to move forward.
  skipBlanks();
  if (position >= size || text[position] == '[') return nullptr;
  int32_t start = position;
  while (position < size && text[position] != '=') ++position;
  if (position >= size) return nullptr;
  int32_t end = position;
  while (end > start && isKeyTrail(text[end - 1])) --end;
  ++position;
  // For "k=" followed by a line end, skipBlanks raises line, so k is dropped and the next line is
  // read as a key of its own. At the very end of the text no line end is passed, and k is kept
  // with an empty value.
  int32_t lineBefore = line;
  skipBlanks();
  if (line != lineBefore) return nullptr;
  int32_t valueStart = position, valueEnd = position;
  char quote = position < size ? text[position] : '\0';
  if (quote == '"' || quote == '\'') {
    // A quoted value ends at the same quote or at the line end, so '#' and ';' are ordinary
    // characters in it.
    valueStart = ++position;
    while (position < size && text[position] != quote && !isLineEnd(text[position])) ++position;
    valueEnd = position;
    // What follows the closing quote is dropped, or it would be read as the start of the next key:
    // k="a;b" x gives a;b.
    if (position < size && text[position] == quote) {
      while (position < size && !isLineEnd(text[position])) ++position;
    }
  } else {
    // For "k=a b ; c" this stops at the ';' and the trim below leaves "a b"; the comment is passed
    // by the next skipBlanks.
    while (position < size) {
      char c = text[position];
      if (c == '#' || c == ';' || isLineEnd(c)) break;
      ++position;
    }
    valueEnd = position;
  }
  while (valueEnd > valueStart && (text[valueEnd - 1] == ' ' || text[valueEnd - 1] == '\t')) --valueEnd;
  auto* key = new IniKey;
  key->key.assign(text + start, static_cast<size_t>(end - start));
  key->value.assign(text + valueStart, static_cast<size_t>(valueEnd - valueStart));
  return key;
}

bool IniFile::Parse() {
  loadText();
  // The old sections are freed further down, so a failed load leaves them as they were.
  if (!text) return false;
  position = 0;
  line = 0;
  // Passes a UTF-8 byte order mark. Left in place, it would hide a comment at the start of the
  // first line from skipBlanks, and a '[' in that comment would open a section.
  if (size >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF)
    position = 3;
  freeSections();
  // Keys before the first header are passed over, and a text without a header gives an empty
  // document and still true.
  IniSection* current = readSection();
  if (current) pushSection(current);
  while (current && position < size) {
    if (IniKey* key = readKey()) {
      pushKey(current, key);
    } else if (position < size && text[position] == '[') {
      IniSection* section = readSection();
      if (!section) break;
      pushSection(section);
      current = section;
    }
  }
  // With text cleared, another Parse reads the named file again.
  MEM_FREE(text);
  text = nullptr;
  return true;
}

IniSection* IniFile::FindSection(const char* section) const {
  if (!section) return nullptr;
  auto found = sectionIndex.find(std::string_view(section));
  return found == sectionIndex.end() ? nullptr : found->second;
}

IniKey* IniFile::FindKey(const char* section, const char* key) const {
  IniSection* s = FindSection(section);
  if (!s || !key) return nullptr;
  auto found = s->index.find(std::string_view(key));
  return found == s->index.end() ? nullptr : found->second;
}

// The result points into the document and holds until the key is rewritten or deleted or the
// document is parsed again.
const char* IniFile::ReadString(const char* section, const char* key, const char* def) const {
  IniKey* k = FindKey(section, key);
  return k ? k->value.c_str() : def;
}

// Takes the leading number as atoi would: " 12abc" gives 12 and "abc" gives 0. The default is for
// a missing key only.
int32_t IniFile::ReadInt(const char* section, const char* key, int32_t def) const {
  IniKey* k = FindKey(section, key);
  if (!k) return def;
  const char* p = k->value.c_str();
  while (isCSpace(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    // Held at 2147483648 so that a long run of digits cannot overflow. That value is INT32_MIN
    // once negated and is cut to INT32_MAX when positive.
    if (n > static_cast<int64_t>(INT32_MAX) + 1) n = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) return static_cast<int32_t>(-n);
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
  // Set before the flush command is handled, since Flush writes the file only when dirty.
  dirty = true;
  // Nothing is stored under this section name; the call is taken as a command and its text block
  // is freed at once.
  if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
    if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
      MEM_FREE(Flush());
    return true;
  }
  if (!section || !key) return false;
  IniSection* s = FindSection(section);
  if (!s) {
    s = new IniSection;
    // The name has to be set before pushSection, because the index keeps a view of it.
    s->name = section;
    pushSection(s);
  }
  auto found = s->index.find(std::string_view(key));
  IniKey* k = found == s->index.end() ? nullptr : found->second;
  if (!k) {
    k = new IniKey;
    k->key = key;
    // No key of the name is indexed yet: the new one goes in front of the list and into the index.
    k->next = s->keys;
    s->keys = k;
    s->index.emplace(k->key, k);
  }
  k->value = value ? value : "";
  return true;
}

// Removes the key that lookups find. If the section held k=1 and then k=2, deleting k makes 1
// visible again.
bool IniFile::DeleteKey(const char* section, const char* key) {
  IniSection* s = FindSection(section);
  if (!s || !key) return false;
  IniKey* gone =
      unlinkFirst(s->keys, s->index, std::string_view(key), [](const IniKey* k) { return std::string_view(k->key); });
  if (!gone) return false;
  delete gone;
  dirty = true;
  return true;
}

bool IniFile::DeleteSection(const char* section) {
  if (!section) return false;
  IniSection* gone = unlinkFirst(sections, sectionIndex, std::string_view(section),
                                 [](const IniSection* s) { return std::string_view(s->name); });
  if (!gone) return false;
  delete gone;
  dirty = true;
  return true;
}

int32_t IniFile::TextLength() const {
  size_t n = formLength(sections);
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// The caller owns the returned block and releases it with MEM_FREE. Entries are written in list
// order, newest first.
char* IniFile::Flush() {
  size_t length = formLength(sections);
  char* out = static_cast<char*>(MEM_ALLOC(length + 1));
  char* cursor = out;
  auto put = [&cursor](const char* s, size_t n) {
    std::memcpy(cursor, s, n);
    cursor += n;
  };
  for (IniSection* s = sections; s; s = s->next) {
    put("[", 1);
    put(s->name.data(), s->name.size());
    put("]\r\n", 3);
    for (IniKey* k = s->keys; k; k = k->next) {
      char quote = quoteFor(k->value);
      put(k->key.data(), k->key.size());
      put("=", 1);
      if (quote) put(&quote, 1);
      put(k->value.data(), k->value.size());
      if (quote) put(&quote, 1);
      put("\r\n", 2);
    }
  }
  *cursor = '\0';
  if (dirty && fileName) {
    // A failed write leaves dirty set, so the next Flush tries again.
    if (LoadSave_WriteFile(fileName, out, length)) dirty = false;
  } else {
    dirty = false;
  }
  return out;
}
