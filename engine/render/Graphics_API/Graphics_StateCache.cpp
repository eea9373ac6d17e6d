// The render-state cache and the device layer under it.
#include "engine/render/Graphics_API/Graphics_StateCache.h"

#include <cstring>

#include "engine/render/Graphics_API/Graphics_Batch.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Transform.h"
#include "engine/render/Graphics_API/Textures.h"

namespace {

constexpr uint32_t kShadowStates = GfxRS::Count;
constexpr uint32_t kSamplerKinds = 16;

// The device state each slot drives (0: none).
constexpr uint32_t kSlotState[kRenderSlots] = {
    0,
    GfxRS::ZEnable,         GfxRS::FillMode,     GfxRS::ShadeMode,       GfxRS::ZWriteEnable,
    GfxRS::AlphaTestEnable, GfxRS::SrcBlend,     GfxRS::DestBlend,       GfxRS::CullMode,
    GfxRS::ZFunc,           GfxRS::AlphaRef,     GfxRS::AlphaFunc,       GfxRS::AlphaBlendEnable,
    GfxRS::FogEnable,       0,                   GfxRS::FogColor,        GfxRS::FogTableMode,
    GfxRS::FogStart,        GfxRS::FogEnd,       0,                      GfxRS::RangeFogEnable,
    GfxRS::Lighting,        0,                   GfxRS::FogVertexMode,   GfxRS::ColorWriteEnable,
    GfxRS::StencilEnable,   GfxRS::StencilFail,  GfxRS::StencilZFail,    GfxRS::StencilPass,
    GfxRS::StencilFunc,     GfxRS::StencilRef,   GfxRS::StencilMask,     GfxRS::StencilWriteMask};

// Indexed by the cache's sampler kind: 0 and 1 are the filters, 2 and 3 the addressing modes.
constexpr uint32_t kSamplerState[4] = {GfxSamp::MagFilter, GfxSamp::MinFilter, GfxSamp::AddressU, GfxSamp::AddressV};
// While set, sendSampler forces linear minification whatever the cached value says.
bool gSmoothMinification = false;

// Float states travel through integer slots as their bit pattern, so 1.0f is sent as 0x3F800000
// and not as 1. Copying the bytes avoids breaking the aliasing rules.
int32_t floatBits(float f) {
  int32_t i;
  std::memcpy(&i, &f, sizeof i);
  return i;
}

// What the device is believed to hold, in device values, below the slot cache. The entries are 64
// bits wide so that -1 for unknown cannot equal any 32-bit state value, 0xFFFFFFFF included.
struct DeviceShadow {
  int64_t render[kShadowStates];   // -1: unknown
  int64_t saved[kShadowStates];
  int64_t sampler[8][kSamplerKinds];
  bool depthOn = false;
  int32_t cullSent = 0;
  bool fogOn = false;
  bool lightingOn = false;
};

DeviceShadow& shadow() {
  static DeviceShadow s{};
  return s;
}

// The choices made through the setters, kept apart from the cache so that GR_D3D_ApplySettings can
// replay them and 3D states can be suspended without losing them.
struct Settings {
  // Slot values for states 6 and 7, the same pair that the default case of GR_Draw_SetBlendMode
  // sets.
  int32_t blendSource = 5, blendDestination = 6;
  bool interpolation[8] = {};
  bool repeat[8] = {};
  // Recorded without touching the samplers; GR_D3D_ApplySettings spreads it over the stages.
  bool headerInterpolation = false;
  bool textureBlending = true;
  bool perspective = true;
  bool hidden = true;
  bool zWrite = true;
  bool smooth = true;
  bool fogEnabled = false;
  int32_t fogColour = 0;
  float fogStart = 0.0f, fogEnd = 1.0f;
  int32_t colourMask = 15;
  bool alphaTest = false;
  int32_t alphaRef = 0;
  int32_t alphaFunc = 5;
  bool culling = false;
  bool lighting = false;
};

Settings& settings() {
  static Settings s;
  return s;
}

CRenderStateCache gCache;

// The last filter before the device: a value equal to the shadow is dropped. The shadow is updated
// even when there is no device, which is why GR_D3D_ResetRenderStates marks it unknown before
// sending its defaults.
void sendRaw(uint32_t state, uint32_t value) {
  if (state >= kShadowStates) return;
  int64_t& shadowed = shadow().render[state];
  if (shadowed == static_cast<int64_t>(value)) return;
  shadowed = value;
  if (GraphicsDevice* d = GR_D3D_GetDevice()) d->SetRenderState(state, value);
}

// The slot's value, translated, to the device state it drives (through the device shadow).
void sendSlot(int32_t slot, int32_t value) {
  if (slot < 0 || slot >= kRenderSlots || kSlotState[slot] == 0) return;
  DeviceShadow& s = shadow();
  uint32_t v = static_cast<uint32_t>(value);
  // Slots hold engine values, which the maps turn into device values. Slot 8 with value 2, for
  // example, is sent as 3. Slots not listed go through as they are.
  switch (slot) {
    case 1: s.depthOn = value != 0; break;
    case 2: v = GR_D3D_MapFillMode(value); break;
    case 3: v = GR_D3D_MapShadeMode(value); break;
    case 6:
    case 7: v = GR_D3D_MapBlendFactor(value); break;
    case 8: s.cullSent = value; v = GR_D3D_MapCullMode(value); break;
    case 9:
    case 11:
    case 29: v = GR_D3D_MapCompareFunc(value); break;
    case 13: s.fogOn = value != 0; break;
    case 16:
    case 23: v = GR_D3D_MapFogMode(value); break;
    case 21: s.lightingOn = value != 0; break;
    case 24: v &= 0xF; break;
    case 26:
    case 27:
    case 28: v = GR_D3D_MapStencilOp(value); break;
    default: break;
  }
  sendRaw(kSlotState[slot], v);
}

// A value of 0 means linear for the filters and wrap for the addressing; anything else means point
// or clamp.
void sendSampler(int32_t stage, int32_t kind, int32_t value) {
  if (stage < 0 || stage > 7 || kind < 0 || kind > 3) return;
  uint32_t v = kind < 2 ? (value == 0 ? GfxSamp::FilterLinear : GfxSamp::FilterPoint)
                        : (value == 0 ? GfxSamp::Wrap : GfxSamp::Clamp);
  if (kind == 1 && gSmoothMinification) v = GfxSamp::FilterLinear;
  // The shadow is indexed by the device's sampler state number, not by the kind from 0 to 3.
  int64_t& shadowed = shadow().sampler[stage][kSamplerState[kind]];
  if (shadowed == static_cast<int64_t>(v)) return;
  shadowed = v;
  if (GraphicsDevice* d = GR_D3D_GetDevice()) d->SetSamplerState(static_cast<uint32_t>(stage), kSamplerState[kind], v);
}

}  // namespace

