// Entry points of the drawing, text, particle, effect, window and high-score modules that the
// action built-ins call and that those modules do not offer yet. Each has a placeholder body in
// Function_Action_Links.cpp that does nothing and answers "none" (-1, false or 0); the placeholder is
// removed when its module provides the entry.
#pragma once
#include <cstdint>

#include "Files/Graphics/Graphics_Text.h"

#include "Files/Sound/Audio.h"
#include "Files/Sound/CD_Audio.h"

// Sprites and backgrounds drawn by index.
void Sprite_DrawFrame(int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                      uint32_t colour, float alpha);
void Background_DrawTiled(int32_t background, float x, float y, float xscale, float yscale, bool htiled,
                          bool vtiled, float width, float height, uint32_t colour, float alpha);

// The window.
void GR_Window_SetFullScreen(bool fullScreen);
bool GR_Window_GetFullScreen();

// Effects and particles. Creating gives the new index, -1 when none was made.
void Effect_Create(int32_t kind, float x, float y, int32_t size, uint32_t colour, bool above);
int32_t ParticleSystem_Create();
void ParticleSystem_Destroy(int32_t system);
void ParticleSystem_Clear(int32_t system);
void ParticleSystem_ClearParticles(int32_t system);
void ParticleSystem_Depth(int32_t system, float depth);
int32_t ParticleType_Create();
void ParticleType_Shape(int32_t type, int32_t shape);
void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t type, float minimum, float maximum, float increment, float wiggle);
void ParticleType_Colour2(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_ColourMix(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_Alpha2(int32_t type, float alpha1, float alpha2);
void ParticleType_Life(int32_t type, int32_t minimum, int32_t maximum);
void ParticleType_Speed(int32_t type, float minimum, float maximum, float increment, float wiggle);
void ParticleType_Direction(int32_t type, float minimum, float maximum, float increment, float wiggle);
void ParticleType_Gravity(int32_t type, float amount, float direction);
void ParticleType_Step(int32_t type, int32_t count, int32_t stepType);
void ParticleType_Death(int32_t type, int32_t count, int32_t deathType);
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_Region(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number);
