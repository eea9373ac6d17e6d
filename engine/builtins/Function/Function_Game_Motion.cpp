// Motion and placement built-ins: self is the instance moved or tested. Random placement, snapping,
// wrapping and the box distances are computed here; the rest forwards to the world commands.
#include <cmath>

#include "engine/core/Base/Random.h"
#include "engine/builtins/Function/Function_Game_Internal.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_World.h"

namespace {

// The built-ins here wrap their arguments in an SGameArgs, convert them and then either work on
// self directly or hand over to a Command_ function. Several return early when self or the current
// room is null, and result is then left as it came in. Distances run between bounding boxes rather
// than positions, and kFarAway is the value a nearer box has to beat, so it is also the answer
// when no box does.
constexpr double kFarAway = 1000000.0;
constexpr int32_t kRandomTries = 100;

void setResult(SValue& result, double value) { Value_SetReal(&result, value); }

// -1 and -2 stand for self's and other's id when that instance is given.
int32_t targetOf(int32_t target, const CInstance* self, const CInstance* other) {
  if (target == -1 && self) return self->id;
  if (target == -2 && other) return other->id;
  // Object indices and instance ids pass through unchanged, and so does -1 or -2 when its instance
  // is null.
  return target;
}

// A random coordinate in [low, high): the range's one value when it is empty; snapped down to a
// multiple of snap when snap is above 0.
float randomCoordinate(int32_t low, int32_t high, int32_t snap) {
  // The subtraction is done in 64 bits because the difference of two int32_t values may not fit in
  // one. The clamp stops at -INT32_MAX rather than INT32_MIN, so the span can still be negated.
  int64_t range = static_cast<int64_t>(high) - low;
  int32_t span = range > INT32_MAX ? INT32_MAX : range < -INT32_MAX ? -INT32_MAX : static_cast<int32_t>(range);
  // An empty range makes no call to Random_Int.
  float v = static_cast<float>(span == 0 ? static_cast<double>(low) : static_cast<double>(low) + Random_Int(span));
  if (snap > 0) {
    // floor goes down for negative values too: with a snap of 16, 37 becomes 32 and -5 becomes
    // -16.
    float quotient = v / static_cast<float>(snap);
    v = static_cast<float>(static_cast<double>(snap) * std::floor(quotient));
  }
  return v;
}

// Whether the coordinate lies within 0.001 of a multiple of the snap (any coordinate for a snap of 0 or
// less).
bool isSnapped(double v, double snap) {
  if (snap <= 0.0) return true;
  // Rounding to the nearest multiple accepts values just below one as well as just above: for a
  // snap of 16, 47.9995 is compared with 48 and passes, while 40 is compared with 32 and fails.
  return std::fabs(v - Convert_RoundHalfEven(v / snap) * snap) < 0.001;
}

// How far apart two boxes are along one axis: 0 when they overlap on it.
double axisGap(int32_t aLow, int32_t aHigh, int32_t bLow, int32_t bHigh) {
  // The sign tells the side: for a = 10..20, b = 25..30 gives 5 and b = 0..4 gives -6. boxDistance
  // squares the gap, so the sign drops out there. Boxes that share an edge coordinate give 0.
  if (bHigh < aLow) return static_cast<double>(bHigh) - aLow;
  if (aHigh < bLow) return static_cast<double>(bLow) - aHigh;
  return 0.0;
}

// The distance between the boxes of self and b; 1,000,000 when b is null, is self or is not live.
double boxDistance(CInstance* self, CInstance* b) {
  // F_DistanceToObject passes other and the list entries unfiltered, so null, self and instances
  // that are not live have to be turned away here.
  if (!b || b == self || !Game_IsLive(b)) return kFarAway;
  SInstanceBox s = self->GetBoundingBox();
  const SInstanceBox& o = b->GetBoundingBox();
  double dx = axisGap(s.left, s.right, o.left, o.right);
  double dy = axisGap(s.top, s.bottom, o.top, o.bottom);
  // The root is narrowed to single precision before it widens back to double. Gaps of 3 and -4
  // give 5.
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

// Tries up to kRandomTries random positions and takes the first one that Command_PlaceFree
// accepts. When none is accepted the instance stays where it is.
BUILTIN(F_MoveRandom) {
  (void)result, (void)other;
  CRoom* room = Room_GetCurrent();
  if (!self || !room) return;
  SGameArgs a(argc, args);
  int32_t xmin = 0, xmax = room->room_width, ymin = 0, ymax = room->room_height;
  if (Game_HasShape(self)) {
    const SInstanceBox& box = self->GetBoundingBox();
    // The limits are for the position, not the box, so the offset from the position to each box
    // edge is worked in. In a room 640 wide, x = 100 with a box of 90..120 gives 10 to 620: at 10
    // the left edge is at 0, at 620 the right edge is at 640.
    xmin = Convert_RoundToInt32(static_cast<double>(self->x) - box.left);
    xmax = Convert_RoundToInt32(static_cast<double>(room->room_width) + self->x - box.right);
    ymin = Convert_RoundToInt32(static_cast<double>(self->y) - box.top);
    ymax = Convert_RoundToInt32(static_cast<double>(room->room_height) + self->y - box.bottom);
  }
  // The snaps are rounded to integers first, so 0.4 becomes 0 and turns snapping off for that
  // axis.
  int32_t hs = a.Round(0), vs = a.Round(1);
  for (int32_t n = 0; n < kRandomTries; ++n) {
    float nx = randomCoordinate(xmin, xmax, hs);
    float ny = randomCoordinate(ymin, ymax, vs);
    if (Command_PlaceFree(self, nx, ny)) {
      self->SetPosition(nx, ny);
      return;
    }
  }
}

BUILTIN(F_PlaceFree) {
  (void)other;
  SGameArgs a(argc, args);
  setResult(result, Command_PlaceFree(self, a.Float(0), a.Float(1)) ? 1.0 : 0.0);
}

BUILTIN(F_PlaceEmpty) {
  (void)other;
  SGameArgs a(argc, args);
  setResult(result, Command_PlaceEmpty(self, a.Float(0), a.Float(1)) ? 1.0 : 0.0);
}

BUILTIN(F_PlaceMeeting) {
  SGameArgs a(argc, args);
  // Command_PlaceMeeting is given self but not other, so -2 has to become an id before the call.
  int32_t target = targetOf(a.Round(2), self, other);
  setResult(result, Command_PlaceMeeting(self, target, a.Float(0), a.Float(1)) ? 1.0 : 0.0);
}

BUILTIN(F_PlaceSnapped) {
  (void)other;
  if (!self) return;
  SGameArgs a(argc, args);
  // Both axes must pass. A snap of 0 or less leaves its axis out of the test.
  setResult(result, isSnapped(self->x, a.Real(0)) && isSnapped(self->y, a.Real(1)) ? 1.0 : 0.0);
}

BUILTIN(F_MoveSnap) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  Command_MoveSnap(self, a.Float(0), a.Float(1));
}

BUILTIN(F_MoveTowardsPoint) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  Command_MoveTowardsPoint(self, a.Float(0), a.Float(1), a.Float(2));
}

