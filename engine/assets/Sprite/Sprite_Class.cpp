// Building sprites: from SPRT records, decoded images and bitmaps; textures, page entries, the bounding
// box and radius, and collision masks.
#include "engine/assets/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "engine/assets/Sprite/SkeletonAnimation_Class.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/render/Bitmap/Graphics_Bitmap32.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/render/Graphics_API/Graphics_ReadTexture.h"
#include "engine/render/Graphics_API/Image_Decode.h"
#include "engine/render/Bitmap/TBitmap.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Copies the bytes because a record field need not be aligned for a direct 32-bit read.
int32_t readI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Frees a tracked pixel block from the JPEG or GIF decoder.
struct TrackedPixels {
  uint32_t* p = nullptr;
  ~TrackedPixels() {
    if (p) MEM_FREE(p);
  }
};

}  // namespace

CSprite::~CSprite() { Clear(); }

// The skeleton block of a record: the JSON text length, the atlas text length, the page image's size, the
// page width and height at 72..88, then the texts and the image from 92. A block that runs past the
// record, or texts that do not read, leave the sprite without skeleton data (it draws nothing).
void CSprite::loadSkeleton(const uint8_t* record, size_t size) {
  // The fixed fields end at 92, so this check also keeps size - 92 below from wrapping.
  if (size < 92) return;
  uint32_t jsonLength = static_cast<uint32_t>(readI32(record + 72));
  uint32_t atlasLength = static_cast<uint32_t>(readI32(record + 76));
  uint32_t imageSize = static_cast<uint32_t>(readI32(record + 80));
  // The sum is made in 64 bits: lengths of 0xFFFFFFFF and 2 would wrap to 1 in 32 bits and pass. A
  // negative length in the record reads as a huge unsigned one and fails here too.
  if (uint64_t{jsonLength} + atlasLength + imageSize > size - 92) return;
  skeleton = new CSkeletonSprite();
  if (skeleton->LoadFromData(record + 92, jsonLength, atlasLength, imageSize, readI32(record + 84),
                             readI32(record + 88)))
    return;
  delete skeleton;
  skeleton = nullptr;
}

// The sprite owns its frame bitmaps, so they are deleted before the list is emptied.
void CSprite::freeBitmaps() {
  for (CBitmap32* b : bitmaps) delete b;
  bitmaps.clear();
}

// With localTPEs set, entries holds the same pointers as ownedEntries and must be emptied with it,
// or it would point at freed memory. Otherwise entries refers to the game's own page entries,
// which are not the sprite's to delete, and stays as it is.
void CSprite::freeOwnedEntries() {
  for (TPageEntry* e : ownedEntries) delete e;
  ownedEntries.clear();
  if (localTPEs) entries.clear();
  localTPEs = false;
}

void CSprite::FreeTextures() {
  for (int32_t& id : textures) {
    // A frame whose texture could not be made holds a negative id, which must not be passed on to
    // be freed.
    if (id >= 0) GR_Texture_Free(id);
    id = -1;
  }
  textures.clear();
}

void CSprite::FreeMasks() {
  masks.clear();
  masksPresent = false;
}

// Returns the sprite to an empty state of size 1 by 1. The loaders call it first, so whatever they
// set must come after it, and the destructor relies on it to release everything owned. It can be
// called repeatedly, and it leaves the name alone.
void CSprite::Clear() {
  delete skeleton;
  skeleton = nullptr;
  FreeVectorData();
  freeOwnedEntries();
  entries.clear();
  freeBitmaps();
  FreeTextures();
  FreeMasks();
  bboxMode = 0;
  bbox = {0, 0, 0, 0};
  frameCount = 0;
  width = height = 1;
  xorigin = yorigin = 0;
  radius = 0;
  precise = true;
  transparent = true;
  smooth = false;
  preload = true;
  kind = 0;
  vectorFromData = false;
}

int32_t CSprite::WrapFrame(int32_t frame) const {
  if (frameCount <= 0) return 0;
  // The remainder keeps the sign of frame in C++, so negative frames need the correction: with 4
  // frames, 9 gives 1, while -1 gives -1 and then 3.
  int32_t f = frame % frameCount;
  return f < 0 ? f + frameCount : f;
}

