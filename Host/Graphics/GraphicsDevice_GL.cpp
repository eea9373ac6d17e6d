// The graphics device over OpenGL's compatibility profile. Every target, the back buffer included, is
// a texture attached to one framebuffer object and stores its top row first; the projection is
// flipped, shifted half a pixel and given OpenGL's depth range when it is sent (see the header).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Host/Graphics/GraphicsDevice.h"
#include "Host/Graphics/GraphicsDevice_GLLighting.h"
#include "Host/Graphics/GraphicsDevice_GLShaders.h"
#include "Host/Graphics/GraphicsDevice_Internal.h"
#include "Host/Window/Window_Internal.h"

namespace {

struct GlTexture {
  GLuint texture = 0;       // colour textures
  GLuint renderbuffer = 0;  // depth buffers
  int32_t width = 0, height = 0;
  GfxFormat format = GfxFormat::A8R8G8B8;
  uint32_t usage = 0;
  bool locked = false;
  GfxRect lockRect;
  uint32_t lockFlags = 0;
  std::vector<uint32_t> lockPixels;
  // Depth buffers: every pixel is known to hold clearZ and clearStencil (nothing has written it since
  // a whole clear), so clearing it to the same values again can be skipped.
  bool cleared = false;
  float clearZ = 1.0f;
  uint32_t clearStencil = 0;
};

struct GlBuffer {
  std::vector<uint8_t> bytes;
  bool locked = false;
};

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

GLenum glPrimitive(uint32_t type) {
  switch (type) {
    case 2: return GL_LINES;
    case 3: return GL_LINE_STRIP;
    case 4: return GL_TRIANGLES;
    case 5: return GL_TRIANGLE_STRIP;
    case 6: return GL_TRIANGLE_FAN;
    default: return GL_POINTS;
  }
}

// How far points are moved up and left, in pixels: OpenGL gives a point that lies on a pixel corner to the
// pixel below and right of it, the renderer expects the one above and left (see the header).
constexpr float kPointTieShift = 1.0f / 64.0f;

GLint glAddress(uint32_t v) {
  switch (v) {
    case GfxSamp::Mirror: return GL_MIRRORED_REPEAT;
    case GfxSamp::Clamp: return GL_CLAMP_TO_EDGE;
    case GfxSamp::Border: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

void colourToFloats(uint32_t argb, float out[4]) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = ((argb >> 24) & 0xFF) / 255.0f;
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

class GlDevice final : public GraphicsDevice {
 public:
  GlDevice(SDL_Window* window, SDL_GLContext context, const GfxPresentParams& params, bool rasterise)
      : window_(window), context_(context), params_(params), rasterise_(rasterise) {}

  ~GlDevice() override {
    programs_.reset();
    lighting_.reset();
    for (auto& [handle, t] : textures_) freeStorage(t);
    if (!samplers_.empty()) glDeleteSamplers(8, samplers_.data());
    GLuint fbos[3] = {drawFbo_, readFbo_, blitFbo_};
    glDeleteFramebuffers(3, fbos);
    for (StreamBuffer& b : streams_) {
      if (b.fence) glDeleteSync(b.fence);
      if (b.buffer) glDeleteBuffers(1, &b.buffer);
    }
    SDL_GL_DeleteContext(context_);
  }

  bool Start() {
    glGenFramebuffers(1, &drawFbo_);
    glGenFramebuffers(1, &readFbo_);
    glGenFramebuffers(1, &blitFbo_);
    samplers_.resize(8);
    glGenSamplers(8, samplers_.data());
    for (GLuint s = 0; s < 8; ++s) glBindSampler(s, samplers_[s]);
    readCaps();
    colourFormat_ = chooseColourFormat();
    back_ = CreateTexture(params_.width, params_.height, GfxFormat::A8R8G8B8, GfxUsage::RenderTarget);
    backDepth_ = CreateTexture(params_.width, params_.height, params_.depthFormat, GfxUsage::DepthStencil);
    if (!back_ || !backDepth_) return false;
    targets_[0] = back_;
    depth_ = backDepth_;
    targetsDirty_ = true;
    glDisable(GL_DITHER);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    SetMaterial(fixed_.material);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    Gfx_DefaultStates(rs_, samp_, tss_);
    for (uint32_t n = 0; n < GfxRS::Count; ++n) applyRenderState(n);
    for (uint32_t s = 0; s < 8; ++s)
      for (uint32_t k = 0; k < GfxSamp::Count; ++k) applySamplerState(s, k);
    for (float* m : {world_, view_, proj_}) Gfx_Identity(m);
    SetViewport(GfxViewport{0, 0, params_.width, params_.height, 0.0f, 1.0f});
    SDL_GL_SetSwapInterval(params_.vsync ? 1 : 0);
    return true;
  }

  GfxCooperative TestCooperativeLevel() override { return GfxCooperative::Ok; }

  bool Reset(const GfxPresentParams& params) override {
    if (params.width < 1 || params.height < 1) return false;
    params_ = params;
    params_.multisample = 0;
    allocate(textures_[back_], params.width, params.height);
    allocate(textures_[backDepth_], params.width, params.height);
    for (GfxTexture& t : targets_) t = 0;
    targets_[0] = back_;
    depth_ = backDepth_;
    targetsDirty_ = true;
    SDL_GL_SetSwapInterval(params_.vsync ? 1 : 0);
    SetViewport(GfxViewport{0, 0, params.width, params.height, 0.0f, 1.0f});
    return true;
  }

  bool BeginScene() override { return !inScene_ && (inScene_ = true); }
  bool EndScene() override {
    if (!inScene_) return false;
    inScene_ = false;
    return true;
  }

  bool Present() override {
    const GlTexture& b = textures_[back_];
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b.texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    bool same = w == b.width && h == b.height;
    glBlitFramebuffer(0, 0, b.width, b.height, 0, h, w, 0, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    return glGetError() == GL_NO_ERROR;
  }

  bool Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override {
    bindTargets();
    GLbitfield bits = 0;
    if (flags & GfxClear::Target) bits |= GL_COLOR_BUFFER_BIT;
    if ((flags & GfxClear::ZBuffer) && depth_) bits |= GL_DEPTH_BUFFER_BIT;
    if ((flags & GfxClear::Stencil) && depth_) bits |= GL_STENCIL_BUFFER_BIT;
    bits = clearDepthAsNeeded(bits, z, stencil);
    if (!bits) return true;
    float c[4];
    colourToFloats(argb, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(z);
    glClearStencil(static_cast<GLint>(stencil));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    if (rasterise_) glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    applyRenderState(GfxRS::ColorWriteEnable);
    applyRenderState(GfxRS::ZWriteEnable);
    applyRenderState(GfxRS::StencilWriteMask);
    return true;
  }

  const GfxCaps& Caps() const override { return caps_; }
  GfxPresentParams Params() const override { return params_; }

  void SetRenderState(uint32_t state, uint32_t value) override {
    if (state >= GfxRS::Count) return;
    rs_[state] = value;
    applyRenderState(state);
  }
  uint32_t GetRenderState(uint32_t state) const override { return state < GfxRS::Count ? rs_[state] : 0; }

  void SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override {
    if (stage >= 8 || type >= GfxSamp::Count) return;
    samp_[stage][type] = value;
    applySamplerState(stage, type);
  }

  void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
    if (stage >= 8 || type >= GfxTss::Count) return;
    tss_[stage][type] = value;
    stagesDirty_ = true;
  }

  void SetTransform(GfxTransform which, const float m[16]) override {
    std::memcpy(matrix(which), m, 16 * sizeof(float));
    matricesDirty_ = true;
    fogDirty_ = true;
  }
  void GetTransform(GfxTransform which, float m[16]) const override {
    std::memcpy(m, const_cast<GlDevice*>(this)->matrix(which), 16 * sizeof(float));
  }

  void SetViewport(const GfxViewport& v) override {
    viewport_ = v;
    glViewport(v.x, v.y, v.width, v.height);
    glDepthRange(v.minZ, v.maxZ);
    matricesDirty_ = true;
  }
  GfxViewport GetViewport() const override { return viewport_; }

  GfxTexture CreateTexture(int32_t width, int32_t height, GfxFormat format, uint32_t usage) override {
    if (width < 1 || height < 1 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) return 0;
    GlTexture t;
    t.format = format;
    t.usage = usage;
    if (format == GfxFormat::D24S8 || format == GfxFormat::D16) {
      t.usage |= GfxUsage::DepthStencil;
      glGenRenderbuffers(1, &t.renderbuffer);
    } else {
      glGenTextures(1, &t.texture);
    }
    allocate(t, width, height);
    while (glGetError() != GL_NO_ERROR) {
      freeStorage(t);
      return 0;
    }
    GfxTexture handle = nextHandle_++;
    textures_[handle] = std::move(t);
    return handle;
  }

  void ReleaseTexture(GfxTexture texture) override {
    auto it = textures_.find(texture);
    if (it == textures_.end() || texture == back_ || texture == backDepth_) return;
    for (uint32_t i = 0; i < 4; ++i)
      if (targets_[i] == texture) targets_[i] = i == 0 ? back_ : 0;
    if (depth_ == texture) depth_ = 0;
    for (GfxTexture& s : stages_)
      if (s == texture) s = 0;
    targetsDirty_ = stagesDirty_ = true;
    freeStorage(it->second);
    textures_.erase(it);
  }

  bool TextureSize(GfxTexture texture, int32_t* width, int32_t* height) const override {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return false;
    *width = it->second.width;
    *height = it->second.height;
    return true;
  }

  bool UpdateTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height,
                     const uint32_t* pixels, int32_t pitch) override {
    GlTexture* t = colourTexture(texture);
    if (!t || !pixels || !inside(*t, x, y, width, height)) return false;
    glBindTexture(GL_TEXTURE_2D, t->texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    stagesDirty_ = true;
    return glGetError() == GL_NO_ERROR;
  }

  uint32_t* LockTexture(GfxTexture texture, const GfxRect* rect, uint32_t flags, int32_t* pitch) override {
    GlTexture* t = colourTexture(texture);
    if (!t || t->locked) return nullptr;
    GfxRect r = rect ? *rect : GfxRect{0, 0, t->width, t->height};
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (!inside(*t, r.left, r.top, w, h)) return nullptr;
    t->lockPixels.assign(static_cast<size_t>(w) * h, 0);
    if (!(flags & GfxLock::Discard)) ReadTexture(texture, r.left, r.top, w, h, t->lockPixels.data(), w);
    t->locked = true;
    t->lockRect = r;
    t->lockFlags = flags;
    if (pitch) *pitch = w;
    return t->lockPixels.data();
  }

  void UnlockTexture(GfxTexture texture) override {
    GlTexture* t = colourTexture(texture);
    if (!t || !t->locked) return;
    t->locked = false;
    const GfxRect& r = t->lockRect;
    if (!(t->lockFlags & GfxLock::ReadOnly))
      UpdateTexture(texture, r.left, r.top, r.right - r.left, r.bottom - r.top, t->lockPixels.data(),
                    r.right - r.left);
    std::vector<uint32_t>().swap(t->lockPixels);
  }

  bool ReadTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels,
                   int32_t pitch) override {
    GlTexture* t = colourTexture(texture);
    if (!t || !pixels || !inside(*t, x, y, width, height)) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, pitch);
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    return glGetError() == GL_NO_ERROR;
  }

  bool StretchRect(GfxTexture source, const GfxRect& from, GfxTexture target, const GfxRect& to,
                   bool linear) override {
    GlTexture* s = colourTexture(source);
    GlTexture* d = colourTexture(target);
    if (!s || !d) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d->texture, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glBlitFramebuffer(from.left, from.top, from.right, from.bottom, to.left, to.top, to.right, to.bottom,
                      GL_COLOR_BUFFER_BIT, linear ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    targetsDirty_ = true;
    return glGetError() == GL_NO_ERROR;
  }

  void SetTexture(uint32_t stage, GfxTexture texture) override {
    if (stage >= 8) return;
    GfxTexture bound = colourTexture(texture) ? texture : 0;
    if (stages_[stage] == bound) return;
    stages_[stage] = bound;
    stagesDirty_ = true;
  }
  GfxTexture GetTexture(uint32_t stage) const override { return stage < 8 ? stages_[stage] : 0; }

  bool SetRenderTarget(uint32_t index, GfxTexture texture) override {
    if (index >= static_cast<uint32_t>(caps_.simultaneousRenderTargets)) return false;
    if (texture == 0) {
      if (index == 0) return false;
    } else {
      GlTexture* t = colourTexture(texture);
      if (!t || !(t->usage & GfxUsage::RenderTarget)) return false;
    }
    targets_[index] = texture;
    targetsDirty_ = true;
    if (index == 0) {
      const GlTexture& t = textures_[texture];
      SetViewport(GfxViewport{0, 0, t.width, t.height, 0.0f, 1.0f});
    }
    return true;
  }
  GfxTexture GetRenderTarget(uint32_t index) const override { return index < 4 ? targets_[index] : 0; }

  bool SetDepthStencil(GfxTexture depth) override {
    if (depth != 0) {
      auto it = textures_.find(depth);
      if (it == textures_.end() || !it->second.renderbuffer) return false;
    }
    depth_ = depth;
    targetsDirty_ = true;
    return true;
  }
  GfxTexture GetDepthStencil() const override { return depth_; }
  GfxTexture BackBuffer() const override { return back_; }
  GfxTexture BackBufferDepth() const override { return backDepth_; }

  bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) override {
    return ReadTexture(targets_[0], x, y, width, height, pixels, width);
  }

  GfxBuffer CreateVertexBuffer(uint32_t bytes, bool) override {
    if (bytes == 0) return 0;
    GfxBuffer handle = nextHandle_++;
    buffers_[handle].bytes.assign(bytes, 0);
    return handle;
  }
  void ReleaseVertexBuffer(GfxBuffer buffer) override {
    if (stream_ == buffer) stream_ = 0;
    buffers_.erase(buffer);
  }
  void* LockVertexBuffer(GfxBuffer buffer, uint32_t offset, uint32_t bytes, uint32_t) override {
    auto it = buffers_.find(buffer);
    if (it == buffers_.end() || offset > it->second.bytes.size() || bytes > it->second.bytes.size() - offset)
      return nullptr;
    it->second.locked = true;
    return it->second.bytes.data() + offset;
  }
  void UnlockVertexBuffer(GfxBuffer buffer) override {
    auto it = buffers_.find(buffer);
    if (it != buffers_.end()) it->second.locked = false;
  }
  void SetFVF(uint32_t fvf) override { fvf_ = fvf; }
  void SetStreamSource(GfxBuffer buffer, uint32_t offset, uint32_t stride) override {
    stream_ = buffer;
    streamOffset_ = offset;
    streamStride_ = stride;
  }

  bool DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override {
    auto it = buffers_.find(stream_);
    if (it == buffers_.end() || streamStride_ == 0) return false;
    uint32_t count = Gfx_VertexCount(type, primitiveCount);
    size_t first = streamOffset_ + static_cast<size_t>(startVertex) * streamStride_;
    if (count == 0 || first + static_cast<size_t>(count) * streamStride_ > it->second.bytes.size()) return false;
    return draw(type, count, it->second.bytes.data() + first, streamStride_);
  }

  bool DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override {
    uint32_t count = Gfx_VertexCount(type, primitiveCount);
    if (!vertices || count == 0 || stride == 0) return false;
    return draw(type, count, static_cast<const uint8_t*>(vertices), stride);
  }

  GfxDeclaration CreateVertexDeclaration(const GfxVertexElement* elements) override { return fixed_.Create(elements); }
  void ReleaseVertexDeclaration(GfxDeclaration d) override { fixed_.Release(d); }
  void SetVertexDeclaration(GfxDeclaration d) override { fixed_.current = d; }
  bool SetLight(uint32_t index, const GfxLight& light) override {
    if (index >= kGfxLights) return false;
    fixed_.lights[index] = light;
    lightsDirty_ = true;
    return true;
  }
  bool GetLight(uint32_t index, GfxLight* light) const override {
    if (index >= kGfxLights || !light) return false;
    *light = fixed_.lights[index];
    return true;
  }
  bool LightEnable(uint32_t index, bool on) override {
    if (index >= kGfxLights) return false;
    fixed_.enabled[index] = on;
    lightsDirty_ = true;
    return true;
  }
  bool GetLightEnable(uint32_t index) const override { return index < kGfxLights && fixed_.enabled[index]; }
  void SetMaterial(const GfxMaterial& m) override {
    fixed_.material = m;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &m.specular.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.emissive.r);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.power < 0 ? 0 : m.power > 128 ? 128 : m.power);
  }
  GfxMaterial GetMaterial() const override { return fixed_.material; }

