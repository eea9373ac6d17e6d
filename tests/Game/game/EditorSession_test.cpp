// A whole session in the level editor, driven by the mouse alone: a new level, a level type chosen from
// the type list, pieces painted from that type's palette (robot B pieces and colour floors), saved,
// changed, loaded back, test-run in ep_ed and returned to with Esc; a test run played to its exit, which
// lets the level be published; the picture of the editor with its palette; the toggles; and the folder
// prompt and the view test that no room places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/world/Object/Instance.h"
#include "Game/Harness/GameHarness.h"
#include "Game/LevelData/LevelData.h"
#include "Game/LevelData/LevelData_Internal.h"
#include "Game/LevelData/LevelText.h"
#include "Host/Dialogs/Dialogs.h"
#include "engine/core/Files/FileAccess.h"
#include "support/GoldenImage.h"
#include "tests/Game/game/PlayByMouse.h"

void ksc_Object_esetfold_Mouse_4(CInstance* self, CInstance* other);
void ksc_Object_et_testv_Mouse_4(CInstance* self, CInstance* other);
void ksc_Object_ebgr_Create_0(CInstance* self, CInstance* other);

namespace {

namespace ob = leveldata::ob;
using gm::Val;
using Cells = std::vector<std::tuple<int32_t, int32_t, int32_t>>;  // object, x, y

constexpr int32_t kEditorRoom = 72, kTestRoom = 70, kCompletion = 69;
constexpr int32_t kPhrase = 123, kLevelEntry = 121, kTypeButton = 122, kFolderPrompt = 120, kViewTest = 113;
constexpr int32_t kColourTimer = 15, kRobotB = 66, kSpeedBonus = 60, kWall = 63, kWater = 67, kRed = 71, kBlue = 70;
constexpr int32_t kEsc = 27;
const gm::Var vview_yview{"view_yview"}, vview_xview{"view_xview"}, vview_hview{"view_hview"},
    vview_wview{"view_wview"}, vview_visible{"view_visible"};

std::string saveFile(const std::string& name) {
  std::ifstream in(std::string(GetSaveDirectory()) + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class EditorSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.DrawFrames(false);  // tests that compare pictures draw their frames
    removeFiles();
    gm::SetGlobal(G::num, 0);
    Dialogs_ClearQueue();
  }
  void TearDown() override {
    game.End();
    removeFiles();
    Dialogs_ClearQueue();
  }
  static void removeFiles() {
    for (const char* f : {"localedit.ini", "edt1.s", "edt2.s", "test555.s"})
      std::remove((std::string(GetSaveDirectory()) + f).c_str());
  }

  // Runs frames until done() or a thousand have passed.
  bool until(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) game.Frames(1);
    return done();
  }
  void click(int32_t x, int32_t y, int32_t button = 1) {
    game.MouseMove(x, y);
    game.MouseDown(button);
    game.Frames(1);
    game.MouseUp(button);
    game.Frames(1);
  }
  // The centre of board cell (column, row): the board's corner is at (272, 128), cells are 16 pixels.
  void clickCell(int32_t column, int32_t row, int32_t button = 1) { click(280 + 16 * column, 136 + 16 * row, button); }
  // Palette item i stands in column i div 6, row i mod 6, from (11, 80), 45 by 40 pixels apart.
  void pick(int32_t item) { click(26 + 45 * (item / 6), 97 + 40 * (item % 6)); }

