// Particle types and systems: life, step and death particles, colour, alpha and size over a life, the
// random ranges, the sub-objects, effects, the built-ins, and systems drawn on the headless device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Base/Random.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Textures.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/assets/Particle/Particle_Internal.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/assets/RoomDraw/Assets_Services.h"
#include "engine/builtins/Function/Function_Particle.h"
#include "Host/Graphics/GraphicsDevice.h"
#include "Host/Window/Window.h"
#include "support/BuiltInCaller.h"
#include "support/CaptureConsole.h"
#include "support/GoldenImage.h"

namespace {

// Drives the particle engine through its calls and then looks at the resulting particles or
// pixels. Types and systems live in global tables that the tests share, so the fixtures empty them
// and seed the random generator to make handles and results repeatable. The Particles tests step a
// system by hand and read its particles in place, the Effects and built-in tests use the same
// tables without a fixture and clear them themselves, and ParticleDrawing adds a device, draws a
// system and reads the picture back.
class Particles : public testing::Test {
 protected:
  void SetUp() override {
    Particle_ClearAll();
    Random_SetSeed(42);
    system = ParticleSystem_Create();
    type = ParticleType_Create();
  }
  void TearDown() override { Particle_ClearAll(); }
  // The reference points into the system's own vector, so it is good only until the next update or
  // creation; ask again after either. at() throws for an index past the end.
  const SParticle& particle(size_t i) { return Particle_GetSystem(system)->particles.at(i); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) ParticleSystem_Update(system);
  }
  int32_t system = -1, type = -1;
};

TEST_F(Particles, TablesReuseFreeSlotsAndIgnoreUnknownHandles) {
  int32_t second = ParticleType_Create();
  EXPECT_EQ(second, type + 1);
  ParticleType_Destroy(type);
  EXPECT_FALSE(ParticleType_Exists(type));
  // The freed slot is handed out again although a later slot is still in use, so an old handle can
  // come to mean a new type.
  EXPECT_EQ(ParticleType_Create(), type);
  ParticleSystem_Destroy(system);
  EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
  ParticleSystem_CreateParticles(system, 0, 0, type, 5);  // nothing, and no crash
  EXPECT_EQ(ParticleSystem_Create(), system);
  // No type has handle 99, and the setter has to ignore it without touching the table.
  ParticleType_Size(99, 1, 2, 3, 4);
  EXPECT_EQ(ParticleEmitter_Create(99), -1);
  EXPECT_FALSE(ParticleEmitter_Exists(system, 0));
}

TEST_F(Particles, MissingSystemOrTypeIsLoggedAsALine) {
  CapturedLog log;
  // One handle is wrong in each of these two calls, so each message has a single possible cause.
  ParticleSystem_CreateParticles(system + 5, 0, 0, type, 1);
  ParticleSystem_CreateParticles(system, 0, 0, type + 5, 1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"part_particles_create :: particle system does not exist!\n",
                                                 "part_particles_create :: particle type does not exist!\n"}));
  EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
}

TEST_F(Particles, AParticleOfLifeTenDiesInTheTenthUpdateAndMakesItsDeathParticles) {
  int32_t death = ParticleType_Create();
  // With equal ends the random range has one possible result, which makes the life exactly 10.
  ParticleType_Life(type, 10, 10);
  ParticleType_Death(type, 3, death);
  ParticleSystem_CreateParticles(system, 5, 5, type, 1);
  steps(9);
  // At age 9 the particle is still there; the next update brings it to 10, removes it and leaves
  // its three death particles, so the count goes from 1 to 3.
  ASSERT_EQ(ParticleSystem_ParticleCount(system), 1);
  EXPECT_EQ(particle(0).age, 9);
  steps(1);
  ASSERT_EQ(ParticleSystem_ParticleCount(system), 3);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(particle(i).type, death);
    EXPECT_EQ(particle(i).age, 1);  // made in the pass and aged in it
  }
}

