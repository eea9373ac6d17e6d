// The vertex batch, its buffer pool and the clear.
#include "engine/render/Graphics_API/Graphics_Batch.h"

#include <cstdlib>
#include <cstring>

#include "engine/code/Code_ErrorReport.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_VertexFormat.h"
#include "engine/render/Graphics_API/Graphics_StateCache.h"
#include "engine/render/Graphics_API/Shader.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/core/Profiler/Profiler_Section.h"

namespace {

// Set in formats that the vertex format module describes; without it the value is a set of
// fixed-function flags.
constexpr uint32_t kFormatIdBit = 0x1000000;

// State of the one open batch and of the buffer pool. A batch is open while kind is 0 or more;
// open may still point to a buffer after a flush, so test kind as well.
struct BatchState {
  SVertexBuffer* open = nullptr;
  int32_t kind = -1;
  STexture* texture = nullptr;
  bool textureValid = false;  // false after a flush: the open texture then matches no texture
  uint32_t stride = 0;
  uint8_t* base = nullptr;
  SVertexBuffer* head = nullptr;
  SVertexBuffer* tail = nullptr;
  // Counted in vertices, not bytes.
  uint32_t minCapacity = 16384;
  int64_t frame = 10;
  bool flushEveryRequest = false;
  SBatchStats stats, lastStats;
};

BatchState& batch() {
  static BatchState b;
  return b;
}

// Kinds 3, 5 and 6 reuse earlier vertices, so they lose only the first one or two; kinds 2 and 4
// use up whole groups and drop a remainder. Seven vertices make 2 primitives of kind 4 but 5 of
// kind 5.
uint32_t primitiveCount(int32_t kind, uint32_t n) {
  switch (kind) {
    case 2: return n / 2;
    case 3: return n >= 1 ? n - 1 : 0;
    case 4: return n / 3;
    case 5:
    case 6: return n >= 2 ? n - 2 : 0;
    default: return n;
  }
}

// Three vertex sizes stand for fixed layouts, such as 24 = 12 position + 4 colour + 8 texture
// coordinates. Any other value is taken as the format itself, so callers can pass a format in
// place of a size.
uint32_t formatOf(uint32_t size) {
  switch (size) {
    case 16: return GfxFvf::Xyz | GfxFvf::Diffuse;
    case 24: return GfxFvf::Xyz | GfxFvf::Diffuse | GfxFvf::Tex1;
    case 36: return GfxFvf::Xyz | GfxFvf::Normal | GfxFvf::Diffuse | GfxFvf::Tex1;
    default: return size;
  }
}

[[noreturn]] void cannotCreateBuffer() {
  Error_ShowRuntime("Fatel Error: Can not create vertex buffer", true);
  std::exit(-1);
}

void appendToPool(SVertexBuffer* b) {
  BatchState& s = batch();
  b->prev = s.tail;
  b->next = nullptr;
  if (s.tail) s.tail->next = b;
  else s.head = b;
  s.tail = b;
  ++s.stats.poolBuffers;
}

// Binds the batch's texture to the stage the current shader samples it from (stage 0 without a
// shader); a shader without a base-texture sampler gets none.
void bindBaseTexture(STexture* texture) {
  // The stage depends on the current shader, so this has to run while the shader that will draw is
  // still set.
  int32_t stage = Shader_BaseTextureStage();
  if (stage >= 0) Textures_SetStage(stage, texture);
}

}  // namespace

bool SVertexBuffer::Create(uint32_t fmt, uint32_t count, bool dynamic) {
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!d) return false;
  format = fmt;
  stride = GR_Batch_VertexSize(fmt);
  capacity = count;
  stamp = 0;
  buffer = d->CreateVertexBuffer(count * stride, dynamic);
  // Set before the fallback below: a buffer that could only be made as a static one must not be
  // locked with the dynamic lock modes.
  flags = (dynamic && buffer) ? uint32_t{kDynamic} : 0u;
  if (!buffer) buffer = d->CreateVertexBuffer(count * stride, false);
  if (!buffer) cannotCreateBuffer();
  return true;
}

void SVertexBuffer::Lock() {
  if (flags & kLocked) return;
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!d) return;
  // Marks where this batch starts. Only the part from used onward is locked, and the draw begins
  // at the same place.
  first = used;
  uint32_t lockFlags = 0;
  if (!(flags & kUsedThisFrame)) {
    flags |= kUsedThisFrame;
    if (flags & kDynamic) lockFlags = GfxLock::Discard;
  } else if (flags & kDynamic) {
    // NoOverwrite promises the device that vertices handed out earlier in the frame stay
    // untouched, so it need not wait for draws that still read them.
    lockFlags = used > 0 ? GfxLock::NoOverwrite : GfxLock::Discard;
  }
  locked = static_cast<uint8_t*>(d->LockVertexBuffer(buffer, used * stride, (capacity - used) * stride, lockFlags));
  // Set even when the device gave no memory, so callers have to test the locked pointer, not the
  // flag.
  flags |= kLocked;
}