  CInstance* editor() { return game.Instances(ob::editor).at(0); }
  double editorVar(V slot) { return gm::Get(editor(), slot).Real(); }
  std::string lastPhrase() {
    auto p = game.Instances(kPhrase);
    auto newest = std::max_element(p.begin(), p.end(), [](CInstance* a, CInstance* b) { return a->id < b->id; });
    return p.empty() ? std::string() : gm::Get(*newest, V::s).Text();
  }
  // Every piece of the given objects (children included) as (object, x, y), sorted.
  Cells pieces(std::initializer_list<int32_t> objects) {
    Cells out;
    for (int32_t object : objects)
      for (CInstance* i : game.Instances(object))
        if (i->object_index == object)
          out.emplace_back(object, gm::Get(i, leveldata::vx).Int(), gm::Get(i, leveldata::vy).Int());
    std::sort(out.begin(), out.end());
    return out;
  }
  Cells boardPieces() {
    return pieces({ob::e_wall, ob::e_water, ob::e_color, ob::e_bon, ob::e_spdbon, ob::e_rob, ob::e_chap, ob::e_flag});
  }
  std::string picture(const char* name) {
    std::vector<uint8_t> frame;
    int32_t w = 0, h = 0;
    if (!game.GrabFrame(&frame, &w, &h)) return "no frame";
    return Golden_Compare(name, frame, w, h, {8, 200});
  }
  // A fresh editor with level 1 made new, past the steps that swallow input.
  void openNewLevel() {
    ASSERT_TRUE(game.Start(kEditorRoom));
    game.Frames(2);
    ASSERT_EQ(game.Instances(kLevelEntry).size(), 1u) << "no levels yet: the list holds only NEW";
    click(50, 80);
    game.Frames(8);
    ASSERT_EQ(lastPhrase(), "new level:  1");
    ASSERT_EQ(editorVar(V::nc), 0);
  }

  GameHarness game;
};

