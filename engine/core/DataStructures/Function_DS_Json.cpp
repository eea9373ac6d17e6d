// Data-structure maps from JSON text through json-c's parser (the text is written in
// Function_DS_JsonText.cpp): decoding builds each nested map or list when its key is reached and marks it
// in its parent's value; the elements of a long array are built while the text is still being parsed.
#include "engine/core/DataStructures/Function_DS_Json.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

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
// The text is handed to the parser in pieces of this many bytes; between pieces the finished elements
// of the array being read are built and released from the parser's tree. Small pieces keep the tree of
// one piece, and the memory the parser reuses for the next, in the processor's cache.
constexpr size_t kPiece = 4 * 1024;

// The list of an array that the parser was still reading, with the structures built from its finished
// elements. They stay out of the handle table until the array is reached, and each marked value in
// them holds its structure's place in `made` instead of a handle.
struct Early {
  struct Made {
    bool map;
    void* what;
  };
  CDS_List* list = nullptr;
  std::vector<Made> made;
};

}  // namespace

// The arrays read early (each held by one reference of ours), and where new structures go: the handle
// table, or the `made` of the array being read.
struct CJsonDecoder::Build {
  std::unordered_map<json_object*, Early> early;
  Early* into = nullptr;
};

namespace {

using Build = CJsonDecoder::Build;

void fillMap(CDS_Map* map, json_object* object, Build& b);
void fillList(CDS_List* list, json_object* array, Build& b);

// Calls f on each value of a list or map.
template <typename F>
void eachValue(const Early::Made& m, F f) {
  if (!m.map) {
    auto* list = static_cast<CDS_List*>(m.what);
    for (int32_t i = 0; i < list->count; ++i) f(&list->items[i]);
    return;
  }
  auto it = static_cast<CDS_Map*>(m.what)->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) f(&e->value);
}

// Puts an early list and what was built for it into the handle table in the order they were made, the
// list first, and turns their places into handles; the list's handle.
int32_t placeEarly(Early& e) {
  int32_t index = DS_ListInsert(e.list);
  std::vector<int32_t> handles(e.made.size());
  for (size_t i = 0; i < e.made.size(); ++i)
    handles[i] = e.made[i].map ? DS_MapInsert(static_cast<CDS_Map*>(e.made[i].what))
                               : DS_ListInsert(static_cast<CDS_List*>(e.made[i].what));
  auto renumber = [&handles](SValue* v) {
    if (DS_IsMarked(v)) v->value.real = handles[static_cast<size_t>(v->value.real)];
  };
  eachValue({false, e.list}, renumber);
  for (const Early::Made& m : e.made) eachValue(m, renumber);
  return index;
}

// Deletes an early list and what was built for it (their marks name no handles, so they go first).
void dropEarly(Early& e) {
  auto unmark = [](SValue* v) { v->kind &= ~(VALUE_FLAG_DS_MAP | VALUE_FLAG_DS_LIST); };
  eachValue({false, e.list}, unmark);
  for (const Early::Made& m : e.made) eachValue(m, unmark);
  for (const Early::Made& m : e.made) {
    if (m.map)
      delete static_cast<CDS_Map*>(m.what);
    else
      delete static_cast<CDS_List*>(m.what);
  }
  delete e.list;
}

// A new map or list for a nested value: its handle, or its place among the early structures.
template <typename T>
double newStructure(T* s, Build& b) {
  if (!b.into) {
    if constexpr (std::is_same_v<T, CDS_Map>) return DS_MapInsert(s);
    else return DS_ListInsert(s);
  }
  b.into->made.push_back({std::is_same_v<T, CDS_Map>, s});
  return static_cast<double>(b.into->made.size() - 1);
}

