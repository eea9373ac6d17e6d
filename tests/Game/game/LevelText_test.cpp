// The level text: the byte layout the writer gives, what the reader keeps of hostile texts, and the
// level built from a text in a play room and on the editor board.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Base/Digest.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "Game/Harness/GameHarness.h"
#include "Game/LevelData/LevelData.h"
#include "Game/LevelData/LevelData_Internal.h"
#include "Game/LevelData/LevelText.h"
#include "Game/LevelPlay/Views_Internal.h"

namespace {

using namespace leveltext;
using gm::Val;

// Turns codes into the Base64 text that the decoder takes. Each code becomes one byte, so a
// character beyond ASCII must be given as its UTF-8 bytes, such as 0xC3, 0xA9.
std::string b64(const std::vector<int>& codes) {
  std::string body(codes.begin(), codes.end());
  // Four characters for each started group of three bytes, plus one for the ending zero: ten codes
  // need 4 * 4 + 1 = 17.
  std::string text(4 * ((body.size() + 2) / 3) + 1, '\0');
  Base64_Encode(body.data(), static_cast<int32_t>(body.size()), text.data());
  // Going through c_str() drops the ending zero. Kept in the string, it would stand between the
  // parts when a case appends white space or a second text.
  return text.c_str();
}
std::vector<int> codesOf(const std::string& text) {
  std::string body = LevelText_Body(text);
  return std::vector<int>(body.begin(), body.end());
}
// Writes a piece as marker/colour@column,row. The pieces stay in the level's own order, so
// comparing two descriptions also compares the order unless the caller sorts first.
std::string describe(const Level& level) {
  std::string s = "type " + std::to_string(level.type) + ":";
  for (const Piece& p : level.pieces)
    s += " " + std::to_string(p.marker) + "/" + std::to_string(p.colour) + "@" + std::to_string(p.column) + "," + std::to_string(p.row);
  return s;
}
// The check is not fatal: if decoding fails, the test goes on with whatever the decoder left in
// the level.
Level decode(const std::string& text, Reader reader = Reader::Play) {
  Level level;
  EXPECT_TRUE(LevelText_Decode(text, reader, &level));
  return level;
}

// The type is written plus 1 and a coordinate plus 16. The wall at column 5, row 13 in a level of
// type 1 thus gives 2 for the type, 1 for the marker, then 21 and 29.
TEST(LevelTextFormat, WriterLayout) {
  Level example{1, {{kWall, -1, 5, 13}, {kRobotA, -1, 2, 12}, {kExit, -1, 26, 12}}};
  EXPECT_EQ(codesOf(LevelText_Encode(example)), (std::vector<int>{2, 1, 21, 29, 2, 18, 28, 3, 42, 28}));
  EXPECT_EQ(LevelText_Encode(Level{0, {}}), "AQ==") << "an empty board is the type character alone";
  // Once there is a coloured floor, a section is written for each of the six colours, as marker 5
  // and the colour plus 1. Colour 0 holds the cell 20, 23; the other five are only opened.
  EXPECT_EQ(codesOf(LevelText_Encode(Level{3, {{kColourFloor, 0, 4, 7}}})),
            (std::vector<int>{4, 5, 1, 20, 23, 5, 2, 5, 3, 5, 4, 5, 5, 5, 6}));
  // Sections in marker order whatever the input order; a piece off the grid opens its section only.
  Level mixed{7, {{kFuelBonus, -1, 1, 1}, {kRobotB, -1, 2, 2}, {kWater, -1, 3, 3}, {kWall, -1, 40, 3}}};
  // The wall at column 40 leaves a bare 1, while the water, given third, comes next as 4, 19, 19.
  EXPECT_EQ(codesOf(LevelText_Encode(mixed)), (std::vector<int>{8, 1, 4, 19, 19, 6, 18, 18, 8, 17, 17}));
}

TEST(LevelTextFormat, RoundTripKeepsEveryPiece) {
  Level level{12, {}};
  // Eight markers in turn, with columns 1 to 27 and rows 1 to 13. The two cycles meet again only
  // after 351 steps, so the 60 pieces lie on 60 different cells.
  for (int i = 0; i < 60; ++i) {
    int marker = 1 + i % 8;
    level.pieces.push_back({marker, marker == kColourFloor ? i % 6 : -1, 1 + (i * 7) % 27, 1 + (i * 5) % 13});
  }
  Level back = decode(LevelText_Encode(level));
  auto key = [](const Piece& p) { return std::tuple(p.marker, p.colour, p.column, p.row); };
  // The writer groups pieces by marker, so the input order is lost and both sides are sorted
  // before they are compared.
  auto sorted = [&](std::vector<Piece> v) {
    std::sort(v.begin(), v.end(), [&](const Piece& a, const Piece& b) { return key(a) < key(b); });
    return v;
  };
  EXPECT_EQ(back.type, 12);
  // Fatal, because the loop below indexes both lists by the length of the first.
  ASSERT_EQ(back.pieces.size(), level.pieces.size());
  auto a = sorted(level.pieces), b = sorted(back.pieces);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(key(a[i]), key(b[i]));
}

TEST(LevelTextFormat, ReaderOnOddTexts) {
  // Off the grid, 45, 16 is column 29, row 0 and 16, 31 is column 0, row 15; both pairs are
  // consumed whole, so 44, 30 still reads as 28, 14. After marker 5, code 3 picks colour 2, while
  // 7 names no colour: play goes on with colour 2 and the editor skips cells until the next
  // marker. The bytes 0xC3, 0xA9 are the one character 233, which takes the first 17 as its row
  // and leaves the second without a partner.
  const struct {
    const char* what;
    std::string text;
    Reader reader;
    std::string expected;
  } cases[] = {
      {"empty", "", Reader::Play, "type -1:"},
      {"pairs before any marker", b64({3, 20, 20, 1, 21, 21}), Reader::Play, "type 2: 1/-1@5,5"},
      {"markers repeat in any order", b64({1, 3, 17, 17, 1, 18, 18, 3, 19, 19}), Reader::Play,
       "type 0: 3/-1@1,1 1/-1@2,2 3/-1@3,3"},
      {"a body ending after a column", b64({1, 1, 20, 20, 21}), Reader::Play, "type 0: 1/-1@4,4"},
      {"cells off the grid are dropped", b64({1, 1, 45, 16, 16, 31, 44, 30}), Reader::Play, "type 0: 1/-1@28,14"},
      {"colour 7 keeps the kind in play", b64({1, 5, 3, 17, 17, 5, 7, 18, 18}), Reader::Play,
       "type 0: 5/2@1,1 5/2@2,2"},
      {"colour 7 takes nothing in the editor", b64({1, 5, 3, 17, 17, 5, 7, 18, 18, 7, 19, 19}), Reader::Editor,
       "type 0: 5/2@1,1 7/-1@3,3"},
      {"colour past the end", b64({1, 2, 17, 17, 5}), Reader::Play, "type 0: 2/-1@1,1"},
      {"ignored codes 0 and 9 to 15", b64({1, 4, 9, 15, 17, 17}), Reader::Play, "type 0: 4/-1@1,1"},
      {"a zero byte ends the body", b64({1, 1, 17, 17, 0, 18, 18}), Reader::Play, "type 0: 1/-1@1,1"},
      {"trailing white space", b64({1, 1, 17, 17}) + " \r\n", Reader::Play, "type 0: 1/-1@1,1"},
      {"garbage cuts the text", b64({1, 1, 17, 17, 18, 18}) + "!" + b64({1, 1, 19, 19}), Reader::Play,
       "type 0: 1/-1@1,1 1/-1@2,2"},
      {"bytes that are not UTF-8", b64({1, 1, 0xC3, 0xFF, 17, 17, 0xE2, 0x82}), Reader::Play, "type 0: 1/-1@1,1"},
      {"a UTF-8 character is one coordinate", b64({1, 1, 0xC3, 0xA9, 17, 17}), Reader::Play, "type 0:"},
      {"a type character beyond ASCII", b64({0xC4, 0x80}), Reader::Play, "type 255:"},
  };
  for (const auto& c : cases) {
    Level level;
    // Even the empty text and the one with garbage decode successfully; what was dropped shows
    // only in the description.
    EXPECT_TRUE(LevelText_Decode(c.text, c.reader, &level)) << c.what;
    EXPECT_EQ(describe(level), c.expected) << c.what;
  }
}

TEST(LevelTextFormat, LengthAndPieceCaps) {
  std::vector<int> body = {1, 1};
  // All 3000 cells are on the grid, so nothing but the cap can drop a piece. The 6002 codes make
  // 8004 characters of text, which must stay within kMaxTextLength for the cap to be reached.
  for (int i = 0; i < 3000; ++i) {
    body.push_back(17 + i % 27);
    body.push_back(17 + i % 13);
  }
  Level level = decode(b64(body));
  EXPECT_EQ(level.pieces.size(), kMaxPieces);
  // One character over the limit, and each a valid Base64 character, so the length alone is the
  // reason to refuse.
  std::string tooLong(kMaxTextLength + 1, 'A');
  // The level still holds the pieces of the first decode, so the next two checks show that a
  // refused text also resets the output.
  EXPECT_FALSE(LevelText_Decode(tooLong, Reader::Play, &level));
  EXPECT_EQ(level.type, -1);
  EXPECT_TRUE(level.pieces.empty());
}

// In the game: the object indices the level code names, and the rooms built from texts.
class LevelRoomTest : public ::testing::Test {
 protected:
  static constexpr int32_t kEpEd = 70;
  static constexpr int32_t kEditorRoom = 72;

