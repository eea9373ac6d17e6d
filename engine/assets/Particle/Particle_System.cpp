// Particle systems: the table, making particles, and the per-step update of life, motion and appearance
// (the sub-object steps live with the sub-objects).
#include <cmath>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Random.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/assets/Particle/Particle_Internal.h"
#include "engine/core/Profiler/Profiler_Section.h"

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;
constexpr float kNoDepth = -1e9f;
// Particles made by particles made in the same life pass: the particles at the end of a chain this long
// wait for the next pass, so a type that makes itself at death cannot keep one pass going for ever.
constexpr int32_t kMaxGenerations = 16;

// Built on the first call and shared by this whole file. Slots hold pointers, so adding a slot
// leaves existing systems at the same address.
ParticleSlots<SParticleSystem>& systems() {
  static ParticleSlots<SParticleSystem> table;
  return table;
}

// Puts back every default, so settings go as well as particles; inUse has to be set again
// afterwards or Particle_GetSystem would treat the slot as free.
void resetSystem(SParticleSystem* s) {
  *s = SParticleSystem{};
  s->inUse = true;
}

// Makes the particles a step or death setting asks for: n > 0 makes n, n < 0 one with chance 1 in -n.
void spawn(int32_t system, float x, float y, int32_t type, int32_t n, int32_t generation) {
  if (n < 0) {
    // For n = -4 a draw below 0.25 scales to less than 1 and truncates to 0, so one particle is
    // made; a larger draw gives 1 or more and returns.
    if (static_cast<int32_t>(static_cast<float>(Random_Real(1.0)) * static_cast<float>(-n)) != 0) return;
    n = 1;
  }
  if (n == 0) return;
  SParticleSystem* s = Particle_GetSystem(system);
  size_t first = s->particles.size();
  ParticleSystem_CreateParticles(system, x, y, type, n);
  // New particles sit at the end of the vector, from first on. Particle_InitFromType has set their
  // generation to 0, so the real value must be written afterwards.
  for (size_t i = first; i < s->particles.size(); ++i) s->particles[i].generation = generation;
}

// Ages every particle, including those made during the pass; the dead make their death particles and
// the living their step particles. Particles made in this pass make step particles from the next pass.
void updateLife(int32_t system, SParticleSystem* s) {
  size_t start = s->particles.size();
  // The size is read again on each turn, so particles appended by spawn are reached in this same
  // pass.
  for (size_t i = 0; i < s->particles.size(); ++i) {
    SParticle& p = s->particles[i];
    // A stored generation counts only in the pass that made the particle. With a type of life 1
    // that makes itself at death, generations 0 to 15 die in one pass, and number 16 stays at age
    // 0 and starts the next pass as generation 0.
    int32_t generation = i < start ? 0 : p.generation;
    if (generation >= kMaxGenerations) continue;  // the end of a long chain waits for the next pass
    p.age += 1;
    const SParticleType* t = Particle_GetType(p.type);
    // Copied because spawn can grow the vector and move the particles, which leaves p dangling;
    // nothing may use p after the spawn calls below.
    float x = p.x, y = p.y;
    if (p.age >= p.life) {
      p.alive = false;
      if (t) spawn(system, x, y, t->deathType, t->deathNumber, generation + 1);
    } else if (t && i < start) {
      spawn(system, x, y, t->stepType, t->stepNumber, 1);
    }
  }
  // The dead are only marked during the loop, so the indexes stay valid until it ends.
  Particle_Compact(s);
}

// Adds the type's increments, then the forces, then moves each particle. A particle whose type no
// longer exists stays where it is, but updateLife still ages and removes it.
void updateMotion(SParticleSystem* s) {
  const bool attractors = !s->attractors.empty();
  for (SParticle& p : s->particles) {
    const SParticleType* t = Particle_GetType(p.type);
    p.xprevious = p.x;
    p.yprevious = p.y;
    if (!t) continue;
    p.speed += t->speedIncr;
    if (p.speed < 0.0f) p.speed = 0.0f;
    p.direction += t->dirIncr;
    p.angle += t->angIncr;
    float dx = 0.0f, dy = 0.0f;
    // Without gravity or attractors the trip through a vector is skipped, and direction and speed
    // stay as they are.
    if (t->gravity != 0.0f || attractors) {
      float a = p.direction * kDegToRad;
      float vx = p.speed * std::cos(a), vy = -p.speed * std::sin(a);
      float g = t->gravityDir * kDegToRad;
      vx += t->gravity * std::cos(g);
      // Y grows downwards while angles run anticlockwise, hence the minus: gravity 1 at 270
      // degrees adds about +1 to vy.
      vy += -t->gravity * std::sin(g);
      if (attractors) Particle_Attract(s, p, &vx, &vy, &dx, &dy);
      Particle_VectorToMotion(vx, vy, &p.direction, &p.speed);
    }
    // The wiggle phases repeat every 24 steps for direction and every 20 for speed. The particle's
    // seed shifts them, so particles of one age do not sway together.
    float k1 = static_cast<float>((p.age + 3 * p.wiggleSeed) % 24) / 6.0f;
    float k2 = static_cast<float>((p.age + 4 * p.wiggleSeed) % 20) / 5.0f;
    float theta = (p.direction + t->dirWiggle * Particle_Wiggle(k1)) * kDegToRad;
    // Wiggle goes into theta and v only, not into the stored direction and speed, so it does not
    // build up from step to step.
    float v = p.speed + t->speedWiggle * Particle_Wiggle(k2);
    p.x += dx + v * std::cos(theta);
    p.y += dy - v * std::sin(theta);
  }
}

