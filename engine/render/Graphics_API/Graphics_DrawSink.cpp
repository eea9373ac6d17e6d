// With the graphics device up, requests go straight into the vertex batch, which merges them into as few
// draws as it can. While tests capture requests, or when only a texture device is installed (tests of
// one module), a request is written into a scratch block and handed on when the next request comes or
// on a flush: to the batch when the graphics device is up, else drawn directly.
#include "engine/render/Graphics_API/Graphics_DrawSink.h"

#include <cstring>

#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Textures.h"
#include "Host/Graphics/GraphicsDevice.h"

namespace {

struct SSink {
  std::vector<uint8_t> scratch;
  bool capture = false;
  bool pending = false;  // a request waits for its vertices to be drawn (and copied)
  bool pendingCaptured = false;
  int32_t kind = 0, vertexSize = 0, count = 0;
  STexture* texture = nullptr;
  std::vector<SDrawRequest> requests;
};

SSink& sink() {
  static SSink s;
  return s;
}

uint32_t primitiveCount(int32_t kind, int32_t n) {
  switch (kind) {
    case 1: return static_cast<uint32_t>(n);
    case 2: return static_cast<uint32_t>(n / 2);
    case 3: return n > 1 ? static_cast<uint32_t>(n - 1) : 0;
    case 4: return static_cast<uint32_t>(n / 3);
    default: return n > 2 ? static_cast<uint32_t>(n - 2) : 0;
  }
}

void drawPending(const SSink& s) {
  size_t bytes = static_cast<size_t>(s.vertexSize) * static_cast<size_t>(s.count);
  if (GR_D3D_GetDevice()) {
    if (void* out = GR_Batch_AllocVerts(s.kind, s.texture, static_cast<uint32_t>(s.vertexSize),
                                        static_cast<uint32_t>(s.count)))
      std::memcpy(out, s.scratch.data(), bytes);
    return;
  }
  GraphicsDevice* d = Textures_GetDevice();
  uint32_t primitives = primitiveCount(s.kind, s.count);
  if (!d || primitives == 0) return;
  Textures_SetStage(0, s.texture);
  d->SetFVF(s.vertexSize == 16 ? (GfxFvf::Xyz | GfxFvf::Diffuse) : (GfxFvf::Xyz | GfxFvf::Diffuse | GfxFvf::Tex1));
  d->DrawPrimitiveUP(static_cast<uint32_t>(s.kind), primitives, s.scratch.data(), static_cast<uint32_t>(s.vertexSize));
}

// Draws (and copies for the tests) the last request once its vertices are written.
void settle() {
  SSink& s = sink();
  if (!s.pending) return;
  s.pending = false;
  drawPending(s);
  if (s.pendingCaptured) {
    SDrawRequest& r = s.requests.back();
    std::memcpy(r.bytes.data(), s.scratch.data(), r.bytes.size());
  }
}

}  // namespace

void* GR_DrawSink_Alloc(int32_t kind, STexture* texture, int32_t vertexSize, int32_t count) {
  SSink& s = sink();
  settle();
  if (count < 1) count = 1;
  if (!s.capture && GR_D3D_GetDevice()) {
    if (void* out = GR_Batch_AllocVerts(kind, texture, static_cast<uint32_t>(vertexSize), static_cast<uint32_t>(count)))
      return out;
  }
  size_t bytes = static_cast<size_t>(vertexSize) * static_cast<size_t>(count);
  if (s.scratch.size() < bytes) s.scratch.resize(bytes);
  if (s.capture) s.requests.push_back({kind, texture, vertexSize, count, std::vector<uint8_t>(bytes)});
  s.pending = true;
  s.pendingCaptured = s.capture;
  s.kind = kind, s.texture = texture, s.vertexSize = vertexSize, s.count = count;
  return s.scratch.data();
}

void GR_DrawSink_Flush() {
  settle();
  if (GR_D3D_GetDevice()) GR_Batch_Flush();
}

// A texture about to be freed must not be drawn from later: what is queued is drawn while it still exists.
void GR_DrawSink_Forget(const STexture* texture) {
  SSink& s = sink();
  if (GR_D3D_GetDevice()) {
    settle();
    GR_Batch_Flush();
    return;
  }
  if (s.pending && s.texture == texture) s.texture = nullptr;
}

float GR_DrawSink_OffsetX() { return GR_D3D_GetPixelOffsetX(); }
float GR_DrawSink_OffsetY() { return GR_D3D_GetPixelOffsetY(); }
float GR_DrawSink_Depth() { return GR_Draw_GetDepth(); }

void GR_DrawSink_Capture(bool on) {
  settle();
  sink().capture = on;
}

const std::vector<SDrawRequest>& GR_DrawSink_Requests() {
  settle();
  return sink().requests;
}

void GR_DrawSink_ClearRequests() {
  settle();
  sink().requests.clear();
  sink().requests.shrink_to_fit();
}
