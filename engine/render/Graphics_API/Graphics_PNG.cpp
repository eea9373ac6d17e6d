// PNG decoding over libpng, from memory, into 0xAARRGGBB pixels.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/render/Graphics_API/Image_Decode.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Both side limits apply to one dimension at a time, while this bounds their product: 134,217,728
// pixels at 4 bytes each.
constexpr int64_t kMaxPixelBytes = int64_t{512} << 20;

// The memory block libpng reads from.
struct SPngSource {
  // Borrowed from the caller, so the block must outlive the ReadPNG call that reads it.
  const uint8_t* data;
  size_t size;
  size_t position;
};

// The one decoded image the decoder holds until PNG_Free.
struct SPngImage {
  uint32_t* pixels = nullptr;
};

// PNG_Load and PNG_Free share this one slot, so a second load ends the life of the first load's
// pixels.
SPngImage& heldImage() {
  static SPngImage image;
  return image;
}

// libpng requires its error callback not to return. The jump lands in the setjmp branch of
// ReadPNG, which frees the partial work.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

void* pngAlloc(png_structp, png_alloc_size_t size) { return MEM_ALLOC_NOCLEAR(size); }
void pngFree(png_structp, png_voidp p) { MEM_FREE(p); }

// Asks libpng for 8-bit B, G, R, A whatever the stored colour type, depth or interlacing.
void setTransforms(png_structp png, png_infop info) {
  // These describe the stored format and are read before the transforms are requested, since
  // png_read_update_info rewrites info to the output format.
  int colourType = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (depth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
    if (hasTransparency) png_set_tRNS_to_alpha(png);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
  }
  // Transparency data on grey or RGB images is not expanded here, so those take the opaque 0xFF
  // filler. Without the filler a pixel would be 3 bytes and the row check in ReadPNG would reject
  // it.
  bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 ||
                  (colourType == PNG_COLOR_TYPE_PALETTE && hasTransparency);
  if (!hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// Decodes into *out; false on any libpng error. Only plain data lives across the longjmp.
bool ReadPNG(SPngSource* source, uint32_t** out, int32_t* width, int32_t* height) {
  png_structp png =
      png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning, nullptr, pngAlloc, pngFree);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = png ? png_create_info_struct(png) : nullptr;
  if (!info || !endInfo) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  // Both are assigned after setjmp and read after a jump back, so they must be volatile for their
  // values to be defined there.
  uint32_t* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    MEM_FREE(rows);
    MEM_FREE(pixels);
    png_destroy_read_struct(&png, &info, &endInfo);
    return false;
  }
  png_set_user_limits(png, kImageMaxSide, kImageMaxSide);
  png_set_read_fn(png, source, [](png_structp p, png_bytep bytes, png_size_t length) {
    auto* s = static_cast<SPngSource*>(png_get_io_ptr(p));
    // Comparing with the remaining bytes avoids the overflow that position + length could have.
    if (length > s->size - s->position) png_error(p, "read past the end of the data");
    std::memcpy(bytes, s->data + s->position, length);
    s->position += length;
  });
  // PNG_Load has already checked the 8 signature bytes and starts the source at position 8, so
  // libpng must be told not to expect them.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  setTransforms(png, info);
  png_uint_32 w = png_get_image_width(png, info);
  png_uint_32 h = png_get_image_height(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  // Checked before allocating: pixels is addressed as w 32-bit values per row, so any padding or
  // other pixel size would misplace rows.
  if (rowBytes != size_t{w} * 4 || int64_t{w} * h * 4 > kMaxPixelBytes) png_error(png, "unexpected layout");
  pixels = static_cast<uint32_t*>(MEM_ALLOC(size_t{w} * h * 4));
  rows = static_cast<png_bytep*>(MEM_ALLOC(sizeof(png_bytep) * h));
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels + size_t{y} * w);
  png_read_image(png, rows);
  png_read_end(png, endInfo);
  png_destroy_read_struct(&png, &info, &endInfo);
  MEM_FREE(rows);
  *out = pixels;
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

}  // namespace

uint32_t* PNG_Load(const uint8_t* data, size_t byteCount, int32_t* width, int32_t* height) {
  PNG_Free();
  *width = -1;
  *height = -1;
  // The length test comes first because the signature check reads 8 bytes.
  if (!data || byteCount < 8 || png_sig_cmp(data, 0, 8) != 0) {
    DebugConsole->Output("Not a PNG\n");
    DebugConsole->Output("ReadPNG :: a PNG error occured\n");
    return nullptr;
  }
  SPngSource source{data, byteCount, 8};
  uint32_t* pixels = nullptr;
  int32_t w = -1, h = -1;
  if (!ReadPNG(&source, &pixels, &w, &h)) {
    DebugConsole->Output("ReadPNG :: a PNG error occured\n");
    return nullptr;
  }
  // The held slot keeps ownership; the caller's pointer is good until the next PNG_Load or
  // PNG_Free.
  heldImage().pixels = pixels;
  *width = w;
  *height = h;
  return pixels;
}

void PNG_Free() {
  MEM_FREE(heldImage().pixels);
  // Cleared so that a repeated call does not free the same block twice.
  heldImage().pixels = nullptr;
}
