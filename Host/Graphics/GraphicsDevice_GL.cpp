// The OpenGL device's frame, textures, render targets, vertex buffers and the setters of its fixed
// state; the state is sent and the draws are made in GraphicsDevice_GLDraw.cpp.
#include "Host/Graphics/GraphicsDevice_GLDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Host/Window/Window_Internal.h"

// Keeps D3D-style device state and maps it onto OpenGL objects. Textures live in a handle table.
// Fixed states are sent to GL as they are set, while targets, texture stages, matrices and lights
// only raise dirty flags; bindTargets settles the target flag before a clear. Back and depth
// buffers are ordinary entries in the table, and Present copies the back buffer to the window.
// Start must succeed before other calls, and the context is deleted last because freeing GL
// objects needs it.
GlDevice::~GlDevice() {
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

bool GlDevice::Start() {
  glGenFramebuffers(1, &drawFbo_);
  glGenFramebuffers(1, &readFbo_);
  glGenFramebuffers(1, &blitFbo_);
  samplers_.resize(8);
  glGenSamplers(8, samplers_.data());
  for (GLuint s = 0; s < 8; ++s) glBindSampler(s, samplers_[s]);
  // The limits and the colour format come before the first CreateTexture, which checks sizes
  // against caps_ and allocates with colourFormat_.
  readCaps();
  colourFormat_ = chooseColourFormat();
  back_ = CreateTexture(params_.width, params_.height, GfxFormat::A8R8G8B8, GfxUsage::RenderTarget);
  backDepth_ = CreateTexture(params_.width, params_.height, params_.depthFormat, GfxUsage::DepthStencil);
  if (!back_ || !backDepth_) return false;
  targets_[0] = back_;
  depth_ = backDepth_;
  targetsDirty_ = true;
  glDisable(GL_DITHER);
  // Flat shading takes its colour from a primitive's first vertex; OpenGL's default is the last
  // one.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glEnable(GL_COLOR_MATERIAL);
  // Diffuse follows the current vertex colour from here on. GL's initial setting tracks ambient as
  // well, so SetMaterial comes afterwards to give ambient its own value.
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  SetMaterial(fixed_.material);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  Gfx_DefaultStates(rs_, samp_, tss_);
  // Sends every default once so that GL and the state arrays agree; after this, each setter needs
  // to send only the one value it changes.
  for (uint32_t n = 0; n < GfxRS::Count; ++n) applyRenderState(n);
  for (uint32_t s = 0; s < 8; ++s)
    for (uint32_t k = 0; k < GfxSamp::Count; ++k) applySamplerState(s, k);
  for (float* m : {world_, view_, proj_}) Gfx_Identity(m);
  SetViewport(GfxViewport{0, 0, params_.width, params_.height, 0.0f, 1.0f});
  SDL_GL_SetSwapInterval(params_.vsync ? 1 : 0);
  return true;
}

// Gives the back and depth buffers new storage under their existing handles, so back_ and
// backDepth_ stay valid, but their contents are lost. Extra targets are dropped and the viewport
// covers the new size. A size below 1 is refused before anything changes.
bool GlDevice::Reset(const GfxPresentParams& params) {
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

bool GlDevice::EndScene() {
  if (!inScene_) return false;
  inScene_ = false;
  return true;
}

bool GlDevice::Present() {
  const GlTexture& b = textures_[back_];
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b.texture, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The scissor test also clips blits, so it must be off for the whole window to be filled.
  glDisable(GL_SCISSOR_TEST);
  bool same = w == b.width && h == b.height;
  // The destination runs from h down to 0, which flips the image: row 0 of the back buffer lands
  // at the top of the window, whose GL origin is at the bottom. Filtering is used only when the
  // sizes differ.
  glBlitFramebuffer(0, 0, b.width, b.height, 0, h, w, 0, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(window_);
  // bindTargets binds nothing while its flag is down, so any method that binds another framebuffer
  // has to put drawFbo_ back.
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  return glGetError() == GL_NO_ERROR;
}

bool GlDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  bindTargets();
  GLbitfield bits = 0;
  if (flags & GfxClear::Target) bits |= GL_COLOR_BUFFER_BIT;
  if ((flags & GfxClear::ZBuffer) && depth_) bits |= GL_DEPTH_BUFFER_BIT;
  if ((flags & GfxClear::Stencil) && depth_) bits |= GL_STENCIL_BUFFER_BIT;
  // May drop the depth and stencil bits when the buffer already holds these values. If no bits
  // remain, the clear counts as done.
  bits = clearDepthAsNeeded(bits, z, stencil);
  if (!bits) return true;
  float c[4];
  colourToFloats(argb, c);
  glClearColor(c[0], c[1], c[2], c[3]);
  glClearDepth(z);
  glClearStencil(static_cast<GLint>(stencil));
  // glClear obeys the write masks, so all are opened first. The three applyRenderState calls below
  // bring back the masks held in rs_.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFFFFFFFFu);
  // glClear ignores the viewport; the scissor box is what limits the clear to it.
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
  if (rasterise_) glClear(bits);
  glDisable(GL_SCISSOR_TEST);
  applyRenderState(GfxRS::ColorWriteEnable);
  applyRenderState(GfxRS::ZWriteEnable);
  applyRenderState(GfxRS::StencilWriteMask);
  return true;
}

void GlDevice::SetRenderState(uint32_t state, uint32_t value) {
  if (state >= GfxRS::Count) return;
  rs_[state] = value;
  applyRenderState(state);
}

void GlDevice::SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage >= 8 || type >= GfxSamp::Count) return;
  samp_[stage][type] = value;
  applySamplerState(stage, type);
}

