// The particle family: particle types, systems, their emitters, attractors, destroyers, deflectors and
// changers, and the effects. Indexes and integers are the arguments rounded (halves to even), flags are
// true from 0.5, other numbers are taken in single precision; the result is real 0 unless stated.
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/builtins/Function/Function_Particle.h"

// The bare declaration is enough, because no body below looks inside an instance.
class CInstance;

namespace {

// Used for indexes, counts, kinds and colour channels: 2.5 gives 2 and 3.5 gives 4. No argument
// count is checked here, so the caller's index has to lie below the count its table row declares.
int32_t Int(const SValue* args, int32_t i) { return Convert_RoundToInt32(Value_RealOrZero(&args[i])); }
// A float holds every integer only up to 16777216, which is one reason indexes and colours go
// through Int instead.
float Single(const SValue* args, int32_t i) { return static_cast<float>(Value_RealOrZero(&args[i])); }
// The comparison comes after the narrowing to float, so 0.499999999 becomes 0.5 and counts as
// true. Negative numbers are false, -1 included.
bool Flag(const SValue* args, int32_t i) { return Single(args, i) >= 0.5f; }
// The number has to fit a signed 32-bit integer before the cast. The cast then keeps the bits, so
// -1 becomes 0xFFFFFFFF.
uint32_t Colour(const SValue* args, int32_t i) { return static_cast<uint32_t>(Int(args, i)); }

// The new type's index is the result, and the script passes it back as the first argument of the
// other type calls.
BUILTIN(F_PartTypeCreate) { Value_SetReal(&result, ParticleType_Create()); }
BUILTIN(F_PartTypeDestroy) { ParticleType_Destroy(Int(args, 0)); }
// The truth value is turned into 1.0 or 0.0 because script results are reals; the other exists
// calls do the same.
BUILTIN(F_PartTypeExists) { Value_SetReal(&result, ParticleType_Exists(Int(args, 0)) ? 1.0 : 0.0); }
BUILTIN(F_PartTypeClear) { ParticleType_Clear(Int(args, 0)); }
BUILTIN(F_PartTypeShape) { ParticleType_Shape(Int(args, 0), Int(args, 1)); }
// The second argument is an index too and is rounded like the first. The last three are separate
// flags, each true from 0.5.
BUILTIN(F_PartTypeSprite) {
  ParticleType_Sprite(Int(args, 0), Int(args, 1), Flag(args, 2), Flag(args, 3), Flag(args, 4));
}
// The four numbers after the index keep their fractions and are passed on in script order, with no
// ordering or range check at this level. Speed and direction have the same shape.
BUILTIN(F_PartTypeSize) {
  ParticleType_Size(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4));
}
BUILTIN(F_PartTypeScale) { ParticleType_Scale(Int(args, 0), Single(args, 1), Single(args, 2)); }
BUILTIN(F_PartTypeLife) { ParticleType_Life(Int(args, 0), Int(args, 1), Int(args, 2)); }
// The count comes before the type index, and both are rounded. The death call takes its arguments
// in the same layout.
BUILTIN(F_PartTypeStep) { ParticleType_Step(Int(args, 0), Int(args, 1), Int(args, 2)); }
BUILTIN(F_PartTypeDeath) { ParticleType_Death(Int(args, 0), Int(args, 1), Int(args, 2)); }
BUILTIN(F_PartTypeSpeed) {
  ParticleType_Speed(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4));
}
BUILTIN(F_PartTypeDirection) {
  ParticleType_Direction(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4));
}
// Four single-precision numbers as for direction, followed by a flag in sixth place, so the table
// row declares 6 arguments instead of 5.
BUILTIN(F_PartTypeOrientation) {
  ParticleType_Orientation(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3), Single(args, 4),
                           Flag(args, 5));
}
BUILTIN(F_PartTypeGravity) { ParticleType_Gravity(Int(args, 0), Single(args, 1), Single(args, 2)); }
// The digit in the name is the number of colours taken, so the table's count is that digit plus
// one for the type index.
BUILTIN(F_PartTypeColour1) { ParticleType_Colour1(Int(args, 0), Colour(args, 1)); }
BUILTIN(F_PartTypeColour2) { ParticleType_Colour2(Int(args, 0), Colour(args, 1), Colour(args, 2)); }
// Also registered under the names without a digit, part_type_colour and part_type_color, so those
// need all three colours.
BUILTIN(F_PartTypeColour3) {
  ParticleType_Colour3(Int(args, 0), Colour(args, 1), Colour(args, 2), Colour(args, 3));
}
// Takes the same arguments as the two-colour form but reaches a different particle function, so
// the two must not be merged.
BUILTIN(F_PartTypeColourMix) { ParticleType_ColourMix(Int(args, 0), Colour(args, 1), Colour(args, 2)); }
// Six separate channel values rather than packed colours, so they go through Int. Nothing is
// limited to 0 to 255 here: 300 is passed on as 300.
BUILTIN(F_PartTypeColourRgb) {
  ParticleType_ColourRGB(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4), Int(args, 5),
                         Int(args, 6));
}
// Same layout as the RGB form, and again the channel values are passed on without a range check.
BUILTIN(F_PartTypeColourHsv) {
  ParticleType_ColourHSV(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4), Int(args, 5),
                         Int(args, 6));
}
// The digit counts the alpha values, as with the colours. They are passed on as given, without
// being held to 0 to 1.
BUILTIN(F_PartTypeAlpha1) { ParticleType_Alpha1(Int(args, 0), Single(args, 1)); }
BUILTIN(F_PartTypeAlpha2) { ParticleType_Alpha2(Int(args, 0), Single(args, 1), Single(args, 2)); }
// Also registered as part_type_alpha, which therefore expects three values.
BUILTIN(F_PartTypeAlpha3) {
  ParticleType_Alpha3(Int(args, 0), Single(args, 1), Single(args, 2), Single(args, 3));
}
BUILTIN(F_PartTypeBlend) { ParticleType_Blend(Int(args, 0), Flag(args, 1)); }
// The result is the system's index. The particle, emitter, attractor, destroyer, deflector and
// changer calls take it as their first argument.
BUILTIN(F_PartSystemCreate) { Value_SetReal(&result, ParticleSystem_Create()); }
BUILTIN(F_PartSystemDestroy) { ParticleSystem_Destroy(Int(args, 0)); }
BUILTIN(F_PartSystemExists) { Value_SetReal(&result, ParticleSystem_Exists(Int(args, 0)) ? 1.0 : 0.0); }
BUILTIN(F_PartSystemClear) { ParticleSystem_Clear(Int(args, 0)); }
BUILTIN(F_PartSystemDrawOrder) { ParticleSystem_DrawOrder(Int(args, 0), Flag(args, 1)); }
// Depth is passed in single precision rather than rounded, so 10.5 stays 10.5.
BUILTIN(F_PartSystemDepth) { ParticleSystem_Depth(Int(args, 0), Single(args, 1)); }
BUILTIN(F_PartSystemPosition) { ParticleSystem_Position(Int(args, 0), Single(args, 1), Single(args, 2)); }
// This flag and the automatic-draw flag are set separately, so a script can switch one off and
// leave the other on.
BUILTIN(F_PartSystemAutomaticUpdate) { ParticleSystem_AutomaticUpdate(Int(args, 0), Flag(args, 1)); }
BUILTIN(F_PartSystemAutomaticDraw) { ParticleSystem_AutomaticDraw(Int(args, 0), Flag(args, 1)); }
// Updates the one system named, at the moment the script calls it; the next function does the same
// for drawing.
BUILTIN(F_PartSystemUpdate) { ParticleSystem_Update(Int(args, 0)); }
BUILTIN(F_PartSystemDrawit) { ParticleSystem_Draw(Int(args, 0)); }
// Arguments are the system, a position in single precision, then two whole numbers, the type and
// the count.
BUILTIN(F_PartParticlesCreate) {
  ParticleSystem_CreateParticles(Int(args, 0), Single(args, 1), Single(args, 2), Int(args, 3), Int(args, 4));
}
// The colour sits between the type and the count, which moves the count from argument 4 to
// argument 5.
BUILTIN(F_PartParticlesCreateColour) {
  ParticleSystem_CreateParticlesColour(Int(args, 0), Single(args, 1), Single(args, 2), Int(args, 3), Colour(args, 4),
                                       Int(args, 5));
}
BUILTIN(F_PartParticlesClear) { ParticleSystem_ClearParticles(Int(args, 0)); }
// The count is an integer and is widened to a real without loss.
BUILTIN(F_PartParticlesCount) { Value_SetReal(&result, ParticleSystem_ParticleCount(Int(args, 0))); }
// Takes the owning system and gives the emitter's index. Later calls name the emitter by the pair
// of system and emitter, in that order; the attractors, destroyers, deflectors and changers follow
// the same scheme.
BUILTIN(F_PartEmitterCreate) { Value_SetReal(&result, ParticleEmitter_Create(Int(args, 0))); }
BUILTIN(F_PartEmitterDestroy) { ParticleEmitter_Destroy(Int(args, 0), Int(args, 1)); }
// Needs only the system, as it covers all of that system's emitters.
BUILTIN(F_PartEmitterDestroyAll) { ParticleEmitter_DestroyAll(Int(args, 0)); }
BUILTIN(F_PartEmitterExists) {
  Value_SetReal(&result, ParticleEmitter_Exists(Int(args, 0), Int(args, 1)) ? 1.0 : 0.0);
}
BUILTIN(F_PartEmitterClear) { ParticleEmitter_Clear(Int(args, 0), Int(args, 1)); }
// Four bounds in single precision, then two whole numbers that select shape and distribution. With
// the two indexes this makes 8 arguments, the most of any row in the table.
BUILTIN(F_PartEmitterRegion) {
  ParticleEmitter_Region(Int(args, 0), Int(args, 1), Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5),
                         Int(args, 6), Int(args, 7));
}
// System, emitter, type and number are all rounded. The number stays signed, so a negative one
// reaches the emitter code unchanged. Stream takes the same four arguments.
BUILTIN(F_PartEmitterBurst) { ParticleEmitter_Burst(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3)); }
BUILTIN(F_PartEmitterStream) {
  ParticleEmitter_Stream(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3));
}
BUILTIN(F_PartAttractorCreate) { Value_SetReal(&result, ParticleAttractor_Create(Int(args, 0))); }
BUILTIN(F_PartAttractorDestroy) { ParticleAttractor_Destroy(Int(args, 0), Int(args, 1)); }
BUILTIN(F_PartAttractorDestroyAll) { ParticleAttractor_DestroyAll(Int(args, 0)); }
BUILTIN(F_PartAttractorExists) {
  Value_SetReal(&result, ParticleAttractor_Exists(Int(args, 0), Int(args, 1)) ? 1.0 : 0.0);
}
BUILTIN(F_PartAttractorClear) { ParticleAttractor_Clear(Int(args, 0), Int(args, 1)); }
BUILTIN(F_PartAttractorPosition) {
  ParticleAttractor_Position(Int(args, 0), Int(args, 1), Single(args, 2), Single(args, 3));
}
// Mixes three conversions: two single-precision numbers, then a rounded kind, then a flag.
// Swapping helpers would change the value, as a kind of 1.6 is 2 through Int but 1.6 through
// Single.
BUILTIN(F_PartAttractorForce) {
  ParticleAttractor_Force(Int(args, 0), Int(args, 1), Single(args, 2), Single(args, 3), Int(args, 4), Flag(args, 5));
}
BUILTIN(F_PartDestroyerCreate) { Value_SetReal(&result, ParticleDestroyer_Create(Int(args, 0))); }
BUILTIN(F_PartDestroyerDestroy) { ParticleDestroyer_Destroy(Int(args, 0), Int(args, 1)); }
BUILTIN(F_PartDestroyerDestroyAll) { ParticleDestroyer_DestroyAll(Int(args, 0)); }
BUILTIN(F_PartDestroyerExists) {
  Value_SetReal(&result, ParticleDestroyer_Exists(Int(args, 0), Int(args, 1)) ? 1.0 : 0.0);
}
BUILTIN(F_PartDestroyerClear) { ParticleDestroyer_Clear(Int(args, 0), Int(args, 1)); }
// Four bounds as for an emitter but only one whole number after them, the shape, so the count is
// 7.
BUILTIN(F_PartDestroyerRegion) {
  ParticleDestroyer_Region(Int(args, 0), Int(args, 1), Single(args, 2), Single(args, 3), Single(args, 4),
                           Single(args, 5), Int(args, 6));
}
BUILTIN(F_PartDeflectorCreate) { Value_SetReal(&result, ParticleDeflector_Create(Int(args, 0))); }
BUILTIN(F_PartDeflectorDestroy) { ParticleDeflector_Destroy(Int(args, 0), Int(args, 1)); }
BUILTIN(F_PartDeflectorDestroyAll) { ParticleDeflector_DestroyAll(Int(args, 0)); }
BUILTIN(F_PartDeflectorExists) {
  Value_SetReal(&result, ParticleDeflector_Exists(Int(args, 0), Int(args, 1)) ? 1.0 : 0.0);
}
BUILTIN(F_PartDeflectorClear) { ParticleDeflector_Clear(Int(args, 0), Int(args, 1)); }
// The deflector's region has no shape argument and ends with the four bounds, unlike those of the
// emitter, destroyer and changer.
BUILTIN(F_PartDeflectorRegion) {
  ParticleDeflector_Region(Int(args, 0), Int(args, 1), Single(args, 2), Single(args, 3), Single(args, 4),
                           Single(args, 5));
}
BUILTIN(F_PartDeflectorKind) { ParticleDeflector_Kind(Int(args, 0), Int(args, 1), Int(args, 2)); }
// Friction keeps its fraction, whereas the kind in the call above is rounded.
BUILTIN(F_PartDeflectorFriction) { ParticleDeflector_Friction(Int(args, 0), Int(args, 1), Single(args, 2)); }
BUILTIN(F_PartChangerCreate) { Value_SetReal(&result, ParticleChanger_Create(Int(args, 0))); }
BUILTIN(F_PartChangerDestroy) { ParticleChanger_Destroy(Int(args, 0), Int(args, 1)); }
BUILTIN(F_PartChangerDestroyAll) { ParticleChanger_DestroyAll(Int(args, 0)); }
BUILTIN(F_PartChangerExists) {
  Value_SetReal(&result, ParticleChanger_Exists(Int(args, 0), Int(args, 1)) ? 1.0 : 0.0);
}
BUILTIN(F_PartChangerClear) { ParticleChanger_Clear(Int(args, 0), Int(args, 1)); }
// Same argument layout as the destroyer's region.
BUILTIN(F_PartChangerRegion) {
  ParticleChanger_Region(Int(args, 0), Int(args, 1), Single(args, 2), Single(args, 3), Single(args, 4), Single(args, 5),
                         Int(args, 6));
}
// After the system and changer come two particle type indexes, passed on in script order;
// reversing them would reverse the change.
BUILTIN(F_PartChangerTypes) { ParticleChanger_Types(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3)); }
BUILTIN(F_PartChangerKind) { ParticleChanger_Kind(Int(args, 0), Int(args, 1), Int(args, 2)); }
// Differs from the next function only in the final false. The colour cast is written out but gives
// the same value as Colour. The first argument is the kind of effect, not a system index, so a
// script needs no system of its own.
BUILTIN(F_EffectCreateBelow) {
  Effect_Create(Int(args, 0), Single(args, 1), Single(args, 2), Int(args, 3), static_cast<uint32_t>(Int(args, 4)),
                false);
}
// The final true selects the layer above; the arguments are otherwise handled exactly as for the
// layer below.
BUILTIN(F_EffectCreateAbove) {
  Effect_Create(Int(args, 0), Single(args, 1), Single(args, 2), Int(args, 3), static_cast<uint32_t>(Int(args, 4)),
                true);
}
// Takes no arguments and names no system, so it acts on the effects as a whole.
BUILTIN(F_EffectClear) { Effect_Clear(); }

