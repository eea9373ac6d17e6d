// The particle engine: particle types (look, motion and life of a particle), particle systems (particles
// with a depth and an offset, updated each step and drawn by the room or by script), their emitters,
// attractors, destroyers, deflectors and changers, and the ready-made effects. Types and systems are
// handles from 0 in two tables; sub-objects are handles from 0 within their system and kind. Every
// operation on a handle that names nothing in use does nothing (queries answer 0, false or -1). All
// random numbers come from the script generator, in a fixed order, so a seeded game replays its particles.
#pragma once
#include <cstdint>

// Shapes of the built-in particle images.
inline constexpr int32_t PARTICLE_SHAPE_COUNT = 14;

// Types.
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
void ParticleType_Clear(int32_t type);
void ParticleType_DeleteAll();
void ParticleType_Shape(int32_t type, int32_t shape);
void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t type, float minimum, float maximum, float increment, float wiggle);
void ParticleType_Scale(int32_t type, float xscale, float yscale);
void ParticleType_Life(int32_t type, int32_t minimum, int32_t maximum);
void ParticleType_Step(int32_t type, int32_t count, int32_t stepType);
void ParticleType_Death(int32_t type, int32_t count, int32_t deathType);
void ParticleType_Speed(int32_t type, float minimum, float maximum, float increment, float wiggle);
void ParticleType_Direction(int32_t type, float minimum, float maximum, float increment, float wiggle);
void ParticleType_Orientation(int32_t type, float minimum, float maximum, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int32_t type, float amount, float direction);
void ParticleType_Colour1(int32_t type, uint32_t colour);
void ParticleType_Colour2(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_Colour3(int32_t type, uint32_t colour1, uint32_t colour2, uint32_t colour3);
void ParticleType_ColourMix(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_ColourRGB(int32_t type, int32_t redMin, int32_t redMax, int32_t greenMin, int32_t greenMax,
                            int32_t blueMin, int32_t blueMax);
void ParticleType_ColourHSV(int32_t type, int32_t hueMin, int32_t hueMax, int32_t saturationMin, int32_t saturationMax,
                            int32_t valueMin, int32_t valueMax);
void ParticleType_Alpha1(int32_t type, float alpha);
void ParticleType_Alpha2(int32_t type, float alpha1, float alpha2);
void ParticleType_Alpha3(int32_t type, float alpha1, float alpha2, float alpha3);
void ParticleType_Blend(int32_t type, bool additive);

// Systems.
int32_t ParticleSystem_Create();
void ParticleSystem_Destroy(int32_t system);
bool ParticleSystem_Exists(int32_t system);
// Frees the particles and sub-objects; draw order oldest first, depth 0, position 0, 0, automatic
// update and draw on.
void ParticleSystem_Clear(int32_t system);
void ParticleSystem_DeleteAll();
void ParticleSystem_DrawOrder(int32_t system, bool oldToNew);
void ParticleSystem_Depth(int32_t system, float depth);
void ParticleSystem_Position(int32_t system, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t system, bool on);
void ParticleSystem_AutomaticDraw(int32_t system, bool on);
// One step: life, motion, deflectors, changers, destroyers, appearance, emitter streams.
void ParticleSystem_Update(int32_t system);
void ParticleSystem_Draw(int32_t system);
void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number);
void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number);
void ParticleSystem_ClearParticles(int32_t system);
int32_t ParticleSystem_ParticleCount(int32_t system);
// Updates every system whose automatic update is on, in index order (once per step).
void ParticleSystem_UpdateAll();
// Depths of the systems drawn automatically, for the room's depth merge: the largest (-1e9 when none),
// the largest strictly below d (-1e9 when none), and drawing every such system within 0.01 of d.
float ParticleSystem_TopDepth();
float ParticleSystem_NextDepthBelow(float depth);
void ParticleSystem_DrawAtDepth(float depth);

// A random value in [a, b): distribution 0 linear (and any other), 1 gaussian, 2 inverse gaussian
// (crowding at both ends). a when b <= a, without drawing.
float Particle_RandomRange(float a, float b, int32_t distribution);

// Emitters.
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_Region(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number);

// Attractors.
int32_t ParticleAttractor_Create(int32_t system);
void ParticleAttractor_Destroy(int32_t system, int32_t attractor);
void ParticleAttractor_DestroyAll(int32_t system);
bool ParticleAttractor_Exists(int32_t system, int32_t attractor);
void ParticleAttractor_Clear(int32_t system, int32_t attractor);
void ParticleAttractor_Position(int32_t system, int32_t attractor, float x, float y);
void ParticleAttractor_Force(int32_t system, int32_t attractor, float force, float distance, int32_t kind,
                             bool additive);

// Destroyers.
int32_t ParticleDestroyer_Create(int32_t system);
void ParticleDestroyer_Destroy(int32_t system, int32_t destroyer);
void ParticleDestroyer_DestroyAll(int32_t system);
bool ParticleDestroyer_Exists(int32_t system, int32_t destroyer);
void ParticleDestroyer_Clear(int32_t system, int32_t destroyer);
void ParticleDestroyer_Region(int32_t system, int32_t destroyer, float xmin, float xmax, float ymin, float ymax,
                              int32_t shape);

// Deflectors.
int32_t ParticleDeflector_Create(int32_t system);
void ParticleDeflector_Destroy(int32_t system, int32_t deflector);
void ParticleDeflector_DestroyAll(int32_t system);
bool ParticleDeflector_Exists(int32_t system, int32_t deflector);
void ParticleDeflector_Clear(int32_t system, int32_t deflector);
void ParticleDeflector_Region(int32_t system, int32_t deflector, float xmin, float xmax, float ymin, float ymax);
void ParticleDeflector_Kind(int32_t system, int32_t deflector, int32_t kind);
void ParticleDeflector_Friction(int32_t system, int32_t deflector, float friction);

// Changers.
int32_t ParticleChanger_Create(int32_t system);
void ParticleChanger_Destroy(int32_t system, int32_t changer);
void ParticleChanger_DestroyAll(int32_t system);
bool ParticleChanger_Exists(int32_t system, int32_t changer);
void ParticleChanger_Clear(int32_t system, int32_t changer);
void ParticleChanger_Region(int32_t system, int32_t changer, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape);
void ParticleChanger_Types(int32_t system, int32_t changer, int32_t fromType, int32_t toType);
void ParticleChanger_Kind(int32_t system, int32_t changer, int32_t kind);

// Effects: kind 0..11, size 0 small, 2 large, other medium; into the system behind everything (depth
// 100000) or the one in front (-100000), made on first need with the 35 effect types.
void Effect_Create(int32_t kind, float x, float y, int32_t size, uint32_t colour, bool above);
// Removes the particles of both effect systems.
void Effect_Clear();
// The time scale of effects: 30 / room speed or 30 / frame rate when both are above 30, else 1.
float Effect_TimeScale(int32_t roomSpeed, int32_t frameRate);

// Runner start-up and exit: empties both tables; makes the 14 shape textures and the white one available
// (each is made on its first use) and frees them.
void Particle_ClearAll();
void Particle_CreateShapeTextures();
void Particle_Shutdown();
// The code-drawn image of a shape (64 x 64 pixels 0xAARRGGBB, white with the shape in the alpha); false
// outside 0..13.
bool Particle_DrawShapeImage(int32_t shape, uint32_t* pixels);
