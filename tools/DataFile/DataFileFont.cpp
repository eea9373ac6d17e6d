/*
 * Turns a run of character codes from a font file into one RGBA sheet plus a glyph table. FreeType
 * loads and draws each glyph into its own cell, one line high; the cells are then shelf-packed and
 * copied onto the sheet, and their positions are written back into the table. The glyph list and
 * the cell list grow in step, so an index means the same character in both. Failures come back as
 * false with a text in error.
 */
#include "tools/DataFile/DataFileFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct LibraryCloser {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// 26.6 fixed point rounded up to whole pixels.
int32_t ceilPixels(FT_Pos v) { return static_cast<int32_t>((v + 63) >> 6); }

// Coverage of bitmap pixel (x, y): 8-bit grey or 1-bit mono.
uint8_t coverage(const FT_Bitmap& bm, uint32_t x, uint32_t y) {
  // The row number becomes signed before the multiplication because FreeType's pitch, the byte
  // step to the row below, can be negative.
  const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
  if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
  return row[x];
}

// Renders one glyph into a cell image of the line height; false when FreeType refuses it.
bool renderCell(FT_Face face, FT_UInt index, bool bold, bool italic, int32_t ascender, int32_t lineHeight,
                DataFileImage* cell, DataFileGlyph* glyph) {
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  // Emboldening and slanting act on the loaded slot, so they must come after the load and before
  // the outline is rendered.
  if (bold) FT_GlyphSlot_Embolden(slot);
  if (italic) FT_GlyphSlot_Oblique(slot);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  cell->width = bm.width;
  cell->height = static_cast<uint32_t>(lineHeight);
  cell->rgba.assign(static_cast<size_t>(cell->width) * cell->height * 4, 0);
  for (size_t i = 0; i < cell->rgba.size(); i += 4) cell->rgba[i] = cell->rgba[i + 1] = cell->rgba[i + 2] = 255;
  // bitmap_top is the height of the bitmap's first row above the baseline. With an ascender of 12
  // and a bitmap_top of 9, that row lands on cell row 3.
  int32_t top = ascender - slot->bitmap_top;
  for (uint32_t y = 0; y < bm.rows; ++y) {
    int32_t row = top + static_cast<int32_t>(y);
    // Styled or unusually tall glyphs can reach beyond the line; such rows are cut off, which also
    // keeps the write below inside the cell.
    if (row < 0 || row >= lineHeight) continue;
    for (uint32_t x = 0; x < bm.width; ++x) {
      cell->rgba[(static_cast<size_t>(row) * cell->width + x) * 4 + 3] = coverage(bm, x, y);
    }
  }
  glyph->width = static_cast<int16_t>(bm.width);
  glyph->height = static_cast<int16_t>(lineHeight);
  glyph->advance = static_cast<int16_t>(ceilPixels(slot->advance.x));
  glyph->offset = static_cast<int16_t>(slot->bitmap_left);
  return true;
}

// Packs the cells onto one sheet, widening it until everything fits on one page.
bool packSheet(const std::vector<DataFileImage>& cells, DataFileRasterFont* out, std::string* error) {
  std::vector<DataFileSize> sizes;
  uint64_t area = 0;
  for (const DataFileImage& c : cells) {
    sizes.push_back({c.width, c.height});
    // The 2 is one pixel of padding on either side, matching the pad of 1 given to the packer.
    area += static_cast<uint64_t>(c.width + 2) * (c.height + 2);
  }
  // The area gives a lower bound for the starting width: 20000 pixels skip 64 and 128 (16384) and
  // start at 256. Shelves waste some space, so the loop below may still have to double it.
  uint32_t side = 64;
  while (side < 4096 && static_cast<uint64_t>(side) * side < area) side <<= 1;
  std::vector<DataFilePlacement> places;
  std::vector<DataFileSize> pages;
  for (;; side <<= 1) {
    if (!DataFileImage_ShelfPack(sizes, side, 4096, 1, &places, &pages, error)) return false;
    // No cells give no pages, which also counts as fitting and yields a clear 1 x 1 sheet.
    if (pages.size() <= 1) break;
    if (side >= 4096) {
      *error = "the glyphs do not fit on one texture page of 4096 x 4096";
      return false;
    }
  }
  out->sheet.width = pages.empty() ? 1 : pages[0].width;
  out->sheet.height = pages.empty() ? 1 : pages[0].height;
  out->sheet.rgba.assign(static_cast<size_t>(out->sheet.width) * out->sheet.height * 4, 255);
  for (size_t i = 3; i < out->sheet.rgba.size(); i += 4) out->sheet.rgba[i] = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    DataFileImage_Blit(cells[i], &out->sheet, places[i].x, places[i].y);
    // The packer's positions already leave out the padding, so they point at the cell itself.
    out->glyphs[i].x = static_cast<int16_t>(places[i].x);
    out->glyphs[i].y = static_cast<int16_t>(places[i].y);
  }
  return true;
}

}  // namespace

bool DataFileFont_Rasterise(const std::string& path, int32_t size, bool bold, bool italic, int32_t first,
                            int32_t last, DataFileRasterFont* out, std::string* error) {
  FT_Library rawLib = nullptr;
  if (FT_Init_FreeType(&rawLib) != 0) {
    *error = "FreeType could not be started";
    return false;
  }
  std::unique_ptr<FT_LibraryRec_, LibraryCloser> lib(rawLib);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(lib.get(), path.c_str(), 0, &rawFace) != 0) {
    *error = "cannot open the font file " + path;
    return false;
  }
  // Declared after the library so that it is destroyed first: the face must be released while its
  // library still exists.
  std::unique_ptr<FT_FaceRec_, FaceCloser> face(rawFace);
  // Sizes are in 1/64 point. A width of 0 copies the height and a resolution of 0 means 72 dpi,
  // where a point is a pixel, so size counts pixels per em.
  if (FT_Set_Char_Size(face.get(), 0, static_cast<FT_F26Dot6>(size) * 64, 0, 0) != 0 ||
      FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0) {
    *error = "the font file " + path + " has no Unicode map at size " + std::to_string(size);
    return false;
  }
  // For example, 740 gives (740 + 63) >> 6 = 12. A descender of -200 is negated and gives 4, so
  // the line is 16 pixels high.
  int32_t ascender = ceilPixels(face->size->metrics.ascender);
  int32_t lineHeight = std::max(1, ascender + ceilPixels(-face->size->metrics.descender));
  out->glyphs.clear();
  out->lineHeight = lineHeight;
  std::vector<DataFileImage> cells;
  for (int32_t code = first; code <= last; ++code) {
    FT_UInt index = FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(code));
    // FreeType returns index 0 for a code the face does not map. Such codes are left out, except
    // the space.
    if (index == 0 && code != 32) continue;
    DataFileGlyph glyph;
    glyph.code = static_cast<uint16_t>(code);
    DataFileImage cell;
    if (!renderCell(face.get(), index, bold, italic, ascender, lineHeight, &cell, &glyph)) {
      if (code != 32) continue;
      // A space that cannot be rendered still gets an entry: no pixels, and an advance of a third
      // of the size, such as 4 at size 12.
      glyph = DataFileGlyph{32, 0, 0, 0, static_cast<int16_t>(lineHeight), static_cast<int16_t>(size / 3), 0};
      cell = DataFileImage{0, static_cast<uint32_t>(lineHeight), {}};
    }
    // Both lists must grow together, because packSheet matches glyphs to cells by index.
    out->glyphs.push_back(glyph);
    cells.push_back(std::move(cell));
  }
  return packSheet(cells, out, error);
}