// Only stores the value; the dirty flag leaves the work to a later step, so a run of changes costs
// one update.
void GlDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage >= 8 || type >= GfxTss::Count) return;
  tss_[stage][type] = value;
  stagesDirty_ = true;
}

void GlDevice::SetTransform(GfxTransform which, const float m[16]) {
  std::memcpy(matrix(which), m, 16 * sizeof(float));
  matricesDirty_ = true;
  fogDirty_ = true;
}

void GlDevice::SetViewport(const GfxViewport& v) {
  viewport_ = v;
  glViewport(v.x, v.y, v.width, v.height);
  glDepthRange(v.minZ, v.maxZ);
  matricesDirty_ = true;
}

GfxTexture GlDevice::CreateTexture(int32_t width, int32_t height, GfxFormat format, uint32_t usage) {
  if (width < 1 || height < 1 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) return 0;
  GlTexture t;
  t.format = format;
  t.usage = usage;
  // Depth formats get a renderbuffer whatever usage was asked for, and everything else gets a
  // texture. An entry therefore has one of the two names, which allocate and SetDepthStencil rely
  // on.
  if (format == GfxFormat::D24S8 || format == GfxFormat::D16) {
    t.usage |= GfxUsage::DepthStencil;
    glGenRenderbuffers(1, &t.renderbuffer);
  } else {
    glGenTextures(1, &t.texture);
  }
  allocate(t, width, height);
  // The body returns on its first pass, so a single GL error frees the storage and yields handle
  // 0.
  while (glGetError() != GL_NO_ERROR) {
    freeStorage(t);
    return 0;
  }
  // Textures and vertex buffers draw from the same counter, so a texture and a buffer do not share
  // a number.
  GfxTexture handle = nextHandle_++;
  textures_[handle] = std::move(t);
  return handle;
}

// Removes every reference to the texture before freeing it. Slot 0 falls back to the back buffer,
// so there is still a colour target, while other slots and stages become empty. The device's own
// two buffers cannot be released.
void GlDevice::ReleaseTexture(GfxTexture texture) {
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

bool GlDevice::TextureSize(GfxTexture texture, int32_t* width, int32_t* height) const {
  auto it = textures_.find(texture);
  if (it == textures_.end()) return false;
  *width = it->second.width;
  *height = it->second.height;
  return true;
}

bool GlDevice::UpdateTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height,
                   const uint32_t* pixels, int32_t pitch) {
  GlTexture* t = colourTexture(texture);
  if (!t || !pixels || !inside(*t, x, y, width, height)) return false;
  glBindTexture(GL_TEXTURE_2D, t->texture);
  // The pitch counts pixels, not bytes, because GL_UNPACK_ROW_LENGTH does.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch);
  // This format pair reads each value as 0xAARRGGBB on any byte order: 0xFF102030 gives alpha FF,
  // red 10, green 20, blue 30.
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Binding the texture above replaced what the active unit held, so the stages must be bound
  // again.
  stagesDirty_ = true;
  return glGetError() == GL_NO_ERROR;
}

