// libFuzzer target: the ini parser. Arbitrary text is parsed, every key is looked up, and the document
// is flushed to text. A flushed text parses to the same keys, and since each parse reverses the lists,
// two further rounds give the first flushed text back byte for byte. A value that can be represented
// (no line end, no trailing blank, not holding both quote marks when it needs quoting) survives a write,
// a flush and a second parse. No tracked memory is left behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/Base/Console.h"
#include "engine/core/Support/IniFile.h"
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
    if (!s->name) __builtin_trap();
    const IniSection* found = doc.FindSection(s->name);
    if (!found) __builtin_trap();
    for (const IniKey* k = s->keys; k; k = k->next) {
      if (!k->key || !k->value) __builtin_trap();
      doc.ReadInt(s->name, k->key, -1);
      // A later section of the same name is hidden by the first.
      if (found != s) continue;
      const IniKey* first = doc.FindKey(s->name, k->key);
      if (!first || doc.ReadString(s->name, k->key, nullptr) != first->value) __builtin_trap();
      bool earlier = first == k;
      for (const IniKey* e = s->keys; e != k && !earlier; e = e->next) earlier = e == first;
      if (!earlier) __builtin_trap();
    }
  }
}

std::string flushed(IniFile& doc) {
  char* text = doc.Flush();
  std::string out = text;
  MEM_FREE(text);
  if (static_cast<int32_t>(out.size()) != doc.TextLength()) __builtin_trap();
  return out;
}

// Parses text, checks its lookups and gives its flushed form and key count.
std::string parseAndFlush(const std::string& text, int32_t* keys) {
  IniFile doc;
  if (!doc.OpenFromString(text.c_str())) __builtin_trap();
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
  doc.OpenFromString(text.c_str());
  while (doc.DeleteSection("fuzz")) {
  }
  doc.WriteString("fuzz", "key", value.c_str());
  doc.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
  std::string form = flushed(doc);
  IniFile again;
  again.OpenFromString(form.c_str());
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
    // The text ends at the first zero byte; the bytes after it become a value to write.
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string text = input.c_str();
    std::string value = text.size() < input.size() ? std::string(input.c_str() + text.size() + 1) : "";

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
