// The later entry points, doing nothing until their parts of the renderer exist.
#include "engine/render/Graphics_API/Graphics_Later.h"

void GR_3D_UpdateLights() {}
