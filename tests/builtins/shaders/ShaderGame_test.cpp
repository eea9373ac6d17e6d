// A game whose data file carries shaders, run by the runner program: the shader chunk is read and
// compiled at load, and scripts reach the shaders through the built-ins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ShaderFixture.h"
#include "support/TestSupport.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

namespace {

// Builds a small game description in memory, writes it as a data file into a temporary directory
// and runs the runner program on it as a process of its own. The runner's path comes from the
// environment, and the test skips itself when that is empty. The object's script prints lines
// starting with "OUT:", which the test looks for in the captured output beside the loader's own
// messages.
std::string runnerPath() {
  const char* r = std::getenv("RUNNER");
  return r ? r : "";
}

ShaderDesc shader(const char* name, const char* vertex, const char* fragment) {
  ShaderDesc s;
  s.name = name;
  s.sources[0] = "attribute vec4 p; void main() { gl_Position = p; }";  // another target's pair, never read
  s.sources[4] = vertex;
  s.sources[5] = fragment;
  s.attributes = {"in_Position", "in_Colour"};
  return s;
}

TEST(ShaderGame, TheDataFilesShadersCompileAtLoadAndAnswerScripts) {
  if (runnerPath().empty()) GTEST_SKIP() << "RUNNER not set";
  TempDir dir;
  GameDescription g;
  g.header.displayName = "shader_game_test";
  const char* tinted = "float4 tint; float4 main(float4 col : COLOR0) : COLOR0 { return col * tint; }";
  g.shaders.push_back(shader("sh_tint", shadertest::kPassVertex, tinted));
  // Handles follow the order of these additions, and the script uses them as bare numbers: sh_tint
  // 0, sh_elsewhere 1, sh_broken 2.
  g.shaders.push_back(shader("sh_elsewhere", "", ""));
  g.shaders.push_back(shader("sh_broken", "float4 main() : POSITION { return oops; }", tinted));
  // Drawing with the shader is left to the picture tests, which run in-process.
  ObjectDesc o;
  o.name = "obj_main";
  std::string code =
      "show_debug_message(\"OUT:\" + string(shader_is_compiled(0)) + \" \" + string(shader_is_compiled(1)) + \" \" + "
      "string(shader_is_compiled(2)) + \" \" + string(shaders_are_supported()));\n"
      "u = shader_get_uniform(0, \"tint\");\n"
      "show_debug_message(\"OUT:\" + string(u) + \" \" + string(shader_get_uniform(0, \"none\")) + \" \" + "
      "string(shader_get_sampler_index(0, \"ks_BaseTexture\")));\n"
      "shader_set(0); shader_set_uniform_f(u, 1, 0.5, 0.25, 1); shader_reset();\n"
      "show_debug_message(\"OUT:done\");\ngame_end();";
  o.events.push_back(EventDesc{0, 0, {code, -1}});
  g.objects.push_back(o);
  RoomDesc r;
  r.name = "room_main";
  InstanceDesc i;
  i.object = 0;
  r.instances.push_back(i);
  g.rooms.push_back(r);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(DataFile_Write(g, &bytes, &error)) << error;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the runner opens it.
  std::ofstream(dir.file("game.win"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ProcessResult result = RunProgram(runnerPath(), {"-game", dir.file("game.win"), "-noaudio"}, dir.path());
  EXPECT_EQ(result.exitCode, 0) << result.out;
  const std::string& out = result.out;
  EXPECT_NE(out.find("OUT:1 0 0 1\n"), std::string::npos) << out;
  // "tint" is 1 because the vertex program's ks_Matrices comes first as 0. The -1s are an unknown
  // name and a sampler that the fragment text does not declare.
  EXPECT_NE(out.find("OUT:1 -1 -1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("OUT:done\n"), std::string::npos) << out;
  // The two failures are only reported: the script still ran and the exit code was 0.
  EXPECT_NE(out.find("Invalid shader (is it marked as incompatible type for this target?) \"sh_elsewhere\":\n"),
            std::string::npos);
  EXPECT_NE(out.find("Error in vertex shader \"sh_broken\":\n\n"), std::string::npos);
}

}  // namespace
