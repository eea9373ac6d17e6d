// A level room of the running game with helpers to build a circuit in it: instances created as the game
// creates them, links made on both ends as the wire tool makes them, pins read and written.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/assets/RoomDraw/Assets_Room.h"
#include "Game/Circuit/Circuit.h"
#include "Game/Harness/GameHarness.h"

namespace circuit_test {

using gm::Val;

inline constexpr int32_t kLevelRoom = 4;  // ep1_1, a level of robot A
inline constexpr int32_t kCotitle = 30;    // the completion screen's title
inline constexpr int32_t kWall = 63;       // wall (16 x 16 box)
inline constexpr int32_t kCompletion = 69;  // the completion room
inline constexpr int32_t kSpace = 32;      // the space key starts and stops a run
inline constexpr int32_t kZero = 48;       // the 0 key

class CircuitTest : public ::testing::Test {
 public:
  // Most circuit tests look at no picture; those that do draw their frames again.
  CircuitTest() { game.DrawFrames(false); }
  void SetUp() override {
    ASSERT_TRUE(game.Start(kLevelRoom));
    ASSERT_EQ(game.Room(), kLevelRoom);
    ASSERT_FALSE(game.Instances(obj::cnt).empty());
    controller = game.Instances(obj::cnt)[0];
    clearBoard();
  }

  // Takes away what the level's start built (the board the level controller made) and the level's world,
  // leaving the controller, the panel and the tutorial, so that a test builds exactly what it needs.
  void clearBoard() {
    static const gm::BuiltIn instance_destroy{"instance_destroy"};
    constexpr int32_t kPlaced[] = {obj::cnt, 27 /* bgr */, 28 /* bgr_end */, 57 /* tutcnt */};
    for (int32_t object = 0; object < 126; ++object) {
      if (std::find(std::begin(kPlaced), std::end(kPlaced), object) != std::end(kPlaced)) continue;
      for (CInstance* i : game.Instances(object))
        if (i->object_index == object) instance_destroy(i, i);
    }
    for (G slot : {G::m1, G::m2, G::mock}) gm::SetGlobal(slot, 0);
    // The level's robot moved the level view in the first frame; a level without one leaves it at 0.
    static const gm::Var view_xview{"view_xview"};
    gm::Set(controller, view_xview, 0, 1);
    gm::SetGlobal(G::IDP, 1);
    gm::SetGlobal(G::sg, 1);
    // The room is a lesson room: as a level completed before, its tutorial shows no arrows.
    gm::SetGlobal(G::already, 1);
    plainViews();
  }

  // The room's views as the room defines them, each one to one over the window from its top-left corner,
  // so that a press at a window point is a press at that room point (the level's start laid them out for
  // play: view 0 on the frame, the level and the board in their ports).
  void plainViews() {
    static const gm::Var xview{"view_xview"}, yview{"view_yview"}, wview{"view_wview"}, hview{"view_hview"};
    static const gm::Var xport{"view_xport"}, yport{"view_yport"}, wport{"view_wport"}, hport{"view_hport"};
    const double sizes[3][2] = {{800, 432}, {464, 240}, {608, 288}};
    for (int32_t k = 0; k < 3; ++k) {
      for (const gm::Var* corner : {&xview, &yview, &xport, &yport}) gm::Set(controller, *corner, 0, k);
      gm::Set(controller, wview, sizes[k][0], k);
      gm::Set(controller, wport, sizes[k][0], k);
      gm::Set(controller, hview, sizes[k][1], k);
      gm::Set(controller, hport, sizes[k][1], k);
    }
    Room_UpdateViews();
  }
  // A view mock-up that answers which view is large (its n) and runs a zoom's count (en), but drives no
  // view and never lays the views out.
  static void stillMockUp(CInstance* mock) {
    static const gm::Var alarm{"alarm"};
    gm::Set(mock, alarm, -1, 0);
    gm::Set(mock, alarm, -1, 1);
    gm::Set(mock, V::m, 0);
    for (int32_t k = 0; k < 2; ++k) {
      gm::Set(mock, V::a, 1, k);
      gm::Set(mock, V::b, 1, k);
    }
  }

  // instance_create run by the level controller: the new instance's Create runs at once.
  CInstance* create(int32_t object, double x, double y) {
    static const gm::BuiltIn instance_create{"instance_create"};
    Val id = instance_create(controller, controller, {x, y, object});
    return find(id);
  }
  static CInstance* find(const Val& id) {
    CInstance* i = id.Real() >= 100000 ? Instance_Get(id.Int()) : nullptr;
    return i && !i->destroyed ? i : nullptr;
  }
  CInstance* pinOf(CInstance* owner, V slot, int32_t index = -1) {
    return find(index < 0 ? gm::Get(owner, slot) : gm::Get(owner, slot, index));
  }
  // A wire from an output pin to an input pin, recorded on both ends.
  static void link(CInstance* from, CInstance* to) {
    gm::Set(from, V::o, Val(to->id));
    gm::Set(to, V::w, Val(from->id));
  }
  static double sig(CInstance* i) { return gm::Get(i, V::s).Real(); }
  static double var(CInstance* i, V slot) { return gm::Get(i, slot).Real(); }
  static double var(CInstance* i, V slot, double index) { return gm::Get(i, slot, static_cast<int32_t>(index)).Real(); }
  static double var(CInstance* i, const char* builtin) { return gm::Get(i, gm::Var(builtin)).Real(); }
  void userEvent(CInstance* target, int k) {
    static const gm::BuiltIn event_user{"event_user"};
    event_user(target, controller, {k});
  }
  void destroy(CInstance* target) {
    static const gm::BuiltIn instance_destroy{"instance_destroy"};
    instance_destroy(target, controller);
  }
  void pressKey(int32_t key) {
    game.KeyDown(key);
    game.Frames(1);
    game.KeyUp(key);
  }

  GameHarness game;
  CInstance* controller = nullptr;
};

}  // namespace circuit_test
