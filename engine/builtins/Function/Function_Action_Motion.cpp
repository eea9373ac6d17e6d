// The motion, path, instance and sprite actions.
#include <cmath>
#include <cstring>

#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Random.h"
#include "engine/builtins/Function/Function_Action.h"
#include "engine/builtins/Function/Function_Action_Internal.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Hooks.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/run/FrameLoop/Run_World.h"
#include "engine/assets/Sprite/Sprite_Table.h"

namespace {

// Carries out the actions that move, create, change and restyle instances, with arguments read
// through the shared Action_ readers. Action_X, Action_Y and Action_Value apply the relative flag,
// while plain Action_Real and Action_Round arguments ignore it. Handlers that write to the
// instance return early when self is null. The three creation actions differ only in how they pick
// the object and in whether motion is set, and all end in createInstance, which places the
// instance and then runs its create event.
constexpr int32_t kMoveRandomTries = 99;
// The direction of each mask position; position 4 stops the instance.
constexpr float kMaskDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};

// A new instance of the object at (x, y); the motion form sets speed, then direction, before the
// create event runs.
void createInstance(CInstance* self, int32_t object, const SValue* args, int32_t xi, bool motion) {
  // Checked before the room is touched, so an unknown object is reported and no instance is made.
  if (!Object_Exists(object)) {
    Action_Report(Command_MakeMessage("Creating instance for non-existing object: ", object));
    return;
  }
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  // xi is the index of the x argument and y follows it. The plain and motion forms pass 1 because
  // one object comes first, the random form passes 4 because four do.
  CInstance* instance = room->CreateInstance(Action_X(self, args, xi), Action_Y(self, args, xi + 1), object);
  if (!instance) return;
  // With xi = 1 the speed is argument 3 and the direction argument 4. Both are in place when the
  // create event runs, so its code sees them and can still override them.
  if (motion) {
    instance->SetSpeed(static_cast<float>(Action_Real(args, xi + 2)));
    instance->SetDirection(static_cast<float>(Action_Real(args, xi + 3)));
  }
  // The instance is passed twice, as both instance arguments of its own create event. The created
  // flag is written only after that event has returned.
  PerformEventInstance(instance, instance, ev_create, 0);
  instance->created = true;
}

// A random coordinate of [low, high) snapped down to a multiple of snap; an empty range gives low.
float randomCoordinate(int32_t low, int32_t high, int32_t snap) {
  // The sum is held in a double so that the division below keeps its fraction and floor rounds
  // downwards for negative values too. With snap 16, 47 gives floor(2.94) * 16 = 32 and -5 gives
  // -16. Multiples count from 0, not from low, and a snap of 0 or less leaves the value as drawn.
  double v = high > low ? low + Random_Int(high - low) : low;
  if (snap > 0) v = snap * std::floor(v / snap);
  return static_cast<float>(v);
}

// The instance has a sprite or a mask that the collision services know.
bool hasShape(const CInstance* instance) {
  // Only the yes or no of the lookup matters here; the filled-in info is dropped. The mask is
  // tried first, and the sprite is asked when the mask index is negative or unknown.
  SSpriteCollisionInfo info{};
  const SInstanceSpriteHooks& services = Instance_SpriteHooks();
  return (instance->mask_index >= 0 && services.info(instance->mask_index, &info)) ||
         (instance->sprite_index >= 0 && services.info(instance->sprite_index, &info));
}

}  // namespace

BUILTIN(F_ActionMove) {
  const char* mask = Value_TextOrNull(&args[0]);
  if (!mask || std::strlen(mask) != 9) {
    Action_Report("Wrong argument to action_move().");
    return;
  }
  // Without this test for a '1', the redraw loop below would never end.
  if (!self || !std::strchr(mask, '1')) return;
  self->SetSpeed(static_cast<float>(Action_Value(self->speed, args, 1)));
  // Positions are redrawn until a marked one comes up, which gives each marked position the same
  // chance. The mask "100000001" marks positions 0 and 8, so the direction becomes 225 or 45.
  int32_t position = Random_Int(9);
  while (mask[position] != '1') position = Random_Int(9);
  // The centre overrides the speed set above, so a relative speed is lost as well.
  if (position == 4) {
    self->SetDirection(0);
    self->SetSpeed(0);
  } else {
    self->SetDirection(kMaskDirections[position]);
  }
}

BUILTIN(F_ActionSetMotion) {
  if (!self) return;
  float direction = static_cast<float>(Action_Real(args, 0));
  float speed = static_cast<float>(Action_Real(args, 1));
  // Relative adds the given motion to the current one as a second movement, whereas absolute
  // replaces direction and speed.
  if (Action_Relative()) {
    self->AddMotion(direction, speed);
  } else {
    self->SetDirection(direction);
    self->SetSpeed(speed);
  }
}