void SVertexBuffer::Unlock() {
  if (!(flags & kLocked)) return;
  if (GraphicsDevice* d = GR_D3D_GetDevice()) d->UnlockVertexBuffer(buffer);
  flags &= ~kLocked;
  locked = nullptr;
}

bool SVertexBuffer::Fill(const void* bytes, uint32_t byteCount) {
  GraphicsDevice* d = GR_D3D_GetDevice();
  if ((flags & kLocked) || !bytes || !d) return false;
  // Bytes beyond the buffer's capacity are dropped, and writing starts at the front whatever used
  // says.
  uint32_t size = byteCount < capacity * stride ? byteCount : capacity * stride;
  void* p = d->LockVertexBuffer(buffer, 0, size, (flags & kDynamic) ? GfxLock::Discard : 0);
  if (!p) {
    Error_ShowRuntime("Error: Could not update vertex buffer", false);
    return false;
  }
  std::memcpy(p, bytes, size);
  d->UnlockVertexBuffer(buffer);
  return true;
}

// Gives up the device buffer only; the object itself is deleted by GR_Batch_FreeAll when it
// belongs to the pool.
void SVertexBuffer::Release() {
  if (GraphicsDevice* d = GR_D3D_GetDevice(); d && buffer) d->ReleaseVertexBuffer(buffer);
  buffer = 0;
  flags &= ~kLocked;
  locked = nullptr;
}

uint32_t GR_Batch_VertexSize(uint32_t format) {
  if (format & kFormatIdBit) return VertexFormat_Size(format);
  uint32_t size = (format & GfxFvf::XyzRhw) ? 16 : (format & GfxFvf::Xyz) ? 12 : 0;
  if (format & GfxFvf::Normal) size += 12;
  if (format & GfxFvf::Diffuse) size += 4;
  if (format & GfxFvf::Tex1) size += 8;
  return size;
}

SVertexBuffer* GR_Batch_NewBuffer(uint32_t format, uint32_t n) {
  BatchState& s = batch();
  auto* b = new SVertexBuffer();
  b->Create(format, n > s.minCapacity ? n : s.minCapacity, true);
  // Backdated so that the age test in GR_Batch_FindBuffer passes at once: in frame 10 the stamp is
  // 3, and 3 + 4 < 10.
  b->stamp = s.frame - 7;
  appendToPool(b);
  return b;
}

// A buffer used in frame F is stamped F when that frame ends and comes back in frame F + 5. During
// F its stamp is still the old one, so its remaining room can serve more batches.
SVertexBuffer* GR_Batch_FindBuffer(uint32_t n, uint32_t format) {
  BatchState& s = batch();
  for (SVertexBuffer* b = s.head; b; b = b->next)
    if (b->format == format && b->capacity - b->used >= n && b->stamp + 4 < s.frame) return b;
  return GR_Batch_NewBuffer(format, n);
}

void* GR_Batch_AllocVerts(int32_t kind, STexture* texture, uint32_t size, uint32_t n) {
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!d) return nullptr;
  BatchState& s = batch();
  // A request joins the open batch only if one draw call can serve both. Kinds 3, 5 and 6 never
  // join, because the run would connect the last vertices of one request to the first of the next.
  // Pending state changes also end the batch: vertices already stored must be drawn under the old
  // state.
  bool continues = s.open && s.kind >= 0 && kind == s.kind && s.textureValid && texture == s.texture &&
                   GR_Batch_VertexSize(formatOf(size)) == s.stride && s.open->format == formatOf(size) && kind != 3 && kind != 5 && kind != 6 &&
                   s.open->used + n <= s.open->capacity && !GR_StateCache().HasDirty() && s.open->locked &&
                   !s.flushEveryRequest;
  if (!continues) {
    // Draws the old batch before its kind, texture and stride are overwritten, then sends pending
    // state so that the new vertices see it.
    GR_Batch_Flush();
    s.kind = kind;
    s.texture = texture;
    s.textureValid = true;
    uint32_t format = formatOf(size);
    s.stride = GR_Batch_VertexSize(format);
    s.open = GR_Batch_FindBuffer(n, format);
    s.open->Lock();
    s.base = s.open->locked;
    if (!s.base) return nullptr;
  }
  SVertexBuffer* b = s.open;
  // base points at the batch's first vertex, not at the start of the buffer. With first 100, used
  // 106 and a stride of 24, the new vertices start 144 bytes in.
  uint8_t* result = s.base + static_cast<size_t>(b->used - b->first) * s.stride;
  b->used += n;
  return result;
}

