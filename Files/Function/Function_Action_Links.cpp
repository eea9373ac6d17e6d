// Placeholders for entry points of modules not yet present; each does nothing and answers "none".
#include "Files/Function/Function_Action_Links.h"




// Gives the linker empty bodies that read no argument and keep no state, so a create call followed
// by setters, a burst or a destroy leaves nothing behind. Each signature must match the header's,
// because a changed parameter type would define a separate overload and leave the declared
// function undefined.
void Effect_Create(int32_t, float, float, int32_t, uint32_t, bool) {}
int32_t ParticleSystem_Create() { return -1; }
void ParticleSystem_Destroy(int32_t) {}
void ParticleSystem_Clear(int32_t) {}
void ParticleSystem_ClearParticles(int32_t) {}
void ParticleSystem_Depth(int32_t, float) {}
int32_t ParticleType_Create() { return -1; }
void ParticleType_Shape(int32_t, int32_t) {}
void ParticleType_Sprite(int32_t, int32_t, bool, bool, bool) {}
void ParticleType_Size(int32_t, float, float, float, float) {}
void ParticleType_Colour2(int32_t, uint32_t, uint32_t) {}
void ParticleType_ColourMix(int32_t, uint32_t, uint32_t) {}
void ParticleType_Alpha2(int32_t, float, float) {}
void ParticleType_Life(int32_t, int32_t, int32_t) {}
void ParticleType_Speed(int32_t, float, float, float, float) {}
void ParticleType_Direction(int32_t, float, float, float, float) {}
void ParticleType_Gravity(int32_t, float, float) {}
void ParticleType_Step(int32_t, int32_t, int32_t) {}
void ParticleType_Death(int32_t, int32_t, int32_t) {}
// The answer is -1 for whatever system is passed, including the -1 that ParticleSystem_Create
// gives, so a caller can chain the two calls.
int32_t ParticleEmitter_Create(int32_t) { return -1; }
void ParticleEmitter_Destroy(int32_t, int32_t) {}
void ParticleEmitter_Region(int32_t, int32_t, float, float, float, float, int32_t, int32_t) {}
void ParticleEmitter_Burst(int32_t, int32_t, int32_t, int32_t) {}
void ParticleEmitter_Stream(int32_t, int32_t, int32_t, int32_t) {}
