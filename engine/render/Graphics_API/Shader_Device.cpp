// The compiled part of shaders: the HLSL pair compiled and linked on the device, the uniform table,
// making a shader current with its reserved uniforms, and the uniform setters over the device's
// constant registers.
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/render/Graphics_API/Graphics_Lights.h"
#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/render/Graphics_API/Shader_Internal.h"
#include "engine/world/Object/Event.h"
#include "Host/ShaderCompiler/ShaderCompiler.h"

namespace {

constexpr int kHlslVertex = 4, kHlslFragment = 5;

// Vertex and pixel constants have separate registers, so each setter must name the stage along
// with the register index.
GfxShaderStage stageOf(const SShaderUniform& u) {
  return u.vertexStage ? GfxShaderStage::Vertex : GfxShaderStage::Pixel;
}

// Takes over d3d and deletes it, so the caller must return without touching it again. The pointer
// has not been stored in the shader yet; Shader_Compile does that only after success.
void fail(CShader* shader, CShaderD3D* d3d, const std::string& text, int32_t program) {
  d3d->Release();
  delete d3d;
  shader->hasError = true;
  shader->errorText = text;
  shader->failedProgram = program;
}

// Reports the fatal shader error naming the failed program, as the error dialog words it.
void reportFatal(const CShader* shader) {
  // The report needs the shader event type, so the running event's context is copied first and put
  // back afterwards. The shader context is cleared too, so that later errors are not reported as
  // this shader's.
  SEventContext saved = Event_Context();
  Event_Context().type = EVENT_TYPE_SHADER;
  Error_SetShaderContext(shader->name.c_str(), shader->failedProgram == 1);
  Error_ShowRuntime(shader->errorText.c_str(), true);
  Error_SetShaderContext(nullptr, false);
  Event_Context() = saved;
}

// Compiles one stage: false after the error is stored. Warnings are reported and accepted.
bool compileStage(CShader* shader, CShaderD3D* d3d, bool fragment) {
  GfxShaderCode& code = fragment ? d3d->pixel : d3d->vertex;
  const char* text = shader->sources[fragment ? kHlslFragment : kHlslVertex];
  // The stage is part of the key, as the same text compiled for the other stage gives different
  // code: vertex texts are filed under 0 and fragment texts under 1.
  auto key = std::make_pair(fragment ? 1 : 0, std::string(text));
  auto& cache = Shader_State().compiled;
  auto found = cache.find(key);
  // Failures are cached as well, so a second shader with the same broken text gets the same
  // messages without another compile.
  if (found == cache.end()) {
    SCompiledStage fresh;
    fresh.ok = ShaderCompiler_Compile(fragment ? GfxShaderStage::Pixel : GfxShaderStage::Vertex, text, &fresh.code,
                                      &fresh.messages);
    found = cache.emplace(std::move(key), std::move(fresh)).first;
  }
  bool ok = found->second.ok;
  const std::string& messages = found->second.messages;
  // A copy, so that releasing this shader's code leaves the cached one for other shaders.
  code = found->second.code;
  const char* stage = fragment ? "fragment" : "vertex";
  if (ok) {
    if (!messages.empty())
      DebugConsole->Output("Warnings in %s shader \"%s\":\n\n %s\n", stage, shader->name.c_str(), messages.c_str());
    return true;
  }
  if (messages.empty()) {
    fail(shader, d3d, "D3DXCompile failed - result\n", fragment ? 1 : 0);
    return false;
  }
  LogConsole->Output(fragment ? "Error in fragment shader \"%s\"\n\n %s\n" : "Error in vertex shader \"%s\":\n\n %s\n",
                     shader->name.c_str(), messages.c_str());
  fail(shader, d3d, messages, fragment ? 1 : 0);
  // A fragment error with messages is raised at once. A vertex error is only logged and stored
  // here, and is raised when Shader_SetCurrent meets the shader.
  if (fragment) reportFatal(shader);
  return false;
}

// Sends five matrices of 16 floats, 80 in all, which fill 20 registers. The setter looks up the
// state's current shader, so s must already be that shader.
void sendMatrices(const CShader* s) {
  if (s->matrices < 0) return;
  float block[5 * 16];
  std::memcpy(block, GR_D3D_GetMatrixBlock(), sizeof block);
  Shader_SetUniformMatrix(s->matrices, 5, block);
}

// Sends the lights to whichever reserved uniforms the shader declares. As with sendMatrices, s
// must already be the current shader.
void sendLights(const CShader* s) {
  const S3DLightMirror& m = GR_3D_GetLightMirror();
  if (s->ambientColour >= 0) {
    // The lowest byte is the first component: 0xFF804020 gives about 0.125, 0.251, 0.502 and 1.
    auto c = static_cast<uint32_t>(m.ambient);
    const float ambient[4] = {(c & 0xFF) / 255.0f, (c >> 8 & 0xFF) / 255.0f, (c >> 16 & 0xFF) / 255.0f,
                              (c >> 24 & 0xFF) / 255.0f};
    Shader_SetUniformFArray(s->ambientColour, 1, ambient);
  }
  float colours[8][4];
  // A light whose enabled value is 0 gets an all-zero colour, so it adds nothing even though its
  // direction and range are still sent.
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k) colours[i][k] = m.colour[i][k] * m.enabled[i];
  if (s->lightsDirection >= 0) Shader_SetUniformFArray(s->lightsDirection, 8, &m.direction[0][0]);
  if (s->lightsColour >= 0) Shader_SetUniformFArray(s->lightsColour, 8, &colours[0][0]);
  if (s->lightsPosRange >= 0) Shader_SetUniformFArray(s->lightsPosRange, 8, &m.positionRange[0][0]);
  if (s->lightingEnabled >= 0) {
    const double on[4] = {m.lighting ? 1.0 : 0.0, 0, 0, 0};
    Shader_SetUniformB(s->lightingEnabled, 1, on);
  }
}

