// Skeleton sprites loaded from their files beside the game or kept in the data file, posed by frame number,
// drawn by the room (a picture of one animation at three times), tested for collisions, and driven by the
// built-ins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/Sprite/SkeletonAnimation_Class.h"
#include "engine/assets/Background/Background_Table.h"
#include "engine/code/Code_Function.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_Gui.h"
#include "engine/render/Graphics_API/Graphics_Matrix.h"
#include "engine/render/Graphics_API/Graphics_Primitives.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/render/Graphics_API/Image_Decode.h"
#include "engine/code/Code.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/assets/Sprite/Assets_DrawState.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/assets/RoomDraw/Assets_Room.h"
#include "engine/assets/RoomDraw/Assets_Services.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/core/VarStore/Variable_BuiltInTable.h"
#include "support/BuiltInCaller.h"
#include "support/GoldenImage.h"
#include "support/SaveAreaFixture.h"
#include "support/TestSupport.h"
#include "tools/DataFile/DataFileJson.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::Text;

constexpr int kW = 64, kH = 48;

// The walker's page: body red, head green, arm blue and hat yellow, one 8 x 8 quarter each.
void writePage(const std::string& path) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool right = x >= 8, lower = y >= 8;
      uint8_t r = (!right && !lower) || (right && lower) ? 255 : 0;
      uint8_t g = right ? 255 : 0;
      uint8_t b = !right && lower ? 255 : 0;
      rgba.insert(rgba.end(), {r, g, b, 255});
    }
  ASSERT_TRUE(Golden_WritePng(path, rgba, 16, 16));
}

class SkeletonSprite : public testing::Test {
 protected:
  void SetUp() override {
    folders.Enter();
    const char* source = std::getenv("KESTRUN_SOURCE");
    ASSERT_NE(source, nullptr);
    for (const char* f : {"walker.atlas", "walker.json"})
      std::filesystem::copy_file(std::string(source) + "/tests/builtins/skeleton/fixtures/" + f, folders.game + "/" + f);
    writePage(folders.game + "/walker.png");
    GR_Window_Create(kW, kH);
    ASSERT_TRUE(GR_D3D_Init(kW, kH, 0));
    Background_Init();
    Sprite_Init();
    Object_Init();
    InitGraphicFunctions();
    Variable_BuiltIn_Init();
    Room_SetLastInstanceId(100000);
    room = new CRoom();
    room->room_width = kW;
    room->room_height = kH;
    room->background_colour = 0x000000;
    Room_SetCurrent(0, room);
    builtintest::ResetErrors();
    walker = Sprite_Add("walker.json", 1, false, true, false, true, 0, 0);
    ASSERT_GE(walker, 0);
  }
  void TearDown() override {
    Room_SetCurrent(-1, nullptr);
    delete room;
    Sprite_Shutdown();
    Object_Free();
    Variable_ClearBuiltIns();
    DS_FreeAll();
    Code_Function_Clear();
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    GR_Window_Destroy();
    builtintest::ResetErrors();
    folders.Leave();
  }
  CInstance* walkerAt(float x, float y, float frame) {
    CInstance* inst = room->CreateInstance(x, y, Object_Add());
    inst->visible = true;
    inst->SetSpriteIndex(walker);
    inst->image_index = frame;
    return inst;
  }
  std::vector<uint32_t> screen() {
    GR_DrawSink_Flush();
    std::vector<uint32_t> px(static_cast<size_t>(kW) * kH, 0);
    TBitmap* b = GR_D3D_GrabScreenToBitmap(0, 0, kW, kH);
    EXPECT_TRUE(b && b->width == kW && b->height == kH);
    if (b && b->width == kW && b->height == kH)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) px[static_cast<size_t>(y) * kW + x] = b->pixels[y * (b->pitch / 4) + x];
    TBitmap_Free(b);
    return px;
  }
  static uint32_t at(const std::vector<uint32_t>& px, int x, int y) {
    return px[static_cast<size_t>(y) * kW + x] & 0xFFFFFF;
  }
  std::string golden(const char* name, const std::vector<uint32_t>& px) {
    std::vector<uint8_t> rgba;
    for (uint32_t p : px)
      rgba.insert(rgba.end(),
                  {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), 255});
    return Golden_Compare(name, rgba, kW, kH);
  }
  float armRotation(CSkeletonInstance* s) {
    return s->skeleton.bones[static_cast<size_t>(s->skeleton.FindBone("arm"))].rotation;
  }

  SaveAreaFolders folders;
  CRoom* room = nullptr;
  int32_t walker = -1;
};

