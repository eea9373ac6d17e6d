// JPEG decoding over libjpeg (6b interface) and GIF decoding over giflib 5, from memory, into 0xAARRGGBB
// pixels.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <gif_lib.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "engine/render/Graphics_API/Image_Decode.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr int64_t kMaxPixelBytes = int64_t{512} << 20;

// libjpeg's error manager, returning to the decoder instead of ending the process.
struct SJpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<SJpegError*>(info->err)->jump, 1); }
void jpegOutputMessage(j_common_ptr) {}

const JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};

void JPEG_InitSource(j_decompress_ptr) {}

// The whole data is the buffer; running out feeds an end-of-image marker so a truncated file ends.
boolean JPEG_FillInputBuffer(j_decompress_ptr info) {
  info->src->next_input_byte = kFakeEnd;
  info->src->bytes_in_buffer = 2;
  return TRUE;
}

void JPEG_SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  size_t n = static_cast<size_t>(count);
  if (n > info->src->bytes_in_buffer) n = info->src->bytes_in_buffer;
  info->src->next_input_byte += n;
  info->src->bytes_in_buffer -= n;
}

void JPEG_TermSource(j_decompress_ptr) {}

// Adobe CMYK is stored inverted: 255 is no ink, so each channel is its value times K.
uint32_t cmykPixel(const JSAMPLE* p) {
  uint32_t k = p[3];
  uint32_t r = (p[0] * k + 127) / 255, g = (p[1] * k + 127) / 255, b = (p[2] * k + 127) / 255;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// Decodes into a new block; false on any error. Only plain data lives across the longjmp.
bool decodeJpeg(jpeg_decompress_struct* info, uint32_t* volatile* out, JSAMPLE* volatile* row, int32_t* width,
                int32_t* height) {
  int rc;
  do {
    rc = jpeg_read_header(info, TRUE);
  } while (rc == JPEG_HEADER_TABLES_ONLY);
  if (rc != JPEG_HEADER_OK) return false;
  bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  if (info->image_width > kImageMaxSide || info->image_height > kImageMaxSide) return false;
  if (!jpeg_start_decompress(info)) return false;
  int32_t w = static_cast<int32_t>(info->output_width), h = static_cast<int32_t>(info->output_height);
  int components = info->output_components;
  if (w <= 0 || h <= 0 || int64_t{w} * h * 4 > kMaxPixelBytes || components != (cmyk ? 4 : 3)) return false;
  *row = static_cast<JSAMPLE*>(MEM_ALLOC(static_cast<size_t>(w) * components));
  *out = static_cast<uint32_t*>(MEM_ALLOC(static_cast<size_t>(w) * h * 4));
  while (info->output_scanline < info->output_height) {
    int32_t y = static_cast<int32_t>(info->output_scanline);
    JSAMPROW rows[1] = {*row};
    if (jpeg_read_scanlines(info, rows, 1) != 1) return false;
    uint32_t* dst = *out + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      const JSAMPLE* p = *row + x * components;
      dst[x] = cmyk ? cmykPixel(p) : 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  jpeg_finish_decompress(info);
  *width = w;
  *height = h;
  return true;
}

// The memory block giflib reads from.
struct SGifSource {
  const uint8_t* data;
  size_t size;
  size_t position;
};

int GIF_ReadCallback(GifFileType* gif, GifByteType* bytes, int count) {
  auto* s = static_cast<SGifSource*>(gif->UserData);
  if (count <= 0) return 0;
  size_t n = static_cast<size_t>(count);
  if (n > s->size - s->position) n = s->size - s->position;
  std::memcpy(bytes, s->data + s->position, n);
  s->position += n;
  return static_cast<int>(n);
}

// The transparent index a graphics-control extension's first block names, or -1 when it names none.
int transparentIndex(const GifByteType* block) {
  if (!block || block[0] != 4 || !(block[1] & 1)) return -1;
  return block[4];
}

// Reads the rest of an extension's blocks; false when the file ends inside them.
bool skipExtension(GifFileType* gif, GifByteType* block) {
  while (block) {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

// Reads the first frame's indexes straight into rows, de-interlacing as it goes. The frame must cover
// the whole screen, which is checked before anything the size of the frame is allocated: only the first
// frame is read, so later frames cost nothing, however large they claim to be.
uint8_t* gifFirstFrame(GifFileType* gif, int* transparent) {
  *transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return nullptr;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return nullptr;
      if (code == GRAPHICS_EXT_FUNC_CODE && *transparent < 0) *transparent = transparentIndex(block);
      if (!skipExtension(gif, block)) return nullptr;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return nullptr;  // the file ends before any frame
    if (DGifGetImageDesc(gif) != GIF_OK) return nullptr;
    const GifImageDesc& d = gif->Image;
    int32_t w = gif->SWidth, h = gif->SHeight;
    if (d.Left != 0 || d.Top != 0 || d.Width != w || d.Height != h || w <= 0 || h <= 0) return nullptr;
    if (int64_t{w} * h * 4 > kMaxPixelBytes) return nullptr;
    auto* raster = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(w) * h));
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      int first = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
      for (int y = first; y < h; y += step) {
        if (DGifGetLine(gif, raster + static_cast<size_t>(y) * w, w) != GIF_OK) {
          MEM_FREE(raster);
          return nullptr;
        }
      }
    }
    return raster;
  }
}

