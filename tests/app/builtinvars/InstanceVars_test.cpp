// The instance variables: conversions of each kind of setter, array forms, read-only entries, depth
// changes, the image and sprite variables, and values of the wrong kind.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BuiltInVarsTestSupport.h"
#include "engine/code/Code.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code_Execute.h"

namespace {

using builtinvarstest::BuiltInVarTest;
using builtinvarstest::Real;
using frametest::At;
using frametest::Obj;
using frametest::Room;

class InstanceVarTest : public BuiltInVarTest {
 protected:
  // Object 0 "thing" without sprite; one instance of it at (10, 20) in the only room.
  void SetUp() override {
    BuiltInVarTest::SetUp();
    game.objects.push_back(Obj("thing", {}));
    game.rooms.push_back(Room("r0", {At(0, 10, 20)}));
    ASSERT_TRUE(Start());
    self = First(0);
    ASSERT_NE(self, nullptr);
  }

  CInstance* self = nullptr;
};

TEST_F(InstanceVarTest, FlagsOfInstanceAndTimeLineConvertDifferently) {
  struct Case {
    const char* name;
    double value;
    double reads;
  };
  // visible, solid and persistent take a nonzero flag of the float-rounded value; the time-line flags
  // take the rounded value being 1 or more.
  const Case cases[] = {
      {"visible", -1, 1},   {"visible", 0.4, 0},  {"visible", 0.6, 1},  {"visible", -0.4, 0},
      {"solid", 7, 1},      {"solid", 0.5, 0},    {"persistent", -2, 1}, {"persistent", 0, 0},
      {"timeline_running", -1, 0}, {"timeline_running", 0.5, 0}, {"timeline_running", 0.6, 1},
      {"timeline_running", 1.5, 1}, {"timeline_loop", 7, 1},      {"timeline_loop", 0.49, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " := " << c.value);
    EXPECT_TRUE(Set(c.name, c.value, self));
    EXPECT_EQ(Get(c.name, self), c.reads);
  }
  EXPECT_TRUE(Set("visible", -1, self));
  EXPECT_TRUE(self->visible);
}

TEST_F(InstanceVarTest, IndexVariablesRoundInSinglePrecisionHalvesToEven) {
  struct Case {
    const char* name;
    double value;
    double reads;
  };
  const Case cases[] = {
      {"sprite_index", 2.5, 2},  {"sprite_index", 3.5, 4},   {"mask_index", -0.5, 0},
      {"mask_index", 1.6, 2},    {"path_endaction", 2.5, 2}, {"timeline_index", 4.5, 4},
      // 2.50000001 becomes exactly 2.5 in single precision before it is rounded.
      {"timeline_index", 2.50000001, 2}, {"alarm", 2.50000001, 2}, {"alarm", -3.5, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " := " << c.value);
    EXPECT_TRUE(Set(c.name, c.value, self));
    EXPECT_EQ(Get(c.name, self), c.reads);
  }
  // The blend colour is stored as 32 bits and read unsigned.
  EXPECT_TRUE(Set("image_blend", -1, self));
  EXPECT_EQ(Get("image_blend", self), 4294967295.0);
  EXPECT_TRUE(Set("image_blend", 255.5, self));
  EXPECT_EQ(Get("image_blend", self), 256);
}

TEST_F(InstanceVarTest, AlarmIndexOutsideItsRangeSelectsAlarmZero) {
  EXPECT_TRUE(Set("alarm", 5, self, 12));
  EXPECT_EQ(self->GetAlarm(0), 5);
  EXPECT_EQ(Get("alarm", self, 20), 5);
  EXPECT_EQ(Get("alarm", self, -1), 5);
  EXPECT_TRUE(Set("alarm", 9, self, 11));
  EXPECT_EQ(self->GetAlarm(11), 9);
  EXPECT_EQ(Get("alarm", self, 11), 9);
  // Two indices (row 1, column 3) are outside the range too.
  EXPECT_EQ(Get("alarm", self, 32003), 5);
}

TEST_F(InstanceVarTest, DepthQueuesAnInstanceOnceAndOnlyWhenItChanges) {
  Run_ClearDeferredLists();
  EXPECT_TRUE(Set("depth", self->depth, self));
  EXPECT_EQ(Run_DepthChangeCount(), 0);
  EXPECT_TRUE(Set("depth", 5.25, self));
  EXPECT_TRUE(Set("depth", -7, self));
  EXPECT_EQ(Run_DepthChangeCount(), 1);
  EXPECT_EQ(Get("depth", self), -7);
  // The sorted order changes at the deferred step, not at the assignment.
  EXPECT_EQ(self->sortedDepth, 0.0f);
  Run_ProcessDeferred();
  EXPECT_EQ(self->sortedDepth, -7.0f);
  // An instance outside the room (library code's temporary one) changes depth without being queued.
  CInstance* temporary = Instance_CreateTemporary();
  EXPECT_TRUE(Set("depth", 3, temporary));
  EXPECT_EQ(temporary->depth, 3.0f);
  EXPECT_EQ(Run_DepthChangeCount(), 0);
  Instance_DestroyTemporary(temporary);
}

TEST_F(InstanceVarTest, ImageSingleFreezesAndRestartsTheAnimation) {
  self->image_index = 2;
  self->image_speed = 0.5f;
  EXPECT_EQ(Get("image_single", self), -1);
  EXPECT_TRUE(Set("image_single", 3, self));
  EXPECT_EQ(self->image_index, 3.0f);
  EXPECT_EQ(self->image_speed, 0.0f);
  EXPECT_EQ(Get("image_single", self), 3);
  EXPECT_TRUE(Set("image_single", -1, self));
  EXPECT_EQ(self->image_speed, 1.0f);
  EXPECT_EQ(self->image_index, 3.0f);
  EXPECT_EQ(Get("image_single", self), -1);
  // image_index is stored as given, without a wrap into the frame count.
  EXPECT_TRUE(Set("image_index", 57.5, self));
  EXPECT_EQ(Get("image_index", self), 57.5);
}

TEST_F(InstanceVarTest, SpriteSizeAndOffsetFollowTheScalesSign) {
  // Sprite 3: 32 x 24 with its origin at (5, 7).
  Sprite_SetSizeSource([](int32_t index, int32_t* w, int32_t* h) {
    if (index != 3) return false;
    *w = 32;
    *h = 24;
    return true;
  });
  SInstanceSpriteHooks sprites = Instance_SpriteHooks();
  sprites.info = [](int32_t index, SSpriteCollisionInfo* out) {
    if (index != 3) return false;
    *out = {1, 5, 7, 0, 0, 31, 23, false, false};
    return true;
  };
  Instance_SetSpriteHooks(&sprites);
  for (const char* name : {"sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset"})
    EXPECT_EQ(Get(name, self), 0) << name << " without a sprite";
  self->SetSpriteIndex(3);
  self->image_xscale = -2.0f;
  self->image_yscale = 0.5f;
  EXPECT_EQ(Get("sprite_width", self), -64);
  EXPECT_EQ(Get("sprite_height", self), 12);
  EXPECT_EQ(Get("sprite_xoffset", self), -10);
  EXPECT_EQ(Get("sprite_yoffset", self), 3.5);
  EXPECT_EQ(Get("image_number", self), 1);
}

TEST_F(InstanceVarTest, PathPositionsAreClampedAndStoredInSinglePrecision) {
  EXPECT_TRUE(Set("path_position", 1.7, self));
  EXPECT_EQ(Get("path_position", self), 1);
  EXPECT_TRUE(Set("path_position", -0.2, self));
  EXPECT_EQ(Get("path_position", self), 0);
  EXPECT_TRUE(Set("path_positionprevious", 0.1, self));
  EXPECT_EQ(Get("path_positionprevious", self), static_cast<double>(0.1f));
  EXPECT_TRUE(Set("path_scale", 2.5, self));
  EXPECT_EQ(Get("path_scale", self), 2.5);
  // Values beyond the single-precision range become infinities, never undefined conversions.
  EXPECT_TRUE(Set("friction", 1e300, self));
  EXPECT_EQ(Get("friction", self), INFINITY);
  EXPECT_TRUE(Set("friction", -1e300, self));
  EXPECT_EQ(Get("friction", self), -INFINITY);
}

TEST_F(InstanceVarTest, PositionAndMotionSettersGoThroughTheInstance) {
  EXPECT_TRUE(Set("x", 5, self));
  EXPECT_EQ(Get("x", self), 5);
  EXPECT_EQ(Get("y", self), 20);
  EXPECT_TRUE(Set("y", -3.5, self));
  EXPECT_EQ(Get("x", self), 5);
  EXPECT_EQ(Get("y", self), -3.5);
  EXPECT_TRUE(Set("hspeed", 3, self));
  EXPECT_EQ(Get("speed", self), 3);
  EXPECT_EQ(Get("direction", self), 0);
  EXPECT_TRUE(Set("speed", 2, self));
  EXPECT_EQ(Get("hspeed", self), 2);
  EXPECT_TRUE(Set("direction", 90, self));
  EXPECT_NEAR(Get("vspeed", self), -2, 1e-6);
  EXPECT_EQ(Get("id", self), self->id);
  EXPECT_EQ(Get("object_index", self), 0);
}

TEST_F(InstanceVarTest, BoundingBoxIsRecomputedAfterAMove) {
  self->SetSpriteIndex(0);  // 16 x 16 from the origin
  EXPECT_EQ(Get("bbox_left", self), 10);
  EXPECT_EQ(Get("bbox_right", self), 25);
  EXPECT_TRUE(Set("x", 100, self));
  EXPECT_EQ(Get("bbox_left", self), 100);
  EXPECT_EQ(Get("bbox_bottom", self), 35);
}

// Position stores in code: a move marks the box for recomputing (on every run of the code, the first
// and the decoded ones), a store of the same value leaves a clean box clean.
TEST_F(InstanceVarTest, PositionStoresInCodeMarkTheBoxOnlyWhenTheyMove) {
  self->SetSpriteIndex(0);  // 16 x 16 from the origin
  CCode* code = CCode::ConstructFromText("x += 40; y = y - 5;", false);
  CCode* same = CCode::ConstructFromText("x = x; y = y * 1;", false);
  ASSERT_TRUE(code->Compile("Object.thing.Step.0"));
  ASSERT_TRUE(same->Compile("Object.thing.Step.1"));
  SValue result{};
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(Get("bbox_left", self), 10 + 40 * (run - 1));  // the box is clean now
    EXPECT_TRUE(Code_Execute(self, self, code, &result));
    EXPECT_EQ(Get("bbox_left", self), 10 + 40 * run);
    EXPECT_EQ(Get("bbox_top", self), 20 - 5 * run);
    EXPECT_TRUE(Code_Execute(self, self, same, &result));
    EXPECT_FALSE(self->bboxDirty);
  }
  Value_Free(&result);
  delete code;
  delete same;
}

