// The JSON text of a map, written straight from the structures in json-c's spaced form: "{ " members
// ", " apart " }", "[ " elements " ]", "{ }" and "[ ]" when empty, "\"key\": value". Reals are written
// as "%f" gives them; strings and keys that need escapes, and reals that are not finite, are written by
// json-c itself. A key met twice in one object keeps its first place and takes its last value, as
// json-c's objects do.
#include <json-c/json.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/RealText.h"
#include "engine/core/Base/Value.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/DataStructures/Function_DS_Json.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The deepest nesting written; deeper structures are written as null, as cycles are.
constexpr int32_t kMaxDepth = 512;

// A text growing in a tracked block, handed over whole at the end.
class Writer {
 public:
  ~Writer() { MEM_FREE(m_base); }
  void Append(const char* text, size_t length) {
    if (m_length + length + 1 > m_capacity) {
      size_t want = m_length + length + 1;
      m_capacity = want > m_capacity + m_capacity / 2 ? want : m_capacity + m_capacity / 2;
      MemoryManager::ResizeRef(m_base, m_capacity, __FILE__, __LINE__);
    }
    std::memcpy(m_base + m_length, text, length);
    m_length += length;
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  // The text as a tracked block the caller owns.
  char* Take() {
    Append("", 0);
    m_base[m_length] = '\0';
    MemoryManager::ResizeRef(m_base, m_length + 1, __FILE__, __LINE__);
    char* text = m_base;
    m_base = nullptr;
    return text;
  }

 private:
  char* m_base = nullptr;
  size_t m_length = 0;
  size_t m_capacity = 0;
};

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

// What json-c writes for a value it holds.
void writeThroughJsonC(Writer& out, json_object* value) {
  out.Append(json_object_to_json_string_ext(value, JSON_C_TO_STRING_SPACED));
  json_object_put(value);
}

// A quoted JSON string; json-c escapes '"', '\\', '/' and control characters, and writes any text that
// holds one of them.
void writeString(Writer& out, std::string_view text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '"' || c == '\\' || c == '/')
      return writeThroughJsonC(out, json_object_new_string_len(text.data(), static_cast<int>(text.size())));
  }
  out.Append("\"", 1);
  out.Append(text);
  out.Append("\"", 1);
}

void writeReal(Writer& out, double d) {
  if (!std::isfinite(d)) return writeThroughJsonC(out, json_object_new_double(d));
  char text[400];  // "%f" of the largest double takes 316 characters
  size_t n = 0;
  if (!RealText_FixedSix(d, text, &n)) n = static_cast<size_t>(std::snprintf(text, sizeof text, "%f", d));
  out.Append(text, n);
}

void writeValue(Writer& out, const SValue* v, int32_t depth, const Ancestor* path);

// A member of an object being written. Keys that are not strings have their texts kept in `owned`
// (reserved whole, so the views stay put).
struct Member {
  std::string_view key;
  const SValue* value;
};

// The object key of a map key: a text as it stands, a real truncated, other kinds their text form.
std::string_view keyText(const SValue* key, std::vector<std::string>& owned) {
  switch (Value_Kind(key)) {
    case KIND_STRING:
      return key->value.text ? key->value.text : "";
    case KIND_REAL:
      owned.push_back(std::to_string(Convert_RealToInt32(key->value.real)));
      return owned.back();
    default: {
      char* text = Value_ToText(key);
      owned.emplace_back(text ? text : "");
      MEM_FREE(text);
      return owned.back();
    }
  }
}

// The members in iteration order, each key once: at its first place, with its last entry's value.
std::vector<Member> membersOf(const CDS_Map* map, std::vector<std::string>& owned) {
  size_t n = static_cast<size_t>(map->Size());
  std::vector<Member> members;
  members.reserve(n);
  owned.reserve(n);
  std::unordered_map<std::string_view, size_t> seen;
  auto it = map->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) {
    std::string_view key = keyText(&e->key, owned);
    size_t at = members.size();
    if (n > 8) {
      at = seen.emplace(key, members.size()).first->second;
    } else {
      for (size_t j = 0; j < members.size() && at == members.size(); ++j)
        if (members[j].key == key) at = j;
    }
    if (at == members.size())
      members.push_back({key, &e->value});
    else
      members[at].value = &e->value;
  }
  return members;
}

