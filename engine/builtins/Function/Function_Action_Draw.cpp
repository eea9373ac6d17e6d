// The drawing actions (in the Draw event), the health bar, and the action particle system with its 16
// type and 16 emitter slots. A slot number outside 0 to 15 has no slot: it creates nothing, and a burst
// or stream from it reports that the emitter must first be created.
#include <cmath>

#include "engine/assets/Background/Background_Room.h"
#include "engine/assets/Background/Background_Table.h"
#include "engine/assets/Particle/Particle.h"
#include "engine/assets/Text/Graphics_Text.h"
#include "engine/core/Base/Convert.h"
#include "engine/builtins/Function/Function_Action.h"
#include "engine/builtins/Function/Function_Action_Internal.h"
#include "engine/assets/Background/Background_Table.h"
#include "engine/builtins/Function/Function_Math.h"
#include "engine/render/Graphics_API/Graphics_Colour.h"
#include "engine/render/Graphics_API/Graphics_Primitives.h"
#include "engine/render/Graphics_API/Graphics_Rectangle.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Globals/Run_Globals.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// The health bar's colours by code (0x00BBGGRR): the back colours of codes 0 to 16 and the single bar
// colours of codes 2 to 17.
constexpr uint32_t kNamedColours[17] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                        0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                        0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

// Here the code is the table index itself: code 5 reads kNamedColours[5], 0x000080. Code 0 and
// codes outside the table all give black, and F_ActionDrawHealth tells code 0 apart with a check
// of its own.
uint32_t backColour(int32_t code) { return code >= 1 && code <= 16 ? kNamedColours[code] : 0x000000; }

// Codes 0 and 1 give three different colours, so the bar changes colour as it fills: code 0 runs
// from red through yellow to green, and code 1 from black through grey to white. Other codes give
// one colour for all three outputs.
void barColours(int32_t code, uint32_t* minimum, uint32_t* middle, uint32_t* maximum) {
  if (code == 0) {
    *minimum = 0x0000FF, *middle = 0x00FFFF, *maximum = 0x00FF00;
  } else if (code == 1) {
    *minimum = 0x000000, *middle = 0x808080, *maximum = 0xFFFFFF;
  } else {
    // Two codes are taken by the blends above, so the single colours sit one place later than the
    // back colours: bar code 5 reads kNamedColours[4], 0xFFFFFF, while back code 5 reads
    // kNamedColours[5]. Code 17 reaches the last entry, index 16, and a code outside 2 to 17 falls
    // back to black.
    uint32_t c = code >= 2 && code <= 17 ? kNamedColours[code - 1] : 0x000000;
    *minimum = *middle = *maximum = c;
  }
}

// The value is rounded as a signed integer and then cast, so a negative argument wraps: -1 becomes
// 0xFFFFFFFF.
uint32_t colourArg(const SValue* args, int32_t i) { return static_cast<uint32_t>(Action_Round(args, i)); }

// The four corners of a drawing action, both corners relative when the flag is set.
struct Corners {
  float x1, y1, x2, y2;
};

// Takes arguments 0 to 3 in the order x1, y1, x2, y2, which is why the actions built on it read
// their own settings from argument 4 onwards.
Corners corners(CInstance* self, const SValue* args) {
  return {Action_X(self, args, 0), Action_Y(self, args, 1), Action_X(self, args, 2), Action_Y(self, args, 3)};
}

// The text form of a value as the drawing actions show it.
void drawValue(CInstance* self, const SValue& value, const SValue* args, int32_t xi) {
  char* text = Value_ToNewString(&value);
  GR_Text_Draw(Action_X(self, args, xi), Action_Y(self, args, xi + 1), text ? text : "");
  MEM_FREE(text);
}

// The action particle system, created when there is none.
int32_t system() {
  // A negative system index means that there is none. Because the index is kept in the shared
  // Action_Particles state, all the particle actions work on the same system, whichever of them
  // happens to run first.
  SActionParticles& p = Action_Particles();
  if (p.system < 0) p.system = ParticleSystem_Create();
  return p.system;
}

