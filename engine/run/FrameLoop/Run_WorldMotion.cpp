// World commands that move instances: snapping, wrapping, moving toward a point, moving to contact and
// out of collisions, bouncing, and the linear and potential-field step planners.
#include <cmath>

#include "engine/core/Base/Convert.h"
#include "engine/world/Path/Path.h"
#include "engine/run/FrameLoop/Run_World_Internal.h"
#include "engine/assets/RoomDraw/Assets_Frame.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kDefaultSteps = 1000;
// Tries of 10 degrees on each side of the heading, so a side's search ends 350 degrees away, one
// try short of a full turn.
constexpr int32_t kBounceTries = 35;
constexpr float kPathPointSpeed = 100.0f;

// Shared by every instance: potentialTry and the potential planners read it, and
// Command_MpPotentialSettings changes it for all of them.
SMpPotentialSettings gSettings;

// Both tests put self at the point and back again, so a caller may probe several points without
// losing its position.
bool isFree(CInstance* self, float x, float y, bool all) {
  return all ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y);
}

// The unit step toward a direction in degrees (y grows downward).
void unitStep(float direction, double* dx, double* dy) {
  // The angle is narrowed to float before the cosine, so direction 90 gives a dx of about
  // -0.00000004 rather than an exact 0.
  float r = static_cast<float>(direction * kPi / 180.0);
  *dx = std::cos(static_cast<double>(r));
  *dy = -std::sin(static_cast<double>(r));
}

int32_t stepCount(float maxDistance) {
  return maxDistance <= 0.0f ? kDefaultSteps : Convert_RoundToInt32(maxDistance);
}

// Whether the instance is free at the point reached from its position at angle a (degrees) and distance.
bool freeAtAngle(CInstance* self, double a, double distance, bool all) {
  double r = a * kPi / 180.0;
  return isFree(self, static_cast<float>(self->x + std::cos(r) * distance),
                static_cast<float>(self->y - std::sin(r) * distance), all);
}

// Probes the horizontal move, the vertical move and both together, with the speeds as they were on
// entry, before any is reversed. A speed is reversed when its own move is blocked.
void bounceSimple(CInstance* self, bool all) {
  bool u = isFree(self, self->x + self->hspeed, self->y, all);
  bool v = isFree(self, self->x, self->y + self->vspeed, all);
  bool b = isFree(self, self->x + self->hspeed, self->y + self->vspeed, all);
  if (!u) {
    self->SetHSpeed(-self->hspeed);
    if (!v) self->SetVSpeed(-self->vspeed);
  } else if (v) {
    // Each move is free alone but not together, as at an outer corner: speeds (4, 3) with only (x
    // + 4, y + 3) blocked become (-4, -3).
    if (!b) {
      self->SetHSpeed(-self->hspeed);
      self->SetVSpeed(-self->vspeed);
    }
  } else {
    self->SetVSpeed(-self->vspeed);
  }
}

// Finds the nearest free heading on each side of t, the direction rounded to tens, and mirrors t
// about the surface they mark out. Moving at 40 into an upright wall, with headings free from 90
// and from -90 on, gives a = -90, b = 90 and a new direction of -90 + 90 + 180 - 40 = 140.
void bounceAdvanced(CInstance* self, bool all, bool blocked) {
  double t = Convert_RoundHalfEven(self->direction / 10.0) * 10.0;
  double speed = self->speed;
  // Kept when no try on this side is free. If the other side fails too, the offsets of a and b
  // cancel and the result is t + 180, straight back.
  double a = t - 10.0 * kBounceTries;
  for (int32_t k = 1; k <= kBounceTries; ++k) {
    double angle = t - 10.0 * k;
    if (freeAtAngle(self, angle, speed, all)) {
      a = angle;
      break;
    }
    blocked = true;
  }
  double b = t + 10.0 * kBounceTries;
  bool foundB = false;
  for (int32_t k = 1; k <= kBounceTries; ++k) {
    double angle = t + 10.0 * k;
    if (freeAtAngle(self, angle, speed, all)) {
      b = angle;
      foundB = true;
      break;
    }
    blocked = true;
  }
  // With both first tries free and no step back by the caller, there is nothing to bounce off and
  // the direction stays. After a step back, the same tries give t - 10 and t + 10, which turn the
  // instance round to t + 180.
  if (foundB && !blocked) return;
  self->SetDirection(static_cast<float>(a + b + 180.0 - t));
}