  // Starts a room and picks the instance that the scripts run from. It returns void because the
  // ASSERT macros return from the function they stand in. A test may call it repeatedly to get a
  // fresh room.
  void start(int32_t room) {
    game.DrawFrames(false);
    ASSERT_TRUE(game.Start(room));
    ASSERT_EQ(game.Room(), room);
    auto placed = game.Instances(room == kEditorRoom ? leveldata::ob::editor : 6);
    ASSERT_FALSE(placed.empty());
    self = placed[0];
    // The level's start moved the level world to view 1; the panel goes back to where the room places
    // it, so that positions read as the level texts give them.
    if (room != kEditorRoom) call(ksc_Script_SetLv, {336, 128});
  }
  // Runs a script with the same instance as self and other.
  Val call(CompiledScriptFn script, std::initializer_list<Val> args = {}) {
    return gm::CallScript(script, self, self, args);
  }
  // Where the instances of exactly this object stand (or were created: sensors snap themselves).
  std::vector<std::pair<double, double>> at(int32_t object, bool created = false) {
    const gm::Var& gx = created ? leveldata::vxstart : leveldata::vx;
    const gm::Var& gy = created ? leveldata::vystart : leveldata::vy;
    std::vector<std::pair<double, double>> v;
    // The lookup may also return instances of other objects, such as children of the one asked
    // for; comparing the index leaves them out.
    for (CInstance* i : game.Instances(object))
      if (i->object_index == object) v.push_back({gm::Get(i, gx).Real(), gm::Get(i, gy).Real()});
    // Sorted by x, then y, so expected cells must be listed in that order and creation order does
    // not matter.
    std::sort(v.begin(), v.end());
    return v;
  }
  using Cells = std::vector<std::pair<double, double>>;