// Hands out a CPU copy of the rectangle, not GL memory. The pointer lasts until UnlockTexture, and
// a second lock before then returns null. The pitch is the rectangle's width in pixels: locking
// {10, 20, 30, 60} gives 20 by 40 pixels with a pitch of 20, and the pointer starts at the
// rectangle's corner.
uint32_t* GlDevice::LockTexture(GfxTexture texture, const GfxRect* rect, uint32_t flags, int32_t* pitch) {
  GlTexture* t = colourTexture(texture);
  if (!t || t->locked) return nullptr;
  GfxRect r = rect ? *rect : GfxRect{0, 0, t->width, t->height};
  int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (!inside(*t, r.left, r.top, w, h)) return nullptr;
  t->lockPixels.assign(static_cast<size_t>(w) * h, 0);
  // With Discard the copy stays zero instead of being read back. Unlocking uploads the full
  // rectangle, so pixels the caller leaves unwritten become zero.
  if (!(flags & GfxLock::Discard)) ReadTexture(texture, r.left, r.top, w, h, t->lockPixels.data(), w);
  t->locked = true;
  t->lockRect = r;
  t->lockFlags = flags;
  if (pitch) *pitch = w;
  return t->lockPixels.data();
}

void GlDevice::UnlockTexture(GfxTexture texture) {
  GlTexture* t = colourTexture(texture);
  if (!t || !t->locked) return;
  t->locked = false;
  const GfxRect& r = t->lockRect;
  if (!(t->lockFlags & GfxLock::ReadOnly))
    UpdateTexture(texture, r.left, r.top, r.right - r.left, r.bottom - r.top, t->lockPixels.data(),
                  r.right - r.left);
  // Swapping with an empty vector releases the memory, where clear() would keep its capacity.
  std::vector<uint32_t>().swap(t->lockPixels);
}

// Reads through readFbo_, since a texture's pixels are fetched here as a framebuffer attachment.
// The pitch is in pixels, and rows come out in storage order with no flip.
bool GlDevice::ReadTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels,
                 int32_t pitch) {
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

// Source and target need separate framebuffers because both are attached during the blit.
// Rectangles of different sizes scale the image, and linear chooses the filter.
bool GlDevice::StretchRect(GfxTexture source, const GfxRect& from, GfxTexture target, const GfxRect& to,
                 bool linear) {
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

void GlDevice::SetTexture(uint32_t stage, GfxTexture texture) {
  if (stage >= 8) return;
  // A handle that colourTexture does not accept is stored as 0, which empties the stage.
  GfxTexture bound = colourTexture(texture) ? texture : 0;
  if (stages_[stage] == bound) return;
  stages_[stage] = bound;
  stagesDirty_ = true;
}

// Slot 0 must always hold a target, so 0 is refused there but empties the other slots. Setting
// slot 0 also resets the viewport to the full size of the new target, so a custom viewport has to
// be set afterwards.
bool GlDevice::SetRenderTarget(uint32_t index, GfxTexture texture) {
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

// Accepts only entries backed by a renderbuffer; 0 detaches depth and stencil altogether.
bool GlDevice::SetDepthStencil(GfxTexture depth) {
  if (depth != 0) {
    auto it = textures_.find(depth);
    if (it == textures_.end() || !it->second.renderbuffer) return false;
  }
  depth_ = depth;
  targetsDirty_ = true;
  return true;
}

// The data is kept in CPU memory, zero-filled, and no GL buffer is made here.
GfxBuffer GlDevice::CreateVertexBuffer(uint32_t bytes, bool) {
  if (bytes == 0) return 0;
  GfxBuffer handle = nextHandle_++;
  buffers_[handle].bytes.assign(bytes, 0);
  return handle;
}

void* GlDevice::LockVertexBuffer(GfxBuffer buffer, uint32_t offset, uint32_t bytes, uint32_t) {
  auto it = buffers_.find(buffer);
  // Subtracting the offset avoids the overflow that offset + bytes could cause. With 100 bytes and
  // offset 60, a request for 50 fails because only 40 remain.
  if (it == buffers_.end() || offset > it->second.bytes.size() || bytes > it->second.bytes.size() - offset)
    return nullptr;
  it->second.locked = true;
  return it->second.bytes.data() + offset;
}

// Nothing is checked here; DrawPrimitive validates the buffer, stride and range when it draws.
void GlDevice::SetStreamSource(GfxBuffer buffer, uint32_t offset, uint32_t stride) {
  stream_ = buffer;
  streamOffset_ = offset;
  streamStride_ = stride;
}

bool GlDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  auto it = buffers_.find(stream_);
  if (it == buffers_.end() || streamStride_ == 0) return false;
  uint32_t count = Gfx_VertexCount(type, primitiveCount);
  // Widened to size_t before multiplying so that large products do not wrap at 32 bits. Offset 16,
  // start vertex 10 and stride 24 give byte 256; 6 vertices then end at byte 400, which must not
  // pass the buffer's end.
  size_t first = streamOffset_ + static_cast<size_t>(startVertex) * streamStride_;
  if (count == 0 || first + static_cast<size_t>(count) * streamStride_ > it->second.bytes.size()) return false;
  return draw(type, count, it->second.bytes.data() + first, streamStride_);
}

// No size comes with the pointer, so the caller must supply at least vertex count times stride
// bytes.
bool GlDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
  uint32_t count = Gfx_VertexCount(type, primitiveCount);
  if (!vertices || count == 0 || stride == 0) return false;
  return draw(type, count, static_cast<const uint8_t*>(vertices), stride);
}

bool GlDevice::SetLight(uint32_t index, const GfxLight& light) {
  if (index >= kGfxLights) return false;
  fixed_.lights[index] = light;
  lightsDirty_ = true;
  return true;
}

bool GlDevice::GetLight(uint32_t index, GfxLight* light) const {
  if (index >= kGfxLights || !light) return false;
  *light = fixed_.lights[index];
  return true;
}

// Enabling is kept apart from the light's values, so a light can be switched off and on without
// being set again.
bool GlDevice::LightEnable(uint32_t index, bool on) {
  if (index >= kGfxLights) return false;
  fixed_.enabled[index] = on;
  lightsDirty_ = true;
  return true;
}

// Each call reads four floats from the address of r, so the colour's members must lie in r, g, b,
// a order.
void GlDevice::SetMaterial(const GfxMaterial& m) {
  fixed_.material = m;
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.ambient.r);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.diffuse.r);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &m.specular.r);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.emissive.r);
  // GL accepts shininess only from 0 to 128, so a power of 200 is sent as 128.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.power < 0 ? 0 : m.power > 128 ? 128 : m.power);
}

