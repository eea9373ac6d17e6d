// A posed skeleton: per bone its current local values and world transform, per slot its colour and
// attachment, over shared skeleton data. Data space has y pointing up; in y-down mode (the engine's
// screen) world y is mirrored so that the skeleton appears upright.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Skeleton/Skeleton_Data.h"

namespace SkeletonKit {

struct Bone {
  const BoneData* data = nullptr;
  int32_t parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  // World transform: point (px, py) of the bone's space goes to (a px + b py + worldX, c px + d py + worldY).
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
  float WorldRotation() const;  // degrees
  float WorldScaleX() const;
  float WorldScaleY() const;
};

struct Slot {
  const SlotData* data = nullptr;
  int32_t bone = 0;
  Colour colour;
  Attachment* attachment = nullptr;
};

class Skeleton {
 public:
  explicit Skeleton(const SkeletonData* data);

  void SetToSetupPose();
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  // The named skin (null for none); false when no skin has the name.
  bool SetSkin(const std::string& name);
  void SetSkin(const Skin* skin);
  const Skin* GetSkin() const { return skin; }
  // The named attachment of a slot in the current skin, else in the default skin.
  Attachment* GetAttachment(int32_t slot, const std::string& name) const;
  void UpdateWorldTransform();
  // The four world corners (bottom-left, top-left, top-right, bottom-right) of a region on a slot's bone.
  void RegionVertices(const Slot& slot, const RegionAttachment& region, float out[8]) const;

  int32_t FindBone(const std::string& name) const { return data->FindBone(name); }
  int32_t FindSlot(const std::string& name) const { return data->FindSlot(name); }
  Bone* RootBone() { return bones.empty() ? nullptr : &bones[0]; }

  const SkeletonData* data;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
  std::vector<int32_t> drawOrder;  // slot indices, back to front
  Colour colour;
  float x = 0, y = 0;
  bool flipX = false, flipY = false;
  bool yDown = true;

 private:
  const Skin* skin = nullptr;
};

// The polygons of the bounding-box attachments of a posed skeleton, in world space, and their box.
class SkeletonBounds {
 public:
  void Update(const Skeleton& skeleton);
  bool ContainsPoint(float px, float py) const;
  bool IntersectsSegment(float x1, float y1, float x2, float y2) const;
  const std::vector<std::vector<float>>& Polygons() const { return polygons; }
  float minX = 0, minY = 0, maxX = 0, maxY = 0;

 private:
  std::vector<std::vector<float>> polygons;  // x, y pairs
};

}  // namespace SkeletonKit
