// Ready-made effects: twelve recipes of particle types in three sizes, made into one of two shared
// systems (behind everything or in front), with lifetimes and speeds scaled to the room speed.
#include <cmath>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Random.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/assets/Particle/Particle_Internal.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/world/Globals/Run_Globals.h"

namespace {

// Turns a request for an effect into particles. Effect_Create needs a current room; it has init
// make the two shared systems and the particle types, packs its arguments and the time scale into
// an SRecipe, and switches to a recipe function. The recipe clears a type with fresh, sets it up
// again and adds particles to the chosen system. Systems and types are kept in one static record
// behind effects(), which Effect_Forget must reset once the particle tables are emptied. The
// enumerators are offsets into that record's type array.
enum EffectType : int32_t {
  kExplosion = 0,  // six: part 1 and part 2 of each size, in pairs
  kRing = 6,
  kEllipse = 9,
  kFirework = 12,
  kSmoke = 15,
  kSmokeUp = 18,
  kStar = 21,
  kSpark = 24,
  kFlare = 27,
  kCloud = 30,
  kRain = 33,
  kSnow = 34,
  kTypeCount = 35
};

// Holds ids, not pointers: -1 means a system not made yet, and the type ids mean nothing until
// typesMade is true.
struct SEffects {
  int32_t below = -1, above = -1;
  bool typesMade = false;
  int32_t types[kTypeCount] = {};
};

SEffects& effects() {
  static SEffects e;
  return e;
}

// Lifetimes in steps: n / s, rounded halves to even.
int32_t steps(float n, float s) { return Convert_RoundToInt32(n / s); }

// Runs before every recipe, so it makes only what is absent. A system that no longer exists is
// replaced; the types are made once, guarded by the flag until Effect_Forget clears it.
void init() {
  SEffects& e = effects();
  if (!ParticleSystem_Exists(e.below)) {
    e.below = ParticleSystem_Create();
    // A larger depth lies further back, so ordinary depths fall between this system and the one at
    // -100000.
    ParticleSystem_Depth(e.below, 100000.0f);
  }
  if (!ParticleSystem_Exists(e.above)) {
    e.above = ParticleSystem_Create();
    ParticleSystem_Depth(e.above, -100000.0f);
  }
  if (!e.typesMade) {
    for (int32_t& t : e.types) t = ParticleType_Create();
    e.typesMade = true;
  }
}

// Effect_Create fills this by position, so a field moved here must move there too. The time scale
// s is above 0 and at most 1.
struct SRecipe {
  int32_t system;
  float x, y, s;
  int32_t size;  // 0 small, 1 medium, 2 large
  uint32_t colour;
  float roomWidth, roomHeight;
};

// The type of an effect, cleared to its defaults.
int32_t fresh(int32_t which) {
  // Later calls reuse the same id, so clearing it also touches the type that living particles of
  // an earlier call still refer to.
  int32_t t = effects().types[which];
  ParticleType_Clear(t);
  return t;
}

// The three values must have the same type T, or the call does not compile.
template <typename T>
T bySize(const SRecipe& r, T small, T medium, T large) {
  return r.size == 0 ? small : r.size == 2 ? large : medium;
}

// Two types make one explosion: small uses slots 0 and 1, medium 2 and 3, large 4 and 5. The first
// throws 20 slowing particles in the caller's colour in all directions.
void explosion(const SRecipe& r) {
  const float s = r.s;
  int32_t t = fresh(kExplosion + 2 * r.size);
  float size = bySize(r, 0.1f, 0.3f, 0.4f);
  ParticleType_Shape(t, 10);
  ParticleType_Size(t, size, size, bySize(r, 0.05f, 0.1f, 0.2f) * s, 0);
  ParticleType_Orientation(t, 0, 360, 0, 0, false);
  ParticleType_Direction(t, 0, 360, 0, 0);
  float speed = bySize(r, 2.0f, 4.0f, 7.0f) * s;
  ParticleType_Speed(t, speed, speed, bySize(r, -0.1f, -0.18f, -0.2f) * s, 0);
  ParticleType_Alpha2(t, 0.6f, 0);
  ParticleType_Life(t, steps(bySize(r, 10.0f, 12.0f, 15.0f), s), steps(bySize(r, 15.0f, 17.0f, 20.0f), s));
  ParticleSystem_CreateParticlesColour(r.system, r.x, r.y, t, r.colour, 20);
  // The second part is a single black puff at the centre that grows twice as fast as the coloured
  // ones.
  t = fresh(kExplosion + 2 * r.size + 1);
  ParticleType_Shape(t, 10);
  ParticleType_Size(t, size, size, bySize(r, 0.1f, 0.2f, 0.4f) * s, 0);
  ParticleType_Orientation(t, 0, 360, 0, 0, false);
  ParticleType_Alpha2(t, 0.8f, 0);
  int32_t life = steps(bySize(r, 15.0f, 17.0f, 20.0f), s);
  ParticleType_Life(t, life, life);
  ParticleSystem_CreateParticlesColour(r.system, r.x, r.y, t, 0, 1);
}

// Growth is multiplied by s and lifetime divided by it, so the final size does not depend on the
// room speed: a medium ring lives 13 to 15 steps at 0.25 a step, or 26 to 30 steps at 0.125 when s
// is 0.5.
void ring(const SRecipe& r, bool ellipse) {
  const float s = r.s;
  int32_t t = fresh((ellipse ? kEllipse : kRing) + r.size);
  ParticleType_Shape(t, 6);
  ParticleType_Alpha2(t, 1, 0);
  float incr = ellipse ? bySize(r, 0.2f, 0.35f, 0.6f) : bySize(r, 0.15f, 0.25f, 0.4f);
  ParticleType_Size(t, 0, 0, incr * s, 0);
  if (ellipse) ParticleType_Scale(t, 1, 0.5f);
  ParticleType_Life(t, steps(bySize(r, 10.0f, 13.0f, 18.0f), s), steps(bySize(r, 12.0f, 15.0f, 20.0f), s));
  ParticleSystem_CreateParticlesColour(r.system, r.x, r.y, t, r.colour, 1);
}

void firework(const SRecipe& r) {
  const float s = r.s;
  int32_t t = fresh(kFirework + 1);
  ParticleType_Shape(t, 8);
  ParticleType_Size(t, 0.1f, 0.2f, 0, 0);
  ParticleType_Speed(t, 0.5f * s, bySize(r, 3.0f, 6.0f, 8.0f) * s, 0, 0);
  ParticleType_Direction(t, 0, 360, 0, 0);
  ParticleType_Alpha2(t, 1, 0.4f);
  ParticleType_Life(t, steps(bySize(r, 15.0f, 20.0f, 30.0f), s), steps(bySize(r, 25.0f, 30.0f, 40.0f), s));
  // Direction 270 is straight down, so the sparks arc and fall.
  ParticleType_Gravity(t, bySize(r, 0.1f, 0.15f, 0.17f) * s, 270);
  ParticleSystem_CreateParticlesColour(r.system, r.x, r.y, t, r.colour, bySize(r, 75, 150, 250));
}

void smoke(const SRecipe& r, bool rising) {
  const float s = r.s;
  int32_t t = fresh((rising ? kSmokeUp : kSmoke) + r.size);
  ParticleType_Shape(t, 10);
  ParticleType_Size(t, bySize(r, 0.2f, 0.4f, 0.4f), bySize(r, 0.4f, 0.7f, 1.0f), -0.01f * s, 0);
  ParticleType_Alpha2(t, 0.4f, 0);
  int32_t life = steps(bySize(r, 25.0f, 30.0f, 50.0f), s);
  ParticleType_Life(t, life, life);
  if (rising) {
    ParticleType_Speed(t, bySize(r, 3.0f, 5.0f, 6.0f) * s, bySize(r, 4.0f, 6.0f, 7.0f) * s, 0, 0);
    ParticleType_Direction(t, 90, 90, 0, 0);
  }
  // Scatters the puffs over a square reaching about k to either side of the position. They are
  // created singly because each needs its own place. Drawing x before y would give other places
  // from the same random sequence.
  int32_t k = bySize(r, 5, 15, 30);
  for (int32_t i = bySize(r, 6, 11, 16); i > 0; --i) {
    float y = r.y - static_cast<float>(k) + static_cast<float>(Random_Int(2 * k));
    float x = r.x - static_cast<float>(k) + static_cast<float>(Random_Int(2 * k));
    ParticleSystem_CreateParticlesColour(r.system, x, y, t, r.colour, 1);
  }
}

// Star, spark and flare: one shrinking, turned particle.
void glint(const SRecipe& r, int32_t first, int32_t shape) {
  const float s = r.s;
  // The caller passes the slot of the small size, so a large spark uses 24 + 2 = 26.
  int32_t t = fresh(first + r.size);
  ParticleType_Shape(t, shape);
  ParticleType_Size(t, bySize(r, 0.4f, 0.75f, 1.2f), bySize(r, 0.3f, 0.75f, 1.2f),
                    bySize(r, -0.02f, -0.03f, -0.04f) * s, 0);
  ParticleType_Orientation(t, 0, 360, 0, 0, false);
  int32_t life = steps(bySize(r, 20.0f, 25.0f, 30.0f), s);
  ParticleType_Life(t, life, life);
  ParticleSystem_CreateParticlesColour(r.system, r.x, r.y, t, r.colour, 1);
}

void cloud(const SRecipe& r) {
  int32_t t = fresh(kCloud + r.size);
  float size = bySize(r, 2.0f, 4.0f, 8.0f);
  ParticleType_Shape(t, 10);
  ParticleType_Size(t, size, size, 0, 0);
  ParticleType_Scale(t, 1, 0.5f);
  // Fades in from nothing to 0.3 and out again, so a cloud neither pops up nor vanishes abruptly.
  ParticleType_Alpha3(t, 0, 0.3f, 0);
  int32_t life = steps(100.0f, r.s);
  ParticleType_Life(t, life, life);
  ParticleSystem_CreateParticlesColour(r.system, r.x, r.y, t, r.colour, 1);
}

// Rain and snow fall across the whole room from just above it; the call's position is not used.
void weather(const SRecipe& r, bool snow) {
  const float s = r.s;
  int32_t t = fresh(snow ? kSnow : kRain);
  // Long enough to cross the room: with a height of 480 and s = 1, snow lives 240 steps at 2.5 or
  // more, at least 600 pixels of path, and rain 96 steps at 7, which is 672.
  int32_t life = steps(r.roomHeight * (snow ? 0.5f : 0.2f), s);
  if (snow) {
    ParticleType_Shape(t, 13);
    ParticleType_Size(t, 0.1f, 0.25f, 0, 0);
    ParticleType_Alpha1(t, 0.6f);
    ParticleType_Orientation(t, 0, 360, 0, 0, false);
    ParticleType_Speed(t, 2.5f * s, 3.0f * s, 0, 0);
    ParticleType_Direction(t, 240, 300, 0, 20);
  } else {
    ParticleType_Shape(t, 3);
    ParticleType_Size(t, 0.2f, 0.3f, 0, 0);
    // The last argument makes the angle relative, so a drop is drawn turned along its direction of
    // fall.
    ParticleType_Orientation(t, 0, 0, 0, 0, true);
    ParticleType_Speed(t, 7.0f * s, 7.0f * s, 0, 0);
    ParticleType_Direction(t, 260, 260, 0, 0);
    ParticleType_Alpha1(t, 0.4f);
  }
  ParticleType_Life(t, life, life);
  // This is the number added by one call; lasting weather needs the effect created again and
  // again.
  int32_t count = snow ? bySize(r, 1, 3, 7) : bySize(r, 2, 5, 9);
  for (int32_t i = 0; i < count; ++i) {
    // Starts 10 to 30 pixels above the room. The range is 1.2 room widths because rain at 260
    // degrees drifts left and needs drops from beyond the right edge; snow drifts both ways, so
    // its range is moved 60 to the left.
    float y = static_cast<float>(Random_Real(20.0)) - 30.0f;
    float x = static_cast<float>(Random_Real(1.0)) * 1.2f * r.roomWidth - (snow ? 60.0f : 0.0f);
    ParticleSystem_CreateParticlesColour(r.system, x, y, t, r.colour, 1);
  }
}

}  // namespace

