/*
 * Keeps a bitmap as one memory block, a header with the pixel rows right behind it, and fills it
 * from BMP data, raw pixels or another bitmap. The header follows the start of a BMP file without
 * its "BM", so fields sit two bytes earlier: the width is at 18 in the file and at 16 here. Lock
 * builds a block on demand, Attach takes over a ready one, and Clear frees it but keeps size and
 * format. pixels points into block, so the two must change together. BitmapLoader holds one such
 * block and copies it for each frame.
 */
#include "engine/render/Bitmap/TBitmap.h"

#include <cstring>

#include "engine/core/Files/Stream.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int64_t kMaxBlockBytes = int64_t{512} << 20;
constexpr int32_t kFileHeaderSize = 14;  // "BM", size, two reserved words, pixel offset
constexpr int32_t kInfoHeaderSize = 40;

uint32_t readU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void writeU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
void writeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

int32_t formatOfBits(int32_t bits) {
  switch (bits) {
    case 1: return kBitmapFormat1;
    case 4: return kBitmapFormat4;
    case 8: return kBitmapFormat8;
    case 15: return kBitmapFormat15;
    case 16: return kBitmapFormat16;
    case 24: return kBitmapFormat24;
    default: return kBitmapFormat32;
  }
}

int32_t bitsOfFormat(int32_t format) {
  static constexpr int32_t kBits[] = {32, 1, 4, 8, 15, 16, 24, 32};
  return format >= 1 && format <= 7 ? kBits[format] : 32;
}

// Rows are packed here: three 24-bit pixels take 9 bytes, where a BMP file pads them to 12. A
// block loaded from a file keeps the padded pitch, so width and format alone do not settle it.
int64_t pitchOf(int32_t format, int32_t width) {
  int64_t w = width;
  switch (format) {
    case kBitmapFormat1: return w / 8;
    case kBitmapFormat4: return w / 2;
    case kBitmapFormat8: return w;
    case kBitmapFormat15:
    case kBitmapFormat16: return w * 2;
    case kBitmapFormat24: return w * 3;
    default: return w * 4;
  }
}

// Fills the 52-byte header of a block the runner builds.
void fillHeader(uint8_t* block, int32_t blockSize, int32_t width, int32_t height, int32_t bits) {
  std::memset(block, 0, kBitmapHeaderSize);
  // The stored size counts the two letters the block leaves out, while the pixel offset at 8 is
  // measured from the start of the block.
  writeU32(block + 0, static_cast<uint32_t>(blockSize) + 2);
  writeU32(block + 8, kBitmapHeaderSize);
  writeU32(block + 12, kInfoHeaderSize);
  writeU32(block + 16, static_cast<uint32_t>(width));
  writeU32(block + 20, static_cast<uint32_t>(height));
  writeU16(block + 24, 1);
  writeU16(block + 26, static_cast<uint16_t>(bits));
}

uint8_t* copyBlock(const uint8_t* block, int32_t size) {
  auto* copy = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(size)));
  std::memcpy(copy, block, static_cast<size_t>(size));
  return copy;
}

}  // namespace

void* TBitmap::operator new(size_t size) { return MEM_ALLOC(size); }
void TBitmap::operator delete(void* p) { MEM_FREE(p); }

TBitmap::~TBitmap() { Clear(); }

void TBitmap::recomputePitch() {
  int64_t p = pitchOf(format, width);
  // A row over the limit gets pitch 0, as its length might not fit an int32_t.
  pitch = p > kMaxBlockBytes ? 0 : static_cast<int32_t>(p);
}

void TBitmap::Clear() {
  MEM_FREE(block);
  block = nullptr;
  pixels = nullptr;
  blockSize = 0;
}

// A block laid out for other sizes would be read past its end, so a change of size or format drops it.
void TBitmap::SetWidth(int32_t w) {
  if (w != width) Clear();
  width = w < 0 ? 0 : w;
  recomputePitch();
  ++changeCount;
}

void TBitmap::SetHeight(int32_t h) {
  if (h != height) Clear();
  height = h < 0 ? 0 : h;
  recomputePitch();
  ++changeCount;
}

void TBitmap::SetFormat(int32_t f) {
  if (f != format) Clear();
  format = f;
  recomputePitch();
  ++changeCount;
}

