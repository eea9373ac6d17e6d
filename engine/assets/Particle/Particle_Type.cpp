// Particle types: the table, the setters, the random ranges and the making of one particle from a type.
#include <cmath>

#include "engine/core/Base/Random.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/assets/Particle/Particle_Internal.h"

namespace {

ParticleSlots<SParticleType>& types() {
  static ParticleSlots<SParticleType> table;
  return table;
}

float realf(double x) { return static_cast<float>(x); }

}  // namespace

// Particles keep the type's index, not this pointer, and look it up at each step, which is how
// they notice that a type was destroyed.
SParticleType* Particle_GetType(int32_t type) {
  auto& t = types();
  if (type < 0 || static_cast<size_t>(type) >= t.size() || !t[type] || !t[type]->inUse) return nullptr;
  return t[type].get();
}

// Reuses the first free slot. Living particles that still carry that index then follow the new
// type.
int32_t ParticleType_Create() {
  auto& t = types();
  size_t i = 0;
  while (i < t.size() && t[i] && t[i]->inUse) ++i;
  if (i == t.size()) t.push_back(nullptr);
  t[i] = std::make_unique<SParticleType>();
  t[i]->inUse = true;
  return static_cast<int32_t>(i);
}

void ParticleType_Destroy(int32_t type) {
  if (SParticleType* p = Particle_GetType(type)) *p = SParticleType{};
}

bool ParticleType_Exists(int32_t type) { return Particle_GetType(type) != nullptr; }

// The index stays valid, and living particles take their increments, gravity and alpha from the
// defaults at their next update.
void ParticleType_Clear(int32_t type) {
  if (SParticleType* p = Particle_GetType(type)) {
    *p = SParticleType{};
    p->inUse = true;
  }
}

void ParticleType_DeleteAll() { types().clear(); }

void ParticleType_Shape(int32_t type, int32_t shape) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->shape = shape;
    // Undoes an earlier ParticleType_Sprite; that setter, in turn, leaves the shape untouched.
    p->sprite = -1;
  }
}

void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->sprite = sprite;
    p->animate = animate;
    p->stretch = stretch;
    p->random = random;
  }
}

// The range is drawn once, when a particle is made; the increment acts at each update on living
// particles too, and size stops at 0.
void ParticleType_Size(int32_t type, float minimum, float maximum, float increment, float wiggle) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->sizeMin = minimum;
    p->sizeMax = maximum;
    p->sizeIncr = increment;
    p->sizeWiggle = wiggle;
  }
}

void ParticleType_Scale(int32_t type, float xscale, float yscale) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->xscale = xscale;
    p->yscale = yscale;
  }
}

void ParticleType_Life(int32_t type, int32_t minimum, int32_t maximum) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->lifeMin = minimum;
    p->lifeMax = maximum;
  }
}

// A positive count makes that many particles per step, a negative one makes a single particle with
// chance 1 in -count, and 0 makes none. stepType is not checked until then, so it may be created
// later.
void ParticleType_Step(int32_t type, int32_t count, int32_t stepType) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->stepNumber = count;
    p->stepType = stepType;
  }
}

// The count reads as in ParticleType_Step, but is used once, when age reaches life.
void ParticleType_Death(int32_t type, int32_t count, int32_t deathType) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->deathNumber = count;
    p->deathType = deathType;
  }
}

// The increment is added at each update and speed stops at 0, so a negative one brakes to a
// standstill. Wiggle is the largest swing: speed 5 with wiggle 2 moves between 3 and 7.
void ParticleType_Speed(int32_t type, float minimum, float maximum, float increment, float wiggle) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->speedMin = minimum;
    p->speedMax = maximum;
    p->speedIncr = increment;
    p->speedWiggle = wiggle;
  }
}

// Degrees, with 0 towards larger x and 90 towards smaller y. The wiggle swings the path to both
// sides without changing the stored direction.
void ParticleType_Direction(int32_t type, float minimum, float maximum, float increment, float wiggle) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->dirMin = minimum;
    p->dirMax = maximum;
    p->dirIncr = increment;
    p->dirWiggle = wiggle;
  }
}

void ParticleType_Orientation(int32_t type, float minimum, float maximum, float increment, float wiggle,
                              bool relative) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->angMin = minimum;
    p->angMax = maximum;
    p->angIncr = increment;
    p->angWiggle = wiggle;
    p->relative = relative;
  }
}

