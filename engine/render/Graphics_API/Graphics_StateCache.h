// The render-state cache: the engine's 33 render-state slots and 8 stages x 4 sampler slots, each with
// the value wanted and the value last sent; the batch flushes it before every draw. Under it, the device
// layer shadows the device's 210 render states and the sampler states of 8 stages and calls the device
// only when a value really changes. Beside it, the drawing and 3-D settings that scripts change, and
// GR_D3D_ApplySettings, which pushes all of them into a fresh device.
//
// Slots (engine values; the device layer translates them when sending):
//   0 none, 1 depth test, 2 fill mode, 3 shade mode, 4 depth write, 5 alpha test, 6 source blend,
//   7 destination blend, 8 cull mode, 9 depth compare, 10 alpha reference, 11 alpha compare,
//   12 alpha blending, 13 fog, 14 none, 15 fog colour, 16 table fog mode, 17 fog start (float bits),
//   18 fog end (float bits), 19 none, 20 range fog, 21 lighting, 22 none, 23 vertex fog mode,
//   24 colour write mask, 25 stencil, 26-28 stencil fail / depth fail / pass, 29 stencil compare,
//   30 stencil reference, 31 stencil mask, 32 stencil write mask.
// Sampler kinds: 0 magnification filter, 1 minification filter (0 linear, other point), 2 address u,
//   3 address v (0 wrap, other clamp).
#pragma once
#include <cstdint>

inline constexpr int kRenderSlots = 33;
inline constexpr int kSamplerSlots = 32;

class CRenderStateCache {
 public:
  CRenderStateCache();

  // Wants the value for the slot; a value equal to what was last sent leaves the slot clean, unless the
  // slot is unknown.
  void SetRenderState(int32_t slot, int32_t value);
  void SetSamplerState(int32_t stage, int32_t kind, int32_t value);
  int32_t GetRenderState(int32_t slot) const;
  int32_t GetSamplerState(int32_t stage, int32_t kind) const;
  void SaveState();
  void RestoreState();
  // Sends every dirty slot in ascending order and clears the dirty bits.
  void Flush();
  // Marks the slots that a fresh device needs again (1-8, 10-13, 15-18, 20, 21, 23, 24; samplers of
  // stages 0 and 1 and the filters of stage 2) and flushes.
  void DirtyAll();
  bool HasDirty() const { return renderDirty != 0 || samplerDirty != 0; }
  // Marks a slot unknown: its device state was written past the cache, so what was last sent no longer
  // says what the device holds. Nothing is sent now; the next value wanted for it is sent whatever it is.
  void Forget(int32_t slot);
  void ForgetSampler(int32_t stage, int32_t kind);

  // One dirty bit per slot: bit n is slot n.
  uint64_t renderDirty = 0;
  uint64_t renderUnknown = 0;
  int32_t sent[kRenderSlots];
  int32_t wanted[kRenderSlots];
  uint64_t samplerDirty = 0;
  uint64_t samplerUnknown = 0;
  int32_t samplerSent[kSamplerSlots];
  int32_t samplerWanted[kSamplerSlots];
  int32_t saved[kRenderSlots];
  int32_t savedSampler[kSamplerSlots];
};

// The one cache.
CRenderStateCache& GR_StateCache();

// Device layer. These write past the cache, so each leaves the cache's slots of what it wrote unknown.
void GR_D3D_SetEngineRenderState(int32_t slot, int32_t value);
void GR_D3D_SetEngineSamplerState(int32_t stage, int32_t kind, int32_t value);
// Sends a device render state (below 210) when it differs from the shadow.
void GR_D3D_SetRawRenderState(uint32_t state, uint32_t value);
// Forgets the shadow and sends the defaults of a fresh device.
void GR_D3D_ResetRenderStates();
void GR_D3D_SaveRenderStates();
// Marks the render-state and sampler shadows unknown and zeroes the saved copy (at device start-up).
void GR_D3D_ClearStateShadows();
uint32_t GR_D3D_MapBlendFactor(int32_t v);
uint32_t GR_D3D_MapCompareFunc(int32_t v);
uint32_t GR_D3D_MapStencilOp(int32_t v);
uint32_t GR_D3D_MapFillMode(int32_t v);
uint32_t GR_D3D_MapShadeMode(int32_t v);
uint32_t GR_D3D_MapCullMode(int32_t v);
uint32_t GR_D3D_MapFogMode(int32_t v);
// Settings.
void GR_Draw_SetBlendModeExt(int32_t source, int32_t destination);
void GR_Draw_SetBlendMode(int32_t mode);
void GR_Draw_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha);
void GR_Draw_SetAlphaTest(bool on);
bool GR_Draw_GetAlphaTest();
void GR_Draw_SetAlphaTestRef(int32_t value);
int32_t GR_Draw_GetAlphaTestRef();
void GR_D3D_SetPerspective(bool on);
bool GR_D3D_GetPerspective();
void GR_D3D_SetCulling(bool on);
// Slot 1 follows the hidden flag only while 3-D mode (Graphics_Transform.h) is on.
void GR_D3D_SetHidden(bool on);
void GR_D3D_SetLighting(bool on);
void GR_D3D_SetShading(bool smooth);
void GR_D3D_SetZWriteEnable(bool on);
// Depth test and writes, lighting, fog and culling off in the cache, the settings kept; and those five
// slots back as the settings (and 3-D mode) ask for them.
void GR_D3D_Suspend3DRenderStates();
void GR_D3D_Resume3DRenderStates();
// Fog distances are kept whole (no 16-bit wrap): nothing stores or exchanges them.
void GR_D3D_SetFog(bool enabled, int32_t colour, float start, float end);
bool GR_D3D_GetFogEnabled();
void GR_D3D_ApplyFogRange();
int32_t GR_D3D_GetFogMode();
void GR_Texture_SetInterpolation(bool on);
void GR_Texture_SetInterpolationExt(int32_t stage, bool on);
void GR_Texture_SetRepeat(bool on);
void GR_Texture_SetRepeatExt(int32_t stage, bool on);
void GR_Texture_SetBlending(bool on);
bool GR_Texture_GetRepeat();
bool GR_Texture_GetInterpolation();
// The game header's interpolation flag: device creation writes it into all 8 stage flags, and every
// GR_D3D_ApplySettings puts it back.
void GR_Texture_SetHeaderInterpolation(bool on);
// While on, every stage minifies with linear filtering whatever its interpolation flag, and magnifies
// as the flag says. The room drawing turns it on for a view drawn smaller than the room area it shows,
// so that a line one texel wide stays visible at half strength instead of falling between the sampled
// texels; the flags that scripts set and read do not change.
void GR_Texture_SetSmoothMinification(bool on);
void GR_D3D_ApplySettings();
// The settings back to their values at load (tests and a restarted game).
void GR_D3D_ResetSettings();
