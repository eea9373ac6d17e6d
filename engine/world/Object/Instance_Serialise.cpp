// The instance record of saved games, and the physics fixture an instance builds from its object's shape.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Buffer/Buffer.h"
#include "engine/code/Code_Error.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Hooks.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Object/Object_Internal.h"
#include "engine/world/Object/Instance_PhysicsFixture.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/core/VarStore/VariableList.h"

namespace {

// Typed writes and reads through the buffer's scratch value: every value travels as a real.
struct RecordWriter {
  IBuffer* buffer;
  // A double holds each 32-bit integer and each float exactly, so passing a value through the
  // scratch real loses nothing before the buffer narrows it to `type`.
  void put(int32_t type, double v) {
    Value_SetReal(&buffer->scratch, v);
    buffer->Write(type, &buffer->scratch.value);
  }
  void s32(double v) { put(BUFFER_S32, v); }
  void f32(double v) { put(BUFFER_F32, v); }
  void u32(double v) { put(BUFFER_U32, v); }
};

// The mirror of RecordWriter. Each get overwrites the buffer's scratch value, so a result has to
// be taken before the next read.
struct RecordReader {
  IBuffer* buffer;
  double get(int32_t type) {
    buffer->Read(type, &buffer->scratch);
    return buffer->scratch.value.real;
  }
  int32_t s32() { return Convert_RealToInt32(get(BUFFER_S32)); }
  bool flag() { return get(BUFFER_S32) != 0.0; }
  float f32() { return static_cast<float>(get(BUFFER_F32)); }
  // Goes through 64 bits because the upper half of the unsigned range, such as 4294967295, does
  // not fit an int32.
  uint32_t u32() { return static_cast<uint32_t>(Convert_RealToInt64(get(BUFFER_U32))); }
};

// Smallest record of a saved value (its kind word), which bounds how many can remain in the buffer.
constexpr int32_t kMinValueRecord = 4;

// `format` must hold exactly one %s, which takes the object's name, or an empty string when it has
// none. Text past 511 characters is cut.
void reportShape(const char* format, const CObject* object) {
  char text[512];
  std::snprintf(text, sizeof text, format, object->name ? object->name : "");
  Error_Show(text, false);
}

}  // namespace

// Fields are known by their position alone, so Deserialise must read the same kinds in the same
// order, and a field added here must be added there at the same place.
void CInstance::Serialise(IBuffer* buffer) {
  if (!buffer) return;
  // The box goes into the record and Deserialise takes it as clean, so a stale one must be
  // computed before anything is written.
  if (bboxDirty) ComputeBoundingBox();
  RecordWriter w{buffer};
  w.s32(id);
  w.s32(deactivated);
  w.s32(object_index);
  w.s32(sprite_index);
  for (float v : {image_index, image_speed, image_xscale, image_yscale, image_angle, image_alpha}) w.f32(v);
  w.u32(image_blend);
  w.s32(mask_index);
  w.f32(depth);
  w.s32(precise);
  for (float v : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity_direction, gravity,
                  hspeed, vspeed})
    w.f32(v);
  for (int32_t v : {bbox.left, bbox.right, bbox.top, bbox.bottom}) w.s32(v);
  w.s32(visible);
  w.s32(solid);
  w.s32(persistent);
  // The number of alarms is not written, so writer and reader must agree on INSTANCE_ALARM_COUNT
  // or every later field shifts.
  for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) w.s32(GetAlarm(a));
  w.s32(destroyed);
  w.s32(path_index);
  // Written whether or not the instance has a track of its own, which keeps the record's layout
  // the same for all.
  const SInstanceTrack& t = Track();
  for (float v : {t.path_position, t.path_positionprevious, t.path_speed, t.path_scale, t.path_orientation}) w.f32(v);
  w.s32(t.path_endaction);
  w.f32(t.pathStartX);
  w.f32(t.pathStartY);
  w.s32(t.timeline_index);
  w.f32(t.timeline_position);
  w.f32(t.timeline_speed);
  w.s32(timeline_running);
  w.s32(timeline_loop);
  w.s32(outsideRoom);
  // Nothing in the record says which form of variables follows. The instance that reads it must
  // keep its variables the same way, in a list or in slots, as the one that wrote it.
  if (CVariableList* list = VariableList()) {
    list->Serialise(buffer);
    return;
  }
  w.s32(SlotCount());
  for (int32_t i = 0; i < SlotCount(); ++i) Value_Serialise(&Slots()[i], buffer);
}