// Stores to the position and to plain float variables give the same fields, box state and result on
// both executors, from the same start, for numbers of every slot type and values that are no numbers.
TEST_F(InstanceVarTest, StoresToFloatVariablesAgreeBetweenExecutors) {
  const char* const sources[] = {
      "x = 0.1; y = -0.5; xstart = 1000000000000000000000000000000000000000; image_alpha = -xstart;",
      "x = 4294967296; y = 7; ystart = 2147483648.5; gravity = 3 > 2;",
      "x += 1; y -= 0.25; friction = x * 0.5; xprevious = y; timeline_speed = x / 3;",
      "x = 10; y = 20; image_speed = x; z = -0.5; path_scale = z * 0;",
      "z = -0.5; x = z * 0; y = 20;",
      "z = -0.5; x = 0; w = bbox_left; x = z * 0; y = 20;",
      // 340282356779733661637539395458142568448 (FLT_MAX and half its last place) and above give infinities.
      "x = 340282356779733661637539395458142568448; y = -340282356779733661637539395458142568447; z = x;",
      // With y not a number, an x store that leaves x as it is still marks the box.
      "z = 1000000000000000000000000000000000000000; z = z * z * z * z * z * z * z * z * z; y = z - z; "
      "w = bbox_left; x = 10;",
      // The scales and the angle mark the box only when they change, a NaN always.
      "image_angle += 30; image_xscale = 2; image_yscale = -0.5;",
      "w = bbox_left; image_angle = image_angle; image_xscale *= 1; image_yscale = 1; z = -0.5; "
      "image_angle = z * 0;",
      "z = 1000000000000000000000000000000000000000; z = z * z; w = bbox_left; image_xscale = z - z;",
      "w = bbox_left; image_angle = 45;",
  };
  // The floats as bits (a NaN and a negative zero count), the box's flag and the result.
  using Fields = std::vector<uint32_t>;
  auto runOn = [&](bool bytecode, const char* source, int runs) {
    Runner_Settings().runtimeCodeOnBytecode = bytecode ? 1 : 0;
    CCode* code = CCode::ConstructFromText(source, false);
    EXPECT_TRUE(code->Compile("Object.thing.Step.0"));
    SValue result{};
    bool ok = true;
    for (int run = 0; run < runs; ++run) {
      self->SetPosition(10, 20);
      self->xstart = self->ystart = self->image_alpha = self->gravity = self->friction = 2;
      self->xprevious = self->EditTrack().timeline_speed = self->image_speed = self->EditTrack().path_scale = 2;
      self->image_angle = 0;
      self->image_xscale = self->image_yscale = 1;
      Get("bbox_left", self);  // a clean box
      ok = Code_Execute(self, self, code, &result);
    }
    Value_Free(&result);
    delete code;
    Runner_Settings().runtimeCodeOnBytecode = 1;
    Fields fields;
    for (float f : {self->x, self->y, self->xstart, self->ystart, self->image_alpha, self->gravity, self->friction,
                    self->xprevious, self->Track().timeline_speed, self->image_speed, self->Track().path_scale,
                    self->image_angle, self->image_xscale, self->image_yscale}) {
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      fields.push_back(bits);
    }
    fields.push_back(self->bboxDirty);
    fields.push_back(ok);
    return fields;
  };
  self->SetSpriteIndex(0);
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    Fields tree = runOn(false, source, 1);
    for (int runs : {1, 2}) {
      Fields bytecode = runOn(true, source, runs);
      EXPECT_EQ(tree, bytecode) << runs;
    }
  }
}

