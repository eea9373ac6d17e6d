// json_encode's text against json-c's own writer given the same values as a json-c tree: escapes in keys
// and strings, real keys truncated onto one another and onto string keys, keys repeated by the map text
// form, reals that are not finite, nested and cyclic structures, marks that name nothing, empty ones.
#include <json-c/json.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/core/Base/Convert.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/DataStructures/Function_DS_Json.h"
#include "engine/core/Platform/MemoryManager.h"
#include "app/filefns/FileFixture.h"

namespace {

// Builds maps and lists, encodes each map twice and compares the two texts character for
// character. ourText runs the encoder under test; jsonCText rebuilds the same map as a json-c
// tree, where mapTree and treeOf call each other down the marked values and share one path of the
// containers now open. Both start from a map handle, so the structures must stay alive until both
// texts are taken. Tests may end with live structures, since TearDown frees them.
class JsonText : public FileFns {
 protected:
  void TearDown() override {
    DS_FreeAll();
    FileFns::TearDown();
  }
};

// The tree json-c would be given: the map's entries in its order, added one by one.
json_object* treeOf(const SValue* v, int depth, std::vector<const void*>& path);

// A finite real carries its own "%f" text into the tree, so json-c writes those characters and not
// its default format. Infinities and NaN go in without a text and get json-c's own spelling.
json_object* realOf(double d) {
  if (!std::isfinite(d)) return json_object_new_double(d);
  // The longest finite text takes 318 bytes: a sign, 309 digits, the point, six decimals and the
  // NUL.
  char text[400];
  std::snprintf(text, sizeof text, "%f", d);
  return json_object_new_double_s(d, text);
}

json_object* mapTree(const CDS_Map* map, int depth, std::vector<const void*>& path) {
  path.push_back(map);
  json_object* o = json_object_new_object();
  auto it = map->Begin();
  for (MapEntry* e = it.First(); e; e = it.Next()) {
    std::string key;
    if (Value_Kind(&e->key) == KIND_STRING)
      key = e->key.value.text ? e->key.value.text : "";
    else
      key = std::to_string(Convert_RealToInt32(e->key.value.real));
    // A key already in the tree has its value replaced at its old place, so when keys 5.2, 5.7 and
    // "5" all come to "5", the last value stands where the first entry was. The tree takes over
    // the child.
    json_object_object_add(o, key.c_str(), treeOf(&e->value, depth + 1, path));
  }
  // The path holds ancestors only: without this, a map reached again from a sibling would be taken
  // for a cycle and written as null.
  path.pop_back();
  return o;
}

json_object* treeOf(const SValue* v, int depth, std::vector<const void*>& path) {
  if (DS_IsMarked(v)) {
    int32_t index = Convert_RealToInt32(v->value.real);
    bool isMap = (v->kind & VALUE_FLAG_DS_MAP) != 0;
    const void* what = isMap ? static_cast<const void*>(DS_MapAt(index)) : static_cast<const void*>(DS_ListAt(index));
    // A mark whose handle names nothing is ignored and the value is written as its number, such as
    // 900.000000.
    if (!what) return realOf(v->value.real);
    // Null ends a cycle: when a holds b and b holds a, the inner a is null. The root is at depth
    // 0, so containers at depths 0 to 511 are written and one at 512 is null.
    if (depth >= 512 || std::find(path.begin(), path.end(), what) != path.end()) return nullptr;
    if (isMap) return mapTree(static_cast<const CDS_Map*>(what), depth, path);
    path.push_back(what);
    json_object* a = json_object_new_array();
    auto* list = static_cast<const CDS_List*>(what);
    for (int32_t i = 0; i < list->count; ++i) json_object_array_add(a, treeOf(&list->items[i], depth + 1, path));
    path.pop_back();
    return a;
  }
  if (Value_Kind(v) == KIND_REAL) return realOf(v->value.real);
  if (Value_Kind(v) == KIND_STRING) return json_object_new_string(v->value.text ? v->value.text : "");
  return nullptr;
}

std::string jsonCText(int32_t map) {
  std::vector<const void*> path;
  json_object* o = mapTree(DS_MapAt(map), 0, path);
  // The text belongs to the tree, so it is copied before the put frees both.
  std::string text = json_object_to_json_string_ext(o, JSON_C_TO_STRING_SPACED);
  json_object_put(o);
  return text;
}

std::string ourText(int32_t map) {
  SValue out = {};
  Json_MapToText(map, &out);
  std::string text = out.value.text ? out.value.text : "<none>";
  Value_Free(&out);
  return text;
}

void setMarked(SValue* v, int32_t index, uint32_t mark) {
  Value_SetReal(v, index);
  v->kind |= mark;
}

TEST_F(JsonText, MatchesJsonCsOwnWriter) {
  const char* texts[] = {"plain", "", "a/b", "q\"uote", "back\\slash", "tab\there", "\x01\x1f", "caf\xC3\xA9",
                         "new\nline", "5", "-3", "{}", "\x7f"};
  const double reals[] = {0, -0.0, 1, -1.5, 5.2, 5.7, -3.9, 1e300, -1e-300, 123456789.125,
                          INFINITY, -INFINITY, NAN, 4294967296.0, 2147483647.9};
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    int32_t maps[4], lists[2];
    for (int32_t& m : maps) m = DS_MapCreate(1 + static_cast<int32_t>(rng() % 64));
    for (int32_t& l : lists) l = DS_ListCreate();
    auto randomValue = [&](SValue* v) {
      *v = SValue{};
      switch (rng() % 6) {
        case 0: Value_SetString(v, texts[rng() % std::size(texts)]); break;
        // The map being filled may itself be picked, so cycles arise.
        case 1: setMarked(v, maps[rng() % 4], VALUE_FLAG_DS_MAP); break;
        case 2: setMarked(v, lists[rng() % 2], VALUE_FLAG_DS_LIST); break;
        // Handles 900 to 902 name nothing: 60 rounds of four maps and two lists do not come near
        // them.
        case 3: setMarked(v, 900 + static_cast<int32_t>(rng() % 3), rng() % 2 ? VALUE_FLAG_DS_MAP : VALUE_FLAG_DS_LIST); break;
        default: Value_SetReal(v, reals[rng() % std::size(reals)]); break;
      }
    };
    for (int32_t m : maps) {
      int entries = static_cast<int>(rng() % 14);
      for (int i = 0; i < entries; ++i) {
        SValue k = {}, v;
        if (rng() % 3 == 0)
          Value_SetReal(&k, reals[rng() % 10]);
        else
          Value_SetString(&k, texts[rng() % std::size(texts)]);
        randomValue(&v);
        DS_MapAt(m)->Add(&k, &v);
        Value_Free(&k);
        Value_Free(&v);
      }
    }
    for (int32_t l : lists) {
      int elements = static_cast<int>(rng() % 6);
      for (int i = 0; i < elements; ++i) {
        SValue v;
        randomValue(&v);
        DS_ListAt(l)->Add(&v);
        Value_Free(&v);
      }
    }
    // The map text form may name one key twice.
    if (round % 3 == 0) {
      char* text = nullptr;
      DS_MapAt(maps[1])->WriteToString(&text);
      std::string twice = text;
      MEM_FREE(text);
      if (!twice.empty()) twice += "," + twice;
      DS_MapAt(maps[1])->ReadFromString(twice.c_str());
    }
    for (int32_t m : maps) EXPECT_EQ(ourText(m), jsonCText(m)) << "round " << round << " map " << m;
    DS_FreeAll();
    if (HasFailure()) return;
  }
}

