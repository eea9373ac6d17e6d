// Preparation before layout: instance and tile ids, images packed onto texture pages, fonts, sound data.
#include <algorithm>
#include <cstring>

#include "tools/DataFile/DataFileWriter.h"
#include "tools/DataFile/DataFileWriter_Internal.h"

namespace {

// Handed to the shelf packer as the spacing between images on a page.
constexpr uint32_t kPagePadding = 1;

bool loadImage(DataFileWriter& w, const ImageDesc& desc, const std::string& owner, DataFileImage* image) {
  // Pixels in memory win over a path. The size is worked out in size_t because 70000 x 70000, for
  // example, no longer fits in 32 bits.
  if (!desc.rgba.empty()) {
    if (desc.rgba.size() != static_cast<size_t>(desc.width) * desc.height * 4 || desc.width == 0)
      return w.Fail(owner + ": the pixels do not match " + std::to_string(desc.width) + " x " +
                    std::to_string(desc.height));
    *image = DataFileImage{desc.width, desc.height, desc.rgba};
    return true;
  }
  if (desc.path.empty()) return w.Fail(owner + ": no image given");
  std::vector<uint8_t> bytes;
  std::string why;
  // The path is put in front only when the reason doesn't contain it already. The PNG decoder sees
  // just the bytes and can't name the file.
  if (!DataFile_ReadFile(desc.path, &bytes, &why) ||
      !DataFileImage_DecodePng(bytes.data(), bytes.size(), image, &why))
    return w.Fail(owner + ": " + (why.find(desc.path) == std::string::npos ? desc.path + ": " + why : why));
  return true;
}

// Appends an image to be packed, whole or trimmed to its pixels whose alpha is not 0; returns its index.
size_t addImage(DataFileWriter& w, DataFileImage image, bool trim) {
  // drawn and images grow together, and the returned index is valid for both and later for
  // placements and pageEntries. The bounds must be taken before the image is moved away on the
  // next line.
  w.drawn.push_back(trim ? DataFileImage_OpaqueBounds(image) : DataFileRect{0, 0, image.width, image.height});
  w.images.push_back(std::move(image));
  return w.images.size() - 1;
}

// The first page an atlas text names: its first line that is not blank, without surrounding blanks.
std::string firstPageName(const std::string& atlas) {
  size_t at = 0;
  while (at < atlas.size()) {
    size_t end = atlas.find('\n', at);
    if (end == std::string::npos) end = atlas.size();
    // The newline is not among the blanks, so on a blank line the search stops at the line's own
    // end and first equals end. For "\n page.png \r\n" the first line is passed over and the
    // second gives "page.png".
    size_t first = atlas.find_first_not_of(" \t\r", at);
    if (first != std::string::npos && first < end) {
      size_t last = atlas.find_last_not_of(" \t\r", end - 1);
      return atlas.substr(first, last + 1 - first);
    }
    at = end + 1;
  }
  return "";
}

// A skeleton sprite's JSON text, atlas text and page image, from memory or from the files beside each other.
bool loadSkeleton(DataFileWriter& w, const SpriteDesc& s, DataFileSkeleton* out) {
  std::string owner = "sprite " + s.name + ": ";
  std::string why;
  // When the JSON text is in memory, the atlas and page are taken from memory too; no file is
  // read.
  if (!s.skeletonJson.empty()) {
    out->json = s.skeletonJson;
    out->atlas = s.skeletonAtlas;
    out->png = s.skeletonPage;
  } else {
    size_t slash = s.skeleton.rfind('/');
    size_t dot = s.skeleton.rfind('.');
    std::string folder = slash == std::string::npos ? "" : s.skeleton.substr(0, slash + 1);
    // A dot before the last slash belongs to a folder, not to an extension. "a.b/hero.json" gives
    // the base "a.b/hero", and "a.b/hero" is kept whole; both lead to "a.b/hero.atlas".
    std::string base = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                           ? s.skeleton : s.skeleton.substr(0, dot);
    std::vector<uint8_t> json, atlas;
    if (!DataFile_ReadFile(s.skeleton, &json, &why) || !DataFile_ReadFile(base + ".atlas", &atlas, &why))
      return w.Fail(owner + why);
    out->json.assign(json.begin(), json.end());
    out->atlas.assign(atlas.begin(), atlas.end());
    std::string page = firstPageName(out->atlas);
    if (page.empty()) return w.Fail(owner + base + ".atlas names no page");
    if (!DataFile_ReadFile(folder + page, &out->png, &why)) return w.Fail(owner + why);
  }
  // Decoded to check the page and learn its size. The PNG bytes are kept as they are, and the
  // image is not added to those being packed.
  DataFileImage image;
  if (!DataFileImage_DecodePng(out->png.data(), out->png.size(), &image, &why))
    return w.Fail(owner + "the page image: " + why);
  out->width = image.width;
  out->height = image.height;
  return true;
}

bool loadSpriteFrames(DataFileWriter& w) {
  const GameDescription& g = w.game;
  // The three tables get one place per sprite slot, so an empty slot keeps its index and simply
  // stays empty.
  w.spriteImages.assign(g.sprites.size(), {});
  w.spriteVectors.assign(g.sprites.size(), {});
  w.spriteSkeletons.assign(g.sprites.size(), {});
  for (size_t i = 0; i < g.sprites.size(); ++i) {
    if (!g.sprites[i]) continue;
    const SpriteDesc& s = *g.sprites[i];
    if (s.IsSkeleton()) {
      if (!loadSkeleton(w, s, &w.spriteSkeletons[i])) return false;
      continue;
    }
    if (s.IsVector()) {
      std::string why;
      if (!s.vectorBlob.empty()) w.spriteVectors[i] = s.vectorBlob;
      else if (!DataFile_ReadFile(s.vector, &w.spriteVectors[i], &why)) return w.Fail("sprite " + s.name + ": " + why);
      continue;
    }
    if (s.frames.empty()) return w.Fail("sprite " + s.name + " has no frames");
    for (size_t f = 0; f < s.frames.size(); ++f) {
      DataFileImage image;
      if (!loadImage(w, s.frames[f], "sprite " + s.name + " frame " + std::to_string(f), &image)) return false;
      // Compares whole image sizes through the index of frame 0. Trimming changes only the drawn
      // part, so frames trimmed differently still pass.
      if (f > 0 && (image.width != w.images[w.spriteImages[i][0]].width ||
                    image.height != w.images[w.spriteImages[i][0]].height))
        return w.Fail("sprite " + s.name + ": frame " + std::to_string(f) + " differs in size from frame 0");
      // A sprite that isn't transparent is never trimmed. Otherwise its own trim setting counts,
      // and the game's trimSprites applies when it has none.
      w.spriteImages[i].push_back(addImage(w, std::move(image), s.transparent && s.trim.value_or(g.trimSprites)));
    }
  }
  return true;
}

bool loadBackgroundsAndFonts(DataFileWriter& w) {
  const GameDescription& g = w.game;
  // The 0 in an empty slot is only a filler and also a real image index, so a reader has to check
  // the slot before using it; the same goes for fontImage.
  w.backgroundImage.assign(g.backgrounds.size(), 0);
  for (size_t i = 0; i < g.backgrounds.size(); ++i) {
    if (!g.backgrounds[i]) continue;
    DataFileImage image;
    if (!loadImage(w, g.backgrounds[i]->image, "background " + g.backgrounds[i]->name, &image)) return false;
    w.backgroundImage[i] = addImage(w, std::move(image), false);
  }
  w.fontImage.assign(g.fonts.size(), 0);
  w.fonts.assign(g.fonts.size(), {});
  for (size_t i = 0; i < g.fonts.size(); ++i) {
    if (!g.fonts[i]) continue;
    const FontDesc& f = *g.fonts[i];
    std::string why;
    if (!DataFileFont_Rasterise(f.path, f.size, f.bold, f.italic, f.first, f.last, &w.fonts[i], &why))
      return w.Fail("font " + f.name + ": " + why);
    // The sheet goes in untrimmed, and the font stays in w.fonts for later use.
    w.fontImage[i] = addImage(w, w.fonts[i].sheet, false);
  }
  // These come last, so their indices follow those of sprites, backgrounds and fonts. No table
  // records them: the first is images.size() minus pageImages.size().
  for (size_t i = 0; i < g.pageImages.size(); ++i) {
    DataFileImage image;
    if (!loadImage(w, g.pageImages[i], "page image " + std::to_string(i), &image)) return false;
    addImage(w, std::move(image), false);
  }
  return true;
}

bool packPages(DataFileWriter& w) {
  std::vector<DataFileSize> sizes;
  // Packs the drawn parts, not the whole images, so trimmed borders take no room on a page.
  for (const DataFileRect& part : w.drawn) sizes.push_back({part.width, part.height});
  std::vector<DataFileSize> pages;
  uint32_t side = w.game.texturePageSize;
  if (!DataFileImage_ShelfPack(sizes, side, side, kPagePadding, &w.placements, &pages, &w.error)) return false;
  std::vector<DataFileImage> pageImages;
  // The buffers start as zeros, which leaves each pixel that no image covers fully transparent.
  for (const DataFileSize& p : pages)
    pageImages.push_back({p.width, p.height, std::vector<uint8_t>(static_cast<size_t>(p.width) * p.height * 4)});
  for (size_t i = 0; i < w.images.size(); ++i) {
    const DataFilePlacement& at = w.placements[i];
    DataFileImage_BlitPart(w.images[i], w.drawn[i], &pageImages[at.page], at.x, at.y);
    // One label per image in the same order, so pageEntries[i] belongs to images[i] and
    // placements[i].
    w.pageEntries.push_back(w.out.NewLabel());
  }
  for (const DataFileImage& page : pageImages) {
    w.pagePngs.emplace_back();
    if (!DataFileImage_EncodePng(page, &w.pagePngs.back(), &w.error)) return false;
  }
  return true;
}

bool isSoundImage(const std::vector<uint8_t>& d) {
  // The length is checked before the bytes are compared, so data shorter than the mark is just no
  // match.
  auto at = [&](size_t pos, const char* magic) { return d.size() >= pos + 4 && std::memcmp(&d[pos], magic, 4) == 0; };
  return (at(0, "RIFF") && at(8, "WAVE")) || at(0, "OggS") || at(0, ".snd");
}

bool loadSounds(DataFileWriter& w) {
  const GameDescription& g = w.game;
  w.soundWave.assign(g.sounds.size(), -1);
  for (size_t i = 0; i < g.sounds.size(); ++i) {
    if (!g.sounds[i]) continue;
    const SoundDesc& s = *g.sounds[i];
    std::vector<uint8_t> data = s.data;
    std::string why;
    if (data.empty() && !s.path.empty() && !DataFile_ReadFile(s.path, &data, &why))
      return w.Fail("sound " + s.name + ": " + why);
    // A sound with neither data nor a path is allowed and keeps -1. An empty file ends up here as
    // well.
    if (data.empty()) continue;
    if (!isSoundImage(data)) return w.Fail("sound " + s.name + ": the data is not a WAV, AU or Ogg file");
    // The number is taken before the push, so it is the place the data is about to get. It counts
    // only sounds that have data and can differ from the sound's own index.
    w.soundWave[i] = static_cast<int32_t>(w.soundData.size());
    w.soundData.push_back(std::move(data));
  }
  return true;
}

}  // namespace

