// json_encode and json_decode between JSON text and data-structure maps (json-c, through the map
// conversions of Function_DS_Json.h).
//
// Decoding accepts exactly the texts that are JSON, plus plain words. An object becomes the map itself;
// an array, a JSON string or a plain word becomes the value of the key "default" of a new map (a plain
// word, a number included, as a string). Wrapped texts are built by json-c, so a text never escapes its
// string. Text that is not JSON (a broken object or array, an unterminated string, stray punctuation or
// bytes outside printable ASCII in a plain word) gives -1 and makes nothing.
#include <json-c/json.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/core/Base/Convert.h"
#include "engine/core/DataStructures/Function_DS_Json.h"
#include "engine/builtins/Function/Function_File.h"
#include "engine/builtins/Function/Function_File_Internal.h"
#include "engine/core/DataStructures/DS_Handles.h"

namespace {

// The nesting accepted; the maps' own decoder takes one level more for the wrapping object.
constexpr int kDecodeDepth = 512;

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What a character starts or continues outside strings, for the checks below.
// kInString marks the bytes that a string's walk stops at.
enum : uint8_t { kStartsNumber = 1, kInNumber = 2, kLetter = 4, kQuote = 8, kInString = 16 };

constexpr std::array<uint8_t, 256> kCharClass = [] {
  std::array<uint8_t, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = kStartsNumber | kInNumber;
  t['-'] = kStartsNumber | kInNumber;
  for (char c : {'+', '.', 'e', 'E'}) t[static_cast<unsigned char>(c)] |= kInNumber;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kLetter;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kLetter;
  t['"'] = kQuote;
  for (int c = 0; c < 0x20; ++c) t[c] |= kInString;
  for (int c = 0x80; c < 0x100; ++c) t[c] |= kInString;
  t['"'] |= kInString;
  t['\\'] |= kInString;
  return t;
}();

uint8_t classOf(char c) { return kCharClass[static_cast<unsigned char>(c)]; }

const char* pastDigits(const char* at, const char* end) {
  while (at < end && isDigit(*at)) ++at;
  return at;
}

// The end of the number that starts at `at` when the run of number characters there has JSON's form,
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? (the form reads each character one way, so the run has it
// exactly when reading the form stops at the run's end); null when it has not.
const char* pastNumber(const char* at, const char* end) {
  if (*at == '-') ++at;
  if (at < end && *at == '0')
    ++at;
  else if (at < end && isDigit(*at))
    at = pastDigits(at, end);
  else
    return nullptr;
  if (at < end && *at == '.') {
    if (++at >= end || !isDigit(*at)) return nullptr;
    at = pastDigits(at, end);
  }
  if (at < end && (*at == 'e' || *at == 'E')) {
    if (++at < end && (*at == '+' || *at == '-')) ++at;
    if (at >= end || !isDigit(*at)) return nullptr;
    at = pastDigits(at, end);
  }
  return at < end && (classOf(*at) & kInNumber) ? nullptr : at;
}

// The last byte of the UTF-8 character that starts at a byte of 0x80 or more, read as json-c's check
// reads it (a lead byte of 110xxxxx, 1110xxxx or 11110xxx and that many bytes of 10xxxxxx, no more); null
// when the bytes are no such character.
const char* pastCharacter(const char* at, const char* end) {
  auto lead = static_cast<unsigned char>(*at);
  int following = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
  if (!following || end - at <= following) return nullptr;
  for (int i = 1; i <= following; ++i)
    if ((static_cast<unsigned char>(at[i]) & 0xC0) != 0x80) return nullptr;
  return at + following;
}

// The checks json-c's strict mode leaves out: numbers of JSON's form only, no word but true, false and
// null outside strings, no raw control character inside a string, and valid UTF-8 (checked here rather
// than by the parser, which checks each piece of the text on its own and so refuses a character split
// between two pieces).
bool tokensAreJson(std::string_view text) {
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    uint8_t kind = classOf(*at);
    if (kind & kQuote) {
      for (++at;; ++at) {
        while (at < end && !(classOf(*at) & kInString)) ++at;
        if (at >= end || *at == '"') break;
        auto c = static_cast<unsigned char>(*at);
        if (c < 0x20) return false;
        if (c >= 0x80 && !(at = pastCharacter(at, end))) return false;
        if (c == '\\' && at + 1 < end) ++at;
      }
      ++at;
    } else if (kind & kStartsNumber) {
      if (!(at = pastNumber(at, end))) return false;
    } else if (kind & kLetter) {
      const char* start = at;
      while (at < end && (classOf(*at) & kLetter)) ++at;
      std::string_view word(start, static_cast<size_t>(at - start));
      if (word != "true" && word != "false" && word != "null") return false;
    } else {
      if (static_cast<unsigned char>(*at) >= 0x80) return false;  // text outside strings is ASCII
      ++at;
    }
  }
  return true;
}

// The one JSON value that text is, checked strictly (the whole text, valid UTF-8); null when it is none.
json_object* parseStrict(std::string_view text, CJsonDecoder& decoder) {
  if (!tokensAreJson(text)) return nullptr;
  json_tokener* tokener = json_tokener_new_ex(kDecodeDepth);
  if (!tokener) return nullptr;
  json_tokener_set_flags(tokener, JSON_TOKENER_STRICT);
  size_t end = 0;
  json_object* value = decoder.Parse(tokener, text.data(), text.size(), &end);
  bool whole = json_tokener_get_error(tokener) == json_tokener_success && end == text.size();
  json_tokener_free(tokener);
  if (!whole) {
    json_object_put(value);
    return nullptr;
  }
  return value;
}

// A plain word: printable ASCII that starts as a word or a number does and holds no bracket or brace
// (a text with those is broken JSON, not a word).
bool isPlainWord(std::string_view text) {
  char first = text[0];
  bool startsWell = (first >= '0' && first <= '9') || (first >= 'a' && first <= 'z') ||
                    (first >= 'A' && first <= 'Z') || first == '+' || first == '-' || first == '.' || first == '_';
  if (!startsWell) return false;
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
    if (c == '{' || c == '}' || c == '[' || c == ']') return false;
  }
  return true;
}

