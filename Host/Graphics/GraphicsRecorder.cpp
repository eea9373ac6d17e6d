/*
 * Stands in front of a GraphicsDevice, notes calls with their main arguments in a list, and passes
 * them on to inner_. Most methods log before forwarding, so calls that the inner device refuses
 * are listed too; where the new handle is the thing logged, the inner device is called first.
 * Draws also add to a vertex count and, while capture_ is on, leave a copy of their vertex bytes
 * in drawn_. The recorder keeps the current FVF and stream itself, because draw entries and
 * captures need them.
 */
#include "Host/Graphics/GraphicsRecorder.h"

#include <cstring>

namespace {
// Keeps the exact bits of a float for the integer arguments of a log entry: 1.0f becomes
// 0x3F800000. Copying the bytes avoids the undefined behaviour of a pointer cast.
uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
}  // namespace

// Takes ownership of inner. With null it makes a memory device instead, and only then are width
// and height used.
GraphicsRecorder::GraphicsRecorder(GraphicsDevice* inner, int32_t width, int32_t height) : inner_(inner) {
  if (!inner_) {
    GfxPresentParams p;
    p.width = width;
    p.height = height;
    GfxCaps caps;
    caps.simultaneousRenderTargets = 4;
    caps.vertexShaderVersion = caps.pixelShaderVersion = 0x300;
    caps.description = "memory";
    caps.desktopWidth = 1920;
    caps.desktopHeight = 1080;
    inner_ = GraphicsDevice_CreateMemory(p, caps);
  }
}

// Deletes a device passed in as well as one made here, so the caller must not delete it.
GraphicsRecorder::~GraphicsRecorder() { delete inner_; }

// The comparison counts as 0 or 1. Each call walks the whole list.
size_t GraphicsRecorder::Count(GfxCallKind kind) const {
  size_t n = 0;
  for (const GfxCall& c : calls_) n += c.kind == kind;
  return n;
}

// Returns copies in call order, which stay valid after ClearCalls.
std::vector<GfxCall> GraphicsRecorder::Of(GfxCallKind kind) const {
  std::vector<GfxCall> out;
  for (const GfxCall& c : calls_)
    if (c.kind == kind) out.push_back(c);
  return out;
}

// Forgets only what was recorded. The FVF, the stream, the cooperative level and the pending reset
// failures stay, so recording can restart in the middle of a run.
void GraphicsRecorder::ClearCalls() {
  calls_.clear();
  drawn_.clear();
  vertices_ = 0;
}

// Answers from cooperative_ and does not ask the inner device.
GfxCooperative GraphicsRecorder::TestCooperativeLevel() {
  log(GfxCallKind::TestCooperativeLevel, static_cast<uint32_t>(cooperative_));
  return cooperative_;
}

bool GraphicsRecorder::Reset(const GfxPresentParams& p) {
  log(GfxCallKind::Reset, static_cast<uint32_t>(p.width), static_cast<uint32_t>(p.height), p.windowed,
      static_cast<uint32_t>(p.multisample));
  // Makes the next failResets_ resets fail: with 2, two calls are logged and return false without
  // reaching the inner device, and the third goes through.
  if (failResets_ > 0) {
    --failResets_;
    return false;
  }
  bool ok = inner_->Reset(p);
  // Only a reset that succeeds brings the level back to Ok; a failed one leaves it as it was.
  if (ok) cooperative_ = GfxCooperative::Ok;
  return ok;
}

bool GraphicsRecorder::BeginScene() {
  log(GfxCallKind::BeginScene);
  return inner_->BeginScene();
}

bool GraphicsRecorder::EndScene() {
  log(GfxCallKind::EndScene);
  return inner_->EndScene();
}

bool GraphicsRecorder::Present() {
  log(GfxCallKind::Present);
  return inner_->Present();
}

bool GraphicsRecorder::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  // The depth is logged as its bit pattern, since a plain conversion to an integer would lose the
  // fraction.
  log(GfxCallKind::Clear, flags, argb, bitsOf(z), stencil);
  return inner_->Clear(flags, argb, z, stencil);
}

void GraphicsRecorder::SetRenderState(uint32_t state, uint32_t value) {
  log(GfxCallKind::SetRenderState, state, value);
  inner_->SetRenderState(state, value);
}

void GraphicsRecorder::SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
  log(GfxCallKind::SetSamplerState, stage, type, value);
  inner_->SetSamplerState(stage, type, value);
}

void GraphicsRecorder::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  log(GfxCallKind::SetTextureStageState, stage, type, value);
  inner_->SetTextureStageState(stage, type, value);
}

// Only the transform's slot is logged, not the matrix.
void GraphicsRecorder::SetTransform(GfxTransform which, const float m[16]) {
  log(GfxCallKind::SetTransform, static_cast<uint32_t>(which));
  inner_->SetTransform(which, m);
}

void GraphicsRecorder::SetViewport(const GfxViewport& v) {
  // Negative values wrap in the log, so an x of -1 appears as 0xFFFFFFFF; casting back to int32_t
  // restores it.
  log(GfxCallKind::SetViewport, static_cast<uint32_t>(v.x), static_cast<uint32_t>(v.y),
      static_cast<uint32_t>(v.width), static_cast<uint32_t>(v.height));
  inner_->SetViewport(v);
}

