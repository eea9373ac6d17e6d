// The instance queries answer through their grid exactly as through the plain walk: the same instance,
// the same tie, the same first match, on crowded, scaled, rotated, precise, skeleton, deactivated,
// destroyed, child-object, huge and edge-of-cell cases, with instances moving, appearing and leaving
// between queries.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "engine/core/VarStore/Variable_Scope.h"
#include "engine/world/Object/Instance_QueryGrid.h"
#include "engine/world/Path/Path.h"
#include "app/frame/FrameTestSupport.h"

namespace {

using frametest::FrameTest;
using frametest::Obj;
using frametest::Room;

constexpr int32_t kWalkOnly = std::numeric_limits<int32_t>::max();

// Sprite 0: 16 x 16 from the origin; 1: 16 x 16 centred and precise, its mask a fixed pattern of the
// position; 2: a sprite without frames; 3: a skeleton, its box 20 x 12 beside the position by the pose
// (which moves it without telling the instance), its attachments the pattern again.
int32_t gPose = 0;

bool info(int32_t index, SSpriteCollisionInfo* out) {
  if (index < 0 || index > 3) return false;
  bool centred = index == 1;
  *out = {index == 2 ? 0 : 1, centred ? 8 : 0, centred ? 8 : 0, 0, 0, 15, 15, centred || index == 3, index == 3};
  return true;
}
bool pattern(int64_t a, int64_t b, int64_t c, int64_t d) { return (((a - c) * 7 + (b - d) * 3) & 3) != 0; }
bool maskPoint(int32_t, const SSpritePlacement& at, const SInstanceBox&, int32_t px, int32_t py) {
  return pattern(px, py, at.x, at.y);
}
bool maskRect(int32_t, const SSpritePlacement& at, const SInstanceBox&, const SInstanceBox& r) {
  return pattern(r.left, r.bottom, at.x, at.y);
}
bool maskEllipse(int32_t, const SSpritePlacement& at, const SInstanceBox&, const SInstanceBox& r) {
  return pattern(r.right, r.top, at.x, at.y);
}
bool maskLine(int32_t, const SSpritePlacement& at, const SInstanceBox&, int32_t x1, int32_t y1, int32_t, int32_t) {
  return pattern(x1, y1, at.x, at.y);
}
bool maskPair(int32_t, const SSpritePlacement& a, const SInstanceBox&, int32_t, const SSpritePlacement& b,
              const SInstanceBox&) {
  return pattern(a.x, a.y, b.x, b.y);
}

CSkeletonInstance* skeletonCreate(int32_t) { return reinterpret_cast<CSkeletonInstance*>(new char[1]); }
CSkeletonInstance* skeletonCopy(const CSkeletonInstance*) { return skeletonCreate(3); }
void skeletonFree(CSkeletonInstance* s) { delete[] reinterpret_cast<char*>(s); }
int32_t skeletonFrames(CSkeletonInstance*) { return 1; }
bool skeletonBox(CSkeletonInstance*, SInstanceBox* out, const SSpritePlacement& at) {
  auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30)); };
  *out = {held(int64_t{at.x} + gPose), held(int64_t{at.y} - gPose), held(int64_t{at.x} + gPose + 19),
          held(int64_t{at.y} - gPose + 11)};
  return true;
}
bool skeletonPoint(CSkeletonInstance*, const SSpritePlacement& at, float px, float py) {
  return pattern(static_cast<int64_t>(px), static_cast<int64_t>(py), at.x, at.y);
}
bool skeletonShape(CSkeletonInstance*, const SSpritePlacement& at, const SInstanceBox& r) {
  return pattern(r.left, r.top, at.x, at.y);
}
bool skeletonLine(CSkeletonInstance*, const SSpritePlacement& at, float x1, float y1, float, float) {
  return pattern(static_cast<int64_t>(x1), static_cast<int64_t>(y1), at.x, at.y);
}
bool skeletonSkeleton(CSkeletonInstance*, const SSpritePlacement& a, CSkeletonInstance*, const SSpritePlacement& b) {
  return pattern(a.x, a.y, b.x, b.y);
}
bool skeletonSprite(CSkeletonInstance*, const SSpritePlacement& a, int32_t, const SSpritePlacement& b,
                    const SInstanceBox&) {
  return pattern(b.x, b.y, a.x, a.y);
}

int32_t idOf(const CInstance* i) { return i ? i->id : -4; }

