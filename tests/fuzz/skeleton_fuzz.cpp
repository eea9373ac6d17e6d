// libFuzzer target: the skeleton files. The input is an atlas text, a NUL byte, then a skeleton's JSON
// text. Both are read; when they are, a skeleton is posed with every animation at a few times, mixed
// from the first animation, and its bounding polygons are asked for points and segments.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/assets/Skeleton/Skeleton_Animation.h"
#include "engine/assets/Skeleton/Skeleton_Atlas.h"
#include "engine/assets/Skeleton/Skeleton_Json.h"
#include "engine/assets/Skeleton/Skeleton_Pose.h"

using namespace SkeletonKit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(data, 0, size);
  size_t atlasLength = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
  std::string error;
  auto atlas = Atlas::FromText(text, atlasLength, "", nullptr, &error);
  if (!atlas) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (!nul) return 0;
  auto skeleton = ReadSkeletonJson(text + atlasLength + 1, size - atlasLength - 1, *atlas, &error);
  if (!skeleton) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  Skeleton pose(skeleton.get());
  for (const auto& skin : skeleton->skins) pose.SetSkin(skin.get());
  pose.SetSlotsToSetupPose();
  AnimationStateData mixes(skeleton.get());
  mixes.defaultMix = 0.25f;
  AnimationState state(&mixes);
  SkeletonBounds bounds;
  for (const auto& animation : skeleton->animations) {
    state.SetAnimation(0, animation.get(), true);
    for (float t : {0.0f, 0.1f, 0.5f, 2.0f, -1.0f}) {
      state.Update(t);
      state.Apply(pose);
      ApplyAnimation(*animation, pose, t * animation->duration, false, 0.5f);
      pose.flipX = t < 0;
      pose.UpdateWorldTransform();
      bounds.Update(pose);
      bounds.ContainsPoint(t, t);
      bounds.IntersectsSegment(-t, 0, t, 1);
    }
  }
  for (const Slot& slot : pose.slots)
    if (slot.attachment && slot.attachment->kind == AttachmentKind::Region) {
      float corners[8];
      pose.RegionVertices(slot, static_cast<const RegionAttachment&>(*slot.attachment), corners);
    }
  return 0;
}
