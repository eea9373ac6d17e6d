/*
 * Builds 32-bit images from other images, locked bitmaps, flat colours and gradients, and edits
 * them in place. The From functions start with an invalid image and return it as it is when the
 * input does not fit, so callers test valid rather than null. allocate, release and Resize keep
 * valid, the sizes and data in step. Bitmap sources are locked, copied out, unlocked and then
 * passed to applyOptions, which works on the copy.
 */
#include "engine/render/Bitmap/Graphics_Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Bitmap/TBitmap.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int64_t kMaxImageBytes = int64_t{512} << 20;

uint32_t alphaOf(uint32_t p) { return p >> 24; }

// An engine colour 0xBBGGRR as an opaque device pixel 0xFFRRGGBB.
uint32_t opaqueFromEngine(uint32_t colour) {
  // Red and blue trade places and green stays: engine red 0x0000FF becomes 0xFFFF0000.
  return 0xFF000000u | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
}

// The pixel rows of a bitmap of the given format, or false.
bool lockRows(IBitmap* bitmap, uint8_t** first, int32_t* pitch) {
  uint8_t* row = nullptr;
  if (!bitmap || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return false;
  // Row 0 is the top row; callers reach the others by adding pitch, which need not equal width *
  // 4.
  bitmap->Lock(0, &row, pitch);
  *first = row;
  return row != nullptr;
}

}  // namespace

void* CBitmap32::operator new(size_t size) { return MEM_ALLOC(size); }
void CBitmap32::operator delete(void* p) { MEM_FREE(p); }

CBitmap32::~CBitmap32() { release(); }

void CBitmap32::release() {
  MEM_FREE(data);
  data = nullptr;
  valid = 0;
  width = height = byteSize = 0;
}

// The old pixels go first, so a refusal leaves an empty image. On success the memory is uncleared,
// and the caller has to write each pixel.
bool CBitmap32::allocate(int32_t w, int32_t h) {
  release();
  if (w <= 0 || h <= 0 || int64_t{w} * h * 4 > kMaxImageBytes) return false;
  width = w;
  height = h;
  byteSize = w * h * 4;
  data = static_cast<uint32_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(byteSize)));
  valid = 1;
  return true;
}

// Smoothing comes after removal because it works outward from fully transparent pixels, which an
// opaque source lacks until then. smoothEdges alone has no effect.
void CBitmap32::applyOptions(bool removeBackground, bool smoothEdges) {
  if (!removeBackground) return;
  RemoveBackground();
  if (smoothEdges) SmoothEdges();
}

CBitmap32* CBitmap32::FromCopy(const CBitmap32* other) {
  auto* image = new CBitmap32;
  image->Assign(other);
  return image;
}

CBitmap32* CBitmap32::FromSubRect(const CBitmap32* other, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto* image = new CBitmap32;
  if (!other || !other->valid || x < 0 || y < 0 || w <= 0 || h <= 0) return image;
  if (int64_t{x} + w > other->width || int64_t{y} + h > other->height) return image;
  if (!image->allocate(w, h)) return image;
  for (int32_t r = 0; r < h; ++r) {
    std::memcpy(image->data + static_cast<size_t>(r) * w, other->data + static_cast<size_t>(y + r) * other->width + x,
                static_cast<size_t>(w) * 4);
  }
  return image;
}

CBitmap32* CBitmap32::FromColour(int32_t w, int32_t h, uint32_t colour) {
  auto* image = new CBitmap32;
  if (!image->allocate(std::max(w, 1), std::max(h, 1))) return image;
  std::fill(image->data, image->data + static_cast<size_t>(image->width) * image->height, opaqueFromEngine(colour));
  return image;
}

CBitmap32* CBitmap32::FromTBitmap(IBitmap* bitmap, bool removeBackground, bool smoothEdges) {
  auto* image = new CBitmap32;
  uint8_t* rows = nullptr;
  int32_t pitch = 0;
  if (!bitmap || bitmap->GetFormat() != kBitmapFormat32 || !lockRows(bitmap, &rows, &pitch)) return image;
  if (!image->allocate(bitmap->GetWidth(), bitmap->GetHeight())) return image;
  for (int32_t y = 0; y < image->height; ++y) {
    std::memcpy(image->data + static_cast<size_t>(y) * image->width, rows + static_cast<size_t>(y) * pitch,
                static_cast<size_t>(image->width) * 4);
  }
  bitmap->Unlock(nullptr);
  image->applyOptions(removeBackground, smoothEdges);
  return image;
}