// The caller must make sure that masks exist, since the frame is taken modulo their number. That
// modulo lets a single mask serve all frames. u must lie below width, because a larger value would
// read from the next row.
bool CSprite::MaskAt(int32_t frame, int32_t u, int32_t v) const {
  const std::vector<uint8_t>& m = masks[static_cast<size_t>(frame) % masks.size()];
  size_t at = static_cast<size_t>(v) * static_cast<size_t>(width) + static_cast<size_t>(u);
  return at < m.size() && m[at] != 0;
}

// The radius is the distance from the origin to the farthest corner, rounded up. A 32 by 32 sprite
// with its origin at 16,16 gets the root of 512, about 22.6, so 23. With the origin at 0,0 it gets
// 46.
void CSprite::ComputeRadius() {
  float best = 0;
  // The distances in 64 bits and the radius through the engine's conversion: an origin set far outside
  // the sprite (a converted NaN or infinity among them) must not overflow either.
  for (int64_t dx : {int64_t{xorigin}, int64_t{width} - xorigin})
    for (int64_t dy : {int64_t{yorigin}, int64_t{height} - yorigin}) {
      float sq = static_cast<float>(dx) * static_cast<float>(dx) + static_cast<float>(dy) * static_cast<float>(dy);
      best = std::max(best, std::ceil(std::sqrt(sq)));
    }
  radius = Convert_RealToInt32(best);
}