TEST_F(Particles, StepAndDeathChancesOfOneIn) {
  int32_t child = ParticleType_Create();
  // Lives longer than the 400 steps below mean that nothing dies and the count only grows.
  ParticleType_Life(child, 1000, 1000);
  ParticleType_Life(type, 1000, 1000);
  // A negative number is a chance, here one in four per update. 400 updates make about 100
  // children with a standard deviation near 8.7, so the bounds of 70 and 130 leave more than three
  // deviations on either side.
  ParticleType_Step(type, -4, child);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  steps(400);
  // The one taken off is the parent.
  int made = ParticleSystem_ParticleCount(system) - 1;
  EXPECT_GT(made, 70);
  EXPECT_LT(made, 130);
}

TEST_F(Particles, ATypeThatMakesItselfIsBoundedInOnePass) {
  ParticleType_Life(type, 100, 100);
  // Each particle makes one of its own type per update. Those born in a pass do not make more in
  // that same pass, or the first update would not end at 2 and the second at 4.
  ParticleType_Step(type, 1, type);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  steps(1);
  EXPECT_EQ(ParticleSystem_ParticleCount(system), 2);
  steps(1);
  EXPECT_EQ(ParticleSystem_ParticleCount(system), 4);
  // Dying at once into itself: the chain stops after a bounded number of generations per pass.
  int32_t flash = ParticleType_Create();
  // With a life of 1 the particle dies in its first update and leaves a successor that is due to
  // die in the same pass, which without a limit would go on for good.
  ParticleType_Life(flash, 1, 1);
  ParticleType_Death(flash, 1, flash);
  ParticleSystem_ClearParticles(system);
  ParticleSystem_CreateParticles(system, 0, 0, flash, 1);
  steps(3);
  // The chain is cut but not ended: one particle is left to carry on in the next update.
  EXPECT_EQ(ParticleSystem_ParticleCount(system), 1);
}

TEST_F(Particles, AlphaColourAndSizeFollowTheLife) {
  ParticleType_Life(type, 10, 10);
  // Alpha falls evenly from 1 to 0 over the ten steps, so age 5 gives 0.5 and age 9 gives 0.1.
  ParticleType_Alpha2(type, 1, 0);
  // Red lies in the low byte, so this runs from red through green to blue. The middle colour is
  // reached at half the life, at age 5.
  ParticleType_Colour3(type, 0x0000FF, 0x00FF00, 0xFF0000);
  // The size loses 0.1 per update: 1 becomes 0.5 after five and 0.1 after nine.
  ParticleType_Size(type, 1, 1, -0.1f, 0);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  EXPECT_FLOAT_EQ(particle(0).alpha, 1.0f);
  EXPECT_EQ(particle(0).colour, 0x0000FF);
  steps(5);
  EXPECT_NEAR(particle(0).alpha, 0.5f, 1e-6);
  EXPECT_EQ(particle(0).colour, 0x00FF00);
  EXPECT_NEAR(particle(0).size, 0.5f, 1e-5);
  steps(4);
  EXPECT_NEAR(particle(0).alpha, 0.1f, 1e-6);
  EXPECT_NEAR(particle(0).size, 0.1f, 1e-5);
  // The new life is for particles made from now on; the one already at age 9 keeps its 10.
  ParticleType_Life(type, 100, 100);
  steps(3);  // the old particle dies, the new one shrinks to 0 and stays there
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  // Fifteen steps of -0.1 would take the size from 1 to -0.5, so this goes past the point where it
  // has to stop at 0.
  steps(15);
  EXPECT_EQ(particle(0).size, 0.0f);
}

