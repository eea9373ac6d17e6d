// A device of the same interface that records every call into a log and passes it on to the device it
// wraps (the memory device when none is given). Tests count draws and state sends with it, read back
// the vertices drawn, and make it answer as a lost device or fail resets.
#pragma once
#include <cstdint>
#include <vector>

#include "Host/Graphics/GraphicsDevice.h"

enum class GfxCallKind {
  TestCooperativeLevel, Reset, BeginScene, EndScene, Present, Clear, SetRenderState, SetSamplerState,
  SetTextureStageState, SetTransform, SetViewport, CreateTexture, ReleaseTexture, UpdateTexture, LockTexture,
  UnlockTexture, ReadTexture, StretchRect, SetTexture, SetRenderTarget, SetDepthStencil, ReadPixels,
  CreateVertexBuffer, ReleaseVertexBuffer, LockVertexBuffer, UnlockVertexBuffer, SetFVF, SetStreamSource,
  DrawPrimitive, DrawPrimitiveUP, CreateVertexDeclaration, ReleaseVertexDeclaration, SetVertexDeclaration,
  SetLight, LightEnable, SetMaterial, CreateProgram, ReleaseProgram, SetProgram, SetShaderConstantF,
  SetShaderConstantI, SetShaderConstantB
};

// One call. The words hold the arguments in order (see each method below):
//   Reset: width, height, windowed, multisample    Clear: flags, argb, z bits, stencil
//   SetRenderState: state, value                   SetSamplerState / SetTextureStageState: stage, type, value
//   SetTransform: which                            SetViewport: x, y, width, height
//   CreateTexture: width, height, format, usage    SetTexture / SetRenderTarget: stage or index, texture
//   LockVertexBuffer: buffer, offset, bytes, flags SetStreamSource: buffer, offset, stride
//   DrawPrimitive: type, start vertex, primitive count, FVF
//   DrawPrimitiveUP: type, primitive count, stride, FVF
//   SetVertexDeclaration: declaration            SetLight: index, type    LightEnable: index, on
//   SetShaderConstantF / I / B: stage, start register, count
//   others: their handle (if any) in a
struct GfxCall {
  GfxCallKind kind;
  uint32_t a = 0, b = 0, c = 0, d = 0;
};

class GraphicsRecorder final : public GraphicsDevice {
 public:
  // Takes ownership of inner; null wraps a memory device of the given size.
  explicit GraphicsRecorder(GraphicsDevice* inner, int32_t width = 640, int32_t height = 480);
  ~GraphicsRecorder() override;

  const std::vector<GfxCall>& Calls() const { return calls_; }
  size_t Count(GfxCallKind kind) const;
  // The calls of one kind, in order.
  std::vector<GfxCall> Of(GfxCallKind kind) const;
  void ClearCalls();
  // Vertices passed to draws since the last ClearCalls.
  uint64_t VerticesDrawn() const { return vertices_; }
  // When on, the bytes of each draw's vertices are kept (DrawnVertices, one entry per draw).
  void CaptureVertices(bool on) { capture_ = on; }
  const std::vector<std::vector<uint8_t>>& DrawnVertices() const { return drawn_; }
  // The answer of TestCooperativeLevel from now on (Ok by default).
  void SetCooperative(GfxCooperative level) { cooperative_ = level; }
  // The next `count` resets fail without reaching the wrapped device.
  void FailResets(int count) { failResets_ = count; }
  GraphicsDevice* Inner() { return inner_; }

