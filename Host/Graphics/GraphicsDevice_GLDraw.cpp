// How the OpenGL device sends its state and draws: render, sampler and texture-stage states, the
// matrices with the flip and shifts of GraphicsDevice.h, fixed-function lights and fog, and vertices
// streamed through two fenced buffers, drawn by the fixed pipe or a program.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Host/Graphics/GraphicsDevice_GLDevice.h"

namespace {

GLenum glCompare(uint32_t v) {
  static const GLenum kMap[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL,
                                GL_ALWAYS};
  return v <= 8 ? kMap[v] : GL_ALWAYS;
}

GLenum glBlendFactor(uint32_t v) {
  switch (v) {
    case GfxBlend::Zero: return GL_ZERO;
    case GfxBlend::One: return GL_ONE;
    case GfxBlend::SrcColor: return GL_SRC_COLOR;
    case GfxBlend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case GfxBlend::SrcAlpha: return GL_SRC_ALPHA;
    case GfxBlend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case GfxBlend::DestAlpha: return GL_DST_ALPHA;
    case GfxBlend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case GfxBlend::DestColor: return GL_DST_COLOR;
    case GfxBlend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case GfxBlend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ZERO;
  }
}

GLenum glBlendOp(uint32_t v) {
  switch (v) {
    case GfxBlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case GfxBlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case GfxBlendOp::Min: return GL_MIN;
    case GfxBlendOp::Max: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum glStencilOpOf(uint32_t v) {
  static const GLenum kMap[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP,
                                GL_DECR_WRAP};
  return v <= 8 ? kMap[v] : GL_KEEP;
}

// How far points are moved up and left, in pixels: OpenGL gives a point that lies on a pixel corner to the
// pixel below and right of it, the renderer expects the one above and left (see GraphicsDevice.h).
constexpr float kPointTieShift = 1.0f / 64.0f;

GLint glAddress(uint32_t v) {
  switch (v) {
    case GfxSamp::Mirror: return GL_MIRRORED_REPEAT;
    case GfxSamp::Clamp: return GL_CLAMP_TO_EDGE;
    case GfxSamp::Border: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

float floatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// a · b, both row by row.
void multiply(const float a[16], const float b[16], float out[16]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a[r * 4 + k] * b[k * 4 + c];
      out[r * 4 + c] = s;
    }
}

}  // namespace

GLenum GlDevice::glPrimitive(uint32_t type) {
  switch (type) {
    case 2: return GL_LINES;
    case 3: return GL_LINE_STRIP;
    case 4: return GL_TRIANGLES;
    case 5: return GL_TRIANGLE_STRIP;
    case 6: return GL_TRIANGLE_FAN;
    default: return GL_POINTS;
  }
}

void GlDevice::colourToFloats(uint32_t argb, float out[4]) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

void GlDevice::applyRenderState(uint32_t n) {
  uint32_t v = rs_[n];
  auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
  switch (n) {
    case GfxRS::ZEnable: toggle(GL_DEPTH_TEST, v != 0); break;
    case GfxRS::FillMode:
      glPolygonMode(GL_FRONT_AND_BACK, v == GfxFill::Point ? GL_POINT : v == GfxFill::Wireframe ? GL_LINE : GL_FILL);
      break;
    case GfxRS::ShadeMode: glShadeModel(v == GfxShade::Flat ? GL_FLAT : GL_SMOOTH); break;
    case GfxRS::ZWriteEnable: glDepthMask(v ? GL_TRUE : GL_FALSE); break;
    case GfxRS::AlphaTestEnable: toggle(GL_ALPHA_TEST, v != 0); break;
    case GfxRS::AlphaRef:
    case GfxRS::AlphaFunc:
      glAlphaFunc(glCompare(rs_[GfxRS::AlphaFunc]), static_cast<float>(rs_[GfxRS::AlphaRef] & 0xFF) / 255.0f);
      break;
    case GfxRS::SrcBlend:
    case GfxRS::DestBlend:
    case GfxRS::BlendOp:
    case GfxRS::SeparateAlphaBlendEnable:
    case GfxRS::SrcBlendAlpha:
    case GfxRS::DestBlendAlpha:
    case GfxRS::BlendOpAlpha: applyBlend(); break;
    case GfxRS::CullMode:
      // Row 0 is the top of every target, so a turn that is clockwise on screen is counter-clockwise
      // in OpenGL's window coordinates.
      toggle(GL_CULL_FACE, v == GfxCull::Cw || v == GfxCull::Ccw);
      glFrontFace(GL_CCW);
      glCullFace(v == GfxCull::Cw ? GL_FRONT : GL_BACK);
      break;
    case GfxRS::ZFunc: glDepthFunc(glCompare(v)); break;
    case GfxRS::AlphaBlendEnable: toggle(GL_BLEND, v != 0); break;
    case GfxRS::FogEnable:
    case GfxRS::FogColor:
    case GfxRS::FogTableMode:
    case GfxRS::FogVertexMode:
    case GfxRS::FogStart:
    case GfxRS::FogEnd:
    case GfxRS::FogDensity:
    case GfxRS::RangeFogEnable: fogDirty_ = true; break;
    case GfxRS::StencilEnable: toggle(GL_STENCIL_TEST, v != 0); break;
    case GfxRS::StencilFail:
    case GfxRS::StencilZFail:
    case GfxRS::StencilPass:
    case GfxRS::StencilFunc:
    case GfxRS::StencilRef:
    case GfxRS::StencilMask: applyStencil(); break;
    case GfxRS::StencilWriteMask: glStencilMask(v); break;
    case GfxRS::TextureFactor: stagesDirty_ = true; break;
    case GfxRS::Lighting: toggle(GL_LIGHTING, v != 0); break;
    case GfxRS::Ambient: {
      float c[4];
      colourToFloats(v, c);
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
      break;
    }
    case GfxRS::ColorVertex: toggle(GL_COLOR_MATERIAL, v != 0); break;
    case GfxRS::ColorWriteEnable: glColorMask((v & 1) != 0, (v & 2) != 0, (v & 4) != 0, (v & 8) != 0); break;
    default: break;
  }
}

void GlDevice::applyBlend() {
  auto factors = [](uint32_t src, uint32_t dst, GLenum* s, GLenum* d) {
    if (src == GfxBlend::BothSrcAlpha || src == GfxBlend::BothInvSrcAlpha) {
      bool inv = src == GfxBlend::BothInvSrcAlpha;
      *s = inv ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
      *d = inv ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
      return;
    }
    *s = glBlendFactor(src);
    *d = glBlendFactor(dst);
  };
  GLenum s, d, sa, da;
  factors(rs_[GfxRS::SrcBlend], rs_[GfxRS::DestBlend], &s, &d);
  if (rs_[GfxRS::SeparateAlphaBlendEnable]) {
    factors(rs_[GfxRS::SrcBlendAlpha], rs_[GfxRS::DestBlendAlpha], &sa, &da);
    glBlendFuncSeparate(s, d, sa, da);
    glBlendEquationSeparate(glBlendOp(rs_[GfxRS::BlendOp]), glBlendOp(rs_[GfxRS::BlendOpAlpha]));
  } else {
    glBlendFunc(s, d);
    glBlendEquation(glBlendOp(rs_[GfxRS::BlendOp]));
  }
}

void GlDevice::applyStencil() {
  glStencilFunc(glCompare(rs_[GfxRS::StencilFunc]), static_cast<GLint>(rs_[GfxRS::StencilRef]),
                rs_[GfxRS::StencilMask]);
  glStencilOp(glStencilOpOf(rs_[GfxRS::StencilFail]), glStencilOpOf(rs_[GfxRS::StencilZFail]),
              glStencilOpOf(rs_[GfxRS::StencilPass]));
}

void GlDevice::applySamplerState(uint32_t stage, uint32_t type) {
  const uint32_t* s = samp_[stage];
  GLuint sampler = samplers_[stage];
  switch (type) {
    case GfxSamp::AddressU: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, glAddress(s[type])); break;
    case GfxSamp::AddressV: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, glAddress(s[type])); break;
    case GfxSamp::MagFilter:
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s[type] == GfxSamp::FilterLinear ? GL_LINEAR : GL_NEAREST);
      break;
    case GfxSamp::MinFilter:
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, s[type] == GfxSamp::FilterLinear ? GL_LINEAR : GL_NEAREST);
      break;
    default: break;
  }
}

