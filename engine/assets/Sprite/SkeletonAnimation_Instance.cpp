// The pose state of one instance of a skeleton sprite: animations on tracks, skins, attachments (also
// ones made at run time from sprite frames), bone maps, and posing by frame number.
#include <cmath>
#include <cstring>

#include "engine/assets/Sprite/SkeletonAnimation_Class.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/Value.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Drawing/Graphics_TexturePage.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/assets/Sprite/Assets_DrawState.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"

namespace {

using SkeletonKit::Animation;

constexpr int32_t kAnimationUpdateType = 7, kAnimationUpdateNumber = 58;

// Without a current room the speed falls back to 30 frames a second, so GetFrameCount and Pose
// still have a rate to turn seconds into frames.
int32_t roomSpeed() {
  CRoom* room = Room_GetCurrent();
  return room ? room->room_speed : 30;
}

// The map's real under the key, false when absent or not a real.
bool mapReal(CDS_Map* map, const char* key, float* out) {
  // The temporary key is freed before the entry is tested, so both return paths leave nothing
  // behind. The entry itself still belongs to the map.
  SValue k{};
  Value_SetString(&k, key);
  MapEntry* e = map->Find(&k);
  Value_Free(&k);
  // Leaving out untouched here is what lets setFromMap accept a partial map.
  if (!e || Value_Kind(&e->value) != KIND_REAL) return false;
  *out = static_cast<float>(e->value.value.real);
  return true;
}

// Each target keeps its old value when its key is missing or holds something other than a real. A
// map with only "angle" = 90 turns the bone and leaves its position and scale alone.
void setFromMap(CDS_Map* map, float* x, float* y, float* angle, float* xscale, float* yscale) {
  mapReal(map, "x", x);
  mapReal(map, "y", y);
  mapReal(map, "angle", angle);
  mapReal(map, "xscale", xscale);
  mapReal(map, "yscale", yscale);
}

void addValues(CDS_Map* map, float x, float y, float angle, float xscale, float yscale) {
  map->AddKeyValue("x", x, nullptr);
  map->AddKeyValue("y", y, nullptr);
  map->AddKeyValue("angle", angle, nullptr);
  map->AddKeyValue("xscale", xscale, nullptr);
  map->AddKeyValue("yscale", yscale, nullptr);
}

}  // namespace

// The two shared owners keep the skeleton data and atlas alive for the raw pointers used here:
// data, current, the skeleton's skin and the animation state all refer into them.
CSkeletonInstance::CSkeletonInstance(std::shared_ptr<SkeletonKit::SkeletonData> d,
                                     std::shared_ptr<SkeletonKit::Atlas> a)
    : dataOwner(std::move(d)),
      atlasOwner(std::move(a)),
      data(dataOwner.get()),
      skeleton(data),
      stateData(data),
      state(&stateData) {
  if (!data->animations.empty()) {
    // current stands for the animation on track 0. GetFrameCount and Pose take their duration from
    // it, so it must change together with that track.
    current = data->animations.front().get();
    state.SetAnimation(0, current, true);
  }
  if (data->defaultSkin) skeleton.SetSkin(data->defaultSkin);
  skeleton.SetSlotsToSetupPose();
  // The bounds start from the setup pose, so that a box exists before the first drawing.
  skeleton.UpdateWorldTransform();
  bounds.Update(skeleton);
}

// The copy shares the data and atlas but goes through the normal constructor, so it starts with
// the first animation and the default skin. Only the last frame number and the collision drawing
// flag are carried over, not tracks, attachments or bone changes.
CSkeletonInstance* CSkeletonInstance::CopyConstruct(const CSkeletonInstance& other) {
  auto* copy = new CSkeletonInstance(other.dataOwner, other.atlasOwner);
  copy->lastFrame = other.lastFrame;
  copy->drawCollision = other.drawCollision;
  return copy;
}

