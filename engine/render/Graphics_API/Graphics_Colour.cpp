/*
 * Converts colours between the script order (red in the low byte) and the device order (red below
 * the alpha), mixes them, turns them into hue, saturation and value bytes and back, and holds the
 * draw colour, draw alpha and circle table. The GR_Colour_ functions depend on their arguments
 * alone; the GR_Draw_ functions share one state, built at first use. That state keeps the colour
 * ready for vertices, with the alpha in its top byte, so the colour and the alpha can be set in
 * either order.
 */
#include "engine/render/Graphics_API/Graphics_Colour.h"

#include <cmath>

namespace {

constexpr int kMaxCirclePrecision = 64;

struct SDrawState {
  uint32_t colour = 0xFF000000u;
  uint8_t alpha = 255;
  int precision = 24;
  // Entry precision repeats the angle of entry 0 up to float rounding, so a circle can be walked
  // from i to i + 1 without wrapping the index. At precision 64 the last index written is 64,
  // inside the 66 entries.
  float cosine[kMaxCirclePrecision + 2] = {};
  float sine[kMaxCirclePrecision + 2] = {};
};

void fillCircleTable(SDrawState& s, int precision);

SDrawState& drawState() {
  static SDrawState state = [] {
    SDrawState s;
    fillCircleTable(s, s.precision);
    return s;
  }();
  return state;
}

// Needs a precision from 1 to 65, because it divides by it and writes that index; the public
// setter keeps it in 4..64. At 24 each step is 15 degrees, so entry 6 is 90 degrees. Entries above
// a smaller new precision keep their old values.
void fillCircleTable(SDrawState& s, int precision) {
  s.precision = precision;
  for (int i = 0; i <= precision; ++i) {
    float angle = static_cast<float>(i) * 2.0f * 3.1415927f / static_cast<float>(precision);
    s.cosine[i] = std::cos(angle);
    s.sine[i] = std::sin(angle);
  }
}

// round(x) (halves to even) cut to a byte; values far outside keep the conversion defined.
uint32_t roundedByte(double x) {
  double r = std::nearbyint(x);
  // Written as a negated test so that NaN also gives 0.
  if (!(r > -1e15 && r < 1e15)) return 0;
  // The result wraps and does not clamp: 256 becomes 0 and -1 becomes 255, which a t outside 0..1
  // can cause.
  return static_cast<uint32_t>(static_cast<int64_t>(r)) & 0xFFu;
}

// truncate(v), 255 above 254 and 0 when negative.
uint8_t clampedByte(float v) {
  if (!(v >= 0.0f)) return 0;
  if (v > 255.0f) return 255;
  int n = static_cast<int>(v);
  return static_cast<uint8_t>(n > 254 ? 255 : n);
}

// truncate(x * 255 + 0.5), clamped.
uint8_t channelByte(float x) { return clampedByte(x * 255.0f + 0.5f); }

uint32_t channel(uint32_t colour, int shift) { return colour >> shift & 0xFFu; }

}  // namespace

uint8_t GR_Colour_FloatToByte(float alpha) {
  if (alpha > 1.0f) return 255;
  if (!(alpha >= 0.0f)) return 0;
  return static_cast<uint8_t>(alpha * 255.0f);
}

// Example: 0x112233 with alpha 0x80 gives 0x80332211.
uint32_t GR_Colour_ToARGB(uint32_t colour, uint8_t alpha) {
  return uint32_t{alpha} << 24 | channel(colour, 0) << 16 | (colour & 0xFF00u) | channel(colour, 16);
}

uint32_t GR_Colour_WithAlpha(uint32_t colour, uint8_t alpha) { return uint32_t{alpha} << 24 | (colour & 0xFFFFFFu); }

uint32_t GR_Colour_Make(int32_t red, int32_t green, int32_t blue) {
  return (static_cast<uint32_t>(red) & 0xFFu) | (static_cast<uint32_t>(green) & 0xFFu) << 8 |
         (static_cast<uint32_t>(blue) & 0xFFu) << 16;
}

uint32_t GR_Colour_Blend(uint32_t a, uint32_t b, double t) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    result |= roundedByte(channel(b, shift) * t + channel(a, shift) * (1.0 - t)) << shift;
  }
  return result;
}

uint32_t GR_Colour_Merge(uint32_t a, uint32_t b, double t) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    result |= roundedByte(channel(a, shift) * (1.0 - t) + channel(b, shift) * t) << shift;
  }
  return result;
}