class QueryGridTest : public FrameTest {
 protected:
  // Objects: 0 "box", 1 "wall" (solid), 2 "child" of box, 3 "grandchild" of child; an empty room.
  void SetUp() override {
    FrameTest::SetUp();
    game.objects.push_back(Obj("box", {}));
    ObjectDesc wall = Obj("wall", {});
    wall.solid = true;
    game.objects.push_back(wall);
    game.objects.push_back(Obj("child", {}, 0));
    game.objects.push_back(Obj("grandchild", {}, 2));
    game.rooms.push_back(Room("r0", {}));
    m_hooks = Instance_SpriteHooks();
    m_hooks.info = info;
    m_hooks.point = maskPoint;
    m_hooks.rectangle = maskRect;
    m_hooks.ellipse = maskEllipse;
    m_hooks.line = maskLine;
    m_hooks.precise = maskPair;
    m_hooks.skeletonCreate = skeletonCreate;
    m_hooks.skeletonCopy = skeletonCopy;
    m_hooks.skeletonFree = skeletonFree;
    m_hooks.skeletonFrames = skeletonFrames;
    m_hooks.skeletonBox = skeletonBox;
    m_hooks.skeletonPoint = skeletonPoint;
    m_hooks.skeletonRectangle = skeletonShape;
    m_hooks.skeletonEllipse = skeletonShape;
    m_hooks.skeletonLine = skeletonLine;
    m_hooks.skeletonSkeleton = skeletonSkeleton;
    m_hooks.skeletonSprite = skeletonSprite;
    Instance_SetSpriteHooks(&m_hooks);
    gPose = 0;
  }
  void TearDown() override {
    Instance_SetQueryGridThreshold(32);
    FrameTest::TearDown();
  }

  // The answer asked through the grid and through the walk; both must agree. `run` returns a text of
  // what it found (and may move self, which `undo` puts back before the second asking).
  void Same(const std::string& what, const std::function<std::string()>& run,
            const std::function<void()>& undo = nullptr) {
    Instance_SetQueryGridThreshold(0);
    std::string grid = run();
    if (undo) undo();
    Instance_SetQueryGridThreshold(kWalkOnly);
    std::string walk = run();
    if (undo) undo();
    EXPECT_EQ(grid, walk) << what;
    ++m_asked;
    if (grid != "-4" && grid != "0") ++m_found;
  }