// The entry is written before the texture exists, so it holds the request and not the new handle.
GfxTexture GraphicsRecorder::CreateTexture(int32_t width, int32_t height, GfxFormat format, uint32_t usage) {
  log(GfxCallKind::CreateTexture, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
      static_cast<uint32_t>(format), usage);
  return inner_->CreateTexture(width, height, format, usage);
}

void GraphicsRecorder::ReleaseTexture(GfxTexture texture) {
  log(GfxCallKind::ReleaseTexture, texture);
  inner_->ReleaseTexture(texture);
}

// The entry names the texture alone; the rectangle and the pixels are not kept.
bool GraphicsRecorder::UpdateTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height,
                                     const uint32_t* pixels, int32_t pitch) {
  log(GfxCallKind::UpdateTexture, texture);
  return inner_->UpdateTexture(texture, x, y, width, height, pixels, pitch);
}

// The pointer comes straight from the inner device, so what the caller writes through it does not
// show in the log.
uint32_t* GraphicsRecorder::LockTexture(GfxTexture texture, const GfxRect* rect, uint32_t flags, int32_t* pitch) {
  log(GfxCallKind::LockTexture, texture, flags);
  return inner_->LockTexture(texture, rect, flags, pitch);
}

void GraphicsRecorder::UnlockTexture(GfxTexture texture) {
  log(GfxCallKind::UnlockTexture, texture);
  inner_->UnlockTexture(texture);
}

bool GraphicsRecorder::ReadTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height,
                                   uint32_t* pixels, int32_t pitch) {
  log(GfxCallKind::ReadTexture, texture);
  return inner_->ReadTexture(texture, x, y, width, height, pixels, pitch);
}

// Both rectangles are passed on but left out of the entry.
bool GraphicsRecorder::StretchRect(GfxTexture source, const GfxRect& from, GfxTexture target, const GfxRect& to,
                                   bool linear) {
  log(GfxCallKind::StretchRect, source, target, linear);
  return inner_->StretchRect(source, from, target, to, linear);
}

void GraphicsRecorder::SetTexture(uint32_t stage, GfxTexture texture) {
  log(GfxCallKind::SetTexture, stage, texture);
  inner_->SetTexture(stage, texture);
}

bool GraphicsRecorder::SetRenderTarget(uint32_t index, GfxTexture texture) {
  log(GfxCallKind::SetRenderTarget, index, texture);
  return inner_->SetRenderTarget(index, texture);
}

bool GraphicsRecorder::SetDepthStencil(GfxTexture depth) {
  log(GfxCallKind::SetDepthStencil, depth);
  return inner_->SetDepthStencil(depth);
}

bool GraphicsRecorder::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) {
  log(GfxCallKind::ReadPixels, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
      static_cast<uint32_t>(height));
  return inner_->ReadPixels(x, y, width, height, pixels);
}

GfxBuffer GraphicsRecorder::CreateVertexBuffer(uint32_t bytes, bool dynamic) {
  log(GfxCallKind::CreateVertexBuffer, bytes, dynamic);
  return inner_->CreateVertexBuffer(bytes, dynamic);
}

void GraphicsRecorder::ReleaseVertexBuffer(GfxBuffer buffer) {
  log(GfxCallKind::ReleaseVertexBuffer, buffer);
  // Drops the remembered stream if it is this buffer, so a later captured draw does not lock a
  // released handle.
  if (stream_ == buffer) stream_ = 0;
  inner_->ReleaseVertexBuffer(buffer);
}

void* GraphicsRecorder::LockVertexBuffer(GfxBuffer buffer, uint32_t offset, uint32_t bytes, uint32_t flags) {
  log(GfxCallKind::LockVertexBuffer, buffer, offset, bytes, flags);
  return inner_->LockVertexBuffer(buffer, offset, bytes, flags);
}

void GraphicsRecorder::UnlockVertexBuffer(GfxBuffer buffer) {
  log(GfxCallKind::UnlockVertexBuffer, buffer);
  inner_->UnlockVertexBuffer(buffer);
}

void GraphicsRecorder::SetFVF(uint32_t fvf) {
  log(GfxCallKind::SetFVF, fvf);
  // Kept for the draws, whose entries carry the FVF in force at that time.
  fvf_ = fvf;
  inner_->SetFVF(fvf);
}

void GraphicsRecorder::SetStreamSource(GfxBuffer buffer, uint32_t offset, uint32_t stride) {
  log(GfxCallKind::SetStreamSource, buffer, offset, stride);
  // DrawPrimitive needs these three to find the vertex bytes when it captures.
  stream_ = buffer;
  streamOffset_ = offset;
  streamStride_ = stride;
  inner_->SetStreamSource(buffer, offset, stride);
}

