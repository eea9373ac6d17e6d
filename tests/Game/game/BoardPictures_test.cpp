// Pictures of the board as the player sees it, drawn by the room headless and compared with reviewed
// golden images: every gate kind wired up with low and high wires, the tool bar with a picked tool, and
// the large information box.
#include <string>
#include <vector>

#include "support/GoldenImage.h"
#include "tests/Game/game/BoardFixture.h"

namespace circuit_test {
namespace {

const gm::Var vview_yview{"view_yview"};

class BoardPictureTest : public BoardTest {
 protected:
  BoardPictureTest() { game.DrawFrames(true); }
  void SetUp() override {
    BoardTest::SetUp();
    setUpBoard();
    // The level screen's own buttons and background (level play's) are not what these pictures show.
    for (int32_t object : {obj::toback, obj::copcop, obj::Go, obj::TGo, obj::mainbgr})
      for (CInstance* i : game.Instances(object)) gm::Set(i, gm::Var("visible"), 0);
  }
  // The window's top-left w x h pixels of the last frame.
  std::string compare(const char* name, int32_t w, int32_t h) {
    std::vector<uint8_t> frame;
    int32_t fw = 0, fh = 0;
    if (!game.GrabFrame(&frame, &fw, &fh)) return "no frame";
    if (fw < w || fh < h) return "frame too small";
    std::vector<uint8_t> part(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
      std::copy_n(frame.begin() + (static_cast<size_t>(y) * fw) * 4, static_cast<size_t>(w) * 4,
                  part.begin() + static_cast<size_t>(y) * w * 4);
    return Golden_Compare(name, part, w, h, {8, 200});
  }
  void wire(CInstance* from, CInstance* to) {
    clickOn(from);
    clickOn(to);
    ASSERT_TRUE(linked(from, to)) << "from (" << px(from) << ", " << py(from) << ") to (" << px(to) << ", " << py(to) << ")";
  }
};

// View 2 shows the board at the window's top-left (608 x 288).
TEST_F(BoardPictureTest, EveryGateWithWiresLitByTheirSignals) {
  place(kAnd, 200, 60);
  place(kOr, 200, 180);
  place(kNot, 380, 60);
  place(kXor, 380, 180);
  place(kSplitter, 480, 120);
  CInstance* andGate = newest(obj::andgate);
  CInstance* orGate = newest(obj::orgate);
  CInstance* notGate = newest(obj::notgate);
  CInstance* xorGate = newest(obj::xorgate);
  CInstance* splitter = newest(obj::dubler);
  ASSERT_TRUE(andGate && orGate && notGate && xorGate && splitter);
  wire(sensorPin(6), pinOf(andGate, V::p1));
  wire(sensorPin(5), pinOf(andGate, V::p2));
  wire(sensorPin(2), pinOf(orGate, V::p1));
  wire(sensorPin(1), pinOf(orGate, V::p2));
  wire(pinOf(andGate, V::out), pinOf(notGate, V::p1));
  wire(pinOf(orGate, V::out), pinOf(xorGate, V::p2));
  wire(pinOf(notGate, V::out), pinOf(xorGate, V::p1));
  wire(pinOf(xorGate, V::out), pinOf(splitter, V::out));
  // Three sensor outputs high: AND high, NOT low; OR high through its lower input; XOR and the splitter
  // high. The other wires stay low.
  gm::Set(sensorPin(6), V::s, 1);
  gm::Set(sensorPin(5), V::s, 1);
  gm::Set(sensorPin(1), V::s, 1);
  game.Frames(6);
  EXPECT_EQ(sig(pinOf(andGate, V::out)), 1);
  EXPECT_EQ(sig(pinOf(orGate, V::out)), 1);
  EXPECT_EQ(sig(pinOf(xorGate, V::out)), 1);
  EXPECT_EQ(sig(pinOf(splitter, V::p1)), 1);
  EXPECT_EQ(sig(pinOf(notGate, V::out)), 0);
  EXPECT_EQ(compare("board_gates_and_wires", 608, 288), "");
}

// The bar and its buttons brought into view 2; the AND tool picked, the mouse away from everything.
TEST_F(BoardPictureTest, TheToolBarWithAPickedTool) {
  click(iconX(kAnd), kIconY);
  game.MouseMove(3560, 1900);
  gm::Set(bar, vview_xview, 3000, 2);
  gm::Set(bar, vview_yview, 1840, 2);
  game.Frames(2);
  EXPECT_EQ(compare("board_tool_bar", 608, 288), "");
}

// The information box of the XOR tool: the panel hides views 1 and 2, view 0 is brought over the box.
TEST_F(BoardPictureTest, TheInformationBoxOfTheXorTool) {
  click(iconX(kXor), kIconY);
  click(3300, 2080);
  ASSERT_EQ(var(bar, V::t_info), 1);
  gm::Set(bar, vview_xview, 3040, 0);
  gm::Set(bar, vview_yview, 2040, 0);
  game.Frames(2);
  EXPECT_EQ(compare("board_information_box", 800, 432), "");
}

// The remove tool picked while the box is open (before it can be closed): the box keeps its frame and
// shows the tool's name alone, with no description and no table.
TEST_F(BoardPictureTest, TheInformationBoxAfterSwitchingToTheRemoveTool) {
  click(iconX(kNot), kIconY);
  click(3300, 2080);
  click(iconX(kRemove), kIconY);
  ASSERT_EQ(var(bar, V::T), kRemove);
  ASSERT_EQ(var(bar, V::t_info), 1);
  gm::Set(bar, vview_xview, 3040, 0);
  gm::Set(bar, vview_yview, 2040, 0);
  game.Frames(1);
  EXPECT_EQ(compare("board_information_box_remove_tool", 800, 432), "");
}

// A gate held by the mouse: the renderer's cross of bands through it, its wires hidden until the drop.
TEST_F(BoardPictureTest, AGateWhileItIsDragged) {
  place(kAnd, 200, 120);
  place(kOr, 400, 120);
  CInstance* gate = newest(obj::andgate);
  wire(sensorPin(4), pinOf(gate, V::p1));
  game.MouseMove(204, 124);
  game.MouseDown(1);
  game.Frames(1);
  game.MouseMove(300, 200);
  game.Frames(2);
  ASSERT_EQ(var(gate, V::T), 1);
  EXPECT_EQ(compare("board_gate_dragged", 608, 288), "");
  game.MouseUp(1);
  game.Frames(1);
}

}  // namespace
}  // namespace circuit_test