// The sprite is cleared before the first check, so a record that is too short leaves it empty
// rather than with its old contents.
bool CSprite::LoadFromData(const uint8_t* record, size_t size) {
  using R = DataFileRecords::Sprite;
  Clear();
  if (size < 64) return false;
  width = readI32(record + offsetof(R, width));
  height = readI32(record + offsetof(R, height));
  bbox.left = readI32(record + offsetof(R, bboxLeft));
  bbox.right = readI32(record + offsetof(R, bboxRight));
  bbox.bottom = readI32(record + offsetof(R, bboxBottom));
  bbox.top = readI32(record + offsetof(R, bboxTop));
  transparent = readI32(record + offsetof(R, transparent)) != 0;
  smooth = readI32(record + offsetof(R, smooth)) != 0;
  preload = readI32(record + offsetof(R, preload)) != 0;
  bboxMode = readI32(record + offsetof(R, bboxMode));
  precise = readI32(record + offsetof(R, precise)) != 0;
  xorigin = readI32(record + offsetof(R, xOrigin));
  yorigin = readI32(record + offsetof(R, yOrigin));
  int32_t count = readI32(record + offsetof(R, frameCount));
  // A count of -1 marks a record that is not made of plain frames. Its kind follows at offset 64,
  // so the record must reach 68 bytes before that is read.
  if (count == -1) {
    if (size < 68) return false;
    kind = readI32(record + 64);
    frameCount = kind == 2 ? kSpriteSkeletonFrames : 0;
    if (kind == 1) {
      vectorFromData = true;
      return size >= 72 && LoadVector(record + 72, size - 72, xorigin, yorigin);
    }
    if (kind == 2) loadSkeleton(record, size);
    return true;
  }
  // The size test is done in 64 bits, since a large count times 4 would overflow 32. It must pass
  // before the loop below reads the offsets.
  if (count < 0 || width < 0 || height < 0 || static_cast<uint64_t>(count) * 4 + 64 > size) return false;
  frameCount = count;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t offset = static_cast<uint32_t>(readI32(record + sizeof(R) + 4 * i));
    // A zero offset still adds a null entry, so that the position in entries stays equal to the
    // frame number. Users of entries must expect null.
    entries.push_back(offset ? GR_TPage_FromFileOffset(offset) : nullptr);
  }
  size_t at = sizeof(R) + 4 * static_cast<size_t>(count);
  int32_t maskCount = readI32(record + at);
  at += 4;
  // Each mask row is padded to whole bytes: a width of 10 takes 2 bytes, so 10 rows take 20.
  size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  size_t packed = rowBytes * static_cast<size_t>(height);
  if (maskCount > 0) {
    // Checked in 64 bits against the bytes left, before any mask is allocated or read.
    if (static_cast<uint64_t>(maskCount) * packed > size - at) return false;
    // Masks of a frame without pixels take no bytes, so the record cannot bound their count: one for
    // each frame says all they can (every one of them is empty).
    if (packed == 0) maskCount = std::min(maskCount, std::max(count, 1));
    for (int32_t m = 0; m < maskCount; ++m, at += packed) {
      std::vector<uint8_t> mask(static_cast<size_t>(width) * static_cast<size_t>(height));
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
          mask[static_cast<size_t>(y) * width + x] = (record[at + y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
      masks.push_back(std::move(mask));
    }
    masksPresent = true;
  }
  // The bounding box was read from the record and is kept. Only the radius, which depends on the
  // size and origin, has to be worked out.
  ComputeRadius();
  return true;
}

bool CSprite::LoadFromFile(const char* path, int32_t frames, bool precise_, bool transparent_, bool smooth_, bool,
                           int32_t xo, int32_t yo, bool alphaFlag) {
  if (!path) return false;
  size_t length = std::strlen(path);
  // Length must exceed 4 for the pointer to the last five characters to stay inside the path. The
  // comparison ignores case, so ".JSON" counts as well.
  if (length > 4 && strcasecmp(path + length - 5, ".json") == 0) {
    Clear();
    skeleton = new CSkeletonSprite();
    if (skeleton->LoadFromFile(path)) {
      kind = 2;
      frameCount = kSpriteSkeletonFrames;
      xorigin = xo;
      yorigin = yo;
      precise = precise_;
      return true;
    }
    // A .json file that does not load as a skeleton is not given up yet: the skeleton is dropped
    // and the file is tried as an image below.
    delete skeleton;
    skeleton = nullptr;
  }
  int32_t size = 0;
  void* data = LoadSave_ReadSaveOrBundleFile(path, &size);
  if (!data) return false;
  bool ok = LoadImage(static_cast<const uint8_t*>(data), static_cast<size_t>(size), frames, precise_, transparent_,
                      smooth_, xo, yo, alphaFlag);
  // The file's bytes are needed only while decoding, because LoadImage builds the frames before it
  // returns.
  MEM_FREE(data);
  return ok;
}

bool CSprite::LoadPNG(const uint8_t* data, size_t size, int32_t frames, bool precise_, bool transparent_,
                      bool smooth_, int32_t xo, int32_t yo, bool alphaFlag) {
  int32_t w = -1, h = -1;
  uint32_t* pixels = PNG_Load(data, size, &w, &h);
  if (!pixels) return false;
  bool ok = LoadFromImage(pixels, w, h, frames, precise_, transparent_, smooth_, xo, yo, alphaFlag);
  // The decoded pixels are released only after LoadFromImage has cut the frames out of them.
  PNG_Free();
  return ok;
}

bool CSprite::LoadJPEG(const uint8_t* data, size_t size, int32_t frames, bool precise_, bool transparent_,
                       bool smooth_, int32_t xo, int32_t yo, bool alphaFlag) {
  int32_t w = -1, h = -1;
  // The holder frees the pixels when the function returns, whether or not the frames could be
  // built, and so after their last use.
  TrackedPixels pixels{JPEG_Decode(data, size, &w, &h)};
  return pixels.p && LoadFromImage(pixels.p, w, h, frames, precise_, transparent_, smooth_, xo, yo, alphaFlag);
}

bool CSprite::LoadGIF(const uint8_t* data, size_t size, int32_t frames, bool precise_, bool transparent_,
                      bool smooth_, int32_t xo, int32_t yo, bool alphaFlag) {
  int32_t w = -1, h = -1;
  TrackedPixels pixels{GIF_Decode(data, size, &w, &h)};
  return pixels.p && LoadFromImage(pixels.p, w, h, frames, precise_, transparent_, smooth_, xo, yo, alphaFlag);
}

bool CSprite::LoadImage(const uint8_t* data, size_t size, int32_t frames, bool precise_, bool transparent_,
                        bool smooth_, int32_t xo, int32_t yo, bool alphaFlag) {
  if (!data || size < 4) return false;
  // The format is told from the first bytes, not from a file name. Every JPEG starts with FF D8
  // FF, and "GIF8" covers both GIF87a and GIF89a. Anything else goes to the PNG loader, which
  // refuses what it cannot decode.
  if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    return LoadJPEG(data, size, frames, precise_, transparent_, smooth_, xo, yo, alphaFlag);
  if (std::memcmp(data, "GIF8", 4) == 0)
    return LoadGIF(data, size, frames, precise_, transparent_, smooth_, xo, yo, alphaFlag);
  return LoadPNG(data, size, frames, precise_, transparent_, smooth_, xo, yo, alphaFlag);
}

bool CSprite::LoadFromImage(const uint32_t* pixels, int32_t w, int32_t h, int32_t frames, bool precise_,
                            bool transparent_, bool smooth_, int32_t xo, int32_t yo, bool alphaFlag) {
  BitmapLoader* loader = BitmapLoader_New(pixels, w, h);
  LoadStrip(loader, transparent_, smooth_, frames, alphaFlag);
  delete loader;
  // LoadStrip clears the sprite, so the origin and modes can only be set after it. They must be in
  // place before afterFramesChanged, which uses them for the radius, box, masks and textures.
  xorigin = xo;
  yorigin = yo;
  precise = precise_;
  bboxMode = 0;
  preload = true;
  afterFramesChanged();
  return true;
}

// Cuts the image into frames placed side by side. When the image cannot be read, the sprite is
// left cleared with no frames. Textures, entries and masks are not made here but by the caller.
void CSprite::LoadStrip(IBitmapLoader* loader, bool transparent_, bool smooth_, int32_t frames, bool alphaFlag) {
  Clear();
  transparent = transparent_;
  smooth = smooth_;
  DebugConsole->Output("calling pLoader->Create\n");
  IBitmap* image = loader ? loader->CreateFrame(0) : nullptr;
  DebugConsole->Output("calling Clear()\n");
  if (!image) {
    DebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
    return;
  }
  DebugConsole->Output("About to get widths and heights\n");
  int32_t imageWidth = image->GetWidth(), imageHeight = image->GetHeight();
  DebugConsole->Output("TBitmap has w=%d, h=%d\n", imageWidth, imageHeight);
  // A strip never has more frames than columns: each frame is at least one pixel wide.
  frames = std::clamp(frames, 1, std::max(imageWidth, 1));
  CBitmap32* whole = alphaFlag ? CBitmap32::FromTBitmap(image, false, false)
                               : CBitmap32::FromTBitmapOpaque(image, transparent, smooth);
  delete image;
  if (!whole || !whole->valid) {
    delete whole;
    DebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
    return;
  }
  // The division drops the remainder: an image 100 wide cut into 3 frames gives 33 columns each,
  // and the last column is not used.
  width = imageWidth / frames;
  height = imageHeight;
  for (int32_t i = 0; i < frames; ++i) bitmaps.push_back(CBitmap32::FromSubRect(whole, i * width, 0, width, height));
  frameCount = frames;
  delete whole;
}

// Rebuilds all that depends on the frame bitmaps. The textures come first because InitLocalTPE
// copies their ids into the entries, and entries left from before would name freed textures.
void CSprite::afterFramesChanged() {
  CreateTextures();
  InitLocalTPE();
  ComputeBoundingBox();
  CreateMasks();
}

// A null or unreadable bitmap leaves the sprite cleared. The new frame belongs to the sprite from
// the push on, while the bitmap passed in is not freed here.
void CSprite::CreateFromBitmap(TBitmap* bitmap, bool precise_, bool transparent_, bool smooth_, bool preload_,
                               int32_t xo, int32_t yo, bool alphaFlag) {
  Clear();
  if (!bitmap) return;
  CBitmap32* frame = alphaFlag ? CBitmap32::FromTBitmap(bitmap, transparent_, smooth_)
                               : CBitmap32::FromTBitmapOpaque(bitmap, transparent_, smooth_);
  if (!frame || !frame->valid) {
    delete frame;
    return;
  }
  transparent = transparent_;
  smooth = smooth_;
  preload = preload_;
  precise = precise_;
  xorigin = xo;
  yorigin = yo;
  width = frame->width;
  height = frame->height;
  bitmaps.push_back(frame);
  frameCount = 1;
  bboxMode = 0;
  DebugConsole->Output("Init Texture\n");
  CreateTextures();
  DebugConsole->Output("Init local TPE\n");
  InitLocalTPE();
  DebugConsole->Output("Compute Bounding Box\n");
  ComputeBoundingBox();
  DebugConsole->Output("Create Mask\n");
  CreateMasks();
}

bool CSprite::AddFrameFromBitmap(TBitmap* bitmap, bool transparent_, bool smooth_, bool alphaFlag) {
  if (!bitmap || kind != 0) return false;
  // Frames that live only on the game's texture pages cannot be joined by a frame bitmap.
  if (frameCount > 0 && bitmaps.empty()) {
    DebugConsole->Output("Cannot add a frame to sprite %s: it has not been duplicated\n", name ? name : "");
    return false;
  }
  CBitmap32* frame = alphaFlag ? CBitmap32::FromTBitmap(bitmap, transparent_, smooth_)
                               : CBitmap32::FromTBitmapOpaque(bitmap, transparent_, smooth_);
  if (!frame || !frame->valid) {
    delete frame;
    return false;
  }
  // The first frame sets the size of the sprite. Later ones are resized to it, since masks and the
  // bounding box assume one size for all frames.
  if (frameCount == 0) {
    width = frame->width;
    height = frame->height;
  }
  frame->Resize(width, height);
  bitmaps.push_back(frame);
  frameCount = static_cast<int32_t>(bitmaps.size());
  // The old entries name textures that are about to be replaced, so they are dropped before
  // everything is rebuilt for the new number of frames.
  freeOwnedEntries();
  entries.clear();
  afterFramesChanged();
  return true;
}

void CSprite::Merge(const CSprite* other) {
  if (!other) return;
  if (bitmaps.empty()) {
    Error_ShowRuntime("sprite_merge() requires the destination sprite to have been duplicated", false);
    return;
  }
  if (other->bitmaps.empty()) {
    Error_ShowRuntime("sprite_merge() requires the source sprite to have been duplicated", false);
    return;
  }
  for (const CBitmap32* b : other->bitmaps) {
    // The source keeps its own bitmaps. The copies are resized to this sprite's size and follow
    // its present frames, so 3 frames merged with 2 give frames 0 to 4.
    CBitmap32* copy = CBitmap32::FromCopy(b);
    copy->Resize(width, height);
    bitmaps.push_back(copy);
  }
  frameCount = static_cast<int32_t>(bitmaps.size());
  afterFramesChanged();
}

void CSprite::SetAlphaFromSprite(const CSprite* other) {
  if (!other || other->frameCount <= 0) return;
  if (bitmaps.empty()) {
    Error_ShowRuntime("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated",
                      false);
    return;
  }
  if (other->bitmaps.empty()) {
    Error_ShowRuntime("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
    return;
  }
  // A source with fewer frames is repeated: for 5 frames here and 2 there, the alpha comes from
  // frames 0, 1, 0, 1, 0.
  for (size_t i = 0; i < bitmaps.size(); ++i)
    bitmaps[i]->SetAlphaFromBitmap(other->bitmaps[i % other->bitmaps.size()]);
  // Changed pixels need new textures, and with them new entries, because the entries hold the
  // texture ids.
  CreateTextures();
  InitLocalTPE();
}

void CSprite::CopyFrom(const CSprite* other) {
  // Only sprites of kind 0 are copied. Copying onto itself must be refused, since Clear below
  // would destroy the source.
  if (!other || other->kind != 0 || other == this) return;
  Clear();
  width = other->width;
  height = other->height;
  bbox = other->bbox;
  transparent = other->transparent;
  smooth = other->smooth;
  preload = other->preload;
  bboxMode = other->bboxMode;
  precise = other->precise;
  xorigin = other->xorigin;
  yorigin = other->yorigin;
  frameCount = other->frameCount;
  radius = other->radius;
  // Page entries of the game are shared by pointer, as neither sprite owns them. Bitmaps are
  // copied in full, because each sprite deletes its own.
  if (other->DrawsFromPageEntries()) entries = other->entries;
  for (const CBitmap32* b : other->bitmaps) bitmaps.push_back(CBitmap32::FromCopy(b));
  CreateTextures();
  // Entries that the source made for itself are deleted with it, so the copy must build its own
  // from its own bitmaps and textures.
  if (other->entries.empty() || other->localTPEs) InitLocalTPE();
  CreateMasks();
  // A copy that still shares the game's pages keeps the source's masks.
  if (!HasMasks() && other->HasMasks() && bitmaps.empty()) {
    masks = other->masks;
    masksPresent = true;
  }
}

// Reads every frame back from its texture page into a bitmap. It succeeds for all frames or for
// none: new bitmaps gather in a separate list, and the old ones stay until the last frame has been
// read. Textures and entries are not changed here.
bool CSprite::ExtractBitmapsFromTextures() {
  if (kind != 0) return false;
  std::vector<CBitmap32*> made;
  bool ok = true;
  for (int32_t f = 0; f < frameCount && ok; ++f) {
    const TPageEntry* e = f < static_cast<int32_t>(entries.size()) ? entries[f] : nullptr;
    STexture* page = e ? GR_Texture_GetHandle(e->texturePage) : nullptr;
    uint32_t* pixels = page ? GR_D3D_ReadSurfacePixels(page, e->sourceX, e->sourceY, e->sourceWidth,
                                                       e->sourceHeight)
                            : nullptr;
    if (!pixels) {
      ok = false;
      break;
    }
    CBitmap32* full = CBitmap32::FromColour(std::max<int32_t>(e->boundingWidth, 1),
                                            std::max<int32_t>(e->boundingHeight, 1), 0);
    if (!full || !full->valid) {
      delete full;
      MEM_FREE(pixels);
      ok = false;
      break;
    }
    // The page holds only part of the frame, so the rest must be zero, which is fully transparent.
    std::memset(full->data, 0, static_cast<size_t>(full->width) * full->height * 4);
    for (int32_t y = 0; y < e->sourceHeight; ++y)
      for (int32_t x = 0; x < e->sourceWidth; ++x) {
        // The target offset puts the stored part back in its place. With a target of 4,6 the first
        // stored pixel lands at column 4, row 6. Pixels past the right or bottom edge are dropped.
        int32_t tx = e->targetX + x, ty = e->targetY + y;
        if (tx < full->width && ty < full->height)
          full->data[static_cast<size_t>(ty) * full->width + tx] = pixels[static_cast<size_t>(y) * e->sourceWidth + x];
      }
    MEM_FREE(pixels);
    made.push_back(full);
  }
  if (!ok) {
    for (CBitmap32* b : made) delete b;
    return false;
  }
  // The old bitmaps are deleted first, since assigning the new list would only drop their
  // pointers.
  freeBitmaps();
  bitmaps = std::move(made);
  return true;
}

// A sprite drawn from the game's pages needs no textures of its own, so its list stays empty.
void CSprite::CreateTextures() {
  FreeTextures();
  if (DrawsFromPageEntries()) return;
  for (const CBitmap32* b : bitmaps) {
    int32_t id = GR_Texture_CreateFromBitmap32(b);
    if (preload && id >= 0) GR_Texture_Preload(id);
    // The id is stored even when creation failed, so that the position in textures remains the
    // frame number.
    textures.push_back(id);
  }
}

// Gives each frame bitmap an entry that covers the whole of its own texture, so that these sprites
// can be used through GetFrameEntry like those on the game's pages. CreateTextures must have run
// before.
void CSprite::InitLocalTPE() {
  if (DrawsFromPageEntries()) return;
  freeOwnedEntries();
  entries.clear();
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    // The braces set every field to zero, so the source and target offsets are 0 and only the
    // sizes and the texture need filling in.
    auto* e = new TPageEntry{};
    uint16_t w = static_cast<uint16_t>(bitmaps[i]->GetWidth()), h = static_cast<uint16_t>(bitmaps[i]->GetHeight());
    e->sourceWidth = e->targetWidth = e->boundingWidth = w;
    e->sourceHeight = e->targetHeight = e->boundingHeight = h;
    e->texturePage = static_cast<int16_t>(i < textures.size() ? textures[i] : -1);
    // ownedEntries is the list that deletes the entry, while entries only refers to it. localTPEs
    // below records that the two belong together.
    ownedEntries.push_back(e);
    entries.push_back(e);
  }
  localTPEs = true;
}

// Gives -1 when the frame has no texture of its own, as with sprites drawn from the game's pages.
int32_t CSprite::GetFrameTextureId(int32_t frame) const {
  if (kind != 0 || frameCount <= 0) return -1;
  int32_t f = WrapFrame(frame);
  return f < static_cast<int32_t>(textures.size()) ? textures[f] : -1;
}

const TPageEntry* CSprite::GetFrameEntry(int32_t frame) const {
  if (kind != 0 || frameCount <= 0 || entries.empty()) return nullptr;
  int32_t f = WrapFrame(frame);
  return f < static_cast<int32_t>(entries.size()) ? entries[f] : nullptr;
}

// Unlike the two lookups above, this does not wrap the frame: a number out of range gives null.
TBitmap* CSprite::GetFrameBitmap(int32_t frame) const {
  if (kind != 0 || frame < 0 || frame >= static_cast<int32_t>(bitmaps.size())) return nullptr;
  return bitmaps[frame]->ToTBitmap();
}

SSpriteRect CSprite::GetFrameBounds(int32_t frame) const {
  if (frame < 0 || frame >= frameCount) return {0, 0, 0, 0};
  if (frame < static_cast<int32_t>(entries.size()) && entries[frame]) {
    const TPageEntry* e = entries[frame];
    return {e->targetX, e->targetY, e->targetX + e->targetWidth, e->targetY + e->targetHeight};
  }
  if (frame < static_cast<int32_t>(bitmaps.size())) {
    SBoundingBox b = bitmaps[frame]->GetBoundingBox();
    return {b.left, b.top, b.right, b.bottom};
  }
  return {0, 0, 0, 0};
}

// The rectangle is taken only in mode 2. In the other modes the box is computed and the call
// changes nothing.
void CSprite::SetBoundingBox(const SSpriteRect& rect) {
  if (bboxMode == 2) bbox = rect;
}

// Switching to mode 2 keeps the box as it stands, because ComputeBoundingBox then leaves it alone
// until SetBoundingBox is called.
void CSprite::SetBBoxMode(int32_t mode) {
  if (mode > 2 || mode == bboxMode) return;
  bboxMode = mode;
  ComputeBoundingBox();
}

// Masks exist only for precise sprites. CreateMasks frees the old ones first, so turning the flag
// off leaves none.
void CSprite::SetPrecise(bool flag) {
  if (flag == precise) return;
  precise = flag;
  if (kind == 0) CreateMasks();
}

void CSprite::ComputeBoundingBox() {
  // The radius is refreshed even in mode 2, where the box itself is left as it was set.
  ComputeRadius();
  if (bboxMode == 2) return;
  if (!transparent || bboxMode == 1) bbox = {0, 0, width - 1, height - 1};
  if (frameCount <= 0) {
    bbox = {0, 0, 0, 0};
    return;
  }
  if (kind != 0) return;
  // The box starts inside out, so that the first frame replaces it and later frames only widen it.
  // For 32 by 32 it starts at 31,31 to 0,0. Frames covering columns 4 to 20 and 2 to 10 give 2 to
  // 20.
  SSpriteRect box{width - 1, height - 1, 0, 0};
  if (!bitmaps.empty()) {
    for (const CBitmap32* b : bitmaps) {
      SBoundingBox r = b->GetBoundingBox();
      box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
             std::max(box.bottom, r.bottom)};
    }
  } else {
    // Frames on the game's pages: their placed rectangles stand for the opaque ones.
    for (int32_t f = 0; f < frameCount; ++f) {
      SSpriteRect r = GetFrameBounds(f);
      // The right and bottom of an entry's rectangle lie one past its last pixel, while the box
      // includes its edges. A target of 4 with a width of 20 ends at 24, so column 23 is the last.
      box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right - 1),
             std::max(box.bottom, r.bottom - 1)};
    }
  }
  bbox = box;
}