CRenderStateCache::CRenderStateCache() {
  // Indexed by slot, in engine values. The -1 entries become 0xFFFFFFFF when sent, a mask with all
  // bits set.
  static const int32_t kLoad[kRenderSlots] = {0, 0, 3, 1, 1, 0, 5, 6, 0, 4, 1, 5, 1, 0, 0, 0, 1,
                                              0, floatBits(1.0f), 0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, -1, -1};
  // Starting the three arrays equal means that setting a slot to its load value leaves nothing to
  // send, unless the slot has been forgotten.
  for (int i = 0; i < kRenderSlots; ++i) sent[i] = wanted[i] = saved[i] = kLoad[i];
  for (int i = 0; i < kSamplerSlots; ++i) samplerSent[i] = samplerWanted[i] = savedSampler[i] = 0;
}

// Records the value and leaves the sending to Flush. If slot 6 was sent as 5, setting it to 2
// marks it dirty, and setting it back to 5 before the flush clears the mark, so nothing goes out.
// A slot marked unknown becomes dirty whatever the value.
void CRenderStateCache::SetRenderState(int32_t slot, int32_t value) {
  if (slot < 0 || slot >= kRenderSlots) return;
  // Slot numbers go up to 32, so a 32-bit mask would be too narrow.
  uint64_t bit = uint64_t{1} << slot;
  bool unknown = (renderUnknown & bit) != 0;
  if (value == wanted[slot] && !unknown) return;
  if (value == sent[slot] && !unknown) renderDirty &= ~bit;
  else renderDirty |= bit;
  wanted[slot] = value;
}