TEST_F(InstanceVarTest, ReadOnlyVariablesAndMissingInstancesRefuse) {
  for (const char* name : {"object_index", "id", "bbox_left", "image_number", "sprite_width", "path_index"}) {
    SValue v = Real(42);
    EXPECT_FALSE(Variable_WriteInstance(self, Variable_FindBuiltIn(name), -1, &v)) << name;
  }
  EXPECT_EQ(self->path_index, -1);
  // Without an instance every instance getter and setter gives false and writes nothing.
  for (const char* name : {"x", "alarm", "depth", "visible", "sprite_width", "image_single", "bbox_top"}) {
    SValue out = Real(-99);
    EXPECT_FALSE(Read(name, nullptr, -1, &out)) << name;
    EXPECT_EQ(out.value.real, -99) << name;
    if (Entry(name)->setter) {
      EXPECT_FALSE(Set(name, 1, nullptr)) << name;
    }
  }
}

TEST_F(InstanceVarTest, RealVariablesTakeNumbersOfEveryWidthAndRefuseOtherKinds) {
  SValue n32{}, n64{}, nothing{};
  Value_SetInt32(&n32, 7);
  Value_SetInt64(&n64, -9);
  Value_SetUndefined(&nothing);
  EXPECT_TRUE(Set("x", n32, self));
  EXPECT_EQ(Get("x", self), 7);
  EXPECT_TRUE(Set("depth", n64, self));
  EXPECT_EQ(Get("depth", self), -9);
  // A string is never read as a number: the assignment is refused and the field kept.
  EXPECT_FALSE(SetText("x", "12", self));
  EXPECT_FALSE(SetText("visible", "1", self));
  EXPECT_FALSE(SetText("alarm", "3", self, 2));
  EXPECT_FALSE(Set("speed", nothing, self));
  EXPECT_EQ(Get("x", self), 7);
  EXPECT_EQ(self->GetAlarm(2), -1);
}