void GR_Batch_ReturnVerts(uint32_t n) {
  BatchState& s = batch();
  if (!s.open || s.kind < 0) return;
  uint32_t held = s.open->used - s.open->first;
  // Limited to what the open batch holds, so used never falls below first into vertices of an
  // earlier batch.
  s.open->used -= n < held ? n : held;
}

void GR_Batch_DrawPrimitives(int32_t kind, uint32_t n) {
  BatchState& s = batch();
  GraphicsDevice* d = GR_D3D_GetDevice();
  uint32_t count = primitiveCount(kind, n);
  if (!d || !s.open || count < 1) return;
  SVertexBuffer* b = s.open;
  // Direct3D needs the buffer unlocked before it draws from it. The early return above leaves it
  // locked, which is why GR_Batch_Flush unlocks once more.
  b->Unlock();
  if (b->format & kFormatIdBit) {
    d->SetFVF(0);
    VertexFormat_Apply(b->format);
  } else {
    d->SetFVF(b->format);
  }
  // The byte offset selects the batch within the shared buffer, so the draw itself starts at
  // vertex 0.
  d->SetStreamSource(b->buffer, b->first * s.stride, s.stride);
  uint32_t type = kind >= 1 && kind <= 6 ? static_cast<uint32_t>(kind) : 1;
  d->DrawPrimitive(type, 0, count);
  ++s.stats.draws;
  s.stats.vertices += n;
  if (n > s.stats.largestBatch) s.stats.largestBatch = n;
}

void GR_Batch_Flush() {
  ProfilerSection section(kSectionBatchFlush);
  BatchState& s = batch();
  if (s.kind >= 0) {
    bindBaseTexture(s.textureValid ? s.texture : nullptr);
    if (s.open) {
      GR_Batch_DrawPrimitives(s.kind, s.open->used - s.open->first);
      // A batch too short to draw is dropped too: the next lock starts after its vertices.
      s.open->Unlock();
      // Marks the buffer as full, so later batches of this frame go to another one;
      // GR_Batch_EndFrame empties it again.
      if (GR_D3D_AdapterWorkaround()) s.open->used = s.open->capacity;
    }
    s.kind = -1;
    s.textureValid = false;
    s.stride = 0;
  }
  // Comes last, and runs even without a batch: pending state belongs to what is drawn next, not to
  // the vertices just sent.
  GR_StateCache().Flush();
}

void GR_Batch_DrawBuffer(int32_t kind, int32_t count, STexture* texture, SVertexBuffer* buffer) {
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!d || !buffer || count < 1) return;
  // Draws the open batch first, which keeps the drawing order and lets the buffer's own texture
  // and format be set afterwards.
  GR_Batch_Flush();
  bindBaseTexture(texture);
  buffer->Unlock();
  if (buffer->format & kFormatIdBit) {
    d->SetFVF(0);
    VertexFormat_Apply(buffer->format);
  } else {
    d->SetFVF(buffer->format);
  }
  d->SetStreamSource(buffer->buffer, 0, buffer->stride);
  uint32_t primitives = primitiveCount(kind, static_cast<uint32_t>(count));
  if (primitives >= 1) d->DrawPrimitive(kind >= 1 && kind <= 6 ? static_cast<uint32_t>(kind) : 1, 0, primitives);
}

bool GR_Batch_FrozenBufferValid(SVertexBuffer*) { return true; }

// Draws nothing: vertices still in an open batch are discarded here, so the frame's last
// GR_Batch_Flush has to come earlier.
void GR_Batch_EndFrame() {
  BatchState& s = batch();
  for (SVertexBuffer* b = s.head; b; b = b->next) {
    if ((b->flags & SVertexBuffer::kLocked) && b->locked) b->Unlock();
    b->flags &= ~SVertexBuffer::kLocked;
    if (b->flags & SVertexBuffer::kUsedThisFrame) {
      // Buffers not used in this frame keep their old stamp and so remain available.
      b->used = 0;
      b->first = 0;
      b->stamp = s.frame;
      b->flags &= ~SVertexBuffer::kUsedThisFrame;
    }
  }
  ++s.frame;
  s.open = nullptr;
  s.kind = -1;
  s.textureValid = false;
  // Affects only buffers made from now on; existing ones keep their capacity.
  if (GR_D3D_AdapterWorkaround()) s.minCapacity = 4096;
  s.lastStats = s.stats;
  s.stats = SBatchStats{};
  // The pool size is a running total, not a count per frame, so it survives the reset.
  s.stats.poolBuffers = s.lastStats.poolBuffers;
}