// The particle type of a slot, created on first use; -1 for a slot outside 0 to 15.
int32_t typeOf(int32_t slot) {
  // The call is made for its effect: setting up a type also makes sure that the system exists,
  // even if no create action has run.
  system();
  int32_t* type = Action_TypeSlot(slot);
  if (!type) return -1;
  // The new index is written back through the slot pointer, so later actions on the same slot
  // refine the same type. If slot 3 holds -1, the first call creates a type and stores it, and the
  // second call returns that same type.
  if (*type < 0) *type = ParticleType_Create();
  return *type;
}

// The emitter of a slot for a burst or a stream; -1 after reporting when it was never created.
int32_t emitterFor(int32_t slot) {
  system();
  int32_t* emitter = Action_EmitterSlot(slot);
  // Unlike typeOf, this does not create what is missing, since an emitter needs a region first;
  // F_ActionPartemitCreate is what fills the slot. The null test must come first, because a slot
  // number out of range has no pointer to read.
  if (!emitter || *emitter < 0) {
    Action_Report("The particle emitter must first be created.");
    return -1;
  }
  return *emitter;
}

}  // namespace

BUILTIN(F_ActionDrawSprite) {
  int32_t sprite = Action_Round(args, 0);
  if (!Sprite_Exists(sprite)) {
    Action_Report("Trying to draw a non-existing sprite.");
    return;
  }
  double subimage = Action_Real(args, 3);
  // A negative subimage stands for the instance's own current frame, or frame 0 without an
  // instance. The floor below then drops the fraction: with -1 given and image_index at 3.8, frame
  // 3 is drawn.
  if (subimage < 0) subimage = self ? self->image_index : 0;
  Sprite_DrawFrame(sprite, Convert_RealToInt32(std::floor(subimage)), Action_X(self, args, 1), Action_Y(self, args, 2),
                   1, 1, 0, 0xFFFFFF, 1);
}

BUILTIN(F_ActionDrawBackground) {
  int32_t background = Action_Round(args, 0);
  if (!Background_Exists(background)) {
    Action_Report("Trying to draw a non-existing background.");
    return;
  }
  CRoom* room = Room_GetCurrent();
  // The room's size is passed as the area to tile over, and it becomes 0 by 0 when there is no
  // current room. One flag switches tiling on both axes together.
  float width = room ? static_cast<float>(room->room_width) : 0;
  float height = room ? static_cast<float>(room->room_height) : 0;
  bool tiled = Action_Flag(args, 3);
  Background_DrawTiled(background, Action_X(self, args, 1), Action_Y(self, args, 2), 1, 1, tiled, tiled, width, height,
                       0xFFFFFF, 1);
}

BUILTIN(F_ActionDrawText) { drawValue(self, args[0], args, 1); }

BUILTIN(F_ActionDrawTextTransformed) {
  // The string follows the same rule as in drawValue: it is owned here, replaced by empty text
  // when null, and must stay allocated until the draw call has returned.
  char* text = Value_ToNewString(&args[0]);
  GR_Text_DrawTransformed(Action_X(self, args, 1), Action_Y(self, args, 2), text ? text : "", -1, -1,
                          static_cast<float>(Action_Real(args, 3)), static_cast<float>(Action_Real(args, 4)),
                          static_cast<float>(Action_Real(args, 5)));
  MEM_FREE(text);
}

BUILTIN(F_ActionDrawVariable) { drawValue(self, args[0], args, 1); }

BUILTIN(F_ActionDrawRectangle) {
  Corners c = corners(self, args);
  GR_Draw_Rectangle(c.x1, c.y1, c.x2, c.y2, Action_Flag(args, 4));
}

BUILTIN(F_ActionDrawGradientHor) {
  Corners c = corners(self, args);
  int32_t a = Action_Round(args, 4), b = Action_Round(args, 5);
  // The four colours belong to the corners in turn around the rectangle, starting at x1, y1. The
  // order a, b, b, a therefore gives both corners at x1 the first colour and both at x2 the
  // second.
  GR_Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, a, b, b, a, false);
}

BUILTIN(F_ActionDrawGradientVert) {
  Corners c = corners(self, args);
  int32_t a = Action_Round(args, 4), b = Action_Round(args, 5);
  // With a, a, b, b the corners at y1 share the first colour and those at y2 the second, so the
  // blend runs from y1 to y2.
  GR_Draw_RectangleColour(c.x1, c.y1, c.x2, c.y2, a, a, b, b, false);
}

BUILTIN(F_ActionDrawEllipse) {
  Corners c = corners(self, args);
  GR_Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, Action_Flag(args, 4));
}

