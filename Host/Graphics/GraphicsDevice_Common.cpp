// The states of a fresh device, vertex counts and strides, and the memory-only device.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "Host/Graphics/GraphicsDevice.h"
#include "Host/Graphics/GraphicsDevice_Internal.h"

namespace {

// Copies the bytes through memcpy, which keeps the bit pattern without breaking the aliasing
// rules; 1.0f comes back as 0x3F800000. The fog states need this because they carry floats in
// 32-bit words.
uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A texture as the memory device keeps it. Colour pixels lie row by row without padding, so pixel
// (x, y) is pixels[y * width + x]. A depth texture has a size but an empty pixel vector, so code
// that touches pixels must rule out depth textures first.
struct MemTexture {
  int32_t width = 0, height = 0;
  uint32_t usage = 0;
  bool depth = false;
  std::vector<uint32_t> pixels;
  bool locked = false;
};

// Keeps every resource and state in memory; Clear fills pixels, drawing draws nothing.
class MemoryDevice final : public GraphicsDevice {
 public:
  // The order matters: CreateTexture checks sizes against caps_ and draws handles from next_, so
  // the caps must be set before the back buffer and its depth are made. Both are ordinary entries
  // in textures_, which lets clears, reads and copies treat the back buffer like another texture.
  MemoryDevice(const GfxPresentParams& params, const GfxCaps& caps) : params_(params), caps_(caps) {
    Gfx_DefaultStates(rs_, samp_, tss_);
    for (float* m : {world_, view_, proj_}) Gfx_Identity(m);
    back_ = CreateTexture(params.width, params.height, GfxFormat::A8R8G8B8, GfxUsage::RenderTarget);
    backDepth_ = CreateTexture(params.width, params.height, params.depthFormat, GfxUsage::DepthStencil);
    targets_[0] = back_;
    depth_ = backDepth_;
    viewport_ = GfxViewport{0, 0, params.width, params.height, 0.0f, 1.0f};
  }

  GfxCooperative TestCooperativeLevel() override { return GfxCooperative::Ok; }
  // Resizes the two back-buffer textures in place, so their handles stay the same and all other
  // resources survive. A size below 1 is refused before anything changes.
  bool Reset(const GfxPresentParams& params) override {
    if (params.width < 1 || params.height < 1) return false;
    params_ = params;
    for (GfxTexture t : {back_, backDepth_}) {
      MemTexture& m = textures_[t];
      m.width = params.width;
      m.height = params.height;
      // The pixels start again at zero, with no old picture kept; the depth texture is assigned
      // zero elements and stays empty.
      m.pixels.assign(m.depth ? 0 : static_cast<size_t>(params.width) * params.height, 0);
    }
    // The textures bound as targets are only unbound here, not released. Target 0 goes back to the
    // back buffer at once because it must not stay empty.
    for (GfxTexture& t : targets_) t = 0;
    targets_[0] = back_;
    depth_ = backDepth_;
    viewport_ = GfxViewport{0, 0, params.width, params.height, 0.0f, 1.0f};
    return true;
  }
  bool BeginScene() override { return true; }
  bool EndScene() override { return true; }
  bool Present() override { return true; }
  bool Clear(uint32_t flags, uint32_t argb, float, uint32_t) override {
    // Depth and stencil have no storage in this device, so a clear without the Target flag
    // succeeds and changes nothing.
    if (!(flags & GfxClear::Target)) return true;
    for (uint32_t i = 0; i < 4; ++i) {
      auto it = textures_.find(targets_[i]);
      // An unset target holds 0, and handles start at 1, so the lookup fails and the slot is
      // skipped.
      if (it == textures_.end()) continue;
      MemTexture& t = it->second;
      // The viewport may reach over the edges of a target: the loop conditions cut it at the right
      // and bottom, the test inside at the left and top. With x = -2 and width 5, columns 0 to 2
      // are filled. Each target is cut by its own size, as targets 1 to 3 may be smaller than
      // target 0.
      for (int32_t y = viewport_.y; y < viewport_.y + viewport_.height && y < t.height; ++y)
        for (int32_t x = viewport_.x; x < viewport_.x + viewport_.width && x < t.width; ++x)
          if (x >= 0 && y >= 0) t.pixels[static_cast<size_t>(y) * t.width + x] = argb;
    }
    return true;
  }
  const GfxCaps& Caps() const override { return caps_; }
  GfxPresentParams Params() const override { return params_; }
  void SetRenderState(uint32_t state, uint32_t value) override {
    // A number outside the table is dropped here and reads back as 0 in GetRenderState, so neither
    // call can leave the array.
    if (state < GfxRS::Count) rs_[state] = value;
  }
  uint32_t GetRenderState(uint32_t state) const override { return state < GfxRS::Count ? rs_[state] : 0; }
  void SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override {
    if (stage < 8 && type < GfxSamp::Count) samp_[stage][type] = value;
  }
  void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
    if (stage < 8 && type < GfxTss::Count) tss_[stage][type] = value;
  }
  void SetTransform(GfxTransform which, const float m[16]) override {
    std::memcpy(matrix(which), m, 16 * sizeof(float));
  }
  void GetTransform(GfxTransform which, float m[16]) const override {
    // The const_cast is there only because matrix() is shared with SetTransform and returns a
    // writable pointer; the matrix is just read.
    std::memcpy(m, const_cast<MemoryDevice*>(this)->matrix(which), 16 * sizeof(float));
  }
  void SetViewport(const GfxViewport& v) override { viewport_ = v; }
  GfxViewport GetViewport() const override { return viewport_; }