// The length in frames depends on the room speed: an animation of 1.5 seconds gives 45 frames at
// speed 30 and 90 at speed 60.
int32_t CSkeletonInstance::GetFrameCount() const {
  if (!current) return 0;
  return Convert_RealToInt32(std::round(current->duration * static_cast<double>(roomSpeed())));
}

// A null name picks the first animation. An unknown name, or data without animations, leaves the
// running one as it is.
void CSkeletonInstance::SetAnimation(const char* name) {
  const Animation* a = name ? data->FindAnimation(name)
                            : (data->animations.empty() ? nullptr : data->animations.front().get());
  if (!a) return;
  current = a;
  // The track restarts at time 0, so the frame that Pose measures its next step from must restart
  // too.
  lastFrame = 0;
  state.SetAnimation(0, a, true);
}

// Track 0 goes through SetAnimation to keep current and lastFrame in step. Other tracks leave both
// alone, so the frame count still follows track 0, and on them a null or unknown name does
// nothing.
void CSkeletonInstance::SetAnimationExt(const char* name, int32_t track) {
  if (track == 0) {
    SetAnimation(name);
    return;
  }
  if (const Animation* a = name ? data->FindAnimation(name) : nullptr) state.SetAnimation(track, a, true);
}

void CSkeletonInstance::SetAnimationMix(const char* from, const char* to, float duration) {
  if (from && to) stateData.SetMix(from, to, duration);
}

// A null name means the default skin, if the data has one. The slots are reset after the skin is
// chosen, as in the constructor, so attachments set by hand do not outlast a skin change.
void CSkeletonInstance::SetSkin(const char* name) {
  if (!name) {
    if (data->defaultSkin) skeleton.SetSkin(data->defaultSkin);
  } else {
    skeleton.SetSkin(std::string(name));
  }
  skeleton.SetSlotsToSetupPose();
}

// A null attachment empties the slot, while an unknown name keeps what the slot shows now.
void CSkeletonInstance::SetAttachment(const char* slotName, const char* attachment) {
  int32_t slot = slotName ? skeleton.FindSlot(slotName) : -1;
  if (slot < 0) return;
  SkeletonKit::Slot& s = skeleton.slots[static_cast<size_t>(slot)];
  if (!attachment) {
    s.attachment = nullptr;
    return;
  }
  // All skins are searched, not just the active one, and they come before the attachments made at
  // run time. A created attachment is therefore hidden by a skin's attachment of the same name in
  // this slot.
  for (const auto& skin : data->skins)
    if (SkeletonKit::Attachment* a = skin->Get(slot, attachment)) {
      s.attachment = a;
      return;
    }
  for (const auto& a : created)
    if (a->name == attachment) {
      s.attachment = a.get();
      return;
    }
}

void CSkeletonInstance::CreateAttachment(const char* name, int32_t sprite, int32_t frame, float x, float y,
                                         float xscale, float yscale, float rotation) {
  const CSprite* s = Sprite_Get(sprite);
  if (!name || !s || s->kind != 0 || s->frameCount <= 0) return;
  // The frame wraps, so -1 means the last frame. The entry may still be null, which ends the call
  // before anything is stored.
  const TPageEntry* e = s->GetFrameEntry(s->WrapFrame(frame));
  const STextureEntry* t = e ? GR_Texture_GetEntry(e->texturePage) : nullptr;
  if (!t) return;
  SkeletonKit::AtlasPage page;
  page.name = s->name ? s->name : "";
  page.texture = e->texturePage;
  page.width = t->width;
  page.height = t->height;
  SkeletonKit::AtlasRegion region;
  region.name = name;
  region.width = region.originalWidth = s->width;
  region.height = region.originalHeight = s->height;
  // The texture scales turn page pixels into texture coordinates. With sourceX 64, sourceWidth 32
  // and uScale 1/256, u is 0.25 and u2 is 0.375.
  region.u = e->sourceX * t->uScale;
  region.v = e->sourceY * t->vScale;
  region.u2 = (e->sourceX + e->sourceWidth) * t->uScale;
  region.v2 = (e->sourceY + e->sourceHeight) * t->vScale;
  auto atlas = SkeletonKit::Atlas::Single(page, region);
  auto a = std::make_unique<SkeletonKit::RegionAttachment>();
  a->name = name;
  // The attachment points into the atlas made just above, so that atlas must live as long as the
  // attachment. This is why it is kept in createdAtlases below.
  a->region = &atlas->Regions().front();
  a->width = static_cast<float>(s->width);
  a->height = static_cast<float>(s->height);
  a->x = x, a->y = y, a->scaleX = xscale, a->scaleY = yscale, a->rotation = rotation;
  a->UpdateOffset();
  created.push_back(std::move(a));
  createdAtlases.push_back(std::move(atlas));
}

