/*
 * Converts between PNG bytes and RGBA pixels, copies and measures pixel rectangles, and lays
 * rectangles out on pages. The packer works on sizes alone: it returns a position for each input
 * and a size for each page, and the caller then allocates the pages and blits into them. Pixel
 * copies check no bounds, so callers must pass rectangles that fit.
 */
#include "tools/DataFile/DataFileImage.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// A horizontal strip of a page; x is the next free column, and the height is fixed by the cell
// that opened it.
struct Shelf {
  uint32_t y = 0;
  uint32_t height = 0;
  uint32_t x = 0;
};

// The used extents include padding and later decide the page's final size.
struct Page {
  std::vector<Shelf> shelves;
  uint32_t usedWidth = 0;
  uint32_t usedHeight = 0;
};

// Gives 1 for 0 and 512 for 300; n must not exceed 2^31, the largest power the type holds.
uint32_t powerOfTwoAtLeast(uint32_t n) {
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Places a w x h cell (padding included) on the page; false when it has no room for it.
bool placeOnPage(Page& page, uint32_t w, uint32_t h, uint32_t maxWidth, uint32_t maxHeight, uint32_t* x,
                 uint32_t* y) {
  // The first shelf that is high enough and has width left takes the cell, so earlier shelves are
  // filled up before a new one is opened.
  for (Shelf& s : page.shelves) {
    if (h <= s.height && s.x + w <= maxWidth) {
      *x = s.x;
      *y = s.y;
      s.x += w;
      return true;
    }
  }
  // Shelves are stacked without gaps, so the last one's lower edge is where the next begins.
  uint32_t top = page.shelves.empty() ? 0 : page.shelves.back().y + page.shelves.back().height;
  if (top + h > maxHeight || w > maxWidth) return false;
  page.shelves.push_back({top, h, w});
  *x = 0;
  *y = top;
  return true;
}

}  // namespace

bool DataFileImage_DecodePng(const uint8_t* data, size_t size, DataFileImage* out, std::string* error) {
  png_image image;
  // libpng's simplified interface requires a zeroed structure with the version set before the
  // first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    *error = std::string("not a readable PNG: ") + image.message;
    return false;
  }
  // Asking for RGBA here makes libpng convert the other colour types. It must precede
  // PNG_IMAGE_SIZE, which computes the byte count from the format.
  image.format = PNG_FORMAT_RGBA;
  out->width = image.width;
  out->height = image.height;
  out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr)) {
    *error = std::string("not a readable PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool DataFileImage_EncodePng(const DataFileImage& source, std::vector<uint8_t>* out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = source.width;
  image.height = source.height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // This call writes nothing and only finds out how many bytes the PNG needs, so that the buffer
  // can be allocated for the second call.
  if (!png_image_write_get_memory_size(image, size, 0, source.rgba.data(), 0, nullptr)) {
    *error = std::string("PNG encoding failed: ") + image.message;
    return false;
  }
  out->assign(size, 0);
  if (!png_image_write_to_memory(&image, out->data(), &size, 0, source.rgba.data(), 0, nullptr)) {
    *error = std::string("PNG encoding failed: ") + image.message;
    return false;
  }
  out->resize(size);
  return true;
}

void DataFileImage_Blit(const DataFileImage& src, DataFileImage* dst, uint32_t x, uint32_t y) {
  DataFileImage_BlitPart(src, DataFileRect{0, 0, src.width, src.height}, dst, x, y);
}

void DataFileImage_BlitPart(const DataFileImage& src, const DataFileRect& part, DataFileImage* dst, uint32_t x,
                            uint32_t y) {
  // A cell without columns may have an empty pixel vector, which must not be indexed.
  if (part.width == 0) return;
  for (uint32_t row = 0; row < part.height; ++row) {
    // Rows are copied one by one because the images may differ in width. Alpha is overwritten
    // along with the colour; nothing is blended.
    std::memcpy(&dst->rgba[(static_cast<size_t>(y + row) * dst->width + x) * 4],
                &src.rgba[(static_cast<size_t>(part.y + row) * src.width + part.x) * 4],
                static_cast<size_t>(part.width) * 4);
  }
}

DataFileRect DataFileImage_OpaqueBounds(const DataFileImage& image) {
  // The bounds start inside out, so the first pixel that is not clear sets all four. If none is
  // found, left stays greater than right.
  uint32_t left = image.width, top = image.height, right = 0, bottom = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = &image.rgba[static_cast<size_t>(y) * image.width * 4];
    for (uint32_t x = 0; x < image.width; ++x) {
      if (row[x * 4 + 3] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (left > right || top > bottom) return DataFileRect{0, 0, std::min(image.width, 1u), std::min(image.height, 1u)};
  // Both edges are inclusive, hence the + 1: columns 3 to 7 make a width of 5.
  return DataFileRect{left, top, right - left + 1, bottom - top + 1};
}

bool DataFileImage_ShelfPack(const std::vector<DataFileSize>& sizes, uint32_t maxWidth, uint32_t maxHeight,
                             uint32_t pad, std::vector<DataFilePlacement>* placements,
                             std::vector<DataFileSize>* pageSizes, std::string* error) {
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorting indices instead of sizes lets each placement be stored under its input position. With
  // the tallest first, a later cell is never higher than an existing shelf, and the stable sort
  // keeps equal sizes in input order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (sizes[a].height != sizes[b].height) return sizes[a].height > sizes[b].height;
    return sizes[a].width > sizes[b].width;
  });
  placements->assign(sizes.size(), {});
  std::vector<Page> pages;
  for (size_t i : order) {
    uint32_t w = sizes[i].width + 2 * pad;
    uint32_t h = sizes[i].height + 2 * pad;
    // This check is what guarantees that a cell fits on a fresh page, so the call that follows
    // emplace_back needs no test of its result.
    if (w > maxWidth || h > maxHeight) {
      *error = "an image of " + std::to_string(sizes[i].width) + " x " + std::to_string(sizes[i].height) +
               " pixels does not fit on a texture page of " + std::to_string(maxWidth) + " x " +
               std::to_string(maxHeight);
      return false;
    }
    uint32_t x = 0, y = 0;
    size_t p = 0;
    while (p < pages.size() && !placeOnPage(pages[p], w, h, maxWidth, maxHeight, &x, &y)) ++p;
    if (p == pages.size()) {
      pages.emplace_back();
      placeOnPage(pages[p], w, h, maxWidth, maxHeight, &x, &y);
    }
    pages[p].usedWidth = std::max(pages[p].usedWidth, x + w);
    pages[p].usedHeight = std::max(pages[p].usedHeight, y + h);
    (*placements)[i] = {static_cast<uint32_t>(p), x + pad, y + pad};
  }
  pageSizes->clear();
  for (const Page& page : pages) {
    // Rounding up may pass the limit, so it is capped: a used width of 300 becomes 512, or 400 if
    // maxWidth is 400.
    pageSizes->push_back({std::min(powerOfTwoAtLeast(page.usedWidth), maxWidth),
                          std::min(powerOfTwoAtLeast(page.usedHeight), maxHeight)});
  }
  return true;
}