TEST_F(SkeletonSprite, TheRoomDrawsOneAnimationAtThreeTimes) {
  const CSprite* s = Sprite_Get(walker);
  ASSERT_EQ(s->kind, 2);
  EXPECT_EQ(s->frameCount, kSpriteSkeletonFrames);
  walkerAt(12, 40, 0);   // arm level, green head
  walkerAt(32, 40, 22);  // arm nearly upright
  CInstance* late = walkerAt(52, 40, 35);  // arm on its way down, the hat, tinted red and fading
  EXPECT_EQ(late->GetImageNumber(), 45);  // 1.5 s at 30 frames a second
  Room_Draw();
  std::vector<uint32_t> px = screen();
  EXPECT_EQ(at(px, 10, 36), 0xFF0000u);  // body
  EXPECT_EQ(at(px, 20, 32), 0x0000FFu);  // level arm
  EXPECT_EQ(at(px, 12, 24), 0x00FF00u);  // head
  EXPECT_EQ(at(px, 40, 32), 0u);         // the raised arm left the level
  EXPECT_EQ(at(px, 32, 30), 0x0000FFu);  // and stands over the body
  uint32_t hat = at(px, 52, 24);
  EXPECT_GT(hat >> 16, 0x80u) << std::hex << hat;
  EXPECT_LT(hat >> 8 & 0xFF, 0x50u) << std::hex << hat;
  EXPECT_EQ(golden("skeleton_three_times", px), "");
}

TEST_F(SkeletonSprite, FramesStepTheStateOrApplyTheAnimationDirectly) {
  CSkeletonInstance* s = walkerAt(0, 0, 0)->GetSkeleton();
  ASSERT_NE(s, nullptr);
  // 45 frames: a step of 3 frames or more applies the animation at the frame's time and leaves the
  // state's clock; a smaller step advances the clock by the step.
  s->Pose(9, 0, 0, 1, 1, 0);
  EXPECT_NEAR(armRotation(s), 36, 0.01f);  // 9/45 x 1.5 s = 0.3 s of 90 degrees a 0.75 s
  s->Pose(10, 0, 0, 1, 1, 0);
  EXPECT_NEAR(armRotation(s), 4, 0.01f);  // the state's clock stood at 0: one frame on
  s->Pose(20, 0, 0, 1, 1, 0);
  EXPECT_NEAR(armRotation(s), 80, 0.01f);
  s->Pose(19, 0, 0, 1, 1, 0);  // one back: the clock goes back from one frame to none
  EXPECT_NEAR(armRotation(s), 0, 0.01f);
  // Mirrored: the flip and the root's scale and angle follow the pose.
  s->Pose(19, 5, 6, -2, 1, 30);
  EXPECT_TRUE(s->skeleton.flipX);
  EXPECT_FALSE(s->skeleton.flipY);
  EXPECT_FLOAT_EQ(s->skeleton.bones[0].scaleX, 2);
  EXPECT_FLOAT_EQ(s->skeleton.bones[0].rotation, 30);
  EXPECT_EQ(s->lastFrame, 19);
}

