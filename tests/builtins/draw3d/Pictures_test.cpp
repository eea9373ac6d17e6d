// Pictures on the headless OpenGL device, compared with reviewed golden images: a lit and fogged scene
// of the shapes, a vertex buffer in each primitive kind, and a model loaded from its text form.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "Draw3DFixture.h"

namespace {

using namespace builtintest;
using draw3dtest::Draw3DPicture;

constexpr STextureRef kNoTexture{ETextureRef::None, -1, nullptr};

class Pictures3D : public Draw3DPicture {
 protected:
  // A perspective camera looking at the origin from (x, y, z), z up, depth on and cleared.
  void camera(float x, float y, float z) {
    GR_D3D_Set3DMode(true);
    GR_D3D_SetHidden(true);
    GR_D3D_SetProjectionExt(x, y, z, 0, 0, 0, 0, 0, 1, 60, static_cast<float>(kW) / kH, 1, 400);
    Graphics::Clear(0x000000, 1.0f, 0, 3);
  }
};

TEST_F(Pictures3D, ALitFoggedSceneOfTheShapes) {
  camera(45, 35, 35);
  Call("d3d_light_define_ambient", RealArgs({0x404040}));
  Call("d3d_light_define_direction", RealArgs({0, -1, -0.5, -1, 0xFFFFFF}));
  Call("d3d_light_enable", RealArgs({0, 1}));
  Call("d3d_set_lighting", RealArgs({1}));
  Call("d3d_set_fog", RealArgs({1, 0x804020, 50, 110}));
  GR_Draw_SetColour(0xC0C0C0);
  GR_3D_DrawFloor(-40, -40, 0, 40, 40, 0, kNoTexture, 1, 1);
  GR_Draw_SetColour(0x0000FF);
  GR_3D_DrawBlock(-20, -20, 0, -5, -5, 15, kNoTexture, 1, 1);
  GR_Draw_SetColour(0x00FF00);
  GR_3D_DrawCylinder(5, -20, 0, 20, -5, 15, kNoTexture, 1, 1, true, 16);
  GR_Draw_SetColour(0xFF0000);
  GR_3D_DrawCone(5, 5, 0, 20, 20, 18, kNoTexture, 1, 1, true, 16);
  GR_Draw_SetColour(0x00FFFF);
  GR_3D_DrawEllipsoid(-20, 5, 0, -5, 20, 15, kNoTexture, 1, 1, 16);
  GR_Draw_SetColour(0xFF00FF);
  GR_3D_DrawWall(-40, 40, 0, 40, 40, 10, kNoTexture, 1, 1);
  EXPECT_EQ(golden("draw3d_lit_fogged_scene"), "");
}

TEST_F(Pictures3D, AVertexBufferInEachPrimitiveKind) {
  Graphics::Clear(0x000000, 1.0f, 0, 1);
  Call("vertex_format_begin", {});
  Call("vertex_format_add_position", {});
  Call("vertex_format_add_colour", {});
  int32_t format = static_cast<int32_t>(Call("vertex_format_end", {}).real());
  // Six vertices of a zigzag in a 12 x 10 cell; kind k is drawn in column k - 1.
  const double zig[6][2] = {{0, 0}, {0, 10}, {6, 0}, {6, 10}, {12, 0}, {12, 10}};
  const double colours[6] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFFFF};
  for (int kind = 1; kind <= 5; ++kind) {
    double buffer = Call("vertex_create_buffer", {}).real();
    Call("vertex_begin", RealArgs({buffer, double(format)}));
    for (int i = 0; i < 6; ++i) {
      Call("vertex_position", RealArgs({buffer, 2 + (kind - 1) * 12.5 + zig[i][0], 6 + zig[i][1] + (kind % 2) * 20}));
      Call("vertex_colour", RealArgs({buffer, colours[i], 1}));
    }
    Call("vertex_end", RealArgs({buffer}));
    if (kind == 5) Call("vertex_freeze", RealArgs({buffer}));
    Call("vertex_submit", RealArgs({buffer, double(kind), -1}));
  }
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(golden("draw3d_vertex_buffer_kinds"), "");
}