  // Every query of the table against the target from a point, a rectangle and self.
  void AskAll(std::mt19937& rng, CInstance* self, int32_t target) {
    std::uniform_real_distribution<float> at(-40.0f, 360.0f);
    std::uniform_int_distribution<int32_t> edge(-2, 22);
    // Half the points on a multiple of 16 (a likely cell edge) or one pixel beside it; a few far away,
    // infinite or not a number.
    static const float odd[] = {1.0e9f, -1.0e9f, std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), std::nanf("")};
    auto coordinate = [&] {
      if (rng() % 40 == 0) return odd[rng() % 5];
      return rng() % 2 ? at(rng) : static_cast<float>(edge(rng) * 16 + int32_t(rng() % 3) - 1);
    };
    float x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
    float r = static_cast<float>(rng() % 40);
    bool precise = rng() % 2, notMe = rng() % 2;
    std::string where = " target " + std::to_string(target) + " at " + std::to_string(x1) + "," +
                        std::to_string(y1) + " " + std::to_string(x2) + "," + std::to_string(y2);
    Same("nearest" + where, [&] { return std::to_string(idOf(Command_InstanceNearest(x1, y1, target))); });
    Same("furthest" + where, [&] { return std::to_string(idOf(Command_InstanceFurthest(x1, y1, target))); });
    Same("point" + where,
         [&] { return std::to_string(idOf(Command_CollisionPoint(self, x1, y1, target, precise, notMe))); });
    Same("rectangle" + where, [&] {
      return std::to_string(idOf(Command_CollisionRectangle(self, x1, y1, x2, y2, target, precise, notMe)));
    });
    Same("circle" + where, [&] {
      return std::to_string(
          idOf(Command_CollisionEllipse(self, x1 - r, y1 - r, x1 + r, y1 + r, target, precise, notMe)));
    });
    Same("ellipse" + where, [&] {
      return std::to_string(idOf(Command_CollisionEllipse(self, x1, y1, x2, y2, target, precise, notMe)));
    });
    Same("line" + where,
         [&] { return std::to_string(idOf(Command_CollisionLine(self, x1, y1, x2, y2, target, precise, notMe))); });
    Same("position" + where, [&] { return std::to_string(idOf(Command_InstancePosition(x1, y1, target))); });
    Same("position meeting" + where, [&] { return std::to_string(Command_PositionMeeting(x1, y1, target)); });
    Same("place" + where, [&] { return std::to_string(idOf(Command_InstancePlace(self, x1, y1, target))); });
    Same("meeting" + where, [&] { return std::to_string(Command_PlaceMeeting(self, target, x1, y1)); });
    Same("free" + where, [&] { return std::to_string(Command_PlaceFree(self, x1, y1)); });
    Same("empty" + where, [&] { return std::to_string(Command_PlaceEmpty(self, x1, y1)); });
    Same("mp free" + where, [&] { return std::to_string(Command_MpIsFree(self, x1, y1, target, precise)); });
    // The moving queries: where self ends, put back before the other asking.
    float sx = self->x, sy = self->y, direction = self->direction;
    auto undo = [&] {
      self->SetPosition(sx, sy);
      self->SetDirection(direction);
    };
    auto place = [&] { return std::to_string(self->x) + "," + std::to_string(self->y); };
    float towards = static_cast<float>(rng() % 360);
    Same("contact" + where, [&] { Command_MoveContact(self, towards, 40.0f, precise); return place(); }, undo);
    Same("outside" + where,
         [&] {
           bool free = Command_MoveOutside(self, towards, 40.0f, notMe);
           return std::to_string(free) + " " + place();
         }, undo);
    Same("linear step" + where, [&] {
      bool reached = Command_MpLinearStep(self, x2, y2, 6.0f, target, precise);
      return std::to_string(reached) + " " + place();
    }, undo);
    Same("potential step" + where, [&] {
      bool reached = Command_MpPotentialStep(self, x2, y2, 6.0f, target, precise);
      return std::to_string(reached) + " " + place();
    }, undo);
    // The planned paths: whether found, and every point.
    auto points = [](const CPath& path) {
      std::string text;
      for (int32_t n = 0; n < path.GetNumber(); ++n)
        text += " " + std::to_string(path.GetPoint(n).x) + "," + std::to_string(path.GetPoint(n).y);
      return text;
    };
    // A goal within reach: a path toward a far one only ends when it is blocked.
    CPath path;
    float gx = self->x + static_cast<float>(rng() % 81) - 40.0f, gy = self->y + static_cast<float>(rng() % 81) - 40.0f;
    Same("linear path" + where, [&] {
      bool found = Command_MpLinearPath(self, &path, gx, gy, 8.0f, target, precise);
      return std::to_string(found) + points(path);
    }, undo);
    Same("potential path" + where, [&] {
      bool found = Command_MpPotentialPath(self, &path, gx, gy, 8.0f, 2.0f, target, precise);
      return std::to_string(found) + points(path);
    }, undo);
  }

  // An instance of a random object with a random look: sprite, scale, angle, a place on a cell edge.
  CInstance* Scatter(std::mt19937& rng) {
    std::uniform_real_distribution<float> at(-30.0f, 330.0f);
    int32_t object = static_cast<int32_t>(rng() % 4);
    float x = rng() % 3 ? at(rng) : static_cast<float>((rng() % 20) * 16);
    float y = rng() % 3 ? at(rng) : static_cast<float>((rng() % 20) * 16);
    CInstance* i = Command_InstanceCreate(x, y, object);
    static const int32_t sprites[] = {0, 0, 1, 2, -1, 3};
    static const float scales[] = {1.0f, 1.0f, 2.0f, 0.5f, -1.0f, 0.0f, 3.5f};
    static const float angles[] = {0.0f, 0.0f, 45.0f, 90.0f, 30.0f, 200.0f};
    i->SetSpriteIndex(sprites[rng() % 6]);
    i->SetImageXScale(scales[rng() % 7]);
    i->SetImageYScale(scales[rng() % 7]);
    i->SetImageAngle(angles[rng() % 6]);
    return i;
  }

  SInstanceSpriteHooks m_hooks{};
  int32_t m_asked = 0, m_found = 0;
};