void GlDevice::allocate(GlTexture& t, int32_t width, int32_t height) {
  t.width = width;
  t.height = height;
  // New storage has undefined contents, so an earlier clear no longer counts.
  t.cleared = false;
  if (t.renderbuffer) {
    glBindRenderbuffer(GL_RENDERBUFFER, t.renderbuffer);
    GLenum f = t.format == GfxFormat::D16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8;
    glRenderbufferStorage(GL_RENDERBUFFER, f, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  } else {
    glBindTexture(GL_TEXTURE_2D, t.texture);
    // There is only level 0. Without this limit, a mipmapping filter would treat the texture as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, colourFormat_, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    stagesDirty_ = true;  // the active unit's binding was changed
  }
  targetsDirty_ = true;
}

// Makes a 1 by 1 texture with the unsized GL_RGBA format and asks how many bits each channel
// received. Only 8 in all four keeps GL_RGBA; a smaller channel or any GL error selects the
// explicit GL_RGBA8. Reading the errors until none remain also keeps them from failing the next
// CreateTexture.
GLint GlDevice::chooseColourFormat() {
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

// Skips depth and stencil clears that would change nothing. After a full clear to z 1 and stencil
// 0, a second one with the same values loses both bits, and only colour is cleared. The record in
// clearZ and clearStencil means something only while cleared is true.
GLbitfield GlDevice::clearDepthAsNeeded(GLbitfield bits, float z, uint32_t stencil) {
  auto it = textures_.find(depth_);
  if (it == textures_.end() || !(bits & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT))) return bits;
  GlTexture& d = it->second;
  bool hasStencil = d.format == GfxFormat::D24S8;
  uint32_t s = stencil & 0xFF;
  bool depthSame = !(bits & GL_DEPTH_BUFFER_BIT) || d.clearZ == z;
  // A format without stencil cannot differ in it, so D16 is compared by depth alone.
  bool stencilSame = !hasStencil || !(bits & GL_STENCIL_BUFFER_BIT) || d.clearStencil == s;
  if (d.cleared && depthSame && stencilSame) return bits & ~(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Only a clear that covers the full surface and every plane it has leaves one known value
  // everywhere. A depth-only clear of D24S8 does not qualify, as its stencil stays as it was.
  bool whole = viewport_.x <= 0 && viewport_.y <= 0 && viewport_.x + viewport_.width >= d.width &&
               viewport_.y + viewport_.height >= d.height && (bits & GL_DEPTH_BUFFER_BIT) &&
               (!hasStencil || (bits & GL_STENCIL_BUFFER_BIT));
  for (GfxTexture target : targets_) {
    auto t = textures_.find(target);
    // Rendering reaches only the area shared by all attachments, so a 256 by 256 target leaves
    // most of an 800 by 600 depth buffer untouched.
    if (t != textures_.end() && (t->second.width < d.width || t->second.height < d.height)) whole = false;
  }
  d.cleared = whole;
  d.clearZ = z;
  d.clearStencil = s;
  return bits;
}

// Voids the recorded clear when the current states could let a draw change depth or stencil;
// otherwise clearDepthAsNeeded would skip a clear that is needed. Depth counts only with both
// ZEnable and ZWriteEnable set, because GL writes no depth while the test is off.
void GlDevice::noteDepthWrites() {
  bool depthWrites = rs_[GfxRS::ZEnable] != 0 && rs_[GfxRS::ZWriteEnable] != 0;
  if (!depthWrites && rs_[GfxRS::StencilEnable] == 0) return;
  auto it = textures_.find(depth_);
  if (it != textures_.end()) it->second.cleared = false;
}

void GlDevice::freeStorage(GlTexture& t) {
  if (t.texture) glDeleteTextures(1, &t.texture);
  if (t.renderbuffer) glDeleteRenderbuffers(1, &t.renderbuffer);
  // Zeroed names make a second call harmless, as it finds nothing to delete.
  t.texture = t.renderbuffer = 0;
}

void GlDevice::readCaps() {
  GLint size = 0, buffers = 1, attachments = 1;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &buffers);
  glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
  caps_.maxTextureWidth = caps_.maxTextureHeight = size > 0 ? size : 2048;
  int n = buffers < attachments ? buffers : attachments;
  // Usable targets are limited by both draw buffers and attachments, then held between 1 and 4,
  // the size of the target arrays. 8 and 8 give 4.
  caps_.simultaneousRenderTargets = n > 4 ? 4 : (n < 1 ? 1 : n);
  caps_.vertexShaderVersion = caps_.pixelShaderVersion = 0x300;
  caps_.fogTable = caps_.fogVertex = true;
  caps_.multisampleSupport = 0;
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  caps_.description = renderer ? renderer : "";
  SDL_DisplayMode mode;
  // SDL returns 0 on success; on failure the desktop fields keep the values they had.
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    caps_.desktopWidth = mode.w;
    caps_.desktopHeight = mode.h;
    caps_.desktopBits = SDL_BYTESPERPIXEL(mode.format) >= 3 ? 32 : 16;
    // A refresh rate of 0 means SDL does not know it, so 60 is assumed.
    caps_.desktopRefresh = mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  }
}