CBitmap32* CBitmap32::FromIBitmapOpaque(IBitmap* bitmap, bool removeBackground, bool smoothEdges) {
  auto* image = new CBitmap32;
  uint8_t* rows = nullptr;
  int32_t pitch = 0;
  if (!bitmap) return image;
  int32_t format = bitmap->GetFormat();
  if ((format != kBitmapFormat24 && format != kBitmapFormat32) || !lockRows(bitmap, &rows, &pitch)) return image;
  if (!image->allocate(bitmap->GetWidth(), bitmap->GetHeight())) return image;
  int step = format == kBitmapFormat24 ? 3 : 4;
  for (int32_t y = 0; y < image->height; ++y) {
    const uint8_t* src = rows + static_cast<size_t>(y) * pitch;
    uint32_t* dst = image->data + static_cast<size_t>(y) * image->width;
    for (int32_t x = 0; x < image->width; ++x, src += step) {
      // The source bytes run blue, green, red, so hex 10 20 30 becomes 0xFF302010; the fourth byte
      // of a 32-bit pixel is skipped.
      dst[x] = 0xFF000000u | uint32_t{src[2]} << 16 | uint32_t{src[1]} << 8 | src[0];
    }
  }
  bitmap->Unlock(nullptr);
  image->applyOptions(removeBackground, smoothEdges);
  return image;
}

CBitmap32* CBitmap32::FromTBitmapOpaque(IBitmap* bitmap, bool removeBackground, bool smoothEdges) {
  if (!bitmap) return new CBitmap32;
  int32_t format = bitmap->GetFormat();
  if (format == kBitmapFormat24 || format == kBitmapFormat32) {
    return FromIBitmapOpaque(bitmap, removeBackground, smoothEdges);
  }
  TBitmap* copy = TBitmap_New();
  copy->Assign(bitmap);
  CBitmap32* image = copy->format == kBitmapFormat24 || copy->format == kBitmapFormat32
                         ? FromIBitmapOpaque(copy, removeBackground, smoothEdges)
                         : new CBitmap32;
  TBitmap_Free(copy);
  return image;
}

CBitmap32* CBitmap32::FromTBitmapMode(IBitmap* bitmap, bool removeBackground, bool smoothEdges, bool keepAlpha) {
  return keepAlpha ? FromTBitmap(bitmap, removeBackground, smoothEdges)
                   : FromTBitmapOpaque(bitmap, removeBackground, smoothEdges);
}

// t is the share of colour2. The single kinds use position over size, so a width of 4 gives 0,
// 0.25, 0.5, 0.75 and never quite reaches colour2. The double kinds measure from the nearer edge:
// 0, 0.5, 0.5, 0. An unknown kind is drawn as horizontal.
CBitmap32* CBitmap32::FromGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind) {
  auto* image = new CBitmap32;
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (!image->allocate(w, h)) return image;
  double g = std::min(w, h) * 0.5;
  auto at = [&](int32_t x, int32_t y) -> uint32_t& { return image->data[static_cast<size_t>(y) * w + x]; };
  auto paint = [&](int32_t x, int32_t y, double t) { at(x, y) = opaqueFromEngine(Bitmap32_MergeColour(colour1, colour2, t)); };
  if (kind == 3) {
    std::fill(image->data, image->data + static_cast<size_t>(w) * h, opaqueFromEngine(colour1));
    double cx = w / 2.0, cy = h / 2.0;
    // Ellipses are painted from the outside in, each over the last, so a pixel keeps the value of
    // the smallest one holding it. In a 4 x 4 image g is 2: the corners miss the first ellipse
    // (0.5625 + 0.5625 > 1) and stay colour1, while the middle four pixels are repainted at i = 1
    // with t = 0.5.
    for (int32_t i = 0; i < g; ++i) {
      double ax = (w - 2.0 * i) / 2, ay = (h - 2.0 * i) / 2;
      if (ax <= 0 || ay <= 0) break;
      for (int32_t y = i; y <= h - i - 1; ++y) {
        for (int32_t x = i; x <= w - i - 1; ++x) {
          double dx = (x + 0.5 - cx) / ax, dy = (y + 0.5 - cy) / ay;
          if (dx * dx + dy * dy <= 1.0) paint(x, y, i / g);
        }
      }
    }
    return image;
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      double t;
      switch (kind) {
        case 1: t = static_cast<double>(y) / h; break;
        case 2: t = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y)) / g; break;
        case 4: t = std::min(x, w - 1 - x) / (w * 0.5); break;
        case 5: t = std::min(y, h - 1 - y) / (h * 0.5); break;
        default: t = static_cast<double>(x) / w; break;
      }
      paint(x, y, t);
    }
  }
  return image;
}

void CBitmap32::Assign(const CBitmap32* other) {
  // Without this test release would free the very pixels about to be copied.
  if (other == this) return;
  release();
  if (!other || !other->valid || !allocate(other->width, other->height)) return;
  std::memcpy(data, other->data, static_cast<size_t>(byteSize));
}

// Each transparent pixel takes 0x20 of alpha from its neighbours, so an edge fades more where more
// of them touch it: 0xFF beside three drops to 0x9F.
void CBitmap32::SmoothEdges() {
  if (!valid) return;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (alphaOf(data[static_cast<size_t>(y) * width + x]) != 0) continue;
      for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
        for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
          uint32_t& p = data[static_cast<size_t>(ny) * width + nx];
          // Below 0x20 the subtraction would wrap round to a high alpha. A pixel that starts at
          // 0xFF stops at 0x1F after seven steps, so it never counts as transparent itself.
          if (alphaOf(p) >= 0x20) p -= 0x20000000u;
        }
      }
    }
  }
}

