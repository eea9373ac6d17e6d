// The JSON description: the example fixture against the same game built in memory, errors, and mkdata.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tools/datawriter/DataFileTestReader.h"
#include "support/TestSupport.h"
#include "tools/DataFile/DataFileJson.h"

namespace {

// The fixtures folder: under KESTRUN_SOURCE when CTest sets it, else beside this source file.
std::string fixtures() {
  // An unset variable gives null and one set to nothing gives an empty string; both fall through
  // to the path taken from __FILE__.
  const char* src = std::getenv("KESTRUN_SOURCE");
  if (src && *src) return std::string(src) + "/tests/tools/datawriter/fixtures";
  return (std::filesystem::path(__FILE__).parent_path() / "fixtures").string();
}

// Code given as text carries the index -1, the same value that null code gets in index mode.
CodeDesc text(const std::string& t) { return CodeDesc{t, -1}; }

// example.json, written out by hand.
GameDescription exampleInMemory() {
  // The file paths are built from the folder that also holds example.json, so both descriptions
  // read the same images and sound.
  std::string dir = fixtures();
  GameDescription g;
  g.header.fileName = "example";
  g.header.displayName = "Example";
  g.header.gameId = 4242;
  g.header.windowWidth = 320;
  g.header.windowHeight = 240;
  g.header.infoFlags = 32;
  g.options.showCursor = false;
  g.options.windowColour = 0;
  g.options.constants = {{"VersionMajor", "1"}, {"VersionMinor", "2"}};
  // Entries are indices into g.rooms, so {1, 0} puts rm_title before rm_level. The order differs
  // from the room list on purpose of the check: a first entry of 1 can't come from plain list
  // order.
  g.roomOrder = {1, 0};
  g.strings = {"hello"};
  SpriteDesc spr;
  spr.name = "spr_player";
  spr.frames = {ImageDesc{dir + "/spr_player_0.png", 0, 0, {}}, ImageDesc{dir + "/spr_player_1.png", 0, 0, {}}};
  spr.xOrigin = 8;
  spr.yOrigin = 8;
  g.sprites = {spr};
  BackgroundDesc bg;
  bg.name = "bg_sky";
  bg.image.path = dir + "/bg_sky.png";
  g.backgrounds = {bg};
  FontDesc font;
  font.name = "fnt_main";
  font.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  font.faceName = "DejaVu Sans";
  font.size = 12;
  font.first = 32;
  font.last = 126;
  g.fonts = {font};
  SoundDesc snd;
  snd.name = "snd_beep";
  snd.path = dir + "/snd_beep.wav";
  snd.volume = 0.5f;
  // The nullopt is an empty slot. It keeps index 1 in the sound list, and loadSounds leaves its
  // wave number at -1.
  g.sounds = {snd, std::nullopt};
  PathDesc path;
  path.name = "pth_loop";
  path.kind = 1;
  path.closed = true;
  path.points = {{0, 0, 100}, {64, 0, 50}, {64, 64, 100}};
  g.paths = {path};
  g.scripts = {ScriptDesc{"scr_add", text("return argument0 + argument1;\n")}};
  TimelineDesc tl;
  tl.name = "tl_intro";
  tl.moments = {{0, text("show_debug_message(\"go\");")}, {30, text("")}};
  g.timelines = {tl};
  ObjectDesc base;
  base.name = "obj_base";
  base.events = {{0, 0, text("hp = 3;")}};
  ObjectDesc player;
  player.name = "obj_player";
  // Sprite and parent are list indices: sprite 0 is spr_player and parent 0 is obj_base, which has
  // to stand at the front of g.objects for this to hold.
  player.sprite = 0;
  player.depth = -10;
  player.parent = 0;
  // Each entry is type, number, code. In the type 4 entry, a collision, the number is an object
  // index, so 0 means obj_base. The two type 2 entries stand with 8 before 1 because the order
  // within a type is kept in the file.
  player.events = {{3, 0, text("x += 1;")}, {4, 0, text("hp -= 1;")}, {2, 8, text("alarm[1] = 5;")},
                   {2, 1, text("game_end();")}};
  g.objects = {base, player};
  RoomDesc level;
  level.name = "rm_level";
  level.caption = "Level";
  level.width = 320;
  level.height = 240;
  level.creationCode = text("global.level = 1;");
  level.enableViews = true;
  level.backgrounds.resize(1);
  level.backgrounds[0].visible = true;
  level.backgrounds[0].background = 0;
  level.backgrounds[0].hspeed = 1;
  level.views.resize(1);
  level.views[0].visible = true;
  level.views[0].width = 160;
  level.views[0].height = 120;
  level.views[0].object = 1;
  level.instances.resize(2);
  level.instances[0].x = 32;
  level.instances[0].y = 48;
  level.instances[0].object = 1;
  level.instances[0].creationCode = text("hp = 5;");
  level.instances[0].alpha = 0.5f;
  level.instances[1].x = 64;
  level.instances[1].y = 48;
  level.instances[1].object = 0;
  // The other instance has no id of its own. DataFile_AssignIds first finds the highest given id,
  // 100050, and then counts on, so instance 0 becomes 100051 although it comes first in the list.
  level.instances[1].id = 100050;
  level.tiles.resize(1);
  level.tiles[0].y = 224;
  level.tiles[0].width = 16;
  level.tiles[0].height = 16;
  level.tiles[0].depth = 100;
  RoomDesc title;
  title.name = "rm_title";
  title.caption = "Title";
  g.rooms = {level, title};
  ExtensionDesc ext;
  ext.folder = "ext";
  ext.name = "Helpers";
  ExtensionFileDesc file;
  file.fileName = "helpers.so";
  file.initFunction = "helpers_init";
  file.functions = {{"helper_add", 1, 12, 2, "add", {2, 2}}};
  ext.files = {file};
  g.extensions = {ext};
  return g;
}

TEST(DataFileJson, ExampleGivesTheBytesOfTheSameGameBuiltInMemory) {
  GameDescription fromJson;
  std::string error;
  ASSERT_TRUE(DataFileJson_Load(fixtures() + "/example.json", &fromJson, &error)) << error;
  std::vector<uint8_t> jsonBytes, memoryBytes;
  ASSERT_TRUE(DataFile_Write(fromJson, &jsonBytes, &error)) << error;
  ASSERT_TRUE(DataFile_Write(exampleInMemory(), &memoryBytes, &error)) << error;
  EXPECT_EQ(jsonBytes.size(), memoryBytes.size());
  // Comparing with EXPECT_TRUE keeps gtest from printing both byte arrays on a mismatch; the size
  // check before it gives the first hint of where they differ.
  EXPECT_TRUE(jsonBytes == memoryBytes);

  // Equal bytes show only that the two descriptions agree. The reads below check the values that
  // the JSON gives by name or by file against fixed numbers.
  DataFileTestReader f(jsonBytes);
  uint32_t h = f.Chunk("GEN8").payload;
  EXPECT_EQ(f.I32(h + 12), 100051) << "the auto id follows the given 100050";
  // The word at +124 is stepped over to reach the first room of the order, which is index 1,
  // rm_title.
  EXPECT_EQ(f.I32(h + 124 + 4), 1) << "the room order by name";
  uint32_t player = f.ChunkList("OBJT")[1];
  EXPECT_EQ(f.I32(player + 24), 0) << "the parent by name";
  // obj_player has no physics points, so its event table starts right at +80. Past the count word
  // (4 bytes) and the lists of types 0 to 3 (4 * 4 bytes) stands the offset of the type 4 list, at
  // +100.
  std::vector<uint32_t> collisions = f.List(f.Offset(player + 80 + 4 + 4 * 4));
  ASSERT_EQ(collisions.size(), 1u);
  EXPECT_EQ(f.I32(collisions[0]), 0) << "a collision event names its object";
  EXPECT_EQ(f.String(f.ChunkList("SCPT")[0] + 4), "return argument0 + argument1;\n") << "code from a file";
  EXPECT_EQ(f.U32(f.ChunkList("AUDO")[0]), 108u);
}

TEST(DataFileJson, ErrorsNameTheOffendingKey) {
  const struct {
    const char* json;
    // A part of the expected error, not the whole text, so wording around it may change without
    // breaking the case.
    const char* message;
  } cases[] = {
      {R"({"rooms": [{"name": "r", "widht": 3}]})", "description.rooms[0]: unknown key \"widht\""},
      {R"({"header": {"gameId": "seven"}})", "header.gameId: must be a whole number"},
      {R"({"header": {"formatVersion": 300}})", "header.formatVersion: must lie from 0 to 255"},
      {R"({"objects": [{"name": "o", "sprite": "spr_missing"}]})", "there is no sprite named \"spr_missing\""},
      {R"({"scripts": [{"name": "s", "code": 4}]})", "must be code text in code mode \"text\""},
      {R"({"codeMode": "index", "scripts": [{"name": "s", "code": "x = 1;"}]})", "must be a code index"},
      {R"({"codeMode": "binary"})", "codeMode: must be \"text\" or \"index\""},
      {R"({"objects": [{"name": "o", "events": [{"type": "jump"}]}]})", "unknown event type \"jump\""},
      {R"({"scripts": [{"name": "s", "code": {"file": "missing.txt"}}]})", "missing.txt"},
      {R"({"paths": [{"name": "p", "points": [[1]]}]})", "a point is [x, y] or [x, y, speed]"},
      {R"({"characterTable": [1, 2]})", "characterTable: must hold 256 entries"},
      {R"({"rooms": [)", "JSON syntax error"},
      {R"({"rooms": []} trailing)", "JSON syntax error"},
      {R"([1, 2])", "description: must be an object"},
  };
  for (const auto& c : cases) {
    // A new description and error for each case keep what one failed parse left behind out of the
    // next.
    GameDescription g;
    std::string error;
    // The second argument is the folder for files named in the JSON. The missing.txt case needs a
    // real folder here so that it fails on the file itself.
    EXPECT_FALSE(DataFileJson_Parse(c.json, fixtures(), &g, &error)) << c.json;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.json << " gave: " << error;
  }
}

TEST(DataFileJson, IndexModeAndBytecodeReferencesByName) {
  // Code is given by number in this mode, while the variable occurrence still names its code
  // entry, "main", and has to be resolved to an index.
  const char* json = R"({
    "codeMode": "index",
    "codeEntries": [{"name": "main", "words": [3221553152, 2684354560]}],
    "variables": [{"name": "hp", "occurrences": [{"code": "main", "offset": 0}]}],
    "scripts": [{"name": "s0", "code": 0}, {"name": "s1", "code": null}],
    "header": {"gamepadOptions": -1, "lastTileId": 10000009},
    "pageEntries": [[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -2]]
  })";
  GameDescription g;
  std::string error;
  // No file is named in this JSON, so the base folder can stay empty.
  ASSERT_TRUE(DataFileJson_Parse(json, "", &g, &error)) << error;
  EXPECT_EQ(g.codeMode, CodeMode::Index);
  ASSERT_EQ(g.codeEntries.size(), 1u);
  // 2684354560 is 0xA0000000, which is above the largest int32_t; the word has to come through
  // without being clamped or refused.
  EXPECT_EQ(g.codeEntries[0].words[1], 0xA0000000u);
  EXPECT_EQ(g.variables[0].occurrences[0].code, 0);
  EXPECT_EQ(g.scripts[0]->code.index, 0);
  EXPECT_EQ(g.scripts[1]->code.index, -1);
  // The JSON gives -1, which must arrive as 64 set bits and not be rejected as negative or cut to
  // 32 bits.
  EXPECT_EQ(g.header.gamepadOptions, ~uint64_t{0});
  EXPECT_EQ(g.header.lastTileId, 10000009);
  ASSERT_EQ(g.pageEntries.size(), 1u);
  // A page entry is a plain array read by position: the second number is sourceY (2), the tenth
  // boundingHeight (10) and the eleventh texturePage, which may be negative (-2).
  EXPECT_EQ(g.pageEntries[0].sourceY, 2);
  EXPECT_EQ(g.pageEntries[0].boundingHeight, 10);
  EXPECT_EQ(g.pageEntries[0].texturePage, -2);
}

