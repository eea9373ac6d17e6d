// json_decode against the conformance documents (accepted, rejected with -1, or at least survived), its
// wrapping of arrays, words, strings and reals, and json_encode's spaced form, flat script arrays and
// structures that contain each other.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "app/filefns/FileFixture.h"

namespace {

using builtintest::Real;
using builtintest::Text;

class JsonFns : public FileFns {
 protected:
  void TearDown() override {
    DS_FreeAll();
    FileFns::TearDown();
  }
  // The value of a map's string key; null when the map or key is missing.
  static const SValue* At(int32_t map, const char* key) {
    CDS_Map* m = DS_MapAt(map);
    if (!m) return nullptr;
    SValue k = Text(key);
    MapEntry* e = m->Find(&k);
    Value_Free(&k);
    return e ? &e->value : nullptr;
  }
  static std::string TextAt(int32_t map, const char* key) {
    const SValue* v = At(map, key);
    return v && Value_Kind(v) == KIND_STRING && v->value.text ? v->value.text : "<none>";
  }
  int32_t Decode(SValue arg) { return static_cast<int32_t>(Num("json_decode", {arg})); }
};

std::string conformanceFolder() { return std::string(std::getenv("KESTRUN_SOURCE") ? std::getenv("KESTRUN_SOURCE") : ".") + "/tests/builtins/jsonfns/conformance"; }

std::vector<std::string> documentNames() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(conformanceFolder().c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0) names.push_back(n);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(JsonFns, ConformanceDocuments) {
  std::vector<std::string> names = documentNames();
  ASSERT_GT(names.size(), 150u) << conformanceFolder();
  for (const std::string& name : names) {
    std::string bytes = readBytes(conformanceFolder() + "/" + name);
    // A script's text ends at its first NUL, so that is all the built-in can be given. The only such
    // document whose text before the NUL is itself JSON ("123") is decoded as that text.
    size_t nul = bytes.find('\0');
    bool cut = nul != std::string::npos;
    if (cut) bytes.resize(nul);
    int32_t map = Decode(Text(bytes.c_str()));
    if (name[0] == 'y') {
      EXPECT_GE(map, 0) << name;
    } else if (name[0] == 'n' && !(cut && bytes == "123")) {
      EXPECT_EQ(map, -1) << name;
    }
    if (map >= 0) DS_MapDestroy(map);
  }
}

TEST_F(JsonFns, DecodingWrapsWhatIsNotAnObject) {
  int32_t map = Decode(Text("  [1, null, \"x\", {\"k\": true}] "));
  const SValue* list = At(map, "default");
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->kind & VALUE_FLAG_DS_LIST);
  CDS_List* l = DS_ListAt(static_cast<int32_t>(list->value.real));
  ASSERT_TRUE(l);
  ASSERT_EQ(l->count, 4);
  EXPECT_EQ(l->items[1].value.real, 0);  // null in an array
  EXPECT_TRUE(l->items[3].kind & VALUE_FLAG_DS_MAP);
  DS_MapDestroy(map);

  map = Decode(Real(3.14159));
  EXPECT_EQ(TextAt(map, "default"), "3.14");
  DS_MapDestroy(map);
  map = Decode(Text("hello world"));
  EXPECT_EQ(TextAt(map, "default"), "hello world");
  DS_MapDestroy(map);
  map = Decode(Text("-0.1"));
  EXPECT_EQ(TextAt(map, "default"), "-0.1");
  DS_MapDestroy(map);
  map = Decode(Text("\"quoted \\\"text\\\"\""));
  EXPECT_EQ(TextAt(map, "default"), "quoted \"text\"");
  DS_MapDestroy(map);

  // A word with quotes stays one string: nothing of it becomes a key of its own.
  const char* sly = "a\", \"evil\" : \"x";
  map = Decode(Text(sly));
  EXPECT_EQ(TextAt(map, "default"), sly);
  EXPECT_EQ(At(map, "evil"), nullptr);
  EXPECT_EQ(DS_MapAt(map)->Size(), 1);
  DS_MapDestroy(map);

  map = Decode(Text("{\"a\": null, \"b\": 2}"));
  EXPECT_EQ(At(map, "a"), nullptr);
  EXPECT_EQ(At(map, "b")->value.real, 2);
  DS_MapDestroy(map);
  for (const char* bad : {"", "   ", "{\"a\":1", "[1,]", "*", "caf\xC3\xA9", "{} x"}) EXPECT_EQ(Decode(Text(bad)), -1) << bad;
}

TEST_F(JsonFns, EncodingInTheSpacedForm) {
  int32_t map = DS_MapCreate();
  SValue key = Real(5), value = Real(1);
  DS_MapAt(map)->Add(&key, &value);
  EXPECT_EQ(Str("json_encode", {Real(map)}), "{ \"5\": 1.000000 }");

  // A two-row script array is one flat JSON array.
  SValue array{};
  SValue element = Real(1);
  Value_WriteElement(&array, &element, 0);
  element = Text("two");
  Value_WriteElement(&array, &element, VALUE_ARRAY_ROW_STRIDE);
  Value_Free(&element);
  SValue arrayKey = Text("rows");
  DS_MapAt(map)->Add(&arrayKey, &array);
  Value_Free(&arrayKey);
  Value_Free(&array);
  EXPECT_EQ(Str("json_encode", {Real(map)}).find("\"rows\": [ 1.000000, \"two\" ]") != std::string::npos, true);
  EXPECT_EQ(Str("json_encode", {Real(-1)}), "");
  EXPECT_EQ(Str("json_encode", {Real(99)}), "");
  DS_MapDestroy(map);
}

TEST_F(JsonFns, MapsThatHoldEachOtherEncodeOnce) {
  int32_t a = DS_MapCreate();
  int32_t b = DS_MapCreate();
  SValue toB = Real(b), toA = Real(a);
  toB.kind |= VALUE_FLAG_DS_MAP;
  toA.kind |= VALUE_FLAG_DS_MAP;
  SValue kb = Text("b"), ka = Text("a");
  DS_MapAt(a)->Add(&kb, &toB);
  DS_MapAt(b)->Add(&ka, &toA);
  Value_Free(&kb);
  Value_Free(&ka);
  EXPECT_EQ(Str("json_encode", {Real(a)}), "{ \"b\": { \"a\": null } }");
  int32_t back = Decode(Text(Str("json_encode", {Real(a)}).c_str()));
  EXPECT_GE(back, 0);
  // The two maps own each other; DS_FreeAll at the end of the test frees them.
}

}  // namespace