// The amount is added to the velocity at each update, so speed builds up along this direction in
// degrees.
void ParticleType_Gravity(int32_t type, float amount, float direction) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->gravity = amount;
    p->gravityDir = direction;
  }
}

namespace {
// The mode decides how Particle_UpdateColour reads the words. Words not passed keep their old
// values, and a caller must not pass more than the colour array holds.
void setColours(int32_t type, int32_t mode, std::initializer_list<int32_t> words) {
  SParticleType* p = Particle_GetType(type);
  if (!p) return;
  p->colourMode = mode;
  int32_t i = 0;
  for (int32_t w : words) p->colour[i++] = w;
}
}  // namespace

void ParticleType_Colour1(int32_t type, uint32_t colour) { setColours(type, 0, {static_cast<int32_t>(colour)}); }

void ParticleType_Colour2(int32_t type, uint32_t colour1, uint32_t colour2) {
  setColours(type, 1, {static_cast<int32_t>(colour1), static_cast<int32_t>(colour2)});
}

void ParticleType_Colour3(int32_t type, uint32_t colour1, uint32_t colour2, uint32_t colour3) {
  setColours(type, 2, {static_cast<int32_t>(colour1), static_cast<int32_t>(colour2), static_cast<int32_t>(colour3)});
}

void ParticleType_ColourMix(int32_t type, uint32_t colour1, uint32_t colour2) {
  setColours(type, 5, {static_cast<int32_t>(colour1), static_cast<int32_t>(colour2)});
}

// Minimum and maximum lie side by side, at words 0, 2 and 4, because componentFrom reads a pair
// from its first word.
void ParticleType_ColourRGB(int32_t type, int32_t redMin, int32_t redMax, int32_t greenMin, int32_t greenMax,
                            int32_t blueMin, int32_t blueMax) {
  setColours(type, 3, {redMin, redMax, greenMin, greenMax, blueMin, blueMax});
}

void ParticleType_ColourHSV(int32_t type, int32_t hueMin, int32_t hueMax, int32_t saturationMin, int32_t saturationMax,
                            int32_t valueMin, int32_t valueMax) {
  setColours(type, 4, {hueMin, hueMax, saturationMin, saturationMax, valueMin, valueMax});
}

void ParticleType_Alpha1(int32_t type, float alpha) { ParticleType_Alpha3(type, alpha, alpha, alpha); }

void ParticleType_Alpha2(int32_t type, float alpha1, float alpha2) {
  // The mean in the middle makes both halves one straight line: from 1 to 0 the middle is 0.5, and
  // a quarter of the way through life alpha is 0.75.
  ParticleType_Alpha3(type, alpha1, (alpha1 + alpha2) / 2.0f, alpha2);
}

void ParticleType_Alpha3(int32_t type, float alpha1, float alpha2, float alpha3) {
  if (SParticleType* p = Particle_GetType(type)) {
    p->alphaStart = alpha1;
    p->alphaMiddle = alpha2;
    p->alphaEnd = alpha3;
  }
}

void ParticleType_Blend(int32_t type, bool additive) {
  if (SParticleType* p = Particle_GetType(type)) p->additive = additive;
}

// Distribution 1 favours the middle of the range, 2 favours both ends, and other values are
// uniform. An empty or reversed range returns a without drawing a random number.
float Particle_RandomRange(float a, float b, int32_t distribution) {
  float d = b - a;
  if (d <= 0.0f) return a;
  if (distribution != 1 && distribution != 2) return a + realf(Random_Real(1.0)) * d;
  float x;
  // Rejection sampling: x is uniform over -3 to 3 and kept with probability p, which is 1 at x = 0
  // and falls along a bell curve.
  for (;;) {
    x = (realf(Random_Real(1.0)) - 0.5f) * 6.0f;
    float p = std::exp(-0.5f * x * x);
    if (p > realf(Random_Real(1.0))) break;
  }
  // Maps -3 to 3 onto the range: from 10 to 16, x = 0 gives 13.
  if (distribution == 1) return a + (x + 3.0f) * 0.16666667f * d;
  // Moves the lower half of the bell to the top end: from 10 to 16, x = 0 gives 10, while x = -0.6
  // becomes 5.4 and gives 15.4.
  if (x < 0.0f) x += 6.0f;
  return a + x * 0.16666667f * d;
}