// The stage chain as OpenGL texture environments: one combiner per stage that has a texture.
void GlDevice::applyStages() {
  auto source = [](uint32_t arg, GLenum* src, GLenum* operand, bool alpha) {
    uint32_t a = arg & 0x0F;
    *src = a == GfxTss::Diffuse ? GL_PRIMARY_COLOR
           : a == GfxTss::Texture ? GL_TEXTURE
           : a == GfxTss::TFactor ? GL_CONSTANT
                                  : GL_PREVIOUS;
    bool complement = (arg & 0x10) != 0;
    if (alpha || (arg & 0x20)) *operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else *operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
  };
  auto combine = [&](const uint32_t* t, uint32_t op, uint32_t arg1, uint32_t arg2, bool alpha) {
    GLenum mode = GL_MODULATE;
    float scale = 1.0f;
    uint32_t a0 = t[arg1], a1 = t[arg2];
    switch (op) {
      case GfxTss::SelectArg1: mode = GL_REPLACE; break;
      case GfxTss::SelectArg2: mode = GL_REPLACE; a0 = a1; break;
      case GfxTss::Modulate2x: scale = 2.0f; break;
      case GfxTss::Modulate4x: scale = 4.0f; break;
      case GfxTss::Add: mode = GL_ADD; break;
      default: break;
    }
    GLenum src, operand;
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, static_cast<GLint>(mode));
    source(a0, &src, &operand, alpha);
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB, static_cast<GLint>(src));
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, static_cast<GLint>(operand));
    source(a1, &src, &operand, alpha);
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB, static_cast<GLint>(src));
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB, static_cast<GLint>(operand));
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
  };
  float factor[4];
  colourToFloats(rs_[GfxRS::TextureFactor], factor);
  bool chainOpen = true;
  for (uint32_t s = 0; s < 8; ++s) {
    glActiveTexture(GL_TEXTURE0 + s);
    const uint32_t* t = tss_[s];
    auto it = textures_.find(stages_[s]);
    bool on = chainOpen && t[GfxTss::ColorOp] != GfxTss::Disable && it != textures_.end();
    if (!on) {
      chainOpen = false;
      glDisable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, 0);
      continue;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, it->second.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    combine(t, t[GfxTss::ColorOp], GfxTss::ColorArg1, GfxTss::ColorArg2, false);
    uint32_t alphaOp = t[GfxTss::AlphaOp] == GfxTss::Disable ? GfxTss::SelectArg2 : t[GfxTss::AlphaOp];
    if (t[GfxTss::AlphaOp] == GfxTss::Disable) {
      uint32_t keep[GfxTss::Count];
      std::memcpy(keep, t, sizeof keep);
      keep[GfxTss::AlphaArg2] = GfxTss::Current;
      combine(keep, alphaOp, GfxTss::AlphaArg1, GfxTss::AlphaArg2, true);
    } else {
      combine(t, alphaOp, GfxTss::AlphaArg1, GfxTss::AlphaArg2, true);
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

// Sends world × view and the projection with the flip, the half-pixel shift (less the points' tie shift
// when points are drawn) and the depth range of OpenGL appended; pre-transformed vertices get a
// projection from viewport pixels instead.
void GlDevice::applyMatrices(bool pretransformed, bool points) {
  const GfxViewport& v = viewport_;
  float w = v.width > 0 ? static_cast<float>(v.width) : 1.0f;
  float h = v.height > 0 ? static_cast<float>(v.height) : 1.0f;
  float shift = points ? 1.0f - 2.0f * kPointTieShift : 1.0f;
  const float adjust[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, shift / w, shift / h, -1, 1};
  float modelView[16], projection[16];
  if (pretransformed) {
    Gfx_Identity(modelView);
    const float pixels[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0,
                              -1.0f - 2.0f * v.x / w, 1.0f + 2.0f * v.y / h, 0, 1};
    multiply(pixels, adjust, projection);
  } else {
    multiply(world_, view_, modelView);
    multiply(proj_, adjust, projection);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  if (!pretransformed) {
    glLoadMatrixf(view_);
    applyLights();
  }
  glLoadMatrixf(modelView);
}

// Sends the lights in world space: the modelview holds the view while they are given.
void GlDevice::applyLights() {
  lightsDirty_ = false;
  for (uint32_t i = 0; i < kGfxLights; ++i) {
    GLenum id = GL_LIGHT0 + i;
    if (!fixed_.enabled[i]) {
      glDisable(id);
      continue;
    }
    glEnable(id);
    const GfxLight& l = fixed_.lights[i];
    glLightfv(id, GL_DIFFUSE, &l.diffuse.r);
    glLightfv(id, GL_AMBIENT, &l.ambient.r);
    glLightfv(id, GL_SPECULAR, &l.specular.r);
    bool directional = l.type == GfxLightType::Directional;
    float position[4] = {l.position[0], l.position[1], l.position[2], 1.0f};
    if (directional) {
      position[0] = -l.direction[0], position[1] = -l.direction[1], position[2] = -l.direction[2];
      position[3] = 0.0f;
    }
    glLightfv(id, GL_POSITION, position);
    glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    bool none = l.attenuation0 == 0.0f && l.attenuation1 == 0.0f && l.attenuation2 == 0.0f;
    glLightf(id, GL_CONSTANT_ATTENUATION, directional || none ? 1.0f : l.attenuation0);
    glLightf(id, GL_LINEAR_ATTENUATION, directional ? 0.0f : l.attenuation1);
    glLightf(id, GL_QUADRATIC_ATTENUATION, directional ? 0.0f : l.attenuation2);
  }
}

// Points the fixed-function arrays at the elements of a declaration; false when it has no position.
bool GlDevice::pointDeclaration(const std::vector<GfxVertexElement>& elements, const uint8_t* base,
                                uint32_t stride) {
  auto s = static_cast<GLsizei>(stride);
  bool position = false, normal = false, colour = false;
  bool sets[8] = {};
  for (const GfxVertexElement& e : elements) {
    const uint8_t* p = base + e.offset;
    GLint floats = e.type <= GfxDeclType::Float4 ? e.type + 1 : 0;
    if (e.usage == GfxDeclUsage::Position && e.usageIndex == 0 && floats >= 2) {
      glVertexPointer(floats, GL_FLOAT, s, p);
      position = true;
    } else if (e.usage == GfxDeclUsage::Normal && e.usageIndex == 0 && floats == 3) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, s, p);
      normal = true;
    } else if (e.usage == GfxDeclUsage::Color && e.usageIndex == 0 && floats != 1 && floats != 2) {
      glEnableClientState(GL_COLOR_ARRAY);
      if (e.type == GfxDeclType::Color) glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, p);
      else if (e.type == GfxDeclType::UByte4) glColorPointer(4, GL_UNSIGNED_BYTE, s, p);
      else glColorPointer(floats, GL_FLOAT, s, p);
      colour = true;
    } else if (e.usage == GfxDeclUsage::TexCoord && e.usageIndex < 8 && floats >= 1) {
      glClientActiveTexture(GL_TEXTURE0 + e.usageIndex);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(floats, GL_FLOAT, s, p);
      sets[e.usageIndex] = true;
    }
  }
  for (uint32_t i = 0; i < 8; ++i) {
    if (sets[i]) continue;
    glClientActiveTexture(GL_TEXTURE0 + i);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glClientActiveTexture(GL_TEXTURE0);
  if (!normal) glDisableClientState(GL_NORMAL_ARRAY);
  if (!colour) {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
  return position;
}

void GlDevice::applyFog() {
  if (!rs_[GfxRS::FogEnable]) {
    glDisable(GL_FOG);
    return;
  }
  uint32_t table = rs_[GfxRS::FogTableMode];
  uint32_t mode = table != GfxFog::None ? table : rs_[GfxRS::FogVertexMode];
  if (mode == GfxFog::None) {
    glDisable(GL_FOG);
    return;
  }
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, mode == GfxFog::Exp ? GL_EXP : mode == GfxFog::Exp2 ? GL_EXP2 : GL_LINEAR);
  float start = floatOf(rs_[GfxRS::FogStart]), end = floatOf(rs_[GfxRS::FogEnd]);
  // Table fog under an orthographic projection is given in depth (0..1): turn it back into eye distance.
  bool orthographic = proj_[3] == 0.0f && proj_[7] == 0.0f && proj_[11] == 0.0f && proj_[15] == 1.0f;
  if (table != GfxFog::None && orthographic && proj_[10] != 0.0f) {
    start = (start - proj_[14]) / proj_[10];
    end = (end - proj_[14]) / proj_[10];
  }
  glFogf(GL_FOG_START, start);
  glFogf(GL_FOG_END, end);
  glFogf(GL_FOG_DENSITY, floatOf(rs_[GfxRS::FogDensity]));
  float c[4];
  colourToFloats(rs_[GfxRS::FogColor], c);
  glFogfv(GL_FOG_COLOR, c);
}

// A draw through the current program: every stage's texture is bound to its unit whatever the stage
// chain says, and the fixed-function stages are sent again at the next draw without a program.
bool GlDevice::drawWithProgram(uint32_t type, uint32_t count, const uint8_t* base, uint32_t stride) {
  std::vector<GfxVertexElement> layout;
  if (fvf_ != 0) {
    layout = Gfx_FvfElements(fvf_);
  } else if (const std::vector<GfxVertexElement>* elements = fixed_.Current()) {
    layout = *elements;
  } else {
    return false;
  }
  for (uint32_t s = 0; s < 8; ++s) {
    glActiveTexture(GL_TEXTURE0 + s);
    auto it = textures_.find(stages_[s]);
    glBindTexture(GL_TEXTURE_2D, it != textures_.end() ? it->second.texture : 0);
  }
  glActiveTexture(GL_TEXTURE0);
  stagesDirty_ = true;
  float w = viewport_.width > 0 ? static_cast<float>(viewport_.width) : 1.0f;
  float h = viewport_.height > 0 ? static_cast<float>(viewport_.height) : 1.0f;
  float shift = drawsPoints(type) ? 1.0f - 2.0f * kPointTieShift : 1.0f;
  if (!programs_->Begin(program_, registers_, shift / w, shift / h, layout, base, stride)) return false;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), base);
  if (rasterise_) glDrawArrays(glPrimitive(type), 0, static_cast<GLsizei>(count));
  programs_->End();
  return true;
}