// Follows the same rules as SetRenderState, with four slots per stage: stage 2, kind 1 is index 9.
void CRenderStateCache::SetSamplerState(int32_t stage, int32_t kind, int32_t value) {
  if (stage < 0 || stage > 7 || kind < 0 || kind > 3) return;
  int32_t i = stage * 4 + kind;
  uint64_t bit = uint64_t{1} << i;
  bool unknown = (samplerUnknown & bit) != 0;
  if (value == samplerWanted[i] && !unknown) return;
  if (value == samplerSent[i] && !unknown) samplerDirty &= ~bit;
  else samplerDirty |= bit;
  samplerWanted[i] = value;
}

// For use when the device state was changed behind the cache. It sends nothing itself, but the
// next SetRenderState for the slot is no longer dropped as unchanged.
void CRenderStateCache::Forget(int32_t slot) {
  if (slot >= 0 && slot < kRenderSlots) renderUnknown |= uint64_t{1} << slot;
}

void CRenderStateCache::ForgetSampler(int32_t stage, int32_t kind) {
  if (stage >= 0 && stage <= 7 && kind >= 0 && kind <= 3) samplerUnknown |= uint64_t{1} << (stage * 4 + kind);
}

int32_t CRenderStateCache::GetRenderState(int32_t slot) const {
  // Gives the value last asked for, which may still be waiting for a flush.
  return slot >= 0 && slot < kRenderSlots ? wanted[slot] : 0;
}

int32_t CRenderStateCache::GetSamplerState(int32_t stage, int32_t kind) const {
  if (stage < 0 || stage > 7 || kind < 0 || kind > 3) return 0;
  return samplerWanted[stage * 4 + kind];
}

// Keeps one level: a second save replaces the first.
void CRenderStateCache::SaveState() {
  std::memcpy(saved, wanted, sizeof saved);
  std::memcpy(savedSampler, samplerWanted, sizeof savedSampler);
}

void CRenderStateCache::RestoreState() {
  // Goes through the setters so that the dirty bits stay correct; the device sees the restored
  // values at the next flush.
  for (int i = 0; i < kRenderSlots; ++i)
    if (saved[i] != wanted[i]) SetRenderState(i, saved[i]);
  for (int i = 0; i < kSamplerSlots; ++i)
    if (savedSampler[i] != samplerWanted[i]) SetSamplerState(i / 4, i % 4, savedSampler[i]);
}

// Sends the dirty slots in ascending order and makes sent match wanted. Later changes are judged
// against those sent values.
void CRenderStateCache::Flush() {
  if (renderDirty) {
    for (int i = 0; i < kRenderSlots; ++i)
      if (renderDirty & (uint64_t{1} << i)) {
        sendSlot(i, wanted[i]);
        sent[i] = wanted[i];
      }
    // Has to run before the dirty mask is cleared, as that mask tells which slots are known again.
    // Forgotten slots that were not sent stay unknown.
    renderUnknown &= ~renderDirty;
    renderDirty = 0;
  }
  if (samplerDirty) {
    for (int i = 0; i < kSamplerSlots; ++i)
      if (samplerDirty & (uint64_t{1} << i)) {
        sendSampler(i / 4, i % 4, samplerWanted[i]);
        samplerSent[i] = samplerWanted[i];
      }
    samplerUnknown &= ~samplerDirty;
    samplerDirty = 0;
  }
}

void CRenderStateCache::DirtyAll() {
  // Bit n stands for slot n, so this names a fixed set of slots to send with their wanted values,
  // changed or not.
  renderDirty = 0x1b7bdfe;
  // Covers sampler indices 0 to 9: all four kinds of stages 0 and 1, and the two filters of stage
  // 2.
  samplerDirty |= 0x3FF;
  Flush();
}

CRenderStateCache& GR_StateCache() { return gCache; }