// The current shader's entry for a setter, or null.
const SShaderUniform* entryOf(int32_t index) {
  // A -1 from a failed lookup ends here as null, which makes the setter return false. Samplers are
  // refused because they hold a texture binding and not a value in the constant registers.
  CShader* s = Shader_State().current;
  if (!s || !s->d3d || index < 0 || index >= static_cast<int32_t>(s->d3d->uniforms.size())) return nullptr;
  const SShaderUniform& u = s->d3d->uniforms[static_cast<size_t>(index)];
  return u.registerSet == GfxRegisterSet::Sampler ? nullptr : &u;
}

}  // namespace

// Without a device the program handle is only forgotten. Zeroing it means that a second call has
// nothing to release.
void CShaderD3D::Release() {
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (program && d) d->ReleaseProgram(program);
  program = 0;
  vertex = GfxShaderCode{};
  pixel = GfxShaderCode{};
  uniforms.clear();
}

// Compiles both stages, links them if there is a device, then builds the uniform table. Without a
// device the program stays 0, but the code and table are there, so name lookups still work.
// Missing or empty HLSL returns false with hasError untouched, which loadEntry relies on.
bool Shader_Compile(CShader* shader) {
  if (!shader) return false;
  const char* vs = shader->sources[kHlslVertex];
  const char* ps = shader->sources[kHlslFragment];
  if (!vs || !*vs || !ps || !*ps) return false;
  auto* d3d = new CShaderD3D();
  // The short circuit matters: a failed vertex stage has already deleted d3d, so the fragment
  // stage must not run with it.
  if (!compileStage(shader, d3d, false) || !compileStage(shader, d3d, true)) return false;
  if (GraphicsDevice* d = GR_D3D_GetDevice()) {
    std::string log;
    d3d->program = d->CreateProgram(d3d->vertex, d3d->pixel, &log);
    if (!d3d->program) {
      LogConsole->Output("Error creating shader \"%s\":\n\n %s\n", shader->name.c_str(), log.c_str());
      // A link failure belongs to neither stage and is stored under 0, the vertex program's
      // number.
      fail(shader, d3d, "Failed to create the shader program\n" + log, 0);
      return false;
    }
  }
  shader->d3d = d3d;
  shader->hasError = false;
  shader->errorText.clear();
  // Must follow the assignment of shader->d3d, which the table builder reads and fills.
  Shader_BuildUniformTable(shader);
  return true;
}

// Flattens both stages into one table, vertex first. The handle restarts at 0 for each stage while
// the table position runs on: after three vertex constants, the first pixel constant has position
// 3 and handle 0.
void Shader_BuildUniformTable(CShader* shader) {
  if (!shader || !shader->d3d) return;
  CShaderD3D& d = *shader->d3d;
  d.uniforms.clear();
  for (const GfxShaderCode* code : {&d.vertex, &d.pixel}) {
    int32_t handle = 0;
    for (const GfxShaderConstant& c : code->constants) {
      SShaderUniform u;
      u.name = c.name;
      u.handle = handle++;
      u.vertexStage = code->stage == GfxShaderStage::Vertex;
      u.registerSet = c.registerSet;
      u.registerIndex = static_cast<int32_t>(c.registerIndex);
      u.registerCount = static_cast<int32_t>(c.registerCount);
      u.cls = c.cls;
      u.type = c.type;
      u.bytes = c.bytes;
      u.columns = c.columns;
      u.elements = c.elements;
      d.uniforms.push_back(u);
    }
  }
  // The lookups run once here so that applying a shader needs no string search. The uniform
  // lookups search the table just filled, so they must follow the loop. The base texture is kept
  // as a sampler register, the others as table positions.
  shader->baseTextureRegister = Shader_FindSampler(shader, "ks_BaseTexture");
  shader->matrices = Shader_FindUniform(shader, "ks_Matrices");
  shader->lightsDirection = Shader_FindUniform(shader, "ks_Lights_Direction");
  shader->lightsPosRange = Shader_FindUniform(shader, "ks_Lights_PosRange");
  shader->lightsColour = Shader_FindUniform(shader, "ks_Lights_Colour");
  shader->ambientColour = Shader_FindUniform(shader, "ks_AmbientColour");
  shader->lightingEnabled = Shader_FindUniform(shader, "ks_LightingEnabled");
}