// The family's table in registration order: types, systems, particles, sub-objects, effects.
constexpr SBuiltInEntry kParticleTable[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_size", F_PartTypeSize, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_PartTypeSpeed, 5},
    {"part_type_direction", F_PartTypeDirection, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_colour1", F_PartTypeColour1, 2},
    {"part_type_color1", F_PartTypeColour1, 2},
    {"part_type_colour2", F_PartTypeColour2, 3},
    {"part_type_color2", F_PartTypeColour2, 3},
    {"part_type_colour3", F_PartTypeColour3, 4},
    {"part_type_color3", F_PartTypeColour3, 4},
    {"part_type_colour", F_PartTypeColour3, 4},
    {"part_type_color", F_PartTypeColour3, 4},
    {"part_type_colour_mix", F_PartTypeColourMix, 3},
    {"part_type_color_mix", F_PartTypeColourMix, 3},
    {"part_type_colour_rgb", F_PartTypeColourRgb, 7},
    {"part_type_color_rgb", F_PartTypeColourRgb, 7},
    {"part_type_colour_hsv", F_PartTypeColourHsv, 7},
    {"part_type_color_hsv", F_PartTypeColourHsv, 7},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_alpha", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
    {"part_system_create", F_PartSystemCreate, 0},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2},
    {"part_system_depth", F_PartSystemDepth, 2},
    {"part_system_position", F_PartSystemPosition, 3},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawit, 1},
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_emitter_region", F_PartEmitterRegion, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"part_attractor_create", F_PartAttractorCreate, 1},
    {"part_attractor_destroy", F_PartAttractorDestroy, 2},
    {"part_attractor_destroy_all", F_PartAttractorDestroyAll, 1},
    {"part_attractor_exists", F_PartAttractorExists, 2},
    {"part_attractor_clear", F_PartAttractorClear, 2},
    {"part_attractor_position", F_PartAttractorPosition, 4},
    {"part_attractor_force", F_PartAttractorForce, 6},
    {"part_destroyer_create", F_PartDestroyerCreate, 1},
    {"part_destroyer_destroy", F_PartDestroyerDestroy, 2},
    {"part_destroyer_destroy_all", F_PartDestroyerDestroyAll, 1},
    {"part_destroyer_exists", F_PartDestroyerExists, 2},
    {"part_destroyer_clear", F_PartDestroyerClear, 2},
    {"part_destroyer_region", F_PartDestroyerRegion, 7},
    {"part_deflector_create", F_PartDeflectorCreate, 1},
    {"part_deflector_destroy", F_PartDeflectorDestroy, 2},
    {"part_deflector_destroy_all", F_PartDeflectorDestroyAll, 1},
    {"part_deflector_exists", F_PartDeflectorExists, 2},
    {"part_deflector_clear", F_PartDeflectorClear, 2},
    {"part_deflector_region", F_PartDeflectorRegion, 6},
    {"part_deflector_kind", F_PartDeflectorKind, 3},
    {"part_deflector_friction", F_PartDeflectorFriction, 3},
    {"part_changer_create", F_PartChangerCreate, 1},
    {"part_changer_destroy", F_PartChangerDestroy, 2},
    {"part_changer_destroy_all", F_PartChangerDestroyAll, 1},
    {"part_changer_exists", F_PartChangerExists, 2},
    {"part_changer_clear", F_PartChangerClear, 2},
    {"part_changer_region", F_PartChangerRegion, 7},
    {"part_changer_types", F_PartChangerTypes, 4},
    {"part_changer_kind", F_PartChangerKind, 3},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};

}  // namespace

// Makes the functions callable by name. A new function needs a row in the table, with a count one
// higher than the last argument index its body reads. British and American spellings are separate
// rows that share one function, so a changed count has to be changed in each of them.
void InitParticleFunctions() { Code_Function_RegisterTable(kParticleTable); }