// Fills a mask of the sprite's size for one frame. Shape 0 goes by the bitmap's alpha, 1 fills the
// box, 2 draws an ellipse and 3 a diamond inside it. Other shapes set nothing, but the pixels of
// merge are still added.
void CSprite::buildMask(const std::vector<uint8_t>* merge, std::vector<uint8_t>& mask, const CBitmap32* bitmap,
                        int32_t shape, int32_t tolerance, const SSpriteRect& box) const {
  mask.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  auto at = [&](int32_t x, int32_t y) -> uint8_t& { return mask[static_cast<size_t>(y) * width + x]; };
  if (shape == 0) {
    if (bitmap && bitmap->valid) {
      // A bitmap smaller than the sprite leaves the rest of the mask empty, and a larger one is
      // cut off.
      int32_t w = std::min(width, bitmap->width), h = std::min(height, bitmap->height);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          at(x, y) = (bitmap->data[static_cast<size_t>(y) * bitmap->width + x] & 0xFF000000u) >
                     static_cast<uint32_t>(tolerance);
    }
  } else {
    // The filled range is clipped to the sprite so that writes stay inside the mask. The centre
    // and radii below still come from the full box, so clipping does not change the curve.
    int32_t left = std::max(box.left, 0), top = std::max(box.top, 0);
    int32_t right = std::min(box.right, width - 1), bottom = std::min(box.bottom, height - 1);
    int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // The extra half lets the edge pixels pass the strict test below 1. For a box from 0 to 8 the
    // centre is 4 and the radius 4.5, so column 0 gives 4 / 4.5, about 0.89, and is set on the
    // centre row. One row away the diamond's sum is about 1.11, so it is not.
    double rx = cx - box.left + 0.5, ry = cy - box.top + 0.5;
    for (int32_t y = top; y <= bottom; ++y)
      for (int32_t x = left; x <= right; ++x) {
        if (shape == 1) {
          at(x, y) = 1;
        } else if ((shape == 2 || shape == 3) && rx > 0 && ry > 0) {
          double dx = (x - cx) / rx, dy = (y - cy) / ry;
          at(x, y) = shape == 2 ? dx * dx + dy * dy < 1 : std::fabs(dx) + std::fabs(dy) < 1;
        }
      }
  }
  if (merge)
    for (size_t i = 0; i < mask.size() && i < merge->size(); ++i)
      if ((*merge)[i]) mask[i] = 1;
}