TEST_F(Particles, ColourRangesDrawComponents) {
  // Each component has equal ends, so the colour is certain even though it is drawn at random: 10
  // + 5120 + 1966080.
  ParticleType_ColourRGB(type, 10, 10, 20, 20, 30, 30);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  EXPECT_EQ(particle(0).colour, 10 + 20 * 256 + 30 * 65536);
  // With saturation 0 the hue does not matter, and value 255 gives white.
  ParticleType_ColourHSV(type, 0, 0, 0, 0, 255, 255);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  EXPECT_EQ(particle(1).colour, 0xFFFFFF);
  ParticleType_Blend(type, true);
  // Clearing puts the type back to its defaults, so the blending switched on just before is off
  // again.
  ParticleType_Clear(type);
  EXPECT_FALSE(Particle_GetType(type)->additive);
}

TEST_F(Particles, RandomRanges) {
  // The ends are the wrong way round here, and the first one is the result.
  EXPECT_FLOAT_EQ(Particle_RandomRange(0.4f, 0.3f, 0), 0.4f);
  uint32_t before = Random_GetSeed();
  Particle_RandomRange(5, 5, 1);
  EXPECT_EQ(Random_GetSeed(), before);  // an empty range draws nothing
  double gauss = 0;
  int ends = 0;
  for (int i = 0; i < 2000; ++i) {
    float g = Particle_RandomRange(0, 60, 1);
    // The lower end can be drawn, the upper one cannot.
    ASSERT_GE(g, 0.0f);
    ASSERT_LT(g, 60.0f);
    gauss += g;
    float v = Particle_RandomRange(0, 60, 2);
    // These two bands are a third of the range, so an even spread would put about 667 of the 2000
    // draws in them; more than 1200 shows the crowding.
    if (v < 10 || v > 50) ++ends;
  }
  EXPECT_NEAR(gauss / 2000, 30.0, 1.5);
  EXPECT_GT(ends, 1200);  // inverse gaussian: crowded at both ends
}

TEST_F(Particles, GravityAndVectorMotion) {
  ParticleType_Speed(type, 2, 2, 0, 0);
  ParticleType_Direction(type, 0, 0, 0, 0);
  // Gravity of 2 straight down joins a speed of 2 to the right. The sum points to 315 degrees with
  // length sqrt(4 + 4), about 2.83.
  ParticleType_Gravity(type, 2, 270);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  steps(1);
  EXPECT_NEAR(particle(0).direction, 315.0f, 1e-3);
  EXPECT_NEAR(particle(0).speed, std::sqrt(8.0f), 1e-5);
  // Both coordinates are 2 after one update, so gravity is applied before the move. Y grows
  // downwards, which is why direction 270 raises it.
  EXPECT_NEAR(particle(0).x, 2.0f, 1e-4);
  EXPECT_NEAR(particle(0).y, 2.0f, 1e-4);
}

TEST_F(Particles, LineEmitterPlacesEveryParticleOnItsDiagonal) {
  int32_t e = ParticleEmitter_Create(system);
  // The region is 100 wide and 50 high, so the line from corner to corner has y equal to half of
  // x.
  ParticleEmitter_Region(system, e, 0, 100, 0, 50, 3, 0);
  ParticleEmitter_Burst(system, e, type, 50);
  ASSERT_EQ(ParticleSystem_ParticleCount(system), 50);
  for (size_t i = 0; i < 50; ++i) EXPECT_NEAR(particle(i).y, particle(i).x / 2, 1e-4);
}

TEST_F(Particles, EllipseAndDiamondEmittersStayInside) {
  int32_t e = ParticleEmitter_Create(system);
  for (int32_t shape : {1, 2}) {
    ParticleSystem_ClearParticles(system);
    ParticleEmitter_Region(system, e, 0, 100, 0, 100, shape, 2);
    ParticleEmitter_Burst(system, e, type, 200);
    ASSERT_EQ(ParticleSystem_ParticleCount(system), 200);
    for (size_t i = 0; i < 200; ++i) {
      // Takes the position as an offset from the centre of the region, from -0.5 to 0.5 on both
      // axes.
      float u = particle(i).x / 100 - 0.5f, v = particle(i).y / 100 - 0.5f;
      // Scaled so that one bound serves both shapes: inside the ellipse the squared radius is at
      // most 0.25, doubled 0.5, and inside the diamond the two distances add up to at most 0.5.
      float reach = shape == 1 ? (u * u + v * v) * 2 : std::fabs(u) + std::fabs(v);
      EXPECT_LE(reach, 0.5f + 1e-5);
    }
  }
}