// Reals are written as "%f" gives them: ties at the sixth decimal, values that round to zero with their
// sign, the edges of the exact range, subnormals, and reals spread over every magnitude.
TEST_F(JsonText, RealsAsPrintfWritesThem) {
  std::vector<double> reals = {0.0000005, 0.0000015, 0.0000025, 0.0078125, -0.0078125, 2.5e-7, -1e-9, -0.0,
                               0.9999995, 999999.9999995, 9007199254740991.0, 9007199254740992.5,
                               18446744073709549568.0, 18446744073709551616.0, 1e19, 4.9e-324, 2.2250738585072014e-308,
                               0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 123.4564995, 5e-7, 4.999999999e-7};
  // An odd j goes to the even digit: 1/128 = 0.0078125 gives 0.007812, 3/128 = 0.0234375 gives
  // 0.023438.
  for (int j = -300; j <= 300; ++j) reals.push_back(j / 128.0);  // exact ties at the seventh decimal
  for (int k = 1; k < 80; ++k) reals.push_back(std::ldexp(3.0, -k));
  std::mt19937_64 rng(11);
  for (int i = 0; i < 3000; ++i) {
    // The shift leaves 53 bits, which a double holds exactly, and ldexp only moves the exponent,
    // so nothing is rounded here.
    double d = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 120));
    reals.push_back(rng() % 2 ? -d : d);
  }
  int32_t m = DS_MapCreate();
  SValue k = {};
  Value_SetString(&k, "r");
  for (size_t i = 0; i < reals.size(); ++i) {
    SValue v = {};
    Value_SetReal(&v, reals[i]);
    // One key is reused, so the map holds a single entry; on the first pass the map is empty and
    // Replace has to add it.
    DS_MapAt(m)->Replace(&k, &v);
    char text[400];
    std::snprintf(text, sizeof text, "%f", reals[i]);
    EXPECT_EQ(ourText(m), std::string("{ \"r\": ") + text + " }") << "real " << i;
    if (HasFailure()) break;
  }
  Value_Free(&k);
}

TEST_F(JsonText, EmptyAndFlat) {
  int32_t m = DS_MapCreate();
  EXPECT_EQ(ourText(m), "{ }");
  int32_t l = DS_ListCreate();
  SValue k = {}, v = {};
  Value_SetString(&k, "l");
  setMarked(&v, l, VALUE_FLAG_DS_LIST);
  DS_MapAt(m)->Add(&k, &v);
  Value_Free(&k);
  EXPECT_EQ(ourText(m), "{ \"l\": [ ] }");
}

}  // namespace
