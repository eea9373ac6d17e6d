// Writes vector blobs for tests: words, floats, colours (as bytes R, G, B, A) and padded byte blocks,
// plus helpers for the common pieces (a rectangle part, an instance).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace vectortest {

struct Blob {
  std::vector<uint8_t> bytes;

  Blob& w(int32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    bytes.insert(bytes.end(), b, b + 4);
    return *this;
  }
  Blob& f(float v) {
    int32_t i;
    std::memcpy(&i, &v, 4);
    return w(i);
  }
  // A colour given as 0xAARRGGBB, stored as the bytes R, G, B, A.
  Blob& rgba(uint32_t argb) {
    bytes.insert(bytes.end(), {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                               static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)});
    return *this;
  }
  Blob& block(const std::vector<uint8_t>& data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  Blob& pad() {
    while (bytes.size() % 4) bytes.push_back(0);
    return *this;
  }
  Blob& matrix(float a, float c, float tx, float b, float d, float ty) { return f(a).f(c).f(tx).f(b).f(d).f(ty); }
};

// A part: a w x h rectangle (twentieths of a pixel) at the origin, with the fill and line style indices,
// and when `outline` a one-pixel band along its top edge as line triangles.
inline void rectPart(Blob& b, float w, float h, int32_t fill, int32_t line, bool outline = false) {
  b.w(0).w(fill).w(line).w(4).w(0).w(2).w(outline ? 4 : 0).w(outline ? 2 : 0);
  b.f(0).f(0).f(w).f(0).f(w).f(h).f(0).f(h);
  b.w(0).w(1).w(2).w(0).w(2).w(3);
  if (outline) {
    b.f(0).f(0).f(w).f(0).f(w).f(20).f(0).f(20);
    b.w(0).w(1).w(2).w(0).w(2).w(3);
  }
}

// An instance of 25 words: the item at (x, y) pixels, with depth and clip depth; plain colour transform.
inline void instance(Blob& b, int32_t item, int32_t depth, int32_t clip, float x, float y, bool drawn = true,
                     const int32_t multiply[4] = nullptr, const int32_t add[4] = nullptr) {
  b.w(drawn ? 1 : 0).w(item).w(depth).w(clip);
  for (int k = 0; k < 4; ++k) b.w(multiply ? multiply[k] : 256);
  for (int k = 0; k < 4; ++k) b.w(add ? add[k] : 0);
  b.f(0).f(0).f(0).f(0);
  b.matrix(1, 0, x * 20, 0, 1, y * 20);
  b.w(0).w(0).w(0);
}

// The frames block header: one frame's worth of bounds (pixels) and no masks unless given.
inline void framesHeader(Blob& b, int32_t frames, float right, float bottom, int32_t masks = 0, int32_t mw = 0,
                         int32_t mh = 0) {
  b.w(0).w(frames).f(0).f(right * 20).f(0).f(bottom * 20).w(masks).w(mw).w(mh);
}

}  // namespace vectortest