TEST_F(Pictures3D, AModelLoadedFromItsTextForm) {
  const char* path = "draw3d_model_picture.txt";
  {
    std::ofstream out(path, std::ios::binary);
    out << "100\n6\n"
        << "10 -15.0000 -15.0000 0.0000 15.0000 15.0000 10.0000 1.0000 1.0000 0.0000 0.0000\n"
        << "0 6.0000 0 0 0 0 0 0 0 0 0\n"
        << "3 0.0000 0.0000 30.0000 255.0000 1.0000 0 0 0 0 0\r\n"
        << "3 -10.0000 10.0000 10.0000 65280.0000 1.0000 0 0 0 0 0\r\n"
        << "\n"
        << "3 10.0000 10.0000 10.0000 16711680.0000 1.0000 0 0 0 0 0\r"
        << "1 0 0 0 0 0 0 0 0 0 0\n"
        << "11 0 0 0 1 1 1 1 1 1 3\n";  // past the count: ignored
  }
  int32_t model = GR_Model_Create();
  ASSERT_TRUE(GR_Model_Load(model, path));
  std::remove(path);
  ASSERT_EQ(GR_Model_Get(model)->items.size(), 6u);
  EXPECT_EQ(GR_Model_Get(model)->items[2].values[3].i, 255);
  camera(0, -50, 40);
  GR_Draw_SetColour(0x808080);
  GR_Model_Draw(model, 0, 0, 0, kNoTexture);
  EXPECT_EQ(golden("draw3d_model_from_text"), "");
}

}  // namespace

// Point lights drawn on points of a floor seen from above: each point is one lit vertex, so its pixel is
// what the lighting gave it. A point light lights only what lies within its range, with the attenuation
// 1 / (1 + d / range) inside it; several short-range lights each keep to their own range.
class PointLights : public Draw3DPicture {
 protected:
  struct Light {
    float x, y, z, range;
  };
  struct Sample {
    float x, y;
  };
  // The grey of a white point facing up (0, 0, 1) at the centre of the sample's pixel under the white
  // lights, on black ambient.
  static int32_t expectedGrey(const std::vector<Light>& lights, Sample p) {
    float total = 0;
    for (const Light& l : lights) {
      float dx = l.x - p.x - 0.5f, dy = l.y - p.y - 0.5f, dz = l.z;
      float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (d > l.range) continue;
      total += dz / d / (1 + d / l.range);
    }
    return static_cast<int32_t>(std::lround(std::min(total, 1.0f) * 255));
  }
  // The greys of the samples, drawn as points under the lights.
  std::vector<int32_t> draw(const std::vector<Light>& lights, const std::vector<Sample>& samples) {
    Graphics::Clear(0x000000, 1.0f, 0, 3);
    GR_D3D_SetProjectionOrtho(0, 0, kW, kH, 0);
    Call("d3d_light_define_ambient", RealArgs({0}));
    for (size_t i = 0; i < lights.size(); ++i) {
      const Light& l = lights[i];
      Call("d3d_light_define_point", RealArgs({double(i), l.x, l.y, l.z, l.range, 0xFFFFFF}));
      Call("d3d_light_enable", RealArgs({double(i), 1}));
    }
    Call("d3d_set_lighting", RealArgs({1}));
    GR_Draw_SetColour(0xFFFFFF);
    GR_3D_PrimitiveBegin(1, kNoTexture);
    for (const Sample& s : samples) GR_3D_VertexNormal(s.x + 0.5f, s.y + 0.5f, 0, 0, 0, 1);
    GR_3D_PrimitiveEnd();
    std::vector<uint8_t> rgba = screen();
    std::vector<int32_t> greys;
    for (const Sample& s : samples) greys.push_back(static_cast<int32_t>(pixel(rgba, int(s.x), int(s.y)) & 0xFF));
    return greys;
  }
};

TEST_F(PointLights, LightOnlyWithinTheirRange) {
  struct Case {
    const char* name;
    std::vector<Light> lights;
    std::vector<Sample> samples;
  } cases[] = {
      {"one light: inside, at the edge, beyond",
       {{16, 24, 10, 30}},
       {{16, 24}, {26, 24}, {40, 24}, {43, 24}, {46, 24}, {60, 24}}},
      {"several short-range lights and the dark between them",
       {{8, 10, 4, 12}, {32, 10, 4, 12}, {56, 10, 4, 12}, {20, 38, 4, 12}},
       {{8, 10}, {14, 10}, {20, 10}, {32, 12}, {44, 10}, {56, 14}, {20, 38}, {20, 24}, {44, 38}}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> greys = draw(c.lights, c.samples);
    for (size_t i = 0; i < c.samples.size(); ++i)
      EXPECT_NEAR(greys[i], expectedGrey(c.lights, c.samples[i]), 3)
          << c.name << ": point " << c.samples[i].x << ", " << c.samples[i].y;
  }
}
