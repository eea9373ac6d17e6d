// A sheet of the game's sprites as the carried data file holds them: the first frame of every sprite, in
// index order, cut from its texture page and laid on a checkerboard (so that transparency shows). The
// look was reviewed once; the golden image keeps it.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Game/Native/Game.h"
#include "support/GoldenImage.h"
#include "engine/core/DataView/DataFileRecords.h"

namespace {

namespace R = DataFileRecords;

// Carried indexes the data file's chunks by tag and reads counts, offsets and records from them.
// The test decodes all texture pages, lays the sprites out in rows of cells, paints the
// checkerboard, blends each cell's pixels over it and compares the sheet with the golden image.
// The layout must be finished before the sheet is allocated, because its height depends on the
// last row.
struct Page {
  std::vector<uint8_t> rgba;
  int32_t width = 0, height = 0;
};

class Carried {
 public:
  Carried() : m_p(GameData_Bytes()), m_size(GameData_Size()) {
    // Chunks start after the 8-byte file header, each with a 4-byte tag and a 4-byte size. A chunk
    // at 8 with size 100 is stored as the range 16 to 116, and the next one starts at 116.
    for (size_t off = 8; off + 8 <= m_size;) {
      uint32_t size = U32(off + 4);
      std::string tag(reinterpret_cast<const char*>(m_p + off), 4);
      m_chunks[tag] = {off + 8, off + 8 + size};
      off += 8 + size;
    }
  }
  // Copying with memcpy allows unaligned offsets. A read past the end gives 0, as Record gives a
  // zeroed record.
  uint32_t U32(size_t off) const {
    uint32_t v = 0;
    if (off + 4 <= m_size) std::memcpy(&v, m_p + off, 4);
    return v;
  }
  template <class T>
  T Record(size_t off) const {
    T r{};
    if (off + sizeof r <= m_size) std::memcpy(&r, m_p + off, sizeof r);
    return r;
  }
  uint32_t Count(const char* tag) const { return U32(m_chunks.at(tag).first); }
  // The chunk's count comes first, then one 4-byte file offset per entry, so entry 2 lies 12 bytes
  // into the chunk. A missing tag makes at throw.
  uint32_t Entry(const char* tag, uint32_t i) const { return U32(m_chunks.at(tag).first + 4 + 4 * i); }

  // Texture page i decoded to RGBA; the PNG runs to the next page or the end of the chunk.
  bool DecodePage(uint32_t i, Page* page) const {
    auto t = Record<R::Texture>(Entry("TXTR", i));
    // Taking the next page's offset as the end relies on the images being stored in page order;
    // otherwise the range is empty or reversed and the page is refused.
    size_t end = i + 1 < Count("TXTR") ? Record<R::Texture>(Entry("TXTR", i + 1)).imageOffset
                                       : m_chunks.at("TXTR").second;
    if (t.imageOffset >= end || end > m_size) return false;
    png_image image;
    // libpng requires the struct to be zeroed and its version set before the read begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, m_p + t.imageOffset, end - t.imageOffset)) return false;
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    page->rgba.assign(PNG_IMAGE_SIZE(image), 0);
    page->width = static_cast<int32_t>(image.width);
    page->height = static_cast<int32_t>(image.height);
    return png_image_finish_read(&image, nullptr, page->rgba.data(), 0, nullptr) != 0;
  }

 private:
  const uint8_t* m_p;
  size_t m_size;
  std::map<std::string, std::pair<size_t, size_t>> m_chunks;
};

TEST(SpriteSheet, FirstFramesOfEverySpriteMatchTheReviewedSheet) {
  Carried data;
  std::vector<Page> pages(data.Count("TXTR"));
  for (uint32_t i = 0; i < pages.size(); ++i) ASSERT_TRUE(data.DecodePage(i, &pages[i])) << "page " << i;

  constexpr int32_t kSheetWidth = 1024, kGap = 4, kMaxSide = 160;
  struct Cell {
    R::TPageEntry entry;
    int32_t x, y, w, h;
  };
  std::vector<Cell> cells;
  int32_t x = kGap, y = kGap, shelf = 0;
  for (uint32_t s = 0; s < data.Count("SPRT"); ++s) {
    uint32_t off = data.Entry("SPRT", s);
    // A zero offset marks an empty slot, which takes no cell.
    if (!off) continue;
    auto sprite = data.Record<R::Sprite>(off);
    if (sprite.frameCount <= 0) continue;
    // The frame offsets follow the fixed sprite record, so the first one sits right behind it.
    auto entry = data.Record<R::TPageEntry>(data.U32(off + sizeof(R::Sprite)));
    // Larger sprites are cropped to their top left 160 pixels, not scaled.
    int32_t w = std::min<int32_t>(entry.sourceWidth, kMaxSide), h = std::min<int32_t>(entry.sourceHeight, kMaxSide);
    // Six sprites 160 wide fit a row, at x = 4, 168, 332, 496, 660 and 824; a seventh at 988 would
    // end at 1148, so it starts a new row below the tallest cell.
    if (x + w + kGap > kSheetWidth) {
      x = kGap;
      y += shelf + kGap;
      shelf = 0;
    }
    cells.push_back({entry, x, y, w, h});
    x += w + kGap;
    shelf = std::max(shelf, h);
  }
  int32_t height = y + shelf + kGap;
  ASSERT_EQ(cells.size(), 136u);

  std::vector<uint8_t> sheet(static_cast<size_t>(kSheetWidth) * height * 4);
  for (int32_t py = 0; py < height; ++py)
    for (int32_t px = 0; px < kSheetWidth; ++px) {
      // Squares are 8 pixels wide: (0, 0) is 0x66, (8, 0) is 0x99 and (8, 8) is 0x66 again.
      uint8_t grey = ((px / 8 + py / 8) & 1) ? 0x99 : 0x66;
      uint8_t* d = &sheet[(static_cast<size_t>(py) * kSheetWidth + px) * 4];
      d[0] = d[1] = d[2] = grey;
      d[3] = 0xFF;
    }
  for (const Cell& c : cells) {
    ASSERT_LT(c.entry.texturePage, pages.size());
    const Page& page = pages[c.entry.texturePage];
    for (int32_t py = 0; py < c.h; ++py)
      for (int32_t px = 0; px < c.w; ++px) {
        int32_t sx = c.entry.sourceX + px, sy = c.entry.sourceY + py;
        ASSERT_TRUE(sx < page.width && sy < page.height);
        const uint8_t* s = &page.rgba[(static_cast<size_t>(sy) * page.width + sx) * 4];
        uint8_t* d = &sheet[(static_cast<size_t>(c.y + py) * kSheetWidth + c.x + px) * 4];
        // Alpha blending with 127 added to round to nearest: colour 200 at alpha 128 over 102
        // gives (25600 + 12954 + 127) / 255 = 151. Alpha 0 leaves the checkerboard as it was, and
        // the sheet's own alpha stays 255.
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * s[3] + d[k] * (255 - s[3]) + 127) / 255);
      }
  }
  // Glyph edges come from FreeType; a few pixels may round differently between its builds.
  EXPECT_EQ(Golden_Compare("game_sprite_sheet", sheet, kSheetWidth, height, {8, 64}), "");
}

}  // namespace