bool DataFile_AssignIds(DataFileWriter& w) {
  const GameDescription& g = w.game;
  // Counting starts one below the first automatic id, so with no ids given the first instance is
  // 100001 and the first tile 10000001. Negative ids mean "none given" and can't lower these
  // values.
  int32_t nextInstance = 100000, nextTile = 10000000;
  for (const auto& room : g.rooms) {
    if (!room) continue;
    for (const InstanceDesc& inst : room->instances) nextInstance = std::max(nextInstance, inst.id);
    for (const TileDesc& tile : room->tiles) nextTile = std::max(nextTile, tile.id);
  }
  w.instanceIds.assign(g.rooms.size(), {});
  w.tileIds.assign(g.rooms.size(), {});
  // A second pass over the rooms, since the highest given id may be in the last one. Numbering
  // during the first pass could hand out an id that a later room already uses.
  for (size_t r = 0; r < g.rooms.size(); ++r) {
    if (!g.rooms[r]) continue;
    for (const InstanceDesc& inst : g.rooms[r]->instances)
      w.instanceIds[r].push_back(inst.id >= 0 ? inst.id : ++nextInstance);
    for (const TileDesc& tile : g.rooms[r]->tiles) w.tileIds[r].push_back(tile.id >= 0 ? tile.id : ++nextTile);
  }
  // A value of 0 or more in the header wins, even if it is below the ids in use; a negative one
  // means the highest id reached.
  w.lastInstanceId = g.header.lastInstanceId >= 0 ? g.header.lastInstanceId : nextInstance;
  w.lastTileId = g.header.lastTileId >= 0 ? g.header.lastTileId : nextTile;
  return true;
}

bool DataFile_PrepareAssets(DataFileWriter& w) {
  // packPages needs the images of both loaders before it, since nothing added later would get a
  // place. The chain stops at the first failure, which keeps that step's error.
  return loadSpriteFrames(w) && loadBackgroundsAndFonts(w) && packPages(w) && loadSounds(w);
}