  GfxTexture CreateTexture(int32_t width, int32_t height, GfxFormat format, uint32_t usage) override {
    // Sizes from 1 up to the limits in the caps are accepted, both ends included; everything else
    // gives 0, the "none" handle.
    if (width < 1 || height < 1 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) return 0;
    MemTexture t;
    t.width = width;
    t.height = height;
    t.usage = usage;
    // Of the format, only whether it is a depth format is remembered. Every colour format is held
    // as 32-bit pixels, so the pixel methods need no conversion.
    t.depth = format == GfxFormat::D24S8 || format == GfxFormat::D16;
    if (!t.depth) t.pixels.assign(static_cast<size_t>(width) * height, 0);
    // Textures, vertex buffers and programs draw from the same counter, which starts at 1 so that
    // 0 can mean "none". Vertex declarations are numbered separately in fixed_.
    GfxTexture h = next_++;
    textures_[h] = std::move(t);
    return h;
  }
  void ReleaseTexture(GfxTexture texture) override {
    // The back buffer and its depth belong to the device: Reset and the fallback of target 0 rely
    // on their handles staying in the map.
    if (texture == back_ || texture == backDepth_) return;
    // Every binding of the texture is undone before it is erased, so no target, depth or stage
    // slot is left with a dead handle. Target 0 falls back to the back buffer, while the other
    // slots become empty.
    for (uint32_t i = 0; i < 4; ++i)
      if (targets_[i] == texture) targets_[i] = i == 0 ? back_ : 0;
    if (depth_ == texture) depth_ = 0;
    for (GfxTexture& s : stages_)
      if (s == texture) s = 0;
    textures_.erase(texture);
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
    MemTexture* t = colour(texture);
    // The rectangle must lie wholly inside the texture; one that sticks out is refused, not
    // clipped, and nothing is written.
    if (!t || !pixels || !inside(*t, x, y, width, height)) return false;
    // Copies row by row because the two sides step differently: the texture by its own width, the
    // source by pitch. Both count pixels, and the factor 4 turns the row length into bytes.
    for (int32_t r = 0; r < height; ++r)
      std::memcpy(&t->pixels[static_cast<size_t>(y + r) * t->width + x], pixels + static_cast<size_t>(r) * pitch,
                  static_cast<size_t>(width) * 4);
    return true;
  }
  uint32_t* LockTexture(GfxTexture texture, const GfxRect* rect, uint32_t, int32_t* pitch) override {
    MemTexture* t = colour(texture);
    // A second lock is refused until UnlockTexture clears the flag; unknown handles and depth
    // textures give null as well.
    if (!t || t->locked) return nullptr;
    GfxRect r = rect ? *rect : GfxRect{0, 0, t->width, t->height};
    if (!inside(*t, r.left, r.top, r.right - r.left, r.bottom - r.top)) return nullptr;
    t->locked = true;
    if (pitch) *pitch = t->width;
    // The pointer leads straight into the stored pixels, so writes take effect at once and
    // unlocking has nothing to copy. The pitch is the whole texture's width even for a partial
    // rectangle: in a texture 64 wide, a lock at left 8, top 2 starts at pixel 136, and the next
    // row is 64 further on.
    return &t->pixels[static_cast<size_t>(r.top) * t->width + r.left];
  }
  void UnlockTexture(GfxTexture texture) override {
    if (MemTexture* t = colour(texture)) t->locked = false;
  }
  bool ReadTexture(GfxTexture texture, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels,
                   int32_t pitch) override {
    MemTexture* t = colour(texture);
    if (!t || !pixels || !inside(*t, x, y, width, height)) return false;
    for (int32_t r = 0; r < height; ++r)
      std::memcpy(pixels + static_cast<size_t>(r) * pitch, &t->pixels[static_cast<size_t>(y + r) * t->width + x],
                  static_cast<size_t>(width) * 4);
    return true;
  }
  // Copies by nearest pixel whatever filter is asked for. Empty or reversed rectangles are
  // refused, and so are depth textures on either side.
  bool StretchRect(GfxTexture source, const GfxRect& from, GfxTexture target, const GfxRect& to, bool) override {
    MemTexture* s = colour(source);
    MemTexture* d = colour(target);
    if (!s || !d) return false;
    int32_t tw = to.right - to.left, th = to.bottom - to.top, fw = from.right - from.left, fh = from.bottom - from.top;
    if (tw < 1 || th < 1 || fw < 1 || fh < 1) return false;
    for (int32_t y = 0; y < th; ++y)
      for (int32_t x = 0; x < tw; ++x) {
        // The integer division rounds down, so each target pixel takes the source pixel at or
        // before its scaled place. Stretching 2 columns to 4 reads columns 0, 0, 1, 1; shrinking 4
        // to 2 reads 0 and 2.
        int32_t sx = from.left + x * fw / tw, sy = from.top + y * fh / th;
        int32_t dx = to.left + x, dy = to.top + y;
        // Here, unlike in UpdateTexture and ReadTexture, rectangles may stick out: pixels outside
        // either texture are skipped one by one, and the call still returns true.
        if (sx < 0 || sy < 0 || sx >= s->width || sy >= s->height || dx < 0 || dy < 0 || dx >= d->width ||
            dy >= d->height)
          continue;
        d->pixels[static_cast<size_t>(dy) * d->width + dx] = s->pixels[static_cast<size_t>(sy) * s->width + sx];
      }
    return true;
  }
  void SetTexture(uint32_t stage, GfxTexture texture) override {
    // An unknown handle or a depth texture empties the stage, so GetTexture then gives 0 and not
    // the handle that was passed.
    if (stage < 8) stages_[stage] = colour(texture) ? texture : 0;
  }
  GfxTexture GetTexture(uint32_t stage) const override { return stage < 8 ? stages_[stage] : 0; }
  bool SetRenderTarget(uint32_t index, GfxTexture texture) override {
    // The limit comes from the caps, not from the four slots: with the default of one simultaneous
    // target, index 1 is refused even when the call only wants to unset it.
    if (index >= static_cast<uint32_t>(caps_.simultaneousRenderTargets)) return false;
    if (texture == 0) {
      if (index == 0) return false;
    } else {
      MemTexture* t = colour(texture);
      if (!t || !(t->usage & GfxUsage::RenderTarget)) return false;
      // Setting target 0 also resets the viewport to the whole new target, so a caller who wants a
      // smaller viewport must set it afterwards. Targets 1 to 3 leave the viewport alone.
      if (index == 0) viewport_ = GfxViewport{0, 0, t->width, t->height, 0.0f, 1.0f};
    }
    targets_[index] = texture;
    return true;
  }
  GfxTexture GetRenderTarget(uint32_t index) const override { return index < 4 ? targets_[index] : 0; }
  bool SetDepthStencil(GfxTexture depth) override {
    if (depth) {
      auto it = textures_.find(depth);
      if (it == textures_.end() || !it->second.depth) return false;
    }
    depth_ = depth;
    return true;
  }
  GfxTexture GetDepthStencil() const override { return depth_; }
  GfxTexture BackBuffer() const override { return back_; }
  GfxTexture BackBufferDepth() const override { return backDepth_; }
  bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) override {
    // The width doubles as the pitch, so the rows land in the caller's memory without gaps. A
    // rectangle that is not inside the target fails in ReadTexture.
    return ReadTexture(targets_[0], x, y, width, height, pixels, width);
  }
  GfxBuffer CreateVertexBuffer(uint32_t bytes, bool) override {
    if (bytes == 0) return 0;
    GfxBuffer h = next_++;
    buffers_[h].assign(bytes, 0);
    return h;
  }
  void ReleaseVertexBuffer(GfxBuffer buffer) override { buffers_.erase(buffer); }
  void* LockVertexBuffer(GfxBuffer buffer, uint32_t offset, uint32_t bytes, uint32_t) override {
    auto it = buffers_.find(buffer);
    // Testing the offset first keeps the unsigned subtraction from wrapping. In a buffer of 100
    // bytes, offset 90 with 20 bytes fails because only 10 are left, and offset 100 with 0 bytes
    // still passes.
    if (it == buffers_.end() || offset > it->second.size() || bytes > it->second.size() - offset) return nullptr;
    return it->second.data() + offset;
  }
  // The lock handed out the buffer's own memory, so there is nothing to write back.
  void UnlockVertexBuffer(GfxBuffer) override {}
  void SetFVF(uint32_t) override {}
  void SetStreamSource(GfxBuffer, uint32_t, uint32_t) override {}
  // Nothing is drawn, but the result still tells a known primitive type with a count above 0 from
  // a call that asks for no vertices. The vertex buffer and layout play no part in it.
  bool DrawPrimitive(uint32_t type, uint32_t, uint32_t count) override { return Gfx_VertexCount(type, count) > 0; }
  bool DrawPrimitiveUP(uint32_t type, uint32_t count, const void* v, uint32_t) override {
    return v && Gfx_VertexCount(type, count) > 0;
  }
  GfxDeclaration CreateVertexDeclaration(const GfxVertexElement* elements) override { return fixed_.Create(elements); }
  void ReleaseVertexDeclaration(GfxDeclaration d) override { fixed_.Release(d); }
  // The handle is stored unchecked; an unknown one shows up later, when GfxFixedState::Current
  // finds no declaration for it and gives null.
  void SetVertexDeclaration(GfxDeclaration d) override { fixed_.current = d; }
  bool SetLight(uint32_t index, const GfxLight& light) override {
    if (index >= kGfxLights) return false;
    fixed_.lights[index] = light;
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
    return true;
  }
  bool GetLightEnable(uint32_t index) const override { return index < kGfxLights && fixed_.enabled[index]; }
  void SetMaterial(const GfxMaterial& m) override { fixed_.material = m; }
  GfxMaterial GetMaterial() const override { return fixed_.material; }
  // Accepts every pair without looking at the code and leaves the log untouched. Only the handle
  // is kept, so that SetProgram can tell live programs from unknown ones.
  GfxProgram CreateProgram(const GfxShaderCode&, const GfxShaderCode&, std::string*) override {
    programs_.push_back(next_);
    return next_++;
  }
  void ReleaseProgram(GfxProgram program) override {
    std::erase(programs_, program);
    // Releasing the program in use goes back to the fixed-function pipe.
    if (program_ == program) program_ = 0;
  }
  void SetProgram(GfxProgram program) override {
    // An unknown or released handle selects 0, the fixed-function pipe, and does not keep the
    // previous program.
    program_ = std::find(programs_.begin(), programs_.end(), program) != programs_.end() ? program : 0;
  }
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
  // Any value other than View and Projection means the world matrix.
  float* matrix(GfxTransform which) {
    return which == GfxTransform::View ? view_ : which == GfxTransform::Projection ? proj_ : world_;
  }
  // The right and bottom edges are exclusive, so a rectangle as large as the texture passes. Empty
  // rectangles fail, which lets callers take the address of the first pixel without a further
  // check.
  static bool inside(const MemTexture& t, int32_t x, int32_t y, int32_t w, int32_t h) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= t.width && y + h <= t.height;
  }
  // The gate to pixel access by handle: null for unknown handles and for depth textures, whose
  // pixel vector is empty. The map keeps its elements in place when others are added, so the
  // pointer holds until this texture is released.
  MemTexture* colour(GfxTexture handle) {
    auto it = textures_.find(handle);
    return it != textures_.end() && !it->second.depth ? &it->second : nullptr;
  }

  GfxPresentParams params_;
  GfxCaps caps_;
  uint32_t rs_[GfxRS::Count] = {};
  uint32_t samp_[8][GfxSamp::Count] = {};
  uint32_t tss_[8][GfxTss::Count] = {};
  float world_[16], view_[16], proj_[16];
  GfxViewport viewport_;
  std::unordered_map<GfxTexture, MemTexture> textures_;
  std::unordered_map<GfxBuffer, std::vector<uint8_t>> buffers_;
  uint32_t next_ = 1;
  GfxTexture back_ = 0, backDepth_ = 0, depth_ = 0;
  GfxTexture targets_[4] = {};
  GfxTexture stages_[8] = {};
  GfxFixedState fixed_;
  std::vector<GfxProgram> programs_;
  GfxProgram program_ = 0;
  GfxShaderRegisters registers_;
};

}  // namespace