  GameHarness game;
  CInstance* self = nullptr;
};

// The level code refers to objects by bare index, so an index that does not fit the game's data
// would make it work on a different object. Pairing each with its name catches that.
TEST_F(LevelRoomTest, ObjectIndicesNameTheGamesObjects) {
  const struct {
    int32_t index;
    const char* name;
  } objects[] = {{leveldata::ob::bgr, "bgr"},         {leveldata::ob::wall, "wall"},     {leveldata::ob::man, "man"},
                 {leveldata::ob::exel, "exel"},       {leveldata::ob::water, "water"},   {leveldata::ob::chap, "chap"},
                 {leveldata::ob::spdbon, "spdbon"},   {leveldata::ob::jbonus, "jbonus"}, {leveldata::ob::ured, "ured"},
                 {leveldata::ob::ugreen, "ugreen"},   {leveldata::ob::ublue, "ublue"},   {leveldata::ob::upurple, "upurple"},
                 {leveldata::ob::uteal, "uteal"},     {leveldata::ob::uyellow, "uyellow"}, {leveldata::ob::editor, "editor"},
                 {leveldata::ob::editorpar, "editorpar"}, {leveldata::ob::ebgr, "ebgr"}, {leveldata::ob::e_wall, "e_wall"},
                 {leveldata::ob::e_water, "e_water"}, {leveldata::ob::e_color, "e_color"}, {leveldata::ob::e_bon, "e_bon"},
                 {leveldata::ob::e_spdbon, "e_spdbon"}, {leveldata::ob::e_rob, "e_rob"}, {leveldata::ob::e_chap, "e_chap"},
                 {leveldata::ob::e_flag, "e_flag"},   {leveldata::ob::ephrase, "ephrase"}, {leveldata::ob::uloader, "uloader"},
                 {leveldata::ob::usellv, "usellv"},   {leveldata::ob::epublish, "epublish"},
                 {leveldata::ob::timer_time1, "timer_time1"}, {leveldata::ob::timer_btn, "timer_btn"},
                 {leveldata::ob::timer_bonus, "timer_bonus"}, {leveldata::ob::timer_wall, "timer_wall"},
                 {leveldata::ob::timer_fuel, "timer_fuel"}};
  start(kEpEd);
  for (const auto& o : objects) EXPECT_STREQ(Object_GetName(o.index), o.name);
}

TEST_F(LevelRoomTest, PlayRoomFromTheWorkedExample) {
  start(kEpEd);
  // Starts from 0 so that the 1 expected below can only come from loading the level.
  gm::SetGlobal(G::set_timer, 0);
  call(ksc_Script_load_ep_level, {Val(b64({2, 1, 21, 29, 2, 18, 28, 3, 42, 28}))});
  EXPECT_EQ(game.Global(G::lv_type).Real(), 1);
  EXPECT_EQ(game.Global(G::set_timer).Real(), 1);
  // The ring is the border of 29 by 15 cells: two rows of 29 and two sides of 13 make 84.
  EXPECT_EQ(at(leveldata::ob::wall).size(), 85u) << "the ring of 84 and the one from the text";
  // A cell's place is 336 + 16 * column, 128 + 16 * row: column 2, row 12 gives 368, 320.
  EXPECT_EQ(at(leveldata::ob::man), (Cells{{368, 320}}));
  EXPECT_EQ(at(leveldata::ob::exel), (Cells{{752, 320}}));
  EXPECT_EQ(at(leveldata::ob::timer_time1, true), (Cells{{8, 136}}));
}

TEST_F(LevelRoomTest, PlayRoomKindsSensorsAndRobotB) {
  start(kEpEd);
  gm::SetGlobal(G::set_timer, 2);
  call(ksc_Script_load_ep_level,
       {Val(b64({7, 5, 6, 17, 17, 5, 7, 18, 18, 6, 20, 20, 7, 21, 21, 8, 22, 22, 4, 23, 23}))});
  EXPECT_EQ(game.Global(G::lv_type).Real(), 6);
  EXPECT_EQ(game.Global(G::set_timer).Real(), 2) << "only clock levels set the clock variant";
  // Code 6 picks colour 5, the yellow floor, and the cell after code 7 stays yellow too.
  EXPECT_EQ(at(leveldata::ob::uyellow), (Cells{{352, 144}, {368, 160}}));
  // This object stands 8 left of and 8 above its cell's corner: column 4, row 4 starts at 400,
  // 192.
  EXPECT_EQ(at(leveldata::ob::chap), (Cells{{392, 184}}));
  EXPECT_EQ(at(leveldata::ob::spdbon), (Cells{{416, 208}}));
  EXPECT_EQ(at(leveldata::ob::jbonus), (Cells{{432, 224}}));
  EXPECT_EQ(at(leveldata::ob::water), (Cells{{448, 240}}));
  EXPECT_EQ(at(leveldata::ob::timer_btn, true), (Cells{{-16, 120}, {-16, 192}}));
}

TEST_F(LevelRoomTest, SensorsByLevelType) {
  const struct {
    int type;
    int32_t object;
    Cells cells;
    // The -5 put in before each load is expected back wherever the type leaves the variable alone;
    // of these types only 9 changes it, to 2.
    double setTimer;
  } cases[] = {{9, leveldata::ob::timer_time1, {{8, 136}}, 2},
               {15, leveldata::ob::timer_btn, {{-16, 148}}, -5},
               {13, leveldata::ob::timer_wall, {{16, 224}}, -5},
               {17, leveldata::ob::timer_wall, {{64, 208}}, -5},
               {18, leveldata::ob::timer_fuel, {{64, 208}}, -5},
               {11, leveldata::ob::timer_btn, {}, -5}};
  for (const auto& c : cases) {
    // A new start for each case, so that sensors of the type before are not counted. The text then
    // holds the type character alone.
    start(kEpEd);
    gm::SetGlobal(G::set_timer, -5);
    call(ksc_Script_load_ep_level, {Val(b64({c.type + 1}))});
    EXPECT_EQ(at(c.object, true), c.cells) << "type " << c.type;
    EXPECT_EQ(game.Global(G::set_timer).Real(), c.setTimer) << "type " << c.type;
  }
}

TEST_F(LevelRoomTest, EditorBoardRoundTrip) {
  start(kEditorRoom);
  gm::SetOf(leveldata::ob::ebgr, V::c, 16);  // the cell size the board gives itself
  std::string text = b64({4, 1, 17, 17, 18, 17, 2, 19, 19, 5, 1, 20, 20, 5, 2, 5, 3, 5, 4, 5, 5, 5, 6, 21, 21, 7, 22, 22});
  call(ksc_Script_load_editor_level, {Val(text)});
  EXPECT_EQ(gm::GetOf(leveldata::ob::editor, V::type).Real(), 3);
  EXPECT_EQ(at(leveldata::ob::e_wall), (Cells{{288, 144}, {304, 144}}));
  // On the board, floors of both colours in the text, 0 and 5, are instances of this one object,
  // unlike the play room with its object for each colour.
  std::vector<CInstance*> floors = game.Instances(leveldata::ob::e_color);
  ASSERT_EQ(floors.size(), 2u);
  // A piece nudged off its cell is written in the cell it falls into, then put back at its start.
  CInstance* wall = game.Instances(leveldata::ob::e_wall)[0];
  double startX = gm::Get(wall, leveldata::vx).Real();
  // Cells are 16 wide, so 3 pixels stay within the cell: a wall at 288 moves to 291 and must still
  // be written as column 1.
  gm::Set(wall, leveldata::vx, startX + 3);
  Level again = decode(call(ksc_Script_gen_level).Text(), Reader::Editor);
  // Levels are compared rather than texts, so the order in which the board's pieces are written
  // does not matter.
  Level first = decode(text, Reader::Editor);
  EXPECT_EQ(gm::Get(wall, leveldata::vx).Real(), startX);
  auto sorted = [](Level l) {
    std::sort(l.pieces.begin(), l.pieces.end(), [](const Piece& a, const Piece& b) {
      return std::tuple(a.marker, a.colour, a.column, a.row) < std::tuple(b.marker, b.colour, b.column, b.row);
    });
    return describe(l);
  };
  EXPECT_EQ(sorted(again), sorted(first));
  // Loading again replaces the board.
  call(ksc_Script_load_editor_level, {Val(b64({1}))});
  EXPECT_TRUE(game.Instances(leveldata::ob::editorpar).empty());
  // The second text is type 0 without pieces, so both the old pieces and the old type 3 must be
  // gone.
  EXPECT_EQ(gm::GetOf(leveldata::ob::editor, V::type).Real(), 0);
}

}  // namespace
