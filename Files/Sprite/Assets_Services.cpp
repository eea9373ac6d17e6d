// Start-up and shut-down entry points of the graphic assets; the assets come with their own subsystem.
#include "Files/Sprite/Assets_Services.h"

void InitParticleFunctions() {}
void Particle_ClearAll() {}
void Particle_CreateShapeTextures() {}
void Particle_Shutdown() {}