uint32_t Gfx_DeclTypeSize(uint8_t type) {
  // Indexed by the GfxDeclType values 0 to 5: one to four floats, then the two types that pack
  // four bytes. Unused (17) lies outside the table and gives 0, which makes Create refuse it.
  static constexpr uint32_t kSizes[6] = {4, 8, 12, 16, 4, 4};
  return type < 6 ? kSizes[type] : 0;
}

// Checks and copies the elements up to the end marker, and takes a handle only when the whole list
// has passed, so a refused declaration leaves no trace. The caller's array is not needed
// afterwards.
GfxDeclaration GfxFixedState::Create(const GfxVertexElement* elements) {
  if (!elements) return 0;
  std::vector<GfxVertexElement> list;
  for (const GfxVertexElement* e = elements; e->stream != kGfxDeclEnd; ++e) {
    // At most 64 elements of stream 0 are taken, which also bounds the walk when no end marker
    // turns up. The type must have a known size and the usage must be a listed one.
    if (list.size() >= 64 || e->stream != 0 || Gfx_DeclTypeSize(e->type) == 0 || e->usage > GfxDeclUsage::Sample)
      return 0;
    // Usage and index together must be unique, since inputs are matched by that pair: TexCoord 0
    // with TexCoord 1 is accepted, TexCoord 0 twice is not.
    for (const GfxVertexElement& seen : list)
      if (seen.usage == e->usage && seen.usageIndex == e->usageIndex) return 0;
    list.push_back(*e);
  }
  GfxDeclaration handle = nextDeclaration++;
  declarations[handle] = std::move(list);
  return handle;
}