// Chooses between two moves by whether the current place is free: if so it moves until contact,
// otherwise it moves out of what it overlaps. Both calls use a fixed -1 where F_MoveContactSolid
// and F_MoveOutsideSolid pass the script's second argument, and the same false as those two.
BUILTIN(F_MoveContact) {
  (void)result, (void)other;
  if (!self) return;
  SGameArgs a(argc, args);
  if (Command_PlaceFree(self, self->x, self->y)) {
    Command_MoveContact(self, a.Float(0), -1.0f, false);
  } else {
    Command_MoveOutside(self, a.Float(0), -1.0f, false);
  }
}

BUILTIN(F_MoveContactSolid) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  Command_MoveContact(self, a.Float(0), a.Float(1), false);
}

BUILTIN(F_MoveContactAll) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  Command_MoveContact(self, a.Float(0), a.Float(1), true);
}

BUILTIN(F_MoveOutsideSolid) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  Command_MoveOutside(self, a.Float(0), a.Float(1), false);
}

BUILTIN(F_MoveOutsideAll) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  Command_MoveOutside(self, a.Float(0), a.Float(1), true);
}

BUILTIN(F_MoveBounce) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  Command_MoveBounce(self, a.Flag(0), false);
}

BUILTIN(F_MoveBounceAll) {
  (void)result, (void)other;
  SGameArgs a(argc, args);
  Command_MoveBounce(self, a.Flag(0), true);
}

