// Motion of an instance: direction, speed and their horizontal and vertical parts kept in step,
// friction and gravity, and following a path.
#include <cmath>

#include "engine/world/Object/Instance.h"
#include "engine/world/Path/Path.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// Direction to speed uses pi as a float, as the fields are single precision.
constexpr double kFloatPi = static_cast<double>(3.1415927f);
constexpr double kSnap = 0.0001;

// The nearest integer when v lies within 0.0001 of it, else v.
double snapToInteger(double v) {
  double n = std::nearbyint(v);
  return std::fabs(v - n) < kSnap ? n : v;
}

// d taken into [0, 360): negative values gain turns, values above 360 lose them, 360 becomes 0.
double wrapDegrees(double d) {
  if (!std::isfinite(d)) return 0.0;
  // Large values are brought near the range first: repeated steps of 360 would never end on them.
  if (std::fabs(d) > 1e6) d = std::fmod(d, 360.0);
  while (d < 0.0) d += 360.0;
  while (d > 360.0) d -= 360.0;
  return std::fmod(d, 360.0);
}

// The path's displacement (dx, dy) rotated by the orientation and scaled, as the instance sees it.
void orientOffset(const CInstance* instance, double dx, double dy, double* ox, double* oy) {
  double o = instance->Track().path_orientation * kDegToRad;
  double c = std::cos(o), s = std::sin(o);
  *ox = (c * dx + s * dy) * instance->Track().path_scale;
  *oy = (c * dy - s * dx) * instance->Track().path_scale;
}

}  // namespace

void CInstance::SetDirection(float d) {
  direction = static_cast<float>(wrapDegrees(d));
  ComputeHVSpeed();
}

void CInstance::SetSpeed(float s) {
  if (s == speed) return;
  speed = s;
  ComputeHVSpeed();
}

void CInstance::SetHSpeed(float h) {
  if (h == hspeed) return;
  hspeed = h;
  ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float v) {
  if (v == vspeed) return;
  vspeed = v;
  ComputeDirectionSpeed();
}

void CInstance::AddMotion(float dir, float s) {
  float r = static_cast<float>(dir * kFloatPi / 180.0);
  hspeed = static_cast<float>(hspeed + std::cos(static_cast<double>(r)) * s);
  vspeed = static_cast<float>(vspeed - std::sin(static_cast<double>(r)) * s);
  ComputeDirectionSpeed();
}

void CInstance::ApplyFrictionGravity() {
  if (friction != 0.0f) {
    double s = speed > 0.0f ? static_cast<double>(speed) - friction : static_cast<double>(speed) + friction;
    if ((speed > 0.0f && s < 0.0) || (speed < 0.0f && s > 0.0)) {
      speed = 0.0f;
      ComputeHVSpeed();
    } else if (speed != 0.0f && static_cast<float>(s) != speed) {
      speed = static_cast<float>(s);
      ComputeHVSpeed();
    }
  }
  if (gravity != 0.0f) AddMotion(gravity_direction, gravity);
}

void CInstance::ComputeHVSpeed() {
  double r = direction * kFloatPi / 180.0;
  hspeed = static_cast<float>(snapToInteger(speed * std::cos(r)));
  vspeed = static_cast<float>(snapToInteger(-speed * std::sin(r)));
  MarkBoxDirty();
}

void CInstance::ComputeDirectionSpeed() {
  double d;
  if (hspeed != 0.0f) {
    double a = std::atan2(static_cast<double>(vspeed), static_cast<double>(hspeed)) / kDegToRad;
    d = a <= 0.0 ? -a : 360.0 - a;
  } else {
    d = vspeed > 0.0f ? 270.0 : vspeed < 0.0f ? 90.0 : 0.0;
  }
  direction = static_cast<float>(std::fmod(snapToInteger(d), 360.0));
  double h = hspeed, v = vspeed;
  speed = static_cast<float>(snapToInteger(std::sqrt(h * h + v * v)));
  MarkBoxDirty();
}