TEST_F(EditorSessionTest, DrawWithTheTypesPaletteSaveLoadTestRunAndReturn) {
  game.DrawFrames(true);
  openNewLevel();

  // Type 11 (robot B with colour floors) from the second row of the type list: twelve palette items.
  click(216, 20);
  game.Frames(1);
  ASSERT_EQ(game.Instances(kTypeButton).size(), 19u);
  EXPECT_EQ(gm::Get(editor(), vview_yview, 0).Real(), -150);
  click(310, 100);
  game.Frames(1);
  EXPECT_EQ(editorVar(V::type), 11);
  EXPECT_EQ(editorVar(V::N), 12);
  EXPECT_EQ(editorVar(V::rob), 1);
  EXPECT_TRUE(game.Instances(kTypeButton).empty());
  EXPECT_EQ(gm::Get(editor(), vview_yview, 0).Real(), 0);

  // A wall floor drawn with the button held ("Cont" is on without a localedit.ini), one cell erased
  // with the eraser and one with the right button.
  game.MouseMove(280 + 16 * 3, 136 + 16 * 10);
  game.MouseDown(1);
  game.Frames(1);
  for (int32_t column = 4; column <= 12; ++column) {
    game.MouseMove(280 + 16 * column, 136 + 16 * 10);
    game.Frames(1);
  }
  game.MouseUp(1);
  game.Frames(1);
  EXPECT_EQ(game.Instances(ob::e_wall).size(), 10u);
  pick(1);
  clickCell(12, 10);
  clickCell(11, 10, 2);
  EXPECT_EQ(game.Instances(ob::e_wall).size(), 8u);

  pick(2);  // robot B's start on this palette
  clickCell(4, 8);
  pick(3);  // the speed bonus
  clickCell(8, 8);
  clickCell(10, 8);
  pick(4);
  clickCell(11, 10);
  pick(6);  // red floor, then blue under a bonus
  clickCell(6, 9);
  pick(8);
  clickCell(10, 8);
  pick(5);  // nothing on a robot B level
  clickCell(20, 5);
  clickCell(8, 8, 2);
  EXPECT_EQ(game.Instances(ob::e_chap).size(), 1u);
  EXPECT_EQ(game.Instances(ob::e_wall).size(), 8u) << "item 5 leaves both buttons without effect";
  EXPECT_EQ(game.Instances(ob::e_bon).size(), 2u);
  EXPECT_EQ(game.Instances(ob::e_spdbon).size(), 0u);
  EXPECT_EQ(game.Instances(ob::e_water).size(), 1u);
  auto floors = game.Instances(ob::e_color);
  ASSERT_EQ(floors.size(), 2u);
  std::map<int32_t, double> colourAt;
  for (CInstance* f : floors) colourAt[gm::Get(f, leveldata::vx).Int()] = gm::Get(f, leveldata::vimage_index).Real();
  EXPECT_EQ(colourAt[272 + 16 * 6], 0);
  EXPECT_EQ(colourAt[272 + 16 * 10], 2);
  const Cells drawn = boardPieces();

  // Save, then a change that the load takes back.
  click(296, 20);
  EXPECT_EQ(lastPhrase(), "level 1 saved");
  leveltext::Level level;
  ASSERT_TRUE(leveltext::LevelText_Decode(saveFile("edt1.s"), leveltext::Reader::Editor, &level));
  EXPECT_EQ(level.type, 11);
  EXPECT_EQ(level.pieces.size(), drawn.size());
  pick(0);
  clickCell(20, 3);
  ASSERT_NE(boardPieces(), drawn);
  click(384, 20);
  game.Frames(1);
  ASSERT_EQ(game.Instances(kLevelEntry).size(), 2u) << "level 1 and NEW";
  click(50, 80);
  game.Frames(2);
  EXPECT_EQ(lastPhrase(), "level 1 loaded");
  game.Frames(1);
  EXPECT_EQ(boardPieces(), drawn);
  EXPECT_EQ(editorVar(V::type), 11);

  // The test run plays the saved level in ep_ed; Esc comes back to the editor on the same level.
  click(488, 16);
  game.Frames(2);
  ASSERT_EQ(game.Room(), kTestRoom);
  EXPECT_EQ(game.Global(G::ntest).Real(), 555);
  EXPECT_EQ(game.Global(G::lv_type).Real(), 11);
  // Cells counted from the level panel's inner corner, which the level's start put at view 1's corner.
  constexpr int32_t kX = 3508, kY = 1500;
  EXPECT_EQ(pieces({kRobotB}), (Cells{{kRobotB, kX + 16 * 4 - 8, kY + 16 * 8 - 8}}));
  EXPECT_EQ(pieces({kSpeedBonus}), (Cells{{kSpeedBonus, kX + 16 * 8, kY + 16 * 8}, {kSpeedBonus, kX + 16 * 10, kY + 16 * 8}}));
  EXPECT_EQ(pieces({kWater}), (Cells{{kWater, kX + 16 * 11, kY + 16 * 10}}));
  EXPECT_EQ(pieces({kRed, kBlue}), (Cells{{kBlue, kX + 16 * 10, kY + 16 * 8}, {kRed, kX + 16 * 6, kY + 16 * 9}}));
  EXPECT_EQ(game.Instances(kWall).size(), 84u + 8u) << "the ring and the floor";
  EXPECT_EQ(game.Instances(kColourTimer).size(), 1u) << "the colour-floor sensor of a level with floors";
  game.KeyDown(kEsc);
  game.Frames(1);
  game.KeyUp(kEsc);
  game.Frames(4);
  ASSERT_EQ(game.Room(), kEditorRoom);
  EXPECT_EQ(editorVar(V::level), 1);
  EXPECT_EQ(editorVar(V::nc), 0);
  EXPECT_EQ(lastPhrase(), "level 1 loaded");
  EXPECT_EQ(boardPieces(), drawn);
  EXPECT_EQ(editorVar(V::N), 12);

  // The editor as the player sees it: level 1, robot B's palette with the floors and the bonus picked,
  // the toggles, the board with the pointer frame on an empty cell.
  game.Frames(8);
  pick(3);
  game.MouseMove(280 + 16 * 15, 136 + 16 * 6);
  game.Frames(32);
  EXPECT_TRUE(game.Instances(kPhrase).empty());
  EXPECT_EQ(picture("editor_robot_b_palette"), "");
}