// Returns the start of the pixels whichever row is asked for; the row's own address goes to
// rowPointer, or null for a row outside the bitmap. A missing block is built first: 2 x 2 at 32
// bits takes 8 * 2 + 52 = 68 bytes.
uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* outPitch) {
  if (!block) {
    int64_t bytes = int64_t{pitch} * height + kBitmapHeaderSize;
    if (bytes > kMaxBlockBytes) {
      if (rowPointer) *rowPointer = nullptr;
      if (outPitch) *outPitch = pitch;
      return nullptr;
    }
    blockSize = static_cast<int32_t>(bytes);
    block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(blockSize)));
    fillHeader(block, blockSize, width, height, bitsOfFormat(format));
    pixels = reinterpret_cast<uint32_t*>(block + kBitmapHeaderSize);
    ++changeCount;
  }
  auto* bytes = reinterpret_cast<uint8_t*>(pixels);
  if (rowPointer) *rowPointer = row >= 0 && row < height ? bytes + static_cast<size_t>(row) * pitch : nullptr;
  if (outPitch) *outPitch = pitch;
  return bytes;
}

// Pixels are copied only from a TBitmap that has a block. Other sources pass on just their size
// and format, and the next Lock builds the block.
void TBitmap::Assign(IBitmap* other) {
  Clear();
  if (!other) return;
  width = other->GetWidth();
  height = other->GetHeight();
  format = other->GetFormat();
  recomputePitch();
  auto* source = dynamic_cast<TBitmap*>(other);
  if (source && source->block) {
    block = copyBlock(source->block, source->blockSize);
    blockSize = source->blockSize;
    pixels = reinterpret_cast<uint32_t*>(block + kBitmapHeaderSize);
    // Size and format are read again from the copied header. A negative height, the BMP mark for
    // top-down rows, loses its sign.
    width = static_cast<int32_t>(readU32(block + 16));
    int32_t h = static_cast<int32_t>(readU32(block + 20));
    height = h < 0 ? -h : h;
    format = formatOfBits(readU16(block + 26));
    // Padded rows from a file would be misread with the packed pitch, so the source's own is kept.
    pitch = source->pitch;
  }
  ++changeCount;
}

// Owns newBlock from the call on: one too small for the size in its header is freed and the bitmap
// stays without pixels. The pixels are taken as 32-bit whatever depth the header gives.
void TBitmap::Attach(uint8_t* newBlock, int32_t size) {
  Clear();
  if (!newBlock) return;
  int32_t w = size >= kBitmapHeaderSize ? static_cast<int32_t>(readU32(newBlock + 16)) : -1;
  int32_t h = size >= kBitmapHeaderSize ? static_cast<int32_t>(readU32(newBlock + 20)) : -1;
  // Dividing first keeps the product from overflowing: 65536 x 65536 is refused because w exceeds
  // 2048, the limit / 4 / h.
  if (w < 0 || h < 0 || (h > 0 && w > kMaxBlockBytes / 4 / h) || int64_t{w} * h * 4 + kBitmapHeaderSize > size) {
    MEM_FREE(newBlock);
    return;
  }
  block = newBlock;
  blockSize = size;
  pixels = reinterpret_cast<uint32_t*>(block + kBitmapHeaderSize);
  width = w;
  height = h;
  format = kBitmapFormat32;
  pitch = w * 4;
  ++changeCount;
}

