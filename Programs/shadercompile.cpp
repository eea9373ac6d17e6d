// The HLSL compiler as a program of its own: "shadercompile vertex|pixel" reads one program text on
// its standard input and writes the compile's record on its standard output (see
// Host/ShaderCompiler/ShaderCompiler_Internal.h). The engine starts it for every compile.
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "Host/ShaderCompiler/ShaderCompiler_Internal.h"
#include "Programs/ProgramInfo.h"

int main(int argc, char** argv) {
  if (Program_AnswerInfo(argc, argv, "shadercompile", "vertex|pixel < program.hlsl",
                         "Compiles one HLSL program read on the standard input and writes the compile's record on\n"
                         "the standard output. The engine starts it for every shader it compiles.\n",
                         "  --help     print this help and exit\n"
                         "  --version  print the version and exit\n"))
    return 0;
  if (argc != 2 || (std::strcmp(argv[1], "vertex") != 0 && std::strcmp(argv[1], "pixel") != 0)) {
    std::cerr << "usage: shadercompile vertex|pixel < program.hlsl\n";
    return 2;
  }
  GfxShaderStage stage = std::strcmp(argv[1], "pixel") == 0 ? GfxShaderStage::Pixel : GfxShaderStage::Vertex;
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  GfxShaderCode code;
  std::string messages;
  bool ok = ShaderCompiler_CompileHere(stage, text.c_str(), &code, &messages);
  std::vector<uint8_t> record = ShaderCompiler_Encode(ok, messages, code);
  size_t done = 0;
  while (done < record.size()) {
    ssize_t n = write(1, record.data() + done, record.size() - done);
    if (n <= 0) _exit(1);
    done += static_cast<size_t>(n);
  }
  // The compiler's process-wide tables are left to the system.
  _exit(0);
}
