// Skeleton data: the setup pose (bones, slots), skins with their attachments, and animations made of
// timelines. Read from the JSON skeleton text (Skeleton_Json.h); shared by every skeleton posed from it.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SkeletonKit {

struct AtlasRegion;

struct Colour {
  float r = 1, g = 1, b = 1, a = 1;
};

struct BoneData {
  std::string name;
  int32_t parent = -1;  // index of an earlier bone, -1 for a root
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, length = 0;
};

struct SlotData {
  std::string name;
  int32_t bone = 0;
  Colour colour;
  std::string attachment;  // the setup attachment's name, empty for none
};

enum class AttachmentKind { Region, BoundingBox };

struct Attachment {
  explicit Attachment(AttachmentKind k) : kind(k) {}
  virtual ~Attachment() = default;
  AttachmentKind kind;
  std::string name;
};

// An image region placed on its bone: the untrimmed rectangle of width x height is centred on (x, y),
// scaled and turned by rotation degrees.
struct RegionAttachment : Attachment {
  RegionAttachment() : Attachment(AttachmentKind::Region) {}
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  const AtlasRegion* region = nullptr;
  float offset[8] = {};  // bone-space corners: bottom-left, top-left, top-right, bottom-right
  float uvs[8] = {};
  // Recomputes offset and uvs from the fields and the region.
  void UpdateOffset();
};

// A polygon in its bone's space, for collisions.
struct BoundingBoxAttachment : Attachment {
  BoundingBoxAttachment() : Attachment(AttachmentKind::BoundingBox) {}
  std::vector<float> vertices;  // x, y pairs
};

class Skin {
 public:
  std::string name;
  void Add(int32_t slot, const std::string& name, std::unique_ptr<Attachment> attachment);
  Attachment* Get(int32_t slot, const std::string& name) const;

 private:
  std::map<std::pair<int32_t, std::string>, std::unique_ptr<Attachment>> attachments;
};

enum class CurveKind { Linear, Stepped, Bezier };

// The curve from one key to the next: linear, held (stepped), or a cubic bezier from (0, 0) to (1, 1)
// through (cx1, cy1) and (cx2, cy2), x being the fraction of time and y the fraction of value.
struct Curve {
  CurveKind kind = CurveKind::Linear;
  float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
  // The fraction of value at the fraction of time (0..1).
  float Apply(float t) const;
};

enum class TimelineKind { Rotate, Translate, Scale, Attachment, Colour };

// Keys of one property of one bone or slot; times ascend.
struct Timeline {
  TimelineKind kind = TimelineKind::Rotate;
  int32_t target = 0;  // bone index, or slot index for attachment and colour timelines
  std::vector<float> times;
  std::vector<float> values;  // per key: 1 (angle), 2 (x, y) or 4 (r, g, b, a) numbers
  std::vector<Curve> curves;  // per key, from it to the next
  std::vector<std::string> names;  // attachment keys: the name, empty to clear
  int32_t Width() const;
};

struct Animation {
  std::string name;
  float duration = 0;
  std::vector<Timeline> timelines;
};

struct SkeletonData {
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<std::unique_ptr<Skin>> skins;
  Skin* defaultSkin = nullptr;
  std::vector<std::unique_ptr<Animation>> animations;

  int32_t FindBone(const std::string& name) const;
  int32_t FindSlot(const std::string& name) const;
  Skin* FindSkin(const std::string& name) const;
  Animation* FindAnimation(const std::string& name) const;
};

}  // namespace SkeletonKit
