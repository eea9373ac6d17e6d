// The sub-objects of a particle system: emitters, attractors, destroyers, deflectors and changers, the
// five operations they share, their settings and their steps in the system's update.
#include <cmath>

#include "engine/core/Base/Random.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/assets/Particle/Particle_Internal.h"

namespace {

// Keeps the sub-objects of a particle system in slot vectors and applies them to its particles.
// Kind supplies creation, lookup and removal for one slot vector, and the public functions forward
// to it or change the record that its get returns, doing nothing when the system or index is not
// in use. Emitters add particles through ParticleEmitter_Burst, called directly or by
// ParticleSystem_UpdateStreams. The other update steps walk the slots in index order and change
// particles in place, so a later sub-object sees what an earlier one did.
template <typename T>
int32_t createIn(ParticleSlots<T>& slots) {
  // Takes the first free slot and grows the vector only when there is none. With slots 0, 1 and 2
  // made and 1 destroyed, the next index is 1 again, so an old index can come to mean a new
  // object.
  size_t i = 0;
  while (i < slots.size() && slots[i] && slots[i]->inUse) ++i;
  if (i == slots.size()) slots.push_back(nullptr);
  // Replaces a freed record instead of reusing it, so the new object starts from its defaults and
  // pointers to the old record become invalid.
  slots[i] = std::make_unique<T>();
  slots[i]->inUse = true;
  return static_cast<int32_t>(i);
}

// Null for a negative or too large index and for a freed slot. The negative test must come first,
// since the cast would turn -1 into a huge number.
template <typename T>
T* find(ParticleSlots<T>& slots, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= slots.size() || !slots[index] || !slots[index]->inUse) return nullptr;
  return slots[index].get();
}

// The five shared operations of one kind, over the member of the system that holds its slots.
template <typename T, ParticleSlots<T> SParticleSystem::*Member>
struct Kind {
  // An index has meaning only within its own system, so both are looked up on each access.
  static T* get(int32_t system, int32_t index) {
    SParticleSystem* s = Particle_GetSystem(system);
    return s ? find(s->*Member, index) : nullptr;
  }
  // -1 tells the caller that the system is not in use.
  static int32_t create(int32_t system) {
    SParticleSystem* s = Particle_GetSystem(system);
    return s ? createIn(s->*Member) : -1;
  }
  static void destroy(int32_t system, int32_t index) {
    // A default record has inUse false, which frees the slot. The slot itself stays, so the other
    // objects keep their indices.
    if (T* t = get(system, index)) *t = T{};
  }
  // Unlike destroy, this drops the slots themselves, so numbering starts at 0 again.
  static void destroyAll(int32_t system) {
    if (SParticleSystem* s = Particle_GetSystem(system)) (s->*Member).clear();
  }
  static bool exists(int32_t system, int32_t index) { return get(system, index) != nullptr; }
  static void clear(int32_t system, int32_t index) {
    if (T* t = get(system, index)) {
      *t = T{};
      // The reset has just set inUse to false; without this line clearing would destroy the
      // object.
      t->inUse = true;
    }
  }
};

using Emitters = Kind<SParticleEmitter, &SParticleSystem::emitters>;
using Attractors = Kind<SParticleAttractor, &SParticleSystem::attractors>;
using Destroyers = Kind<SParticleDestroyer, &SParticleSystem::destroyers>;
using Deflectors = Kind<SParticleDeflector, &SParticleSystem::deflectors>;
using Changers = Kind<SParticleChanger, &SParticleSystem::changers>;

// Emitters know all four shapes. A destroyer given the line shape removes nothing, while a changer
// treats any shape other than ellipse and diamond as the rectangle.
constexpr int32_t kShapeRectangle = 0, kShapeEllipse = 1, kShapeDiamond = 2, kShapeLine = 3;
constexpr int32_t kDistributionInverseGaussian = 2;

// Written as a negated comparison so that NaN bounds count as empty too. The update steps test
// this first, which keeps normalised from dividing by a zero width or height.
template <typename R>
bool regionEmpty(const R& r) {
  return !(r.xmin < r.xmax && r.ymin < r.ymax);
}

// The edges count as inside. For ellipses and diamonds this is the quick first test, before the
// scaled one.
template <typename R>
bool inRectangle(const R& r, const SParticle& p) {
  return r.xmin <= p.x && p.x <= r.xmax && r.ymin <= p.y && p.y <= r.ymax;
}

// The particle's place in the region scaled to -1..1 on both axes.
template <typename R>
void normalised(const R& r, const SParticle& p, float* nx, float* ny) {
  *nx = (p.x - (r.xmin + r.xmax) / 2.0f) * 2.0f / (r.xmax - r.xmin);
  *ny = (p.y - (r.ymin + r.ymax) / 2.0f) * 2.0f / (r.ymax - r.ymin);
}

}  // namespace