// Copies a draw's vertices to the stream buffer, which stays bound, and returns where they start in it
// (as the arrays' pointer); in client memory as they are when the buffer cannot be mapped.
const uint8_t* GlDevice::streamVertices(const uint8_t* base, size_t bytes) {
  constexpr size_t kStreamBytes = size_t{32} << 20;
  // Vertices never start at 0, so that their address stays apart from a null pointer.
  constexpr size_t kFirstAt = 64;
  StreamBuffer* b = &streams_[streamTurn_];
  if (streamAt_ + bytes > b->size) {
    // Appended draws write where no earlier draw reads; a full buffer is fenced and the other one taken.
    if (b->buffer) {
      if (b->fence) glDeleteSync(b->fence);
      b->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      streamTurn_ = 1 - streamTurn_;
      b = &streams_[streamTurn_];
    }
    if (b->fence) {
      glClientWaitSync(b->fence, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
      glDeleteSync(b->fence);
      b->fence = nullptr;
    }
    if (!b->buffer) glGenBuffers(1, &b->buffer);
    glBindBuffer(GL_ARRAY_BUFFER, b->buffer);
    // Storage is only made anew when a draw needs more than there is.
    if (bytes + kFirstAt > b->size) {
      b->size = std::max(kStreamBytes, bytes + kFirstAt);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b->size), nullptr, GL_STREAM_DRAW);
    }
    streamAt_ = kFirstAt;
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, b->buffer);
  }
  GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
  void* to = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(streamAt_), static_cast<GLsizeiptr>(bytes), access);
  if (!to) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    b->size = streamAt_ = 0;
    return base;
  }
  std::memcpy(to, base, bytes);
  glUnmapBuffer(GL_ARRAY_BUFFER);
  const uint8_t* at = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(streamAt_));
  streamAt_ += (bytes + 63) & ~size_t{63};
  return at;
}

