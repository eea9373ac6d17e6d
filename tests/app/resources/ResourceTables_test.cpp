// Adding, duplicating and deleting resources of every table, and the errors for indices that name
// nothing.
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/assets/Background/Background_Table.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "app/resources/ResourceTestSupport.h"

namespace {

using namespace resourcetest;

// The base game holds one path, index 0, so path_add gives 1 and path_duplicate gives 2. The
// result is the index of the new entry, and the generated name carries the same number.
TEST_F(ResourceTest, AddDuplicateAndDeletePaths) {
  EXPECT_EQ(RealOf("path_add", {}), 1);
  EXPECT_EQ(TextOf("path_get_name", {Real(1)}), "__newpath1");
  EXPECT_EQ(RealOf("path_duplicate", {Real(0)}), 2);
  EXPECT_EQ(RealOf("path_get_number", {Real(2)}), 2) << "the copy has the points";
  EXPECT_EQ(RealOf("path_delete", {Real(2)}), 1);
  EXPECT_EQ(RealOf("path_exists", {Real(2)}), 0);
  EXPECT_EQ(TakeError(), "");

  // Path 2 was deleted above and the error text was emptied, so this message can come from the
  // second delete alone.
  EXPECT_EQ(RealOf("path_delete", {Real(2)}), 0);
  EXPECT_TRUE(Reports(TakeError(), "Trying to delete non-existing path."));
  // The failing result 0 is also the index of a real path, so the message is what tells a failure
  // from a copy placed at index 0.
  EXPECT_EQ(RealOf("path_duplicate", {Real(7)}), 0) << "default 0";
  EXPECT_TRUE(Reports(TakeError(), "Trying to duplicate non-existing path."));

  // The destination comes first and the source second: path 1, made by path_add, takes over the
  // two points of path 0.
  Call("path_assign", {Real(1), Real(0)});
  EXPECT_EQ(RealOf("path_get_number", {Real(1)}), 2);
  EXPECT_EQ(TakeError(), "");
  Call("path_assign", {Real(1), Real(9)});
  EXPECT_TRUE(Reports(TakeError(), "Error assigning a path."));
}

// The base game has objects 0 to 2, so the new one is 3. It starts without a parent (-1) and
// visible.
TEST_F(ResourceTest, AddAndDeleteObjects) {
  EXPECT_EQ(RealOf("object_add", {}), 3);
  EXPECT_EQ(TextOf("object_get_name", {Real(3)}), "__newobject3");
  EXPECT_EQ(RealOf("object_get_parent", {Real(3)}), -1);
  EXPECT_EQ(RealOf("object_get_visible", {Real(3)}), 1);

  // A live instance of the object leaves its lists with it: nothing points at the freed object.
  CRoom room;
  // Object 1 has object 0 as its parent, so this one instance has to show up in the recursive list
  // of object 0 as well.
  CInstance* instance = room.CreateInstance(0, 0, 1);
  // Checked before the delete, because the later test for an empty list would also pass if the
  // instance had never been listed.
  ASSERT_NE(Object_Get(0)->instancesRecursive.GetFirst(), nullptr) << "the parent lists its child's instance";
  EXPECT_EQ(RealOf("object_delete", {Real(1)}), 1);
  EXPECT_EQ(RealOf("object_exists", {Real(1)}), 0);
  EXPECT_EQ(Object_Get(0)->instancesRecursive.GetFirst(), nullptr) << "the parent's all-list lost the instance";
  // The instance outlives its object here, so the room has to remove an instance whose object
  // index no longer names anything.
  room.DeleteInstance(instance);

  EXPECT_EQ(RealOf("object_delete", {Real(1)}), 0);
  EXPECT_TRUE(Reports(TakeError(), "Trying to delete non-existing object."));
}

TEST_F(ResourceTest, AddAndDeleteTimeLines) {
  EXPECT_EQ(RealOf("timeline_add", {}), 1);
  EXPECT_EQ(TextOf("timeline_get_name", {Real(1)}), "__newtimeline1");
  EXPECT_EQ(RealOf("timeline_size", {Real(1)}), 0);
  EXPECT_EQ(RealOf("timeline_delete", {Real(0)}), 1);
  EXPECT_EQ(TextOf("timeline_name", {Real(0)}), "__newtimeline1") << "later time lines move down";
  EXPECT_EQ(RealOf("timeline_delete", {Real(1)}), 0);
  EXPECT_TRUE(Reports(TakeError(), "Trying to delete non-existing timeline."));
}

// Rooms 0 and 1 come from the base game, so the added room is 2 and the copy is 3. The copy takes
// the size and caption of its source but gets a generated name of its own.
TEST_F(ResourceTest, AddDuplicateAndAssignRooms) {
  EXPECT_EQ(RealOf("room_add", {}), 2);
  EXPECT_EQ(TextOf("room_get_name", {Real(2)}), "__newroom2");
  EXPECT_EQ(RealOf("room_duplicate", {Real(0)}), 3);
  EXPECT_EQ(TextOf("room_get_name", {Real(3)}), "__newroom3");
  EXPECT_EQ(Room_Get(3)->room_width, 320);
  EXPECT_STREQ(Room_Get(3)->room_caption, "First");

  EXPECT_EQ(RealOf("room_duplicate", {Real(8)}), 0);
  EXPECT_TRUE(Reports(TakeError(), "Trying to duplicate non-existing room."));

  // Room 1 was described without a size, so a height of 240 can only have come from room 0.
  Call("room_assign", {Real(1), Real(0)});
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(Room_Get(1)->room_height, 240);
  EXPECT_EQ(TextOf("room_name", {Real(1)}), "rm_second") << "the destination keeps its name";
  Call("room_assign", {Real(12), Real(0)});
  EXPECT_TRUE(Reports(TakeError(), "Error assigning a room."));
}

// Runs one table of calls against a game that has no sprites, backgrounds or fonts. Each row gives
// the built-in, its numeric arguments, the expected result and the expected message.
TEST_F(ResourceTest, TablesWithoutTheirSubsystemRefuseWithTheirMessages) {
  struct Refusal {
    const char* name;
    std::vector<double> args;
    // Mostly 0 or -1 for a refusal; in the last two rows 0 is the index of the entry that was
    // made.
    double result;
    const char* message;  // "" for none
  };
  // The order matters: the last two rows create entry 0 in the sprite and background tables, and
  // rows that expect index 0 to be missing would fail after them.
  const Refusal refusals[] = {
      {"sprite_delete", {0}, 0, "Trying to delete non-existing sprite."},
      {"sprite_duplicate", {0}, 0, "Trying to duplicate non-existing sprite."},
      {"sprite_add", {}, -1, ""},
      {"background_delete", {0}, 0, "Trying to delete non-existing background."},
      {"background_duplicate", {0}, 0, "Trying to duplicate non-existing background."},
      {"background_replace", {0}, 0, "Trying to replace non-existing background."},
      {"font_delete", {0}, 0, "Trying to delete non-existing font."},
      {"font_replace", {0}, 0, "Trying to replace non-existing font."},
      {"font_add_sprite", {0, 32, 1, 0}, 0, "Trying to create font from non-existing sprite."},
      {"font_replace_sprite", {0, 0, 32, 1, 0}, 0, "Trying to replace non-existing font."},
      {"sprite_assign", {0, 1}, 0, "Cannot assign to non-existing sprite"},
      {"sprite_merge", {0, 1}, 0, "Trying to merge to non-existing sprite."},
      {"sprite_add_from_screen", {0, 0, 0, 8, 8, 0, 0}, 0, "Trying to add to non-existing sprite."},
      {"sprite_save", {0, 0}, 0, "Trying to save non-existing sprite bitmap."},
      {"sprite_save_strip", {0}, 0, "Trying to save non-existing sprite bitmap."},
      {"background_save", {0}, 0, "Trying to save non-existing background bitmap."},
      {"background_assign", {0, 1}, 0, "Error assigning a background."},
      {"room_tile_add", {0, 0, 0, 0, 16, 16, 0, 0, 100}, -1, "Background does not exist."},
      // With the tables present these make a new entry even when nothing could be grabbed.
      {"sprite_create_from_screen", {0, 0, 8, 8, 0, 0, 0, 0}, 0, ""},
      {"background_create_colour", {16, 16, 255}, 0, ""},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    std::vector<SValue> args;
    for (double a : r.args) args.push_back(Real(a));
    // The rows hold numbers only, so the call that starts with a file name gets its whole argument
    // list here.
    if (std::string(r.name) == "sprite_add") args = {Text("a.png"), Real(1), Real(0), Real(0), Real(0), Real(0)};
    // The save calls take the file name last: sprite_save becomes (0, 0, "out.png") and
    // background_save becomes (0, "out.png").
    if (std::string(r.name).find("_save") != std::string::npos) args.push_back(Text("out.png"));
    Call call(r.name, args);
    EXPECT_EQ(call.real(), r.result);
    // Taking the error also empties it, so each row is judged by its own message.
    std::string shown = TakeError();
    if (*r.message) EXPECT_TRUE(Reports(shown, r.message)) << shown;
    else EXPECT_EQ(shown, "");
  }
  // The last two rows left an entry in each of these tables, so both go through their init before
  // the test ends.
  Sprite_Init();
  Background_Init();
}

// The checks run in a fixed order: argument count, then argument types, then whether the sprite
// exists. Each call below passes one check more than the kind of failure before it, and all of
// them return 0.
TEST_F(ResourceTest, SpriteReplaceChecksItsOwnArguments) {
  auto replace = [](std::vector<SValue> args) { return Call("sprite_replace", std::move(args)).real(); };
  EXPECT_EQ(replace({Real(0), Text("a.png"), Real(1)}), 0);
  EXPECT_TRUE(Reports(TakeError(), "sprite_replace: illegal argument count"));
  EXPECT_EQ(replace({Real(0), Real(1), Real(1), Real(0), Real(0), Real(0), Real(0)}), 0);
  EXPECT_TRUE(Reports(TakeError(), "sprite_replace: illegal argument type")) << "the file name must be a string";
  EXPECT_EQ(replace({Real(0), Text("a.png"), Text("1"), Real(0), Real(0), Real(0), Real(0)}), 0);
  EXPECT_TRUE(Reports(TakeError(), "sprite_replace: illegal argument type")) << "the rest must be numbers";
  // Seven well-formed arguments get past the count and type checks, so the missing sprite 0 is
  // what is reported.
  EXPECT_EQ(replace({Real(0), Text("a.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}), 0);
  EXPECT_TRUE(Reports(TakeError(), "Trying to replace non-existing sprite."));
}

TEST_F(ResourceTest, SoundsAreLeftToTheAudioEngineWhenTheGameUsesIt) {
  // The loaded game uses the audio engine (the data writer's default): the older-system operations do
  // nothing, not even report.
  EXPECT_EQ(RealOf("sound_delete", {Real(0)}), 0);
  // The result is 0 here but -1 for the same call at the end of the test, which shows that the
  // option decides which way the call goes.
  EXPECT_EQ(RealOf("sound_add", {Text("a.wav"), Real(0), Real(1)}), 0);
  EXPECT_EQ(TakeError(), "");
  // Clearing the option after loading sends the same calls to the older system. The constant is
  // divided by 4 to index the array of words.
  Option_Get().words[kOptNewAudio / 4] = 0;
  EXPECT_EQ(RealOf("sound_delete", {Real(0)}), 0);
  EXPECT_TRUE(Reports(TakeError(), "Trying to delete non-existing sound."));
  EXPECT_EQ(RealOf("sound_replace", {Real(0), Text("a.wav"), Real(0), Real(1)}), 0);
  EXPECT_TRUE(Reports(TakeError(), "Trying to replace non-existing sound."));
  EXPECT_EQ(RealOf("sound_add", {Text("a.wav"), Real(0), Real(1)}), -1);
}

TEST_F(ResourceTest, UnsupportedAndDeprecatedBuiltInsOnlyLog) {
  EXPECT_EQ(RealOf("sprite_add_sprite", {Text("a.gmspr")}), -1);
  EXPECT_EQ(RealOf("background_replace_background", {Real(0), Text("a.gmbck")}), -1);
  EXPECT_EQ(console.text, "unsupported function\nunsupported function\n");
  // Emptied so that the next exact comparison sees the lines of the two deprecated calls alone.
  console.text.clear();
  Call("timeline_moment_add", {Real(0), Real(5), Text("x = 1")});
  Call("object_event_add", {Real(0), Real(0), Real(0), Text("x = 1")});
  EXPECT_EQ(console.text, "timeline_moment_add :: deprecated function\nobject_event_add :: deprecated function\n");
  // The base time line has moments at 10 and 30; a size still at 2 shows that no moment was added
  // at 5.
  EXPECT_EQ(RealOf("timeline_size", {Real(0)}), 2);
  EXPECT_EQ(TakeError(), "");
}

}  // namespace
