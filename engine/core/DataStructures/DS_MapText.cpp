// The map text form: entries in iteration order, each "T:KEY:VALUE" with T the type digit (bit 0 a
// string key, bit 1 a string value), strings as upper-case hex of their bytes, anything else as the hex
// real of its 8 payload bytes; entries separated by ",".
#include <cstring>
#include <utility>

#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/DataStructures/DS_TextForm.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The value of an upper-case hexadecimal digit, or -1.
int upperHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isString(const SValue* v) { return Value_Kind(v) == KIND_STRING; }

const char* textOf(const SValue* v) { return v->value.text ? v->value.text : ""; }

char* writeHexBits(char* cursor, uint64_t bits) {
  for (int shift = 56; shift >= 0 && (bits << (56 - shift)) != 0; shift -= 8) {
    auto byte = static_cast<uint8_t>(bits >> shift);
    *cursor++ = kDigits[byte >> 4];
    *cursor++ = kDigits[byte & 15];
  }
  return cursor;
}

char* writeItem(char* cursor, const SValue* v) {
  if (!isString(v)) return writeHexBits(cursor, v->value.bits);
  for (const char* t = textOf(v); *t; ++t) {
    auto byte = static_cast<uint8_t>(*t);
    *cursor++ = kDigits[byte >> 4];
    *cursor++ = kDigits[byte & 15];
  }
  return cursor;
}

int64_t itemLength(const SValue* v) { return isString(v) ? 2 * static_cast<int64_t>(std::strlen(textOf(v))) : 16; }

// The number of upper-case digit pairs at p.
int32_t countPairs(const char* p) {
  int32_t n = 0;
  while (upperHex(p[2 * n]) >= 0 && upperHex(p[2 * n + 1]) >= 0) ++n;
  return n;
}

uint8_t pairAt(const char* p) { return static_cast<uint8_t>(upperHex(p[0]) << 4 | upperHex(p[1])); }

// Reads one key or value of the form; false when the digits are not whole pairs of upper-case digits
// ending at ":", "," or the end, or when a real has more than 8 bytes.
bool readItem(const char** cursor, bool string, SValue* out) {
  const char* p = *cursor;
  int32_t pairs = countPairs(p);
  char stop = p[2 * pairs];
  if (stop != ':' && stop != ',' && stop != '\0') return false;
  if (string) {
    Value_SetStringOwned(out, DS_ReadHexString(cursor));
  } else {
    if (pairs > 8) return false;
    Value_SetReal(out, DS_ReadHexReal(cursor));
  }
  return true;
}

// Reads one entry "T:KEY:VALUE" into key and value (both released on failure).
bool readEntry(const char** cursor, SValue* key, SValue* value) {
  const char* p = *cursor;
  if (p[0] < '0' || p[0] > '3' || p[1] != ':') return false;
  bool stringKey = (p[0] & 1) != 0;
  bool stringValue = (p[0] & 2) != 0;
  p += 2;
  if (!readItem(&p, stringKey, key)) return false;
  bool ok = *p == ':';
  if (ok) {
    ++p;
    ok = readItem(&p, stringValue, value);
  }
  if (!ok) {
    Value_Free(key);
    return false;
  }
  *cursor = p;
  return true;
}

}  // namespace

char* DS_WriteHexReal(char* cursor, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  return writeHexBits(cursor, bits);
}

double DS_ReadHexReal(const char** cursor) {
  const char* p = *cursor;
  int32_t pairs = countPairs(p);
  uint64_t bits = 0;
  for (int32_t i = 0; i < pairs && i < 8; ++i) bits |= static_cast<uint64_t>(pairAt(p + 2 * i)) << (56 - 8 * i);
  *cursor = p + 2 * pairs;
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

char* DS_ReadHexString(const char** cursor) {
  const char* p = *cursor;
  int32_t pairs = countPairs(p);
  auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(pairs) + 1));
  for (int32_t i = 0; i < pairs; ++i) text[i] = static_cast<char>(pairAt(p + 2 * i));
  text[pairs] = '\0';
  *cursor = p + 2 * pairs;
  return text;
}

void CDS_Map::WriteToString(char** out) const {
  int64_t length = 0;
  auto it = Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) length += 4 + itemLength(&e->key) + itemLength(&e->value);
  auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(length) + 1));
  char* cursor = text;
  for (MapEntry* e = it.First(); e; e = it.Next()) {
    if (cursor != text) *cursor++ = ',';
    *cursor++ = kDigits[2 * isString(&e->value) + isString(&e->key)];
    *cursor++ = ':';
    cursor = writeItem(cursor, &e->key);
    *cursor++ = ':';
    cursor = writeItem(cursor, &e->value);
  }
  *cursor = '\0';
  *out = text;
}

bool CDS_Map::ReadFromString(const char* text) {
  // Entries go into a hash of their own until the whole text has been read.
  CDS_Map built(BucketCount());
  const char* p = text ? text : "";
  while (*p) {
    SValue key = {}, value = {};
    if (!readEntry(&p, &key, &value)) return false;
    MapEntry* entry = &built.table.Append(DS_MapKeyHash(&key), key)->entry;
    MapEntry_PutKeyTaking(entry, &key);
    entry->value = value;
    if (*p == ',') {
      ++p;
    } else if (*p) {
      return false;
    }
  }
  removeEntries();
  table.Swap(built.table);
  return true;
}
