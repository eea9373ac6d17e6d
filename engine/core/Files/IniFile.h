// The in-memory ini document: "[section]" headers and key=value lines read into lists, looked up,
// changed and written back whole. Files are read from the save area first, else from the game folder,
// and written into the save area (FileAccess.h).
//
// Both lists keep their newest entry first, and a lookup finds the front-most entry of a name (through
// an index by name, never by walking the list), so of two equal names the one nearer the end of the file
// is found, and a document read and flushed again has its sections and the keys of each section in
// reverse order. Names compare byte for byte. The text form is "[" name "]"
// CR LF per section, then key "=" value CR LF per key; a value that would not read back as it is (empty,
// holding '#' or ';', or starting with a blank or a quote) is written in double quotes, or in single
// quotes when it holds a double quote.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// Names and values hold every byte the reader took, NUL bytes included; lookups by a C string see the
// names up to their first NUL only.
struct IniKey {
  IniKey* next = nullptr;
  std::string key;
  std::string value;

  IniKey() = default;
  IniKey(const IniKey&) = delete;
  IniKey& operator=(const IniKey&) = delete;
  static void* operator new(size_t size);
  static void operator delete(void* p);
};

struct IniSection {
  IniSection* next = nullptr;
  IniKey* keys = nullptr;  // newest first
  std::string name;
  // Each key name's first key in the list, so that a lookup or a write never walks the list.
  std::unordered_map<std::string_view, IniKey*> index;

  IniSection() = default;
  IniSection(const IniSection&) = delete;
  IniSection& operator=(const IniSection&) = delete;
  // Frees every key.
  ~IniSection();
  static void* operator new(size_t size);
  static void operator delete(void* p);
};

class IniFile {
 public:
  // Copies the name (none for a document parsed from a string); with loadNow, reads the file at once,
  // logs "%s file contents: %s\n" on DebugConsole and parses it. Otherwise the file is read by the first
  // Parse.
  explicit IniFile(const char* name = nullptr, bool loadNow = false);
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;
  ~IniFile();
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // Empties every field without freeing the sections or the texts (initialises a new document).
  void Reset();
  // Parses a copy of text; false for a null text.
  bool OpenFromString(const char* text);
  // Parses a copy of the bytes, NUL bytes included.
  bool OpenFromBytes(std::string_view bytes);
  // Reads the held text (loading the file first when none is held) into the lists, replacing them,
  // and frees the text. False when there is no text.
  bool Parse();

  // Case-sensitive lookups through the indexes, the same cost at any size.
  IniSection* FindSection(const char* section) const;
  IniKey* FindKey(const char* section, const char* key) const;
  // The stored value (owned by the document) or def when the key is missing.
  const char* ReadString(const char* section, const char* key, const char* def) const;
  // The stored value read by the atol rule (leading white space, a sign, decimal digits; 0 when there
  // are none; held to the 32-bit range), or def when the key is missing.
  int32_t ReadInt(const char* section, const char* key, int32_t def) const;
  // Stores a copy of value (the empty text for null), creating the key and section at the front of
  // their lists; marks the document dirty. The section "SYSTEM_COMMAND" stores nothing: there the key
  // "INI_FILE_FLUSH" with the value "NOW" flushes the document at once. False for a null section or key
  // outside "SYSTEM_COMMAND".
  bool WriteString(const char* section, const char* key, const char* value);
  // Remove a key, or a section with all its keys, and mark the document dirty; false, nothing changed,
  // when it does not exist.
  bool DeleteKey(const char* section, const char* key);
  bool DeleteSection(const char* section);
  // The length of the text form, without terminator.
  int32_t TextLength() const;
  // The text form in a new NUL-terminated tracked block for the caller. When the document is dirty
  // and named it is written as the file in the save area; dirty is then cleared (it stays set when that
  // write fails, so a later flush tries again). An unnamed document is just marked clean.
  char* Flush();

  char* fileName;        // owned; null for a document parsed from a string
  int32_t size;          // length of the text being parsed
  IniSection* sections;  // newest first
  // Each section name's first section in the list.
  std::unordered_map<std::string_view, IniSection*> sectionIndex;
  int32_t position;      // parse cursor
  char* text;            // owned, NUL-terminated, held only while parsing
  int32_t line;          // line ends passed while parsing
  bool dirty;

 private:
  void loadText();
  void freeSections();
  // Puts the section, or the key of s, at the front of its list and of its name's index entry.
  void pushSection(IniSection* section);
  static void pushKey(IniSection* s, IniKey* key);
  void skipBlanks();
  IniSection* readSection();
  IniKey* readKey();
};
