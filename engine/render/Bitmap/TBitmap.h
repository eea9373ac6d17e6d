// Platform bitmaps: the bitmap interface the asset code handles pixels through (IBitmap, implemented by
// TBitmap) and the loader that cuts frames from one decoded image (IBitmapLoader, BitmapLoader).
//
// A TBitmap's block is a 52-byte header (a BMP file header without its "BM" signature, then a 40-byte
// BMP information header) followed at once by the pixel rows, top row first. The header's offset field
// holds 52. Rows are `pitch` bytes apart; a 32-bit row holds pixels 0xAARRGGBB unless its maker says
// otherwise (CBitmap32::ToTBitmap writes R, G, B, A bytes, the order the PNG writer takes).
#pragma once
#include <cstddef>
#include <cstdint>

class CStream;

inline constexpr int32_t kBitmapHeaderSize = 52;

// Pixel formats: 1 = 1 bit, 2 = 4 bits, 3 = 8 bits, 4 = 15 bits, 5 = 16 bits, 6 = 24 bits, 7 = 32 bits.
enum : int32_t {
  kBitmapFormat1 = 1,
  kBitmapFormat4 = 2,
  kBitmapFormat8 = 3,
  kBitmapFormat15 = 4,
  kBitmapFormat16 = 5,
  kBitmapFormat24 = 6,
  kBitmapFormat32 = 7,
};

class IBitmap {
 public:
  virtual ~IBitmap() = default;
  virtual void LoadFromStream(CStream* stream) = 0;
  virtual void SetWidth(int32_t width) = 0;
  virtual int32_t GetWidth() = 0;
  virtual void SetHeight(int32_t height) = 0;
  virtual int32_t GetHeight() = 0;
  virtual void SetFormat(int32_t format) = 0;
  virtual int32_t GetFormat() = 0;
  virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) = 0;
  virtual void Unlock(void* token) = 0;
  virtual void Assign(IBitmap* other) = 0;
  virtual void Clear() = 0;
  virtual void* GetBits() = 0;
  virtual void Attach(uint8_t* block, int32_t size) = 0;
};

struct TBitmap : public IBitmap {
 public:
  TBitmap() = default;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  ~TBitmap() override;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // Reads a BMP file: nothing happens for an empty stream or one not starting with "BM". Rows are
  // turned top-down and keep the file's 4-byte padding; 8-bit images become 32-bit through the palette.
  // Malformed files (sizes, offsets or palettes outside the data) leave the bitmap empty.
  void LoadFromStream(CStream* stream) override;
  void SetWidth(int32_t width) override;
  int32_t GetWidth() override { return width; }
  void SetHeight(int32_t height) override;
  int32_t GetHeight() override { return height; }
  void SetFormat(int32_t format) override;
  int32_t GetFormat() override { return format; }
  // The pixels; allocates a zeroed block of pitch x height + 52 bytes on first use. Null when the size
  // cannot be held (over 512 MiB).
  uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) override;
  void Unlock(void*) override {}
  void Assign(IBitmap* other) override;
  void Clear() override;
  void* GetBits() override { return handle; }
  // Takes ownership of a tracked block the runner built (52-byte header, 32-bit pixels).
  void Attach(uint8_t* block, int32_t size) override;

  uint8_t* block = nullptr;
  void* handle = nullptr;
  uint32_t* pixels = nullptr;  // the first row inside block (always at block + 52)
  int32_t blockSize = 0;
  int32_t format = kBitmapFormat32;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  int32_t changeCount = -1;

 private:
  void recomputePitch();
};

class IBitmapLoader {
 public:
  virtual ~IBitmapLoader() = default;
  virtual bool IsMultiFrame() = 0;
  virtual int32_t GetFrameCount() = 0;
  virtual IBitmap* CreateFrame(int32_t index) = 0;
};

class BitmapLoader : public IBitmapLoader {
 public:
  BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height);
  BitmapLoader(const BitmapLoader&) = delete;
  BitmapLoader& operator=(const BitmapLoader&) = delete;
  ~BitmapLoader() override;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  bool IsMultiFrame() override { return false; }
  int32_t GetFrameCount() override { return frameCount; }
  // A new TBitmap holding a copy of the image; null past the frame count.
  IBitmap* CreateFrame(int32_t index) override;

  uint8_t* block = nullptr;
  int32_t blockSize = 0;
  int32_t frameCount = 0;
};

// An empty 32-bit bitmap of size 0 x 0.
TBitmap* TBitmap_New();
// A loader over a copy of the pixel block (0xAARRGGBB); without pixels it has no frames.
BitmapLoader* BitmapLoader_New(const uint32_t* pixels, int32_t width, int32_t height);

// A new 32-bit bitmap filled with one pixel value; sizes below 1 become 1. Null when the block would
// pass 512 MiB.
TBitmap* TBitmap_Create(int32_t width, int32_t height, uint32_t fill);
// Deletes a bitmap; null is ignored.
void TBitmap_Free(TBitmap* bitmap);
// A new tracked block for `width` x `height` 32-bit pixels with its 52-byte header filled in, or null
// when it would pass 512 MiB; *size gets the block's byte count.
uint8_t* TBitmap_MakeBlock32(int32_t width, int32_t height, int32_t* size);
