// Models over the recording device: the text form written and read back, refused files, the recorder's
// conversion into lists, one recorder per texture, recolouring with the draw colour, and the move by
// (x, y, z) before the world transform.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Draw3DFixture.h"
#include "support/CaptureConsole.h"

namespace {

using namespace builtintest;
using draw3dtest::Draw3D;
using draw3dtest::Recorder;

constexpr STextureRef kNoTexture{ETextureRef::None, -1, nullptr};

using Models = Draw3D;

// Binary mode keeps the "\r\n" line ends that the tests look for. A file that cannot be opened
// reads as an empty string.
std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so the file is written out and closed before the next statement loads
// it.
void writeFile(const char* path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST_F(Models, TheTextFormRoundTrips) {
  int32_t m = static_cast<int32_t>(Call("d3d_model_create", {}).real());
  // The 0.5 is the closed switch. It is stored as the integer 1, which is why the saved line shows
  // 1.0000 in that column.
  Call("d3d_model_cylinder", RealArgs({double(m), 0, 0, 0, 10, 10, 20, 1, 2, 0.5, 24}));
  Call("d3d_model_vertex_colour", RealArgs({double(m), 1.5, -2, 3, 255, 0.5}));
  const char* path = "draw3d_model_roundtrip.txt";
  ASSERT_TRUE(GR_Model_Save(m, path));
  std::string text = readFile(path);
  EXPECT_EQ(text.substr(0, 8), "100\r\n2\r\n");
  // An item line is its kind, 11 for a cylinder, then numbers with four decimals in columns eleven
  // characters wide.
  EXPECT_NE(text.find("11     0.0000     0.0000     0.0000    10.0000    10.0000    20.0000     1.0000     2.0000"
                      "     1.0000    24.0000\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("3     1.5000    -2.0000     3.0000   255.0000     0.5000"), std::string::npos) << text;
  int32_t copy = GR_Model_Create();
  ASSERT_TRUE(GR_Model_Load(copy, path));
  std::remove(path);
  const auto& a = GR_Model_Get(m)->items;
  const auto& b = GR_Model_Get(copy)->items;
  ASSERT_EQ(b.size(), 2u);
  // The comparison covers every byte of both items, unused values included. The reals used here
  // are exact at four decimals, so nothing is lost on the way through the text.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(S3DModelItem) * 2), 0);
  // The switch and the step count are held as integers, so loading has to turn these columns back
  // from "1.0000" and "24.0000".
  EXPECT_EQ(b[0].values[8].i, 1);
  EXPECT_EQ(b[0].values[9].i, 24);
  EXPECT_FALSE(GR_Model_Save(m, "no/such/folder/model.txt"));
  EXPECT_FALSE(GR_Model_Save(77, path));
}

TEST_F(Models, BadFilesAreRefusedAndLeaveTheModelEmpty) {
  const char* path = "draw3d_model_bad.txt";
  // A complete item line: kind 2 followed by ten numbers.
  const std::string item = "2 1 2 3 0 0 0 0 0 0 0\n";
  const std::vector<std::pair<std::string, bool>> cases = {
      {"100 \n1\n" + item, false},
      {"101\n1\n" + item, false},
      {"100\n-1\n" + item, false},
      {"100\n99999999999\n" + item, false},
      {"100\n1x\n" + item, false},
      {"100\n1\n16 0 0 0 0 0 0 0 0 0 0\n", false},
      {"100\n1\nx 0 0 0\n", false},
      {"100\n1\n2 nan 0 0 0 0 0 0 0 0 0\n", false},
      {"", false},
      {"100\n3\n" + item, true},            // fewer lines: the items read so far
      {"100\n1\n" + item + item, true},     // more lines: the rest is ignored
      {"100\n1\n2 5\n", true},              // missing numbers read 0
  };
  int32_t m = GR_Model_Create();
  for (const auto& [text, ok] : cases) {
    // The model holds an item before every load. A refused file must therefore clear it, and an
    // accepted one must replace it rather than add to it, which would leave two items.
    GR_Model_AddItem(m, 2, {});
    writeFile(path, text);
    EXPECT_EQ(GR_Model_Load(m, path), ok) << text;
    EXPECT_LE(GR_Model_Get(m)->items.size(), 1u) << text;
    if (!ok) {
      EXPECT_TRUE(GR_Model_Get(m)->items.empty()) << text;
    }
  }
  std::remove(path);
  EXPECT_FALSE(GR_Model_Load(m, "draw3d_model_missing.txt"));
  EXPECT_FALSE(GR_Model_Load(m + 5, path));
}

// A missing file logs a line and returns 0, a file name that is not a string returns -1, and a
// file that exists but is refused returns 0.
TEST_F(Models, LoadAndSaveBuiltInsReportWhatHappened) {
  int32_t m = GR_Model_Create();
  CapturedLog log;
  EXPECT_EQ(Call("d3d_model_load", {Real(m), Text("draw3d_nowhere.txt")}).real(), 0);
  EXPECT_EQ(log.lines, std::vector<std::string>{"d3d_model_load - unable to find file draw3d_nowhere.txt\n"});
  EXPECT_EQ(Call("d3d_model_load", {Real(m), Real(1)}).real(), -1);
  writeFile("draw3d_not_a_model.txt", "hello\n");
  EXPECT_EQ(Call("d3d_model_load", {Real(m), Text("draw3d_not_a_model.txt")}).real(), 0);
  std::remove("draw3d_not_a_model.txt");
}

TEST_F(Models, TheRecorderTurnsPrimitivesIntoLists) {
  GraphicsRecorder3D r(0, kNoTexture);
  std::vector<SVertexLit> v(5);
  for (int i = 0; i < 5; ++i) v[static_cast<size_t>(i)].x = static_cast<float>(i);
  r.AddPrimitive(5, 5, v.data());
  r.AddPrimitive(6, 5, v.data());
  // Two vertices of a strip make no triangle, so this call adds nothing to the 18 expected below.
  r.AddPrimitive(5, 2, v.data());
  r.AddPrimitive(3, 3, v.data());
  r.AddPrimitive(1, 2, v.data());
  ASSERT_EQ(r.triangles.vertices.size(), 18u);
  // The strip gives three triangles, the middle one written backwards as 3, 2, 1 so that all face
  // the same way. The fan gives three that share vertex 0. The line strip of three becomes two
  // separate lines, so four vertices.
  const float expected[18] = {0, 1, 2, 3, 2, 1, 2, 3, 4, 0, 1, 2, 0, 2, 3, 0, 3, 4};
  for (size_t i = 0; i < 18; ++i) EXPECT_EQ(r.triangles.vertices[i].x, expected[i]) << i;
  EXPECT_EQ(r.lines.vertices.size(), 4u);
  EXPECT_EQ(r.points.vertices.size(), 2u);
}

TEST_F(Models, RecordersPerTextureColoursAndPlacement) {
  int32_t m = GR_Model_Create();
  Call("d3d_model_primitive_begin", RealArgs({double(m), 4}));
  Call("d3d_model_vertex", RealArgs({double(m), 0, 0, 0}));
  Call("d3d_model_vertex", RealArgs({double(m), 1, 0, 0}));
  Call("d3d_model_vertex_colour", RealArgs({double(m), 0, 1, 0, 0xFF, 1}));
  Call("d3d_model_primitive_end", RealArgs({double(m)}));
  std::vector<uint32_t> pixels(16, 0xFFFFFFFFu);
  int32_t texture = GR_Texture_CreateFromPixels(4, 4, pixels.data(), pixels.size() * 4);
  GR_Draw_SetColour(0x00FF00);
  GR_Model_Draw(m, 10, 0, 0, kNoTexture);
  GR_Model_Draw(m, 0, 0, 0, STextureRef{ETextureRef::Id, texture, nullptr});
  GR_Model_Draw(m, 0, 0, 0, kNoTexture);
  // The third draw uses the same texture as the first and finds its recorder again, so three draws
  // leave two recorders.
  EXPECT_EQ(GR_Model_Get(m)->recorders.size(), 2u);
  Call("d3d_model_vertex", RealArgs({double(m), 5, 5, 5}));
  // The recording was made with another draw colour, so the new one must be applied when the
  // recorded vertices are drawn.
  GR_Draw_SetColour(0x0000FF);
  Recorder()->ClearCalls();
  GR_Model_Draw(m, 0, 0, 0, kNoTexture);
  // The calls are read without flushing the batch first, so the model's draw must reach the device
  // directly.
  std::vector<GfxCall> d = Recorder()->Of(GfxCallKind::DrawPrimitive);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].c, 1u) << "a command added after the first draw does not appear";
  EXPECT_EQ(d[0].d, 0x152u);
  std::vector<SVertexLit> drawn = litVertices(0);
  // Script 0x0000FF is full red. Vertices without their own colour have the lowest red bit
  // cleared, giving 0xFE, while the marked vertex keeps 0xFF.
  EXPECT_EQ(drawn[0].colour, 0xFFFE0000u) << "draw-colour vertices follow the draw colour";
  EXPECT_EQ(drawn[2].colour, 0xFFFF0000u) << "own colours stay";
  // The model is moved in its own space for the draw, and the world is put back afterwards.
  GR_D3D_TransformSetRotationZ(90);
  SMatrix world = GR_D3D_GetMatrix(GR_MATRIX_WORLD);
  Recorder()->ClearCalls();
  GR_Model_Draw(m, 10, 0, 0, kNoTexture);
  size_t worldSets = 0;
  for (const GfxCall& c : Recorder()->Of(GfxCallKind::SetTransform)) worldSets += c.a == 2;
  EXPECT_EQ(worldSets, 2u);
  SMatrix after = GR_D3D_GetMatrix(GR_MATRIX_WORLD);
  EXPECT_EQ(std::memcmp(&world, &after, sizeof world), 0);
  GR_Model_Destroy(m);
  EXPECT_EQ(GR_Model_Get(m), nullptr);
  // A destroyed model's number is free again, and the next create hands it out.
  EXPECT_EQ(GR_Model_Create(), m);
}

}  // namespace
