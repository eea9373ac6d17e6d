// The tile built-ins over the current room: adding and ids, finding by point and by layer, layers,
// getters and setters, the id lists, and the errors for unknown tiles and backgrounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Background/Background_Table.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "support/BuiltInCaller.h"

namespace {

using builtintest::Call;
using builtintest::RealArgs;
using builtintest::ResetErrors;
using builtintest::Text;

// The message of the last run-time error without the report's frame.
std::string TakeError() {
  // The message lies between the last blank line before the closing "\n#" and that mark; adding 2
  // skips the two line breaks. Text without this frame comes back whole, so an empty string still
  // means that no error was reported.
  std::string shown = builtintest::TakeError();
  size_t end = shown.rfind("\n#");
  size_t start = shown.rfind("\n\n", end);
  return end == std::string::npos || start == std::string::npos ? shown : shown.substr(start + 2, end - start - 2);
}

// Each test works on a fresh current room and one 32 x 32 background. The built-ins find the room
// through global state, so the tests pass no room to them.
class Tiles : public testing::Test {
 protected:
  void SetUp() override {
    InitGraphicFunctions();
    Background_Init();
    background = Background_AddEmpty();
    Background_CreateColour(background, 32, 32, 0x00FF00, false);
    room = new CRoom();
    Room_SetCurrent(0, room);
    // Tile ids come from a global counter. Setting it makes the first tile of each test 10000001.
    Room_SetLastTileId(10000000);
    ResetErrors();
  }
  void TearDown() override {
    // The room stops being current before it is deleted, so the global state does not keep a
    // pointer to freed memory.
    Room_SetCurrent(-1, nullptr);
    delete room;
    Background_Init();
    ResetErrors();
  }
  double call(const char* name, const std::vector<double>& args) { return Call(name, RealArgs(args)).real(); }
  // A 16 x 16 tile of the background at (x, y).
  double add(double x, double y, double depth) {
    // Adding 0.0 turns the background's id into a double, since a braced list of doubles does not
    // accept an int variable.
    return call("tile_add", {background + 0.0, 0, 0, 16, 16, x, y, depth});
  }
  std::vector<double> ids(const char* name, const std::vector<double>& args) {
    Call c(name, RealArgs(args));
    std::vector<double> out;
    // This odd value stands for a result that is not an array, so it cannot be mistaken for an id
    // list, not even for one holding 0.
    if (c.kind() != KIND_ARRAY) return {-12345};
    const SValueArray* a = c.value().value.array;
    for (int32_t i = 0; a->rowCount > 0 && i < a->rows[0].length; ++i) out.push_back(a->rows[0].elements[i].value.real);
    return out;
  }
  int32_t background = -1;
  CRoom* room = nullptr;
};

TEST_F(Tiles, AddingGivesConsecutiveIdsAndRefusesUnknownBackgrounds) {
  // An unknown background gives -1 and an error, and the count below shows that no tile was added.
  EXPECT_EQ(call("tile_add", {background + 5.0, 0, 0, 16, 16, 0, 0, 0}), -1);
  EXPECT_EQ(TakeError(), "Background does not exist.");
  EXPECT_EQ(call("tile_get_count", {}), 0);
  double a = add(0, 0, 10), b = add(16, 0, 10);
  EXPECT_EQ(a, 10000001);
  EXPECT_EQ(b, 10000002);
  call("tile_delete", {a});
  EXPECT_EQ(call("tile_exists", {a}), 0);
  EXPECT_EQ(call("tile_exists", {b}), 1);
  EXPECT_EQ(call("tile_get_x", {b}), 16);
  // A getter on a deleted tile returns 0 and reports an error, while tile_exists above answers
  // without complaint.
  EXPECT_EQ(call("tile_get_width", {a}), 0);
  EXPECT_EQ(TakeError(), "Tile does not exist.");
  // The position is cut to a whole number: 0.9 means 0, which is b now that a is gone. Rounding
  // would give 1, which is past the end and yields -1. Text is refused, even when it reads as a
  // number.
  EXPECT_EQ(call("tile_get_id", {0.9}), b);
  EXPECT_EQ(call("tile_get_id", {1}), -1);
  Call wrong("tile_get_id", {Text("0")});
  EXPECT_EQ(TakeError(), "Incorrect argument type");
}

TEST_F(Tiles, FindingByPointHonoursEdgesAndLayers) {
  // The first tile covers x from 0 up to, but not including, 16. The last argument of tile_find
  // selects the foreground, where tiles have a negative depth.
  double back = add(0, 0, 0), front = add(32, 0, -5);
  EXPECT_EQ(call("tile_find", {15, 15, 0}), back);
  EXPECT_EQ(call("tile_find", {16, 5, 0}), -1);  // right edge excluded
  EXPECT_EQ(call("tile_find", {5, 5, 1}), -1);   // depth 0 is not foreground
  EXPECT_EQ(call("tile_find", {40, 5, 1}), front);
  // Deleting by point is wider than finding: x = 16 hits the first tile here, though tile_find
  // missed it above.
  call("tile_delete_at", {16, 5, 1});  // right edge included, depth 0 either way
  EXPECT_EQ(call("tile_exists", {back}), 0);
  EXPECT_EQ(call("tile_exists", {front}), 1);
}

TEST_F(Tiles, LayersHideShiftMoveAndFind) {
  double a = add(0, 0, 100), b = add(8, 0, 100), c = add(0, 0, 50);
  call("tile_layer_hide", {100});
  EXPECT_EQ(call("tile_get_visible", {a}), 0);
  EXPECT_EQ(call("tile_get_visible", {c}), 1);
  call("tile_layer_show", {100});
  EXPECT_EQ(call("tile_get_visible", {b}), 1);
  // The centres are at x 8 and 16, so the dividing line is 12: 13 is 3 from b and 5 from a, and 11
  // is the reverse.
  EXPECT_EQ(call("tile_layer_find", {100, 13, 8}), b);  // nearest centre
  EXPECT_EQ(call("tile_layer_find", {100, 11, 8}), a);
  EXPECT_EQ(call("tile_layer_find", {100, 7.5, 8}), a);
  // The shift is added to the position of both tiles of the layer and keeps fractions: 8 + 2.5 =
  // 10.5.
  call("tile_layer_shift", {100, 2.5, -1});
  EXPECT_EQ(call("tile_get_x", {b}), 10.5);
  EXPECT_EQ(call("tile_get_y", {a}), -1);
  call("tile_layer_depth", {100, 60});
  EXPECT_EQ(call("tile_get_depth", {a}), 60);
  // After the shift the tiles span x 2.5 to 18.5 and 10.5 to 26.5, so the point (11, 0) lies in
  // both and both go. The tile at depth 50 stays until its own layer is deleted.
  call("tile_layer_delete_at", {60, 11, 0});
  EXPECT_EQ(call("tile_exists", {a}) + call("tile_exists", {b}), 0);
  call("tile_layer_delete", {50});
  EXPECT_EQ(call("tile_get_count", {}), 0);
}

TEST_F(Tiles, IdListsByRoomAndDepth) {
  // A room without tiles gives a plain 0. Once the room has tiles, a depth with none gives an
  // array whose one element is 0, so a caller cannot take the array's length as the number of
  // tiles.
  Call empty("tile_get_ids", {});
  EXPECT_EQ(empty.real(), 0);
  Call emptyDepth("tile_get_ids_at_depth", RealArgs({3}));
  EXPECT_EQ(emptyDepth.real(), 0);
  double a = add(0, 0, 3), b = add(0, 0, 4), c = add(0, 0, 3);
  EXPECT_EQ(ids("tile_get_ids", {}), (std::vector<double>{a, b, c}));
  EXPECT_EQ(ids("tile_get_ids_at_depth", {3}), (std::vector<double>{a, c}));
  EXPECT_EQ(ids("tile_get_ids_at_depth", {7}), (std::vector<double>{0}));
  // tile_get_ids takes no arguments, and one too many is an error. The depth form refuses text
  // instead of converting it.
  Call counted("tile_get_ids", RealArgs({1}));
  EXPECT_EQ(TakeError(), "Incorrect argument count");
  Call wrong("tile_get_ids_at_depth", {Text("3")});
  EXPECT_EQ(TakeError(), "Incorrect arguments");
}

TEST_F(Tiles, SettersAndGetters) {
  double t = add(0, 0, 1);
  call("tile_set_position", {t, 3.25, 4.5});
  // Whole-number fields are rounded, with halves going to the even neighbour: 7.5 becomes 8, 1.5
  // becomes 2 and 2.5 also becomes 2. Visibility of 0.4 becomes 0. Position, scale and alpha keep
  // their fractions.
  call("tile_set_visible", {t, 0.4});
  call("tile_set_background", {t, 7.5});
  call("tile_set_region", {t, 1.5, 2.5, 3, 4});
  call("tile_set_depth", {t, -2});
  call("tile_set_scale", {t, 2, 0.5});
  call("tile_set_blend", {t, 0x123456});
  call("tile_set_alpha", {t, 0.25});
  const std::vector<std::pair<const char*, double>> expected = {
      {"tile_get_x", 3.25},    {"tile_get_y", 4.5},    {"tile_get_visible", 0},  {"tile_get_background", 8},
      {"tile_get_left", 2},    {"tile_get_top", 2},    {"tile_get_width", 3},    {"tile_get_height", 4},
      {"tile_get_depth", -2},  {"tile_get_xscale", 2}, {"tile_get_yscale", 0.5}, {"tile_get_blend", 0x123456},
      {"tile_get_alpha", 0.25}};
  for (const auto& [name, value] : expected) EXPECT_EQ(call(name, {t}), value) << name;
  // No error is expected, even though the background was set to 8, which was never created: the
  // setter does not check it.
  EXPECT_EQ(TakeError(), "");
}

}  // namespace