TEST_F(Particles, NegativeBurstsAndStreams) {
  int32_t e = ParticleEmitter_Create(system);
  ParticleType_Life(type, 100000, 100000);
  // As with the step count, -3 is a chance of one in three per call, so 300 calls make about 100
  // particles.
  for (int i = 0; i < 300; ++i) ParticleEmitter_Burst(system, e, type, -3);
  int burst = ParticleSystem_ParticleCount(system);
  EXPECT_GT(burst, 70);
  EXPECT_LT(burst, 130);
  ParticleSystem_ClearParticles(system);
  // A stream repeats its burst in each update: 3 updates of 2 make 6.
  ParticleEmitter_Stream(system, e, type, 2);
  steps(3);
  EXPECT_EQ(ParticleSystem_ParticleCount(system), 6);
  // Destroying the emitter ends the stream but leaves the particles it has made, so the count
  // stays at 6.
  ParticleEmitter_Destroy(system, e);
  steps(1);
  EXPECT_EQ(ParticleSystem_ParticleCount(system), 6);
  EXPECT_EQ(ParticleEmitter_Create(system), e);  // the freed slot again
}

TEST_F(Particles, DeflectorsReflect) {
  int32_t d = ParticleDeflector_Create(system);
  ParticleType_Speed(type, 4, 4, 0, 0);
  ParticleType_Direction(type, 45, 45, 0, 0);
  ParticleSystem_CreateParticles(system, 10, 10, type, 1);
  // The left and right edges are both 0, so the region has no width.
  ParticleDeflector_Region(system, d, 0, 0, 0, 100);  // empty: nothing
  steps(1);
  EXPECT_FLOAT_EQ(particle(0).direction, 45.0f);
  ParticleDeflector_Region(system, d, 0, 100, 0, 100);
  ParticleDeflector_Friction(system, d, 1);
  float y = particle(0).y;
  steps(1);
  // This kind mirrors the vertical part of the motion: 360 - 45 = 315.
  EXPECT_FLOAT_EQ(particle(0).direction, 315.0f);
  // From y of about 7.17 the move goes up 2.83 to 4.34, and the reflection puts the particle as
  // far below its start, at 10. The distance uses the speed of 4, before friction takes it to 3.
  EXPECT_NEAR(particle(0).y, y + 4 * std::sin(0.7853982f), 1e-4);  // moved up, then reflected back down
  EXPECT_FLOAT_EQ(particle(0).speed, 3.0f);
  // Kind 1 mirrors the horizontal part instead: 180 - 315 is -135, which is 225 degrees.
  ParticleDeflector_Kind(system, d, 1);
  steps(1);
  EXPECT_FLOAT_EQ(particle(0).direction, 225.0f);
}

TEST_F(Particles, EllipseDestroyerKeepsTheCorners) {
  ParticleSystem_CreateParticles(system, 50, 50, type, 1);
  // The point (2, 2) is inside the rectangle but outside its ellipse: it is 0.48 of the size from
  // the centre on both axes, and 2 * 0.48 * 0.48 = 0.46 is more than 0.25.
  ParticleSystem_CreateParticles(system, 2, 2, type, 1);
  int32_t d = ParticleDestroyer_Create(system);
  ParticleDestroyer_Region(system, d, 0, 100, 0, 100, 1);
  steps(1);
  ASSERT_EQ(ParticleSystem_ParticleCount(system), 1);
  EXPECT_FLOAT_EQ(particle(0).x, 2.0f);
}