TEST_F(QueryGridTest, EveryQueryAnswersAsTheWalkOnARandomCrowd) {
  ASSERT_TRUE(Start());
  std::mt19937 rng(59);
  std::vector<CInstance*> all;
  for (int n = 0; n < 400; ++n) all.push_back(Scatter(rng));
  // Far, huge, infinite and not-a-number places, and instances out of the walk's count.
  all[0]->SetPosition(1.0e9f, -1.0e9f);
  all[1]->SetPosition(std::numeric_limits<float>::infinity(), 5.0f);
  all[2]->SetPosition(std::nanf(""), 5.0f);
  all[3]->SetImageXScale(1.0e8f);
  all[4]->SetPosition(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
  for (int n = 5; n < 400; n += 37) Instance_SetDeactivated(all[static_cast<size_t>(n)], true);
  for (int n = 6; n < 400; n += 41) Command_InstanceDestroy(all[static_cast<size_t>(n)]);
  for (int n = 7; n < 400; n += 5) all[static_cast<size_t>(n)]->SetSolid(true);
  const int32_t targets[] = {COMMAND_TARGET_ALL, 0, 1, 2, 3, 9, -1};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    CInstance* self = all[rng() % all.size()];
    // Between queries a script moves some, rescales, turns, swaps sprites and turns solid or not; between
    // rounds it makes and destroys some, and sometimes the frame's safe point applies it all.
    auto change = [&] {
      for (int k = 0; k < 4; ++k) {
        CInstance* i = all[rng() % all.size()];
        switch (rng() % 6) {
          case 0: i->SetPosition(i->x + static_cast<float>(rng() % 33) - 16.0f, i->y + static_cast<float>(rng() % 9)); break;
          case 1: i->SetImageXScale(static_cast<float>(rng() % 5) - 1.0f); break;
          case 2: i->SetImageAngle(static_cast<float>(rng() % 360)); break;
          case 3: i->SetSpriteIndex(static_cast<int32_t>(rng() % 4)); break;
          case 4: i->SetSolid(!i->solid); break;
          default: i->SetPosition(static_cast<float>(rng() % 320), static_cast<float>(rng() % 320)); break;
        }
      }
    };
    for (int32_t target : targets) {
      AskAll(rng, self, target);
      change();
      gPose = static_cast<int32_t>(rng() % 41) - 20;
    }
    AskAll(rng, self, all[rng() % all.size()]->id);
    if (round % 3 == 0) all.push_back(Scatter(rng));
    if (round % 7 == 3) Command_InstanceDestroy(all[rng() % all.size()]);
    if (round % 10 == 9) {
      Run_ProcessDeferred();
      CRoom* room = Room_GetCurrent();
      room->DestroyMarkedInstances();
      all.clear();
      for (CInstance* i = room->activeFirst; i; i = i->next) all.push_back(i);
      for (CInstance* i = room->inactiveFirst; i; i = i->next) all.push_back(i);
    }
  }
  // The table is worth its time only when most queries find something somewhere.
  EXPECT_GT(m_found, m_asked / 4);
}

TEST_F(QueryGridTest, TiesGoToTheFirstOfTheWalkWhereverTheCellsLie) {
  ASSERT_TRUE(Start());
  Instance_SetQueryGridThreshold(0);
  // Far apart, so that they fall in different cells; the later one lies in the cell of the point.
  std::vector<CInstance*> crowd;
  for (int n = 0; n < 40; ++n) crowd.push_back(Command_InstanceCreate(static_cast<float>(n * 4), 500.0f, 0));
  CInstance* first = Command_InstanceCreate(100.0f - 30.0f, 100.0f - 40.0f, 0);
  CInstance* second = Command_InstanceCreate(100.0f + 50.0f, 100.0f, 2);
  CInstance* third = Command_InstanceCreate(100.0f, 100.0f + 50.0f, 0);
  for (CInstance* i : {first, second, third}) i->SetSpriteIndex(0);
  EXPECT_EQ(Command_InstanceNearest(100.0f, 100.0f, 0), first);
  EXPECT_EQ(Command_InstanceNearest(100.0f, 100.0f, 2), second);
  // Furthest ties: two instances 1000 away on either side; the first made wins.
  CInstance* left = Command_InstanceCreate(-900.0f, 100.0f, 0);
  CInstance* right = Command_InstanceCreate(1100.0f, 100.0f, 0);
  EXPECT_EQ(Command_InstanceFurthest(100.0f, 100.0f, 0), left);
  Instance_SetDeactivated(left, true);
  EXPECT_EQ(Command_InstanceFurthest(100.0f, 100.0f, 0), right);
  // The first overlapping instance of the walk, not the one in the point's own cell.
  EXPECT_EQ(Command_InstancePosition(71.0f, 61.0f, 0), first);
  CInstance* over = Command_InstanceCreate(60.0f, 50.0f, 0);
  over->SetSpriteIndex(0);
  EXPECT_EQ(Command_InstancePosition(71.0f, 61.0f, 0), first);
  first->SetPosition(-500.0f, -500.0f);
  EXPECT_EQ(Command_InstancePosition(71.0f, 61.0f, 0), over);
}

