// Data-structure maps from JSON text through json-c's parser (the text is written in
// Function_DS_JsonText.cpp): decoding builds each nested map or list when its key is reached and marks it in its parent's value.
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

// The deepest nesting read; json-c's parser keeps one level of its own for the outer object.
constexpr int32_t kMaxDepth = 512;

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
    case json_type_string: {
      int length = json_object_get_string_len(j);
      auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(length) + 1));
      std::memcpy(text, json_object_get_string(j), static_cast<size_t>(length) + 1);
      Value_SetStringOwned(out, text);
      return true;
    }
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

// Adds each member in the object's order; a present key keeps its value, a null member is left out. A
// nested object or array is released from the JSON tree once it is built, so the tree shrinks as the
// structures grow.
void fillMap(CDS_Map* map, json_object* object) {
  json_object_object_foreach(object, name, member) {
    SValue value;
    if (!toValue(member, &value)) continue;
    bool nested = DS_IsMarked(&value);
    // The key is looked up in json-c's own text and copied only when it is added.
    SValue key = {};
    key.kind = KIND_STRING;
    key.value.text = name;
    if (!map->AddTaking(&key, &value)) {
      dropChild(&value);
      Value_Free(&value);
    }
    if (nested) json_object_object_del(object, name);
  }
}

// Appends the elements in order; a null element becomes the real 0. Each element is released from the
// JSON tree once it is built.
void fillList(CDS_List* list, json_object* array) {
  size_t n = json_object_array_length(array);
  for (size_t i = 0; i < n; ++i) {
    SValue value;
    json_object* element = json_object_array_get_idx(array, i);
    if (!toValue(element, &value)) Value_SetReal(&value, 0);
    list->AddTaking(&value);
    if (element) json_object_array_put_idx(array, i, nullptr);
  }
}

}  // namespace

int32_t Json_ObjectToMap(json_object* object) {
  if (!json_object_is_type(object, json_type_object)) return -1;
  int32_t map = DS_MapCreate();
  fillMap(DS_MapAt(map), object);
  return map;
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
