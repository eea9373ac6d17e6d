// libFuzzer target: the ini parser. Arbitrary bytes (NUL bytes included) are parsed, every key is looked
// up, and the document is flushed to text. A flushed text parses to the same keys, and since each parse
// reverses the lists, two further rounds give the first flushed text back byte for byte. A value that can
// be represented (no line end, no trailing blank, not holding both quote marks when it needs quoting)
// survives a write, a flush and a second parse. No tracked memory is left behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/Base/Console.h"
#include "engine/core/Files/IniFile.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

class SilentConsole final : public tagIConsole {
 public:
  bool Init() override { return true; }
  void Output(const char*, ...) override {}
};

int32_t keyCount(const IniFile& doc) {
  int32_t n = 0;
  for (const IniSection* s = doc.sections; s; s = s->next)
    for (const IniKey* k = s->keys; k; k = k->next) ++n;
  return n;
}

// Looks up every key by its names: the first section and key of each name are the ones found.
void readEveryKey(const IniFile& doc) {
  for (const IniSection* s = doc.sections; s; s = s->next) {
    // A name with a NUL byte is found through its part before the NUL, if at all.
    if (s->name.find('\0') != std::string::npos) continue;
    const IniSection* found = doc.FindSection(s->name.c_str());
    if (!found) __builtin_trap();
    for (const IniKey* k = s->keys; k; k = k->next) {
      if (k->key.find('\0') != std::string::npos) continue;
      doc.ReadInt(s->name.c_str(), k->key.c_str(), -1);
      // A later section of the same name is hidden by the first.
      if (found != s) continue;
      const IniKey* first = doc.FindKey(s->name.c_str(), k->key.c_str());
      if (!first || doc.ReadString(s->name.c_str(), k->key.c_str(), nullptr) != first->value.c_str()) __builtin_trap();
      bool earlier = first == k;
      for (const IniKey* e = s->keys; e != k && !earlier; e = e->next) earlier = e == first;
      if (!earlier) __builtin_trap();
    }
  }
}

std::string flushed(IniFile& doc) {
  int32_t length = doc.TextLength();
  char* text = doc.Flush();
  std::string out(text, static_cast<size_t>(length));
  if (text[length] != '\0') __builtin_trap();
  MEM_FREE(text);
  return out;
}

// Parses text, checks its lookups and gives its flushed form and key count.
std::string parseAndFlush(const std::string& text, int32_t* keys) {
  IniFile doc;
  if (!doc.OpenFromBytes(text)) __builtin_trap();
  readEveryKey(doc);
  *keys = keyCount(doc);
  return flushed(doc);
}

bool representable(const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos) return false;
  if (!value.empty() && (value.back() == ' ' || value.back() == '\t')) return false;
  bool bothQuotes = value.find('"') != std::string::npos && value.find('\'') != std::string::npos;
  bool needsQuotes = value.empty() || value[0] == ' ' || value[0] == '\t' || value[0] == '"' || value[0] == '\'' ||
                     value.find_first_of("#;") != std::string::npos;
  return !(bothQuotes && needsQuotes);
}

// Writes value under a fixed section and key of a parsed document and reads it back through a flush.
void writeAndReread(const std::string& text, const std::string& value) {
  IniFile doc;
  doc.OpenFromBytes(text);
  while (doc.DeleteSection("fuzz")) {
  }
  doc.WriteString("fuzz", "key", value.c_str());
  doc.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
  std::string form = flushed(doc);
  IniFile again;
  again.OpenFromBytes(form);
  const char* back = again.ReadString("fuzz", "key", nullptr);
  if (representable(value) && (!back || value != back)) __builtin_trap();
  doc.DeleteKey("fuzz", "key");
  doc.DeleteSection("fuzz");
  if (doc.FindKey("fuzz", "key")) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SilentConsole silent;
  DebugConsole = &silent;
  int64_t before = MemoryManager::TotalBytes();
  {
    // The text ends at the last zero byte (it may hold others); the bytes after it become a value to write.
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.rfind('\0');
    std::string text = cut == std::string::npos ? input : input.substr(0, cut);
    std::string value = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    int32_t keys1 = 0, keys2 = 0, keys3 = 0;
    std::string once = parseAndFlush(text, &keys1);
    std::string twice = parseAndFlush(once, &keys2);
    std::string thrice = parseAndFlush(twice, &keys3);
    if (keys1 != keys2 || keys2 != keys3) __builtin_trap();
    if (thrice != once) __builtin_trap();
    writeAndReread(text, value);
  }
  if (MemoryManager::TotalBytes() != before) __builtin_trap();
  return 0;
}