namespace {
// A colour component drawn from a range of the type's colour words, as a byte.
int32_t componentFrom(const SParticleType* t, int32_t first) {
  float v = Particle_RandomRange(static_cast<float>(t->colour[first]), static_cast<float>(t->colour[first + 1]), 0);
  // Keeps the low byte only, so a value of 300 wraps to 44.
  return static_cast<int32_t>(v) & 0xFF;
}
}  // namespace

// Does two jobs: at age 0 it picks the birth colour, and later it blends by age for modes 1 and 2.
void Particle_UpdateColour(SParticle* particle, const SParticleType* t) {
  const uint32_t c1 = static_cast<uint32_t>(t->colour[0]), c2 = static_cast<uint32_t>(t->colour[1]),
                 c3 = static_cast<uint32_t>(t->colour[2]);
  if (particle->age > 0 && particle->life > 0) {
    float ratio = static_cast<float>(particle->age) / static_cast<float>(particle->life);
    if (t->colourMode == 1) {
      particle->colour = static_cast<int32_t>(GR_Colour_Merge(c1, c2, ratio > 1.0f ? 1.0f : ratio));
    } else if (t->colourMode == 2) {
      // Splits life into two blends: ratio 0.25 gives k = 0.5 between c1 and c2, and ratio 0.75
      // gives k = 1.5, an amount of 0.5 between c2 and c3.
      float k = 2.0f * ratio;
      if (k > 2.0f) {
        particle->colour = static_cast<int32_t>(GR_Colour_Merge(c2, c3, 1.0));
      } else if (k >= 1.0f) {
        particle->colour = static_cast<int32_t>(GR_Colour_Merge(c2, c3, k - 1.0f));
      } else {
        particle->colour = static_cast<int32_t>(GR_Colour_Merge(c1, c2, k));
      }
    }
    // The other modes leave here with their birth colour; going on would draw new random colours
    // at each update.
    return;
  }
  switch (t->colourMode) {
    case 0:
    case 1:
    case 2:
      particle->colour = static_cast<int32_t>(c1);
      break;
    case 3: {
      int32_t r = componentFrom(t, 0), g = componentFrom(t, 2), b = componentFrom(t, 4);
      // Red is in the low byte, then green, then blue: 255, 128, 0 gives 33023.
      particle->colour = r + g * 256 + b * 65536;
      break;
    }
    case 4: {
      int32_t h = componentFrom(t, 0), s = componentFrom(t, 2), v = componentFrom(t, 4);
      particle->colour = static_cast<int32_t>(
          GR_Colour_FromHSV(static_cast<uint8_t>(h), static_cast<uint8_t>(s), static_cast<uint8_t>(v)));
      break;
    }
    case 5:
      particle->colour = static_cast<int32_t>(GR_Colour_Merge(c1, c2, realf(Random_Real(1.0))));
      break;
    default:
      break;
  }
}

// With an unknown type it returns false and leaves the particle untouched.
bool Particle_InitFromType(float x, float y, int32_t type, SParticle* p) {
  const SParticleType* t = Particle_GetType(type);
  if (!t) return false;
  p->alive = true;
  p->type = type;
  p->x = p->xprevious = x;
  p->y = p->yprevious = y;
  p->speed = Particle_RandomRange(t->speedMin, t->speedMax, 0);
  p->direction = Particle_RandomRange(t->dirMin, t->dirMax, 0);
  p->angle = Particle_RandomRange(t->angMin, t->angMax, 0);
  // The cast drops the fraction, so a draw of 19.9 gives a life of 19.
  p->life =
      static_cast<int32_t>(Particle_RandomRange(static_cast<float>(t->lifeMin), static_cast<float>(t->lifeMax), 0));
  // Age has to be 0 before the next call, or Particle_UpdateColour could blend instead of picking
  // the birth colour.
  p->age = 0;
  Particle_UpdateColour(p, t);
  p->alpha = t->alphaStart;
  p->size = Particle_RandomRange(t->sizeMin, t->sizeMax, 0);
  p->subImageSeed = t->random ? Random_Int(10000) : 0;
  p->wiggleSeed = Random_Int(100000);
  p->generation = 0;
  return true;
}