TEST_F(SkeletonSprite, TheAnimationUpdateEventComesOncePerChangedPose) {
  CInstance* inst = walkerAt(0, 0, 0);
  CObject* object = Object_Get(inst->object_index);
  ASSERT_NE(object, nullptr);
  // The event counts in the drawing colour.
  auto* event = new CEvent();
  event->code = CCode::ConstructFromText("draw_set_colour(draw_get_colour() + 1)", false);
  event->text = "";
  ASSERT_TRUE(event->code->Compile("Object.walker.Other.58"));
  *object->EventSlot(7, 58) = event;
  CSkeletonInstance* s = inst->GetSkeleton();
  GR_Draw_SetColour(0);
  s->Pose(3, 10, 10, 1, 1, 0);  // not while drawing: no event
  EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 0u);
  Room_SetDrawingInstance(inst);
  for (float xscale : {1.0f, -1.0f}) {
    GR_Draw_SetColour(0);
    s->Pose(5, 10, 10, xscale, 1, 0);
    s->Pose(5, 10, 10, xscale, 1, 0);
    EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 1u) << xscale;
  }
  // An event drawing its instance elsewhere poses it again without performing itself again.
  delete event->code;
  event->code = CCode::ConstructFromText(
      "draw_set_colour(draw_get_colour() + 1); draw_sprite_ext(sprite_index, draw_get_colour(), x, y, 1, 1, 0, 0, 1)",
      false);
  ASSERT_TRUE(event->code->Compile("Object.walker.Other.58"));
  GR_Draw_SetColour(10);
  Sprite_Get(walker)->Draw(8, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(builtintest::TakeError(), "");
  EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 11u);
  EXPECT_EQ(s->lastFrame, 11);  // last posed by the event's drawing
  // An event that takes the instance's sprite away frees the state it was called from.
  delete event->code;
  event->code = CCode::ConstructFromText("sprite_index = -1", false);
  ASSERT_TRUE(event->code->Compile("Object.walker.Other.58"));
  Sprite_Get(walker)->Draw(9, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(inst->sprite_index, -1);
  EXPECT_EQ(inst->Skeleton(), nullptr);
  Room_SetDrawingInstance(nullptr);
  GR_Draw_SetColour(0);
  EXPECT_EQ(builtintest::TakeError(), "");
}

TEST_F(SkeletonSprite, BoundingPolygonsGiveTheBoxAndTheCollisions) {
  CSkeletonInstance* s = walkerAt(32, 40, 0)->GetSkeleton();
  ASSERT_NE(s, nullptr);
  int32_t box[4];
  ASSERT_TRUE(s->GetBoundingBox(box, 0, 32, 40, 1, 1, 0));
  EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{28, 22, 36, 40}));
  SSkeletonPose pose{0, 32, 40, 1, 1, 0};
  EXPECT_TRUE(Skeleton_PointHit(s, pose, 30, 30));
  EXPECT_FALSE(Skeleton_PointHit(s, pose, 40, 30));
  EXPECT_TRUE(Skeleton_LineHit(s, pose, 0, 30, 64, 30));
  EXPECT_TRUE(Skeleton_RectangleHit(s, pose, 34, 30, 50, 45));
  EXPECT_FALSE(Skeleton_RectangleHit(s, pose, 40, 0, 60, 20));
  // Wholly inside a rectangle whose sides and diagonal it does not touch: still a collision.
  EXPECT_TRUE(Skeleton_RectangleHit(s, pose, 20, 0, 80, 45));
  EXPECT_TRUE(Skeleton_EllipseHit(s, pose, 20, 20, 40, 40));
  EXPECT_FALSE(Skeleton_EllipseHit(s, pose, 0, 0, 20, 20));
  // Without the hitbox attachment there is no box and nothing collides.
  s->SetAttachment("hitbox", nullptr);
  s->Pose(1, 32, 40, 1, 1, 0);
  EXPECT_FALSE(s->GetBoundingBox(box, 1, 32, 40, 1, 1, 0));
  EXPECT_FALSE(Skeleton_PointHit(s, pose, 30, 30));
}

TEST_F(SkeletonSprite, InstancesCollideThroughTheirSkeletons) {
  CInstance* a = walkerAt(32, 40, 0);
  CInstance* b = walkerAt(38, 40, 0);
  CInstance* far = walkerAt(60, 40, 0);
  const SInstanceBox& box = a->GetBoundingBox();
  EXPECT_EQ(std::vector<int32_t>({box.left, box.top, box.right, box.bottom}), (std::vector<int32_t>{28, 22, 36, 40}));
  EXPECT_TRUE(a->CollisionPoint(30, 30, true));
  EXPECT_FALSE(a->CollisionPoint(37, 30, true));
  EXPECT_TRUE(a->CollisionLine(20, 30, 40, 30, true));
  EXPECT_TRUE(a->CollisionInstance(b, true));  // the polygons overlap from x 34 to 36
  EXPECT_FALSE(a->CollisionInstance(far, true));
  // Turned a quarter: the hitbox lies along the x axis to the left of the position.
  a->image_angle = 90;
  a->MarkBoxDirty();
  EXPECT_TRUE(a->CollisionPoint(20, 38, true));
  EXPECT_FALSE(a->CollisionPoint(30, 30, true));
}

