// Skeleton sprites: loading the atlas and skeleton texts with their page textures, and drawing poses.
#include "engine/assets/Sprite/SkeletonAnimation_Class.h"

#include <cmath>
#include <cstring>

#include "engine/core/Base/Console.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_DrawSink.h"
#include "engine/render/Graphics_API/Graphics_Primitives.h"
#include "engine/render/Graphics_API/Image_Decode.h"
#include "engine/world/Object/Instance.h"
#include "engine/scramble/Scramble.h"
#include "engine/assets/Skeleton/Skeleton_Json.h"
#include "engine/assets/Sprite/Assets_DrawState.h"
#include "engine/core/Files/FileAccess.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// A whole file from the save area, else the game folder; empty when neither has it.
bool readFile(const std::string& name, std::string* out) {
  // A save-area file that exists but gives no block still falls through to the game folder. The
  // block belongs to this function and is freed once its bytes are copied into out; on failure out
  // is left as it was.
  int32_t size = 0;
  void* block = nullptr;
  if (LoadSave_SaveFileExists(name.c_str())) block = LoadSave_ReadSaveFile(name.c_str(), &size);
  if (!block && LoadSave_BundleFileExists(name.c_str())) block = LoadSave_ReadBundleFile(name.c_str(), &size);
  if (!block) return false;
  // A size of zero or less gives an empty string, where a negative one cast to size_t would ask
  // for a huge copy.
  out->assign(static_cast<const char*>(block), static_cast<size_t>(size > 0 ? size : 0));
  MEM_FREE(block);
  return true;
}

// Makes a page's texture from a PNG image; the page takes the given size, or the image's when none is
// given. An undecodable image leaves the page without a texture.
void pageTextureFromPng(SkeletonKit::AtlasPage& page, const uint8_t* png, size_t size, int32_t width,
                        int32_t height) {
  int32_t w = -1, h = -1;
  uint32_t* pixels = PNG_Load(png, size, &w, &h);
  if (pixels && w > 0 && h > 0) {
    // The byte count is multiplied as size_t, so large images don't overflow 32-bit arithmetic.
    page.texture = GR_Texture_CreateFromPixels(w, h, pixels, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // The given size can differ from the decoded one: the texture uses the image's own w and h,
    // while the page reports the given numbers.
    page.width = width > 0 ? width : w;
    page.height = height > 0 ? height : h;
  }
  // Must come after the texture is made, since pixels is read until then. It also runs when
  // decoding gave nothing.
  PNG_Free();
}

// Makes a page's texture from its PNG file; an unreadable image leaves the page without one.
void createPageTexture(SkeletonKit::AtlasPage& page, const std::string& path) {
  std::string bytes;
  // A missing file leaves the page untouched, so a load can go on without that texture.
  if (!readFile(path, &bytes)) return;
  pageTextureFromPng(page, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, 0);
}

// Multiplies the three tints and clamps to a byte, dropping the fraction: 1.0 x 0.5 with an engine
// byte of 255 gives 127.5, stored as 127. Just the low byte of engine counts, so callers shift the
// wanted channel down first.
uint8_t channel(float skeleton, float slot, uint32_t engine) {
  float v = 255.0f * skeleton * slot * (static_cast<float>(engine & 0xFF) / 255.0f);
  return static_cast<uint8_t>(std::fmax(0.0f, std::fmin(255.0f, v)));
}

// The instance counts when its skeleton points at the very same data object. An instance still
// holding data from before a reload does not match, and null is returned.
CSkeletonInstance* instanceBeingDrawn(const SkeletonKit::SkeletonData* data) {
  CInstance* inst = Room_GetDrawingInstance();
  CSkeletonInstance* s = inst ? inst->GetSkeleton() : nullptr;
  return s && s->skeleton.data == data ? s : nullptr;
}

}  // namespace

CSkeletonSprite::~CSkeletonSprite() = default;