// A new map whose "default" key holds value (taken over).
int32_t mapWithDefault(json_object* value, CJsonDecoder& decoder) {
  json_object* wrapper = json_object_new_object();
  json_object_object_add(wrapper, "default", value);
  int32_t map = decoder.ObjectToMap(wrapper);
  json_object_put(wrapper);
  return map;
}

}  // namespace

int32_t F_JsonDecode(const char* text) {
  if (!text) return -1;
  size_t begin = 0;
  size_t end = std::strlen(text);
  while (begin < end && isJsonBlank(text[begin])) ++begin;
  while (end > begin && isJsonBlank(text[end - 1])) --end;
  if (begin == end) return -1;
  std::string_view trimmed(text + begin, end - begin);
  char first = trimmed.front();
  char last = trimmed.back();
  if ((first == '{' && last == '}') || (first == '[' && last == ']') || first == '"') {
    CJsonDecoder decoder;
    json_object* value = parseStrict(trimmed, decoder);
    if (!value) return -1;
    if (json_object_is_type(value, json_type_object)) {
      int32_t map = decoder.ObjectToMap(value);
      json_object_put(value);
      return map;
    }
    if (json_object_is_type(value, json_type_array) || json_object_is_type(value, json_type_string))
      return mapWithDefault(value, decoder);
    json_object_put(value);
    return -1;
  }
  if (!isPlainWord(trimmed)) return -1;
  CJsonDecoder decoder;
  return mapWithDefault(json_object_new_string(text), decoder);
}

BUILTIN(F_JsonEncode) {
  int32_t map = Convert_RealToInt32(Value_RealOrZero(&args[0]));
  if (!DS_MapAt(map)) {
    Value_SetString(&result, "");
    return;
  }
  Json_MapToText(map, &result);
}

BUILTIN(F_JsonDecodeBuiltIn) {
  double number = 0;
  if (Value_Number(&args[0], &number)) {
    char text[400];
    std::snprintf(text, sizeof text, "{ \"default\" : \"%.2f\" }", number);
    Value_SetReal(&result, Json_TextToMap(text, -1));
    return;
  }
  Value_SetReal(&result, F_JsonDecode(Value_TextOrNull(&args[0])));
}
