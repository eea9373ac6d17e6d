// Shader programs on OpenGL. Each compiled stage names its uniforms and the registers behind them;
// at a draw the uniforms are sent again only when a register was written since the program last
// drew. The vertex text ends by turning its clip position into OpenGL's conventions through the
// uniform "ks_DeviceAdjust" (see GraphicsDevice.h).
#define GL_GLEXT_PROTOTYPES 1
#include "Host/Graphics/GraphicsDevice_GLShaders.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// One uniform of a linked program: the constant says which registers feed it, the stage picks the
// half of the register file, and the location is where the values go.
struct GlUniform {
  GfxShaderConstant constant;
  GfxShaderStage stage;
  GLint location;
};

// Returns a shader the caller must delete, or 0 after appending the compiler's text to log, cut to
// the buffer's 2047 characters. A successful compile leaves log untouched.
GLuint compileStage(GLenum kind, const std::string& text, std::string* log) {
  GLuint shader = glCreateShader(kind);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char buffer[2048] = {};
  glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
  if (log) *log += buffer;
  glDeleteShader(shader);
  return 0;
}

// Packs the first c.components floats of each four-float register without gaps: 3 registers from
// index 4 with 3 components give 9 floats, from registers 4, 5 and 6. Registers beyond the end of
// the file are left out, so the result can be shorter than the uniform, which the senders check.
std::vector<float> gatherF(const GfxShaderRegisters& r, GfxShaderStage stage, const GfxShaderConstant& c) {
  std::vector<float> out;
  uint32_t s = stage == GfxShaderStage::Pixel ? 1 : 0;
  for (uint32_t k = 0; k < c.registerCount && c.registerIndex + k < kGfxFloatRegisters; ++k)
    out.insert(out.end(), r.f[s][c.registerIndex + k], r.f[s][c.registerIndex + k] + c.components);
  return out;
}

// A Bool register gives one value, an integer register its first c.components values. As in
// gatherF, registers out of range are skipped and shorten the result.
std::vector<int32_t> gatherI(const GfxShaderRegisters& r, GfxShaderStage stage, const GfxShaderConstant& c) {
  std::vector<int32_t> out;
  uint32_t s = stage == GfxShaderStage::Pixel ? 1 : 0;
  for (uint32_t k = 0; k < c.registerCount; ++k) {
    uint32_t at = c.registerIndex + k;
    if (c.registerSet == GfxRegisterSet::Bool) {
      if (at < kGfxBoolRegisters) out.push_back(r.b[s][at]);
    } else if (at < kGfxIntRegisters) {
      out.insert(out.end(), r.i[s][at], r.i[s][at] + c.components);
    }
  }
  return out;
}

// Picks the glUniformMatrix call by shape. With 3 registers of 4 components and one element, the
// untransposed case has 4 columns and 3 rows, key 43, and OpenGL is told to transpose because the
// floats arrive row by row. The transposed case has 3 columns and 4 rows, key 34, and the floats
// already lie column by column.
void sendMatrix(const GlUniform& u, const std::vector<float>& v) {
  const GfxShaderConstant& c = u.constant;
  uint32_t perElement = c.elements ? c.registerCount / c.elements : 0;
  // OpenGL would read a full array from the vector, so a short one is not sent and the uniform
  // keeps its earlier value. perElement is 0 when there are no elements or fewer registers than
  // elements.
  if (perElement == 0 || v.size() < static_cast<size_t>(perElement) * c.components * c.elements) return;
  // Untransposed, the registers are the rows of the program's matrix; transposed, its columns.
  uint32_t columns = c.transposed ? perElement : c.components;
  uint32_t rows = c.transposed ? c.components : perElement;
  GLboolean transpose = c.transposed ? GL_FALSE : GL_TRUE;
  auto n = static_cast<GLsizei>(c.elements);
  const float* p = v.data();
  switch (columns * 10 + rows) {
    case 22: glUniformMatrix2fv(u.location, n, transpose, p); break;
    case 33: glUniformMatrix3fv(u.location, n, transpose, p); break;
    case 44: glUniformMatrix4fv(u.location, n, transpose, p); break;
    case 23: glUniformMatrix2x3fv(u.location, n, transpose, p); break;
    case 24: glUniformMatrix2x4fv(u.location, n, transpose, p); break;
    case 32: glUniformMatrix3x2fv(u.location, n, transpose, p); break;
    case 34: glUniformMatrix3x4fv(u.location, n, transpose, p); break;
    case 42: glUniformMatrix4x2fv(u.location, n, transpose, p); break;
    case 43: glUniformMatrix4x3fv(u.location, n, transpose, p); break;
    default: break;
  }
}

