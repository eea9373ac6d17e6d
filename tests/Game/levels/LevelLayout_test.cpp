// The layout grid and the build step that adds it to a room: what a layout text may hold, where each
// piece goes, and a room's own coded pieces kept where the layout shows them.
#include <gtest/gtest.h>

#include <string>

#include "tools/GameLevels/LevelLayout.h"

namespace {

// A walled frame with row 12 swapped in is parsed into pieces, or merged into a room's JSON. Cells
// are 16 pixels apart, the first one step in from the origin, so column c of row 12 lands at x =
// 320 + 16 * (c + 1), y = 112 + 16 * 13 = 320. Both tests rest on this arithmetic.
std::string grid(const std::string& row12) {
  std::string text;
  for (int r = 0; r < kLayoutRows; ++r)
    text += (r == 0 || r == 14 ? std::string(29, '#') : r == 12 ? row12 : "#" + std::string(27, '.') + "#") + "\n";
  return text;
}

TEST(LevelLayout, PiecesGoToTheirCellsAndBadTextsAreRefused) {
  LevelLayout layout;
  std::string error;
  ASSERT_TRUE(LevelLayout_Parse("// a comment\nplace timer_bonus 16 224\n" + grid("#.A.B~*Ft..................E#"), 320,
                                112, &layout, &error))
      << error;
  ASSERT_EQ(layout.placed.size(), 1u);
  EXPECT_EQ(layout.placed[0].object, "timer_bonus");
  auto find = [&](const std::string& object) {
    for (const LayoutPiece& p : layout.pieces)
      if (p.object == object) return p;
    return LayoutPiece{};
  };
  // A is in column 2: 320 + 16 * 3 = 368.
  EXPECT_EQ(find("man").x, 368);
  EXPECT_EQ(find("man").y, 320);
  EXPECT_EQ(find("chap").x, 400 - 8) << "robot B stands 8 pixels up and left, as the level text puts it";
  EXPECT_EQ(find("chap").y, 320 - 8);
  EXPECT_EQ(find("water").x, 416);
  EXPECT_EQ(find("spdbon").x, 432);
  EXPECT_EQ(find("jbonus").x, 448);
  EXPECT_EQ(find("uteal").x, 464);
  EXPECT_EQ(find("exel").x, 768);
  // Two full rows of 29 and two end walls in each of 13 rows make 84; the placed timer_bonus is
  // kept apart.
  EXPECT_EQ(layout.pieces.size(), 84u + 7) << "the ring of walls and row 12's seven pieces";

  const struct {
    std::string text;
    const char* why;
  } bad[] = {
      {grid("#.A..........................#"), "a row one cell too wide"},
      {grid("#.A.........?...............#"), "an unknown mark"},
      {grid("#.A.........................#").substr(30), "a row short"},
      {"place wall 1\n" + grid("#...........................#"), "a place line without y"},
  };
  for (const auto& b : bad) EXPECT_FALSE(LevelLayout_Parse(b.text, 320, 112, &layout, &error)) << b.why;
}

TEST(LevelLayout, TheMergeKeepsCodedPiecesAndAddsTheRestBeforeThePanel) {
  const std::string room = R"({"rooms": [{"name": "ep1_3", "instances": [
      {"object": "cnt", "x": 0, "y": -16},
      {"object": "man", "x": 752, "y": 320, "creationCode": 503},
      {"object": "bgr", "x": 320, "y": 112},
      {"object": "bgr_end", "x": 800, "y": 368}]}]})";
  std::string merged, error;
  // A in column 26 falls at 320 + 16 * 27 = 752, exactly on the coded man.
  ASSERT_TRUE(LevelLayout_Merge(room, {{"ep1_3", grid("#.E.......................A.#")}}, &merged, &error)) << error;
  EXPECT_EQ(merged.find("\"man\""), merged.rfind("\"man\"")) << "the room's robot is not doubled";
  // The merged text has no space after the colon, unlike the input.
  EXPECT_NE(merged.find("\"creationCode\":503"), std::string::npos);
  // The closing quote keeps bgr_end from matching.
  size_t exit = merged.find("\"exel\""), panel = merged.find("\"bgr\"");
  ASSERT_NE(exit, std::string::npos);
  EXPECT_LT(exit, panel);
  EXPECT_LT(merged.find("\"cnt\""), exit) << "the controller stays first";

  // Without an A the coded man has no mark, so the merge is refused.
  EXPECT_FALSE(LevelLayout_Merge(room, {{"ep1_3", grid("#.E.........................#")}}, &merged, &error));
  EXPECT_NE(error.find("man at (752, 320)"), std::string::npos) << error;
  // A layout naming a room absent from the JSON is refused too.
  EXPECT_FALSE(LevelLayout_Merge(room, {{"ep99_1", grid("#...........................#")}}, &merged, &error));
}

}  // namespace