uint32_t* gifPixels(GifFileType* gif, int32_t* width, int32_t* height) {
  const ColorMapObject* map = gif->SColorMap;
  if (!map) return nullptr;
  int transparent = -1;
  uint8_t* raster = gifFirstFrame(gif, &transparent);
  if (!raster) return nullptr;
  int32_t w = gif->SWidth, h = gif->SHeight;
  auto* pixels = static_cast<uint32_t*>(MEM_ALLOC(static_cast<size_t>(w) * h * 4));
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
    int index = raster[i];
    if (index >= map->ColorCount) {
      pixels[i] = 0xFF000000u;  // a code past the map's end reads as opaque black
      continue;
    }
    const GifColorType& c = map->Colors[index];
    uint32_t alpha = index == transparent ? 0u : 0xFF000000u;
    pixels[i] = alpha | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
  }
  MEM_FREE(raster);
  *width = w;
  *height = h;
  return pixels;
}

}  // namespace

uint32_t* JPEG_Decode(const uint8_t* data, size_t byteCount, int32_t* width, int32_t* height) {
  if (!data || byteCount == 0) return nullptr;
  jpeg_decompress_struct info;
  SJpegError error;
  jpeg_source_mgr source;
  uint32_t* volatile pixels = nullptr;
  JSAMPLE* volatile row = nullptr;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegErrorExit;
  error.manager.output_message = jpegOutputMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    MEM_FREE(row);
    MEM_FREE(pixels);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  source.next_input_byte = data;
  source.bytes_in_buffer = byteCount;
  source.init_source = JPEG_InitSource;
  source.fill_input_buffer = JPEG_FillInputBuffer;
  source.skip_input_data = JPEG_SkipInputData;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = JPEG_TermSource;
  info.src = &source;
  int32_t w = 0, h = 0;
  bool ok = decodeJpeg(&info, &pixels, &row, &w, &h);
  jpeg_destroy_decompress(&info);
  MEM_FREE(row);
  if (!ok) {
    MEM_FREE(pixels);
    return nullptr;
  }
  *width = w;
  *height = h;
  return pixels;
}

uint32_t* GIF_Decode(const uint8_t* data, size_t byteCount, int32_t* width, int32_t* height) {
  if (!data || byteCount == 0) return nullptr;
  SGifSource source{data, byteCount, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, GIF_ReadCallback, &error);
  if (!gif) return nullptr;
  uint32_t* pixels = nullptr;
  if (gif->SWidth <= kImageMaxSide && gif->SHeight <= kImageMaxSide) {
    pixels = gifPixels(gif, width, height);
  }
  DGifCloseFile(gif, &error);
  return pixels;
}
