// The family's registration, and existence, names and lookups by name over every resource table.
#include <set>

#include "app/resources/ResourceTestSupport.h"

namespace {

using namespace resourcetest;

// One row for each resource kind. The tests build the names of the built-ins from the prefix, so
// "object" leads to object_exists, object_name and object_get_name. The asset type is compared
// only for kinds that have a resource at index 0.
struct KindCase {
  const char* kind;      // the built-ins' prefix
  const char* existing;  // the name of index 0 (or "" when the table is empty)
  int32_t assetType;     // asset_get_type of that name
};

// Objects, scripts, paths, time lines and rooms come from the loaded game; the sprite, background,
// sound and font tables stay empty until their subsystems exist.
const KindCase kKinds[] = {
    {"object", "obj_base", 0},  {"script", "scr_sum", 6}, {"path", "pth_line", 5}, {"timeline", "tl_main", 8},
    {"room", "rm_first", 3},    {"sprite", "", 1},        {"background", "", 4},   {"sound", "", 2},
    {"font", "", 7},
};

TEST_F(ResourceTest, RegistersTheFamilyInItsOrderWithItsCounts) {
  // The fixed positions below, up to 183, are read from this table, so a wrong count ends the test
  // here.
  ASSERT_EQ(Code_Function_Count(), 184);
  // A set keeps one copy of equal names, so its size reaches 184 only if they all differ.
  std::set<std::string> names;
  for (int32_t i = 0; i < Code_Function_Count(); ++i) names.insert(Code_Function_Get(i)->name);
  EXPECT_EQ(names.size(), 184u) << "no name is registered twice";
  EXPECT_STREQ(Code_Function_Get(0)->name, "sprite_exists");
  EXPECT_STREQ(Code_Function_Get(40)->name, "background_exists") << "backgrounds follow the sprites";
  EXPECT_STREQ(Code_Function_Get(183)->name, "asset_get_type");
  struct Count {
    const char* name;
    int32_t argc;
  };
  // An argument count of -1 stands for a variable number: script_execute takes the script and then
  // whatever is to be passed on to it.
  for (Count c : {Count{"script_execute", -1}, Count{"room_set_view", 16}, Count{"room_set_background", 12},
                  Count{"sprite_create_from_surface", 9}, Count{"path_add", 0}, Count{"room_tile_add_ext", 12},
                  Count{"font_set_cache_size", 2}, Count{"sprite_set_cache_size_ext", 3}, Count{"object_event_add", 4}}) {
    // The id starts at -1, so the count is looked up with an id that Resolve has filled in.
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Resolve(c.name, &id)) << c.name;
    EXPECT_EQ(Code_Function_ArgCount(id), c.argc) << c.name;
  }
}

TEST_F(ResourceTest, ExistsAndNamesOfEveryTable) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.kind);
    std::string exists = std::string(k.kind) + "_exists";
    std::string name = std::string(k.kind) + "_name";
    std::string getName = std::string(k.kind) + "_get_name";
    bool present = *k.existing != '\0';
    // Index 0 is the only one whose answer depends on the kind; 57, -1 and a string must give 0
    // for full and empty tables alike.
    EXPECT_EQ(RealOf(exists.c_str(), {Real(0)}), present ? 1 : 0);
    EXPECT_EQ(RealOf(exists.c_str(), {Real(0.4)}), present ? 1 : 0) << "an index is rounded";
    EXPECT_EQ(RealOf(exists.c_str(), {Real(57)}), 0);
    EXPECT_EQ(RealOf(exists.c_str(), {Real(-1)}), 0);
    EXPECT_EQ(RealOf(exists.c_str(), {Text("0")}), 0) << "a string names no resource";
    // Both spellings of the name query must agree, also in the text they give for an index without
    // a resource.
    EXPECT_EQ(TextOf(name.c_str(), {Real(0)}), present ? k.existing : "<undefined>");
    EXPECT_EQ(TextOf(getName.c_str(), {Real(0)}), present ? k.existing : "<undefined>");
    EXPECT_EQ(TextOf(name.c_str(), {Real(99)}), "<undefined>");
    // An empty table has no name to look up, so the lookups by name are left out for it.
    if (present) {
      EXPECT_EQ(RealOf("asset_get_index", {Text(k.existing)}), 0);
      EXPECT_EQ(RealOf("asset_get_type", {Text(k.existing)}), k.assetType);
    }
  }
  EXPECT_EQ(TextOf("object_name", {Real(1)}), "obj_child");
  EXPECT_EQ(TextOf("room_get_name", {Real(1)}), "rm_second");
}