TEST_F(InstanceVarTest, CodeTextAssignsThroughTheTable) {
  const char* source = "x = 5; alarm[12] = 3; visible = -1; depth = 2.5; image_single = 4;";
  CCode* code = CCode::ConstructFromText(source, false);
  ASSERT_TRUE(code->Compile("Object.thing.Step.0"));
  SValue result{};
  EXPECT_TRUE(Code_Execute(self, self, code, &result));
  Value_Free(&result);
  delete code;
  EXPECT_EQ(self->x, 5.0f);
  EXPECT_EQ(self->GetAlarm(0), 3);
  EXPECT_TRUE(self->visible);
  EXPECT_EQ(self->depth, 2.5f);
  EXPECT_EQ(self->image_index, 4.0f);
  EXPECT_EQ(self->image_speed, 0.0f);
  // A refused assignment is an error of the code, and the variable keeps its value (on the tree
  // executor; the bytecode interpreter ends the program on it).
  Runner_Settings().runtimeCodeOnBytecode = 0;
  code = CCode::ConstructFromText("x = \"far\";", false);
  ASSERT_TRUE(code->Compile("Object.thing.Step.0"));
  EXPECT_FALSE(Code_Execute(self, self, code, &result));
  Runner_Settings().runtimeCodeOnBytecode = 1;
  Value_Free(&result);
  delete code;
  EXPECT_EQ(self->x, 5.0f);
}

