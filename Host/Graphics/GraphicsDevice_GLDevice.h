// The OpenGL device, shared by its two source files: GraphicsDevice_GL.cpp keeps the frame, the
// textures, targets and buffers and the setters of the fixed state; GraphicsDevice_GLDraw.cpp sends
// that state to OpenGL and draws. Every target, the back buffer included, is a texture attached to one
// framebuffer object and stores its top row first; the projection is flipped, shifted half a pixel and
// given OpenGL's depth range when it is sent (see GraphicsDevice.h). Used only by those two files.
#pragma once
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Host/Graphics/GraphicsDevice.h"
#include "Host/Graphics/GraphicsDevice_GLLighting.h"
#include "Host/Graphics/GraphicsDevice_GLShaders.h"
#include "Host/Graphics/GraphicsDevice_Internal.h"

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

class GlDevice final : public GraphicsDevice {
 public:
  GlDevice(SDL_Window* window, SDL_GLContext context, const GfxPresentParams& params, bool rasterise)
      : window_(window), context_(context), params_(params), rasterise_(rasterise) {}
  ~GlDevice() override;
  bool Start();
  GfxCooperative TestCooperativeLevel() override { return GfxCooperative::Ok; }
  bool Reset(const GfxPresentParams& params) override;
  bool BeginScene() override { return !inScene_ && (inScene_ = true); }
  bool EndScene() override;
  bool Present() override;
  bool Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
  const GfxCaps& Caps() const override { return caps_; }
  GfxPresentParams Params() const override { return params_; }
  void SetRenderState(uint32_t state, uint32_t value) override;
  uint32_t GetRenderState(uint32_t state) const override { return state < GfxRS::Count ? rs_[state] : 0; }
  void SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override;
  void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
  void SetTransform(GfxTransform which, const float m[16]) override;
  void GetTransform(GfxTransform which, float m[16]) const override {
    std::memcpy(m, const_cast<GlDevice*>(this)->matrix(which), 16 * sizeof(float));
  }
  void SetViewport(const GfxViewport& v) override;
  GfxViewport GetViewport() const override { return viewport_; }
  GfxTexture CreateTexture(int32_t width, int32_t height, GfxFormat format, uint32_t usage) override;
  void ReleaseTexture(GfxTexture texture) override;
  bool TextureSize(GfxTexture texture, int32_t* width, int32_t* height) const override;
  bool UpdateTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height,
                     const uint32_t* pixels, int32_t pitch) override;
  uint32_t* LockTexture(GfxTexture texture, const GfxRect* rect, uint32_t flags, int32_t* pitch) override;
  void UnlockTexture(GfxTexture texture) override;
  bool ReadTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels,
                   int32_t pitch) override;
  bool StretchRect(GfxTexture source, const GfxRect& from, GfxTexture target, const GfxRect& to,
                   bool linear) override;
  void SetTexture(uint32_t stage, GfxTexture texture) override;
  GfxTexture GetTexture(uint32_t stage) const override { return stage < 8 ? stages_[stage] : 0; }
  bool SetRenderTarget(uint32_t index, GfxTexture texture) override;
  GfxTexture GetRenderTarget(uint32_t index) const override { return index < 4 ? targets_[index] : 0; }
  bool SetDepthStencil(GfxTexture depth) override;
  GfxTexture GetDepthStencil() const override { return depth_; }
  GfxTexture BackBuffer() const override { return back_; }
  GfxTexture BackBufferDepth() const override { return backDepth_; }
  bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) override {
    return ReadTexture(targets_[0], x, y, width, height, pixels, width);
  }
  GfxBuffer CreateVertexBuffer(uint32_t bytes, bool) override;
  void ReleaseVertexBuffer(GfxBuffer buffer) override {
    if (stream_ == buffer) stream_ = 0;
    buffers_.erase(buffer);
  }
  void* LockVertexBuffer(GfxBuffer buffer, uint32_t offset, uint32_t bytes, uint32_t) override;
  void UnlockVertexBuffer(GfxBuffer buffer) override {
    auto it = buffers_.find(buffer);
    if (it != buffers_.end()) it->second.locked = false;
  }
  void SetFVF(uint32_t fvf) override { fvf_ = fvf; }
  void SetStreamSource(GfxBuffer buffer, uint32_t offset, uint32_t stride) override;
  bool DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
  bool DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;
  GfxDeclaration CreateVertexDeclaration(const GfxVertexElement* elements) override { return fixed_.Create(elements); }
  void ReleaseVertexDeclaration(GfxDeclaration d) override { fixed_.Release(d); }
  void SetVertexDeclaration(GfxDeclaration d) override { fixed_.current = d; }
  bool SetLight(uint32_t index, const GfxLight& light) override;
  bool GetLight(uint32_t index, GfxLight* light) const override;
  bool LightEnable(uint32_t index, bool on) override;
  bool GetLightEnable(uint32_t index) const override { return index < kGfxLights && fixed_.enabled[index]; }
  void SetMaterial(const GfxMaterial& m) override;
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
  static GLenum glPrimitive(uint32_t type);
  static void colourToFloats(uint32_t argb, float out[4]);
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
  void allocate(GlTexture& t, int32_t width, int32_t height);

  // Colour textures take an unsized format where the driver gives it 8 bits a channel: it then stores
  // them in the order their pixels are given (blue first), which is the window buffer's order, so that
  // copies between targets and the present's copy to the window are plain copies, not drawn quads.
  static GLint chooseColourFormat();

  // Takes the depth and stencil bits off a clear when the bound depth buffer already holds those values
  // everywhere, and notes what it holds after the clear.
  GLbitfield clearDepthAsNeeded(GLbitfield bits, float z, uint32_t stencil);

  // A draw that may write depth or stencil leaves the bound depth buffer's contents unknown.
  void noteDepthWrites();
  static void freeStorage(GlTexture& t);
  void readCaps();
  void bindTargets();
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