bool CSkeletonSprite::LoadFromData(const uint8_t* stored, uint32_t jsonLength, uint32_t atlasLength,
                                   uint32_t imageSize, int32_t pageWidth, int32_t pageHeight) {
  // Both are dropped before reading, so a failed load leaves the sprite invalid instead of showing
  // the earlier skeleton. Instances that share the old data keep it alive.
  atlas.reset();
  data.reset();
  // Restored in copies: the loaded data keeps its stored bytes, so a second load reads them the same.
  std::string jsonText(reinterpret_cast<const char*>(stored), jsonLength);
  // The parts lie back to back: with jsonLength 100 and atlasLength 40, the atlas text starts at
  // byte 100 and the image at 140. The caller must pass lengths that fit the stored block, as
  // nothing here checks them.
  std::string atlasText(reinterpret_cast<const char*>(stored) + jsonLength, atlasLength);
  SkeletonText_Restore(reinterpret_cast<uint8_t*>(jsonText.data()), jsonText.size());
  SkeletonText_Restore(reinterpret_cast<uint8_t*>(atlasText.data()), atlasText.size());
  const uint8_t* image = stored + jsonLength + atlasLength;
  // The stored page image stands for every page the atlas names; no file is read.
  auto storedPage = [&](SkeletonKit::AtlasPage& page, const std::string&) {
    pageTextureFromPng(page, image, imageSize, pageWidth, pageHeight);
  };
  std::string error;
  atlas = SkeletonKit::Atlas::FromText(atlasText.data(), atlasText.size(), "", storedPage, &error);
  // The atlas comes first because region attachments are resolved in it. If it fails, data stays
  // null and the check below reports the atlas error.
  if (atlas) data = SkeletonKit::ReadSkeletonJson(jsonText.data(), jsonText.size(), *atlas, &error);
  if (!data) {
    DebugConsole->Output("Error: %s\n", error.c_str());
    return false;
  }
  return true;
}

bool CSkeletonSprite::LoadFiles(const std::string& baseName, const std::string& folder) {
  atlas.reset();
  data.reset();
  std::string atlasText, jsonText, error;
  // The atlas text is read first, since its regions are needed to read the skeleton.
  if (!readFile(folder + baseName + ".atlas", &atlasText)) {
    DebugConsole->Output("Error: %s\n", ("cannot read " + folder + baseName + ".atlas").c_str());
    return false;
  }
  atlas = SkeletonKit::Atlas::FromText(atlasText.data(), atlasText.size(), folder, createPageTexture, &error);
  if (!atlas) {
    DebugConsole->Output("Error: %s\n", error.c_str());
    return false;
  }
  if (!atlas->Regions().empty()) {
    const SkeletonKit::AtlasRegion& r = atlas->Regions().front();
    DebugConsole->Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
  }
  const SkeletonKit::AtlasPage& p = *atlas->Pages().front();
  DebugConsole->Output("First page name: %s, size: %d, %d\n", p.name.c_str(), p.width, p.height);
  // A missing JSON file sets the error text itself and leaves data null, so both kinds of failure
  // end in the one check below.
  if (!readFile(folder + baseName + ".json", &jsonText)) error = "cannot read " + folder + baseName + ".json";
  else data = SkeletonKit::ReadSkeletonJson(jsonText.data(), jsonText.size(), *atlas, &error);
  if (!data) {
    DebugConsole->Output("Error: %s\n", error.c_str());
    return false;
  }
  DebugConsole->Output("Default skin name: %s\n", data->defaultSkin ? data->defaultSkin->name.c_str() : "");
  return true;
}

bool CSkeletonSprite::LoadFromFile(const char* path) {
  if (!path) return false;
  std::string whole(path);
  size_t cut = whole.find_last_of("\\/");
  // The folder keeps its trailing separator, because LoadFiles joins folder and name directly.
  // "a/b/hero.json" gives "a/b/" and "hero".
  std::string folder = cut == std::string::npos ? "" : whole.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? whole : whole.substr(cut + 1);
  // The dot is searched in the name alone, so a dot in a folder name does no harm. Just the last
  // extension goes: "hero.v2.json" becomes "hero.v2".
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return LoadFiles(name, folder);
}

void CSkeletonSprite::DrawAttachments(const SkeletonKit::Skeleton& skeleton, uint32_t colour, float alpha) {
  // Quads are emitted in draw order, so later slots cover earlier ones. The skeleton's world
  // transforms must be current.
  for (int32_t index : skeleton.drawOrder) {
    const SkeletonKit::Slot& slot = skeleton.slots[static_cast<size_t>(index)];
    if (!slot.attachment || slot.attachment->kind != SkeletonKit::AttachmentKind::Region) continue;
    const auto& region = static_cast<const SkeletonKit::RegionAttachment&>(*slot.attachment);
    float w[8];
    skeleton.RegionVertices(slot, region, w);
    const SkeletonKit::Colour& k = skeleton.colour;
    const SkeletonKit::Colour& s = slot.colour;
    float a = std::fmax(0.0f, std::fmin(255.0f, k.a * s.a * alpha * 255.0f));
    // The engine colour has red in its low byte, while the vertex colour wants alpha, red, green,
    // blue from the top; hence the shifts of 0, 8 and 16 going in and 16, 8 and 0 coming out.
    uint32_t argb = static_cast<uint32_t>(a) << 24 | uint32_t{channel(k.r, s.r, colour)} << 16 |
                    uint32_t{channel(k.g, s.g, colour >> 8)} << 8 | channel(k.b, s.b, colour >> 16);
    // -1 marks a region with no page or texture; its quad is still allocated, with a null texture
    // record.
    int32_t texture = region.region && region.region->page ? region.region->page->texture : -1;
    STexture* record = texture >= 0 ? GR_Texture_GetHandle(texture) : nullptr;
    // Six vertices of 24 bytes: x, y, z, colour, u and v at four bytes each.
    auto* v = static_cast<SVertexTex*>(GR_DrawSink_Alloc(4, record, 24, 6));
    // When the batch gives no room, the remaining slots are dropped too.
    if (!v) return;
    float z = GR_DrawSink_Depth();
    // Corners bottom-left 0, top-left 1, top-right 2, bottom-right 3: two triangles TL TR BR, BR BL TL.
    const int order[6] = {1, 2, 3, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
      int c = order[i];
      // Position and texture coordinates use the same corner index, so region.uvs must keep the
      // corner order of RegionVertices.
      v[i] = {w[c * 2], w[c * 2 + 1], z, argb, region.uvs[c * 2], region.uvs[c * 2 + 1]};
    }
  }
}