BUILTIN(F_ActionSetHSpeed) {
  // With hspeed 3 and argument 2, the relative flag gives 5 and without it the result is 2.
  if (self) self->SetHSpeed(static_cast<float>(Action_Value(self->hspeed, args, 0)));
}

BUILTIN(F_ActionSetVSpeed) {
  if (self) self->SetVSpeed(static_cast<float>(Action_Value(self->vspeed, args, 0)));
}

BUILTIN(F_ActionReverseXDir) {
  if (self) self->SetHSpeed(-self->hspeed);
}

BUILTIN(F_ActionReverseYDir) {
  if (self) self->SetVSpeed(-self->vspeed);
}

BUILTIN(F_ActionSetGravity) {
  if (!self) return;
  self->gravity_direction = static_cast<float>(Action_Value(self->gravity_direction, args, 0));
  self->gravity = static_cast<float>(Action_Value(self->gravity, args, 1));
}

BUILTIN(F_ActionSetFriction) {
  if (self) self->friction = static_cast<float>(Action_Value(self->friction, args, 0));
}

BUILTIN(F_ActionMovePoint) {
  // The target point may be relative, but the speed is taken as given.
  if (self)
    Command_MoveTowardsPoint(self, Action_X(self, args, 0), Action_Y(self, args, 1),
                             static_cast<float>(Action_Real(args, 2)));
}

BUILTIN(F_ActionMoveTo) {
  if (self) self->SetPosition(Action_X(self, args, 0), Action_Y(self, args, 1));
}

BUILTIN(F_ActionMoveStart) {
  if (self) self->SetPosition(self->xstart, self->ystart);
}

BUILTIN(F_ActionMoveRandom) {
  CRoom* room = Room_GetCurrent();
  if (!self || !room) return;
  int32_t xLow = 0, xHigh = room->room_width, yLow = 0, yHigh = room->room_height;
  // Narrows the range of the origin so that the whole bounding box, not just the origin, fits in
  // the room. With x = 100, a box from 84 to 116 and a room width of 640, xLow is 16 and xHigh is
  // 640 + 100 - 116 = 624. Without a shape the full room size is used.
  if (hasShape(self)) {
    const SInstanceBox& box = self->GetBoundingBox();
    xLow = Convert_RoundToInt32(static_cast<double>(self->x) - box.left);
    xHigh = Convert_RoundToInt32(static_cast<double>(room->room_width) + self->x - box.right);
    yLow = Convert_RoundToInt32(static_cast<double>(self->y) - box.top);
    yHigh = Convert_RoundToInt32(static_cast<double>(room->room_height) + self->y - box.bottom);
  }
  int32_t hsnap = Action_Round(args, 0);
  int32_t vsnap = Action_Round(args, 1);
  // The first free spot wins. The number of tries is bounded because a crowded room may have no
  // free spot, and then the instance stays where it is.
  for (int32_t i = 0; i < kMoveRandomTries; ++i) {
    float x = randomCoordinate(xLow, xHigh, hsnap);
    float y = randomCoordinate(yLow, yHigh, vsnap);
    if (Command_PlaceFree(self, x, y)) {
      self->SetPosition(x, y);
      return;
    }
  }
}

BUILTIN(F_ActionSnap) {
  if (self) Command_MoveSnap(self, static_cast<float>(Action_Real(args, 0)), static_cast<float>(Action_Real(args, 1)));
}

BUILTIN(F_ActionWrap) {
  int32_t kind = Action_Round(args, 0);
  // Kind 0 sets the first flag, 1 the second and 2 both; another value sets neither.
  if (self) Command_MoveWrap(self, kind == 0 || kind == 2, kind == 1 || kind == 2);
}

BUILTIN(F_ActionMoveContact) {
  if (self)
    Command_MoveContact(self, static_cast<float>(Action_Real(args, 0)), static_cast<float>(Action_Real(args, 1)),
                        Action_Flag(args, 2));
}

BUILTIN(F_ActionBounce) {
  if (self) Command_MoveBounce(self, Action_Flag(args, 0), Action_Round(args, 1) == 1);
}

BUILTIN(F_ActionPath) {
  // Arguments 2 and 3 swap places on the way: StartPath takes the flag from argument 3 before the
  // rounded argument 2.
  if (self)
    self->StartPath(Action_Round(args, 0), static_cast<float>(Action_Real(args, 1)), 1, 0, Action_Flag(args, 3),
                    Action_Round(args, 2));
}