BUILTIN(F_ActionDrawEllipseGradient) {
  Corners c = corners(self, args);
  GR_Draw_EllipseColour(c.x1, c.y1, c.x2, c.y2, colourArg(args, 4), colourArg(args, 5), false);
}

BUILTIN(F_ActionDrawLine) {
  Corners c = corners(self, args);
  GR_Draw_Line(c.x1, c.y1, c.x2, c.y2);
}

BUILTIN(F_ActionDrawArrow) {
  Corners c = corners(self, args);
  GR_Draw_Arrow(c.x1, c.y1, c.x2, c.y2, static_cast<float>(Action_Real(args, 4)));
}

BUILTIN(F_ActionColor) { GR_Draw_SetColour(colourArg(args, 0)); }

BUILTIN(F_ActionFont) {
  GR_Text_SetFont(Action_Round(args, 0));
  GR_Text_SetHAlign(Action_Round(args, 1));
}

BUILTIN(F_ActionEffect) {
  Effect_Create(Action_Round(args, 0), Action_X(self, args, 1), Action_Y(self, args, 2), Action_Round(args, 3),
                colourArg(args, 4), Action_Flag(args, 5));
}

BUILTIN(F_ActionDrawHealth) {
  Corners c = corners(self, args);
  // The back code is used twice: unrounded here, to decide whether a back is drawn at all (0.5 or
  // more), and rounded below, to choose its colour. Code 0 therefore draws no back, while code 1
  // draws a black one.
  double backCode = Action_Real(args, 4);
  uint32_t minimum = 0, middle = 0, maximum = 0;
  barColours(Action_Round(args, 5), &minimum, &middle, &maximum);
  GR_Draw_Healthbar(c.x1, c.y1, c.x2, c.y2, static_cast<float>(Globals_Run().health),
                    backColour(Action_Round(args, 4)), minimum, middle, maximum, 0, backCode >= 0.5, true);
}

BUILTIN(F_ActionPartsystCreate) {
  SActionParticles& p = Action_Particles();
  // An existing system is reused, so it has to be cleared here to start afresh. The depth is set
  // after the clear, and each type and emitter slot returns to -1, so whatever was set up in the
  // slots earlier must be created again.
  int32_t s = system();
  ParticleSystem_Clear(s);
  ParticleSystem_Depth(s, static_cast<float>(Action_Real(args, 0)));
  for (int32_t i = 0; i < kActionParticleSlots; ++i) p.types[i] = p.emitters[i] = -1;
}

BUILTIN(F_ActionPartsystDestroy) {
  SActionParticles& p = Action_Particles();
  if (p.system >= 0) ParticleSystem_Destroy(p.system);
  // The index must be reset, because system() takes any value of 0 or more for a live system; with
  // -1 the next particle action creates a new one.
  p.system = -1;
}

BUILTIN(F_ActionPartsystClear) {
  // Reads the index directly instead of calling system(), so that clearing does not create a
  // system merely to empty it.
  if (Action_Particles().system >= 0) ParticleSystem_ClearParticles(Action_Particles().system);
}

BUILTIN(F_ActionParttypeCreateOld) {
  int32_t type = typeOf(Action_Round(args, 0));
  if (type < 0) return;
  ParticleType_Shape(type, Action_Round(args, 1));
  // This form passes 0 as the third size value, where F_ActionParttypeCreate passes its argument
  // 5. It also sets the two colours itself, which the other form leaves to F_ActionParttypeColor.
  ParticleType_Size(type, static_cast<float>(Action_Real(args, 2)), static_cast<float>(Action_Real(args, 3)), 0, 0);
  ParticleType_Colour2(type, colourArg(args, 4), colourArg(args, 5));
}

BUILTIN(F_ActionParttypeCreate) {
  int32_t type = typeOf(Action_Round(args, 0));
  if (type < 0) return;
  ParticleType_Shape(type, Action_Round(args, 1));
  ParticleType_Sprite(type, Action_Round(args, 2), true, false, false);
  ParticleType_Size(type, static_cast<float>(Action_Real(args, 3)), static_cast<float>(Action_Real(args, 4)),
                    static_cast<float>(Action_Real(args, 5)), 0);
}