// A pile of four overlapping instances: each query gives the first of the walk the case leaves, through
// the grid as through the walk, whichever cells the others lie in and however they got there.
TEST_F(QueryGridTest, AmongOverlappingInstancesTheFirstOfTheWalkIsGiven) {
  ASSERT_TRUE(Start());
  for (int n = 0; n < 40; ++n) Command_InstanceCreate(static_cast<float>(n * 20), 900.0f, 0)->SetSpriteIndex(0);
  using Pile = std::vector<CInstance*>;
  struct Case {
    const char* what;
    int32_t objects[4];  // made in this order
    std::function<void(Pile&)> arrange;
    int32_t target;
    int expected;  // the index in the pile that the position query gives, -1 none, -2 the walk's answer
  };
  auto ask = [](float x, float y, int32_t target) { return Command_InstancePosition(x, y, target); };
  // place_free asked again enough times that a grid passed over after a change is made again: all agree.
  auto freeNow = [](CInstance* self, float x, float y) {
    bool free = Command_PlaceFree(self, x, y);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(Command_PlaceFree(self, x, y), free) << k;
    return free;
  };
  const Case cases[] = {
      {"as made", {0, 0, 0, 0}, nullptr, COMMAND_TARGET_ALL, 0},
      {"first deactivated", {0, 0, 0, 0}, [](Pile& p) { Instance_SetDeactivated(p[0], true); },
       COMMAND_TARGET_ALL, 1},
      {"first two destroyed", {0, 0, 0, 0},
       [](Pile& p) { Command_InstanceDestroy(p[0]); Command_InstanceDestroy(p[1]); }, 0, 2},
      {"solid and not", {1, 0, 1, 0}, nullptr, COMMAND_TARGET_ALL, 0},
      {"the object's walk passes over the wall", {1, 2, 0, 3}, nullptr, 0, -2},
      {"children only", {0, 3, 2, 0}, nullptr, 2, -2},
      {"first reaches in from another cell", {0, 0, 0, 0},
       [](Pile& p) {
         p[0]->SetPosition(p[0]->x - 60.0f, p[0]->y);
         p[0]->SetImageXScale(5.0f);
         Command_InstanceCreate(p[0]->x, 900.0f, 0);  // the grid is made again with the wide box binned
       },
       COMMAND_TARGET_ALL, 0},
      {"first moved away, asked, and back", {0, 0, 0, 0},
       [&](Pile& p) {
         float x = p[0]->x;
         p[0]->SetPosition(x + 300.0f, p[0]->y);
         EXPECT_EQ(ask(x + 8.0f, p[0]->y + 8.0f, COMMAND_TARGET_ALL), p[1]);
         p[0]->SetPosition(x, p[0]->y);
       },
       COMMAND_TARGET_ALL, 0},
      {"only the first moved in after the grid was made", {0, 0, 0, 0},
       [](Pile& p) {
         float x = p[0]->x, y = p[0]->y;
         for (CInstance* i : p) i->SetPosition(x, y + 400.0f);
         Command_InstanceCreate(x, 900.0f, 0);  // made again with all four away
         EXPECT_EQ(Command_InstancePosition(x + 2.0f, y + 2.0f, COMMAND_TARGET_ALL), nullptr);  // self is beside
         p[0]->SetPosition(x, y);
       },
       COMMAND_TARGET_ALL, 0},
      {"precise first two", {0, 0, 0, 0},
       [](Pile& p) { p[0]->SetSpriteIndex(1), p[1]->SetSpriteIndex(1); }, COMMAND_TARGET_ALL, -2},
      {"skeleton second", {0, 0, 0, 0}, [](Pile& p) { p[1]->SetSpriteIndex(3); }, COMMAND_TARGET_ALL, -2},
      {"first wall walked across cells, asked at each step, and back", {1, 0, 0, 0},
       [&](Pile& p) {
         float x = p[0]->x, y = p[0]->y;
         // Enough others moved too that the first is held by the cells it walks into, not tested on every query.
         p[0]->SetPosition(x, y + 16.0f);
         ask(x, y, COMMAND_TARGET_ALL);
         int moved = 0;
         for (CInstance* i = Room_GetCurrent()->activeFirst; i && moved < 20; i = i->next)
           if (i->y == 900.0f) i->SetPosition(i->x, 901.0f), ++moved;
         for (int k = 1; k <= 40; ++k) {
           float at = y + static_cast<float>((k <= 20 ? k : 40 - k) * 16);
           p[0]->SetPosition(x, at);
           EXPECT_EQ(ask(x + 8.0f, at + 8.0f, COMMAND_TARGET_ALL), p[0]) << k;
           EXPECT_FALSE(Command_PlaceFree(p[3], x + 1.0f, at + 1.0f)) << k;
           if (at > y + 16.0f) {
             EXPECT_TRUE(Command_PlaceFree(p[3], x + 1.0f, y + 1.0f)) << k;
           }
         }
       },
       COMMAND_TARGET_ALL, 0},
      {"many moves between queries: the whole room twice over, the first two away", {0, 0, 0, 0},
       [&](Pile& p) {
         float x = p[0]->x, y = p[0]->y;
         CRoom* room = Room_GetCurrent();
         for (int pass = 0; pass < 2; ++pass)
           for (CInstance* i = room->activeFirst; i; i = i->next) i->SetPosition(i->x + 24.0f, i->y + 40.0f);
         for (CInstance* i = room->activeFirst; i; i = i->next) i->SetPosition(i->x - 48.0f, i->y - 80.0f);
         p[0]->SetPosition(x + 500.0f, y);
         p[1]->SetPosition(x, y - 300.0f);
         EXPECT_EQ(ask(x + 508.0f, y + 8.0f, COMMAND_TARGET_ALL), p[0]);
       },
       COMMAND_TARGET_ALL, 2},
      {"many moved, half back where they were made in another order, the rest nearest to themselves", {0, 0, 0, 0},
       [&](Pile& p) {
         std::vector<CInstance*> row;
         for (CInstance* i = Room_GetCurrent()->activeFirst; i && row.size() < 20; i = i->next)
           if (i->y >= 900.0f) row.push_back(i);
         for (CInstance* i : row) i->SetPosition(i->x + 3.0f, i->y);
         ask(p[0]->x, p[0]->y, COMMAND_TARGET_ALL);
         for (size_t k = 0; k < row.size(); ++k)
           if (k % 3 != 1) row[k]->SetPosition(row[k]->x - 3.0f, row[k]->y);
         ask(p[0]->x, p[0]->y, COMMAND_TARGET_ALL);
         for (size_t k = 0; k < row.size(); ++k) {
           if (k % 3 == 1) row[k]->SetPosition(row[k]->x + 2.0f, row[k]->y);
           EXPECT_EQ(Command_InstanceNearest(row[k]->x, row[k]->y, COMMAND_TARGET_ALL), row[k]) << k;
         }
       },
       COMMAND_TARGET_ALL, 0},
      {"solid flag changed between queries", {0, 0, 0, 0},
       [&](Pile& p) {
         float x = p[0]->x, y = p[0]->y;
         EXPECT_TRUE(Command_PlaceFree(p[3], x, y));
         p[1]->SetSolid(true);
         EXPECT_FALSE(Command_PlaceFree(p[3], x, y));
         EXPECT_EQ(Command_InstancePlace(p[3], x, y, COMMAND_TARGET_ALL), p[0]);
         p[1]->SetPosition(x + 2.0f, y);
         EXPECT_FALSE(Command_PlaceFree(p[3], x, y));
         p[1]->SetSolid(false);
         EXPECT_TRUE(Command_PlaceFree(p[3], x, y));
         p[2]->SetSolid(true);
       },
       COMMAND_TARGET_ALL, 0},
      // place_free asks the solid instances' own grid: each change of the solid ones is seen at once, both
      // while the room's grid answers after a change of flags and once the solid grid is made again.
      {"solid set by name and cleared by field between solid queries", {0, 0, 0, 0},
       [&](Pile& p) {
         float x = p[0]->x, y = p[0]->y;
         EXPECT_TRUE(freeNow(p[3], x, y));
         Variable_BuiltIn_Init();
         SValue one;
         Value_SetReal(&one, 1.0);
         EXPECT_TRUE(Variable_WriteInstance(p[2], Variable_FindBuiltIn("solid"), -1, &one));
         EXPECT_FALSE(freeNow(p[3], x, y));
         p[2]->SetSolid(false);
         EXPECT_TRUE(freeNow(p[3], x, y));
       },
       COMMAND_TARGET_ALL, 0},
      {"the solid one moved away, asked, and back", {0, 1, 0, 0},
       [&](Pile& p) {
         float x = p[0]->x, y = p[0]->y;
         EXPECT_FALSE(freeNow(p[3], x, y));
         p[1]->SetPosition(x + 300.0f, y);
         EXPECT_TRUE(freeNow(p[3], x, y));
         EXPECT_FALSE(freeNow(p[3], x + 300.0f, y));
         p[1]->SetPosition(x, y);
         EXPECT_FALSE(freeNow(p[3], x, y));
       },
       COMMAND_TARGET_ALL, 0},
      {"changed into the solid object, then its sprite taken away", {0, 0, 0, 0},
       [&](Pile& p) {
         float x = p[0]->x, y = p[0]->y;
         EXPECT_TRUE(freeNow(p[3], x, y));
         Command_InstanceChange(p[2], 1, false);
         p[2]->SetSpriteIndex(0);
         EXPECT_FALSE(freeNow(p[3], x, y));
         p[2]->SetSpriteIndex(-1);
         EXPECT_TRUE(freeNow(p[3], x, y));
         p[2]->SetSpriteIndex(0);
       },
       COMMAND_TARGET_ALL, 0},
      {"the solid one deactivated, then moved to the inactive list", {0, 1, 0, 0},
       [&](Pile& p) {
         float x = p[0]->x, y = p[0]->y;
         EXPECT_FALSE(freeNow(p[3], x, y));
         Instance_SetDeactivated(p[1], true);
         EXPECT_FALSE(freeNow(p[3], x, y));  // still in the active list until the safe point
         Room_GetCurrent()->ApplyActivations();
         EXPECT_TRUE(freeNow(p[3], x, y));
       },
       COMMAND_TARGET_ALL, 0},
      {"the solid one destroyed, another made solid, then swept", {0, 1, 0, 0},
       [&](Pile& p) {
         float x = p[0]->x, y = p[0]->y;
         EXPECT_FALSE(freeNow(p[3], x, y));
         Command_InstanceDestroy(p[1]);
         EXPECT_TRUE(freeNow(p[3], x, y));
         p[0]->SetSolid(true);
         EXPECT_FALSE(freeNow(p[3], x, y));
         Room_GetCurrent()->DestroyMarkedInstances();
         EXPECT_FALSE(freeNow(p[3], x, y));
         p[0]->SetSolid(false);
         EXPECT_TRUE(freeNow(p[3], x, y));
       },
       COMMAND_TARGET_ALL, 0},
      {"box shrunk without a move, then one grown to reach in from another cell", {0, 0, 0, 0},
       [&](Pile& p) {
         float x = p[0]->x, y = p[0]->y;
         p[0]->SetImageXScale(0.25f);
         EXPECT_EQ(ask(x + 8.0f, y + 8.0f, COMMAND_TARGET_ALL), p[1]);
         EXPECT_EQ(ask(x + 2.0f, y + 8.0f, COMMAND_TARGET_ALL), p[0]);
         p[1]->SetPosition(x - 64.0f, y);
         EXPECT_EQ(ask(x + 8.0f, y + 8.0f, COMMAND_TARGET_ALL), p[2]);
         p[1]->SetImageXScale(6.0f);
       },
       COMMAND_TARGET_ALL, 1},
  };
  float x = 40.0f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Instance_SetQueryGridThreshold(0);
    x += 120.0f;
    float y = 100.0f + (x > 700.0f ? 300.0f : 0.0f);
    Pile pile;
    for (int32_t object : k.objects) {
      pile.push_back(Command_InstanceCreate(x, y, object));
      pile.back()->SetSpriteIndex(0);
    }
    // Self overlaps the pile and lies in every walk; it is passed over wherever the query excludes it.
    CInstance* self = Command_InstanceCreate(x + 6.0f, y + 6.0f, 0);
    self->SetSpriteIndex(0);
    ask(x, y, k.target);  // the grid is made before the case's changes
    if (k.arrange) k.arrange(pile);
    CInstance* got = ask(x + 8.0f, y + 8.0f, k.target);
    if (k.expected >= 0) {
      EXPECT_EQ(got, pile[static_cast<size_t>(k.expected)]);
    }
    if (k.expected == -1) {
      EXPECT_EQ(got, nullptr);
    }
    auto id = [](CInstance* i) { return std::to_string(idOf(i)); };
    Same("position", [&] { return id(ask(x + 8.0f, y + 8.0f, k.target)); });
    Same("position meeting", [&] { return std::to_string(Command_PositionMeeting(x + 8.0f, y + 8.0f, k.target)); });
    Same("point not self", [&] { return id(Command_CollisionPoint(self, x + 8.0f, y + 8.0f, k.target, true, true)); });
    Same("rectangle", [&] { return id(Command_CollisionRectangle(self, x, y, x + 10.0f, y + 10.0f, k.target, true, true)); });
    Same("circle", [&] { return id(Command_CollisionEllipse(self, x, y, x + 12.0f, y + 12.0f, k.target, false, false)); });
    Same("place", [&] { return id(Command_InstancePlace(self, x + 2.0f, y + 2.0f, k.target)); });
    Same("meeting", [&] { return std::to_string(Command_PlaceMeeting(self, k.target, x + 2.0f, y + 2.0f)); });
    Same("free", [&] { return std::to_string(Command_PlaceFree(self, x + 2.0f, y + 2.0f)); });
    Same("empty", [&] { return std::to_string(Command_PlaceEmpty(self, x + 2.0f, y + 2.0f)); });
  }
}

