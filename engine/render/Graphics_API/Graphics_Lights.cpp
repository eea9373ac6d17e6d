/*
 * Turns light definitions into two forms at once: the mirror that shaders read and the calls that
 * set up the device's own lights. The mirror is written first and the device second, so without a
 * device the mirror still follows every call. Light numbers wrap into the eight slots.
 */
#include "engine/render/Graphics_API/Graphics_Lights.h"

#include <cmath>

#include "engine/render/Graphics_API/Graphics_Device.h"

namespace {

S3DLightMirror& mirror() {
  static S3DLightMirror m;
  return m;
}

void lightColour(int32_t colour, float rgb[3]) {
  uint32_t c = static_cast<uint32_t>(colour) | 0xFF000000u;
  rgb[0] = static_cast<float>(c & 0xFF) / 255.0f;
  rgb[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  rgb[2] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
}

}  // namespace

const S3DLightMirror& GR_3D_GetLightMirror() { return mirror(); }
void GR_3D_SetMirrorLighting(bool on) { mirror().lighting = on; }

void GR_3D_LightDefineAmbient(int32_t colour) {
  mirror().ambient = colour;
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!d) return;
  // A white material reflects each light's colour unchanged, so the lights alone decide the tint.
  GfxMaterial m;
  m.diffuse = m.ambient = m.specular = GfxColourValue{1, 1, 1, 1};
  m.power = 1;
  d->SetMaterial(m);
  uint32_t c = static_cast<uint32_t>(colour);
  // Swaps red and blue for the device and leaves green and the top byte in place: 0x0000FF (red)
  // becomes 0xFF0000.
  d->SetRenderState(GfxRS::Ambient, (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF));
}

void GR_3D_LightDefineDirection(int32_t index, float dx, float dy, float dz, int32_t colour) {
  S3DLightMirror& m = mirror();
  // Keeps the low three bits, so index 9 lands in slot 1 and -1 in slot 7, always inside the
  // arrays.
  int32_t i = index & 7;
  float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A zero direction stays zero instead of being divided by zero.
  float nx = length > 0 ? dx / length : 0, ny = length > 0 ? dy / length : 0, nz = length > 0 ? dz / length : 0;
  float rgb[3];
  lightColour(colour, rgb);
  // Zeroes what an earlier point light left in this slot; the point version clears the direction
  // likewise.
  for (int k = 0; k < 4; ++k) m.positionRange[i][k] = 0;
  m.colour[i][0] = rgb[0], m.colour[i][1] = rgb[1], m.colour[i][2] = rgb[2], m.colour[i][3] = 1;
  // The mirror points towards the light, the device along its rays: (0, 0, 2) is stored as z -1
  // here and sent as z 1.
  m.direction[i][0] = -nx, m.direction[i][1] = -ny, m.direction[i][2] = -nz, m.direction[i][3] = 1;
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!d) return;
  GfxLight light;
  light.type = GfxLightType::Directional;
  light.diffuse = GfxColourValue{rgb[0], rgb[1], rgb[2], 0};
  light.direction[0] = nx, light.direction[1] = ny, light.direction[2] = nz;
  d->SetLight(static_cast<uint32_t>(i), light);
}

void GR_3D_LightDefinePoint(int32_t index, float x, float y, float z, float range, int32_t colour) {
  S3DLightMirror& m = mirror();
  int32_t i = index & 7;
  float rgb[3];
  lightColour(colour, rgb);
  m.positionRange[i][0] = x, m.positionRange[i][1] = y, m.positionRange[i][2] = z, m.positionRange[i][3] = range;
  m.colour[i][0] = rgb[0], m.colour[i][1] = rgb[1], m.colour[i][2] = rgb[2], m.colour[i][3] = 1;
  for (int k = 0; k < 4; ++k) m.direction[i][k] = 0;
  GraphicsDevice* d = GR_D3D_GetDevice();
  if (!d) return;
  GfxLight light;
  light.type = GfxLightType::Point;
  light.diffuse = GfxColourValue{rgb[0], rgb[1], rgb[2], 0};
  light.position[0] = x, light.position[1] = y, light.position[2] = z;
  light.range = range;
  light.attenuation0 = 1;
  // The linear term grows to 1 at the full range, equal to the constant term; a range of 200 gives
  // 0.005 per unit.
  light.attenuation1 = range > 0 ? 1 / range : 0;
  d->SetLight(static_cast<uint32_t>(i), light);
}

void GR_3D_LightEnable(int32_t index, bool on) {
  mirror().enabled[index & 7] = on ? 1.0f : 0.0f;
  if (GraphicsDevice* d = GR_D3D_GetDevice()) d->LightEnable(static_cast<uint32_t>(index & 7), on);
}

// Only the mirror is reset; nothing is sent to the device.
void GR_3D_ResetLights() { mirror() = S3DLightMirror{}; }