// In these maps, values outside the accepted range fall back to one fixed device value. Here 2 to
// 17 pass through and everything else, 0 and negatives included, becomes 1.
uint32_t GR_D3D_MapBlendFactor(int32_t v) { return v >= 2 && v <= 17 ? static_cast<uint32_t>(v) : 1; }
uint32_t GR_D3D_MapCompareFunc(int32_t v) { return v >= 1 && v <= 7 ? static_cast<uint32_t>(v) : 8; }
uint32_t GR_D3D_MapStencilOp(int32_t v) { return v >= 2 && v <= 8 ? static_cast<uint32_t>(v) : 1; }
uint32_t GR_D3D_MapFillMode(int32_t v) { return v == 1 ? 1 : v == 2 ? 2 : 3; }
uint32_t GR_D3D_MapShadeMode(int32_t v) { return v == 1 ? 1 : 2; }
// The numbers shift by one: 0 and unknown values give 1, 1 gives 2 and 2 gives 3.
uint32_t GR_D3D_MapCullMode(int32_t v) { return v == 1 ? 2 : v == 2 ? 3 : 1; }
uint32_t GR_D3D_MapFogMode(int32_t v) { return v >= 0 && v <= 2 ? static_cast<uint32_t>(v) : 3; }

// Sends at once, ahead of anything still waiting in the cache. The cached value no longer
// describes the device afterwards, so the slot is forgotten.
void GR_D3D_SetEngineRenderState(int32_t slot, int32_t value) {
  sendSlot(slot, value);
  gCache.Forget(slot);
}

void GR_D3D_SetEngineSamplerState(int32_t stage, int32_t kind, int32_t value) {
  sendSampler(stage, kind, value);
  gCache.ForgetSampler(stage, kind);
}

void GR_D3D_SetRawRenderState(uint32_t state, uint32_t value) {
  sendRaw(state, value);
  // Finds the slots driven by this device state, so that cached writes to them are not skipped
  // later. The zero test matters because slots 0, 14, 19 and 22 drive no state and hold 0 in the
  // table.
  for (int32_t slot = 0; slot < kRenderSlots; ++slot)
    if (kSlotState[slot] == state && state != 0) gCache.Forget(slot);
}

// Start-up runs this after the settings were pushed into the device, so a shadow of zeroes would claim
// states the device does not hold (blending on would then never be switched off by a send of 0). The
// shadows are marked unknown instead: the next send of every state reaches the device.
void GR_D3D_ClearStateShadows() {
  DeviceShadow& s = shadow();
  for (int64_t& v : s.render) v = -1;
  std::memset(s.saved, 0, sizeof s.saved);
  for (auto& stage : s.sampler)
    for (int64_t& v : stage) v = -1;
}

void GR_D3D_ResetRenderStates() {
  DeviceShadow& s = shadow();
  // With the shadow unknown, each default below reaches the device instead of being dropped as
  // already set.
  for (int64_t& v : s.render) v = -1;
  // Pairs of device state and device value, so the slot translations do not apply.
  static const uint32_t kDefaults[][2] = {
      {GfxRS::Lighting, 1},        {GfxRS::ZEnable, 1},          {GfxRS::FillMode, 3},
      {GfxRS::ShadeMode, 2},       {GfxRS::ZWriteEnable, 1},     {GfxRS::AlphaTestEnable, 0},
      {GfxRS::LastPixel, 1},       {GfxRS::SrcBlend, 2},         {GfxRS::DestBlend, 1},
      {GfxRS::CullMode, 1},        {GfxRS::ZFunc, 4},            {GfxRS::AlphaRef, 128},
      {GfxRS::AlphaFunc, 8},       {GfxRS::DitherEnable, 1},     {GfxRS::AlphaBlendEnable, 0},
      {GfxRS::FogEnable, 0},       {GfxRS::SpecularEnable, 0},   {GfxRS::FogColor, 0},
      {GfxRS::FogTableMode, 0},    {GfxRS::FogStart, 0},         {GfxRS::FogEnd, 1},
      {GfxRS::StencilEnable, 0},   {GfxRS::StencilZFail, 1},     {GfxRS::ColorWriteEnable, 15},
      {GfxRS::BlendOp, 1},         {GfxRS::ColorVertex, 1}};
  // The raw setter also forgets the matching slots. The cached wanted values stay as they were,
  // but setting one again marks it dirty, which GR_D3D_ApplySettings relies on.
  for (const auto& d : kDefaults) GR_D3D_SetRawRenderState(d[0], d[1]);
}