// Overwrites this instance in place. A null buffer leaves it untouched.
void CInstance::Deserialise(IBuffer* buffer, bool addToLists) {
  if (!buffer) return;
  RecordReader r{buffer};
  id = r.s32();
  // Tested before the flag is reset, so only an instance that was destroyed until now notes a
  // revival.
  if (destroyed) Instance_NoteRevival();
  destroyed = false;  // until its own flag is read below
  // Must come before SetObject, whose second argument depends on the deactivated state: a
  // deactivated instance is not added to the lists.
  Instance_SetDeactivated(this, r.flag());
  SetObject(r.s32(), addToLists && !deactivated);
  takeSprite(r.s32(), false);
  image_index = r.f32();
  image_speed = r.f32();
  image_xscale = r.f32();
  image_yscale = r.f32();
  image_angle = r.f32();
  image_alpha = r.f32();
  image_blend = r.u32();
  mask_index = r.s32();
  depth = r.f32();
  precise = r.flag();
  for (float* v : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction,
                   &gravity_direction, &gravity, &hspeed, &vspeed})
    *v = r.f32();
  bbox.left = r.s32();
  bbox.right = r.s32();
  bbox.top = r.s32();
  bbox.bottom = r.s32();
  visible = r.flag();
  SetSolid(r.flag());
  persistent = r.flag();
  for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) SetAlarm(a, r.s32());
  if (r.flag()) Instance_MarkDestroyed(this);
  path_index = r.s32();
  SInstanceTrack t;
  for (float* v : {&t.path_position, &t.path_positionprevious, &t.path_speed, &t.path_scale, &t.path_orientation})
    *v = r.f32();
  t.path_endaction = r.s32();
  t.pathStartX = r.f32();
  t.pathStartY = r.f32();
  t.timeline_index = r.s32();
  t.timeline_position = r.f32();
  t.timeline_speed = r.f32();
  // An instance that follows neither a path nor a time line keeps no state for them.
  if (HasTrack() || std::memcmp(&t, &INSTANCE_TRACK_DEFAULTS, sizeof t) != 0) EditTrack() = t;
  timeline_running = r.flag();
  timeline_loop = r.flag();
  outsideRoom = r.flag();
  // The box was read from the record, where Serialise put it clean, so it stands without being
  // computed again.
  bboxDirty = false;
  if (CVariableList* list = VariableList()) {
    list->Deserialise(buffer);
    return;
  }
  // With 3 slots, a saved count of 5 fills all three and drops two values, while a count of 2
  // leaves the last slot as it was.
  int32_t saved = r.s32();
  if (saved != SlotCount()) DebugConsole->Output("%s", INSTANCE_VARIABLE_MISMATCH);
  // Values past the slot array are read and dropped; a count the buffer cannot hold is cut to what can.
  int32_t remaining = buffer->size > buffer->position ? (buffer->size - buffer->position) / kMinValueRecord : 0;
  // With 10 bytes left `remaining` is 2, so a count of 1000 is cut to 2. A negative count passes
  // through and the loop does not run.
  if (saved > remaining) saved = remaining;
  for (int32_t i = 0; i < saved; ++i) {
    if (i < SlotCount()) {
      // The slot's old value is released first, since the read replaces it.
      Value_Free(&Slots()[i]);
      Value_Deserialise(&Slots()[i], buffer);
    } else {
      SValue dropped = {};
      Value_Deserialise(&dropped, buffer);
      Value_Free(&dropped);
    }
  }
}

// `k` turns the shape's units into those of the physics world. On false, `out` may be partly
// filled and must not be used.
bool CInstance::BuildPhysicsFixture(float k, SPhysicsFixtureDesc* out) const {
  if (!out || !object) return false;
  const CObject* o = object;
  *out = SPhysicsFixtureDesc{};
  out->shape = o->shape;
  if (o->shape == PHYSICS_SHAPE_CIRCLE) {
    if (o->pointCount < 2 || !o->points) {
      reportShape("Corrupt shape data for %s\n", o);
      return false;
    }
    // A circle keeps its radius in the x of its second point, hence the need for two points. With
    // x 16, k 0.1 and both scales -2, the radius is 1.6 * 2 = 3.2.
    out->radius = o->points[1].x * k;
    if (std::fabs(image_yscale - image_xscale) < 0.0001f)
      out->radius *= std::fabs(image_xscale);
    else
      reportShape("Image scale for physics object using circle collision should not vary across axes: %s\n", o);
  } else {
    int32_t n = o->pointCount < PHYSICS_MAX_POLYGON_POINTS ? o->pointCount : PHYSICS_MAX_POLYGON_POINTS;
    if (n <= 0 || !o->points) {
      reportShape("Corrupt shape data for %s\n", o);
      return false;
    }
    // Flipping one axis reverses the winding of the points, so they are then taken last to first
    // to keep it. Scales -1 and 1 give a negative product and reverse the order; -1 and -1 amount
    // to a half turn and keep it.
    bool mirrored = image_xscale * image_yscale < 0.0f;
    for (int32_t i = 0; i < n; ++i) {
      const SObjectPoint& p = o->points[mirrored ? n - 1 - i : i];
      out->pointX[i] = p.x * k * image_xscale;
      out->pointY[i] = p.y * k * image_yscale;
    }
    out->pointCount = n;
  }
  out->linearDamping = o->linearDamping;
  out->angularDamping = o->angularDamping;
  out->sensor = o->sensor;
  out->group = o->group;
  out->density = o->density;
  out->restitution = o->restitution;
  out->friction = o->friction;
  out->awake = o->awake;
  out->kinematic = o->kinematic;
  return true;
}

void CInstance::CreatePhysicsFixture(CPhysicsWorld* world) {
  if (!world || !object || !object->usesPhysics) return;
  SSpriteCollisionInfo info;
  // Only the success of the lookup counts, `info` itself is not used: an instance without a valid
  // sprite gets no body.
  if (sprite_index < 0 || !Instance_SpriteHooks().info(sprite_index, &info)) return;
  SPhysicsFixtureDesc fixture;
  const SWorldHooks& hooks = World_Hooks();
  if (!hooks.physicsScale || !hooks.physicsBind) return;
  if (!BuildPhysicsFixture(hooks.physicsScale(world), &fixture)) return;
  CPhysicsObject* body = hooks.physicsBind(world, fixture, this, 0.0f, 0.0f);
  if (body) SetPhysicsBody(body);
}

// The body pointer is cleared before building, because CreatePhysicsFixture can return early
// without setting one and the instance would keep pointing at the destroyed body.
void CInstance::RebuildPhysicsBody(CPhysicsWorld* world) {
  if (PhysicsBody() && World_Hooks().physicsDestroyBody) World_Hooks().physicsDestroyBody(world, PhysicsBody());
  SetPhysicsBody(nullptr);
  if (object && object->usesPhysics) CreatePhysicsFixture(world);
}