// The type list says what each type gives (robot and sensors); the level list's numbers, "cur" and "NEW"
// stand out on their buttons.
TEST_F(EditorSessionTest, TheTypeAndLevelListsAsThePlayerSeesThem) {
  game.DrawFrames(true);
  openNewLevel();
  click(216, 20);
  game.Frames(2);
  ASSERT_EQ(game.Instances(kTypeButton).size(), 19u);
  EXPECT_EQ(picture("editor_type_list"), "");
  click(90, 40);  // type 0
  game.Frames(1);
  ASSERT_TRUE(game.Instances(kTypeButton).empty());
  click(296, 20);
  ASSERT_EQ(lastPhrase(), "level 1 saved");
  click(384, 20);
  game.Frames(2);
  ASSERT_EQ(game.Instances(kLevelEntry).size(), 2u);
  EXPECT_EQ(picture("editor_level_list"), "");
}

TEST_F(EditorSessionTest, ATestRunPlayedToItsExitLetsTheLevelBePublished) {
  openNewLevel();
  EXPECT_EQ(editorVar(V::rob), 0);
  pick(2);  // robot A on the ring's floor, the exit six cells to its right
  clickCell(2, 12);
  pick(3);
  clickCell(8, 12);
  ASSERT_EQ(game.Instances(ob::e_rob).size(), 1u);
  ASSERT_EQ(game.Instances(ob::e_flag).size(), 1u);
  CInstance* publish = game.Instances(ob::epublish).at(0);
  EXPECT_EQ(gm::Get(publish, leveldata::vimage_index).Real(), 0);

  click(488, 16);
  ASSERT_TRUE(until([&] { return game.Room() == kTestRoom; }));
  game.Frames(5);
  ASSERT_TRUE(play_test::WireRightAndRun(game));
  ASSERT_TRUE(until([&] { return game.Room() == kCompletion; }));
  EXPECT_EQ(game.Global(G::cen).Real(), 0);
  game.Frames(5);
  click(400, 300);
  ASSERT_TRUE(until([&] { return game.Room() == kEditorRoom; }));
  game.Frames(3);
  EXPECT_EQ(game.Global(G::cen).Real(), 1) << "completed in a test run";
  EXPECT_EQ(gm::Get(game.Instances(ob::epublish).at(0), leveldata::vimage_index).Real(), 1);
  EXPECT_EQ(boardPieces(), (Cells{{ob::e_rob, 272 + 32, 128 + 192}, {ob::e_flag, 272 + 128, 128 + 192}}));
  EXPECT_EQ(saveFile("player.ini").find("555"), std::string::npos) << "an editor test run stores no result";

  game.Frames(8);
  pick(0);
  clickCell(20, 5);
  EXPECT_EQ(game.Global(G::cen).Real(), 0) << "a change asks for another completed run";
}