// The path and time-line variables read in code: their defaults on instances that never wrote them, and
// the values written on instances marked destroyed (read before the sweep by their own code), also
// within a with over a wave that destroys each instance it visits; on both executors.
TEST_F(InstanceVarTest, PathAndTimeLineVariablesOfDestroyedInstancesReadUntilTheSweep) {
  struct Case {
    const char* source;
    double result;
  };
  const Case cases[] = {
      {"var a; a = instance_create(0, 0, thing); return a.path_scale * 100 + a.timeline_speed * 10 + "
       "a.path_position + a.path_endaction + a.timeline_position + a.path_speed + a.path_orientation;",
       110},
      {"var a, s; a = instance_create(0, 0, thing); a.path_speed = 4; a.timeline_speed = 3; "
       "with (a) { instance_destroy(); s = path_speed * 100 + timeline_speed * 10 + path_scale; } return s;",
       431},
      // Every live thing is visited (three new ones at least), each reading 1 + 1 after its destruction.
      {"var i, n, s; n = 0; s = 0; for (i = 0; i < 3; i += 1) instance_create(i * 5, 0, thing); "
       "with (thing) { path_orientation = x + 1; instance_destroy(); s += path_orientation - x + timeline_speed; "
       "n += 1; } return s / n * 100 + min(n, 3);",
       203},
  };
  for (int bytecode = 0; bytecode < 2; ++bytecode) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (bytecode ? "bytecode: " : "tree: ") << c.source);
      Runner_Settings().runtimeCodeOnBytecode = bytecode;
      CCode* code = CCode::ConstructFromText(c.source, false);
      ASSERT_TRUE(code->Compile("Object.thing.Step.0"));
      SValue result{};
      EXPECT_TRUE(Code_Execute(self, self, code, &result));
      EXPECT_EQ(result.value.real, c.result);
      Value_Free(&result);
      delete code;
    }
  }
  Runner_Settings().runtimeCodeOnBytecode = 1;
}

// Position reads in code run on the bytecode interpreter take the float of the instance each scope means
// at that moment: self, and inside a `with` the instance visited.
class TwoThingsTest : public BuiltInVarTest {
 protected:
  void SetUp() override {
    BuiltInVarTest::SetUp();
    game.objects.push_back(Obj("thing", {}));
    game.objects.push_back(Obj("two", {}));
    game.rooms.push_back(Room("r0", {At(0, 10, 20), At(1, 30, 40)}));
    ASSERT_TRUE(Start());
    first = First(0);
    second = First(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
  }
  CInstance* first = nullptr;
  CInstance* second = nullptr;
};

TEST_F(TwoThingsTest, FloatReadsFollowSelfAndWith) {
  char text[160];
  std::snprintf(text, sizeof text, "depth = x * 1000 + y; with (%d) image_angle = x * 1000 + y; image_alpha = x;", second->id);
  CCode* code = CCode::ConstructFromText(text, false);
  ASSERT_TRUE(code->Compile("Object.thing.Step.0"));
  SValue result{};
  for (int run = 0; run < 2; ++run) {  // decoded on the first run; the second runs the decoded form
    first->y = 20 + run;
    EXPECT_TRUE(Code_Execute(first, first, code, &result));
    EXPECT_EQ(first->depth, 10020.0f + run);
    EXPECT_EQ(second->image_angle, 30040.0f);
    EXPECT_EQ(first->image_alpha, 10.0f);
  }
  // Stores to other (-2) and inside a `with` reach the instance each scope means.
  CCode* stores = CCode::ConstructFromText("with (-2) { x += 1; image_alpha = 0.5; } (-2).y = y + 1;", false);
  ASSERT_TRUE(stores->Compile("Object.thing.Step.1"));
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(Code_Execute(first, second, stores, &result));
    EXPECT_EQ(second->x, 31.0f + run);
    EXPECT_EQ(second->y, first->y + 1);
    EXPECT_EQ(second->image_alpha, 0.5f);
    EXPECT_EQ(first->x, 10.0f);
  }
  delete stores;
  second->x = 30;
  second->y = 40;
  // The same code run for the other instance: its own position before, inside and after the `with`.
  second->x = 31;
  EXPECT_TRUE(Code_Execute(second, second, code, &result));
  EXPECT_EQ(second->depth, 31040.0f);
  EXPECT_EQ(second->image_angle, 31040.0f);
  EXPECT_EQ(second->image_alpha, 31.0f);
  Value_Free(&result);
  delete code;
}

}  // namespace