int32_t ParticleEmitter_Create(int32_t system) { return Emitters::create(system); }
void ParticleEmitter_Destroy(int32_t system, int32_t index) { Emitters::destroy(system, index); }
void ParticleEmitter_DestroyAll(int32_t system) { Emitters::destroyAll(system); }
bool ParticleEmitter_Exists(int32_t system, int32_t index) { return Emitters::exists(system, index); }
void ParticleEmitter_Clear(int32_t system, int32_t index) { Emitters::clear(system, index); }
int32_t ParticleAttractor_Create(int32_t system) { return Attractors::create(system); }
void ParticleAttractor_Destroy(int32_t system, int32_t index) { Attractors::destroy(system, index); }
void ParticleAttractor_DestroyAll(int32_t system) { Attractors::destroyAll(system); }
bool ParticleAttractor_Exists(int32_t system, int32_t index) { return Attractors::exists(system, index); }
void ParticleAttractor_Clear(int32_t system, int32_t index) { Attractors::clear(system, index); }
int32_t ParticleDestroyer_Create(int32_t system) { return Destroyers::create(system); }
void ParticleDestroyer_Destroy(int32_t system, int32_t index) { Destroyers::destroy(system, index); }
void ParticleDestroyer_DestroyAll(int32_t system) { Destroyers::destroyAll(system); }
bool ParticleDestroyer_Exists(int32_t system, int32_t index) { return Destroyers::exists(system, index); }
void ParticleDestroyer_Clear(int32_t system, int32_t index) { Destroyers::clear(system, index); }
int32_t ParticleDeflector_Create(int32_t system) { return Deflectors::create(system); }
void ParticleDeflector_Destroy(int32_t system, int32_t index) { Deflectors::destroy(system, index); }
void ParticleDeflector_DestroyAll(int32_t system) { Deflectors::destroyAll(system); }
bool ParticleDeflector_Exists(int32_t system, int32_t index) { return Deflectors::exists(system, index); }
void ParticleDeflector_Clear(int32_t system, int32_t index) { Deflectors::clear(system, index); }
int32_t ParticleChanger_Create(int32_t system) { return Changers::create(system); }
void ParticleChanger_Destroy(int32_t system, int32_t index) { Changers::destroy(system, index); }
void ParticleChanger_DestroyAll(int32_t system) { Changers::destroyAll(system); }
bool ParticleChanger_Exists(int32_t system, int32_t index) { return Changers::exists(system, index); }
void ParticleChanger_Clear(int32_t system, int32_t index) { Changers::clear(system, index); }

// The bounds are stored unchecked. With xmin equal to xmax an emitter still works and places its
// particles on a line or a point.
void ParticleEmitter_Region(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution) {
  if (SParticleEmitter* e = Emitters::get(system, index)) {
    e->xmin = xmin, e->xmax = xmax, e->ymin = ymin, e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
  }
}

// Only stores the setting; particles appear when ParticleSystem_UpdateStreams runs. A number of 0
// stops the stream and a negative one makes it a matter of chance.
void ParticleEmitter_Stream(int32_t system, int32_t index, int32_t type, int32_t number) {
  if (SParticleEmitter* e = Emitters::get(system, index)) {
    e->streamType = type;
    e->streamNumber = number;
  }
}