void CSkeletonSprite::DrawBounds(const SkeletonKit::SkeletonBounds& b) {
  GR_Draw_Line(b.minX, b.minY, b.minX, b.maxY);
  GR_Draw_Line(b.minX, b.maxY, b.maxX, b.maxY);
  GR_Draw_Line(b.maxX, b.maxY, b.maxX, b.minY);
  GR_Draw_Line(b.maxX, b.minY, b.minX, b.minY);
  for (const auto& poly : b.Polygons()) {
    size_t n = poly.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      // Wraps to vertex 0 after the last, closing the outline: with n = 4, i = 3 joins vertex 3 to
      // 0.
      size_t j = (i + 1) % n;
      GR_Draw_Line(poly[i * 2], poly[i * 2 + 1], poly[j * 2], poly[j * 2 + 1]);
    }
  }
}

void CSkeletonSprite::Draw(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                           float alpha) const {
  if (!IsValid()) return;
  if (CSkeletonInstance* s = instanceBeingDrawn(data.get())) {
    CInstance* inst = Room_GetDrawingInstance();
    s->skeleton.yDown = true;
    s->Pose(frame, x, y, xscale, yscale, angle);
    // Must come before s is used again, as the skeleton may have been replaced during Pose. The
    // test compares pointers and does not read s.
    if (inst->Skeleton() != s) return;  // its animation-update event changed its sprite
    DrawAttachments(s->skeleton, colour, alpha);
    if (s->drawCollision) DrawBounds(s->bounds);
    return;
  }
  // Taken when no instance of this skeleton is being drawn; the null names select the first
  // animation and the default skin.
  DrawPose(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha);
}

namespace {

// A temporary pose of the named animation and skin.
std::unique_ptr<CSkeletonInstance> temporaryPose(const CSkeletonSprite& sprite, const char* animation,
                                                 const char* skin, int32_t frame, float x, float y, float xscale,
                                                 float yscale, float angle) {
  const SkeletonKit::SkeletonData* data = sprite.data.get();
  // The pose shares ownership of data and atlas and is built anew on each call, so it leaves the
  // posed state of existing instances alone.
  auto s = std::make_unique<CSkeletonInstance>(sprite.data, sprite.atlas);
  // Unknown names become null here because SetAnimation ignores a name it doesn't know, whereas
  // null picks the first animation.
  if (!animation || !data->FindAnimation(animation)) animation = nullptr;
  s->SetAnimation(animation);
  if (!skin || !data->FindSkin(skin)) skin = nullptr;
  s->SetSkin(skin);
  s->Pose(frame, x, y, xscale, yscale, angle);
  return s;
}

}  // namespace

void CSkeletonSprite::DrawPose(const char* animation, const char* skin, int32_t frame, float x, float y,
                               float xscale, float yscale, float angle, uint32_t colour, float alpha) const {
  if (!IsValid()) return;
  // The sprite must be valid before this call, since temporaryPose dereferences its data.
  auto s = temporaryPose(*this, animation, skin, frame, x, y, xscale, yscale, angle);
  DrawAttachments(s->skeleton, colour, alpha);
}

void CSkeletonSprite::DrawCollisionPose(const char* animation, int32_t frame, float x, float y, float xscale,
                                        float yscale, float angle) const {
  if (!IsValid()) return;
  auto s = temporaryPose(*this, animation, nullptr, frame, x, y, xscale, yscale, angle);
  // Draws the box and polygons that Pose left in the temporary instance, which is freed on return.
  DrawBounds(s->bounds);
}
