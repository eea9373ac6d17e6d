// The eight fixed-function lights and the ambient light of three-dimensional drawing, with their mirror:
// what the device was told, kept in the form that shaders receive as uniforms. Main thread only; the
// state lives for the run.
#pragma once
#include <cstdint>

// The lights as shaders see them.
struct S3DLightMirror {
  int32_t ambient = 0;  // engine colour 0xBBGGRR
  bool lighting = false;
  float positionRange[8][4] = {};
  float enabled[8] = {};
  float colour[8][4] = {};
  float direction[8][4] = {};
};
const S3DLightMirror& GR_3D_GetLightMirror();
void GR_3D_SetMirrorLighting(bool on);
void GR_3D_LightDefineAmbient(int32_t colour);
void GR_3D_LightDefineDirection(int32_t index, float dx, float dy, float dz, int32_t colour);
void GR_3D_LightDefinePoint(int32_t index, float x, float y, float z, float range, int32_t colour);
void GR_3D_LightEnable(int32_t index, bool on);
// The mirror back to its start.
void GR_3D_ResetLights();