void GR_D3D_SaveRenderStates() {
  static const uint8_t kSkip[] = {1,  2,  3,  4,  5,  6,  10, 11, 12, 13, 17, 18,  21,  30,  31,  32,
                                  33, 39, 41, 43, 44, 45, 46, 49, 51, 114, 153, 164, 196, 197};
  DeviceShadow& s = shadow();
  for (uint32_t n = 0; n < kShadowStates; ++n) {
    // States 64 to 95 and those in the list are left out and keep whatever saved value they had.
    // The rest are copied from the shadow, so an unknown state is saved as -1.
    bool skip = n >= 64 && n <= 95;
    for (uint8_t k : kSkip) skip = skip || k == n;
    if (!skip) s.saved[n] = s.render[n];
  }
}

// Keeps the engine values in both places; they become device values when the cache is flushed.
void GR_Draw_SetBlendModeExt(int32_t source, int32_t destination) {
  Settings& s = settings();
  s.blendSource = source;
  s.blendDestination = destination;
  gCache.SetRenderState(6, source);
  gCache.SetRenderState(7, destination);
}

void GR_Draw_SetBlendMode(int32_t mode) {
  switch (mode) {
    case 1: GR_Draw_SetBlendModeExt(5, 2); break;
    case 2: GR_Draw_SetBlendModeExt(5, 4); break;
    case 3: GR_Draw_SetBlendModeExt(1, 4); break;
    // Mode 0 and any unknown mode end here.
    default: GR_Draw_SetBlendModeExt(5, 6); break;
  }
}

void GR_Draw_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha) {
  // One bit per channel, so red and blue alone give 1 + 4 = 5.
  int32_t mask = (red ? 1 : 0) + (green ? 2 : 0) + (blue ? 4 : 0) + (alpha ? 8 : 0);
  settings().colourMask = mask;
  gCache.SetRenderState(24, mask);
}

void GR_Draw_SetAlphaTest(bool on) {
  // Without a device the request is ignored altogether and the setting keeps its old value,
  // whereas the reference value below is stored regardless.
  if (!GR_D3D_GetDevice()) return;
  settings().alphaTest = on;
  gCache.SetRenderState(5, on ? 1 : 0);
}

bool GR_Draw_GetAlphaTest() { return settings().alphaTest; }

void GR_Draw_SetAlphaTestRef(int32_t value) {
  settings().alphaRef = value;
  gCache.SetRenderState(10, value);
}

int32_t GR_Draw_GetAlphaTestRef() { return settings().alphaRef; }
void GR_D3D_SetPerspective(bool on) { settings().perspective = on; }
bool GR_D3D_GetPerspective() { return settings().perspective; }

void GR_D3D_SetCulling(bool on) {
  settings().culling = on;
  // Uses engine value 2 for on, which GR_D3D_MapCullMode turns into device value 3; 0 becomes 1.
  gCache.SetRenderState(8, on ? 2 : 0);
}

void GR_D3D_SetHidden(bool on) {
  Settings& s = settings();
  s.hidden = on;
  // The wish is stored even outside 3D mode, but depth testing is turned on only while that mode
  // is active. GR_D3D_Resume3DRenderStates makes the same test again.
  gCache.SetRenderState(1, GR_D3D_Get3DMode() && on ? 1 : 0);
}

void GR_D3D_SetLighting(bool on) {
  settings().lighting = on;
  gCache.SetRenderState(21, on ? 1 : 0);
}

void GR_D3D_SetShading(bool smooth) {
  settings().smooth = smooth;
  gCache.SetRenderState(3, smooth ? 2 : 1);
}

void GR_D3D_SetZWriteEnable(bool on) {
  settings().zWrite = on;
  gCache.SetRenderState(4, on ? 1 : 0);
}