TEST_F(QueryGridTest, BoxEdgesMeetAsTheExactTestsDo) {
  ASSERT_TRUE(Start());
  Instance_SetQueryGridThreshold(0);
  // A 16 x 16 box at 32..47 x 32..47 among others; the grid's cells are 16 wide or more.
  for (int n = 0; n < 40; ++n) Command_InstanceCreate(static_cast<float>(n * 64), 400.0f, 1)->SetSpriteIndex(0);
  CInstance* box = Command_InstanceCreate(32.0f, 32.0f, 0);
  box->SetSpriteIndex(0);
  struct Case {
    float x1, y1, x2, y2;
    bool meets;
  };
  // A box covers [32, 48) on each axis.
  for (Case k : {Case{48.0f, 40.0f, 60.0f, 40.0f, false}, Case{47.99f, 40.0f, 60.0f, 40.0f, true},
                 Case{10.0f, 40.0f, 31.99f, 40.0f, false}, Case{10.0f, 40.0f, 32.0f, 40.0f, true},
                 Case{40.0f, 48.0f, 40.0f, 70.0f, false}, Case{40.0f, 0.0f, 40.0f, 32.0f, true}}) {
    SCOPED_TRACE(std::to_string(k.x1) + "," + std::to_string(k.y1) + " " + std::to_string(k.x2));
    EXPECT_EQ(Command_CollisionRectangle(nullptr, k.x1, k.y1, k.x2, k.y2, 0, false, false), k.meets ? box : nullptr);
  }
  EXPECT_EQ(Command_CollisionPoint(nullptr, 47.5f, 47.5f, 0, false, false), box);
  EXPECT_EQ(Command_CollisionPoint(nullptr, 48.0f, 47.5f, 0, false, false), nullptr);
  // Infinite bounds: a rectangle over everything meets the box, a point at infinity nothing.
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Command_CollisionRectangle(nullptr, -inf, -inf, inf, inf, 0, false, false), box);
  EXPECT_EQ(Command_CollisionPoint(nullptr, inf, inf, 0, false, false), nullptr);
  EXPECT_EQ(Command_CollisionPoint(nullptr, -inf, 40.0f, 0, false, false), nullptr);
  // A coordinate that is not a number is no place: the point meets nothing.
  const float nan = std::nanf("");
  for (bool precise : {false, true}) {
    EXPECT_EQ(Command_CollisionPoint(nullptr, nan, 40.0f, 0, precise, false), nullptr);
    EXPECT_EQ(Command_CollisionPoint(nullptr, 40.0f, nan, 0, precise, false), nullptr);
  }
  EXPECT_EQ(Command_InstanceNearest(inf, 40.0f, 0), nullptr);
  EXPECT_EQ(Command_InstanceFurthest(-inf, 40.0f, 0), box);
  // An ellipse from minus infinity to 100 across, 0..20 down: its corner test spans more than 32 bits.
  EXPECT_EQ(Command_CollisionEllipse(nullptr, -inf, 0.0f, 100.0f, 20.0f, 0, false, false), nullptr);
  EXPECT_EQ(Command_CollisionEllipse(nullptr, -inf, 0.0f, 100.0f, 64.0f, 0, false, false), box);
}

}  // namespace