// One try of the potential step in direction a; true when the instance moved.
bool potentialTry(CInstance* self, float a, float step, int32_t target, bool checkAll) {
  // The turn is measured from the present direction, not from the goal's, and refused before any
  // collision query is made.
  if (Command_AngleDifference(a, self->direction) > gSettings.maxRotation) return false;
  double r = a * kPi / 180.0;
  double c = std::cos(r), s = std::sin(r);
  // Two places must be free: the look-ahead point and the landing point. With a step of 4 and
  // ahead at 3 these are 12 and 4 units away; the stretch between them is not tested.
  double ahead = static_cast<double>(gSettings.ahead) * step;
  if (!Command_MpIsFree(self, static_cast<float>(self->x + c * ahead), static_cast<float>(self->y - s * ahead),
                        target, checkAll))
    return false;
  float nx = static_cast<float>(self->x + c * step), ny = static_cast<float>(self->y - s * step);
  if (!Command_MpIsFree(self, nx, ny, target, checkAll)) return false;
  // Set only on success, so refused tries leave the instance as it was, and the next step's turn
  // limit counts from this heading.
  self->SetDirection(a);
  self->SetPosition(nx, ny);
  return true;
}

float distanceTo(const CInstance* self, float x, float y) {
  float dx = x - self->x, dy = y - self->y;
  return std::sqrt(dx * dx + dy * dy);
}

// Position and direction, saved around the path planners' trial moves.
struct SSavedPlace {
  explicit SSavedPlace(CInstance* instance) : self(instance), x(instance->x), y(instance->y), direction(instance->direction) {}
  // Nothing restores on destruction, so each return after the trial moves begin has to call this
  // itself.
  void Restore() const {
    self->SetPosition(x, y);
    self->SetDirection(direction);
  }
  CInstance* self;
  float x, y, direction;
};

void startPlannedPath(CPath* path, const CInstance* self) {
  path->Clear();
  path->SetKind(CPath::kStraight);
  path->SetClosed(false);
  path->AddPoint(self->x, self->y, kPathPointSpeed);
}

}  // namespace

void Command_MoveSnap(CInstance* self, float h, float v) {
  if (!self) return;
  float x = self->x, y = self->y;
  // Halves go to the even multiple: with h = 16, x = 40 is 2.5 cells and snaps to 32, while x = 56
  // is 3.5 cells and snaps to 64.
  if (h > 0.0f) x = static_cast<float>(Convert_RoundHalfEven(x / static_cast<double>(h)) * h);
  if (v > 0.0f) y = static_cast<float>(Convert_RoundHalfEven(y / static_cast<double>(v)) * v);
  self->SetPosition(x, y);
}

void Command_MoveWrap(CInstance* self, bool horizontal, bool vertical) {
  CRoom* room = Room_GetCurrent();
  if (!self || !room) return;
  int32_t spriteWidth = 0, spriteHeight = 0;
  Sprite_GetSize(self->sprite_index, &spriteWidth, &spriteHeight);
  double w = static_cast<double>(spriteWidth) * self->image_xscale;
  double h = static_cast<double>(spriteHeight) * self->image_yscale;
  double x = self->x, y = self->y;
  if (horizontal) {
    // Wrapping needs motion outward, so a wrapped instance is not sent straight back. In a room
    // 640 wide with a sprite 32 wide, x = -5 moving left becomes 667, which is past the right edge
    // but ignored while hspeed is negative.
    if (self->hspeed < 0.0f && x < 0.0) {
      x = room->room_width + x + w;
    } else if (self->hspeed > 0.0f && x >= room->room_width) {
      x = x - room->room_width - w;
    }
  }
  if (vertical) {
    if (self->vspeed < 0.0f && y < 0.0) {
      y = room->room_height + y + h;
    } else if (self->vspeed > 0.0f && y >= room->room_height) {
      y = y - room->room_height - h;
    }
  }
  self->SetPosition(static_cast<float>(x), static_cast<float>(y));
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
  if (!self) return;
  // The offset to the point goes in as the two speeds to give the heading; SetSpeed comes last to
  // replace the size of that offset with the wanted speed.
  self->SetHSpeed(x - self->x);
  self->SetVSpeed(y - self->y);
  self->SetSpeed(speed);
}