TEST_F(SkeletonSprite, BuiltInsSetAndReadAnimationsSkinsAttachmentsAndBones) {
  CInstance* self = walkerAt(0, 0, 7);
  EXPECT_EQ(Call("skeleton_animation_get", {}, self).text(), "wave");
  EXPECT_EQ(Call("skeleton_animation_set", {Text("no such")}, self).real(), 1);
  EXPECT_EQ(self->image_index, 0);
  EXPECT_EQ(Call("skeleton_animation_get", {}, self).text(), "wave");
  EXPECT_EQ(Call("skeleton_animation_set_ext", {Text("jump"), Real(1)}, self).real(), 1);
  EXPECT_EQ(Call("skeleton_animation_get_ext", {Real(1)}, self).text(), "jump");
  EXPECT_EQ(Call("skeleton_animation_get", {}, self).text(), "wave");
  EXPECT_EQ(Call("skeleton_animation_get_ext", {Real(5)}, self).text(), "");
  EXPECT_EQ(Call("skeleton_skin_get", {}, self).text(), "default");
  EXPECT_EQ(Call("skeleton_skin_set", {Text("capped")}, self).real(), 1);
  EXPECT_EQ(Call("skeleton_skin_get", {}, self).text(), "capped");
  EXPECT_EQ(Call("skeleton_attachment_get", {Text("head")}, self).text(), "head");
  EXPECT_EQ(Call("skeleton_attachment_set", {Text("head"), Real(99)}, self).real(), 1);  // no such sprite: cleared
  EXPECT_EQ(Call("skeleton_attachment_get", {Text("head")}, self).text(), "");
  EXPECT_EQ(Call("skeleton_attachment_set", {Text("head"), Text("hat")}, self).real(), 1);
  EXPECT_EQ(Call("skeleton_attachment_get", {Text("head")}, self).text(), "hat");
  EXPECT_EQ(Call("skeleton_attachment_get", {Text("tail")}, self).text(), "");
  // A sprite frame made into an attachment, found by its name.
  TBitmap* bitmap = TBitmap_Create(4, 4, 0xFFFFFFFFu);
  int32_t square = Sprite_AddEmpty();
  Sprite_CreateFromBitmap(square, bitmap, false, false, false, true, 0, 0, true);
  TBitmap_Free(bitmap);
  Call("skeleton_attachment_create",
       {Text("patch"), Real(square), Real(0), Real(1), Real(2), Real(1), Real(1), Real(0)}, self);
  Call("skeleton_attachment_set", {Text("arm"), Text("patch")}, self);
  EXPECT_EQ(Call("skeleton_attachment_get", {Text("arm")}, self).text(), "patch");
  // Bone maps.
  int32_t map = DS_MapCreate();
  Call("skeleton_bone_data_get", {Text("arm"), Real(map)}, self);
  SValue key = Text("parent");
  MapEntry* parent = DS_MapAt(map)->Find(&key);
  Value_Free(&key);
  ASSERT_NE(parent, nullptr);
  EXPECT_STREQ(parent->value.value.text, "body");
  int32_t change = DS_MapCreate();
  DS_MapAt(change)->AddKeyValue("angle", 45, nullptr);
  Call("skeleton_bone_state_set", {Text("arm"), Real(change)}, self);
  EXPECT_FLOAT_EQ(self->GetSkeleton()->skeleton.bones[2].rotation, 45);
  EXPECT_EQ(builtintest::TakeError(), "");
  // An instance without a skeleton.
  CInstance* plain = room->CreateInstance(0, 0, Object_Add());
  EXPECT_EQ(Call("skeleton_animation_set", {Text("wave")}, plain).real(), -1);
  EXPECT_EQ(Call("skeleton_animation_get", {}, plain).text(), "");
}