void GR_D3D_Suspend3DRenderStates() {
  // Turns off depth test, depth writes, culling, fog and lighting in the cache alone. The settings
  // stay untouched, so the resume below can bring them back.
  for (int32_t slot : {1, 4, 8, 13, 21}) gCache.SetRenderState(slot, 0);
}

void GR_D3D_Resume3DRenderStates() {
  const Settings& s = settings();
  // Asks for the 3D mode afresh, so depth follows the mode in force at the time of the resume.
  gCache.SetRenderState(1, GR_D3D_Get3DMode() && s.hidden ? 1 : 0);
  gCache.SetRenderState(4, s.zWrite ? 1 : 0);
  gCache.SetRenderState(8, s.culling ? 2 : 0);
  gCache.SetRenderState(13, s.fogEnabled ? 1 : 0);
  gCache.SetRenderState(21, s.lighting ? 1 : 0);
}

int32_t GR_D3D_GetFogMode() {
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!d) return 0;
  const GfxCaps& caps = d->Caps();
  // Table fog is preferred when the device offers both; 0 means no fog or no device.
  return caps.fogTable ? 1 : caps.fogVertex ? 2 : 0;
}

void GR_D3D_SetFog(bool enabled, int32_t colour, float start, float end) {
  Settings& s = settings();
  uint32_t c = static_cast<uint32_t>(colour);
  // Swaps the red and blue bytes and makes the colour opaque: 0x112233 becomes 0xFF332211.
  uint32_t argb = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  s.fogColour = colour;
  s.fogStart = start;
  s.fogEnd = end;
  int32_t kind = enabled ? GR_D3D_GetFogMode() : 0;
  // Holds the effective state, so a request that the device cannot satisfy reads back as off.
  // Colour and range are kept either way.
  s.fogEnabled = enabled && kind != 0;
  if (!s.fogEnabled) {
    gCache.SetRenderState(13, 0);
    return;
  }
  gCache.SetRenderState(13, 1);
  // Table fog uses slot 16. Vertex fog uses slot 23 and also turns on the range-based distance in
  // slot 20.
  if (kind == 1) {
    gCache.SetRenderState(16, 3);
  } else {
    gCache.SetRenderState(23, 3);
    gCache.SetRenderState(20, 1);
  }
  gCache.SetRenderState(15, static_cast<int32_t>(argb));
  GR_D3D_ApplyFogRange();
}

bool GR_D3D_GetFogEnabled() { return settings().fogEnabled; }

// Must run again when the projection changes, because the values sent depend on its kind and, for
// an orthographic one, on its near and far planes.
void GR_D3D_ApplyFogRange() {
  const Settings& s = settings();
  const SProjectionRecord p = GR_D3D_GetProjectionRecord();
  if (p.orthographic) {
    float range = p.zFar - p.zNear;
    // Rescales the distances to fractions of the depth range. With near 100 and far 1100, a start
    // of 350 becomes 0.25 and an end of 850 becomes 0.75. An empty range gives 0 instead of
    // dividing by zero.
    float start = range != 0.0f ? (s.fogStart - p.zNear) / range : 0.0f;
    float end = range != 0.0f ? (s.fogEnd - p.zNear) / range : 0.0f;
    // The raw send takes effect at once and forgets slot 17, so the unscaled distance is not
    // skipped when a perspective projection returns.
    GR_D3D_SetRawRenderState(GfxRS::FogStart, static_cast<uint32_t>(floatBits(start)));
    GR_D3D_SetRawRenderState(GfxRS::FogEnd, static_cast<uint32_t>(floatBits(end)));
  } else {
    gCache.SetRenderState(17, floatBits(s.fogStart));
    gCache.SetRenderState(18, floatBits(s.fogEnd));
  }
}

void GR_Texture_SetInterpolationExt(int32_t stage, bool on) {
  if (stage < 0 || stage > 7) return;
  settings().interpolation[stage] = on;
  // Kinds 0 and 1 take 0 for linear, hence the reversed value; both filters change together.
  gCache.SetSamplerState(stage, 0, on ? 0 : 1);
  gCache.SetSamplerState(stage, 1, on ? 0 : 1);
}

