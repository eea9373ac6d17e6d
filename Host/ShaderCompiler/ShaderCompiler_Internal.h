// The compiler's halves: the pipeline, which runs in the separate program "shadercompile", the
// record it sends back, and the client that starts it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Host/ShaderCompiler/ShaderCompiler.h"

// The name of the compiling program, looked for beside the running program (KESTRUN_SHADER_COMPILER
// names another).
inline constexpr const char* kShaderCompilerProgram = "shadercompile";

// Compiles in this process: what the compiling program runs.
bool ShaderCompiler_CompileHere(GfxShaderStage stage, const char* hlsl, GfxShaderCode* out, std::string* messages);

std::vector<uint8_t> ShaderCompiler_Encode(bool ok, const std::string& messages, const GfxShaderCode& code);
// False when the bytes are not one whole record.
bool ShaderCompiler_Decode(const std::vector<uint8_t>& bytes, bool* ok, std::string* messages, GfxShaderCode* code);