TEST_F(SkeletonSprite, BuiltInsReportTheirArgumentErrors) {
  CInstance* self = walkerAt(0, 0, 0);
  const struct {
    const char* name;
    std::vector<SValue> args;
    const char* message;
  } cases[] = {
      {"skeleton_animation_set", {}, "skeleton_animation_set: Illegal argument count"},
      {"skeleton_animation_set", {Real(1)}, "skeleton_animation_set: Illegal argument type"},
      {"skeleton_animation_set_ext", {Text("wave")}, "skeleton_animation_set: Illegal argument count"},
      {"skeleton_animation_set_ext", {Real(1), Real(1)}, "skeleton_animation_set_ext: Illegal argument type"},
      {"skeleton_animation_mix", {Text("a"), Text("b")}, "skeleton_animation_mix: Illegal argument count"},
      {"skeleton_skin_set", {Text("a"), Text("b")}, "skeleton_skin_set: Illegal argument count"},
      {"skeleton_skin_set", {Real(0)}, "skeleton_skin_set: Illegal argument type"},
      {"skeleton_attachment_set", {Text("head")}, "skeleton_attachment_set: Illegal argument count"},
      {"skeleton_attachment_set", {Real(0), Text("hat")}, "skeleton_attachment_set: Illegal argument type"},
      {"skeleton_attachment_create", {Text("x")}, "skeleton_attachment_create: Illegal argument count"},
      {"skeleton_collision_draw_set", {}, "skeleton_collision_draw_set: Illegal argument count"},
      {"skeleton_collision_draw_set", {Text("on")}, "skeleton_collision_draw_set: Illegal argument type"},
      {"skeleton_bone_data_get", {Text("arm")}, "skeleton_bone_data_get: Illegal argument count"},
      {"skeleton_bone_state_get", {Text("arm")}, "skeleton_bone_data_get: Illegal argument count"},
      {"skeleton_bone_data_set", {Text("arm")}, "skeleton_bone_data_set: Illegal argument count"},
      {"skeleton_bone_state_set", {Text("arm")}, "skeleton_bone_data_set: Illegal argument count"},
      {"draw_skeleton", {Real(0)}, "draw_skeleton: Illegal argument count"},
      {"draw_skeleton_collision", {Real(0)}, "draw_skeleton_collision: Illegal argument count"},
  };
  for (const auto& c : cases) {
    std::vector<SValue> args;
    for (const SValue& a : c.args) {
      SValue copy{};
      Value_Copy(&copy, &a);
      args.push_back(copy);
    }
    Call(c.name, args, self);
    EXPECT_NE(builtintest::TakeError().find(c.message), std::string::npos) << c.name;
  }
  for (const auto& c : cases)
    for (const SValue& a : c.args) Value_Free(const_cast<SValue*>(&a));
}

TEST_F(SkeletonSprite, DrawBuiltInsPoseTheNamedAnimationAndSkin) {
  Room_Draw();
  SMatrix ortho;
  Matrix_BuildOrtho(&ortho, kW, -kH, 1, 32000);
  GR_D3D_SetMatrix(GR_MATRIX_PROJECTION, ortho);
  Room_SetGUIProjection();
  GR_Draw_SetDepth(0);
  GR_Draw_Clear(0);
  // The capped skin in the jump's second half (frame 10 of 15): the body 6 up, a yellow hat 8 x 4 for a head.
  Call("draw_skeleton", {Real(walker), Text("jump"), Text("capped"), Real(10), Real(12), Real(40), Real(1), Real(1),
                         Real(0), Real(0xFFFFFF), Real(1)});
  // Unknown names: the first animation and the default skin; the lines take the drawing colour, not the
  // colour given.
  GR_Draw_SetColour(0x00FF00);
  Call("draw_skeleton_collision", {Real(walker), Text("nothing"), Real(0), Real(44), Real(40), Real(1), Real(1),
                                   Real(0), Real(0x0000FF)});
  std::vector<uint32_t> px = screen();
  EXPECT_EQ(at(px, 12, 31), 0xFF0000u);  // body moved up 6
  EXPECT_EQ(at(px, 12, 38), 0u);
  EXPECT_EQ(at(px, 12, 19), 0xFFFF00u);  // hat
  EXPECT_EQ(at(px, 40, 30), 0x00FF00u);  // left side of the bounding polygon
  EXPECT_EQ(at(px, 44, 30), 0u);          // no attachments
  EXPECT_EQ(builtintest::TakeError(), "");
}