BUILTIN(F_ActionParttypeColor) {
  int32_t type = typeOf(Action_Round(args, 0));
  if (type < 0) return;
  // Argument 1 chooses how the two colours are used: non-zero hands them to Colour2, zero to
  // ColourMix. The two alpha values are applied in both cases.
  if (Action_Round(args, 1) != 0)
    ParticleType_Colour2(type, colourArg(args, 2), colourArg(args, 3));
  else
    ParticleType_ColourMix(type, colourArg(args, 2), colourArg(args, 3));
  ParticleType_Alpha2(type, static_cast<float>(Action_Real(args, 4)), static_cast<float>(Action_Real(args, 5)));
}

BUILTIN(F_ActionParttypeLife) {
  int32_t type = typeOf(Action_Round(args, 0));
  if (type >= 0) ParticleType_Life(type, Action_Round(args, 1), Action_Round(args, 2));
}

BUILTIN(F_ActionParttypeSpeed) {
  int32_t type = typeOf(Action_Round(args, 0));
  if (type < 0) return;
  // Argument 5 is negated on the way to the speed increment, so a positive value slows the
  // particles: 0.1 is passed on as -0.1.
  ParticleType_Speed(type, static_cast<float>(Action_Real(args, 1)), static_cast<float>(Action_Real(args, 2)),
                     static_cast<float>(-Action_Real(args, 5)), 0);
  ParticleType_Direction(type, static_cast<float>(Action_Real(args, 3)), static_cast<float>(Action_Real(args, 4)), 0, 0);
}

BUILTIN(F_ActionParttypeGravity) {
  int32_t type = typeOf(Action_Round(args, 0));
  if (type >= 0)
    ParticleType_Gravity(type, static_cast<float>(Action_Real(args, 1)), static_cast<float>(Action_Real(args, 2)));
}

BUILTIN(F_ActionParttypeSecondary) {
  int32_t type = typeOf(Action_Round(args, 0));
  if (type < 0) return;
  // The arguments name slots, not particle types, so they are looked up first. The lookup creates
  // nothing: a secondary slot must be set up before this action runs, or -1 is passed on. Each
  // slot argument comes before its count, the reverse of the order in the calls.
  ParticleType_Step(type, Action_Round(args, 2), Action_ParticleType(Action_Round(args, 1)));
  ParticleType_Death(type, Action_Round(args, 4), Action_ParticleType(Action_Round(args, 3)));
}

BUILTIN(F_ActionPartemitCreate) {
  int32_t s = system();
  int32_t* emitter = Action_EmitterSlot(Action_Round(args, 0));
  if (!emitter) return;
  // An emitter already in the slot is kept, and running the action again just gives it a new
  // region. The region values are read with Action_Real, so the relative flag is not applied to
  // them here.
  if (*emitter < 0) *emitter = ParticleEmitter_Create(s);
  ParticleEmitter_Region(s, *emitter, static_cast<float>(Action_Real(args, 2)), static_cast<float>(Action_Real(args, 3)),
                         static_cast<float>(Action_Real(args, 4)), static_cast<float>(Action_Real(args, 5)),
                         Action_Round(args, 1), 0);
}

BUILTIN(F_ActionPartemitDestroy) {
  system();
  int32_t* emitter = Action_EmitterSlot(Action_Round(args, 0));
  // An empty or invalid slot is passed over silently, unlike in a burst or stream. After the
  // destroy the slot goes back to -1, so a later burst from it reports instead of using the old
  // index.
  if (!emitter || *emitter < 0) return;
  ParticleEmitter_Destroy(Action_Particles().system, *emitter);
  *emitter = -1;
}

BUILTIN(F_ActionPartemitBurst) {
  int32_t emitter = emitterFor(Action_Round(args, 0));
  // A missing emitter has already been reported by emitterFor, so nothing more is said here. The
  // type slot is only looked up, not created, and an empty one is passed on as -1.
  if (emitter >= 0)
    ParticleEmitter_Burst(Action_Particles().system, emitter, Action_ParticleType(Action_Round(args, 1)),
                          Action_Round(args, 2));
}

BUILTIN(F_ActionPartemitStream) {
  int32_t emitter = emitterFor(Action_Round(args, 0));
  if (emitter >= 0)
    ParticleEmitter_Stream(Action_Particles().system, emitter, Action_ParticleType(Action_Round(args, 1)),
                           Action_Round(args, 2));
}