TEST_F(Particles, LinearAttractorPullsByDistance) {
  int32_t a = ParticleAttractor_Create(system);
  ParticleAttractor_Position(system, a, 50, 0);
  // Force 1 and reach 100. The first particle is 50 away, half the reach, and is moved by 0.5; the
  // second is 110 away and stays where it is.
  ParticleAttractor_Force(system, a, 1, 100, 1, false);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  ParticleSystem_CreateParticles(system, -60, 0, type, 1);
  steps(1);
  EXPECT_NEAR(particle(0).x, 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(particle(1).x, -60.0f);
  EXPECT_FLOAT_EQ(particle(0).speed, 0.0f);  // not additive: the pull moves, it does not accelerate
}

TEST_F(Particles, ChangerOfShapeKeepsMotionAndAge) {
  int32_t to = ParticleType_Create();
  ParticleType_Colour1(to, 0x123456);
  ParticleType_Size(to, 3, 3, 0, 0);
  ParticleType_Speed(type, 1, 1, 0, 0);
  ParticleSystem_CreateParticles(system, 10, 10, type, 1);
  steps(2);
  int32_t c = ParticleChanger_Create(system);
  ParticleChanger_Region(system, c, 0, 100, 0, 100, 0);
  ParticleChanger_Types(system, c, type, to);
  // Kind 1 changes the look and leaves the motion, so the particle takes the colour and size of
  // the new type but keeps its speed of 1.
  ParticleChanger_Kind(system, c, 1);
  steps(1);
  EXPECT_EQ(particle(0).type, to);
  EXPECT_EQ(particle(0).colour, 0x123456);
  EXPECT_FLOAT_EQ(particle(0).size, 3.0f);
  EXPECT_FLOAT_EQ(particle(0).speed, 1.0f);
  // The two steps before the change and the one with it add up to 13 from a start of 10. Age 3
  // shows that the particle was changed in place, not made anew.
  EXPECT_NEAR(particle(0).x, 13.0f, 1e-5);
  EXPECT_EQ(particle(0).age, 3);
}

TEST_F(Particles, DepthQueriesForTheRoom) {
  EXPECT_FLOAT_EQ(ParticleSystem_TopDepth(), 0.0f);
  int32_t deep = ParticleSystem_Create();
  ParticleSystem_Depth(deep, 50);
  int32_t hidden = ParticleSystem_Create();
  ParticleSystem_Depth(hidden, 80);
  // This system has the greatest depth but is not drawn automatically, so the queries pass over it
  // and answer 50, not 80.
  ParticleSystem_AutomaticDraw(hidden, false);
  EXPECT_FLOAT_EQ(ParticleSystem_TopDepth(), 50.0f);
  // The search is strictly below the given depth: 50 finds the fixture's own system at 0, and 0
  // finds nothing, which -1e9 reports.
  EXPECT_FLOAT_EQ(ParticleSystem_NextDepthBelow(50), 0.0f);
  EXPECT_FLOAT_EQ(ParticleSystem_NextDepthBelow(0), -1e9f);
}

TEST(Effects, TimeScaleFollowsRoomSpeedAndFrameRate) {
  // The results fit 30 divided by the smaller argument: 30 / 60, 30 / 40 and 30 / 30.
  EXPECT_FLOAT_EQ(Effect_TimeScale(60, 60), 0.5f);
  EXPECT_FLOAT_EQ(Effect_TimeScale(60, 40), 0.75f);
  EXPECT_FLOAT_EQ(Effect_TimeScale(30, 60), 1.0f);
}

TEST(Effects, RecipesMakeTheirParticles) {
  Particle_ClearAll();
  auto* room = new CRoom();
  // The time scale of effects depends on the room speed, so a current room is set before the first
  // effect.
  Room_SetCurrent(0, room);
  room->room_speed = 30;
  Effect_Create(12, 0, 0, 1, 0xFF, false);  // no such kind, but the systems and types exist now
  ASSERT_TRUE(ParticleSystem_Exists(0));
  ASSERT_TRUE(ParticleSystem_Exists(1));
  // The types made on first use take the handles 0 to 34.
  EXPECT_TRUE(ParticleType_Exists(34));
  EXPECT_FALSE(ParticleType_Exists(35));
  Effect_Create(0, 10, 20, 7, 0x0000FF, false);
  const SParticleSystem* below = Particle_GetSystem(0);
  // The first particle has the colour asked for and the last one is black, so the recipe mixes at
  // least two types of particle.
  ASSERT_EQ(below->particles.size(), 21u);
  EXPECT_EQ(below->particles[0].colour, 0x0000FF);
  EXPECT_EQ(below->particles[20].colour, 0);
  EXPECT_FLOAT_EQ(Particle_GetType(below->particles[0].type)->sizeMin, 0.3f);  // size 7 is medium
  Effect_Create(6, 0, 0, 0, 0xFFFFFF, true);
  const SParticleSystem* above = Particle_GetSystem(1);
  ASSERT_EQ(above->particles.size(), 1u);
  EXPECT_EQ(above->particles[0].life, 20);
  EXPECT_FLOAT_EQ(above->particles[0].size, 0.4f);
  EXPECT_FLOAT_EQ(above->depth, -100000.0f);
  // Takes away the upper system to show that the next effect brings it back under the same handle,
  // 1.
  ParticleSystem_Destroy(1);
  Effect_Create(3, 0, 0, 2, 0xFFFFFF, true);  // made again
  EXPECT_EQ(ParticleSystem_ParticleCount(1), 250);
  Effect_Clear();
  EXPECT_EQ(ParticleSystem_ParticleCount(0) + ParticleSystem_ParticleCount(1), 0);
  // The room must stop being the current one before it is deleted, or the engine would keep a
  // pointer to freed memory.
  Room_SetCurrent(-1, nullptr);
  delete room;
  Particle_ClearAll();
}

TEST(ParticleBuiltIns, RegisteredAndWorking) {
  using namespace builtintest;
  auto real = [](const char* name, std::vector<SValue> args) { return Call(name, std::move(args)).real(); };
  InitParticleFunctions();
  Particle_ClearAll();
  // Each name found adds 1, because the comparison with 0 is a bool; an unknown name has a
  // negative index.
  int registered = 0;
  for (const char* name :
       {"part_type_create", "part_type_color_hsv", "part_system_drawit", "part_particles_create_color",
        "part_changer_kind", "part_deflector_friction", "effect_clear", "effect_create_above"})
    registered += IndexOf(name) >= 0;
  EXPECT_EQ(registered, 8);
  double ps = real("part_system_create", {});
  double pt = real("part_type_create", {});
  // With a life of 2 the particles are gone after the second update, which is why the count below
  // ends at 0.
  real("part_type_life", RealArgs({pt, 2, 2}));
  // The type handle is rounded as well: pt + 0.4 still means pt.
  real("part_particles_create", RealArgs({ps, 0, 0, pt + 0.4, 3.5}));  // 3.5 rounds to 4
  EXPECT_EQ(real("part_particles_count", RealArgs({ps})), 4);
  real("part_system_update", RealArgs({ps}));
  real("part_system_update", RealArgs({ps}));
  EXPECT_EQ(real("part_particles_count", RealArgs({ps})), 0);
  EXPECT_EQ(real("part_emitter_exists", RealArgs({ps, real("part_emitter_create", RealArgs({ps}))})), 1);
  EXPECT_EQ(real("part_type_exists", RealArgs({pt + 1})), 0);
  Particle_ClearAll();
}

// Systems drawn on the headless device.
class ParticleDrawing : public testing::Test {
 protected:
  static constexpr int kW = 64, kH = 48;
  void SetUp() override {
    // The window has to exist before the device is created, and the device before the textures
    // are.
    ASSERT_TRUE(Window_Create(kW, kH, "particles", false, false, true));
    GfxPresentParams p;
    p.width = kW;
    p.height = kH;
    device.reset(GraphicsDevice_CreateGL(p));
    ASSERT_NE(device, nullptr);
    device->SetRenderState(GfxRS::Lighting, 0);
    device->SetRenderState(GfxRS::CullMode, GfxCull::None);
    device->SetRenderState(GfxRS::ZEnable, 0);
    device->SetRenderState(GfxRS::AlphaBlendEnable, 1);
    device->SetRenderState(GfxRS::SrcBlend, GfxBlend::SrcAlpha);
    device->SetRenderState(GfxRS::DestBlend, GfxBlend::InvSrcAlpha);
    // Maps room pixels to clip space with y turned over and a shift of half a pixel: x = 0.5 gives
    // 1/64 - 1 - 1/64 = -1, the left edge.
    const float m[16] = {2.0f / kW,        0, 0, 0, 0, -2.0f / kH, 0, 0, 0, 0, 1, 0, -1.0f - 1.0f / kW,
                         1.0f + 1.0f / kH, 0, 1};
    device->SetTransform(GfxTransform::Projection, m);
    Textures_SetDevice(device.get());
    device->Clear(GfxClear::Target, 0xFF000000u, 1.0f, 0);
    Particle_ClearAll();
    Particle_CreateShapeTextures();
    Random_SetSeed(7);
  }
  void TearDown() override {
    // Queued drawing is flushed and the particle side shut down while the device still exists. The
    // device goes next and the window last, the reverse of SetUp.
    GR_DrawSink_Flush();
    Particle_Shutdown();
    Textures_SetDevice(nullptr);
    device.reset();
    Window_Destroy();
  }
  std::vector<uint32_t> read() {
    // Drawing calls may still be queued, so they have to reach the target before it is read.
    GR_DrawSink_Flush();
    std::vector<uint32_t> px(static_cast<size_t>(kW) * kH, 0);
    EXPECT_TRUE(device->ReadPixels(0, 0, kW, kH, px.data()));
    return px;
  }
  std::unique_ptr<GraphicsDevice> device;
};

TEST_F(ParticleDrawing, EveryShapeHasATexture) {
  std::vector<uint32_t> pixels(64 * 64);
  for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; ++i) {
    EXPECT_NE(Particle_ShapeTexture(i), nullptr) << i;
    ASSERT_TRUE(Particle_DrawShapeImage(i, pixels.data()));
    int covered = 0;
    // The top byte is alpha, so this counts the pixels that are at least partly visible.
    for (uint32_t p : pixels) covered += (p >> 24) > 0;
    EXPECT_GT(covered, 0) << "shape " << i << " is empty";
    // Shape 2 is the plain square and may fill its whole image.
    if (i != 2) {
      EXPECT_LT(covered, 64 * 64) << "shape " << i << " covers everything";
    }
  }
  // A shape number past the end still yields a texture, whereas drawing its image is refused.
  EXPECT_NE(Particle_ShapeTexture(PARTICLE_SHAPE_COUNT), nullptr);
  EXPECT_FALSE(Particle_DrawShapeImage(PARTICLE_SHAPE_COUNT, pixels.data()));
}

