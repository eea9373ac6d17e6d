// The fourteen particle shapes, drawn by code: white images whose alpha holds the shape, 64 x 64 pixels,
// centred on (31.5, 31.5). Soft edges come from the distance to the shape's outline.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/assets/Particle/Particle.h"

namespace {

constexpr int32_t kSize = 64;
constexpr float kCentre = 31.5f;
constexpr float kPi = 3.14159265f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// 1 inside, 0 outside, a one-pixel ramp across the edge at distance d from the outline (d < 0 inside).
float edge(float d) { return clamp01(0.5f - d); }

// A repeatable value noise in 0..1 over the plane, in cells of the given size.
float hashAt(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float noise(float x, float y, float cell, uint32_t seed) {
  float gx = x / cell, gy = y / cell;
  int32_t ix = static_cast<int32_t>(std::floor(gx)), iy = static_cast<int32_t>(std::floor(gy));
  float fx = gx - static_cast<float>(ix), fy = gy - static_cast<float>(iy);
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = hashAt(ix, iy, seed), b = hashAt(ix + 1, iy, seed), c = hashAt(ix, iy + 1, seed),
        d = hashAt(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float turbulence(float x, float y, uint32_t seed) {
  return noise(x, y, 16, seed) * 0.5f + noise(x, y, 8, seed + 1) * 0.3f + noise(x, y, 4, seed + 2) * 0.2f;
}

// Distance from p to the segment a-b.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay;
  float t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Inside test of a star with five points (outer radius 30, inner 12) by its ten edges.
float star(float x, float y) {
  float best = 1e9f;
  bool inside = false;
  float px[10], py[10];
  for (int32_t i = 0; i < 10; ++i) {
    float r = i % 2 == 0 ? 30.0f : 12.0f;
    float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
    px[i] = r * std::cos(a), py[i] = r * std::sin(a);
  }
  for (int32_t i = 0, j = 9; i < 10; j = i++) {
    best = std::min(best, segmentDistance(x, y, px[j], py[j], px[i], py[i]));
    if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) inside = !inside;
  }
  return edge(inside ? -best : best);
}

// A six-armed flake: arms with two side branches each.
float snowflake(float x, float y) {
  float best = 1e9f;
  for (int32_t arm = 0; arm < 6; ++arm) {
    float a = static_cast<float>(arm) * kPi / 3, c = std::cos(a), s = std::sin(a);
    best = std::min(best, segmentDistance(x, y, 0, 0, 29 * c, 29 * s));
    for (float along : {12.0f, 20.0f}) {
      float bx = along * c, by = along * s, len = 30.0f - along;
      for (float side : {-1.0f, 1.0f}) {
        float b = a + side * kPi / 4;
        best =
            std::min(best, segmentDistance(x, y, bx, by, bx + len * 0.6f * std::cos(b), by + len * 0.6f * std::sin(b)));
      }
    }
  }
  return edge(best - 1.5f);
}

float shapeAlpha(int32_t shape, float x, float y) {
  float r = std::hypot(x, y);
  switch (shape) {
    case 0:  // pixel: a small dot
      return edge(std::max(std::fabs(x), std::fabs(y)) - 1.0f);
    case 1:  // disk
      return edge(r - 30.0f);
    case 2:  // square
      return 1.0f;
    case 3:  // line: a horizontal bar fading towards its ends
      return edge(std::fabs(y) - 2.0f) * clamp01((31.5f - std::fabs(x)) / 8.0f);
    case 4:
      return star(x, y);
    case 5:  // circle: an outline
      return edge(std::fabs(r - 28.0f) - 1.5f);
    case 6: {  // ring: a soft band
      float d = (r - 24.0f) / 5.0f;
      return std::exp(-d * d);
    }
    case 7:  // sphere: alpha falling from the centre
      return clamp01(1.0f - r / 31.0f);
    case 8: {  // flare: a bright core with a wide glow
      float core = std::exp(-r * r / 18.0f), glow = clamp01(1.0f - r / 31.0f);
      return clamp01(core + glow * glow * 0.6f);
    }
    case 9: {  // spark: four thin rays
      float rays = std::max(std::exp(-x * x / 2.0f), std::exp(-y * y / 2.0f));
      return clamp01(rays * clamp01(1.0f - r / 31.0f) + std::exp(-r * r / 8.0f));
    }
    case 10: {  // explosion: a ragged blob
      float n = turbulence(x + 32, y + 32, 11);
      return clamp01((1.0f - r / 30.0f) * 1.6f * (0.4f + n));
    }
    case 11: {  // cloud: a soft lumpy patch
      float n = turbulence(x + 32, y + 32, 23);
      float fall = clamp01(1.0f - r / 31.0f);
      return clamp01(fall * fall * (0.3f + 1.2f * n));
    }
    case 12: {  // smoke: a faint swirl
      float n = turbulence(x + 32, y + 32, 37);
      float fall = clamp01(1.0f - r / 31.0f);
      return clamp01(fall * (0.2f + 0.8f * n) * 0.8f);
    }
    case 13:
      return snowflake(x, y);
    default:
      return 0.0f;
  }
}

}  // namespace

bool Particle_DrawShapeImage(int32_t shape, uint32_t* pixels) {
  if (shape < 0 || shape >= PARTICLE_SHAPE_COUNT || !pixels) return false;
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      float a = shapeAlpha(shape, static_cast<float>(x) - kCentre, static_cast<float>(y) - kCentre);
      uint32_t alpha = static_cast<uint32_t>(std::lround(clamp01(a) * 255.0f));
      pixels[y * kSize + x] = alpha << 24 | 0xFFFFFFu;
    }
  return true;
}
