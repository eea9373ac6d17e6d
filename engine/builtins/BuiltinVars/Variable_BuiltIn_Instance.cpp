// The built-in variables of one instance: position and motion, identity, alarms, flags and depth, the
// bounding box, sprite and image, path and time line; and the registration of every instance variable.
// Each getter and setter works on the instance it is given and gives false without one.
#include <cstddef>

#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Instance_Hooks.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn_Internal.h"

namespace {

// The instance and the value's number, when there is an instance and the value is a number.
bool numberFor(const CInstance* self, const SValue* value, double* x) { return self && BuiltIn_Number(value, x); }

template <float CInstance::*Field>
bool getFloat(CInstance* self, int32_t, SValue* out) {
  return self && BuiltIn_Real(out, self->*Field);
}

template <int32_t CInstance::*Field>
bool getInt(CInstance* self, int32_t, SValue* out) {
  return self && BuiltIn_Real(out, self->*Field);
}

template <bool CInstance::*Field>
bool getBool(CInstance* self, int32_t, SValue* out) {
  return self && BuiltIn_Real(out, self->*Field ? 1.0 : 0.0);
}

// float: the field := the value in single precision.
template <float CInstance::*Field>
bool setFloat(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  self->*Field = BuiltIn_ToSingle(x);
  return true;
}

// A float variable read and written as the plain field at offset.
template <float CInstance::*Field>
constexpr SBuiltInRow floatRow(const char* name, size_t offset) {
  return {name, getFloat<Field>, setFloat<Field>, static_cast<int32_t>(offset), BUILTIN_STORE_FLOAT};
}

// The instance method called with the value in single precision.
template <void (CInstance::*Method)(float)>
bool callFloat(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  (self->*Method)(BuiltIn_ToSingle(x));
  return true;
}

// The instance method called with the value float-rounded.
template <void (CInstance::*Method)(int32_t)>
bool callFloatRounded(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  (self->*Method)(BuiltIn_FloatRounded(x));
  return true;
}

template <int32_t CInstance::*Field>
bool setFloatRounded(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  self->*Field = BuiltIn_FloatRounded(x);
  return true;
}

// A field of the path and time-line state: read from it (its default while the instance has none) and
// written into it (made on the first write).
template <typename T, T SInstanceTrack::*Field>
bool getTrack(CInstance* self, int32_t, SValue* out) {
  return self && BuiltIn_Real(out, self->Track().*Field);
}

template <float SInstanceTrack::*Field>
bool setTrackFloat(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  self->EditTrack().*Field = BuiltIn_ToSingle(x);
  return true;
}

template <int32_t SInstanceTrack::*Field>
bool setTrackRounded(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  self->EditTrack().*Field = BuiltIn_FloatRounded(x);
  return true;
}

template <bool CInstance::*Field>
bool setNonzeroFlag(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  self->*Field = BuiltIn_NonzeroFlag(x);
  return true;
}

bool setSolid(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  self->SetSolid(BuiltIn_NonzeroFlag(x));
  return true;
}

template <bool CInstance::*Field>
bool setFlag(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  self->*Field = BuiltIn_Flag(x);
  return true;
}

bool setX(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  self->SetPosition(BuiltIn_ToSingle(x), self->y);
  return true;
}

bool setY(CInstance* self, int32_t, const SValue* value) {
  double y;
  if (!numberFor(self, value, &y)) return false;
  self->SetPosition(self->x, BuiltIn_ToSingle(y));
  return true;
}

void markBox(CInstance* self) { self->MarkBoxDirty(); }

// An alarm index outside 0..11 (no index included) selects alarm 0.
int32_t alarmIndex(int32_t arrayIndex) {
  return arrayIndex >= 0 && arrayIndex < INSTANCE_ALARM_COUNT ? arrayIndex : 0;
}

bool getAlarm(CInstance* self, int32_t arrayIndex, SValue* out) {
  return self && BuiltIn_Real(out, self->GetAlarm(alarmIndex(arrayIndex)));
}

bool setAlarm(CInstance* self, int32_t arrayIndex, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  self->SetAlarm(alarmIndex(arrayIndex), BuiltIn_FloatRounded(x));
  return true;
}

// A new depth is stored at once; the instance is queued (once) for the frame's re-sort, so the drawing
// order changes at the next deferred step.
bool setDepth(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  float depth = BuiltIn_ToSingle(x);
  if (static_cast<double>(depth) == static_cast<double>(self->depth)) return true;
  self->SetDepth(depth);
  // Only an instance of the room is queued: one outside it (the temporary instance of library code) is
  // freed before the deferred step and must not stay on the list.
  if (Instance_Get(self->id) == self) Run_DeferDepthChange(self);
  return true;
}

template <int32_t SInstanceBox::*Edge>
bool getBoxEdge(CInstance* self, int32_t, SValue* out) {
  return self && BuiltIn_Real(out, self->GetBoundingBox().*Edge);
}

bool getObjectIndex(CInstance* self, int32_t, SValue* out) { return self && BuiltIn_Real(out, self->object_index); }

// -1 while the image animates, else the frozen frame.
bool getImageSingle(CInstance* self, int32_t, SValue* out) {
  return self && BuiltIn_Real(out, self->image_speed != 0.0f ? -1.0 : static_cast<double>(self->image_index));
}

// Below 0 restarts animation at speed 1 (image_index untouched); otherwise freezes at that frame.
bool setImageSingle(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  if (x < 0.0) {
    self->image_speed = 1.0f;
  } else {
    self->image_index = BuiltIn_ToSingle(x);
    self->image_speed = 0.0f;
  }
  return true;
}

bool getImageNumber(CInstance* self, int32_t, SValue* out) { return self && BuiltIn_Real(out, self->GetImageNumber()); }

// The sprite's width or height times the scale (single precision); 0 without a sprite.
template <bool Width>
bool getSpriteSize(CInstance* self, int32_t, SValue* out) {
  if (!self) return false;
  int32_t width = 0, height = 0;
  if (!Sprite_GetSize(self->sprite_index, &width, &height)) return BuiltIn_Real(out, 0.0);
  float size = Width ? static_cast<float>(width) * self->image_xscale : static_cast<float>(height) * self->image_yscale;
  return BuiltIn_Real(out, size);
}

// The sprite's origin times the scale (single precision); 0 without a sprite.
template <bool X>
bool getSpriteOffset(CInstance* self, int32_t, SValue* out) {
  if (!self) return false;
  SSpriteCollisionInfo info{};
  if (!Instance_SpriteHooks().info(self->sprite_index, &info)) return BuiltIn_Real(out, 0.0);
  float offset = X ? static_cast<float>(info.xorigin) * self->image_xscale
                   : static_cast<float>(info.yorigin) * self->image_yscale;
  return BuiltIn_Real(out, offset);
}

bool getImageBlend(CInstance* self, int32_t, SValue* out) {
  return self && BuiltIn_Real(out, static_cast<double>(self->image_blend));
}

bool setImageBlend(CInstance* self, int32_t, const SValue* value) {
  double x;
  if (!numberFor(self, value, &x)) return false;
  self->image_blend = static_cast<uint32_t>(BuiltIn_FloatRounded(x));
  return true;
}

// A getter that only reads a float field names the field's offset, so that readers may take the float
// without the call. Rows whose setter is setFloat, setX/setY or a method that stores a float of the box
// (the scales and the angle, each its own pair) say so, so that writers given a number may store it
// without the call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr SBuiltInRow kInstanceRows[] = {
    {"x", getFloat<&CInstance::x>, setX, offsetof(CInstance, x), BUILTIN_STORE_POSITION, offsetof(CInstance, y),
     offsetof(CInstance, bboxDirty), markBox},
    {"y", getFloat<&CInstance::y>, setY, offsetof(CInstance, y), BUILTIN_STORE_POSITION, offsetof(CInstance, x),
     offsetof(CInstance, bboxDirty), markBox},
    floatRow<&CInstance::xprevious>("xprevious", offsetof(CInstance, xprevious)),
    floatRow<&CInstance::yprevious>("yprevious", offsetof(CInstance, yprevious)),
    floatRow<&CInstance::xstart>("xstart", offsetof(CInstance, xstart)),
    floatRow<&CInstance::ystart>("ystart", offsetof(CInstance, ystart)),
    {"hspeed", getFloat<&CInstance::hspeed>, callFloat<&CInstance::SetHSpeed>, offsetof(CInstance, hspeed)},
    {"vspeed", getFloat<&CInstance::vspeed>, callFloat<&CInstance::SetVSpeed>, offsetof(CInstance, vspeed)},
    {"direction", getFloat<&CInstance::direction>, callFloat<&CInstance::SetDirection>, offsetof(CInstance, direction)},
    {"speed", getFloat<&CInstance::speed>, callFloat<&CInstance::SetSpeed>, offsetof(CInstance, speed)},
    floatRow<&CInstance::friction>("friction", offsetof(CInstance, friction)),
    floatRow<&CInstance::gravity>("gravity", offsetof(CInstance, gravity)),
    floatRow<&CInstance::gravity_direction>("gravity_direction", offsetof(CInstance, gravity_direction)),
    {"object_index", getObjectIndex, nullptr},
    {"id", getInt<&CInstance::id>, nullptr},
    {"alarm", getAlarm, setAlarm},
    {"solid", getBool<&CInstance::solid>, setSolid},
    {"visible", getBool<&CInstance::visible>, setNonzeroFlag<&CInstance::visible>},
    {"persistent", getBool<&CInstance::persistent>, setNonzeroFlag<&CInstance::persistent>},
    {"depth", getFloat<&CInstance::depth>, setDepth, offsetof(CInstance, depth)},
    {"bbox_left", getBoxEdge<&SInstanceBox::left>, nullptr},
    {"bbox_right", getBoxEdge<&SInstanceBox::right>, nullptr},
    {"bbox_top", getBoxEdge<&SInstanceBox::top>, nullptr},
    {"bbox_bottom", getBoxEdge<&SInstanceBox::bottom>, nullptr},
    {"sprite_index", getInt<&CInstance::sprite_index>, callFloatRounded<&CInstance::SetSpriteIndex>},
    floatRow<&CInstance::image_index>("image_index", offsetof(CInstance, image_index)),
    {"image_single", getImageSingle, setImageSingle},
    {"image_number", getImageNumber, nullptr},
    {"sprite_width", getSpriteSize<true>, nullptr},
    {"sprite_height", getSpriteSize<false>, nullptr},
    {"sprite_xoffset", getSpriteOffset<true>, nullptr},
    {"sprite_yoffset", getSpriteOffset<false>, nullptr},
    {"image_xscale", getFloat<&CInstance::image_xscale>, callFloat<&CInstance::SetImageXScale>, offsetof(CInstance, image_xscale),
     BUILTIN_STORE_POSITION, offsetof(CInstance, image_xscale), offsetof(CInstance, bboxDirty), markBox},
    {"image_yscale", getFloat<&CInstance::image_yscale>, callFloat<&CInstance::SetImageYScale>, offsetof(CInstance, image_yscale),
     BUILTIN_STORE_POSITION, offsetof(CInstance, image_yscale), offsetof(CInstance, bboxDirty), markBox},
    {"image_angle", getFloat<&CInstance::image_angle>, callFloat<&CInstance::SetImageAngle>, offsetof(CInstance, image_angle),
     BUILTIN_STORE_POSITION, offsetof(CInstance, image_angle), offsetof(CInstance, bboxDirty), markBox},
    floatRow<&CInstance::image_alpha>("image_alpha", offsetof(CInstance, image_alpha)),
    {"image_blend", getImageBlend, setImageBlend},
    floatRow<&CInstance::image_speed>("image_speed", offsetof(CInstance, image_speed)),
    {"mask_index", getInt<&CInstance::mask_index>, callFloatRounded<&CInstance::SetMaskIndex>},
    {"path_index", getInt<&CInstance::path_index>, nullptr},
    {"path_position", getTrack<float, &SInstanceTrack::path_position>, callFloat<&CInstance::SetPathPosition>},
    {"path_positionprevious", getTrack<float, &SInstanceTrack::path_positionprevious>,
     callFloat<&CInstance::SetPathPositionPrevious>},
    {"path_speed", getTrack<float, &SInstanceTrack::path_speed>, callFloat<&CInstance::SetPathSpeed>},
    {"path_scale", getTrack<float, &SInstanceTrack::path_scale>, setTrackFloat<&SInstanceTrack::path_scale>},
    {"path_orientation", getTrack<float, &SInstanceTrack::path_orientation>,
     setTrackFloat<&SInstanceTrack::path_orientation>},
    {"path_endaction", getTrack<int32_t, &SInstanceTrack::path_endaction>,
     setTrackRounded<&SInstanceTrack::path_endaction>},
    {"timeline_index", getTrack<int32_t, &SInstanceTrack::timeline_index>, setTrackRounded<&SInstanceTrack::timeline_index>},
    {"timeline_position", getTrack<float, &SInstanceTrack::timeline_position>,
     setTrackFloat<&SInstanceTrack::timeline_position>},
    {"timeline_speed", getTrack<float, &SInstanceTrack::timeline_speed>, setTrackFloat<&SInstanceTrack::timeline_speed>},
    {"timeline_running", getBool<&CInstance::timeline_running>, setFlag<&CInstance::timeline_running>},
    {"timeline_loop", getBool<&CInstance::timeline_loop>, setFlag<&CInstance::timeline_loop>},
};
#pragma GCC diagnostic pop

}  // namespace

std::span<const SBuiltInRow> BuiltIn_InstanceRows() { return kInstanceRows; }

void Variable_BuiltIn_InitInstance() {
  BuiltIn_RegisterRows(BuiltIn_InstanceRows());
  BuiltIn_RegisterRows(BuiltIn_AsyncRows());
  BuiltIn_RegisterRows(BuiltIn_PhysicsRows());
  BuiltIn_RegisterRows(BuiltIn_FrameRows());
}
