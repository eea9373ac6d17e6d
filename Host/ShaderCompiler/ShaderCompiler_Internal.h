// The compiler's two halves: the pipeline itself, and the child process it runs in.
#pragma once
#include <string>

#include "Host/ShaderCompiler/ShaderCompiler.h"

// Starts the front end once in this process (a child then inherits it).
void ShaderCompiler_Prepare();
// Compiles in this process; what ShaderCompiler_Compile runs in its child.
bool ShaderCompiler_CompileHere(GfxShaderStage stage, const char* hlsl, GfxShaderCode* out, std::string* messages);