TEST_F(ResourceTest, AssetLookups) {
  Code_Constant_AddReal("c_answer", 42);
  // The answer is the index within the resource's own table: obj_other is object 2.
  EXPECT_EQ(RealOf("asset_get_index", {Text("obj_other")}), 2);
  EXPECT_EQ(RealOf("asset_get_index", {Text("c_answer")}), 42) << "a constant's value when no resource has the name";
  EXPECT_EQ(RealOf("asset_get_index", {Text("OBJ_OTHER")}), -1) << "names compare letter case";
  EXPECT_EQ(RealOf("asset_get_index", {Text("nothing")}), -1);
  // Object 2 exists, but a number is not taken as a name, so the lookup fails.
  EXPECT_EQ(RealOf("asset_get_index", {Real(2)}), -1);
  EXPECT_EQ(RealOf("asset_get_type", {Text("c_answer")}), -1) << "constants are not resources";
  EXPECT_EQ(RealOf("asset_get_type", {Text("nothing")}), -1);
  EXPECT_EQ(RealOf("asset_get_type", {Real(0)}), -1);

  // A name both an object and a room: the object answers.
  int32_t room = static_cast<int32_t>(RealOf("room_add", {}));
  // Now the name fits object 0, of type 0, and this new room, of type 3; the result tells which
  // table was searched first.
  Room_Get(room)->SetName("obj_base");
  EXPECT_EQ(RealOf("asset_get_type", {Text("obj_base")}), 0);
}

TEST_F(ResourceTest, QueriesOfTheEmptyTablesGiveTheirDefaults) {
  // Even index 0 is missing in these tables, so each getter has to give its default of -1 and not
  // read an entry.
  for (const char* getter :
       {"sprite_get_number", "sprite_get_width", "sprite_get_height", "sprite_get_transparent", "sprite_get_smooth",
        "sprite_get_preload", "sprite_get_precise", "sprite_get_xoffset", "sprite_get_yoffset", "sprite_get_bbox_mode",
        "sprite_get_bbox_left", "sprite_get_bbox_right", "sprite_get_bbox_top", "sprite_get_bbox_bottom",
        "background_get_width", "background_get_height", "background_get_transparent", "background_get_smooth",
        "background_get_preload", "sound_get_kind", "sound_get_preload", "font_get_size", "font_get_bold",
        "font_get_italic", "font_get_first", "font_get_last"})
    EXPECT_EQ(RealOf(getter, {Real(0)}), -1) << getter;
  // Text queries have a default of their own, which differs from the "<undefined>" of the name
  // queries.
  EXPECT_EQ(TextOf("font_get_fontname", {Real(0)}), "<no text>");
  EXPECT_EQ(TextOf("script_get_text", {Real(9)}), "<no text>");
  // These take two arguments and give 0, not the -1 of the getters above, although the resource is
  // missing.
  for (const char* nothing : {"sprite_set_cache_size", "font_set_cache_size", "sprite_get_tpe"})
    EXPECT_EQ(RealOf(nothing, {Real(0), Real(5)}), 0) << nothing;
  EXPECT_EQ(RealOf("sprite_set_cache_size_ext", {Real(0), Real(1), Real(5)}), 0);
}

}  // namespace
