// JSON text of data-structure maps through json-c. Encoding walks the map in its iteration order;
// decoding builds each nested map or list when its key is reached and marks it in its parent's value.
#include "engine/core/DataStructures/Function_DS_Json.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The deepest nesting written and read; json-c's parser keeps one level of its own for the outer object.
constexpr int32_t kMaxDepth = 512;

// A structure or array being written, with those that contain it.
struct Ancestor {
  const void* what;
  const Ancestor* outer;
};

bool onPath(const Ancestor* path, const void* what) {
  for (; path; path = path->outer)
    if (path->what == what) return true;
  return false;
}

json_object* fromValue(const SValue* v, int32_t depth, const Ancestor* path);

json_object* fromReal(double d) {
  if (!std::isfinite(d)) return json_object_new_double(d);
  char text[400];  // "%f" of the largest double takes 316 characters
  std::snprintf(text, sizeof text, "%f", d);
  return json_object_new_double_s(d, text);
}

// The object key of a map key: a text as it stands, a real truncated, other kinds their text form.
void addMember(json_object* object, const SValue* key, json_object* value) {
  char number[16];
  switch (Value_Kind(key)) {
    case KIND_STRING:
      json_object_object_add(object, key->value.text ? key->value.text : "", value);
      return;
    case KIND_REAL:
      std::snprintf(number, sizeof number, "%d", Convert_RealToInt32(key->value.real));
      json_object_object_add(object, number, value);
      return;
    default: {
      char* text = Value_ToText(key);
      json_object_object_add(object, text ? text : "", value);
      MEM_FREE(text);
      return;
    }
  }
}

json_object* fromMap(const CDS_Map* map, int32_t depth, const Ancestor* path) {
  Ancestor here{map, path};
  json_object* object = json_object_new_object();
  auto it = map->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) addMember(object, &e->key, fromValue(&e->value, depth + 1, &here));
  return object;
}

json_object* fromList(const CDS_List* list, int32_t depth, const Ancestor* path) {
  Ancestor here{list, path};
  json_object* array = json_object_new_array();
  for (int32_t i = 0; i < list->count; ++i) json_object_array_add(array, fromValue(&list->items[i], depth + 1, &here));
  return array;
}

// A script array: one JSON array of all its elements, row after row.
json_object* fromArray(const SValueArray* record, int32_t depth, const Ancestor* path) {
  json_object* array = json_object_new_array();
  if (!record) return array;
  Ancestor here{record, path};
  for (int32_t r = 0; r < record->rowCount; ++r)
    for (int32_t e = 0; e < record->rows[r].length; ++e)
      json_object_array_add(array, fromValue(&record->rows[r].elements[e], depth + 1, &here));
  return array;
}

// A marked real: the structure it names, null for a cycle or too deep, the plain real when the index
// names nothing.
json_object* fromMarked(const SValue* v, int32_t depth, const Ancestor* path) {
  int32_t index = Convert_RealToInt32(v->value.real);
  const void* what = (v->kind & VALUE_FLAG_DS_MAP) ? static_cast<const void*>(DS_MapAt(index))
                                                   : static_cast<const void*>(DS_ListAt(index));
  if (!what) return fromReal(v->value.real);
  if (depth >= kMaxDepth || onPath(path, what)) return nullptr;
  if (v->kind & VALUE_FLAG_DS_MAP) return fromMap(static_cast<const CDS_Map*>(what), depth, path);
  return fromList(static_cast<const CDS_List*>(what), depth, path);
}

json_object* fromValue(const SValue* v, int32_t depth, const Ancestor* path) {
  if (DS_IsMarked(v)) return fromMarked(v, depth, path);
  switch (Value_Kind(v)) {
    case KIND_REAL:
      return fromReal(v->value.real);
    case KIND_STRING:
      return json_object_new_string(v->value.text ? v->value.text : "");
    case KIND_ARRAY:
      if (depth >= kMaxDepth || onPath(path, v->value.array)) return nullptr;
      return fromArray(v->value.array, depth, path);
    default:
      return nullptr;
  }
}

void fillMap(CDS_Map* map, json_object* object);
void fillList(CDS_List* list, json_object* array);

// The value of a JSON value; false for null. Objects and arrays become new marked maps and lists.
bool toValue(json_object* j, SValue* out) {
  *out = SValue{};
  switch (json_object_get_type(j)) {
    case json_type_null:
      return false;
    case json_type_boolean:
      Value_SetReal(out, json_object_get_boolean(j) ? 1.0 : 0.0);
      return true;
    case json_type_double:
    case json_type_int:
      Value_SetReal(out, json_object_get_double(j));
      return true;
    case json_type_string:
      Value_SetString(out, json_object_get_string(j));
      return true;
    case json_type_object: {
      int32_t index = DS_MapCreate();
      fillMap(DS_MapAt(index), j);
      Value_SetReal(out, index);
      out->kind |= VALUE_FLAG_DS_MAP;
      return true;
    }
    case json_type_array: {
      int32_t index = DS_ListCreate();
      fillList(DS_ListAt(index), j);
      Value_SetReal(out, index);
      out->kind |= VALUE_FLAG_DS_LIST;
      return true;
    }
  }
  return false;
}

// Destroys the structure a value was given when nothing came to own it.
void dropChild(const SValue* v) {
  if (!DS_IsMarked(v)) return;
  int32_t index = Convert_RealToInt32(v->value.real);
  if (v->kind & VALUE_FLAG_DS_MAP)
    DS_MapDestroy(index);
  else
    DS_ListDestroy(index);
}

// Adds each member in the object's order; a present key keeps its value, a null member is left out.
void fillMap(CDS_Map* map, json_object* object) {
  json_object_object_foreach(object, name, member) {
    SValue value;
    if (!toValue(member, &value)) continue;
    SValue key = {};
    Value_SetString(&key, name);
    if (!map->Add(&key, &value)) dropChild(&value);
    Value_Free(&key);
    Value_Free(&value);
  }
}

// Appends the elements in order; a null element becomes the real 0.
void fillList(CDS_List* list, json_object* array) {
  size_t n = json_object_array_length(array);
  for (size_t i = 0; i < n; ++i) {
    SValue value;
    if (!toValue(json_object_array_get_idx(array, i), &value)) Value_SetReal(&value, 0);
    list->Add(&value);
    Value_Free(&value);
  }
}

}  // namespace

void Json_MapToText(int32_t map, SValue* dest) {
  const CDS_Map* m = DS_MapAt(map);
  if (!m || !dest) return;
  json_object* object = fromMap(m, 0, nullptr);
  Value_SetStringOwned(dest, String_Duplicate(json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED)));
  json_object_put(object);
}

int32_t Json_TextToMap(const char* text, int32_t map) {
  if (!text) return -1;
  json_tokener* tokener = json_tokener_new_ex(kMaxDepth + 1);
  if (!tokener) return -1;
  json_object* root = json_tokener_parse_ex(tokener, text, static_cast<int>(std::strlen(text)));
  bool parsed = json_tokener_get_error(tokener) == json_tokener_success;
  json_tokener_free(tokener);
  int32_t result = -1;
  if (parsed && json_object_is_type(root, json_type_object)) {
    if (map < 0) {
      result = DS_MapCreate();
      fillMap(DS_MapAt(result), root);
    } else if (CDS_Map* m = DS_MapAt(map)) {
      fillMap(m, root);
    }
  }
  json_object_put(root);
  return result;
}
