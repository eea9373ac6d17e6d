// The JSON reader's shared state and its checked accessors over json-c objects.
#pragma once
#include <json-c/json.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/DataFile/DataFileModel.h"

// Resource kinds whose names a field may use in place of an index.
enum class JsonKind { Sprite, Background, Font, Sound, Path, Script, Shader, Timeline, Object, Room, CodeEntry, Count };

// The reader: the first error wins, and every later access does nothing.
struct JsonReader {
  std::string error;
  std::string baseDir;
  CodeMode codeMode = CodeMode::Text;
  std::map<std::string, int32_t> names[static_cast<int>(JsonKind::Count)];

  bool Ok() const { return error.empty(); }
  void Fail(const std::string& where, const std::string& message) {
    if (error.empty()) error = where + ": " + message;
  }
  // A file name of the description, relative to its folder unless absolute.
  std::string Path(const std::string& name) const;
};

// One JSON object of the description. Every accessor leaves its target alone when the key is absent, and
// Finish reports the keys that no accessor asked for.
class JsonObject {
 public:
  JsonObject(JsonReader& r, json_object* o, std::string where);
  const std::string& Where() const { return m_where; }
  bool Has(const char* key);
  json_object* Get(const char* key);

  void Int(const char* key, int32_t* v);
  void UInt(const char* key, uint32_t* v);
  void U64(const char* key, uint64_t* v);  // -1 stands for all ones
  void Byte(const char* key, uint8_t* v);
  void Bool(const char* key, bool* v);
  void Float(const char* key, float* v);
  void String(const char* key, std::string* v);
  // A text given inline or as {"file": name}.
  void Text(const char* key, std::string* v);
  void Code(const char* key, CodeDesc* v);
  // An index, or the name of a resource of the kind.
  void Ref(const char* key, JsonKind kind, int32_t* v);
  // Calls each(element, where) for every element of an array.
  void Array(const char* key, const std::function<void(json_object*, const std::string&)>& each);
  void Finish();

 private:
  JsonReader& m_r;
  json_object* m_o;
  std::string m_where;
  std::set<std::string> m_used;
};

// Free-standing forms of the accessors for array elements.
bool JsonValue_Int(JsonReader& r, json_object* v, const std::string& where, int64_t lo, int64_t hi, int64_t* out);
bool JsonValue_Float(JsonReader& r, json_object* v, const std::string& where, float* out);
bool JsonValue_Ref(JsonReader& r, json_object* v, const std::string& where, JsonKind kind, int32_t* out);
bool JsonValue_Text(JsonReader& r, json_object* v, const std::string& where, std::string* out);
bool JsonValue_Code(JsonReader& r, json_object* v, const std::string& where, CodeDesc* out);

// Resource arrays: each element an object or null (an empty slot).
void DataFileJson_ReadResources(JsonReader& r, JsonObject& top, GameDescription* g);
