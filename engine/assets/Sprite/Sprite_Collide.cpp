// Collision tests of placed sprite frames against each other, points, rectangles, ellipses and lines.
// Room pixels are mapped into frame pixels through the instance's origin, scale and angle (single
// precision); the precise test truncates the mapped coordinates toward zero, the others floor them.
#include <algorithm>
#include <cmath>

#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/core/Profiler/Profiler_Section.h"

namespace {

struct SMapping {
  float xscale, yscale, sinT, cosT;
  bool rotated;
  int32_t x, y, xorigin, yorigin;

  // Undoes the placement in reverse: take off the position, turn back, divide by the scale, add
  // the origin. With angle 90, unit scale, and position and origin 0, sinT is -1 and cosT about 0,
  // so room point (0, -5) maps to u = 5, v = 0.
  void map(float px, float py, float& u, float& v) const {
    float dx = px - static_cast<float>(x), dy = py - static_cast<float>(y);
    if (rotated) {
      u = (dy * sinT + dx * cosT) / xscale + static_cast<float>(xorigin);
      v = (dy * cosT - dx * sinT) / yscale + static_cast<float>(yorigin);
    } else {
      u = dx / xscale + static_cast<float>(xorigin);
      v = dy / yscale + static_cast<float>(yorigin);
    }
  }
};

// The angle comes in degrees and is negated to turn room offsets back into the unrotated frame.
// The caller decides rotated, because the tests differ on when an angle counts. The braces fill
// SMapping by position, so its field order matters.
SMapping makeMapping(const CSprite* s, int32_t x, int32_t y, float xscale, float yscale, float angle, bool rotated) {
  float t = -angle * 3.14159265358979f / 180.0f;
  return {xscale, yscale, std::sin(t), std::cos(t), rotated, x, y, s->xorigin, s->yorigin};
}

// The frame pixel under (u, v) counts: inside the frame and solid in the mask (or no masks).
bool solidAt(const CSprite* s, int32_t frame, int32_t u, int32_t v) {
  if (u < 0 || v < 0 || u >= s->width || v >= s->height) return false;
  return !s->HasMasks() || s->MaskAt(frame, u, v);
}

// A mapped coordinate truncated toward zero; -1 (outside every frame) when it is far out of range.
int32_t truncated(float u) { return u > -1e9f && u < 1e9f ? static_cast<int32_t>(u) : -1; }

// Reads the mask without asking HasMasks, so callers must have returned already when there are
// none. The limits are compared as floats before the cast, so values too large for an int32_t are
// not converted.
bool solidFloor(const CSprite* s, int32_t frame, const SMapping& m, float px, float py) {
  float u, v;
  m.map(px, py, u, v);
  float fu = std::floor(u), fv = std::floor(v);
  if (fu < 0 || fv < 0 || fu >= static_cast<float>(s->width) || fv >= static_cast<float>(s->height)) return false;
  return s->MaskAt(frame, static_cast<int32_t>(fu), static_cast<int32_t>(fv));
}

}  // namespace

bool CSprite::PreciseCollision(int32_t frameA, const SSpriteRect& boxA, int32_t xA, int32_t yA, float xscaleA,
                               float yscaleA, float angleA, const CSprite* b, int32_t frameB,
                               const SSpriteRect& boxB, int32_t xB, int32_t yB, float xscaleB, float yscaleB,
                               float angleB) const {
  ProfilerSection section(kSectionPreciseCollision);
  // Missing masks do not settle this test as they do the others: solidAt then treats the whole
  // frame as solid.
  if (!b || frameCount <= 0 || b->frameCount <= 0) return false;
  // There may be fewer masks than frames: with 8 frames and 1 mask, frame -1 becomes 7 and then 0.
  // HasMasks keeps the modulo from dividing by zero.
  if (HasMasks()) frameA = static_cast<int32_t>(static_cast<uint32_t>(WrapFrame(frameA)) % masks.size());
  if (b->HasMasks()) frameB = static_cast<int32_t>(static_cast<uint32_t>(b->WrapFrame(frameB)) % b->masks.size());
  // Edges are inclusive: boxes spanning 10 to 20 and 18 to 30 share columns 18, 19 and 20. Boxes
  // that do not meet leave a loop range empty, which gives false.
  int32_t left = std::max(boxA.left, boxB.left), right = std::min(boxA.right, boxB.right);
  int32_t top = std::max(boxA.top, boxB.top), bottom = std::min(boxA.bottom, boxB.bottom);
  bool rotated = angleA != 0 || angleB != 0;
  SMapping ma = makeMapping(this, xA, yA, xscaleA, yscaleA, angleA, rotated);
  SMapping mb = makeMapping(b, xB, yB, xscaleB, yscaleB, angleB, rotated);
  bool unit = !rotated && xscaleA == 1 && yscaleA == 1 && xscaleB == 1 && yscaleB == 1;
  for (int32_t px = left; px <= right; ++px)
    for (int32_t py = top; py <= bottom; ++py) {
      if (unit) {
        if (solidAt(this, frameA, px - xA + xorigin, py - yA + yorigin) &&
            solidAt(b, frameB, px - xB + b->xorigin, py - yB + b->yorigin))
          return true;
        continue;
      }
      float u, v;
      ma.map(static_cast<float>(px), static_cast<float>(py), u, v);
      // Truncation turns -0.4 into 0, so a point just left of or above the frame still reads its
      // first column or row. B is mapped only once A is solid.
      if (!solidAt(this, frameA, truncated(u), truncated(v))) continue;
      mb.map(static_cast<float>(px), static_cast<float>(py), u, v);
      if (solidAt(b, frameB, truncated(u), truncated(v))) return true;
    }
  return false;
}

