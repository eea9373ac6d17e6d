// JSON text of data-structure maps (json-c): a map with its nested marked maps and lists as one JSON
// object, and a JSON object as a new map whose nested objects and arrays become marked maps and lists.
#pragma once
#include <cstddef>
#include <cstdint>

struct SValue;
struct json_object;
struct json_tokener;

// A decoding of JSON text into maps and lists that parses the text in pieces: between pieces the
// finished elements of the outermost array being read are built (kept out of the handle table until
// the array is reached) and released from json-c's tree, so the tree never holds a long array whole.
// Handles are given in the same order as when the whole tree is converted at the end.
class CJsonDecoder {
 public:
  CJsonDecoder();
  // Deletes what was built for arrays that no map came to own (a failed parse, an array replaced by a
  // later equal key).
  ~CJsonDecoder();
  CJsonDecoder(const CJsonDecoder&) = delete;
  CJsonDecoder& operator=(const CJsonDecoder&) = delete;

  // json_tokener_parse_ex over text in pieces: the value (the caller puts it) or null, the tokener's
  // error telling why; end, when given, receives the offset where parsing stopped.
  json_object* Parse(json_tokener* tokener, const char* text, size_t length, size_t* end);
  // Json_ObjectToMap, taking up the structures built for the object's arrays while parsing.
  int32_t ObjectToMap(json_object* object);

  struct Build;

 private:
  friend int32_t Json_TextToMap(const char* text, int32_t map);
  Build* m_build;
};

// Writes the JSON text of the map of a handle into dest (released or fresh) as a string, in json-c's
// spaced form with reals as "%f" gives them; dest is left alone when the handle names no map. Keys
// that are reals are truncated to integers. A nested structure already being written (a cycle) and
// nesting deeper than the decoder accepts are written as null.
void Json_MapToText(int32_t map, SValue* dest);
// Parses a JSON object. With a negative map the result is the handle of a new map built from it;
// otherwise its keys are added to the map of that handle (present keys keep their values) and the
// result is -1. Text that is not one JSON object, or nests too deep, gives -1 and changes nothing.
int32_t Json_TextToMap(const char* text, int32_t map);
// A new map built from a parsed JSON object (its handle), or -1 when the value is no object. The object's
// nested objects and arrays are released from it as they are built (the caller still puts the object).
int32_t Json_ObjectToMap(json_object* object);