void GfxFixedState::Release(GfxDeclaration declaration) {
  declarations.erase(declaration);
  // Without this, current would go on naming a declaration that no longer exists.
  if (current == declaration) current = 0;
}

// Gives null when no declaration is set or the stored handle is unknown, so callers must test the
// result.
const std::vector<GfxVertexElement>* GfxFixedState::Current() const {
  auto it = declarations.find(current);
  return it != declarations.end() ? &it->second : nullptr;
}

void Gfx_Identity(float m[16]) {
  // The diagonal of a 4 by 4 matrix lies at elements 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Gfx_DefaultStates(uint32_t rs[GfxRS::Count], uint32_t samp[8][GfxSamp::Count], uint32_t tss[8][GfxTss::Count]) {
  // Everything is zeroed first, so a state not named below starts at 0; for switches such as alpha
  // blending, alpha test, fog and stencil that means off.
  for (uint32_t i = 0; i < GfxRS::Count; ++i) rs[i] = 0;
  rs[GfxRS::ZEnable] = 1;
  rs[GfxRS::FillMode] = GfxFill::Solid;
  rs[GfxRS::ShadeMode] = GfxShade::Gouraud;
  rs[GfxRS::ZWriteEnable] = 1;
  rs[GfxRS::LastPixel] = 1;
  // Source times one plus target times zero: even with blending switched on, a draw replaces the
  // target until the factors are changed.
  rs[GfxRS::SrcBlend] = GfxBlend::One;
  rs[GfxRS::DestBlend] = GfxBlend::Zero;
  rs[GfxRS::CullMode] = GfxCull::Ccw;
  rs[GfxRS::ZFunc] = GfxCmp::LessEqual;
  rs[GfxRS::AlphaFunc] = GfxCmp::Always;
  // Fog distances and density are stored as float bits; a plain 1 here would be read as a tiny
  // number close to zero. FogStart stays 0, which is also 0.0f in bits.
  rs[GfxRS::FogEnd] = floatBits(1.0f);
  rs[GfxRS::FogDensity] = floatBits(1.0f);
  rs[GfxRS::StencilFail] = rs[GfxRS::StencilZFail] = rs[GfxRS::StencilPass] = GfxStencilOp::Keep;
  rs[GfxRS::StencilFunc] = GfxCmp::Always;
  rs[GfxRS::StencilMask] = rs[GfxRS::StencilWriteMask] = 0xFFFFFFFFu;
  rs[GfxRS::TextureFactor] = 0xFFFFFFFFu;
  rs[GfxRS::Lighting] = 1;
  rs[GfxRS::ColorVertex] = 1;
  rs[GfxRS::ColorWriteEnable] = 0xF;
  rs[GfxRS::BlendOp] = rs[GfxRS::BlendOpAlpha] = GfxBlendOp::Add;
  rs[GfxRS::SrcBlendAlpha] = GfxBlend::One;
  rs[GfxRS::DestBlendAlpha] = GfxBlend::Zero;
  for (uint32_t s = 0; s < 8; ++s) {
    for (uint32_t k = 0; k < GfxSamp::Count; ++k) samp[s][k] = 0;
    samp[s][GfxSamp::AddressU] = samp[s][GfxSamp::AddressV] = samp[s][GfxSamp::AddressW] = GfxSamp::Wrap;
    samp[s][GfxSamp::MagFilter] = samp[s][GfxSamp::MinFilter] = GfxSamp::FilterPoint;
    for (uint32_t k = 0; k < GfxTss::Count; ++k) tss[s][k] = 0;
    // Only stage 0 works at first: it multiplies its texture with the incoming colour and takes
    // alpha from the texture. Stage 1 is Disable, which ends the chain, so the later stages stay
    // idle until it is changed.
    tss[s][GfxTss::ColorOp] = s == 0 ? GfxTss::Modulate : GfxTss::Disable;
    tss[s][GfxTss::AlphaOp] = s == 0 ? GfxTss::SelectArg1 : GfxTss::Disable;
    tss[s][GfxTss::ColorArg1] = tss[s][GfxTss::AlphaArg1] = GfxTss::Texture;
    tss[s][GfxTss::ColorArg2] = tss[s][GfxTss::AlphaArg2] = GfxTss::Current;
  }
}