BUILTIN(F_MoveWrap) {
  (void)result, (void)other;
  CRoom* room = Room_GetCurrent();
  if (!self || !room) return;
  SGameArgs a(argc, args);
  float margin = a.Float(2);
  float w = static_cast<float>(room->room_width), h = static_cast<float>(room->room_height);
  if (a.Flag(0)) {
    // The jump is the room's size plus the margin on both sides. With w = 640 and a margin of 32,
    // x = -33 lands on 671, which is not above 672, so the next test does not send it back. An x
    // of exactly -32 stays. Each jump is made at most once per call, so an instance very far out
    // may still be outside afterwards.
    if (self->x < -margin) self->SetPosition(self->x + w + 2.0f * margin, self->y);
    if (self->x > w + margin) self->SetPosition(self->x - w - 2.0f * margin, self->y);
  }
  if (a.Flag(1)) {
    if (self->y < -margin) self->SetPosition(self->x, self->y + h + 2.0f * margin);
    if (self->y > h + margin) self->SetPosition(self->x, self->y - h - 2.0f * margin);
  }
}

BUILTIN(F_MotionSet) {
  (void)result, (void)other;
  // self is used directly below, so a null one has to stop here.
  if (!self) return;
  SGameArgs a(argc, args);
  self->SetDirection(a.Float(0));
  self->SetSpeed(a.Float(1));
}

BUILTIN(F_MotionAdd) {
  (void)result, (void)other;
  if (!self) return;
  SGameArgs a(argc, args);
  self->AddMotion(a.Float(0), a.Float(1));
}

BUILTIN(F_DistanceToPoint) {
  (void)other;
  if (!self) return;
  SGameArgs a(argc, args);
  double px = a.Real(0), py = a.Real(1);
  const SInstanceBox& box = self->GetBoundingBox();
  // Each axis gives 0 while the point is between the box's edges, otherwise the signed distance to
  // the nearer edge. For a box of 10..20 on both axes, the point (23, 6) gives 3 and -4, so 5.
  // Unlike boxDistance, the result stays in double precision.
  double dx = px < box.left ? px - box.left : px > box.right ? px - box.right : 0.0;
  double dy = py < box.top ? py - box.top : py > box.bottom ? py - box.bottom : 0.0;
  setResult(result, std::sqrt(dx * dx + dy * dy));
}

BUILTIN(F_DistanceToObject) {
  SGameArgs a(argc, args);
  // The target is cut toward zero, not rounded as in F_PlaceMeeting: 2.9 means object 2 here.
  int32_t target = a.Trunc(0);
  double best = kFarAway;
  auto consider = [&](CInstance* b) {
    double d = boxDistance(self, b);
    // The nearest box wins. Refused instances come back as kFarAway, which is never below best, so
    // they change nothing.
    if (d < best) best = d;
  };
  CRoom* room = Room_GetCurrent();
  if (!self) {
    // No instance to measure from.
  } else if (target == -2) {
    consider(other);
  } else if (target == COMMAND_TARGET_ALL) {
    for (CInstance* i = room ? room->activeFirst : nullptr; i; i = i->next) consider(i);
  } else if (target >= COMMAND_FIRST_INSTANCE_ID) {
    CInstance* b = Instance_Get(target);
    if (Game_IsLive(b)) consider(b);
  } else if (target >= 0) {
    // Ids were taken by the branch above, so the target is an object index here. The walk covers
    // the object's recursive instance list, and an object that is not found leaves best at
    // kFarAway.
    if (CObject* object = Object_Get(target))
      for (auto* node = object->instancesRecursive.GetFirst(); node; node = node->next) consider(node->value);
  }
  setResult(result, best);
}
