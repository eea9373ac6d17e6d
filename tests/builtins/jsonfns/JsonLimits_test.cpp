// json_decode at its limits: nesting up to the deepest accepted, deeper texts given -1 without making
// anything, and a reply of many objects decoded in memory proportional to what it holds.
#include <json-c/json.h>

#include <string>

#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/Function_DS_Json.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/Platform/MemoryManager.h"
#include "app/filefns/FileFixture.h"

namespace {

using builtintest::Text;

class JsonLimits : public FileFns {
 protected:
  void TearDown() override {
    DS_FreeAll();
    FileFns::TearDown();
  }
  int32_t Decode(const std::string& text) { return static_cast<int32_t>(Num("json_decode", {Text(text.c_str())})); }
};

std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// The levels below a decoded map, following the first value down through marked maps and lists.
int levelsBelow(int32_t map) {
  int levels = 0;
  const SValue* v = &DS_MapAt(map)->Begin().First()->value;
  while (v && DS_IsMarked(v)) {
    ++levels;
    int32_t index = static_cast<int32_t>(v->value.real);
    if (v->kind & VALUE_FLAG_DS_MAP) {
      MapEntry* e = DS_MapAt(index)->Begin().First();
      v = e ? &e->value : nullptr;
    } else {
      CDS_List* l = DS_ListAt(index);
      v = l->count ? &l->items[0] : nullptr;
    }
  }
  return levels;
}

TEST_F(JsonLimits, NestingUpToTheLimitDecodesAndDeeperGivesMinusOne) {
  struct Case {
    const char* name;
    std::string text;
    int32_t levels;  // below the outer map; -1: the text is refused
  };
  const Case cases[] = {
      {"objects at the limit", nested(511, "{\"a\": ", "1", "}"), 510},
      {"objects past it", nested(512, "{\"a\": ", "1", "}"), -1},
      {"arrays at the limit", nested(511, "[", "1", "]"), 511},
      {"arrays past it", nested(512, "[", "1", "]"), -1},
      {"a hundred thousand arrays", nested(100000, "[", "", "]"), -1},
      {"a hundred thousand objects", "{\"a\": " + nested(100000, "{\"a\": ", "1", "}") + "}", -1},
  };
  for (const Case& c : cases) {
    int32_t map = Decode(c.text);
    if (c.levels < 0) {
      EXPECT_EQ(map, -1) << c.name;
      EXPECT_EQ(DS_MapAt(0), nullptr) << c.name << ": nothing is made";
      EXPECT_EQ(DS_ListAt(0), nullptr) << c.name << ": nothing is made";
    } else {
      ASSERT_GE(map, 0) << c.name;
      EXPECT_EQ(levelsBelow(map), c.levels) << c.name;
      DS_MapDestroy(map);
    }
  }
}

// A reply of 200,000 records (some 8 MB of text) decodes whole, each record a map of its own.
TEST_F(JsonLimits, AReplyOfManyObjectsDecodesInLittleMemory) {
  constexpr int kRecords = 200000;
  std::string text = "{\"items\": [";
  for (int i = 0; i < kRecords; ++i) {
    if (i) text += ", ";
    text += "{\"id\": " + std::to_string(i) + ", \"name\": \"n" + std::to_string(i) + "\", \"v\": 0.5}";
  }
  text += "]}";
  int64_t before = MemoryManager::TotalBytes();
  int32_t map = Decode(text);
  ASSERT_GE(map, 0);
  int64_t used = MemoryManager::TotalBytes() - before;
  SValue key = Text("items");
  const SValue* items = &DS_MapAt(map)->Find(&key)->value;
  Value_Free(&key);
  CDS_List* list = DS_ListAt(static_cast<int32_t>(items->value.real));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, kRecords);
  CDS_Map* record = DS_MapAt(static_cast<int32_t>(list->items[123456].value.real));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Size(), 3);
  SValue id = Text("id"), name = Text("name");
  EXPECT_EQ(record->Find(&id)->value.value.real, 123456);
  EXPECT_STREQ(record->Find(&name)->value.value.text, "n123456");
  Value_Free(&id);
  Value_Free(&name);
  EXPECT_LT(used / kRecords, 1024) << "tracked bytes per record";
  DS_MapDestroy(map);
  EXPECT_EQ(DS_ListAt(1), nullptr);
}

// Every structure under a map, with its handle, in iteration order: "M3{k=...}", "L4[...]".
std::string dump(const SValue* v, int* structures) {
  if (!DS_IsMarked(v)) return Value_Kind(v) == KIND_STRING ? std::string("'") + v->value.text + "'"
                                                           : std::to_string(v->value.real);
  ++*structures;
  int32_t index = static_cast<int32_t>(v->value.real);
  std::string s;
  if (v->kind & VALUE_FLAG_DS_MAP) {
    s = "M" + std::to_string(index) + "{";
    auto it = DS_MapAt(index)->Begin();
    for (MapEntry* e = it.First(); e; e = it.Next()) s += std::string(e->key.value.text) + "=" + dump(&e->value, structures) + ",";
    return s + "}";
  }
  CDS_List* list = DS_ListAt(index);
  s = "L" + std::to_string(index) + "[";
  for (int32_t i = 0; i < list->count; ++i) s += dump(&list->items[i], structures) + ",";
  return s + "]";
}