TEST_F(EditorSessionTest, TogglesContZoomAndMult) {
  openNewLevel();
  CInstance* board = game.Instances(ob::ebgr).at(0);
  EXPECT_EQ(gm::Get(board, V::cont).Real(), 1);
  click(40, 412);  // "Cont" off, kept in localedit.ini
  EXPECT_EQ(gm::Get(board, V::cont).Real(), 0);
  EXPECT_NE(saveFile("localedit.ini").find("cont=0"), std::string::npos) << saveFile("localedit.ini");
  game.MouseMove(296, 136 + 16 * 5);
  game.MouseDown(1);
  game.Frames(1);
  for (int32_t column = 2; column <= 5; ++column) {
    game.MouseMove(280 + 16 * column, 136 + 16 * 5);
    game.Frames(1);
  }
  game.MouseUp(1);
  game.Frames(1);
  EXPECT_EQ(game.Instances(ob::e_wall).size(), 1u) << "without Cont only the pressed cell changes";
  game.KeyDown(16);
  game.MouseMove(296, 136 + 16 * 6);
  game.MouseDown(1);
  game.Frames(1);
  game.MouseMove(312, 136 + 16 * 6);
  game.Frames(1);
  game.MouseUp(1);
  game.KeyUp(16);
  game.Frames(1);
  EXPECT_EQ(game.Instances(ob::e_wall).size(), 3u) << "Shift paints while held";

  pick(2);
  clickCell(5, 3);
  clickCell(9, 3);
  EXPECT_EQ(game.Instances(ob::e_rob).size(), 1u) << "without Mult a second start replaces the first";
  click(40, 342);  // "Mult" on
  EXPECT_EQ(gm::Get(board, V::mult).Real(), 1);
  clickCell(13, 3);
  EXPECT_EQ(game.Instances(ob::e_rob).size(), 2u);

  click(40, 377);  // "Zoom" on: view 1 shows the board enlarged
  game.Frames(1);
  EXPECT_EQ(gm::Get(board, V::ddraw).Real(), 1);
  EXPECT_EQ(gm::Get(board, vview_visible, 1).Real(), 1);
  click(40, 377);
  game.Frames(1);
  EXPECT_EQ(gm::Get(board, vview_visible, 1).Real(), 0);

  // The board made again takes "Cont" as on: the section named "[MAIN]" is not found on reading.
  ksc_Object_ebgr_Create_0(board, board);
  EXPECT_EQ(gm::Get(board, V::cont).Real(), 1);
  EXPECT_EQ(gm::Get(board, V::mult).Real(), 0);
}

TEST_F(EditorSessionTest, FolderPromptAndViewTest) {
  openNewLevel();
  static const gm::BuiltIn instance_create{"instance_create"};
  CInstance* ed = editor();
  instance_create(ed, ed, {-200, -200, kFolderPrompt});
  CInstance* folder = game.Instances(kFolderPrompt).at(0);
  EXPECT_EQ(gm::Get(folder, V::F_).Text(), "");

  // A cancelled and an empty answer change nothing; a name becomes the folder and level 1 is loaded.
  Dialogs_QueueAnswer({false, 0, "", ""});
  ksc_Object_esetfold_Mouse_4(folder, folder);
  game.Frames(3);
  Dialogs_QueueAnswer({true, 1, "", ""});
  ksc_Object_esetfold_Mouse_4(folder, folder);
  game.Frames(3);
  EXPECT_EQ(gm::Get(ed, V::folder).Text(), "LEVELS");
  Dialogs_QueueAnswer({true, 1, "MINE", ""});
  ksc_Object_esetfold_Mouse_4(folder, folder);
  game.Frames(5);
  EXPECT_EQ(gm::Get(ed, V::folder).Text(), "MINE");
  EXPECT_EQ(lastPhrase(), "level 1 is empty!") << "loaded as a saved level, though NEW was the last entry chosen";
  EXPECT_EQ(editorVar(V::number), 1);
  EXPECT_NE(saveFile("localedit.ini").find("cur=MINE"), std::string::npos) << saveFile("localedit.ini");

  instance_create(ed, ed, {-300, -300, kViewTest});
  CInstance* view = game.Instances(kViewTest).at(0);
  double width = gm::Get(ed, vview_wview, 0).Real();
  ksc_Object_et_testv_Mouse_4(view, view);
  EXPECT_EQ(gm::Get(ed, vview_xview, 0).Real(), 272);
  EXPECT_EQ(gm::Get(ed, vview_yview, 0).Real(), 128);
  EXPECT_EQ(gm::Get(ed, vview_hview, 0).Real(), 240);
  width = 240.0 / editorVar(V::_h) * width;
  EXPECT_NEAR(gm::Get(ed, vview_wview, 0).Real(), width, 1);
  width = gm::Get(ed, vview_wview, 0).Real();
  gm::Set(ed, V::_h, 0);
  ksc_Object_et_testv_Mouse_4(view, view);
  EXPECT_NEAR(gm::Get(ed, vview_wview, 0).Real(), width, 1e-9) << "a window of height 0 keeps the width";
}

}  // namespace