void CSprite::SetCollisionMask(bool separate, int32_t mode, const SSpriteRect& rect, int32_t shape,
                               int32_t tolerance) {
  if (kind == 1) return;
  FreeMasks();
  if (DrawsFromPageEntries() || bitmaps.empty()) return;
  // Modes 0 and 1 use the whole sprite, 2 uses the given rectangle, and any other mode uses the
  // present bounding box. The choice shapes the masks only: bbox itself is not changed.
  SSpriteRect box = bbox;
  if (mode == 0 || mode == 1) box = {0, 0, width - 1, height - 1};
  if (mode == 2) box = rect;
  // The list gets its full size before the loop, since growing it later could move masks[0] while
  // buildMask still reads it.
  masks.resize(static_cast<size_t>(frameCount));
  for (int32_t f = 0; f < frameCount; ++f) {
    const CBitmap32* b = f < static_cast<int32_t>(bitmaps.size()) ? bitmaps[f] : nullptr;
    buildMask(separate || f == 0 ? nullptr : &masks[0], masks[f], b, shape, tolerance, box);
  }
  masksPresent = true;
}

// Rebuilds one mask for each frame from its alpha. With a tolerance of 0, any pixel whose alpha is
// not zero counts as solid. Masks set through SetCollisionMask are replaced.
void CSprite::CreateMasks() {
  FreeMasks();
  if (!precise || !transparent || frameCount <= 0 || kind != 0 || bitmaps.empty() || DrawsFromPageEntries()) return;
  for (const CBitmap32* b : bitmaps) {
    masks.emplace_back();
    buildMask(nullptr, masks.back(), b, 0, 0, bbox);
  }
  masksPresent = true;
}
