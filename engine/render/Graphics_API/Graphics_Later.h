// Entry points that the batch and the state cache call into the texture stages, the vertex formats,
// the shaders and the lights. They do nothing until those parts of the renderer provide them.
#pragma once
#include <cstdint>

// Stage 0's colour and alpha operations: texture x diffuse (on) or texture alone (off).
void Textures_SetBlending(bool on);
// Forgets which texture stage 0 holds, so that the next bind is sent again.
void Textures_ForgetStage0();
// The stride of a vertex-format id (bit 24 set); 0 for an unknown id.
uint32_t VertexFormat_Size(uint32_t id);
// Makes the declaration of a vertex-format id current on the device.
void VertexFormat_Apply(uint32_t id);
// Rewrites the matrix constants of the current shader from the five matrices.
void Shader_UpdateMatrices();
// Re-sends the lights after the view changed.
void GR_3D_UpdateLights();