// Attaches the current targets to drawFbo_ if they have changed. Handles not in the table attach
// 0, which also detaches whatever was there before.
void GlDevice::bindTargets() {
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
    // The count runs to the highest used slot, with gaps marked GL_NONE. Targets in slots 0 and 2
    // give a count of 3, so shader output 2 still reaches attachment 2.
    if (tex) n = static_cast<int>(i) + 1;
  }
  glDrawBuffers(n, draw);
  auto d = textures_.find(depth_);
  GLuint rb = d != textures_.end() ? d->second.renderbuffer : 0;
  bool stencil = d != textures_.end() && d->second.format == GfxFormat::D24S8;
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
  // D24S8 uses one renderbuffer for both attachments. For D16 the stencil attachment is explicitly
  // emptied, so none remains from an earlier depth buffer.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? rb : 0);
}

GraphicsDevice* GraphicsDevice_CreateGL(const GfxPresentParams& params, bool rasterise) {
  SDL_Window* window = Window_SdlWindow();
  if (!window || params.width < 1 || params.height < 1) return nullptr;
  // Must be set before the context is created. The fixed-function calls, such as glMaterialfv,
  // need the compatibility profile.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return nullptr;
  // The device owns the context from here, so deleting it after a failed Start also removes the
  // context. The window is only borrowed, and the caller owns the returned device.
  auto* device = new GlDevice(window, context, params, rasterise);
  if (!device->Start()) {
    delete device;
    return nullptr;
  }
  return device;
}