// Writes to the current program, so the caller must have made it current. The register set decides
// between the float, unsigned and signed calls.
void sendUniform(const GlUniform& u, const GfxShaderRegisters& r) {
  const GfxShaderConstant& c = u.constant;
  auto n = static_cast<GLsizei>(c.elements);
  if (c.registerSet == GfxRegisterSet::Float4) {
    std::vector<float> v = gatherF(r, u.stage, c);
    if (c.matrix) return sendMatrix(u, v);
    // The glUniform call reads components * elements values, so a shorter vector would be read
    // past its end.
    if (v.size() < static_cast<size_t>(c.components) * c.elements) return;
    switch (c.components) {
      case 1: glUniform1fv(u.location, n, v.data()); break;
      case 2: glUniform2fv(u.location, n, v.data()); break;
      case 3: glUniform3fv(u.location, n, v.data()); break;
      default: glUniform4fv(u.location, n, v.data()); break;
    }
    return;
  }
  std::vector<int32_t> v = gatherI(r, u.stage, c);
  if (v.size() < static_cast<size_t>(c.components) * c.elements) return;
  if (c.registerSet == GfxRegisterSet::Bool || c.unsignedInt) {
    std::vector<GLuint> w(v.begin(), v.end());
    switch (c.components) {
      case 1: glUniform1uiv(u.location, n, w.data()); break;
      case 2: glUniform2uiv(u.location, n, w.data()); break;
      case 3: glUniform3uiv(u.location, n, w.data()); break;
      default: glUniform4uiv(u.location, n, w.data()); break;
    }
    return;
  }
  switch (c.components) {
    case 1: glUniform1iv(u.location, n, v.data()); break;
    case 2: glUniform2iv(u.location, n, v.data()); break;
    case 3: glUniform3iv(u.location, n, v.data()); break;
    default: glUniform4iv(u.location, n, v.data()); break;
  }
}

// base + e.offset is the first vertex's value, and stride leads to the next. For the float types,
// type + 1 is the component count, so this relies on their numbering starting at 0 for one float.
void pointAttribute(GLuint location, const GfxVertexElement& e, const uint8_t* base, uint32_t stride) {
  const uint8_t* p = base + e.offset;
  auto s = static_cast<GLsizei>(stride);
  // Color bytes lie in memory as blue, green, red, alpha. GL_BGRA puts them in RGBA order, and
  // normalizing maps 255 to 1.0. The remaining types arrive as four plain numbers from 0 to 255.
  if (e.type <= GfxDeclType::Float4) glVertexAttribPointer(location, e.type + 1, GL_FLOAT, GL_FALSE, s, p);
  else if (e.type == GfxDeclType::Color) glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, p);
  else glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_FALSE, s, p);
  glEnableVertexAttribArray(location);
}

}  // namespace

// Owned by GlPrograms through a raw pointer in programs_, so each removal from the map must delete
// both the OpenGL program and the record.
struct GlProgramRecord {
  GLuint program = 0;
  std::vector<GlUniform> uniforms;
  std::vector<GfxShaderVarying> inputs;  // in attribute-location order
  GLint adjust = -1;
  // Starts at 0 while a register file's generation starts at 1, so the first draw sends the
  // uniforms.
  uint64_t fed = 0;  // the register generation last sent
};

// Needs the OpenGL context to be current, since it deletes the programs still in the map.
GlPrograms::~GlPrograms() {
  for (auto& [handle, record] : programs_) {
    if (record->program) glDeleteProgram(record->program);
    delete record;
  }
}

// Compiles, links and looks up the uniforms once, so that Begin only has to send values. A program
// already stored under the handle is replaced only after the new one has linked; a failure leaves
// it in place.
bool GlPrograms::Create(GfxProgram handle, const GfxShaderCode& vertex, const GfxShaderCode& pixel,
                        std::string* log) {
  GLuint vs = compileStage(GL_VERTEX_SHADER, vertex.text, log);
  // The pixel stage is not compiled after a vertex failure, so log then holds the vertex text
  // alone.
  GLuint ps = vs ? compileStage(GL_FRAGMENT_SHADER, pixel.text, log) : 0;
  if (!vs || !ps) {
    if (vs) glDeleteShader(vs);
    return false;
  }
  auto* record = new GlProgramRecord();
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, ps);
  // The position takes attribute 0, which every draw must feed; the others follow in order.
  for (const GfxShaderVarying& v : vertex.varyings)
    if (v.usage == GfxDeclUsage::Position && v.usageIndex == 0) record->inputs.insert(record->inputs.begin(), v);
    else record->inputs.push_back(v);
  // The index in inputs is the attribute location, and Begin relies on the same order. Varyings
  // given as normal, position 0, texture coordinate become position 0, normal 1, texture
  // coordinate 2. Bindings take effect at link time, so they must precede glLinkProgram.
  for (size_t i = 0; i < record->inputs.size(); ++i)
    glBindAttribLocation(program, static_cast<GLuint>(i), record->inputs[i].glslName.c_str());
  for (const GfxShaderVarying& v : pixel.varyings) glBindFragDataLocation(program, v.usageIndex, v.glslName.c_str());
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(ps);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char buffer[2048] = {};
    glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
    if (log) *log += buffer;
    glDeleteProgram(program);
    delete record;
    return false;
  }
  record->program = program;
  // Needed for the glUniform1i calls below, which act on the current program.
  glUseProgram(program);
  for (const GfxShaderCode* code : {&vertex, &pixel})
    for (const GfxShaderConstant& c : code->constants) {
      GLint location = glGetUniformLocation(program, c.glslName.c_str());
      // The linker drops uniforms the shaders do not use and reports -1 for them.
      if (location < 0) continue;
      // A sampler's register number is its texture unit. It is set once here and stays in the
      // program, so samplers never enter the list that Begin sends.
      if (c.registerSet == GfxRegisterSet::Sampler) glUniform1i(location, static_cast<GLint>(c.registerIndex));
      else record->uniforms.push_back(GlUniform{c, code->stage, location});
    }
  record->adjust = glGetUniformLocation(program, "ks_DeviceAdjust");
  glUseProgram(0);
  // Frees an earlier program under this handle; overwriting the map entry alone would leak its
  // record.
  Release(handle);
  programs_[handle] = record;
  return true;
}