void Command_MoveContact(CInstance* self, float direction, float maxDistance, bool all) {
  if (!self) return;
  double dx, dy;
  unitStep(direction, &dx, &dy);
  int32_t n = stepCount(maxDistance);
  if (!isFree(self, self->x, self->y, all)) return;
  for (int32_t i = 1; i <= n; ++i) {
    float nx = static_cast<float>(self->x + dx), ny = static_cast<float>(self->y + dy);
    // Each step is tested before it is taken, so the instance ends at the last free place, less
    // than one step short of what blocks it.
    if (!isFree(self, nx, ny, all)) return;
    self->SetPosition(nx, ny);
  }
}

bool Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool all) {
  if (!self) return true;
  double dx, dy;
  unitStep(direction, &dx, &dy);
  int32_t n = stepCount(maxDistance);
  bool free = isFree(self, self->x, self->y, all);
  // When the steps run out the instance stays where the last one put it, even though the result is
  // false.
  for (int32_t i = 0; !free && i < n; ++i) {
    self->SetPosition(static_cast<float>(self->x + dx), static_cast<float>(self->y + dy));
    free = isFree(self, self->x, self->y, all);
  }
  return free;
}

void Command_MoveBounce(CInstance* self, bool advanced, bool all) {
  if (!self) return;
  bool blocked = false;
  if (!isFree(self, self->x, self->y, all)) {
    self->SetPosition(self->xprevious, self->yprevious);
    blocked = true;
  }
  if (advanced) {
    bounceAdvanced(self, all, blocked);
  } else {
    bounceSimple(self, all);
  }
}

float Command_PointDirection(float x1, float y1, float x2, float y2) {
  float dx = x2 - x1, dy = y2 - y1;
  // A vertical line gets exact angles here, and two equal points give 0.
  if (dx == 0.0f) return dy > 0.0f ? 270.0f : dy < 0.0f ? 90.0f : 0.0f;
  float a = static_cast<float>(std::atan2(dy, dx) * 180.0f / static_cast<float>(kPi));
  // atan2 counts clockwise on screen because y grows downward, so the sign is turned: from (0, 0)
  // to (1, 1) it gives 45 and the result is 315.
  return a <= 0.0f ? -a : 360.0f - a;
}

float Command_AngleDifference(float a, float b) {
  // fmod brings any finite angle into 0..360 at once, where repeated additions would never end.
  double x = std::fmod(static_cast<double>(a), 360.0), y = std::fmod(static_cast<double>(b), 360.0);
  if (x < 0.0) x += 360.0;
  if (y < 0.0) y += 360.0;
  double d = std::fabs(y - x);
  // Takes the shorter way round, without a sign: 350 and 20 differ by 330, which becomes 30.
  return static_cast<float>(d > 180.0 ? 360.0 - d : d);
}

bool Command_MpIsFree(CInstance* self, float x, float y, int32_t target, bool checkAll) {
  // checkAll matters only for the all target; for an object or instance id, solid or not, any
  // alive match blocks.
  if (target == COMMAND_TARGET_ALL) return checkAll ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y);
  return !Command_PlaceMeeting(self, target, x, y);
}

bool Command_MpLinearStep(CInstance* self, float goalX, float goalY, float step, int32_t target, bool checkAll) {
  if (!self) return false;
  if (self->x == goalX && self->y == goalY) return true;
  float dist = distanceTo(self, goalX, goalY);
  float nx = goalX, ny = goalY;
  bool reached = step >= dist;
  if (!reached) {
    // Covers step / dist of the remaining offset: a step of 5 toward an offset of (30, 40), 50
    // away, moves by (3, 4).
    nx = self->x + (goalX - self->x) * step / dist;
    ny = self->y + (goalY - self->y) * step / dist;
  }
  if (Command_MpIsFree(self, nx, ny, target, checkAll)) {
    // The direction is taken from the old position, so it has to be set before the move.
    self->SetDirection(Command_PointDirection(self->x, self->y, nx, ny));
    self->SetPosition(nx, ny);
  }
  // Tells that the goal was within one step, not that the instance moved: a blocked goal within
  // reach also gives true.
  return reached;
}