void GR_Batch_FreeAll() {
  BatchState& s = batch();
  for (SVertexBuffer* b = s.head; b;) {
    // Read before the delete, since the link lies inside the object being freed.
    SVertexBuffer* next = b->next;
    b->Release();
    delete b;
    b = next;
  }
  s.head = s.tail = s.open = nullptr;
  s.kind = -1;
  s.textureValid = false;
  s.stride = 0;
  s.stats.poolBuffers = 0;
}

// While on, GR_Batch_AllocVerts never joins requests, so each one gets a batch of its own.
void GR_Batch_SetFlushEveryRequest(bool on) { batch().flushEveryRequest = on; }
SBatchStats GR_Batch_FrameStats() { return batch().stats; }
SBatchStats GR_Batch_LastFrameStats() { return batch().lastStats; }

void Profiler_EndSectionIfOn() {
  if (ProfilerActive()) CProfiler::Leave();
}

namespace {

// The clear as a quad over the whole target, for adapters whose clears are unreliable.
void manualClear(GraphicsDevice* d, uint32_t argb, float depth, uint32_t flags) {
  CRenderStateCache& cache = GR_StateCache();
  // Matrices are saved by hand and put back after the draw, separately from the render states the
  // cache saves.
  SMatrix saved[GR_MATRIX_KINDS];
  for (int i = 0; i < GR_MATRIX_KINDS; ++i) saved[i] = GR_D3D_GetMatrix(i);
  cache.SaveState();
  CShader* shader = Shader_GetCurrent();
  if (shader) {
    Shader_SetWanted(nullptr);
    Shader_Apply();
  }
  cache.SetRenderState(1, 1);
  cache.SetRenderState(9, 8);
  cache.SetRenderState(12, 0);
  cache.SetRenderState(5, 0);
  cache.SetRenderState(21, 0);
  cache.SetRenderState(8, 0);
  // These two values follow the clear flags, bit 1 for the colour target and bit 2 for depth, so a
  // depth-only clear leaves the colours alone.
  cache.SetRenderState(24, (flags & 1) ? 15 : 0);
  cache.SetRenderState(4, (flags & 2) ? 1 : 0);
  GR_D3D_SetHalfPixel(false);
  SMatrix id;
  Matrix_BuildIdentity(&id);
  // With identity matrices the corners from -1 to 1 are already clip-space positions and span the
  // whole viewport.
  for (int i = 0; i < GR_MATRIX_KINDS; ++i) GR_D3D_SetMatrix(i, id);
  (void)d;
  // Kind 5 never joins a batch, so this call also flushes the states set above. Four vertices of
  // 16 bytes make the quad's two triangles.
  if (auto* v = static_cast<float*>(GR_Batch_AllocVerts(5, nullptr, 16, 4))) {
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
      v[i * 4 + 0] = corners[i][0];
      v[i * 4 + 1] = corners[i][1];
      v[i * 4 + 2] = depth;
      // The fourth slot holds the packed colour; copying its bits avoids a conversion to float.
      std::memcpy(&v[i * 4 + 3], &argb, 4);
    }
  }
  // The quad must be drawn before anything is restored, or it would go out under the caller's
  // states and matrices.
  GR_Batch_Flush();
  cache.RestoreState();
  for (int i = 0; i < GR_MATRIX_KINDS; ++i) GR_D3D_SetMatrix(i, saved[i]);
  if (shader) {
    Shader_SetWanted(shader);
    Shader_Apply();
  }
  GR_D3D_SetHalfPixel(true);
}

}  // namespace

void Graphics::Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!d || flags == 0) return;
  // Batched vertices were requested before the clear; drawn after it, they would show up on the
  // cleared target.
  GR_Batch_Flush();
  // Swaps the lowest and third bytes and keeps alpha and green: 0xFF112233 becomes 0xFF332211.
  uint32_t argb = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
  if (GR_D3D_ManualClears()) {
    manualClear(d, argb, depth, flags);
    return;
  }
  uint32_t f = ((flags & 1) ? GfxClear::Target : 0) | ((flags & 2) ? GfxClear::ZBuffer : 0) |
               ((flags & 4) ? GfxClear::Stencil : 0);
  (void)stencil;
  d->Clear(f, argb, 1.0f, 0);
}