// Texture filtering can mix in the colour of transparent neighbours, so a removed background left
// in place could show as a fringe.
void Bitmap32_BleedEdgeColour(CBitmap32* image) {
  if (!image || !image->valid) return;
  int32_t w = image->width, h = image->height;
  uint32_t* d = image->data;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& p = d[static_cast<size_t>(y) * w + x];
      if (alphaOf(p) != 0) continue;
      const uint32_t* candidates[4] = {
          x > 0 ? &d[static_cast<size_t>(y) * w + x - 1] : nullptr,
          x < w - 1 ? &d[static_cast<size_t>(y) * w + x + 1] : nullptr,
          y > 0 ? &d[static_cast<size_t>(y - 1) * w + x] : nullptr,
          y < h - 1 ? &d[static_cast<size_t>(y + 1) * w + x] : nullptr,
      };
      for (const uint32_t* c : candidates) {
        if (c && alphaOf(*c) > 0) {
          // Alpha stays 0, so a filled pixel is no source for the next one and colour spreads just
          // one pixel from the edge.
          p = *c & 0xFFFFFFu;
          break;
        }
      }
    }
  }
}

void CBitmap32::RemoveBackground() {
  if (!valid) return;
  // The bottom-left pixel gives the background colour. Alpha is left out of the comparison, and
  // matching pixels are cleared wherever they lie, not just those joined to the corner.
  uint32_t background = data[static_cast<size_t>(height - 1) * width] & 0xFFFFFFu;
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    if ((data[i] & 0xFFFFFFu) == background) data[i] &= 0xFFFFFFu;
  }
  Bitmap32_BleedEdgeColour(this);
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other) {
  if (!valid || !other || !other->valid) return;
  int32_t w = std::min(width, other->width), h = std::min(height, other->height);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t s = other->data[static_cast<size_t>(y) * other->width + x];
      uint32_t level = ((s >> 16 & 0xFF) + (s >> 8 & 0xFF) + (s & 0xFF)) / 3;
      uint32_t& p = data[static_cast<size_t>(y) * width + x];
      // The lower alpha wins, so a mask can hide pixels but not bring them back: mask colour 30,
      // 60, 90 gives level 60, which turns 255 into 60 and leaves 0 alone. Pixels outside the
      // shared area keep their alpha.
      p = (p & 0xFFFFFFu) | std::min(alphaOf(p), level) << 24;
    }
  }
}

void CBitmap32::Resize(int32_t w, int32_t h) {
  if (!valid || w <= 0 || h <= 0 || (w == width && h == height)) return;
  if (int64_t{w} * h * 4 > kMaxImageBytes) return;
  auto* resized = static_cast<uint32_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(w) * h * 4));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Nearest-pixel sampling, rounded down: 4 columns to 2 reads columns 0 and 2, and 2 to 4
      // reads 0, 0, 1, 1.
      int64_t sx = int64_t{x} * width / w, sy = int64_t{y} * height / h;
      resized[static_cast<size_t>(y) * w + x] = data[static_cast<size_t>(sy) * width + sx];
    }
  }
  MEM_FREE(data);
  data = resized;
  width = w;
  height = h;
  byteSize = w * h * 4;
}

SBoundingBox CBitmap32::GetBoundingBox() const {
  if (!valid || width <= 0 || height <= 0) return {0, 0, 0, 0};
  // The box starts inside out so that the first visible pixel sets all four sides. Right and
  // bottom are inclusive, and a fully transparent image returns these starting values.
  SBoundingBox box{width - 1, height - 1, 0, 0};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (alphaOf(data[static_cast<size_t>(y) * width + x]) == 0) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TBitmap* CBitmap32::ToTBitmap() const {
  if (!valid) return nullptr;
  int32_t size = 0;
  uint8_t* block = TBitmap_MakeBlock32(width, height, &size);
  // The header counts toward the limit here, so an image of exactly 512 MiB is valid but has no
  // TBitmap form.
  if (!block) return nullptr;
  TBitmap* bitmap = TBitmap_New();
  bitmap->Attach(block, size);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    uint32_t p = data[i];
    // Red and blue swap: 0xFF112233 is stored as 0xFF332211.
    bitmap->pixels[i] = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
  }
  return bitmap;
}

uint32_t* CBitmap32::GetData(int32_t* count) const {
  if (count) *count = valid ? byteSize : 0;
  return valid ? data : nullptr;
}

uint32_t Bitmap32_MergeColour(uint32_t colour1, uint32_t colour2, double amount) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    double a = colour1 >> shift & 0xFF, b = colour2 >> shift & 0xFF;
    // In the default rounding mode ties go to the even number: 10 and 20 at 0.25 give 12.5, stored
    // as 12. An amount outside 0..1 is not clamped; the mask below keeps the low byte, so 300
    // becomes 44.
    double v = std::nearbyint(a * (1 - amount) + b * amount);
    if (!(v > -1e15 && v < 1e15)) v = 0;  // an amount far outside 0..1 keeps the conversion defined
    result |= (static_cast<uint32_t>(static_cast<int64_t>(v)) & 0xFFu) << shift;
  }
  return result;
}