void GR_Colour_RGBToHSV(uint32_t rgb, uint8_t* hue, uint8_t* saturation, uint8_t* value) {
  float r = channel(rgb, 16) / 255.0f, g = channel(rgb, 8) / 255.0f, b = channel(rgb, 0) / 255.0f;
  float max = std::fmax(r, std::fmax(g, b)), min = std::fmin(r, std::fmin(g, b));
  float delta = max - min;
  float h = 0.0f, s = 0.0f;
  if (max != 0.0f) {
    s = delta / max;
    // A grey has delta 0, so the hue stays 0 and the divisions by delta are skipped.
    if (s != 0.0f) {
      if (r == max) h = (g - b) * 60.0f / delta;
      else if (g == max) h = (b - r) * 60.0f / delta + 120.0f;
      else h = (r - g) * 60.0f / delta + 240.0f;
      // Happens when red is largest and blue exceeds green: magenta gives -60, becomes 300 and is
      // stored as byte 213.
      if (h < 0.0f) h += 360.0f;
    }
  }
  *value = channelByte(max);
  *saturation = channelByte(s);
  *hue = clampedByte(h * 255.0f / 360.0f + 0.5f);
}

void GR_Colour_HSVToRGB(uint8_t hue, uint8_t saturation, uint8_t value, uint8_t* red, uint8_t* green,
                        uint8_t* blue) {
  float h = hue * 360.0f / 255.0f, s = saturation / 255.0f, v = value / 255.0f;
  // Hue byte 255 is 360 degrees, the same red as byte 0. Without this line it would reach the
  // default case with f = 0 and come out magenta.
  if (h == 360.0f) h = 0.0f;
  float r = v, g = v, b = v;
  if (s != 0.0f) {
    // i is the sixth of the colour circle and f the position inside it. Hue byte 85 is 120
    // degrees, so i = 2, f = 0 and t equals p: pure green at full saturation.
    int i = static_cast<int>(h / 60.0f);
    float f = h / 60.0f - i;
    float p = (1.0f - s) * v, q = (1.0f - f * s) * v, t = (1.0f - (1.0f - f) * s) * v;
    switch (i) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  *red = channelByte(r);
  *green = channelByte(g);
  *blue = channelByte(b);
}

void GR_Colour_ToHSV(uint32_t colour, uint8_t* hue, uint8_t* saturation, uint8_t* value) {
  GR_Colour_RGBToHSV(GR_Colour_FromTriple(static_cast<uint8_t>(channel(colour, 0)),
                                          static_cast<uint8_t>(channel(colour, 8)),
                                          static_cast<uint8_t>(channel(colour, 16))),
                     hue, saturation, value);
}

uint32_t GR_Colour_FromHSV(uint8_t hue, uint8_t saturation, uint8_t value) {
  uint8_t r = 0, g = 0, b = 0;
  GR_Colour_HSVToRGB(hue, saturation, value, &r, &g, &b);
  return GR_Colour_Make(r, g, b);
}

void GR_Colour_SetTriple(uint8_t* out, uint8_t first, uint8_t second, uint8_t third) {
  out[0] = first;
  out[1] = second;
  out[2] = third;
}

void GR_Colour_SetTripleBGR(uint8_t* out, uint8_t first, uint8_t second, uint8_t third) {
  out[0] = third;
  out[1] = second;
  out[2] = first;
}

uint32_t GR_Colour_FromTriple(uint8_t first, uint8_t second, uint8_t third) {
  return uint32_t{first} << 16 | uint32_t{second} << 8 | third;
}

void GR_Draw_SetColour(uint32_t colour) { drawState().colour = GR_Colour_ToARGB(colour, drawState().alpha); }

void GR_Draw_SetAlpha(float alpha) {
  if (!(alpha >= 0.0f)) alpha = 0.0f;
  if (alpha > 1.0f) alpha = 1.0f;
  SDrawState& s = drawState();
  s.alpha = static_cast<uint8_t>(alpha * 255.0f);
  s.colour = (s.colour & 0xFFFFFFu) | uint32_t{s.alpha} << 24;
}

// Undoes the exchange made when the colour was set: 0x80332211 comes back as 0x80112233.
uint32_t GR_Draw_GetColour() {
  uint32_t c = drawState().colour;
  return (c & 0xFF00FF00u) | channel(c, 16) | channel(c, 0) << 16;
}

uint32_t GR_Draw_GetColourARGB() { return drawState().colour; }
float GR_Draw_GetAlpha() { return drawState().alpha / 255.0f; }
uint8_t GR_Draw_GetAlphaByte() { return drawState().alpha; }

void GR_Draw_SetCirclePrecision(int precision) {
  if (precision < 4) precision = 4;
  if (precision > kMaxCirclePrecision) precision = kMaxCirclePrecision;
  // A multiple of 4 puts the quarter turns exactly on table entries; 30 becomes 28, whose quarter
  // is entry 7.
  fillCircleTable(drawState(), precision / 4 * 4);
}

void GR_Draw_InitCircleTable() { GR_Draw_SetCirclePrecision(24); }
int GR_Draw_GetCirclePrecision() { return drawState().precision; }
const float* GR_Draw_CircleCos() { return drawState().cosine; }
const float* GR_Draw_CircleSin() { return drawState().sine; }

uint32_t GR_Colour_ToARGBFloat(uint32_t colour, float alpha) {
  float a = alpha * 255.0f;
  uint32_t byte = a >= 256.0f ? 255u : a < 0.0f ? 0u : static_cast<uint32_t>(a);
  if (byte > 255) byte = 255;
  return (byte << 24) | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}