// Creates number particles at random places in the emitter's region. A negative number is a
// chance: -4 makes one particle if Random_Int(4) draws 0, and otherwise none.
void ParticleEmitter_Burst(int32_t system, int32_t index, int32_t type, int32_t number) {
  SParticleSystem* s = Particle_GetSystem(system);
  const SParticleEmitter* e = Emitters::get(system, index);
  if (!s || !e) return;
  if (number < 0) {
    if (Random_Int(-number) != 0) return;
    number = 1;
  }
  if (number == 0) return;
  const SParticleEmitter r = *e;  // the burst may not reach back into a slot that moves
  // Makes room for the whole burst at once. This may move the particles, so a pointer or reference
  // to one must not be kept across a burst.
  size_t wanted = s->particles.size() + static_cast<size_t>(number);
  if (wanted >= s->particles.capacity()) s->particles.reserve(wanted);
  // The counter advances only after a particle is placed. A point outside the shape is drawn
  // again, so the burst still reaches its full number.
  for (int32_t i = 0; i < number;) {
    float u = Particle_RandomRange(0.0f, 1.0f, r.distribution);
    float v = Particle_RandomRange(0.0f, 1.0f, r.distribution);
    // An inverse Gaussian favours the ends of its range, and using it on both axes would crowd the
    // corners. One axis, picked at random, is made uniform instead, which spreads the points along
    // the edges.
    if (r.distribution == kDistributionInverseGaussian && r.shape != kShapeLine) {
      if (Random_Real(1.0) < 0.5) {
        u = static_cast<float>(Random_Real(1.0));
      } else {
        v = static_cast<float>(Random_Real(1.0));
      }
    }
    // Tests in the unit square around its centre: u = v = 0.9 gives 0.16 + 0.16 = 0.32, above
    // 0.25, so the point is rejected; u = v = 0.7 gives 0.08 and stays.
    if (r.shape == kShapeEllipse && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
    if (r.shape == kShapeDiamond && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
    // Equal fractions on both axes put the point on the diagonal from (xmin, ymin) to (xmax,
    // ymax).
    if (r.shape == kShapeLine) v = u;
    ParticleSystem_CreateParticles(system, r.xmin + (r.xmax - r.xmin) * u, r.ymin + (r.ymax - r.ymin) * v, type, 1);
    ++i;
  }
}

// Gives every streaming emitter one burst per call, lowest index first. It takes the system's id,
// not a pointer, because the burst looks the system up itself.
void ParticleSystem_UpdateStreams(int32_t system) {
  SParticleSystem* s = Particle_GetSystem(system);
  if (!s) return;
  for (size_t i = 0; i < s->emitters.size(); ++i) {
    const SParticleEmitter* e = s->emitters[i].get();
    if (e && e->inUse && e->streamNumber != 0)
      ParticleEmitter_Burst(system, static_cast<int32_t>(i), e->streamType, e->streamNumber);
  }
}

void ParticleAttractor_Position(int32_t system, int32_t index, float x, float y) {
  if (SParticleAttractor* a = Attractors::get(system, index)) {
    a->x = x;
    a->y = y;
  }
}

void ParticleAttractor_Force(int32_t system, int32_t index, float force, float distance, int32_t kind, bool additive) {
  if (SParticleAttractor* a = Attractors::get(system, index)) {
    a->force = force;
    a->distance = distance;
    a->kind = kind;
    a->additive = additive;
  }
}

// Adds to the four outputs without clearing them, so the caller must set their starting values. A
// negative force pushes the particle away.
void Particle_Attract(const SParticleSystem* s, const SParticle& p, float* vx, float* vy, float* dx, float* dy) {
  for (const auto& slot : s->attractors) {
    const SParticleAttractor* a = slot.get();
    if (!a || !a->inUse) continue;
    float ax = a->x - p.x, ay = a->y - p.y;
    float dist = std::sqrt(ax * ax + ay * ay);
    // Skips particles out of reach, and also the cases that would divide by zero below.
    if (dist > a->distance || dist == 0.0f || a->force == 0.0f || a->distance == 0.0f) continue;
    float px = a->force * ax / dist, py = a->force * ay / dist;
    // Strength by distance: constant for kind 0, linear for 1, squared for 2. With force 2, reach
    // 100 and an offset of (30, 40), dist is 50 and the pull (1.2, 1.6); kind 1 halves it to (0.6,
    // 0.8) and kind 2 quarters it to (0.3, 0.4).
    float k = 1.0f;
    if (a->kind == 1) k = (a->distance - dist) / a->distance;
    if (a->kind == 2) k = (a->distance - dist) / a->distance * ((a->distance - dist) / a->distance);
    px *= k;
    py *= k;
    // Additive attractors go into vx and vy, the others into dx and dy, so the caller can treat
    // the two sums differently.
    if (a->additive) {
      *vx += px;
      *vy += py;
    } else {
      *dx += px;
      *dy += py;
    }
  }
}

void ParticleDestroyer_Region(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                              int32_t shape) {
  if (SParticleDestroyer* d = Destroyers::get(system, index)) {
    d->xmin = xmin, d->xmax = xmax, d->ymin = ymin, d->ymax = ymax;
    d->shape = shape;
  }
}

// Particles are only marked here and removed together at the end, because erasing them inside the
// loop would shift the vector being walked.
void ParticleSystem_UpdateDestroyers(SParticleSystem* s) {
  for (const auto& slot : s->destroyers) {
    const SParticleDestroyer* d = slot.get();
    if (!d || !d->inUse || regionEmpty(*d)) continue;
    for (SParticle& p : s->particles) {
      if (!p.alive || !inRectangle(*d, p)) continue;
      float nx, ny;
      // In a region of 0..200 by 0..100, the point (170, 80) scales to (0.7, 0.6). The ellipse
      // gets 0.85 and removes it; the diamond gets 1.3 and leaves it.
      normalised(*d, p, &nx, &ny);
      if (d->shape == kShapeRectangle || (d->shape == kShapeEllipse && nx * nx + ny * ny <= 1.0f) ||
          (d->shape == kShapeDiamond && std::fabs(nx) + std::fabs(ny) <= 1.0f))
        p.alive = false;
    }
  }
  // Runs even without destroyers, so particles already marked dead before this step are dropped
  // too.
  Particle_Compact(s);
}

void ParticleDeflector_Region(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax) {
  if (SParticleDeflector* d = Deflectors::get(system, index))
    d->xmin = xmin, d->xmax = xmax, d->ymin = ymin, d->ymax = ymax;
}

void ParticleDeflector_Kind(int32_t system, int32_t index, int32_t kind) {
  if (SParticleDeflector* d = Deflectors::get(system, index)) d->kind = kind;
}

void ParticleDeflector_Friction(int32_t system, int32_t index, float friction) {
  if (SParticleDeflector* d = Deflectors::get(system, index)) d->friction = friction;
}

// Bounces particles found inside a region. Here xprevious and yprevious must still hold the place
// before the latest move, so this belongs after the particles have moved.
void ParticleSystem_UpdateDeflectors(SParticleSystem* s) {
  for (const auto& slot : s->deflectors) {
    const SParticleDeflector* d = slot.get();
    if (!d || !d->inUse || regionEmpty(*d)) continue;
    for (SParticle& p : s->particles) {
      if (!inRectangle(*d, p)) continue;
      if (d->kind == 1) {
        // Reverses the horizontal motion: 30 becomes 150, and 200 becomes -20 and then 340.
        p.direction = 180.0f - p.direction;
        if (p.direction < 0.0f) p.direction += 360.0f;
        // Mirrors the move about the previous position, not about the region's edge: from 90 to 95
        // becomes 85.
        p.x = p.xprevious - (p.x - p.xprevious);
      } else {
        // Reverses the vertical motion: 30 becomes 330. No wrap is needed, as 0 to 360 maps onto
        // itself.
        p.direction = 360.0f - p.direction;
        p.y = p.yprevious - (p.y - p.yprevious);
      }
      p.speed -= d->friction;
      // A negative speed would send the particle backwards, so friction stops it at 0.
      if (p.speed < 0.0f) p.speed = 0.0f;
    }
  }
}

void ParticleChanger_Region(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape) {
  if (SParticleChanger* c = Changers::get(system, index)) {
    c->xmin = xmin, c->xmax = xmax, c->ymin = ymin, c->ymax = ymax;
    c->shape = shape;
  }
}

void ParticleChanger_Types(int32_t system, int32_t index, int32_t fromType, int32_t toType) {
  if (SParticleChanger* c = Changers::get(system, index)) {
    c->fromType = fromType;
    c->toType = toType;
  }
}

void ParticleChanger_Kind(int32_t system, int32_t index, int32_t kind) {
  if (SParticleChanger* c = Changers::get(system, index)) c->kind = kind;
}

// Turns particles of fromType inside the region into toType. A later changer whose fromType is the
// new type can change the same particle again in this pass.
void ParticleSystem_UpdateChangers(SParticleSystem* s) {
  for (const auto& slot : s->changers) {
    const SParticleChanger* c = slot.get();
    if (!c || !c->inUse || regionEmpty(*c)) continue;
    for (SParticle& p : s->particles) {
      // toType is checked here because the result of Particle_InitFromType is ignored below; with
      // a type not in use, fresh would hold bare defaults.
      if (!inRectangle(*c, p) || p.type != c->fromType || !ParticleType_Exists(c->toType)) continue;
      float nx, ny;
      normalised(*c, p, &nx, &ny);
      if (c->shape == kShapeEllipse && nx * nx + ny * ny > 1.0f) continue;
      if (c->shape == kShapeDiamond && std::fabs(nx) + std::fabs(ny) > 1.0f) continue;
      SParticle fresh;
      Particle_InitFromType(p.x, p.y, c->toType, &fresh);
      // Set for the partial kinds too, so settings read from the type, such as the drawn shape,
      // follow the new type.
      p.type = c->toType;
      if (c->kind == 0) {
        // Kind 0 replaces the whole particle, including its age and life.
        p = fresh;
      } else if (c->kind == 1) {
        // Kind 1 takes over the look only; motion, age and life go on as before.
        p.colour = fresh.colour;
        p.alpha = fresh.alpha;
        p.size = fresh.size;
        p.subImageSeed = fresh.subImageSeed;
        p.angle = fresh.angle;
      } else {
        // Other kinds take over the motion only, leaving colour, size and angle.
        p.speed = fresh.speed;
        p.direction = fresh.direction;
      }
    }
  }
}