void updateAppearance(SParticleSystem* s) {
  for (SParticle& p : s->particles) {
    const SParticleType* t = Particle_GetType(p.type);
    if (!t) continue;
    p.size += t->sizeIncr;
    if (p.size < 0.0f) p.size = 0.0f;
    Particle_UpdateColour(&p, t);
    // k runs from 0 at birth through 1 at half life towards 2 at the end. With life 40, age 10
    // gives k = 0.5, halfway from alphaStart to alphaMiddle, and age 30 gives 1.5, halfway from
    // alphaMiddle to alphaEnd.
    float k = p.life < 1 ? 1.0f : 2.0f * static_cast<float>(p.age) / static_cast<float>(p.life);
    p.alpha = k < 1.0f ? (1.0f - k) * t->alphaStart + k * t->alphaMiddle
                       : (2.0f - k) * t->alphaMiddle + (k - 1.0f) * t->alphaEnd;
  }
}

}  // namespace

// Returns null for an index out of range, an empty slot or a destroyed system. The pointer holds
// until the slot is used again or the table is cleared.
SParticleSystem* Particle_GetSystem(int32_t system) {
  auto& t = systems();
  if (system < 0 || static_cast<size_t>(system) >= t.size() || !t[system] || !t[system]->inUse) return nullptr;
  return t[system].get();
}

// Counts slots, destroyed ones included, so loops over it must skip the null results of
// Particle_GetSystem.
int32_t Particle_SystemCount() { return static_cast<int32_t>(systems().size()); }

// A triangle wave for k in 0 to 4: 0 gives -1, 1 gives 0, 2 gives 1, 3 gives 0.
float Particle_Wiggle(float k) { return (k > 2.0f ? 4.0f - k : k) - 1.0f; }

// Turns a vector with y downwards into degrees in 0 to 360 and a length: (1, 1) has atan2 45 and
// gives direction 315. A zero vector keeps its old direction, with speed 0.
void Particle_VectorToMotion(float vx, float vy, float* direction, float* speed) {
  if (vx != 0.0f) {
    float c = std::atan2(vy, vx) * 180.0f / 3.1415927f;
    *direction = c <= 0.0f ? -c : 360.0f - c;
  } else if (vy > 0.0f) {
    *direction = 270.0f;
  } else if (vy < 0.0f) {
    *direction = 90.0f;
  }
  *direction -= std::floor(*direction / 360.0f) * 360.0f;
  *speed = std::sqrt(vx * vx + vy * vy);
}

// Moves the living forward in their old order: alive, dead, alive becomes two particles, the third
// now at index 1.
void Particle_Compact(SParticleSystem* s) {
  size_t n = 0;
  for (size_t i = 0; i < s->particles.size(); ++i)
    if (s->particles[i].alive) {
      if (n != i) s->particles[n] = s->particles[i];
      ++n;
    }
  s->particles.resize(n);
}

// Takes the first free slot, so an index can come back: with 0, 1 and 2 in use, destroying 1 makes
// the next call return 1.
int32_t ParticleSystem_Create() {
  auto& t = systems();
  size_t i = 0;
  while (i < t.size() && t[i] && t[i]->inUse) ++i;
  if (i == t.size()) t.push_back(nullptr);
  t[i] = std::make_unique<SParticleSystem>();
  resetSystem(t[i].get());
  return static_cast<int32_t>(i);
}

// The slot stays in the table so that other indexes keep their meaning; this relies on a
// default-built system not being in use.
void ParticleSystem_Destroy(int32_t system) {
  if (SParticleSystem* s = Particle_GetSystem(system)) *s = SParticleSystem{};
}

bool ParticleSystem_Exists(int32_t system) { return Particle_GetSystem(system) != nullptr; }

void ParticleSystem_Clear(int32_t system) {
  if (SParticleSystem* s = Particle_GetSystem(system)) resetSystem(s);
}