BUILTIN(F_ActionPathEnd) {
  // Ending a path is done by starting path -1 at speed 0.
  if (self) self->StartPath(-1, 0, 1, 0, false, 0);
}

BUILTIN(F_ActionPathPosition) {
  if (!self) return;
  double position = Action_Value(self->Track().path_position, args, 0);
  // Clamped after the relative sum: 0.9 plus 0.3 gives 1.2, which is stored as 1.
  self->SetPathPosition(static_cast<float>(position < 0 ? 0 : position > 1 ? 1 : position));
}

BUILTIN(F_ActionPathSpeed) {
  if (self) self->SetPathSpeed(static_cast<float>(Action_Value(self->Track().path_speed, args, 0)));
}

BUILTIN(F_ActionLinearStep) {
  // Without an instance no step is made and the result keeps its initial value.
  if (self)
    Value_SetReal(&result, Command_MpLinearStep(self, Action_X(self, args, 0), Action_Y(self, args, 1),
                                                static_cast<float>(Action_Real(args, 2)), COMMAND_TARGET_ALL,
                                                Action_Flag(args, 3)));
}

BUILTIN(F_ActionPotentialStep) {
  if (self)
    Value_SetReal(&result, Command_MpPotentialStep(self, Action_X(self, args, 0), Action_Y(self, args, 1),
                                                   static_cast<float>(Action_Real(args, 2)), COMMAND_TARGET_ALL,
                                                   Action_Flag(args, 3)));
}

BUILTIN(F_ActionCreateObject) { createInstance(self, Action_Round(args, 0), args, 1, false); }

BUILTIN(F_ActionCreateObjectMotion) { createInstance(self, Action_Round(args, 0), args, 1, true); }

BUILTIN(F_ActionCreateObjectRandom) {
  int32_t objects[4];
  bool any = false;
  for (int32_t i = 0; i < 4; ++i) {
    objects[i] = Action_Round(args, i);
    any = any || Object_Exists(objects[i]);
  }
  // At least one slot must name an existing object, or the redraw loop below would never end.
  if (!any) return;
  // Slots are drawn, not distinct objects, so an object named twice is twice as likely. With slots
  // A, A, B and one that does not exist, A comes up two times in three.
  int32_t chosen = objects[Random_Int(4)];
  while (!Object_Exists(chosen)) chosen = objects[Random_Int(4)];
  createInstance(self, chosen, args, 4, false);
}

BUILTIN(F_ActionChangeObject) {
  if (self) Command_InstanceChange(self, Action_Round(args, 0), Action_Flag(args, 1));
}

BUILTIN(F_ActionKillObject) { F_ActionKillObject_Direct(self); }

BUILTIN(F_ActionKillPosition) { Command_PositionDestroy(Action_X(self, args, 0), Action_Y(self, args, 1)); }

BUILTIN(F_ActionSetSprite) {
  if (!self) return;
  Command_SetSprite(self, Action_Round(args, 0));
  float scale = static_cast<float>(Action_Real(args, 1));
  // A scale of 0 or less leaves both current scales alone, so only the sprite changes.
  if (scale > 0) {
    self->SetImageXScale(scale);
    self->SetImageYScale(scale);
  }
}

BUILTIN(F_ActionSpriteSet) {
  if (!self) return;
  Command_SetSprite(self, Action_Round(args, 0));
  double subimage = Action_Real(args, 1);
  // A negative subimage keeps the current one, while the animation speed is set in either case.
  if (subimage >= 0) self->image_index = static_cast<float>(subimage);
  self->image_speed = static_cast<float>(Action_Real(args, 2));
}

BUILTIN(F_ActionSpriteTransform) {
  if (!self) return;
  float xscale = static_cast<float>(Action_Real(args, 0));
  float yscale = static_cast<float>(Action_Real(args, 1));
  int32_t mirror = Action_Round(args, 3);
  // Mirroring is a change of sign on the scale. Scales 2 and 1 with mirror 3 become -2 and -1;
  // values other than 1, 2 and 3 change nothing.
  if (mirror == 1 || mirror == 3) xscale = -xscale;
  if (mirror == 2 || mirror == 3) yscale = -yscale;
  self->SetImageXScale(xscale);
  self->SetImageYScale(yscale);
  self->SetImageAngle(static_cast<float>(Action_Real(args, 2)));
}

BUILTIN(F_ActionSpriteColor) {
  if (!self) return;
  self->image_blend = static_cast<uint32_t>(Action_Round(args, 0));
  self->image_alpha = static_cast<float>(Action_Real(args, 1));
}