TEST_F(ParticleDrawing, SquaresAtTheirPlaceInTheirColour) {
  int32_t ps = ParticleSystem_Create(), pt = ParticleType_Create();
  ParticleType_Shape(pt, 2);
  ParticleType_Size(pt, 0.125f, 0.125f, 0, 0);  // 8 x 8 pixels
  ParticleType_Colour1(pt, 0x00FF00);
  // The system's position is added to that of its particles: 10 + 10 puts the square's centre at x
  // = 20.
  ParticleSystem_Position(ps, 10, 0);
  ParticleSystem_CreateParticles(ps, 10, 20, pt, 1);
  ParticleSystem_Draw(ps);
  std::vector<uint32_t> px = read();
  EXPECT_EQ(px[20 * kW + 20] & 0xFFFFFF, 0x00FF00u);
  // Eight pixels around 20 reach from about 16 to 24, so 17 is inside and 25 is outside. X = 10,
  // where the square would be without the system's position, stays black.
  EXPECT_EQ(px[17 * kW + 17] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(px[20 * kW + 25] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[20 * kW + 10] & 0xFFFFFF, 0u);
}

TEST_F(ParticleDrawing, DrawOrderDecidesWhichIsOnTop) {
  int32_t ps = ParticleSystem_Create(), red = ParticleType_Create(), blue = ParticleType_Create();
  for (int32_t t : {red, blue}) {
    ParticleType_Shape(t, 2);
    ParticleType_Size(t, 0.125f, 0.125f, 0, 0);
  }
  ParticleType_Colour1(red, 0x0000FF);
  ParticleType_Colour1(blue, 0xFF0000);
  ParticleSystem_CreateParticles(ps, 30, 20, red, 1);
  ParticleSystem_CreateParticles(ps, 30, 20, blue, 1);
  ParticleSystem_Draw(ps);
  EXPECT_EQ(read()[20 * kW + 30] & 0xFFFFFF, 0x0000FFu);  // newest on top: blue (ARGB)
  ParticleSystem_DrawOrder(ps, false);
  // The target is not cleared in between; the new squares cover the old ones at this pixel.
  ParticleSystem_Draw(ps);
  EXPECT_EQ(read()[20 * kW + 30] & 0xFFFFFF, 0xFF0000u);  // oldest on top: red
}

TEST_F(ParticleDrawing, ASeededSystemAfterTwentySteps) {
  // The picture depends on the seed and on the order in which random numbers are drawn, so a
  // change to that order alters it even where the motion rules stay the same.
  int32_t ps = ParticleSystem_Create(), spark = ParticleType_Create(), ring = ParticleType_Create();
  ParticleType_Shape(spark, 1);
  ParticleType_Size(spark, 0.05f, 0.12f, 0, 0);
  ParticleType_Speed(spark, 0.5f, 1.5f, 0, 0);
  ParticleType_Direction(spark, 0, 360, 0, 0);
  ParticleType_Colour2(spark, 0x00FFFF, 0x0000FF);
  ParticleType_Alpha2(spark, 1, 0.3f);
  // Both lives are longer than the 20 updates, so the 40 streamed sparks and the ring are all
  // still there when the system is drawn.
  ParticleType_Life(spark, 30, 40);
  ParticleType_Shape(ring, 6);
  // The ring grows by 0.02 per update, from 0.2 to 0.6 after twenty.
  ParticleType_Size(ring, 0.2f, 0.2f, 0.02f, 0);
  ParticleType_Colour1(ring, 0xFFFF00);
  ParticleType_Life(ring, 25, 25);
  int32_t e = ParticleEmitter_Create(ps);
  ParticleEmitter_Region(ps, e, 28, 36, 20, 28, 1, 1);
  ParticleEmitter_Stream(ps, e, spark, 2);
  ParticleSystem_CreateParticles(ps, 32, 24, ring, 1);
  for (int i = 0; i < 20; ++i) ParticleSystem_Update(ps);
  ParticleSystem_Draw(ps);
  std::vector<uint8_t> rgba;
  // Turns ARGB words into RGBA bytes. Alpha is set to 255, so the comparison looks at colour
  // alone.
  for (uint32_t p : read()) {
    rgba.insert(rgba.end(),
                {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), 255});
  }
  // An empty text means that the picture matches.
  EXPECT_EQ(Golden_Compare("particles_seeded_system", rgba, kW, kH), "");
}

}  // namespace