void ParticleSystem_DeleteAll() { systems().clear(); }

void ParticleSystem_DrawOrder(int32_t system, bool oldToNew) {
  if (SParticleSystem* s = Particle_GetSystem(system)) s->oldToNew = oldToNew;
}

void ParticleSystem_Depth(int32_t system, float depth) {
  if (SParticleSystem* s = Particle_GetSystem(system)) s->depth = depth;
}

void ParticleSystem_Position(int32_t system, float x, float y) {
  if (SParticleSystem* s = Particle_GetSystem(system)) {
    s->x = x;
    s->y = y;
  }
}

void ParticleSystem_AutomaticUpdate(int32_t system, bool on) {
  if (SParticleSystem* s = Particle_GetSystem(system)) s->autoUpdate = on;
}

void ParticleSystem_AutomaticDraw(int32_t system, bool on) {
  if (SParticleSystem* s = Particle_GetSystem(system)) s->autoDraw = on;
}

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number) {
  SParticleSystem* s = Particle_GetSystem(system);
  if (!s) {
    LogConsole->Output("part_particles_create :: particle system does not exist!\n");
    return;
  }
  if (!Particle_GetType(type)) {
    LogConsole->Output("part_particles_create :: particle type does not exist!\n");
    return;
  }
  for (int32_t i = 0; i < number; ++i) {
    // Grows by 100 places when full; this moves the particles, so references to them do not
    // survive the call.
    if (s->particles.size() == s->particles.capacity()) s->particles.reserve(s->particles.size() + 100);
    s->particles.emplace_back();
    Particle_InitFromType(x, y, type, &s->particles.back());
  }
}

void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number) {
  SParticleSystem* s = Particle_GetSystem(system);
  size_t first = s ? s->particles.size() : 0;
  ParticleSystem_CreateParticles(system, x, y, type, number);
  if (!s) return;
  // Replaces the colour chosen at birth. Types in colour mode 1 or 2 blend a new one at the next
  // update, so there it lasts only until then.
  for (size_t i = first; i < s->particles.size(); ++i) s->particles[i].colour = static_cast<int32_t>(colour);
}

void ParticleSystem_ClearParticles(int32_t system) {
  if (SParticleSystem* s = Particle_GetSystem(system)) s->particles.clear();
}

int32_t ParticleSystem_ParticleCount(int32_t system) {
  SParticleSystem* s = Particle_GetSystem(system);
  return s ? static_cast<int32_t>(s->particles.size()) : 0;
}

void ParticleSystem_Update(int32_t system) {
  SParticleSystem* s = Particle_GetSystem(system);
  if (!s) return;
  // Life goes first, so the dead are gone before anything moves; the sub-objects then see the new
  // positions. Streams come last, so whatever they add is first aged and moved in the next update.
  updateLife(system, s);
  updateMotion(s);
  if (!s->deflectors.empty()) ParticleSystem_UpdateDeflectors(s);
  if (!s->changers.empty()) ParticleSystem_UpdateChangers(s);
  if (!s->destroyers.empty()) ParticleSystem_UpdateDestroyers(s);
  updateAppearance(s);
  ParticleSystem_UpdateStreams(system);
}

void ParticleSystem_UpdateAll() {
  ProfilerSection section(kSectionParticles);
  for (int32_t i = 0; i < Particle_SystemCount(); ++i) {
    SParticleSystem* s = Particle_GetSystem(i);
    if (s && s->autoUpdate) ParticleSystem_Update(i);
  }
}

float ParticleSystem_TopDepth() { return ParticleSystem_NextDepthBelow(3.4e38f); }

// Starting from ParticleSystem_TopDepth, feeding each result back in visits the depths of
// automatically drawn systems from high to low; kNoDepth means none is left.
float ParticleSystem_NextDepthBelow(float depth) {
  float best = kNoDepth;
  for (int32_t i = 0; i < Particle_SystemCount(); ++i) {
    const SParticleSystem* s = Particle_GetSystem(i);
    if (s && s->autoDraw && s->depth < depth && s->depth > best) best = s->depth;
  }
  return best;
}

void ParticleSystem_DrawAtDepth(float depth) {
  for (int32_t i = 0; i < Particle_SystemCount(); ++i) {
    const SParticleSystem* s = Particle_GetSystem(i);
    if (s && s->autoDraw && std::fabs(s->depth - depth) < 0.01f) ParticleSystem_Draw(i);
  }
}

// Indexes handed out earlier name nothing after this, and creation starts again at slot 0.
void Particle_ClearAll() {
  ParticleSystem_DeleteAll();
  ParticleType_DeleteAll();
  Effect_Forget();
}
