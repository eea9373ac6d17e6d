// SOND, SPRT, BGND, SHDR, FONT, TPAG, TXTR and AUDO.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/scramble/Scramble.h"
#include "tools/DataFile/DataFileWriter_Internal.h"

namespace R = DataFileRecords;

namespace {

// Only a dot after the last slash counts, so "snd/a.b/beep" gives an empty string while
// "snd/beep.wav" gives ".wav", with the dot kept. Backslashes are not treated as separators.
std::string extensionOf(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

// The wave argument is an index into soundData, and a negative value stands for a sound with no
// data. The index is stored unchanged in waveIndex, so it must match the order in which
// DataFile_WriteAUDO writes the blobs.
void writeSound(DataFileWriter& w, const SoundDesc& s, int32_t wave) {
  // The size test comes before memcmp so that a blob shorter than four bytes is never read past
  // its end.
  bool ogg = wave >= 0 && w.soundData[wave].size() >= 4 && std::memcmp(w.soundData[wave].data(), "OggS", 4) == 0;
  // The extension comes from the description first, then from the path, and last from the data
  // itself. It is settled before the record is written because the default file name below is
  // built from it, so a sound "beep" with Ogg data and no path is stored as "beep.ogg".
  std::string ext = !s.extension.empty() ? s.extension : extensionOf(s.path);
  if (ext.empty()) ext = ogg ? ".ogg" : ".wav";
  R::Sound rec{};
  // A kind of zero or more is kept as given; a negative one asks for the choice by data made here.
  rec.kind = static_cast<uint32_t>(s.kind >= 0 ? s.kind : ogg ? 102 : 0);
  rec.effects = s.effects;
  rec.volume = s.volume;
  rec.pan = s.pan;
  rec.preload = s.preload;
  rec.waveIndex = wave;
  size_t at = w.out.Put(rec);
  w.out.StringRefAt(at + offsetof(R::Sound, nameText), s.name);
  w.out.StringRefAt(at + offsetof(R::Sound, extensionText), ext);
  w.out.StringRefAt(at + offsetof(R::Sound, fileNameText), s.fileName.empty() ? s.name + ext : s.fileName);
}

// The sprite's box {left, top, right, bottom}: as given in manual mode, the whole frame for an opaque sprite,
// else the union of the frames' rectangles of non-zero alpha (left = width - 1 > right = 0 when all are clear).
std::array<int32_t, 4> spriteBox(const DataFileWriter& w, const SpriteDesc& s, const std::vector<size_t>& frames) {
  // The frame list must not be empty, since the first frame is read even in manual mode. Its size
  // bounds the scan of the other frames too.
  const DataFileImage& first = w.images[frames[0]];
  int32_t width = static_cast<int32_t>(first.width), height = static_cast<int32_t>(first.height);
  if (s.bboxMode == 2) return s.bbox;
  if (!s.transparent) return {0, 0, width - 1, height - 1};
  // The box starts inside out so that the first visible pixel sets all four sides. In an 8 x 8
  // frame the start is {7, 7, 0, 0}, and a lone pixel at (3, 5) turns it into {3, 5, 3, 5}. Right
  // and bottom are therefore inclusive.
  std::array<int32_t, 4> box{width - 1, height - 1, 0, 0};
  for (size_t f : frames) {
    const DataFileImage& img = w.images[f];
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        // Pixels are four bytes with alpha last. The cast comes before the multiplication so that
        // the index is computed in size_t.
        if (img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + 3] == 0) continue;
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
      }
    }
  }
  return box;
}

