// The later entry points, doing nothing until their parts of the renderer exist.
#include "Files/Graphics_API/Graphics_Later.h"

void Textures_SetBlending(bool) {}
void Textures_ForgetStage0() {}
void GR_3D_UpdateLights() {}