uint32_t Gfx_VertexCount(uint32_t type, uint32_t n) {
  // Must come before the switch, because the strip and fan formulas would otherwise ask for one or
  // two vertices for no primitive at all.
  if (n == 0) return 0;
  switch (type) {
    case 1: return n;
    case 2: return n * 2;
    case 3: return n + 1;
    case 4: return n * 3;
    // Strips and fans share vertices: the first triangle takes three and each further one adds a
    // single vertex, so 4 triangles need 6, where a list needs 12.
    case 5:
    case 6: return n + 2;
    default: return 0;
  }
}

GraphicsDevice* GraphicsDevice_CreateMemory(const GfxPresentParams& params, const GfxCaps& caps) {
  // The size is checked here because a constructor cannot report failure by a return value. The
  // caller owns the device and deletes it through the base class.
  if (params.width < 1 || params.height < 1) return nullptr;
  return new MemoryDevice(params, caps);
}

namespace {

// Multiplies the row vector (p, 1) by the matrix, so each clip coordinate sums one column. The
// test is written as "not inside" on purpose: comparisons with NaN are false, so a NaN counts as
// outside, and so does a negative w. With w = 1, x = 0.5 is inside and x = -2 is outside.
bool pointOutside(const float clip[16], const float p[3]) {
  float x = p[0] * clip[0] + p[1] * clip[4] + p[2] * clip[8] + clip[12];
  float y = p[0] * clip[1] + p[1] * clip[5] + p[2] * clip[9] + clip[13];
  float z = p[0] * clip[2] + p[1] * clip[6] + p[2] * clip[10] + clip[14];
  float w = p[0] * clip[3] + p[1] * clip[7] + p[2] * clip[11] + clip[15];
  return !(std::fabs(x) <= w && std::fabs(y) <= w && std::fabs(z) <= w);
}

}  // namespace