std::string CSkeletonInstance::GetSkinName() const {
  return skeleton.GetSkin() ? skeleton.GetSkin()->name : std::string();
}

std::string CSkeletonInstance::GetAnimationName(int32_t track) const {
  const SkeletonKit::TrackEntry* e = state.GetCurrent(track);
  return e ? e->animation->name : std::string();
}

std::string CSkeletonInstance::GetAttachmentName(const char* slotName) const {
  int32_t slot = slotName ? skeleton.FindSlot(slotName) : -1;
  if (slot < 0) return {};
  const SkeletonKit::Attachment* a = skeleton.slots[static_cast<size_t>(slot)].attachment;
  return a ? a->name : std::string();
}

// Reads the setup values from the data, not the current pose, which GetBoneState gives. The map is
// written only when both the bone and the map exist.
bool CSkeletonInstance::GetBoneData(const char* name, int32_t map) const {
  int32_t bone = name ? data->FindBone(name) : -1;
  CDS_Map* m = DS_MapAt(map);
  if (bone < 0 || !m) return false;
  const SkeletonKit::BoneData& b = data->bones[static_cast<size_t>(bone)];
  addValues(m, b.x, b.y, b.rotation, b.scaleX, b.scaleY);
  m->AddKeyValue("parent", 0, b.parent >= 0 ? data->bones[static_cast<size_t>(b.parent)].name.c_str() : "");
  return true;
}

// This writes to the shared data, so every instance built on the same data sees the new setup
// values. The posed bones of this skeleton are not touched here.
bool CSkeletonInstance::SetBoneData(const char* name, int32_t map) {
  int32_t bone = name ? data->FindBone(name) : -1;
  CDS_Map* m = DS_MapAt(map);
  if (bone < 0 || !m) return false;
  SkeletonKit::BoneData& b = data->bones[static_cast<size_t>(bone)];
  setFromMap(m, &b.x, &b.y, &b.rotation, &b.scaleX, &b.scaleY);
  return true;
}

bool CSkeletonInstance::GetBoneState(const char* name, int32_t map) const {
  int32_t bone = name ? data->FindBone(name) : -1;
  CDS_Map* m = DS_MapAt(map);
  if (bone < 0 || !m) return false;
  // The index found in the data is used for the skeleton's bones as well: both arrays must keep
  // the same order.
  const SkeletonKit::Bone& b = skeleton.bones[static_cast<size_t>(bone)];
  addValues(m, b.x, b.y, b.rotation, b.scaleX, b.scaleY);
  m->AddKeyValue("worldX", b.worldX, nullptr);
  m->AddKeyValue("worldY", b.worldY, nullptr);
  m->AddKeyValue("worldAngle", b.WorldRotation(), nullptr);
  m->AddKeyValue("worldScaleX", b.WorldScaleX(), nullptr);
  m->AddKeyValue("worldScaleY", b.WorldScaleY(), nullptr);
  m->AddKeyValue("parent", 0, b.parent >= 0 ? data->bones[static_cast<size_t>(b.parent)].name.c_str() : "");
  return true;
}