// The box is not consulted. Without masks the answer is true whatever the point, so it means a hit
// only if the caller has already tested the box.
bool CSprite::PointCollision(int32_t frame, const SSpriteRect&, int32_t x, int32_t y, float xscale, float yscale,
                             float angle, int32_t px, int32_t py) const {
  if (!HasMasks()) return true;
  if (frameCount <= 0) return false;
  SMapping m = makeMapping(this, x, y, xscale, yscale, angle, std::fabs(angle) >= 0.0001f);
  return solidFloor(this, WrapFrame(frame), m, static_cast<float>(px), static_cast<float>(py));
}

bool CSprite::RectangleCollision(int32_t frame, const SSpriteRect& box, int32_t x, int32_t y, float xscale,
                                 float yscale, float angle, const SSpriteRect& rect) const {
  if (!HasMasks()) return true;
  if (frameCount <= 0) return false;
  int32_t f = WrapFrame(frame);
  SMapping m = makeMapping(this, x, y, xscale, yscale, angle, std::fabs(angle) >= 0.0001f);
  // The rectangle's edges may come in either order: left 30 and right 10 against a box of 15 to 40
  // scans 15 to 30.
  int32_t left = std::max(box.left, std::min(rect.left, rect.right));
  int32_t right = std::min(box.right, std::max(rect.left, rect.right));
  int32_t top = std::max(box.top, std::min(rect.top, rect.bottom));
  int32_t bottom = std::min(box.bottom, std::max(rect.top, rect.bottom));
  for (int32_t px = left; px <= right; ++px)
    for (int32_t py = top; py <= bottom; ++py)
      if (solidFloor(this, f, m, static_cast<float>(px), static_cast<float>(py))) return true;
  return false;
}

bool CSprite::EllipseCollision(int32_t frame, const SSpriteRect& box, int32_t x, int32_t y, float xscale,
                               float yscale, float angle, const SSpriteRect& rect) const {
  if (!HasMasks()) return true;
  if (frameCount <= 0) return false;
  int32_t f = WrapFrame(frame);
  SMapping m = makeMapping(this, x, y, xscale, yscale, angle, std::fabs(angle) >= 0.0001f);
  int32_t cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  double rx = (rect.right - rect.left) / 2, ry = (rect.bottom - rect.top) / 2;
  // Edges are not reordered as in RectangleCollision, so a rectangle with swapped edges scans
  // nothing and gives false.
  int32_t left = std::max(box.left, rect.left), right = std::min(box.right, rect.right);
  int32_t top = std::max(box.top, rect.top), bottom = std::min(box.bottom, rect.bottom);
  for (int32_t px = left; px <= right; ++px)
    for (int32_t py = top; py <= bottom; ++py) {
      // A zero radius cannot be a divisor, so only the centre column or row gets 0; the others get
      // 2, whose square fails the test below.
      double dx = rx != 0 ? (px - cx) / rx : (px == cx ? 0 : 2);
      double dy = ry != 0 ? (py - cy) / ry : (py == cy ? 0 : 2);
      if (dx * dx + dy * dy > 1) continue;
      if (solidFloor(this, f, m, static_cast<float>(px), static_cast<float>(py))) return true;
    }
  return false;
}

bool CSprite::LineCollision(int32_t frame, const SSpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                            float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  if (!HasMasks()) return true;
  if (frameCount <= 0) return false;
  // Straight lines and single points become a rectangle one pixel thick. This also leaves both
  // differences non-zero, so the slopes below never divide by zero.
  if (x1 == x2 || y1 == y2)
    return RectangleCollision(frame, box, x, y, xscale, yscale, angle,
                              {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
  int32_t f = WrapFrame(frame);
  SMapping m = makeMapping(this, x, y, xscale, yscale, angle, true);
  // Stepping along the longer axis moves the other coordinate by at most one pixel per step, so
  // the line has no gaps.
  if (std::abs(y2 - y1) <= std::abs(x2 - x1)) {
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    float slope = static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
    // Clipping does not shift the line, as py is measured from x1: from (0, 0) to (10, 4) with
    // box.left 4, the first sample is (4, 1.6).
    for (int32_t px = std::max(box.left, x1); px <= std::min(box.right, x2); ++px) {
      float py = static_cast<float>(y1) + static_cast<float>(px - x1) * slope;
      if (solidFloor(this, f, m, static_cast<float>(px), py)) return true;
    }
  } else {
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    float slope = static_cast<float>(x2 - x1) / static_cast<float>(y2 - y1);
    // The steep case steps in y instead: from (0, 0) to (3, 12), row 8 samples px 2.
    for (int32_t py = std::max(box.top, y1); py <= std::min(box.bottom, y2); ++py) {
      float px = static_cast<float>(x1) + static_cast<float>(py - y1) * slope;
      if (solidFloor(this, f, m, px, static_cast<float>(py))) return true;
    }
  }
  return false;
}