// The clip volume is convex, so a run whose bounding box has its eight corners inside lies inside; only
// other runs (and those with a coordinate that is not a finite number) are looked at vertex by vertex.
bool Gfx_RunReachesOutside(const float clip[16], const uint8_t* vertices, uint32_t count, uint32_t stride) {
  // Returns before the first vertex is read, since the box below is seeded from it.
  if (count == 0) return false;
  float lo[3], hi[3], p[3];
  // The floats are copied out with memcpy because the byte pointer and the stride need not be
  // aligned for floats.
  std::memcpy(lo, vertices, sizeof lo);
  std::memcpy(hi, vertices, sizeof hi);
  bool finite = true;
  for (uint32_t i = 0; i < count; ++i) {
    std::memcpy(p, vertices + static_cast<size_t>(i) * stride, sizeof p);
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
      // False for NaN as well as for infinities. The flag is needed because min and max can pass
      // over a NaN and leave a box that looks sound.
      finite &= std::fabs(p[k]) <= std::numeric_limits<float>::max();
    }
  }
  bool boxInside = finite;
  for (int corner = 0; corner < 8 && boxInside; ++corner) {
    // The three bits of corner choose low or high for x, y and z: corner 5 (binary 101) takes hi
    // x, lo y and hi z.
    const float c[3] = {corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1], corner & 4 ? hi[2] : lo[2]};
    boxInside = !pointOutside(clip, c);
  }
  if (boxInside) return false;
  // A box corner outside proves nothing by itself, since no vertex need lie there, so the vertices
  // themselves now decide and the first one outside ends the search.
  for (uint32_t i = 0; i < count; ++i) {
    std::memcpy(p, vertices + static_cast<size_t>(i) * stride, sizeof p);
    if (pointOutside(clip, p)) return true;
  }
  return false;
}
