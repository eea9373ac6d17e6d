// Textures of vector sprites: gradient fills become a 256 x 1 (linear) or 64 x 64 (radial) ramp, bitmap
// items are decoded from JPEG, PNG, GIF, palette or raw pixel data.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Image_Decode.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/core/Files/Stream.h"
#include "engine/assets/Vector/Vector_Blob.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Turns the fills and bitmap items of a vector sprite into textures, by way of a buffer of
// 0xAARRGGBB pixels. Gradients are sampled from their colour stops, while bitmaps go through the
// decoder their format selects. Both paths end in GR_Texture_CreateFromPixels and keep the handle
// in the fill or item, where a negative value means no texture. A bitmap's source data is released
// once decoding has been tried, so an item can be converted only once.
uint32_t blendChannel(uint32_t a, uint32_t b, int32_t t, int shift) {
  uint32_t ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
  // The weights t and 256 - t add up to 256, so t = 0 and t = 256 give exactly a and b. Each
  // product is rounded down on its own: 255 blended with 255 at t = 128 gives 127 + 127 = 254.
  uint32_t v = ((cb * static_cast<uint32_t>(t)) >> 8) + ((ca * static_cast<uint32_t>(256 - t)) >> 8);
  return (v > 255 ? 255 : v) << shift;
}

// Bytes R, G, B, A to 0xAARRGGBB.
uint32_t fromRGBA(const uint8_t* p) {
  // The casts come before the shifts because a byte would otherwise be promoted to int, and an
  // alpha of 128 or more would be shifted into the sign bit.
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
         p[2];
}

// A tracked pixel block from the JPEG or GIF decoder.
struct Decoded {
  uint32_t* p = nullptr;
  ~Decoded() {
    if (p) MEM_FREE(p);
  }
};

// A JPEG whose shared tables come first: the tables' end marker and the image's start marker are dropped
// so that the decoder sees one stream.
std::vector<uint8_t> joinJpeg(const std::vector<uint8_t>& tables, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> out(tables);
  size_t from = 0;
  if (out.size() >= 2 && out[out.size() - 2] == 0xFF && out.back() == 0xD9) out.resize(out.size() - 2);
  // The image's start marker goes only when table bytes remain in front of it; otherwise the
  // stream would lose its only one.
  if (!out.empty() && image.size() >= 2 && image[0] == 0xFF && image[1] == 0xD8) from = 2;
  out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(from), image.end());
  return out;
}

bool inflateAlpha(const std::vector<uint8_t>& packed, size_t count, std::vector<uint8_t>& alpha) {
  if (packed.empty() || packed.size() > INT32_MAX) return false;
  CStream source(static_cast<int32_t>(packed.size()));
  std::memcpy(source.GetData(), packed.data(), packed.size());
  CStream out;
  // Output shorter than one byte per pixel fails; anything beyond count is ignored.
  if (Stream_Inflate(&source, &out) != 0 || static_cast<size_t>(out.GetPosition()) < count) return false;
  alpha.assign(out.GetData(), out.GetData() + count);
  return true;
}

// Palette indices (rows padded to 4 bytes) through 4-byte R, G, B, A entries; an index past the
// palette is transparent black.
bool paletted(const SVectorItem& item, std::vector<uint32_t>& px) {
  size_t w = static_cast<size_t>(item.width), h = static_cast<size_t>(item.height);
  // Rounds the row up to a multiple of 4: a width of 5 takes 8 bytes per row.
  size_t row = (w + 3) / 4 * 4;
  if (item.data[0].size() < row * h) return false;
  size_t entries = item.data[2].size() / 4;
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      size_t i = item.data[0][y * row + x];
      px[y * w + x] = i < entries ? fromRGBA(item.data[2].data() + 4 * i) : 0;
    }
  return true;
}

bool raw(const SVectorItem& item, std::vector<uint32_t>& px) {
  if (item.data[0].size() / 4 < px.size()) return false;
  for (size_t i = 0; i < px.size(); ++i) px[i] = fromRGBA(item.data[0].data() + 4 * i);
  return true;
}