void CInstance::StartPath(int32_t path, float newSpeed, float scale, float orientation, bool relative,
                          int32_t endAction) {
  path_index = path;
  if (path < 0) return;
  CPath* p = Path_Get(path);
  if (!p || !(p->GetLength() > 0.0f)) {
    path_index = -1;
    return;
  }
  SInstanceTrack& t = EditTrack();
  t.path_speed = newSpeed;
  t.path_position = t.path_positionprevious = newSpeed >= 0.0f ? 0.0f : 1.0f;
  t.path_scale = scale;
  if (scale >= 0.0f) {
    t.path_orientation = orientation;
    t.path_endaction = endAction;
  }
  if (relative) {
    t.pathStartX = x;
    t.pathStartY = y;
    return;
  }
  // An absolute path is drawn from its own first point, wherever the instance starts on it.
  PathPosition at = p->GetPosition(t.path_position);
  SetPosition(at.x, at.y);
  PathPosition first = p->GetPosition(0.0f);
  t.pathStartX = first.x;
  t.pathStartY = first.y;
}

bool CInstance::UpdatePath() {
  if (path_index < 0) return false;
  CPath* p = Path_Get(path_index);
  if (!p || !(p->GetLength() > 0.0f)) return false;
  SInstanceTrack& t = EditTrack();
  double length = p->GetLength();
  double factor = p->GetPosition(t.path_position).speed;
  // A zero scale would divide by zero: the instance then stays where it is on the path.
  if (t.path_scale != 0.0f) {
    double step = t.path_speed * (factor / (static_cast<double>(t.path_scale) * 100.0)) / length;
    if (std::isfinite(step)) t.path_position = static_cast<float>(t.path_position + step);
  }
  bool reached = false;
  double pos = t.path_position;
  if (pos >= 1.0 || pos <= 0.0) {
    reached = t.path_speed != 0.0f;
    // Past the end when at or beyond 1, past the start otherwise.
    bool forward = pos >= 1.0;
    switch (t.path_endaction) {
      case PATH_END_RESTART:
        pos = forward ? pos - 1.0 : pos + 1.0;
        break;
      case PATH_END_CONTINUE: {
        PathPosition a = p->GetPosition(0.0f), b = p->GetPosition(1.0f);
        double dx, dy;
        orientOffset(this, static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y, &dx, &dy);
        if (forward) {
          t.pathStartX = static_cast<float>(t.pathStartX + dx);
          t.pathStartY = static_cast<float>(t.pathStartY + dy);
          pos -= 1.0;
        } else {
          t.pathStartX = static_cast<float>(t.pathStartX - dx);
          t.pathStartY = static_cast<float>(t.pathStartY - dy);
          pos += 1.0;
        }
        break;
      }
      case PATH_END_REVERSE:
        if (forward) {
          pos = 2.0 - pos;
          t.path_speed = -std::fabs(t.path_speed);
        } else {
          pos = -pos;
          t.path_speed = std::fabs(t.path_speed);
        }
        break;
      default:
        if (t.path_speed != 0.0f) {
          pos = 1.0;
          path_index = -1;
        }
        break;
    }
    t.path_position = static_cast<float>(pos);
  }
  PathPosition here = p->GetPosition(t.path_position), first = p->GetPosition(0.0f);
  double dx, dy;
  orientOffset(this, static_cast<double>(here.x) - first.x, static_cast<double>(here.y) - first.y, &dx, &dy);
  float tx = static_cast<float>(t.pathStartX + dx);
  float ty = static_cast<float>(t.pathStartY + dy);
  SetHSpeed(tx - x);
  SetVSpeed(ty - y);
  if (speed != 0.0f) {
    speed = 0.0f;
    ComputeHVSpeed();
  }
  SetPosition(tx, ty);
  return reached;
}