  GfxProgram CreateProgram(const GfxShaderCode& vertex, const GfxShaderCode& pixel, std::string* log) override {
    GfxProgram handle = nextHandle_++;
    return programs_->Create(handle, vertex, pixel, log) ? handle : 0;
  }
  void ReleaseProgram(GfxProgram program) override {
    programs_->Release(program);
    if (program_ == program) program_ = 0;
  }
  void SetProgram(GfxProgram program) override { program_ = programs_->Has(program) ? program : 0; }
  GfxProgram GetProgram() const override { return program_; }
  bool SetShaderConstantF(GfxShaderStage stage, uint32_t start, const float* v, uint32_t count) override {
    return registers_.SetF(stage, start, v, count);
  }
  bool SetShaderConstantI(GfxShaderStage stage, uint32_t start, const int32_t* v, uint32_t count) override {
    return registers_.SetI(stage, start, v, count);
  }
  bool SetShaderConstantB(GfxShaderStage stage, uint32_t start, const int32_t* v, uint32_t count) override {
    return registers_.SetB(stage, start, v, count);
  }
  bool GetShaderConstantF(GfxShaderStage stage, uint32_t index, float v[4]) const override {
    return registers_.GetF(stage, index, v);
  }
  bool GetShaderConstantI(GfxShaderStage stage, uint32_t index, int32_t v[4]) const override {
    return registers_.GetI(stage, index, v);
  }
  bool GetShaderConstantB(GfxShaderStage stage, uint32_t index, int32_t* v) const override {
    return registers_.GetB(stage, index, v);
  }

