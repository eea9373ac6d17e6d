// CBitmap32: the engine's own 32-bit image (pixels 0xAARRGGBB, rows top to bottom), kept per sprite
// and background frame and turned into textures by the texture table. An invalid image has no pixels,
// and every operation on it does nothing (or gives null, or a zeroed box).
#pragma once
#include <cstddef>
#include <cstdint>

class IBitmap;
struct TBitmap;

struct SBoundingBox {
  int32_t left, top, right, bottom;
};

class CBitmap32 {
 public:
  CBitmap32() = default;
  CBitmap32(const CBitmap32&) = delete;
  CBitmap32& operator=(const CBitmap32&) = delete;
  virtual ~CBitmap32();
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // Constructors: each gives a new image, invalid when its source does not fit.
  static CBitmap32* FromCopy(const CBitmap32* other);
  // The w x h pixels at (x, y); invalid unless the rectangle lies inside the other image.
  static CBitmap32* FromSubRect(const CBitmap32* other, int32_t x, int32_t y, int32_t w, int32_t h);
  // At least 1 x 1, every pixel the engine colour (0xBBGGRR) made opaque 0xAARRGGBB.
  static CBitmap32* FromColour(int32_t w, int32_t h, uint32_t colour);
  // From a 32-bit bitmap with its alpha; other formats give an invalid image.
  static CBitmap32* FromTBitmap(IBitmap* bitmap, bool removeBackground, bool smoothEdges);
  // From a 24- or 32-bit bitmap, every pixel opaque.
  static CBitmap32* FromIBitmapOpaque(IBitmap* bitmap, bool removeBackground, bool smoothEdges);
  // As FromIBitmapOpaque; other formats are first copied into a new TBitmap.
  static CBitmap32* FromTBitmapOpaque(IBitmap* bitmap, bool removeBackground, bool smoothEdges);
  static CBitmap32* FromTBitmapMode(IBitmap* bitmap, bool removeBackground, bool smoothEdges, bool keepAlpha);
  // An opaque w x h gradient (at least 1 x 1) of the engine colours: kind 0 horizontal, 1 vertical,
  // 2 rectangle, 3 ellipse, 4 double horizontal, 5 double vertical.
  static CBitmap32* FromGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind);

  void Assign(const CBitmap32* other);
  void SmoothEdges();
  void RemoveBackground();
  void SetAlphaFromBitmap(const CBitmap32* other);
  void Resize(int32_t w, int32_t h);
  SBoundingBox GetBoundingBox() const;
  // A new 32-bit TBitmap whose pixel bytes are red, green, blue, alpha; null for an invalid image.
  TBitmap* ToTBitmap() const;
  int32_t GetWidth() const { return valid ? width : 0; }
  int32_t GetHeight() const { return valid ? height : 0; }
  // The pixels and their byte count (null and 0 for an invalid image).
  uint32_t* GetData(int32_t* byteCount) const;

  uint8_t valid = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t byteSize = 0;
  uint32_t* data = nullptr;

 private:
  // Becomes a valid w x h image of uncleared pixels; false (invalid) when it would pass 512 MiB.
  bool allocate(int32_t w, int32_t h);
  void release();
  void applyOptions(bool removeBackground, bool smoothEdges);
};

// Every transparent pixel takes the colour of its first opaque neighbour (left, right, above, below).
void Bitmap32_BleedEdgeColour(CBitmap32* image);
// Each of the three low bytes becomes round(byte1 (1 - amount) + byte2 amount); the top byte is 0.
uint32_t Bitmap32_MergeColour(uint32_t colour1, uint32_t colour2, double amount);