// An unknown handle is ignored, which lets Create call this without checking first.
void GlPrograms::Release(GfxProgram handle) {
  auto it = programs_.find(handle);
  if (it == programs_.end()) return;
  if (it->second->program) glDeleteProgram(it->second->program);
  delete it->second;
  programs_.erase(it);
}

// Returns false before touching OpenGL when the handle is unknown. After true, the draw must be
// followed by End, which turns off the attribute arrays enabled here.
bool GlPrograms::Begin(GfxProgram handle, const GfxShaderRegisters& registers, float shiftX, float shiftY,
                       const std::vector<GfxVertexElement>& layout, const uint8_t* base, uint32_t stride) {
  auto it = programs_.find(handle);
  if (it == programs_.end()) return false;
  GlProgramRecord& p = *it->second;
  glUseProgram(p.program);
  // Uniform values stay in the program object, and each program has its own fed mark. If two
  // programs were both fed at generation 5, switching between them sends nothing; a write makes it
  // 6, and each sends again at its next Begin.
  if (p.fed != registers.generation) {
    for (const GlUniform& u : p.uniforms) sendUniform(u, registers);
    p.fed = registers.generation;
  }
  // Sent for each draw, because the shift is not a register and generation does not tell when it
  // changes.
  if (p.adjust >= 0) glUniform4f(p.adjust, shiftX, shiftY, 0.0f, 0.0f);
  for (size_t i = 0; i < p.inputs.size(); ++i) {
    auto location = static_cast<GLuint>(i);
    const GfxShaderVarying& in = p.inputs[i];
    const GfxVertexElement* found = nullptr;
    // The search runs through the whole layout, so the last of several matching elements wins. A
    // PositionT element also feeds a Position input.
    for (const GfxVertexElement& e : layout) {
      uint8_t usage = e.usage == GfxDeclUsage::PositionT ? GfxDeclUsage::Position : e.usage;
      if (usage == in.usage && e.usageIndex == in.usageIndex) found = &e;
    }
    if (found) {
      pointAttribute(location, *found, base, stride);
      enabled_.push_back(location);
    } else {
      // With its array off, an input reads the constant set below, so a missing element gives 0,
      // 0, 0, 1 at every vertex.
      glDisableVertexAttribArray(location);
      glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
    }
  }
  return true;
}

// Turns off just the arrays that Begin noted, then empties the list so that the next draw starts
// afresh.
void GlPrograms::End() {
  for (uint32_t location : enabled_) glDisableVertexAttribArray(location);
  enabled_.clear();
  glUseProgram(0);
}

// Lays the elements out in the fixed FVF order with a running byte offset. XyzRhw, Diffuse and one
// texture set land at offsets 0, 16 and 20, for 28 bytes in all.
std::vector<GfxVertexElement> Gfx_FvfElements(uint32_t fvf) {
  std::vector<GfxVertexElement> out;
  uint16_t offset = 0;
  auto add = [&](uint8_t type, uint8_t usage, uint8_t index, uint16_t size) {
    out.push_back(GfxVertexElement{0, offset, type, 0, usage, index});
    offset = static_cast<uint16_t>(offset + size);
  };
  if (fvf & GfxFvf::XyzRhw) add(GfxDeclType::Float4, GfxDeclUsage::PositionT, 0, 16);
  else add(GfxDeclType::Float3, GfxDeclUsage::Position, 0, 12);
  if (fvf & GfxFvf::Normal) add(GfxDeclType::Float3, GfxDeclUsage::Normal, 0, 12);
  if (fvf & GfxFvf::Diffuse) add(GfxDeclType::Color, GfxDeclUsage::Color, 0, 4);
  if (fvf & GfxFvf::Specular) add(GfxDeclType::Color, GfxDeclUsage::Color, 1, 4);
  // The texture set count sits in the bits from 8 up. At most 8 sets are added, each taken as two
  // floats.
  uint32_t sets = (fvf & GfxFvf::TexCountMask) >> 8;
  for (uint32_t i = 0; i < sets && i < 8; ++i)
    add(GfxDeclType::Float2, GfxDeclUsage::TexCoord, static_cast<uint8_t>(i), 8);
  return out;
}
