// The records of the particle engine, shared by its files: types, particles, systems and the five kinds
// of sub-object. Tables hold owned records; a record whose inUse is false is a free slot.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct STexture;

struct SParticleType {
  bool inUse = false;
  int32_t sprite = -1;
  bool animate = true;
  bool stretch = false;
  bool random = false;
  int32_t shape = 0;
  float sizeMin = 1, sizeMax = 1, sizeIncr = 0, sizeWiggle = 0;
  float xscale = 1, yscale = 1;
  int32_t lifeMin = 100, lifeMax = 100;
  int32_t deathType = 0, deathNumber = 0;
  int32_t stepType = 0, stepNumber = 0;
  float speedMin = 0, speedMax = 0, speedIncr = 0, speedWiggle = 0;
  float dirMin = 0, dirMax = 0, dirIncr = 0, dirWiggle = 0;
  float gravity = 0, gravityDir = 270;
  float angMin = 0, angMax = 0, angIncr = 0, angWiggle = 0;
  bool relative = false;
  int32_t colourMode = 0;
  int32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
  float alphaStart = 1, alphaMiddle = 1, alphaEnd = 1;
  bool additive = false;
};

struct SParticle {
  bool alive = false;
  int32_t type = 0;
  int32_t age = 0;
  int32_t life = 0;
  float x = 0, y = 0;
  float xprevious = 0, yprevious = 0;
  float speed = 0;
  float direction = 0;
  float angle = 0;
  int32_t colour = 0;
  float alpha = 1;
  float size = 1;
  int32_t subImageSeed = 0;
  int32_t wiggleSeed = 0;
  int32_t generation = 0;  // how many makers separate it from a particle alive at the start of this life pass
};

struct SParticleEmitter {
  bool inUse = false;
  int32_t streamNumber = 0;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int32_t distribution = 0;
  int32_t shape = 0;
  int32_t streamType = 0;
};

struct SParticleAttractor {
  bool inUse = false;
  float x = 0, y = 0;
  float force = 0;
  float distance = 0;
  int32_t kind = 0;
  bool additive = true;
};

struct SParticleDestroyer {
  bool inUse = false;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int32_t shape = 0;
};

struct SParticleDeflector {
  bool inUse = false;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int32_t kind = 0;
  float friction = 0;
};

struct SParticleChanger {
  bool inUse = false;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int32_t shape = 0;
  int32_t fromType = -1, toType = -1;
  int32_t kind = 0;
};

template <typename T>
using ParticleSlots = std::vector<std::unique_ptr<T>>;

struct SParticleSystem {
  bool inUse = false;
  std::vector<SParticle> particles;  // alive ones in creation order; grows 100 entries at a time
  ParticleSlots<SParticleEmitter> emitters;
  ParticleSlots<SParticleAttractor> attractors;
  ParticleSlots<SParticleDestroyer> destroyers;
  ParticleSlots<SParticleDeflector> deflectors;
  ParticleSlots<SParticleChanger> changers;
  bool oldToNew = true;
  float depth = 0;
  float x = 0, y = 0;
  bool autoUpdate = true;
  bool autoDraw = true;
};

// Records in use, null otherwise.
SParticleType* Particle_GetType(int32_t type);
SParticleSystem* Particle_GetSystem(int32_t system);
int32_t Particle_SystemCount();

// Initialises a particle of the type at (x, y), drawing its random numbers; false when the type is not
// in use (the particle is left alone).
bool Particle_InitFromType(float x, float y, int32_t type, SParticle* particle);
// Colour by the type's colour mode at the particle's age.
void Particle_UpdateColour(SParticle* particle, const SParticleType* type);
// Direction (degrees 0..360) and speed from a motion vector (y down).
void Particle_VectorToMotion(float vx, float vy, float* direction, float* speed);
// The triangle wave of wiggles: k in [0, 4) to [-1, 1].
float Particle_Wiggle(float k);
// Drops the particles that are no longer alive, keeping order.
void Particle_Compact(SParticleSystem* system);

// The sub-object steps of a system's update, and the attractors' pull on one particle.
void ParticleSystem_UpdateDeflectors(SParticleSystem* system);
void ParticleSystem_UpdateChangers(SParticleSystem* system);
void ParticleSystem_UpdateDestroyers(SParticleSystem* system);
void ParticleSystem_UpdateStreams(int32_t system);
void Particle_Attract(const SParticleSystem* system, const SParticle& particle, float* vx, float* vy, float* dx,
                      float* dy);

// The texture of a shape (0..13), or the white one (14), made on first use; null before start-up made
// them available or after shut-down.
STexture* Particle_ShapeTexture(int32_t shape);

// Forgets the effect systems and types (after the tables were emptied).
void Effect_Forget();