// Gives the factor that keeps effects looking as they do at 30 steps a second. Room speed 60 at 60
// frames gives 30 / 60 = 0.5; at only 40 frames the ratio is 1.5, so the real rate counts and the
// result is 0.75. If either value is 30 or less, nothing is scaled.
float Effect_TimeScale(int32_t roomSpeed, int32_t frameRate) {
  if (roomSpeed > 30 && frameRate > 30) {
    float r = static_cast<float>(roomSpeed), f = static_cast<float>(frameRate);
    return r / f < 1.2f ? 30.0f / r : 30.0f / f;
  }
  return 1.0f;
}

void Effect_Create(int32_t kind, float x, float y, int32_t size, uint32_t colour, bool above) {
  const CRoom* room = Room_GetCurrent();
  if (!room) return;
  init();
  SRecipe r{above ? effects().above : effects().below,
            x,
            y,
            Effect_TimeScale(Globals_RoomSpeed(), World_FramesPerSecond()),
            size == 0   ? 0
            : size == 2 ? 2
                        : 1,
            colour,
            static_cast<float>(room->room_width),
            static_cast<float>(room->room_height)};
  switch (kind) {
    case 0:
      explosion(r);
      break;
    case 1:
      ring(r, false);
      break;
    case 2:
      ring(r, true);
      break;
    case 3:
      firework(r);
      break;
    case 4:
      smoke(r, false);
      break;
    case 5:
      smoke(r, true);
      break;
    case 6:
      glint(r, kStar, 4);
      break;
    case 7:
      glint(r, kSpark, 9);
      break;
    case 8:
      glint(r, kFlare, 8);
      break;
    case 9:
      cloud(r);
      break;
    case 10:
      weather(r, false);
      break;
    case 11:
      weather(r, true);
      break;
    // An unknown kind adds no particles, though init has already made the systems and types.
    default:
      break;
  }
}

// Removes the particles only; the systems and types stay for the next effect.
void Effect_Clear() {
  ParticleSystem_ClearParticles(effects().below);
  ParticleSystem_ClearParticles(effects().above);
}

// Forgets the effect systems and types (the tables were emptied).
void Effect_Forget() { effects() = SEffects{}; }
