// View mappings and the mouse in the room: overlapping views, rotated views and their way back, the
// application surface scaled and letter-boxed in the window, a window without a client area, and the
// mouse without views, with and without a room.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/render/Graphics_API/Graphics_View.h"
#include "engine/input/IO_Main.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "support/BuiltInCaller.h"

namespace {

using namespace builtintest;
using Point = std::pair<int32_t, int32_t>;

class ViewMapping : public testing::Test {
 protected:
  // State left by a test of another fixture is wiped as well, so the order of the tests does not
  // matter.
  void SetUp() override { clear(); }
  void TearDown() override {
    clear();
    GR_View_UseStandIn(false);
    // The current room is a local of a test body, so its pointer must not reach the next test.
    Room_SetCurrent(-1, nullptr);
  }
  // A window of 400 x 400 client pixels showing an application surface of the same size.
  static void clear() {
    GR_View_ClearAllMappings();
    GR_View_SetPortScales(1, 1);
    GR_View_UseStandIn(true);
    // The fields are the surface's left and top inset, the client width and height, then the
    // surface's own width and height.
    GR_View_StandIn() = SViewStandIn{0, 0, 400, 400, 400, 400};
    IO_ResetState();
  }
  static void mouseAt(int32_t x, int32_t y) {
    IO_InputState().deviceMouseX[0] = x;
    IO_InputState().deviceMouseY[0] = y;
  }
  static Point toRoom(int32_t x, int32_t y) {
    // The preset marks an output that was left unwritten; 0 would look like a real position.
    Point p{-12345, -12345};
    GR_View_MouseToRoom(x, y, &p.first, &p.second);
    return p;
  }
  static Point throughView(int32_t index, int32_t x, int32_t y) {
    Point p{-12345, -12345};
    GR_View_WindowToRoom(index, x, y, &p.first, &p.second);
    return p;
  }
  static Point toWindow(int32_t index, float x, float y) {
    Point p;
    GR_View_RoomToWindow(index, x, y, &p.first, &p.second);
    return p;
  }
};

TEST_F(ViewMapping, OverlappingViewsAnswerThroughTheHighestThatContainsTheMouse) {
  // View 3 shows the room's corner 100 x 100 twice enlarged on the port (0, 0, 200, 200); view 7 shows
  // (500, 500, 50, 50) on the port (100, 100, 100, 100), over the lower right of view 3.
  GR_View_SetMapping(3, 0, 0, 200, 200, 0, 0, 100, 100, 0, -1);
  // A port pixel is half a room pixel here: window 150 is 50 into the port, 50 / 100 * 50 = 25,
  // and 500 + 25 = 525.
  GR_View_SetMapping(7, 100, 100, 100, 100, 500, 500, 50, 50, 0, -1);
  // View 5 covers the whole window at scale 1. If it outlived its clearing, (50, 50) would answer
  // (50, 50) and not (25, 25).
  GR_View_SetMapping(5, 0, 0, 400, 400, 0, 0, 400, 400, 0, -1);
  GR_View_ClearMapping(5);
  EXPECT_EQ(GR_View_MappingsInUse(), 2);

  struct Case {
    int32_t x, y;
    Point room;
    const char* why;
  };
  // The third point runs on past view 3's port in the same proportion: 300 / 200 * 100 = 150 and
  // 350 / 200 * 100 = 175. In the last one the row is 500.5, which gives 500.
  for (Case c : {Case{150, 150, {525, 525}, "inside both: the higher-numbered view"},
                 Case{50, 50, {25, 25}, "inside view 3 only"},
                 Case{300, 350, {150, 175}, "outside both: the lowest-numbered view in use"},
                 Case{198, 101, {549, 500}, "view 7's last column and first row"}}) {
    EXPECT_EQ(toRoom(c.x, c.y), c.room) << c.why;
    mouseAt(c.x, c.y);
    EXPECT_EQ(Point(GR_View_DeviceMouseX(0), GR_View_DeviceMouseY(0)), Point(c.x, c.y))
        << "without a current room the device keeps its window position";
  }

  CRoom room;
  // The device getters convert through the views only while a room is current, so the same mouse
  // position now reads 525 and not 150.
  Room_SetCurrent(0, &room);
  mouseAt(150, 150);
  EXPECT_EQ(Point(GR_View_DeviceMouseX(0), GR_View_DeviceMouseY(0)), Point(525, 525));
  EXPECT_EQ(Point(GR_View_DeviceMouseX(10), GR_View_DeviceMouseY(-1)), Point(0, 0)) << "devices 0..9 only";
  EXPECT_EQ(GR_View_DeviceMouseX(9), 0) << "only device 0 has a position: the window's origin is view 3's corner";
}

TEST_F(ViewMapping, RotatedViewsTurnThePointAboutTheViewCentre) {
  // The port's corner lies (-50, -50) from the centre. The quarter turn makes that (50, -50),
  // which is (100, 0) in the room.
  GR_View_SetMapping(0, 0, 0, 100, 100, 0, 0, 100, 100, 90, -1);
  EXPECT_EQ(throughView(0, 0, 0), Point(100, 0)) << "a quarter turn puts the port's top-left at the view's top-right";
  EXPECT_EQ(throughView(0, 50, 50), Point(50, 50)) << "the centre stays";
  EXPECT_EQ(toWindow(0, 100, 0), Point(0, 0));

  // Any angle: room to window and back lands within a pixel of where it started.
  GR_View_SetMapping(1, 40, 20, 300, 200, 1000, 2000, 150, 100, 30, -1);
  // The port is twice the view's size, so one whole room pixel spans two window pixels, hence the
  // tolerance of 2. The points are the port's first pixel, its centre, its last pixel and one off
  // the diagonals.
  for (Point window : {Point{40, 20}, Point{190, 120}, Point{339, 219}, Point{100, 200}}) {
    Point room = throughView(1, window.first, window.second);
    Point back = toWindow(1, static_cast<float>(room.first), static_cast<float>(room.second));
    EXPECT_LE(std::abs(back.first - window.first), 2) << window.first << "," << window.second;
    EXPECT_LE(std::abs(back.second - window.second), 2) << window.first << "," << window.second;
  }

  // An angle below 0.01 counts as unrotated.
  GR_View_SetMapping(2, 0, 0, 100, 100, 10, 10, 100, 100, 0.005f, -1);
  EXPECT_EQ(throughView(2, 0, 0), Point(10, 10));
  EXPECT_EQ(toWindow(2, 10, 10), Point(0, 0));
  // Just above the limit the turn is applied: 50 * sin(0.02 degrees) is about 0.017, so the corner
  // becomes about (10.017, 9.983). Cutting off the fraction would give 9 for y.
  GR_View_SetMapping(2, 0, 0, 100, 100, 10, 10, 100, 100, 0.02f, -1);
  EXPECT_EQ(throughView(2, 0, 0), Point(10, 10)) << "a tiny turn rounds to the same point";
}

TEST_F(ViewMapping, SurfaceScaleInsetAndPortScalesApply) {
  GR_View_SetMapping(0, 0, 0, 400, 300, 0, 0, 400, 300, 0, -1);
  GR_View_StandIn() = SViewStandIn{0, 0, 800, 600, 400, 300};
  EXPECT_EQ(toRoom(200, 100), Point(100, 50)) << "the window shows the surface twice enlarged";

  // The inset counts on both sides: (1000 - 2 * 100) / 400 = 2, so window x 300 becomes (300 -
  // 100) / 2 = 100.
  GR_View_StandIn() = SViewStandIn{100, 0, 1000, 600, 400, 300};
  EXPECT_EQ(toRoom(300, 100), Point(100, 50)) << "a letter-boxed surface: the inset is taken off first";
  mouseAt(300, 100);
  EXPECT_EQ(GR_Window_ViewMouseGetX(0), 100);
  EXPECT_EQ(GR_Window_ViewMouseGetY(0), 50);
  EXPECT_EQ(GR_Window_ViewMouseGetX(4), 100) << "a view without a mapping gives the surface's left inset";
  EXPECT_EQ(GR_Window_ViewMouseGetX(40), 100);

  GR_View_StandIn() = SViewStandIn{0, 0, 400, 300, 400, 300};
  // The scale widens the 400-pixel port to 800, so window x 200 is a quarter of the way in, room x
  // 100.
  GR_View_SetPortScales(2, 2);
  EXPECT_EQ(toRoom(200, 100), Point(100, 50)) << "ports drawn at twice their size";
}

TEST_F(ViewMapping, AWindowWithoutClientAreaPassesPositionsUnscaled) {
  CRoom room;
  Room_SetCurrent(0, &room);
  // The second window has insets that use up the client area, 100 - 2 * 50 = 0 and 80 - 2 * 40 =
  // 0, so there is no size to scale by.
  for (SViewStandIn window : {SViewStandIn{0, 0, 0, 0, 0, 0}, SViewStandIn{50, 40, 100, 80, 400, 300}}) {
    GR_View_StandIn() = window;
    GR_View_ClearAllMappings();
    EXPECT_EQ(toRoom(130, 140), Point(130 - window.surfaceLeft, 140 - window.surfaceTop)) << "no views";
    GR_View_SetMapping(0, 0, 0, 400, 300, 0, 0, 400, 300, 0, -1);
    EXPECT_EQ(toRoom(130, 140), Point(130 - window.surfaceLeft, 140 - window.surfaceTop)) << "one view";
  }
}

TEST_F(ViewMapping, WithoutViewsTheRoomScalesTheMouse) {
  EXPECT_EQ(toRoom(30, 40), Point(30, 40)) << "no room: the position less the surface's corner";
  GR_View_StandIn().surfaceLeft = 10;
  EXPECT_EQ(toRoom(30, 40), Point(20, 40));
  mouseAt(30, 40);
  EXPECT_EQ(GR_View_DeviceMouseX(0), 30) << "no room: the device's window position as it is";

  CRoom room;
  room.room_width = 640;
  room.room_height = 480;
  Room_SetCurrent(0, &room);
  // The scale is 1280 / 640 = 2, and 101 / 2 = 50.5 is cut to 50.
  GR_View_StandIn() = SViewStandIn{0, 0, 1280, 960, 1280, 960};
  EXPECT_EQ(toRoom(101, 201), Point(50, 100)) << "a window twice the room's size, truncated";
  mouseAt(101, 201);
  EXPECT_EQ(Point(GR_View_DeviceMouseX(0), GR_View_DeviceMouseY(0)), Point(50, 100));
}

TEST_F(ViewMapping, MappingsOutsideTheTableAndEmptyViewsAreIgnored) {
  // Valid indices run from 0 to 31, so 32 and -1 are the nearest ones outside.
  GR_View_SetMapping(32, 0, 0, 10, 10, 0, 0, 10, 10, 0, -1);
  GR_View_SetMapping(-1, 0, 0, 10, 10, 0, 0, 10, 10, 0, -1);
  GR_View_ClearMapping(32);
  EXPECT_EQ(GR_View_MappingsInUse(), 0);
  EXPECT_EQ(GR_View_GetMapping(32), nullptr);
  GR_View_SetMapping(31, 0, 0, 10, 10, 0, 0, 10, 10, 0, 5);
  GR_View_SetMapping(31, 0, 0, 20, 20, 0, 0, 20, 20, 0, 5);
  EXPECT_EQ(GR_View_MappingsInUse(), 1) << "setting a mapping again counts it once";
  EXPECT_EQ(GR_View_GetMapping(31)->targetSurface, 5);
  GR_View_ClearMapping(31);
  // Clearing twice must not take the count below 0.
  GR_View_ClearMapping(31);
  EXPECT_EQ(GR_View_MappingsInUse(), 0);

  // The view is 0 wide but 10 high; one empty side is enough.
  GR_View_SetMapping(1, 0, 0, 10, 10, 0, 0, 0, 10, 0, -1);
  EXPECT_EQ(throughView(1, 5, 5), Point(-12345, -12345)) << "an empty view writes nothing";
  EXPECT_EQ(throughView(0, 5, 5), Point(-12345, -12345)) << "an unused mapping writes nothing";
  EXPECT_EQ(toWindow(0, 2.5f, 3.5f), Point(2, 4)) << "without a mapping the room position rounded, halves to even";
}

TEST_F(ViewMapping, BuiltInsReadTheMouseOfDeviceZero) {
  GR_View_RegisterFunctions();
  GR_View_SetMapping(2, 100, 0, 100, 100, 1000, 0, 50, 50, 0, -1);
  mouseAt(150, 20);
  // The index 2.4 selects view 2: 50 / 100 * 50 = 25, added to the view's left edge 1000.
  EXPECT_EQ(Call("window_view_mouse_get_x", {Real(2.4)}).real(), 1025);
  EXPECT_EQ(Call("window_view_mouse_get_y", {Real(2)}).real(), 10);
  EXPECT_EQ(Call("window_view_mouse_get_x", {Real(3)}).real(), 0);
  EXPECT_EQ(Call("window_views_mouse_get_x", {}).real(), 150) << "no room: the window position";
  CRoom room;
  Room_SetCurrent(0, &room);
  EXPECT_EQ(Call("window_views_mouse_get_x", {}).real(), 1025);
  EXPECT_EQ(Call("window_views_mouse_get_y", {}).real(), 10);
  Call set("window_view_mouse_set", RealArgs({2, 0, 0}));
  EXPECT_EQ(set.real(), 0);
  EXPECT_EQ(Call("window_views_mouse_get_x", {}).real(), 1025) << "the setters do nothing";
}

}  // namespace