// Decodes an encoded image into px, taking its own size.
bool decoded(int format, const std::vector<uint8_t>& data, int32_t& w, int32_t& h, std::vector<uint32_t>& px) {
  if (data.empty()) return false;
  if (format == 3) {
    uint32_t* p = PNG_Load(data.data(), data.size(), &w, &h);
    if (p) px.assign(p, p + static_cast<size_t>(w) * static_cast<size_t>(h));
    // PNG_Free comes after the copy into px, and also runs when loading failed.
    PNG_Free();
    return p != nullptr;
  }
  Decoded d{format == 4 ? GIF_Decode(data.data(), data.size(), &w, &h) : JPEG_Decode(data.data(), data.size(), &w, &h)};
  if (!d.p) return false;
  px.assign(d.p, d.p + static_cast<size_t>(w) * static_cast<size_t>(h));
  return true;
}

}  // namespace

uint32_t CSprite::GradientColourAt(const SVectorFillStyle& fill, int32_t p) {
  const std::vector<SVectorStop>& s = fill.stops;
  if (s.empty()) return 0;
  p = p < 0 ? 0 : p > 255 ? 255 : p;
  if (p < s.front().ratio) return s.front().colour;
  for (size_t i = 1; i < s.size(); ++i) {
    // Stops at the first stop, from the second on, whose ratio reaches p, so p lies between s[i -
    // 1] and s[i].
    if (s[i].ratio < p) continue;
    int32_t span = s[i].ratio - s[i - 1].ratio;
    // With stops at 0 and 255, p = 128 gives 128 * 256 / 255 = 128, about half way. The span is
    // zero only when the first two stops share the ratio p; the first one's colour is then used.
    int32_t t = span == 0 ? 0 : ((p - s[i - 1].ratio) * 256) / span;
    if (t < 0) t = 0;
    if (t > 256) t = 256;
    return blendChannel(s[i - 1].colour, s[i].colour, t, 24) | blendChannel(s[i - 1].colour, s[i].colour, t, 16) |
           blendChannel(s[i - 1].colour, s[i].colour, t, 8) | blendChannel(s[i - 1].colour, s[i].colour, t, 0);
  }
  return s.back().colour;
}

void CSprite::CreateGradientTexture(SVectorFillStyle& fill) {
  if (fill.texture >= 0) return;
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  if (fill.gradientKind == 0) {
    w = 256, h = 1;
    for (int32_t i = 0; i < 256; ++i) px.push_back(GradientColourAt(fill, i));
  } else if (fill.gradientKind == 1) {
    w = h = 64;
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        // Distance from the centre at 31, 31: 31 pixels away is position 255. The corners lie
        // farther out, about 372 at 63, 63, and rely on GradientColourAt to clamp them.
        float d = std::sqrt(static_cast<float>((x - 31) * (x - 31) + (y - 31) * (y - 31)));
        px.push_back(GradientColourAt(fill, static_cast<int32_t>(d / 31.0f * 255.0f)));
      }
  } else {
    return;
  }
  fill.texture = GR_Texture_CreateFromPixels(w, h, px.data(), px.size() * 4);
}

bool CSprite::CreateBitmapFillTexture(SVectorItem& item) const {
  if (item.format < 0 || item.format > 9 || item.width <= 0 || item.height <= 0) return false;
  int32_t w = item.width, h = item.height;
  // Sized from the item's own width and height, which the palette and raw paths fill in place; the
  // encoded formats replace both the buffer and the size.
  std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
  bool ok = false;
  switch (item.format) {
    case 0:
      ok = decoded(1, vectorData && !vectorData->jpegTables.empty() ? joinJpeg(vectorData->jpegTables, item.data[0])
                                                                    : item.data[0],
                   w, h, px);
      break;
    case 1: ok = decoded(1, item.data[0], w, h, px); break;
    case 2: {
      std::vector<uint8_t> alpha;
      // The image is decoded first, because its real pixel count decides how many alpha bytes are
      // needed.
      ok = decoded(1, item.data[0], w, h, px) && inflateAlpha(item.data[1], px.size(), alpha);
      for (size_t i = 0; ok && i < px.size(); ++i) px[i] = (px[i] & 0xFFFFFFu) | static_cast<uint32_t>(alpha[i]) << 24;
      break;
    }
    case 3:
    case 4: ok = decoded(item.format, item.data[0], w, h, px); break;
    case 5:
    case 8: ok = paletted(item, px); break;
    default: ok = raw(item, px); break;
  }
  // Swapping with an empty vector gives the memory back, which clear() would not guarantee. It
  // happens on failure too.
  for (std::vector<uint8_t>& d : item.data) std::vector<uint8_t>().swap(d);
  if (!ok || w <= 0 || h <= 0) return false;
  item.width = w, item.height = h;
  item.texture = GR_Texture_CreateFromPixels(w, h, px.data(), px.size() * 4);
  return item.texture >= 0;
}
