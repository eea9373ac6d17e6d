// The later entry points, doing nothing until their parts of the renderer exist.
#include "Files/Graphics_API/Graphics_Later.h"

void Textures_SetBlending(bool) {}
void Textures_ForgetStage0() {}
uint32_t VertexFormat_Size(uint32_t) { return 0; }
void VertexFormat_Apply(uint32_t) {}
void Shader_UpdateMatrices() {}
void GR_3D_UpdateLights() {}