// A triangle list is looked at in runs of kListRun vertices. The software rasteriser clips a draw that
// reaches outside the clip volume vertex by vertex, at a cost that grows with the square of its size,
// while a draw wholly inside takes its fast path at any size: so no draw that reaches outside holds more
// than kClippedDraw vertices, and the runs between such draws go together.
constexpr uint32_t kListRun = 96;
constexpr uint32_t kClippedDraw = 10 * kListRun;

// A triangle list of untransformed vertices without a program, drawn in pieces as above. The triangles
// and their order are the list's, so the pixels are too.
bool GlDevice::drawListInRuns(uint32_t count, const uint8_t* base, uint32_t stride) {
  float modelView[16], projection[16], clip[16];
  const float adjust[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, 1.0f / std::max(1, viewport_.width),
                            1.0f / std::max(1, viewport_.height), -1, 1};
  multiply(world_, view_, modelView);
  multiply(proj_, adjust, projection);
  multiply(modelView, projection, clip);
  bool drawn = true;
  uint32_t from = 0;  // first vertex of the piece not yet drawn
  bool pieceClipped = false;
  auto drawPiece = [&](uint32_t to) {
    if (to > from)
      drawn = drawVertices(4, to - from, streamVertices(base + static_cast<size_t>(from) * stride,
                                                        size_t{to - from} * stride), stride) && drawn;
    from = to;
  };
  for (uint32_t at = 0; at < count; at += kListRun) {
    uint32_t n = std::min(kListRun, count - at);
    const uint8_t* run = base + static_cast<size_t>(at) * stride;
    bool clipped = Gfx_RunReachesOutside(clip, run, n, stride);
    if ((clipped || pieceClipped) && at + n - from > kClippedDraw) {
      drawPiece(at);
      pieceClipped = false;
    }
    pieceClipped = pieceClipped || clipped;
  }
  drawPiece(count);
  return drawn;
}