// Logs and counts the draw whether or not it succeeds. The type and primitive count are turned
// into a vertex count n, which sizes both the total and the captured copy.
bool GraphicsRecorder::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  log(GfxCallKind::DrawPrimitive, type, startVertex, primitiveCount, fvf_);
  uint32_t n = Gfx_VertexCount(type, primitiveCount);
  vertices_ += n;
  if (capture_) {
    // The byte position of the first vertex drawn: stream offset 64, start vertex 10 and stride 20
    // give 264, and 6 vertices then take 120 bytes.
    uint32_t offset = streamOffset_ + startVertex * streamStride_;
    // Locks through inner_ and not through the recorder's own method, so capturing adds no lock
    // entries to the log.
    auto* p = static_cast<const uint8_t*>(inner_->LockVertexBuffer(stream_, offset, n * streamStride_, GfxLock::ReadOnly));
    // A failed lock still adds an empty entry, so drawn_ keeps one entry for each captured draw,
    // in order. The bytes are copied because the pointer is given back before the draw.
    drawn_.emplace_back(p ? std::vector<uint8_t>(p, p + n * streamStride_) : std::vector<uint8_t>());
    if (p) inner_->UnlockVertexBuffer(stream_);
  }
  return inner_->DrawPrimitive(type, startVertex, primitiveCount);
}

// Captures from the caller's memory with the stride passed in; the remembered stream plays no
// part. Null vertices give an empty entry, as a failed lock does in DrawPrimitive.
bool GraphicsRecorder::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                       uint32_t stride) {
  log(GfxCallKind::DrawPrimitiveUP, type, primitiveCount, stride, fvf_);
  uint32_t n = Gfx_VertexCount(type, primitiveCount);
  vertices_ += n;
  if (capture_) {
    auto* p = static_cast<const uint8_t*>(vertices);
    drawn_.emplace_back(p ? std::vector<uint8_t>(p, p + n * stride) : std::vector<uint8_t>());
  }
  return inner_->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

// Forwards first, because the entry holds the handle the inner device returns.
GfxDeclaration GraphicsRecorder::CreateVertexDeclaration(const GfxVertexElement* elements) {
  GfxDeclaration d = inner_->CreateVertexDeclaration(elements);
  log(GfxCallKind::CreateVertexDeclaration, d);
  return d;
}

void GraphicsRecorder::ReleaseVertexDeclaration(GfxDeclaration declaration) {
  log(GfxCallKind::ReleaseVertexDeclaration, declaration);
  inner_->ReleaseVertexDeclaration(declaration);
}

// fvf_ is not touched, so entries of later draws still show the last value given to SetFVF.
void GraphicsRecorder::SetVertexDeclaration(GfxDeclaration declaration) {
  log(GfxCallKind::SetVertexDeclaration, declaration);
  inner_->SetVertexDeclaration(declaration);
}

// Of the light, only its type goes into the entry; position, colours and range do not.
bool GraphicsRecorder::SetLight(uint32_t index, const GfxLight& light) {
  log(GfxCallKind::SetLight, index, light.type);
  return inner_->SetLight(index, light);
}

bool GraphicsRecorder::LightEnable(uint32_t index, bool on) {
  log(GfxCallKind::LightEnable, index, on);
  return inner_->LightEnable(index, on);
}

void GraphicsRecorder::SetMaterial(const GfxMaterial& material) {
  log(GfxCallKind::SetMaterial);
  inner_->SetMaterial(material);
}

GfxProgram GraphicsRecorder::CreateProgram(const GfxShaderCode& vertex, const GfxShaderCode& pixel, std::string* log) {
  GfxProgram p = inner_->CreateProgram(vertex, pixel, log);
  // The parameter log hides the method of that name, hence this->. The call comes after the inner
  // device's, so the entry holds the handle returned.
  this->log(GfxCallKind::CreateProgram, p);
  return p;
}

void GraphicsRecorder::ReleaseProgram(GfxProgram program) {
  log(GfxCallKind::ReleaseProgram, program);
  inner_->ReleaseProgram(program);
}

void GraphicsRecorder::SetProgram(GfxProgram program) {
  log(GfxCallKind::SetProgram, program);
  inner_->SetProgram(program);
}

// The entry tells which registers were written, not the values. Bounds are left to the inner
// device, so a refused write is logged as well and its false is returned.
bool GraphicsRecorder::SetShaderConstantF(GfxShaderStage stage, uint32_t start, const float* values, uint32_t count) {
  log(GfxCallKind::SetShaderConstantF, static_cast<uint32_t>(stage), start, count);
  return inner_->SetShaderConstantF(stage, start, values, count);
}

bool GraphicsRecorder::SetShaderConstantI(GfxShaderStage stage, uint32_t start, const int32_t* values,
                                          uint32_t count) {
  log(GfxCallKind::SetShaderConstantI, static_cast<uint32_t>(stage), start, count);
  return inner_->SetShaderConstantI(stage, start, values, count);
}

bool GraphicsRecorder::SetShaderConstantB(GfxShaderStage stage, uint32_t start, const int32_t* values,
                                          uint32_t count) {
  log(GfxCallKind::SetShaderConstantB, static_cast<uint32_t>(stage), start, count);
  return inner_->SetShaderConstantB(stage, start, values, count);
}