// The minification slots of all stages are sent again at the next flush (the device shadow drops the
// sends that change nothing).
void GR_Texture_SetSmoothMinification(bool on) {
  if (on == gSmoothMinification) return;
  // Shapes already batched must be drawn with the old filter before the switch changes.
  GR_Batch_Flush();
  gSmoothMinification = on;
  // Sets the dirty bits directly, since the wanted values do not change and SetSamplerState would
  // return early.
  for (int32_t stage = 0; stage < 8; ++stage) gCache.samplerDirty |= uint64_t{1} << (stage * 4 + 1);
}

void GR_Texture_SetInterpolation(bool on) {
  for (int32_t i = 0; i < 8; ++i) GR_Texture_SetInterpolationExt(i, on);
}

void GR_Texture_SetRepeatExt(int32_t stage, bool on) {
  if (stage < 0 || stage > 7) return;
  settings().repeat[stage] = on;
  // Here 0 stands for wrap in both directions and 1 for clamp.
  gCache.SetSamplerState(stage, 2, on ? 0 : 1);
  gCache.SetSamplerState(stage, 3, on ? 0 : 1);
}

void GR_Texture_SetRepeat(bool on) {
  for (int32_t i = 0; i < 8; ++i) GR_Texture_SetRepeatExt(i, on);
}

void GR_Texture_SetBlending(bool on) {
  settings().textureBlending = on;
  // Flushes what was batched under the old blending before the texture stage changes.
  GR_Batch_Flush();
  Textures_SetBlending(on);
}

// Reports stage 0 on behalf of all stages, so a change made to another stage alone does not show.
bool GR_Texture_GetRepeat() { return settings().repeat[0]; }
bool GR_Texture_GetInterpolation() { return settings().interpolation[0]; }

void GR_Texture_SetHeaderInterpolation(bool on) {
  Settings& s = settings();
  s.headerInterpolation = on;
  // Updates the stored flags without touching the cache; the samplers follow when
  // GR_D3D_ApplySettings runs.
  for (bool& f : s.interpolation) f = on;
}

// Brings the device into line with the stored settings. The defaults go out first, the settings
// are then laid over them in the cache, and the final flush sends the result. Without a device
// nothing happens and the settings wait.
void GR_D3D_ApplySettings() {
  if (!GR_D3D_GetDevice()) return;
  Settings& s = settings();
  Textures_ForgetStage0();
  // Must precede the setters below: it forgets the slots it touches, so even unchanged values are
  // marked for sending.
  GR_D3D_ResetRenderStates();
  gCache.SetRenderState(12, 1);
  GR_D3D_SetCulling(s.culling);
  GR_Draw_SetBlendModeExt(s.blendSource, s.blendDestination);
  gCache.SetRenderState(21, s.lighting ? 1 : 0);
  gCache.SetRenderState(3, s.smooth ? 2 : 1);
  GR_D3D_SetHidden(s.hidden);
  // Passes the stored values back in, which works out the fog kind again from the current device's
  // capabilities.
  GR_D3D_SetFog(s.fogEnabled, s.fogColour, s.fogStart, s.fogEnd);
  Textures_SetStage(0, nullptr);
  // Overwrites the per-stage interpolation with the single header value.
  GR_Texture_SetInterpolation(s.headerInterpolation);
  GR_Batch_Flush();
  Textures_SetBlending(s.textureBlending);
  // Likewise gives all stages the repeat setting of stage 0.
  GR_Texture_SetRepeat(s.repeat[0]);
  // Copied first and split back into its four channels, since the setter rebuilds and stores the
  // mask.
  int32_t m = s.colourMask;
  GR_Draw_SetColourWriteEnable(m & 1, m & 2, m & 4, m & 8);
  gCache.SetRenderState(5, s.alphaTest ? 1 : 0);
  gCache.SetRenderState(10, s.alphaRef);
  gCache.SetRenderState(11, s.alphaFunc);
  gCache.DirtyAll();
}

// Resets the settings and the cache together so that they agree, and sends nothing; the device
// shadow keeps its contents.
void GR_D3D_ResetSettings() {
  settings() = Settings{};
  gCache = CRenderStateCache{};
}