  GfxCooperative TestCooperativeLevel() override;
  bool Reset(const GfxPresentParams& params) override;
  bool BeginScene() override;
  bool EndScene() override;
  bool Present() override;
  bool Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
  const GfxCaps& Caps() const override { return inner_->Caps(); }
  GfxPresentParams Params() const override { return inner_->Params(); }
  void SetRenderState(uint32_t state, uint32_t value) override;
  uint32_t GetRenderState(uint32_t state) const override { return inner_->GetRenderState(state); }
  void SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override;
  void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
  void SetTransform(GfxTransform which, const float m[16]) override;
  void GetTransform(GfxTransform which, float m[16]) const override { inner_->GetTransform(which, m); }
  void SetViewport(const GfxViewport& viewport) override;
  GfxViewport GetViewport() const override { return inner_->GetViewport(); }
  GfxTexture CreateTexture(int32_t width, int32_t height, GfxFormat format, uint32_t usage) override;
  void ReleaseTexture(GfxTexture texture) override;
  bool TextureSize(GfxTexture texture, int32_t* width, int32_t* height) const override {
    return inner_->TextureSize(texture, width, height);
  }
  bool UpdateTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height,
                     const uint32_t* pixels, int32_t pitch) override;
  uint32_t* LockTexture(GfxTexture texture, const GfxRect* rect, uint32_t flags, int32_t* pitch) override;
  void UnlockTexture(GfxTexture texture) override;
  bool ReadTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels,
                   int32_t pitch) override;
  bool StretchRect(GfxTexture source, const GfxRect& from, GfxTexture target, const GfxRect& to,
                   bool linear) override;
  void SetTexture(uint32_t stage, GfxTexture texture) override;
  GfxTexture GetTexture(uint32_t stage) const override { return inner_->GetTexture(stage); }
  bool SetRenderTarget(uint32_t index, GfxTexture texture) override;
  GfxTexture GetRenderTarget(uint32_t index) const override { return inner_->GetRenderTarget(index); }
  bool SetDepthStencil(GfxTexture depth) override;
  GfxTexture GetDepthStencil() const override { return inner_->GetDepthStencil(); }
  GfxTexture BackBuffer() const override { return inner_->BackBuffer(); }
  GfxTexture BackBufferDepth() const override { return inner_->BackBufferDepth(); }
  bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) override;
  GfxBuffer CreateVertexBuffer(uint32_t bytes, bool dynamic) override;
  void ReleaseVertexBuffer(GfxBuffer buffer) override;
  void* LockVertexBuffer(GfxBuffer buffer, uint32_t offset, uint32_t bytes, uint32_t flags) override;
  void UnlockVertexBuffer(GfxBuffer buffer) override;
  void SetFVF(uint32_t fvf) override;
  void SetStreamSource(GfxBuffer buffer, uint32_t offset, uint32_t stride) override;
  bool DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
  bool DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;
  GfxDeclaration CreateVertexDeclaration(const GfxVertexElement* elements) override;
  void ReleaseVertexDeclaration(GfxDeclaration declaration) override;
  void SetVertexDeclaration(GfxDeclaration declaration) override;
  bool SetLight(uint32_t index, const GfxLight& light) override;
  bool GetLight(uint32_t index, GfxLight* light) const override { return inner_->GetLight(index, light); }
  bool LightEnable(uint32_t index, bool on) override;
  bool GetLightEnable(uint32_t index) const override { return inner_->GetLightEnable(index); }
  void SetMaterial(const GfxMaterial& material) override;
  GfxMaterial GetMaterial() const override { return inner_->GetMaterial(); }
  GfxProgram CreateProgram(const GfxShaderCode& vertex, const GfxShaderCode& pixel, std::string* log) override;
  void ReleaseProgram(GfxProgram program) override;
  void SetProgram(GfxProgram program) override;
  GfxProgram GetProgram() const override { return inner_->GetProgram(); }
  bool SetShaderConstantF(GfxShaderStage stage, uint32_t start, const float* values, uint32_t count) override;
  bool SetShaderConstantI(GfxShaderStage stage, uint32_t start, const int32_t* values, uint32_t count) override;
  bool SetShaderConstantB(GfxShaderStage stage, uint32_t start, const int32_t* values, uint32_t count) override;
  bool GetShaderConstantF(GfxShaderStage stage, uint32_t index, float values[4]) const override {
    return inner_->GetShaderConstantF(stage, index, values);
  }
  bool GetShaderConstantI(GfxShaderStage stage, uint32_t index, int32_t values[4]) const override {
    return inner_->GetShaderConstantI(stage, index, values);
  }
  bool GetShaderConstantB(GfxShaderStage stage, uint32_t index, int32_t* value) const override {
    return inner_->GetShaderConstantB(stage, index, value);
  }

 private:
  void log(GfxCallKind kind, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
    calls_.push_back(GfxCall{kind, a, b, c, d});
  }

  GraphicsDevice* inner_;
  std::vector<GfxCall> calls_;
  std::vector<std::vector<uint8_t>> drawn_;
  uint64_t vertices_ = 0;
  bool capture_ = false;
  GfxCooperative cooperative_ = GfxCooperative::Ok;
  int failResets_ = 0;
  uint32_t fvf_ = 0;
  GfxBuffer stream_ = 0;
  uint32_t streamOffset_ = 0, streamStride_ = 0;
};