bool GlDevice::draw(uint32_t type, uint32_t count, const uint8_t* base, uint32_t stride) {
  if (count == 0 || !base) return drawVertices(type, count, base, stride);
  if (type == 4 && count > kClippedDraw && rasterise_ && program_ == 0 && fvf_ != 0 && !(fvf_ & GfxFvf::XyzRhw)) {
    bool drawn = drawListInRuns(count, base, stride);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return drawn;
  }
  bool drawn = drawVertices(type, count, streamVertices(base, size_t{count} * stride), stride);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return drawn;
}

bool GlDevice::drawVertices(uint32_t type, uint32_t count, const uint8_t* base, uint32_t stride) {
  bindTargets();
  noteDepthWrites();
  if (program_ != 0) return drawWithProgram(type, count, base, stride);
  bool pretransformed = (fvf_ & GfxFvf::XyzRhw) != 0;
  bool points = drawsPoints(type);
  if (matricesDirty_ || lightsDirty_ || pretransformed != lastPretransformed_ || points != lastPoints_) {
    applyMatrices(pretransformed, points);
    matricesDirty_ = false;
    lastPretransformed_ = pretransformed;
    lastPoints_ = points;
  }
  if (stagesDirty_) {
    applyStages();
    stagesDirty_ = false;
  }
  if (fogDirty_) {
    applyFog();
    fogDirty_ = false;
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  if (fvf_ == 0) {
    const std::vector<GfxVertexElement>* elements = fixed_.Current();
    if (!elements || !pointDeclaration(*elements, base, stride)) return false;
    drawArrays(type, count, false);
    return true;
  }
  size_t offset = 0;
  glVertexPointer(pretransformed ? 4 : 3, GL_FLOAT, static_cast<GLsizei>(stride), base);
  if (pretransformed) glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), base);
  offset += pretransformed ? 16 : 12;
  if (fvf_ & GfxFvf::Normal) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), base + offset);
    offset += 12;
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  if (fvf_ & GfxFvf::Diffuse) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), base + offset);
    offset += 4;
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
  if (fvf_ & GfxFvf::Specular) offset += 4;
  uint32_t sets = (fvf_ & GfxFvf::TexCountMask) >> 8;
  for (uint32_t i = 0; i < 8; ++i) {
    glClientActiveTexture(GL_TEXTURE0 + i);
    if (i < sets) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(stride), base + offset + 8 * i);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  glClientActiveTexture(GL_TEXTURE0);
  drawArrays(type, count, pretransformed);
  return true;
}

// Lit draws under point lights go through the lighting program that gives the lights their range.
void GlDevice::drawArrays(uint32_t type, uint32_t count, bool pretransformed) {
  bool ranged = rs_[GfxRS::Lighting] != 0 && !pretransformed && GlRangedLighting::Needed(fixed_) &&
                lighting_->Begin(fixed_, rs_[GfxRS::ColorVertex] != 0);
  if (rasterise_) glDrawArrays(glPrimitive(type), 0, static_cast<GLsizei>(count));
  if (ranged) lighting_->End();
}