bool Command_MpLinearPath(CInstance* self, CPath* path, float goalX, float goalY, float step, int32_t target,
                          bool checkAll) {
  // A NaN step is no step, as 0 is.
  if (!self || !path || !(step > 0.0f)) return false;
  SSavedPlace saved(self);
  path->Clear();
  path->SetKind(CPath::kStraight);
  path->SetClosed(false);
  for (;;) {
    // Added before each step, so the path begins at the start, and a failed plan leaves the points
    // walked so far in it.
    path->AddPoint(self->x, self->y, kPathPointSpeed);
    float beforeX = self->x, beforeY = self->y;
    if (Command_MpLinearStep(self, goalX, goalY, step, target, checkAll)) {
      path->AddPoint(goalX, goalY, kPathPointSpeed);
      saved.Restore();
      return true;
    }
    // A step that stays put ends the walk, and so does one that leaves the finite plane (a goal at
    // infinity or NaN, or a start at NaN), whose position no longer compares equal to anything.
    if (self->x == beforeX && self->y == beforeY) break;
    if (!std::isfinite(self->x) || !std::isfinite(self->y)) break;
  }
  saved.Restore();
  return false;
}

void Command_MpPotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
  gSettings.maxRotation = maxRotation < 1.0f ? 1.0f : maxRotation;
  // At least 1 degree, so the heading search in Command_MpPotentialStep ends after at most 180
  // rounds.
  gSettings.rotationStep = rotationStep < 1.0f ? 1.0f : rotationStep;
  gSettings.ahead = ahead < 1.0f ? 1.0f : ahead;
  gSettings.onSpot = onSpot;
}

const SMpPotentialSettings& Command_MpSettings() { return gSettings; }

bool Command_MpPotentialStep(CInstance* self, float goalX, float goalY, float step, int32_t target, bool checkAll) {
  if (!self) return false;
  if (self->x == goalX && self->y == goalY) return true;
  if (step >= distanceTo(self, goalX, goalY)) {
    if (Command_MpIsFree(self, goalX, goalY, target, checkAll)) {
      self->SetDirection(Command_PointDirection(self->x, self->y, goalX, goalY));
      self->SetPosition(goalX, goalY);
    }
    return true;
  }
  float g = Command_PointDirection(self->x, self->y, goalX, goalY);
  // Tries the goal's heading first, then widens to both sides: with a rotation step of 10, g, g -
  // 10, g + 10, g - 20 and so on up to 170 away. False after a move means the goal is not reached
  // yet.
  for (float m = 0.0f; m < 180.0f; m += gSettings.rotationStep) {
    if (potentialTry(self, g - m, step, target, checkAll)) return false;
    if (potentialTry(self, g + m, step, target, checkAll)) return false;
  }
  // Turning brings other headings within the turn limit, so a later call may find a way out.
  if (gSettings.onSpot) self->SetDirection(self->direction + gSettings.maxRotation);
  return false;
}

bool Command_MpPotentialPath(CInstance* self, CPath* path, float goalX, float goalY, float step, float factor,
                             int32_t target, bool checkAll) {
  if (!self || !path || factor < 1.0f || step <= 0.0f) return false;
  SSavedPlace saved(self);
  startPlannedPath(path, self);
  // The longest path accepted: a goal 100 away with a factor of 4 allows a length of 400.
  double limit = static_cast<double>(distanceTo(self, goalX, goalY)) * factor;
  // An infinite limit (a goal or factor at infinity) would walk and grow the path without end.
  if (!std::isfinite(limit)) {
    saved.Restore();
    return false;
  }
  // A blocked instance only turns on the spot: after a whole turn without moving it never will.
  int32_t stuckLimit = Convert_RealToInt32(std::ceil(360.0 / gSettings.maxRotation)) + 1;
  int32_t stuck = 0;
  do {
    float beforeX = self->x, beforeY = self->y;
    if (Command_MpPotentialStep(self, goalX, goalY, step, target, checkAll)) {
      path->AddPoint(goalX, goalY, kPathPointSpeed);
      saved.Restore();
      return true;
    }
    path->AddPoint(self->x, self->y, kPathPointSpeed);
    // Turns on the spot add no length, so the limit below would never stop them; this count does.
    stuck = self->x == beforeX && self->y == beforeY ? stuck + 1 : 0;
    // Without turning on the spot, a step that stays put would only repeat itself, so the first
    // one ends the walk.
    if (stuck > stuckLimit || (stuck > 0 && !gSettings.onSpot)) break;
  } while (path->GetLength() <= limit);
  saved.Restore();
  return false;
}
