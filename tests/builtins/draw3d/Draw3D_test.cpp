// Three-dimensional drawing over the recording device: long primitives split without losing a
// triangle, shape sizes and steps, vertex colours, texture-page coordinates, lights and their errors,
// the switches, and the 3-D family's registration.
#include "Draw3DFixture.h"

namespace {

using namespace builtintest;
using draw3dtest::Draw3D;
using draw3dtest::Recorder;

constexpr STextureRef kNoTexture{ETextureRef::None, -1, nullptr};

using Drawing3D = Draw3D;

// A piece holds at most 1000 vertices. A list is cut at a multiple of three, so 1002 gives 999 and
// 3. The connected kinds repeat vertices in the next piece: a strip of 1500 leaves 500 plus 2
// repeated, a fan of 1200 leaves 200 plus 2, and a line strip of 1001 leaves 1 plus 1.
TEST_F(Drawing3D, LongPrimitivesAreSplitWithoutBreakingTheShape) {
  struct Case {
    int32_t kind, vertices;
    std::vector<uint32_t> drawnCounts;  // vertices of each draw
  };
  const std::vector<Case> cases = {
      {4, 1002, {999, 3}},          // a list: the 1000th vertex starts the next piece
      {5, 1500, {1000, 502}},       // a strip: the last two vertices repeat (even count)
      {6, 1200, {1000, 202}},       // a fan: its centre and last vertex carry over
      {3, 1001, {1000, 2}},         // a line strip: the last vertex carries over
  };
  // Otherwise the batch could merge neighbouring pieces into one draw and hide where the split
  // fell.
  GR_Batch_SetFlushEveryRequest(true);  // every hand-over becomes its own draw
  for (const Case& c : cases) {
    Recorder()->ClearCalls();
    GR_3D_PrimitiveBegin(c.kind, kNoTexture);
    // Each vertex carries its own index as x, so the checks below can tell which vertices were
    // repeated.
    for (int32_t i = 0; i < c.vertices; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
    GR_3D_PrimitiveEnd();
    std::vector<GfxCall> d = draws();
    ASSERT_EQ(d.size(), c.drawnCounts.size()) << c.kind;
    for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(Gfx_VertexCount(d[i].a, d[i].c), c.drawnCounts[i]) << c.kind;
    // This is the second piece of the current case, which relies on ClearCalls having dropped the
    // captures of the cases before.
    std::vector<SVertexLit> second = litVertices(1);
    // The strip goes on from 998 and 999, the last two of the first piece, so the triangle joining
    // them to 1000 is not lost.
    if (c.kind == 5) {
      EXPECT_EQ(second[0].x, 998.0f);
      EXPECT_EQ(second[1].x, 999.0f);
      EXPECT_EQ(second[2].x, 1000.0f);
    }
    if (c.kind == 6) {
      EXPECT_EQ(second[0].x, 0.0f) << "the centre";
      EXPECT_EQ(second[1].x, 999.0f);
    }
  }
  GR_Batch_SetFlushEveryRequest(false);
  // An odd piece of a strip repeats its second-last vertex to keep the winding.
  Recorder()->ClearCalls();
  GR_3D_PrimitiveBegin(5, kNoTexture);
  for (int32_t i = 0; i < 1001; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
  // With 1001 vertices held, carrying over just 999 and 1000 would make the next triangle the
  // first of its piece, where it had an odd place before, and so turn it over. The doubled 999
  // adds an empty triangle that restores the order. The primitive is left open so that the carried
  // vertices can be read.
  GR_3D_FlushFull();
  ASSERT_EQ(GR_3D_VertexCount(), 3);
  EXPECT_EQ(GR_3D_Vertices()[0].x, 999.0f);
  EXPECT_EQ(GR_3D_Vertices()[1].x, 999.0f);
  EXPECT_EQ(GR_3D_Vertices()[2].x, 1000.0f);
}

TEST_F(Drawing3D, ShapeSizesAndTheRepeatState) {
  // Repeat starts switched off, so a shape that turns it on while drawing and does not put it back
  // is caught below.
  GR_Texture_SetRepeat(false);
  struct Case {
    const char* name;
    std::vector<double> args;
    // The vertices of each draw in order; an empty list means the call must draw nothing.
    std::vector<uint32_t> drawnCounts;
  };
  // The last number of the round shapes is the step count. With 3 steps a closed cylinder has two
  // cap fans of 3 + 2 = 5 and a side strip of 2 * (3 + 1) = 8. A count of 2 is raised to 3, and
  // 500 is cut to 128, giving 258 and 130. An ellipsoid of 24 steps has 12 strips of 2 * 25 = 50.
  // A wall whose ends meet draws nothing.
  const std::vector<Case> cases = {
      {"d3d_draw_cylinder", {0, 0, 0, 10, 10, 10, -1, 1, 1, 1, 3}, {5, 8, 5}},
      {"d3d_draw_cylinder", {0, 0, 0, 10, 10, 10, -1, 1, 1, 0, 2}, {8}},
      {"d3d_draw_cone", {0, 0, 0, 10, 10, 10, -1, 1, 1, 1, 500}, {258, 130}},
      {"d3d_draw_ellipsoid", {0, 0, 0, 10, 10, 10, -1, 1, 1, 3}, {8, 8}},
      {"d3d_draw_ellipsoid", {0, 0, 0, 10, 10, 10, -1, 1, 1, 24}, std::vector<uint32_t>(12, 50)},
      {"d3d_draw_block", {0, 0, 0, 10, 10, 10, -1, 2, 1}, {36}},
      {"d3d_draw_wall", {0, 0, 0, 10, 0, 10, -1, 1, 1}, {4}},
      {"d3d_draw_wall", {5, 5, 0, 5, 5, 10, -1, 1, 1}, {}},
      {"d3d_draw_floor", {0, 0, 0, 10, 10, 5, -1, 1, 1}, {4}},
  };
  for (const Case& c : cases) {
    Recorder()->ClearCalls();
    Call(c.name, RealArgs(c.args));
    std::vector<GfxCall> d = draws();
    ASSERT_EQ(d.size(), c.drawnCounts.size()) << c.name;
    for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(Gfx_VertexCount(d[i].a, d[i].c), c.drawnCounts[i]) << c.name;
    EXPECT_FALSE(GR_Texture_GetRepeat()) << c.name << " restores the repeat state";
  }
  Recorder()->ClearCalls();
  Call("d3d_draw_block", RealArgs({0, 0, 0, 10, 20, 30, -1, 2, 3}));
  draws();
  std::vector<SVertexLit> block = litVertices(0);
  ASSERT_EQ(block.size(), 36u);
  // The repeat counts 2 and 3 from the call arrive as the texture coordinates of this corner.
  EXPECT_EQ(block[2].u, 2.0f);
  EXPECT_EQ(block[2].v, 3.0f);
  EXPECT_EQ(block[0].nz, -1.0f);
  // A block is one list with six vertices per face, so index 18 is the first vertex of the fourth
  // face.
  EXPECT_EQ(block[18].x, 10.0f) << "the x = x2 face";
  EXPECT_EQ(block[18].y, 20.0f);
  EXPECT_EQ(block[18].nx, 1.0f);
  // The wall's normal points to the right of its direction.
  Recorder()->ClearCalls();
  Call("d3d_draw_wall", RealArgs({0, 0, 0, 10, 0, 10, -1, 1, 1}));
  draws();
  EXPECT_EQ(litVertices(0)[0].ny, -1.0f);
}

// The lowest bit of a vertex's red byte tells the two sorts apart: cleared, the vertex follows the
// draw colour; set, it has its own. Keeping the mark costs at most one step of red.
TEST_F(Drawing3D, VertexColoursTellDrawColourFromOwnColours) {
  GR_Draw_SetColour(0xFF0000FFu);  // script red, alpha byte on top
  GR_3D_PrimitiveBegin(1, kNoTexture);
  Call("d3d_vertex", RealArgs({1, 2, 3}));
  Call("d3d_vertex_colour", RealArgs({1, 2, 3, 254, 0.5}));
  Call("d3d_vertex_normal_texture_colour", RealArgs({1, 2, 3, 0, 0, 1, 0.5, 0.25, 0xFF0000, 1}));
  ASSERT_EQ(GR_3D_VertexCount(), 3);
  const SVertexLit* v = GR_3D_Vertices();
  EXPECT_EQ(v[0].colour, GR_Draw_GetColourARGB() & ~0x10000u);
  // Red 254 (0xFE) becomes 0xFF because the mark is set, and alpha 0.5 gives 127.5, cut to 0x7F.
  EXPECT_EQ(v[1].colour, 0x7FFF0000u);
  // Script colours hold red in the low byte, so 0xFF0000 is blue. The red byte of 0x01 is the mark
  // alone.
  EXPECT_EQ(v[2].colour, 0xFF0100FFu);
  EXPECT_EQ(v[2].u, 0.5f);
  EXPECT_EQ(v[2].nz, 1.0f);
  // A second end sends the same vertices again.
  Call("d3d_primitive_end", {});
  Call("d3d_primitive_end", {});
  EXPECT_EQ(draws().size(), 1u) << "two point lists merge into one draw";
  // Ending does not discard the vertices, so the three points go out twice.
  EXPECT_EQ(Recorder()->VerticesDrawn(), 6u);
}

TEST_F(Drawing3D, PageEntriesMapCoordinatesIntoTheirRectangle) {
  std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFFu);
  int32_t page = GR_Texture_CreateFromPixels(64, 32, pixels.data(), pixels.size() * 4);
  ASSERT_GE(page, 0);
  TPageEntry entry{};
  entry.sourceX = 16, entry.sourceY = 8, entry.targetWidth = 32, entry.targetHeight = 16;
  entry.texturePage = static_cast<int16_t>(page);
  // The reference holds the entry's address, so the entry must outlive the primitive.
  GR_3D_PrimitiveBegin(1, STextureRef{ETextureRef::PageEntry, page, &entry});
  GR_3D_VertexTexture(0, 0, 0, 0, 0);
  GR_3D_VertexTexture(0, 0, 0, 1, 1);
  GR_3D_VertexTexture(0, 0, 0, 2, 1);
  const SVertexLit* v = GR_3D_Vertices();
  // The 32 by 16 rectangle starts at (16, 8) on a 64 by 32 page. Coordinate 0 maps to 16 / 64 =
  // 0.25 and 8 / 32 = 0.25, and 1 maps to 48 / 64 = 0.75 and 24 / 32 = 0.75. Nothing is clamped,
  // so 2 maps to 80 / 64 = 1.25.
  EXPECT_FLOAT_EQ(v[0].u, 0.25f);
  EXPECT_FLOAT_EQ(v[0].v, 0.25f);
  EXPECT_FLOAT_EQ(v[1].u, 0.75f);
  EXPECT_FLOAT_EQ(v[1].v, 0.75f);
  EXPECT_FLOAT_EQ(v[2].u, 1.25f) << "repeats reach into the neighbours";
}

// Each light call is checked in two places, the device's own state and the mirror, because the two
// hold some values in different forms.
TEST_F(Drawing3D, LightsReachTheDeviceAndTheMirror) {
  GraphicsDevice* d = GR_D3D_GetDevice();
  EXPECT_EQ(Call("d3d_light_define_point", RealArgs({2, 1, 2, 3, 0, 0x00FF00})).real(), -1);
  GfxLight light;
  ASSERT_TRUE(d->GetLight(2, &light));
  EXPECT_EQ(light.type, GfxLightType::Point);
  EXPECT_EQ(light.attenuation0, 1.0f);
  EXPECT_EQ(light.attenuation1, 0.0f) << "range 0";
  EXPECT_EQ(light.diffuse.g, 1.0f);
  Call("d3d_light_define_point", RealArgs({2, 1, 2, 3, 50, 0x00FF00}));
  d->GetLight(2, &light);
  // The linear attenuation is 1 / range, so 50 gives 0.02. The range of 0 above gives 0 rather
  // than a division by zero.
  EXPECT_FLOAT_EQ(light.attenuation1, 0.02f);
  // The index is cut to a whole number, so 7.9 means light 7, and the direction (0, 0, -2) is
  // brought to length 1.
  Call("d3d_light_define_direction", RealArgs({7.9, 0, 0, -2, 0x0000FF}));
  d->GetLight(7, &light);
  EXPECT_EQ(light.type, GfxLightType::Directional);
  EXPECT_EQ(light.direction[2], -1.0f);
  EXPECT_EQ(light.diffuse.r, 1.0f);
  EXPECT_EQ(light.diffuse.a, 0.0f);
  const S3DLightMirror& m = GR_3D_GetLightMirror();
  // The mirror keeps the direction with the opposite sign, and a colour alpha of 1 where the
  // device has 0.
  EXPECT_EQ(m.direction[7][2], 1.0f);
  EXPECT_EQ(m.colour[7][3], 1.0f);
  Call("d3d_light_enable", RealArgs({7.9, 1}));
  EXPECT_TRUE(d->GetLightEnable(7));
  EXPECT_EQ(m.enabled[7], 1.0f);
  EXPECT_EQ(TakeError(), "");
  // Index 8 is the first one past the end. The error is reported without being fatal, and the call
  // still returns -1.
  for (const char* name : {"d3d_light_enable", "d3d_light_define_direction", "d3d_light_define_point"}) {
    EXPECT_EQ(Call(name, RealArgs({8, 0, 0, 0, 0, 0})).real(), -1);
    std::string shown = TakeError();
    EXPECT_NE(shown.find("Light index out of range - must be between 0 and 7 (inclusive)"), std::string::npos);
    EXPECT_EQ(shown.find("FATAL"), std::string::npos);
  }
  Call("d3d_light_define_ambient", RealArgs({0x102030}));
  // The device takes the colour with red and blue exchanged, while the mirror keeps the script's
  // order.
  EXPECT_EQ(d->GetRenderState(GfxRS::Ambient), 0x302010u);
  EXPECT_EQ(d->GetMaterial().ambient.r, 1.0f);
  EXPECT_EQ(m.ambient, 0x102030);
}

TEST_F(Drawing3D, SwitchesAndAlphaBlending) {
  EXPECT_EQ(Call("d3d_start", {}).real(), 1);
  EXPECT_TRUE(GR_D3D_Get3DMode());
  // A real of 0.5 already counts as true.
  Call("d3d_set_lighting", RealArgs({0.5}));
  EXPECT_TRUE(GR_3D_GetLightMirror().lighting);
  Call("d3d_set_fog", RealArgs({1, 0xFF, 10.7, 100000.9}));
  EXPECT_TRUE(GR_D3D_GetFogEnabled());
  EXPECT_EQ(Call("d3d_end", {}).real(), 1);
  EXPECT_FALSE(GR_D3D_Get3DMode());
  EXPECT_EQ(Call("draw_enable_alphablend", RealArgs({0})).real(), 0);
  EXPECT_EQ(GR_StateCache().GetRenderState(12), 0);
  Call("draw_enable_alphablend", {Text("yes")});
  EXPECT_NE(TakeError().find("Illegal argument type: true/false expected"), std::string::npos);
  Call("Tobrin_EnableAlphaBlend", {});
  EXPECT_NE(TakeError().find("Illegal argument count"), std::string::npos);
  // Both refused calls must leave the state as the accepted one set it.
  EXPECT_EQ(GR_StateCache().GetRenderState(12), 0);
  EXPECT_EQ(Call("draw_texture_flush", {}).real(), 0);
}

TEST_F(Drawing3D, TheFamilyIsRegisteredInItsOrder) {
  const char* order[] = {"d3d_start", "d3d_set_zwriteenable", "d3d_primitive_begin", "d3d_vertex_normal_texture_colour",
                         "d3d_draw_floor", "d3d_set_projection", "frustum_test_sphere", "d3d_light_define_ambient",
                         "d3d_light_enable", "d3d_model_create", "d3d_model_floor", "Tobrin_EnableAlphaBlend",
                         "draw_texture_flush"};
  // Starting at -1 also catches a missing name, since IndexOf returns -1 for one. Only the order
  // is checked; other built-ins may lie between those listed.
  int32_t last = -1;
  for (const char* name : order) {
    int32_t index = IndexOf(name);
    EXPECT_GT(index, last) << name;
    last = index;
  }
  EXPECT_EQ(Find("d3d_draw_cylinder")->argc, 11);
  EXPECT_EQ(IndexOf("d3d_model_vertex_normal_colour"), -1);
}

}  // namespace