// One mask per frame: rows of ceil(width / 8) bytes, most significant bit first, set where alpha is not 0.
void writeMasks(DataFileWriter& w, const std::vector<size_t>& frames) {
  for (size_t f : frames) {
    const DataFileImage& img = w.images[f];
    // Each row starts on a fresh byte. A frame 10 pixels wide takes 2 bytes a row, and the pixel
    // at x = 9 sets bit 0x80 >> 1 = 0x40 of the second byte, leaving the last six bits clear.
    size_t rowBytes = (img.width + 7) / 8;
    std::vector<uint8_t> mask(rowBytes * img.height, 0);
    for (uint32_t y = 0; y < img.height; ++y) {
      for (uint32_t x = 0; x < img.width; ++x) {
        if (img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + 3] != 0)
          mask[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    w.out.Bytes(mask.data(), mask.size());
  }
}

// The fields a sprite record without frames shares with any other: its box, flags and origin, and the
// frame count -1 that says a kind word follows.
R::Sprite framelessRecord(const SpriteDesc& s) {
  // Width and height stay 0 here, and writeSkeletonSprite then sets both to 1. The box is copied
  // from the description whatever the box mode, as there are no frames to measure.
  R::Sprite rec{};
  rec.bboxLeft = s.bbox[0];
  rec.bboxTop = s.bbox[1];
  rec.bboxRight = s.bbox[2];
  rec.bboxBottom = s.bbox[3];
  rec.transparent = s.transparent;
  rec.smooth = s.smooth;
  rec.preload = s.preload;
  rec.bboxMode = s.bboxMode;
  rec.precise = s.precise;
  rec.xOrigin = s.xOrigin;
  rec.yOrigin = s.yOrigin;
  rec.frameCount = -1;
  return rec;
}

// A vector sprite's record: frame count -1, kind 1 at offset 64, the blob from offset 72.
void writeVectorSprite(DataFileWriter& w, const SpriteDesc& s, const std::vector<uint8_t>& blob) {
  R::Sprite rec = framelessRecord(s);
  size_t at = w.out.Put(rec);
  w.out.StringRefAt(at + offsetof(R::Sprite, nameText), s.name);
  // The three words fill offsets 60 to 71, between the record and the blob, with the kind in the
  // middle one.
  w.out.U32(0);
  w.out.U32(1);
  w.out.U32(0);
  w.out.Bytes(blob.data(), blob.size());
  // Pads by the blob's own length: 6 bytes get 2 zeros, and 8 bytes get none because of the outer
  // remainder.
  w.out.Zeros((4 - blob.size() % 4) % 4);
}

// A skeleton sprite's record: frame count -1, kind 2 at offset 64; at 72 the lengths of the JSON and atlas
// texts, the page image's size, the page's width and height; from 92 the scrambled JSON and atlas texts
// and the page image.
void writeSkeletonSprite(DataFileWriter& w, const SpriteDesc& s, const DataFileSkeleton& k) {
  R::Sprite rec = framelessRecord(s);
  rec.width = 1;
  rec.height = 1;
  size_t at = w.out.Put(rec);
  w.out.StringRefAt(at + offsetof(R::Sprite, nameText), s.name);
  // The lengths are those of the plain texts. They still hold for the scrambled ones, since
  // scrambling works in place and changes no length. A reader needs them to find where the atlas
  // and the image begin, as no padding separates the three blobs.
  for (uint32_t word : {0u, 2u, 0u, static_cast<uint32_t>(k.json.size()), static_cast<uint32_t>(k.atlas.size()),
                        static_cast<uint32_t>(k.png.size()), k.width, k.height})
    w.out.U32(word);
  // Each text is taken by value, so the scrambling alters a copy and leaves the skeleton held by
  // the writer as it was.
  for (std::string text : {k.json, k.atlas}) {
    SkeletonText_Scramble(reinterpret_cast<uint8_t*>(text.data()), text.size());
    w.out.Bytes(text.data(), text.size());
  }
  w.out.Bytes(k.png.data(), k.png.size());
  w.out.Align4();
}

// Writes the record, one reference per frame to its page entry, the mask count and then the masks.
// The frames are indices into the writer's images, and pageEntries runs parallel to these, so the
// references point to entries that DataFile_WriteTPAG places.
void writeSprite(DataFileWriter& w, const SpriteDesc& s, const std::vector<size_t>& frames) {
  std::array<int32_t, 4> box = spriteBox(w, s, frames);
  R::Sprite rec{};
  rec.width = static_cast<int32_t>(w.images[frames[0]].width);
  rec.height = static_cast<int32_t>(w.images[frames[0]].height);
  rec.bboxLeft = box[0];
  rec.bboxTop = box[1];
  rec.bboxRight = box[2];
  rec.bboxBottom = box[3];
  rec.transparent = s.transparent;
  rec.smooth = s.smooth;
  rec.preload = s.preload;
  rec.bboxMode = s.bboxMode;
  rec.precise = s.precise;
  rec.xOrigin = s.xOrigin;
  rec.yOrigin = s.yOrigin;
  rec.frameCount = static_cast<int32_t>(frames.size());
  size_t at = w.out.Put(rec);
  w.out.StringRefAt(at + offsetof(R::Sprite, nameText), s.name);
  for (size_t f : frames) w.out.Ref(w.pageEntries[f]);
  // The count is written even when no masks follow: a precise sprite of 3 frames stores 3 and then
  // 3 masks, and any other stores 0 and ends here.
  w.out.U32(s.precise ? static_cast<uint32_t>(frames.size()) : 0);
  if (s.precise) writeMasks(w, frames);
}

// Glyph records follow a table of their offsets, which is reserved first and filled in as each
// glyph is placed. The image argument is the index of the picture holding the rasterised glyphs,
// referred to through its page entry.
void writeFont(DataFileWriter& w, const FontDesc& f, const DataFileRasterFont& raster, size_t image) {
  R::Font rec{};
  rec.size = f.size;
  rec.bold = f.bold;
  rec.italic = f.italic;
  // Packs three values into one word: the first character in the low 16 bits, the charset in the
  // next 8 and the anti-alias level plus one in the top 8. A negative level leaves the top byte 0,
  // which keeps "not given" apart from level 0, stored as 1. First 32, charset 1 and level 2 give
  // 0x03010020.
  rec.range = (static_cast<uint32_t>(f.first) & 0xFFFF) | ((static_cast<uint32_t>(f.charset) & 0xFF) << 16) |
              (f.antiAlias >= 0 ? ((static_cast<uint32_t>(f.antiAlias) + 1) & 0xFF) << 24 : 0);
  rec.last = f.last;
  rec.xScale = f.xScale;
  rec.yScale = f.yScale;
  rec.glyphCount = static_cast<uint32_t>(raster.glyphs.size());
  size_t at = w.out.Put(rec);
  w.out.StringRefAt(at + offsetof(R::Font, nameText), f.name);
  w.out.OptionalStringRefAt(at + offsetof(R::Font, faceNameText), f.faceName);
  w.out.RefAt(at + offsetof(R::Font, pageEntryOffset), w.pageEntries[image]);
  // The position must be taken before the zeros are written, as it is the base for the table slots
  // patched in the loop.
  size_t offsets = w.out.Pos();
  w.out.Zeros(4 * raster.glyphs.size());
  for (size_t i = 0; i < raster.glyphs.size(); ++i) {
    DataFileLabel glyph = w.out.NewLabel();
    w.out.RefAt(offsets + 4 * i, glyph);
    w.out.Place(glyph);
    const DataFileGlyph& g = raster.glyphs[i];
    w.out.Put(R::Glyph{g.code, g.x, g.y, g.width, g.height, g.advance, g.offset, 0});
  }
}

}  // namespace

// An unset label marks an empty slot. It is skipped rather than removed, so that i stays the
// sound's index and also selects its entry in soundWave.
bool DataFile_WriteSOND(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("SOND");
  std::vector<DataFileLabel> labels = DataFile_WriteList(w.out, w.game.sounds);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i]) continue;
    w.out.Place(labels[i]);
    writeSound(w, *w.game.sounds[i], w.soundWave[i]);
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteSPRT(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("SPRT");
  std::vector<DataFileLabel> labels = DataFile_WriteList(w.out, w.game.sprites);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i]) continue;
    w.out.Place(labels[i]);
    // The skeleton test comes first, so it decides for a sprite that passes both tests. Each of
    // the three lists is indexed by the sprite's slot, and only the one that matches the sprite's
    // sort is read.
    if (w.game.sprites[i]->IsSkeleton())
      writeSkeletonSprite(w, *w.game.sprites[i], w.spriteSkeletons[i]);
    else if (w.game.sprites[i]->IsVector())
      writeVectorSprite(w, *w.game.sprites[i], w.spriteVectors[i]);
    else
      writeSprite(w, *w.game.sprites[i], w.spriteImages[i]);
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteBGND(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("BGND");
  std::vector<DataFileLabel> labels = DataFile_WriteList(w.out, w.game.backgrounds);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i]) continue;
    const BackgroundDesc& b = *w.game.backgrounds[i];
    w.out.Place(labels[i]);
    // The two zeros hold the places of the name and the page entry, which the next two calls patch
    // at the record's position.
    size_t at = w.out.Put(R::Background{0, b.transparent, b.smooth, b.preload, 0});
    w.out.StringRefAt(at + offsetof(R::Background, nameText), b.name);
    w.out.RefAt(at + offsetof(R::Background, pageEntryOffset), w.pageEntries[w.backgroundImage[i]]);
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteSHDR(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("SHDR");
  std::vector<DataFileLabel> labels = DataFile_WriteList(w.out, w.game.shaders);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i]) continue;
    const ShaderDesc& s = *w.game.shaders[i];
    w.out.Place(labels[i]);
    R::Shader rec{};
    // The top bit of the kind is cleared before storing, so 0x80000001 is written as 1.
    rec.kind = s.kind & 0x7FFFFFFFu;
    rec.attributeCount = static_cast<uint32_t>(s.attributes.size());
    size_t at = w.out.Put(rec);
    w.out.StringRefAt(at + offsetof(R::Shader, nameText), s.name);
    // The sources fill consecutive 4-byte fields from sourceText on, so their order in the
    // description decides which field each one gets, and there must be no more of them than the
    // record has fields.
    for (size_t k = 0; k < s.sources.size(); ++k)
      w.out.OptionalStringRefAt(at + offsetof(R::Shader, sourceText) + 4 * k, s.sources[k]);
    // Attribute names follow the record directly as string references; attributeCount in the
    // record tells how many to read.
    for (const std::string& a : s.attributes) w.out.StringRef(a);
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteFONT(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("FONT");
  std::vector<DataFileLabel> labels = DataFile_WriteList(w.out, w.game.fonts);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i]) continue;
    w.out.Place(labels[i]);
    writeFont(w, *w.game.fonts[i], w.fonts[i], w.fontImage[i]);
  }
  // The character table comes after the last font and has no reference to it, so its place rests
  // on this alignment. The table must hold at least kFontCharacterTableBytes bytes.
  w.out.Align4();
  w.out.Bytes(w.game.characterTable.data(), R::kFontCharacterTableBytes);
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteTPAG(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("TPAG");
  const std::vector<PageEntryDesc>& given = w.game.pageEntries;
  // The list holds the entries of the packed images first and the given entries after them. With 3
  // images, the first given entry has index 3. One label per image must already exist in
  // pageEntries, or the count would not match the references.
  w.out.U32(static_cast<uint32_t>(w.images.size() + given.size()));
  for (DataFileLabel label : w.pageEntries) w.out.Ref(label);
  std::vector<DataFileLabel> givenLabels = DataFile_WriteRefs(w.out, given.size());
  for (size_t i = 0; i < w.images.size(); ++i) {
    const DataFileImage& img = w.images[i];
    const DataFileRect& part = w.drawn[i];
    const DataFilePlacement& at = w.placements[i];
    auto u16 = [](uint32_t v) { return static_cast<uint16_t>(v); };
    w.out.Place(w.pageEntries[i]);
    // Source is the place on the texture page, target the place inside the full image. The drawn
    // part is copied without scaling, so both have its size. A 64 x 64 image whose drawn part is
    // 20 x 10 at (5, 7), packed at (100, 200) on page 2, gives source 100, 200, 20, 10, target 5,
    // 7, 20, 10, bounds 64, 64 and page 2. The fields are 16 bits wide, so larger values do not
    // fit.
    w.out.Put(R::TPageEntry{u16(at.x), u16(at.y), u16(part.width), u16(part.height), u16(part.x), u16(part.y),
                            u16(part.width), u16(part.height), u16(img.width), u16(img.height),
                            static_cast<int16_t>(at.page)});
  }
  for (size_t i = 0; i < given.size(); ++i) {
    const PageEntryDesc& e = given[i];
    w.out.Place(givenLabels[i]);
    w.out.Put(R::TPageEntry{e.sourceX, e.sourceY, e.sourceWidth, e.sourceHeight, e.targetX, e.targetY,
                            e.targetWidth, e.targetHeight, e.boundingWidth, e.boundingHeight,
                            static_cast<int16_t>(e.texturePage)});
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteTXTR(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("TXTR");
  // Written in three passes, each needing labels made in the first: the offsets of the entries,
  // the entries themselves, and the PNG data they refer to. The page numbers in TPAG are indices
  // into this list.
  w.out.U32(static_cast<uint32_t>(w.pagePngs.size()));
  std::vector<DataFileLabel> entries, images;
  for (size_t i = 0; i < w.pagePngs.size(); ++i) {
    entries.push_back(w.out.NewLabel());
    images.push_back(w.out.NewLabel());
    w.out.Ref(entries.back());
  }
  for (size_t i = 0; i < w.pagePngs.size(); ++i) {
    w.out.Place(entries[i]);
    w.out.U32(0);
    w.out.Ref(images[i]);
  }
  for (size_t i = 0; i < w.pagePngs.size(); ++i) {
    w.out.Place(images[i]);
    w.out.Bytes(w.pagePngs[i].data(), w.pagePngs[i].size());
    w.out.Align4();
  }
  w.out.EndChunk(chunk);
  return true;
}

bool DataFile_WriteAUDO(DataFileWriter& w) {
  size_t chunk = w.out.BeginChunk("AUDO");
  std::vector<DataFileLabel> labels = DataFile_WriteLabels(w.out, w.soundData.size());
  for (size_t i = 0; i < w.soundData.size(); ++i) {
    w.out.Place(labels[i]);
    // The length counts the data alone, not the padding after it, so a 5-byte blob is stored with
    // length 5.
    w.out.U32(static_cast<uint32_t>(w.soundData[i].size()));
    w.out.Bytes(w.soundData[i].data(), w.soundData[i].size());
    w.out.Align4();
  }
  w.out.EndChunk(chunk);
  return true;
}