TEST_F(SkeletonSprite, AnInstancesSkeletonOutlivesItsDeletedSprite) {
  CInstance* inst = walkerAt(32, 40, 0);
  CSkeletonInstance* s = inst->GetSkeleton();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(Sprite_Delete(walker));
  s->Pose(30, 32, 40, 1, 1, 0);
  EXPECT_TRUE(Skeleton_PointHit(s, {30, 32, 40, 1, 1, 0}, 30, 30));
  CInstance copy(0, 0, 0, 0, false);
  copy.CopyFrom(inst, false);
  ASSERT_NE(copy.Skeleton(), nullptr);
  EXPECT_EQ(copy.Skeleton()->lastFrame, 30);
}

TEST_F(SkeletonSprite, AJsonPathThatIsNoSkeletonIsReadAsAnImage) {
  writePage(folders.game + "/picture.json");
  int32_t s = Sprite_Add("picture.json", 1, false, true, false, true, 0, 0);
  ASSERT_GE(s, 0);
  EXPECT_EQ(Sprite_Get(s)->kind, 0);
  EXPECT_EQ(Sprite_Get(s)->width, 16);
}

// A sprite record of the data file keeps the skeleton's texts scrambled; it loads whole, and a block that
// runs past the record or a damaged text leaves a skeleton sprite without data.
TEST_F(SkeletonSprite, ARecordOfTheDataFileKeepsItsSkeleton) {
  auto fileText = [&](const char* name) {
    std::ifstream in(folders.game + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  GameDescription game;
  game.sprites = {SpriteDesc{}};
  SpriteDesc& d = *game.sprites[0];
  d.name = "spr_stored";
  d.skeletonJson = fileText("walker.json");
  d.skeletonAtlas = fileText("walker.atlas");
  std::string page = fileText("walker.png");
  d.skeletonPage.assign(page.begin(), page.end());
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(DataFile_Write(game, &bytes, &error)) << error;
  size_t sprt = 8;
  for (uint32_t size = 0; std::memcmp(&bytes[sprt], "SPRT", 4) != 0; sprt += 8 + size) std::memcpy(&size, &bytes[sprt + 4], 4);
  uint32_t record = 0;
  std::memcpy(&record, &bytes[sprt + 12], 4);
  const struct {
    const char* what;
    size_t at;        // from the record's start; 0: nothing changed
    uint32_t value;
    bool loads;
  } cases[] = {
      {"intact", 0, 0, true},
      {"the JSON text runs past the record", 72, 0x7FFFFFF0u, false},
      {"the page image runs past the record", 80, static_cast<uint32_t>(bytes.size()), false},
      {"a damaged JSON text", 92, 0x20, false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> copy = bytes;
    if (c.at) std::memcpy(&copy[record + c.at], &c.value, c.at == 92 ? 1 : 4);
    CSprite sprite;
    ASSERT_TRUE(sprite.LoadFromData(&copy[record], copy.size() - record)) << c.what;
    EXPECT_EQ(sprite.kind, 2) << c.what;
    EXPECT_EQ(sprite.frameCount, kSpriteSkeletonFrames) << c.what;
    EXPECT_EQ(sprite.skeleton != nullptr, c.loads) << c.what;
    if (!sprite.skeleton) continue;
    EXPECT_TRUE(sprite.skeleton->IsValid());
    EXPECT_EQ(std::memcmp(&copy[record], &bytes[record], copy.size() - record), 0) << "the data keeps its bytes";
    const SkeletonKit::AtlasPage& p = *sprite.skeleton->atlas->Pages().front();
    EXPECT_GE(p.texture, 0);
    EXPECT_EQ(p.width, 16);
    EXPECT_EQ(p.height, 16);
  }
}

// A game written by the data file writer in the older format: its script's text is kept as a scrambled
// stream, its skeleton sprite as scrambled texts with the page image. The runner shows the script's text,
// runs it, and draws the stored skeleton beside the same skeleton loaded from its files: the two halves of
// the picture are the same.
TEST(SkeletonDataFile, TheStoredSkeletonDrawsAsItsFilesAndTheStreamScriptReads) {
  const char* runner = std::getenv("RUNNER");
  const char* source = std::getenv("KESTRUN_SOURCE");
  if (!runner || !source) GTEST_SKIP() << "RUNNER or KESTRUN_SOURCE not set";
  TempDir dir;
  for (const char* f : {"walker.atlas", "walker.json"})
    std::filesystem::copy_file(std::string(source) + "/tests/builtins/skeleton/fixtures/" + f, dir.file(f));
  writePage(dir.file("walker.png"));
  // Code inside the JSON text below: its quotes are escaped.
  const std::string draw =
      "global.frame += 1; draw_clear(c_black);"
      "draw_skeleton(spr_stored, scr_animation(), \\\"capped\\\", 22, 32, 40, 1, 1, 0, c_white, 1);"
      "draw_skeleton(global.loaded, scr_animation(), \\\"capped\\\", 22, 96, 40, 1, 1, 0, c_white, 1);"
      "if (global.frame == 2) { screen_save(\\\"shot.png\\\"); game_end(); }";
  const std::string description = R"({
    "header": {"tag": "GEN7", "windowWidth": 128, "windowHeight": 48},
    "sprites": [{"name": "spr_stored", "skeleton": "walker.json"}],
    "scripts": [{"name": "scr_animation", "code": "return \"wave\"; // the older form"}],
    "objects": [{"name": "obj_show", "events": [
      {"type": "create", "code": "global.frame = 0; show_debug_message(\"OUT:\" + script_get_text(scr_animation)); )"
      R"(global.loaded = sprite_add(\"walker.json\", 1, false, false, 0, 0); show_debug_message(\"OUT:\" + scr_animation());"},
      {"type": "draw", "code": ")" + draw + R"("}]}],
    "rooms": [{"name": "rm_show", "width": 128, "height": 48, "colour": 0, "instances": [{"object": "obj_show"}]}]
  })";
  GameDescription game;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(DataFileJson_Parse(description, dir.path(), &game, &error)) << error;
  ASSERT_TRUE(DataFile_Write(game, &bytes, &error)) << error;
  std::string written(bytes.begin(), bytes.end());
  EXPECT_EQ(written.find("the older form"), std::string::npos) << "the script's text is kept scrambled";
  EXPECT_EQ(written.find("\"bones\""), std::string::npos) << "the skeleton's texts are kept scrambled";
  std::ofstream(dir.file("game.win"), std::ios::binary).write(written.data(), static_cast<std::streamsize>(written.size()));
  setenv("XDG_DATA_HOME", dir.file("xdg").c_str(), 1);
  // The sanitizer's stack walk on allocation can deadlock against the software GL compiler registering its
  // frames; the child records no allocation stacks.
  std::string oldAsan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (oldAsan + (oldAsan.empty() ? "" : ":") + "malloc_context_size=0").c_str(), 1);
  ProcessResult run = RunProgram(runner, {"-game", dir.file("game.win"), "-noaudio"}, dir.path());
  setenv("ASAN_OPTIONS", oldAsan.c_str(), 1);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("OUT:return \"wave\"; // the older form\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("OUT:wave\n"), std::string::npos) << run.out;

  std::string shot;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.path().filename() == "shot.png") shot = e.path().string();
  ASSERT_FALSE(shot.empty()) << run.out;
  std::ifstream in(shot, std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int32_t w = 0, h = 0;
  const uint32_t* px = PNG_Load(png.data(), png.size(), &w, &h);
  ASSERT_TRUE(px && w == 128 && h == 48);
  int lit = 0, differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 64; ++x) {
      uint32_t stored = px[y * w + x] & 0xFFFFFF, loaded = px[y * w + x + 64] & 0xFFFFFF;
      lit += stored != 0;
      differ += stored != loaded;
    }
  EXPECT_EQ(px[36 * w + 30] & 0xFFFFFF, 0xFF0000u) << "the body";
  PNG_Free();
  EXPECT_GT(lit, 100) << "the stored skeleton draws";
  EXPECT_EQ(differ, 0);
}

}  // namespace