int liveStructures() {
  int32_t maps = 0, lists = 0, live = 0;
  CDS_Map* const* m = DS_GetMaps(&maps);
  CDS_List* const* l = DS_GetLists(&lists);
  for (int32_t i = 0; i < maps; ++i) live += m[i] != nullptr;
  for (int32_t i = 0; i < lists; ++i) live += l[i] != nullptr;
  return live;
}

// A text far longer than one piece of the parser, with arrays at several depths (some spanning pieces,
// one replaced by a later equal key), decodes to the structures and handles that converting the whole
// parsed tree gives, and leaves no structure that nothing owns.
TEST_F(JsonLimits, ALongTextDecodesInPiecesAsTheWholeTreeDoes) {
  std::string rows;
  for (int i = 0; i < 3000; ++i) {
    std::string n = std::to_string(i);
    rows += std::string(i ? ", " : "") + "{\"id\": " + n + ", \"tags\": [" + n + ", \"t\", null], \"sub\": {\"k\": [[" +
            n + "], {\"q\": []}], \"e\": {}}, \"name\": \"row " + n + "\"}";
  }
  std::string text = "{\"head\": {\"x\": [1, 2]}, \"rows\": [" + rows + "], \"gone\": [" + rows +
                     "], \"grid\": [[" + rows + "], [" + rows + "]], \"gone\": [7], \"tail\": [[1], {\"z\": null}]}";
  ASSERT_GT(text.size(), 4u * 64 * 1024);
  json_object* tree = json_tokener_parse(text.c_str());
  ASSERT_NE(tree, nullptr);
  SValue whole{};
  Value_SetReal(&whole, Json_ObjectToMap(tree));
  json_object_put(tree);
  whole.kind |= VALUE_FLAG_DS_MAP;
  int counted = 0;
  std::string expected = dump(&whole, &counted);
  EXPECT_EQ(liveStructures(), counted);
  DS_MapDestroy(static_cast<int32_t>(whole.value.real));
  ASSERT_EQ(liveStructures(), 0);

  SValue decoded{};
  Value_SetReal(&decoded, Decode(text));
  decoded.kind |= VALUE_FLAG_DS_MAP;
  counted = 0;
  EXPECT_EQ(dump(&decoded, &counted), expected);
  EXPECT_EQ(liveStructures(), counted) << "structures nothing owns";
  DS_MapDestroy(static_cast<int32_t>(decoded.value.real));

  // Into a map that holds "rows" already: that value stays and the rows built for it go.
  SValue into{};
  Value_SetReal(&into, DS_MapCreate());
  into.kind |= VALUE_FLAG_DS_MAP;
  CDS_Map* target = DS_MapAt(static_cast<int32_t>(into.value.real));
  target->AddKeyValue("rows", 5, nullptr);
  EXPECT_EQ(Json_TextToMap(text.c_str(), static_cast<int32_t>(into.value.real)), -1);
  SValue rowsKey = Text("rows");
  EXPECT_EQ(target->Find(&rowsKey)->value.value.real, 5);
  Value_Free(&rowsKey);
  counted = 0;
  dump(&into, &counted);
  EXPECT_EQ(liveStructures(), counted) << "structures nothing owns";
  DS_MapDestroy(static_cast<int32_t>(into.value.real));

  // Broken at its very end: nothing is made, nothing is left.
  EXPECT_EQ(Decode(text.substr(0, text.size() - 1)), -1);
  EXPECT_EQ(liveStructures(), 0);
  EXPECT_EQ(DS_MapCreate(), 0);
}

// A long text decodes wherever its multi-byte characters fall against the parser's pieces, and broken
// UTF-8 is refused wherever it falls.
TEST_F(JsonLimits, CharactersAcrossPiecesOfTheText) {
  const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"};
  const std::string head = "{\"s\": \"";
  for (const std::string& c : characters) {
    for (size_t first = 64 * 1024 - c.size(); first <= 64 * 1024; ++first) {
      std::string text = head + std::string(first - head.size(), 'a') + c + std::string(100, 'b') + "\"}";
      int32_t map = Decode(text);
      ASSERT_GE(map, 0) << c.size() << " bytes at " << first;
      SValue key = Text("s");
      EXPECT_EQ(DS_MapAt(map)->Find(&key)->value.value.text, text.substr(head.size(), text.size() - head.size() - 2));
      Value_Free(&key);
      DS_MapDestroy(map);
      std::string broken = text;
      broken[first + c.size() - 1] = 'x';
      EXPECT_EQ(Decode(broken), -1) << c.size() << " bytes at " << first;
    }
  }
  EXPECT_EQ(liveStructures(), 0);
}

// json_encode writes the entries in the map's own order: a map of 4 buckets, by CRC-32 AND 3.
TEST_F(JsonLimits, EncodingFollowsTheMapOrder) {
  int32_t map = DS_MapCreate(4);
  for (int i = 0; i < 12; ++i) DS_MapAt(map)->AddKeyValue(("k" + std::to_string(i)).c_str(), i, nullptr);
  EXPECT_EQ(Str("json_encode", {builtintest::Real(map)}),
            "{ \"k0\": 0.000000, \"k2\": 2.000000, \"k9\": 9.000000, \"k11\": 11.000000, \"k4\": 4.000000, "
            "\"k6\": 6.000000, \"k1\": 1.000000, \"k3\": 3.000000, \"k8\": 8.000000, \"k10\": 10.000000, "
            "\"k5\": 5.000000, \"k7\": 7.000000 }");
}

}  // namespace