std::string mkdataPath() {
  std::error_code ec;
  // On Linux this link leads to the running test program, so mkdata is looked for beside it
  // whatever the working directory is. With an error code passed, a failed read gives an empty
  // path instead of throwing, and the result is then just "mkdata".
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / "mkdata").string();
}

TEST(DataFileJson, MkdataWritesTheFileAndReportsFailures) {
  std::string mkdata = mkdataPath();
  // mkdata is a separate program, so a build of the tests alone skips this test instead of failing
  // it.
  if (access(mkdata.c_str(), X_OK) != 0) GTEST_SKIP() << "mkdata is not built beside the tests";
  TempDir dir;
  std::string out = dir.file("game.win");
  ProcessResult ok = RunProgram(mkdata, {fixtures() + "/example.json", out}, dir.path());
  EXPECT_EQ(ok.exitCode, 0) << ok.out;
  std::vector<uint8_t> written, expected;
  std::string error;
  ASSERT_TRUE(DataFile_ReadFile(out, &written, &error)) << error;
  // The expected bytes come from the description built in memory, so the program's output is
  // checked without going through the JSON reader a second time.
  ASSERT_TRUE(DataFile_Write(exampleInMemory(), &expected, &error)) << error;
  EXPECT_TRUE(written == expected);

  // The output argument is left out: wrong usage ends with 2, while a description that can't be
  // written ends with 1 further down.
  ProcessResult usage = RunProgram(mkdata, {fixtures() + "/example.json"}, dir.path());
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_NE(usage.out.find("usage: mkdata DESCRIPTION.json OUT.win"), std::string::npos) << usage.out;

  // The JSON itself is well formed; the failure comes later, when loadImage can't read the frame.
  // Its owner text, "sprite s frame 0", is what the message check looks for.
  WriteFileText(dir.file("bad.json"), R"({"sprites": [{"name": "s", "frames": ["nope.png"]}]})");
  std::string badOut = dir.file("bad.win");
  ProcessResult bad = RunProgram(mkdata, {dir.file("bad.json"), badOut}, dir.path());
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.out.find("mkdata: sprite s frame 0:"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find(dir.file("nope.png")), std::string::npos) << "relative to the description: " << bad.out;
  // A failed run must not leave an output file behind, not even a partial one.
  EXPECT_FALSE(std::filesystem::exists(badOut));
}

}  // namespace