 private:
  float* matrix(GfxTransform which) {
    return which == GfxTransform::View ? view_ : which == GfxTransform::Projection ? proj_ : world_;
  }

  static bool inside(const GlTexture& t, int32_t x, int32_t y, int32_t w, int32_t h) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= t.width && y + h <= t.height;
  }

  GlTexture* colourTexture(GfxTexture handle) {
    auto it = textures_.find(handle);
    return it != textures_.end() && it->second.texture ? &it->second : nullptr;
  }

  void allocate(GlTexture& t, int32_t width, int32_t height) {
    t.width = width;
    t.height = height;
    t.cleared = false;
    if (t.renderbuffer) {
      glBindRenderbuffer(GL_RENDERBUFFER, t.renderbuffer);
      GLenum f = t.format == GfxFormat::D16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8;
      glRenderbufferStorage(GL_RENDERBUFFER, f, width, height);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
    } else {
      glBindTexture(GL_TEXTURE_2D, t.texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexImage2D(GL_TEXTURE_2D, 0, colourFormat_, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
      glBindTexture(GL_TEXTURE_2D, 0);
      stagesDirty_ = true;  // the active unit's binding was changed
    }
    targetsDirty_ = true;
  }

  // Colour textures take an unsized format where the driver gives it 8 bits a channel: it then stores
  // them in the order their pixels are given (blue first), which is the window buffer's order, so that
  // copies between targets and the present's copy to the window are plain copies, not drawn quads.
  static GLint chooseColourFormat() {
    GLuint probe = 0;
    glGenTextures(1, &probe);
    glBindTexture(GL_TEXTURE_2D, probe);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    bool eightBits = true;
    for (GLenum channel : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE}) {
      GLint bits = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, channel, &bits);
      eightBits = eightBits && bits == 8;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &probe);
    while (glGetError() != GL_NO_ERROR) eightBits = false;
    return eightBits ? GL_RGBA : GL_RGBA8;
  }

  // Takes the depth and stencil bits off a clear when the bound depth buffer already holds those values
  // everywhere, and notes what it holds after the clear.
  GLbitfield clearDepthAsNeeded(GLbitfield bits, float z, uint32_t stencil) {
    auto it = textures_.find(depth_);
    if (it == textures_.end() || !(bits & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT))) return bits;
    GlTexture& d = it->second;
    bool hasStencil = d.format == GfxFormat::D24S8;
    uint32_t s = stencil & 0xFF;
    bool depthSame = !(bits & GL_DEPTH_BUFFER_BIT) || d.clearZ == z;
    bool stencilSame = !hasStencil || !(bits & GL_STENCIL_BUFFER_BIT) || d.clearStencil == s;
    if (d.cleared && depthSame && stencilSame) return bits & ~(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    bool whole = viewport_.x <= 0 && viewport_.y <= 0 && viewport_.x + viewport_.width >= d.width &&
                 viewport_.y + viewport_.height >= d.height && (bits & GL_DEPTH_BUFFER_BIT) &&
                 (!hasStencil || (bits & GL_STENCIL_BUFFER_BIT));
    for (GfxTexture target : targets_) {
      auto t = textures_.find(target);
      if (t != textures_.end() && (t->second.width < d.width || t->second.height < d.height)) whole = false;
    }
    d.cleared = whole;
    d.clearZ = z;
    d.clearStencil = s;
    return bits;
  }

  // A draw that may write depth or stencil leaves the bound depth buffer's contents unknown.
  void noteDepthWrites() {
    bool depthWrites = rs_[GfxRS::ZEnable] != 0 && rs_[GfxRS::ZWriteEnable] != 0;
    if (!depthWrites && rs_[GfxRS::StencilEnable] == 0) return;
    auto it = textures_.find(depth_);
    if (it != textures_.end()) it->second.cleared = false;
  }

  static void freeStorage(GlTexture& t) {
    if (t.texture) glDeleteTextures(1, &t.texture);
    if (t.renderbuffer) glDeleteRenderbuffers(1, &t.renderbuffer);
    t.texture = t.renderbuffer = 0;
  }

  void readCaps() {
    GLint size = 0, buffers = 1, attachments = 1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &buffers);
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    caps_.maxTextureWidth = caps_.maxTextureHeight = size > 0 ? size : 2048;
    int n = buffers < attachments ? buffers : attachments;
    caps_.simultaneousRenderTargets = n > 4 ? 4 : (n < 1 ? 1 : n);
    caps_.vertexShaderVersion = caps_.pixelShaderVersion = 0x300;
    caps_.fogTable = caps_.fogVertex = true;
    caps_.multisampleSupport = 0;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    caps_.description = renderer ? renderer : "";
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      caps_.desktopWidth = mode.w;
      caps_.desktopHeight = mode.h;
      caps_.desktopBits = SDL_BYTESPERPIXEL(mode.format) >= 3 ? 32 : 16;
      caps_.desktopRefresh = mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    }
  }

  void bindTargets() {
    if (!targetsDirty_) return;
    targetsDirty_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    GLenum draw[4];
    int n = 0;
    for (uint32_t i = 0; i < 4; ++i) {
      auto it = textures_.find(targets_[i]);
      GLuint tex = it != textures_.end() ? it->second.texture : 0;
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, tex, 0);
      draw[i] = tex ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
      if (tex) n = static_cast<int>(i) + 1;
    }
    glDrawBuffers(n, draw);
    auto d = textures_.find(depth_);
    GLuint rb = d != textures_.end() ? d->second.renderbuffer : 0;
    bool stencil = d != textures_.end() && d->second.format == GfxFormat::D24S8;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? rb : 0);
  }

  void applyRenderState(uint32_t n);
  void applySamplerState(uint32_t stage, uint32_t type);
  void applyBlend();
  void applyStencil();
  void applyStages();
  void applyMatrices(bool pretransformed, bool points);
  bool drawsPoints(uint32_t type) const {
    return glPrimitive(type) == GL_POINTS || rs_[GfxRS::FillMode] == GfxFill::Point;
  }
  void applyFog();
  void applyLights();
  bool pointDeclaration(const std::vector<GfxVertexElement>& elements, const uint8_t* base, uint32_t stride);
  const uint8_t* streamVertices(const uint8_t* base, size_t bytes);
  bool draw(uint32_t type, uint32_t count, const uint8_t* base, uint32_t stride);
  bool drawListInRuns(uint32_t count, const uint8_t* base, uint32_t stride);
  bool drawVertices(uint32_t type, uint32_t count, const uint8_t* base, uint32_t stride);
  bool drawWithProgram(uint32_t type, uint32_t count, const uint8_t* base, uint32_t stride);
  void drawArrays(uint32_t type, uint32_t count, bool pretransformed);

  SDL_Window* window_;
  SDL_GLContext context_;
  GfxPresentParams params_;
  // Off, draws and clears do all their state work but reach no pixel (see GraphicsDevice_CreateGL).
  bool rasterise_;
  GfxCaps caps_;
  std::unordered_map<uint32_t, GlTexture> textures_;
  std::unordered_map<uint32_t, GlBuffer> buffers_;
  uint32_t nextHandle_ = 1;
  GLuint drawFbo_ = 0, readFbo_ = 0, blitFbo_ = 0;
  GLint colourFormat_ = GL_RGBA8;
  // The two vertex buffers every draw's vertices are streamed through, in turn: one is appended to until
  // full, then fenced, and the other is written again from its beginning once its own fence (the draws
  // that read it) has passed. Their storage stays, so streaming touches no new memory.
  struct StreamBuffer {
    GLuint buffer = 0;
    GLsync fence = nullptr;
    size_t size = 0;
  };
  StreamBuffer streams_[2];
  int streamTurn_ = 0;
  size_t streamAt_ = 0;
  std::vector<GLuint> samplers_;
  GfxTexture back_ = 0, backDepth_ = 0;
  GfxTexture targets_[4] = {};
  GfxTexture depth_ = 0;
  GfxTexture stages_[8] = {};
  bool targetsDirty_ = true, stagesDirty_ = true, matricesDirty_ = true, fogDirty_ = true;
  bool lastPretransformed_ = false, lastPoints_ = false;
  bool lightsDirty_ = true;
  GfxFixedState fixed_;
  bool inScene_ = false;
  uint32_t rs_[GfxRS::Count] = {};
  uint32_t samp_[8][GfxSamp::Count] = {};
  uint32_t tss_[8][GfxTss::Count] = {};
  float world_[16], view_[16], proj_[16];
  GfxViewport viewport_;
  uint32_t fvf_ = 0;
  GfxBuffer stream_ = 0;
  uint32_t streamOffset_ = 0, streamStride_ = 0;
  std::unique_ptr<GlPrograms> programs_ = std::make_unique<GlPrograms>();
  std::unique_ptr<GlRangedLighting> lighting_ = std::make_unique<GlRangedLighting>();
  GfxShaderRegisters registers_;
  GfxProgram program_ = 0;
};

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

}  // namespace

GraphicsDevice* GraphicsDevice_CreateGL(const GfxPresentParams& params, bool rasterise) {
  SDL_Window* window = Window_SdlWindow();
  if (!window || params.width < 1 || params.height < 1) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return nullptr;
  auto* device = new GlDevice(window, context, params, rasterise);
  if (!device->Start()) {
    delete device;
    return nullptr;
  }
  return device;
}