// Whether every key is a string met once (no earlier node shares its hash), so that the members can be
// written straight from the nodes.
bool keysAreDistinctTexts(const CDS_Map* map) {
  for (const MapNode* n = map->table.First(); n; n = n->next)
    if (Value_Kind(&n->entry.key) != KIND_STRING || map->table.FirstWithKey(n->hash(), n->entry.key) != n) return false;
  return true;
}

void writeStringKeyedMap(Writer& out, const CDS_Map* map, int32_t depth, const Ancestor* here) {
  out.Append("{");
  for (const MapNode* n = map->table.First(); n; n = n->next) {
    out.Append(n == map->table.First() ? " " : ", ");
    writeString(out, n->entry.key.value.text ? n->entry.key.value.text : "");
    out.Append(": ");
    writeValue(out, &n->entry.value, depth + 1, here);
  }
  out.Append(" }");
}

void writeMap(Writer& out, const CDS_Map* map, int32_t depth, const Ancestor* path) {
  Ancestor here{map, path};
  if (keysAreDistinctTexts(map)) return writeStringKeyedMap(out, map, depth, &here);
  std::vector<std::string> owned;
  std::vector<Member> members = membersOf(map, owned);
  out.Append("{");
  bool had = false;
  for (const Member& m : members) {
    out.Append(had ? ", " : " ");
    had = true;
    writeString(out, m.key);
    out.Append(": ");
    writeValue(out, m.value, depth + 1, &here);
  }
  out.Append(" }");
}

void writeList(Writer& out, const CDS_List* list, int32_t depth, const Ancestor* path) {
  Ancestor here{list, path};
  out.Append("[");
  for (int32_t i = 0; i < list->count; ++i) {
    out.Append(i ? ", " : " ");
    writeValue(out, &list->items[i], depth + 1, &here);
  }
  out.Append(" ]");
}

// A script array: one JSON array of all its elements, row after row.
void writeArray(Writer& out, const SValueArray* record, int32_t depth, const Ancestor* path) {
  out.Append("[");
  bool had = false;
  if (record) {
    Ancestor here{record, path};
    for (int32_t r = 0; r < record->rowCount; ++r)
      for (int32_t e = 0; e < record->rows[r].length; ++e) {
        out.Append(had ? ", " : " ");
        had = true;
        writeValue(out, &record->rows[r].elements[e], depth + 1, &here);
      }
  }
  out.Append(" ]");
}

// A marked real: the structure it names, null for a cycle or too deep, the plain real when the index
// names nothing.
void writeMarked(Writer& out, const SValue* v, int32_t depth, const Ancestor* path) {
  int32_t index = Convert_RealToInt32(v->value.real);
  const void* what = (v->kind & VALUE_FLAG_DS_MAP) ? static_cast<const void*>(DS_MapAt(index))
                                                   : static_cast<const void*>(DS_ListAt(index));
  if (!what) return writeReal(out, v->value.real);
  if (depth >= kMaxDepth || onPath(path, what)) return out.Append("null");
  if (v->kind & VALUE_FLAG_DS_MAP) return writeMap(out, static_cast<const CDS_Map*>(what), depth, path);
  writeList(out, static_cast<const CDS_List*>(what), depth, path);
}

void writeValue(Writer& out, const SValue* v, int32_t depth, const Ancestor* path) {
  if (!v) return out.Append("null");
  if (DS_IsMarked(v)) return writeMarked(out, v, depth, path);
  switch (Value_Kind(v)) {
    case KIND_REAL:
      return writeReal(out, v->value.real);
    case KIND_STRING:
      return writeString(out, v->value.text ? v->value.text : "");
    case KIND_ARRAY:
      if (depth >= kMaxDepth || onPath(path, v->value.array)) return out.Append("null");
      return writeArray(out, v->value.array, depth, path);
    default:
      return out.Append("null");
  }
}

}  // namespace

void Json_MapToText(int32_t map, SValue* dest) {
  const CDS_Map* m = DS_MapAt(map);
  if (!m || !dest) return;
  Writer out;
  writeMap(out, m, 0, nullptr);
  Value_SetStringOwned(dest, out.Take());
}
