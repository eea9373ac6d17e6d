// The HLSL compiler of the graphics layer: one program of the classic shader-model era (entry point
// "main") becomes the device's own program text and its constant table (GfxShaderCode).
//
// Constants take registers as the classic compiler gives them: floats in the float file, integers in
// the integer file, booleans in the boolean file, one register per scalar or vector and per matrix
// column (row for a row-major matrix), one group per array element. A constant declared with
// "register(cN)" ("iN", "bN") starts at register N of its file; the others take, in declaration order,
// the lowest free registers of their file from register 0. Samplers take the register they name or the
// next free one. Varyings are
// matched between the stages by semantic, and vertex inputs by usage and index (POSITION0, COLOR0,
// TEXCOORD0, ...).
#pragma once
#include <string>

#include "Host/Graphics/GraphicsDevice.h"

// Compiles one stage. messages gets the compiler's errors and warnings (empty when there are none);
// false when the program cannot be compiled. Warnings alone do not fail. The compile runs in the
// separate program "shadercompile" beside the running one, so a program on which the compiler itself
// fails cannot take the caller down.
bool ShaderCompiler_Compile(GfxShaderStage stage, const char* hlsl, GfxShaderCode* out, std::string* messages);