// Changes the local values of this instance's bone only. World values are not recomputed here,
// Pose does that, and applying an animation there may overwrite what was set.
bool CSkeletonInstance::SetBoneState(const char* name, int32_t map) {
  int32_t bone = name ? data->FindBone(name) : -1;
  CDS_Map* m = DS_MapAt(map);
  if (bone < 0 || !m) return false;
  SkeletonKit::Bone& b = skeleton.bones[static_cast<size_t>(bone)];
  setFromMap(m, &b.x, &b.y, &b.rotation, &b.scaleX, &b.scaleY);
  return true;
}

void CSkeletonInstance::Pose(int32_t frame, float x, float y, float xscale, float yscale, float angle) {
  SkeletonKit::Bone* root = skeleton.RootBone();
  // Nothing is done when the frame and placement match the last pose. The root's own scale and
  // rotation serve as the record of that placement, so a script that changes them also forces a
  // new pose.
  if (root && frame == lastFrame && x == skeleton.x && y == skeleton.y && (xscale < 0) == skeleton.flipX &&
      (yscale < 0) == skeleton.flipY && std::fabs(xscale) == root->scaleX && std::fabs(yscale) == root->scaleY &&
      angle == root->rotation)
    return;
  float duration = current ? current->duration : 0;
  int32_t frames = Convert_RealToInt32(static_cast<float>(roomSpeed()) * duration + 0.5f);
  if (frames > 0 && current) {
    // The difference is taken in 64 bits so that distant frame numbers cannot overflow, and the
    // test above keeps the divisor from being zero. With 45 frames over 1.5 seconds, going from
    // frame 44 to 46 is a step of 2, which advances the tracks by about 0.067 seconds.
    int64_t step = (static_cast<int64_t>(frame) - lastFrame) % frames;
    if (step < 3) {
      state.Update(static_cast<float>(step) / static_cast<float>(frames) * duration);
      state.Apply(skeleton);
    } else {
      // Events are not collected, so only the time reached matters, not the time the step started at.
      SkeletonKit::ApplyAnimation(*current, skeleton, static_cast<float>(frame) / frames * duration, true, 1);
    }
  }
  // The placement is written after the animation, which may itself move the root bone, and before
  // the event, so that the event's code sees it.
  lastFrame = frame;
  skeleton.x = x;
  skeleton.y = y;
  skeleton.flipX = xscale < 0;
  skeleton.flipY = yscale < 0;
  if (root) {
    root->scaleX = std::fabs(xscale);
    root->scaleY = std::fabs(yscale);
    root->rotation = angle;
  }
  CInstance* drawn = Room_GetDrawingInstance();
  // A pose asked for by the event's own code (drawing the instance elsewhere) performs no event again.
  if (drawn && drawn->Skeleton() == this && !inUpdateEvent) {
    // The event runs between posing and the world transform, so bone values it sets through
    // SetBoneState count in this same drawing.
    inUpdateEvent = true;
    World_PerformEvent(drawn, drawn, kAnimationUpdateType, kAnimationUpdateNumber);
    // The event may have given the instance another sprite, which freed this state: touch nothing more.
    if (drawn->Skeleton() != this) return;
    inUpdateEvent = false;
  }
  skeleton.UpdateWorldTransform();
  bounds.Update(skeleton);
}

bool CSkeletonInstance::GetBoundingBox(int32_t out[4], int32_t frame, float x, float y, float xscale, float yscale,
                                       float angle) {
  // Without bounding polygons there is no box to report, so the skeleton is not posed and out
  // stays unwritten.
  if (bounds.Polygons().empty()) return false;
  Pose(frame, x, y, xscale, yscale, angle);
  out[0] = Convert_RealToInt32(bounds.minX + 0.5f);
  out[1] = Convert_RealToInt32(bounds.minY + 0.5f);
  out[2] = Convert_RealToInt32(bounds.maxX + 0.5f);
  out[3] = Convert_RealToInt32(bounds.maxY + 0.5f);
  return true;
}