// The value of a JSON value; false for null. Objects and arrays become new marked maps and lists.
bool toValue(json_object* j, SValue* out, Build& b) {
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
      auto* map = new CDS_Map();
      Value_SetReal(out, newStructure(map, b));
      fillMap(map, j, b);
      out->kind |= VALUE_FLAG_DS_MAP;
      return true;
    }
    case json_type_array: {
      auto found = b.into ? b.early.end() : b.early.find(j);
      if (found != b.early.end()) {
        CDS_List* list = found->second.list;
        Value_SetReal(out, placeEarly(found->second));
        b.early.erase(found);
        json_object_put(j);
        fillList(list, j, b);
      } else {
        auto* list = new CDS_List();
        Value_SetReal(out, newStructure(list, b));
        fillList(list, j, b);
      }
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
// structures grow. (Early structures go to fresh maps only, whose keys json-c keeps unique.)
void fillMap(CDS_Map* map, json_object* object, Build& b) {
  json_object_object_foreach(object, name, member) {
    SValue value;
    if (!toValue(member, &value, b)) continue;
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

// Appends the elements from the list's count on, in order; a null element becomes the real 0. Each
// element is released from the JSON tree once it is built.
void fillList(CDS_List* list, json_object* array, Build& b) {
  size_t n = json_object_array_length(array);
  for (size_t i = static_cast<size_t>(list->count); i < n; ++i) {
    SValue value;
    json_object* element = json_object_array_get_idx(array, i);
    if (!toValue(element, &value, b)) Value_SetReal(&value, 0);
    list->AddTaking(&value);
    if (element) json_object_array_put_idx(array, i, nullptr);
  }
}

// Between pieces of text: builds the finished elements of the outermost array the parser is inside
// (below the outer object). An array inside an element is built with its element, so an early list is
// never inside another one. The parser's levels are read through the fields json-c publishes.
void buildFinished(json_tokener* tokener, Build& b) {
  for (int depth = 1; depth <= tokener->depth; ++depth) {
    json_object* array = tokener->stack[depth].current;
    if (!array || !json_object_is_type(array, json_type_array)) continue;
    auto [at, fresh] = b.early.try_emplace(array);
    if (fresh) {
      json_object_get(array);
      at->second.list = new CDS_List();
    }
    b.into = &at->second;
    fillList(at->second.list, array, b);
    b.into = nullptr;
    return;
  }
}

}  // namespace

CJsonDecoder::CJsonDecoder() : m_build(new Build) {}

CJsonDecoder::~CJsonDecoder() {
  for (auto& [array, e] : m_build->early) {
    dropEarly(e);
    json_object_put(array);
  }
  delete m_build;
}

json_object* CJsonDecoder::Parse(json_tokener* tokener, const char* text, size_t length, size_t* end) {
  json_object* value = nullptr;
  for (size_t at = 0;;) {
    size_t piece = std::min(kPiece, length - at);
    value = json_tokener_parse_ex(tokener, text + at, static_cast<int>(piece));
    json_tokener_error error = json_tokener_get_error(tokener);
    if (end) *end = at + json_tokener_get_parse_end(tokener);
    at += piece;
    if (error != json_tokener_continue || at == length) return value;
    buildFinished(tokener, *m_build);
  }
}

int32_t CJsonDecoder::ObjectToMap(json_object* object) {
  if (!json_object_is_type(object, json_type_object)) return -1;
  int32_t map = DS_MapCreate();
  fillMap(DS_MapAt(map), object, *m_build);
  return map;
}

int32_t Json_ObjectToMap(json_object* object) { return CJsonDecoder().ObjectToMap(object); }

int32_t Json_TextToMap(const char* text, int32_t map) {
  if (!text) return -1;
  json_tokener* tokener = json_tokener_new_ex(kMaxDepth + 1);
  if (!tokener) return -1;
  CJsonDecoder decoder;
  json_object* root = decoder.Parse(tokener, text, std::strlen(text), nullptr);
  bool parsed = json_tokener_get_error(tokener) == json_tokener_success;
  json_tokener_free(tokener);
  int32_t result = -1;
  if (parsed && json_object_is_type(root, json_type_object)) {
    if (map < 0) {
      result = decoder.ObjectToMap(root);
    } else if (CDS_Map* m = DS_MapAt(map)) {
      fillMap(m, root, *decoder.m_build);
    }
  }
  json_object_put(root);
  return result;
}