// Changes only the device's program, not the current shader in the state; Shader_Apply sets that
// first. A shader with an error unbinds the program and raises its stored error each time it is
// made current.
void Shader_SetCurrent(CShader* shader) {
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!shader) {
    if (d) d->SetProgram(0);
    return;
  }
  if (shader->hasError) {
    if (d) d->SetProgram(0);
    reportFatal(shader);
    return;
  }
  if (d && shader->d3d) d->SetProgram(shader->d3d->program);
}

// Turns the wanted shader into the current one and refreshes its reserved uniforms.
void Shader_Apply() {
  // What is already batched belongs to the old shader and must be drawn before the program and the
  // texture stage change.
  GR_Batch_Flush();
  SShaderState& s = Shader_State();
  // Set before the matrices and lights are sent, because the setters find their uniform through
  // the current shader.
  s.current = s.wanted;
  s.differs = false;
  Shader_SetCurrent(s.current);
  // With no usable shader the batch binds its texture to stage 0. A working shader that declares
  // no base texture gives -1 below instead.
  if (!s.current || s.current->hasError) {
    s.baseTextureStage = 0;
    return;
  }
  sendMatrices(s.current);
  s.baseTextureStage = s.current->baseTextureRegister;
  sendLights(s.current);
}

void Shader_UpdateMatrices() {
  CShader* s = Shader_State().current;
  if (s && !s->hasError) sendMatrices(s);
}

// The first n values truncated, the rest 0, over the entry's registers.
bool Shader_SetUniformB(int32_t index, int32_t n, const double values[4]) {
  const SShaderUniform* u = entryOf(index);
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!u || !d) return false;
  // Boolean registers take one integer each, unlike the four of the other kinds. With 2 registers
  // and n = 4 only the first two values are used.
  std::vector<int32_t> data(static_cast<size_t>(u->registerCount > 0 ? u->registerCount : 1), 0);
  for (int32_t i = 0; i < n && i < 4 && i < static_cast<int32_t>(data.size()); ++i)
    data[static_cast<size_t>(i)] = Convert_RealToInt32(values[i]);
  return d->SetShaderConstantB(stageOf(*u), static_cast<uint32_t>(u->registerIndex), data.data(),
                               static_cast<uint32_t>(data.size()));
}

bool Shader_SetUniformI(int32_t index, int32_t n, const double values[4]) {
  const SShaderUniform* u = entryOf(index);
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!u || !d) return false;
  uint32_t registers = u->registerCount > 0 ? static_cast<uint32_t>(u->registerCount) : 1;
  // Four integers per register, all of them written: 2 registers and n = 3 send 8 integers, three
  // values and then five zeros. Elements past the first register are therefore reset to 0.
  std::vector<int32_t> data(registers * 4, 0);
  for (int32_t i = 0; i < n && i < 4; ++i) data[static_cast<size_t>(i)] = Convert_RealToInt32(values[i]);
  return d->SetShaderConstantI(stageOf(*u), static_cast<uint32_t>(u->registerIndex), data.data(), registers);
}

bool Shader_SetUniformF(int32_t index, int32_t n, const double values[4]) {
  const SShaderUniform* u = entryOf(index);
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!u || !d) return false;
  uint32_t registers = u->registerCount > 0 ? static_cast<uint32_t>(u->registerCount) : 1;
  // Filled like the integer setter's data, but each value is narrowed from double to float.
  std::vector<float> data(registers * 4, 0.0f);
  for (int32_t i = 0; i < n && i < 4; ++i) data[static_cast<size_t>(i)] = static_cast<float>(values[i]);
  return d->SetShaderConstantF(stageOf(*u), static_cast<uint32_t>(u->registerIndex), data.data(), registers);
}

// The caller chooses the register count and must supply four integers for each; nothing is padded,
// unlike in Shader_SetUniformI.
bool Shader_SetUniformIArray(int32_t index, int32_t registers, const int32_t* values) {
  const SShaderUniform* u = entryOf(index);
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!u || !d || registers < 1 || !values) return false;
  return d->SetShaderConstantI(stageOf(*u), static_cast<uint32_t>(u->registerIndex), values,
                               static_cast<uint32_t>(registers));
}

// Needs four floats per register: the eight light colours are passed as 8 registers and 32 floats.
bool Shader_SetUniformFArray(int32_t index, int32_t registers, const float* values) {
  const SShaderUniform* u = entryOf(index);
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!u || !d || registers < 1 || !values) return false;
  return d->SetShaderConstantF(stageOf(*u), static_cast<uint32_t>(u->registerIndex), values,
                               static_cast<uint32_t>(registers));
}

// A matrix takes four registers, so n = 5 becomes 20 registers and 80 floats.
bool Shader_SetUniformMatrix(int32_t index, int32_t n, const float* matrices) {
  return n >= 1 && Shader_SetUniformFArray(index, n * 4, matrices);
}