// Reads a BMP at the stream's current position without moving it. 8-bit files are expanded to 32
// bits through their palette; other depths keep their format and row padding.
void TBitmap::LoadFromStream(CStream* stream) {
  if (!stream || !stream->GetData() || stream->GetSize() <= 0) return;
  int64_t start = stream->GetPosition() < 0 ? 0 : stream->GetPosition();
  if (start >= stream->GetSize()) return;
  const uint8_t* file = stream->GetData() + start;
  int64_t length = stream->GetSize() - start;
  if (length < 2 || file[0] != 'B' || file[1] != 'M') return;
  if (length < kFileHeaderSize + kInfoHeaderSize) return;
  uint32_t pixelOffset = readU32(file + 10);
  uint32_t infoSize = readU32(file + 14);
  int32_t w = static_cast<int32_t>(readU32(file + 18));
  int32_t h = static_cast<int32_t>(readU32(file + 22));
  int32_t bits = readU16(file + 28);
  uint32_t compression = readU32(file + 30);
  // INT32_MIN is refused because negating it below would overflow.
  if (infoSize < kInfoHeaderSize || w <= 0 || h == 0 || h == INT32_MIN) return;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return;
  if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) return;
  // A positive height means the file stores its bottom row first; both branches below put the rows
  // in top-to-bottom order.
  bool bottomUp = h > 0;
  int32_t rows = bottomUp ? h : -h;
  // Rows round up to whole 4-byte words: 5 pixels at 8 bits are 40 bits, so 8 bytes.
  int64_t filePitch = ((int64_t{w} * bits + 31) / 32) * 4;
  // Divide rather than multiply: a width and height near the 32-bit limit overflow the product.
  if (filePitch > kMaxBlockBytes / rows || pixelOffset > length || filePitch * rows > length - pixelOffset) return;

  // The checks above run before Clear, so a file they reject leaves the old pixels in place.
  Clear();
  width = w;
  height = rows;
  if (bits == 8) {
    // The palette follows the information header: 4 bytes B, G, R, unused per entry.
    int64_t paletteStart = kFileHeaderSize + int64_t{infoSize};
    uint32_t used = readU32(file + 46);
    // A count of 0 stands for 256 colours. The count is then cut to the entries the file really
    // holds, and pixels with a higher index come out opaque black.
    int64_t entries = used == 0 || used > 256 ? 256 : used;
    if (paletteStart > length) entries = 0;
    else if (paletteStart + entries * 4 > length) entries = (length - paletteStart) / 4;
    if (int64_t{w} * rows * 4 > kMaxBlockBytes) return;
    block = TBitmap_MakeBlock32(w, rows, &blockSize);
    pixels = reinterpret_cast<uint32_t*>(block + kBitmapHeaderSize);
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* src = file + pixelOffset + (bottomUp ? rows - 1 - y : y) * filePitch;
      uint32_t* dst = pixels + static_cast<size_t>(y) * w;
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* e = src[x] < entries ? file + paletteStart + src[x] * 4 : nullptr;
        dst[x] = e ? 0xFF000000u | uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0] : 0xFF000000u;
      }
    }
    format = kBitmapFormat32;
    pitch = w * 4;
  } else {
    blockSize = static_cast<int32_t>(kBitmapHeaderSize + filePitch * rows);
    block = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(blockSize)));
    // The copied header needs two corrections: the pixels now follow it directly, and the height
    // is positive because the rows run top to bottom.
    std::memcpy(block, file + 2, kBitmapHeaderSize);
    writeU32(block + 8, kBitmapHeaderSize);
    writeU32(block + 20, static_cast<uint32_t>(rows));
    pixels = reinterpret_cast<uint32_t*>(block + kBitmapHeaderSize);
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* src = file + pixelOffset + (bottomUp ? rows - 1 - y : y) * filePitch;
      std::memcpy(reinterpret_cast<uint8_t*>(pixels) + y * filePitch, src, static_cast<size_t>(filePitch));
    }
    format = formatOfBits(bits);
    pitch = static_cast<int32_t>(filePitch);
  }
  ++changeCount;
}

// A zero width or height gives a block with only a header. size is written on success only, and
// the caller must free the block or hand it to Attach.
uint8_t* TBitmap_MakeBlock32(int32_t width, int32_t height, int32_t* size) {
  if (width < 0 || height < 0) return nullptr;
  if (height > 0 && width > kMaxBlockBytes / 4 / height) return nullptr;
  int64_t bytes = int64_t{width} * height * 4 + kBitmapHeaderSize;
  if (bytes > kMaxBlockBytes) return nullptr;
  auto* block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(bytes)));
  fillHeader(block, static_cast<int32_t>(bytes), width, height, 32);
  if (size) *size = static_cast<int32_t>(bytes);
  return block;
}

TBitmap* TBitmap_New() {
  auto* bitmap = new TBitmap;
  // Starting at -1 makes the first successful Attach bring the count to 0.
  bitmap->changeCount = -1;
  return bitmap;
}

TBitmap* TBitmap_Create(int32_t width, int32_t height, uint32_t fill) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  int32_t size = 0;
  uint8_t* block = TBitmap_MakeBlock32(width, height, &size);
  if (!block) return nullptr;
  TBitmap* bitmap = TBitmap_New();
  bitmap->Attach(block, size);
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // fill is stored as it is, with no swap of red and blue.
  for (size_t i = 0; i < count; ++i) bitmap->pixels[i] = fill;
  return bitmap;
}

void TBitmap_Free(TBitmap* bitmap) { delete bitmap; }

void* BitmapLoader::operator new(size_t size) { return MEM_ALLOC(size); }
void BitmapLoader::operator delete(void* p) { MEM_FREE(p); }

// pixels must hold width * height values. They are copied, so the caller's array is not needed
// afterwards.
BitmapLoader::BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height) {
  if (!pixels) return;
  block = TBitmap_MakeBlock32(width, height, &blockSize);
  if (!block) return;
  std::memcpy(block + kBitmapHeaderSize, pixels, static_cast<size_t>(blockSize - kBitmapHeaderSize));
  frameCount = 1;
}

BitmapLoader::~BitmapLoader() { MEM_FREE(block); }

IBitmap* BitmapLoader::CreateFrame(int32_t index) {
  if (index < 0 || index >= frameCount || !block) return nullptr;
  TBitmap* frame = TBitmap_New();
  // Attach takes ownership, so each frame gets its own copy and can outlive the loader.
  frame->Attach(copyBlock(block, blockSize), blockSize);
  return frame;
}

BitmapLoader* BitmapLoader_New(const uint32_t* pixels, int32_t width, int32_t height) {
  return new BitmapLoader(pixels, width, height);
}
